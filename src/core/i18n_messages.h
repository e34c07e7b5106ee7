#pragma once

#include <QString>

// Messages that carry values, shown in the current language. A message such as "Quantity on line 2
// cannot be negative" is built in English where the fault is found, far from any screen; the table
// holds its pattern ("%1 cannot be negative", "%1 on line %2") with the places %1 … %9, and this turns
// the whole message into the language on screen.
namespace i18n {

// The message in the current language: the text of the table when it holds the message itself; else
// the first pattern of the table that matches it whole (the most specific first), with each value put
// back, itself translated when it is a text or a pattern of the table (a field's name) and kept as it
// is otherwise (a number, a name the user typed). Unchanged when nothing matches or in English.
[[nodiscard]] QString trMessage(const QString& english);

} // namespace i18n
