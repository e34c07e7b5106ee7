// A serial number follows its live documents, whatever the order they were entered in: a purchase or a
// return brings it in, a sale or a challan takes it out, and it is in stock when they bring it in more
// often than they take it out. A write that would put one phone on two bills, or count it in twice, is
// refused with nothing written.
#include "doc_fixture.h"

#include "core/db.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>
#include <span>
#include <thread>

namespace {

// The test shop, with phones bought, sold and returned one at a time by serial number.
struct PhoneShop : docfix::DocShop {
    // One phone with the serial number on a document of the type, saved; returns its id.
    QString phone(DocType type, const QString& serial, const QDate& date = QDate(2024, 6, 10))
    {
        // The document is built by unsaved and saved straight away, so every live bill of one
        // serial number in these tests has the same single-line shape; the id handed back is the
        // one saveDoc returns.
        Doc d = unsaved(type, serial, date);
        return repo.saveDoc(d);
    }
    // One line of as many phones as the serial numbers ("IMEI-1,IMEI-2") name.
    [[nodiscard]] Doc unsaved(DocType type, const QString& serials, const QDate& date = QDate(2024, 6, 10)) const
    {
        // Only a purchase counts as buying here: it goes to the supplier at 8000 a phone, and
        // every other type (sale, challan, purchase return) goes to the customer at 10000.
        const bool buying = type == DocType::purchase;
        // The quantity comes from a throwaway line holding only the serial string, so it is
        // whatever serialList makes of that string: "IMEI-1,IMEI-2" gives a line of 2 phones, and
        // "IMEI-1" gives 1.
        DocLine l = line(phoneId, double(DocLine{.serials = serials}.serialList().size()), buying ? 8000 : 10000);
        // The serials go on after the line is built; the quantity was already taken from this same
        // string, so the two agree.
        l.serials = serials;
        // A debit note typed by hand still gets the customer here, so that case sets partyId to
        // the supplier itself afterwards.
        return doc(type, buying ? supplierId : customerId, {l}, date);
    }
    // The stored document with the serial numbers of its first line changed, saved again.
    void reserial(const QString& id, const QString& serials)
    {
        // The id must name a stored document, since the optional is dereferenced without a check.
        Doc d = *repo.doc(id);
        // Only the first line changes; documents made by unsaved have just that one line.
        d.lines[0].serials = serials;
        // Saving again goes through the same checks as a new save, which is why moving a phone's
        // serial off a bill can be refused just like taking the bill off.
        repo.saveDoc(d);
    }
    // Phones added to stock by hand with their serial numbers, no bill bringing them in.
    void addByHand(const QString& serial)
    {
        // The serial row is written inside its own transaction, with an empty string as the last
        // argument, so no document is recorded as bringing it in; owner then reports it as
        // {"in_stock", "", ""}.
        db->tx([&] { repo.addSerials(bizId, phoneId, {serial}, QString()); });
        // Stock goes up by one through an adjustment dated 2024-06-01, before the default bill
        // date of 2024-06-10. The serial row and the stock count are written by two separate
        // calls.
        repo.adjustStock(bizId, phoneId, std::nullopt, QDate(2024, 6, 1), std::nullopt, 1, QStringLiteral("Opening"));
    }
    // A kit of one phone, assembled once: it takes the oldest phone in stock off the shelf.
    void kit()
    {
        // The combo's components name the phone once with qty 1, so each kit assembled needs
        // exactly one phone.
        const QString combo = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Phone combo"),
                                                 .components = QStringLiteral(R"([{"item_id":"%1","qty":1}])").arg(phoneId)});
        // A single kit is assembled on the default bill date; afterwards the phone's serial row
        // has status 'used', which owner skips and the tests count separately.
        repo.assemble(bizId, combo, QDate(2024, 6, 10), 1);
    }
    // The credit note that takes the sale's phone back, saved; returns its id.
    QString returnOf(const QString& saleId)
    {
        // Deriving a "return" from a sale gives a credit note (CN-); from a purchase it gives a
        // debit note. It is saved at once, like any other bill.
        Doc back = repo.deriveDoc(saleId, QStringLiteral("return"));
        return repo.saveDoc(back);
    }
    // The document made from the challan, saved; returns its id.
    QString convert(const QString& challanId)
    {
        // After conversion the challan's status is expected to read "converted", which the first
        // test checks through DC-1.
        Doc sale = repo.deriveDoc(challanId, QStringLiteral("convert"));
        return repo.saveDoc(sale);
    }
    // Bin restores name the table, here always "documents".
    void restore(const QString& id) { repo.restoreFromBin(QStringLiteral("documents"), id); }
    // How a test takes a document off the books: deleting it, or cancelling it.
    void (Repo::*takeOff)(const QString&) = &Repo::deleteDoc;
    // Every case that takes a bill off goes through here, so it follows whichever way takeOff was
    // set before the write.
    void remove(const QString& id) { (repo.*takeOff)(id); }
    [[nodiscard]] QString number(const QVariant& id) const
    {
        // The query does not filter on deleted_at, so a binned document still yields its number.
        // An id with no matching row gives an empty string, which is how owner shows a missing in
        // or out document.
        return db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {id}).toString();
    }
    // The serial's live row as "status, number of the document that brought it in, number of the one
    // that took it out"; empty when there is none. A kit's used row is not it: that one stays as it was.
    [[nodiscard]] QStringList owner(const QString& serial) const
    {
        // Deleted rows and a kit's 'used' rows are left out. Ordering by created_at with rowid as
        // tie-breaker makes the choice fixed when more than one live row remains.
        const auto row = db->one(QStringLiteral("SELECT status, in_doc_id, out_doc_id FROM serials WHERE item_id = ? "
                                                "AND serial = ? AND deleted_at IS NULL AND status != 'used' "
                                                "ORDER BY created_at, rowid"),
                                 {phoneId, serial});
        // No live row gives an empty list, which the cases write as {}.
        if (!row)
            return {};
        // Each id becomes a document number, so the expected values read as "PUR-1" and "INV-2"
        // rather than ids.
        return {row->value(u"status").toString(), number(row->value(u"in_doc_id")), number(row->value(u"out_doc_id"))};
    }
    [[nodiscard]] qint64 phonesInStockBySerial() const
    {
        // Only live in_stock rows count. A sale with no bill bringing the phone in leaves stock at
        // -1 while this count stays at 0, so callers compare it with the stock floored at zero.
        return count(QStringLiteral("SELECT COUNT(*) FROM serials WHERE item_id = ? AND status = 'in_stock' "
                                    "AND deleted_at IS NULL"),
                     {phoneId});
    }
    // A serial number that more live sales take out than live credit notes bring back, beyond the one
    // sale of a phone no purchase brought in; empty when there is none.
    [[nodiscard]] QString phoneOnTwoSales() const
    {
        // Each line's comma list is wrapped as a JSON array ("A,B" becomes ["A","B"]) and spread
        // row by row with json_each. Counts are per serial over live, uncancelled documents, and
        // purchase lines add to neither sum. Example: a purchase, a sale, a credit note and a
        // second sale give 2 sales against 1 return plus 1, so 2 > 2 is false and nothing is
        // named. Two sales with no return give 2 > 1, so that serial is named.
        return db->scalar(QStringLiteral(
                              "SELECT j.value FROM document_lines l JOIN documents d ON d.id = l.document_id, "
                              "json_each('[\"' || replace(l.serials, ',', '\",\"') || '\"]') j "
                              "WHERE l.item_id = ? AND d.deleted_at IS NULL AND d.status != 'cancelled' "
                              "AND d.type IN ('sale', 'sale_return', 'purchase') GROUP BY j.value "
                              "HAVING SUM(CASE d.type WHEN 'sale' THEN 1 ELSE 0 END) "
                              "> SUM(CASE d.type WHEN 'sale_return' THEN 1 ELSE 0 END) + 1"),
                          {phoneId})
            .toString();
    }
};

// The serial most cases use. As a namespace-scope constant the captureless lambdas can reach it.
const QString imei = QStringLiteral("IMEI-1");

// What the shop does, and where the phone stands afterwards: the stock, and its serial's status with
// the documents that brought it in and took it out. A phone in stock sells on the next bill; a sold
// one is refused there.
TEST(SerialHistory, APhoneFollowsItsLiveDocumentsWhateverTheOrderOfEntry)
{
    // Each case builds one history on a fresh shop, then the loop checks where the phone stands
    // and tries to sell it once more.
    struct Case {
        const char* name;
        QString serial;
        // It runs against the fresh shop and may ASSERT on a state partway through; such a failure
        // ends the whole test.
        std::function<void(PhoneShop&)> arrange;
        // The phone item's stock as Repo reports it. It can be negative when a phone sold with no
        // bill bringing it in.
        double stock;
        // What owner is expected to return: status, number of the bill that brought it in, number
        // of the bill that took it out.
        QStringList owner;
        const char* challanStatus = nullptr; // of DC-1, where there is one
        qint64 inKits = 0;                   // phones of the serial number a kit took
    };
    // Each case's expected values describe the end state only; steps that must hold partway are
    // ASSERTed inside arrange.
    const Case cases[] = {
        {"the sale saved again after its phone came back on a credit note",
         imei, [](PhoneShop& s) {
             s.phone(DocType::purchase, imei);
             const QString a = s.phone(DocType::sale, imei);
             s.returnOf(a);
             // The credit note has already brought the phone back, so saving the sale again with
             // only its party phone and notes changed must not take the phone out a second time.
             Doc mended = *s.repo.doc(a);
             mended.partyPhone = QStringLiteral("9876543210");
             mended.notes = QStringLiteral("phone number mended");
             s.repo.saveDoc(mended);
         },
         1, {"in_stock", "CN-1", ""}},
        {"the credit note deleted and restored",
         imei, [](PhoneShop& s) {
             s.phone(DocType::purchase, imei);
             const QString back = s.returnOf(s.phone(DocType::sale, imei));
             s.repo.deleteDoc(back);
             // Once the credit note is in the bin, the serial falls back to the sale that took it
             // out.
             ASSERT_EQ(s.owner(imei), (QStringList{"sold", "PUR-1", "INV-1"}));
             s.restore(back);
         },
         1, {"in_stock", "CN-1", ""}},
        {"a phone sold before its purchase bill, dated before the sale",
         imei, [](PhoneShop& s) {
             s.phone(DocType::sale, imei);
             // Dating the purchase before the sale, or after it in the next case, must make no
             // difference: the phone stays sold on INV-1 and was brought in by PUR-1.
             s.phone(DocType::purchase, imei, QDate(2024, 6, 1));
         },
         0, {"sold", "PUR-1", "INV-1"}},
        {"a phone sold before its purchase bill, dated after the sale",
         imei, [](PhoneShop& s) {
             s.phone(DocType::sale, imei);
             s.phone(DocType::purchase, imei, QDate(2024, 6, 20));
         },
         0, {"sold", "PUR-1", "INV-1"}},
        {"a sale saved while the clock ran behind, saved again with a note",
         imei, [](PhoneShop& s) {
             s.phone(DocType::purchase, imei);
             const QString a = s.phone(DocType::sale, imei);
             // Moving created_at back makes the sale look older than its purchase by entry time;
             // saving it again afterwards must still leave the phone sold on INV-1.
             s.db->exec(QStringLiteral("UPDATE documents SET created_at = '2024-01-01T09:00:00' WHERE id = ?"), {a});
             Doc noted = *s.repo.doc(a);
             noted.notes = QStringLiteral("deliver on Monday");
             s.repo.saveDoc(noted);
         },
         0, {"sold", "PUR-1", "INV-1"}},
        {"a challan's phone bought again before the challan was converted",
         imei, [](PhoneShop& s) {
             s.phone(DocType::purchase, imei);
             const QString challan = s.phone(DocType::challan, imei);
             // A second purchase while the phone is out on the challan is taken. After the
             // conversion the phone stands in stock from PUR-2.
             s.phone(DocType::purchase, imei);
             s.convert(challan);
         },
         1, {"in_stock", "PUR-2", ""}, "converted"},
        {"a purchase of a phone added by hand, after the phone was sold",
         imei, [](PhoneShop& s) {
             s.addByHand(imei);
             s.phone(DocType::sale, imei);
             // A purchase after the hand-added phone was sold leaves the live row with no
             // bringing-in document at all, as the expected {"in_stock", "", ""} records.
             s.phone(DocType::purchase, imei);
         },
         1, {"in_stock", "", ""}},
        {"the challan restored converted after its invoice's phone came back",
         imei, [](PhoneShop& s) {
             s.phone(DocType::purchase, imei);
             const QString challan = s.phone(DocType::challan, imei);
             s.returnOf(s.convert(challan));
             // The challan was already converted and its invoice's phone came back on CN-1;
             // deleting and restoring the challan must keep it converted and the phone in stock.
             s.repo.deleteDoc(challan);
             s.restore(challan);
         },
         1, {"in_stock", "CN-1", ""}, "converted"},
        {"the invoice made from a serial challan deleted and restored",
         QStringLiteral("SN-0"), [](PhoneShop& s) {
             // A different serial, so the expected DC-1 and INV-1 numbers do not depend on the
             // IMEI cases.
             s.phone(DocType::purchase, QStringLiteral("SN-0"));
             const QString invoice = s.convert(s.phone(DocType::challan, QStringLiteral("SN-0")));
             s.repo.deleteDoc(invoice);
             // With the invoice in the bin, the phone's taking-out document falls back to the
             // challan DC-1.
             ASSERT_EQ(s.owner(QStringLiteral("SN-0")), (QStringList{"sold", "PUR-1", "DC-1"}));
             s.restore(invoice);
         },
         0, {"sold", "PUR-1", "INV-1"}, "converted"},
        {"the second sale of a phone returned and sold again deleted and restored",
         imei, [](PhoneShop& s) {
             s.phone(DocType::purchase, imei);
             s.returnOf(s.phone(DocType::sale, imei));
             const QString b = s.phone(DocType::sale, imei);
             s.repo.deleteDoc(b);
             // Deleting the second sale puts the phone back in stock from the credit note.
             ASSERT_EQ(s.owner(imei), (QStringList{"in_stock", "CN-1", ""}));
             s.restore(b);
         },
         0, {"sold", "CN-1", "INV-2"}},
        {"the purchase deleted after its phone was sold, then the sale deleted",
         imei, [](PhoneShop& s) {
             const QString bought = s.phone(DocType::purchase, imei);
             const QString sold = s.phone(DocType::sale, imei);
             s.repo.deleteDoc(bought);
             // The sold row still names PUR-1 after that purchase is deleted; number still
             // resolves binned documents.
             ASSERT_EQ(s.owner(imei), (QStringList{"sold", "PUR-1", "INV-1"}));
             // With both bills gone there is no live row left, so owner is {} and stock is 0.
             s.repo.deleteDoc(sold);
         },
         0, {}},
        {"a phone bought again after it went into a kit",
         imei, [](PhoneShop& s) {
             s.phone(DocType::purchase, imei);
             s.kit();
             // Buying the phone again after it went into a kit makes a new in_stock row from
             // PUR-2, while the kit's used row stays, so inKits is 1.
             s.phone(DocType::purchase, imei);
         },
         1, {"in_stock", "PUR-2", ""}, nullptr, 1},
        {"a phone added by hand that went into a kit, then bought",
         imei, [](PhoneShop& s) {
             s.addByHand(imei);
             s.kit();
             // A hand-added phone has no purchase, so the purchase after the kit is PUR-1.
             s.phone(DocType::purchase, imei);
         },
         1, {"in_stock", "PUR-1", ""}, nullptr, 1},
        {"the second purchase of a phone that went into a kit deleted",
         imei, [](PhoneShop& s) {
             s.phone(DocType::purchase, imei);
             s.kit();
             // Deleting the re-purchase leaves only the kit's row, so there is no live row and
             // stock is 0.
             s.repo.deleteDoc(s.phone(DocType::purchase, imei));
         },
         0, {}, nullptr, 1},
        {"the first purchase of a phone that went into a kit deleted forever after it was bought again",
         imei, [](PhoneShop& s) {
             const QString first = s.phone(DocType::purchase, imei);
             s.kit();
             s.phone(DocType::purchase, imei);
             s.repo.deleteDoc(first);
             // deleteFromBin removes the binned purchase for good; the kit's used row is still
             // expected to be there.
             s.repo.deleteFromBin(QStringLiteral("documents"), first);
         },
         0, {}, nullptr, 1},
        {"a phone sold with no bill bringing it in (opening stock without serial numbers)",
         imei, [](PhoneShop& s) { s.phone(DocType::sale, imei); }, -1, {}},
    };
    // Each case gets its own PhoneShop, so numbering restarts at PUR-1, INV-1 and so on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhoneShop s;
        // An exception from arrange means the shop refused a step of the history; that is reported
        // and the loop goes on to the next case.
        try {
            c.arrange(s);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "refused: " << e.what();
            continue;
        }
        // An ASSERT inside arrange only returns from the lambda, so this catches it and ends the
        // whole test instead of checking a half-built history.
        if (::testing::Test::HasFatalFailure())
            return;
        const QString& serial = c.serial;
        EXPECT_EQ(s.stock(s.phoneId), c.stock);
        EXPECT_EQ(s.owner(serial), c.owner);
        // Serial rows can never fall below zero: a stock of -1 expects 0 rows in stock.
        EXPECT_EQ(s.phonesInStockBySerial(), std::max(c.stock, 0.0));
        // No serial may be out on more live sales than its live credit notes plus one, whatever
        // the case.
        EXPECT_EQ(s.phoneOnTwoSales(), QString());
        // A kit's phone stays in its kit, whatever came after.
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM serials WHERE item_id = ? AND status = 'used' "
                                         "AND deleted_at IS NULL"),
                          {s.phoneId}),
                  c.inKits);
        // Only cases with a challan set challanStatus; their first challan is always numbered
        // DC-1.
        if (c.challanStatus) {
            EXPECT_EQ(s.repo.doc(s.db->scalar("SELECT id FROM documents WHERE number = 'DC-1'").toString())->status,
                      QString::fromLatin1(c.challanStatus));
        }
        // A phone in stock is found by its serial number and sells on the next bill.
        const bool inStock = !c.owner.isEmpty() && c.owner[0] == u"in_stock";
        // itemByCode is expected to find the item by this serial only while the serial is in
        // stock.
        EXPECT_EQ(s.repo.itemByCode(s.bizId, serial).has_value(), inStock);
        if (inStock) {
            // A further sale must take the phone out, keep the bringing-in document and name the
            // new bill as the one that took it out; stock drops by one, e.g. from 1 to 0.
            const QString next = s.phone(DocType::sale, serial);
            EXPECT_EQ(s.owner(serial), (QStringList{"sold", c.owner[1], s.number(next)}));
            EXPECT_EQ(s.stock(s.phoneId), c.stock - 1);
        } else if (!c.owner.isEmpty()) {
            EXPECT_THROW(s.phone(DocType::sale, serial), DocConflictError);
            EXPECT_EQ(s.stock(s.phoneId), c.stock);
        }
    }
}

// A write that would sell one phone twice, or count it in twice, is refused in the language on
// screen, naming the other document and carrying its id, with nothing written.
TEST(SerialHistory, AWriteThatWouldPutOnePhoneOnTwoBillsOrCountItTwiceIsRefused)
{
    // Each case sets up a history, then hands back the one write that must be refused, so the
    // database can be photographed in between.
    struct Case {
        const char* name;
        // The lambda does its setup writes when called and returns the write without running it.
        std::function<std::function<void()>(PhoneShop&)> arrange; // returns the write to refuse
        const char* english;
        const char* hindi;
        // An empty string where the refusal names no document, since number of an empty id is
        // empty.
        const char* other; // number of the document named
        // The expected stock after the refusal, which is also the stock before it.
        double stock;
        QStringList owner;
        // The refusal about a credit note made against the sale carries no serial, so those cases
        // pass QString().
        QString serial = imei; // the serial number the refusal carries
        // Only these cases run twice, through deleteDoc and through cancelDoc.
        bool takesOff = false;  // the write takes a document off: tried by deleting and by cancelling
    };
    const Case cases[] = {
        {"a purchase restored after another one brought the phone in",
         [](PhoneShop& s) -> std::function<void()> {
             const QString first = s.phone(DocType::purchase, imei);
             s.repo.deleteDoc(first);
             s.phone(DocType::purchase, imei);
             // The shop is captured by reference; it outlives the write, since both live in the
             // same loop pass.
             return [&s, first] { s.restore(first); };
         },
         "Serial IMEI-1 is in stock already from Purchase PUR-2. Take it off one of the two bills first.",
         "सीरियल IMEI-1 पहले से खरीद PUR-2 से स्टॉक में है। पहले उसे दोनों में से किसी एक बिल से हटाएँ।", "PUR-2", 1,
         {"in_stock", "PUR-2", ""}},
        {"a credit note restored after a second one took the phone back",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::purchase, imei);
             const QString sale = s.phone(DocType::sale, imei);
             const QString first = s.returnOf(sale);
             s.repo.deleteDoc(first);
             s.returnOf(sale);
             return [&s, first] { s.restore(first); };
         },
         "Serial IMEI-1 is in stock already from Credit Note CN-2. Take it off one of the two bills first.",
         "सीरियल IMEI-1 पहले से क्रेडिट नोट CN-2 से स्टॉक में है। पहले उसे दोनों में से किसी एक बिल से हटाएँ।", "CN-2", 1,
         {"in_stock", "CN-2", ""}},
        {"a new purchase of a phone in stock",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::purchase, imei);
             // The phone is in stock from PUR-1, so a second purchase of it would count it in
             // twice.
             return [&s] { s.phone(DocType::purchase, imei); };
         },
         "Serial IMEI-1 is in stock already from Purchase PUR-1. Take it off one of the two bills first.",
         "सीरियल IMEI-1 पहले से खरीद PUR-1 से स्टॉक में है। पहले उसे दोनों में से किसी एक बिल से हटाएँ।", "PUR-1", 1,
         {"in_stock", "PUR-1", ""}},
        {"a bill made while the phone's first bill sat in the bin, saved after that one was restored",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::purchase, imei);
             const QString first = s.phone(DocType::sale, imei);
             s.repo.deleteDoc(first);
             // The second sale is built while the first sits in the bin and saved only after the
             // first is restored.
             auto second = std::make_shared<Doc>(s.unsaved(DocType::sale, imei));
             s.restore(first);
             return [&s, second] { s.repo.saveDoc(*second); };
         },
         "Serial IMEI-1 was sold already on Invoice INV-1 and has not come back. Take it off this bill.",
         "सीरियल IMEI-1 पहले ही इनवॉइस INV-1 पर बेचा जा चुका है और वापस नहीं आया है। इसे इस बिल से हटाएँ।", "INV-1", 0,
         {"sold", "PUR-1", "INV-1"}},
        {"a phone sold twice with no bill bringing it in",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::sale, imei);
             return [&s] { s.phone(DocType::sale, imei); };
         },
         "Serial IMEI-1 was sold already on Invoice INV-1 and has not come back. Take it off this bill.",
         "सीरियल IMEI-1 पहले ही इनवॉइस INV-1 पर बेचा जा चुका है और वापस नहीं आया है। इसे इस बिल से हटाएँ।", "INV-1", -1,
         {}},
        {"a second sale of a phone sold before its purchase bill",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::sale, imei);
             s.phone(DocType::purchase, imei, QDate(2024, 6, 1));
             return [&s] { s.phone(DocType::sale, imei); };
         },
         "Serial IMEI-1 was sold already on Invoice INV-1 and has not come back. Take it off this bill.",
         "सीरियल IMEI-1 पहले ही इनवॉइस INV-1 पर बेचा जा चुका है और वापस नहीं आया है। इसे इस बिल से हटाएँ।", "INV-1", 0,
         {"sold", "PUR-1", "INV-1"}},
        {"the credit note taken off after its phone was sold again",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::purchase, imei);
             const QString back = s.returnOf(s.phone(DocType::sale, imei));
             s.phone(DocType::sale, imei);
             // Goes through takeOff, so the case is tried by deleting and by cancelling.
             return [&s, back] { s.remove(back); };
         },
         "Serial IMEI-1 went out again on Invoice INV-2 after this bill brought it in. Take it off that bill first.",
         "सीरियल IMEI-1 इस बिल से स्टॉक में आने के बाद इनवॉइस INV-2 पर दोबारा बाहर गया है। पहले उसे उस बिल से हटाएँ।",
         "INV-2", 0, {"sold", "CN-1", "INV-2"}, imei, true},
        {"the credit note's serial changed after its phone was sold again",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::purchase, imei);
             const QString back = s.returnOf(s.phone(DocType::sale, imei));
             s.phone(DocType::sale, imei);
             // Moving the credit note's serial to IMEI-3 drops IMEI-1 from it, which is refused
             // like taking the whole note off, since INV-2 already sold the phone again.
             return [&s, back] { s.reserial(back, QStringLiteral("IMEI-3")); };
         },
         "Serial IMEI-1 went out again on Invoice INV-2 after this bill brought it in. Take it off that bill first.",
         "सीरियल IMEI-1 इस बिल से स्टॉक में आने के बाद इनवॉइस INV-2 पर दोबारा बाहर गया है। पहले उसे उस बिल से हटाएँ।",
         "INV-2", 0, {"sold", "CN-1", "INV-2"}},
        {"the sale taken off while its credit note stands",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::purchase, imei);
             const QString a = s.phone(DocType::sale, imei);
             s.returnOf(a);
             // The refusal names the credit note, which must go first, and carries no serial.
             return [&s, a] { s.remove(a); };
         },
         "Credit Note CN-1 was made against this sale. Cancel or delete it first.",
         "क्रेडिट नोट CN-1 इस बिक्री के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।", "CN-1", 1,
         {"in_stock", "CN-1", ""}, QString(), true},
        {"the sale taken off while its credit note stands and the phone was sold again",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::purchase, imei);
             const QString a = s.phone(DocType::sale, imei);
             s.returnOf(a);
             s.phone(DocType::sale, imei);
             return [&s, a] { s.remove(a); };
         },
         "Credit Note CN-1 was made against this sale. Cancel or delete it first.",
         "क्रेडिट नोट CN-1 इस बिक्री के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।", "CN-1", 0,
         {"sold", "CN-1", "INV-2"}, QString(), true},
        {"a purchase return between two purchases of the phone taken off",
         [](PhoneShop& s) -> std::function<void()> {
             // A return derived from a purchase is a debit note; the phone then comes in again on
             // PUR-2.
             const QString back = s.returnOf(s.phone(DocType::purchase, imei));
             s.phone(DocType::purchase, imei);
             return [&s, back] { s.remove(back); };
         },
         "Serial IMEI-1 came in again on Purchase PUR-2 after this bill took it out. Take it off that bill first.",
         "सीरियल IMEI-1 इस बिल से बाहर जाने के बाद खरीद PUR-2 से दोबारा स्टॉक में आया है। पहले उसे उस बिल से हटाएँ।",
         "PUR-2", 1, {"in_stock", "PUR-2", ""}, imei, true},
        {"a purchase of a phone added by hand and still in stock",
         [](PhoneShop& s) -> std::function<void()> {
             s.addByHand(imei);
             // The refusal names no document, since the phone in stock was added by hand.
             return [&s] { s.phone(DocType::purchase, imei); };
         },
         "Serial IMEI-1 is in stock already, added without a bill. Take it off this bill.",
         "सीरियल IMEI-1 पहले से बिना बिल के स्टॉक में जोड़ा गया है। इसे इस बिल से हटाएँ।", "", 1, {"in_stock", "", ""}},
        {"a debit note of the purchase of a phone that went into a kit",
         [](PhoneShop& s) -> std::function<void()> {
             const QString bought = s.phone(DocType::purchase, imei);
             s.kit();
             // Typed by hand: a return made from the bill no longer offers the phone.
             return [&s, bought] {
                 Doc back = s.unsaved(DocType::purchaseReturn, imei);
                 // unsaved puts a non-purchase type against the customer, so the supplier is set
                 // here, and refDocId ties the note to the purchase.
                 back.partyId = s.supplierId;
                 back.refDocId = bought;
                 s.repo.saveDoc(back);
             };
         },
         "Serial IMEI-1 went into a kit and has not come back. Take it off this return.", "सीरियल IMEI-1 एक किट में लग चुका है और वापस नहीं आया है। इसे इस वापसी से हटाएँ।", "", 0, {}},
        {"a sale of a phone that went into a kit",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::purchase, imei);
             s.kit();
             return [&s] { s.phone(DocType::sale, imei); };
         },
         "Serial IMEI-1 went into a kit and has not come back. Take it off this bill.", "सीरियल IMEI-1 एक किट में लग चुका है और वापस नहीं आया है। इसे इस बिल से हटाएँ।", "", 0, {}},
        {"a sale put back from the bin after its phone went into a kit",
         [](PhoneShop& s) -> std::function<void()> {
             s.phone(DocType::purchase, imei);
             const QString sale = s.phone(DocType::sale, imei);
             s.repo.deleteDoc(sale);
             s.kit();
             return [&s, sale] { s.restore(sale); };
         },
         "Serial IMEI-1 went into a kit and has not come back. Take it off this bill.", "सीरियल IMEI-1 एक किट में लग चुका है और वापस नहीं आया है। इसे इस बिल से हटाएँ।", "", 0, {}},
        {"a debit note put back from the bin after its phone went into a kit",
         [](PhoneShop& s) -> std::function<void()> {
             const QString back = s.returnOf(s.phone(DocType::purchase, imei));
             s.repo.deleteDoc(back);
             s.kit();
             return [&s, back] { s.restore(back); };
         },
         "Serial IMEI-1 went into a kit and has not come back. Take it off this return.", "सीरियल IMEI-1 एक किट में लग चुका है और वापस नहीं आया है। इसे इस वापसी से हटाएँ।", "", 0, {}},
        {"the purchase of a phone that went into a kit taken off",
         [](PhoneShop& s) -> std::function<void()> {
             const QString bought = s.phone(DocType::purchase, imei);
             s.kit();
             return [&s, bought] { s.remove(bought); };
         },
         "Serial IMEI-1 went into a kit after this bill brought it in. Keep it on this bill.", "सीरियल IMEI-1 इस बिल से स्टॉक में आने के बाद एक किट में लग चुका है। इसे इस बिल पर रहने दें।", "", 0, {}, imei, true},
        {"the serial of the purchase of a phone that went into a kit changed",
         [](PhoneShop& s) -> std::function<void()> {
             const QString bought = s.phone(DocType::purchase, imei);
             s.kit();
             return [&s, bought] { s.reserial(bought, QStringLiteral("IMEI-3")); };
         },
         "Serial IMEI-1 went into a kit after this bill brought it in. Keep it on this bill.", "सीरियल IMEI-1 इस बिल से स्टॉक में आने के बाद एक किट में लग चुका है। इसे इस बिल पर रहने दें।", "", 0, {}},
        {"one phone on two lines of a sale",
         [](PhoneShop& s) -> std::function<void()> {
             // Two phones come in, so stock is 2 before and after the refused sale.
             s.phone(DocType::purchase, imei + QStringLiteral(",IMEI-2"));
             return [&s] {
                 Doc sale = s.unsaved(DocType::sale, imei);
                 // The copied line gives the sale two lines that both carry IMEI-1.
                 sale.lines.append(sale.lines[0]);
                 s.repo.saveDoc(sale);
             };
         },
         "Serial IMEI-1 is on this bill twice. Enter it once.", "सीरियल IMEI-1 इस बिल पर दो बार है। इसे एक ही बार दर्ज करें।",
         "", 2, {"in_stock", "PUR-1", ""}},
        {"one phone twice on one line of a purchase",
         [](PhoneShop& s) -> std::function<void()> {
             // One line with IMEI-1 twice and nothing bought before, so after the refusal there is
             // no row and stock 0.
             return [&s] { s.phone(DocType::purchase, imei + QStringLiteral(",") + imei); };
         },
         "Serial IMEI-1 is on this bill twice. Enter it once.", "सीरियल IMEI-1 इस बिल पर दो बार है। इसे एक ही बार दर्ज करें।",
         "", 0, {}},
    };
    // The two ways of taking a bill off; cases that do not take one off use only the first.
    const std::pair<const char*, void (Repo::*)(const QString&)> takeOffs[] = {{"deleted", &Repo::deleteDoc},
                                                                              {"cancelled", &Repo::cancelDoc}};
    for (const Case& c : cases) {
        // first(1) keeps only deleteDoc, so write-only cases run once.
        for (const auto& [how, takeOff] : c.takesOff ? std::span(takeOffs) : std::span(takeOffs).first(1)) {
            SCOPED_TRACE(std::string(c.name) + (c.takesOff ? std::string(", ") + how : std::string()));
            PhoneShop s;
            // Set before arrange, so any remove the returned write makes uses this way.
            s.takeOff = takeOff;
            // All setup writes happen here, before the snapshot, so the snapshot holds the state
            // the refusal must leave as it was.
            const std::function<void()> write = c.arrange(s);
            const QStringList before = docfix::snapshot(*s.db);
            // Zeroed after the setup, so only the refused write could raise it.
            s.changes = 0;
            try {
                write();
                // Reaching this line means the write went through.
                ADD_FAILURE() << "the write was taken";
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.english));
                EXPECT_EQ(s.number(e.otherDocId()), QString::fromLatin1(c.other));
                EXPECT_EQ(e.serial(), c.serial);
                // The message kept in English is translated after switching to Hindi, then the
                // language goes back to English so later cases and tests run in English. A failed
                // EXPECT does not skip the switch back.
                i18n::setCurrentLang(QStringLiteral("hi"));
                EXPECT_EQ(i18n::trMessage(e.message()), QString::fromUtf8(c.hindi));
                i18n::setCurrentLang(QStringLiteral("en"));
            }
            // Nothing written: no changes counted and the snapshot unchanged, and stock and the
            // IMEI-1 owner still match what the case expects.
            EXPECT_EQ(s.changes, 0);
            EXPECT_EQ(docfix::snapshot(*s.db), before);
            EXPECT_EQ(s.stock(s.phoneId), c.stock);
            EXPECT_EQ(s.owner(imei), c.owner);
            EXPECT_EQ(s.phonesInStockBySerial(), std::max(c.stock, 0.0));
            EXPECT_EQ(s.phoneOnTwoSales(), QString());
        }
    }
}

// A bill of two phones that cannot come back, or be taken off, for its phones names both at once, with
// every other document in the way, so that one go mends them all: a sale of two phones deleted, both
// sold again on INV-45, names the two on INV-45 (it named the first, and the second only on the next
// try). The bin foresees the same refusal, and nothing is written.
TEST(SerialHistory, ARefusalForPhonesNamesEveryPhoneInTheWayAtOnce)
{
    // Both phones on one line, so one bill carries two serials.
    const QString both = QStringLiteral("IMEI-1,IMEI-2");
    enum class Act { restore, remove };
    struct Case {
        const char* name;
        Act act;
        // Returns the id of the document to restore or take off, after building the history around
        // it.
        std::function<QString(PhoneShop&)> arrange; // returns the document to restore or take off
        const char* english;
        const char* hindi;
        // The order must match the refusal's own order of otherDocIds.
        QStringList others; // the numbers of the documents in the way, in the refusal's order
    };
    // A sale of the phones numbered INV-45 (and so on), saved.
    const auto saleNumbered = [](PhoneShop& s, const QString& serials, const QString& number) {
        Doc sale = s.unsaved(DocType::sale, serials);
        // A fixed number makes the refusal name INV-45, whatever the running sequence would have
        // given.
        sale.number = number;
        return s.repo.saveDoc(sale);
    };
    const Case cases[] = {
        {"a sale of two phones restored, both sold again on INV-45", Act::restore,
         [&](PhoneShop& s) {
             s.phone(DocType::purchase, both);
             const QString old = s.phone(DocType::sale, both);
             s.repo.deleteDoc(old);
             saleNumbered(s, both, QStringLiteral("INV-45"));
             return old;
         },
         "Serials IMEI-1, IMEI-2 were sold again on Invoice INV-45. Take them off that bill first.",
         "सीरियल IMEI-1, IMEI-2 इनवॉइस INV-45 पर दोबारा बेचे जा चुके हैं। पहले इन्हें उस बिल से हटाएँ।", {"INV-45"}},
        {"a challan of two phones restored, both sold again on INV-45", Act::restore,
         [&](PhoneShop& s) {
             s.phone(DocType::purchase, both);
             const QString old = s.phone(DocType::challan, both);
             s.repo.deleteDoc(old);
             saleNumbered(s, both, QStringLiteral("INV-45"));
             return old;
         },
         "Serials IMEI-1, IMEI-2 were sold again on Invoice INV-45. Take them off that bill first.",
         "सीरियल IMEI-1, IMEI-2 इनवॉइस INV-45 पर दोबारा बेचे जा चुके हैं। पहले इन्हें उस बिल से हटाएँ।", {"INV-45"}},
        {"a debit note of two phones restored, both sold again on INV-45", Act::restore,
         [&](PhoneShop& s) {
             const QString old = s.returnOf(s.phone(DocType::purchase, both));
             s.repo.deleteDoc(old);
             saleNumbered(s, both, QStringLiteral("INV-45"));
             return old;
         },
         "Serials IMEI-1, IMEI-2 were sold again on Invoice INV-45. Take them off that bill first.",
         "सीरियल IMEI-1, IMEI-2 इनवॉइस INV-45 पर दोबारा बेचे जा चुके हैं। पहले इन्हें उस बिल से हटाएँ।", {"INV-45"}},
        {"a sale of two phones restored, sold again on INV-45 and INV-46", Act::restore,
         [&](PhoneShop& s) {
             s.phone(DocType::purchase, both);
             const QString old = s.phone(DocType::sale, both);
             s.repo.deleteDoc(old);
             // The two phones go out on different bills, so the message turns to "other bills" and
             // names both INV-45 and INV-46.
             saleNumbered(s, QStringLiteral("IMEI-1"), QStringLiteral("INV-45"));
             saleNumbered(s, QStringLiteral("IMEI-2"), QStringLiteral("INV-46"));
             return old;
         },
         "Serials IMEI-1, IMEI-2 were sold again on other bills. Take them off those bills first.",
         "सीरियल IMEI-1, IMEI-2 दूसरे बिलों पर दोबारा बेचे जा चुके हैं। पहले इन्हें उन बिलों से हटाएँ।",
         {"INV-45", "INV-46"}},
        {"a purchase of two phones restored, both bought again", Act::restore,
         [&](PhoneShop& s) {
             const QString old = s.phone(DocType::purchase, both);
             s.repo.deleteDoc(old);
             s.phone(DocType::purchase, both);
             return old;
         },
         "Serials IMEI-1, IMEI-2 are in stock already. Take them off this bill.",
         "सीरियल IMEI-1, IMEI-2 पहले से स्टॉक में हैं। इन्हें इस बिल से हटाएँ।", {"PUR-2"}},
        {"a credit note of two phones restored, its bill INV-45 no longer selling them", Act::restore,
         [&](PhoneShop& s) {
             // Four phones come in so that the bill can later be moved to IMEI-3 and IMEI-4, which
             // are in stock.
             s.phone(DocType::purchase, both + QStringLiteral(",IMEI-3,IMEI-4"));
             const QString bill = saleNumbered(s, both, QStringLiteral("INV-45"));
             const QString old = s.returnOf(bill);
             s.repo.deleteDoc(old);
             // After this, INV-45 no longer sells IMEI-1 or IMEI-2, so restoring their credit note
             // has nothing to take back from that bill.
             s.reserial(bill, QStringLiteral("IMEI-3,IMEI-4"));
             saleNumbered(s, both, QStringLiteral("INV-46"));
             return old;
         },
         "Serials IMEI-1, IMEI-2 are not on Invoice INV-45 any more. Put them back on that bill, then restore this return.",
         "सीरियल IMEI-1, IMEI-2 अब इनवॉइस INV-45 पर नहीं हैं। पहले इन्हें उस बिल पर वापस जोड़ें, फिर यह वापसी रीस्टोर करें।",
         {"INV-45"}},
        {"a credit note of two phones restored, another one having taken both back", Act::restore,
         [&](PhoneShop& s) {
             s.phone(DocType::purchase, both);
             const QString bill = saleNumbered(s, both, QStringLiteral("INV-45"));
             const QString old = s.returnOf(bill);
             s.repo.deleteDoc(old);
             // A second credit note, CN-2, takes both phones back while the first sits in the bin.
             s.returnOf(bill);
             saleNumbered(s, both, QStringLiteral("INV-46"));
             return old;
         },
         "Serials IMEI-1, IMEI-2 were taken back already. Take them off the other returns, then restore this one.",
         "सीरियल IMEI-1, IMEI-2 पहले ही वापस लिए जा चुके हैं। पहले इन्हें दूसरी वापसियों से हटाएँ, फिर इसे रीस्टोर करें।",
         {"CN-2"}},
        {"a credit note of two phones taken off, both sold again on INV-45", Act::remove,
         [&](PhoneShop& s) {
             s.phone(DocType::purchase, both);
             const QString back = s.returnOf(s.phone(DocType::sale, both));
             saleNumbered(s, both, QStringLiteral("INV-45"));
             return back;
         },
         "Serials IMEI-1, IMEI-2 went out again on Invoice INV-45 after this bill brought them in. Take them off that "
         "bill first.",
         "सीरियल IMEI-1, IMEI-2 इस बिल से स्टॉक में आने के बाद इनवॉइस INV-45 पर दोबारा बाहर गए हैं। पहले इन्हें उस बिल से हटाएँ।",
         {"INV-45"}},
        {"a debit note of two phones between two purchases of them taken off", Act::remove,
         [&](PhoneShop& s) {
             const QString back = s.returnOf(s.phone(DocType::purchase, both));
             s.phone(DocType::purchase, both);
             return back;
         },
         "Serials IMEI-1, IMEI-2 came in again on Purchase PUR-2 after this bill took them out. Take them off that bill "
         "first.",
         "सीरियल IMEI-1, IMEI-2 इस बिल से बाहर जाने के बाद खरीद PUR-2 से दोबारा स्टॉक में आए हैं। पहले इन्हें उस बिल से हटाएँ।",
         {"PUR-2"}},
    };
    const std::pair<const char*, void (Repo::*)(const QString&)> takeOffs[] = {{"deleted", &Repo::deleteDoc},
                                                                              {"cancelled", &Repo::cancelDoc}};
    for (const Case& c : cases) {
        // Only Act::remove cases run both ways; restores run once.
        for (const auto& [how, takeOff] : c.act == Act::remove ? std::span(takeOffs) : std::span(takeOffs).first(1)) {
            SCOPED_TRACE(std::string(c.name) + (c.act == Act::remove ? std::string(", ") + how : std::string()));
            PhoneShop s;
            s.takeOff = takeOff;
            const QString id = c.arrange(s);
            const QStringList before = docfix::snapshot(*s.db);
            s.changes = 0;
            // The bin's outlook is asked after the snapshot, so the snapshot check also shows that
            // asking wrote nothing.
            std::optional<RestoreRefusal> foreseen;
            if (c.act == Act::restore)
                foreseen = s.repo.restoreOutlook(QStringLiteral("documents"), id).refusal;
            try {
                if (c.act == Act::restore)
                    s.restore(id);
                else
                    s.remove(id);
                ADD_FAILURE() << "the write was taken";
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.english));
                QStringList others;
                // The named ids become numbers in the refusal's order.
                for (const QString& other : e.otherDocIds())
                    others << s.number(other);
                EXPECT_EQ(others, c.others);
                // With two phones in the way, the refusal carries IMEI-1 as its serial.
                EXPECT_EQ(e.serial(), imei);
                if (c.act == Act::restore) {
                    // What the bin foresaw must equal the refusal the restore actually threw.
                    EXPECT_EQ(foreseen, RestoreRefusal::of(std::current_exception()));
                }
                i18n::setCurrentLang(QStringLiteral("hi"));
                EXPECT_EQ(i18n::trMessage(e.message()), QString::fromUtf8(c.hindi));
                i18n::setCurrentLang(QStringLiteral("en"));
            }
            EXPECT_EQ(s.changes, 0);
            EXPECT_EQ(docfix::snapshot(*s.db), before);
        }
    }
}

// Two windows on one file: one restores a bill from the bin while the other saves a new bill of the
// same phone, made while the first sat there. Whichever writes second is refused, naming the bill
// that has the phone; never do two live bills sell it. Tried several times, since which window wins
// differs from try to try.
TEST(SerialHistory, ARestoreRacingANewSaleOfItsPhoneLeavesThePhoneOnOneBill)
{
    // Ten rounds, each with a fresh shop; which thread wins may differ between rounds.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PhoneShop s;
        s.phone(DocType::purchase, imei);
        // INV-1 goes into the bin, so the new sale built below takes the next number, INV-2.
        const QString first = s.phone(DocType::sale, imei);
        s.repo.deleteDoc(first);
        // Each thread opens its own connection to this file; an empty name ends the round.
        const QString path = s.db->fileName();
        ASSERT_FALSE(path.isEmpty());

        // Built once on the main thread while INV-1 is in the bin, then copied into each thread.
        const Doc unsaved = s.unsaved(DocType::sale, imei);
        // Both threads open their connection and Repo first and meet here, so the two writes start
        // as close together as the latch allows.
        std::latch ready(2);
        QString refusal;
        QString named;
        QString saved;
        std::string failure;
        const auto window = [&](bool restoring) {
            try {
                const std::unique_ptr<Db> own = Db::open(path);
                Repo ownRepo(*own);
                // Each thread writes to its own copy, so saveDoc leaves its id only on the saver's
                // copy.
                Doc second = unsaved;
                ready.arrive_and_wait();
                try {
                    if (restoring)
                        ownRepo.restoreFromBin(QStringLiteral("documents"), first);
                    else
                        ownRepo.saveDoc(second);
                } catch (const DocConflictError& e) {
                    refusal = e.message();
                    named = e.otherDocId();
                }
                // Read after a refusal too; the test expects it empty when the restore won.
                if (!restoring)
                    saved = second.id;
            } catch (const std::exception& e) {
                failure = e.what();
            }
        };
        std::thread restoring(window, true);
        std::thread saving(window, false);
        restoring.join();
        saving.join();

        ASSERT_EQ(failure, std::string());
        ASSERT_FALSE(refusal.isEmpty()) << "both writes were taken";
        // The winner has the phone; the loser left nothing behind.
        const bool restored = !s.repo.docInBin(first);
        // The refused write names the winner: the restored INV-1, or the new sale.
        EXPECT_EQ(named, restored ? first : saved);
        EXPECT_EQ(saved.isEmpty(), restored);
        // The refused sale is told INV-1 still has the phone; the refused restore is told INV-2
        // sold it again.
        EXPECT_EQ(refusal, restored ? QStringLiteral("Serial IMEI-1 was sold already on Invoice INV-1 and has not come "
                                                     "back. Take it off this bill.")
                                    : QStringLiteral("Serial IMEI-1 was sold again on Invoice INV-2. Take it off that "
                                                     "bill first."));
        // Exactly one live sale, whichever thread won.
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE type = 'sale' AND deleted_at IS NULL")), 1);
        EXPECT_EQ(s.stock(s.phoneId), 0);
        EXPECT_EQ(s.owner(imei), (QStringList{"sold", "PUR-1", restored ? "INV-1" : "INV-2"}));
    }
}

} // namespace

// A kit takes a phone the shop can name: with fewer phones in stock than the kits need, the assembly is
// refused with nothing written, so the phone's stock never leaves the phones listed in stock.
TEST(SerialHistory, AKitOfAPhoneNeedsAPhoneInStock)
{
    // The same check runs in English and Hindi, each on a fresh shop.
    for (const char* lang : {"en", "hi"}) {
        SCOPED_TRACE(lang);
        // Set before the refusal, so its message comes in that language directly.
        i18n::setCurrentLang(QString::fromLatin1(lang));
        PhoneShop s;
        const QString combo = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Phone combo"),
                                                   .components = QStringLiteral(R"([{"item_id":"%1","qty":1}])").arg(s.phoneId)});
        s.phone(DocType::purchase, imei);
        const QStringList before = docfix::snapshot(*s.db);
        try {
            // Two kits need two phones, and only one is in stock by serial.
            s.repo.assemble(s.bizId, combo, QDate(2024, 6, 10), 2);
            ADD_FAILURE() << "two kits assembled from one phone";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(lang) == u"en"
                                       ? QStringLiteral("Phone has 1 in stock with serial numbers; the kits need 2.")
                                       : QStringLiteral("Phone के सीरियल नंबर वाले 1 ही स्टॉक में हैं; किटों के लिए 2 चाहिए।"));
        }
        // Nothing written, so the single kit that follows still has its phone.
        EXPECT_EQ(docfix::snapshot(*s.db), before);
        // One kit is one phone: it goes through and the phone leaves the shelf.
        s.repo.assemble(s.bizId, combo, QDate(2024, 6, 10), 1);
        // The one kit takes the only phone, leaving stock at 0.
        EXPECT_EQ(s.repo.item(s.phoneId)->stock, 0);
        // The query matches on the serial alone, so it reads the row the kit used.
        EXPECT_EQ(s.db->scalar("SELECT status FROM serials WHERE serial = ?", {imei}).toString(), QStringLiteral("used"));
    }
    // Leaves English on for whatever runs next.
    i18n::setCurrentLang(QStringLiteral("en"));
}
