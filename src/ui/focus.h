#pragma once

#include <QList>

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

} // namespace ui
