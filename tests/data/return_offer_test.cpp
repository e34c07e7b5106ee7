// A return made from a bill opens with what the bill's live returns have not taken back yet, line by
// line, by batch, serial number and free quantity; saving it as it stands is always taken, and once
// everything is back, deriving another says so, naming the bill.
#include "doc_fixture.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A line of an earlier return, or of the bill: the item's line, with a batch, free units and serials.
struct L {
    QString item;
    double qty;
    double free = 0;
    QString batch{};
    QString serials{};
};

// An earlier return and what became of it.
enum class Fate { live, deleted, cancelled };
struct Earlier {
    QList<L> lines;
    Fate fate = Fate::live;
};

struct OfferShop : docfix::DocShop {
    QString chargerId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Charger 20W"), .salePrice = 500,
                                           .purchasePrice = 350, .taxRate = 18});

    [[nodiscard]] QString idOf(const QString& item) const
    {
        if (item == u"Charger 20W")
            return chargerId;
        if (item == u"Soap")
            return soapId;
        if (item == u"Oil 1L")
            return oilId;
        if (item == u"Phone")
            return phoneId;
        return {};
    }
    [[nodiscard]] QList<DocLine> linesOf(const QList<L>& lines) const
    {
        QList<DocLine> out;
        for (const L& l : lines) {
            const QString id = idOf(l.item);
            DocLine made = id.isEmpty() ? DocLine{.name = l.item, .qty = l.qty, .rate = 100} : line(id, l.qty, 100);
            made.freeQty = l.free;
            if (!l.batch.isEmpty())
                made.batchNo = l.batch;
            if (!l.serials.isEmpty())
                made.serials = l.serials;
            out << made;
        }
        return out;
    }
    // The bill, numbered as the fifth of its series, with the earlier returns made against it by hand.
    QString bill(DocType type, const QList<L>& lines, const QList<Earlier>& earlier)
    {
        const bool sale = type == DocType::sale;
        Doc d = doc(type, sale ? customerId : supplierId, linesOf(lines));
        d.number = sale ? QStringLiteral("INV-5") : QStringLiteral("PUR-5");
        const QString id = repo.saveDoc(d);
        for (const Earlier& e : earlier) {
            Doc back = doc(sale ? DocType::saleReturn : DocType::purchaseReturn, d.partyId, linesOf(e.lines));
            back.refDocId = id;
            const QString backId = repo.saveDoc(back);
            if (e.fate == Fate::deleted)
                repo.deleteDoc(backId);
            else if (e.fate == Fate::cancelled)
                repo.cancelDoc(backId);
        }
        return id;
    }
};

struct OfferCase {
    const char* name;
    DocType bill;
    QList<L> lines;
    QList<Earlier> earlier;
    QStringList offered;
};

// What the return made from the bill offers; saved as it stands it is taken, and then nothing is left.
TEST(ReturnOffer, AReturnOpensWithWhatIsLeftToTakeBackAndSavesAsItStands)
{
    const QString charger = QStringLiteral("Charger 20W");
    const QString soap = QStringLiteral("Soap");
    const QString oil = QStringLiteral("Oil 1L");
    const QString phone = QStringLiteral("Phone");
    const QString b1 = QStringLiteral("B1");
    const QString b2 = QStringLiteral("B2");
    const OfferCase cases[] = {
        {"Charger bill of 5 and CN-1 of 3", DocType::sale, {{charger, 5}}, {{{{charger, 3}}}}, {"Charger 20W 2"}},
        {"the first return of a bill: the whole bill, typed line too", DocType::sale,
         {{charger, 5}, {QStringLiteral("Fitting"), 1}}, {}, {"Charger 20W 5", "Fitting 1"}},
        {"a typed line left off a return is offered with the next", DocType::sale,
         {{charger, 5}, {QStringLiteral("Fitting"), 1}}, {{{{charger, 3}}}}, {"Charger 20W 2", "Fitting 1"}},
        {"a typed line given back is not offered again", DocType::sale,
         {{charger, 5}, {QStringLiteral("Fitting"), 1}}, {{{{charger, 3}, {QStringLiteral("Fitting"), 1}}}},
         {"Charger 20W 2"}},
        {"a typed line left off a debit note is offered with the next", DocType::purchase,
         {{charger, 5}, {QStringLiteral("Fitting"), 1}}, {{{{charger, 3}}}}, {"Charger 20W 2", "Fitting 1"}},
        {"a line taken back whole is not on the return", DocType::sale, {{charger, 5}, {soap, 2}},
         {{{{charger, 5}}}}, {"Soap 2"}},
        {"two earlier returns", DocType::sale, {{charger, 5}, {soap, 4}},
         {{{{charger, 1}}}, {{{charger, 1}, {soap, 3}}}}, {"Charger 20W 3", "Soap 1"}},
        {"deleted and cancelled returns take nothing back", DocType::sale, {{charger, 5}},
         {{{{charger, 1}}}, {{{charger, 2}}, Fate::deleted}, {{{charger, 2}}, Fate::cancelled}}, {"Charger 20W 4"}},
        {"the same item on two lines", DocType::sale, {{charger, 3}, {charger, 2}}, {{{{charger, 4}}}},
         {"Charger 20W 1"}},
        {"a batch taken back whole", DocType::sale, {{oil, 6, 0, b1}, {oil, 4, 0, b2}}, {{{{oil, 6, 0, b1}}}},
         {"Oil 1L · B2 4"}},
        {"a batch taken back in part", DocType::sale, {{oil, 6, 0, b1}, {oil, 4, 0, b2}},
         {{{{oil, 2, 0, b1}, {oil, 4, 0, b2}}}}, {"Oil 1L · B1 4"}},
        {"a serial number taken back", DocType::sale, {{phone, 3, 0, {}, QStringLiteral("P1,P2,P3")}},
         {{{{phone, 1, 0, {}, QStringLiteral("P2")}}}}, {"Phone 2 [P1,P3]"}},
        {"paid units taken back: the free ones are left with the rest", DocType::sale, {{charger, 10, 2}},
         {{{{charger, 5}}}}, {"Charger 20W 5 + 2 free"}},
        {"the free units taken back: only paid ones are left", DocType::sale, {{charger, 10, 2}},
         {{{{charger, 3, 2}}}}, {"Charger 20W 7"}},
        {"a purchase of 10 with a debit note of 4", DocType::purchase, {{charger, 10}}, {{{{charger, 4}}}},
         {"Charger 20W 6"}},
        {"a purchase by batch with free units", DocType::purchase, {{oil, 10, 2, b1}, {oil, 3, 0, b2}},
         {{{{oil, 4, 0, b1}, {oil, 3, 0, b2}}}}, {"Oil 1L · B1 6 + 2 free"}},
        {"a purchase of phones with one sent back", DocType::purchase,
         {{phone, 2, 0, {}, QStringLiteral("Q1,Q2")}}, {{{{phone, 1, 0, {}, QStringLiteral("Q1")}}}},
         {"Phone 1 [Q2]"}},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.name);
        OfferShop s;
        // Stock enough for every sale: the phones sold come in under their serial numbers first.
        if (c.bill == DocType::sale)
            s.save(DocType::purchase, s.supplierId,
                   s.linesOf({{charger, 20}, {soap, 10}, {oil, 10, 0, b1}, {oil, 10, 0, b2},
                              {phone, 3, 0, {}, QStringLiteral("P1,P2,P3")}}));
        const QString bill = s.bill(c.bill, c.lines, c.earlier);
        Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
        EXPECT_EQ(offer.type, c.bill == DocType::sale ? DocType::saleReturn : DocType::purchaseReturn);
        EXPECT_EQ(offer.refDocId, bill);
        EXPECT_EQ(docfix::describe(offer.lines), c.offered);
        ASSERT_NO_THROW(s.repo.saveDoc(offer));
        const QString label = c.bill == DocType::sale ? QStringLiteral("Invoice INV-5") : QStringLiteral("Purchase PUR-5");
        try {
            (void)s.repo.deriveDoc(bill, QStringLiteral("return"));
            ADD_FAILURE() << "a return was offered with everything taken back";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Everything on ") + label + QStringLiteral(" has already been taken back."));
        }
    }
}

// With everything back, another return is refused in one sentence naming the bill, in the language on
// screen, and nothing is written; a return of the bill deleted gives its goods back to the offer.
TEST(ReturnOffer, WithEverythingTakenBackNoReturnIsOffered)
{
    OfferShop s;
    const QString bill = s.bill(DocType::sale, {{QStringLiteral("Charger 20W"), 5}},
                                {{{{QStringLiteral("Charger 20W"), 3}}}});
    Doc second = s.repo.deriveDoc(bill, QStringLiteral("return"));
    ASSERT_EQ(docfix::describe(second.lines), QStringList{QStringLiteral("Charger 20W 2")});
    const QString cn2 = s.repo.saveDoc(second);

    const QStringList before = docfix::snapshot(*s.db);
    try {
        (void)s.repo.deriveDoc(bill, QStringLiteral("return"));
        ADD_FAILURE() << "a return was offered with everything taken back";
    } catch (const ValidationError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Everything on Invoice INV-5 has already been taken back."));
        i18n::setCurrentLang(QStringLiteral("hi"));
        EXPECT_EQ(i18n::trMessage(e.message()), QStringLiteral("इनवॉइस INV-5 का सारा सामान पहले ही वापस हो चुका है।"));
        i18n::setCurrentLang(QStringLiteral("en"));
    }
    EXPECT_EQ(docfix::snapshot(*s.db), before);

    s.repo.deleteDoc(cn2);
    EXPECT_EQ(docfix::describe(s.repo.deriveDoc(bill, QStringLiteral("return")).lines),
              QStringList{QStringLiteral("Charger 20W 2")});
}

// A line cut to what is left is priced as the editor prices it: its rupee discount and the bill's
// shrink with the goods, its tax follows, and the offer saves with the totals it showed.
TEST(ReturnOffer, TheAmountsFollowTheQuantityLeft)
{
    OfferShop s;
    Doc d = s.doc(DocType::sale, s.customerId, {s.line(s.chargerId, 5, 500)});
    d.lines[0].taxRate = 18;
    d.lines[0].discountAmt = 100;
    d.billDiscount = 50;
    const QString bill = s.repo.saveDoc(d);
    // 5 × 500 − 100 = 2400, less 50 on the bill, 18 % on 2350: 2773.
    ASSERT_DOUBLE_EQ(s.repo.doc(bill)->total, 2773);
    Doc first = s.repo.deriveDoc(bill, QStringLiteral("return"));
    first.lines[0].qty = 3;
    first.lines[0].discountAmt = 60;
    first.billDiscount = 30;
    s.repo.saveDoc(first);

    Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
    ASSERT_EQ(offer.lines.size(), 1);
    const DocLine& line = offer.lines[0];
    EXPECT_DOUBLE_EQ(line.qty, 2);
    EXPECT_DOUBLE_EQ(line.gross, 1000);
    EXPECT_DOUBLE_EQ(line.discountAmt, 40);
    EXPECT_DOUBLE_EQ(offer.billDiscount, 20);
    // 2 × 500 − 40 = 960, less 20 on the bill: 940, and 18 % of it.
    EXPECT_DOUBLE_EQ(line.taxable, 940);
    EXPECT_DOUBLE_EQ(line.cgst + line.sgst + line.igst, 169.2);
    EXPECT_DOUBLE_EQ(offer.total, 1109);
    const QString id = s.repo.saveDoc(offer);
    EXPECT_DOUBLE_EQ(s.repo.doc(id)->total, 1109);
}

// The bill's charges go back with its first return only: a second one offering the delivery again
// would pay it back twice.
TEST(ReturnOffer, TheChargesGoBackWithTheFirstReturnOnly)
{
    OfferShop s;
    Doc d = s.doc(DocType::sale, s.customerId, {s.line(s.chargerId, 5, 500)});
    d.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 100}};
    const QString bill = s.repo.saveDoc(d);
    ASSERT_DOUBLE_EQ(s.repo.doc(bill)->total, 2600);
    Doc first = s.repo.deriveDoc(bill, QStringLiteral("return"));
    ASSERT_EQ(first.charges.size(), 1);
    first.lines[0].qty = 3;
    first.recalc(false, false);
    s.repo.saveDoc(first);

    Doc second = s.repo.deriveDoc(bill, QStringLiteral("return"));
    EXPECT_TRUE(second.charges.isEmpty());
    EXPECT_DOUBLE_EQ(second.total, 1000);
    EXPECT_DOUBLE_EQ(s.repo.doc(s.repo.saveDoc(second))->total, 1000);
}

} // namespace
