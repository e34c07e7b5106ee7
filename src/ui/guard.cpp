/*
 * Routes messages meant for the user. showMessage goes to a replaceable process-wide sink, or to
 * an error toast in the widget's window, or to a warning box when there is no widget. guard runs
 * an action and catches anything it throws. reasonOf turns the exception into a translated reason,
 * and guard shows it after the failure text.
 */
#include "ui/guard.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "ui/dialogs.h"

#include <QMessageBox>
#include <QWidget>

namespace ui {
namespace {

void showBox(QWidget* where, const QString& message)
{
    // With no widget the box has no parent window. open() returns at once instead of running a
    // nested event loop as exec() would, and WA_DeleteOnClose frees the box when it is dismissed.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kestrune"), message, QMessageBox::Ok,
                                where ? where->window() : nullptr);
    box->setObjectName(QStringLiteral("messageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

MessageSink& sink()
{
    // A function-local static, created on first use. It starts empty, and an empty sink means the
    // default routing in showMessage.
    static MessageSink current;
    return current;
}

} // namespace

MessageSink setMessageSink(MessageSink s)
{
    return std::exchange(sink(), std::move(s));
}

void showMessage(QWidget* where, const QString& message)
{
    if (sink())
        sink()(where, message);
    else if (where)
        toast(where, message, true);
    else
        showBox(where, message);
}

QString reasonOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        // The program's own messages in the language on screen; SQLite's and the system's stay as they come.
        return i18n::trMessage(e.message());
    } catch (const std::exception& e) {
        return i18n::trMessage(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return i18n::tr(QStringLiteral("Something went wrong"));
}

bool guard(QWidget* where, const QString& failure, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (...) {
        QString reason = reasonOf(std::current_exception());
        // An exception whose message is empty would otherwise leave a bare colon at the end of the
        // text.
        if (reason.isEmpty())
            reason = i18n::tr(QStringLiteral("Something went wrong"));
        showMessage(where, failure + QStringLiteral(": ") + reason);
        return false;
    }
}

} // namespace ui
