// A return takes back no more than its live bill holds, whichever side is written last: a credit note
// or debit note above what is left of its bill, a bill edited below what its returns took back, a bill
// cancelled or deleted while they stand, and a return restored after its bill went are refused, naming
// the other document, with nothing written.
#include "doc_fixture.h"

#include "core/db.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "data/repo_posting.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every row of every table, sorted: a refused write leaves all of it as it was.
QStringList everyRow(Db& db)
{
    QStringList out;
    const Rows tables = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    for (const Row& table : tables) {
        const QString name = table.value(u"name").toString();
        db.each(u"SELECT * FROM \"" + name + u'"', {}, [&](const Row& row) {
            QStringList cells{name};
            for (const auto& [column, value] : row.columns())
                cells << column + u'=' + value.toString();
            out << cells.join(u'|');
        });
    }
    out.sort();
    return out;
}

// The test shop, with soap bought and sold, and returns made from its bills.
struct ReturnsShop : docfix::DocShop {
    QString buy(double qty, const QList<DocLine>& more = {})
    {
        QList<DocLine> lines{line(soapId, qty, 30)};
        lines += more;
        return save(DocType::purchase, supplierId, lines);
    }
    QString sell(double qty, const QList<DocLine>& more = {})
    {
        QList<DocLine> lines{line(soapId, qty, 40)};
        lines += more;
        return save(DocType::sale, customerId, lines);
    }
    // The return of the bill with the quantity of its first line set (and no free quantity), saved;
    // returns its id.
    QString returnOf(const QString& billId, double qty)
    {
        Doc back = repo.deriveDoc(billId, QStringLiteral("return"));
        back.lines = {back.lines.front()};
        back.lines[0].qty = qty;
        back.lines[0].freeQty = 0;
        return repo.saveDoc(back);
    }
    // The stored document with the quantity of its first line set, saved again.
    void requantify(const QString& id, double qty)
    {
        Doc d = *repo.doc(id);
        d.lines[0].qty = qty;
        repo.saveDoc(d);
    }
    // One phone with the serial number on a document of the type, saved; returns its id.
    QString phone(DocType type, const QString& serial)
    {
        const bool buying = type == DocType::purchase;
        DocLine l = line(phoneId, 1, buying ? 8000 : 10000);
        l.serials = serial;
        return save(type, buying ? supplierId : customerId, {l});
    }
    void restore(const QString& id) { repo.restoreFromBin(QStringLiteral("documents"), id); }
    [[nodiscard]] QString number(const QString& id) const
    {
        return db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {id}).toString();
    }
};

// A refused write: how it is set up (returning the write), what it says in both languages, the
// number of the document it names, and the stock of the item that stays as it was.
struct Refused {
    const char* name;
    std::function<std::function<void()>(ReturnsShop&)> arrange;
    const char* english;
    const char* hindi;
    const char* other;
    bool phone = false;
    double stock = 0;
};

TEST(ReturnsRule, AWriteThatLeavesAReturnAboveItsBillIsRefusedWithNothingWritten)
{
    const Refused cases[] = {
        // Accepted before with stock 12: 10 bought, 1 sold, 3 back.
        {"the sale edited to 1 below its credit note of 3",
         [](ReturnsShop& s) -> std::function<void()> {
             s.buy(10);
             const QString sale = s.sell(5);
             s.returnOf(sale, 3);
             return [&s, sale] { s.requantify(sale, 1); };
         },
         "This bill would keep 1 of Soap, but Credit Note CN-1 takes back 3 of it. Lower it on that return first.",
         "इस बिल में Soap के 1 ही रहेंगे, पर क्रेडिट नोट CN-1 उसके 3 वापस लेता है। पहले उस वापसी पर मात्रा घटाएँ।",
         "CN-1", false, 8},
        // Accepted before with stock 15: 10 bought, none sold, 5 back.
        {"the soap line removed from the sale its credit note took back",
         [](ReturnsShop& s) -> std::function<void()> {
             s.buy(10);
             const QString sale = s.sell(5, {s.line(s.riceId, 1, 300)});
             s.returnOf(sale, 5);
             return [&s, sale] {
                 Doc d = *s.repo.doc(sale);
                 d.lines.removeFirst();
                 s.repo.saveDoc(d);
             };
         },
         "This bill would keep 0 of Soap, but Credit Note CN-1 takes back 5 of it. Lower it on that return first.",
         "इस बिल में Soap के 0 ही रहेंगे, पर क्रेडिट नोट CN-1 उसके 5 वापस लेता है। पहले उस वापसी पर मात्रा घटाएँ।",
         "CN-1", false, 10},
        // Accepted before with stock 13: the soap sold became rice.
        {"the item of the sale's returned line changed",
         [](ReturnsShop& s) -> std::function<void()> {
             s.buy(10);
             const QString sale = s.sell(5);
             s.returnOf(sale, 3);
             return [&s, sale] {
                 Doc d = *s.repo.doc(sale);
                 d.lines[0].itemId = s.riceId;
                 d.lines[0].name = QStringLiteral("Rice 5kg");
                 s.repo.saveDoc(d);
             };
         },
         "This bill would keep 0 of Soap, but Credit Note CN-1 takes back 3 of it. Lower it on that return first.",
         "इस बिल में Soap के 0 ही रहेंगे, पर क्रेडिट नोट CN-1 उसके 3 वापस लेता है। पहले उस वापसी पर मात्रा घटाएँ।",
         "CN-1", false, 8},
        // Accepted before with stock -4: 2 bought, 6 sent back.
        {"a purchase of 10 with a debit note of 6 edited to 2",
         [](ReturnsShop& s) -> std::function<void()> {
             const QString purchase = s.buy(10);
             s.returnOf(purchase, 6);
             return [&s, purchase] { s.requantify(purchase, 2); };
         },
         "This bill would keep 2 of Soap, but Debit Note DN-1 takes back 6 of it. Lower it on that return first.",
         "इस बिल में Soap के 2 ही रहेंगे, पर डेबिट नोट DN-1 उसके 6 वापस लेता है। पहले उस वापसी पर मात्रा घटाएँ।",
         "DN-1", false, 4},
        // Accepted before with stock -2.
        {"a purchase of soap deleted while its debit note stands",
         [](ReturnsShop& s) -> std::function<void()> {
             const QString purchase = s.buy(10);
             s.returnOf(purchase, 2);
             return [&s, purchase] { s.repo.deleteDoc(purchase); };
         },
         "Debit Note DN-1 was made against this purchase. Cancel or delete it first.",
         "डेबिट नोट DN-1 इस खरीद के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।", "DN-1", false, 8},
        {"a purchase of soap cancelled while its debit note stands",
         [](ReturnsShop& s) -> std::function<void()> {
             const QString purchase = s.buy(10);
             s.returnOf(purchase, 2);
             return [&s, purchase] { s.repo.cancelDoc(purchase); };
         },
         "Debit Note DN-1 was made against this purchase. Cancel or delete it first.",
         "डेबिट नोट DN-1 इस खरीद के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।", "DN-1", false, 8},
        // Accepted before with phone stock -1, its serial "sold".
        {"a purchase of a phone deleted while its debit note stands",
         [](ReturnsShop& s) -> std::function<void()> {
             const QString purchase = s.phone(DocType::purchase, QStringLiteral("IMEI-1"));
             s.returnOf(purchase, 1);
             return [&s, purchase] { s.repo.deleteDoc(purchase); };
         },
         "Debit Note DN-1 was made against this purchase. Cancel or delete it first.",
         "डेबिट नोट DN-1 इस खरीद के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।", "DN-1", true, 0},
        {"a purchase of a phone cancelled while its debit note stands",
         [](ReturnsShop& s) -> std::function<void()> {
             const QString purchase = s.phone(DocType::purchase, QStringLiteral("IMEI-1"));
             s.returnOf(purchase, 1);
             return [&s, purchase] { s.repo.cancelDoc(purchase); };
         },
         "Debit Note DN-1 was made against this purchase. Cancel or delete it first.",
         "डेबिट नोट DN-1 इस खरीद के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।", "DN-1", true, 0},
        // Refused before too, by the same rule for a sale.
        {"a sale deleted while its credit note stands",
         [](ReturnsShop& s) -> std::function<void()> {
             s.buy(10);
             const QString sale = s.sell(5);
             s.returnOf(sale, 3);
             return [&s, sale] { s.repo.deleteDoc(sale); };
         },
         "Credit Note CN-1 was made against this sale. Cancel or delete it first.",
         "क्रेडिट नोट CN-1 इस बिक्री के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।", "CN-1", false, 8},
        // Accepted before with stock 12: 10 bought, none sold, 2 back.
        {"a credit note of 2 restored after its sale was deleted",
         [](ReturnsShop& s) -> std::function<void()> {
             s.buy(10);
             const QString sale = s.sell(5);
             const QString note = s.returnOf(sale, 2);
             s.repo.deleteDoc(note);
             s.repo.deleteDoc(sale);
             return [&s, note] { s.restore(note); };
         },
         "Invoice INV-1, which this return was made against, is in the recycle bin. Restore it first.",
         "इनवॉइस INV-1, जिसके विरुद्ध यह वापसी बनी है, रीसायकल बिन में है। पहले उसे रीस्टोर करें।", "INV-1", false, 10},
        {"a credit note of 2 restored after its sale was cancelled",
         [](ReturnsShop& s) -> std::function<void()> {
             s.buy(10);
             const QString sale = s.sell(5);
             const QString note = s.returnOf(sale, 2);
             s.repo.deleteDoc(note);
             s.repo.cancelDoc(sale);
             return [&s, note] { s.restore(note); };
         },
         "Invoice INV-1, which this return was made against, is cancelled, so it has nothing left to take back.",
         "इनवॉइस INV-1, जिसके विरुद्ध यह वापसी बनी है, रद्द है, इसलिए उसमें वापस लेने को कुछ नहीं बचा।", "INV-1", false,
         10},
        {"a credit note of 2 restored after its sale was deleted forever",
         [](ReturnsShop& s) -> std::function<void()> {
             s.buy(10);
             const QString sale = s.sell(5);
             const QString note = s.returnOf(sale, 2);
             s.repo.deleteDoc(note);
             s.repo.deleteDoc(sale);
             s.repo.deleteFromBin(QStringLiteral("documents"), sale);
             return [&s, note] { s.restore(note); };
         },
         "The bill this return was made against was deleted forever, so it has nothing left to take back.",
         "जिस बिल के विरुद्ध यह वापसी बनी थी, वह हमेशा के लिए हटाया जा चुका है, इसलिए उसमें वापस लेने को कुछ नहीं बचा।", "",
         false, 10},
        // Accepted before with stock 11: 3 and 3 back of 5 sold.
        {"a second credit note above what the first left",
         [](ReturnsShop& s) -> std::function<void()> {
             s.buy(10);
             const QString sale = s.sell(5);
             s.returnOf(sale, 3);
             return [&s, sale] { s.returnOf(sale, 3); };
         },
         "Invoice INV-1 has 2 of Soap left to take back. Lower it on this return.",
         "इनवॉइस INV-1 में Soap के सिर्फ़ 2 वापस लेने को बचे हैं। इस वापसी पर मात्रा घटाएँ।", "INV-1", false, 8},
        {"a credit note edited above its sale",
         [](ReturnsShop& s) -> std::function<void()> {
             s.buy(10);
             const QString sale = s.sell(5);
             const QString note = s.returnOf(sale, 3);
             s.returnOf(sale, 1);
             return [&s, note] { s.requantify(note, 5); };
         },
         "Invoice INV-1 has 4 of Soap left to take back. Lower it on this return.",
         "इनवॉइस INV-1 में Soap के सिर्फ़ 4 वापस लेने को बचे हैं। इस वापसी पर मात्रा घटाएँ।", "INV-1", false, 9},
        // A credit note restored after a second one took back what was left.
        {"a credit note restored after another took back the rest",
         [](ReturnsShop& s) -> std::function<void()> {
             s.buy(10);
             const QString sale = s.sell(5);
             const QString note = s.returnOf(sale, 3);
             s.repo.deleteDoc(note);
             s.returnOf(sale, 4);
             return [&s, note] { s.restore(note); };
         },
         "Invoice INV-1 has 1 of Soap left to take back. Lower it on its other returns, then restore this one.",
         "इनवॉइस INV-1 में Soap के सिर्फ़ 1 वापस लेने को बचे हैं। पहले उसकी दूसरी वापसियों पर मात्रा घटाएँ, फिर इसे रीस्टोर करें।",
         "INV-1", false, 9},
        // Accepted before: a phone the sale never had came back on its credit note.
        {"a credit note of a phone its sale does not have",
         [](ReturnsShop& s) -> std::function<void()> {
             s.phone(DocType::purchase, QStringLiteral("IMEI-1"));
             const QString sale = s.phone(DocType::sale, QStringLiteral("IMEI-1"));
             return [&s, sale] {
                 Doc back = s.repo.deriveDoc(sale, QStringLiteral("return"));
                 back.lines[0].serials = QStringLiteral("IMEI-7");
                 s.repo.saveDoc(back);
             };
         },
         "Serial IMEI-7 is not on Invoice INV-1. Take it off this return.",
         "सीरियल IMEI-7 इनवॉइस INV-1 पर नहीं है। इसे इस वापसी से हटाएँ।", "INV-1", true, 0},
        // Accepted before: the credit note went on taking back a phone its sale no longer had.
        {"the sale's phone changed after its credit note and a second sale of it",
         [](ReturnsShop& s) -> std::function<void()> {
             DocLine two = s.line(s.phoneId, 2, 8000);
             two.serials = QStringLiteral("IMEI-1,IMEI-2");
             s.save(DocType::purchase, s.supplierId, {two});
             const QString sale = s.phone(DocType::sale, QStringLiteral("IMEI-1"));
             s.returnOf(sale, 1);
             s.phone(DocType::sale, QStringLiteral("IMEI-1"));
             return [&s, sale] {
                 Doc d = *s.repo.doc(sale);
                 d.lines[0].serials = QStringLiteral("IMEI-2");
                 s.repo.saveDoc(d);
             };
         },
         "Credit Note CN-1 takes back serial IMEI-1 from this bill. Take it off that return first.",
         "क्रेडिट नोट CN-1 इस बिल से सीरियल IMEI-1 वापस लेता है। पहले उसे उस वापसी से हटाएँ।", "CN-1", true, 1},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnsShop s;
        const std::function<void()> write = c.arrange(s);
        const QStringList before = everyRow(*s.db);
        s.changes = 0;
        try {
            write();
            ADD_FAILURE() << "the write was taken";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.english));
            EXPECT_EQ(s.number(e.otherDocId()), QString::fromLatin1(c.other));
            i18n::setCurrentLang(QStringLiteral("hi"));
            EXPECT_EQ(i18n::trMessage(e.message()), QString::fromUtf8(c.hindi));
            i18n::setCurrentLang(QStringLiteral("en"));
        }
        EXPECT_EQ(s.changes, 0);
        EXPECT_EQ(everyRow(*s.db), before);
        EXPECT_EQ(s.stock(c.phone ? s.phoneId : s.soapId), c.stock);
    }
}

// A bill edited below what its returns take back in all counts every one of them: Charger 20W sold 5,
// taken back 3 on CN-1 and 2 on CN-2, edited to 4. The message says what the bill would keep, what its
// returns take back in all and each return with its part, and the refusal names every one of them, so a
// screen can offer to open each; the line it is about is the item's (and its batch's). The same for the
// mirror (a purchase and its debit notes), for a batch and for free quantity.
TEST(ReturnsRule, ABillEditedBelowItsReturnsCountsAndNamesEveryOne)
{
    struct Case {
        const char* name;
        DocType bill;
        // The bill's line of 5 Charger 20W as first saved, and as edited.
        std::function<void(DocLine&)> first;
        std::function<void(DocLine&)> edit;
        const char* english;
        const char* hindi;
        const char* batch;
    };
    const Case cases[] = {
        {"a sale of 5 edited to 4", DocType::sale, [](DocLine&) {}, [](DocLine& l) { l.qty = 4; },
         "This bill would keep 4 of Charger 20W, but its credit notes take back 5 in all: CN-1 (3), CN-2 (2). "
         "Lower it on those credit notes first.",
         "इस बिल में Charger 20W के 4 ही रहेंगे, पर उसके क्रेडिट नोट कुल 5 वापस लेते हैं: CN-1 (3), CN-2 (2)। "
         "पहले उन क्रेडिट नोट पर मात्रा घटाएँ।",
         ""},
        {"a purchase of 5 edited to 4", DocType::purchase, [](DocLine&) {}, [](DocLine& l) { l.qty = 4; },
         "This bill would keep 4 of Charger 20W, but its debit notes take back 5 in all: DN-1 (3), DN-2 (2). "
         "Lower it on those debit notes first.",
         "इस बिल में Charger 20W के 4 ही रहेंगे, पर उसके डेबिट नोट कुल 5 वापस लेते हैं: DN-1 (3), DN-2 (2)। "
         "पहले उन डेबिट नोट पर मात्रा घटाएँ।",
         ""},
        {"a sale of 4 and 1 free losing the free one", DocType::sale,
         [](DocLine& l) {
             l.qty = 4;
             l.freeQty = 1;
         },
         [](DocLine& l) { l.freeQty = 0; },
         "This bill would keep 4 of Charger 20W, but its credit notes take back 5 in all: CN-1 (3), CN-2 (2). "
         "Lower it on those credit notes first.",
         "इस बिल में Charger 20W के 4 ही रहेंगे, पर उसके क्रेडिट नोट कुल 5 वापस लेते हैं: CN-1 (3), CN-2 (2)। "
         "पहले उन क्रेडिट नोट पर मात्रा घटाएँ।",
         ""},
        // The item's count stays whole (5 of B7 and 5 of B8 become 4 and 6); batch B7 is what is short.
        {"a purchase of batch B7 edited to 4", DocType::purchase, [](DocLine& l) { l.batchNo = QStringLiteral("B7"); },
         [](DocLine& l) { l.qty = 4; },
         "This bill would keep 4 of Charger 20W · B7, but its debit notes take back 5 in all: DN-1 (3), DN-2 (2). "
         "Lower it on those debit notes first.",
         "इस बिल में Charger 20W · B7 के 4 ही रहेंगे, पर उसके डेबिट नोट कुल 5 वापस लेते हैं: DN-1 (3), DN-2 (2)। "
         "पहले उन डेबिट नोट पर मात्रा घटाएँ।",
         "B7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnsShop s;
        const bool batched = *c.batch != 0;
        const QString charger = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Charger 20W"),
                                                     .salePrice = 500, .purchasePrice = 350, .trackBatch = batched});
        const bool buying = c.bill == DocType::purchase;
        DocLine line = s.line(charger, 5, buying ? 350 : 500);
        c.first(line);
        QList<DocLine> lines{line};
        if (batched) {
            DocLine other = line;
            other.batchNo = QStringLiteral("B8");
            lines << other;
        }
        const QString bill = s.save(c.bill, buying ? s.supplierId : s.customerId, lines);
        const QString first = s.returnOf(bill, 3);
        const QString second = s.returnOf(bill, 2);
        Doc edited = *s.repo.doc(bill);
        c.edit(edited.lines[0]);
        if (batched)
            edited.lines[1].qty = 6;
        const QStringList before = everyRow(*s.db);
        try {
            s.repo.saveDoc(edited);
            ADD_FAILURE() << "the edit was taken";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.english));
            EXPECT_EQ(e.otherDocIds(), (QStringList{first, second}));
            EXPECT_EQ(e.otherDocId(), first);
            EXPECT_EQ(e.itemId(), charger);
            EXPECT_EQ(e.batchNo(), QString::fromLatin1(c.batch));
            i18n::setCurrentLang(QStringLiteral("hi"));
            EXPECT_EQ(i18n::trMessage(e.message()), QString::fromUtf8(c.hindi));
            i18n::setCurrentLang(QStringLiteral("en"));
        }
        EXPECT_EQ(everyRow(*s.db), before);
    }
}

// A bill deleted or cancelled while several of its returns stand names every live one, in the order
// they were saved, as an edit below them does: Charger 20W sold (or bought) 5, taken back 3 on the first
// note and 2 on the second. A cancelled note stands in nobody's way and is not named; with one note
// left the refusal names that one as it always did.
TEST(ReturnsRule, ABillTakenOffWhileSeveralReturnsStandNamesEveryOne)
{
    struct Case {
        const char* name;
        DocType bill;
        bool deleting;
        // How many notes take back the 5 (3 and 2, or 2, 2 and 1), and those cancelled before the write.
        int notes;
        QList<int> cancelled;
        const char* english;
        const char* hindi;
        QList<int> named;
    };
    const Case cases[] = {
        {"a sale with two credit notes deleted", DocType::sale, true, 2, {},
         "Credit notes were made against this sale: CN-1, CN-2. Cancel or delete them first.",
         "इस बिक्री के विरुद्ध क्रेडिट नोट बने हैं: CN-1, CN-2। पहले उन्हें रद्द करें या हटाएँ।", {0, 1}},
        {"a sale with two credit notes cancelled", DocType::sale, false, 2, {},
         "Credit notes were made against this sale: CN-1, CN-2. Cancel or delete them first.",
         "इस बिक्री के विरुद्ध क्रेडिट नोट बने हैं: CN-1, CN-2। पहले उन्हें रद्द करें या हटाएँ।", {0, 1}},
        {"a purchase with two debit notes deleted", DocType::purchase, true, 2, {},
         "Debit notes were made against this purchase: DN-1, DN-2. Cancel or delete them first.",
         "इस खरीद के विरुद्ध डेबिट नोट बने हैं: DN-1, DN-2। पहले उन्हें रद्द करें या हटाएँ।", {0, 1}},
        {"a purchase with two debit notes cancelled", DocType::purchase, false, 2, {},
         "Debit notes were made against this purchase: DN-1, DN-2. Cancel or delete them first.",
         "इस खरीद के विरुद्ध डेबिट नोट बने हैं: DN-1, DN-2। पहले उन्हें रद्द करें या हटाएँ।", {0, 1}},
        {"a sale with three credit notes, the second cancelled, deleted", DocType::sale, true, 3, {1},
         "Credit notes were made against this sale: CN-1, CN-3. Cancel or delete them first.",
         "इस बिक्री के विरुद्ध क्रेडिट नोट बने हैं: CN-1, CN-3। पहले उन्हें रद्द करें या हटाएँ।", {0, 2}},
        {"a purchase with two debit notes, the first cancelled, cancelled", DocType::purchase, false, 2, {0},
         "Debit Note DN-2 was made against this purchase. Cancel or delete it first.",
         "डेबिट नोट DN-2 इस खरीद के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnsShop s;
        const QString charger = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Charger 20W"),
                                                     .salePrice = 500, .purchasePrice = 350},
                                                OpeningStock{.openingStock = 20});
        const bool buying = c.bill == DocType::purchase;
        const QString bill = s.save(c.bill, buying ? s.supplierId : s.customerId, {s.line(charger, 5, buying ? 350 : 500)});
        QStringList notes;
        for (const double qty : c.notes == 3 ? QList<double>{2, 2, 1} : QList<double>{3, 2})
            notes << s.returnOf(bill, qty);
        for (const int at : c.cancelled)
            s.repo.cancelDoc(notes[at]);
        QStringList named;
        for (const int at : c.named)
            named << notes[at];
        const QStringList before = everyRow(*s.db);
        s.changes = 0;
        try {
            c.deleting ? s.repo.deleteDoc(bill) : s.repo.cancelDoc(bill);
            ADD_FAILURE() << "the write was taken";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.english));
            EXPECT_EQ(e.otherDocIds(), named);
            i18n::setCurrentLang(QStringLiteral("hi"));
            EXPECT_EQ(i18n::trMessage(e.message()), QString::fromUtf8(c.hindi));
            i18n::setCurrentLang(QStringLiteral("en"));
        }
        EXPECT_EQ(s.changes, 0);
        EXPECT_EQ(everyRow(*s.db), before);
    }
}

// A screen asks Repo::refuseDocSave, by plain reads before any write, what saving a document as it
// stands would meet from the documents it is tied to; it answers as the save itself does, refusal for
// refusal (the text, every document named, the item and batch), and lets through what the save takes.
TEST(ReturnsRule, ASaveIsAskedBeforehandAsItsWriteWouldAnswer)
{
    struct Case {
        const char* name;
        // Sets the shop up and returns the document as the owner would save it.
        std::function<Doc(ReturnsShop&)> arrange;
        bool refused;
    };
    const auto chargerSold = [](ReturnsShop& s, DocType type, const char* batch = "") {
        const QString charger = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Charger 20W"),
                                                     .salePrice = 500, .purchasePrice = 350, .trackBatch = *batch != 0},
                                                OpeningStock{.openingStock = 20});
        DocLine line = s.line(charger, 5, 500);
        line.batchNo = *batch ? std::optional<QString>(QString::fromLatin1(batch)) : std::nullopt;
        const QString bill = s.save(type, type == DocType::purchase ? s.supplierId : s.customerId, {line});
        s.returnOf(bill, 3);
        s.returnOf(bill, 2);
        return bill;
    };
    const Case cases[] = {
        {"a sale of 5 with notes of 3 and 2 edited to 4",
         [&](ReturnsShop& s) {
             Doc d = *s.repo.doc(chargerSold(s, DocType::sale));
             d.lines[0].qty = 4;
             return d;
         },
         true},
        {"a purchase of batch B7 with debit notes of 3 and 2 edited to 3",
         [&](ReturnsShop& s) {
             Doc d = *s.repo.doc(chargerSold(s, DocType::purchase, "B7"));
             d.lines[0].qty = 3;
             return d;
         },
         true},
        {"a sale of 5 with one note of 3 edited to 1",
         [](ReturnsShop& s) {
             s.buy(10);
             const QString sale = s.sell(5);
             s.returnOf(sale, 3);
             Doc d = *s.repo.doc(sale);
             d.lines[0].qty = 1;
             return d;
         },
         true},
        {"a sale of 5 with notes of 3 and 2 edited to 6",
         [&](ReturnsShop& s) {
             Doc d = *s.repo.doc(chargerSold(s, DocType::sale));
             d.lines[0].qty = 6;
             return d;
         },
         false},
        {"a new credit note above what the first left",
         [](ReturnsShop& s) {
             s.buy(10);
             const QString sale = s.sell(5);
             s.returnOf(sale, 3);
             Doc back = s.repo.deriveDoc(sale, QStringLiteral("return"));
             back.lines = {s.line(s.soapId, 3, 40)};
             return back;
         },
         true},
        {"the first of two credit notes edited above its sale",
         [](ReturnsShop& s) {
             s.buy(10);
             const QString sale = s.sell(5);
             const QString note = s.returnOf(sale, 3);
             s.returnOf(sale, 1);
             Doc d = *s.repo.doc(note);
             d.lines[0].qty = 5;
             return d;
         },
         true},
        {"the first of two credit notes lowered",
         [](ReturnsShop& s) {
             s.buy(10);
             const QString sale = s.sell(5);
             const QString note = s.returnOf(sale, 3);
             s.returnOf(sale, 2);
             Doc d = *s.repo.doc(note);
             d.lines[0].qty = 2;
             return d;
         },
         false},
        {"a credit note of a phone its sale does not have",
         [](ReturnsShop& s) {
             s.phone(DocType::purchase, QStringLiteral("IMEI-1"));
             const QString sale = s.phone(DocType::sale, QStringLiteral("IMEI-1"));
             Doc back = s.repo.deriveDoc(sale, QStringLiteral("return"));
             back.lines[0].serials = QStringLiteral("IMEI-7");
             return back;
         },
         true},
        {"a second sale made from a challan already converted",
         [](ReturnsShop& s) {
             s.buy(10);
             const QString challan = s.save(DocType::challan, s.customerId, {s.line(s.soapId, 2, 40)});
             Doc first = s.repo.deriveDoc(challan, QStringLiteral("convert"));
             s.repo.saveDoc(first);
             return s.repo.deriveDoc(challan, QStringLiteral("convert"));
         },
         true},
    };
    // What a write answered: the refusal's text, the documents it names, the item and batch it is about.
    const auto answer = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const DocConflictError& e) {
            return QStringList{e.message(), e.otherDocIds().join(u','), e.itemId(), e.batchNo()};
        }
        return QStringList{};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnsShop s;
        Doc doc = c.arrange(s);
        const QStringList before = everyRow(*s.db);
        s.changes = 0;
        const QStringList asked = answer([&] { s.repo.refuseDocSave(doc); });
        EXPECT_EQ(s.changes, 0);
        EXPECT_EQ(everyRow(*s.db), before);
        const QStringList saved = answer([&] { s.repo.saveDoc(doc); });
        EXPECT_EQ(asked, saved);
        EXPECT_EQ(!saved.isEmpty(), c.refused) << saved.join(u" | ").toStdString();
    }
}

// A credit note in the bin whose sale was edited below it meanwhile is the only return of its sale:
// nothing is to be lowered on other returns, so the refusal says the bill is what stands in the way.
// With a second note standing, the other-returns wording stays and names that note as well.
TEST(ReturnsRule, ARestoreRefusedByItsBillAloneSaysSo)
{
    for (const bool secondNote : {false, true}) {
        SCOPED_TRACE(secondNote ? "with a second note" : "alone");
        ReturnsShop s;
        s.buy(10);
        const QString sale = s.sell(5);
        const QString note = s.returnOf(sale, 3);
        s.repo.deleteDoc(note);
        s.requantify(sale, 2);
        const QString other = secondNote ? s.returnOf(sale, 1) : QString();
        const QString english = secondNote
            ? QStringLiteral("Invoice INV-1 has 1 of Soap left to take back. Lower it on its other returns, then "
                             "restore this one.")
            : QStringLiteral("Invoice INV-1 now has only 2 of Soap, and this return takes back 3. Raise it on that "
                             "bill, then restore this return.");
        const QString hindi = secondNote
            ? QString::fromUtf8("इनवॉइस INV-1 में Soap के सिर्फ़ 1 वापस लेने को बचे हैं। पहले उसकी दूसरी वापसियों पर "
                                "मात्रा घटाएँ, फिर इसे रीस्टोर करें।")
            : QString::fromUtf8("इनवॉइस INV-1 में अब Soap के सिर्फ़ 2 हैं, और यह वापसी 3 वापस लेती है। पहले उस बिल पर "
                                "मात्रा बढ़ाएँ, फिर इस वापसी को रीस्टोर करें।");
        const QStringList named = secondNote ? QStringList{sale, other} : QStringList{sale};

        const std::optional<RestoreRefusal> foreseen = s.repo.restoreOutlook(QStringLiteral("documents"), note).refusal;
        ASSERT_TRUE(foreseen.has_value());
        EXPECT_EQ(foreseen->reason, english);
        EXPECT_EQ(QStringList{foreseen->otherDocId} + foreseen->moreDocIds, named);
        const QStringList before = everyRow(*s.db);
        try {
            s.restore(note);
            ADD_FAILURE() << "the restore was taken";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.message(), english);
            EXPECT_EQ(e.otherDocIds(), named);
            EXPECT_FALSE(e.message().contains(QStringLiteral("other returns")) && !secondNote);
            i18n::setCurrentLang(QStringLiteral("hi"));
            EXPECT_EQ(i18n::trMessage(e.message()), hindi);
            i18n::setCurrentLang(QStringLiteral("en"));
        }
        EXPECT_EQ(everyRow(*s.db), before);
    }
}

// The bin asks, by plain reads outside any write, the same question its restore asks inside it.
TEST(ReturnsRule, TheBinIsToldWhyANoteWouldNotComeBackWithoutAWrite)
{
    ReturnsShop s;
    s.buy(10);
    const QString sale = s.sell(5);
    const QString note = s.returnOf(sale, 2);
    s.repo.deleteDoc(note);
    EXPECT_NO_THROW(posting::refuseReturnRestore(*s.db, note));
    s.repo.deleteDoc(sale);
    const QStringList before = everyRow(*s.db);
    s.changes = 0;
    const QString why = QStringLiteral("Invoice INV-1, which this return was made against, is in the recycle bin. Restore it first.");
    try {
        posting::refuseReturnRestore(*s.db, note);
        ADD_FAILURE() << "the restore would be taken";
    } catch (const DocConflictError& e) {
        EXPECT_EQ(e.message(), why);
        EXPECT_EQ(e.otherDocId(), sale);
    }
    const std::optional<RestoreRefusal> refusal = s.repo.restoreOutlook(QStringLiteral("documents"), note).refusal;
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->reason, why);
    EXPECT_EQ(refusal->otherDocId, sale);
    EXPECT_EQ(s.changes, 0);
    EXPECT_EQ(everyRow(*s.db), before);

    // With its sale back, the note comes back too.
    s.restore(sale);
    EXPECT_NO_THROW(posting::refuseReturnRestore(*s.db, note));
    s.restore(note);
    EXPECT_EQ(s.stock(s.soapId), 7);
}

// What the rule lets through: returns within what is left, a bill edited down to what its returns leave.
TEST(ReturnsRule, ReturnsWithinTheirBillAreSaved)
{
    struct Sound {
        const char* name;
        std::function<void(ReturnsShop&)> write;
        double stock;
    };
    const Sound cases[] = {
        {"a second credit note within what the first left",
         [](ReturnsShop& s) {
             s.buy(10);
             const QString sale = s.sell(5);
             s.returnOf(sale, 3);
             s.returnOf(sale, 2);
         },
         10},
        {"a sale edited down to what its notes leave",
         [](ReturnsShop& s) {
             s.buy(10);
             const QString sale = s.sell(5);
             s.returnOf(sale, 3);
             s.requantify(sale, 3);
         },
         10},
        {"a purchase edited down to its debit note",
         [](ReturnsShop& s) {
             const QString purchase = s.buy(10);
             s.returnOf(purchase, 6);
             s.requantify(purchase, 6);
         },
         0},
        {"a sale deleted once its credit note was",
         [](ReturnsShop& s) {
             s.buy(10);
             const QString sale = s.sell(5);
             s.repo.deleteDoc(s.returnOf(sale, 3));
             s.repo.deleteDoc(sale);
         },
         10},
    };
    for (const Sound& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnsShop s;
        EXPECT_NO_THROW(c.write(s));
        EXPECT_EQ(s.stock(s.soapId), c.stock);
    }
}

// A batch counts on its own: a bill's line moved to another batch leaves its return's batch bare.
TEST(ReturnsRule, ABatchTakenBackStaysOnItsBill)
{
    ReturnsShop s;
    DocLine oil = s.line(s.oilId, 10, 120);
    oil.batchNo = QStringLiteral("B1");
    const QString purchase = s.save(DocType::purchase, s.supplierId, {oil});
    s.returnOf(purchase, 6);
    Doc d = *s.repo.doc(purchase);
    d.lines[0].batchNo = QStringLiteral("B2");
    d.lines[0].batchId.reset();
    const QStringList before = everyRow(*s.db);
    try {
        s.repo.saveDoc(d);
        ADD_FAILURE() << "the edit was taken";
    } catch (const DocConflictError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("This bill would keep 0 of Oil 1L · B1, but Debit Note DN-1 takes back 6 "
                                              "of it. Lower it on that return first."));
    }
    EXPECT_EQ(everyRow(*s.db), before);
    EXPECT_EQ(s.stock(s.oilId), 4);
}

} // namespace
