/*
 * Small helpers shared by the controls: number parsing, a check box with wrapping text, scroll
 * areas, window-width breakpoints with a watcher that reports width changes, and two line-edit
 * behaviours installed as event filters. WindowWidthWatch follows its owner's top-level window,
 * moving its filter when the owner is reparented, and calls back only when the width differs from
 * the last one seen. submitOnEnter pairs a returnPressed handler with a filter that stops the same
 * Enter at the surrounding field when a listener took it.
 */
#include "ui/controls/helpers.h"

#include "ui/focus.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

namespace ui {

// Commas are dropped and the C locale reads the rest, so "1,234.5" gives 1234.5; text that does
// not parse, or gives infinity or NaN, gives 0.
double parseNum(const QString& text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char(','));
    bool ok = false;
    const double value = QLocale::c().toDouble(cleaned.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

namespace {

class ToggleLabel : public QLabel {
public:
    ToggleLabel(const QString& text, QCheckBox* box) : QLabel(text), box_(box) { setWordWrap(true); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The label toggles the box when clicked, unless the box is disabled.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && box_->isEnabled())
            box_->click();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox* box_;
};

} // namespace

QWidget* wrappingCheck(QCheckBox* box, const QString& text)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    box->setText(QString());
    // The box's own text moves to a wrapping label; the accessible name keeps it on the box.
    box->setAccessibleName(text);
    auto* label = new ToggleLabel(text, box);
    label->setObjectName(box->objectName() + QStringLiteral("_text"));
    // As high as the label's first line, so that the box stands beside it.
    box->setMinimumHeight(label->fontMetrics().height());
    line->addWidget(box, 0, Qt::AlignTop);
    line->addWidget(label, 1);
    return row;
}

namespace {

class FitScroll : public QScrollArea {
public:
    [[nodiscard]] QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        // Asks for the content's width plus the vertical bar's, so the content keeps its width
        // when the bar appears.
        return {content.width() + verticalScrollBar()->sizeHint().width(), content.height()};
    }
};

} // namespace

QScrollArea* plainScroll(QWidget* content, bool fitContent)
{
    QScrollArea* scroll = fitContent ? new FitScroll : new QScrollArea;
    // Resizable content follows the viewport's width; with the horizontal bar off, it fits that
    // width instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setProperty("kind", QStringLiteral("transparent"));
    keepFocusInView(scroll);
    return scroll;
}

void onScrolledNearEnd(QScrollArea* scroll, int margin, std::function<void()> reachedEnd)
{
    QScrollBar* bar = scroll->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::valueChanged, scroll, [bar, margin, reachedEnd = std::move(reachedEnd)](int value) {
        // Runs on every value change within margin of the end, not once: with maximum 1000 and
        // margin 200, each value from 800 up calls reachedEnd.
        if (value >= bar->maximum() - margin)
            reachedEnd();
    });
}

void retirePaneView(QStackedWidget* pane, QWidget* view)
{
    if (!view)
        return;
    // Hidden and removed at once but deleted later, so an event still being handled for it can
    // finish.
    view->hide();
    pane->removeWidget(view);
    view->deleteLater();
}

QString literalAmp(QString text)
{
    // In widget texts a single & marks a shortcut letter; doubled, it shows as itself.
    return text.replace(u'&', QStringLiteral("&&"));
}

bool isWideWidth(int width) { return width >= 900; }
bool isTabletWidth(int width) { return width >= 600; }

namespace {
int windowWidth(const QWidget* widget)
{
    // The top-level window's width, or the widget's own when it has none.
    return widget->window() ? widget->window()->width() : widget->width();
}
} // namespace

bool isWide(const QWidget* widget) { return isWideWidth(windowWidth(widget)); }
bool isTablet(const QWidget* widget) { return isTabletWidth(windowWidth(widget)); }

WindowWidthWatch::WindowWidthWatch(QWidget* owner, std::function<void(int)> changed)
    : QObject(owner), owner_(owner), changed_(std::move(changed))
{
    // The owner's events catch a reparenting; when the owner is its own window it is not filtered
    // twice.
    owner_->installEventFilter(this);
    window_ = owner_->window();
    if (window_ != owner_)
        window_->installEventFilter(this);
    // The starting width is kept so that only later changes are reported.
    last_ = width();
}

int WindowWidthWatch::width() const { return windowWidth(owner_); }

void WindowWidthWatch::attach()
{
    QWidget* window = owner_->window();
    // After a move into another window, the filter leaves the old window for the new one.
    if (window != window_) {
        if (window_)
            window_->removeEventFilter(this);
        window_ = window;
        if (window_ && window_ != owner_)
            window_->installEventFilter(this);
    }
    const int w = width();
    if (w != last_) {
        last_ = w;
        changed_(w);
    }
}

bool WindowWidthWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Resize:
        if (watched == owner_ || watched == window_)
            attach();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// Marks a line edit that takes the focus with its cursor at the end (the keyboard following a page, see
// ui/focus.cpp): it selects nothing on this focus.
constexpr char cursorAtEndProperty[] = "cursorAtEndOnFocus";

// Selects the text of the line edit it watches once the focus has settled there: a mouse press that
// gave the focus would otherwise place the cursor over a selection made at once.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            // A line edit marked to keep its cursor at the end is left unselected.
            if (watched->property(cursorAtEndProperty).toBool())
                return false;
            // Deferred to the next turn of the event loop; QPointer catches a deleted edit, and
            // the focus is checked again in case it has moved on.
            QTimer::singleShot(0, this, [edit = QPointer<QLineEdit>(qobject_cast<QLineEdit*>(watched))] {
                if (edit && edit->hasFocus())
                    edit->selectAll();
            });
        }
        return false;
    }
};

} // namespace

void selectAllOnFocus(QLineEdit* edit)
{
    // The filter is parented to the edit, so it goes with it.
    edit->installEventFilter(new SelectOnFocus(edit));
}

namespace {

// Watches a line edit and its field: remembers whether the Enter being handled was reported to a
// listener, and keeps that Enter from going past the field.
class SubmittedEnter : public QObject {
public:
    SubmittedEnter(QLineEdit* edit, QWidget* field) : QObject(edit), edit_(edit), field_(field) {}
    // Set by the returnPressed handler to whether a listener took the Enter.
    bool taken = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        if (watched == edit_) {
            // Each key press at the edit clears the mark, so a stale one never swallows a later
            // Enter.
            taken = false;
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        // An Enter the edit leaves unaccepted travels up to the field; after a listener took it,
        // it stops here and goes no further.
        if (watched == field_ && taken && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            taken = false;
            event->accept();
            return true;
        }
        return false;
    }

private:
    QObject* edit_;
    QObject* field_;
};

} // namespace

void submitOnEnter(QLineEdit* edit, QWidget* field, std::function<bool()> listened, std::function<void()> submit)
{
    auto* watch = new SubmittedEnter(edit, field);
    edit->installEventFilter(watch);
    field->installEventFilter(watch);
    QObject::connect(edit, &QLineEdit::returnPressed, watch,
                     [watch, listened = std::move(listened), submit = std::move(submit)] {
                         // listened runs before submit, so taken tells whether anyone was
                         // listening when Enter was pressed.
                         watch->taken = listened();
                         submit();
                     });
}

} // namespace ui
