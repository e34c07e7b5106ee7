#include "features/settings/ownerpingate.h"

#include "core/i18n.h"
#include "state/appstate.h"
#include "state/pin.h"
#include "ui/appcontext.h"
#include "ui/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace settings {

OwnerPinGate ownerPinGate(const AppContext& ctx)
{
    AppState* state = &ctx.state;
    return [state](QWidget* context, const QString& reason, std::function<void(bool)> done) {
        const std::optional<QString> stored = state->prefs().value().ownerPin;
        if (!state->prefs().value().hasOwnerPin()) {
            done(true);
            return;
        }
        const QString prompt = reason.isEmpty() ? i18n::tr(QStringLiteral("Enter the owner PIN to continue.")) : reason;
        QPointer<QWidget> where(context);
        ui::promptText(
            context, i18n::tr(QStringLiteral("Owner PIN")), prompt,
            [where, stored, done](const std::optional<QString>& typed) {
                if (!typed) {
                    done(false);
                    return;
                }
                const bool ok = providers::checkPin(stored, typed->trimmed());
                if (!ok && where)
                    ui::toast(where, i18n::tr(QStringLiteral("Wrong PIN")), true);
                done(ok);
            },
            {.number = true, .ok = i18n::tr(QStringLiteral("OK"))});
    };
}

} // namespace settings
