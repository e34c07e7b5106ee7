#pragma once

#include "ui/controls/icons.h"
#include "ui/theme.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

// Small factories for the themed building blocks every screen uses; each sets the style-sheet variant
// ("kind") and keeps its icon in the theme's colours when the theme changes.
namespace ui {

// Buttons of the theme: filled (primary), outlined (the default), text, and filled red for dangerous actions.
[[nodiscard]] QPushButton* filledButton(const QString& text, std::optional<Icon> icon = {}, QWidget* parent = nullptr);
[[nodiscard]] QPushButton* outlinedButton(const QString& text, std::optional<Icon> icon = {}, QWidget* parent = nullptr);
[[nodiscard]] QPushButton* textButton(const QString& text, std::optional<Icon> icon = {}, QWidget* parent = nullptr);
[[nodiscard]] QPushButton* dangerButton(const QString& text, QWidget* parent = nullptr);
// A round icon-only button (40 × 40) with a tooltip; `kind` "filled" gives the primary-filled form.
[[nodiscard]] QToolButton* iconButton(Icon icon, const QString& tooltip, QWidget* parent = nullptr,
                                      theme::Role role = theme::Role::text);

// Makes Enter (or the keypad's Enter) on a focused button press it, as Space does, everywhere in the
// application: push and tool buttons, and the rows, cards and switches built on QAbstractButton. The
// button never sees that key, so one that already answers Enter (a default button) is pressed once; a
// held key presses once. Check boxes and radio buttons keep Space for themselves and leave Enter to the
// form around them. Idempotent; the application calls it once at start, overlays when they open.
void enterPressesButtons();

// Sets the icon in a theme role and follows theme changes; or in a fixed colour.
void setThemedIcon(QAbstractButton* button, Icon icon, theme::Role role, bool filled = false);
void setFixedIcon(QAbstractButton* button, Icon icon, const QColor& color, bool filled = false);

// The minus of a quantity stepper: the sign "−" while a press lowers the quantity; the red waste bin with
// the tooltip "Remove" when `removes`, so that the owner sees the next press takes the line away.
void setStepperMinus(QAbstractButton* minus, bool removes);

// A label in one of the style-sheet variants: "muted", "caption", "error", "fieldLabel", "title", "subtitle".
[[nodiscard]] QLabel* label(const QString& text, const char* kind = nullptr, QWidget* parent = nullptr);
// A label in a type-scale role and weight (scaled by the text scale; follows theme changes).
[[nodiscard]] QLabel* textLabel(const QString& text, theme::Text role, int weight = -1, QWidget* parent = nullptr);
// A 1-pixel horizontal or vertical divider.
[[nodiscard]] QFrame* divider(QWidget* parent = nullptr);
[[nodiscard]] QFrame* vdivider(QWidget* parent = nullptr);

// Sets a style-sheet variant property and re-applies the style sheet.
void setKind(QWidget* widget, const char* kind);
void setFlag(QWidget* widget, const char* property, bool on);

// An icon painted in a theme role (or a fixed colour), size × size, following theme changes.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(Icon icon, int size, theme::Role role, QWidget* parent = nullptr);
    IconView(Icon icon, int size, const QColor& color, QWidget* parent = nullptr);
    void setIcon(Icon icon, bool filled = false);
    void setColor(const QColor& color);
    void setRole(theme::Role role);
    [[nodiscard]] Icon icon() const { return icon_; }
    [[nodiscard]] bool filled() const { return filled_; }
    [[nodiscard]] QColor color() const;
    [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon icon_;
    int size_;
    std::optional<theme::Role> role_;
    QColor color_;
    bool filled_ = false;
};

} // namespace ui
