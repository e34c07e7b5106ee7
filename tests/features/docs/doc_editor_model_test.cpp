// The document editor's state without a window: how each way of opening builds the document, the
// stock counted as available while a stored sale is edited, the IGST decision, prices by the party's
// tier, adding items, the bill discount, loyalty redemption and the payments taken at saving.
#include "core/calc.h"
#include "features/docs/doc_common.h"
#include "features/docs/doc_editor_model.h"
#include "features/docs/editor_save.h"
#include "services/invoice_pdf/invoice_pdf.h"
#include "services/pdf_test_tools.h"
#include "support/fixtures.h"

#include <QRegularExpression>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace docs;

// The test shop with a few more parties and items, and editors opened on it as the router would.
struct EditorShop : fixtures::Shop {
    // Registers two extra items on the fixture shop before any editor opens. The first has a
    // wholesale rate of 90 from 10 units, a sale price of 100 and an MRP of 110; the tier tests
    // trace these figures. Each item is reachable by its barcode, 8901 or 8902, which the scanning
    // test looks up.
    EditorShop()
    {
        // Wholesale 90 from 10 units, sale 100, MRP 110.
        bulkId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Oil 1L"), .barcode = QStringLiteral("8901"),
                                    .salePrice = 100, .purchasePrice = 80, .mrp = 110, .wholesalePrice = 90,
                                    .wholesaleMinQty = 10, .taxRate = 5});
        // trackBatch is set on this item, so every scan of 8902 adds a new line with the line
        // editor open instead of raising the quantity of an existing line.
        batchId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Cough Syrup"), .barcode = QStringLiteral("8902"),
                                     .salePrice = 95, .purchasePrice = 70, .taxRate = 12, .trackBatch = true});
    }

    // Collects every pair into one JsonMap and stores it with a single updateSettings call. Each
    // test that changes a setting opens a new editor afterwards to see its effect.
    void setSettings(std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        JsonMap m;
        for (const auto& [k, v] : values)
            m.insert(QString::fromLatin1(k), v);
        repo.updateSettings(bizId, m);
    }

    // The state and GSTIN stay empty unless given, so the IGST cases can test a party with
    // neither, one, or both. The tier defaults to "sale" and the credit days to 0, which leaves a
    // fresh sale for such a party without a due date.
    QString addParty(const char* name, std::optional<QString> state = {}, std::optional<QString> gstin = {},
                     const char* tier = "sale", int creditDays = 0)
    {
        return repo.saveParty(Party{.businessId = bizId, .name = QString::fromUtf8(name), .gstin = std::move(gstin),
                                    .stateCode = std::move(state), .creditDays = creditDays,
                                    .priceTier = QString::fromLatin1(tier)});
    }

    // The points are written through db->tx, so the loyalty entry goes in as one transaction dated
    // today.
    void givePoints(const QString& partyId, double points)
    {
        db->tx([&] { repo.addLoyalty(bizId, partyId, QDate::currentDate(), QString(), QStringLiteral("test"), points); });
    }

    // Records a stock count for the item on today's date. The test that uses it asserts the stock
    // that results rather than assuming a starting quantity.
    void stock(const QString& itemId, double qty)
    {
        repo.adjustStock(bizId, itemId, std::nullopt, QDate::currentDate(), std::nullopt, qty, QStringLiteral("count"));
    }

    // A saved document; its lines are given rate and quantity, its extra keys as given.
    QString saved(DocType type, const std::optional<QString>& partyId, const QList<DocLine>& lines,
                  const JsonMap& extra = {}, const QList<PaySplit>& pay = {})
    {
        // Starting from newDoc gives the document the next number, the date and the financial year
        // that the repo would assign. Only the party, lines and extra keys are filled in here.
        Doc doc = repo.newDoc(bizId, type);
        doc.partyId = partyId;
        // The party is dereferenced without a check, so partyId must name a stored party.
        if (partyId)
            doc.partyName = repo.party(*partyId)->name;
        doc.lines = lines;
        doc.extra = extra;
        // Returns the new document's id. Any splits are saved as payments taken with the document.
        return repo.saveDoc(doc, pay);
    }

    // The line copies the item's name, unit and tax rate, while the rate and quantities come from
    // the caller. The item must exist because repo.item is dereferenced.
    DocLine lineOf(const QString& itemId, double qty, double rate, double freeQty = 0)
    {
        const Item item = *repo.item(itemId);
        return DocLine{.itemId = itemId, .name = item.name, .qty = qty, .freeQty = freeQty, .unit = item.unit,
                       .rate = rate, .taxRate = item.taxRate};
    }

    // Builds the editor on the fixture's business and loads the route the way the router would. A
    // failed load is not reported here; callers read loadError() themselves.
    std::unique_ptr<DocEditorScreenState> open(const EditorRoute& route)
    {
        auto editor = std::make_unique<DocEditorScreenState>(repo, *repo.business(bizId));
        editor->load(route);
        return editor;
    }

    // An editor on the route with one line without item at the rate (18 % included unless told).
    std::unique_ptr<DocEditorScreenState> openWithLine(const EditorRoute& route, double rate, double taxRate = 18)
    {
        // customLine() supplies the business defaults for a line without an item. Only the rate
        // and tax rate are overwritten before the line is added, so it picks up any other default,
        // such as tax-inclusive pricing.
        auto editor = open(route);
        DocLine line = editor->customLine();
        line.rate = rate;
        line.taxRate = taxRate;
        editor->addCustomLine(line);
        return editor;
    }

    // Ids of the two items added in the constructor: the wholesale-priced oil and the
    // batch-tracked syrup.
    QString bulkId;
    QString batchId;
};

// Sorting makes comparisons of extra keys independent of the order the map returns them in.
QStringList keysOf(const JsonMap& map)
{
    QStringList keys = map.keys();
    keys.sort();
    return keys;
}

// Modes

TEST(DocEditorModel, ModeTable)
{
    // The prefix makes invoice numbers start with "INV". The test compares numbers against
    // nextNumber rather than against literal strings, so only consistency between the two is
    // checked.
    EditorShop s;
    s.setSettings({{"prefix_sale", "INV"}});
    // A party in state 27 with 30 credit days. Every case routed to this party on a sale or a sale
    // return expects a due date 30 days from today.
    const QString party30 = s.addParty("Credit Party", QStringLiteral("27"), {}, "sale", 30);
    // Every known extra key gets the value "x" on every source document. Each mode's expected key
    // list then shows exactly which keys it carries over and which it drops.
    JsonMap extra;
    for (const char* key : {"irn", "ack_no", "ack_date", "eway_bill_no", "eway_bill_date", "recurring_from", "vehicle_no",
                            "supplier_invoice_no", "supplier_invoice_date"})
        extra.insert(QString::fromLatin1(key), QStringLiteral("x"));
    const QString sale = s.saved(DocType::sale, party30, {s.lineOf(s.soapId, 2, 40)}, extra);
    const QString quote = s.saved(DocType::quotation, party30, {s.lineOf(s.soapId, 2, 40)}, extra);
    const QString purchase = s.saved(DocType::purchase, s.supplierId, {s.lineOf(s.riceId, 1, 250)}, extra);
    const QString order = s.saved(DocType::purchaseOrder, s.supplierId, {s.lineOf(s.riceId, 1, 250)}, extra);
    const QString challan = s.saved(DocType::challan, party30, {s.lineOf(s.soapId, 1, 40)}, extra);
    // Kept so the edit case and the return check can compare against the number the sale was
    // stored under.
    const QString storedNumber = s.repo.doc(sale)->number;

    // A conversion keeps only the supplier invoice fields and the vehicle number, a duplicate only
    // the vehicle number, and a return replaces all of them with the source's number and date.
    const QStringList convertKeys{"supplier_invoice_date", "supplier_invoice_no", "vehicle_no"};
    const QStringList duplicateKeys{"vehicle_no"};
    const QStringList returnKeys{"original_date", "original_number"};
    const QDate today = QDate::currentDate();

    // One row per way of opening the editor. lines is the expected number of lines copied from the
    // source, paidInFull is the walk-in "paid in full" rule, and due is the expected due date or
    // none.
    struct Case {
        const char* name;
        EditorRoute route;
        EditorMode mode;
        DocType type;
        std::optional<QString> ref;      // the source it refers to
        QStringList extraKeys;
        int lines;
        bool paidInFull;
        std::optional<QDate> due;
    };
    // The rows show the rules for choosing the type. A missing or unknown type falls back to a
    // fresh sale, and an unknown party is ignored. A from without a mode opens a fresh document. A
    // return picks the return type from the source, overriding the route's type. A convert uses
    // the route's type when given and a sale otherwise. paidInFull is true only in the three sale
    // rows left without a party.
    const QList<Case> cases = {
        {"no type", {}, EditorMode::fresh, DocType::sale, {}, {}, 0, true, {}},
        {"unknown type", {.type = QStringLiteral("bogus")}, EditorMode::fresh, DocType::sale, {}, {}, 0, true, {}},
        {"new quotation", {.type = QStringLiteral("quotation")}, EditorMode::fresh, DocType::quotation, {}, {}, 0, false, {}},
        {"for a party", {.type = QStringLiteral("sale"), .party = party30}, EditorMode::fresh, DocType::sale, {}, {}, 0, false,
         today.addDays(30)},
        {"unknown party ignored", {.type = QStringLiteral("sale"), .party = QStringLiteral("nobody")}, EditorMode::fresh,
         DocType::sale, {}, {}, 0, true, {}},
        {"purchase from without mode", {.type = QStringLiteral("purchase"), .from = purchase}, EditorMode::fresh,
         DocType::purchase, {}, {}, 0, false, {}},
        {"convert sale default", {.from = quote, .mode = QStringLiteral("convert")}, EditorMode::derived, DocType::sale,
         quote, convertKeys, 1, false, today.addDays(30)},
        {"convert to sales order", {.type = QStringLiteral("sale_order"), .from = quote, .mode = QStringLiteral("convert")},
         EditorMode::derived, DocType::saleOrder, quote, convertKeys, 1, false, {}},
        {"convert challan", {.from = challan, .mode = QStringLiteral("convert"), .party = s.customerId},
         EditorMode::derived, DocType::sale, challan, convertKeys, 1, false, today.addDays(30)},
        {"convert purchase order", {.from = order, .mode = QStringLiteral("convert")}, EditorMode::derived,
         DocType::purchase, order, convertKeys, 1, false, {}},
        {"return of a sale", {.type = QStringLiteral("quotation"), .from = sale, .mode = QStringLiteral("return")},
         EditorMode::derived, DocType::saleReturn, sale, returnKeys, 1, false, today.addDays(30)},
        {"return of a purchase", {.from = purchase, .mode = QStringLiteral("return")}, EditorMode::derived,
         DocType::purchaseReturn, purchase, returnKeys, 1, false, {}},
        {"duplicate of a sale", {.from = sale, .mode = QStringLiteral("duplicate")}, EditorMode::derived, DocType::sale, {},
         duplicateKeys, 1, false, today.addDays(30)},
        {"duplicate as quotation", {.type = QStringLiteral("quotation"), .from = sale, .mode = QStringLiteral("duplicate")},
         EditorMode::derived, DocType::quotation, {}, duplicateKeys, 1, false, {}},
        {"duplicate of a purchase", {.from = purchase, .mode = QStringLiteral("duplicate")}, EditorMode::derived,
         DocType::purchase, {}, duplicateKeys, 1, false, {}},
        // The stored sale also keeps the points its posting gave the party.
        {"edit", {.id = sale}, EditorMode::edit, DocType::sale, {}, convertKeys + QStringList{"ack_date", "ack_no",
         "eway_bill_date", "eway_bill_no", "irn", "recurring_from", "loyalty_points"}, 1, false, {}},
    };
    // Every case reuses the same stored documents. Loading a route must therefore leave the stored
    // ones unchanged for the later rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = s.open(c.route);
        // A load error stops this case only, and its text appears in the failure.
        ASSERT_FALSE(e->loadError()) << e->loadError()->toStdString();
        const Doc& d = e->doc();
        EXPECT_EQ(e->mode(), c.mode);
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(d.refDocId, c.ref);
        QStringList expectedKeys = c.extraKeys;
        expectedKeys.sort();
        EXPECT_EQ(keysOf(d.extra), expectedKeys);
        EXPECT_EQ(d.lines.size(), c.lines);
        EXPECT_EQ(e->paidInFull(), c.paidInFull);
        // Only the calendar date of the due date is compared, because the stored value is a
        // QDateTime.
        EXPECT_EQ(d.dueDate ? std::optional<QDate>(d.dueDate->date()) : std::nullopt, c.due);
        // An edit keeps the stored number and counts it as typed, which stops later type or date
        // changes from renumbering it. Every other mode takes the next number for its type as of
        // today.
        if (c.mode == EditorMode::edit) {
            EXPECT_EQ(d.number, storedNumber);
            EXPECT_TRUE(e->numberTyped());
        } else {
            EXPECT_EQ(d.number, s.repo.nextNumber(s.bizId, c.type, today).number);
            EXPECT_FALSE(e->numberTyped());
            EXPECT_EQ(d.date.date(), today);
        }
        // Only a fresh document may change its type. No mode is dirty straight after loading.
        EXPECT_EQ(e->canChangeType(), c.mode == EditorMode::fresh);
        EXPECT_FALSE(e->dirty());
    }
    // A return carries exactly the source's number and date.
    const auto ret = s.open({.from = sale, .mode = QStringLiteral("return")});
    EXPECT_EQ(ret->doc().extra.value(u"original_number").toString(), storedNumber);
    EXPECT_EQ(ret->doc().extra.value(u"original_date").toString(), calc::ymd(today));
    // The converted challan keeps its own party, not the route's.
    EXPECT_EQ(s.open({.from = challan, .mode = QStringLiteral("convert"), .party = s.customerId})->doc().partyId, party30);
    // Every line of a derived or stored document keeps its rate.
    const auto conv = s.open({.from = quote, .mode = QStringLiteral("convert")});
    EXPECT_TRUE(conv->isFixedRate(0));
    EXPECT_TRUE(conv->igstByHand());
}

// An unknown id gives the fixed text "Document not found". A derived route with an unknown source
// only needs to give some error and leave the editor without a document.
TEST(DocEditorModel, LoadFailuresBecomeTheErrorText)
{
    EditorShop s;
    EXPECT_EQ(s.open({.id = QStringLiteral("missing")})->loadError(), QStringLiteral("Document not found"));
    const auto derived = s.open({.from = QStringLiteral("missing"), .mode = QStringLiteral("convert")});
    ASSERT_TRUE(derived->loadError());
    EXPECT_FALSE(derived->hasDoc());
}

// deleteDoc puts the sale in the recycle bin. All four routes must refuse it with the same message
// and leave no document to work on.
TEST(DocEditorModel, ADocumentInTheRecycleBinIsNotOpenedForEditingOrCopying)
{
    EditorShop s;
    const QString sale = s.saved(DocType::sale, s.customerId, {s.lineOf(s.soapId, 1, 40)});
    s.repo.deleteDoc(sale);
    const std::pair<const char*, EditorRoute> routes[] = {
        {"edit", {.id = sale}},
        {"convert", {.from = sale, .mode = QStringLiteral("convert")}},
        {"return", {.from = sale, .mode = QStringLiteral("return")}},
        {"duplicate", {.from = sale, .mode = QStringLiteral("duplicate")}},
    };
    for (const auto& [name, route] : routes) {
        SCOPED_TRACE(name);
        const auto e = s.open(route);
        EXPECT_EQ(e->loadError(), QStringLiteral("This document is in the recycle bin"));
        EXPECT_FALSE(e->hasDoc());
    }
}

// Until a number is typed, each type change renumbers from that type's own series. The number
// shown in texts() follows the document.
TEST(DocEditorModel, ChangingTheTypeRenumbersUntilANumberIsTyped)
{
    EditorShop s;
    auto e = s.open({.type = QStringLiteral("quotation")});
    e->changeType(DocType::sale);
    EXPECT_EQ(e->doc().number, s.repo.nextNumber(s.bizId, DocType::sale, QDate::currentDate()).number);
    EXPECT_EQ(e->texts().number, e->doc().number);
    // The typed number is trimmed to "MY-7" and seq becomes 0, which marks the number as no longer
    // drawn from the series. After that, changeType(challan) keeps MY-7.
    e->setNumber(QStringLiteral(" MY-7 "));
    EXPECT_EQ(e->doc().number, QStringLiteral("MY-7"));
    EXPECT_EQ(e->doc().seq, 0);
    e->changeType(DocType::challan);
    EXPECT_EQ(e->doc().number, QStringLiteral("MY-7"));
    EXPECT_TRUE(e->dirty());

    // A sales invoice keeps its terms as a quotation; a purchase bill without terms stays without them.
    auto q = s.open({.type = QStringLiteral("sale")});
    q->setText(DocEditorScreenState::TextField::terms, QStringLiteral("Mine"));
    q->doc().terms = QStringLiteral("Mine");
    q->changeType(DocType::quotation);
    EXPECT_EQ(q->doc().terms, QStringLiteral("Mine"));
    // A purchase opened fresh has no terms, and the purchase order it becomes has none either. It
    // is not paid in full because the rule applies only to walk-in sales.
    auto p = s.open({.type = QStringLiteral("purchase")});
    p->changeType(DocType::purchaseOrder);
    EXPECT_FALSE(p->doc().terms);
    EXPECT_FALSE(p->paidInFull());
}

TEST(DocEditorModel, MovingTheDateIntoAnotherYearRenumbersAndTheDueDateFollows)
{
    // A party with 15 credit days, so the due date follows the document date by 15 days.
    EditorShop s;
    auto e = s.open({.type = QStringLiteral("sale"), .party = s.addParty("Fifteen", {}, {}, "sale", 15)});
    const QDateTime start = e->doc().date;
    // Three days into the next financial year. This forces both a new fy and a number drawn from
    // that year's series.
    const QDateTime nextYear = calc::fyStart(start.date()).addYears(1).addDays(3);
    e->setDate(nextYear);
    EXPECT_EQ(e->doc().fy, calc::finYear(nextYear.date()));
    EXPECT_EQ(e->doc().number, s.repo.nextNumber(s.bizId, DocType::sale, nextYear.date()).number);
    // 15 × 24 × 3600 = 1,296,000 seconds, exactly 15 days after the new date, including its time
    // of day.
    EXPECT_EQ(e->doc().dueDate, nextYear.addSecs(15 * 24 * 3600));
    // Clearing the due date by hand stops it from following the date. Moving the date back to
    // start then leaves it empty.
    e->setDueDate(std::nullopt);
    EXPECT_FALSE(e->dueFollows());
    e->setDate(start);
    EXPECT_FALSE(e->doc().dueDate);
}

TEST(DocEditorModel, AStoredScheduleIsLoadedWithTheSale)
{
    // Three stored sales with different schedules: weekly with no end, an empty frequency with an
    // end date, and a yearly schedule that has been stopped.
    EditorShop s;
    const QString weekly = s.saved(DocType::sale, s.customerId, {s.lineOf(s.soapId, 1, 40)});
    s.repo.setRecurring(s.bizId, weekly, QStringLiteral("weekly"), QDate::currentDate().addDays(7), std::nullopt);
    const QString blank = s.saved(DocType::sale, s.customerId, {s.lineOf(s.soapId, 1, 40)});
    s.repo.setRecurring(s.bizId, blank, QStringLiteral(""), QDate::currentDate().addDays(7), QDate(2030, 1, 31));
    const QString stopped = s.saved(DocType::sale, s.customerId, {s.lineOf(s.soapId, 1, 40)});
    s.repo.setRecurring(s.bizId, stopped, QStringLiteral("yearly"), QDate::currentDate().addDays(7), std::nullopt);
    s.repo.stopRecurring(stopped);

    const auto w = s.open({.id = weekly});
    EXPECT_EQ(w->recurringFrequency(), QStringLiteral("weekly"));
    EXPECT_EQ(w->storedFrequency(), QStringLiteral("weekly"));
    EXPECT_FALSE(w->recurringEnd());
    EXPECT_FALSE(w->storedEndDate());
    // An empty stored frequency loads as "monthly" for the form. The end date comes back as a
    // QDate for the form and as the text "2030-01-31" for what is stored.
    const auto b = s.open({.id = blank});
    EXPECT_EQ(b->recurringFrequency(), QStringLiteral("monthly"));
    EXPECT_EQ(b->recurringEnd(), QDate(2030, 1, 31));
    EXPECT_EQ(b->storedEndDate(), QStringLiteral("2030-01-31"));
    // A stopped schedule shows "none" and reports no stored frequency, so saving the sale does not
    // bring the schedule back.
    const auto n = s.open({.id = stopped});
    EXPECT_EQ(n->recurringFrequency(), QStringLiteral("none"));
    EXPECT_FALSE(n->storedFrequency());
}

// Stock available while editing

TEST(DocEditorModel, EditingAStoredSaleCountsItsOwnQuantitiesAsAvailable)
{
    // After the count, selling 5 plus 1 free leaves 2 in stock, as the ASSERT confirms.
    EditorShop s;
    s.stock(s.soapId, 8);
    const QString sale = s.saved(DocType::sale, s.customerId, {s.lineOf(s.soapId, 5, 40, 1)});
    ASSERT_EQ(s.repo.item(s.soapId)->stock, 2);

    // Editing the sale adds its own 5 + 1 back to the 2 in stock, so 8 are available.
    auto e = s.open({.id = sale});
    EXPECT_EQ(e->available(s.soapId), 8);
    EXPECT_TRUE(e->stockWarnings().isEmpty());
    // 8 sold plus the 1 free is 9 against 8 available, which gives exactly one warning for that
    // line.
    e->setLineQty(0, 8); // 8 + 1 free
    ASSERT_EQ(e->stockWarnings().size(), 1);
    EXPECT_EQ(e->stockWarnings().first().second, QStringLiteral("Only 8 PCS in stock"));
    // blocksNegative is false while negative stock is allowed, which is the default here. It turns
    // true once allow_negative_stock is false and a new editor is opened.
    EXPECT_FALSE(e->blocksNegative());
    s.setSettings({{"allow_negative_stock", false}});
    EXPECT_TRUE(s.open({.id = sale})->blocksNegative());

    // Cancelled: its quantities went back into stock and are not counted a second time.
    s.repo.cancelDoc(sale);
    const double stockNow = s.repo.item(s.soapId)->stock;
    EXPECT_EQ(s.open({.id = sale})->available(s.soapId), stockNow);

    // A challan counts its quantities back only while challans reduce stock; a service never counts.
    const QString challan = s.saved(DocType::challan, s.customerId, {s.lineOf(s.soapId, 3, 40), s.lineOf(s.serviceId, 1, 50)});
    const double afterChallan = s.repo.item(s.soapId)->stock;
    const auto c = s.open({.id = challan});
    // While challans reduce stock, the challan's 3 soap are added back to the current stock.
    EXPECT_EQ(c->available(s.soapId), afterChallan + 3);
    EXPECT_FALSE(c->available(s.serviceId));
    s.setSettings({{"challan_reduces_stock", false}});
    // With challan_reduces_stock off, the challan's goods never left stock, so nothing is added
    // back.
    EXPECT_EQ(s.open({.id = challan})->available(s.soapId), s.repo.item(s.soapId)->stock);
}

TEST(DocEditorModel, AChallanBeingConvertedCountsItsOwnGoodsAsAvailable)
{
    // Negative stock is blocked here, so the over-quantity case below has to block saving.
    EditorShop s;
    s.setSettings({{"allow_negative_stock", false}});
    // Opening stock of 10. The challan of 5 leaves 5, as the ASSERT checks.
    const QString tea = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Tea"), .salePrice = 80},
                                        OpeningStock{.openingStock = 10});
    const QString challan = s.saved(DocType::challan, s.customerId, {s.lineOf(tea, 5, 80)});
    ASSERT_EQ(s.repo.item(tea)->stock, 5);

    // Into an invoice: the challan's 5 come back when it is saved, so all 10 are there for it.
    const auto sale = s.open({.from = challan, .mode = QStringLiteral("convert")});
    EXPECT_EQ(sale->available(tea), 10);
    EXPECT_TRUE(sale->stockWarnings().isEmpty());
    sale->setLineQty(0, 11);
    EXPECT_EQ(sale->stockWarnings().size(), 1);
    EXPECT_TRUE(sale->blocksNegative());

    // A copy or a return takes nothing back from the challan; nor does a challan converted already.
    EXPECT_EQ(s.open({.from = challan, .mode = QStringLiteral("duplicate")})->available(tea), 5);
    // The challan is converted and saved outside the editor. Stock stays at 5, and a second
    // conversion no longer counts the challan's goods.
    Doc invoice = s.repo.deriveDoc(challan, QStringLiteral("convert"));
    s.repo.saveDoc(invoice);
    EXPECT_EQ(s.repo.item(tea)->stock, 5);
    EXPECT_EQ(s.open({.from = challan, .mode = QStringLiteral("convert")})->available(tea), 5);
}

TEST(DocEditorModel, SuggestionsAreTheFirstSixMatchesWithTheirStock)
{
    EditorShop s;
    // Seven items named Masala 0 to Masala 6, with opening stock equal to their number.
    for (int i = 0; i < 7; ++i)
        s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Masala %1").arg(i), .salePrice = 10},
                        OpeningStock{.openingStock = double(i)});
    const auto e = s.open({.type = QStringLiteral("sale")});
    // The lowercase query matches the capitalised names. The list stops at suggestionCount, and
    // each Item carries its stock.
    const QList<Item> found = e->suggestions(QStringLiteral("masala"));
    ASSERT_EQ(found.size(), DocEditorScreenState::suggestionCount);
    EXPECT_EQ(found.first().name, QStringLiteral("Masala 0"));
    // The sixth match is Masala 5 with stock 5, so Masala 6 is the one left out.
    EXPECT_EQ(found.last().stock, 5);
    // A query of spaces only gives no suggestions.
    EXPECT_TRUE(e->suggestions(QStringLiteral("   ")).isEmpty());
}

// Party, place of supply and IGST

TEST(DocEditorModel, IgstTable)
{
    // One row per business GST type and party location. The fixture business's own state is 27, as
    // the "same state" row and the fallback in the invalid-GSTIN row both show.
    struct Case {
        const char* name;
        const char* gstType;
        std::optional<QString> state;
        std::optional<QString> gstin;
        bool igst;
        std::optional<QString> pos;
    };
    // Without a state code, the first two digits of a GSTIN give the place of supply. A GSTIN that
    // cannot be read falls back to the business's own state, so no IGST. A composition business
    // still gets IGST across states, while with GST off the place is recorded but IGST stays off.
    const QList<Case> cases = {
        {"same state", "regular", QStringLiteral("27"), {}, false, QStringLiteral("27")},
        {"other state", "regular", QStringLiteral("29"), {}, true, QStringLiteral("29")},
        {"no state, GSTIN of 29", "regular", {}, QStringLiteral("29ABCDE1234F1Z5"), true, QStringLiteral("29")},
        {"no state, no valid GSTIN", "regular", {}, QStringLiteral("X"), false, QStringLiteral("27")},
        {"other country", "regular", QStringLiteral("96"), {}, true, QStringLiteral("96")},
        {"composition, other state", "composition", QStringLiteral("29"), {}, true, QStringLiteral("29")},
        {"GST off", "none", QStringLiteral("29"), {}, false, QStringLiteral("29")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new shop for each case, because each case saves a different GST type on the business.
        EditorShop s;
        Business b = *s.repo.business(s.bizId);
        b.gstType = QString::fromLatin1(c.gstType);
        s.repo.saveBusiness(b);
        const QString party = s.addParty("P", c.state, c.gstin);
        auto e = s.open({.type = QStringLiteral("sale")});
        // Before a party is chosen, a fresh sale is never IGST.
        EXPECT_FALSE(e->doc().isIgst);
        e->chooseParty(*s.repo.party(party));
        EXPECT_EQ(e->doc().isIgst, c.igst);
        EXPECT_EQ(e->doc().placeOfSupply, c.pos);

        // An inclusive 118 at 18 %: tax only for regular GST.
        DocLine l = e->customLine();
        l.rate = 118;
        e->addCustomLine(l);
        const Doc& d = e->doc();
        if (b.gstType == u"regular") {
            EXPECT_EQ(d.taxable, 100);
            EXPECT_EQ(d.taxTotal, 18);
            EXPECT_EQ(d.igst, c.igst ? 18 : 0);
        } else {
            EXPECT_EQ(d.taxable, 118);
            EXPECT_EQ(d.taxTotal, 0);
            // A composition business keeps the 18 % on the line although no tax is charged. With
            // GST off the line's rate is 0.
            EXPECT_EQ(d.lines[0].taxRate, b.gstType == u"none" ? 0 : 18); // the rate stays on the line
        }
        EXPECT_EQ(d.total, 118);
    }
}

TEST(DocEditorModel, IgstSetByHandHoldsUntilThePartyOrPlaceChanges)
{
    // Local is in the business's state and Far is not, so choosing Local normally gives no IGST.
    EditorShop s;
    const QString local = s.addParty("Local", QStringLiteral("27"));
    const QString far = s.addParty("Far", QStringLiteral("29"));
    auto e = s.open({.type = QStringLiteral("sale"), .party = local});
    // IGST set by hand survives adding an item. Choosing a party again decides afresh, and Local
    // turns it off.
    e->setIgstByHand(true);
    EXPECT_TRUE(e->doc().isIgst);
    e->addItem(*s.repo.item(s.soapId));
    EXPECT_TRUE(e->doc().isIgst);
    e->chooseParty(*s.repo.party(local));
    EXPECT_FALSE(e->doc().isIgst);

    // A stored inter-state invoice keeps IGST through line changes until its place is chosen again.
    const QString sale = s.saved(DocType::sale, far, {s.lineOf(s.soapId, 1, 40)});
    // is_igst is written straight into the stored row, so the editor loads a stored invoice
    // already marked inter-state.
    s.db->update(QStringLiteral("documents"), sale, {{QStringLiteral("is_igst"), true}});
    auto edit = s.open({.id = sale});
    // Changing the quantity recomputes the tax as IGST. It does not re-decide IGST.
    edit->setLineQty(0, 3);
    EXPECT_TRUE(edit->doc().isIgst);
    EXPECT_GT(edit->doc().igst, 0);
    // Choosing place 27, the business's own state, decides afresh. IGST goes off and its amount
    // falls to 0.
    edit->choosePos(QStringLiteral("27"));
    EXPECT_FALSE(edit->doc().isIgst);
    EXPECT_EQ(edit->doc().igst, 0);
}

TEST(DocEditorModel, CashSaleAfterAPartyKeepsRatesAndClearsAddresses)
{
    EditorShop s;
    // The billing address carries surrounding spaces and the city is set separately. The texts
    // show them trimmed and joined as "1 Road, Pune".
    Party wholesale{.businessId = s.bizId, .name = QStringLiteral("Big Buyer"), .billingAddress = QStringLiteral(" 1 Road "),
                    .shippingAddress = QStringLiteral("Dock 4"), .city = QStringLiteral("Pune"),
                    .priceTier = QStringLiteral("wholesale")};
    const QString id = s.repo.saveParty(wholesale);
    auto e = s.open({.type = QStringLiteral("sale"), .party = id});
    EXPECT_EQ(e->texts().billingAddress, QStringLiteral("1 Road, Pune"));
    EXPECT_EQ(e->texts().shippingAddress, QStringLiteral("Dock 4"));
    EXPECT_TRUE(e->showShipping());
    // The wholesale party pays the wholesale rate of 90 from the first unit.
    e->addItem(*s.repo.item(s.bulkId));
    EXPECT_EQ(e->doc().lines[0].rate, 90);
    // The spy counts textsChanged across both the walk-in name and clearing the party, and expects
    // a single signal in all.
    QSignalSpy texts(e.get(), &DocEditorScreenState::textsChanged);
    e->setText(DocEditorScreenState::TextField::walkName, QStringLiteral(" Ravi "));
    // Clearing the party leaves line rates as they are, at 90. The walk-in name, trimmed to
    // "Ravi", becomes the party name, and both addresses are emptied on screen and on the
    // document.
    e->clearParty();
    EXPECT_EQ(texts.count(), 1);
    EXPECT_EQ(e->doc().lines[0].rate, 90);
    EXPECT_FALSE(e->doc().partyId);
    EXPECT_EQ(e->doc().partyName, QStringLiteral("Ravi"));
    EXPECT_TRUE(e->texts().billingAddress.isEmpty());
    EXPECT_TRUE(e->texts().shippingAddress.isEmpty());
    EXPECT_FALSE(e->doc().billingAddress);
}

// Prices and lines

TEST(DocEditorModel, WholesaleTierFollowsTheQuantity)
{
    // Parties for three tiers: sale (the default), wholesale and mrp.
    EditorShop s;
    const QString retail = s.addParty("Retail");
    const QString trade = s.addParty("Trade", {}, {}, "wholesale");
    const QString mrpTier = s.addParty("Shelf", {}, {}, "mrp");
    const Item oil = *s.repo.item(s.bulkId);

    auto e = s.open({.type = QStringLiteral("sale"), .party = retail});
    e->addItem(oil);
    // For a sale-tier party the oil costs 100 below 10 units and 90 from 10, and it goes back to
    // 100 when the quantity drops. Stepping from 9 up to 10 crosses the threshold the same way
    // typing does.
    e->setLineQty(0, 9);
    EXPECT_EQ(e->doc().lines[0].rate, 100);
    e->setLineQty(0, 10);
    EXPECT_EQ(e->doc().lines[0].rate, 90);
    e->setLineQty(0, 9);
    EXPECT_EQ(e->doc().lines[0].rate, 100);
    e->stepLine(0, +1);
    EXPECT_EQ(e->doc().lines[0].rate, 90);

    // A wholesale party pays 90 at once; a typed rate survives the change of party.
    e->chooseParty(*s.repo.party(trade));
    EXPECT_EQ(e->doc().lines[0].rate, 90);
    // The soap's rate is typed as 33. This fixes that line, so changing the party back to retail
    // leaves it at 33.
    e->addItem(*s.repo.item(s.soapId));
    e->setLineRate(1, 33);
    e->chooseParty(*s.repo.party(retail));
    EXPECT_EQ(e->doc().lines[1].rate, 33);
    EXPECT_EQ(e->doc().lines[0].rate, 90); // 10 units: the minimum applies to everyone

    // Without wholesale pricing the wholesale party pays the sale price, an MRP party the MRP.
    s.setSettings({{"enable_wholesale", false}});
    auto off = s.open({.type = QStringLiteral("sale"), .party = trade});
    off->addItem(oil);
    EXPECT_EQ(off->doc().lines[0].rate, 100);
    off->setLineQty(0, 12);
    EXPECT_EQ(off->doc().lines[0].rate, 100);
    off->chooseParty(*s.repo.party(mrpTier));
    EXPECT_EQ(off->doc().lines[0].rate, 110);

    // Purchase rates and sales returns are never repriced.
    auto bill = s.open({.type = QStringLiteral("purchase")});
    bill->addItem(oil);
    EXPECT_EQ(bill->doc().lines[0].rate, 80);
    bill->chooseParty(*s.repo.party(s.supplierId));
    bill->setLineQty(0, 20);
    EXPECT_EQ(bill->doc().lines[0].rate, 80);
}

TEST(DocEditorModel, ARateTypedInTheLineEditorIsNeverRepriced)
{
    EditorShop s;
    const QString trade = s.addParty("Trade", {}, {}, "wholesale");
    // The key is taken before the edit. Unlike an index, it still identifies the line after other
    // lines are removed.
    auto e = s.open({.type = QStringLiteral("sale")});
    e->addItem(*s.repo.item(s.bulkId));
    e->addItem(*s.repo.item(s.soapId));
    const quint64 key = e->lineKey(0);
    DocLine edited = e->doc().lines[0];
    edited.rate = 95;
    // A line edit that carries a new rate fixes that rate. A wholesale party chosen afterwards
    // leaves it at 95.
    EXPECT_TRUE(e->applyLineEdit(key, LineEditResult{.line = edited}));
    // The same edit without a new rate leaves the line free to follow the tier.
    DocLine soap = e->doc().lines[1];
    soap.discountPct = 5;
    e->applyLineEdit(e->lineKey(1), LineEditResult{.line = soap});
    e->chooseParty(*s.repo.party(trade));
    EXPECT_EQ(e->doc().lines[0].rate, 95);
    EXPECT_TRUE(e->isFixedRate(0));
    EXPECT_FALSE(e->isFixedRate(1));

    // An answer for a line removed meanwhile changes nothing.
    e->removeLine(0);
    EXPECT_FALSE(e->applyLineEdit(key, LineEditResult{.removed = true}));
    EXPECT_EQ(e->doc().lines.size(), 1);
}

TEST(DocEditorModel, ScanningAddsPlainItemsToOneLineAndBatchItemsToNewLines)
{
    EditorShop s;
    // The barcode is given with surrounding spaces, and each lookup still finds the oil.
    auto e = s.open({.type = QStringLiteral("sale")});
    for (int i = 0; i < 3; ++i) {
        const std::optional<Item> item = e->findByCode(QStringLiteral(" 8901 "));
        ASSERT_TRUE(item);
        const AddedLine added = e->addItem(*item);
        EXPECT_EQ(added.index, 0);
        EXPECT_FALSE(added.openEditor);
    }
    ASSERT_EQ(e->doc().lines.size(), 1);
    EXPECT_EQ(e->doc().lines[0].qty, 3);
    // Each scan of the batch item appends a line at indexes 1, 2 and 3 and asks for the editor, so
    // the batch can be chosen.
    for (int i = 0; i < 3; ++i) {
        const AddedLine added = e->addItem(*e->findByCode(QStringLiteral("8902")));
        EXPECT_EQ(added.index, i + 1);
        EXPECT_TRUE(added.openEditor);
    }
    EXPECT_EQ(e->doc().lines.size(), 4);

    // A part of a name finds the item; nothing found gives none.
    EXPECT_EQ(e->findByCode(QStringLiteral("Cough"))->id, s.batchId);
    EXPECT_FALSE(e->findByCode(QStringLiteral("zzz")));
    EXPECT_FALSE(e->findByCode(QStringLiteral("  ")));
}

TEST(DocEditorModel, AScannedSerialIsAttachedToTheItemsLastLine)
{
    EditorShop s;
    // A serial-tracked phone with SN1 and SN2 added to stock inside a transaction.
    const QString phone = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Phone"), .salePrice = 15000,
                                               .taxRate = 18, .trackSerial = true});
    s.db->tx([&] { s.repo.addSerials(s.bizId, phone, {QStringLiteral("SN1"), QStringLiteral("SN2")}, QString()); });
    auto e = s.open({.type = QStringLiteral("sale")});
    // Scanning a serial finds its item. Adding the item asks for the line editor, as for any
    // tracked item.
    const std::optional<Item> item = e->findByCode(QStringLiteral("SN1"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(e->addItem(*item).openEditor);
    // Attaching SN1 a second time adds no duplicate. SN9 is not in stock and is left off, so the
    // line carries only "SN1".
    e->attachScannedSerial(*item, QStringLiteral("SN1"));
    e->attachScannedSerial(*item, QStringLiteral("SN1"));
    e->attachScannedSerial(*item, QStringLiteral("SN9")); // not in stock
    EXPECT_EQ(e->doc().lines[0].serials, QStringLiteral("SN1"));
}

// A save refused for a serial number marks the line that carries it, wherever that line moves, until the
// owner changes its quantity, its serial numbers or its item; a price changed elsewhere on it keeps the
// reason, another line is never marked, and a serial no line carries marks nothing.
TEST(DocEditorModel, ARefusedSerialMarksItsLineUntilTheLineChanges)
{
    EditorShop s;
    const QString phone = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Phone"), .salePrice = 15000,
                                               .taxRate = 18, .trackSerial = true});
    const QString reason = QStringLiteral("Serial SN2 is already sold on INV 4");
    // change alters the document once the line is marked, and marked says whether the mark should
    // still be on the line after that.
    struct Case {
        const char* name;
        std::function<void(DocEditorScreenState&, int line)> change;
        bool marked;
    };
    const Case cases[] = {
        {"nothing changed", [](DocEditorScreenState&, int) {}, true},
        {"its rate typed", [](DocEditorScreenState& e, int i) { e.setLineRate(i, 14000); }, true},
        {"the line before it removed", [](DocEditorScreenState& e, int) { e.removeLine(0); }, true},
        {"stepped up", [](DocEditorScreenState& e, int i) { e.stepLine(i, 1); }, false},
        {"its quantity typed", [](DocEditorScreenState& e, int i) { e.setLineQty(i, 1); }, false},
        {"its serial numbers changed", [](DocEditorScreenState& e, int i) { e.doc().lines[i].serials = QStringLiteral("SN1, SN3"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = s.open({.type = QStringLiteral("sale")});
        // Rice at index 0 gives the phone line a neighbour, so a wrong line being marked would
        // show up.
        e->addItem(*s.repo.item(s.riceId));
        e->addItem(*s.repo.item(phone));
        e->setLineQty(1, 2);
        e->doc().lines[1].serials = QStringLiteral("SN1, SN2");
        // A serial carried by no line marks nothing and returns false.
        EXPECT_FALSE(e->markSerialRefused(QStringLiteral("SN9"), reason));
        EXPECT_FALSE(e->lineRefusal(1));
        ASSERT_TRUE(e->markSerialRefused(QStringLiteral("SN2"), reason));
        EXPECT_FALSE(e->lineRefusal(0));

        const quint64 key = e->lineKey(1);
        c.change(*e, 1);
        // The line is found again by its key. It must still exist after every case's change.
        const int at = e->indexOfKey(key);
        ASSERT_GE(at, 0);
        EXPECT_EQ(e->lineRefusal(at), c.marked ? std::optional(reason) : std::nullopt);
        // No other line may carry the reason after any change.
        for (int i = 0; i < e->doc().lines.size(); ++i) {
            if (i != at) {
                EXPECT_FALSE(e->lineRefusal(i)) << i;
            }
        }
    }
}

TEST(DocEditorModel, NewLinesTakeTheItemsFiguresAndCustomLinesTheBusinessDefaults)
{
    EditorShop s;
    // A sale line takes the rice's sale price of 300, its unit and 5 % tax, and its unit cost as
    // the cost.
    auto sale = s.open({.type = QStringLiteral("sale")});
    const DocLine l = sale->lineFrom(*s.repo.item(s.riceId));
    EXPECT_EQ(l.rate, 300);
    EXPECT_EQ(l.unit, QStringLiteral("BAG"));
    EXPECT_EQ(l.taxRate, 5);
    EXPECT_EQ(l.cost, Repo::unitCost(*s.repo.item(s.riceId)));
    // A purchase line takes the purchase price of 250 and no cost. customLine() defaults to 18 %
    // on a regular GST business.
    const auto bill = s.open({.type = QStringLiteral("purchase")});
    const DocLine p = bill->lineFrom(*s.repo.item(s.riceId));
    EXPECT_EQ(p.rate, 250);
    EXPECT_EQ(p.cost, 0);
    EXPECT_EQ(sale->customLine().taxRate, 18);

    // With GST off, both custom lines and item lines get 0 % tax. A custom line is added with its
    // rate fixed.
    Business b = *s.repo.business(s.bizId);
    b.gstType = QStringLiteral("none");
    s.repo.saveBusiness(b);
    auto plain = s.open({.type = QStringLiteral("sale")});
    EXPECT_EQ(plain->customLine().taxRate, 0);
    EXPECT_EQ(plain->lineFrom(*s.repo.item(s.riceId)).taxRate, 0);
    plain->addCustomLine(plain->customLine());
    EXPECT_TRUE(plain->isFixedRate(0));
}

// A price typed with tax included is what the line comes to: 1 × ₹500 including 18 % is ₹500.00 on
// the editor's line, in its totals, stored, and on the printed page, on a sale and on a purchase alike.
TEST(DocEditorModel, ATaxInclusivePriceIsWhatTheLineComesToOnScreenStoredAndPrinted)
{
    EditorShop s;
    // Round-off is turned off, so a rounding adjustment cannot hide a paisa of drift; roundOff
    // must stay 0.
    s.setSettings({{"round_off", false}});
    // The same figures are checked on a sale and a purchase, each with its usual party.
    for (const DocType type : {DocType::sale, DocType::purchase}) {
        SCOPED_TRACE(type.code().toStdString());
        const QString party = type == DocType::sale ? s.customerId : s.supplierId;
        // A line without an item at 500 with 18 % tax, which openWithLine marks as tax-inclusive,
        // as the ASSERT confirms.
        auto e = s.openWithLine({.type = type.code(), .party = party}, 500);
        ASSERT_EQ(e->doc().lines.size(), 1);
        const DocLine& shown = e->doc().lines[0];
        ASSERT_TRUE(shown.priceInclTax);
        // lineAmount is what the editor shows for the line. It must read ₹500.00 under this
        // document's GST and IGST state.
        EXPECT_EQ(calc::inr(lineAmount(shown, e->gstOn(), e->doc().isIgst)), QStringLiteral("₹500.00"));
        EXPECT_EQ(shown.total, 500);
        EXPECT_EQ(e->doc().total, 500);
        EXPECT_EQ(e->doc().roundOff, 0);

        // Saved through the same path the editor's save uses, with the payment taken now and the
        // schedule from the editor.
        const QString id = editorsave::write(s.repo, e->doc(), e->payNow(), editorsave::recurringOf(*e));
        const Doc stored = *s.repo.doc(id);
        ASSERT_EQ(stored.lines.size(), 1);
        // 500 × 9 ÷ 118 = 38.136 a half; the taxable value takes what is left.
        EXPECT_EQ(stored.lines[0].taxable, 423.72);
        // Each half rounds up to 38.14. The taxable value is then 500 − 2 × 38.14 = 423.72, so the
        // three parts still add up to exactly 500.
        EXPECT_EQ(stored.lines[0].cgst, 38.14);
        EXPECT_EQ(stored.lines[0].sgst, 38.14);
        EXPECT_EQ(stored.lines[0].total, 500);
        EXPECT_EQ(stored.total, 500);

        // The PDF checks run only where the pdftotext tool is installed. Without it the stored
        // figures alone are checked.
        if (!pdftools::has(QStringLiteral("pdftotext")))
            continue;
        // The printed page is checked under two themes, and the row pattern allows any whitespace
        // between the columns.
        for (const char* theme : {"modern", "gst"}) {
            SCOPED_TRACE(theme);
            invoice_pdf::DocPdfOptions options;
            options.theme = QString::fromLatin1(theme);
            const QString text = pdftools::text(invoice_pdf::buildDocPdf(s.repo, *s.repo.business(s.bizId), stored, options));
            // The item's row: its rate and amount (the detailed theme: the rate and taxable value before tax).
            const QString row = options.theme == QStringLiteral("gst") ? QStringLiteral("1 NOS\\s+423\\.72\\s+423\\.72\\s+500\\.00")
                                                                       : QStringLiteral("1 NOS\\s+500\\.00\\s+500\\.00");
            EXPECT_TRUE(text.contains(QRegularExpression(row))) << text.toStdString();
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Total\\s+₹500\\.00")))) << text.toStdString();
            // Neither 500.01 nor 423.73 may appear anywhere on the page, which would happen if the
            // print recomputed the tax and rounded differently.
            EXPECT_FALSE(text.contains(QStringLiteral("500.01")));
            EXPECT_FALSE(text.contains(QStringLiteral("423.73")));
        }
    }
}

// Discounts and charges

TEST(DocEditorModel, BillDiscountInPercentAndRupees)
{
    EditorShop s;
    // A quotation with one line of 1200 at 0 % tax, so the discount works on a plain 1200.
    auto e = s.openWithLine({.type = QStringLiteral("quotation")}, 1200, 0);
    // 10 % of 1200 is 120. Switching to rupees keeps 120 as the amount and sets the percentage to
    // 0.
    e->setBillDiscount(10);
    EXPECT_EQ(e->doc().billDiscount, 120);
    e->setDiscountInRupees(true);
    EXPECT_EQ(e->doc().billDiscount, 120);
    EXPECT_EQ(e->doc().billDiscountPct, 0);
    // A rupee discount above the bill is capped at the bill, 1200. Switching back to percent
    // starts from 0.
    e->setBillDiscount(5000);
    EXPECT_EQ(e->doc().billDiscount, 1200);
    e->setDiscountInRupees(false);
    EXPECT_EQ(e->doc().billDiscount, 0);
    // A percentage above 100 is capped at 100.
    e->setBillDiscount(150);
    EXPECT_EQ(e->doc().billDiscountPct, 100);

    // A new charge takes 18 % tax on a regular GST business and 0 % on a composition one, which a
    // new editor picks up after the business is saved.
    e->addCharge(QStringLiteral("Freight"));
    EXPECT_EQ(e->doc().charges[0].taxRate, 18);
    Business b = *s.repo.business(s.bizId);
    b.gstType = QStringLiteral("composition");
    s.repo.saveBusiness(b);
    auto comp = s.open({.type = QStringLiteral("sale")});
    comp->addCharge(QStringLiteral("Freight"));
    EXPECT_EQ(comp->doc().charges[0].taxRate, 0);
}

TEST(DocEditorModel, AChargeTakesTheCodeLastGivenToItsName)
{
    EditorShop s;
    // The first Freight charge starts without a code. The code given to it is stored with the
    // saved document.
    auto first = s.openWithLine({.type = QStringLiteral("sale")}, 1000);
    first->addCharge(QStringLiteral("Freight"));
    EXPECT_EQ(first->doc().charges[0].hsn, QString());
    Charge freight = first->doc().charges[0];
    freight.amount = 100;
    freight.hsn = QStringLiteral("996511");
    first->setCharge(0, freight);
    Doc saved = first->doc();
    s.repo.saveDoc(saved);

    // A later Freight charge takes the code saved last under that name. Packing charges has none
    // saved, so it stays empty.
    auto next = s.openWithLine({.type = QStringLiteral("sale")}, 500);
    next->addCharge(QStringLiteral("Freight"));
    next->addCharge(QStringLiteral("Packing charges"));
    EXPECT_EQ(next->doc().charges[0].hsn, QStringLiteral("996511"));
    EXPECT_EQ(next->doc().charges[1].hsn, QString());
    // The name lookup ignores case: "freight" finds the code stored for "Freight".
    EXPECT_EQ(next->chargeHsnFor(QStringLiteral("freight")), QStringLiteral("996511"));

    // Outside GST a charge has no code to carry.
    Business b = *s.repo.business(s.bizId);
    b.gstType = QStringLiteral("none");
    s.repo.saveBusiness(b);
    auto plain = s.open({.type = QStringLiteral("sale")});
    plain->addCharge(QStringLiteral("Freight"));
    EXPECT_EQ(plain->doc().charges[0].hsn, QString());
}

// Loyalty

TEST(DocEditorModel, RedemptionIsCappedByThePointsAndTheBill)
{
    EditorShop s;
    // Each point is worth ₹0.50, so the 120 points given are worth ₹60.
    s.setSettings({{"loyalty_point_value", 0.5}});
    const QString party = s.addParty("Loyal");
    s.givePoints(party, 120);
    // The 1000 line includes its tax, so the bill is 1000.
    auto e = s.openWithLine({.type = QStringLiteral("sale"), .party = party}, 1000);
    EXPECT_TRUE(e->canRedeem());
    EXPECT_EQ(e->availPts(), 120);
    // Asking for 200 points is capped at the 120 held. 120 × 0.5 = ₹60 off, leaving 940.
    e->setPointsToRedeem(200);
    EXPECT_EQ(e->pointsToRedeem(), 120);
    EXPECT_EQ(e->doc().loyaltyRedeemed, 60);
    EXPECT_EQ(e->doc().total, 940);

    // A bill worth less than the points: redemption stops at the bill, never below zero.
    auto small = s.openWithLine({.type = QStringLiteral("sale"), .party = party}, 25.4, 0);
    small->setPointsToRedeem(120);
    EXPECT_NEAR(small->pointsToRedeem(), 50.8, 1e-9);
    EXPECT_EQ(small->doc().loyaltyRedeemed, 25.4);
    EXPECT_EQ(small->doc().total, 0);
    EXPECT_EQ(small->due(), 0);
    // The bill shrinking under a redemption takes the points down with it.
    small->setLineQty(0, 0.5);
    EXPECT_EQ(small->doc().total, 0);
    EXPECT_EQ(small->doc().loyaltyRedeemed, 12.7);
    EXPECT_NEAR(small->pointsToRedeem(), 25.4, 1e-9);

    // Changing the party or the type clears the redemption; no row without points or off sale.
    e->changeType(DocType::quotation);
    EXPECT_EQ(e->pointsToRedeem(), 0);
    EXPECT_EQ(e->doc().loyaltyRedeemed, 0);
    EXPECT_FALSE(e->canRedeem());
    EXPECT_FALSE(s.open({.type = QStringLiteral("sale"), .party = s.customerId})->canRedeem());
}

TEST(DocEditorModel, AStoredInvoiceGivesBackWhatItRedeemedAndLeavesOutWhatItEarned)
{
    EditorShop s;
    // Points are worth ₹0.50 each, and 2 % of the amount paid after redemption is earned back as
    // points.
    s.setSettings({{"loyalty_point_value", 0.5}, {"loyalty_earn_pct", 2.0}});
    const QString party = s.addParty("Loyal");
    s.givePoints(party, 80);
    Doc doc = s.repo.newDoc(s.bizId, DocType::sale);
    doc.partyId = party;
    doc.partyName = QStringLiteral("Loyal");
    doc.lines = {DocLine{.name = QStringLiteral("Goods"), .qty = 1, .unit = QStringLiteral("NOS"), .rate = 520}};
    // ₹20 at ₹0.50 a point is 40 points. The 520 bill less 20 redeemed is 500, and 2 % of 500 is
    // 10 points earned.
    doc.loyaltyRedeemed = 20; // 40 points
    const QString id = s.repo.saveDoc(doc);
    // 80 − 40 redeemed + 10 earned (2 % of 500).
    ASSERT_EQ(s.repo.party(party)->loyaltyPoints, 50);

    // Editing the invoice starts from its own 40 points. The points on offer are 50 held + 40
    // redeemed − 10 earned by this same invoice, which gives 80.
    auto e = s.open({.id = id});
    EXPECT_EQ(e->storedRedeemedPoints(), 40);
    EXPECT_EQ(e->storedEarnedPoints(), 10);
    EXPECT_EQ(e->pointsToRedeem(), 40);
    EXPECT_EQ(e->availPts(), 80);
}

// Payment

TEST(DocEditorModel, SplitsBecomeThePaymentsTakenAndTheChangeIsNotRecorded)
{
    EditorShop s;
    // A walk-in sale of 1000 starts with one cash split that follows the bill.
    auto e = s.openWithLine({.type = QStringLiteral("sale")}, 1000);
    ASSERT_EQ(e->due(), 1000);
    EXPECT_EQ(e->splits()[0].amount, 1000); // the walk-in cash line follows the bill

    // Setting 700 and then splitting gives a UPI split for the 300 still open.
    e->setSplitAmount(0, 700);
    e->splitPayment();
    ASSERT_EQ(e->splits().size(), 2);
    EXPECT_EQ(e->splits()[1].mode, QStringLiteral("upi"));
    EXPECT_EQ(e->splits()[1].amount, 300);
    // Typing 500 on the UPI split pays 200 too much. That excess is the change to give back, so
    // the balance is −200.
    e->setSplitAmount(1, 500);
    e->setSplitReference(1, QStringLiteral("  "));
    EXPECT_EQ(calc::inr(-e->balance()), QStringLiteral("₹200.00"));
    // The payments taken stop at the bill: cash 700 and UPI 300, not 500. A reference of only
    // spaces is stored as none.
    const QList<PaySplit> pay = e->payNow();
    ASSERT_EQ(pay.size(), 2);
    EXPECT_EQ(pay[0].mode, QStringLiteral("cash"));
    EXPECT_EQ(pay[0].amount, 700);
    EXPECT_EQ(pay[1].mode, QStringLiteral("upi"));
    EXPECT_EQ(pay[1].amount, 300);
    EXPECT_FALSE(pay[1].reference);

    // Further splits are cards; with the bill covered they start at 0 and take nothing.
    e->splitPayment();
    EXPECT_EQ(e->splits()[2].mode, QStringLiteral("card"));
    EXPECT_EQ(e->splits()[2].amount, 0);
    e->setSplitAmount(2, 50);
    EXPECT_EQ(e->payNow().size(), 2);

    // Mark fully paid with several splits fills the last one with what the others leave.
    e->removeSplit(2);
    e->setSplitAmount(1, 0);
    e->markFullyPaid();
    EXPECT_EQ(e->splits()[1].amount, 300);
    EXPECT_FALSE(e->paidInFull());
}

TEST(DocEditorModel, SplitPaymentOrderAndThePaidInFullRule)
{
    EditorShop s;
    auto e = s.openWithLine({.type = QStringLiteral("sale")}, 1000);
    // The cash split already covers the whole 1000, so the new UPI split starts at 0. The next
    // split is a card.
    e->splitPayment();
    EXPECT_EQ(e->splits()[1].mode, QStringLiteral("upi"));
    EXPECT_EQ(e->splits()[1].amount, 0); // the cash line already covers the bill
    e->splitPayment();
    EXPECT_EQ(e->splits()[2].mode, QStringLiteral("card"));
    e->removeSplit(2);
    e->removeSplit(1);
    // Removing the only remaining split does nothing, so there is always at least one split.
    e->removeSplit(0); // the last line stays
    ASSERT_EQ(e->splits().size(), 1);

    // A typed 500 stays 500 when the bill doubles, so a typed amount does not follow the bill.
    e->setSplitAmount(0, 500);
    e->setLineQty(0, 2);
    EXPECT_EQ(e->splits()[0].amount, 500);
    // markFullyPaid turns the rule back on, and the single split then follows the bill: 2000, then
    // 3000.
    e->markFullyPaid();
    EXPECT_TRUE(e->paidInFull());
    EXPECT_EQ(e->splits()[0].amount, 2000);
    e->setLineQty(0, 3);
    EXPECT_EQ(e->splits()[0].amount, 3000);

    // Choosing a party turns the rule off and starts the payment again from one cash line of 0.
    e->chooseParty(*s.repo.party(s.customerId));
    EXPECT_FALSE(e->paidInFull());
    ASSERT_EQ(e->splits().size(), 1);
    EXPECT_EQ(e->splits()[0].amount, 0);
    // ... but typed amounts stay when the rule is already off.
    e->setSplitAmount(0, 250);
    e->chooseParty(*s.repo.party(s.customerId));
    EXPECT_EQ(e->splits()[0].amount, 250);

    // Non-ledger documents take no payment.
    auto q = s.open({.type = QStringLiteral("quotation")});
    q->setSplitAmount(0, 100);
    EXPECT_TRUE(q->payNow().isEmpty());
}

TEST(DocEditorModel, AStoredInvoiceTakesOnlyWhatIsStillDue)
{
    EditorShop s;
    Doc doc = s.repo.newDoc(s.bizId, DocType::sale);
    doc.partyId = s.customerId;
    doc.partyName = QStringLiteral("Asha Stores");
    doc.lines = {DocLine{.name = QStringLiteral("Goods"), .qty = 1, .unit = QStringLiteral("NOS"), .rate = 1000}};
    // The invoice is saved with 400 already paid in cash.
    const QString id = s.repo.saveDoc(doc, {PaySplit{QStringLiteral("cash"), 400, {}}});

    auto e = s.open({.id = id});
    // Only the 600 still open is due, and marking fully paid takes exactly that.
    EXPECT_EQ(e->storedPaid(), 400);
    EXPECT_EQ(e->due(), 600);
    EXPECT_TRUE(e->canMarkFullyPaid());
    e->markFullyPaid();
    EXPECT_EQ(e->payNow().first().amount, 600);
    // The projected balance takes the 600 paid now off the party's current balance.
    EXPECT_EQ(e->projectedBalance(), s.repo.party(s.customerId)->balance - 600);
    // At a rate of 300 the invoice is below the 400 already paid. The due amount stops at 0, and
    // nothing can be marked or taken.
    e->setLineRate(0, 300);
    EXPECT_EQ(e->due(), 0);
    EXPECT_FALSE(e->canMarkFullyPaid());
    EXPECT_TRUE(e->payNow().isEmpty());
}

TEST(DocEditorModel, ChangesMarkTheEditorAndSignalOnce)
{
    EditorShop s;
    // Spies on two signals: changed, for the document's figures, and dirtyChanged, for the unsaved
    // flag.
    auto e = s.open({.type = QStringLiteral("sale")});
    QSignalSpy changed(e.get(), &DocEditorScreenState::changed);
    QSignalSpy dirty(e.get(), &DocEditorScreenState::dirtyChanged);
    // Typing notes makes the editor dirty but does not emit changed.
    e->setText(DocEditorScreenState::TextField::notes, QStringLiteral("n"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(dirty.count(), 1);
    // Adding an item emits changed. dirtyChanged stays at 1 because the editor was already dirty.
    e->addItem(*s.repo.item(s.soapId));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dirty.count(), 1);
    // A payment reference emits no changed, while showing the shipping address does.
    e->setSplitReference(0, QStringLiteral("r"));
    EXPECT_EQ(changed.count(), 1);
    e->setShowShipping(true);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
