// The money-side reports: the day book and the list of all transactions, the cash and bank books,
// money by payment mode, and expenses or other income by category.
#include "features/reports/report_families.h"
#include "features/reports/report_kit.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/constants.h"
#include "core/db.h"
#include "core/doc.h"
#include "core/i18n.h"
#include "core/money_records.h"
#include "data/repo.h"

#include <algorithm>

namespace reports {

namespace {

using kit::C;
using kit::col;
using kit::n;
using kit::opt;
using kit::pct;
using kit::Q;
using kit::stat;
using kit::str;

// Looks up the translation of an English text given as UTF-8 bytes.
QString tr(const char* english) { return i18n::tr(QString::fromUtf8(english)); }

// A null mode gives an empty label without asking constants::modeLabel about it.
QString modeText(const QVariant& mode) { return mode.isNull() ? QString() : constants::modeLabel(mode.toString()); }

// One entry of the day book.
struct Tx {
    QString date{}; // "yyyy-MM-dd"
    QString type{};
    QString number{};
    QString details{};
    // Set only for bills; payments and expenses leave it empty.
    std::optional<double> bill{};
    // Exactly one of in and out is set for a payment or an expense, neither for a bill.
    std::optional<double> in{};
    std::optional<double> out{};
    std::optional<QString> link{};
};

// The shared filter: live rows of this business whose given date column falls in the report range.
Q businessRows(const Business& business, const ReportParams& params, const QString& dateColumn)
{
    Q q(QStringLiteral("business_id = ?"), {business.id});
    q.add(QStringLiteral("deleted_at IS NULL")).range(dateColumn, params);
    return q;
}

// oldestFirst gives the day book, oldest first with every source and the option ignored;
// otherwise, as the list of all transactions, the option narrows the sources and the newest come
// first.
ReportData dayBook(Repo& repo, const Business& business, const ReportParams& params, bool oldestFirst)
{
    // The day book always lists everything; only the list of all transactions has options.
    const QString option = oldestFirst ? QStringLiteral("all") : params.option.value_or(QStringLiteral("all"));
    const bool all = option == u"all";
    // Whether bills are included also decides whether the net sales and net purchases stats
    // appear.
    const bool bills = all || option == u"bills";
    // Bills, payments and expenses come from one statement that sorts them together: a year of a busy
    // shop is over a hundred thousand entries, and SQLite sorts them faster than building and sorting
    // them here. Each part selects its source (0 bill, 1 payment, 2 expense), the row's route, the kind
    // (type, direction or the income flag), two detail texts and the amount.
    QStringList parts;
    QVariantList args;
    // Each call appends one SELECT and its arguments together, so the placeholders of the joined
    // statement line up with args in order. live drops cancelled bills; payments and expenses have
    // no such filter.
    const auto part = [&](const char* select, const char* table, bool live) {
        Q q(QStringLiteral("business_id = ?"), {business.id});
        q.add(QStringLiteral("deleted_at IS NULL"));
        if (live)
            q.add(QStringLiteral("status != 'cancelled'"));
        q.range(QStringLiteral("date"), params);
        // Every part yields the same columns in the same order, as UNION ALL needs: the caller's
        // select list, then date, created_at and number.
        parts << QStringLiteral("SELECT ") + QLatin1StringView(select) + QStringLiteral(", date, created_at, number FROM ")
                + QLatin1StringView(table) + QStringLiteral(" WHERE ") + q.where();
        args << q.args();
    };
    // Bills: kind is the bill type, a the party name, b unused.
    if (bills)
        part("0 AS src, '/doc/' || id AS link, type AS kind, party_name AS a, NULL AS b, total AS amount", "documents", true);
    // Payments: kind is the direction, a the party, b the mode.
    if (all || option == u"payments")
        part("1 AS src, '/money/payment/' || id AS link, direction AS kind, party_name AS a, mode AS b, amount", "payments", false);
    // Expenses: kind is the is_income flag, a the category, b the party.
    if (all || option == u"expenses")
        part("2 AS src, '/money/expense/' || id AS link, is_income AS kind, category AS a, party_name AS b, amount", "expenses", false);

    // The entries go straight into cells: building them twice over a year of entries shows.
    ReportData data;
    data.columns = {col("Date", ColKind::date),          col("Type", ColKind::text),
                    col("No.", ColKind::text),           col("Party / details", ColKind::text),
                    col("Bill amount", ColKind::money), col("Money in", ColKind::money),
                    col("Money out", ColKind::money)};
    // One link per row, in row order, handed over as data.links.
    QList<std::optional<QString>> links;
    double netSales = 0, netPurchases = 0, in = 0, out = 0;
    // An option that matches no source selects no part; then no query runs and the report has no
    // rows.
    if (!parts.isEmpty()) {
        const QString dir = oldestFirst ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        // The fixed labels are translated once before the loop, not per entry.
        const QString payIn = tr("Payment in"), payOut = tr("Payment out");
        const QString income = tr("Other income"), expense = tr("Expense");
        const QString cashSale = kit::partyName(std::nullopt);
        const QString dot = QStringLiteral(" · ");
        // Labels are looked up once per type or mode, not once per entry.
        QHash<QString, QString> typeLabels, modeLabels;
        // Ordered by date, then by creation time in the same direction, so entries on one day keep
        // the order they were made in, or its reverse.
        repo.db().each(
            QStringLiteral("SELECT src, link, kind, a, b, amount, date, number FROM (") + parts.join(QStringLiteral(" UNION ALL "))
                + QStringLiteral(") ORDER BY date") + dir
                + QStringLiteral(", created_at") + dir,
            args, [&](const Row& row) {
                // By position, in the order of the outer SELECT: this runs once per entry of the year.
                const auto& c = row.columns();
                // at(i) reads the i-th value of the outer SELECT: 0 src, 1 link, 2 kind, 3 a, 4 b,
                // 5 amount, 6 date, 7 number.
                const auto at = [&c](int i) -> const QVariant& { return c[size_t(i)].second; };
                const int src = at(0).toInt();
                const QString kind = str(at(2));
                const double amount = n(at(5));
                const QString link = str(at(1));
                // Only the first ten characters of the date, its yyyy-MM-dd part, are kept.
                Tx tx{.date = str(at(6)).left(10), .number = str(at(7))};
                if (src == 0) {
                    // Labels are cached per kind; insert returns an iterator to the new entry, so
                    // label is valid either way.
                    auto label = typeLabels.constFind(kind);
                    if (label == typeLabels.constEnd())
                        label = typeLabels.insert(kind, kit::kindLabel(kind));
                    // Returns subtract: a sale of 1000 and a sale return of 200 give net sales of
                    // 800. Other bill types add a row but change neither figure.
                    if (kind == u"sale")
                        netSales += amount;
                    else if (kind == u"sale_return")
                        netSales -= amount;
                    else if (kind == u"purchase")
                        netPurchases += amount;
                    else if (kind == u"purchase_return")
                        netPurchases -= amount;
                    const QString party = str(at(3));
                    tx.type = *label;
                    // A bill without a party shows kit::partyName's label for no party.
                    tx.details = party.isEmpty() ? cashSale : party;
                    tx.bill = amount;
                    tx.link = link;
                } else if (src == 1) {
                    // Any direction other than "in" counts as money out.
                    const bool incoming = kind == u"in";
                    const QVariant& modeValue = at(4);
                    const QString mode = str(modeValue);
                    auto label = modeLabels.constFind(mode);
                    if (label == modeLabels.constEnd())
                        label = modeLabels.insert(mode, modeText(modeValue));
                    const QString party = str(at(3));
                    tx.type = incoming ? payIn : payOut;
                    // A payment from party X by mode M reads "X · M"; without a party only the
                    // mode label is shown.
                    tx.details = party.isEmpty() ? *label : QString(party + dot + *label);
                    (incoming ? tx.in : tx.out) = amount;
                    tx.link = link;
                } else {
                    // is_income is read as a number: only 1 counts as income, anything else as an
                    // expense.
                    const bool isIncome = n(at(2)) == 1;
                    const QString category = str(at(3)), party = str(at(4));
                    tx.type = isIncome ? income : expense;
                    // The dot joins category and party only when both are present; otherwise the
                    // one that is present, or nothing, is shown.
                    tx.details = category.isEmpty() || party.isEmpty() ? QString(category + party) : QString(category + dot + party);
                    (isIncome ? tx.in : tx.out) = amount;
                    tx.link = link;
                }
                in += tx.in.value_or(0);
                out += tx.out.value_or(0);
                // Bill amounts never enter Money in or Money out; only payments and expenses
                // change the cash totals and the two money columns.
                data.rows << Cells{tx.date, tx.type, tx.number, tx.details, opt(tx.bill), opt(tx.in), opt(tx.out)};
                links << std::move(tx.link);
            });
    }
    // Entries counts the rows, so it is zero when no part ran.
    QList<RStat> stats{stat("Entries", double(data.rows.size()), ColKind::integer)};
    if (bills)
        stats << stat("Net sales", netSales, ColKind::money) << stat("Net purchases", netPurchases, ColKind::money);
    // Net cash flow: 5000 in and 3200 out give 1800, toned by kit::profitTone.
    stats << stat("Money in", in, ColKind::money, 1) << stat("Money out", out, ColKind::money, -1)
          << stat("Net cash flow", in - out, ColKind::money, kit::profitTone(in - out));
    // The flags mark which columns get a total: only Money in and Money out.
    data.totals = kit::totalsRow(data.columns, {false, false, false, false, false, true, true}, data.rows);
    data.links = std::move(links);
    data.stats = std::move(stats);
    return data;
}

// One line of a cash or bank book.
struct Line {
    QString date;
    QString account;
    QString particulars;
    QString note;
    std::optional<double> in{};
    std::optional<double> out{};
    // The accounts' balance after this line, rounded to two decimals.
    double balance = 0;
    std::optional<QString> link{};
};

// Only payments, expenses and income have a page to open; other kinds, or a row without ref_id,
// get no link.
std::optional<QString> txnLink(const QString& kind, const QVariant& refId)
{
    if (refId.isNull())
        return std::nullopt;
    if (kind == u"payment_in" || kind == u"payment_out")
        return QStringLiteral("/money/payment/") + refId.toString();
    if (kind == u"expense" || kind == u"income")
        return QStringLiteral("/money/expense/") + refId.toString();
    return std::nullopt;
}

// cash keeps the accounts of kind "cash"; otherwise every other kind is kept. A chosen accountId
// narrows the book further to that one account.
ReportData accountBook(Repo& repo, const Business& business, const ReportParams& params, bool cash)
{
    QList<Account> accounts = repo.accounts(business.id);
    accounts.removeIf([&](const Account& a) {
        return (a.kind == u"cash") != cash || (params.accountId && a.id != *params.accountId);
    });
    // No matching account: the report is only a note, with no rows or stats.
    if (accounts.isEmpty()) {
        ReportData empty;
        empty.note = cash ? tr("No cash account yet.") : tr("No bank, UPI or wallet account yet. Add one in Money.");
        return empty;
    }
    // One placeholder per account id, so the IN list and ids match in count and order.
    QStringList marks;
    QVariantList ids;
    double opening = 0;
    for (const Account& a : std::as_const(accounts)) {
        marks << QStringLiteral("?");
        ids << a.id;
        // The opening balances of all selected accounts add up, so the book covers them as one.
        opening += a.openingBalance;
    }
    const QString inList = QStringLiteral("account_id IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    Db& db = repo.db();
    // With a start date, every live movement before it joins the opening; without one the book
    // starts from the accounts' opening balances. Example: openings of 1000 and earlier movements
    // of -300 give 700.
    if (params.from)
        opening += db.sum(QStringLiteral("SELECT SUM(amount) FROM account_txns WHERE ") + inList
                              + QStringLiteral(" AND deleted_at IS NULL AND date < ?"),
                          ids + QVariantList{calc::ymd(*params.from)});

    // The first line is the opening row with no in or out amount, dated the start date or left
    // blank.
    QList<Line> lines{Line{params.from ? calc::ymd(*params.from) : QString(), {}, tr("Opening balance"), {}, {}, {},
                           calc::round2(opening)}};
    // running starts from the rounded opening and is rounded after each movement, so each balance
    // is the previous one plus its amount to two decimals.
    double running = lines.first().balance, in = 0, out = 0;
    Q q(QStringLiteral("t.") + inList, ids);
    q.add(QStringLiteral("t.deleted_at IS NULL")).range(QStringLiteral("t.date"), params);
    QHash<QString, QString> kindLabels;
    db.each(QStringLiteral("SELECT t.date, t.amount, t.kind, t.ref_id, t.note, a.name AS acc FROM account_txns t "
                           "JOIN accounts a ON a.id = t.account_id WHERE ")
                + q.where() + QStringLiteral(" ORDER BY t.date, t.created_at"),
            q.args(), [&](const Row& r) {
                const double amount = n(r[u"amount"]);
                const QString kind = str(r[u"kind"]);
                auto label = kindLabels.constFind(kind);
                if (label == kindLabels.constEnd())
                    label = kindLabels.insert(kind, kind.isEmpty() ? QString() : kit::kindLabel(kind));
                running = calc::round2(running + amount);
                Line line{str(r[u"date"]).left(10), str(r[u"acc"]), *label, str(r[u"note"]), {}, {}, running,
                          txnLink(kind, r[u"ref_id"])};
                // Amounts are signed: positive is money in, negative is money out shown as its
                // size. Example: -250 sets out to 250 and lowers the balance by 250. Zero counts
                // as in.
                if (amount >= 0) {
                    line.in = amount;
                    in += amount;
                } else {
                    line.out = -amount;
                    out -= amount;
                }
                lines << std::move(line);
            });

    QList<C<Line>> cols{{col("Date", ColKind::date), [](const Line& l) { return QVariant(l.date); }}};
    // The Account column appears only when the book covers two or more accounts.
    if (accounts.size() >= 2)
        cols << C<Line>{col("Account", ColKind::text), [](const Line& l) { return QVariant(l.account); }};
    cols << C<Line>{col("Particulars", ColKind::text), [](const Line& l) { return QVariant(l.particulars); }}
         << C<Line>{col("Note", ColKind::text), [](const Line& l) { return QVariant(l.note); }}
         << C<Line>{col("Money in", ColKind::money), [](const Line& l) { return opt(l.in); }, true}
         << C<Line>{col("Money out", ColKind::money), [](const Line& l) { return opt(l.out); }, true}
         << C<Line>{col("Running balance", ColKind::money), [](const Line& l) { return QVariant(l.balance); }};
    // The closing balance is the last line's, which is the rounded opening when no movement falls
    // in the range.
    const double closing = lines.last().balance;
    // The opening stat uses the unrounded sum, while the first line shows it rounded.
    const QList<RStat> stats{
        stat("Opening balance", opening, ColKind::money),
        stat("Money in", in, ColKind::money, 1),
        stat("Money out", out, ColKind::money, -1),
        stat("Closing balance", closing, ColKind::money, closing >= 0 ? 0 : -1),
    };
    return kit::table<Line>(lines, cols, stats, {.link = [](const Line& l) { return l.link; }});
}

// Per payment mode: number and amount received (in) and paid (out).
struct ModeRow {
    QVariant mode;
    double nin = 0, ain = 0, nout = 0, aout = 0;
};

ReportData paymentModes(Repo& repo, const Business& business, const ReportParams& params)
{
    const Q q = businessRows(business, params, QStringLiteral("date"));
    QList<ModeRow> rows;
    double received = 0, paid = 0;
    // SUM over a comparison counts the matching rows; TOTAL gives 0 instead of NULL when a mode
    // has no payments in one direction.
    repo.db().each(QStringLiteral("SELECT mode, SUM(direction = 'in') AS nin, "
                                  "TOTAL(CASE WHEN direction = 'in' THEN amount END) AS ain, "
                                  "SUM(direction = 'out') AS nout, "
                                  "TOTAL(CASE WHEN direction = 'out' THEN amount END) AS aout "
                                  "FROM payments WHERE ")
                       + q.where() + QStringLiteral(" GROUP BY mode ORDER BY ain DESC"),
                   q.args(), [&](const Row& r) {
                       // A null mode stays a null QVariant, so modeText shows an empty label for
                       // it.
                       rows << ModeRow{r[u"mode"], n(r[u"nin"]), n(r[u"ain"]), n(r[u"nout"]), n(r[u"aout"])};
                       received += rows.last().ain;
                       paid += rows.last().aout;
                   });
    // Share is each mode's received amount as part of all money received; the lambda captures the
    // finished total by value.
    const QList<C<ModeRow>> cols = {
        {col("Mode", ColKind::text), [](const ModeRow& m) { return QVariant(modeText(m.mode)); }},
        {col("Receipts", ColKind::integer), [](const ModeRow& m) { return QVariant(m.nin); }, true},
        {col("Received", ColKind::money), [](const ModeRow& m) { return QVariant(m.ain); }, true},
        {col("Share", ColKind::pct), [received](const ModeRow& m) { return QVariant(pct(m.ain, received)); }},
        {col("Payments", ColKind::integer), [](const ModeRow& m) { return QVariant(m.nout); }, true},
        {col("Paid", ColKind::money), [](const ModeRow& m) { return QVariant(m.aout); }, true},
        {col("Net", ColKind::money), [](const ModeRow& m) { return QVariant(m.ain - m.aout); }, true},
    };
    const QList<RStat> stats{
        stat("Received", received, ColKind::money, 1),
        stat("Paid", paid, ColKind::money, -1),
        stat("Net", received - paid, ColKind::money, kit::profitTone(received - paid)),
    };
    return kit::table<ModeRow>(
        rows, cols, stats,
        {.note = tr("Money received and paid against parties. Expenses are in the cash and bank books.")});
}

struct CategoryRow {
    QString category;
    double n = 0, amount = 0, tax = 0;
};

ReportData expenseCategory(Repo& repo, const Business& business, const ReportParams& params)
{
    // The option "income" lists other income; any other option, or none, lists expenses.
    const bool income = params.option == u"income";
    Q q = businessRows(business, params, QStringLiteral("date"));
    q.add(QStringLiteral("is_income = ?"), {income ? 1 : 0});
    QList<CategoryRow> rows;
    double totalAmount = 0, totalTax = 0;
    // Null and empty categories both group under 'Other', which is then translated like any
    // category name; the biggest amount comes first.
    repo.db().each(QStringLiteral("SELECT COALESCE(NULLIF(category, ''), 'Other') AS cat, COUNT(*) AS n, "
                                  "TOTAL(amount) AS amt, TOTAL(tax_amount) AS tax FROM expenses WHERE ")
                       + q.where() + QStringLiteral(" GROUP BY cat ORDER BY amt DESC"),
                   q.args(), [&](const Row& r) {
                       rows << CategoryRow{i18n::tr(str(r[u"cat"])), n(r[u"n"]), n(r[u"amt"]), n(r[u"tax"])};
                       totalAmount += rows.last().amount;
                       totalTax += rows.last().tax;
                   });
    QList<C<CategoryRow>> cols = {
        {col("Category", ColKind::text), [](const CategoryRow& c) { return QVariant(c.category); }},
        {col("Entries", ColKind::integer), [](const CategoryRow& c) { return QVariant(c.n); }, true},
    };
    // The GST column and stat appear only for a GST business.
    if (business.isGst())
        cols << C<CategoryRow>{col("GST", ColKind::money), [](const CategoryRow& c) { return QVariant(c.tax); }, true};
    cols << C<CategoryRow>{col("Amount", ColKind::money), [](const CategoryRow& c) { return QVariant(c.amount); }, true}
         << C<CategoryRow>{col("Share", ColKind::pct),
                           [totalAmount](const CategoryRow& c) { return QVariant(pct(c.amount, totalAmount)); }};
    QList<RStat> stats{income ? stat("Total other income", totalAmount, ColKind::money, 1)
                              : stat("Total expenses", totalAmount, ColKind::money, -1)};
    if (business.isGst())
        stats << stat("GST paid", totalTax, ColKind::money);
    // Rows are sorted by amount descending, so the first is the biggest; with no rows this stat is
    // left out.
    if (!rows.isEmpty())
        stats << RStat{tr("Biggest") + QStringLiteral(": ") + rows.first().category, rows.first().amount, ColKind::money};
    return kit::table<CategoryRow>(rows, cols, stats);
}

} // namespace

// Maps report keys to routines; the day book and all transactions share dayBook, and the cash and
// bank books share accountBook.
QList<ReportRoutine> bookReports()
{
    using P = const ReportParams&;
    using B = const Business&;
    return {
        {QStringLiteral("day_book"), [](Repo& r, B b, P p) { return dayBook(r, b, p, true); }},
        {QStringLiteral("all_transactions"), [](Repo& r, B b, P p) { return dayBook(r, b, p, false); }},
        {QStringLiteral("cash_book"), [](Repo& r, B b, P p) { return accountBook(r, b, p, true); }},
        {QStringLiteral("bank_book"), [](Repo& r, B b, P p) { return accountBook(r, b, p, false); }},
        {QStringLiteral("payment_modes"), paymentModes},
        {QStringLiteral("expense_category"), expenseCategory},
    };
}

} // namespace reports
