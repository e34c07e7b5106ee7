/*
 * Tests how Repo computes party balances, ledgers, ledger pages and summaries, party lists and
 * party saves and deletes. Each test builds a fixtures::Shop, or the LedgerShop below, which
 * provides repo, db, bizId and a changes counter. Parties are saved through repo, while documents,
 * payments and loyalty rows are written straight into their tables with the fixtures helpers or
 * db. The test then reads them back through Repo. Ledger tests read one window four ways and
 * require them to agree: whole lines from partyLedger, newest-first pages from partyLedgerPage,
 * figures from partyLedgerSummary, and figures from ledgerFigures over the lines. expectPagesMatch
 * and figuresOf recompute the expected figures from the lines themselves.
 */
#include "support/fixtures.h"

#include "core/calc.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using fixtures::DocRow;
using fixtures::PaymentRow;

// Midnight on the given day, the time the ledger gives to a date-only row, so expected line dates
// can be built from plain dates.
QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Keeps list order, so a case checks the ordering as well as which parties came back.
QStringList names(const QList<Party>& parties)
{
    QStringList out;
    for (const Party& p : parties)
        out << p.name;
    return out;
}

// The running balance after each line, so a case can check the whole chain in one comparison.
QList<double> balances(const QList<LedgerEntry>& lines)
{
    QList<double> out;
    for (const LedgerEntry& l : lines)
        out << l.balance;
    return out;
}

// A customer with opening balance 500 on 1 Jan 2024, a sale of 1000 (10 Jan), a sales return of 200
// (15 Jan) and a payment in of 300 (20 Jan).
struct LedgerShop : fixtures::Shop {
    // The opening balance goes through saveParty, while the three movements are inserted as raw
    // rows. The expected balance is 500 + 1000 − 200 − 300 = 1000.
    LedgerShop()
    {
        partyId = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Chandra"), .openingBalance = 500,
                                       .openingDate = QStringLiteral("2024-01-01")});
        saleId = fixtures::insertDoc(*db, bizId, DocRow{.date = "2024-01-10", .partyId = partyId, .number = "INV-1", .total = 1000});
        fixtures::insertDoc(*db, bizId, DocRow{.type = "sale_return", .date = "2024-01-15", .partyId = partyId,
                                               .number = "CN-1", .total = 200});
        fixtures::insertPayment(*db, bizId, PaymentRow{.date = "2024-01-20", .partyId = partyId, .number = "RCPT-1",
                                                       .amount = 300, .mode = "upi", .reference = "1234"});
    }
    // Id returned by saveParty; every read in the tests is keyed on it.
    QString partyId;
    // Kept so the ledger line of the sale can be matched to its document id.
    QString saleId;
};

// The running balances trace 500 opening, +1000 sale → 1500, −200 return → 1300, −300 payment →
// 1000. The last one must equal the balance that party() reports.
TEST(Parties, BalanceAndLedgerRunTogether)
{
    LedgerShop s;
    const auto p = s.repo.party(s.partyId);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->balance, 1000);

    const QList<LedgerEntry> lines = s.repo.partyLedger(s.partyId);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(balances(lines), (QList<double>{500, 1500, 1300, 1000}));
    EXPECT_EQ(lines[0].label, QStringLiteral("Opening balance"));
    EXPECT_EQ(lines[0].date, at(2024, 1, 1));
    // The opening line is not a stored row, so it carries no id.
    EXPECT_FALSE(lines[0].id);
    EXPECT_EQ(lines[1].label, QStringLiteral("Sales Invoice"));
    EXPECT_EQ(lines[1].number, QStringLiteral("INV-1"));
    EXPECT_EQ(lines[1].id, s.saleId);
    EXPECT_EQ(lines[1].debit, 1000);
    EXPECT_EQ(lines[2].credit, 200);
    EXPECT_EQ(lines[3].label, QStringLiteral("Payment received"));
    EXPECT_EQ(lines[3].credit, 300);
    // The mode "upi" is shown as "UPI", followed by a middle dot and the reference.
    EXPECT_EQ(lines[3].detail, QStringLiteral("UPI · 1234"));
    EXPECT_EQ(lines.back().balance, p->balance);

    // The list reads the same balance as the single read.
    for (const Party& x : s.repo.parties(s.bizId)) {
        if (x.id == s.partyId) {
            EXPECT_EQ(x.balance, 1000);
        }
    }
}

// Each row added here must be left out of the balance, the ledger, the loyalty total and the
// listed balance, so every figure stays as LedgerShop left it.
TEST(Parties, CancelledDeletedAndNonLedgerDocumentsCountNowhere)
{
    LedgerShop s;
    // A cancelled document; its 70 must not count.
    fixtures::insertDoc(*s.db, s.bizId, DocRow{.date = "2024-01-11", .partyId = s.partyId, .total = 70, .status = "cancelled"});
    // The id is kept so the row can be soft-deleted; its 80 must not count.
    const QString gone = fixtures::insertDoc(*s.db, s.bizId, DocRow{.date = "2024-01-11", .partyId = s.partyId, .total = 80});
    s.db->softDelete("documents", gone);
    // These document types never move a ledger, even when they are live and dated inside it.
    for (const char* type : {"quotation", "sale_order", "challan", "proforma", "purchase_order"})
        fixtures::insertDoc(*s.db, s.bizId, DocRow{.type = type, .date = "2024-01-12", .partyId = s.partyId, .total = 90});
    // A payment of 40 that is soft-deleted right after, so it must drop out.
    const QString deletedPayment =
        fixtures::insertPayment(*s.db, s.bizId, PaymentRow{.date = "2024-01-21", .partyId = s.partyId, .amount = 40});
    s.db->softDelete("payments", deletedPayment);
    // Loyalty points add up only over live rows: 12.5 stays, and the deleted 99 is dropped.
    s.db->insert("loyalty_txns", {{"business_id", s.bizId}, {"party_id", s.partyId}, {"date", "2024-01-10"}, {"points", 12.5}});
    const QString deletedPoints =
        s.db->insert("loyalty_txns", {{"business_id", s.bizId}, {"party_id", s.partyId}, {"date", "2024-01-10"}, {"points", 99}});
    s.db->softDelete("loyalty_txns", deletedPoints);

    // Still the 1000 of LedgerShop.
    EXPECT_EQ(s.repo.party(s.partyId)->balance, 1000);
    EXPECT_EQ(s.repo.party(s.partyId)->loyaltyPoints, 12.5);
    // Still the four lines of LedgerShop; none of the rows above adds one.
    EXPECT_EQ(s.repo.partyLedger(s.partyId).size(), 4);
    // The search path of the list must apply the same exclusions.
    const QList<Party> listed = s.repo.parties(s.bizId, {.search = "Chandra"});
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].balance, 1000);
    EXPECT_EQ(listed[0].loyaltyPoints, 12.5);
}

// On the supplier side, purchases are credits, purchase returns and outgoing payments are debits,
// and a negative opening sits on the credit side.
TEST(Parties, SupplierSideAndNegativeOpening)
{
    fixtures::Shop s;
    // No opening date is given, so the opening line is dated 1 Jan 2000.
    const QString id = s.repo.saveParty(Party{.businessId = s.bizId, .name = "Dev", .type = "supplier",
                                              .openingBalance = -250});
    fixtures::insertDoc(*s.db, s.bizId, DocRow{.type = "purchase", .date = "2024-02-01", .partyId = id, .total = 1000});
    fixtures::insertDoc(*s.db, s.bizId, DocRow{.type = "purchase_return", .date = "2024-02-02", .partyId = id, .total = 100});
    fixtures::insertPayment(*s.db, s.bizId, PaymentRow{.direction = "out", .date = "2024-02-03", .partyId = id, .amount = 400});

    // −250 − 1000 + 100 + 400 = −750.
    EXPECT_EQ(s.repo.party(id)->balance, -750);
    const QList<LedgerEntry> lines = s.repo.partyLedger(id);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].date, at(2000, 1, 1));
    EXPECT_EQ(lines[0].debit, 0);
    // A negative opening of −250 appears as a credit of 250, not as a negative debit.
    EXPECT_EQ(lines[0].credit, 250);
    EXPECT_EQ(lines[1].credit, 1000);
    EXPECT_EQ(lines[2].debit, 100);
    EXPECT_EQ(lines[3].label, QStringLiteral("Payment paid"));
    EXPECT_EQ(lines[3].debit, 400);
    // With no mode stored, the detail reads "Cash".
    EXPECT_EQ(lines[3].detail, QStringLiteral("Cash")); // no mode, no reference
    EXPECT_EQ(balances(lines), (QList<double>{-250, -1250, -1150, -750}));
    // A balance of −750 is counted as 750 payable, as a positive figure.
    EXPECT_EQ(s.repo.totalPayable(s.bizId), 750);
}

// Shows how a from/to window shapes the ledger. A window with a start opens with a carried
// "Opening balance" line holding everything before the start. The party's real opening entry stays
// a line on its own date.
TEST(Parties, LedgerWindows)
{
    LedgerShop s;
    struct Case {
        const char* name;
        std::optional<QDateTime> from, to;
        QStringList labels;
        QList<double> balances;
        // The debit of the first line. For a carried positive balance it equals that balance.
        double firstDebit;
    };
    // Traces: from 12 Jan carries 500 + 1000 = 1500. From 1 Dec 2023 carries 0, and the opening of
    // 500 follows on 1 Jan. With no start, the opening entry itself heads the ledger with debit
    // 500. A window after every entry holds only the carried 1000.
    const std::vector<Case> cases = {
        {"from after the opening date carries the balance", at(2024, 1, 12), {},
         {"Opening balance", "Sales Return / Credit Note", "Payment received"}, {1500, 1300, 1000}, 1500},
        // The period opens at what came before it (nothing); the opening entry is a line on its own date.
        {"from before the opening line", at(2023, 12, 1), at(2024, 1, 16),
         {"Opening balance", "Opening balance", "Sales Invoice", "Sales Return / Credit Note"}, {0, 500, 1500, 1300}, 0},
        {"only to", {}, at(2024, 1, 15),
         {"Opening balance", "Sales Invoice", "Sales Return / Credit Note"}, {500, 1500, 1300}, 500},
        {"from and to on one day", at(2024, 1, 15), at(2024, 1, 15),
         {"Opening balance", "Sales Return / Credit Note"}, {1500, 1300}, 1500},
        {"window after everything", at(2024, 3, 1), at(2024, 3, 31), {"Opening balance"}, {1000}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<LedgerEntry> lines = s.repo.partyLedger(s.partyId, c.from, c.to);
        QStringList labels;
        for (const LedgerEntry& l : lines)
            labels << l.label;
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(balances(lines), c.balances);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0].debit, c.firstDebit);
        // A carried line is dated at the window's start. The check is made only where the start
        // falls after the opening date.
        if (c.from && *c.from > at(2024, 1, 1)) {
            EXPECT_EQ(lines[0].date, *c.from);
        }
    }

    // A carried negative balance is a credit.
    fixtures::insertPayment(*s.db, s.bizId, PaymentRow{.date = "2024-01-25", .partyId = s.partyId, .amount = 1600});
    const QList<LedgerEntry> lines = s.repo.partyLedger(s.partyId, at(2024, 2, 1), {});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].credit, 600);
    EXPECT_EQ(lines[0].debit, 0);
    EXPECT_EQ(lines[0].balance, -600);

    // An unknown party gives an empty ledger rather than a lone opening line.
    EXPECT_TRUE(s.repo.partyLedger(QStringLiteral("unknown")).isEmpty());
    s.repo.deleteParty(s.partyId);
    // After deleteParty the ledger still reads in full: the four lines of LedgerShop plus the
    // payment of 1600.
    EXPECT_EQ(s.repo.partyLedger(s.partyId).size(), 5);
}

// The paged read gives the lines of the whole read, newest first, and figures that add up from them.
static void expectPagesMatch(Repo& repo, const QString& partyId, const std::optional<QDateTime>& from,
                      const std::optional<QDateTime>& to)
{
    // The whole ledger is the reference; the summary read here is also passed to half of the paged
    // rounds below.
    const QList<LedgerEntry> whole = repo.partyLedger(partyId, from, to);
    const LedgerSummary figures = repo.partyLedgerSummary(partyId, from, to);
    // Page sizes 1, 2 and 3 force many pages and 50 fits everything in one. The last two rounds
    // pass the summary already read, so the page read is checked both with and without it.
    for (const auto& [size, known] : std::vector<std::pair<int, const LedgerSummary*>>{
             {1, nullptr}, {2, nullptr}, {3, nullptr}, {50, nullptr}, {2, &figures}, {3, &figures}}) {
        SCOPED_TRACE(testing::Message() << size << (known ? " with the figures" : ""));
        QList<LedgerEntry> paged;
        // Stops on the first short page. When the count divides exactly by the size, one extra
        // empty page is read, and that one ends the loop.
        for (int offset = 0;; offset += size) {
            const QList<LedgerEntry> page = repo.partyLedgerPage(partyId, from, to, offset, size, known);
            paged += page;
            if (page.size() < size)
                break;
        }
        // Pages come newest first, so reversing them must give the whole read's order line for
        // line.
        std::reverse(paged.begin(), paged.end());
        ASSERT_EQ(paged.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(paged[i].date, whole[i].date);
            EXPECT_EQ(paged[i].label, whole[i].label);
            EXPECT_EQ(paged[i].number, whole[i].number);
            EXPECT_EQ(paged[i].debit, whole[i].debit);
            EXPECT_EQ(paged[i].credit, whole[i].credit);
            EXPECT_EQ(paged[i].id, whole[i].id);
            EXPECT_EQ(paged[i].detail, whole[i].detail);
            EXPECT_EQ(paged[i].balance, whole[i].balance);
        }
    }

    const LedgerSummary sum = repo.partyLedgerSummary(partyId, from, to);
    // The count covers every line, including a leading opening line.
    EXPECT_EQ(sum.count, whole.size());
    // The first line opens the period when it is an opening line; every other line moves the balance.
    double opening = 0, debit = 0, credit = 0;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const LedgerEntry& l = whole[i];
        // Only a first line with this label is the period's opening; an opening entry further down
        // is a movement.
        if (i == 0 && l.label == u"Opening balance") {
            opening = l.balance;
        } else {
            debit += l.debit;
            credit += l.credit;
        }
    }
    EXPECT_EQ(sum.opening, opening);
    // The figures are shown to the paisa: summed, then rounded once.
    EXPECT_EQ(sum.debit, calc::round2(debit));
    EXPECT_EQ(sum.credit, calc::round2(credit));
    // An empty ledger closes at 0.
    EXPECT_EQ(sum.closing, whole.isEmpty() ? 0 : whole.back().balance);
}

// Runs the paged/summary agreement check over several windows, including ones whose entries share
// a day.
TEST(Parties, PagedLedgerAgreesWithTheWholeLedger)
{
    LedgerShop s;
    // Same-day entries: a document and a payment on the day of the sale, the payment after it.
    fixtures::insertPayment(*s.db, s.bizId, PaymentRow{.date = "2024-01-10", .partyId = s.partyId, .amount = 50});
    // A document with a time of day, on the same day as date-only rows.
    fixtures::insertDoc(*s.db, s.bizId, DocRow{.type = "purchase_return", .date = "2024-01-10T15:30:00",
                                               .partyId = s.partyId, .total = 20});
    const std::vector<std::pair<std::optional<QDateTime>, std::optional<QDateTime>>> windows = {
        {{}, {}},
        {at(2024, 1, 12), {}},
        {at(2023, 12, 1), at(2024, 1, 16)},
        {{}, at(2024, 1, 15)},
        {at(2024, 1, 15), QDateTime(QDate(2024, 1, 15), QTime(23, 59, 59, 999))},
        {at(2024, 3, 1), at(2024, 3, 31)},
        {at(2024, 1, 10), at(2024, 1, 10)},
    };
    for (const auto& [from, to] : windows) {
        SCOPED_TRACE(QString((from ? from->toString(Qt::ISODate) : QStringLiteral("-")) + QStringLiteral(" .. ") +
                             (to ? to->toString(Qt::ISODate) : QStringLiteral("-")))
                         .toStdString());
        expectPagesMatch(s.repo, s.partyId, from, to);
    }
    // An opening date after the first entries still heads the ledger; a negative carried balance.
    fixtures::insertPayment(*s.db, s.bizId, PaymentRow{.date = "2024-01-25", .partyId = s.partyId, .amount = 1600});
    // Moving the opening date to 18 Jan puts it after the first entries. Saving it again through
    // saveParty updates the stored party.
    Party p = *s.repo.party(s.partyId);
    p.openingDate = QStringLiteral("2024-01-18");
    s.repo.saveParty(p);
    expectPagesMatch(s.repo, s.partyId, {}, {});
    // After the 1600 payment the balance before February is negative, so the carried line is a
    // credit.
    expectPagesMatch(s.repo, s.partyId, at(2024, 2, 1), {});
    expectPagesMatch(s.repo, s.partyId, at(2024, 1, 12), at(2024, 1, 19));

    // An unknown party yields an empty page and a count of 0.
    EXPECT_TRUE(s.repo.partyLedgerPage(QStringLiteral("unknown"), {}, {}, 0, 50).isEmpty());
    EXPECT_EQ(s.repo.partyLedgerSummary(QStringLiteral("unknown")).count, 0);
}

// Checks the order of entries within one day and that paging never splits or reorders them.
TEST(Parties, PagedLedgerKeepsTheOrderOfOneBusyDay)
{
    LedgerShop s;
    // Six entries on 16 Jan written alternately, most within the same millisecond: documents come
    // before payments on a day, each in the order they were written; amounts with paise.
    for (int i = 0; i < 3; ++i) {
        // Payments go in, out, in with amounts 10.1, 11.1 and 12.1. Documents are sale, sale,
        // sale_return with totals 100.35, 200.7 and 301.05, so the sums need rounding to the
        // paisa.
        fixtures::insertPayment(*s.db, s.bizId, PaymentRow{.direction = i == 1 ? "out" : "in", .date = "2024-01-16",
                                                           .partyId = s.partyId, .number = QStringLiteral("P%1").arg(i),
                                                           .amount = 10.1 + i});
        fixtures::insertDoc(*s.db, s.bizId, DocRow{.type = i == 2 ? "sale_return" : "sale", .date = "2024-01-16",
                                                   .partyId = s.partyId, .number = QStringLiteral("D%1").arg(i),
                                                   .total = 100.35 * (i + 1)});
    }
    const QStringList order = [&] {
        QStringList out;
        for (const LedgerEntry& l : s.repo.partyLedger(s.partyId, at(2024, 1, 16), at(2024, 1, 16)))
            out << l.number;
        return out;
    }();
    // The carried line has no number and comes first, as the empty string. The three documents
    // follow, then the three payments, although the rows were written alternately.
    EXPECT_EQ(order, (QStringList{"", "D0", "D1", "D2", "P0", "P1", "P2"}));

    const std::vector<std::pair<std::optional<QDateTime>, std::optional<QDateTime>>> windows = {
        {{}, {}},
        {at(2024, 1, 16), at(2024, 1, 16)},
        {at(2024, 1, 16), {}},
        {{}, at(2024, 1, 16)},
        {at(2024, 1, 17), {}},
        {{}, at(2023, 12, 31)}, // before the opening line: only lines without it
    };
    for (const auto& [from, to] : windows) {
        SCOPED_TRACE(QString((from ? from->toString(Qt::ISODate) : QStringLiteral("-")) + QStringLiteral(" .. ") +
                             (to ? to->toString(Qt::ISODate) : QStringLiteral("-")))
                         .toStdString());
        expectPagesMatch(s.repo, s.partyId, from, to);
    }
}

// A statement period: from the start of its first day to the end of its last.
std::pair<std::optional<QDateTime>, std::optional<QDateTime>> days(const QDate& from, const QDate& to)
{
    return {from.startOfDay(), to.endOfDay()};
}

// The figures of a statement worked out from its lines, as the statement does.
struct Figures {
    // Start at zero, so an empty ledger gives all zeros.
    double opening = 0, debit = 0, credit = 0, closing = 0;
};
// The first line opens the period when it is an opening line; an opening entry further down is one
// of the period's movements.
Figures figuresOf(const QList<LedgerEntry>& lines)
{
    Figures f;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LedgerEntry& l = lines[i];
        if (i == 0 && l.label == u"Opening balance") {
            f.opening = l.balance;
        } else {
            f.debit += l.debit;
            f.credit += l.credit;
        }
    }
    // With no lines the closing is 0; otherwise it is the last running balance.
    f.closing = lines.isEmpty() ? 0 : lines.back().balance;
    return f;
}

// An entry dated before the opening date belongs to its own period, and the opening entry is a
// movement of the period it falls in.
TEST(Parties, OlderEntriesThanTheOpeningDateStayInTheirPeriods)
{
    // Opening balance 500 set on 10 Dec, a bill of 1,000 back-dated to November, a payment of 200 in December.
    fixtures::Shop s;
    const QString id = s.repo.saveParty(Party{.businessId = s.bizId, .name = QStringLiteral("Esha"), .openingBalance = 500,
                                              .openingDate = QStringLiteral("2024-12-10")});
    fixtures::insertDoc(*s.db, s.bizId, DocRow{.date = "2024-11-15", .partyId = id, .number = "INV-11", .total = 1000});
    fixtures::insertPayment(*s.db, s.bizId, PaymentRow{.date = "2024-12-20", .partyId = id, .amount = 200});

    struct Case {
        const char* name;
        std::optional<QDateTime> from, to;
        QStringList labels;
        QList<double> balances;
        double opening, debit, credit, closing;
    };
    const auto [dec1, dec31] = days(QDate(2024, 12, 1), QDate(2024, 12, 31));
    const auto [nov1, nov30] = days(QDate(2024, 11, 1), QDate(2024, 11, 30));
    // December carries the November bill of 1000, then the opening entry of 500 on 10 Dec → 1500,
    // then the payment → 1300. The opening entry is counted in the debits, 500. Up to November
    // there is no start and the opening entry lies after the end, so no opening line appears at
    // all. Over the whole history the opening entry is not the first line, so its 500 joins the
    // debits: 1000 + 500 = 1500.
    const std::vector<Case> cases = {
        // December opens where November closed, and the opening balance is listed on its day.
        {"December", dec1, dec31, {"Opening balance", "Opening balance", "Payment received"}, {1000, 1500, 1300},
         1000, 500, 200, 1300},
        {"from the opening day", QDate(2024, 12, 10).startOfDay(), dec31,
         {"Opening balance", "Opening balance", "Payment received"}, {1000, 1500, 1300}, 1000, 500, 200, 1300},
        {"after the opening day", QDate(2024, 12, 11).startOfDay(), dec31, {"Opening balance", "Payment received"},
         {1500, 1300}, 1500, 0, 200, 1300},
        // A balance set in December counts nowhere in November.
        {"November", nov1, nov30, {"Opening balance", "Sales Invoice"}, {0, 1000}, 0, 1000, 0, 1000},
        {"up to November", {}, nov30, {"Sales Invoice"}, {1000}, 0, 1000, 0, 1000},
        {"whole history", {}, {}, {"Sales Invoice", "Opening balance", "Payment received"}, {1000, 1500, 1300}, 0, 1500, 200, 1300},
        {"November to December", nov1, dec31, {"Opening balance", "Sales Invoice", "Opening balance", "Payment received"},
         {0, 1000, 1500, 1300}, 0, 1500, 200, 1300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<LedgerEntry> lines = s.repo.partyLedger(id, c.from, c.to);
        QStringList labels;
        for (const LedgerEntry& l : lines)
            labels << l.label;
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(balances(lines), c.balances);
        const LedgerSummary sum = s.repo.partyLedgerSummary(id, c.from, c.to);
        EXPECT_EQ(sum.opening, c.opening);
        EXPECT_EQ(sum.debit, c.debit);
        EXPECT_EQ(sum.credit, c.credit);
        EXPECT_EQ(sum.closing, c.closing);
        // Each window is also checked for paging and summing.
        expectPagesMatch(s.repo, id, c.from, c.to);
    }
    // The carried line of December is dated its first day; the opening entry the day the balance was set.
    const QList<LedgerEntry> december = s.repo.partyLedger(id, dec1, dec31);
    // The carried line takes the window's start, and the opening entry keeps the day the balance
    // was set.
    EXPECT_EQ(december[0].date, *dec1);
    EXPECT_EQ(december[1].date, QDate(2024, 12, 10).startOfDay());
}

// Each month's summary must open at the previous month's closing, and the chain holds across the
// month that holds the opening date.
TEST(Parties, StatementsChainAcrossTheOpeningBalanceDate)
{
    // A sale of 500 in August; the opening balance of 1,000 was set on 10 September; a payment of 300
    // in October.
    fixtures::Shop s;
    const QString id = s.repo.saveParty(Party{.businessId = s.bizId, .name = QStringLiteral("Farah"), .openingBalance = 1000,
                                              .openingDate = QStringLiteral("2024-09-10")});
    fixtures::insertDoc(*s.db, s.bizId, DocRow{.date = "2024-08-05", .partyId = id, .number = "INV-8", .total = 500});
    fixtures::insertPayment(*s.db, s.bizId, PaymentRow{.date = "2024-10-15", .partyId = id, .amount = 300});
    struct Case {
        const char* name;
        QDate from, to;
        QStringList labels;
        double opening, debit, credit, closing;
    };
    // July has nothing before it, so every figure is 0. In September the 500 from August is
    // carried and the opening entry adds a debit of 1000: 500 + 1000 = 1500. October then credits
    // 300: 1500 − 300 = 1200.
    const std::vector<Case> months = {
        {"July", {2024, 7, 1}, {2024, 7, 31}, {"Opening balance"}, 0, 0, 0, 0},
        {"August", {2024, 8, 1}, {2024, 8, 31}, {"Opening balance", "Sales Invoice"}, 0, 500, 0, 500},
        {"September", {2024, 9, 1}, {2024, 9, 30}, {"Opening balance", "Opening balance"}, 500, 1000, 0, 1500},
        {"October", {2024, 10, 1}, {2024, 10, 31}, {"Opening balance", "Payment received"}, 1500, 0, 300, 1200},
    };
    // The previous month's closing. It starts at 0 because nothing precedes July.
    double closed = 0;
    for (const Case& c : months) {
        SCOPED_TRACE(c.name);
        const auto [from, to] = days(c.from, c.to);
        const QList<LedgerEntry> lines = s.repo.partyLedger(id, from, to);
        QStringList labels;
        for (const LedgerEntry& l : lines)
            labels << l.label;
        EXPECT_EQ(labels, c.labels);
        const LedgerSummary sum = s.repo.partyLedgerSummary(id, from, to);
        EXPECT_EQ(sum.opening, c.opening);
        EXPECT_EQ(sum.debit, c.debit);
        EXPECT_EQ(sum.credit, c.credit);
        EXPECT_EQ(sum.closing, c.closing);
        EXPECT_EQ(sum.opening, closed);
        closed = sum.closing;
        // ledgerFigures works the same figures out from the lines, and they must match the stored
        // summary.
        const LedgerSummary shown = ledgerFigures(lines);
        EXPECT_EQ(shown.opening, c.opening);
        EXPECT_EQ(shown.debit, c.debit);
        EXPECT_EQ(shown.closing, c.closing);
        expectPagesMatch(s.repo, id, from, to);
    }
}

// Random histories (every document type, cancelled and deleted entries, opening balances set before,
// among and after the entries) read over random periods, a third of them ending just before, on or
// just after the opening date: each period adds up, its lines run from its opening to its closing,
// and the period after it opens where it closed, on either side of the opening date, even when
// nothing comes before the opening entry.
// A statement that starts before the opening date, with nothing dated before it, opens where the
// statement before it closed (nothing), not at the opening entry: that is a line on its own date.
TEST(Parties, AStatementStartingBeforeTheOpeningDateOpensAtWhatCameBefore)
{
    fixtures::Shop s;
    // The opening of 6174.72 is set on 13 Apr, with nothing dated before it.
    const QString id = s.repo.saveParty(Party{.businessId = s.bizId, .name = QStringLiteral("Gauri"),
                                              .openingBalance = 6174.72, .openingDate = QStringLiteral("2025-04-13")});
    fixtures::insertDoc(*s.db, s.bizId, DocRow{.date = "2025-05-02", .partyId = id, .number = "INV-5", .total = 1000});

    const auto [aprilFrom, aprilTo] = days(QDate(2025, 4, 1), QDate(2025, 4, 7));
    // 1–7 April holds nothing before or inside it, so it closes at 0.
    EXPECT_EQ(s.repo.partyLedgerSummary(id, aprilFrom, aprilTo).closing, 0);

    // The next period starts the day after and must open at that 0. The opening entry is not used
    // as the period's opening.
    const auto [from, to] = days(QDate(2025, 4, 8), QDate(2025, 6, 12));
    const QList<LedgerEntry> lines = s.repo.partyLedger(id, from, to);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].label, QStringLiteral("Opening balance"));
    EXPECT_EQ(lines[0].date, *from);
    // The carried line is dated at the window's start and holds 0.
    EXPECT_EQ(lines[0].balance, 0);
    EXPECT_EQ(lines[1].label, QStringLiteral("Opening balance"));
    EXPECT_EQ(lines[1].date, QDate(2025, 4, 13).startOfDay());
    EXPECT_EQ(lines[1].debit, 6174.72);
    EXPECT_EQ(lines[1].balance, 6174.72);
    // 6174.72 + 1000 = 7174.72.
    EXPECT_EQ(lines[2].balance, 7174.72);
    // The stored summary and the one worked out from the lines must give the same four figures.
    for (const LedgerSummary& sum : {s.repo.partyLedgerSummary(id, from, to), ledgerFigures(lines)}) {
        EXPECT_EQ(sum.opening, 0);
        EXPECT_EQ(sum.debit, 7174.72);
        EXPECT_EQ(sum.credit, 0);
        EXPECT_EQ(sum.closing, 7174.72);
    }
    // Expected true for this window with a start; every next-period read of the random test below
    // expects the same.
    EXPECT_TRUE(s.repo.partyLedgerSummary(id, from, to).carried);
    expectPagesMatch(s.repo, id, from, to);
    // With no start the opening entry still heads the whole history.
    EXPECT_EQ(s.repo.partyLedgerSummary(id, {}, to).opening, 6174.72);
}

TEST(Parties, EveryPeriodAddsUpAndTheNextOpensWhereItClosed)
{
    // A fixed seed makes every run build the same histories and periods.
    std::mt19937 rng(20241214);
    // Both bounds are inclusive.
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const char* const types[] = {"sale",     "sale_return",     "quotation", "proforma",      "sale_order",
                                        "delivery_challan", "purchase", "purchase_return", "purchase_order"};
    const QDate first(2024, 1, 1);
    // One day in six gets a time of day, hh:30:00 with a two-digit hour, so date-only and timed
    // rows mix.
    const auto dayText = [&](int day) {
        QString text = calc::ymd(first.addDays(day));
        if (pick(0, 5) == 0)
            text += QStringLiteral("T%1:30:00").arg(pick(0, 23), 2, 10, QLatin1Char('0'));
        return text;
    };

    fixtures::Shop s;
    int periods = 0;
    // Counts periods by where the opening date falls: [0] before the start, [1] inside, [2] after
    // the end.
    int sides[3] = {0, 0, 0};
    // 60 histories of 12 periods each, which the count at the end requires to be 720.
    for (int h = 0; h < 60; ++h) {
        // Four parties in five get a nonzero opening between −500.00 and 500.00, with paise.
        Party party{.businessId = s.bizId, .name = QStringLiteral("History %1").arg(h),
                    .openingBalance = pick(0, 4) ? pick(-50000, 50000) / 100.0 : 0};
        // Five in six get an opening date within the year. The rest have none, and openingDay then
        // takes 1 Jan 2000, the date the ledger gives an undated opening.
        if (pick(0, 5))
            party.openingDate = calc::ymd(first.addDays(pick(0, 365)));
        const QString id = s.repo.saveParty(party);
        // Qt::ISODate parses the yyyy-MM-dd text written just above.
        const QDate openingDay = party.openingDate ? QDate::fromString(*party.openingDate, Qt::ISODate) : QDate(2000, 1, 1);
        // Up to 30 entries per history. Two in three are documents, with every type, one in eight
        // cancelled and one in ten soft-deleted.
        for (int i = pick(0, 30); i > 0; --i) {
            if (pick(0, 2)) {
                const QString doc = fixtures::insertDoc(
                    *s.db, s.bizId,
                    DocRow{.type = QString::fromLatin1(types[pick(0, 8)]), .date = dayText(pick(0, 365)), .partyId = id,
                           .number = QStringLiteral("D%1").arg(i), .total = pick(1, 200000) / 100.0,
                           .status = pick(0, 7) ? QStringLiteral("open") : QStringLiteral("cancelled")});
                if (pick(0, 9) == 0)
                    s.db->softDelete(QStringLiteral("documents"), doc);
            } else {
                const QString payment = fixtures::insertPayment(
                    *s.db, s.bizId,
                    PaymentRow{.direction = pick(0, 2) ? QStringLiteral("in") : QStringLiteral("out"),
                               .date = dayText(pick(0, 365)), .partyId = id, .number = QStringLiteral("P%1").arg(i),
                               .amount = pick(1, 100000) / 100.0});
                if (pick(0, 9) == 0)
                    s.db->softDelete(QStringLiteral("payments"), payment);
            }
        }
        SCOPED_TRACE(testing::Message() << "history " << h);
        // Half a paisa tolerates floating-point drift between the two computations.
        EXPECT_NEAR(figuresOf(s.repo.partyLedger(id)).closing, s.repo.party(id)->balance, 0.005);

        for (int k = 0; k < 12; ++k, ++periods) {
            // Starts run from 30 days before the year to past its end, and periods last up to 121
            // days.
            QDate start = first.addDays(pick(-30, 380));
            QDate end = start.addDays(pick(0, 120));
            // For k = 1, 4, 7 and 10, the period ends between two days before and one day after
            // the opening date, which fills the middle and edge cases counted in sides.
            if (k % 3 == 1) {
                end = openingDay.addDays(pick(-2, 1));
                start = end.addDays(-pick(0, 60));
            }
            auto [from, to] = days(start, end);
            // For one history in three, the first period has no start, so the ledger runs from the
            // beginning.
            if (k == 0 && h % 3 == 0)
                from.reset();
            SCOPED_TRACE(testing::Message() << (from ? calc::ymd(start) : QStringLiteral("-")).toStdString() << " .. "
                                            << calc::ymd(end).toStdString());

            const QList<LedgerEntry> lines = s.repo.partyLedger(id, from, to);
            const Figures f = figuresOf(lines);
            // Each period must add up: opening + debits − credits = closing.
            EXPECT_NEAR(f.opening + f.debit - f.credit, f.closing, 0.005);
            // Each line moves the running balance by exactly its own debit minus credit.
            for (qsizetype i = 1; i < lines.size(); ++i)
                EXPECT_NEAR(lines[i].balance, lines[i - 1].balance + lines[i].debit - lines[i].credit, 0.005) << i;
            // Any period with a start opens with a carried line, even when nothing comes before
            // it.
            if (from) {
                ASSERT_FALSE(lines.isEmpty());
                EXPECT_EQ(lines.front().label, QStringLiteral("Opening balance"));
            }
            const LedgerSummary sum = s.repo.partyLedgerSummary(id, from, to);
            EXPECT_NEAR(sum.opening, f.opening, 0.005);
            EXPECT_NEAR(sum.debit, f.debit, 0.005);
            EXPECT_NEAR(sum.credit, f.credit, 0.005);
            EXPECT_NEAR(sum.closing, f.closing, 0.005);
            const LedgerSummary shown = ledgerFigures(lines);
            EXPECT_NEAR(shown.opening, f.opening, 0.005);
            EXPECT_NEAR(shown.debit, f.debit, 0.005);
            EXPECT_NEAR(shown.credit, f.credit, 0.005);
            EXPECT_NEAR(shown.closing, f.closing, 0.005);
            // Paging is checked on every fourth period to keep the run short.
            if (k % 4 == 0)
                expectPagesMatch(s.repo, id, from, to);

            // The next period begins the day after this one ends; it must be marked carried and
            // open at this closing.
            const QDate nextEnd = end.addDays(1 + pick(0, 120));
            const auto [nextFrom, nextTo] = days(end.addDays(1), nextEnd);
            const LedgerSummary next = s.repo.partyLedgerSummary(id, nextFrom, nextTo);
            EXPECT_TRUE(next.carried);
            EXPECT_NEAR(next.opening, sum.closing, 0.005);
            // Sides are counted only for parties with an opening date and periods with a start.
            if (party.openingDate && from)
                ++sides[openingDay < start ? 0 : openingDay <= end ? 1 : 2];
        }
    }
    // 60 × 12.
    EXPECT_EQ(periods, 720);
    // Periods after, around and before the opening date all came up.
    for (int side : sides)
        EXPECT_GT(side, 60);
}

// Covers type filters, text search, balance filters and totals on the party list. The shop's own
// two parties appear alongside the ones saved here.
TEST(Parties, ListFiltersAndSearch)
{
    fixtures::Shop s;
    // An opening of 0.005 is half a paisa; it sits at the edge of the receivable filter.
    const QString both = s.repo.saveParty(Party{.businessId = s.bizId, .name = "charu traders", .type = "both",
                                                .gstin = QString("27AAPFU0939F1ZV"), .openingBalance = 0.005});
    const QString owed = s.repo.saveParty(Party{.businessId = s.bizId, .name = "Zed 100% Pure", .type = "supplier",
                                                .openingBalance = -20});
    s.repo.saveParty(Party{.businessId = s.bizId, .name = "Ekta_1", .phone = QString("7000000000"), .openingBalance = 50});
    // A deleted party must drop out of every list and total, despite its 1000.
    const QString gone = s.repo.saveParty(Party{.businessId = s.bizId, .name = "Gone", .openingBalance = 1000});
    s.repo.deleteParty(gone);
    const QString other = s.repo.createBusiness(Business{.name = "Other"});
    // A party of another business; its phone must not surface in this business's searches.
    s.repo.saveParty(Party{.businessId = other, .name = "Elsewhere", .phone = QString("9800000000")});

    struct Case {
        const char* name;
        PartyQuery query;
        QStringList expected;
    };
    // Names sort without regard to case. A type of "both" is listed as a customer and as a
    // supplier. An unknown type or a blank search leaves the list unfiltered. A typed % or _ must
    // match itself, so "a_" finds only "Ekta_1" and not names where "a" is followed by any
    // character. The receivable filter leaves out the 0.005 balance.
    const std::vector<Case> cases = {
        {"all, by name without case", {}, {"Asha Stores", "Bharat Supplies", "charu traders", "Ekta_1", "Zed 100% Pure"}},
        {"customers take both", {.type = "customer"}, {"Asha Stores", "charu traders", "Ekta_1"}},
        {"suppliers take both", {.type = "supplier"}, {"Bharat Supplies", "charu traders", "Zed 100% Pure"}},
        {"unknown type keeps all", {.type = "staff"}, {"Asha Stores", "Bharat Supplies", "charu traders", "Ekta_1", "Zed 100% Pure"}},
        {"phone digits", {.search = "98"}, {"Asha Stores"}},
        {"blank search", {.search = "   "}, {"Asha Stores", "Bharat Supplies", "charu traders", "Ekta_1", "Zed 100% Pure"}},
        {"gstin, any case", {.search = "aapfu"}, {"charu traders"}},
        {"a typed % is literal", {.search = "0%"}, {"Zed 100% Pure"}},
        {"a typed _ is literal", {.search = "a_"}, {"Ekta_1"}},
        {"receivable drops 0.005", {.filter = "receivable"}, {"Ekta_1"}},
        {"payable", {.filter = "payable"}, {"Zed 100% Pure"}},
        {"filter with search", {.filter = "payable", .search = "zed", .type = "supplier"}, {"Zed 100% Pure"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(s.repo.parties(s.bizId, c.query)), c.expected);
    }
    // The total still adds the 0.005 that the receivable filter drops: 50 + 0.005.
    EXPECT_DOUBLE_EQ(s.repo.totalReceivable(s.bizId), 50.005);
    EXPECT_EQ(s.repo.totalPayable(s.bizId), 20);
    EXPECT_EQ(s.repo.party(both)->type, QStringLiteral("both"));
    EXPECT_EQ(s.repo.party(owed)->balance, -20);
}

// Covers joined search, the group filter and sorting. Every case is checked three ways: through
// the full list, a page of 50 and the count.
TEST(Parties, ListJoinedSearchGroupAndSorts)
{
    fixtures::Shop s; // Asha Stores (customer) and Bharat Supplies (supplier), both settled
    const QString sitaram = s.repo.saveParty(Party{.businessId = s.bizId, .name = "Sitaram", .phone = QString("9812345678"),
                                                   .city = QString("Pune"), .openingBalance = -500,
                                                   .groupName = QString("Retail")});
    const QString kamal = s.repo.saveParty(Party{.businessId = s.bizId, .name = "Kamal", .phone = QString("7012345678"),
                                                 .openingBalance = 600, .groupName = QString("Wholesale")});
    // A quotation does not change the balance, but it counts as activity for the "recent" sort.
    fixtures::insertDoc(*s.db, s.bizId, {.type = "quotation", .date = "2030-02-01", .partyId = kamal, .total = 5});
    // Sitaram's latest activity, one month after Kamal's quotation, is what puts Sitaram first in
    // the "recent" sort.
    fixtures::insertPayment(*s.db, s.bizId, {.date = "2030-03-01", .partyId = sitaram, .amount = 1});
    // Dated latest of all but deleted, so it must not lift Kamal to the top of the "recent" sort.
    const QString deletedDoc = fixtures::insertDoc(*s.db, s.bizId, {.date = "2031-01-01", .partyId = kamal, .total = 1});
    s.db->softDelete("documents", deletedDoc);

    struct Case {
        const char* name;
        PartyQuery query;
        QStringList expected;
    };
    // Joined search reads name and phone as one text with a blank between them, so "ram 98" spans
    // the end of "Sitaram" and the start of its phone; field-by-field search finds nothing. The
    // group filter is an exact match.
    const std::vector<Case> cases = {
        {"name end and phone start across the blank", {.search = "ram 98", .joinedSearch = true}, {"Sitaram"}},
        {"fields alone do not join", {.search = "ram 98"}, {}},
        {"city", {.search = "PUNE", .joinedSearch = true}, {"Sitaram"}},
        {"group name although the hint leaves it out", {.search = "wholes", .joinedSearch = true}, {"Kamal"}},
        {"group filter is exact", {.group = "Retail"}, {"Sitaram"}},
        {"group filter with type", {.type = "supplier", .group = "Retail"}, {}},
        {"owing 600 before owed 500 before the settled", {.sort = "balance"},
         {"Kamal", "Sitaram", "Asha Stores", "Bharat Supplies"}},
        {"latest live document or payment first, then by name", {.sort = "recent"},
         {"Sitaram", "Kamal", "Asha Stores", "Bharat Supplies"}},
        {"receivable by balance", {.filter = "receivable", .sort = "balance"}, {"Kamal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(s.repo.parties(s.bizId, c.query)), c.expected);
        EXPECT_EQ(names(s.repo.partiesPage(s.bizId, c.query, 0, 50)), c.expected);
        EXPECT_EQ(s.repo.partiesCount(s.bizId, c.query), c.expected.size());
    }
}

// Covers create, edit, groups, phone lookup, delete and the audit trail.
TEST(Parties, SaveDeletePhoneAndGroups)
{
    fixtures::Shop s;
    // Loyalty points are set here but must not be stored, as the read below shows.
    Party p{.businessId = s.bizId, .name = "Farah", .phone = QString("9000000001"), .groupName = QString("Wholesale"),
            .loyaltyPoints = 77};
    // changes counts saves and deletes; it is reset so exactly one save can be counted.
    s.changes = 0;
    p.id = s.repo.saveParty(p);
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(s.db->scalar("SELECT loyalty_points FROM parties WHERE id = ?", {p.id}).toDouble(), 0);
    p.name = "Farah K";
    // Saving a party that has an id edits it and returns the same id.
    EXPECT_EQ(s.repo.saveParty(p), p.id);
    // Groups "retail", "" and a second "Wholesale" test case, empty names and duplicates in
    // partyGroups.
    s.repo.saveParty(Party{.businessId = s.bizId, .name = "G", .groupName = QString("retail")});
    s.repo.saveParty(Party{.businessId = s.bizId, .name = "H", .groupName = QString("")});
    s.repo.saveParty(Party{.businessId = s.bizId, .name = "I", .groupName = QString("Wholesale")});

    // The empty group is left out, "Wholesale" appears once, and it comes before "retail".
    EXPECT_EQ(s.repo.partyGroups(s.bizId), (QStringList{"Wholesale", "retail"}));
    ASSERT_TRUE(s.repo.partyByPhone(s.bizId, "9000000001"));
    EXPECT_EQ(s.repo.partyByPhone(s.bizId, "9000000001")->name, QStringLiteral("Farah K"));
    // Phone lookup needs the whole number; a prefix finds nothing.
    EXPECT_FALSE(s.repo.partyByPhone(s.bizId, "900000000"));

    s.changes = 0;
    s.repo.deleteParty(p.id);
    EXPECT_EQ(s.changes, 1);
    EXPECT_FALSE(s.repo.partyByPhone(s.bizId, "9000000001"));
    // Deleting hides the party from phone lookup, but party() still returns it by id.
    ASSERT_TRUE(s.repo.party(p.id));
    EXPECT_EQ(s.repo.partyGroups(s.bizId), (QStringList{"Wholesale", "retail"}));

    QStringList actions;
    // rowid order gives the order the audit rows were written in.
    for (const Row& r : s.db->query("SELECT action, summary FROM audit_log WHERE entity_id = ? ORDER BY rowid", {p.id}))
        actions << r[u"action"].toString() + ':' + r[u"summary"].toString();
    // Each action records the party's name at that moment: the edit and the delete both log the
    // new name.
    EXPECT_EQ(actions, (QStringList{"create:Farah", "edit:Farah K", "delete:Farah K"}));

    s.changes = 0;
    const auto before = s.db->scalar("SELECT COUNT(*) FROM audit_log").toLongLong();
    // Deleting an unknown id still counts one change but writes no audit row.
    s.repo.deleteParty("unknown");
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM audit_log").toLongLong(), before);
}

} // namespace
