// GSTR-3B: the tables built from the book and the set-off of input tax credit in its legal order.
#include "gst_fixture.h"

#include "services/gst_export/gstr3b.h"

#include <gtest/gtest.h>

namespace {

using gstfix::GstShop;

// IGST, CGST, SGST and cess of an amount, for comparing heads in one go.
QList<double> heads(const TaxAmt& t)
{
    return {t.iamt, t.camt, t.samt, t.csamt};
}

// Builds an amount from tax heads only. Cess defaults to 0 and taxable value stays 0.
TaxAmt tax(double igst, double cgst, double sgst, double cess = 0)
{
    return TaxAmt{.iamt = igst, .camt = cgst, .samt = sgst, .csamt = cess};
}

TEST(SetOff, UsesCreditInTheLegalOrder)
{
    struct Case {
        const char* name;
        TaxAmt tax, credit;
        QList<double> itc, cash, carried; // IGST, CGST, SGST, cess
    };
    // First case: 1,000 IGST credit pays 900 CGST, and its last 100 goes to SGST. The 200 CGST
    // credit cannot touch SGST and is carried. SGST credit 300 brings SGST to 400, with 500 in
    // cash.
    const Case cases[] = {
        {"IGST credit pays CGST before SGST; CGST credit never pays SGST", tax(0, 900, 900), tax(1000, 200, 300),
         {0, 900, 400, 0}, {0, 0, 500, 0}, {0, 200, 0, 0}},
        {"CGST then SGST credit pay IGST", tax(500, 0, 0), tax(0, 300, 300), {500, 0, 0, 0}, {0, 0, 0, 0},
         {0, 0, 100, 0}},
        {"only cess credit pays cess", tax(0, 0, 0, 50), tax(1000, 0, 0), {0, 0, 0, 0}, {0, 0, 0, 50},
         {1000, 0, 0, 0}},
        {"IGST credit goes first even where CGST and SGST credit would do", tax(100, 50, 50, 10),
         tax(300, 60, 60, 10), {100, 50, 50, 10}, {0, 0, 0, 0}, {100, 60, 60, 0}},
        {"a negative credit counts as none", tax(100, 0, 0), tax(-40, 0, 0), {0, 0, 0, 0}, {100, 0, 0, 0},
         {0, 0, 0, 0}},
        {"a negative liability takes neither credit nor cash", tax(-100, 0, 0), tax(50, 0, 0), {0, 0, 0, 0},
         {0, 0, 0, 0}, {50, 0, 0, 0}},
        {"amounts are taken to the paisa", tax(0, 10.005, 10.004), tax(0, 0, 0), {0, 0, 0, 0}, {0, 10.01, 10.0, 0},
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SetOff s = gst_export::setOff(c.tax, c.credit);
        EXPECT_EQ(heads(s.paidItc), c.itc);
        EXPECT_EQ(heads(s.paidCash), c.cash);
        EXPECT_EQ(heads(s.itcCarried), c.carried);
        // Payable is always the liability as given, even when negative.
        EXPECT_EQ(heads(s.payable), heads(c.tax));
    }
    // Cash is 500 SGST + 50 cess = 550.
    EXPECT_DOUBLE_EQ(gst_export::setOff(tax(0, 900, 900, 50), tax(1000, 200, 300)).cashTotal(), 550);
}

TEST(Gstr3b, EmptyPeriodIsAllZero)
{
    GstShop s;
    const Gstr3b r = gst_export::buildGstr3b(s.book());
    EXPECT_TRUE(r.interUnreg.isEmpty());
    for (const TaxAmt* t : {&r.outTaxable, &r.outNil, &r.itcPurchases, &r.itcExpenses, &r.itcReturns, &r.exemptInter,
                            &r.exemptIntra})
        EXPECT_EQ(heads(*t), (QList<double>{0, 0, 0, 0}));
    EXPECT_EQ(r.payment().cashTotal(), 0);
}

TEST(Gstr3b, OutwardTablesAndInterStateSuppliesToUnregisteredBuyers)
{
    GstShop s;
    const auto rice = [](double qty) { return GstShop::line(QStringLiteral("Rice"), qty, 100, 5); };
    const auto salt = GstShop::line(QStringLiteral("Salt"), 1, 20, 0);
    // Registered and intra-state: 1,000 at 5 % gives CGST 25 and SGST 25, and the 20 salt at 0 %
    // goes to nil.
    s.save(s.doc(DocType::sale, s.registeredId, {rice(10), salt}));                 // intra, registered
    // Registered and inter-state: 100 gives IGST 5 and stays out of 3.2.
    s.save(s.doc(DocType::sale, s.supplierId, {rice(1)}, QDate(2024, 12, 2), true)); // inter, registered
    // Unregistered and inter-state: 200 gives IGST 10, and its salt adds another 20 to nil.
    s.save(s.doc(DocType::sale, s.unregisteredId, {rice(2), salt}, QDate(2024, 12, 3), true));
    Doc noGstin = s.doc(DocType::sale, std::nullopt, {rice(3)}, QDate(2024, 12, 4), true);
    noGstin.placeOfSupply = QStringLiteral("33");
    const QString toTn = s.save(noGstin);
    Doc badGstin = s.doc(DocType::sale, std::nullopt, {rice(4)}, QDate(2024, 12, 5), true);
    // An invalid GSTIN counts as unregistered, so this 400 sale, with IGST 20, goes to 3.2 under
    // place of supply 07.
    badGstin.partyGstin = QStringLiteral("33AAAAA0000A1Z0");
    badGstin.placeOfSupply = QStringLiteral("07");
    s.save(badGstin);
    Doc back = s.doc(DocType::saleReturn, std::nullopt, {rice(3)}, QDate(2024, 12, 6), true);
    back.placeOfSupply = QStringLiteral("33");
    back.refDocId = toTn;
    s.save(back); // cancels the Tamil Nadu sale: its 3.2 entry goes

    const Gstr3b r = gst_export::buildGstr3b(s.book());
    // The 300 sale is cancelled by its return, leaving 1,000 + 100 + 200 + 400 in taxable outward
    // supply.
    EXPECT_DOUBLE_EQ(r.outTaxable.txval, 1000 + 100 + 200 + 400);
    EXPECT_NEAR(r.outTaxable.iamt, 5 + 10 + 20, 1e-9);
    EXPECT_DOUBLE_EQ(r.outTaxable.camt, 25);
    EXPECT_DOUBLE_EQ(r.outNil.txval, 40);
    // Place of supply 33 nets to zero and is dropped.
    ASSERT_EQ(r.interUnreg.size(), 2);
    EXPECT_EQ(r.interUnreg[0].pos, QStringLiteral("29"));
    EXPECT_DOUBLE_EQ(r.interUnreg[0].amt.txval, 200); // the salt at 0 % stays out of 3.2
    EXPECT_EQ(r.interUnreg[1].pos, QStringLiteral("07"));
    EXPECT_DOUBLE_EQ(r.interUnreg[1].amt.iamt, 20);
    EXPECT_EQ(heads(r.outputTax()), heads(r.outTaxable));
}

TEST(Gstr3b, InputTaxCreditFromPurchasesExpensesAndDebitNotes)
{
    GstShop s;
    // 1,000 of oil at 18 % gives IGST 180. 250 of milk at 0 % is an exempt inter-state purchase.
    s.save(s.doc(DocType::purchase, s.supplierId,
                 {GstShop::line(QStringLiteral("Oil"), 10, 100, 18), GstShop::line(QStringLiteral("Milk"), 5, 50, 0)},
                 QDate(2024, 12, 2), true));
    s.save(s.doc(DocType::purchase, s.supplierId, {GstShop::line(QStringLiteral("Eggs"), 1, 60, 0)}));
    // The debit note takes 200 of oil (IGST 36) and 50 of milk back.
    s.save(s.doc(DocType::purchaseReturn, s.supplierId,
                 {GstShop::line(QStringLiteral("Oil"), 2, 100, 18), GstShop::line(QStringLiteral("Milk"), 1, 50, 0)},
                 QDate(2024, 12, 9), true));
    for (const bool inter : {false, true}) {
        // Intra-state, 100.01 splits into CGST 50.01 and SGST 50.00, the odd paisa going to CGST.
        // Inter-state, all of it is IGST. Each taxable value is 700.07 − 100.01 = 600.06.
        Expense e{.businessId = s.bizId, .date = QDate(2024, 12, 3).startOfDay(), .amount = 700.07, .taxRate = 18,
                  .taxAmount = 100.01, .isIgst = inter};
        s.repo.saveExpense(e);
    }

    const Gstr3b r = gst_export::buildGstr3b(s.book());
    EXPECT_EQ(heads(r.itcPurchases), (QList<double>{180, 0, 0, 0}));
    EXPECT_EQ(heads(r.itcReturns), (QList<double>{36, 0, 0, 0})); // held positive
    EXPECT_EQ(heads(r.itcExpenses), (QList<double>{100.01, 50.01, 50.00, 0}));
    EXPECT_NEAR(r.itcExpenses.txval, 2 * 600.06, 1e-9);
    EXPECT_NEAR(r.itcNet().iamt, 180 - 36 + 100.01, 1e-9);
    EXPECT_DOUBLE_EQ(r.exemptInter.txval, 250 - 50); // the debit note's 0 % line is taken off
    EXPECT_DOUBLE_EQ(r.exemptIntra.txval, 60);
}

TEST(Gstr3b, ABusinessOutsideRegularGstHasNoRatedLines)
{
    GstShop s{QStringLiteral("composition")};
    s.save(s.doc(DocType::sale, s.unregisteredId, {GstShop::line(QStringLiteral("Rice"), 1, 100, 5)}, QDate(2024, 12, 2), true));
    s.save(s.doc(DocType::purchase, s.supplierId, {GstShop::line(QStringLiteral("Rice"), 1, 80, 5)}));
    Expense e{.businessId = s.bizId, .date = QDate(2024, 12, 3).startOfDay(), .amount = 118, .taxRate = 18,
              .taxAmount = 18};
    s.repo.saveExpense(e);

    const Gstr3b r = gst_export::buildGstr3b(s.book());
    // Under composition the taxed sale counts as nil-rated supply, and purchases count as exempt.
    EXPECT_DOUBLE_EQ(r.outNil.txval, 100);
    EXPECT_EQ(r.outTaxable.txval, 0);
    EXPECT_TRUE(r.interUnreg.isEmpty());
    EXPECT_DOUBLE_EQ(r.exemptIntra.txval, 80);
    EXPECT_EQ(r.itcPurchases.txval, 0);
    // Expense tax still counts as credit: 18 split into CGST 9 and SGST 9.
    EXPECT_DOUBLE_EQ(r.itcExpenses.camt, 9);
    EXPECT_EQ(r.outputTax().tax(), 0);
}

} // namespace
