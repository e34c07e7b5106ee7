/*
 * Turns the party list's address values into screen state, and that state into repository queries,
 * addresses and labels. ListParams::of reads "view", "id" and "type" from a route match.
 * PartyListState::opening builds the first state from them, and follow later applies only the
 * values that changed. The state then gives the party query, the narrowed check, the add address
 * and the chip and card toggles. Free functions make the count and sort labels and look up whether
 * a party is live.
 */
#include "features/parties/party_list.h"

#include "core/i18n.h"
#include "ui/route.h"

namespace parties {

ListParams ListParams::of(const RouteMatch& match)
{
    return {match.queryValue(QStringLiteral("view")), match.queryValue(QStringLiteral("id")),
            match.queryValue(QStringLiteral("type"))};
}

PartyListState PartyListState::opening(const ListParams& params)
{
    PartyListState s;
    // Any view but exactly "dues", none included, opens the plain list.
    s.view = params.view == u"dues" ? QStringLiteral("dues") : QStringLiteral("list");
    s.selectedId = params.id;
    // "supplier" opens tab 1 and "all" opens tab 2; any other type, or none, opens Customers (tab
    // 0).
    s.tab = params.type == u"supplier" ? 1 : params.type == u"all" ? 2 : 0;
    return s;
}

void PartyListState::follow(const ListParams& previous, const ListParams& params)
{
    if (params.view != previous.view)
        view = params.view == u"dues" ? QStringLiteral("dues") : QStringLiteral("list");
    // An id dropped from the address keeps the current selection; only a new id that is present
    // replaces it.
    if (params.id != previous.id && params.id)
        selectedId = params.id;
}

QString PartyListState::typeKey() const
{
    return tab == 1 ? QStringLiteral("supplier") : tab == 2 ? QStringLiteral("all") : QStringLiteral("customer");
}

QString PartyListState::newPartyType() const
{
    // The All tab (2) adds customers, the same as the Customers tab.
    return tab == 1 ? QStringLiteral("supplier") : QStringLiteral("customer");
}

QString PartyListState::addLocation() const
{
    return QStringLiteral("/parties/new?type=") + newPartyType();
}

PartyQuery PartyListState::partyQuery() const
{
    PartyQuery q;
    q.filter = balance;
    // The search is matched trimmed and lowercased: "  Ram " is sent as "ram".
    q.search = query.trimmed().toLower();
    // The All tab leaves the type unset, so every type is listed.
    if (tab != 2)
        q.type = typeKey();
    q.group = group;
    q.joinedSearch = true;
    q.sort = sort;
    return q;
}

bool PartyListState::narrowed() const
{
    // Only the All tab with no balance filter, no group and a blank search counts as not narrowed.
    return tab != 2 || balance || group || !query.trimmed().isEmpty();
}

void PartyListState::toggleBalance(const QString& key)
{
    if (balance == key)
        balance.reset();
    else
        balance = key;
}

void PartyListState::setBalanceChip(const QString& key, bool selected)
{
    // Deselecting clears the filter only when that chip's key is the one on, so deselecting the
    // other chip leaves the current filter as it is.
    if (selected)
        balance = key;
    else if (balance == key)
        balance.reset();
}

void PartyListState::setGroupChip(const QString& name, bool selected)
{
    if (selected)
        group = name;
    else if (group == name)
        group.reset();
}

QString partyCountText(int count)
{
    return QString::number(count) + u' ' + i18n::tr(count == 1 ? QStringLiteral("party") : QStringLiteral("parties"));
}

QString summaryCaption(int count)
{
    return QString::number(count) + u' ' + i18n::tr(QStringLiteral("parties"));
}

QString sortLabel(const QString& key)
{
    if (key == u"balance")
        return i18n::tr(QStringLiteral("Balance (high to low)"));
    if (key == u"recent")
        return i18n::tr(QStringLiteral("Recent activity"));
    // Any key but "balance" or "recent", unknown keys included, gets the name label.
    return i18n::tr(QStringLiteral("Name (A\u2013Z)"));
}

bool isLiveParty(Repo& repo, const QString& businessId, const QString& id)
{
    // Only whether a row exists matters: parties with deleted_at set, and parties of other
    // businesses, are not live.
    return repo.db()
        .one(QStringLiteral("SELECT 1 FROM parties WHERE id = ? AND business_id = ? AND deleted_at IS NULL"),
             {id, businessId})
        .has_value();
}

} // namespace parties
