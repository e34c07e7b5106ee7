#pragma once

#include "features/reports/report_data.h"

#include <QList>
#include <QString>

#include <functional>

#include "core/money_records.h"

#include <QStringList>

struct Business;
class Repo;

// Runs the business reports of the catalogue over the database. Reports only read; a failing query
// throws DbError to the caller unchanged.
namespace reports {

struct ReportDef;

// Computes one report for the business. Every query a routine runs is limited to business.id.
using ReportFn = std::function<ReportData(Repo& repo, const Business& business, const ReportParams& params)>;

// A report key with the routine that computes it.
struct ReportRoutine {
    QString key;
    ReportFn run;
};

// The report of that key for the business. Record ids among the parameters (party, item, account,
// godown) that do not belong to the business are left out, as if not chosen. A key that no routine
// computes gives an empty result: no columns, rows or figures.
[[nodiscard]] ReportData runReport(Repo& repo, const Business& business, const QString& key,
                                   const ReportParams& params);
// What the report screen's filter chips offer: the item categories, the accounts of the report's kind
// (names only: no balance is summed) and the godowns, each read only when the report filters by it.
struct PickLists {
    QStringList categories;
    QList<Account> accounts;
    QList<Godown> godowns;
};
[[nodiscard]] PickLists readPickLists(Repo& repo, const ReportDef& def, const QString& businessId);
// The tables the report's pick lists are read from (none: the report has no list chips).
[[nodiscard]] QStringList pickListSources(const ReportDef& def);

// Whether a routine computes the key.
[[nodiscard]] bool hasReport(const QString& key);
// The keys the runner computes, in no particular order.
[[nodiscard]] QStringList reportKeys();

// The last result of one report, run again only when the business, the revision counter, the
// language or the parameters changed. Holds the result before profit hiding, so switching that needs
// no query.
class ReportCache {
public:
    explicit ReportCache(QString reportId) : reportId_(std::move(reportId)) {}

    // The business id, revision, language, from, to, party, category, account, godown, item and option,
    // as texts joined with "|".
    [[nodiscard]] static QString cacheKey(const QString& businessId, qint64 revision, const QString& lang,
                                          const ReportParams& params);

    // The result for these values: the kept one when the key is unchanged, else a fresh run (which
    // throws as runReport does; the kept result then stays as it was).
    const ReportData& get(Repo& repo, const Business& business, qint64 revision, const ReportParams& params);
    // How many times get ran the report.
    [[nodiscard]] int runs() const { return runs_; }

private:
    QString reportId_;
    std::optional<QString> key_;
    ReportData data_;
    int runs_ = 0;
};

} // namespace reports
