/*
 * Builds the owner PIN gate, which hands each request to ui::requireOwnerPin; it keeps only a
 * pointer to the app state, which must outlive the gate.
 */
#include "features/settings/ownerpingate.h"

#include "state/appstate.h"
#include "ui/appcontext.h"
#include "ui/pindialogs.h"

namespace settings {

OwnerPinGate ownerPinGate(const AppContext& ctx)
{
    AppState* state = &ctx.state;
    return [state](QWidget* context, const QString& reason, std::function<void(bool)> done) {
        ui::requireOwnerPin(context, *state, std::move(done), reason);
    };
}

} // namespace settings
