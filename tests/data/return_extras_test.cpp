// A charge or a line without an item goes back by its name and value: a return's delivery, packing or
// labour stands on the bill's of the same name whatever its amount, what the live returns gave back of
// it (in value, and in units for a line at the bill's rate) comes off what is left of it, the next
// return is offered what is left, and no return takes more than is left; two of one name are two.
// A name the bill does not carry stays free. Sales and purchases alike.
#include "doc_fixture.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "data/repo_posting.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr auto& sides = docfix::billSides;
using docfix::returnOf;
using docfix::sideName;

QString billLabel(DocType bill)
{
    return bill == DocType::sale ? QStringLiteral("Invoice INV-1") : QStringLiteral("Purchase PUR-1");
}

struct ExtrasShop : docfix::DocShop {
    explicit ExtrasShop(DocType side, bool roundOff = true) : side(side)
    {
        setting(QStringLiteral("round_off"), roundOff);
    }
    DocType side;

    [[nodiscard]] QString partyId() const { return side == DocType::sale ? customerId : supplierId; }

    // Soap at the rate, taxed at 18 %.
    [[nodiscard]] DocLine soap(double qty) const
    {
        DocLine l = line(soapId, qty, 40);
        l.taxRate = 18;
        return l;
    }
    // A line without an item.
    [[nodiscard]] static DocLine typed(const QString& name, double qty, double rate, double taxRate = 0,
                                       double discountAmt = 0)
    {
        return DocLine{.name = name, .qty = qty, .unit = QStringLiteral("NOS"), .rate = rate,
                       .discountAmt = discountAmt, .taxRate = taxRate};
    }
    [[nodiscard]] static Charge delivery(double amount)
    {
        return Charge{.name = QStringLiteral("Delivery"), .amount = amount, .taxRate = 18};
    }

    // The bill to the customer or from the supplier, numbered INV-1 or PUR-1; a sale's goods were
    // bought first.
    QString bill(const QList<DocLine>& lines, const QList<Charge>& charges = {})
    {
        const bool sale = side == DocType::sale;
        if (sale) {
            QList<DocLine> in;
            for (const DocLine& l : lines)
                if (l.itemId)
                    in << l;
            if (!in.isEmpty()) {
                Doc bought = doc(DocType::purchase, supplierId, in);
                bought.number = QStringLiteral("PUR-9");
                repo.saveDoc(bought);
            }
        }
        Doc d = doc(side, partyId(), lines);
        d.number = sale ? QStringLiteral("INV-1") : QStringLiteral("PUR-1");
        d.charges = charges;
        billId = repo.saveDoc(d);
        return billId;
    }
    // The return offered of the bill, cut by the owner, saved; its stored document.
    Doc part(const std::function<void(Doc&)>& cut = {})
    {
        Doc back = repo.deriveDoc(billId, QStringLiteral("return"));
        if (cut)
            cut(back);
        return *repo.doc(repo.saveDoc(back));
    }
    // A return typed against the bill with these lines and charges, unsaved.
    [[nodiscard]] Doc typedReturn(const QList<DocLine>& lines, const QList<Charge>& charges = {}) const
    {
        Doc d = doc(returnOf(side), partyId(), lines);
        d.refDocId = billId;
        d.charges = charges;
        return d;
    }
    [[nodiscard]] Doc offer() { return repo.deriveDoc(billId, QStringLiteral("return")); }

    // 2 soap at ₹40 and ₹50 of delivery, all at 18 % (₹153).
    QString deliveryBill() { return bill({soap(2)}, {delivery(50)}); }
    // A part of the delivery bill: one soap and the delivery typed to the amount.
    Doc soapAndDelivery(double amount)
    {
        return part([amount](Doc& d) {
            for (DocLine& l : d.lines)
                l.qty = 1;
            d.charges[0].amount = amount;
        });
    }

    // The message of the refusal of the write, with its Hindi checked; empty when it was not refused.
    // A refused write leaves the books as they were.
    QString refusal(const std::function<void()>& write, QString* otherId = nullptr)
    {
        const QStringList before = docfix::snapshot(*db);
        try {
            write();
        } catch (const DocConflictError& e) {
            EXPECT_EQ(docfix::snapshot(*db), before);
            if (otherId)
                *otherId = e.otherDocId();
            i18n::setCurrentLang(QStringLiteral("hi"));
            EXPECT_NE(i18n::trMessage(e.message()), e.message()) << e.message().toStdString();
            i18n::setCurrentLang(QStringLiteral("en"));
            return e.message();
        }
        return {};
    }

    QString billId;
};

// Keeps one soap on a return.
void oneSoap(Doc& back)
{
    for (DocLine& l : back.lines)
        if (l.itemId)
            l.qty = 1;
}

// What the document's charges come to before tax.
double charged(const Doc& d)
{
    double out = 0;
    for (const Charge& c : d.charges)
        out += c.amount;
    return calc::round2(out);
}

QString label(const Doc& d)
{
    return d.type.shortLabel() + u' ' + d.number;
}

// 2 soap at ₹40 and ₹50 of delivery, all at 18 % (₹153): part 1 is one soap with the delivery typed
// down to ₹40 (₹94). The next is offered the other soap and the ₹10 of delivery left, and its save as
// offered brings the notes to ₹153 with ₹23.40 of tax, not ₹200 with ₹30.60; then nothing is left.
TEST(ReturnExtras, AChargeLoweredOnAPartLeavesTheRestToTheNext)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side);
        s.deliveryBill();
        const Doc bill = *s.repo.doc(s.billId);
        ASSERT_DOUBLE_EQ(bill.total, 153);
        ASSERT_DOUBLE_EQ(bill.taxTotal, 23.4);

        const Doc first = s.soapAndDelivery(40);
        EXPECT_DOUBLE_EQ(first.total, 94);

        const Doc offer = s.offer();
        ASSERT_EQ(offer.charges.size(), 1);
        EXPECT_EQ(offer.charges[0].name, u"Delivery");
        EXPECT_DOUBLE_EQ(offer.charges[0].amount, 10);
        ASSERT_EQ(offer.lines.size(), 1);
        EXPECT_DOUBLE_EQ(offer.lines[0].qty, 1);

        const Doc rest = s.part();
        EXPECT_DOUBLE_EQ(rest.total, 59);
        EXPECT_DOUBLE_EQ(first.total + rest.total, 153);
        EXPECT_DOUBLE_EQ(calc::round2(first.taxTotal + rest.taxTotal), 23.4);
        EXPECT_DOUBLE_EQ(charged(first) + charged(rest), 50);
        EXPECT_THROW((void)s.offer(), ValidationError);
    }
}

// The delivery of ₹50 split (₹25 on part 1, then ₹50 typed on the next: refused, and the offer holds
// ₹25), or raised on part 1 (₹60: refused on its own). Nothing is written by a refusal.
TEST(ReturnExtras, NoReturnGivesBackMoreOfAChargeThanIsLeft)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side);
        s.deliveryBill();

        Doc raised = s.offer();
        oneSoap(raised);
        raised.charges[0].amount = 60;
        QString other;
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(raised); }, &other),
                  u"Delivery on " + billLabel(side) + u" has only ₹50.00 to give back. Lower it on this return.");
        EXPECT_EQ(other, s.billId);

        const Doc first = s.soapAndDelivery(25);
        Doc again = s.offer();
        ASSERT_EQ(again.charges.size(), 1);
        EXPECT_DOUBLE_EQ(again.charges[0].amount, 25);
        again.charges[0].amount = 50;
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(again); }, &other),
                  u"Delivery on " + billLabel(side) + u" has ₹25.00 left to give back after " + label(first)
                      + u". Lower it on this return.");
        EXPECT_EQ(other, first.id);
        // The same asked beforehand, as a screen asks it.
        EXPECT_THROW(s.repo.refuseDocSave(again), DocConflictError);

        // An edit of part 1 that raises it above the bill's is refused alike.
        Doc edited = first;
        edited.charges[0].amount = 51;
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(edited); }),
                  u"Delivery on " + billLabel(side) + u" has only ₹50.00 to give back. Lower it on this return.");

        // The rest as offered is taken, and then nothing is left.
        EXPECT_DOUBLE_EQ(charged(s.part()), 25);
        EXPECT_THROW((void)s.offer(), ValidationError);
    }
}

// 2 soap, a packing line of ₹20 and a delivery: a part with the packing raised to 2 is refused, not
// saved with the excess taken off its goods.
TEST(ReturnExtras, APackingLineRaisedOnAPartIsRefused)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side);
        s.bill({s.soap(2), ExtrasShop::typed(QStringLiteral("Packing"), 1, 20, 18)}, {ExtrasShop::delivery(50)});
        Doc raised = s.offer();
        for (DocLine& l : raised.lines)
            if (!l.itemId)
                l.qty = 2;
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(raised); }),
                  u"Packing on " + billLabel(side) + u" has only 1 to give back. Lower it on this return.");
        EXPECT_DOUBLE_EQ(s.part().total, s.repo.doc(s.billId)->total);
    }
}

// Labour 3 × ₹100 with 1 hour refunded: the next is offered Labour 2 × ₹100, and "Labour 2 × ₹100"
// typed against the bill saves in its place; a third hour is refused.
TEST(ReturnExtras, ALineWithAQuantityGoesBackByTheUnitsLeft)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side, false);
        s.bill({ExtrasShop::typed(QStringLiteral("Labour"), 3, 100)});
        const Doc first = s.part([](Doc& d) { d.lines[0].qty = 1; });
        EXPECT_DOUBLE_EQ(first.total, 100);

        const Doc offer = s.offer();
        ASSERT_EQ(offer.lines.size(), 1);
        EXPECT_EQ(offer.lines[0].name, u"Labour");
        EXPECT_DOUBLE_EQ(offer.lines[0].qty, 2);
        EXPECT_DOUBLE_EQ(offer.lines[0].rate, 100);
        EXPECT_DOUBLE_EQ(offer.lines[0].discountAmt, 0);

        Doc typed = s.typedReturn({ExtrasShop::typed(QStringLiteral(" labour"), 2, 100)});
        QString typedId;
        EXPECT_EQ(s.refusal([&] { typedId = s.repo.saveDoc(typed); }), QString());
        EXPECT_THROW((void)s.offer(), ValidationError);

        Doc third = s.typedReturn({ExtrasShop::typed(QStringLiteral("Labour"), 1, 100)});
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(third); }),
                  u"Labour on " + billLabel(side) + u" was given back already on " + label(*s.repo.doc(typedId))
                      + u". Take it off this return.");
    }
}

// Two packing lines of one name, ₹20 at 18 % and ₹20 less ₹5 at 12 %, beside 2 soap (₹115 before tax):
// two, each going back at what it charged, in either order, so the parts give back ₹115 and each rate's
// tax (₹3.60 and ₹1.80), not ₹110.
TEST(ReturnExtras, TwoLinesOfOneNameAreTwo)
{
    const std::pair<const char*, int> orders[] = {{"the plain packing first", 0}, {"the discounted packing first", 1}};
    for (const DocType side : sides) {
        for (const auto& [how, firstPacking] : orders) {
            SCOPED_TRACE(std::string(sideName(side)) + ", " + how);
            ExtrasShop s(side, false);
            DocLine soap = s.line(s.soapId, 2, 40);
            s.bill({soap, ExtrasShop::typed(QStringLiteral("Packing"), 1, 20, 18),
                    ExtrasShop::typed(QStringLiteral("Packing"), 1, 20, 12, 5)});
            ASSERT_DOUBLE_EQ(s.repo.doc(s.billId)->taxable, 115);
            // Part 1: one soap and one of the packing lines.
            const Doc first = s.part([first = firstPacking](Doc& d) {
                oneSoap(d);
                d.lines.removeAt(first == 0 ? 2 : 1);
            });
            const Doc offer = s.offer();
            ASSERT_EQ(offer.lines.size(), 2);
            EXPECT_DOUBLE_EQ(offer.lines[1].taxRate, firstPacking == 0 ? 12 : 18);
            EXPECT_DOUBLE_EQ(offer.lines[1].discountAmt, firstPacking == 0 ? 5 : 0);
            const Doc rest = s.part();
            EXPECT_DOUBLE_EQ(calc::round2(first.taxable + rest.taxable), 115);
            double at18 = 0;
            double at12 = 0;
            for (const Doc* d : {&first, &rest})
                for (const DocLine& l : d->lines)
                    (l.taxRate == 18 ? at18 : l.taxRate == 12 ? at12 : at18) += l.taxRate > 0 ? l.cgst + l.sgst : 0;
            EXPECT_DOUBLE_EQ(calc::round2(at18), 3.6);
            EXPECT_DOUBLE_EQ(calc::round2(at12), 1.8);
            EXPECT_THROW((void)s.offer(), ValidationError);
        }
    }
}

// Two "Packing" lines of one price, ₹26 at 18 % and ₹26 at 5 %: a part that gives back the one at 5 %
// stands on it, not on the first of that price, so the rest is offered the packing at 18 % and the
// parts' tax adds up to the bill's.
TEST(ReturnExtras, OfTwoAtOnePriceAReturnStandsOnTheOneTaxedAlike)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side, false);
        s.bill({s.soap(2), ExtrasShop::typed(QStringLiteral("Packing"), 1, 26, 18),
                ExtrasShop::typed(QStringLiteral("Packing"), 1, 26, 5)});
        const Doc bill = *s.repo.doc(s.billId);
        const Doc first = s.part([](Doc& d) {
            oneSoap(d);
            d.lines.removeAt(1);
        });
        const Doc offer = s.offer();
        ASSERT_EQ(offer.lines.size(), 2);
        EXPECT_DOUBLE_EQ(offer.lines[1].taxRate, 18);
        const Doc rest = s.part();
        EXPECT_DOUBLE_EQ(calc::round2(first.taxable + rest.taxable), bill.taxable);
        EXPECT_DOUBLE_EQ(calc::round2(first.cgst + rest.cgst), bill.cgst);
        EXPECT_DOUBLE_EQ(calc::round2(first.sgst + rest.sgst), bill.sgst);
    }
}

// 2 soap at ₹40 and a ₹10 carry bag; part 1 gives back a soap typed at ₹45, part 2 the other soap as
// offered (₹90 of the ₹90 of goods). Taking the carry bag, which no return took, off the bill would leave
// it at ₹80 below the ₹85 its returns paid back: refused naming the last of them. Keeping it saves.
TEST(ReturnExtras, ABillEditLeavingItBelowWhatItsReturnsPaidBackIsRefused)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side, false);
        DocLine soap = s.line(s.soapId, 2, 40);
        s.bill({soap, ExtrasShop::typed(QStringLiteral("Carry bag"), 1, 10)});
        s.part([](Doc& d) {
            d.lines.removeAt(1);
            oneSoap(d);
            d.lines[0].rate = 45;
        });
        // The offer of both (₹50) was cut to the ₹45 left; without the carry bag the soap needs no cut.
        const Doc second = s.part([](Doc& d) {
            d.lines.removeAt(1);
            d.lines[0].discountAmt = 0;
        });
        ASSERT_DOUBLE_EQ(second.taxable, 40);
        Doc bill = *s.repo.doc(s.billId);
        bill.lines.removeAt(1);
        QString other;
        const QString why = s.refusal([&] { s.repo.saveDoc(bill); }, &other);
        EXPECT_TRUE(why.contains(label(second))) << why.toStdString();
        EXPECT_EQ(other, second.id);
        Doc kept = *s.repo.doc(s.billId);
        kept.notes = QStringLiteral("Packed twice");
        EXPECT_NO_THROW(s.repo.saveDoc(kept));
    }
}

// A ₹1,50,000 "Sofa" line without an item: two ₹5,000 rate differences named "Sofa" both save, and the
// sofa's return is then offered ₹1,40,000, read as 1 × ₹1,50,000 less ₹10,000. A name the bill does not
// carry (an adjustment) stays free however often it is typed.
TEST(ReturnExtras, RateDifferencesUnderTheLinesNameComeOffIt)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side, false);
        s.bill({ExtrasShop::typed(QStringLiteral("Sofa"), 1, 150000)});
        for (int i = 0; i < 2; ++i) {
            Doc difference = s.typedReturn({ExtrasShop::typed(QStringLiteral("Sofa"), 1, 5000)});
            EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(difference); }), QString());
        }
        for (int i = 0; i < 3; ++i) {
            Doc adjustment = s.typedReturn({ExtrasShop::typed(QStringLiteral("Adjustment"), 1, 5000)},
                                           {Charge{.name = QStringLiteral("Rounding"), .amount = 2}});
            EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(adjustment); }), QString());
        }
        const Doc offer = s.offer();
        ASSERT_EQ(offer.lines.size(), 1);
        EXPECT_DOUBLE_EQ(offer.lines[0].qty, 1);
        EXPECT_DOUBLE_EQ(offer.lines[0].rate, 150000);
        EXPECT_DOUBLE_EQ(offer.lines[0].discountAmt, 10000);
        EXPECT_DOUBLE_EQ(offer.lines[0].taxable, 140000);
        EXPECT_DOUBLE_EQ(s.part().total, 140000);
        EXPECT_THROW((void)s.offer(), ValidationError);
    }
}

// Part 1 gave back ₹40 of the ₹50 delivery, part 2 the ₹10 left. Part 2 cancelled: its ₹10 is offered
// again. Part 1 in the bin: its ₹40 is offered again, and once a new part took it, restoring part 1 is
// refused naming that part; with that part cancelled, part 1 comes back.
TEST(ReturnExtras, APartUndoneOffersItsShareAgain)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side);
        s.deliveryBill();
        const Doc first = s.soapAndDelivery(40);
        const Doc second = s.part();
        EXPECT_THROW((void)s.offer(), ValidationError);

        s.repo.cancelDoc(second.id);
        Doc offer = s.offer();
        ASSERT_EQ(offer.charges.size(), 1);
        EXPECT_DOUBLE_EQ(offer.charges[0].amount, 10);
        const Doc third = s.part([](Doc& d) { d.lines.clear(); });
        EXPECT_DOUBLE_EQ(charged(third), 10);

        s.repo.deleteDoc(first.id);
        offer = s.offer();
        ASSERT_EQ(offer.charges.size(), 1);
        EXPECT_DOUBLE_EQ(offer.charges[0].amount, 40);
        const Doc fourth = s.part([](Doc& d) { d.lines.clear(); });
        QString other;
        EXPECT_EQ(s.refusal([&] { s.repo.restoreDoc(first.id); }, &other),
                  u"Delivery on " + billLabel(side) + u" was given back already on " + label(fourth)
                      + u". Take it off that return, then restore this one.");
        EXPECT_EQ(other, fourth.id);

        s.repo.cancelDoc(fourth.id);
        EXPECT_NO_THROW(s.repo.restoreDoc(first.id));
        offer = s.offer();
        EXPECT_TRUE(offer.charges.isEmpty());
        EXPECT_EQ(offer.lines.size(), 1);
    }
}

// A bill edit that changes the delivery a return gave back some of is refused naming that return;
// one that leaves it as it was saves.
TEST(ReturnExtras, ABillKeepsTheChargeItsReturnsGaveBackSomeOf)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side);
        s.deliveryBill();
        const Doc first = s.soapAndDelivery(40);
        Doc edited = *s.repo.doc(s.billId);
        edited.charges[0].amount = 45;
        QString other;
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(edited); }, &other),
                  label(first) + u" gives back Delivery of this bill. Take it off that return first.");
        EXPECT_EQ(other, first.id);
        edited.charges[0].amount = 50;
        edited.notes = QStringLiteral("Left at the gate");
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(edited); }), QString());
    }
}

} // namespace

namespace {

// A bill of the side with the lines and charges, changed before it is saved again (a percent off, IGST).
QString billWith(ExtrasShop& s, const QList<DocLine>& lines, const QList<Charge>& charges,
                 const std::function<void(Doc&)>& change = {})
{
    s.bill(lines, charges);
    if (change) {
        Doc d = *s.repo.doc(s.billId);
        change(d);
        s.repo.saveDoc(d);
    }
    return s.billId;
}

DocLine taxed(const DocLine& line, double rate)
{
    DocLine out = line;
    out.taxRate = rate;
    return out;
}

} // namespace

// 2 × ₹100 with "Old battery exchange" −₹50 (₹150): part 1 gives back one unit without it (₹100). The
// rest is offered with the exchange, and its save as offered brings the notes to ₹150; without it, the
// rest (₹100 on the ₹50 left) is refused, and so is a first part of both units without it.
TEST(ReturnExtras, AChargeBelowZeroGoesBackWithTheRest)
{
    const Charge exchange{.name = QStringLiteral("Old battery exchange"), .amount = -50};
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side, false);
        billWith(s, {s.line(s.soapId, 2, 100)}, {exchange});
        ASSERT_DOUBLE_EQ(s.repo.doc(s.billId)->total, 150);

        Doc both = s.offer();
        both.charges.clear();
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(both); }),
                  billLabel(side) + u" has ₹150.00 left to give back in all, and this return gives back ₹200.00. "
                                    u"Lower this return.");

        // The exchange alone would pay back less than nothing.
        Doc exchangeAlone = s.offer();
        exchangeAlone.lines.clear();
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(exchangeAlone); }),
                  u"This return would give back -₹50.00, less than nothing. Give back goods with " + billLabel(side)
                      + u"'s charges below zero, or leave them off.");

        const Doc first = s.part([](Doc& d) {
            oneSoap(d);
            d.charges.clear();
        });
        EXPECT_DOUBLE_EQ(first.total, 100);

        Doc rest = s.offer();
        ASSERT_EQ(rest.charges.size(), 1);
        EXPECT_EQ(rest.charges[0].name, exchange.name);
        EXPECT_DOUBLE_EQ(rest.charges[0].amount, -50);
        ASSERT_EQ(rest.lines.size(), 1);
        EXPECT_DOUBLE_EQ(rest.lines[0].qty, 1);

        Doc without = rest;
        without.charges.clear();
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(without); }),
                  billLabel(side) + u" has ₹50.00 left to give back in all, and this return gives back ₹100.00. "
                                    u"Lower this return.");
        EXPECT_THROW(s.repo.refuseDocSave(without), DocConflictError);

        // More of the exchange than the bill took in is refused as any charge is.
        Doc more = rest;
        more.charges[0].amount = -60;
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(more); }),
                  u"Old battery exchange on " + billLabel(side) + u" has only -₹50.00 to give back. Lower it on this return.");

        QString restId;
        EXPECT_EQ(s.refusal([&] { restId = s.repo.saveDoc(rest); }), QString());
        EXPECT_DOUBLE_EQ(calc::round2(first.total + s.repo.doc(restId)->total), 150);
        EXPECT_THROW((void)s.offer(), ValidationError);
    }
}

// 2 × ₹100 untaxed less an old battery taken in exchange for ₹50 at 18 % (₹141: the exchange took ₹9 of
// tax off). A part giving the exchange back at 0 % with a soap would pay back ₹50, the ₹9 of tax the
// bill never charged with it, and leave the rest (₹100) nothing it could save: refused naming the
// exchange. At 18 % it gives back ₹41 and the rest ₹100, the bill's ₹141. An exchange billed at 0 % and
// given back at 18 % pays back less than the bill charged, the owner's own figure: it saves.
TEST(ReturnExtras, AChargeBelowZeroGoesBackAtItsOwnRateOrAbove)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        for (const double billed : {18.0, 0.0}) {
            SCOPED_TRACE(billed);
            ExtrasShop s(side, false);
            billWith(s, {s.line(s.soapId, 2, 100)},
                     {Charge{.name = QStringLiteral("Old battery exchange"), .amount = -50, .taxRate = billed}});
            ASSERT_DOUBLE_EQ(s.repo.doc(s.billId)->total, billed > 0 ? 141 : 150);

            Doc atOther = s.offer();
            oneSoap(atOther);
            atOther.charges[0].taxRate = billed > 0 ? 0 : 18;
            const QString why = s.refusal([&] { s.repo.saveDoc(atOther); });
            if (billed > 0) {
                EXPECT_EQ(why, u"Old battery exchange on " + billLabel(side)
                                   + u" was charged at 18 % GST. Give it back at that rate on this return.");
                const Doc first = s.part(oneSoap);
                EXPECT_DOUBLE_EQ(first.total, 41);
            } else {
                EXPECT_EQ(why, QString());
                EXPECT_DOUBLE_EQ(s.repo.doc(atOther.id)->total, 41);
            }
            Doc rest = s.offer();
            EXPECT_DOUBLE_EQ(rest.total, 100);
            EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(rest); }), QString());
        }
    }
}

// A bill that would come to less than nothing is refused, new or edited, naming what it would come to,
// and the refused write leaves the books as they were: 1 × ₹10 with an old battery taken for ₹50
// (−₹40); a bill of 1 × ₹10 less a ₹5 exchange with the exchange raised to ₹60 (−₹50); 2 soap × ₹41 at
// 18 % with ₹17 off the bill and a ₹32 exchange at 18 % (₹39), lowered to one soap (−₹9.44, −₹9.00 after
// the round-off).
TEST(ReturnExtras, ABillThatWouldComeToLessThanNothingIsRefused)
{
    struct Case {
        const char* name;
        bool roundOff;
        double qty;
        double rate;
        double taxRate;
        double billDiscount;
        Charge exchange;
        // The edit of the saved bill; none where the new bill itself is refused.
        std::function<void(Doc&)> edit;
        const char16_t* total;
    };
    const auto exchange = [](double amount, double taxRate) {
        return Charge{.name = QStringLiteral("Old battery exchange"), .amount = amount, .taxRate = taxRate};
    };
    const Case cases[] = {
        {"a new bill", false, 1, 10, 0, 0, exchange(-50, 0), {}, u"-₹40.00"},
        {"the exchange raised", false, 1, 10, 0, 0, exchange(-5, 0), [](Doc& d) { d.charges[0].amount = -60; }, u"-₹50.00"},
        {"one soap of two", true, 2, 41, 18, 17, exchange(-32, 18), [](Doc& d) { d.lines[0].qty = 1; }, u"-₹9.00"},
    };
    for (const DocType side : sides) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sideName(side)) + ", " + c.name);
            ExtrasShop s(side, c.roundOff);
            const DocLine soap = taxed(s.line(s.soapId, c.qty, c.rate), c.taxRate);
            Doc refused = s.doc(side, s.partyId(), {soap});
            refused.number = side == DocType::sale ? QStringLiteral("INV-1") : QStringLiteral("PUR-1");
            refused.charges = {c.exchange};
            refused.billDiscount = c.billDiscount;
            if (c.edit) {
                billWith(s, {soap}, {c.exchange}, [&c](Doc& d) { d.billDiscount = c.billDiscount; });
                refused = *s.repo.doc(s.billId);
                EXPECT_GT(refused.total, 0);
                c.edit(refused);
                refused.notes = QStringLiteral("Exchange counted");
            }
            const QStringList before = docfix::snapshot(*s.db);
            try {
                s.repo.saveDoc(refused);
                ADD_FAILURE() << "saved";
            } catch (const ValidationError& e) {
                EXPECT_EQ(e.message(), billLabel(side) + u" would come to " + QString::fromUtf16(c.total)
                                           + u", less than nothing. Lower its charges below zero.");
                i18n::setCurrentLang(QStringLiteral("hi"));
                EXPECT_NE(i18n::trMessage(e.message()), e.message());
                i18n::setCurrentLang(QStringLiteral("en"));
            }
            EXPECT_EQ(docfix::snapshot(*s.db), before);
        }
    }
}

// A ₹50 delivery billed at 0 % beside 2 × ₹100 at 18 % (₹286), given back at 18 %, would pay back ₹9 of tax
// never charged (₹295): refused naming the delivery, within the state and across it. Packing ₹10 at 5 %
// and Packing ₹10 at 18 %, both given back at 18 % (tax ₹39.60 against ₹38.30), as charges or as lines
// without an item: refused naming the packing at 5 %. Each as offered saves, to the bill's total.
TEST(ReturnExtras, NoReturnGivesBackTaxItsBillDidNotCharge)
{
    struct Case {
        const char* name;
        bool igst;
        bool packing;
        bool packingAsLines;
        double billTotal;
        const char16_t* why;
    };
    const Case cases[] = {
        {"delivery at 0 %", false, false, false, 286, u"Delivery on %1 has only ₹0.00 of tax to give back. Lower its GST rate on this return."},
        {"delivery at 0 %, IGST", true, false, false, 286, u"Delivery on %1 has only ₹0.00 of tax to give back. Lower its GST rate on this return."},
        {"packing charges at 5 % and 18 %", false, true, false, 258.3, u"Packing on %1 has only ₹0.50 of tax to give back. Lower its GST rate on this return."},
        {"packing lines at 5 % and 18 %", false, true, true, 258.3, u"Packing on %1 has only ₹0.50 of tax to give back. Lower its GST rate on this return."},
    };
    for (const DocType side : sides) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sideName(side)) + ", " + c.name);
            ExtrasShop s(side, false);
            QList<DocLine> lines{taxed(s.line(s.soapId, 2, 100), 18)};
            QList<Charge> charges;
            if (!c.packing) {
                charges << Charge{.name = QStringLiteral("Delivery"), .amount = 50, .taxRate = 0};
            } else if (c.packingAsLines) {
                lines << ExtrasShop::typed(QStringLiteral("Packing"), 1, 10, 5)
                      << ExtrasShop::typed(QStringLiteral("Packing"), 1, 10, 18);
            } else {
                charges << Charge{.name = QStringLiteral("Packing"), .amount = 10, .taxRate = 5}
                        << Charge{.name = QStringLiteral("Packing"), .amount = 10, .taxRate = 18};
            }
            billWith(s, lines, charges, [&](Doc& d) {
                if (c.igst) {
                    d.isIgst = true;
                    d.placeOfSupply = QStringLiteral("29");
                }
            });
            ASSERT_DOUBLE_EQ(s.repo.doc(s.billId)->total, c.billTotal);

            Doc back = s.offer();
            for (Charge& charge : back.charges)
                charge.taxRate = 18;
            for (DocLine& line : back.lines)
                if (!line.itemId)
                    line.taxRate = 18;
            back.recalc(false, true);
            EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(back); }), QString::fromUtf16(c.why).arg(billLabel(side)));
            EXPECT_THROW(s.repo.refuseDocSave(back), DocConflictError);

            EXPECT_DOUBLE_EQ(s.part().total, c.billTotal);
        }
    }
}

// Packing ₹35.50 at 18 % and Packing ₹35.50 at 5 % less ₹5, 5 % off the bill: part 1 takes the first; the
// rest saves as offered, and the parts give back the bill's taxable value to the paisa. Packing ₹15 less
// ₹5 and a soap at ₹40, 5 % off: part 1 gives the packing back at ₹7.50 less ₹5; the rest saves as
// offered too.
TEST(ReturnExtras, TheRestSavesAsOfferedWithAPercentOffTheBill)
{
    struct Case {
        const char* name;
        bool twoPackings;
    };
    for (const DocType side : sides) {
        for (const Case c : {Case{"two packings", true}, Case{"packing and soap", false}}) {
            SCOPED_TRACE(std::string(sideName(side)) + ", " + c.name);
            ExtrasShop s(side, false);
            const QList<DocLine> lines =
                c.twoPackings ? QList<DocLine>{ExtrasShop::typed(QStringLiteral("Packing"), 1, 35.5, 18),
                                               ExtrasShop::typed(QStringLiteral("Packing"), 1, 35.5, 5, 5)}
                              : QList<DocLine>{ExtrasShop::typed(QStringLiteral("Packing"), 1, 15, 0, 5),
                                               s.line(s.soapId, 1, 40)};
            billWith(s, lines, {}, [](Doc& d) { d.billDiscountPct = 5; });
            const Doc bill = *s.repo.doc(s.billId);
            const Doc first = s.part([&](Doc& d) {
                d.lines.removeAt(1);
                if (!c.twoPackings)
                    d.lines[0].rate = 7.5;
            });
            const Doc offer = s.offer();
            Doc asOffered = offer;
            QString restId;
            EXPECT_EQ(s.refusal([&] { restId = s.repo.saveDoc(asOffered); }), QString());
            ASSERT_FALSE(restId.isEmpty());
            const Doc rest = *s.repo.doc(restId);
            EXPECT_DOUBLE_EQ(rest.total, offer.total);
            if (c.twoPackings) {
                EXPECT_DOUBLE_EQ(calc::round2(first.taxable + rest.taxable), bill.taxable);
            }
            EXPECT_THROW((void)s.offer(), ValidationError);
        }
    }
}

// ₹20 of a ₹50 delivery at 18 % given back at 28 % pays back ₹5.60 of tax where the bill charged ₹3.60 on
// it: refused. Given back at 18 %, the rest is offered at 18 % and saves as offered, to the bill's tax.
TEST(ReturnExtras, APartOfAChargeGivesBackNoMoreTaxThanWasChargedOnIt)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side, false);
        s.deliveryBill();
        const Doc bill = *s.repo.doc(s.billId);
        Doc dearer = s.offer();
        dearer.lines.clear();
        dearer.charges[0].amount = 20;
        dearer.charges[0].taxRate = 28;
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(dearer); }),
                  u"Delivery on " + billLabel(side) + u" has only ₹3.60 of tax to give back. Lower its GST rate on this return.");

        const Doc first = s.part([](Doc& d) {
            d.lines.clear();
            d.charges[0].amount = 20;
        });
        const Doc offer = s.offer();
        ASSERT_EQ(offer.charges.size(), 1);
        EXPECT_DOUBLE_EQ(offer.charges[0].amount, 30);
        EXPECT_DOUBLE_EQ(offer.charges[0].taxRate, 18);
        const Doc rest = s.part();
        EXPECT_DOUBLE_EQ(calc::round2(first.taxTotal + rest.taxTotal), bill.taxTotal);
    }
}

// 2 × ₹100 with "Old battery exchange" −₹50 at 18 % (₹141): the exchange took ₹9 of tax off the bill.
// Part 1 gives back one unit with the exchange at 0 % (₹50 where the bill charged ₹41 for them): refused
// naming its rate, within the state and across it, and so is half the exchange at 0 %, since the rest as
// offered (₹100) would then be refused, the bill having ₹91 left in all. At 18 % it saves, and the rest
// saves as offered, to the bill's total.
TEST(ReturnExtras, AChargeBelowZeroGoesBackWithTheTaxItTookOff)
{
    const Charge exchange{.name = QStringLiteral("Old battery exchange"), .amount = -50, .taxRate = 18};
    for (const DocType side : sides) {
        for (const bool igst : {false, true}) {
            SCOPED_TRACE(std::string(sideName(side)) + (igst ? ", IGST" : ", within the state"));
            ExtrasShop s(side, false);
            billWith(s, {s.line(s.soapId, 2, 100)}, {exchange}, [&](Doc& d) {
                if (igst) {
                    d.isIgst = true;
                    d.placeOfSupply = QStringLiteral("29");
                }
            });
            ASSERT_DOUBLE_EQ(s.repo.doc(s.billId)->total, 141);
            const QString why = u"Old battery exchange on " + billLabel(side)
                                + u" was charged at 18 % GST. Give it back at that rate on this return.";
            for (const double amount : {-50.0, -25.0}) {
                Doc untaxed = s.offer();
                oneSoap(untaxed);
                ASSERT_EQ(untaxed.charges.size(), 1);
                untaxed.charges[0].amount = amount;
                untaxed.charges[0].taxRate = 0;
                untaxed.recalc(false, true);
                EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(untaxed); }), why) << amount;
                EXPECT_THROW(s.repo.refuseDocSave(untaxed), DocConflictError);
            }

            const Doc first = s.part(oneSoap);
            EXPECT_DOUBLE_EQ(first.total, 41);
            QString restId;
            Doc rest = s.offer();
            EXPECT_EQ(s.refusal([&] { restId = s.repo.saveDoc(rest); }), QString());
            ASSERT_FALSE(restId.isEmpty());
            EXPECT_DOUBLE_EQ(s.repo.doc(restId)->total, 100);
        }

        // A part of a bill whose exchange was untaxed, binned without what its bill was worth, does not
        // come back once the exchange is taxed at 18 %.
        ExtrasShop s(side, false);
        billWith(s, {s.line(s.soapId, 2, 100)}, {Charge{.name = exchange.name, .amount = -50}});
        const QString first = s.part(oneSoap).id;
        s.repo.deleteDoc(first);
        Doc binned = *s.repo.doc(first);
        binned.extra.remove(posting::billAsTakenKey);
        s.repo.db().exec(QStringLiteral("UPDATE documents SET extra = ? WHERE id = ?"), {binned.extra.toJsonText(), first});
        Doc taxedNow = *s.repo.doc(s.billId);
        taxedNow.charges[0].taxRate = 18;
        s.repo.saveDoc(taxedNow);
        EXPECT_EQ(s.refusal([&] { s.repo.restoreFromBin(QStringLiteral("documents"), first); }),
                  u"Old battery exchange on " + billLabel(side)
                      + u" is charged at 18 % GST now, above this return's rate. Lower it on that bill, then restore "
                        u"this return.");
    }
}

// 2 × ₹100 with Packing ₹20 at 18 % and "Old battery exchange" −₹50 (₹173.60). The goods go back
// without the exchange: on a credit or debit note typed at ₹70 a unit (a fee kept), or, on a debit note,
// not at all once they were sold on. The rest (the packing, ₹23.60) cannot carry the whole exchange: it
// is offered with ₹23.60 of it, comes to nothing and saves as it stands; the ₹26.40 left of the exchange
// is offered to no return of its own.
TEST(ReturnExtras, TheRestCarriesAChargeBelowZeroAsFarAsItComesTo)
{
    struct Case {
        const char* name;
        bool sold;
    };
    const Charge exchange{.name = QStringLiteral("Old battery exchange"), .amount = -50};
    for (const DocType side : sides) {
        for (const Case c : {Case{"goods back with a fee kept", false}, Case{"goods sold on", true}}) {
            if (c.sold && side == DocType::sale)
                continue;
            SCOPED_TRACE(std::string(sideName(side)) + ", " + c.name);
            ExtrasShop s(side, false);
            billWith(s, {s.line(s.soapId, 2, 100), ExtrasShop::typed(QStringLiteral("Packing"), 1, 20, 18)}, {exchange});
            ASSERT_DOUBLE_EQ(s.repo.doc(s.billId)->total, 173.6);
            if (c.sold) {
                s.setting(QStringLiteral("allow_negative_stock"), false);
                Doc sold = s.doc(DocType::sale, s.customerId, {s.line(s.soapId, 2, 150)});
                s.repo.saveDoc(sold);
            } else {
                const Doc first = s.part([](Doc& d) {
                    d.lines = {d.lines[0]};
                    d.lines[0].rate = 70;
                    d.charges.clear();
                });
                EXPECT_DOUBLE_EQ(first.total, 140);
            }

            Doc offer = s.offer();
            ASSERT_EQ(offer.lines.size(), 1);
            EXPECT_EQ(offer.lines[0].name, QStringLiteral("Packing"));
            EXPECT_DOUBLE_EQ(offer.lines[0].total, 23.6);
            ASSERT_EQ(offer.charges.size(), 1);
            EXPECT_EQ(offer.charges[0].name, exchange.name);
            EXPECT_DOUBLE_EQ(offer.charges[0].amount, -23.6);
            QString restId;
            EXPECT_EQ(s.refusal([&] { restId = s.repo.saveDoc(offer); }), QString());
            ASSERT_FALSE(restId.isEmpty());
            EXPECT_DOUBLE_EQ(s.repo.doc(restId)->total, 0);
            if (!c.sold) {
                EXPECT_THROW((void)s.offer(), ValidationError);
            }
        }
    }
}

// 2 × ₹100 with Delivery ₹20 at 18 % and "Old battery exchange" −₹50 at 18 % (₹164.60); part 1, one unit
// with the exchange, was saved at 0 % on the exchange by a build that let it (₹50 where ₹41 was its
// share), leaving ₹114.60 in all. The rest is offered the other unit with ₹12.37 of the delivery
// (₹114.59), not the whole delivery (₹123.60, which the rule refuses), and saves as it stands.
TEST(ReturnExtras, TheRestStaysWithinWhatABillHasLeftInAll)
{
    const Charge exchange{.name = QStringLiteral("Old battery exchange"), .amount = -50, .taxRate = 18};
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ExtrasShop s(side, false);
        billWith(s, {s.line(s.soapId, 2, 100)}, {ExtrasShop::delivery(20), exchange});
        ASSERT_DOUBLE_EQ(s.repo.doc(s.billId)->total, 164.6);
        const QString first = s.part([](Doc& d) {
                                   oneSoap(d);
                                   d.charges.removeFirst();
                               }).id;
        s.repo.db().exec(QStringLiteral("UPDATE documents SET charges = json_set(charges, '$[0].tax_rate', 0) WHERE id = ?"),
                         {first});

        Doc offer = s.offer();
        ASSERT_EQ(offer.charges.size(), 1);
        EXPECT_DOUBLE_EQ(offer.charges[0].amount, 12.37);
        EXPECT_DOUBLE_EQ(offer.total, 114.59);
        Doc whole = offer;
        whole.charges[0].amount = 20;
        whole.recalc(false, true);
        EXPECT_EQ(s.refusal([&] { s.repo.saveDoc(whole); }),
                  billLabel(side) + u" has ₹114.60 left to give back in all, and this return gives back ₹123.60. "
                                    u"Lower this return.");
        QString restId;
        EXPECT_EQ(s.refusal([&] { restId = s.repo.saveDoc(offer); }), QString());
        ASSERT_FALSE(restId.isEmpty());
        EXPECT_DOUBLE_EQ(s.repo.doc(restId)->total, 114.59);
    }
}
