// A bill brought back in parts pays back what it charged: a rupee discount goes with the goods it was
// given on, what is left goes back at what was charged for it line by line, and the part that takes the
// last of the bill takes exactly what the bill has left, so the parts add up to the bill to the paisa
// (each still rounding its own total). Sales and purchases alike.
#include "doc_fixture.h"

#include "core/calc.h"
#include "core/errors.h"
#include "data/return_share.h"
#include "services/invoice_pdf/invoice_pdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// One line of a bill in the table: the item (by name), what it charges, and what it carries.
struct BillLine {
    QString item;
    double qty;
    double rate;
    double taxRate = 0;
    double discountAmt = 0;
    double discountPct = 0;
    double free = 0;
    bool inclusive = false;
    double cessRate = 0;
    QString batch{};
    QString serials{};
};

// How many of one bill line a part takes back: paid and free units.
struct Take {
    double qty = 0;
    double free = 0;
};

struct ShareShop : docfix::DocShop {
    explicit ShareShop(bool roundOff = true)
    {
        setting(QStringLiteral("round_off"), roundOff);
        this->roundOff = roundOff;
    }
    bool roundOff = true;
    const bool gst = true;

    [[nodiscard]] QString idOf(const QString& item) const
    {
        if (item == u"Soap")
            return soapId;
        if (item == u"Rice 5kg")
            return riceId;
        if (item == u"Oil 1L")
            return oilId;
        if (item == u"Phone")
            return phoneId;
        return {};
    }

    [[nodiscard]] DocLine lineOf(const BillLine& b) const
    {
        DocLine l = line(idOf(b.item), b.qty, b.rate);
        l.taxRate = b.taxRate;
        l.cessRate = b.cessRate;
        l.discountAmt = b.discountAmt;
        l.discountPct = b.discountPct;
        l.freeQty = b.free;
        l.priceInclTax = b.inclusive;
        if (!b.batch.isEmpty())
            l.batchNo = b.batch;
        if (!b.serials.isEmpty())
            l.serials = b.serials;
        return l;
    }

    // The bill, to the customer or from the supplier; a sale's goods are bought first.
    QString bill(DocType type, const QList<BillLine>& lines, const std::function<void(Doc&)>& adjust = {})
    {
        const bool sale = type == DocType::sale;
        QList<DocLine> made;
        for (const BillLine& b : lines)
            made << lineOf(b);
        if (sale) {
            Doc in = doc(DocType::purchase, supplierId, made);
            for (DocLine& l : in.lines) {
                l.discountAmt = 0;
                l.freeQty = 0;
                l.qty += 10;
            }
            repo.saveDoc(in);
        }
        Doc d = doc(type, sale ? customerId : supplierId, made);
        if (adjust)
            adjust(d);
        return repo.saveDoc(d);
    }

    // The return the owner makes from the bill's offer: each offered line cut to what `take` gives for
    // the bill line it came from (matched by item, rate and batch), the lines taking nothing removed,
    // its discounts following the goods as the editor makes them follow.
    Doc cut(const QString& billId, const std::function<Take(int billLine)>& take)
    {
        const Doc bill = *repo.doc(billId);
        Doc back = repo.deriveDoc(billId, QStringLiteral("return"));
        const QList<std::optional<returns::Offered>> offered = returns::offeredLines(back);
        const std::optional<returns::Offered> offeredBill = returns::offeredBill(back, gst);
        QList<DocLine> lines;
        QList<std::optional<returns::Offered>> shares;
        for (qsizetype i = 0; i < back.lines.size(); ++i) {
            DocLine l = back.lines[i];
            int at = -1;
            for (int b = 0; b < bill.lines.size() && at < 0; ++b)
                if (bill.lines[b].itemId == l.itemId && bill.lines[b].rate == l.rate && bill.lines[b].batchNo == l.batchNo)
                    at = b;
            const Take t = take(at);
            const double qty = std::min(t.qty, l.qty);
            const double free = std::min(t.free, l.freeQty);
            if (qty <= 0 && free <= 0)
                continue;
            l.qty = qty;
            l.freeQty = free;
            if (!l.serialList().isEmpty())
                l.serials = l.serialList().mid(0, qsizetype(std::lround(qty + free))).join(u',');
            lines << l;
            shares << offered[i];
        }
        back.lines = lines;
        returns::price(back, shares, offeredBill, repo.returnLeft(back), roundOff, gst);
        return back;
    }
    // The return the owner saves after cutting; its stored amounts are those the cut showed.
    Doc saveCut(const QString& billId, const std::function<Take(int billLine)>& take)
    {
        Doc back = cut(billId, take);
        const Doc shown = back;
        const QString id = repo.saveDoc(back);
        const Doc stored = *repo.doc(id);
        EXPECT_NEAR(stored.total, shown.total, 1e-9);
        EXPECT_NEAR(stored.taxable, shown.taxable, 1e-9);
        EXPECT_NEAR(stored.taxTotal, shown.taxTotal, 1e-9);
        return stored;
    }
};

constexpr DocType sides[] = {DocType::sale, DocType::purchase};

const char* sideName(DocType bill)
{
    return bill == DocType::sale ? "credit note of a sale" : "debit note of a purchase";
}

// ₹200 of soap and ₹9,800 of rice with ₹500 off the bill: the soap brought back is ₹190, the rice after
// it the ₹9,310 left, together the bill's ₹9,500.
TEST(ReturnShare, TheBillsRupeeDiscountGoesWithTheGoods)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s;
        const QString bill = s.bill(side, {{QStringLiteral("Soap"), 1, 200}, {QStringLiteral("Rice 5kg"), 1, 9800}},
                                    [](Doc& d) { d.billDiscount = 500; });
        ASSERT_DOUBLE_EQ(s.repo.doc(bill)->total, 9500);
        const Doc soap = s.saveCut(bill, [](int at) { return at == 0 ? Take{1} : Take{}; });
        EXPECT_DOUBLE_EQ(soap.billDiscount, 10);
        EXPECT_DOUBLE_EQ(soap.total, 190);
        const Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
        EXPECT_DOUBLE_EQ(offer.billDiscount, 490);
        const Doc rice = s.saveCut(bill, [](int) { return Take{1}; });
        EXPECT_DOUBLE_EQ(rice.total, 9310);
        EXPECT_DOUBLE_EQ(soap.total + rice.total, 9500);
    }
}

// 3 × ₹100 with ₹30 off the line, brought back one at a time: ₹90 each, ₹270 in all; the third is
// offered the ₹10 of the discount the first two left.
TEST(ReturnShare, ALinesRupeeDiscountFollowsItsQuantity)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s;
        const QString bill = s.bill(side, {{.item = QStringLiteral("Soap"), .qty = 3, .rate = 100, .discountAmt = 30}});
        double back = 0;
        for (int part = 0; part < 3; ++part) {
            const Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
            ASSERT_EQ(offer.lines.size(), 1);
            EXPECT_DOUBLE_EQ(offer.lines[0].discountAmt, 30 - 10 * part);
            const Doc one = s.saveCut(bill, [](int) { return Take{1}; });
            EXPECT_DOUBLE_EQ(one.total, 90);
            back += one.total;
        }
        EXPECT_DOUBLE_EQ(back, 270);
    }
}

// 5 × ₹500 at 18 % with ₹100 off the bill and ₹50 of delivery at 18 % (₹2,891), brought back 3 then 2:
// ₹1,758 with the delivery, then ₹1,133: the bill's ₹2,891.
TEST(ReturnShare, ThreeThenTwoOfFiveAddUpToTheBill)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s;
        const QString bill = s.bill(side, {{QStringLiteral("Soap"), 5, 500, 18}}, [](Doc& d) {
            d.billDiscount = 100;
            d.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 50, .taxRate = 18}};
        });
        const Doc stored = *s.repo.doc(bill);
        ASSERT_DOUBLE_EQ(stored.total, 2891);
        const Doc three = s.saveCut(bill, [](int) { return Take{3}; });
        EXPECT_DOUBLE_EQ(three.taxable, 1440);
        EXPECT_DOUBLE_EQ(three.total, 1758);
        const Doc two = s.saveCut(bill, [](int) { return Take{2}; });
        EXPECT_DOUBLE_EQ(two.taxable, 960);
        EXPECT_DOUBLE_EQ(two.total, 1133);
        EXPECT_DOUBLE_EQ(three.total + two.total, 2891);
        EXPECT_DOUBLE_EQ(three.taxable + two.taxable, stored.taxable);
        EXPECT_DOUBLE_EQ(three.taxTotal + two.taxTotal, stored.taxTotal);
    }
}

// Soap 3 × ₹100 and 2 × ₹80 on one bill (₹460); CN-1 takes back the three at ₹100 and one at ₹80: the
// next return offers the last one at ₹80, and together they pay back the ₹460.
TEST(ReturnShare, WhatIsLeftGoesBackAtWhatWasChargedForIt)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s;
        const QString bill = s.bill(side, {{QStringLiteral("Soap"), 3, 100}, {QStringLiteral("Soap"), 2, 80}});
        ASSERT_DOUBLE_EQ(s.repo.doc(bill)->total, 460);
        const Doc first = s.saveCut(bill, [](int at) { return at == 0 ? Take{3} : Take{1}; });
        EXPECT_DOUBLE_EQ(first.total, 380);
        const Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
        ASSERT_EQ(offer.lines.size(), 1);
        EXPECT_DOUBLE_EQ(offer.lines[0].qty, 1);
        EXPECT_DOUBLE_EQ(offer.lines[0].rate, 80);
        EXPECT_DOUBLE_EQ(offer.total, 80);
        Doc take = offer;
        const QString id = s.repo.saveDoc(take);
        EXPECT_DOUBLE_EQ(first.total + s.repo.doc(id)->total, 460);
    }
}

// The part that takes the last of a bill takes what the bill has left of its taxable value and each
// tax: 3 × ₹1.05 at 12 % (₹3.53) comes back as ₹1.17 + ₹1.19 + ₹1.17 (the paisa of each half that
// rounding leaves falls on the second part, not gathered on the last), and 3 × ₹99.99 at 18 % with 5 % off the bill (₹336.27)
// leaves ₹112.09 for the last.
TEST(ReturnShare, TheLastPartTakesWhatIsLeftToThePaisa)
{
    struct Case {
        const char* name;
        BillLine line;
        double billPct;
        double whole;
        double last;
    };
    const Case cases[] = {
        {"3 × ₹1.05 at 12 %", {QStringLiteral("Soap"), 3, 1.05, 12}, 0, 3.53, 1.17},
        {"3 × ₹99.99 at 18 %, 5 % off the bill", {QStringLiteral("Soap"), 3, 99.99, 18}, 5, 336.27, 112.09},
    };
    for (const Case& c : cases) {
        for (const DocType side : sides) {
            SCOPED_TRACE(std::string(c.name) + ", " + sideName(side));
            ShareShop s(false);
            const QString bill = s.bill(side, {c.line}, [&](Doc& d) { d.billDiscountPct = c.billPct; });
            const Doc stored = *s.repo.doc(bill);
            ASSERT_DOUBLE_EQ(stored.total, c.whole);
            double total = 0;
            double tax = 0;
            double taxable = 0;
            Doc last = stored;
            for (int part = 0; part < 3; ++part) {
                last = s.saveCut(bill, [](int) { return Take{1}; });
                total += last.total;
                tax += last.taxTotal;
                taxable += last.taxable;
            }
            EXPECT_DOUBLE_EQ(last.total, c.last);
            EXPECT_NEAR(total, c.whole, 0.001);
            EXPECT_NEAR(tax, stored.taxTotal, 0.001);
            EXPECT_NEAR(taxable, stored.taxable, 0.001);
        }
    }
}

// A discount the owner types on a part stays with that part: 4 soap at ₹100 less ₹40 on the line, 2
// back with ₹50 typed off (a fee kept back); the other 2 are offered at the ₹180 the bill charged for
// them, and with rice at 5 % on the bill, with the soap's tax the bill charged for them. The same with
// the ₹40 off the bill and ₹50 typed off the first part's.
TEST(ReturnShare, ADiscountTypedOnAPartStaysWithIt)
{
    struct Case {
        const char* name;
        bool onBill;
        bool rice;
    };
    const Case cases[] = {{"the line's discount", false, false},
                          {"the line's discount, rice at 5 % beside", false, true},
                          {"the bill's discount", true, false}};
    for (const Case& c : cases) {
        for (const DocType side : sides) {
            SCOPED_TRACE(std::string(c.name) + ", " + sideName(side));
            ShareShop s(false);
            QList<BillLine> lines{{.item = QStringLiteral("Soap"), .qty = 4, .rate = 100, .taxRate = 18,
                                   .discountAmt = c.onBill ? 0.0 : 40.0}};
            if (c.rice)
                lines << BillLine{.item = QStringLiteral("Rice 5kg"), .qty = 1, .rate = 600, .taxRate = 5};
            const QString bill = s.bill(side, lines, [&](Doc& d) { d.billDiscount = c.onBill ? 40 : 0; });

            Doc first = s.repo.deriveDoc(bill, QStringLiteral("return"));
            first.lines = {first.lines[0]};
            first.lines[0].qty = 2;
            if (c.onBill)
                first.billDiscount = 50;
            else
                first.lines[0].discountAmt = 50;
            const Doc kept = *s.repo.doc(s.repo.saveDoc(first));
            EXPECT_DOUBLE_EQ(kept.taxable, 150);

            const Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
            ASSERT_EQ(offer.lines.size(), c.rice ? 2 : 1);
            EXPECT_DOUBLE_EQ(offer.lines[0].qty, 2);
            EXPECT_DOUBLE_EQ(offer.lines[0].taxable, 180);
            EXPECT_DOUBLE_EQ(offer.lines[0].cgst + offer.lines[0].sgst, 32.4);
            EXPECT_DOUBLE_EQ(offer.lines[0].discountAmt, c.onBill ? 0 : 20);
            EXPECT_DOUBLE_EQ(offer.billDiscount, c.onBill ? 20 : 0);
            Doc rest = offer;
            const Doc stored = *s.repo.doc(s.repo.saveDoc(rest));
            EXPECT_DOUBLE_EQ(stored.taxable, c.rice ? 780 : 180);
            EXPECT_DOUBLE_EQ(stored.lines[0].cgst + stored.lines[0].sgst, 32.4);
            EXPECT_DOUBLE_EQ(stored.total, offer.total);
        }
    }
}

// Every part counts at what it paid back, however the fee kept on it was typed, and the next is offered
// its goods at what the bill charged for them, never more than is left: 2 chargers × ₹500 at 18 %
// (₹1,180), the first back at ₹450 typed, with 10 % or ₹50 typed off (₹531): the other at 1 × ₹500 =
// ₹590, ₹1,121 in all; 3 × ₹100 with the first at ₹90: the rest at 2 × ₹100 = ₹200; 2 soap at ₹100 less
// ₹40, the first back at ₹100 with its discount typed away: the other at 1 × ₹100 less ₹40 = ₹60, the
// bill's ₹160. The offer, the editor's pricing of it and the save alike, each line reading its
// quantity × rate less its discount.
TEST(ReturnShare, EveryPartCountsAtWhatItPaidBack)
{
    struct Case {
        const char* name;
        BillLine line;
        std::function<void(DocLine&)> typed; // on the first part's line, which takes one unit
        double first;
        double restQty;
        double restDiscount;
        double rest;
        double whole;
    };
    const QString soap = QStringLiteral("Soap");
    const Case cases[] = {
        {"a rate typed", {soap, 2, 500, 18}, [](DocLine& l) { l.rate = 450; }, 531, 1, 0, 590, 1121},
        {"a percent typed", {soap, 2, 500, 18}, [](DocLine& l) { l.discountPct = 10; }, 531, 1, 0, 590, 1121},
        {"a rupee discount typed", {soap, 2, 500, 18}, [](DocLine& l) { l.discountAmt = 50; }, 531, 1, 0, 590, 1121},
        {"3 × ₹100, one at ₹90", {soap, 3, 100}, [](DocLine& l) { l.rate = 90; }, 90, 2, 0, 200, 290},
        {"the line's discount typed away", {.item = soap, .qty = 2, .rate = 100, .discountAmt = 40},
         [](DocLine& l) { l.discountAmt = 0; }, 100, 1, 40, 60, 160},
    };
    const auto readsItsQuantityAndRate = [](const Doc& d, const Case& c) {
        ASSERT_EQ(d.lines.size(), 1);
        const DocLine& l = d.lines[0];
        EXPECT_DOUBLE_EQ(l.qty, c.restQty);
        EXPECT_DOUBLE_EQ(l.rate, c.line.rate);
        EXPECT_DOUBLE_EQ(l.discountAmt, c.restDiscount);
        EXPECT_DOUBLE_EQ(l.taxable, calc::round2(l.qty * l.rate - l.discountAmt));
        EXPECT_DOUBLE_EQ(l.cgst, l.sgst);
        EXPECT_DOUBLE_EQ(d.total, c.rest);
    };
    for (const Case& c : cases) {
        for (const DocType side : sides) {
            SCOPED_TRACE(std::string(c.name) + ", " + sideName(side));
            ShareShop s;
            const QString bill = s.bill(side, {c.line});
            Doc first = s.repo.deriveDoc(bill, QStringLiteral("return"));
            first.lines[0].qty = 1;
            c.typed(first.lines[0]);
            const Doc kept = *s.repo.doc(s.repo.saveDoc(first));
            EXPECT_DOUBLE_EQ(kept.total, c.first);

            const Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
            {
                SCOPED_TRACE("offered");
                readsItsQuantityAndRate(offer, c);
            }
            {
                SCOPED_TRACE("priced in the editor");
                readsItsQuantityAndRate(s.cut(bill, [&](int) { return Take{c.restQty}; }), c);
            }
            Doc rest = offer;
            const Doc stored = *s.repo.doc(s.repo.saveDoc(rest));
            {
                SCOPED_TRACE("saved");
                readsItsQuantityAndRate(stored, c);
            }
            EXPECT_DOUBLE_EQ(kept.total + stored.total, c.whole);
        }
    }
}

// A figure typed on the part that takes the last stands: 40 lines brought back in two halves, ₹0.50
// typed off the second half's bill, which is stored with the ₹0.50 and totals that take it off.
TEST(ReturnShare, AFigureTypedOnTheLastPartStands)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s(false);
        QList<BillLine> lines;
        for (int i = 0; i < 40; ++i)
            lines << BillLine{.item = i % 2 ? QStringLiteral("Soap") : QStringLiteral("Rice 5kg"), .qty = 1,
                              .rate = 10.33 + i, .taxRate = 18};
        const QString bill = s.bill(side, lines);
        const Doc whole = *s.repo.doc(bill);

        Doc first = s.repo.deriveDoc(bill, QStringLiteral("return"));
        first.lines = first.lines.mid(0, 20);
        const Doc half = *s.repo.doc(s.repo.saveDoc(first));

        Doc second = s.repo.deriveDoc(bill, QStringLiteral("return"));
        ASSERT_EQ(second.lines.size(), 20);
        const double offered = second.taxable;
        EXPECT_NEAR(half.taxable + offered, whole.taxable, 0.001);
        second.billDiscount = 0.5;
        const Doc stored = *s.repo.doc(s.repo.saveDoc(second));
        EXPECT_DOUBLE_EQ(stored.billDiscount, 0.5);
        EXPECT_NEAR(stored.taxable, offered - 0.5, 0.001);
        double onLines = 0;
        double tax = 0;
        for (const DocLine& l : stored.lines) {
            onLines += l.taxable;
            tax += l.cgst + l.sgst;
        }
        EXPECT_NEAR(onLines, stored.taxable, 0.001);
        EXPECT_NEAR(stored.total, calc::round2(stored.taxable + stored.taxTotal), 0.001);
        EXPECT_NEAR(tax, stored.taxTotal, 0.001);
    }
}

// No part takes more of a tax than the bill has left of it, none is below zero, and CGST and SGST stay
// equal halves on each: 10 × ₹1 at 5 % (CGST and SGST ₹0.25 each) brought back one at a time, each
// part's halves rounding up to 3 paise.
TEST(ReturnShare, NoPartTakesMoreOfATaxThanIsLeft)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s(false);
        const QString bill = s.bill(side, {{.item = QStringLiteral("Soap"), .qty = 10, .rate = 1, .taxRate = 5}});
        const Doc whole = *s.repo.doc(bill);
        ASSERT_DOUBLE_EQ(whole.cgst, 0.25);
        double cgst = 0;
        double sgst = 0;
        double taxable = 0;
        for (int part = 0; part < 10; ++part) {
            SCOPED_TRACE(part + 1);
            const Doc one = s.saveCut(bill, [](int) { return Take{1}; });
            EXPECT_GE(one.cgst, 0);
            EXPECT_GE(one.sgst, 0);
            EXPECT_GE(one.lines[0].cgst, 0);
            EXPECT_DOUBLE_EQ(one.cgst, one.sgst);
            EXPECT_DOUBLE_EQ(one.lines[0].cgst, one.lines[0].sgst);
            EXPECT_LE(calc::round2(cgst + one.cgst), 0.25);
            EXPECT_LE(calc::round2(sgst + one.sgst), 0.25);
            cgst += one.cgst;
            sgst += one.sgst;
            taxable += one.taxable;
        }
        EXPECT_NEAR(cgst, 0.25, 0.001);
        EXPECT_NEAR(sgst, 0.25, 0.001);
        EXPECT_NEAR(taxable, 10, 0.001);
    }
}

// A bill corrected after its first return: 3 × ₹100, one back at ₹100, then the bill lowered to ₹90 or
// raised to ₹110 a piece. The correction would change what the first return took, so it is refused
// naming it; the rest still goes back at ₹100 a piece, the parts adding up to the bill's ₹300.
TEST(ReturnShare, ABillCorrectedBetweenPartsIsRefusedNamingTheFirstPart)
{
    for (const double rate : {90.0, 110.0}) {
        for (const DocType side : sides) {
            SCOPED_TRACE(std::to_string(rate) + ", " + sideName(side));
            ShareShop s;
            const QString bill = s.bill(side, {{QStringLiteral("Soap"), 3, 100}});
            const Doc first = s.saveCut(bill, [](int) { return Take{1}; });
            ASSERT_DOUBLE_EQ(first.total, 100);
            Doc corrected = *s.repo.doc(bill);
            corrected.lines[0].rate = rate;
            try {
                s.repo.saveDoc(corrected);
                ADD_FAILURE() << "the bill changed under its return";
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.otherDocId(), first.id);
                EXPECT_TRUE(e.message().startsWith(first.type.shortLabel() + u' ' + first.number + u" gave back "))
                    << e.message().toStdString();
            }
            ASSERT_DOUBLE_EQ(s.repo.doc(bill)->total, 300);

            const Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
            EXPECT_DOUBLE_EQ(offer.total, 200);
            const Doc rest = s.saveCut(bill, [](int) { return Take{2}; });
            EXPECT_DOUBLE_EQ(first.total + rest.total, 300);
        }
    }
}

// A return of the other kind of supply than its bill (the place of supply corrected on it) keeps its
// tax: ₹100 of soap at 18 % sold within the state comes back inter-state with IGST ₹18.
TEST(ReturnShare, AReturnOfTheOtherSupplyKeepsItsTax)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s;
        const QString bill = s.bill(side, {{QStringLiteral("Soap"), 1, 100, 18}});
        Doc back = s.repo.deriveDoc(bill, QStringLiteral("return"));
        back.isIgst = true;
        const Doc stored = *s.repo.doc(s.repo.saveDoc(back));
        EXPECT_DOUBLE_EQ(stored.igst, 18);
        EXPECT_DOUBLE_EQ(stored.total, 118);
    }
}

// ---- the table of bills brought back in parts ------------------------------------------------------

struct TableCase {
    const char* name;
    QList<BillLine> lines;
    double billDiscount = 0;
    double billPct = 0;
    bool igst = false;
    bool charge = false;
};

// n units split into `parts` parts as evenly as whole units allow, the larger first.
QList<double> split(double n, int parts)
{
    QList<double> out;
    const int whole = int(std::lround(n));
    for (int k = 0; k < parts; ++k)
        out << double(whole / parts + (k < whole % parts ? 1 : 0));
    return out;
}

struct Figures {
    double taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0;
};
Figures figuresOf(const Doc& d)
{
    return {d.taxable, d.cgst, d.sgst, d.igst, d.cess};
}

// No part pays back more than the share of the bill its goods were charged, and the parts of the whole
// bill add up to its taxable value and each tax to the paisa, and to its total within each part's own
// round-off: for rupee and per cent discounts on lines and on the bill, prices with and without tax,
// cess, two prices of one item, free units, batches and serial numbers, brought back in one, two and
// three parts, in every order.
TEST(ReturnShare, PartsOfABillPayBackTheirShareAndAddUpToIt)
{
    const QString soap = QStringLiteral("Soap");
    const QString rice = QStringLiteral("Rice 5kg");
    const QString oil = QStringLiteral("Oil 1L");
    const QString phone = QStringLiteral("Phone");
    const TableCase cases[] = {
        {.name = "a rupee discount on the line",
         .lines = {{.item = soap, .qty = 3, .rate = 100, .taxRate = 18, .discountAmt = 10}}},
        {.name = "a per cent discount on the line",
         .lines = {{.item = soap, .qty = 7, .rate = 99.99, .taxRate = 18, .discountPct = 7.5}}},
        {.name = "a rupee discount on the bill, with delivery",
         .lines = {{.item = soap, .qty = 5, .rate = 37.5, .taxRate = 18}, {.item = rice, .qty = 7, .rate = 141.3, .taxRate = 5}},
         .billDiscount = 50.55,
         .charge = true},
        {.name = "a per cent discount on the bill", .lines = {{.item = soap, .qty = 3, .rate = 99.99, .taxRate = 18}}, .billPct = 5},
        {.name = "prices with tax, a discount of each kind",
         .lines = {{.item = soap, .qty = 4, .rate = 118, .taxRate = 18, .discountAmt = 10, .inclusive = true},
                   {.item = rice, .qty = 5, .rate = 315, .taxRate = 5, .discountPct = 3, .inclusive = true}},
         .billDiscount = 7},
        {.name = "cess, inter-state",
         .lines = {{.item = soap, .qty = 5, .rate = 250.25, .taxRate = 28, .cessRate = 12}},
         .billDiscount = 5,
         .igst = true},
        {.name = "two prices of one item",
         .lines = {{.item = soap, .qty = 3, .rate = 100, .taxRate = 18}, {.item = soap, .qty = 4, .rate = 80, .taxRate = 18}},
         .billDiscount = 20},
        {.name = "free units", .lines = {{.item = soap, .qty = 10, .rate = 1.05, .taxRate = 12, .discountAmt = 1, .free = 3}}},
        {.name = "batches",
         .lines = {{.item = oil, .qty = 6, .rate = 150, .taxRate = 5, .batch = QStringLiteral("B1")},
                   {.item = oil, .qty = 4, .rate = 149, .taxRate = 5, .batch = QStringLiteral("B2")}},
         .billPct = 3},
        {.name = "serial numbers",
         .lines = {{.item = phone, .qty = 3, .rate = 9999.99, .taxRate = 18, .serials = QStringLiteral("P1,P2,P3")}},
         .billDiscount = 100},
    };
    for (const TableCase& c : cases) {
        for (const DocType side : sides) {
            for (int parts = 1; parts <= 3; ++parts) {
                QList<int> order;
                for (int k = 0; k < parts; ++k)
                    order << k;
                do {
                    QString trace = QString::fromUtf8(c.name) + QStringLiteral(", ") + QString::fromUtf8(sideName(side))
                                    + QStringLiteral(", parts in the order");
                    for (int k : order)
                        trace += u' ' + QString::number(k + 1);
                    SCOPED_TRACE(trace.toStdString());
                    ShareShop s;
                    const QString billId = s.bill(side, c.lines, [&](Doc& d) {
                        d.billDiscount = c.billDiscount;
                        d.billDiscountPct = c.billPct;
                        if (c.igst) {
                            d.isIgst = true;
                            d.placeOfSupply = QStringLiteral("29");
                        }
                        if (c.charge)
                            d.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 40, .taxRate = 18}};
                    });
                    const Doc bill = *s.repo.doc(billId);
                    QList<QList<double>> paid;
                    QList<QList<double>> free;
                    for (const DocLine& l : bill.lines) {
                        paid << split(l.qty, parts);
                        free << split(l.freeQty, parts);
                    }
                    Figures sum;
                    double totals = 0;
                    double roundOffs = 0;
                    for (const int k : std::as_const(order)) {
                        bool takes = false;
                        for (int i = 0; i < bill.lines.size(); ++i)
                            takes = takes || paid[i][k] > 0 || free[i][k] > 0;
                        if (!takes)
                            continue;
                        const Doc part = s.saveCut(billId, [&](int at) {
                            return at < 0 ? Take{} : Take{paid[at][k], free[at][k]};
                        });
                        // Its share: what the bill charged for the units it takes.
                        Figures share;
                        for (int i = 0; i < bill.lines.size(); ++i) {
                            const DocLine& b = bill.lines[i];
                            const double f = paid[i][k] / b.qty;
                            share.taxable += b.taxable * f;
                            share.cgst += b.cgst * f;
                            share.sgst += b.sgst * f;
                            share.igst += b.igst * f;
                            share.cess += b.cess * f;
                        }
                        const Figures got = figuresOf(part);
                        const double slack = 0.01 * double(bill.lines.size() + part.lines.size()) + 1e-9;
                        EXPECT_LE(got.taxable, share.taxable + slack);
                        EXPECT_LE(got.cess, share.cess + slack);
                        // The charges and their tax go back with the first part, beside its goods.
                        double lineTax = 0;
                        for (const DocLine& l : part.lines)
                            lineTax += l.cgst + l.sgst + l.igst;
                        EXPECT_LE(lineTax, share.cgst + share.sgst + share.igst + 2 * slack);
                        sum.taxable += got.taxable;
                        sum.cgst += got.cgst;
                        sum.sgst += got.sgst;
                        sum.igst += got.igst;
                        sum.cess += got.cess;
                        totals += part.total;
                        roundOffs += part.roundOff;
                    }
                    EXPECT_NEAR(sum.taxable, bill.taxable, 0.001);
                    EXPECT_NEAR(sum.cgst, bill.cgst, 0.001);
                    EXPECT_NEAR(sum.sgst, bill.sgst, 0.001);
                    EXPECT_NEAR(sum.igst, bill.igst, 0.001);
                    EXPECT_NEAR(sum.cess, bill.cess, 0.001);
                    EXPECT_NEAR(totals - roundOffs, bill.total - bill.roundOff, 0.001);
                    EXPECT_THROW((void)s.repo.deriveDoc(billId, QStringLiteral("return")), ValidationError);
                } while (std::next_permutation(order.begin(), order.end()));
            }
        }
    }
}

// Each half of every line of a part is within a paisa of its rate on the line's own taxable value.
void expectOwnTax(const Doc& part)
{
    for (const DocLine& l : part.lines) {
        SCOPED_TRACE(l.name.toStdString());
        const double half = l.taxRate * l.taxable / 200;
        EXPECT_NEAR(l.cgst, part.isIgst ? 0 : half, 0.01 + 1e-9);
        EXPECT_NEAR(l.sgst, part.isIgst ? 0 : half, 0.01 + 1e-9);
        EXPECT_NEAR(l.igst, part.isIgst ? 2 * half : 0, 0.01 + 1e-9);
        EXPECT_NEAR(l.cess, l.cessRate * l.taxable / 100, 0.01 + 1e-9);
    }
}

// Ten pens at ₹1 and 5 % (CGST and SGST ₹0.25 each) brought back one at a time: every part carries its
// own tax, within a paisa of 5 % on its rupee, the rounding falling on the parts as they come (₹0.06,
// ₹0.04, ₹0.06 …) rather than gathered on the last, and the ten add up to the bill. The tenth carries
// its 5 % like the others, so its page prints it at 5 %.
TEST(ReturnShare, EveryPartCarriesItsOwnTaxTheRoundingSpreadOverTheParts)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s(false);
        const QString bill = s.bill(side, {{.item = QStringLiteral("Soap"), .qty = 10, .rate = 1, .taxRate = 5}});
        QList<double> taxes;
        Figures sum;
        std::optional<Doc> part;
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE(k + 1);
            part = s.saveCut(bill, [](int) { return Take{1}; });
            expectOwnTax(*part);
            EXPECT_DOUBLE_EQ(part->lines[0].cgst, part->lines[0].sgst);
            taxes << part->taxTotal;
            sum.taxable += part->taxable;
            sum.cgst += part->cgst;
            sum.sgst += part->sgst;
        }
        EXPECT_EQ(taxes, (QList<double>{0.06, 0.04, 0.06, 0.04, 0.06, 0.04, 0.06, 0.04, 0.06, 0.04}));
        EXPECT_NEAR(sum.taxable, 10, 0.001);
        EXPECT_NEAR(sum.cgst, 0.25, 0.001);
        EXPECT_NEAR(sum.sgst, 0.25, 0.001);
        EXPECT_DOUBLE_EQ(part->total, 1.04);
        const invoice_pdf::Inv page = invoice_pdf::makeInv(*s.repo.business(s.bizId), *part, std::nullopt);
        EXPECT_DOUBLE_EQ(page.effRate(part->lines[0]), 5);
    }
}

// 4 oil × ₹150 at 5 % back one at a time with ₹1 typed off the second: that part keeps the fee and the
// fee's tax (₹7.46 of tax on ₹149), every other part gives back the ₹7.50 the bill charged a unit, the
// last too, and the first, saved again with a note once all are back, keeps its ₹7.50.
TEST(ReturnShare, APartThatKeptAFeeKeepsItsTax)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s(false);
        const QString bill = s.bill(side, {{.item = QStringLiteral("Oil 1L"), .qty = 4, .rate = 150, .taxRate = 5,
                                            .batch = QStringLiteral("B1")}});
        QList<double> taxes;
        QString firstId;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k + 1);
            Doc part = s.cut(bill, [](int) { return Take{1}; });
            if (k == 1)
                part.lines[0].discountAmt = 1;
            const Doc stored = *s.repo.doc(s.repo.saveDoc(part));
            expectOwnTax(stored);
            taxes << stored.taxTotal;
            if (k == 0)
                firstId = stored.id;
        }
        EXPECT_EQ(taxes, (QList<double>{7.5, 7.46, 7.5, 7.5}));
        Doc first = *s.repo.doc(firstId);
        first.notes = QStringLiteral("Leaked");
        s.repo.saveDoc(first);
        EXPECT_DOUBLE_EQ(s.repo.doc(firstId)->taxTotal, 7.5);
    }
}

// The parts of a whole bill with nothing typed on them add up to it to the paisa (taxable value, each
// tax and the total before each part's round-off), a unit at a time: with a percentage off the bill
// (4 soap × ₹45 less 2.5 %, ₹175.50; 3 × ₹33.33 at 18 % less 5 %, ₹112.09), prices with their tax
// inside (5 × ₹50 including 18 %, ₹250, each part ₹50), IGST and cess. Every part's tax stays within a
// paisa of its rate on its own taxable value.
TEST(ReturnShare, PartsOfABillWithAPercentOffOrTaxInsideAddUpToIt)
{
    const QString soap = QStringLiteral("Soap");
    struct Case {
        const char* name;
        BillLine line;
        double billPct = 0;
        double billDiscount = 0;
        bool igst = false;
        double whole = 0;
    };
    const Case cases[] = {
        {"4 × ₹45 less 2.5 % off the bill", {.item = soap, .qty = 4, .rate = 45}, 2.5, 0, false, 175.5},
        {"3 × ₹33.33 at 18 % less 5 % off the bill", {.item = soap, .qty = 3, .rate = 33.33, .taxRate = 18}, 5, 0, false, 112.09},
        {"5 × ₹50 including 18 %", {.item = soap, .qty = 5, .rate = 50, .taxRate = 18, .inclusive = true}, 0, 0, false, 250},
        {"5 × ₹33.33 at 18 %, inter-state, ₹2 off the bill", {.item = soap, .qty = 5, .rate = 33.33, .taxRate = 18}, 0, 2, true, 0},
        {"7 × ₹9.99 at 28 % and 12 % cess less 3 % off the bill",
         {.item = soap, .qty = 7, .rate = 9.99, .taxRate = 28, .cessRate = 12}, 3, 0, false, 0},
        {"7 × ₹9.99 including 28 % and 12 % cess, inter-state, ₹1 off the bill",
         {.item = soap, .qty = 7, .rate = 9.99, .taxRate = 28, .inclusive = true, .cessRate = 12}, 0, 1, true, 0},
        {"6 × ₹0.50 at 18 % less 10 % off the bill", {.item = soap, .qty = 6, .rate = 0.5, .taxRate = 18}, 10, 0, false, 0},
    };
    for (const Case& c : cases) {
        for (const DocType side : sides) {
            SCOPED_TRACE(std::string(c.name) + ", " + sideName(side));
            ShareShop s(false);
            const QString billId = s.bill(side, {c.line}, [&](Doc& d) {
                d.billDiscountPct = c.billPct;
                d.billDiscount = c.billDiscount;
                if (c.igst) {
                    d.isIgst = true;
                    d.placeOfSupply = QStringLiteral("29");
                }
            });
            const Doc bill = *s.repo.doc(billId);
            if (c.whole > 0) {
                ASSERT_DOUBLE_EQ(bill.total, c.whole);
            }
            Figures sum;
            double totals = 0;
            for (int k = 0; k < int(c.line.qty); ++k) {
                SCOPED_TRACE(k + 1);
                const Doc part = s.saveCut(billId, [](int) { return Take{1}; });
                expectOwnTax(part);
                if (c.line.inclusive && c.billDiscount == 0) {
                    EXPECT_DOUBLE_EQ(part.total, c.line.rate);
                }
                sum.taxable += part.taxable;
                sum.cgst += part.cgst;
                sum.sgst += part.sgst;
                sum.igst += part.igst;
                sum.cess += part.cess;
                totals += part.total - part.roundOff;
            }
            EXPECT_NEAR(sum.taxable, bill.taxable, 0.001);
            EXPECT_NEAR(sum.cgst, bill.cgst, 0.001);
            EXPECT_NEAR(sum.sgst, bill.sgst, 0.001);
            EXPECT_NEAR(sum.igst, bill.igst, 0.001);
            EXPECT_NEAR(sum.cess, bill.cess, 0.001);
            EXPECT_NEAR(totals, bill.total - bill.roundOff, 0.001);
        }
    }
}

// A bill the version before stored with CGST a paisa above SGST (5 × ₹300.01 at 18 %: 135.01 and
// 135.00), two parts brought back, the rest now: the rest takes what the bill has left of each tax, to
// the paisa (27.01 and 27.00), so that the parts give back all the bill charged.
TEST(ReturnShare, TheLastPartOfAStoredBillTakesWhatItHasLeftOfEachTax)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s(false);
        const QString billId = s.bill(side, {{.item = QStringLiteral("Soap"), .qty = 5, .rate = 300.01, .taxRate = 18}});
        s.db->exec(QStringLiteral("UPDATE document_lines SET cgst = 135.01, total = 1770.06 WHERE document_id = ?"), {billId});
        s.db->exec(QStringLiteral("UPDATE documents SET cgst = 135.01, tax_total = 270.01, total = 1770.06 WHERE id = ?"),
                   {billId});
        Figures sum;
        std::optional<Doc> part;
        for (const double qty : {2.0, 2.0, 1.0}) {
            part = s.saveCut(billId, [qty](int) { return Take{qty}; });
            sum.cgst += part->cgst;
            sum.sgst += part->sgst;
            sum.taxable += part->taxable;
        }
        EXPECT_DOUBLE_EQ(part->cgst, 27.01);
        EXPECT_DOUBLE_EQ(part->sgst, 27.00);
        EXPECT_NEAR(sum.cgst, 135.01, 0.001);
        EXPECT_NEAR(sum.sgst, 135.00, 0.001);
        EXPECT_NEAR(sum.taxable, 1500.05, 0.001);
        EXPECT_THROW((void)s.repo.deriveDoc(billId, QStringLiteral("return")), ValidationError);
    }
}

// A bill the version before stored with its delivery's tax a paisa apart (Soap 2 × ₹100 at 18 % and
// Delivery ₹45 at 5 %: CGST 19.13, SGST 19.12, ₹283.25), brought back whole as offered: the return gives
// back what the bill charged, ₹283.25, each tax to the paisa.
TEST(ReturnShare, TheWholeReturnOfAStoredBillGivesBackWhatItCharged)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ShareShop s(false);
        const QString billId = s.bill(side, {{.item = QStringLiteral("Soap"), .qty = 2, .rate = 100, .taxRate = 18}},
                                      [](Doc& d) {
                                          d.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 45, .taxRate = 5}};
                                      });
        s.db->exec(QStringLiteral("UPDATE documents SET sgst = 19.12, tax_total = 38.25, charges_total = 47.25, "
                                  "total = 283.25 WHERE id = ?"),
                   {billId});
        const Doc back = s.saveCut(billId, [](int) { return Take{2}; });
        EXPECT_DOUBLE_EQ(back.cgst, 19.13);
        EXPECT_DOUBLE_EQ(back.sgst, 19.12);
        EXPECT_DOUBLE_EQ(back.total, 283.25);
        EXPECT_DOUBLE_EQ(back.lines[0].cgst, back.lines[0].sgst);
    }
}

} // namespace

namespace {

// A line of a bill without an item.
DocLine byName(const QString& name, double rate, double taxRate)
{
    return DocLine{.name = name, .qty = 1, .unit = QStringLiteral("PCS"), .rate = rate, .taxRate = taxRate};
}

// What the lines of the documents (a bill, or the parts it came back in) come to, charges aside.
returns::LineSums goodsOf(const QList<Doc>& docs)
{
    QList<DocLine> lines;
    for (const Doc& d : docs)
        lines << d.lines;
    return returns::LineSums::of(lines);
}

// A bill of a table case: goods by item, lines without one, a percent off, charges, another state.
struct BillCase {
    QList<BillLine> lines;
    QList<DocLine> byName{};
    bool igst = false;
    double billPct = 0;
    QList<Charge> charges{};
};

QString billOf(ShareShop& s, DocType side, const BillCase& c)
{
    return s.bill(side, c.lines, [&](Doc& d) {
        d.lines << c.byName;
        d.billDiscountPct = c.billPct;
        d.charges << c.charges;
        if (c.igst) {
            d.isIgst = true;
            d.placeOfSupply = QStringLiteral("29");
        }
    });
}

// How many a part takes of each line of the bill, by its place; none of the lines after them.
std::function<Take(int)> takes(const QList<double>& counts)
{
    return [counts](int at) { return Take{at >= 0 && at < counts.size() ? counts[at] : 0}; };
}

} // namespace

// A part that took more than its share (a higher rate typed on it) leaves the parts after it less of the
// bill's tax than their rate comes to on their goods. What is left caps their tax, and their value comes
// down with it as a discount on the goods that went beyond their line of the bill, so that every line's
// tax stays within a paisa of its rate on its own value and no part gives back more of any figure than the
// bill has. Ten pens at ₹1 and 5 % with a carry bag at ₹10 and 18 %: three back, six typed at ₹1.10, then
// the last pen with the bag, whose ₹0.01 a half is 5 % of the ₹0.40 the pens have left (not of ₹1). Oil
// 2 × ₹150 at 18 % and five pens at ₹60 and 12 % to another state, the oil typed at ₹165 on the first
// part: the four pens left have ₹23.40 of IGST left, 12 % of ₹195 (not of the ₹210 of value left).
TEST(ReturnShare, APartWhoseTaxWhatIsLeftCapsTakesItsValueDownWithIt)
{
    const QString pen = QStringLiteral("Soap");
    const QString oil = QStringLiteral("Oil 1L");
    struct Part {
        QList<double> take;
        double typedRate = 0;  // on the part's first line, where not 0
    };
    struct Case {
        const char* name;
        BillCase bill;
        QList<Part> parts;
        // The last part's first line.
        double taxable = 0;
        double half = 0;
        double igstOf = 0;
    };
    const Case cases[] = {
        {"10 pens at ₹1 and 5 %, six typed at ₹1.10",
         {{{.item = pen, .qty = 10, .rate = 1, .taxRate = 5}}, {byName(QStringLiteral("Carry bag"), 10, 18)}},
         {{{3, 0}}, {{6, 0}, 1.10}, {{1, 1}}}, 0.40, 0.01, 0},
        {"oil at 18 % typed at ₹165 beside pens at 12 %, to another state",
         {{{.item = oil, .qty = 2, .rate = 150, .taxRate = 18, .batch = QStringLiteral("B1")},
           {.item = pen, .qty = 5, .rate = 60, .taxRate = 12}},
          {},
          true},
         {{{2, 1}, 165}, {{0, 4}}}, 195, 0, 23.40},
    };
    for (const Case& c : cases) {
        for (const DocType side : sides) {
            SCOPED_TRACE(std::string(c.name) + ", " + sideName(side));
            ShareShop s(false);
            const QString billId = billOf(s, side, c.bill);
            const Doc bill = *s.repo.doc(billId);
            QList<Doc> parts;
            for (const Part& p : c.parts) {
                SCOPED_TRACE(parts.size() + 1);
                Doc part = s.cut(billId, takes(p.take));
                if (p.typedRate > 0)
                    part.lines[0].rate = p.typedRate;
                parts << *s.repo.doc(s.repo.saveDoc(part));
                expectOwnTax(parts.last());
                EXPECT_DOUBLE_EQ(parts.last().cgst, parts.last().sgst);
            }
            const DocLine& last = parts.last().lines[0];
            EXPECT_NEAR(last.taxable, c.taxable, 0.001);
            EXPECT_NEAR(last.cgst, c.half, 0.001);
            EXPECT_NEAR(last.sgst, c.half, 0.001);
            EXPECT_NEAR(last.igst, c.igstOf, 0.001);
            EXPECT_NEAR(last.total, calc::round2(last.taxable + 2 * c.half + c.igstOf), 0.001);
            const returns::LineSums back = goodsOf(parts);
            const returns::LineSums whole = goodsOf({bill});
            EXPECT_LE(calc::round2(back.taxable), calc::round2(whole.taxable));
            EXPECT_LE(calc::round2(back.cgst), calc::round2(whole.cgst));
            EXPECT_LE(calc::round2(back.sgst), calc::round2(whole.sgst));
            EXPECT_LE(calc::round2(back.igst), calc::round2(whole.igst));
        }
    }
}

// The last part takes what each line of the bill has left, so that the parts add up to the bill in every
// figure, cess too, even where an earlier part took a paisa more of one line's value than its share (the
// rounding of a percent off the bill): 4 pens at ₹60 and a phone at ₹10,000, prices with 5 % and 28 %
// included and 12 % cess, 5 % off the bill, two pens back then the rest (the phone's cess ₹814.29 went
// back as ₹814.28 beside a paisa of value taken off it); and ten pens at ₹1 with 5 % included beside
// packing at ₹36 and 5 % and at ₹36 and 18 %, 5 % off, delivery ₹98, to another state, seven pens with
// the packing back, then three.
TEST(ReturnShare, TheLastPartTakesWhatEachLineOfTheBillHasLeft)
{
    const QString pen = QStringLiteral("Soap");
    struct Case {
        const char* name;
        BillCase bill;
        QList<double> first;
    };
    const Case cases[] = {
        {"pens and a phone with tax and cess included, 5 % off",
         {{{.item = pen, .qty = 4, .rate = 60, .taxRate = 5, .inclusive = true, .cessRate = 12},
           {.item = QStringLiteral("Phone"), .qty = 1, .rate = 10000, .taxRate = 28, .inclusive = true, .cessRate = 12,
            .serials = QStringLiteral("IMEI-3")}},
          {},
          false,
          5},
         {2, 0}},
        {"pens with tax included beside packing at two rates, 5 % off, delivery, to another state",
         {{{.item = pen, .qty = 10, .rate = 1, .taxRate = 5, .inclusive = true}},
          {byName(QStringLiteral("Packing"), 36, 5), byName(QStringLiteral("Packing"), 36, 18)},
          true,
          5,
          {Charge{.name = QStringLiteral("Delivery"), .amount = 98, .taxRate = 5}}},
         {7, 1, 1}},
    };
    for (const Case& c : cases) {
        for (const DocType side : sides) {
            SCOPED_TRACE(std::string(c.name) + ", " + sideName(side));
            ShareShop s(false);
            const QString billId = billOf(s, side, c.bill);
            const Doc bill = *s.repo.doc(billId);
            const Doc first = s.saveCut(billId, takes(c.first));
            const Doc rest = s.saveCut(billId, [](int) { return Take{100}; });
            expectOwnTax(first);
            expectOwnTax(rest);
            const returns::LineSums back = goodsOf({first, rest});
            const returns::LineSums whole = goodsOf({bill});
            EXPECT_NEAR(back.taxable, whole.taxable, 0.001);
            EXPECT_NEAR(back.cgst, whole.cgst, 0.001);
            EXPECT_NEAR(back.sgst, whole.sgst, 0.001);
            EXPECT_NEAR(back.igst, whole.igst, 0.001);
            EXPECT_NEAR(back.cess, whole.cess, 0.001);
            EXPECT_NEAR(first.total - first.roundOff + rest.total - rest.roundOff, bill.total - bill.roundOff, 0.001);
        }
    }
}
