/*
 * Builds and saves the three stock drafts: each start function reads godowns, batches or kit parts
 * from the repository once, the setters keep direction, reason and source/destination consistent
 * as the user edits, and save checks the quantity before one repository call. The drafts keep the
 * quantity as typed text and parse it through typedQty on every read, so qty, canSave and save
 * always agree with the field. Invalid input surfaces as ValidationError carrying a translated
 * message.
 */
#include "features/items/stock_rules.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "ui/controls/helpers.h"

#include <algorithm>

namespace items {

namespace {

// The item's batches when it tracks them, else none.
QList<Batch> batchesOf(Repo& repo, const Item& item, bool inStockOnly)
{
    // The flag goes straight to the repository: adjust passes false and gets every batch, transfer
    // passes true and gets only batches with stock; an item without batch tracking gets an empty
    // list and no query.
    return item.trackBatch ? repo.batches(item.id, inStockOnly) : QList<Batch>{};
}

void requirePositive(double qty)
{
    // Written as a negated "greater than" so a NaN quantity is rejected as well as zero and
    // negatives.
    if (!(qty > 0))
        throw ValidationError(i18n::tr(QStringLiteral("Quantity must be more than zero")));
}

} // namespace

const QStringList& adjustReasons()
{
    // Built once on first call and returned by reference; the entries are the stored English keys,
    // in display order.
    static const QStringList reasons = {
        QStringLiteral("Correction"), QStringLiteral("Damaged"),     QStringLiteral("Expired"),
        QStringLiteral("Lost / Theft"), QStringLiteral("Free sample"), QStringLiteral("Own use"),
        QStringLiteral("Found extra"), QStringLiteral("Other"),
    };
    return reasons;
}

double typedQty(const QString& text) { return ui::parseNum(text); }

// ---- adjust --------------------------------------------------------------------------------------

AdjustDraft AdjustDraft::start(Repo& repo, const Business& business, const Item& item)
{
    AdjustDraft d{.item = item};
    // Godowns are read only when the business enables them; otherwise godownId stays unset and the
    // first godown is never preselected.
    if (business.enableGodowns())
        d.godowns = repo.godowns(business.id);
    d.batches = batchesOf(repo, item, false);
    if (!d.godowns.isEmpty())
        d.godownId = d.godowns.first().id;
    return d;
}

void AdjustDraft::setAdd(bool adding)
{
    add = adding;
    // Overwrites whatever reason was chosen before, e.g. "Correction" becomes "Found extra" when
    // switching to adding.
    reason = adding ? QStringLiteral("Found extra") : QStringLiteral("Damaged");
}

void AdjustDraft::setReason(const QString& chosen)
{
    static const QStringList reducing = {QStringLiteral("Damaged"), QStringLiteral("Expired"), QStringLiteral("Lost / Theft"),
                                         QStringLiteral("Free sample"), QStringLiteral("Own use")};
    reason = chosen;
    // "Correction", "Other" and any text not listed leave the direction as it was.
    if (chosen == u"Found extra")
        add = true;
    else if (reducing.contains(chosen))
        add = false;
}

QString AdjustDraft::note() const
{
    const QString extra = noteText.trimmed();
    // For example reason "Damaged" with note "  rats " gives "Damaged · rats"; a blank note gives
    // just "Damaged".
    return extra.isEmpty() ? reason : reason + QStringLiteral(" · ") + extra;
}

// For example stock 10, reducing, typed "2.5": signedQty is -2.5 and the result 7.5.
double AdjustDraft::stockAfter() const { return calc::round2(item.stock + signedQty(), 3); }

void AdjustDraft::save(Repo& repo) const
{
    requirePositive(qty());
    // The direction travels in the sign of the quantity; an unset batch or godown is passed on as
    // such.
    repo.adjustStock(item.businessId, item.id, batchId, date, godownId, signedQty(), note());
}

// ---- transfer ------------------------------------------------------------------------------------

std::optional<TransferDraft> TransferDraft::start(Repo& repo, const Business& business, const Item& item)
{
    TransferDraft d{.item = item, .godowns = repo.godowns(business.id)};
    if (d.godowns.size() < 2)
        return std::nullopt;
    // The first two godowns are preselected as source and destination.
    d.fromId = d.godowns[0].id;
    d.toId = d.godowns[1].id;
    d.batches = batchesOf(repo, item, true);
    return d;
}

void TransferDraft::setFrom(const QString& id)
{
    fromId = id;
    // Only a collision with the destination needs work; the first other godown in list order
    // becomes the destination, and if none differs toId stays equal and canSave/save refuse.
    if (toId != fromId)
        return;
    for (const Godown& g : godowns)
        if (g.id != fromId) {
            toId = g.id;
            return;
        }
}

QList<Godown> TransferDraft::targets() const
{
    QList<Godown> out;
    std::copy_if(godowns.cbegin(), godowns.cend(), std::back_inserter(out), [&](const Godown& g) { return g.id != fromId; });
    return out;
}

// Asked of the repository on each call, so it reflects the stock at the moment of asking, not when
// the draft was made.
double TransferDraft::available(Repo& repo) const { return repo.stockOf(item.id, fromId, batchId); }

void TransferDraft::save(Repo& repo) const
{
    requirePositive(qty());
    // Repeats the canSave conditions so a save without checking canSave still fails with a
    // message.
    if (fromId.isEmpty() || fromId == toId)
        throw ValidationError(i18n::tr(QStringLiteral("Choose two different godowns")));
    repo.transferStock(item.businessId, item.id, fromId, toId, batchId, qty(), date);
}

// ---- assemble ------------------------------------------------------------------------------------

AssembleDraft AssembleDraft::start(Repo& repo, const Item& kit)
{
    // Components are read once; isShort and partLabel compare against the stock as read here.
    return AssembleDraft{.kit = kit, .parts = repo.kitParts(kit)};
}

// For example a part needing 0.5 per kit, making 3 kits, needs 1.5.
double AssembleDraft::need(const KitPart& part) const { return calc::round2(part.qty * qty(), 3); }

bool AssembleDraft::isShort(const KitPart& part) const
{
    // Removed components, parts with no item and items that do not track stock are never reported
    // short.
    return !part.removed && part.item && part.item->trackStock && part.item->stock < need(part);
}

bool AssembleDraft::anyShort() const
{
    return std::any_of(parts.cbegin(), parts.cend(), [&](const KitPart& p) { return isShort(p); });
}

bool AssembleDraft::anyRemoved() const
{
    return std::any_of(parts.cbegin(), parts.cend(), [](const KitPart& p) { return p.removed; });
}

QString AssembleDraft::partLabel(const KitPart& part)
{
    const QString removed = i18n::tr(QStringLiteral("(item removed)"));
    // A part with no item shows only the removed marker; a removed part keeps its name before it;
    // otherwise the current stock follows, e.g. "Sugar (have 3)".
    if (!part.item)
        return removed;
    if (part.removed)
        return part.item->name + u' ' + removed;
    return part.item->name + QStringLiteral(" (") + i18n::tr(QStringLiteral("have")) + u' ' +
           calc::qtyStr(part.item->stock) + u')';
}

void AssembleDraft::save(Repo& repo) const
{
    requirePositive(qty());
    // Only the quantity is checked here; the removed-component condition is in canSave.
    repo.assemble(kit.businessId, kit.id, date, qty());
}

} // namespace items
