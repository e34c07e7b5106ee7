#pragma once

#include "core/item.h"
#include "core/money_records.h"
#include "features/items/item_queries.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What the item page shows, decided without a window: its tabs, header figures, actions, the lines of
// the moves and godown tabs and a kit's capacity. Every text is translated for the screen.
class Repo;

namespace items {

// "Opening stock", "Adjustment", "Transfer", "Assembly", a document type's short label, or the kind as
// it stands.
[[nodiscard]] QString moveKindLabel(const QString& kind);

// What decides which tabs the item page offers.
struct DetailFacts {
    bool hasBatches = false;
    bool hasSerials = false;
    bool godownsOn = false;
    bool hasComponents = false;
};
// The keys of the offered tabs in display order: "moves", "batches", "serials", "godowns", "history",
// "components". A service has only "history" (and "components" when it has parts).
[[nodiscard]] QStringList detailTabs(const Item& item, const DetailFacts& facts);
// What the item page reads when it opens or after a write, beside the rows of its tab.
struct ItemPageData {
    Item item;                        // with its stock
    QList<Component> components;
    QList<Godown> godowns;            // the business's live godowns, the default first
    double soldThisYear = 0;
    DetailFacts facts;
};
// None when there is no item row of that id in the business (a deleted item still reads).
[[nodiscard]] std::optional<ItemPageData> readItemPage(Repo& repo, const QString& itemId, const QString& businessId,
                                                       bool godownsOn, const QDate& today = QDate::currentDate());

// A page of moves with the documents they name, read in one more statement.
struct MovesRows {
    MovesPage page;
    QHash<QString, DocRef> refs;
};
[[nodiscard]] MovesRows readMoves(Repo& repo, const QString& itemId, double stock, const std::optional<MoveCursor>& after,
                                  int limit);

// "Stock movements", "Batches", "Serial / IMEI", "Godown stock", "Sales history", "Components".
[[nodiscard]] QString detailTabLabel(const QString& key);
// The chosen key while it is offered, else the first offered one.
[[nodiscard]] QString offeredTab(const QStringList& offered, const QString& chosen);

// One figure of the item page's header.
struct HeaderStat {
    QString key;                      // "sale", "stock", "value", "purchase", "mrp", "wholesale", "sold"
    QString label;
    QString value;
    QColor color{};                   // invalid: the theme's text colour
    bool large = false;
};
[[nodiscard]] QList<HeaderStat> headerStats(const Item& item, bool hideProfit, bool wholesaleOn, double soldThisYear);
// Code, category, brand, "HSN 1234" ("SAC" for a service) and "GST 18% + 1% cess", those that apply,
// joined by " · "; the tax parts only for a GST-registered business.
[[nodiscard]] QString headerDetailLine(const Item& item, bool gstRegistered);
// "1 BOX = 12 PCS" when the item has a second unit; empty otherwise.
[[nodiscard]] QString altUnitLine(const Item& item);
// "Low stock · alert at 5 PCS" when the item is low; empty otherwise.
[[nodiscard]] QString lowStockLine(const Item& item);

// The action bar's keys in order: "adjust", "transfer", "assemble", "labels", "edit", "duplicate",
// "delete"; those that apply.
[[nodiscard]] QStringList detailActions(const Item& item, bool hasComponents, int godownCount, bool godownsOn);

// A move's title (its kind, and the document's number when the document was found) and the grey line
// under it (date, party or note, godown).
[[nodiscard]] QString moveTitle(const MoveLine& move, const DocRef* doc);
[[nodiscard]] QString moveSubtitle(const MoveLine& move, const DocRef* doc, const QHash<QString, QString>& godownNames,
                                   bool showGodowns);
// "+5" or "−3" (with the minus sign), and "Bal 12" with the balance to 3 decimals.
[[nodiscard]] QString moveQtyText(double qty);
[[nodiscard]] QString moveBalanceText(double balance);

// One row of the godown tab.
struct GodownStockRow {
    QString key;                      // the godown's id, "deleted" or "unassigned"
    QString name;
    double qty = 0;
};
// Every live godown in the given order (0 without moves; "(default)" after the default one); then the
// moves of godowns since deleted, and the moves without a godown, each only when it does not sum to 0.
// The rows sum to the item's stock.
[[nodiscard]] QList<GodownStockRow> godownStockRows(const QMap<QString, double>& byGodown, const QList<Godown>& godowns);

// How many units of the kit its parts in stock make: the smallest whole number of any part's stock over
// its quantity, parts of quantity 0 or less not limiting; never below 0. None when no part limits it.
[[nodiscard]] std::optional<double> kitCapacity(const QList<Component>& parts);
// The capacity as shown: "—" for none.
[[nodiscard]] QString kitCapacityText(const QList<Component>& parts);

} // namespace items
