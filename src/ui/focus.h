#pragma once

class QWidget;

// Where the keyboard goes when the control that had it is no longer there.
namespace ui {

// Puts the keyboard focus on the first control of `within` that Tab reaches (in the order Tab takes),
// so that a page opened or a sheet closed leaves the keyboard somewhere useful. False when there is none.
bool focusFirstField(QWidget* within);
// The same for the first text field that can be typed in (a list's search). False when there is none.
bool focusFirstTextField(QWidget* within);

} // namespace ui
