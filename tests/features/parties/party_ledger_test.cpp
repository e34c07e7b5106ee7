/*
 * Tests the party ledger model and its formatting helpers. setParty(id, range) loads a party's
 * entries for a date range, newest first, each with a running balance, and fills summary() with
 * the period's opening, debits, credits and closing. ledgerTitle, ledgerSubtitle, ledgerTarget and
 * drCr turn an entry into the row's text, its tap address and a Dr/Cr amount. Long histories load
 * pageSize rows at a time through canFetchMore and fetchMore. reload keeps the number of rows
 * already shown.
 */
#include "features/parties/party_ledger.h"

#include "core/db.h"
#include "core/i18n.h"
#include "features/parties/party_data.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

using parties::LedgerModel;

// Opening 500 on 1 Jan 2024, an invoice of 1,000 on 1 Feb and a payment received of 700 on 1 Mar.
struct LedgerParty : fixtures::Shop {
    // Running balance in date order: 500 opening, then 500 + 1,000 = 1,500 Dr after the invoice,
    // then 1,500 − 700 = 800 Dr after the payment.
    LedgerParty()
    {
        id = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Ramesh"), .openingBalance = 500,
                                  .openingDate = QStringLiteral("2024-01-01")});
        invoiceId = fixtures::insertDoc(*db, bizId, {.date = QStringLiteral("2024-02-01"), .partyId = id,
                                                     .number = QStringLiteral("INV-7"), .total = 1000});
        paymentId = fixtures::insertPayment(*db, bizId, {.date = QStringLiteral("2024-03-01"), .partyId = id,
                                                         .number = QStringLiteral("RCPT-1"), .amount = 700,
                                                         .mode = QStringLiteral("upi"), .reference = QStringLiteral("UTR9")});
    }
    // The ids returned by the saves are kept so that tap addresses can be checked against them.
    QString id, invoiceId, paymentId;
};

TEST(PartyLedger, NewestFirstWithThePeriodFigures)
{
    LedgerParty s;
    LedgerModel model(s.repo);
    // The "all" preset covers the whole history, so all three lines are rows.
    model.setParty(s.id, DateRange::presets(QStringLiteral("all")));
    ASSERT_EQ(model.rowCount(), 3);
    // Row 0 is the newest line, the payment dated 1 Mar.
    EXPECT_EQ(parties::ledgerTitle(model.entry(0)), QStringLiteral("Payment received · RCPT-1"));
    EXPECT_EQ(parties::ledgerSubtitle(model.entry(0)), QStringLiteral("01 Mar 2024 · UPI · UTR9"));
    // In Hindi the mode is translated, "UPI" and the typed reference stay as they are.
    i18n::setCurrentLang(QStringLiteral("hi"));
    EXPECT_EQ(parties::ledgerSubtitle(model.entry(0)), QStringLiteral("01 Mar 2024 · UPI · UTR9"));
    // A bare entry with only a date and a detail shows that only the first part of the detail, the
    // mode, goes through translation; "A" and "B" come out unchanged.
    EXPECT_EQ(parties::ledgerSubtitle(LedgerEntry{.date = model.entry(0).date, .detail = QStringLiteral("Cash · A · B")}),
              QStringLiteral("01 Mar 2024 · ") + i18n::tr(QStringLiteral("Cash")) + QStringLiteral(" · A · B"));
    EXPECT_NE(i18n::tr(QStringLiteral("Cash")), QStringLiteral("Cash"));
    // The language is global state, so it is set back before the English amount strings are
    // compared.
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_EQ(model.entry(0).credit, 700);
    EXPECT_EQ(parties::drCr(model.entry(0).balance), QStringLiteral("₹800.00 Dr"));
    EXPECT_EQ(parties::ledgerTitle(model.entry(1)), QStringLiteral("Sales Invoice · INV-7"));
    EXPECT_EQ(parties::drCr(model.entry(1).balance), QStringLiteral("₹1,500.00 Dr"));
    EXPECT_EQ(parties::ledgerTitle(model.entry(2)), QStringLiteral("Opening balance"));
    // The opening line is a debit of 500, so the balance it leaves is 500 Dr.
    EXPECT_EQ(model.entry(2).debit, 500);

    // Summary for "all": opening 500 Dr, period debit 1,000, period credit 700, closing 500 +
    // 1,000 − 700 = 800 Dr.
    const LedgerSummary& sum = model.summary();
    EXPECT_EQ(parties::drCr(sum.opening), QStringLiteral("₹500.00 Dr"));
    EXPECT_EQ(sum.debit, 1000);
    EXPECT_EQ(sum.credit, 700);
    EXPECT_EQ(parties::drCr(sum.closing), QStringLiteral("₹800.00 Dr"));

    // Where a tap leads: the payment at its money address, the invoice at the document view, the opening
    // line nowhere.
    EXPECT_EQ(parties::ledgerTarget(model.entry(0)), QStringLiteral("/money/payment/") + s.paymentId);
    EXPECT_EQ(parties::ledgerTarget(model.entry(1)), QStringLiteral("/doc/") + s.invoiceId);
    EXPECT_EQ(parties::ledgerTarget(model.entry(2)), std::nullopt);

    // A period starting after the payment: one carried opening line.
    model.setParty(s.id, DateRange::custom(QDate(2024, 4, 1), QDate(2024, 4, 30)));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.entry(0).label, QStringLiteral("Opening balance"));
    EXPECT_EQ(model.entry(0).date.date(), QDate(2024, 4, 1));
    EXPECT_EQ(model.entry(0).debit, 800);
    EXPECT_EQ(parties::drCr(model.entry(0).balance), QStringLiteral("₹800.00 Dr"));
    // The carried opening is reported as the opening figure and not as a period debit, so debit
    // and credit are both 0.
    EXPECT_EQ(model.summary().debit, 0);
    EXPECT_EQ(model.summary().credit, 0);
    EXPECT_EQ(parties::drCr(model.summary().opening), QStringLiteral("₹800.00 Dr"));
    EXPECT_EQ(parties::drCr(model.summary().closing), QStringLiteral("₹800.00 Dr"));

    // The period's last day is included, the day after is not.
    model.setParty(s.id, DateRange::custom(QDate(2024, 2, 1), QDate(2024, 2, 29)));
    // February gives two rows: the invoice dated 1 Feb, and the opening line carried from January.
    // The 1 Mar payment falls outside the range.
    EXPECT_EQ(model.rowCount(), 2);
    // January opens where December closed (nothing); the opening balance is a line on its own date.
    model.setParty(s.id, DateRange::custom(QDate(2024, 1, 1), QDate(2024, 1, 31)));
    // Two rows: the carried opening with balance 0 (nothing before 1 Jan), and the opening-balance
    // line dated 1 Jan.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.entry(1).balance, 0);
    EXPECT_EQ(model.entry(0).debit, 500);
    EXPECT_EQ(model.summary().opening, 0);
    // Inside its own period, the opening-balance line counts as a period debit of 500.
    EXPECT_EQ(model.summary().debit, 500);
}

// Holds 250 invoices of 10 each plus the opening line, 251 lines in all, so paging is needed.
TEST(PartyLedger, LongHistoriesArriveAPageAtATime)
{
    fixtures::Shop s;
    const QString id = s.repo.saveParty(Party{.businessId = s.bizId, .name = QStringLiteral("Big"),
                                              .openingDate = QStringLiteral("2020-01-01")});
    // The 250 inserts run inside one database transaction.
    s.db->tx([&] {
        for (int i = 0; i < 250; ++i)
            fixtures::insertDoc(*s.db, s.bizId, {.date = QDate(2021, 1, 1).addDays(i).toString(Qt::ISODate),
                                                 .partyId = id, .number = QString::number(i), .total = 10});
        return 0;
    });
    LedgerModel model(s.repo);
    model.setParty(id, DateRange::presets(QStringLiteral("all")));
    // Only the first page is loaded at first, while totalRows reports the full count.
    EXPECT_EQ(model.rowCount(), LedgerModel::pageSize);
    EXPECT_EQ(model.totalRows(), 251);
    EXPECT_EQ(model.entry(0).number, QStringLiteral("249"));
    // The newest invoice, number 249, carries the balance after all 250 invoices: 250 × 10 =
    // 2,500.
    EXPECT_EQ(model.entry(0).balance, 2500);
    // fetchMore is called until the model reports nothing left. The opening line is oldest, so it
    // ends up last.
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 251);
    EXPECT_EQ(model.entry(250).label, QStringLiteral("Opening balance"));

    // A write elsewhere keeps the lines shown and adds the new one on top.
    fixtures::insertPayment(*s.db, s.bizId, {.date = QStringLiteral("2022-01-01"), .partyId = id, .amount = 500});
    // The 2022 payment is newer than every invoice, so it becomes row 0 with 2,500 − 500 = 2,000.
    model.reload();
    // The reload keeps 251 loaded rows, but the total is now 252, so one older line is left to
    // fetch.
    EXPECT_EQ(model.rowCount(), 251);
    EXPECT_EQ(model.totalRows(), 252);
    EXPECT_EQ(model.entry(0).balance, 2000);
}

} // namespace
