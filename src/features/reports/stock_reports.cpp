// The stock reports: summary, low stock, movement (all items or one item's ledger), batch expiry and
// godown-wise stock. An item's whole stock is the running total the database keeps of its live moves
// (item_stock), as the item list reads it; stock of a period, a batch or a godown is summed from the
// moves. Values follow the item list's own rule (Repo::unitCost, positive stock only) so that the
// figures agree with what the items tab shows.
#include "features/reports/report_families.h"
#include "features/reports/report_kit.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/i18n.h"
#include "core/item.h"
#include "core/models.h"
#include "core/schema.h"
#include "data/repo.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace reports {

namespace {

using kit::C;
using kit::col;
using kit::n;
using kit::stat;

// Passes English literal text to i18n::tr as UTF-8 for translation.
QString tr(const char* english) { return i18n::tr(QString::fromUtf8(english)); }

// A null cell, as models::isNull judges it, becomes an empty string rather than whatever toString
// would make of it.
QString textOf(const Row& r, QStringView column)
{
    const QVariant& v = r[column];
    return models::isNull(v) ? QString() : v.toString();
}

// Only stock on hand has value; a shortfall is not worth anything negative.
double valueOf(double qty, double price) { return qty > 0 ? qty * price : 0.0; }

// Always returns an address; the optional only matches the type the table's link callbacks return.
std::optional<QString> itemLink(const QString& itemId) { return QStringLiteral("/items/") + itemId; }

// The item columns a unit cost needs, read from a row that carries them under these names.
const QString costColumns = QStringLiteral("i.avg_cost, i.purchase_price, i.purchase_incl_tax, i.tax_rate, i.cess_rate");

// Fills only the fields Repo::unitCost needs, so a batch or godown line costs the same per unit as
// the item does in the item list.
double unitCostOf(const Row& r)
{
    Item item;
    item.avgCost = n(r[u"avg_cost"]);
    item.purchasePrice = n(r[u"purchase_price"]);
    item.purchaseInclTax = models::b(r[u"purchase_incl_tax"]);
    item.taxRate = n(r[u"tax_rate"]);
    item.cessRate = n(r[u"cess_rate"]);
    return Repo::unitCost(item);
}

// Stock summary

// One listed item with the columns the summary shows: a whole Item for each of a large catalogue
// would cost more than reading them.
struct Valued {
    QString link; // "/items/" and the item's id
    QString name;
    QString category; // null when absent
    QString unit;
    double salePrice = 0;
    double stock = 0;
    bool low = false; // Item::isLow
    double unitCost = 0;
    double cost = 0; // value at cost
    double sale = 0; // value at sale price
};

// One category of the summary's category view: how many listed items it has, and their summed
// stock and values.
struct CategoryGroup {
    QString name;
    qint64 items = 0;
    double qty = 0;
    double cost = 0;
    double sale = 0;
};

// The texts of a column that many rows repeat (units, categories), each decoded once and then shared
// by every row that holds it.
class SharedTexts {
public:
    // A null cell gives an empty QString. The key is a view of the row's own bytes, so a copy is
    // made only when a text is seen for the first time.
    [[nodiscard]] QString of(const TypedRow& r, int column)
    {
        if (r.isNull(column))
            return {};
        const QByteArrayView utf8 = r.utf8(column);
        const std::string_view key(utf8.data(), std::size_t(utf8.size()));
        // Checked before the map because consecutive rows often hold the same text. The pointer
        // stays valid because unordered_map never moves its elements on rehash.
        if (last_ && last_->first == key)
            return last_->second;
        auto it = seen_.find(key);
        // Lookup uses the string_view directly through the transparent hash and equal_to<>. Only a
        // new text's bytes are copied into an owned std::string key.
        if (it == seen_.end())
            it = seen_.emplace(std::string(key), QString::fromUtf8(utf8)).first;
        last_ = &*it;
        return it->second;
    }

private:
    // is_transparent lets find take a std::string_view without building a std::string first.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> seen_;
    const std::pair<const std::string, QString>* last_ = nullptr; // rows in a row often repeat it
};

// Hands f the listed items of the summary in turn: the active stock-tracked products (of the category
// when one is chosen) by name, as the item list orders them, each with its stock from the running total
// as the item list reads it. Only the columns the report shows are read, each by its type.
void eachListed(Repo& repo, const Business& business, const std::optional<QString>& category,
                const std::function<void(const Valued&)>& f)
{
    // %1 supplies the cost columns and %2 the stock expression. The result columns are, in order:
    // 0 id, 1 name, 2 category, 3 unit, 4 sale_price, 5 low_stock, 6–10 the cost columns, 11
    // stock. The lambda below reads them by these indices.
    QString sql = QStringLiteral(
        "SELECT i.id, i.name, i.category, i.unit, i.sale_price, i.low_stock, %1, %2 AS stock FROM items i "
        "WHERE i.business_id = ? AND i.deleted_at IS NULL AND i.is_active = 1 AND i.type = 'product' "
        "AND i.track_stock = 1 ")
                      .arg(costColumns, schema::itemStockSql(QStringLiteral("i.id")));
    QVariantList args{business.id};
    if (category) {
        // Each fragment ends in a space so that the next clause appended stays separate.
        sql += QStringLiteral("AND i.category = ? ");
        args << *category;
    }
    // rowid breaks ties between items of the same name, so their order is the same on every run.
    sql += QStringLiteral("ORDER BY i.name COLLATE NOCASE, i.rowid");
    SharedTexts categories, units;
    QByteArray link("/items/"); // the item's address is decoded at once, with its id
    const qsizetype prefix = link.size();
    repo.db().eachTyped(sql, args, [&](const TypedRow& r) {
        // purchaseInclTax is true only when the stored value is exactly 1.
        const Item item{.salePrice = r.real(4),
                        .purchasePrice = r.real(7),
                        .taxRate = r.real(9),
                        .cessRate = r.real(10),
                        .purchaseInclTax = r.real(8) == 1.0,
                        .lowStock = r.real(5),
                        .avgCost = r.real(6),
                        .stock = r.real(11)};
        // One buffer serves every row. It is cut back to "/items/" and the row's id is appended,
        // so only the finished address is decoded.
        link.truncate(prefix);
        link.append(r.utf8(0));
        const double unitCost = Repo::unitCost(item);
        f(Valued{QString::fromUtf8(link), r.text(1), categories.of(r, 2), units.of(r, 3), item.salePrice, item.stock,
                 item.isLow(), unitCost, valueOf(item.stock, unitCost), valueOf(item.stock, item.salePrice)});
    });
}

// Both views read the items through eachListed. count tallies each one, and firstStats reads the
// tallies through references, so it must run only after the pass.
ReportData stockSummary(Repo& repo, const Business& business, const ReportParams& params)
{
    // The figures every view shows first, summed as the items pass.
    qint64 listed = 0;
    double costSum = 0, saleSum = 0;
    const auto count = [&](const Valued& v) {
        ++listed;
        costSum += v.cost;
        saleSum += v.sale;
    };
    const auto firstStats = [&] {
        return QList<RStat>{
            stat("Items", double(listed), ColKind::integer),
            stat("Stock value (cost)", costSum, ColKind::money, 0, true),
            stat("Stock value (sale)", saleSum, ColKind::money),
        };
    };

    // The "category" option shows one row per category instead of one per item.
    if (params.option == u"category") {
        const QString none = tr("Uncategorised");
        QMap<QString, CategoryGroup> groups; // QMap orders by character code, as the list should be
        int low = 0;
        eachListed(repo, business, params.category, [&](const Valued& v) {
            count(v);
            // Items whose category is null or empty both fall under "Uncategorised".
            const QString name = v.category.isEmpty() ? none : v.category;
            // operator[] creates an empty group the first time a name is met; the name is stored
            // on it every time.
            CategoryGroup& g = groups[name];
            g.name = name;
            ++g.items;
            g.qty += v.stock;
            g.cost += v.cost;
            g.sale += v.sale;
            if (v.low)
                ++low;
        });
        QList<RStat> stats = firstStats();
        stats << stat("Low / out of stock", double(low), ColKind::integer, low >= 1 ? 2 : 0);
        const QList<C<CategoryGroup>> cols = {
            {col("Category", ColKind::text), [](const CategoryGroup& g) { return QVariant(g.name); }},
            {col("Items", ColKind::integer), [](const CategoryGroup& g) { return QVariant(g.items); }, true},
            {col("Qty", ColKind::qty), [](const CategoryGroup& g) { return QVariant(g.qty); }, true},
            {col("Value (cost)", ColKind::money, true), [](const CategoryGroup& g) { return QVariant(g.cost); }, true},
            {col("Value (sale)", ColKind::money), [](const CategoryGroup& g) { return QVariant(g.sale); }, true},
            {col("Share", ColKind::pct),
             [saleSum](const CategoryGroup& g) { return QVariant(kit::pct(g.sale, saleSum)); }},
        };
        // values() returns the groups in key order.
        return kit::table<CategoryGroup>(groups.values(), cols, stats);
    }

    // Translated once and captured by value, rather than translated again for every row.
    const QString outText = tr("Out of stock");
    const QString lowText = tr("Low");
    const QList<C<Valued>> cols = {
        {col("Item", ColKind::text), [](const Valued& v) { return QVariant(v.name); }},
        {col("Category", ColKind::text), [](const Valued& v) { return QVariant(v.category); }},
        {col("Qty", ColKind::qty), [](const Valued& v) { return QVariant(v.stock); }},
        {col("Unit", ColKind::text), [](const Valued& v) { return QVariant(v.unit); }},
        {col("Cost / unit", ColKind::money, true), [](const Valued& v) { return QVariant(v.unitCost); }},
        {col("Value (cost)", ColKind::money, true), [](const Valued& v) { return QVariant(v.cost); }, true},
        {col("Sale price", ColKind::money), [](const Valued& v) { return QVariant(v.salePrice); }},
        {col("Value (sale)", ColKind::money), [](const Valued& v) { return QVariant(v.sale); }, true},
        {col("Status", ColKind::text),
         [outText, lowText](const Valued& v) {
             // Zero or negative stock shows as out of stock before the low check is made. A low
             // item with stock left shows "Low", and any other item shows a blank.
             return QVariant(v.stock <= 0 ? outText : v.low ? lowText : QString());
         }},
    };
    // A catalogue's rows become table rows as they are read, without a list of the items between.
    const QString note = tr("Values use only positive stock. Cost is the weighted average purchase cost.");
    // Rows are added while the query runs, and the stats are passed in only at finish, once every
    // item has been counted.
    kit::TableRows<Valued> table(cols, {.link = [](const Valued& v) { return std::optional<QString>(v.link); }, .note = note});
    int out = 0;
    eachListed(repo, business, params.category, [&](const Valued& v) {
        count(v);
        // Negative stock counts as out of stock too.
        if (v.stock <= 0)
            ++out;
        table.add(v);
    });
    QList<RStat> stats = firstStats();
    stats << stat("Out of stock", double(out), ColKind::integer, out >= 1 ? -1 : 0);
    return table.finish(stats);
}

// Low stock

ReportData lowStock(Repo& repo, const Business& business, const ReportParams& params)
{
    QList<Item> items = repo.items(business.id, ItemQuery{.category = params.category, .lowOnly = true});
    // Furthest below its level first; equal ones stay in name order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.stock - a.lowStock < b.stock - b.lowStock; });
    // How far stock is below the level, never below zero. For example, level 10 with stock 3 gives
    // 7, and stock 12 gives 0.
    const auto shortBy = [](const Item& i) { return std::max(i.lowStock - i.stock, 0.0); };
    int out = 0;
    double refill = 0;
    for (const Item& i : std::as_const(items)) {
        if (i.stock <= 0)
            ++out;
        // Refill cost uses the purchase price, not the average unit cost. For example, 7 short at
        // 20 adds 140.
        refill += shortBy(i) * i.purchasePrice;
    }
    const QList<C<Item>> cols = {
        {col("Item", ColKind::text), [](const Item& i) { return QVariant(i.name); }},
        {col("Category", ColKind::text), [](const Item& i) { return QVariant(i.category.value_or(QString())); }},
        {col("In stock", ColKind::qty), [](const Item& i) { return QVariant(i.stock); }},
        {col("Unit", ColKind::text), [](const Item& i) { return QVariant(i.unit); }},
        {col("Low-stock level", ColKind::qty), [](const Item& i) { return QVariant(i.lowStock); }},
        {col("Short by", ColKind::qty), [shortBy](const Item& i) { return QVariant(shortBy(i)); }},
        {col("Purchase price", ColKind::money, true), [](const Item& i) { return QVariant(i.purchasePrice); }},
    };
    const QList<RStat> stats = {
        stat("Items low", double(items.size()), ColKind::integer, items.isEmpty() ? 1 : 2),
        stat("Out of stock", double(out), ColKind::integer, -1),
        stat("Cost to refill", refill, ColKind::money, 0, true),
    };
    // No totals footer is shown.
    return kit::table<Item>(items, cols, stats,
                            {.footer = false, .link = [](const Item& i) { return itemLink(i.id); }});
}

// Stock movement, every item

struct Movement {
    QString itemId;
    QString name;
    QString unit;
    double opening = 0;
    double in = 0;
    double out = 0;
    double closing = 0;
};

ReportData stockMovement(Repo& repo, const Business& business, const ReportParams& params)
{
    // An open end of the period becomes an extreme date. The SQL compares dates as text, so the
    // bounds and stored dates must share a year-month-day form that sorts as text.
    const QString from = params.from ? calc::ymd(*params.from) : QStringLiteral("0000-01-01");
    const QString to = params.to ? calc::ymd(*params.to) : QStringLiteral("9999-12-31");
    // The two halves of a transfer move stock between godowns, not in or out of the shop: they count
    // in the balances but not as in or out. Each item's moves are summed from the index of an item's
    // moves by date (idx_moves_item_date) without reading the table.
    QString sql = QStringLiteral(
        "SELECT i.id, i.name, i.unit, "
        "TOTAL(CASE WHEN m.date < ?1 THEN m.qty END) AS opening, "
        "TOTAL(CASE WHEN m.date >= ?1 AND m.date <= ?2 AND m.qty > 0 AND m.kind != 'transfer' THEN m.qty END) AS qin, "
        "TOTAL(CASE WHEN m.date >= ?1 AND m.date <= ?2 AND m.qty < 0 AND m.kind != 'transfer' THEN -m.qty END) AS qout, "
        "TOTAL(CASE WHEN m.date <= ?2 THEN m.qty END) AS closing "
        "FROM items i LEFT JOIN stock_moves m ON m.item_id = i.id AND m.deleted_at IS NULL "
        "WHERE i.business_id = ?3 AND i.deleted_at IS NULL AND i.type = 'product' ");
    // The order matches the numbered parameters: ?1 from, ?2 to, ?3 business; ?4, the category, is
    // added only when one is chosen.
    QVariantList args{from, to, business.id};
    if (params.category) {
        sql += QStringLiteral("AND i.category = ?4 ");
        args << *params.category;
    }
    // Items with no moves get zero totals through the LEFT JOIN, and the 0.0001 thresholds drop
    // them along with floating-point residue. For example, an item with opening 5 and no moves in
    // the period is kept; one at 0 throughout is not.
    sql += QStringLiteral("GROUP BY i.id HAVING abs(opening) > 0.0001 OR qin > 0.0001 OR qout > 0.0001 "
                          "OR abs(closing) > 0.0001 ORDER BY i.name COLLATE NOCASE, i.rowid");
    QList<Movement> rows;
    int moved = 0;
    repo.db().each(sql, args, [&](const Row& r) {
        Movement m{textOf(r, u"id"), textOf(r, u"name"), textOf(r, u"unit"), n(r[u"opening"]), n(r[u"qin"]),
                   n(r[u"qout"]), n(r[u"closing"])};
        // Counts the items with any in or out in the period. Items that show only an opening or
        // closing balance are not counted.
        if (m.in > 0 || m.out > 0)
            ++moved;
        rows << std::move(m);
    });
    const QList<C<Movement>> cols = {
        {col("Item", ColKind::text), [](const Movement& m) { return QVariant(m.name); }},
        {col("Unit", ColKind::text), [](const Movement& m) { return QVariant(m.unit); }},
        {col("Opening", ColKind::qty), [](const Movement& m) { return QVariant(m.opening); }},
        {col("Qty in", ColKind::qty), [](const Movement& m) { return QVariant(m.in); }},
        {col("Qty out", ColKind::qty), [](const Movement& m) { return QVariant(m.out); }},
        {col("Closing", ColKind::qty), [](const Movement& m) { return QVariant(m.closing); }},
    };
    return kit::table<Movement>(
        rows, cols, {stat("Items moved", double(moved), ColKind::integer)},
        {.footer = false,
         .link = [](const Movement& m) { return itemLink(m.itemId); },
         .note = tr("Pick an item to see every movement. Godown transfers are not counted as in/out.")});
}

// Stock movement of one item: its ledger with a running balance

ReportData itemMovement(Repo& repo, const ReportParams& params)
{
    // Expects params.itemId to be set; stockReports calls this only when it is. An unknown item
    // gives an empty report.
    const std::optional<Item> item = repo.item(*params.itemId);
    if (!item)
        return {};
    Db& db = repo.db();
    // Without a start date the ledger begins at the first move, so the opening stock is 0.
    const double opening =
        params.from ? db.sum(QStringLiteral("SELECT SUM(qty) FROM stock_moves WHERE item_id = ? AND deleted_at IS NULL "
                                            "AND date < ?"),
                             {item->id, calc::ymd(*params.from)})
                    : 0.0;
    // The same period filter as the opening sum: the opening covers moves before the start, and
    // the rows cover the rest.
    kit::Q q(QStringLiteral("m.item_id = ?"), {item->id});
    q.add(QStringLiteral("m.deleted_at IS NULL")).range(QStringLiteral("m.date"), params);

    ReportData out;
    out.columns = {col("Date", ColKind::date), col("Type", ColKind::text),   col("Reference", ColKind::text),
                   col("Qty in", ColKind::qty), col("Qty out", ColKind::qty), col("Running balance", ColKind::qty)};
    QList<std::optional<QString>> links;
    // The opening row has a null link. Each row appends exactly one link, so links stays in step
    // with rows.
    out.rows << Cells{params.from ? calc::ymd(*params.from) : QString(), tr("Opening stock"), QString(), QVariant(),
                      QVariant(), opening};
    links << std::nullopt;
    double balance = opening, in = 0, outQty = 0;
    const QString dot = QStringLiteral(" · ");
    // Moves of one day are ordered by when they were booked, so the running balance follows the
    // order of entry.
    db.each(QStringLiteral("SELECT m.date, m.kind, m.qty, m.note, m.doc_id, d.number, d.party_name FROM stock_moves m "
                           "LEFT JOIN documents d ON d.id = m.doc_id WHERE ")
                + q.where() + QStringLiteral(" ORDER BY m.date, m.created_at"),
            q.args(), [&](const Row& r) {
                const double qty = n(r[u"qty"]);
                QStringList ref;
                // The reference is the document number, or else the move's note, followed by the
                // party name if there is one. They are joined as "number · party".
                if (const QString number = textOf(r, u"number"); !number.isEmpty())
                    ref << number;
                else if (const QString note = textOf(r, u"note"); !note.isEmpty())
                    ref << note;
                if (const QString party = textOf(r, u"party_name"); !party.isEmpty())
                    ref << party;
                // Unlike the all-items movement report, transfers are counted here in the balance
                // and also as qty in or out.
                balance += qty;
                if (qty > 0)
                    in += qty;
                if (qty < 0)
                    outQty += -qty;
                out.rows << Cells{textOf(r, u"date"), kit::kindLabel(textOf(r, u"kind")), ref.join(dot),
                                  qty > 0 ? QVariant(qty) : QVariant(), qty < 0 ? QVariant(-qty) : QVariant(), balance};
                const QString docId = textOf(r, u"doc_id");
                // Moves that came from a document link to that document.
                links << (docId.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("/doc/") + docId));
            });
    out.links = std::move(links);
    // The total row ends in the closing balance, not in a sum of the balance column.
    out.totals = Cells{tr("Total"), QVariant(), QVariant(), in, outQty, balance};
    out.stats = {
        stat("Opening", opening, ColKind::qty),
        stat("Qty in", in, ColKind::qty, 1),
        stat("Qty out", outQty, ColKind::qty, -1),
        stat("Closing", balance, ColKind::qty),
    };
    out.note = item->name + dot + item->unit;
    return out;
}

// Batch expiry

struct BatchRow {
    QString itemId;
    QString item;
    QString batchNo;
    QString expiry;
    // Empty when the batch has no expiry date or it does not parse as a date.
    std::optional<qint64> daysLeft;
    double qty = 0;
    double mrp = 0;
    double value = 0;

    // A batch expiring today has 0 days left and is not yet expired.
    [[nodiscard]] bool expired() const { return daysLeft && *daysLeft < 0; }
};

ReportData batchExpiry(Repo& repo, const Business& business, const ReportParams& params)
{
    // With no option, the report shows batches that expire within the next 30 days.
    const QString option = params.option.value_or(QStringLiteral("30"));
    const QDate today = QDate::currentDate();
    // Each batch's quantity is summed from its own live moves. The outer filter keeps only batches
    // with stock left.
    QString sql = QStringLiteral(
        "SELECT * FROM (SELECT b.item_id, b.batch_no, b.expiry_date, b.mrp, b.purchase_price AS batch_cost, "
        "i.name, %1, (SELECT TOTAL(m.qty) FROM stock_moves m WHERE m.item_id = b.item_id AND m.batch_id = b.id "
        "AND m.deleted_at IS NULL) AS qty FROM batches b JOIN items i ON i.id = b.item_id "
        "WHERE b.business_id = ? AND b.deleted_at IS NULL AND i.deleted_at IS NULL) WHERE qty > 0 ")
                      .arg(costColumns);
    QVariantList args{business.id};
    // Every filtered view leaves out batches without an expiry date; only "all" shows them.
    const QString dated = QStringLiteral("AND expiry_date IS NOT NULL AND expiry_date != '' ");
    if (option == u"expired") {
        // Strictly before today, so batches expiring today are left out.
        sql += dated + QStringLiteral("AND expiry_date < ? ");
        args << calc::ymd(today);
    } else if (option != u"all") {
        bool whole = false;
        // The window has no lower bound, so batches that have already expired are listed too. A
        // non-integer option falls back to 30 days; for example, "90" lists everything that
        // expires on or before today plus 90 days.
        const int days = option.toInt(&whole);
        sql += dated + QStringLiteral("AND expiry_date <= ? ");
        args << calc::ymd(today.addDays(whole ? days : 30));
    }
    // The first key is false for dated batches and true for undated ones, so batches without a
    // date sort last.
    sql += QStringLiteral("ORDER BY (expiry_date IS NULL OR expiry_date = ''), expiry_date, name");

    QList<BatchRow> rows;
    int expired = 0;
    double expiredValue = 0;
    repo.db().each(sql, args, [&](const Row& r) {
        BatchRow b{textOf(r, u"item_id"), textOf(r, u"name"), textOf(r, u"batch_no"), textOf(r, u"expiry_date"), {},
                   n(r[u"qty"]), n(r[u"mrp"]), 0};
        // Only the first ten characters are parsed, so a time after the date is ignored. Past
        // dates give negative days left.
        if (const QDate day = QDate::fromString(b.expiry.left(10), Qt::ISODate); day.isValid())
            b.daysLeft = today.daysTo(day);
        const double batchCost = n(r[u"batch_cost"]);
        // A batch's own purchase price is used when it is positive, and the item's unit cost
        // otherwise. For example, a batch cost of 0, a unit cost of 12.5 and qty 4 give 50.
        b.value = (batchCost > 0 ? batchCost : unitCostOf(r)) * b.qty;
        if (b.expired()) {
            ++expired;
            expiredValue += b.value;
        }
        rows << std::move(b);
    });
    const QString expiredText = tr("Expired");
    const QString okText = tr("OK");
    const QString soonText = tr("Expiring soon");
    const QList<C<BatchRow>> cols = {
        {col("Item", ColKind::text), [](const BatchRow& b) { return QVariant(b.item); }},
        {col("Batch", ColKind::text), [](const BatchRow& b) { return QVariant(b.batchNo); }},
        {col("Expiry", ColKind::date),
         [](const BatchRow& b) { return b.expiry.isEmpty() ? QVariant() : QVariant(b.expiry); }},
        {col("Days left", ColKind::integer),
         [](const BatchRow& b) { return b.daysLeft ? QVariant(*b.daysLeft) : QVariant(); }},
        {col("Status", ColKind::text),
         [=](const BatchRow& b) {
             // Fixed at 30 days whatever window is shown.
             if (!b.daysLeft)
                 return QVariant(QString());
             // Negative days show "Expired", more than 30 show "OK", and 0 to 30 show "Expiring
             // soon".
             return QVariant(*b.daysLeft < 0 ? expiredText : *b.daysLeft > 30 ? okText : soonText);
         }},
        {col("Qty", ColKind::qty), [](const BatchRow& b) { return QVariant(b.qty); }, true},
        {col("MRP", ColKind::money), [](const BatchRow& b) { return QVariant(b.mrp); }},
        {col("Value (cost)", ColKind::money, true), [](const BatchRow& b) { return QVariant(b.value); }, true},
    };
    const QList<RStat> stats = {
        stat("Batches", double(rows.size()), ColKind::integer),
        stat("Expired", double(expired), ColKind::integer, expired >= 1 ? -1 : 0),
        stat("Expired stock value", expiredValue, ColKind::money, -1, true),
    };
    return kit::table<BatchRow>(rows, cols, stats, {.link = [](const BatchRow& b) { return itemLink(b.itemId); }});
}

// Godown-wise stock

// Where a godown row stands in the list: moves without a godown first, the live godowns by name,
// then the moves still booked to a godown that was deleted, together.
enum class Place { unassigned, live, deleted };

struct GodownLine {
    Place place = Place::live;
    QString godownKey;
    QString godown;
    QString itemId;
    QString item;
    QString unit;
    double qty = 0;
    double cost = 0;
    double sale = 0;
};

// place is 0 for moves without a godown, 2 for moves whose godown is missing or deleted, and 1
// otherwise. Missing and deleted godowns share the empty key, so all their moves gather under one
// row per item.
ReportData godownStock(Repo& repo, const Business& business, const ReportParams& params)
{
    // A godown deleted while it still held stock keeps its moves; they are gathered under one row per
    // item so that the report still adds up to the stock.
    QString sql = QStringLiteral(
        "SELECT CASE WHEN m.godown_id IS NULL OR m.godown_id = '' THEN 0 "
        "WHEN g.id IS NULL OR g.deleted_at IS NOT NULL THEN 2 ELSE 1 END AS place, "
        "CASE WHEN g.id IS NULL OR g.deleted_at IS NOT NULL THEN '' ELSE g.id END AS gkey, "
        "MAX(CASE WHEN g.deleted_at IS NULL THEN g.name END) AS godown, i.id, i.name, i.unit, i.sale_price, %1, "
        "TOTAL(m.qty) AS qty FROM stock_moves m JOIN items i ON i.id = m.item_id "
        "LEFT JOIN godowns g ON g.id = m.godown_id "
        "WHERE m.business_id = ? AND m.deleted_at IS NULL AND i.deleted_at IS NULL ")
                      .arg(costColumns);
    QVariantList args{business.id};
    if (params.godownId) {
        // With a godown chosen, only that godown's moves count, so no unassigned row can appear.
        sql += QStringLiteral("AND m.godown_id = ? ");
        args << *params.godownId;
    }
    // The group's total, spelt out: a bare qty here would name the column of one of the group's moves.
    sql += QStringLiteral("GROUP BY place, gkey, i.id HAVING abs(TOTAL(m.qty)) > 0.0001");

    const QString unassigned = tr("Unassigned");
    const QString deleted = tr("Deleted godowns");
    QList<GodownLine> rows;
    repo.db().each(sql, args, [&](const Row& r) {
        // The numbers 0, 1 and 2 from the query must stay in the same order as Place's
        // enumerators.
        const auto place = Place(r[u"place"].toInt());
        GodownLine l{place, textOf(r, u"gkey"), textOf(r, u"godown"), textOf(r, u"id"), textOf(r, u"name"),
                     textOf(r, u"unit"), n(r[u"qty"])};
        if (place == Place::unassigned)
            l.godown = unassigned;
        else if (place == Place::deleted)
            l.godown = deleted;
        // A line with negative quantity keeps that quantity but adds nothing to either value.
        l.cost = valueOf(l.qty, unitCostOf(r));
        l.sale = valueOf(l.qty, n(r[u"sale_price"]));
        rows << std::move(l);
    });
    // The godown key comes after the name, so two live godowns with the same name stay apart
    // instead of interleaving their items.
    std::sort(rows.begin(), rows.end(), [](const GodownLine& a, const GodownLine& b) {
        if (a.place != b.place)
            return a.place < b.place;
        if (const int c = a.godown.compare(b.godown, Qt::CaseInsensitive); c != 0)
            return c < 0;
        if (a.godownKey != b.godownKey)
            return a.godownKey < b.godownKey;
        return a.item.compare(b.item, Qt::CaseInsensitive) < 0;
    });

    // Godowns are counted by place and key. All unassigned moves count as one godown, and so do
    // all deleted ones; for example, two live godowns plus some unassigned stock make 3.
    QSet<std::pair<int, QString>> godowns;
    double costSum = 0, saleSum = 0;
    for (const GodownLine& l : std::as_const(rows)) {
        godowns.insert({int(l.place), l.godownKey});
        costSum += l.cost;
        saleSum += l.sale;
    }
    const QList<C<GodownLine>> cols = {
        {col("Godown", ColKind::text), [](const GodownLine& l) { return QVariant(l.godown); }},
        {col("Item", ColKind::text), [](const GodownLine& l) { return QVariant(l.item); }},
        {col("Qty", ColKind::qty), [](const GodownLine& l) { return QVariant(l.qty); }},
        {col("Unit", ColKind::text), [](const GodownLine& l) { return QVariant(l.unit); }},
        {col("Value (cost)", ColKind::money, true), [](const GodownLine& l) { return QVariant(l.cost); }, true},
        {col("Value (sale)", ColKind::money), [](const GodownLine& l) { return QVariant(l.sale); }, true},
    };
    const QList<RStat> stats = {
        stat("Godowns", double(godowns.size()), ColKind::integer),
        stat("Stock lines", double(rows.size()), ColKind::integer),
        stat("Stock value (cost)", costSum, ColKind::money, 0, true),
        stat("Stock value (sale)", saleSum, ColKind::money),
    };
    return kit::table<GodownLine>(rows, cols, stats, {.link = [](const GodownLine& l) { return itemLink(l.itemId); }});
}

} // namespace

// stock_movement shows one item's ledger when an item is chosen, and every item's movement
// otherwise.
QList<ReportRoutine> stockReports()
{
    return {
        {QStringLiteral("stock_summary"), stockSummary},
        {QStringLiteral("low_stock"), lowStock},
        {QStringLiteral("stock_movement"),
         [](Repo& r, const Business& b, const ReportParams& p) { return p.itemId ? itemMovement(r, p) : stockMovement(r, b, p); }},
        {QStringLiteral("batch_expiry"), batchExpiry},
        {QStringLiteral("godown_stock"), godownStock},
    };
}

} // namespace reports
