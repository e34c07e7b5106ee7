/*
 * Builds PIN dialogs on overlays. askPin makes one dialog and maps its finished value to an
 * optional string. askNewPin chains two askPin calls and compares the two answers. requireOwnerPin
 * gates an action on the stored owner PIN, with a throttle that refuses attempts during a wait.
 * Every answer arrives later through a callback, so the callbacks in askNewPin and requireOwnerPin
 * hold the context in a QPointer.
 */
#include "ui/pindialogs.h"

#include "core/i18n.h"
#include "state/appstate.h"
#include "state/pin.h"
#include "state/pinthrottle.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace ui {

Overlay* askPin(QWidget* context, const QString& title, const QString& reason,
                std::function<void(std::optional<QString>)> answer)
{
    DialogParts a = dialogParts(title);
    auto* why = label(reason, "muted");
    why->setObjectName(QStringLiteral("pin_reason"));
    why->setWordWrap(true);
    a.body->addWidget(why);

    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("pin_field"));
    // The validator accepts 0 to 6 digits so that partial input can be typed; the minimum of 4 is
    // checked only on submit.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), field));
    field->setMaxLength(6);
    field->setEchoMode(QLineEdit::Password);
    field->setAlignment(Qt::AlignCenter);
    field->setPlaceholderText(QStringLiteral("\u2022\u2022\u2022\u2022"));
    // Asks an input method for digits and tells it to keep the PIN out of prediction and stored
    // input.
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    QFont big = theme::current().font(24);
    // Wide letter spacing separates the dots of the password echo.
    big.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    field->setFont(big);
    field->setMinimumHeight(56);
    a.body->addWidget(field);
    // Hidden until a short PIN is submitted; any edit by the user hides it again.
    auto* error = label(QString(), "error");
    error->setObjectName(QStringLiteral("pin_error"));
    error->setAlignment(Qt::AlignCenter);
    error->hide();
    a.body->addWidget(error);

    auto* overlay = new Overlay(context, a.content, {.placement = Overlay::Placement::dialog, .maxWidth = 400});
    overlay->setObjectName(QStringLiteral("pin_dialog"));
    auto* cancel = textButton(i18n::tr(QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("dialog_cancel"));
    // Cancel dismisses the overlay rather than finishing it with a value.
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    a.buttons->addWidget(cancel);
    auto* ok = filledButton(i18n::tr(QStringLiteral("OK")));
    ok->setObjectName(QStringLiteral("dialog_ok"));
    a.buttons->addWidget(ok);

    // Shared by the OK button and the Enter key. For example, "123" shows the error and keeps the
    // dialog open, while "1234" finishes the overlay with that text.
    auto submit = [overlay, field, error] {
        const QString pin = field->text().trimmed();
        if (pin.size() < 4 || pin.size() > 6) {
            error->setText(i18n::tr(QStringLiteral("PIN must be 4 to 6 digits")));
            error->show();
            return;
        }
        overlay->finish(QVariant::fromValue(pin));
    };
    QObject::connect(ok, &QPushButton::clicked, overlay, submit);
    QObject::connect(field, &QLineEdit::returnPressed, overlay, submit);
    QObject::connect(field, &QLineEdit::textEdited, error, [error] { error->hide(); });
    // Runs however the overlay ends. A valid value is the PIN, and an invalid one becomes nullopt.
    QObject::connect(overlay, &Overlay::finished, overlay, [answer = std::move(answer)](const QVariant& v) {
        if (answer)
            answer(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    overlay->open();
    field->setFocus();
    return overlay;
}

void askNewPin(QWidget* context, const QString& title, std::function<void(std::optional<QString>)> answer)
{
    // Only the first answer requires a live context. The second dialog's answer is still delivered
    // without it; only the mismatch toast is skipped.
    QPointer<QWidget> guard(context);
    askPin(context, title, i18n::tr(QStringLiteral("Choose a 4 to 6 digit PIN that is easy for you to remember.")),
           [guard, answer = std::move(answer)](std::optional<QString> first) mutable {
               if (!first || !guard) {
                   if (answer)
                       answer(std::nullopt);
                   return;
               }
               // The second dialog opens from the first one's callback, so the two never show at
               // once. The first PIN is copied into the inner callback.
               askPin(guard, i18n::tr(QStringLiteral("Enter the PIN again")),
                      i18n::tr(QStringLiteral("Type the same PIN once more to confirm.")),
                      [guard, first = *first, answer = std::move(answer)](std::optional<QString> second) {
                          // A match answers the first PIN. A mismatch shows a toast and answers
                          // nullopt, and a cancel answers nullopt silently.
                          if (second && *second == first) {
                              if (answer)
                                  answer(first);
                              return;
                          }
                          if (second && guard)
                              toast(guard, i18n::tr(QStringLiteral("The two PINs did not match. Try again.")), true);
                          if (answer)
                              answer(std::nullopt);
                      });
           });
}

void requireOwnerPin(QWidget* context, AppState& state, std::function<void(bool)> answer, const QString& reason)
{
    // With no owner PIN set there is nothing to check, so the action is allowed at once.
    if (!state.prefs().value().hasOwnerPin()) {
        if (answer)
            answer(true);
        return;
    }
    QPointer<QWidget> guard(context);
    // An active wait refuses before any dialog opens.
    if (const int wait = state.pinThrottle(providers::PinKind::owner).waitSeconds(); wait > 0) {
        toast(context, providers::waitMessage(wait), true);
        if (answer)
            answer(false);
        return;
    }
    const QString why = reason.isEmpty() ? i18n::tr(QStringLiteral("Enter the owner PIN to continue.")) : reason;
    askPin(context, i18n::tr(QStringLiteral("Owner PIN")), why,
           [guard, &state, answer = std::move(answer)](std::optional<QString> pin) {
               // If the context is gone, no answer is given at all, not even false.
               if (!guard)
                   return;
               if (!pin) {
                   if (answer)
                       answer(false);
                   return;
               }
               providers::PinThrottle throttle = state.pinThrottle(providers::PinKind::owner);
               // The wait is checked again: it may have started while the dialog was open elsewhere.
               if (const int wait = throttle.waitSeconds(); wait > 0) {
                   toast(guard, providers::waitMessage(wait), true);
                   if (answer)
                       answer(false);
                   return;
               }
               // A right PIN records success on the throttle and answers true; a wrong one records
               // a failure, shows a toast and answers false.
               if (providers::checkPin(state.prefs().value().ownerPin, *pin)) {
                   throttle.recordRight();
                   if (answer)
                       answer(true);
                   return;
               }
               throttle.recordWrong();
               toast(guard, i18n::tr(QStringLiteral("Wrong PIN")), true);
               if (answer)
                   answer(false);
           });
}

} // namespace ui
