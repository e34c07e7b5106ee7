/*
 * Tests ItemForm, the model behind the item screen, without any widgets. ItemForm::open builds a
 * form from a business and a request that names a prefill, a source to duplicate or an id to edit.
 * Fields are then set as typed strings, and margin(), blockingError(), asksAboutMrp(), build() and
 * save() are checked against the repository and the database. Each test makes its own
 * fixtures::Shop, whose seeded rice, soap and service items serve as sources, kit parts and
 * conflicting codes. Every form opens at one fixed moment, so the date of the opening stock move
 * can be checked.
 */
#include "support/fixtures.h"
#include "support/testenv.h"

#include "core/i18n.h"
#include "features/items/item_form.h"
#include "features/items/item_queries.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

namespace {

using items::ItemForm;

// A fixed clock passed to every open(), so the opening move's date is known.
const QDateTime morning(QDate(2026, 12, 14), QTime(9, 30));

// A copy of the stored business with its GST type replaced; it is never saved back, so each form
// sees only the rule it is given.
Business business(fixtures::Shop& shop, const QString& gstType = QStringLiteral("regular"))
{
    Business b = *shop.repo.business(shop.bizId);
    b.gstType = gstType;
    return b;
}

// The tests rely on an empty request always giving a form, so the optional is dereferenced without
// a check.
ItemForm newForm(fixtures::Shop& shop, const Business& b)
{
    return *ItemForm::open(shop.repo, b, {}, morning);
}

int count(fixtures::Shop& shop, const QString& sql, const QVariantList& args = {})
{
    return shop.db->scalar(sql, args).toInt();
}

TEST(ItemFormMargin, FollowsPricesTaxChoicesAndSettings)
{
    fixtures::Shop shop;
    struct Case {
        const char* name;
        bool gst;
        QString sale;
        bool saleIncl;
        QString purchase;
        bool purchaseIncl;
        QString mrp;
        QString cess;
        bool hideProfit;
        std::optional<QString> text;
        // The color and direction defaults only matter for cases that expect no margin.
        QRgb color = 0;
        bool up = true;
    };
    // Worked example: 118 with 18% included is 100 before tax, less 80 is 20, which is 20.0% of
    // 100. An MRP of 120 gives (120 − 118) / 120 = 1.7% discount. With 4% cess, 122 / 1.22 = 100.
    // A purchase of 94.4 with tax is 94.4 / 1.18 = 80. Without GST, 118 − 80 = 38, which is 32.2%
    // of 118.
    const QList<Case> cases{
        {"tax taken out of the sale price", true, "118", true, "80", false, "", "", false,
         QStringLiteral("Margin ₹20.00 per PCS · 20.0%"), theme::fixed::green},
        {"with an MRP", true, "118", true, "80", false, "120", "", false,
         QStringLiteral("Margin ₹20.00 per PCS · 20.0% · Discount on MRP 1.7%"), theme::fixed::green},
        {"cess joins the rate", true, "122", true, "80", false, "", "4", false,
         QStringLiteral("Margin ₹20.00 per PCS · 20.0%"), theme::fixed::green},
        {"purchase with tax too", true, "118", true, "94.4", true, "", "", false,
         QStringLiteral("Margin ₹20.00 per PCS · 20.0%"), theme::fixed::green},
        {"thin margin", true, "100", false, "97", false, "", "", false,
         QStringLiteral("Margin ₹3.00 per PCS · 3.0%"), theme::fixed::amber},
        {"loss", true, "100", false, "110", false, "", "", false,
         QStringLiteral("Margin -₹10.00 per PCS · -10.0%"), theme::fixed::red, false},
        {"no GST: prices as typed", false, "118", true, "80", false, "", "", false,
         QStringLiteral("Margin ₹38.00 per PCS · 32.2%"), theme::fixed::green},
        {"profit hidden", true, "118", true, "80", false, "", "", true, std::nullopt},
        {"no purchase price", true, "118", true, "", false, "", "", false, std::nullopt},
        {"sale price 0", true, "0", true, "80", false, "", "", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemForm f = newForm(shop, business(shop, c.gst ? QStringLiteral("regular") : QStringLiteral("none")));
        // Every case uses 18%, so only the inclusive switches, the cess and the GST type change
        // the result.
        f.item.taxRate = 18;
        f.salePrice = c.sale;
        f.item.priceInclTax = c.saleIncl;
        f.purchasePrice = c.purchase;
        f.item.purchaseInclTax = c.purchaseIncl;
        f.mrp = c.mrp;
        f.cess = c.cess;
        const auto look = f.margin(c.hideProfit);
        // Whether a margin shows must match before its text is compared; hidden profit, no
        // purchase price or a zero sale price give none.
        ASSERT_EQ(look.has_value(), c.text.has_value());
        if (!look)
            continue;
        EXPECT_EQ(look->text, *c.text);
        EXPECT_EQ(look->color, c.color);
        EXPECT_EQ(look->up, c.up);
    }
}

TEST(ItemFormOpening, NewDuplicateAndEditStartFromTheirItems)
{
    fixtures::Shop shop;
    const Business gst = business(shop);
    ItemForm added = *ItemForm::open(shop.repo, gst, {.name = QStringLiteral("Tea"), .barcode = QStringLiteral("890123")},
                                     morning);
    EXPECT_EQ(added.mode, ItemForm::Mode::add);
    EXPECT_EQ(added.name, QStringLiteral("Tea"));
    EXPECT_EQ(added.barcode, QStringLiteral("890123"));
    // A new form takes the same code the queries suggest for this business.
    EXPECT_EQ(added.code, items::ItemQueries(shop.repo).suggestItemCode(shop.bizId));
    EXPECT_EQ(added.item.taxRate, 18);
    EXPECT_TRUE(added.item.priceInclTax);
    EXPECT_FALSE(added.item.purchaseInclTax);
    EXPECT_TRUE(added.item.trackStock);
    EXPECT_EQ(added.godownId, shop.repo.defaultGodownId(shop.bizId));
    EXPECT_FALSE(added.moreShown);
    // A business without GST starts new items at a 0% rate.
    EXPECT_EQ(newForm(shop, business(shop, QStringLiteral("none"))).item.taxRate, 0);

    Item source = *shop.repo.item(shop.riceId);
    source.code = QStringLiteral("RICE");
    source.barcode = QStringLiteral("2000000000017");
    source.brand = QStringLiteral("Daawat");
    source.category = QStringLiteral("Grains");
    source.imagePath = QStringLiteral("/pictures/rice.png");
    // One part, soap, at quantity 2; the duplicate below must decode it into parts and switch kit
    // on.
    source.components = items::encodeComponents({{shop.soapId, 2}});
    shop.repo.saveItem(source);

    const ItemForm copy = *ItemForm::open(shop.repo, gst, {.from = shop.riceId}, morning);
    EXPECT_EQ(copy.mode, ItemForm::Mode::duplicate);
    EXPECT_EQ(copy.name, QStringLiteral("Rice 5kg (copy)"));
    // A duplicate has no id, so saving it creates a new row; its barcode is blanked and it gets a
    // fresh code.
    EXPECT_TRUE(copy.item.id.isEmpty());
    EXPECT_TRUE(copy.barcode.isEmpty());
    EXPECT_NE(copy.code, QStringLiteral("RICE"));
    EXPECT_TRUE(copy.code.startsWith(QStringLiteral("ITM-")));
    EXPECT_EQ(copy.item.category, QStringLiteral("Grains"));
    EXPECT_EQ(copy.item.unit, QStringLiteral("BAG"));
    EXPECT_EQ(copy.salePrice, QStringLiteral("300"));
    EXPECT_EQ(copy.item.imagePath, QStringLiteral("/pictures/rice.png")) << "the copy shares the picture file";
    // Average cost is not carried into the copy.
    EXPECT_EQ(copy.item.avgCost, 0);
    ASSERT_EQ(copy.parts.size(), 1);
    EXPECT_EQ(copy.parts[0].item.id, shop.soapId);
    EXPECT_EQ(copy.parts[0].qty, QStringLiteral("2"));
    EXPECT_TRUE(copy.kit);

    const ItemForm edited = *ItemForm::open(shop.repo, gst, {.id = shop.riceId}, morning);
    EXPECT_TRUE(edited.editing());
    EXPECT_EQ(edited.code, QStringLiteral("RICE"));
    // Extra details open on their own when the item already has values there.
    EXPECT_TRUE(edited.moreShown) << "a brand and kit parts open the details";

    // An unknown source still gives a duplicate form, empty but with a suggested code.
    const ItemForm missingSource = *ItemForm::open(shop.repo, gst, {.from = QStringLiteral("gone")}, morning);
    EXPECT_EQ(missingSource.mode, ItemForm::Mode::duplicate);
    EXPECT_TRUE(missingSource.name.isEmpty());
    EXPECT_FALSE(missingSource.code.isEmpty());

    EXPECT_FALSE(ItemForm::open(shop.repo, gst, {.id = QStringLiteral("gone")}, morning).has_value())
        << "an edit of no item never becomes a new item";
    const QString other = shop.repo.createBusiness(Business{.name = QStringLiteral("Other shop")});
    const QString foreign = shop.repo.saveItem(Item{.businessId = other, .name = QStringLiteral("Theirs")});
    // An id from another business is refused like a missing one.
    EXPECT_FALSE(ItemForm::open(shop.repo, gst, {.id = foreign}, morning).has_value());
}

TEST(ItemFormSave, NewItemWritesItsRowBatchAndOneOpeningMove)
{
    fixtures::Shop shop;
    ItemForm f = newForm(shop, business(shop));
    // The name and batch number are trimmed on save.
    f.name = QStringLiteral("  Cough syrup ");
    f.salePrice = QStringLiteral("118");
    f.purchasePrice = QStringLiteral("100");
    f.item.purchaseInclTax = true;
    f.cess = QStringLiteral("0");
    f.openingStock = QStringLiteral("10");
    f.item.trackBatch = true;
    f.batchNo = QStringLiteral(" B1 ");
    f.expiry = QDate(2027, 6, 30);
    const QString id = f.save(shop.repo);

    const Item saved = *shop.repo.item(id);
    EXPECT_EQ(saved.name, QStringLiteral("Cough syrup"));
    // 100 / 1.18 = 84.745762…, stored rounded to four places as 84.7458.
    EXPECT_DOUBLE_EQ(saved.avgCost, 84.7458) << "100 with 18 % tax is 84.7458 without";
    EXPECT_EQ(saved.stock, 10);
    const Rows batches = shop.db->query(QStringLiteral("SELECT batch_no, expiry_date FROM batches WHERE item_id = ?"), {id});
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].value(u"batch_no").toString(), QStringLiteral("B1"));
    EXPECT_EQ(batches[0].value(u"expiry_date").toString(), QStringLiteral("2027-06-30"));
    const Rows moves = shop.db->query(QStringLiteral("SELECT kind, qty, date FROM stock_moves WHERE item_id = ?"), {id});
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].value(u"kind").toString(), QStringLiteral("opening"));
    EXPECT_EQ(moves[0].value(u"qty").toDouble(), 10);
    // The opening move is dated from the clock given to open().
    EXPECT_TRUE(moves[0].value(u"date").toString().startsWith(QStringLiteral("2026-12-14")));
}

TEST(ItemFormSave, OpeningStockOnlyForANewTrackedProduct)
{
    fixtures::Shop shop;
    const Business gst = business(shop);
    struct Case {
        const char* name;
        std::function<void(ItemForm&)> change;
    };
    const QList<Case> cases{
        {"tracking switched off after typing", [](ItemForm& f) { f.item.trackStock = false; }},
        {"a service", [](ItemForm& f) { f.setType(QStringLiteral("service")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemForm f = newForm(shop, gst);
        f.name = QStringLiteral("Thing");
        f.openingStock = QStringLiteral("10");
        f.item.trackBatch = true;
        f.batchNo = QStringLiteral("B9");
        c.change(f);
        // opening() gives what save would post, checked before the save.
        EXPECT_EQ(f.opening().openingStock, 0);
        const QString id = f.save(shop.repo);
        EXPECT_EQ(count(shop, QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE item_id = ?"), {id}), 0);
        EXPECT_EQ(count(shop, QStringLiteral("SELECT COUNT(*) FROM batches WHERE item_id = ?"), {id}), 0);
    }

    const double before = shop.repo.item(shop.soapId)->stock;
    ItemForm edit = *ItemForm::open(shop.repo, gst, {.id = shop.soapId}, morning);
    edit.openingStock = QStringLiteral("10");
    // Editing keeps the same id and leaves the stock untouched.
    EXPECT_EQ(edit.save(shop.repo), shop.soapId);
    EXPECT_EQ(shop.repo.item(shop.soapId)->stock, before) << "editing never posts opening stock";

    ItemForm service = newForm(shop, gst);
    service.name = QStringLiteral("Repair");
    service.item.trackBatch = true;
    service.item.trackSerial = true;
    // Making it a service clears stock, batch and serial tracking, even though they were switched
    // on first.
    service.setType(QStringLiteral("service"));
    const Item stored = *shop.repo.item(service.save(shop.repo));
    EXPECT_FALSE(stored.trackStock || stored.trackBatch || stored.trackSerial);
}

TEST(ItemFormSave, KitPartsAreStoredWithTheirQuantities)
{
    fixtures::Shop shop;
    const Business gst = business(shop);
    ItemForm kit = *ItemForm::open(shop.repo, gst, {.id = shop.riceId}, morning);
    // The item being edited cannot be its own part, and a second add of the same part is reported
    // as already present.
    EXPECT_EQ(kit.addPart(*shop.repo.item(shop.riceId)), ItemForm::PartResult::itself);
    EXPECT_EQ(kit.addPart(*shop.repo.item(shop.soapId)), ItemForm::PartResult::added);
    EXPECT_EQ(kit.addPart(*shop.repo.item(shop.soapId)), ItemForm::PartResult::already);
    EXPECT_EQ(kit.addPart(*shop.repo.item(shop.serviceId)), ItemForm::PartResult::added);
    ASSERT_EQ(kit.parts.size(), 2);
    kit.kit = true;
    kit.parts[0].qty = QStringLiteral("2");
    // A part at quantity 0 is dropped from the stored list.
    kit.parts[1].qty = QStringLiteral("0");
    kit.save(shop.repo);
    EXPECT_EQ(shop.repo.item(shop.riceId)->components,
              QStringLiteral("[{\"item_id\":\"%1\",\"qty\":2}]").arg(shop.soapId));

    kit.parts[0].qty = QStringLiteral("-1");
    // With kit on, a list that keeps no part is stored as an empty JSON array.
    EXPECT_EQ(kit.build().components, QStringLiteral("[]")) << "every part at 0 or less leaves an empty list";
    kit.kit = false;
    // With kit off, the components column becomes NULL, whatever parts remain.
    kit.save(shop.repo);
    EXPECT_EQ(shop.repo.item(shop.riceId)->components, std::nullopt);
    EXPECT_TRUE(shop.db->scalar(QStringLiteral("SELECT components IS NULL FROM items WHERE id = ?"), {shop.riceId}).toBool());
}

TEST(ItemFormSave, CodeAndBarcodeOfAnotherLiveItemStopTheSaveNamingIt)
{
    fixtures::Shop shop;
    const Business gst = business(shop);
    Item soap = *shop.repo.item(shop.soapId);
    soap.code = QStringLiteral("SOAP");
    soap.barcode = QStringLiteral("2000000000024");
    shop.repo.saveItem(soap);
    const items::ItemQueries q(shop.repo);

    ItemForm f = newForm(shop, gst);
    // The name is checked before any code or barcode.
    EXPECT_EQ(f.blockingError(q), QStringLiteral("Enter the item name"));
    f.name = QStringLiteral("Soap bar");
    // The code is trimmed before it is compared, so the padded value still clashes with SOAP.
    f.code = QStringLiteral(" SOAP ");
    EXPECT_EQ(f.blockingError(q), QStringLiteral("Another item already uses this item code: Soap"));
    f.code.clear();
    f.barcode = QStringLiteral("2000000000024");
    EXPECT_EQ(f.blockingError(q), QStringLiteral("Another item already uses this barcode: Soap"));
    f.barcode = QStringLiteral("  ");
    // A barcode of spaces counts as blank: there is no error, and build stores no code and no
    // barcode.
    EXPECT_EQ(f.blockingError(q), QString());
    const Item built = f.build();
    EXPECT_EQ(built.code, std::nullopt);
    EXPECT_EQ(built.barcode, std::nullopt);

    ItemForm own = *ItemForm::open(shop.repo, gst, {.id = shop.soapId}, morning);
    EXPECT_EQ(own.blockingError(q), QString()) << "an item's own code and barcode are not taken";
    shop.repo.deleteItem(shop.soapId);
    // Once soap is deleted, its code and barcode no longer block anyone.
    EXPECT_EQ(f.blockingError(q), QString());
    f.code = QStringLiteral("SOAP");
    EXPECT_EQ(f.blockingError(q), QString()) << "a deleted item holds no code";
}

TEST(ItemFormSave, BusinessRulesShapeTheStoredItem)
{
    fixtures::Shop shop;
    Item rice = *shop.repo.item(shop.riceId);
    rice.wholesalePrice = 280;
    rice.wholesaleMinQty = 10;
    rice.cessRate = 1;
    shop.repo.saveItem(rice);

    // The business has no GST and wholesale is off, so the typed wholesale values and the stored
    // tax and cess are both overridden.
    Business plain = business(shop, QStringLiteral("none"));
    plain.settings.insert(QStringLiteral("enable_wholesale"), false);
    ItemForm f = *ItemForm::open(shop.repo, plain, {.id = shop.riceId}, morning);
    f.wholesalePrice = QStringLiteral("1");
    f.wholesaleMinQty = QStringLiteral("1");
    f.item.altUnit = QStringLiteral("BOX");
    f.altFactor = QStringLiteral("0");
    const Item built = f.build();
    EXPECT_EQ(built.taxRate, 0);
    EXPECT_EQ(built.cessRate, 0);
    EXPECT_EQ(built.wholesalePrice, 280) << "wholesale switched off keeps the stored prices";
    EXPECT_EQ(built.wholesaleMinQty, 10);
    // A second unit with factor 0 is dropped, and the factor is stored as 0.
    EXPECT_EQ(built.altUnit, std::nullopt) << "a second unit needs a factor above 0";
    EXPECT_EQ(built.altFactor, 0);

    f.altFactor = QStringLiteral("12");
    EXPECT_EQ(f.build().altUnit, QStringLiteral("BOX"));
    EXPECT_EQ(f.build().altFactor, 12);
    // Removing the second unit also zeroes the factor.
    f.item.altUnit.reset();
    EXPECT_EQ(f.build().altFactor, 0) << "no second unit, no factor";
}

TEST(ItemFormSave, AsksOnlyAboutASalePriceAboveANonZeroMrp)
{
    fixtures::Shop shop;
    ItemForm f = newForm(shop, business(shop));
    const QList<std::tuple<const char*, const char*, bool>> cases{
        {"120", "100", true}, {"100", "100", false}, {"90", "100", false}, {"500", "", false}, {"500", "0", false}};
    for (const auto& [sale, mrp, asks] : cases) {
        f.salePrice = QString::fromLatin1(sale);
        f.mrp = QString::fromLatin1(mrp);
        EXPECT_EQ(f.asksAboutMrp(), asks) << sale << " " << mrp;
    }
}

TEST(ItemFormChoices, UnknownUnitsAndRatesAreOfferedFirstAndShowNoChoice)
{
    fixtures::Shop shop;
    ItemForm f = newForm(shop, business(shop));
    EXPECT_TRUE(f.unitKnown());
    // A new form's unit is in the standard list of 33, which leaves it out of the second-unit
    // choices.
    EXPECT_EQ(f.unitChoices().size(), 33);
    EXPECT_FALSE(f.altUnitChoices().contains(QStringLiteral("PCS")));
    f.item.unit = QStringLiteral("TRAY");
    EXPECT_FALSE(f.unitKnown());
    // A unit outside the list is put first so it can still be shown and kept.
    EXPECT_EQ(f.unitChoices().first(), QStringLiteral("TRAY"));
    f.item.taxRate = 2;
    EXPECT_FALSE(f.rateKnown());
    EXPECT_EQ(f.rateChoices().first(), 2);
    // A rate of 0 gets the exempt label, and fractional rates keep their decimals.
    EXPECT_EQ(ItemForm::rateText(0), QStringLiteral("0% (exempt / nil)"));
    EXPECT_EQ(ItemForm::rateText(0.25), QStringLiteral("0.25%"));
}

} // namespace
