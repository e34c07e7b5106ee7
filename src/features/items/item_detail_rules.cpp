/*
 * Reads what the item page needs from the database and turns an item and its facts into the page's
 * tabs, header figures, actions and move lines. readItemPage gathers the item, its parts, the
 * business's godowns, this year's sales and the facts that decide the tabs, and it refuses an item
 * of another business. readMoves reads one page of moves through movesPage and then looks up the
 * documents those moves name, in groups, through docRefs. The rule functions below keep no state
 * between calls and return keys or translated texts. The moves page carries a running balance in
 * its cursor, so pages must be read in order, each starting from the previous page's next.
 */
#include "features/items/item_detail_rules.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/db.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "ui/theme.h"

#include <cmath>
#include <limits>

namespace items {

namespace {

// Takes a UTF-8 literal and passes it through the app's translation, so every label here is
// translated once, at the point of use.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// A null column gives none rather than an empty string, so a missing number or party stays
// distinct from a blank one.
std::optional<QString> text(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

// A null quantity or amount reads as 0.
double real(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

// Only the exact type "service" counts; every other type is treated as goods.
bool isService(const Item& item)
{
    return item.type == u"service";
}

// The one order of an item's moves, newest first; the row id keeps moves of one instant in the order
// they were written.
const QString movesOrder = QStringLiteral(" ORDER BY date DESC, created_at DESC, rowid DESC LIMIT ?");

// docRefs splits its ids into groups of this size, so each IN list binds at most 400 values; for
// example, 950 ids take three statements of 400, 400 and 150.
constexpr int refsPerStatement = 400;

} // namespace

// ---- queries -------------------------------------------------------------------------------------

double ItemQueries::itemYearTotals(const QString& itemId, const QDate& today) const
{
    // Counts sold units from the start of the financial year that holds today, with free quantity
    // included. Deleted lines, deleted documents and cancelled documents are skipped. Only
    // documents of type sale count, so sale returns are not subtracted.
    const QString from = calc::ymd(calc::fyStart(today).date());
    return repo_.db().sum(QStringLiteral("SELECT SUM(COALESCE(l.qty, 0) + COALESCE(l.free_qty, 0)) FROM document_lines l "
                                         "JOIN documents d ON d.id = l.document_id WHERE l.item_id = ? "
                                         "AND l.deleted_at IS NULL AND d.deleted_at IS NULL "
                                         "AND COALESCE(d.status, '') != 'cancelled' AND d.type = 'sale' AND d.date >= ?"),
                          {itemId, from});
}

QHash<QString, DocRef> ItemQueries::docRefs(const QStringList& ids) const
{
    // Drops empty and repeated ids and keeps the order in which ids first appear, so no id is
    // bound twice.
    QStringList wanted;
    QSet<QString> seen;
    for (const QString& id : ids)
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            wanted.append(id);
        }
    QHash<QString, DocRef> out;
    for (qsizetype start = 0; start < wanted.size(); start += refsPerStatement) {
        const QStringList group = wanted.mid(start, refsPerStatement);
        // One "?" per id in the group, matching the args built just below.
        QStringList marks(group.size(), QStringLiteral("?"));
        QVariantList args;
        args.reserve(group.size());
        for (const QString& id : group)
            args << id;
        repo_.db().each(QStringLiteral("SELECT id, type, number, party_name FROM documents WHERE id IN (") +
                            marks.join(u',') + u')',
                        args, [&](const Row& r) {
                            // An id with no document row gets no entry, and callers then treat
                            // that move as having no document.
                            const QString id = r[u"id"].toString();
                            out.insert(id, DocRef{.id = id, .type = r[u"type"].toString(), .number = text(r[u"number"]),
                                                  .partyName = text(r[u"party_name"])});
                        });
    }
    return out;
}

QList<TradeRow> ItemQueries::itemTradeHistory(const QString& itemId, bool sales) const
{
    QList<TradeRow> out;
    // When sales is true this reads sales and sale returns, otherwise purchases and purchase
    // returns. It takes at most the 100 newest lines, newest date first and then by the document's
    // seq, and leaves out deleted lines and cancelled or deleted documents.
    repo_.db().each(
        QStringLiteral("SELECT l.qty, l.free_qty, l.unit, l.rate, l.total, d.id AS doc_id, d.type, d.number, d.date, "
                       "d.party_name FROM document_lines l JOIN documents d ON d.id = l.document_id "
                       "WHERE l.item_id = ? AND l.deleted_at IS NULL AND d.deleted_at IS NULL "
                       "AND COALESCE(d.status, '') != 'cancelled' AND d.type IN (?, ?) "
                       "ORDER BY d.date DESC, d.seq DESC LIMIT ?"),
        {itemId, sales ? QStringLiteral("sale") : QStringLiteral("purchase"),
         sales ? QStringLiteral("sale_return") : QStringLiteral("purchase_return"), 100},
        [&](const Row& r) {
            out.append(TradeRow{.docId = r[u"doc_id"].toString(), .type = r[u"type"].toString(),
                                .number = text(r[u"number"]), .date = r[u"date"].toString(),
                                .partyName = text(r[u"party_name"]), .qty = real(r[u"qty"]),
                                .freeQty = real(r[u"free_qty"]), .unit = text(r[u"unit"]), .rate = real(r[u"rate"]),
                                .total = real(r[u"total"])});
        });
    return out;
}

MovesPage ItemQueries::movesPage(const QString& itemId, double stock, const std::optional<MoveCursor>& after,
                                 int limit) const
{
    MovesPage page;
    // A limit of 0 or less returns an empty page with no next cursor.
    if (limit <= 0)
        return page;
    // Along the item's (item, deletion, date) index: a page costs its own rows and one day's moves,
    // however deep in the history it starts.
    QString sql = QStringLiteral("SELECT rowid AS rid, id, kind, date, created_at, doc_id, note, godown_id, qty "
                                 "FROM stock_moves WHERE item_id = ? AND deleted_at IS NULL");
    QVariantList args{itemId};
    // The balance starts at the item's current stock, and each line gets the balance as it stood
    // after that move. For example, stock 12 with newest moves +5 then −3 gives line balances 12
    // and 7, and 10 is carried on.
    double balance = stock;
    // The cursor resumes strictly after the last line read, in the same date, created_at, rowid
    // descending order. The outer date <= ? bounds the index range, and the inner test keeps only
    // the rows of that date that sort after the cursor.
    if (after) {
        sql += QStringLiteral(" AND date <= ? AND (date < ? OR created_at < ? OR (created_at = ? AND rowid < ?))");
        args << after->date << after->date << after->createdAt << after->createdAt << after->rowid;
        balance = after->balance;
    }
    // One row beyond the limit is asked for, so the code learns whether another page exists
    // without a separate count.
    args << limit + 1;
    QString lastCreated;
    qint64 lastRow = 0;
    int read = 0;
    bool more = false;
    repo_.db().each(sql + movesOrder, args, [&](const Row& r) {
        // The extra row only sets more. Its values are never used, so the balance and the cursor
        // fields still describe the page's last line.
        if (read++ == limit) {
            more = true;
            return;
        }
        MoveLine line{.id = r[u"id"].toString(), .kind = r[u"kind"].toString(), .date = r[u"date"].toString(),
                      .docId = text(r[u"doc_id"]), .note = r[u"note"].toString(), .godownId = text(r[u"godown_id"]),
                      .qty = real(r[u"qty"]), .balance = balance};
        balance -= line.qty;
        lastCreated = r[u"created_at"].toString();
        lastRow = r[u"rid"].toLongLong();
        page.lines.append(std::move(line));
    });
    // A next cursor exists only when the extra row was seen, and then the page holds limit lines,
    // so last() has a line to return. The cursor holds the balance after subtracting the last
    // line, which is the balance of the next older move.
    if (more)
        page.next = MoveCursor{.date = page.lines.last().date, .createdAt = lastCreated, .rowid = lastRow, .balance = balance};
    return page;
}

bool ItemQueries::hasBatches(const QString& itemId) const
{
    // EXISTS yields 0 or 1, which toBool turns into the answer.
    return repo_.db()
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM batches WHERE item_id = ? AND deleted_at IS NULL)"), {itemId})
        .toBool();
}

bool ItemQueries::hasSerials(const QString& itemId) const
{
    return repo_.db()
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM serials WHERE item_id = ? AND deleted_at IS NULL)"), {itemId})
        .toBool();
}

std::optional<ItemPageData> readItemPage(Repo& repo, const QString& itemId, const QString& businessId, bool godownsOn,
                                         const QDate& today)
{
    std::optional<Item> item = repo.item(itemId);
    // A missing item and an item of another business both give none, and the page shows "Item not
    // found" for either.
    if (!item || item->businessId != businessId)
        return std::nullopt;
    const ItemQueries queries(repo);
    ItemPageData data{};
    data.item = std::move(*item);
    const Item& it = data.item;
    data.components = queries.componentsOf(it);
    data.godowns = repo.godowns(businessId);
    data.soldThisYear = queries.itemYearTotals(it.id, today);
    // Batch and serial rows are looked up only for goods whose tracking is off, because detailTabs
    // offers those tabs anyway while tracking is on.
    const bool goods = !isService(it);
    // Whether old batches or serial numbers keep their tab matters only while tracking is off.
    data.facts = {.hasBatches = goods && !it.trackBatch && queries.hasBatches(it.id),
                  .hasSerials = goods && !it.trackSerial && queries.hasSerials(it.id),
                  .godownsOn = godownsOn,
                  .hasComponents = !data.components.isEmpty()};
    return data;
}

MovesRows readMoves(Repo& repo, const QString& itemId, double stock, const std::optional<MoveCursor>& after, int limit)
{
    const ItemQueries queries(repo);
    MovesRows out{};
    out.page = queries.movesPage(itemId, stock, after, limit);
    QStringList ids;
    // Only moves that name a document are collected; docRefs removes the repeats.
    for (const MoveLine& m : std::as_const(out.page.lines))
        if (m.docId)
            ids << *m.docId;
    out.refs = queries.docRefs(ids);
    return out;
}

// ---- rules ---------------------------------------------------------------------------------------

QString moveKindLabel(const QString& kind)
{
    // The fixed stock kinds are checked first, then the document type codes; an unmatched kind is
    // translated as it stands.
    if (kind == u"opening")
        return tx("Opening stock");
    if (kind == u"adjust")
        return tx("Adjustment");
    if (kind == u"transfer")
        return tx("Transfer");
    if (kind == u"assembly")
        return tx("Assembly");
    for (const DocType t : DocType::values())
        if (t.code() == kind)
            return i18n::tr(t.shortLabel());
    return i18n::tr(kind);
}

QStringList detailTabs(const Item& item, const DetailFacts& facts)
{
    QStringList out;
    // Moves, batches, serials and godowns are offered only for goods. History is always offered,
    // and components whenever there are parts, even for a service.
    const bool goods = !isService(item);
    if (goods)
        out << QStringLiteral("moves");
    if (goods && (item.trackBatch || facts.hasBatches))
        out << QStringLiteral("batches");
    if (goods && (item.trackSerial || facts.hasSerials))
        out << QStringLiteral("serials");
    if (goods && facts.godownsOn)
        out << QStringLiteral("godowns");
    out << QStringLiteral("history");
    if (facts.hasComponents)
        out << QStringLiteral("components");
    return out;
}

QString detailTabLabel(const QString& key)
{
    if (key == u"moves")
        return tx("Stock movements");
    if (key == u"batches")
        return tx("Batches");
    if (key == u"serials")
        return tx("Serial / IMEI");
    if (key == u"godowns")
        return tx("Godown stock");
    if (key == u"components")
        return tx("Components");
    // Any key not named above, "history" included, gets the sales-history label.
    return tx("Sales history");
}

QString offeredTab(const QStringList& offered, const QString& chosen)
{
    // An empty offered list keeps the chosen key, so first() is never called on an empty list.
    if (offered.contains(chosen) || offered.isEmpty())
        return chosen;
    return offered.first();
}

QList<HeaderStat> headerStats(const Item& item, bool hideProfit, bool wholesaleOn, double soldThisYear)
{
    // Stock figures need goods that track stock. The stock value also needs profit to be shown,
    // and a stock of 0 or less is valued at 0.
    const bool stocked = !isService(item) && item.trackStock;
    QList<HeaderStat> out;
    // The fields are key, label, value, colour and large, in that order; only the sale price and
    // the in-stock figure are large.
    out.append({QStringLiteral("sale"), tx("Sale price"), calc::inr(item.salePrice), {}, true});
    if (stocked)
        out.append({QStringLiteral("stock"), tx("In stock"), calc::qtyStr(item.stock) + u' ' + item.unit,
                    theme::argb(item.isLow() ? theme::fixed::red : theme::fixed::green), true});
    if (!hideProfit && stocked)
        out.append({QStringLiteral("value"), tx("Stock value"),
                    calc::inr(item.stock > 0 ? item.stock * Repo::unitCost(item) : 0.0)});
    if (!hideProfit)
        out.append({QStringLiteral("purchase"), tx("Purchase price"), calc::inr(item.purchasePrice)});
    if (item.mrp > 0)
        out.append({QStringLiteral("mrp"), QStringLiteral("MRP"), calc::inr(item.mrp)});
    if (wholesaleOn && item.wholesalePrice > 0) {
        QString value = calc::inr(item.wholesalePrice);
        // A positive minimum quantity is appended after the price, for example " ≥ 10".
        if (item.wholesaleMinQty > 0)
            value += QStringLiteral(" ≥ ") + calc::qtyStr(item.wholesaleMinQty);
        out.append({QStringLiteral("wholesale"), tx("Wholesale"), value});
    }
    out.append({QStringLiteral("sold"), tx("Sold this year"), calc::qtyStr(soldThisYear) + u' ' + item.unit});
    return out;
}

QString headerDetailLine(const Item& item, bool gstRegistered)
{
    QStringList parts;
    // A part that is blank after trimming is skipped, but a kept part is shown untrimmed.
    for (const std::optional<QString>& part : {item.code, item.category, item.brand})
        if (part && !part->trimmed().isEmpty())
            parts << *part;
    if (gstRegistered) {
        if (item.hsn && !item.hsn->trimmed().isEmpty())
            parts << (isService(item) ? QStringLiteral("SAC ") : QStringLiteral("HSN ")) + *item.hsn;
        // For a registered business the GST part always appears, even at a rate of 0; cess is
        // added only when it is positive.
        QString gst = QStringLiteral("GST ") + calc::qtyStr(item.taxRate) + u'%';
        if (item.cessRate > 0)
            gst += QStringLiteral(" + ") + calc::qtyStr(item.cessRate) + QStringLiteral("% cess");
        parts << gst;
    }
    return parts.join(QStringLiteral(" · "));
}

QString altUnitLine(const Item& item)
{
    // A second unit needs a non-empty name and a positive factor; otherwise the line stays empty.
    if (!item.altUnit || item.altUnit->isEmpty() || item.altFactor <= 0)
        return {};
    return QStringLiteral("1 ") + *item.altUnit + QStringLiteral(" = ") + calc::qtyStr(item.altFactor) + u' ' + item.unit;
}

QString lowStockLine(const Item& item)
{
    if (!item.isLow())
        return {};
    return tx("Low stock") + QStringLiteral(" · ") + tx("alert at") + u' ' + calc::qtyStr(item.lowStock) + u' ' + item.unit;
}

QStringList detailActions(const Item& item, bool hasComponents, int godownCount, bool godownsOn)
{
    const bool goods = !isService(item);
    QStringList out;
    if (goods && item.trackStock)
        out << QStringLiteral("adjust");
    if (goods && godownsOn && godownCount > 1)
        out << QStringLiteral("transfer");
    if (hasComponents)
        out << QStringLiteral("assemble");
    if (goods)
        out << QStringLiteral("labels");
    out << QStringLiteral("edit") << QStringLiteral("duplicate") << QStringLiteral("delete");
    return out;
}

QString moveTitle(const MoveLine& move, const DocRef* doc)
{
    QString title = moveKindLabel(move.kind);
    if (doc)
        title += u' ' + doc->number.value_or(QString());
    return title;
}

QString moveSubtitle(const MoveLine& move, const DocRef* doc, const QHash<QString, QString>& godownNames, bool showGodowns)
{
    QStringList parts;
    const QDateTime when = calc::parseDate(move.date);
    if (when.isValid())
        parts << calc::dateStr(when.date());
    if (doc && doc->partyName)
        parts << *doc->partyName;
    // A note is shown only for a move whose document was not found or that names none, since the
    // party takes its place otherwise.
    if (!doc && !move.note.isEmpty())
        parts << move.note;
    if (showGodowns && move.godownId && godownNames.contains(*move.godownId))
        parts << godownNames.value(*move.godownId);
    return parts.join(QStringLiteral(" · "));
}

QString moveQtyText(double qty)
{
    // Zero shows as "+0".
    if (qty >= 0)
        return u'+' + calc::qtyStr(qty);
    // A negative quantity is shown with the Unicode minus sign followed by its magnitude.
    return QStringLiteral("\u2212") + calc::qtyStr(std::abs(qty));
}

QString moveBalanceText(double balance)
{
    // The balance is rounded to 3 decimals, so drift from repeated subtraction does not show.
    return tx("Bal") + u' ' + calc::qtyStr(calc::round2(balance, 3));
}

QList<GodownStockRow> godownStockRows(const QMap<QString, double>& byGodown, const QList<Godown>& godowns)
{
    QList<GodownStockRow> out;
    QSet<QString> live;
    for (const Godown& g : godowns) {
        live.insert(g.id);
        QString name = g.name;
        if (g.isDefault)
            name += QStringLiteral(" (") + tx("default") + u')';
        out.append({g.id, name, byGodown.value(g.id, 0.0)});
    }
    double gone = 0;
    // A non-empty key that is missing from the live godowns belongs to a deleted godown, and all
    // such keys add up into one row. The empty key stands for moves without a godown and is
    // handled on its own below.
    for (auto it = byGodown.cbegin(); it != byGodown.cend(); ++it)
        if (!it.key().isEmpty() && !live.contains(it.key()))
            gone += it.value();
    // Sums of moves that cancel out leave a few units in the last place; those are not stock.
    const auto shown = [](double qty) { return std::abs(calc::round2(qty, 3)) > 0; };
    // For example, a sum of 1e-12 rounds to 0 and gets no row.
    if (shown(gone))
        out.append({QStringLiteral("deleted"), tx("Deleted godowns"), gone});
    const double loose = byGodown.value(QString(), 0.0);
    if (shown(loose))
        out.append({QStringLiteral("unassigned"), tx("Unassigned"), loose});
    return out;
}

std::optional<double> kitCapacity(const QList<Component>& parts)
{
    std::optional<double> least;
    for (const Component& c : parts) {
        // A part needing 0 or less per kit cannot limit the count, and it would divide by zero.
        if (c.qty <= 0)
            continue;
        // Rounding to 6 decimals before the floor makes a quotient such as 2.9999999 count as 3.
        // With stock 10 and 3 per kit this gives floor(3.333333) = 3.
        const double can = std::floor(calc::round2(c.item.stock / c.qty, 6));
        if (!least || can < *least)
            least = can;
    }
    // A part with negative stock would give a negative count, so it is raised to 0.
    if (least && *least < 0)
        least = 0;
    return least;
}

QString kitCapacityText(const QList<Component>& parts)
{
    const std::optional<double> can = kitCapacity(parts);
    // No limiting part gives "—" rather than a number.
    return can ? calc::qtyStr(*can) : QStringLiteral("—");
}

} // namespace items
