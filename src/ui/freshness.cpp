/*
 * Keeps a generation counter that every input change bumps and a fresh flag that only an answer
 * carrying the latest ticket can set, emitting changed only when the flag really flips.
 * showUpdating swaps a file button's own text and tooltip for the updating text and back.
 */
#include "ui/freshness.h"

#include "core/i18n.h"
#include "ui/focus.h"

#include <QAbstractButton>

namespace ui {

void Freshness::invalidate()
{
    // Bumping before going stale means any read already running holds an older ticket, which
    // arrived then ignores.
    ++generation_;
    set_(false);
}

void Freshness::arrived(quint64 ticket)
{
    // A ticket from before the last invalidate never matches, so a late answer for old inputs
    // leaves the screen stale.
    if (ticket == generation_)
        set_(true);
}

void Freshness::set_(bool fresh)
{
    if (fresh_ == fresh)
        return;
    fresh_ = fresh;
    Q_EMIT changed(fresh);
}

void showUpdating(QAbstractButton* button, bool updating, bool enabled, bool working)
{
    const QString updatingText = i18n::tr(QStringLiteral("Updating…"));
    // What the screen last gave the button is its own, set before or while it waited.
    if (button->text() != updatingText)
        button->setProperty("ownText", button->text());
    if (button->toolTip() != updatingText)
        button->setProperty("ownTip", button->toolTip());
    button->setText(updating ? updatingText : button->property("ownText").toString());
    button->setToolTip(updating ? updatingText : button->property("ownTip").toString());
    setBusy(button, updating || working, enabled);
}

} // namespace ui
