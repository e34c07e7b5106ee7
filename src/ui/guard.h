#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// The one boundary around every user action: nothing escapes a slot, nothing is swallowed silently.
namespace ui {

// Where short messages go; the default shows an error toast in where's window (a small non-modal
// message box when there is no widget).
using MessageSink = std::function<void(QWidget* where, const QString& message)>;
// Replaces the sink (an empty one restores the default); returns the previous one.
MessageSink setMessageSink(MessageSink sink);
// Shows a short message to the user.
void showMessage(QWidget* where, const QString& message);

// The reason carried by the exception ("Something went wrong" when it carries none).
[[nodiscard]] QString reasonOf(std::exception_ptr error);

// Runs action. When it throws, shows "<failure>: <reason>" (failure names the action, such as
// i18n::tr("Could not save")) and returns false; true when the action completed.
bool guard(QWidget* where, const QString& failure, const std::function<void()>& action);

} // namespace ui
