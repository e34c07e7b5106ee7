// A return made from a bill offers only what can go back: a debit note no more of an item or a batch
// than is on the shelf and only the bill's phones still in stock, a credit note only the sale's phones
// the serial rule lets come back; saved as offered it is taken first time. A save refused for phones
// names every one at once, in the words of the document.
#include "doc_fixture.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"

#include <gtest/gtest.h>

namespace {

// A line of a document: the item's line at ₹100, with free units, a batch and serial numbers.
struct L {
    QString item;
    double qty;
    double free = 0;
    QString batch{};
    QString serials{};
};

struct StockShop : docfix::DocShop {
    QString chargerId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Charger 20W"), .salePrice = 500,
                                           .purchasePrice = 350});

    [[nodiscard]] QString idOf(const QString& item) const
    {
        if (item == u"Oil 1L")
            return oilId;
        if (item == u"Phone")
            return phoneId;
        return chargerId;
    }
    [[nodiscard]] QList<DocLine> linesOf(const QList<L>& lines) const
    {
        QList<DocLine> out;
        for (const L& l : lines) {
            DocLine made = line(idOf(l.item), l.qty, 100);
            made.freeQty = l.free;
            if (!l.batch.isEmpty())
                made.batchNo = l.batch;
            if (!l.serials.isEmpty())
                made.serials = l.serials;
            out << made;
        }
        return out;
    }
    // A document of the type with the lines, numbered as given, made against the bill when it is a return.
    QString put(DocType type, const QString& number, const QList<L>& lines, const QString& bill = {})
    {
        const bool buying = type == DocType::purchase || type == DocType::purchaseReturn;
        Doc d = doc(type, buying ? supplierId : customerId, linesOf(lines));
        d.number = number;
        if (!bill.isEmpty())
            d.refDocId = bill;
        return repo.saveDoc(d);
    }
    [[nodiscard]] double batchStock(const QString& batchNo) const
    {
        return db->sum(QStringLiteral("SELECT SUM(m.qty) FROM stock_moves m JOIN batches b ON b.id = m.batch_id "
                                      "WHERE b.item_id = ? AND b.batch_no = ? AND m.deleted_at IS NULL"),
                       {oilId, batchNo});
    }
};

// What happened to the goods after the bill, before the return is made from it.
struct After {
    DocType type;
    QList<L> lines;
    bool againstBill = false;  // a return made against the bill, typed by hand
};

struct OfferCase {
    const char* name;
    DocType bill;
    QList<L> lines;
    QList<After> after;
    QStringList offered;
};

// The return made from the bill offers what can go back, and saved as it stands it is taken, leaving
// no item and no batch below nothing, where the business keeps stock from going below zero.
TEST(ReturnStock, AReturnOffersOnlyWhatCanGoBackAndSavesFirstTime)
{
    const QString charger = QStringLiteral("Charger 20W");
    const QString oil = QStringLiteral("Oil 1L");
    const QString phone = QStringLiteral("Phone");
    const QString b1 = QStringLiteral("B1");
    const QString b2 = QStringLiteral("B2");
    const QString fivePhones = QStringLiteral("P1,P2,P3,P4,P5");
    const OfferCase cases[] = {
        {"5 phones bought, 2 sold: the 3 still in stock", DocType::purchase, {{phone, 5, 0, {}, fivePhones}},
         {{DocType::sale, {{phone, 2, 0, {}, QStringLiteral("P1,P2")}}}}, {"Phone 3 [P3,P4,P5]"}},
        {"2 sold on two bills and one of them back on a credit note", DocType::purchase,
         {{phone, 5, 0, {}, fivePhones}},
         {{DocType::sale, {{phone, 1, 0, {}, QStringLiteral("P4")}}},
          {DocType::sale, {{phone, 1, 0, {}, QStringLiteral("P2")}}},
          {DocType::saleReturn, {{phone, 1, 0, {}, QStringLiteral("P4")}}}},
         {"Phone 4 [P1,P3,P4,P5]"}},
        {"a debit note took one back and one was sold", DocType::purchase, {{phone, 5, 0, {}, fivePhones}},
         {{DocType::purchaseReturn, {{phone, 1, 0, {}, QStringLiteral("P5")}}, true},
          {DocType::sale, {{phone, 1, 0, {}, QStringLiteral("P1")}}}},
         {"Phone 3 [P2,P3,P4]"}},
        {"a sold-out batch is not offered", DocType::purchase, {{oil, 8, 0, b1}, {oil, 5, 0, b2}},
         {{DocType::sale, {{oil, 8, 0, b1}}}}, {"Oil 1L · B2 5"}},
        {"a partly sold batch: what is in stock", DocType::purchase, {{oil, 10, 0, b1}, {oil, 5, 0, b2}},
         {{DocType::sale, {{oil, 4, 0, b1}}}}, {"Oil 1L · B1 6", "Oil 1L · B2 5"}},
        {"an item partly sold", DocType::purchase, {{charger, 10}}, {{DocType::sale, {{charger, 7}}}},
         {"Charger 20W 3"}},
        {"an item on two lines: the first takes the shelf first", DocType::purchase, {{charger, 4}, {charger, 6}},
         {{DocType::sale, {{charger, 7}}}}, {"Charger 20W 3"}},
        {"what is left to take back is more than the shelf", DocType::purchase, {{charger, 10}},
         {{DocType::purchaseReturn, {{charger, 2}}, true}, {DocType::sale, {{charger, 7}}}}, {"Charger 20W 1"}},
        {"free units go back first", DocType::purchase, {{charger, 10, 2}}, {{DocType::sale, {{charger, 9}}}},
         {"Charger 20W 1 + 2 free"}},
        {"nothing sold: the whole bill", DocType::purchase, {{charger, 10}, {oil, 3, 0, b1}}, {},
         {"Charger 20W 10", "Oil 1L · B1 3"}},
        // The mirror: a credit note brings back only the sale's phones that are not on the shelf again.
        {"a sale's phone back in stock on a return typed without its bill", DocType::sale,
         {{phone, 3, 0, {}, QStringLiteral("P1,P2,P3")}},
         {{DocType::saleReturn, {{phone, 1, 0, {}, QStringLiteral("P2")}}}}, {"Phone 2 [P1,P3]"}},
        {"a sale of goods sold out since: a credit note brings them back all the same", DocType::sale,
         {{charger, 5}, {oil, 2, 0, b1}}, {{DocType::sale, {{charger, 15}, {oil, 8, 0, b1}}}},
         {"Charger 20W 5", "Oil 1L · B1 2"}},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.name);
        StockShop s;
        s.setting(QStringLiteral("allow_negative_stock"), false);
        // A sale's goods came in on an earlier purchase.
        if (c.bill == DocType::sale)
            s.put(DocType::purchase, QStringLiteral("PUR-1"),
                  {{charger, 20}, {oil, 10, 0, b1}, {phone, 3, 0, {}, QStringLiteral("P1,P2,P3")}});
        const bool sale = c.bill == DocType::sale;
        const QString bill = s.put(c.bill, sale ? QStringLiteral("INV-5") : QStringLiteral("PUR-5"), c.lines);
        int n = 0;
        for (const After& a : c.after)
            s.put(a.type, QStringLiteral("X-%1").arg(++n), a.lines, a.againstBill ? bill : QString());

        Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
        EXPECT_EQ(docfix::describe(offer.lines), c.offered);
        ASSERT_NO_THROW(s.repo.saveDoc(offer));
        EXPECT_GE(s.stock(s.chargerId), 0);
        EXPECT_GE(s.stock(s.oilId), 0);
        EXPECT_GE(s.stock(s.phoneId), 0);
        EXPECT_GE(s.batchStock(b1), 0);
        EXPECT_GE(s.batchStock(b2), 0);
    }
}

// A purchase whose every unit left the shelf, in a business that keeps stock from going below zero,
// has nothing to send back, and says so naming the bill, in the language on screen; nothing is written.
TEST(ReturnStock, APurchaseSoldOutOffersNoDebitNote)
{
    StockShop s;
    s.setting(QStringLiteral("allow_negative_stock"), false);
    const QString bill = s.put(DocType::purchase, QStringLiteral("PUR-5"), {{QStringLiteral("Oil 1L"), 8, 0, QStringLiteral("B1")}});
    s.put(DocType::sale, QStringLiteral("INV-1"), {{QStringLiteral("Oil 1L"), 8, 0, QStringLiteral("B1")}});
    const QStringList before = docfix::snapshot(*s.db);
    try {
        (void)s.repo.deriveDoc(bill, QStringLiteral("return"));
        ADD_FAILURE() << "a debit note was offered of a batch sold out";
    } catch (const ValidationError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nothing left on Purchase PUR-5 is in stock to send back."));
        i18n::setCurrentLang(QStringLiteral("hi"));
        EXPECT_EQ(i18n::trMessage(e.message()),
                  QStringLiteral("खरीद PUR-5 का बचा हुआ कोई सामान स्टॉक में नहीं है जिसे वापस भेजा जा सके।"));
        i18n::setCurrentLang(QStringLiteral("en"));
    }
    EXPECT_EQ(docfix::snapshot(*s.db), before);
    EXPECT_DOUBLE_EQ(s.batchStock(QStringLiteral("B1")), 0);
}

// A return cut to the shelf keeps its rupee discounts per unit: 5 × ₹100 with ₹50 off the line or off
// the bill, 3 sold, 2 go back with ₹20 off.
TEST(ReturnStock, ARupeeDiscountFollowsTheUnitsOnTheShelf)
{
    for (const bool onBill : {false, true}) {
        SCOPED_TRACE(onBill ? "off the bill" : "off the line");
        StockShop s;
        Doc d = s.doc(DocType::purchase, s.supplierId, {s.line(s.chargerId, 5, 100)});
        (onBill ? d.billDiscount : d.lines[0].discountAmt) = 50;
        const QString bill = s.repo.saveDoc(d);
        s.put(DocType::sale, QStringLiteral("INV-1"), {{QStringLiteral("Charger 20W"), 3}});
        Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
        ASSERT_EQ(offer.lines.size(), 1);
        EXPECT_DOUBLE_EQ(offer.lines[0].qty, 2);
        EXPECT_DOUBLE_EQ(onBill ? offer.billDiscount : offer.lines[0].discountAmt, 20);
        EXPECT_DOUBLE_EQ(offer.total, 180);
        ASSERT_NO_THROW(s.repo.saveDoc(offer));
    }
}

// The serial numbers a return's line editor offers: those of its bill the bill can take back.
TEST(ReturnStock, AReturnPicksItsPhonesFromWhatItsBillCanTakeBack)
{
    StockShop s;
    const QString phone = QStringLiteral("Phone");
    const QString bought = s.put(DocType::purchase, QStringLiteral("PUR-1"), {{phone, 5, 0, {}, QStringLiteral("P1,P2,P3,P4,P5")}});
    s.put(DocType::purchase, QStringLiteral("PUR-2"), {{phone, 2, 0, {}, QStringLiteral("P6,P7")}});
    const QString sold = s.put(DocType::sale, QStringLiteral("INV-1"), {{phone, 3, 0, {}, QStringLiteral("P1,P2,P6")}});
    s.put(DocType::saleReturn, QStringLiteral("CN-1"), {{phone, 1, 0, {}, QStringLiteral("P2")}}, sold);

    // The debit note: PUR-1's phones on the shelf, none of PUR-2's; P2 came back and may go.
    Doc debit = s.repo.deriveDoc(bought, QStringLiteral("return"));
    EXPECT_EQ(s.repo.serialsToTakeBack(debit, s.phoneId), (QStringList{"P2", "P3", "P4", "P5"}));
    // The credit note: INV-1's phones less what CN-1 took back.
    Doc credit = s.repo.deriveDoc(sold, QStringLiteral("return"));
    EXPECT_EQ(s.repo.serialsToTakeBack(credit, s.phoneId), (QStringList{"P1", "P6"}));
    // Saved, its own phones stay its to pick; the next return's are what is left.
    const QString cn2 = s.repo.saveDoc(credit);
    EXPECT_EQ(s.repo.serialsToTakeBack(*s.repo.doc(cn2), s.phoneId), (QStringList{"P1", "P6"}));
    EXPECT_EQ(s.repo.serialsToTakeBack(s.doc(DocType::saleReturn, s.customerId, {}), s.phoneId), QStringList{});
}

struct RefusalCase {
    const char* name;
    DocType type;
    QString serials;
    bool againstSale;  // made against INV-1 (a credit note), else against PUR-1
    const char* english;
    const char* hindi;
    QStringList others;  // numbers of the documents the refusal carries
};

// A save refused for phones names every one at once, in the words of the document, and carries the
// documents in the way; nothing is written.
TEST(ReturnStock, ASaveRefusedForPhonesNamesEveryOneAtOnce)
{
    const RefusalCase cases[] = {
        {"a debit note of five phones, two sold on two bills", DocType::purchaseReturn,
         QStringLiteral("P1,P2,P3,P4,P5"), false,
         "Serials P1, P2 were sold already and have not come back. Take them off this return.",
         "सीरियल P1, P2 पहले ही बेचे जा चुके हैं और वापस नहीं आए हैं। इन्हें इस वापसी से हटाएँ।", {"INV-1", "INV-2"}},
        {"a debit note of one sold phone", DocType::purchaseReturn, QStringLiteral("P2,P3"), false,
         "Serial P2 was sold already on Invoice INV-2 and has not come back. Take it off this return.",
         "सीरियल P2 पहले ही इनवॉइस INV-2 पर बेचा जा चुका है और वापस नहीं आया है। इसे इस वापसी से हटाएँ।", {"INV-2"}},
        {"a sale of two phones sold already", DocType::sale, QStringLiteral("P2,P1"), false,
         "Serials P1, P2 were sold already and have not come back. Take them off this bill.",
         "सीरियल P1, P2 पहले ही बेचे जा चुके हैं और वापस नहीं आए हैं। इन्हें इस बिल से हटाएँ।", {"INV-1", "INV-2"}},
        {"a purchase of two phones in stock", DocType::purchase, QStringLiteral("P3,P4"), false,
         "Serials P3, P4 are in stock already. Take them off this bill.",
         "सीरियल P3, P4 पहले से स्टॉक में हैं। इन्हें इस बिल से हटाएँ।", {"PUR-1"}},
        {"a credit note of two phones the sale does not have", DocType::saleReturn, QStringLiteral("P9,P8"), true,
         "Serials P8, P9 are not on Invoice INV-1. Take them off this return.",
         "सीरियल P8, P9 इनवॉइस INV-1 पर नहीं हैं। इन्हें इस वापसी से हटाएँ।", {"INV-1"}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        StockShop s;
        const QString phone = QStringLiteral("Phone");
        const QString bought =
            s.put(DocType::purchase, QStringLiteral("PUR-1"), {{phone, 5, 0, {}, QStringLiteral("P1,P2,P3,P4,P5")}});
        const QString inv1 = s.put(DocType::sale, QStringLiteral("INV-1"), {{phone, 1, 0, {}, QStringLiteral("P1")}});
        s.put(DocType::sale, QStringLiteral("INV-2"), {{phone, 1, 0, {}, QStringLiteral("P2")}});
        QHash<QString, QString> numbers;
        for (const Row& row : s.db->query(QStringLiteral("SELECT id, number FROM documents")))
            numbers.insert(row.value(u"id").toString(), row.value(u"number").toString());

        const bool buying = c.type == DocType::purchase || c.type == DocType::purchaseReturn;
        Doc d = s.doc(c.type, buying ? s.supplierId : s.customerId,
                      s.linesOf({{phone, double(DocLine{.serials = c.serials}.serialList().size()), 0, {}, c.serials}}));
        if (c.type.isReturn())
            d.refDocId = c.againstSale ? inv1 : bought;
        const QStringList before = docfix::snapshot(*s.db);
        try {
            s.repo.saveDoc(d);
            ADD_FAILURE() << "saved";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.english));
            QStringList others;
            for (const QString& id : e.otherDocIds())
                others << numbers.value(id);
            EXPECT_EQ(others, c.others);
            EXPECT_FALSE(e.serial().isEmpty());
            i18n::setCurrentLang(QStringLiteral("hi"));
            EXPECT_EQ(i18n::trMessage(e.message()), QString::fromUtf8(c.hindi));
            i18n::setCurrentLang(QStringLiteral("en"));
        }
        EXPECT_EQ(docfix::snapshot(*s.db), before);
    }
}

} // namespace
