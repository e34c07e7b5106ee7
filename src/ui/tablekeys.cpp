#include "ui/tablekeys.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QValidator>

namespace ui {

namespace {

// A view drawn at its full height scrolls with the page around it: the page brings the cell (a rectangle
// of the view's viewport) in sight.
void showInPage(QAbstractItemView* view, const QRect& cell)
{
    if (!cell.isValid())
        return;
    for (QWidget* p = view->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget()) {
            const QPoint centre = view->viewport()->mapTo(area->widget(), cell.center());
            area->ensureVisible(centre.x(), centre.y(), 16, cell.height());
            return;
        }
    }
}

// Watches the editors the view opens in its cells. Qt's delegates take Tab in an editor to mean "edit
// the next cell", which keeps the keyboard inside the table; this filter is put in front of theirs
// whenever an editor takes the keyboard, and turns Tab into "done here, go on with the page".
class TabLeaver : public QObject {
public:
    explicit TabLeaver(QAbstractItemView* view) : QObject(view), own_(view)
    {
        setObjectName(QStringLiteral("tab_leaves_table"));
        // The delegate installs its own filter when it makes the editor; the editor takes the keyboard
        // only afterwards, so a filter installed then is asked first.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            QAbstractItemView* view = this->view();
            if (now && view && view->viewport()->isAncestorOf(now)) {
                now->installEventFilter(this);
                showInPage(view, now->geometry());
            }
        });
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QAbstractItemView* table = view();
        if (!table)
            return false;
        if (watched == table) {
            if (event->type() == QEvent::FocusIn)
                follow();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        QWidget* editor = editorOf(watched);
        if (!editor)
            return false;
        // Text the editor's own rules cannot take yet stays in it, as Enter leaves it there.
        if (auto* line = qobject_cast<QLineEdit*>(watched); line && !acceptable(line))
            return true;
        QModelIndex index = table->indexAt(editor->geometry().center());
        if (!index.isValid())
            index = table->currentIndex();
        QAbstractItemDelegate* delegate = index.isValid() ? table->itemDelegateForIndex(index) : table->itemDelegate();
        if (!delegate)
            return false;
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        // Closing the editor may have taken the view down with it.
        table = view();
        if (!table)
            return true;
        // The view had the keyboard back from the editor; from there Tab leaves it like any control.
        if (!table->hasFocus())
            table->setFocus(Qt::OtherFocusReason);
        QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
        QCoreApplication::sendEvent(table, &again);
        return true;
    }

private:
    // The arrows move the current cell; the page follows it while the keyboard is in the view. The view
    // takes its selection model with its model, so it is looked up whenever the view takes the keyboard.
    void follow()
    {
        QAbstractItemView* const table = view();
        QItemSelectionModel* selection = table->selectionModel();
        if (!selection || selection == followed_)
            return;
        followed_ = selection;
        connect(selection, &QItemSelectionModel::currentChanged, this, [this, selection](const QModelIndex& current) {
            QWidget* focus = QApplication::focusWidget();
            QAbstractItemView* const table = view();
            if (table && selection == table->selectionModel() && current.isValid() && focus
                && (focus == table || table->isAncestorOf(focus)))
                showInPage(table, table->visualRect(current));
        });
    }

    // The cell editor that `watched` is (or lies inside): a child of the view's viewport.
    QWidget* editorOf(QObject* watched) const
    {
        QAbstractItemView* const table = view();
        auto* w = qobject_cast<QWidget*>(watched);
        while (w && w->parentWidget() != table->viewport())
            w = w->parentWidget();
        return w;
    }

    static bool acceptable(QLineEdit* line)
    {
        if (line->hasAcceptableInput())
            return true;
        if (const QValidator* validator = line->validator()) {
            QString text = line->text();
            validator->fixup(text);
            if (text != line->text())
                line->setText(text);
        }
        return line->hasAcceptableInput();
    }

    // The view while it is one: its own destructor has run by the time its children (the cell editors
    // this filter watches) are taken down, and from then on it must not be used as a view.
    [[nodiscard]] QAbstractItemView* view() const { return qobject_cast<QAbstractItemView*>(own_.data()); }

    QPointer<QWidget> own_;
    QPointer<QItemSelectionModel> followed_;
};

} // namespace

void tabLeavesTable(QAbstractItemView* view)
{
    if (!view || view->findChild<QObject*>(QStringLiteral("tab_leaves_table"), Qt::FindDirectChildrenOnly))
        return;
    view->setTabKeyNavigation(false);
    new TabLeaver(view);
}

} // namespace ui
