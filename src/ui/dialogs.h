#pragma once

#include "ui/date_range.h"

#include <QAbstractButton>
#include <QDate>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QFrame;
class QHBoxLayout;
class QVBoxLayout;

namespace ui {

// A modal layer over the whole window: a dimmed scrim and one frame, either a centred dialog, a
// bottom sheet, or a page that covers the whole window. It never runs an event loop of its own; whoever opens it hears the answer through
// finished(), emitted exactly once: with the value given to finish(), or with a null QVariant when the
// user closes it otherwise (a tap on the scrim, Escape, dismiss()). It deletes itself afterwards.
// While it is the newest open overlay of its window it owns the keyboard: Tab and Shift+Tab cycle
// through its own controls, focus never rests on the page or an older overlay beneath, and the
// shortcuts of what lies beneath stay quiet. It closes, without answering, when the widget that opened
// it (or that widget's page) goes away, since its answer would reach what is gone.
class Overlay : public QWidget {
    Q_OBJECT
public:
    enum class Placement { dialog, sheet, page };
    struct Options {
        Placement placement = Placement::dialog;
        int maxWidth = 560;        // widest the frame gets
        double maxHeight = 0.85;   // tallest the frame gets, as a share of the window height
        double sheetHeight = 0;    // a sheet's exact height as a share of the window; 0: its natural height
        int margin = 24;           // a dialog's distance from the window edges
        bool tapOutsideCloses = true; // false: only the content (or Escape) closes it
    };

    Overlay(QWidget* context, QWidget* content, const Options& options);
    Overlay(QWidget* context, QWidget* content) : Overlay(context, content, Options{}) {}

    [[nodiscard]] QFrame* frame() const { return frame_; }
    // Opens the overlay above everything else in the window.
    void open();
    // Puts the keyboard focus on the first input of the content, else on the overlay itself.
    void takeFocus();
    // The button that does what the overlay is for ("Save", "Done", "OK"): Enter in one of its fields
    // presses it, unless that field does something of its own on Enter (a search, a list of serials)
    // or takes Enter as text (several lines). A disabled or hidden main button is not pressed.
    void setMainButton(QAbstractButton* button) { mainButton_ = button; }
    [[nodiscard]] QAbstractButton* mainButton() const { return mainButton_; }
    // Answers with the value and closes.
    void finish(const QVariant& value);
    // Answers nothing and closes.
    void dismiss() { finish(QVariant()); }
    [[nodiscard]] bool isFinished() const { return finished_; }

Q_SIGNALS:
    void finished(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void relayout();
    Options options_;
    QFrame* frame_;
    QWidget* content_;
    QPointer<QWidget> previousFocus_;
    QPointer<QAbstractButton> mainButton_;
    bool finished_ = false;
    bool forwarding_ = false;
};

// The newest open overlay shown in the widget's window, or nullptr.
[[nodiscard]] Overlay* topOverlay(const QWidget* context);

// The content of an alert-style dialog: the title on top, a body, and a right-aligned row of buttons
// (empty; the caller adds them). Open it in an Overlay.
struct DialogParts {
    QWidget* content;
    QVBoxLayout* body;
    QHBoxLayout* buttons;
};
[[nodiscard]] DialogParts dialogParts(const QString& title);

// The overlays open in a window, newest last.
[[nodiscard]] QList<Overlay*> openOverlays(const QWidget* context);

// Shows the message in a floating snack bar, replacing the one showing; red when `error`. It stands
// where it covers neither the control the keyboard is on nor the page's action bars (above the page's
// foot, else under its top bar, else beside that control), moves when the keyboard comes under it, and
// goes after four seconds or with its page: the page on show once the action that raised it is over.
void toast(QWidget* context, const QString& message, bool error = false);
// A page the router shows: the toasts raised on it go when it is hidden or gone.
void markPage(QWidget* page);
// A bar of a page's actions, or its main button: no toast covers it.
void markPageActions(QWidget* actions);

struct ConfirmOptions {
    bool danger = false; // the confirming button in red
    bool safeFirst = false; // opens on "Cancel" as a danger question does, the confirming button not red
    QString message{};     // shown under the title when not empty
};
// Asks a yes-or-no question: "Cancel" answers false, the confirming button true, closing otherwise false.
Overlay* confirm(QWidget* context, const QString& title, const QString& confirmLabel,
                 std::function<void(bool)> answer, const ConfirmOptions& options = {});

struct PromptOptions {
    QString initial{};
    bool number = false;
    QString ok{}; // the label of the answering button; "Save" when empty
};
// Asks for one line of text: the answering button and Enter answer the text as typed (untrimmed),
// "Cancel" and closing otherwise answer nothing.
Overlay* promptText(QWidget* context, const QString& title, const QString& fieldLabel,
                    std::function<void(std::optional<QString>)> answer, const PromptOptions& options = {});

// The calendar at the initial date, from 1 January 2015 to 3650 days after today; nothing when closed.
Overlay* pickDate(QWidget* context, const QDate& initial, std::function<void(std::optional<QDate>)> answer);
// The earliest and latest days the pickers allow.
[[nodiscard]] QDate firstPickableDate();
[[nodiscard]] QDate lastPickableDate(int daysAhead = 3650);

// A period from a calendar on which the first and the last day are tapped, within [first, last];
// starts at the initial period when it has dates; nothing when closed.
Overlay* pickDateRange(QWidget* context, const DateRange& initial, const QDate& first, const QDate& last,
                       std::function<void(std::optional<std::pair<QDate, QDate>>)> answer);

// A panel built by `build` for the overlay that holds it: from 600 pixels of window width a dialog at
// most `width` wide and 85 % of the window high, 24 from the edges; below that a bottom sheet exactly
// 88 % of the window high. The content answers through Overlay::finish; closing it otherwise answers a
// null QVariant.
Overlay* showPanel(QWidget* context, const std::function<QWidget*(Overlay* panel)>& build,
                   std::function<void(const QVariant&)> answer, int width = 560);

} // namespace ui
