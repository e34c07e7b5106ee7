#include "ui/focus.h"

#include "ui/controls/datefield.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace ui {

namespace {

// The property that marks a scroll area made to keep the focused control in view.
constexpr char keepsFocusInView[] = "keepsFocusInView";
// The property that marks a page scrolled by Page Up and Page Down from wherever its focus is.
constexpr char scrollsByPageKeysProperty[] = "scrollsByPageKeys";

// The bar's value that shows the span [from, to) of the content (in its own coordinates) whole in a view
// `size` long, `clearance` clear of both ends when there is room; a span longer than the view shows its
// start. Unchanged when it is in view already.
int valueShowing(const QScrollBar* bar, int size, int from, int to, int clearance)
{
    const int value = bar->value();
    const int margin = std::clamp((size - (to - from)) / 2, 0, clearance);
    int wanted = value;
    if (to - from > size || from - margin < value)
        wanted = from - margin;
    else if (to + margin > value + size)
        wanted = to + margin - size;
    return std::clamp(wanted, bar->minimum(), bar->maximum());
}

bool insideKeepingArea(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QScrollArea*>(p) && p->property(keepsFocusInView).toBool())
            return true;
    return false;
}

// The part of `w` that shows, in the window's coordinates: what the views of the scroll areas around it,
// every other widget around it and the window leave of it.
QRect shownPart(const QWidget* w)
{
    const QWidget* window = w->window();
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w; p != window && !shown.isEmpty();) {
        p = p->parentWidget();
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    return shown;
}

// Whether no part of `w` shows (a scroll area has moved it out of its view).
bool scrolledAway(const QWidget* w)
{
    return shownPart(w).isEmpty();
}

// Whether `w` stands whole in view; one taller than the view of `area` around it while part of it shows.
bool inView(const QWidget* w, const QAbstractScrollArea* area)
{
    const QRect shown = shownPart(w);
    return shown.size() == w->size() || (!shown.isEmpty() && w->height() > area->viewport()->height());
}

// Whether the control keeps Page Up and Page Down for itself (a text box, a list, a table).
bool keepsPageKeys(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) != nullptr;
}

// How readily a control takes the keyboard that follows a page, best first. A text field (its cursor
// put at the end of its text), a button or a switch: a key typed next adds to what it shows or does
// nothing. Then a text box or a table, which may keep the next Page key for its own lines. A closed
// choice, a slider, a stepper or a date picks a value from what is typed (a choice searches its entries
// by it), so it takes the keyboard only when nothing else is in view.
enum class Landing { types, pages, picks };

Landing landingOf(const QWidget* w)
{
    if (keepsPageKeys(w))
        return Landing::pages;
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const DateField*>(w) || qobject_cast<const QCalendarWidget*>(w))
        return Landing::picks;
    return Landing::types;
}

// Whether `w` is a text box whose whole text shows: Page Up and Page Down have no lines of its own to
// move through there, and go on to the page.
bool textBoxThatFits(const QWidget* w)
{
    const auto* box = qobject_cast<const QAbstractScrollArea*>(w);
    return box && (qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w)) && !scrollsVertically(box);
}

// The labels inside `within` by the control each names (a field's label names its box).
QHash<const QWidget*, const QLabel*> labelsByControl(const QWidget* within)
{
    QHash<const QWidget*, const QLabel*> out;
    for (const QLabel* label : within->findChildren<QLabel*>())
        if (const QWidget* buddy = label->buddy())
            out.insert(buddy, label);
    return out;
}

// Whether `w` stands whole in view (or, taller than the view of `area`, shows in part) with the label
// that names it, so that the owner sees what the keyboard is on.
bool inViewWithLabel(const QWidget* w, const QAbstractScrollArea* area, const QHash<const QWidget*, const QLabel*>& labels)
{
    if (!inView(w, area))
        return false;
    const QLabel* label = labels.value(w);
    return !label || !label->isVisible() || shownPart(label).size() == label->size();
}

// Gives `to` the keyboard as a page that moved leaves it: a text field with its cursor at the end of its
// text and nothing selected, so that a key typed next adds to what it holds rather than replacing it.
void landOn(QWidget* to)
{
    if (auto* line = qobject_cast<QLineEdit*>(to)) {
        // Read by the fields that select their text on taking the focus (ui::selectAllOnFocus).
        line->setProperty("cursorAtEndOnFocus", true);
        line->setFocus(Qt::OtherFocusReason);
        line->setProperty("cursorAtEndOnFocus", QVariant());
        line->end(false);
        return;
    }
    to->setFocus(Qt::OtherFocusReason);
    if (auto* text = qobject_cast<QPlainTextEdit*>(to))
        text->moveCursor(QTextCursor::End);
    else if (auto* rich = qobject_cast<QTextEdit*>(to))
        rich->moveCursor(QTextCursor::End);
}

void holdKeyboard(QAbstractScrollArea* area);

// After Page Up or Page Down moved `area`, a control that held the keyboard and is no longer in view
// with its label hands it on, as a text editor's cursor follows its page: to the control that stands
// whole in view with its label nearest the place the old one left, the first from the top after Page
// Down, the last after Page Up, by the order of `Landing`. A control cut off at the view's edge, its
// own part or its label, is passed over for the next one, so that the page stays where the key put it.
// When only such cut-off controls are in view, the best of them takes the keyboard and the view moves
// the little that shows its label. With nothing at all in view the area itself holds the keyboard (its
// arrows scroll, it takes no text) and hands it on as soon as a control comes into view. So no key
// typed next lands on a control the owner cannot see, or picks a value there.
void followPage(QAbstractScrollArea* area, bool down)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != area && !area->viewport()->isAncestorOf(focus)))
        return;
    const QHash<const QWidget*, const QLabel*> labels = labelsByControl(area->viewport());
    if (focus != area && inViewWithLabel(focus, area, labels))
        return;
    QList<QWidget*> whole;
    for (QWidget* w : area->viewport()->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled()
            && shownPart(w).size() == w->size())
            whole << w;
    const auto place = [](const QWidget* w) {
        const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
        return std::pair(at.y(), at.x());
    };
    std::stable_sort(whole.begin(), whole.end(), [&](const QWidget* a, const QWidget* b) { return place(a) < place(b); });
    if (!down)
        std::reverse(whole.begin(), whole.end());
    const auto best = [](const QList<QWidget*>& among) -> QWidget* {
        QWidget* found = nullptr;
        for (QWidget* w : among)
            if (!found || landingOf(w) < landingOf(found))
                found = w;
        return found;
    };
    QList<QWidget*> labelled;
    for (QWidget* w : whole)
        if (inViewWithLabel(w, area, labels))
            labelled << w;
    if (QWidget* to = best(labelled)) {
        landOn(to);
    } else if (QWidget* cut = best(whole)) {
        landOn(cut);
        showWhole(cut, area);
    } else if (focus != area) {
        holdKeyboard(area);
    }
}

// Hands the keyboard that an area holds to a control as soon as one comes into view, by whatever moves
// the area (the wheel, the bar, a Page key), as the page it follows does.
class HeldKeyboardWatch : public QObject {
public:
    explicit HeldKeyboardWatch(QAbstractScrollArea* area)
        : QObject(area), area_(area), last_(area->verticalScrollBar()->value())
    {
        setObjectName(QStringLiteral("held_keyboard_watch"));
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            const bool down = value > last_;
            last_ = value;
            if (QApplication::focusWidget() == area_)
                followPage(area_, down);
        });
    }

private:
    QAbstractScrollArea* area_;
    int last_;
};

void holdKeyboard(QAbstractScrollArea* area)
{
    if (!area->findChild<HeldKeyboardWatch*>(QStringLiteral("held_keyboard_watch"), Qt::FindDirectChildrenOnly))
        new HeldKeyboardWatch(area);
    area->setFocus(Qt::OtherFocusReason);
}

// Whether `w` is a scroll area that holds the keyboard only because a page left nothing else in view:
// Tab never stops at it.
bool holdsKeyboardForItsPage(const QWidget* w)
{
    return qobject_cast<const QScrollArea*>(w) && !(w->focusPolicy() & Qt::TabFocus);
}

// Tab (or Backtab) from an area that holds the keyboard goes on from what is in view, not from the top of
// the page: to the next control after the view (the previous one before it). The control before the
// view takes the keyboard quietly, so that the page's own order of Tab goes on from there; true when a
// control was given the keyboard outright instead (none stands before the view).
bool tabFromView(QScrollArea* area, bool next)
{
    QList<QWidget*> stops;
    tabStops(area, stops);
    stops.removeIf([](const QWidget* w) { return !w->isVisible() || !w->isEnabled() || w->focusProxy(); });
    if (stops.isEmpty())
        return false;
    QWidget* viewport = area->viewport();
    const auto top = [viewport](const QWidget* w) { return w->mapTo(viewport, QPoint(0, 0)).y(); };
    if (!next)
        std::reverse(stops.begin(), stops.end());
    // Forward, a control that begins above the view comes before what is in view; backward, one that ends
    // below it comes after.
    const auto before = [&](const QWidget* w) {
        return next ? top(w) < 0 : top(w) + w->height() > viewport->height();
    };
    QWidget* anchor = nullptr;
    for (QWidget* w : stops)
        if (before(w))
            anchor = w;
    if (anchor) {
        anchor->setFocus(Qt::OtherFocusReason);
        return false;
    }
    stops.first()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Page Up or Page Down on `area`, as the toolkit's area takes them, the keyboard following the page.
void turnPage(QAbstractScrollArea* area, bool down)
{
    area->verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
    followPage(area, down);
}

// A key that makes the focused control act or take text (not one that only moves or leaves).
bool actsOnControl(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        return !key->text().isEmpty() && key->text().at(0).isPrint();
    }
}

// Tab or Backtab (Shift+Tab) as they move the keyboard between controls.
bool isTabKey(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
           && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::NoModifier;
}

// Home or End without a modifier (the keypad's too).
bool isEndKey(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Whether the focused control would change its value on a key that only moves about the page: a closed
// choice steps to its next entry on Page Down and to its last on End, a slider and a stepper (a date's
// too) jump by a page. Such a control hands the key on to the page. Where Home and End move a text
// cursor (a stepper's text, a choice one can type in) they stay the control's.
bool valueTakesMoveKey(const QWidget* focus, const QKeyEvent* key)
{
    const bool page = isPageKey(key);
    if (!page && !isEndKey(key))
        return false;
    if (qobject_cast<const QAbstractSlider*>(focus))
        return true;
    if (qobject_cast<const QAbstractSpinBox*>(focus))
        return page;
    if (const auto* combo = qobject_cast<const QComboBox*>(focus))
        return page || !combo->isEditable();
    return false;
}

// Sees, once for the whole application, every control the keyboard moves to and every key on its way
// from the focused control up to the window.
class FocusInViewFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::KeyPress)
            return keyPress(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
        if (event->type() != QEvent::FocusIn)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            return false;
        auto* target = static_cast<QWidget*>(watched);
        if (insideKeepingArea(target))
            showWhole(target);
        return false;
    }

private:
    static bool keyPress(QWidget* w, QKeyEvent* key)
    {
        QWidget* focus = QApplication::focusWidget();
        if (w == focus && (valueTakesMoveKey(focus, key) || (isPageKey(key) && textBoxThatFits(focus)))) {
            // Ignored, the key goes on to what holds the control, as from any control that leaves it.
            key->ignore();
            return true;
        }
        if (w == focus && holdsKeyboardForItsPage(w) && isTabKey(key)) {
            const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (tabFromView(static_cast<QScrollArea*>(w), next)) {
                key->accept();
                return true;
            }
            return false;
        }
        if (isPageKey(key)) {
            const bool down = key->key() == Qt::Key_PageDown;
            // Page Up and Page Down that the focused control left come up through the areas around it;
            // the toolkit's area takes them even when its content fits (a row of chips scrolling
            // sideways), where they would do nothing. Such an area hands them on to the one around it.
            // An area that holds the keyboard itself moves as one around the focused control does.
            auto* area = qobject_cast<QScrollArea*>(w);
            const bool around = area && (w != focus || holdsKeyboardForItsPage(w));
            if (around && !scrollsVertically(area)) {
                key->ignore();
                return true;
            }
            // One that can move pages as the toolkit's area would, and the keyboard follows its page.
            if (around) {
                turnPage(area, down);
                key->accept();
                return true;
            }
            // No area around the focused control could scroll (it stands in the top bar): the page
            // scrolls the area nearest to it.
            if (w->property(scrollsByPageKeysProperty).toBool()) {
                if (QAbstractScrollArea* nearest = nearestScrolling(focus && w->isAncestorOf(focus) ? focus : w, w, down)) {
                    turnPage(nearest, down);
                    key->accept();
                    return true;
                }
            }
            return false;
        }
        // Page Down may have moved the focused control out of sight; what it does on a key then is
        // shown, never done unseen.
        if (w == focus && actsOnControl(key) && insideKeepingArea(w) && scrolledAway(w))
            showWhole(w);
        return false;
    }

    // The shown area nearest to `from` that can still move down (or up), looking among what holds it ever
    // wider up to `page`. Down, an outer area goes before the areas inside it, up the inner ones first:
    // Page Down pushes a page's header away before its list moves, Page Up brings the list back first,
    // as the wheel does.
    static QAbstractScrollArea* nearestScrolling(QWidget* from, QWidget* page, bool down)
    {
        const auto canMove = [down](const QAbstractScrollArea* area) {
            const QScrollBar* bar = area->verticalScrollBar();
            return area->isVisible() && (down ? bar->value() < bar->maximum() : bar->value() > bar->minimum());
        };
        for (QWidget* holder = from; holder; holder = holder == page ? nullptr : holder->parentWidget()) {
            QAbstractScrollArea* found = nullptr;
            for (QAbstractScrollArea* area : holder->findChildren<QAbstractScrollArea*>()) {
                if (!canMove(area))
                    continue;
                found = area;
                if (down)
                    break;
            }
            if (found)
                return found;
        }
        return nullptr;
    }
};

void watchKeyboardInScrollAreas()
{
    static QPointer<FocusInViewFilter> filter;
    if (!filter && qApp) {
        filter = new FocusInViewFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

// Shows the focused control again when the view it stands in grows shorter.
class ShorterViewWatch : public QObject {
public:
    explicit ShorterViewWatch(QScrollArea* scroll) : QObject(scroll), scroll_(scroll)
    {
        scroll->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == scroll_->viewport()) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            QWidget* focus = scroll_->window()->focusWidget();
            if (resize->size().height() < resize->oldSize().height() && focus && scroll_->widget()
                && scroll_->widget()->isAncestorOf(focus))
                showWholeSoon(focus, scroll_);
        }
        return false;
    }

private:
    QScrollArea* scroll_;
};

bool focusFirst(QWidget* within, const std::function<bool(QWidget*)>& fits)
{
    if (!within)
        return false;
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (!within->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled() && fits(w)) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

void layoutStops(QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            tabStops(w, out);
        else if (QLayout* inner = item->layout())
            layoutStops(inner, out);
    }
}

bool canTakeKeyboard(const QWidget* w)
{
    return w && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible();
}

// Holds the keyboard of controls disabled while their work runs; see setBusy.
class KeyboardStandIn : public QWidget {
public:
    explicit KeyboardStandIn(QWidget* host) : QWidget(host)
    {
        setObjectName(QStringLiteral("busy_stand_in"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(0, 0);
        show();
    }

    static KeyboardStandIn* of(QWidget* host, bool make)
    {
        auto* standIn = host->findChild<KeyboardStandIn*>(QStringLiteral("busy_stand_in"), Qt::FindDirectChildrenOnly);
        return standIn || !make ? standIn : new KeyboardStandIn(host);
    }

    void hold(QWidget* control)
    {
        prune();
        if (busy_.isEmpty()) {
            made_.clear();
            had_ = nullptr;
            hadName_.clear();
        }
        if (!busy_.contains(control))
            busy_ << control;
        if (!made_.contains(control))
            made_ << control;
        if (control->window()->focusWidget() == control && control->isEnabled()) {
            had_ = control;
            hadName_ = control->objectName();
            // A stop of its own right after the control, so that Tab and Backtab go on from its place.
            setFocusPolicy(Qt::TabFocus);
            if (parentWidget()->isAncestorOf(control))
                move(control->mapTo(parentWidget(), QPoint(0, 0)));
            setTabOrder(control, this);
            setFocus(Qt::OtherFocusReason);
        }
        control->setEnabled(false);
    }

    void release(QWidget* control, bool enabled)
    {
        busy_.removeAll(control);
        prune();
        control->setEnabled(enabled);
        if (!busy_.isEmpty())
            return;
        setFocusPolicy(Qt::NoFocus);
        if (window()->focusWidget() == this)
            giveBack();
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Enter and Space are the control's, which cannot take them now: no shortcut gets them either.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape)
                break;
            event->accept();
            return true;
        }
        case QEvent::FocusIn: {
            const bool done = QWidget::event(event);
            if (busy_.isEmpty() && window()->focusWidget() == this)
                giveBack();
            return done;
        }
        default:
            break;
        }
        return QWidget::event(event);
    }

private:
    void prune()
    {
        busy_.removeIf([](const QPointer<QWidget>& w) { return !w; });
    }

    void giveBack()
    {
        QWidget* to = canTakeKeyboard(had_) ? had_.data() : nullptr;
        if (!to && !hadName_.isEmpty()) {
            for (QWidget* w : parentWidget()->findChildren<QWidget*>(hadName_))
                if (canTakeKeyboard(w)) {
                    to = w;
                    break;
                }
        }
        for (const QPointer<QWidget>& w : made_)
            if (!to && canTakeKeyboard(w))
                to = w;
        if (to)
            to->setFocus(Qt::OtherFocusReason);
        else
            focusNextChild(); // what Qt does for a control disabled for good
    }

    QList<QPointer<QWidget>> busy_;
    // Every control made busy since the work began, in that order.
    QList<QPointer<QWidget>> made_;
    QPointer<QWidget> had_;
    QString hadName_;
};

} // namespace

void setBusy(QWidget* control, bool busy, bool enabled, QWidget* host)
{
    if (!control)
        return;
    host = host ? host : control->parentWidget();
    KeyboardStandIn* standIn = host ? KeyboardStandIn::of(host, busy) : nullptr;
    if (!standIn)
        control->setEnabled(!busy && enabled);
    else if (busy)
        standIn->hold(control);
    else
        standIn->release(control, enabled);
}

void showWhole(QWidget* target, const QWidget* top)
{
    constexpr int clearance = 16;
    if (!target)
        return;
    // A field that hands the keyboard to its box is shown whole, its label and error line with it.
    while (target->parentWidget() && target->parentWidget()->focusProxy() == target && target != top)
        target = target->parentWidget();
    // The part of the control still to be shown, in the coordinates of `from`: what an inner area cuts
    // off cannot be brought into view by an outer one.
    QRect shown = target->rect();
    const QWidget* from = target;
    for (QWidget* p = target->parentWidget(); p && !shown.isEmpty(); p = p == top ? nullptr : p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p);
        if (!area || !area->viewport()->isAncestorOf(from))
            continue;
        QWidget* viewport = area->viewport();
        auto* scroll = qobject_cast<QScrollArea*>(area);
        if (QWidget* content = scroll ? scroll->widget() : nullptr; content && (content == from || content->isAncestorOf(from))) {
            const QRect r(from->mapTo(content, shown.topLeft()), shown.size());
            QScrollBar* v = scroll->verticalScrollBar();
            QScrollBar* h = scroll->horizontalScrollBar();
            v->setValue(valueShowing(v, viewport->height(), r.top(), r.bottom() + 1, clearance));
            h->setValue(valueShowing(h, viewport->width(), r.left(), r.right() + 1, clearance));
        }
        shown = QRect(from->mapTo(viewport, shown.topLeft()), shown.size()).intersected(viewport->rect());
        from = viewport;
    }
}

void settleLayouts(QWidget* page)
{
    for (QWidget* w : page->findChildren<QWidget*>())
        if (!w->isWindow() && w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
    // A page settles one level of its nesting per turn; pages are far less than ten levels deep.
    for (int level = 0; level < 10; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void showWholeSoon(QWidget* target, QWidget* top)
{
    QTimer::singleShot(0, target, [target, top = QPointer<QWidget>(top)] {
        if (!top || target->window()->focusWidget() != target)
            return;
        settleLayouts(top);
        showWhole(target, top);
    });
}

bool isPageKey(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool scrollsVertically(const QAbstractScrollArea* area)
{
    const QScrollBar* bar = area->verticalScrollBar();
    return bar->maximum() > bar->minimum();
}

void scrollByPageKeys(QWidget* page)
{
    watchKeyboardInScrollAreas();
    page->setProperty(scrollsByPageKeysProperty, true);
}

void keepFocusInView(QScrollArea* scroll)
{
    watchKeyboardInScrollAreas();
    if (scroll->property(keepsFocusInView).toBool())
        return;
    scroll->setProperty(keepsFocusInView, true);
    // The area follows the keyboard to its controls; a stop of its own would show nothing, and the
    // owner's Tab would seem lost between the page's last control and the next.
    scroll->setFocusPolicy(Qt::NoFocus);
    new ShorterViewWatch(scroll);
}

void tabStops(QWidget* within, QList<QWidget*>& out)
{
    if (auto* scroll = qobject_cast<QScrollArea*>(within)) {
        if (scroll->widget())
            tabStops(scroll->widget(), out);
        return;
    }
    if ((within->focusPolicy() & Qt::TabFocus) && !within->focusProxy())
        out << within;
    if (QLayout* layout = within->layout())
        layoutStops(layout, out);
}

bool focusFirstField(QWidget* within)
{
    return focusFirst(within, [](QWidget*) { return true; });
}

bool focusFirstTextField(QWidget* within)
{
    return focusFirst(within, [](QWidget* w) {
        auto* line = qobject_cast<QLineEdit*>(w);
        return line && !line->isReadOnly();
    });
}

FocusKeeper::FocusKeeper(QWidget* page, std::function<QList<QWidget*>()> stops, StandIn standIn)
    : page_(page), stops_(std::move(stops)), standIn_(std::move(standIn))
{
    QWidget* focus = QApplication::focusWidget();
    if (!page || !focus || !page->isAncestorOf(focus))
        return;
    const QList<QWidget*> all = stops_();
    at_ = all.indexOf(focus);
    if (at_ < 0)
        return;
    for (QWidget* w : all)
        before_ << w;
    keys_ = keysOf(all);
}

FocusKeeper::~FocusKeeper()
{
    if (!page_ || at_ < 0)
        return;
    QWidget* now = QApplication::focusWidget();
    if (now && now != page_ && !page_->isAncestorOf(now))
        return;
    const QList<QWidget*> after = stops_();
    const QStringList afterKeys = keysOf(after);
    // A control made by the redraw is shown on the next turn of the event loop; only one hidden on
    // purpose, or inside a part hidden on purpose, is out of reach.
    const auto shownOrDue = [&](QWidget* w) {
        for (QWidget* p = w; p && p != page_; p = p->parentWidget())
            if (p->isHidden() && p->testAttribute(Qt::WA_WState_ExplicitShowHide))
                return false;
        return true;
    };
    const auto usable = [&](QWidget* w) { return w && after.contains(w) && w->isEnabled() && shownOrDue(w); };
    // The control itself when it is still there, else the one made in its place.
    const auto still = [&](qsizetype i) -> QWidget* {
        if (QWidget* w = before_[i]; usable(w))
            return w;
        if (QWidget* gone = before_[i]; gone && standIn_) {
            if (QWidget* w = standIn_(gone); usable(w))
                return w;
        }
        const qsizetype j = afterKeys.indexOf(keys_[i]);
        return j >= 0 && usable(after[j]) ? after[j] : nullptr;
    };
    QWidget* target = still(at_);
    for (qsizetype d = 1; !target && (at_ - d >= 0 || at_ + d < keys_.size()); ++d) {
        if (at_ + d < keys_.size())
            target = still(at_ + d);
        if (!target && at_ - d >= 0)
            target = still(at_ - d);
    }
    if (!target || target == now)
        return;
    // Shown now rather than on the next turn, so that the focus lands at once and no key goes astray.
    QList<QWidget*> due;
    for (QWidget* p = target; p && p != page_; p = p->parentWidget())
        if (p->isHidden())
            due.prepend(p);
    for (QWidget* p : due)
        p->show();
    target->setFocus(Qt::OtherFocusReason);
}

QStringList FocusKeeper::keysOf(const QList<QWidget*>& stops) const
{
    QStringList keys;
    QHash<QString, int> seen;
    for (QWidget* w : stops) {
        QStringList names{QString::fromLatin1(w->metaObject()->className())};
        // A part moved to another scrolling column when the page changes its layout is the same part.
        for (QWidget* p = w; p && p != page_; p = p->parentWidget())
            if (!p->objectName().isEmpty() && (p == w || !qobject_cast<QScrollArea*>(p)))
                names << p->objectName();
        const QString path = names.join(QLatin1Char('/'));
        keys << path + QLatin1Char('#') + QString::number(seen[path]++);
    }
    return keys;
}

} // namespace ui
