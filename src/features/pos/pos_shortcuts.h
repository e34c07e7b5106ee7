#pragma once

#include <QList>
#include <QString>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace ui {
class Overlay;
}

namespace pos {

class PosController;

// One row of the shortcut list: the keys as they stand and the English description (translated when shown).
struct Shortcut {
    QString keys;
    QString description;
};
// The counter's shortcuts in the order the list shows them.
[[nodiscard]] const QList<Shortcut>& shortcutTable();
// The one-line hint under the item grid, translated.
[[nodiscard]] QString shortcutHint();
// The "Keyboard shortcuts" dialog.
ui::Overlay* showShortcuts(QWidget* context);

// What the keys do on the counter screen. Every hook must be set.
struct KeyHooks {
    QWidget* screen = nullptr;
    QLineEdit* search = nullptr;
    std::function<void()> focusSearch;     // focus the search field on every window width, its text selected
    std::function<void()> clearSearch;
    std::function<void()> pickParty;
    std::function<void()> discount;
    std::function<void()> hold;
    std::function<void(bool cashFull)> complete;
    std::function<void()> requestLeave;    // passes through the leave guard
    std::function<void(int line, double step)> bump;
    std::function<void(int line)> edit;
    std::function<void()> scrollToSelected;
};

// The counter's key handler: function keys for the main actions (whatever has the focus), and arrows,
// plus, minus, Space and Delete for the lines while the search field is empty and no other text field
// has the focus.
// The screen hands it the keys of its search field before the field sees them, and the keys the
// focused control leaves.
class PosKeys {
public:
    PosKeys(PosController& controller, KeyHooks hooks);

    // True when the key was taken; untaken keys go on to the focused control.
    bool handle(QKeyEvent* event);
    // A text field other than the search field has the focus.
    [[nodiscard]] bool typingElsewhere() const;

private:
    bool lineKey(QKeyEvent* event);

    PosController& ctl_;
    KeyHooks hooks_;
};

} // namespace pos
