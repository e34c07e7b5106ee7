// What parties owe and are owed: the outstanding balances spread over age groups, and one party's
// statement. Balances come from the repository's party balance and ledger, so these reports agree with
// the parties tab to the paisa.
#include "features/reports/report_families.h"
#include "features/reports/report_kit.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/i18n.h"
#include "core/party.h"
#include "data/repo.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

namespace reports {

namespace {

using kit::C;
using kit::col;
using kit::n;
using kit::stat;
using kit::str;

QString tr(const char* english) { return i18n::tr(QString::fromUtf8(english)); }

using Ages = std::array<double, 4>; // 0-30, 31-60, 61-90 and over 90 days

struct AgeRow {
    Party party;
    double amount = 0;
    Ages ages{};
};

// The age group of a bill of that many days: a bill dated in the future counts as new.
int ageGroup(qint64 days)
{
    if (days <= 30)
        return 0;
    if (days <= 60)
        return 1;
    return days <= 90 ? 2 : 3;
}

// Spreads a party's balance over the age groups of its open bills. What the bills do not explain (an
// opening balance) is old; what they explain beyond the balance (an advance allocated to no bill) has
// paid the oldest bills first.
Ages spread(double amount, Ages ages)
{
    double excess = ages[0] + ages[1] + ages[2] + ages[3] - amount;
    if (excess < 0) {
        ages[3] -= excess;
        return ages;
    }
    for (int g = 3; g >= 0 && excess > 0; --g) {
        const double taken = std::min(excess, ages[g]);
        ages[g] -= taken;
        excess -= taken;
    }
    return ages;
}

ReportData outstanding(Repo& repo, const Business& business, const ReportParams& params)
{
    const bool payable = params.option == u"payable";
    const QList<Party> parties =
        repo.parties(business.id, PartyQuery{.filter = payable ? QStringLiteral("payable") : QStringLiteral("receivable")});

    const QDate today = QDate::currentDate();
    QHash<QString, Ages> billAges;
    repo.db().each(
        QStringLiteral("SELECT party_id, date, total - paid AS due FROM documents WHERE business_id = ? "
                       "AND deleted_at IS NULL AND status != 'cancelled' AND party_id IS NOT NULL AND type IN ")
            + (payable ? QStringLiteral("('purchase','sale_return')") : QStringLiteral("('sale','purchase_return')"))
            + QStringLiteral(" AND total - paid > 0.009"),
        {business.id}, [&](const Row& r) {
            const QDate day = QDate::fromString(str(r[u"date"]).left(10), Qt::ISODate);
            const qint64 days = day.isValid() ? day.daysTo(today) : 0;
            billAges[str(r[u"party_id"])][ageGroup(days)] += n(r[u"due"]);
        });

    QList<AgeRow> rows;
    rows.reserve(parties.size());
    for (const Party& p : parties) {
        const double amount = std::abs(p.balance);
        rows << AgeRow{p, amount, spread(amount, billAges.value(p.id, Ages{}))};
    }
    std::stable_sort(rows.begin(), rows.end(), [](const AgeRow& a, const AgeRow& b) { return a.amount > b.amount; });

    double total = 0, old = 0;
    for (const AgeRow& r : std::as_const(rows)) {
        total += r.amount;
        old += r.ages[3];
    }
    const auto age = [](int g) { return [g](const AgeRow& r) { return QVariant(r.ages[size_t(g)]); }; };
    const QList<C<AgeRow>> cols = {
        {col("Party", ColKind::text), [](const AgeRow& r) { return QVariant(r.party.name); }},
        {col("Phone", ColKind::text), [](const AgeRow& r) { return QVariant(r.party.phone.value_or(QString())); }},
        {col(payable ? "To pay" : "To collect", ColKind::money), [](const AgeRow& r) { return QVariant(r.amount); }, true},
        {col("0–30 days", ColKind::money), age(0), true},
        {col("31–60 days", ColKind::money), age(1), true},
        {col("61–90 days", ColKind::money), age(2), true},
        {col("90+ days", ColKind::money), age(3), true},
    };
    const QList<RStat> stats{
        stat("Parties", double(rows.size()), ColKind::integer),
        payable ? stat("To pay", total, ColKind::money, -1) : stat("To collect", total, ColKind::money, 1),
        stat("Over 90 days", old, ColKind::money, old > 0.009 ? -1 : 0),
    };
    return kit::table<AgeRow>(
        rows, cols, stats,
        {.link = [](const AgeRow& r) { return std::optional<QString>(QStringLiteral("/parties/") + r.party.id); },
         .note = tr("Ageing is counted from the bill date. Opening balances are shown as 90+ days.")});
}

// A balance with its side: "Dr" when the party owes, "Cr" when it is owed; nothing under half a paisa.
QString drcr(double amount)
{
    if (std::abs(amount) < 0.005)
        return calc::num2(0);
    return calc::num2(std::abs(amount)) + QLatin1Char(' ') + (amount > 0 ? tr("Dr") : tr("Cr"));
}

bool isOpening(const LedgerEntry& e) { return e.label == u"Opening balance"; }

ReportData statement(Repo& repo, const ReportParams& params)
{
    if (!params.partyId)
        return {};
    // The period holds its whole last day, as the party's own ledger reads it.
    const std::optional<QDateTime> from = params.from ? std::optional(params.from->startOfDay()) : std::nullopt;
    const std::optional<QDateTime> to = params.to ? std::optional(params.to->endOfDay()) : std::nullopt;
    const QList<LedgerEntry> entries = repo.partyLedger(*params.partyId, from, to);
    const LedgerSummary figures = ledgerFigures(entries);
    const double debits = figures.debit, credits = figures.credit;
    const double opening = figures.opening;
    const double closing = figures.closing;

    const auto money = [](double v) { return v == 0 ? QVariant() : QVariant(v); };
    const QList<C<LedgerEntry>> cols = {
        {col("Date", ColKind::date),
         [](const LedgerEntry& e) {
             // The opening line of a party without an opening date carries a placeholder year.
             if (isOpening(e) && e.date.date().year() <= 2000)
                 return QVariant(QString());
             return QVariant(calc::ymd(e.date.date()));
         }},
        {col("Particulars", ColKind::text),
         [](const LedgerEntry& e) {
             const QString label = i18n::tr(e.label);
             return QVariant(e.detail && !e.detail->isEmpty() ? label + QStringLiteral(" · ") + *e.detail : label);
         }},
        {col("No.", ColKind::text), [](const LedgerEntry& e) { return QVariant(e.number); }},
        {col("Debit (Dr)", ColKind::money), [money](const LedgerEntry& e) { return money(e.debit); }},
        {col("Credit (Cr)", ColKind::money), [money](const LedgerEntry& e) { return money(e.credit); }},
        {col("Running balance", ColKind::text), [](const LedgerEntry& e) { return QVariant(drcr(e.balance)); }},
    };
    const int closingTone = closing >= 0.009 ? 2 : closing <= -0.009 ? -1 : 0;
    const QList<RStat> stats{
        stat("Opening balance", opening, ColKind::money),
        stat("Debit (billed)", debits, ColKind::money),
        stat("Credit (paid / returned)", credits, ColKind::money),
        stat(closing >= 0 ? "Closing: to collect" : "Closing: to pay", std::abs(closing), ColKind::money, closingTone),
    };
    ReportData out = kit::table<LedgerEntry>(
        entries, cols, stats,
        {.footer = false,
         .link =
             [](const LedgerEntry& e) -> std::optional<QString> {
                 if (!e.id)
                     return std::nullopt;
                 return (e.label.startsWith(u"Payment") ? QStringLiteral("/money/payment/") : QStringLiteral("/doc/"))
                     + *e.id;
             },
         .note = tr("Dr = party owes you. Cr = you owe the party.")});
    out.totals = Cells{tr("Total"), QString(), QString(), calc::round2(debits), calc::round2(credits), drcr(closing)};
    return out;
}

} // namespace

QList<ReportRoutine> partyReports()
{
    return {
        {QStringLiteral("party_outstanding"), outstanding},
        {QStringLiteral("party_statement"),
         [](Repo& r, const Business&, const ReportParams& p) { return statement(r, p); }},
    };
}

} // namespace reports
