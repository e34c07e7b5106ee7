#include "ui/watch.h"

#include "core/i18n.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/guard.h"

#include <QWidget>

namespace ui {

RefreshScheduler* watchRev(QWidget* screen, AppState& state, std::function<void()> refresh)
{
    auto* scheduler = new RefreshScheduler(
        [screen, refresh = std::move(refresh)] {
            guard(screen, i18n::tr(QStringLiteral("Something went wrong")), refresh);
        },
        screen);
    scheduler->watch(&state.rev(), &RevNotifier::changed);
    return scheduler;
}

} // namespace ui
