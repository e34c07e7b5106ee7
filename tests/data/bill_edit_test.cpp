// What a live return took of its bill stays as it was taken: a bill edit that would change what the
// goods, lines or charges it gave back were worth on the bill is refused naming that return, anything
// else on the bill still saves, and a return restored from the bin never takes more than the bill has
// left of any figure. Sales and purchases alike.
#include "doc_fixture.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr DocType sides[] = {DocType::sale, DocType::purchase};

const char* sideName(DocType bill)
{
    return bill == DocType::sale ? "credit note of a sale" : "debit note of a purchase";
}

struct EditShop : docfix::DocShop {
    explicit EditShop(DocType side) : side(side)
    {
        setting(QStringLiteral("round_off"), false);
    }
    DocType side;

    [[nodiscard]] DocLine soap(double qty, double rate) const
    {
        return line(soapId, qty, rate);
    }

    // The bill of the side; a sale's goods are bought first.
    QString bill(QList<DocLine> lines, const std::function<void(Doc&)>& adjust = {})
    {
        if (side == DocType::sale) {
            QList<DocLine> in = lines;
            for (DocLine& l : in) {
                l.qty += 10;
                l.discountAmt = 0;
            }
            save(DocType::purchase, supplierId, in);
        }
        Doc d = doc(side, side == DocType::sale ? customerId : supplierId, std::move(lines));
        if (adjust)
            adjust(d);
        return repo.saveDoc(d);
    }

    // A return of the bill's offer with its first line cut to `qty` (and the others left out).
    QString giveBack(const QString& billId, double qty)
    {
        Doc back = repo.deriveDoc(billId, QStringLiteral("return"));
        back.lines = {back.lines.first()};
        back.lines[0].qty = qty;
        return repo.saveDoc(back);
    }

    // The bill stored, changed, and saved: the message of its refusal and the document it names, or
    // none when it saved.
    std::optional<std::pair<QString, QString>> edit(const QString& billId, const std::function<void(Doc&)>& change)
    {
        Doc bill = *repo.doc(billId);
        change(bill);
        const QStringList before = docfix::snapshot(repo.db());
        try {
            repo.saveDoc(bill);
        } catch (const DocConflictError& e) {
            EXPECT_EQ(docfix::snapshot(repo.db()), before);
            return std::pair{e.message(), e.otherDocId()};
        }
        return std::nullopt;
    }

    [[nodiscard]] QString returnLabel() const
    {
        return DocType(side == DocType::sale ? DocType::saleReturn : DocType::purchaseReturn).shortLabel();
    }
    [[nodiscard]] QString noteKind() const
    {
        return side == DocType::sale ? QStringLiteral("credit note") : QStringLiteral("debit note");
    }
    // What refusing an edit under the return says of a line or charge, or of the bill's discount and supply.
    [[nodiscard]] QString tookLine(const QString& number, const QString& what) const
    {
        return returnLabel() + u' ' + number + u" gave back " + what
               + u" at what this bill charged for it. Take that return off first, or record the difference as a "
               + noteKind() + u" of its own.";
    }
    [[nodiscard]] QString tookBill(const QString& number) const
    {
        return returnLabel() + u' ' + number
               + u" gave back goods at this bill's discount and place of supply as they were. Take that return off "
                 u"first, or record the difference as a "
               + noteKind() + u" of its own.";
    }
};

// 3 soap × ₹100, CN-1 ₹100 (one) and CN-2 ₹200 (two): the bill edited to 3 × ₹90 is refused naming
// CN-1, the first return it would change, and nothing is written. With CN-2 in the bin it is still
// refused naming CN-1; with both in the bin it saves, CN-1 comes back (₹100 of ₹270), and CN-2 is
// refused, naming the bill: ₹200 against the ₹170 left.
TEST(BillEdit, ARateChangedUnderItsReturnsIsRefusedAndAReturnComesBackOnlyWithinWhatIsLeft)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        EditShop s(side);
        const QString bill = s.bill({s.soap(3, 100)});
        const QString cn1 = s.giveBack(bill, 1);
        const QString cn2 = s.giveBack(bill, 2);
        ASSERT_DOUBLE_EQ(s.repo.doc(cn1)->total, 100);
        ASSERT_DOUBLE_EQ(s.repo.doc(cn2)->total, 200);
        const auto refused = s.edit(bill, [](Doc& d) { d.lines[0].rate = 90; });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->first, s.tookLine(s.repo.doc(cn1)->number, QStringLiteral("Soap")));
        EXPECT_EQ(refused->second, cn1);
        EXPECT_DOUBLE_EQ(s.repo.doc(bill)->lines[0].rate, 100);

        // The screen asks the same before the write.
        Doc asked = *s.repo.doc(bill);
        asked.lines[0].rate = 90;
        asked.recalc(false, true);
        try {
            s.repo.refuseDocSave(asked);
            ADD_FAILURE() << "the editor's question let the edit through";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.otherDocId(), cn1);
        }

        s.repo.deleteDoc(cn2);
        const auto stillRefused = s.edit(bill, [](Doc& d) { d.lines[0].rate = 90; });
        ASSERT_TRUE(stillRefused);
        EXPECT_EQ(stillRefused->second, cn1);

        s.repo.deleteDoc(cn1);
        ASSERT_FALSE(s.edit(bill, [](Doc& d) { d.lines[0].rate = 90; }));
        ASSERT_DOUBLE_EQ(s.repo.doc(bill)->taxable, 270);
        s.repo.restoreFromBin(QStringLiteral("documents"), cn1);
        EXPECT_FALSE(s.repo.docInBin(cn1));

        const QString billNumber = s.repo.doc(bill)->number;
        const QString said = u"Taxable value: " + DocType(side).shortLabel() + u' ' + billNumber
                             + u" has ₹170.00 left to give back, and this return gives back ₹200.00. Raise it on that "
                               u"bill or lower its other returns, then restore this one.";
        const RestoreOutlook outlook = s.repo.restoreOutlook(QStringLiteral("documents"), cn2);
        ASSERT_TRUE(outlook.refusal);
        EXPECT_EQ(outlook.refusal->otherDocId, bill);
        const QStringList before = docfix::snapshot(s.repo.db());
        try {
            s.repo.restoreFromBin(QStringLiteral("documents"), cn2);
            ADD_FAILURE() << "CN-2 came back above what the bill has left";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.message(), said);
            EXPECT_EQ(e.otherDocId(), bill);
        }
        EXPECT_EQ(docfix::snapshot(s.repo.db()), before);
        EXPECT_TRUE(s.repo.docInBin(cn2));
    }
}

// One soap of 3 × ₹100 (₹50 of delivery at 18 %) given back with the delivery: each edit of what they
// were worth on the bill is refused naming the return; each edit of anything else saves.
TEST(BillEdit, WhatAReturnTookStaysAsItWasAndAnythingElseSaves)
{
    struct Case {
        const char* name;
        std::function<void(Doc&)> change;
        bool refused;
        bool wholeBill = false;  // the bill's discount or supply, not one line
        const char* what = "Soap";  // none: a refusal of the returns rule that names the return its own way
    };
    const Case cases[] = {
        {"a rate corrected", [](Doc& d) { d.lines[0].rate = 99.5; }, true},
        {"the price made inclusive of tax", [](Doc& d) { d.lines[0].priceInclTax = true; }, true},
        {"a percent off the line", [](Doc& d) { d.lines[0].discountPct = 10; }, true},
        {"rupees off the line", [](Doc& d) { d.lines[0].discountAmt = 30; }, true},
        {"its tax rate", [](Doc& d) { d.lines[0].taxRate = 12; }, true},
        {"its cess rate", [](Doc& d) { d.lines[0].cessRate = 1; }, true},
        {"the line taken off, and the soap put on again at ₹95",
         [](Doc& d) {
             const DocLine soap = d.lines.takeFirst();
             d.lines << DocLine{.itemId = soap.itemId, .name = soap.name, .qty = 3, .rate = 95, .taxRate = 18};
         },
         true},
        {"the delivery's amount", [](Doc& d) { d.charges[0].amount = 60; }, true, false, nullptr},
        {"the delivery's tax rate", [](Doc& d) { d.charges[0].taxRate = 5; }, true, false, "Delivery"},
        {"rupees off the bill", [](Doc& d) { d.billDiscount = 30; }, true, true},
        {"a percent off the bill", [](Doc& d) { d.billDiscountPct = 5; }, true, true},
        {"to another state", [](Doc& d) { d.isIgst = true; }, true, true},
        {"its notes", [](Doc& d) { d.notes = QStringLiteral("Delivered to the back door"); }, false},
        {"the party's address", [](Doc& d) { d.billingAddress = QStringLiteral("12 Mill Road"); }, false},
        {"its quantity raised", [](Doc& d) { d.lines[0].qty = 5; }, false},
        {"its quantity lowered to what went back", [](Doc& d) { d.lines[0].qty = 1; }, false},
        {"a line no return took from", [](Doc& d) { d.lines[1].rate = 450; }, false},
    };
    for (const DocType side : sides) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sideName(side)) + ": " + c.name);
            EditShop s(side);
            DocLine soap = s.soap(3, 100);
            soap.taxRate = 18;
            DocLine rice{.itemId = s.riceId, .name = QStringLiteral("Rice 5kg"), .qty = 2, .rate = 400};
            const QString bill = s.bill({soap, rice}, [](Doc& d) {
                d.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 50, .taxRate = 18}};
            });
            Doc back = s.repo.deriveDoc(bill, QStringLiteral("return"));
            back.lines = {back.lines.first()};
            back.lines[0].qty = 1;
            const QString cn = s.repo.saveDoc(back);
            ASSERT_EQ(s.repo.doc(cn)->charges.size(), 1);
            const auto refused = s.edit(bill, c.change);
            EXPECT_EQ(refused.has_value(), c.refused);
            if (!refused || !c.refused)
                continue;
            const QString number = s.repo.doc(cn)->number;
            if (c.wholeBill || c.what) {
                EXPECT_EQ(refused->first,
                          c.wholeBill ? s.tookBill(number) : s.tookLine(number, QString::fromUtf8(c.what)));
            }
            EXPECT_EQ(refused->second, cn);
        }
    }
}

// With rupees off the bill, the goods it is spread over decide every unit's share: other goods put on,
// or taken off, change what the returned soap was worth, while a bill discount in per cent stays put.
// 2 soap at ₹100, part 1 (₹100) back, ₹30 off the bill put on: refused.
TEST(BillEdit, ABillDiscountUnderAReturnStaysAsItWasTaken)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        // The bill's discount before the edit: none, ₹30, or 10 %.
        enum class Off { none, rupees, pct };
        struct Case {
            const char* name;
            Off off;
            std::function<void(Doc&, const QString& riceId)> change;
            bool refused;
        };
        const Case cases[] = {
            {"₹30 put on", Off::none, [](Doc& d, const QString&) { d.billDiscount = 30; }, true},
            {"rupees raised", Off::rupees, [](Doc& d, const QString&) { d.billDiscount = 40; }, true},
            {"rupees lowered", Off::rupees, [](Doc& d, const QString&) { d.billDiscount = 20; }, true},
            {"rupees taken off", Off::rupees, [](Doc& d, const QString&) { d.billDiscount = 0; }, true},
            {"rupees made a percent", Off::rupees, [](Doc& d, const QString&) { d.billDiscountPct = 10; }, true},
            {"other goods put on under rupees", Off::rupees,
             [](Doc& d, const QString& rice) {
                 d.lines << DocLine{.itemId = rice, .name = QStringLiteral("Rice 5kg"), .qty = 1, .rate = 400};
             },
             true},
            {"the percent changed", Off::pct, [](Doc& d, const QString&) { d.billDiscountPct = 5; }, true},
            {"other goods put on under a percent", Off::pct,
             [](Doc& d, const QString& rice) {
                 d.lines << DocLine{.itemId = rice, .name = QStringLiteral("Rice 5kg"), .qty = 1, .rate = 400};
             },
             false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EditShop s(side);
            const QString bill = s.bill({s.soap(2, 100)}, [&](Doc& d) {
                d.billDiscountPct = c.off == Off::pct ? 10 : 0;
                d.billDiscount = c.off == Off::rupees ? 30 : 0;
            });
            const QString cn = s.giveBack(bill, 1);
            const auto refused = s.edit(bill, [&](Doc& d) { c.change(d, s.riceId); });
            EXPECT_EQ(refused.has_value(), c.refused);
            if (!refused)
                continue;
            EXPECT_EQ(refused->first, s.tookBill(s.repo.doc(cn)->number));
            EXPECT_EQ(refused->second, cn);
        }
    }
}

// Each figure counts on its own: 3 soap × ₹100 at 18 % with CN-1 (one, CGST ₹9) in the bin, the bill's
// tax lowered to 5 % (CGST ₹7.50 in all). CN-1 takes ₹100 of the ₹300 taxable value, but more CGST than
// the bill has: its restore is refused naming the bill.
TEST(BillEdit, AReturnRestoredTakesNoMoreOfATaxThanTheBillHasLeft)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        EditShop s(side);
        DocLine soap = s.soap(3, 100);
        soap.taxRate = 18;
        const QString bill = s.bill({soap});
        const QString cn1 = s.giveBack(bill, 1);
        ASSERT_DOUBLE_EQ(s.repo.doc(cn1)->cgst, 9);
        s.repo.deleteDoc(cn1);
        ASSERT_FALSE(s.edit(bill, [](Doc& d) { d.lines[0].taxRate = 5; }));
        ASSERT_DOUBLE_EQ(s.repo.doc(bill)->cgst, 7.5);
        try {
            s.repo.restoreFromBin(QStringLiteral("documents"), cn1);
            ADD_FAILURE() << "CN-1 came back with more tax than the bill has";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.message(), u"CGST: " + DocType(side).shortLabel() + u' ' + s.repo.doc(bill)->number
                                       + u" has ₹7.50 left to give back, and this return gives back ₹9.00. Raise it "
                                         u"on that bill or lower its other returns, then restore this one.");
            EXPECT_EQ(e.otherDocId(), bill);
        }
        EXPECT_TRUE(s.repo.docInBin(cn1));
    }
}

// A bill without live returns edits as before: its cancelled credit note stands on nothing.
TEST(BillEdit, ABillWhoseReturnsAreCancelledEditsFreely)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        EditShop s(side);
        const QString bill = s.bill({s.soap(3, 100)});
        const QString cn = s.giveBack(bill, 1);
        s.repo.cancelDoc(cn);
        EXPECT_FALSE(s.edit(bill, [](Doc& d) {
            d.lines[0].rate = 90;
            d.billDiscount = 10;
            d.isIgst = true;
        }));
        EXPECT_DOUBLE_EQ(s.repo.doc(bill)->lines[0].rate, 90);
    }
}

} // namespace
