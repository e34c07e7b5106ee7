#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QWidget;

namespace ui {

// The text with every "," removed, trimmed, read as a decimal number; 0 when it is not a (finite) number.
[[nodiscard]] double parseNum(const QString& text);

// A frameless, transparent scroll area that scrolls content vertically at the area's full width.
// With `fitContent` it asks for the content's whole height, so that a dialog holding it grows to fit
// and scrolls only when the window is too low.
[[nodiscard]] QScrollArea* plainScroll(QWidget* content, bool fitContent = false);
// Calls `reachedEnd` whenever the scroll area is scrolled to within `margin` pixels of its end: a list
// that reads a page at a time as its page scrolls asks for the next one there.
void onScrolledNearEnd(QScrollArea* scroll, int margin, std::function<void()> reachedEnd);

// Takes a detail view out of the pane beside a list and deletes it on the next turn (the view may be
// the one asking: its record was deleted from its own actions); the pointer is cleared. Nothing when
// there is no view.
void retirePaneView(QStackedWidget* pane, QWidget* view);
template <class View>
void retirePaneView(QStackedWidget* pane, View*& view)
{
    retirePaneView(pane, static_cast<QWidget*>(view));
    view = nullptr;
}

// Makes the line edit select its whole text whenever it takes the focus, so that typing into a
// number field that opens holding a value (a quantity of 1, an amount) replaces the value instead of
// running into it.
void selectAllOnFocus(QLineEdit* edit);

// Reports Enter in the line edit through `submit`. When `listened` says someone acts on that report, the
// Enter stops at `field` (the edit's parent control): the form around the field, such as an overlay that
// commits on Enter, does not act on it a second time. Otherwise it goes on to the form as before.
void submitOnEnter(QLineEdit* edit, QWidget* field, std::function<bool()> listened, std::function<void()> submit);

// The text as a button, menu entry or field label shows it: "&" doubled, since a single one would
// mark a shortcut letter and vanish.
[[nodiscard]] QString literalAmp(QString text);

// The check box with its label beside it in a row of its own, the label wrapping onto further lines in
// a narrow window where the box's own text would be cut. A click on the label toggles the box, as a
// click on its own text does; the box keeps the text as its accessible name.
[[nodiscard]] QWidget* wrappingCheck(QCheckBox* box, const QString& text);

// Size classes of a window width: wide from 900, tablet from 600.
[[nodiscard]] bool isWideWidth(int width);
[[nodiscard]] bool isTabletWidth(int width);
// The size classes of the window the widget is in (its own width while it has no window).
[[nodiscard]] bool isWide(const QWidget* widget);
[[nodiscard]] bool isTablet(const QWidget* widget);

// Calls `changed` with the window's width whenever the window the owner sits in is shown or resized,
// following the owner into another window when it is re-parented. Not called from the constructor:
// the owner reads width() for its first layout. Lives as the owner's child.
class WindowWidthWatch : public QObject {
    Q_OBJECT
public:
    WindowWidthWatch(QWidget* owner, std::function<void(int width)> changed);
    [[nodiscard]] int width() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    QWidget* owner_;
    QPointer<QWidget> window_;
    std::function<void(int)> changed_;
    int last_ = -1;
};

} // namespace ui
