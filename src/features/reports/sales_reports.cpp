// The sales and purchase reports: registers, item-, party- and category-wise views, discounts and
// bill-wise profit. Aggregate views are one grouped statement each.
#include "features/reports/report_families.h"
#include "features/reports/report_kit.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/doc.h"
#include "core/i18n.h"
#include "core/models.h"
#include "data/repo.h"
#include "ui/controls/statuschip.h"

#include <algorithm>

namespace reports {

namespace {

using kit::C;
using kit::col;
using kit::n;
using kit::pct;
using kit::Q;
using kit::stat;

QString tr(const char* english) { return i18n::tr(QString::fromUtf8(english)); }

// A NULL column becomes no value, which tells an item line without an item id apart from one whose
// id is text.
std::optional<QString> optText(const QVariant& v)
{
    return models::isNull(v) ? std::nullopt : std::optional<QString>(v.toString());
}

// NULL reads as a null QString, so a missing name, unit or category shows as blank.
QString text(const QVariant& v) { return models::isNull(v) ? QString() : v.toString(); }

// The documents every report here starts from: the business's live, not cancelled documents dated
// inside the period.
Q commonSelection(const Business& business, const ReportParams& params)
{
    Q q(QStringLiteral("d.business_id = ?"), {business.id});
    q.add(QStringLiteral("d.deleted_at IS NULL")).add(QStringLiteral("d.status != 'cancelled'"));
    q.range(QStringLiteral("d.date"), params);
    return q;
}

// One selected document, as the lists here read it: building a whole Doc for each of a year's bills
// would cost more than reading them.
struct Bill {
    QString id;
    DocType type = DocType::sale;
    QString number;
    QString date; // "yyyy-MM-dd"
    std::optional<QString> partyName;
    double subtotal = 0;
    double itemDiscount = 0;
    double billDiscount = 0;
    double taxable = 0;
    double tax = 0;
    double total = 0;
    double paid = 0;
    double cost = 0;
    QString payStatus; // as Doc::payStatus gives it; null unless asked for

    // Profit before tax, rounded to two places and always signed as a sale. For example, taxable
    // 1000 and cost 700.25 give 299.75; views that mix in returns multiply it by sign().
    [[nodiscard]] double profit() const { return calc::round2(taxable - cost); }
    [[nodiscard]] double discount() const { return itemDiscount + billDiscount; }
    // Only a sale return counts negatively.
    [[nodiscard]] double sign() const { return type == DocType::saleReturn ? -1.0 : 1.0; }
};

} // namespace
} // namespace reports

// Texts, an optional text and numbers: a growing list moves its bills without copying them.
Q_DECLARE_TYPEINFO(reports::Bill, Q_RELOCATABLE_TYPE);

namespace reports {
namespace {

// The selected documents by date and then number, each column read as its type: a year's bills are
// tens of thousands of rows. The plus signs keep the planner from walking every document of the period
// in date order (idx_docs_biz_date) only to spare a sort: reading the entries of the types asked for
// (idx_docs_type_sums) and sorting those is several times faster when they are a part of the period;
// bills of one day and place keep the order they were written in.
QList<Bill> selectBills(Repo& repo, const Q& q, bool withStatus)
{
    // Today's date is read once, so every bill's overdue check uses the same day.
    const QDate today = QDate::currentDate();
    QList<Bill> bills;
    // The columns are read by position below. Columns 0 to 3 and 5 to 13 fill every Bill, while
    // due_date (4) and status (14) are read only when withStatus is set.
    repo.db().eachTyped(QStringLiteral("SELECT d.id, d.type, d.number, d.date, d.due_date, d.party_name, d.subtotal, "
                                       "d.item_discount, d.bill_discount, d.taxable, d.tax_total, d.total, d.paid, "
                                       "d.cost_total, d.status FROM documents d WHERE ")
                            + q.where() + QStringLiteral(" ORDER BY +d.date, +d.seq, d.rowid"),
                        q.args(), [&](const TypedRow& r) {
                            const QByteArrayView date = r.utf8(3);
                            // Aggregate initialisation follows Bill's field order, so columns 6 to
                            // 13 land in subtotal, itemDiscount, billDiscount, taxable, tax,
                            // total, paid and cost; reordering the struct shifts them. The date
                            // keeps at most its first 10 bytes, the yyyy-MM-dd part of a longer
                            // stored value.
                            Bill b{r.text(0), DocType::of(QLatin1StringView(r.utf8(1))), r.text(2),
                                   QString::fromUtf8(date.first(std::min<qsizetype>(date.size(), 10))),
                                   r.optText(5), r.real(6), r.real(7), r.real(8), r.real(9), r.real(10), r.real(11),
                                   r.real(12), r.real(13), {}};
                            // Without status, the due date and status columns are never read and
                            // payStatus stays null.
                            if (!withStatus) {
                                bills << std::move(b);
                                return;
                            }
                            // Nearly every status is "open": only another one is made a text.
                            const QByteArrayView stored = r.utf8(14);
                            // other is null for "open". The status passed below then views a
                            // literal, so the common case builds no string.
                            const QString other = stored == "open" ? QString() : QString::fromUtf8(stored);
                            // An invalid day, such as on a bill without a due date, passes no due
                            // date to payStatusOf.
                            const QDate due = r.day(4);
                            b.payStatus = Doc::payStatusOf({b.type, other.isNull() ? QStringView(u"open") : QStringView(other),
                                                            b.total, b.paid,
                                                            due.isValid() ? std::optional(due) : std::nullopt},
                                                           today);
                            bills << std::move(b);
                        });
    return bills;
}

// Every bill links to its document, so the result is never empty; it is an optional because the
// table's link slot takes one.
std::optional<QString> docLink(const Bill& b) { return QStringLiteral("/doc/") + b.id; }

// The date stays as yyyy-MM-dd text, whose text order is also date order.
QVariant docDate(const Bill& b) { return b.date; }

// The figures of the profit views: how many rows, sales before tax a, their cost c, profit and margin.
QList<RStat> profitFigures(const char* countLabel, qsizetype count, double a, double c)
{
    // count is the number of rows in the view, a the taxable sales and c their cost. The margin
    // comes from SalesProfit, and gross profit is a - c.
    const SalesProfit figures{a, c};
    return {
        stat(countLabel, double(count), ColKind::integer),
        stat("Sales (excl. tax)", a, ColKind::money),
        stat("Cost of goods", c, ColKind::money, 0, true),
        stat("Gross profit", a - c, ColKind::money, kit::profitTone(a - c), true),
        stat("Margin", figures.margin(), ColKind::pct, 0, true),
    };
}

// No option, or any option other than these three, keeps every bill. Due is measured from the
// amounts, not the status: total 100 and paid 99.99 leave 0.01, which is above 0.009, so the bill
// counts as due.
bool statusMatch(const Bill& b, const std::optional<QString>& option)
{
    if (option == u"paid")
        return b.payStatus == u"paid";
    if (option == u"due")
        return calc::round2(b.total - b.paid) > 0.009;
    if (option == u"overdue")
        return b.payStatus == u"overdue";
    return true;
}

// Lists sale or purchase bills only, without returns. The status filter runs after the query
// because payment status is worked out in C++ against today's date.
ReportData registerReport(Repo& repo, const Business& business, const ReportParams& params, bool sales)
{
    Q q = commonSelection(business, params);
    q.add(QStringLiteral("d.type = ?"), {sales ? QStringLiteral("sale") : QStringLiteral("purchase")});
    if (params.partyId)
        q.add(QStringLiteral("d.party_id = ?"), {*params.partyId});
    QList<Bill> docs = selectBills(repo, q, true);
    docs.removeIf([&](const Bill& b) { return !statusMatch(b, params.option); });

    QList<C<Bill>> cols = {
        {col("Date", ColKind::date), docDate},
        {col("Bill no.", ColKind::text), [](const Bill& d) { return QVariant(d.number); }},
        {col(sales ? "Party" : "Supplier", ColKind::text), [](const Bill& d) { return QVariant(kit::partyName(d.partyName)); }},
    };
    // Taxable and tax columns appear only for GST businesses; the columns after them keep their
    // order.
    if (business.isGst()) {
        cols << C<Bill>{col("Taxable", ColKind::money), [](const Bill& d) { return QVariant(d.taxable); }, true};
        cols << C<Bill>{col("Tax", ColKind::money), [](const Bill& d) { return QVariant(d.tax); }, true};
    }
    cols << C<Bill>{col("Total", ColKind::money), [](const Bill& d) { return QVariant(d.total); }, true}
         << C<Bill>{col(sales ? "Received" : "Paid", ColKind::money), [](const Bill& d) { return QVariant(d.paid); }, true}
         << C<Bill>{col("Balance", ColKind::money), [](const Bill& d) { return QVariant(calc::round2(d.total - d.paid)); }, true}
         << C<Bill>{col("Status", ColKind::text), [](const Bill& d) { return QVariant(StatusChip::labelFor(d.payStatus)); }};
    if (sales)
        cols << C<Bill>{col("Profit", ColKind::money, true), [](const Bill& d) { return QVariant(d.profit()); }, true};

    // The sums run over the filtered list, so the figures match the rows shown. Profit is also
    // summed for purchase registers but is shown only for sales.
    double total = 0, paid = 0, profit = 0;
    for (const Bill& d : std::as_const(docs)) {
        total += d.total;
        paid += d.paid;
        profit += d.profit();
    }
    // Balance due is total minus paid over the shown bills; for example, 1500 billed and 1200
    // received leave 300.
    QList<RStat> stats = {
        stat("Bills", double(docs.size()), ColKind::integer),
        stat(sales ? "Total sales" : "Total purchases", total, ColKind::money),
        stat(sales ? "Received" : "Paid", paid, ColKind::money, 1),
        stat("Balance due", total - paid, ColKind::money, kit::dueTone(total - paid)),
    };
    if (sales)
        stats << stat("Gross profit", profit, ColKind::money, kit::profitTone(profit), true);
    return kit::table<Bill>(docs, cols, stats, {.link = docLink});
}

// One item (or free-text name) of the item-wise views, net of returns.
struct ItemRow {
    // Null for a line typed by name without an item; such rows get no link.
    std::optional<QString> itemId;
    QString name;
    QString unit;
    QString category;
    double qty = 0;
    double taxable = 0;
    double total = 0;
    double cost = 0;

    // Not rounded, unlike Bill::profit, since it is already a sum over many lines.
    [[nodiscard]] double profit() const { return taxable - cost; }
};

// Sums document lines per item over sales or purchases, net of their returns. profitView switches
// to the item-profit layout sorted by profit; otherwise rows are sorted by amount, largest first.
ReportData itemWise(Repo& repo, const Business& business, const ReportParams& params, bool sales, bool profitView)
{
    const QString main = sales ? QStringLiteral("sale") : QStringLiteral("purchase");
    const QString ret = sales ? QStringLiteral("sale_return") : QStringLiteral("purchase_return");
    Q q = commonSelection(business, params);
    // Deleted lines are left out as well as deleted documents.
    q.add(QStringLiteral("d.type IN (?, ?)"), {main, ret}).add(QStringLiteral("l.deleted_at IS NULL"));
    if (params.partyId)
        q.add(QStringLiteral("d.party_id = ?"), {*params.partyId});
    // Lines are summed per item first and only the groups meet the items table, since an item's
    // category follows from its id. A line without an item is keyed by its name, apart from every item.
    const QString sign = QStringLiteral("(CASE WHEN d.type = ? THEN 1 ELSE -1 END)");
    // Each line counts +1 on a main bill and -1 on a return. Quantity includes free quantity, and
    // cost is the line's unit cost times that quantity. For example, a sale of 5 plus 1 free at
    // cost 10 adds 6 and 60, and a return of 2 takes off 2 and 20.
    QString sql =
        QStringLiteral("SELECT g.*, i.category AS category FROM ("
                       "SELECT l.item_id AS item_id, MAX(l.name) AS name, MAX(l.unit) AS unit, "
                       "SUM(%1 * (l.qty + l.free_qty)) AS qty, SUM(%1 * l.taxable) AS taxable, "
                       "SUM(%1 * l.total) AS total, SUM(%1 * l.cost * (l.qty + l.free_qty)) AS cost "
                       "FROM document_lines l JOIN documents d ON d.id = l.document_id WHERE ")
            .arg(sign)
        + q.where()
        + QStringLiteral(" GROUP BY l.item_id, CASE WHEN l.item_id IS NULL THEN l.name END) g "
                         "LEFT JOIN items i ON i.id = g.item_id");
    // Four copies of main, because %1 is put into the four sums of the inner select, each with its
    // own placeholder, and those come before the WHERE values of q.
    QVariantList args{main, main, main, main};
    args << q.args();
    // The category filter sits on the outer query, after grouping and the items join, so its value
    // goes last. Rows without an item have no category and drop out under this filter.
    if (params.category) {
        sql += QStringLiteral(" WHERE i.category = ?");
        args << *params.category;
    }

    QList<ItemRow> rows;
    // a, t and c total the taxable value, amount and cost over all rows, for the figures.
    double a = 0, t = 0, c = 0;
    repo.db().each(sql, args, [&](const Row& r) {
        ItemRow row{optText(r[u"item_id"]), text(r[u"name"]), text(r[u"unit"]), text(r[u"category"]),
                    n(r[u"qty"]), n(r[u"taxable"]), n(r[u"total"]), n(r[u"cost"])};
        a += row.taxable;
        t += row.total;
        c += row.cost;
        rows << std::move(row);
    });
    if (profitView)
        std::sort(rows.begin(), rows.end(), [](const ItemRow& x, const ItemRow& y) { return x.profit() > y.profit(); });
    else
        std::sort(rows.begin(), rows.end(), [](const ItemRow& x, const ItemRow& y) { return x.total > y.total; });

    // Only rows with an item id link to the item.
    const auto link = [](const ItemRow& r) -> std::optional<QString> {
        return r.itemId ? std::optional<QString>(QStringLiteral("/items/") + *r.itemId) : std::nullopt;
    };
    // These columns are shared by both layouts.
    const C<ItemRow> item{col("Item", ColKind::text), [](const ItemRow& r) { return QVariant(r.name); }};
    const C<ItemRow> costCol{col("Cost", ColKind::money, true), [](const ItemRow& r) { return QVariant(r.cost); }, true};
    const C<ItemRow> profitCol{col("Profit", ColKind::money, true), [](const ItemRow& r) { return QVariant(r.profit()); },
                               true};
    if (profitView) {
        const QList<C<ItemRow>> cols = {
            item,
            {col("Qty sold", ColKind::qty), [](const ItemRow& r) { return QVariant(r.qty); }},
            {col("Sales (excl. tax)", ColKind::money), [](const ItemRow& r) { return QVariant(r.taxable); }, true},
            costCol,
            profitCol,
            {col("Margin", ColKind::pct, true), [](const ItemRow& r) { return QVariant(pct(r.profit(), r.taxable)); }},
        };
        // Items sold counts every row of the view, free-text names included.
        return kit::table<ItemRow>(rows, cols, profitFigures("Items sold", rows.size(), a, c), {.link = link});
    }
    // The average rate is taxable value per unit, and 0 when the net quantity is 0; for example,
    // 500 over 4 units gives 125.
    QList<C<ItemRow>> cols = {
        item,
        {col("Category", ColKind::text), [](const ItemRow& r) { return QVariant(r.category); }},
        {col("Qty", ColKind::qty), [](const ItemRow& r) { return QVariant(r.qty); }, true},
        {col("Unit", ColKind::text), [](const ItemRow& r) { return QVariant(r.unit); }},
        {col(sales ? "Avg. rate" : "Avg. cost", ColKind::money),
         [](const ItemRow& r) { return QVariant(r.qty == 0 ? 0.0 : r.taxable / r.qty); }},
        {col("Taxable", ColKind::money), [](const ItemRow& r) { return QVariant(r.taxable); }, true},
        {col("Amount", ColKind::money), [](const ItemRow& r) { return QVariant(r.total); }, true},
    };
    QList<RStat> stats = {
        stat("Items", double(rows.size()), ColKind::integer),
        stat(sales ? "Total sales" : "Total purchases", t, ColKind::money),
        stat("Taxable value", a, ColKind::money),
    };
    // The cost and profit columns and the profit figure are added only on the sales side.
    if (sales) {
        cols << costCol << profitCol;
        stats << stat("Gross profit", a - c, ColKind::money, kit::profitTone(a - c), true);
    }
    return kit::table<ItemRow>(rows, cols, stats,
                               {.link = link, .note = tr("Returns are subtracted. Quantity includes free quantity.")});
}

// One party (or every walk-in bill together) of the party-wise views.
struct PartyRow {
    // Null for the walk-in group, which then gets the walk-in label and no link.
    std::optional<QString> partyId;
    QString name;
    qint64 bills = 0;
    double gross = 0;
    double returns = 0;
    double due = 0;
    double profit = 0;

    // Sales less returns; for example, bills of 1000 and 500 with a return of 200 give gross 1500,
    // returns 200 and net 1300.
    [[nodiscard]] double net() const { return gross - returns; }
};

ReportData partyWise(Repo& repo, const Business& business, const ReportParams& params, bool sales)
{
    const QString main = sales ? QStringLiteral("sale") : QStringLiteral("purchase");
    const QString ret = sales ? QStringLiteral("sale_return") : QStringLiteral("purchase_return");
    Q q = commonSelection(business, params);
    q.add(QStringLiteral("d.type IN (?, ?)"), {main, ret});
    // Bills without a party (and a party id left empty) are the walk-in group.
    const QString sql = QStringLiteral(
        "SELECT MAX(NULLIF(d.party_id, '')) AS pid, MAX(d.party_name) AS name, "
        "SUM(d.type = ?) AS bills, "
        "SUM(CASE WHEN d.type = ? THEN d.total ELSE 0 END) AS gross, "
        "SUM(CASE WHEN d.type = ? THEN 0 ELSE d.total END) AS returns, "
        "SUM(CASE WHEN d.type = ? THEN d.total - d.paid ELSE 0 END) AS due, "
        "SUM(CASE WHEN d.type = ? THEN 1 ELSE -1 END * (d.taxable - d.cost_total)) AS profit "
        "FROM documents d WHERE ") + q.where() + QStringLiteral(" GROUP BY NULLIF(d.party_id, '')");
    // Five copies of main, one for each placeholder in the select list, ahead of the WHERE values.
    QVariantList args{main, main, main, main, main};
    args << q.args();

    QList<PartyRow> rows;
    double net = 0, due = 0;
    repo.db().eachTyped(sql, args, [&](const TypedRow& r) {
        // PartyRow's field order matches the select order: pid, name, bills, gross, returns, due,
        // profit.
        PartyRow row{r.optText(0), r.text(1), r.integer(2), r.real(3), r.real(4), r.real(5), r.real(6)};
        net += row.net();
        due += row.due;
        rows << std::move(row);
    });
    std::sort(rows.begin(), rows.end(), [](const PartyRow& x, const PartyRow& y) { return x.net() > y.net(); });

    // Share is each party's net over the net total summed above, which the lambda captures by
    // value.
    QList<C<PartyRow>> cols = {
        {col(sales ? "Customer" : "Supplier", ColKind::text),
         [](const PartyRow& r) {
             return QVariant(r.partyId ? kit::partyName(r.name) : tr("Cash sale / walk-in"));
         }},
        {col("Bills", ColKind::integer), [](const PartyRow& r) { return QVariant(r.bills); }, true},
        {col(sales ? "Sales" : "Purchases", ColKind::money), [](const PartyRow& r) { return QVariant(r.gross); }, true},
        {col("Returns", ColKind::money), [](const PartyRow& r) { return QVariant(r.returns); }, true},
        {col("Net", ColKind::money), [](const PartyRow& r) { return QVariant(r.net()); }, true},
        {col("Unpaid", ColKind::money), [](const PartyRow& r) { return QVariant(r.due); }, true},
        {col("Share", ColKind::pct), [net](const PartyRow& r) { return QVariant(pct(r.net(), net)); }},
    };
    // The profit column is shown only for sales.
    if (sales)
        cols << C<PartyRow>{col("Profit", ColKind::money, true), [](const PartyRow& r) { return QVariant(r.profit); }, true};
    const QList<RStat> stats = {
        stat(sales ? "Customers" : "Suppliers", double(rows.size()), ColKind::integer),
        stat(sales ? "Net sales" : "Net purchases", net, ColKind::money),
        stat("Unpaid on these bills", due, ColKind::money, kit::dueTone(due)),
    };
    return kit::table<PartyRow>(rows, cols, stats, {.link = [](const PartyRow& r) -> std::optional<QString> {
        return r.partyId ? std::optional<QString>(QStringLiteral("/parties/") + *r.partyId) : std::nullopt;
    }});
}

// One category of the category-wise view, summed from its items.
struct CategoryRow {
    QString category;
    qint64 items = 0;
    double qty = 0;
    double taxable = 0;
    double total = 0;
    double profit = 0;
};

// Sales net of returns per category, built from a per-item inner query, as in itemWise, and
// regrouped by category. ORDER BY already returns the rows largest amount first, and they are not
// sorted again.
ReportData categoryWise(Repo& repo, const Business& business, const ReportParams& params)
{
    Q q = commonSelection(business, params);
    // The types are literals here, so only q.args() are bound.
    q.add(QStringLiteral("d.type IN ('sale', 'sale_return')")).add(QStringLiteral("l.deleted_at IS NULL"));
    // Summed per item first, then per category, so that only the groups meet the items table.
    const QString sign = QStringLiteral("(CASE WHEN d.type = 'sale' THEN 1 ELSE -1 END)");
    // COUNT(*) counts inner groups, so a category's item count includes free-text names. Lines
    // without an item and items without a category both fall under the empty category, which is
    // shown as Uncategorised.
    const QString sql =
        QStringLiteral("SELECT COALESCE(i.category, '') AS cat, COUNT(*) AS items, SUM(g.qty) AS qty, "
                       "SUM(g.taxable) AS taxable, SUM(g.total) AS total, SUM(g.profit) AS profit FROM ("
                       "SELECT l.item_id AS item_id, SUM(%1 * (l.qty + l.free_qty)) AS qty, "
                       "SUM(%1 * l.taxable) AS taxable, SUM(%1 * l.total) AS total, "
                       "SUM(%1 * (l.taxable - l.cost * (l.qty + l.free_qty))) AS profit "
                       "FROM document_lines l JOIN documents d ON d.id = l.document_id WHERE ")
            .arg(sign)
        + q.where()
        + QStringLiteral(" GROUP BY l.item_id, CASE WHEN l.item_id IS NULL THEN l.name END) g "
                         "LEFT JOIN items i ON i.id = g.item_id GROUP BY COALESCE(i.category, '') ORDER BY total DESC");
    QList<CategoryRow> rows;
    // t and p sum amount and profit; t is also the base of each Share.
    double t = 0, p = 0;
    repo.db().each(sql, q.args(), [&](const Row& r) {
        CategoryRow row{text(r[u"cat"]), r[u"items"].toLongLong(), n(r[u"qty"]), n(r[u"taxable"]), n(r[u"total"]),
                        n(r[u"profit"])};
        t += row.total;
        p += row.profit;
        rows << std::move(row);
    });
    const QList<C<CategoryRow>> cols = {
        {col("Category", ColKind::text),
         [](const CategoryRow& r) { return QVariant(r.category.isEmpty() ? tr("Uncategorised") : r.category); }},
        {col("Items", ColKind::integer), [](const CategoryRow& r) { return QVariant(r.items); }, true},
        {col("Qty", ColKind::qty), [](const CategoryRow& r) { return QVariant(r.qty); }, true},
        {col("Taxable", ColKind::money), [](const CategoryRow& r) { return QVariant(r.taxable); }, true},
        {col("Amount", ColKind::money), [](const CategoryRow& r) { return QVariant(r.total); }, true},
        {col("Share", ColKind::pct), [t](const CategoryRow& r) { return QVariant(pct(r.total, t)); }},
        {col("Profit", ColKind::money, true), [](const CategoryRow& r) { return QVariant(r.profit); }, true},
    };
    const QList<RStat> stats = {
        stat("Categories", double(rows.size()), ColKind::integer),
        stat("Total sales", t, ColKind::money),
        stat("Gross profit", p, ColKind::money, kit::profitTone(p), true),
    };
    return kit::table<CategoryRow>(rows, cols, stats);
}

// Bills with any discount in the period: sales unless the option is purchases. Returns are never
// included.
ReportData discounts(Repo& repo, const Business& business, const ReportParams& params)
{
    const bool purchases = params.option == u"purchases";
    Q q = commonSelection(business, params);
    // For example, discounts of 0.005 and 0.004 add up to 0.009, which the extra 1e-9 keeps out
    // even if the sum comes out a hair above it.
    q.add(QStringLiteral("d.type = ?"), {purchases ? QStringLiteral("purchase") : QStringLiteral("sale")})
        // Above 0.009 by more than the rounding noise of adding two stored amounts.
        .add(QStringLiteral("(d.item_discount + d.bill_discount) > 0.009 + 1e-9"));
    const QList<Bill> docs = selectBills(repo, q, false);
    // s totals discounts and g gross subtotals, so Average discount is the ratio of the totals.
    // Large bills weigh more in it than they would in an average of each bill's percentage.
    double s = 0, g = 0;
    for (const Bill& d : docs) {
        s += d.discount();
        g += d.subtotal;
    }
    const QList<C<Bill>> cols = {
        {col("Date", ColKind::date), docDate},
        {col("Bill no.", ColKind::text), [](const Bill& d) { return QVariant(d.number); }},
        {col("Party", ColKind::text), [](const Bill& d) { return QVariant(kit::partyName(d.partyName)); }},
        {col("Gross", ColKind::money), [](const Bill& d) { return QVariant(d.subtotal); }, true},
        {col("Item discount", ColKind::money), [](const Bill& d) { return QVariant(d.itemDiscount); }, true},
        {col("Bill discount", ColKind::money), [](const Bill& d) { return QVariant(d.billDiscount); }, true},
        {col("Total discount", ColKind::money), [](const Bill& d) { return QVariant(d.discount()); }, true},
        {col("Discount %", ColKind::pct), [](const Bill& d) { return QVariant(pct(d.discount(), d.subtotal)); }},
        {col("Bill total", ColKind::money), [](const Bill& d) { return QVariant(d.total); }, true},
    };
    const QList<RStat> stats = {
        stat("Bills with discount", double(docs.size()), ColKind::integer),
        purchases ? stat("Discount received", s, ColKind::money, 1) : stat("Discount given", s, ColKind::money, 2),
        stat("Average discount", pct(s, g), ColKind::pct),
    };
    return kit::table<Bill>(docs, cols, stats, {.link = docLink});
}

// Per-bill profit over sales and sale returns, with returns shown and summed as negatives.
ReportData billProfit(Repo& repo, const Business& business, const ReportParams& params)
{
    Q q = commonSelection(business, params);
    q.add(QStringLiteral("d.type IN ('sale', 'sale_return')"));
    if (params.partyId)
        q.add(QStringLiteral("d.party_id = ?"), {*params.partyId});
    const QList<Bill> docs = selectBills(repo, q, false);
    // For example, a sale with taxable 1000 and cost 700 and a return with taxable 200 and cost
    // 140 give a = 800 and c = 560, so gross profit is 240.
    double a = 0, c = 0;
    for (const Bill& d : docs) {
        a += d.sign() * d.taxable;
        c += d.sign() * d.cost;
    }
    // Translated once, outside the column lambda, and captured by value.
    const QString returnBill = tr("Return bill");
    // Margin uses the unsigned profit and taxable, since the sign cancels: a return of 200 with
    // profit 60 shows the same ratio a sale would.
    const QList<C<Bill>> cols = {
        {col("Date", ColKind::date), docDate},
        {col("Bill no.", ColKind::text),
         [returnBill](const Bill& d) {
             return QVariant(d.type == DocType::saleReturn ? d.number + QStringLiteral(" (") + returnBill + QLatin1Char(')')
                                                           : d.number);
         }},
        {col("Party", ColKind::text), [](const Bill& d) { return QVariant(kit::partyName(d.partyName)); }},
        {col("Sales (excl. tax)", ColKind::money), [](const Bill& d) { return QVariant(d.sign() * d.taxable); }, true},
        {col("Cost", ColKind::money, true), [](const Bill& d) { return QVariant(d.sign() * d.cost); }, true},
        {col("Profit", ColKind::money, true), [](const Bill& d) { return QVariant(d.sign() * d.profit()); }, true},
        {col("Margin", ColKind::pct, true), [](const Bill& d) { return QVariant(pct(d.profit(), d.taxable)); }},
    };
    return kit::table<Bill>(docs, cols, profitFigures("Bills", docs.size(), a, c), {.link = docLink});
}

} // namespace

// Maps each report id to its routine. categoryWise, discounts and billProfit already take the
// routine's parameters and are listed directly; the others are wrapped in lambdas that fix the
// sales and view flags.
QList<ReportRoutine> salesReports()
{
    using P = const ReportParams&;
    using B = const Business&;
    return {
        {QStringLiteral("sales_register"), [](Repo& r, B b, P p) { return registerReport(r, b, p, true); }},
        {QStringLiteral("purchase_register"), [](Repo& r, B b, P p) { return registerReport(r, b, p, false); }},
        {QStringLiteral("sales_items"), [](Repo& r, B b, P p) { return itemWise(r, b, p, true, false); }},
        {QStringLiteral("purchase_items"), [](Repo& r, B b, P p) { return itemWise(r, b, p, false, false); }},
        {QStringLiteral("item_profit"), [](Repo& r, B b, P p) { return itemWise(r, b, p, true, true); }},
        {QStringLiteral("sales_party"), [](Repo& r, B b, P p) { return partyWise(r, b, p, true); }},
        {QStringLiteral("purchase_party"), [](Repo& r, B b, P p) { return partyWise(r, b, p, false); }},
        {QStringLiteral("sales_category"), categoryWise},
        {QStringLiteral("discount_report"), discounts},
        {QStringLiteral("bill_profit"), billProfit},
    };
}

} // namespace reports
