// What a live return took of its bill stays as it was taken: a bill edit that would change what the
// goods, lines or charges it gave back were worth on the bill is refused naming that return, anything
// else on the bill still saves, and a return restored from the bin never takes more than the bill has
// left of any figure. Sales and purchases alike.
#include "doc_fixture.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "data/repo_posting.h"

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

// What refusing the restore of a return says of its bill changed under it in the bin.
QString changedUnder(const QString& bill, const QString& what, const QString& figure)
{
    return bill + u" now charges " + what + u" at another " + figure
           + u" than when this return was put in the bin. Put it back as it was on that bill, then restore this one.";
}
QString goneUnder(const QString& bill, const QString& what)
{
    return bill + u" no longer carries " + what
           + u", which this return gives back. Put it back on that bill, then restore this one.";
}
QString billChangedUnder(const QString& bill, const QString& figure)
{
    return bill + u" now has another " + figure
           + u" than when this return was put in the bin. Put it back as it was on that bill, then restore this one.";
}

// 3 soap × ₹100, CN-1 ₹100 (one) and CN-2 ₹200 (two): the bill edited to 3 × ₹90 is refused naming
// CN-1, the first return it would change, and nothing is written. With CN-2 in the bin it is still
// refused naming CN-1; with both in the bin it saves, and neither comes back to the bill that now charges
// ₹90 a soap: each restore is refused naming the bill.
TEST(BillEdit, ARateChangedUnderItsReturnsIsRefusedAndAReturnComesBackOnlyToTheBillItTookFrom)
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
        // Both gave back at ₹100 a soap the bill now charges ₹90 for: neither comes back to it.
        const Doc edited = *s.repo.doc(bill);
        const QString said = changedUnder(edited.type.shortLabel() + u' ' + edited.number, QStringLiteral("Soap"),
                                          QStringLiteral("rate"));
        for (const QString& cn : {cn1, cn2}) {
            const RestoreOutlook outlook = s.repo.restoreOutlook(QStringLiteral("documents"), cn);
            ASSERT_TRUE(outlook.refusal);
            EXPECT_EQ(outlook.refusal->reason, said);
            EXPECT_EQ(outlook.refusal->otherDocId, bill);
            const QStringList before = docfix::snapshot(s.repo.db());
            try {
                s.repo.restoreFromBin(QStringLiteral("documents"), cn);
                ADD_FAILURE() << "a return came back at a rate its bill no longer charges";
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.message(), said);
                EXPECT_EQ(e.otherDocId(), bill);
            }
            EXPECT_EQ(docfix::snapshot(s.repo.db()), before);
            EXPECT_TRUE(s.repo.docInBin(cn));
        }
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

// A return put in the bin comes back only to a bill that still charges what it gave back as it did then.
// 3 chargers × ₹500 at 18 %, 2 soap × ₹100 with packing ₹20 (a line) and delivery ₹50 (a charge), all
// given back on one return (₹590 of chargers, ₹270 of the rest). With the return in the bin the bill is
// edited (it saves: no live return) and the restore is refused naming the bill and what changed, before
// the screen's Restore is pressed and when it is, writing nothing; the bill put back as it was, the
// return comes back. An edit that leaves what it took as it was keeps the restore as it always was.
TEST(BillEdit, AReturnComesBackOnlyToABillThatStillChargesWhatItGaveBack)
{
    struct Case {
        const char* name;
        std::function<void(Doc&)> change;
        // The refusal, from the bill's label and number; empty: the return comes back.
        std::function<QString(const QString& bill)> refusal;
    };
    const Case cases[] = {
        {"the chargers' rate lowered to ₹450", [](Doc& d) { d.lines[0].rate = 450; },
         [](const QString& b) { return changedUnder(b, QStringLiteral("Charger"), QStringLiteral("rate")); }},
        {"a percent off the chargers", [](Doc& d) { d.lines[0].discountPct = 10; },
         [](const QString& b) { return changedUnder(b, QStringLiteral("Charger"), QStringLiteral("discount")); }},
        {"the chargers' price made inclusive of tax", [](Doc& d) { d.lines[0].priceInclTax = true; },
         [](const QString& b) { return changedUnder(b, QStringLiteral("Charger"), QStringLiteral("rate")); }},
        {"the chargers' tax lowered to 12 %", [](Doc& d) { d.lines[0].taxRate = 12; },
         [](const QString& b) { return changedUnder(b, QStringLiteral("Charger"), QStringLiteral("GST rate")); }},
        {"the delivery raised to ₹60", [](Doc& d) { d.charges[0].amount = 60; },
         [](const QString& b) { return changedUnder(b, QStringLiteral("Delivery"), QStringLiteral("amount")); }},
        {"the delivery taxed at 18 %", [](Doc& d) { d.charges[0].taxRate = 18; },
         [](const QString& b) { return changedUnder(b, QStringLiteral("Delivery"), QStringLiteral("GST rate")); }},
        {"the packing taken off (₹270 back on ₹250)", [](Doc& d) { d.lines.removeLast(); },
         [](const QString& b) { return goneUnder(b, QStringLiteral("Packing")); }},
        {"the delivery taken off (₹270 back on ₹220)", [](Doc& d) { d.charges.clear(); },
         [](const QString& b) { return goneUnder(b, QStringLiteral("Delivery")); }},
        {"₹30 off the bill", [](Doc& d) { d.billDiscount = 30; },
         [](const QString& b) { return billChangedUnder(b, QStringLiteral("bill discount")); }},
        {"to another state", [](Doc& d) { d.isIgst = true; },
         [](const QString& b) { return billChangedUnder(b, QStringLiteral("place of supply")); }},
        {"its notes", [](Doc& d) { d.notes = QStringLiteral("Counted twice"); }, {}},
        {"the chargers raised to 5", [](Doc& d) { d.lines[0].qty = 5; }, {}},
        {"another line put on", [](Doc& d) { d.lines << DocLine{.name = QStringLiteral("Cable"), .qty = 1, .rate = 80}; }, {}},
    };
    for (const DocType side : sides) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sideName(side)) + ": " + c.name);
            EditShop s(side);
            const QString charger = s.repo.saveItem(
                Item{.businessId = s.bizId, .name = QStringLiteral("Charger"), .salePrice = 500, .purchasePrice = 400});
            DocLine chargers = s.line(charger, 3, 500);
            chargers.taxRate = 18;
            const QString bill = s.bill({chargers, s.soap(2, 100), DocLine{.name = QStringLiteral("Packing"), .qty = 1, .rate = 20}},
                                        [](Doc& d) { d.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 50}}; });
            Doc back = s.repo.deriveDoc(bill, QStringLiteral("return"));
            back.lines[0].qty = 1;
            const QString cn = s.repo.saveDoc(back);
            ASSERT_DOUBLE_EQ(s.repo.doc(cn)->total, 590 + 270);
            s.repo.deleteDoc(cn);
            ASSERT_FALSE(s.edit(bill, c.change));
            const Doc edited = *s.repo.doc(bill);
            const QString named = edited.type.shortLabel() + u' ' + edited.number;

            const RestoreOutlook outlook = s.repo.restoreOutlook(QStringLiteral("documents"), cn);
            if (!c.refusal) {
                EXPECT_FALSE(outlook.refusal) << (outlook.refusal ? outlook.refusal->reason.toStdString() : std::string());
                EXPECT_NO_THROW(s.repo.restoreFromBin(QStringLiteral("documents"), cn));
                EXPECT_FALSE(s.repo.docInBin(cn));
                EXPECT_FALSE(s.repo.doc(cn)->extra.contains(posting::billAsTakenKey));
                continue;
            }
            const QString said = c.refusal(named);
            ASSERT_TRUE(outlook.refusal);
            EXPECT_EQ(outlook.refusal->reason, said);
            EXPECT_EQ(outlook.refusal->otherDocId, bill);
            const QStringList before = docfix::snapshot(s.repo.db());
            try {
                s.repo.restoreFromBin(QStringLiteral("documents"), cn);
                ADD_FAILURE() << "the return came back to a bill changed under it";
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.message(), said);
                EXPECT_EQ(e.otherDocId(), bill);
            }
            EXPECT_EQ(docfix::snapshot(s.repo.db()), before);
            EXPECT_TRUE(s.repo.docInBin(cn));

            // The bill put back as it was takes its return back.
            ASSERT_FALSE(s.edit(bill, [&](Doc& d) {
                d.lines = {chargers, s.soap(2, 100), DocLine{.name = QStringLiteral("Packing"), .qty = 1, .rate = 20}};
                d.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 50}};
                d.billDiscount = 0;
                d.isIgst = false;
            }));
            EXPECT_NO_THROW(s.repo.restoreFromBin(QStringLiteral("documents"), cn));
            EXPECT_FALSE(s.repo.docInBin(cn));
        }
    }
}

// A return binned by an earlier version (without its bill's worth kept) comes back as it always did.
TEST(BillEdit, AReturnBinnedWithoutItsBillsWorthComesBackAsBefore)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        EditShop s(side);
        const QString bill = s.bill({s.soap(3, 100)});
        const QString cn = s.giveBack(bill, 1);
        s.repo.deleteDoc(cn);
        Doc binned = *s.repo.doc(cn);
        ASSERT_TRUE(binned.extra.contains(posting::billAsTakenKey));
        binned.extra.remove(posting::billAsTakenKey);
        s.repo.db().exec(QStringLiteral("UPDATE documents SET extra = ? WHERE id = ?"), {binned.extra.toJsonText(), cn});
        ASSERT_FALSE(s.edit(bill, [](Doc& d) { d.lines[0].rate = 90; }));
        EXPECT_NO_THROW(s.repo.restoreFromBin(QStringLiteral("documents"), cn));
    }
}

// Goods that went back at nothing carry no share of a rupee discount: 4 oil at ₹0 and packing ₹20 with
// ₹12 off the bill, the oil given back; the packing raised to 2 saves. With the oil bought at ₹10 the same
// edit moves each unit's share, and is refused naming the return. Untaxed goods given back are worth the
// same in another state.
TEST(BillEdit, AnEditThatLeavesWhatAReturnTookWorthTheSameSaves)
{
    struct Case {
        const char* name;
        double oilRate;
        double oilTax;
        std::function<void(Doc&)> change;
        bool refused;
    };
    const Case cases[] = {
        {"oil at ₹0, the packing raised to 2", 0, 0, [](Doc& d) { d.lines[1].qty = 2; }, false},
        {"oil at ₹0, the bill's discount raised to ₹15", 0, 0, [](Doc& d) { d.billDiscount = 15; }, false},
        {"oil at ₹0, the packing taken off", 0, 0, [](Doc& d) { d.lines.removeLast(); d.billDiscount = 0; }, false},
        {"oil at ₹10, the packing raised to 2", 10, 0, [](Doc& d) { d.lines[1].qty = 2; }, true},
        {"untaxed oil at ₹10, to another state", 10, 0, [](Doc& d) { d.isIgst = true; }, false},
        {"oil at ₹10 and 5 %, to another state", 10, 5, [](Doc& d) { d.isIgst = true; }, true},
    };
    for (const DocType side : sides) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sideName(side)) + ": " + c.name);
            EditShop s(side);
            DocLine oil = s.line(s.riceId, 4, c.oilRate);
            oil.name = QStringLiteral("Oil");
            oil.taxRate = c.oilTax;
            const QString bill = s.bill({oil, DocLine{.name = QStringLiteral("Packing"), .qty = 1, .rate = 20}},
                                        [](Doc& d) { d.billDiscount = 12; });
            const QString dn = s.giveBack(bill, 4);
            const auto refused = s.edit(bill, c.change);
            EXPECT_EQ(refused.has_value(), c.refused) << (refused ? refused->first.toStdString() : std::string());
            if (refused) {
                EXPECT_EQ(refused->first, s.tookBill(s.repo.doc(dn)->number));
                EXPECT_EQ(refused->second, dn);
            }
        }
    }
}

// A unit a return took is worth its rate less its share of every rupee discount: the line's, spread over
// its quantity, and the bill's, spread over the goods by value. 10 pens × ₹1 at 5 %, all given back: 11
// on the bill leaves each worth ₹1, and the return saves beside it or comes back to it from the bin;
// with ₹1 off the line, each pen's share of it moves (₹0.10 to ₹0.09), and both are refused naming the
// pens. 10 pens × ₹1 at 5 % included less 10 %, with ₹21 off the bill (which takes all of their ₹8.57),
// 7 given back: a ₹10 carry bag put on takes part of that discount off the pens, and is refused naming the
// bill's discount; a carry bag at ₹0 leaves it where it was and saves.
TEST(BillEdit, EachUnitAReturnTookKeepsItsShareOfEveryRupeeDiscount)
{
    struct Case {
        const char* name;
        bool restored;  // the return is in the bin across the edit, then restored; else live beside it
        double lineOff;
        double billOff;
        double returned;
        std::function<void(Doc&)> change;
        // The refusal, from the return's number and the bill's label and number; empty: the write goes through.
        std::function<QString(const EditShop&, const QString& back, const QString& bill)> refusal;
    };
    const auto moreQty = [](Doc& d) { d.lines[0].qty = 11; };
    const auto carryBag = [](double rate) {
        return [rate](Doc& d) {
            d.lines << DocLine{.name = QStringLiteral("Carry bag"), .qty = 1, .unit = QStringLiteral("PCS"), .rate = rate,
                               .taxRate = 18};
        };
    };
    const Case cases[] = {
        {"11 pens, the return live", false, 0, 0, 10, moreQty, {}},
        {"11 pens, the return restored", true, 0, 0, 10, moreQty, {}},
        {"11 pens less ₹1, the return live", false, 1, 0, 10, moreQty,
         [](const EditShop& s, const QString& back, const QString&) { return s.tookLine(back, QStringLiteral("Pen")); }},
        {"11 pens less ₹1, the return restored", true, 1, 0, 10, moreQty,
         [](const EditShop&, const QString&, const QString& bill) {
             return changedUnder(bill, QStringLiteral("Pen"), QStringLiteral("discount"));
         }},
        {"a carry bag beside pens the bill's discount took whole, the return live", false, 0, 21, 7, carryBag(10),
         [](const EditShop& s, const QString& back, const QString&) { return s.tookBill(back); }},
        {"a carry bag beside pens the bill's discount took whole, the return restored", true, 0, 21, 7, carryBag(10),
         [](const EditShop&, const QString&, const QString& bill) {
             return billChangedUnder(bill, QStringLiteral("bill discount"));
         }},
        {"a carry bag at ₹0, the return live", false, 0, 21, 7, carryBag(0), {}},
        {"a carry bag at ₹0, the return restored", true, 0, 21, 7, carryBag(0), {}},
    };
    for (const DocType side : sides) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sideName(side)) + ": " + c.name);
            EditShop s(side);
            const QString pen =
                s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Pen"), .salePrice = 1, .purchasePrice = 1});
            DocLine pens = s.line(pen, 10, 1);
            pens.taxRate = 5;
            pens.discountAmt = c.lineOff;
            if (c.billOff > 0) {
                pens.priceInclTax = true;
                pens.discountPct = 10;
            }
            const QString bill = s.bill({pens}, [&c](Doc& d) { d.billDiscount = c.billOff; });
            const QString back = s.giveBack(bill, c.returned);
            const QString number = s.repo.doc(back)->number;
            const Doc stored = *s.repo.doc(bill);
            const QString billNamed = stored.type.shortLabel() + u' ' + stored.number;
            const QString said = c.refusal ? c.refusal(s, number, billNamed) : QString();
            if (!c.restored) {
                const auto refused = s.edit(bill, c.change);
                EXPECT_EQ(refused ? refused->first : QString(), said);
                if (refused) {
                    EXPECT_EQ(refused->second, back);
                }
                continue;
            }
            s.repo.deleteDoc(back);
            ASSERT_FALSE(s.edit(bill, c.change));
            const RestoreOutlook outlook = s.repo.restoreOutlook(QStringLiteral("documents"), back);
            EXPECT_EQ(outlook.refusal ? outlook.refusal->reason : QString(), said);
            try {
                s.repo.restoreFromBin(QStringLiteral("documents"), back);
                EXPECT_EQ(QString(), said);
                EXPECT_FALSE(s.repo.docInBin(back));
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.message(), said);
                EXPECT_EQ(e.otherDocId(), bill);
                EXPECT_TRUE(s.repo.docInBin(back));
            }
        }
    }
}

// A bill stored by an earlier version with an odd paisa on a line (₹50 including 18 %: CGST 3.82, SGST
// 3.81) and given back whole by that version: an edit of its notes alone compares the figures it was
// stored with and saves; a rate lowered under the return is still refused.
TEST(BillEdit, ABillStoredWithAnOddPaisaEditsItsNotesUnderItsReturn)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        EditShop s(side);
        DocLine soap = s.soap(1, 50);
        soap.taxRate = 18;
        soap.priceInclTax = true;
        const QString bill = s.bill({soap});
        // As the earlier version stored it.
        s.repo.db().exec(QStringLiteral("UPDATE document_lines SET taxable = 42.37, cgst = 3.82, sgst = 3.81, total = 50 "
                                        "WHERE document_id = ?"),
                         {bill});
        s.repo.db().exec(QStringLiteral("UPDATE documents SET taxable = 42.37, cgst = 3.82, sgst = 3.81, tax_total = 7.63, "
                                        "total = 50 WHERE id = ?"),
                         {bill});
        // Given back whole by that version too.
        Doc whole = s.repo.deriveDoc(bill, QStringLiteral("return"));
        const QString cn = s.repo.saveDoc(whole);
        s.repo.db().exec(QStringLiteral("UPDATE document_lines SET taxable = 42.37, cgst = 3.82, sgst = 3.81, total = 50 "
                                        "WHERE document_id = ?"),
                         {cn});
        s.repo.db().exec(QStringLiteral("UPDATE documents SET taxable = 42.37, cgst = 3.82, sgst = 3.81, tax_total = 7.63, "
                                        "total = 50 WHERE id = ?"),
                         {cn});
        const auto refused = s.edit(bill, [](Doc& d) { d.notes = QStringLiteral("Filed in March"); });
        EXPECT_FALSE(refused) << refused->first.toStdString();
        EXPECT_TRUE(s.edit(bill, [](Doc& d) { d.lines[0].rate = 49; }));
    }
}

// The live returns together give back no more of a figure than the bill comes to, and the refusal names
// the figure in the language on screen: 1 soap × ₹100 and 1 rice × ₹400 with 20 % off the bill, the soap
// given back at ₹100 (no share of the discount); the rice taken off the bill leaves ₹80 of taxable value
// under the return's ₹100.
TEST(BillEdit, AnEditLeavingTheBillBelowItsReturnsNamesTheFigureInTheOwnersLanguage)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        EditShop s(side);
        DocLine rice{.itemId = s.riceId, .name = QStringLiteral("Rice 5kg"), .qty = 1, .rate = 400};
        const QString bill = s.bill({s.soap(1, 100), rice}, [](Doc& d) { d.billDiscountPct = 20; });
        Doc back = s.repo.deriveDoc(bill, QStringLiteral("return"));
        back.lines = {back.lines.first()};
        back.billDiscountPct = 0;
        back.billDiscount = 0;
        const QString cn = s.repo.saveDoc(back);
        ASSERT_DOUBLE_EQ(s.repo.doc(cn)->taxable, 100);
        const auto refused = s.edit(bill, [](Doc& d) { d.lines.removeLast(); });
        ASSERT_TRUE(refused);
        const QString number = s.repo.doc(cn)->number;
        EXPECT_EQ(refused->first, s.returnLabel() + u' ' + number
                                      + u" and this bill's other returns would give back more taxable value than this "
                                        u"bill would then come to. Take that return off first.");
        EXPECT_EQ(refused->second, cn);
        i18n::setCurrentLang(QStringLiteral("hi"));
        const QString hindi = i18n::trMessage(refused->first);
        i18n::setCurrentLang(QStringLiteral("en"));
        EXPECT_TRUE(hindi.contains(QString::fromUtf8("टैक्स योग्य मूल्य"))) << hindi.toStdString();
        EXPECT_FALSE(hindi.contains(u"taxable")) << hindi.toStdString();
        EXPECT_FALSE(hindi.contains(u"would")) << hindi.toStdString();
    }
}

// Every figure a refusal of a bill changed under its return fills in reads in Hindi.
TEST(BillEdit, WhatChangedUnderAReturnReadsInHindi)
{
    const QString bill = QStringLiteral("Invoice INV-1");
    const QStringList english{
        changedUnder(bill, QStringLiteral("Charger"), QStringLiteral("rate")),
        changedUnder(bill, QStringLiteral("Charger"), QStringLiteral("discount")),
        changedUnder(bill, QStringLiteral("Charger"), QStringLiteral("GST rate")),
        changedUnder(bill, QStringLiteral("Charger"), QStringLiteral("cess rate")),
        changedUnder(bill, QStringLiteral("Delivery"), QStringLiteral("amount")),
        goneUnder(bill, QStringLiteral("Packing")),
        billChangedUnder(bill, QStringLiteral("bill discount")),
        billChangedUnder(bill, QStringLiteral("place of supply")),
        QStringLiteral("Credit Note CN-1 and this bill's other returns would give back more cess than this bill would "
                       "then come to. Take that return off first."),
    };
    i18n::setCurrentLang(QStringLiteral("hi"));
    for (const QString& message : english) {
        SCOPED_TRACE(message.toStdString());
        const QString hindi = i18n::trMessage(message);
        EXPECT_NE(hindi, message);
        for (const char* word : {"rate", "discount", "amount", "cess", "supply", "Invoice", "charges", "carries"})
            EXPECT_FALSE(hindi.contains(QLatin1StringView(word))) << hindi.toStdString();
    }
    i18n::setCurrentLang(QStringLiteral("en"));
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
