// Every line and charge of a bill goes back once across its returns: a line without an item (packing)
// and a charge (delivery) are offered until a return gave them back, again once that return is undone,
// and the rule refuses a second return of them; what the owner types that stands on nothing of the bill
// stays free. What is left of a line goes back at what that line charged, each phone at the line it
// was sold on. A debit note is offered whenever its save would take it. Sales and purchases alike.
#include "doc_fixture.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr auto& sides = docfix::billSides;
using docfix::returnOf;
using docfix::sideName;

struct OnceShop : docfix::DocShop {
    OnceShop() { setting(QStringLiteral("round_off"), false); }

    // A tax-free line without an item.
    [[nodiscard]] static DocLine typed(const QString& name, double rate)
    {
        return DocLine{.name = name, .qty = 1, .unit = QStringLiteral("NOS"), .rate = rate};
    }
    // The bill to the customer or from the supplier, numbered INV-1 or PUR-1; a sale's goods were
    // bought first.
    QString bill(DocType type, const QList<DocLine>& lines, const QList<Charge>& charges = {})
    {
        const bool sale = type == DocType::sale;
        if (sale) {
            QList<DocLine> in;
            for (const DocLine& l : lines)
                if (l.itemId)
                    in << l;
            Doc bought = doc(DocType::purchase, supplierId, in);
            bought.number = QStringLiteral("PUR-9");
            repo.saveDoc(bought);
        }
        Doc d = doc(type, sale ? customerId : supplierId, lines);
        d.number = sale ? QStringLiteral("INV-1") : QStringLiteral("PUR-1");
        d.charges = charges;
        return repo.saveDoc(d);
    }
    // The return offered of the bill, cut by the owner, saved; its stored total.
    double part(const QString& billId, const std::function<void(Doc&)>& cut = {})
    {
        Doc back = repo.deriveDoc(billId, QStringLiteral("return"));
        if (cut)
            cut(back);
        const QString id = repo.saveDoc(back);
        last = id;
        return repo.doc(id)->total;
    }
    QString last;
};

// The line without an item, or the charge, of the table's bills.
struct Extra {
    const char* name;
    bool charge;
};
constexpr Extra extras[] = {{"a packing line of ₹20", false}, {"a delivery charge of ₹20", true}};

// 2 soap at ₹40 and ₹20 of packing or delivery: ₹100.
QString soapBill(OnceShop& s, DocType side, const Extra& extra)
{
    QList<DocLine> lines{s.line(s.soapId, 2, 40)};
    QList<Charge> charges;
    if (extra.charge)
        charges << Charge{.name = QStringLiteral("Delivery"), .amount = 20};
    else
        lines << OnceShop::typed(QStringLiteral("Packing"), 20);
    return s.bill(side, lines, charges);
}

// Takes the line without an item or the charge off a return.
void takeExtraOff(Doc& back)
{
    back.charges.clear();
    back.lines.removeIf([](const DocLine& l) { return !l.itemId; });
}

// One soap of the offer.
void oneSoap(Doc& back)
{
    for (DocLine& l : back.lines)
        if (l.itemId)
            l.qty = 1;
}

// Left off the first part, the packing or delivery goes back with the next: ₹100 in all, not ₹80;
// then nothing is left.
TEST(ReturnOnce, WhatHasNoItemLeftOffAPartIsOfferedWithTheNext)
{
    for (const DocType side : sides) {
        for (const Extra& extra : extras) {
            SCOPED_TRACE(std::string(sideName(side)) + ", " + extra.name);
            OnceShop s;
            const QString bill = soapBill(s, side, extra);
            double back = s.part(bill, [](Doc& d) {
                oneSoap(d);
                takeExtraOff(d);
            });
            EXPECT_DOUBLE_EQ(back, 40);
            back += s.part(bill);
            EXPECT_DOUBLE_EQ(back, 100);
            EXPECT_THROW((void)s.repo.deriveDoc(bill, QStringLiteral("return")), ValidationError);
        }
    }
}

// The part that gave back the packing or delivery undone (cancelled, in the bin, deleted forever):
// the next part offers it again, ₹60 with the soap left, so that ₹100 comes back in all, not ₹80.
TEST(ReturnOnce, WhatHasNoItemIsOfferedAgainWhenThePartThatGaveItBackIsUndone)
{
    const std::pair<const char*, std::function<void(OnceShop&, const QString&)>> undos[] = {
        {"cancelled", [](OnceShop& s, const QString& id) { s.repo.cancelDoc(id); }},
        {"in the bin", [](OnceShop& s, const QString& id) { s.repo.deleteDoc(id); }},
        {"deleted forever",
         [](OnceShop& s, const QString& id) {
             s.repo.deleteDoc(id);
             s.repo.deleteFromBin(QStringLiteral("documents"), id);
         }},
    };
    for (const DocType side : sides) {
        for (const Extra& extra : extras) {
            for (const auto& [how, undo] : undos) {
                SCOPED_TRACE(std::string(sideName(side)) + ", " + extra.name + ", " + how);
                OnceShop s;
                const QString bill = soapBill(s, side, extra);
                EXPECT_DOUBLE_EQ(s.part(bill, oneSoap), 60);
                const QString first = s.last;
                double back = s.part(bill);
                EXPECT_DOUBLE_EQ(back, 40);
                undo(s, first);
                back += s.part(bill);
                EXPECT_DOUBLE_EQ(back, 100);
            }
        }
    }
}

// The figure of the charge: 2 soap at ₹40 and ₹50 of delivery, the part with the delivery cancelled:
// ₹130 back in all.
TEST(ReturnOnce, TheDeliveryOfAPartCancelledGoesBackWithTheRest)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        OnceShop s;
        const QString bill =
            s.bill(side, {s.line(s.soapId, 2, 40)}, {Charge{.name = QStringLiteral("Delivery"), .amount = 50}});
        EXPECT_DOUBLE_EQ(s.part(bill, oneSoap), 90);
        const QString first = s.last;
        double back = s.part(bill);
        s.repo.cancelDoc(first);
        back += s.part(bill);
        EXPECT_DOUBLE_EQ(back, 130);
    }
}

// A part in the bin with the packing or delivery, the rest given back with it meanwhile: restoring the
// part would give it back twice (₹120 of ₹100), and is refused naming the return that gave it back;
// a return typed with it again is refused on its save. Nothing is written.
TEST(ReturnOnce, TheRuleRefusesASecondReturnOfTheSameLineOrCharge)
{
    for (const DocType side : sides) {
        for (const Extra& extra : extras) {
            SCOPED_TRACE(std::string(sideName(side)) + ", " + extra.name);
            OnceShop s;
            const QString bill = soapBill(s, side, extra);
            EXPECT_DOUBLE_EQ(s.part(bill, oneSoap), 60);
            const QString binned = s.last;
            s.repo.deleteDoc(binned);
            EXPECT_DOUBLE_EQ(s.part(bill, oneSoap), 60);
            const Doc rest = *s.repo.doc(s.last);
            const QString billLabel = side == DocType::sale ? QStringLiteral("Invoice INV-1") : QStringLiteral("Purchase PUR-1");
            const QString what = extra.charge ? QStringLiteral("Delivery") : QStringLiteral("Packing");
            const QString returnLabel = rest.type.shortLabel() + u' ' + rest.number;

            QStringList before = docfix::snapshot(*s.db);
            try {
                s.repo.restoreDoc(binned);
                ADD_FAILURE() << "the part was restored";
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.message(), what + u" on " + billLabel + u" was given back already on " + returnLabel
                                           + u". Take it off that return, then restore this one.");
                EXPECT_EQ(e.otherDocId(), rest.id);
            }
            EXPECT_EQ(docfix::snapshot(*s.db), before);

            Doc again = s.doc(returnOf(side), rest.partyId, {});
            again.refDocId = bill;
            if (extra.charge)
                again.charges << Charge{.name = QStringLiteral("delivery "), .amount = 20};
            else
                again.lines << OnceShop::typed(QStringLiteral("PACKING"), 20);
            try {
                s.repo.saveDoc(again);
                ADD_FAILURE() << "a second return of it was saved";
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.message(), what + u" on " + billLabel + u" was given back already on " + returnLabel
                                           + u". Take it off this return.");
                i18n::setCurrentLang(QStringLiteral("hi"));
                EXPECT_NE(i18n::trMessage(e.message()), e.message());
                i18n::setCurrentLang(QStringLiteral("en"));
            }
            EXPECT_EQ(docfix::snapshot(*s.db), before);
        }
    }
}

// A return typed with the bill's one packing line twice gives it back twice: refused on its own.
TEST(ReturnOnce, OneReturnGivesALineBackOnlyOnce)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        OnceShop s;
        const QString bill = s.bill(side, {s.line(s.soapId, 2, 40), OnceShop::typed(QStringLiteral("Packing"), 20)});
        Doc twice = s.doc(returnOf(side), side == DocType::sale ? s.customerId : s.supplierId,
                          {OnceShop::typed(QStringLiteral("Packing"), 20), OnceShop::typed(QStringLiteral("Packing"), 20)});
        twice.refDocId = bill;
        try {
            s.repo.saveDoc(twice);
            ADD_FAILURE() << "the packing went back twice";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Packing on %1 goes back only once. Take the second one off this return.")
                                       .arg(side == DocType::sale ? u"Invoice INV-1" : u"Purchase PUR-1"));
        }
        twice.lines.removeLast();
        EXPECT_NO_THROW(s.repo.saveDoc(twice));
    }
}

// A rate difference or an adjustment typed on a return under a name the bill does not carry stands on
// nothing of the bill: never refused, however often, beside the bill's own packing and delivery going
// back. One under the name of a line or charge of the bill at another amount (₹5 off the packing, ₹10
// off the delivery) gives back that much of it: the rest goes back with the goods (₹5 and ₹20).
TEST(ReturnOnce, WhatStandsOnNothingOfTheBillStaysFree)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        OnceShop s;
        const QString bill = s.bill(side, {s.line(s.soapId, 2, 40), OnceShop::typed(QStringLiteral("Packing"), 20)},
                                    {Charge{.name = QStringLiteral("Delivery"), .amount = 50}});
        for (int i = 0; i < 3; ++i) {
            Doc d = s.doc(returnOf(side), side == DocType::sale ? s.customerId : s.supplierId,
                          {OnceShop::typed(QStringLiteral("Rate difference"), 10)});
            d.refDocId = bill;
            d.charges << Charge{.name = QStringLiteral("Adjustment"), .amount = 5};
            EXPECT_NO_THROW(s.repo.saveDoc(d));
            Doc off = s.doc(returnOf(side), side == DocType::sale ? s.customerId : s.supplierId,
                            {OnceShop::typed(QStringLiteral("Packing"), 5)});
            off.refDocId = bill;
            off.charges << Charge{.name = QStringLiteral("Delivery"), .amount = 10};
            EXPECT_NO_THROW(s.repo.saveDoc(off));
        }
        // The bill's own still go back, for what is left of them.
        EXPECT_DOUBLE_EQ(s.part(bill), 105);
    }
}

// A bill with packing twice and a delivery, all given back: the bill edited to one packing line, or
// without its delivery, is refused naming the return that gave it back; nothing is written.
TEST(ReturnOnce, ABillKeepsWhatItsReturnsGaveBack)
{
    const std::pair<const char*, std::function<void(Doc&)>> edits[] = {
        {"one packing line taken off", [](Doc& d) { d.lines.removeLast(); }},
        {"the delivery taken off", [](Doc& d) { d.charges.clear(); }},
    };
    for (const DocType side : sides) {
        for (const auto& [how, edit] : edits) {
            SCOPED_TRACE(std::string(sideName(side)) + ", " + how);
            OnceShop s;
            const QString bill =
                s.bill(side,
                       {s.line(s.soapId, 2, 40), OnceShop::typed(QStringLiteral("Packing"), 20),
                        OnceShop::typed(QStringLiteral("Packing"), 10)},
                       {Charge{.name = QStringLiteral("Delivery"), .amount = 50}});
            EXPECT_DOUBLE_EQ(s.part(bill), 160);
            const Doc back = *s.repo.doc(s.last);
            Doc edited = *s.repo.doc(bill);
            const bool charge = edited.charges.size() == 1 && QString::fromUtf8(how).contains(u"delivery");
            edit(edited);
            const QStringList before = docfix::snapshot(*s.db);
            try {
                s.repo.saveDoc(edited);
                ADD_FAILURE() << "the bill lost what its return gave back";
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.message(), back.type.shortLabel() + u' ' + back.number + u" gives back "
                                           + (charge ? u"Delivery" : u"Packing")
                                           + u" of this bill. Take it off that return first.");
                EXPECT_EQ(e.otherDocId(), back.id);
            }
            EXPECT_EQ(docfix::snapshot(*s.db), before);
        }
    }
}

// Rice 2 at ₹300 less 7.5 % and 2 at ₹300 (₹1,155): a part takes the discounted line and one of the
// plain line; the rest is the plain line's other bag at ₹300, so ₹1,155 comes back, not ₹1,132.50.
TEST(ReturnOnce, TheRestOfALineGoesBackAtWhatItsOwnLineCharged)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        OnceShop s;
        DocLine scheme = s.line(s.riceId, 2, 300);
        scheme.discountPct = 7.5;
        const QString bill = s.bill(side, {scheme, s.line(s.riceId, 2, 300)});
        ASSERT_DOUBLE_EQ(s.repo.doc(bill)->total, 1155);
        double back = s.part(bill, [](Doc& d) { d.lines[1].qty = 1; });
        EXPECT_DOUBLE_EQ(back, 855);
        const Doc rest = s.repo.deriveDoc(bill, QStringLiteral("return"));
        ASSERT_EQ(rest.lines.size(), 1);
        EXPECT_DOUBLE_EQ(rest.lines[0].discountPct, 0);
        back += s.part(bill);
        EXPECT_DOUBLE_EQ(back, 1155);
    }
}

// Phones P1 and P2 at ₹10,000 on one line and P3 at ₹9,000 on another; P1 and P3 brought back on one
// line at ₹10,000: the next return offers P2, at ₹10,000, and takes what the bill has left.
TEST(ReturnOnce, EachPhoneGoesBackFromTheLineItWasSoldOn)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        OnceShop s;
        DocLine two = s.line(s.phoneId, 2, 10000);
        two.serials = QStringLiteral("P1,P2");
        DocLine one = s.line(s.phoneId, 1, 9000);
        one.serials = QStringLiteral("P3");
        const QString bill = s.bill(side, {two, one});
        DocLine both = s.line(s.phoneId, 2, 10000);
        both.serials = QStringLiteral("P1,P3");
        Doc first = s.doc(returnOf(side), side == DocType::sale ? s.customerId : s.supplierId, {both});
        first.refDocId = bill;
        s.repo.saveDoc(first);

        const Doc rest = s.repo.deriveDoc(bill, QStringLiteral("return"));
        EXPECT_EQ(docfix::describe(rest.lines), QStringList{"Phone 1 [P2]"});
        ASSERT_EQ(rest.lines.size(), 1);
        EXPECT_DOUBLE_EQ(rest.lines[0].rate, 10000);
        // The first return paid ₹10,000 for P3, which the bill sold at ₹9,000: the part that takes the last
        // takes what the bill has left, so the returns never pay back more than the bill's ₹29,000.
        EXPECT_DOUBLE_EQ(s.part(bill), 9000);
    }
}

// 10 soap bought and 10 sold (the opening stock never entered): where stock may go below zero the
// debit note offers the 10 as bought and saves; where it may not, it says nothing is in stock. With 3
// left on the shelf both offer the 3.
TEST(ReturnOnce, ADebitNoteIsOfferedWheneverItsSaveWouldTakeIt)
{
    struct Case {
        const char* name;
        bool belowZero;
        double sold;
        double offered;  // 0: refused
    };
    const Case cases[] = {
        {"below zero allowed, all sold", true, 10, 10},
        {"below zero allowed, 7 sold", true, 7, 3},
        {"below zero refused, all sold", false, 10, 0},
        {"below zero refused, 7 sold", false, 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnceShop s;
        s.setting(QStringLiteral("allow_negative_stock"), c.belowZero);
        const QString bill = s.bill(DocType::purchase, {s.line(s.soapId, 10, 40)});
        s.save(DocType::sale, s.customerId, {s.line(s.soapId, c.sold, 50)});
        if (c.offered == 0) {
            try {
                (void)s.repo.deriveDoc(bill, QStringLiteral("return"));
                ADD_FAILURE() << "a debit note was offered";
            } catch (const ValidationError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Nothing left on Purchase PUR-1 is in stock to send back."));
            }
            continue;
        }
        const Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
        ASSERT_EQ(offer.lines.size(), 1);
        EXPECT_DOUBLE_EQ(offer.lines[0].qty, c.offered);
        EXPECT_DOUBLE_EQ(s.part(bill), c.offered * 40);
    }
}

// Batches where stock may go below zero: a batch sold out goes back as bought, one partly sold is cut
// to the shelf; and phones only while held.
TEST(ReturnOnce, ABatchTheShelfShowsNoneOfGoesBackAsBought)
{
    OnceShop s;
    DocLine b1 = s.line(s.oilId, 8, 100);
    b1.batchNo = QStringLiteral("B1");
    DocLine b2 = s.line(s.oilId, 5, 100);
    b2.batchNo = QStringLiteral("B2");
    DocLine phones = s.line(s.phoneId, 3, 100);
    phones.serials = QStringLiteral("P1,P2,P3");
    const QString bill = s.bill(DocType::purchase, {b1, b2, phones});
    DocLine soldB1 = b1;
    DocLine soldB2 = b2;
    soldB2.qty = 2;
    DocLine soldPhone = s.line(s.phoneId, 1, 100);
    soldPhone.serials = QStringLiteral("P2");
    s.save(DocType::sale, s.customerId, {soldB1, soldB2, soldPhone});
    const Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
    EXPECT_EQ(docfix::describe(offer.lines), (QStringList{"Oil 1L · B1 8", "Oil 1L · B2 3", "Phone 2 [P1,P3]"}));
    Doc saved = offer;
    EXPECT_NO_THROW(s.repo.saveDoc(saved));
}

} // namespace
