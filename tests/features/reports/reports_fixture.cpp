/*
 * Gives report tests a shop whose data can be written two ways. post() goes through the
 * repository, so totals, stock and costs come from posting. bill(), expense() and txn() insert raw
 * rows straight into the database, so each figure is exactly what the test states. run() hands the
 * repository and a freshly read business to reports::runReport, using the may() period unless told
 * otherwise. The free helpers then read a result by column label: columnOf() turns a label into an
 * index or throws, and cell(), total(), figure() and rowOf() pick values out of rows, totals,
 * stats and first cells.
 */
#include "reports_fixture.h"

#include "features/reports/report_queries.h"

#include "core/business.h"
#include "core/models.h"

#include <stdexcept>

ReportsShop::ReportsShop()
{
    // Bills here add up from their lines alone.
    JsonMap settings;
    settings.insert(QStringLiteral("round_off"), false);
    // The setting is stored in the constructor, before any test can call post(), so every bill
    // posted through this shop is built with round-off off.
    repo.updateSettings(bizId, settings);
}

// Reads the business again on each call rather than keeping a copy, so settings changed through
// repo show in the next run(). The lookup is dereferenced unchecked, so the shop's business must
// exist.
Business ReportsShop::business() { return *repo.business(bizId); }

QString ReportsShop::post(DocType type, const QDate& day, const std::optional<QString>& partyId,
                          const QList<DocLine>& lines, double billDiscount)
{
    // The time of day is fixed, so only `day` decides which report period a posted bill falls in.
    Doc doc = repo.newDoc(bizId, type, QDateTime(day, QTime(10, 0)));
    if (partyId) {
        doc.partyId = partyId;
        // The name is copied from the stored party, so partyId must name an existing party. With
        // no party the bill is left as a walk-in with no party fields set.
        doc.partyName = repo.party(*partyId)->name;
    }
    doc.lines = lines;
    doc.billDiscount = billDiscount;
    // Returns the id saveDoc gives, which tests compare against report links or pass to deleteDoc.
    return repo.saveDoc(doc);
}

QString ReportsShop::bill(const Bill& b)
{
    // Every column comes straight from the struct, so subtotal, tax, total, paid and cost need not
    // agree with each other. Absent optionals go in through models::nullable, and the business id
    // falls back to the shop's own.
    Row row{{QStringLiteral("business_id"), b.businessId.value_or(bizId)},
            {QStringLiteral("type"), b.type},
            {QStringLiteral("number"), b.number},
            {QStringLiteral("seq"), b.seq},
            {QStringLiteral("date"), b.date},
            {QStringLiteral("due_date"), models::nullable(b.dueDate)},
            {QStringLiteral("party_id"), models::nullable(b.partyId)},
            {QStringLiteral("party_name"), models::nullable(b.partyName)},
            {QStringLiteral("subtotal"), b.subtotal},
            {QStringLiteral("item_discount"), b.itemDiscount},
            {QStringLiteral("bill_discount"), b.billDiscount},
            {QStringLiteral("taxable"), b.taxable},
            {QStringLiteral("tax_total"), b.tax},
            {QStringLiteral("total"), b.total},
            {QStringLiteral("paid"), b.paid},
            {QStringLiteral("cost_total"), b.cost},
            {QStringLiteral("status"), b.status}};
    // Only the presence of a deletion time matters here; the tests expect every report to leave
    // such a row out.
    if (b.deleted)
        row.set(QStringLiteral("deleted_at"), QStringLiteral("2025-05-20T10:00:00"));
    return db->insert(QStringLiteral("documents"), row);
}

QString ReportsShop::expense(const Expense& e)
{
    // income is stored as 1 or 0. Number defaults to one fixed value, so two expenses inserted
    // with defaults share a number.
    return db->insert(QStringLiteral("expenses"), {{QStringLiteral("business_id"), bizId},
                                                  {QStringLiteral("number"), e.number},
                                                  {QStringLiteral("date"), e.date},
                                                  {QStringLiteral("category"), models::nullable(e.category)},
                                                  {QStringLiteral("party_name"), models::nullable(e.partyName)},
                                                  {QStringLiteral("amount"), e.amount},
                                                  {QStringLiteral("tax_amount"), e.tax},
                                                  {QStringLiteral("is_income"), e.income ? 1 : 0}});
}

QString ReportsShop::txn(const QString& accountId, const QString& date, double amount, const QString& kind,
                         const std::optional<QString>& refId, const QString& createdAt)
{
    Row row{{QStringLiteral("business_id"), bizId}, {QStringLiteral("account_id"), accountId},
            {QStringLiteral("date"), date},         {QStringLiteral("amount"), amount},
            {QStringLiteral("kind"), kind},         {QStringLiteral("ref_id"), models::nullable(refId)}};
    // An empty createdAt leaves the column out of the insert entirely; a non-empty one sets it
    // explicitly.
    if (!createdAt.isEmpty())
        row.set(QStringLiteral("created_at"), createdAt);
    return db->insert(QStringLiteral("account_txns"), row);
}

QString ReportsShop::cashAccount()
{
    // Returns the first account whose kind is cash. It throws when there is none, so a test stops
    // at once instead of writing rows against an empty id.
    for (const Account& a : repo.accounts(bizId))
        if (a.kind == u"cash")
            return a.id;
    throw std::runtime_error("no cash account");
}

reports::ReportData ReportsShop::run(const QString& key, reports::ReportParams params)
{
    // Because business() is re-read here, settings saved through repo take effect. A test that
    // needs other business fields calls runReport itself with an edited copy.
    return reports::runReport(repo, business(), key, params);
}

reports::ReportParams ReportsShop::may()
{
    // Both ends are given as dates. The default date in Bill and Expense falls inside this range,
    // so rows written with defaults are reported.
    return reports::ReportParams{.from = QDate(2025, 5, 1), .to = QDate(2025, 5, 31)};
}

QStringList labels(const reports::ReportData& data)
{
    QStringList out;
    for (const reports::RCol& c : data.columns)
        out << c.label;
    return out;
}

namespace {

int columnOf(const reports::ReportData& data, const QString& label)
{
    // labels() is rebuilt on each lookup. A missing label throws with its text, so a renamed
    // column shows up as a clear test error rather than a wrong cell.
    const int i = int(labels(data).indexOf(label));
    if (i < 0)
        throw std::runtime_error("no column " + label.toStdString());
    return i;
}

} // namespace

QVariant cell(const reports::ReportData& data, int row, const QString& label)
{
    // Both at() calls need valid indexes, so the row index must be below rows.size().
    return data.rows.at(row).at(columnOf(data, label));
}

QVariant total(const reports::ReportData& data, const QString& label)
{
    // totals is optional, and value() throws std::bad_optional_access when the report has no
    // totals row.
    return data.totals.value().at(columnOf(data, label));
}

std::optional<double> figure(const reports::ReportData& data, const QString& label)
{
    // Returns the first stat with that label. nullopt means the figure is not in the result at
    // all, which tests use to check that a figure is absent.
    for (const reports::RStat& s : data.stats)
        if (s.label == label)
            return s.value;
    return std::nullopt;
}

int rowOf(const reports::ReportData& data, const QString& first)
{
    // Compares the first cell as text, so rows are found by item, party or category name. value(0)
    // gives an empty QVariant for an empty row, which matches only an empty string.
    for (int i = 0; i < data.rows.size(); ++i)
        if (data.rows[i].value(0).toString() == first)
            return i;
    return -1;
}
