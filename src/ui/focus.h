#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAbstractScrollArea;
class QKeyEvent;
class QScrollArea;
class QWidget;

// Where the keyboard goes when the control that had it is no longer there.
namespace ui {

// Puts the keyboard focus on the first control of `within` that Tab reaches (in the order Tab takes),
// so that a page opened or a sheet closed leaves the keyboard somewhere useful. False when there is none.
bool focusFirstField(QWidget* within);
// The same for the first text field that can be typed in (a list's search). False when there is none.
bool focusFirstTextField(QWidget* within);

// Appends the controls of `within` (itself included) that Tab can stop at, in the order its layouts
// place them: a row from left to right, a column from top to bottom, hidden and disabled ones too.
// Scroll areas are passed through, never taken; a control with a focus proxy is represented by it.
void tabStops(QWidget* within, QList<QWidget*>& out);

// Keeps the keyboard on the same control while part of a page is drawn again: made before the redraw, it
// puts the focus back when it goes out of scope. A control that was made anew is found by its place among
// the page's stops with the same object names around it (the second split line's mode is the second
// again), whichever scrolling column its part now stands in; when it is gone, the nearest stop before
// the redraw that is still there takes the focus, the following one first. Nothing moves when the focus
// was not inside the page, or has left it for an overlay or another window meanwhile.
// Disables `control` while work it started runs (`busy`), and enables it again when that work ends and
// `enabled` (a control may be off for reasons of its own). Qt hands the keyboard of a control it disables
// to the next one, where the owner's next Enter would act at once (a switch turns over). Instead, while
// the work runs, the keyboard rests on a stand-in kept in `host` (by default the control's parent): it
// shows nothing, stands in the control's place for Tab and Backtab, and swallows every other key but
// Escape. When no control held this way is busy any longer, the keyboard goes back to the control that
// had it, else to one of the same object name in `host` (drawn anew meanwhile), else to the first of the
// controls made busy with it that can take it. Keyboard that comes back to the stand-in later (an overlay
// closing that opened meanwhile) goes on to that control the same way.
void setBusy(QWidget* control, bool busy, bool enabled = true, QWidget* host = nullptr);

// Scrolls every scroll area from `target` up to `top` (itself included; the whole window when null), the
// nearest first, so that the control stands whole in view and a little clear of the area's edges; one
// taller than the area shows its top. (The toolkit's own ensureWidgetVisible shows only a field's text cursor, so a text
// box could stand half under the window's edge with its cursor "in view".)
void showWhole(QWidget* target, const QWidget* top = nullptr);
// Lets what is queued now take its place (widgets shown, layouts set, one level of nesting per turn),
// so that a control's position is where it will be drawn.
void settleLayouts(QWidget* page);
// showWhole once what is queued now is drawn (a redraw, a new width), within `top`. Nothing moves when
// the keyboard has left `target` meanwhile.
void showWholeSoon(QWidget* target, QWidget* top);
// Makes `scroll` bring the control the keyboard moves to (Tab, Backtab, a shortcut) whole into view,
// and the focused control again when the area's view grows shorter (a bar below it growing, the window
// made lower). A click scrolls nothing: what was clicked is already in view. The area itself takes no
// Tab stop. Every scroll area the keyboard moves in calls this once (ui::plainScroll and AppPage do).
// From the first call on, for the whole application: Page Up and Page Down that the focused control
// does not take (a text box and a table keep them) scroll the innermost scroll area around it whose
// content is taller than its view. The focus stays where it is while it stays in view with its label; a
// page that moves it out of view takes the keyboard along, as a text editor's cursor follows its page, to
// the control whole in view with its label nearest where it left: the first from the top after Page
// Down, the last after Page Up. A text field (its cursor put at the end, nothing selected), a button or
// a switch takes it first, then a text box or a table (which keep Page keys for their own lines, a text
// box only while it has more lines than it shows); a closed choice, a slider, a stepper or a date, where
// a typed key picks a value, only when nothing else is in view. With no control in view the area itself
// holds the keyboard, hands it to a control as soon as one comes into view, and Tab from it goes on from
// what is in view.
// A key that would make the focused control act or type while it is scrolled out of sight otherwise
// (by the wheel or the bar) first brings it back into view. Keys that move
// about a page change no value: a closed choice, a slider or a stepper (a date's too) hands Page Up and
// Page Down on to the page as any other control does, and Home and End too where they would pick its
// first or last value (a slider, a choice one cannot type in); an open list still pages through its entries,
// and a text box whose whole text shows hands Page Up and Page Down on to the page as well.
void keepFocusInView(QScrollArea* scroll);
// Makes Page Up and Page Down that reach `page` with no area around the focused control able to scroll
// (the focus in a top bar, or in a part that does not scroll) scroll the shown area of the page nearest
// to the focused control that can still move that way: down, outer areas first (a header pushed away,
// then the list under it), up, inner ones first; the keyboard follows as above. The router does this
// for every page it shows.
void scrollByPageKeys(QWidget* page);
// Page Up or Page Down without a modifier (the keypad's too).
[[nodiscard]] bool isPageKey(const QKeyEvent* key);
// Whether the area's content is taller than its view, so that Page Up and Page Down move it.
[[nodiscard]] bool scrollsVertically(const QAbstractScrollArea* area);

class FocusKeeper {
public:
    // Given a stop of before the redraw that is no longer there, the stop that now does the same: the
    // page knows what was drawn anew in another shape (a line's table row as a card). Null when none.
    using StandIn = std::function<QWidget*(QWidget* gone)>;

    // `stops` lists the page's stops in Tab order, hidden and disabled ones too. `standIn`, when given,
    // is asked before a stop is looked for by its place.
    FocusKeeper(QWidget* page, std::function<QList<QWidget*>()> stops, StandIn standIn = {});
    ~FocusKeeper();
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    [[nodiscard]] QStringList keysOf(const QList<QWidget*>& stops) const;

    QPointer<QWidget> page_;
    std::function<QList<QWidget*>()> stops_;
    StandIn standIn_;
    QList<QPointer<QWidget>> before_;
    QStringList keys_;
    qsizetype at_ = -1;
};

} // namespace ui
