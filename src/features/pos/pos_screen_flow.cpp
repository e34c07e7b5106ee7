// The counter's completion, held bills, leaving and keyboard handlers.
#include "features/pos/pos_flow.h"
#include "features/pos/pos_screen.h"

#include "ui/router.h"

#include <QKeyEvent>

namespace pos {

void PosScreen::complete(bool cashFull)
{
    Q_UNUSED(cashFull);
}

void PosScreen::hold()
{
}

void PosScreen::resume(const Row& held)
{
    Q_UNUSED(held);
}

void PosScreen::dropHeld(const Row& held)
{
    Q_UNUSED(held);
}

void PosScreen::discardCart(int index)
{
    Q_UNUSED(index);
}

void PosScreen::requestLeave()
{
    if (!hasOpenWork())
        ctx_.router.pop();
    else
        confirmLeave();
}

void PosScreen::confirmLeave()
{
}

bool PosScreen::onKey(QKeyEvent* event)
{
    Q_UNUSED(event);
    return false;
}

void PosScreen::showShortcuts()
{
}

QString PosScreen::shortcutHint()
{
    return {};
}

} // namespace pos
