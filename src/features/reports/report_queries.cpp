/*
 * Runs a report by key through a table of routines gathered once from every report family, after
 * dropping record ids among the parameters that the business does not own. ReportCache sits in
 * front of runReport and runs it again only when its composed key changes. The file also reads the
 * pick lists for a report's filter chips, and it defines the shared kit helpers that the family
 * routines use: the totals row, number reading, percentages, party names and kind labels.
 */
#include "features/reports/report_queries.h"

#include "features/reports/report_defs.h"
#include "features/reports/report_families.h"
#include "features/reports/report_kit.h"

#include "core/business.h"
#include "core/constants.h"
#include "core/db.h"
#include "core/i18n.h"
#include "core/models.h"
#include "data/repo.h"

#include <QHash>

#include <cmath>

namespace reports {

namespace kit {

// Every row must have a cell for each column, because cells are read by column index. For example,
// a summed column holding 12.5, 7.25 and a text gives 19.75, since cells that are not numbers
// count as 0.
std::optional<Cells> totalsRow(const QList<RCol>& columns, const QList<bool>& summed, const QList<Cells>& rows)
{
    // Returning nothing here means the table shows no totals row.
    if (rows.isEmpty() || !summed.contains(true))
        return std::nullopt;
    // Columns that are not summed keep a null cell, so they show empty.
    Cells totals(columns.size());
    // The loop starts at 1 because column 0 holds the "Total" label, which would overwrite any sum
    // there.
    for (qsizetype c = 1; c < columns.size(); ++c) {
        if (!summed[c])
            continue;
        double sum = 0;
        for (const Cells& row : rows) {
            const QVariant& cell = row[c];
            if (models::isNumber(cell))
                sum += cell.toDouble();
        }
        totals[c] = calc::round2(sum);
    }
    if (!columns.isEmpty())
        totals[0] = i18n::tr(QStringLiteral("Total"));
    return totals;
}

double n(const QVariant& value) { return models::isNumber(value) ? value.toDouble() : 0.0; }

double pct(double part, double whole) { return SalesProfit::percentOf(part, whole); }

QString partyName(const std::optional<QString>& name)
{
    return name && !name->isEmpty() ? *name : i18n::tr(QStringLiteral("Cash sale"));
}

// The fixed table of stock and transaction kinds is searched first and then the document type
// codes. A code found in both gets the table's label.
QString kindLabel(const QString& code)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("opening"), QStringLiteral("Opening stock")},
        {QStringLiteral("adjust"), QStringLiteral("Adjustment")},
        {QStringLiteral("transfer"), QStringLiteral("Transfer")},
        {QStringLiteral("assembly"), QStringLiteral("Assembly")},
        {QStringLiteral("payment_in"), QStringLiteral("Payment in")},
        {QStringLiteral("payment_out"), QStringLiteral("Payment out")},
        {QStringLiteral("expense"), QStringLiteral("Expense")},
        {QStringLiteral("income"), QStringLiteral("Other income")},
        {QStringLiteral("cheque_clear"), QStringLiteral("Cheque cleared")},
    };
    if (const auto it = labels.constFind(code); it != labels.constEnd())
        return i18n::tr(*it);
    for (const DocType type : DocType::values())
        if (type.code() == code)
            return i18n::tr(type.shortLabel());
    return code;
}

} // namespace kit

namespace {

// Built on the first call and then shared. QHash::insert replaces an earlier entry, so if two
// families use the same key, the one later in the list wins.
const QHash<QString, ReportFn>& routines()
{
    static const QHash<QString, ReportFn> all = [] {
        QHash<QString, ReportFn> out;
        // One line per report family.
        for (const QList<ReportRoutine>& family :
             {salesReports(), bookReports(), partyReports(), statementReports(), auditReports(), stockReports()})
            for (const ReportRoutine& routine : family)
                out.insert(routine.key, routine.run);
        return out;
    }();
    return all;
}

// The id when a live or deleted row of the table with that id belongs to the business.
std::optional<QString> owned(Db& db, const char* table, const std::optional<QString>& id, const QString& businessId)
{
    if (!id)
        return std::nullopt;
    const QVariant found = db.scalar(QStringLiteral("SELECT 1 FROM ") + QLatin1StringView(table)
                                         + QStringLiteral(" WHERE id = ? AND business_id = ?"),
                                     {*id, businessId});
    return found.isNull() ? std::nullopt : id;
}

} // namespace

// A key that is not in the table gives a default ReportData. The routine gets a checked copy of
// the parameters, never the caller's own.
ReportData runReport(Repo& repo, const Business& business, const QString& key, const ReportParams& params)
{
    const auto& all = routines();
    const auto it = all.constFind(key);
    if (it == all.constEnd())
        return {};
    // An id from an address or an old choice may name another shop's record.
    ReportParams own = params;
    Db& db = repo.db();
    own.partyId = owned(db, "parties", params.partyId, business.id);
    own.itemId = owned(db, "items", params.itemId, business.id);
    own.accountId = owned(db, "accounts", params.accountId, business.id);
    own.godownId = owned(db, "godowns", params.godownId, business.id);
    return (*it)(repo, business, own);
}

bool hasReport(const QString& key) { return routines().contains(key); }

QStringList reportKeys() { return routines().keys(); }

// An absent value becomes an empty field, so an absent id and an empty id give the same key. For
// example, business "b1", revision 3, "en" and only party "p7" give "b1|3|en|||p7|||||".
QString ReportCache::cacheKey(const QString& businessId, qint64 revision, const QString& lang,
                              const ReportParams& params)
{
    const auto day = [](const std::optional<QDate>& d) { return d ? calc::ymd(*d) : QString(); };
    const auto text = [](const std::optional<QString>& t) { return t.value_or(QString()); };
    return QStringList{businessId,       QString::number(revision), lang,
                       day(params.from), day(params.to),            text(params.partyId),
                       text(params.category), text(params.accountId), text(params.godownId),
                       text(params.itemId),   text(params.option)}
        .join(QLatin1Char('|'));
}

// key_ starts empty, so the first call always runs the report.
const ReportData& ReportCache::get(Repo& repo, const Business& business, qint64 revision, const ReportParams& params)
{
    const QString key = cacheKey(business.id, revision, i18n::currentLang(), params);
    if (key_ != key) {
        // The result goes into a local first, so a throwing run leaves data_ and key_ as they
        // were.
        ReportData fresh = runReport(repo, business, reportId_, params);
        ++runs_;
        data_ = std::move(fresh);
        key_ = key;
    }
    return data_;
}

// Only the filters the report declares cost a read. The party and item filters add nothing here.
PickLists readPickLists(Repo& repo, const ReportDef& def, const QString& businessId)
{
    PickLists out;
    if (def.filters.contains(RF::category))
        out.categories = repo.itemCategories(businessId);
    if (def.filters.contains(RF::account)) {
        // Only "cash" selects cash accounts. "bank" or an absent kind selects every account that
        // is not cash.
        const bool cash = def.accountKind == u"cash";
        // Deleted accounts are left out, and the default account comes first.
        repo.db().each(QStringLiteral("SELECT * FROM accounts WHERE business_id = ? AND deleted_at IS NULL "
                                      "ORDER BY is_default DESC, kind, name"),
                       {businessId}, [&](const Row& row) {
                           Account a = Account::fromRow(row);
                           if ((a.kind == u"cash") == cash)
                               out.accounts << a;
                       });
    }
    if (def.filters.contains(RF::godown))
        out.godowns = repo.godowns(businessId);
    return out;
}

// Lists the tables in the same order as readPickLists reads them. A category filter depends on
// both the categories table and the items table.
QStringList pickListSources(const ReportDef& def)
{
    QStringList out;
    if (def.filters.contains(RF::category))
        out << QStringLiteral("item_categories") << QStringLiteral("items");
    if (def.filters.contains(RF::account))
        out << QStringLiteral("accounts");
    if (def.filters.contains(RF::godown))
        out << QStringLiteral("godowns");
    return out;
}

} // namespace reports
