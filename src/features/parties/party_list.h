#pragma once

#include "data/repo.h"

#include <QString>

#include <optional>

struct RouteMatch;

namespace parties {

// The address values of the party list: "view", "id" and "type", each none when absent.
struct ListParams {
    std::optional<QString> view{};
    std::optional<QString> id{};
    std::optional<QString> type{};

    [[nodiscard]] static ListParams of(const RouteMatch& match);
};

// What the party list screen holds while it is open: the view, the chosen party, the search, the
// filters, the sort and the type tab. Nothing here needs a window.
struct PartyListState {
    QString view = QStringLiteral("list");   // "list" or "dues"
    std::optional<QString> selectedId{};
    QString query{};
    std::optional<QString> balance{};         // "receivable" or "payable"
    std::optional<QString> group{};
    QString sort = QStringLiteral("name");   // "name", "balance" or "recent"
    int tab = 0;                              // 0 Customers, 1 Suppliers, 2 All

    // The state of a screen opened at the address.
    [[nodiscard]] static PartyListState opening(const ListParams& params);
    // The address changed while the screen is open: a changed view switches the view, a changed id that is
    // given selects that party; the type, search, filters and sort stay.
    void follow(const ListParams& previous, const ListParams& params);

    // "customer", "supplier" or "all".
    [[nodiscard]] QString typeKey() const;
    // The type of a party added or imported from here: "supplier" on the Suppliers tab, else "customer".
    [[nodiscard]] QString newPartyType() const;
    // "/parties/new?type=…".
    [[nodiscard]] QString addLocation() const;
    // The repository's query for the listed parties, in the chosen order.
    [[nodiscard]] PartyQuery partyQuery() const;
    // Any tab but All, filter or search narrows the list.
    [[nodiscard]] bool narrowed() const;

    // A summary card: turns its balance filter on, or off when it is on.
    void toggleBalance(const QString& key);
    // A balance chip (de)selected: at most one of the two is on.
    void setBalanceChip(const QString& key, bool selected);
    // A group chip (de)selected.
    void setGroupChip(const QString& name, bool selected);
};

// "1 party", "5 parties" (translated).
[[nodiscard]] QString partyCountText(int count);
// "5 parties" for any number, the caption of a summary card.
[[nodiscard]] QString summaryCaption(int count);
// The labels of the sort keys: "Name (A–Z)", "Balance (high to low)", "Recent activity" (translated).
[[nodiscard]] QString sortLabel(const QString& key);

// Whether the id names a live party of the business.
[[nodiscard]] bool isLiveParty(Repo& repo, const QString& businessId, const QString& id);

} // namespace parties
