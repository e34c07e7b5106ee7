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
    explicit TabLeaver(QAbstractItemView* view) : QObject(view), view_(view)
    {
        setObjectName(QStringLiteral("tab_leaves_table"));
        // The delegate installs its own filter when it makes the editor; the editor takes the keyboard
        // only afterwards, so a filter installed then is asked first.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && view_ && view_->viewport()->isAncestorOf(now)) {
                now->installEventFilter(this);
                showInPage(view_, now->geometry());
            }
        });
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!view_)
            return false;
        if (watched == view_) {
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
        QModelIndex index = view_->indexAt(editor->geometry().center());
        if (!index.isValid())
            index = view_->currentIndex();
        QAbstractItemDelegate* delegate = index.isValid() ? view_->itemDelegateForIndex(index) : view_->itemDelegate();
        if (!delegate)
            return false;
        const QPointer<QAbstractItemView> view = view_;
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (!view)
            return true;
        // The view had the keyboard back from the editor; from there Tab leaves it like any control.
        if (!view->hasFocus())
            view->setFocus(Qt::OtherFocusReason);
        QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
        QCoreApplication::sendEvent(view, &again);
        return true;
    }

private:
    // The arrows move the current cell; the page follows it while the keyboard is in the view. The view
    // takes its selection model with its model, so it is looked up whenever the view takes the keyboard.
    void follow()
    {
        QItemSelectionModel* selection = view_->selectionModel();
        if (!selection || selection == followed_)
            return;
        followed_ = selection;
        connect(selection, &QItemSelectionModel::currentChanged, this, [this, selection](const QModelIndex& current) {
            QWidget* focus = QApplication::focusWidget();
            if (view_ && selection == view_->selectionModel() && current.isValid() && focus
                && (focus == view_ || view_->isAncestorOf(focus)))
                showInPage(view_, view_->visualRect(current));
        });
    }

    // The cell editor that `watched` is (or lies inside): a child of the view's viewport.
    QWidget* editorOf(QObject* watched) const
    {
        auto* w = qobject_cast<QWidget*>(watched);
        while (w && w->parentWidget() != view_->viewport())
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

    QPointer<QAbstractItemView> view_;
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
