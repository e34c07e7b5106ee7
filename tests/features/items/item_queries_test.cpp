/*
 * Tests the item query layer against a fixture shop with its own database and repository. The
 * tests cover suggesting the next item code, checking codes and barcodes for clashes, generating
 * EAN-13 barcodes, decoding component lists, valuing stock, and the bulk price, delete, activate
 * and category changes. Each test builds a fresh fixtures::Shop, so row counts, audit rows and the
 * shop.changes counter all start from the fixture's own seed. The bulk tests set shop.changes to
 * zero first, then check it and the audit_log rows to see how often an action notified and
 * audited.
 */
#include "support/fixtures.h"
#include "support/testenv.h"

#include "features/items/item_queries.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using items::ItemQueries;

QString addItem(fixtures::Shop& shop, const QString& name, const std::optional<QString>& code = {},
                const std::optional<QString>& barcode = {})
{
    // Returns the id that saveItem gives back for the new row, so callers can delete or edit that
    // exact item later.
    return shop.repo.saveItem(Item{.businessId = shop.bizId, .name = name, .code = code, .barcode = barcode});
}

int audits(fixtures::Shop& shop, const QString& action)
{
    // Counts only audit_log rows for item entities, so tests can compare a before/after difference
    // for one action such as edit or delete.
    return shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'item' AND action = ?"), {action})
        .toInt();
}

// The shop's three items plus nine more make 12 item rows; two of them are deleted.
TEST(ItemQueries, SuggestsTheNextFreeCodeCountingDeletedRows)
{
    // The fixture seeds three items, so after nine more the table has 12 rows and the suggestion
    // is ITM-0013.
    fixtures::Shop shop;
    QStringList ids;
    for (int i = 0; i < 9; ++i)
        ids << addItem(shop, QStringLiteral("Extra %1").arg(i));
    // Deleted rows still count toward the row total, so removing two of them leaves the suggestion
    // at ITM-0013, not ITM-0011.
    shop.repo.deleteItem(ids.at(0));
    shop.repo.deleteItem(ids.at(1));
    ItemQueries q(shop.repo);
    EXPECT_EQ(q.suggestItemCode(shop.bizId), QStringLiteral("ITM-0013"));

    const auto setCode = [&](const QString& id, const QString& code) {
        Item it = *shop.repo.item(id);
        it.code = code;
        shop.repo.saveItem(it);
    };
    // Gives ITM-0013 to a deleted item; the suggestion must ignore codes held by deleted rows.
    setCode(ids.at(0), QStringLiteral("ITM-0013"));
    EXPECT_EQ(q.suggestItemCode(shop.bizId), QStringLiteral("ITM-0013")) << "a deleted item holds no code";
    // Once a live item holds ITM-0013, the suggestion steps past it to ITM-0014, and then to
    // ITM-0015 when that code is taken too.
    setCode(ids.at(2), QStringLiteral("ITM-0013"));
    EXPECT_EQ(q.suggestItemCode(shop.bizId), QStringLiteral("ITM-0014"));
    setCode(ids.at(3), QStringLiteral("ITM-0014"));
    EXPECT_EQ(q.suggestItemCode(shop.bizId), QStringLiteral("ITM-0015"));
}

TEST(ItemQueries, CodeAndBarcodeChecksAreExactAndSkipTheItemItself)
{
    fixtures::Shop shop;
    const QString id = addItem(shop, QStringLiteral("Pen"), QStringLiteral("PEN-1"), QStringLiteral("2000000000008"));
    const QString gone = addItem(shop, QStringLiteral("Old"), QStringLiteral("OLD-1"));
    shop.repo.deleteItem(gone);
    ItemQueries q(shop.repo);
    // Surrounding blanks are trimmed before comparing, so " PEN-1 " matches the stored PEN-1.
    EXPECT_TRUE(q.codeTaken(shop.bizId, QStringLiteral(" PEN-1 ")));
    EXPECT_FALSE(q.codeTaken(shop.bizId, QStringLiteral("pen-1"))) << "letter case counts";
    // Passing the item's own id excludes it, so an item being edited does not clash with its own
    // code.
    EXPECT_FALSE(q.codeTaken(shop.bizId, QStringLiteral("PEN-1"), id));
    EXPECT_FALSE(q.codeTaken(shop.bizId, QStringLiteral("OLD-1"))) << "deleted items hold no code";
    // A blank-only code never counts as taken.
    EXPECT_FALSE(q.codeTaken(shop.bizId, QStringLiteral("  ")));
    EXPECT_TRUE(q.barcodeTaken(shop.bizId, QStringLiteral("2000000000008")));
    EXPECT_FALSE(q.barcodeTaken(shop.bizId, QStringLiteral("2000000000008"), id));
    // Clash checks are scoped to one business id, so the same code under another business is free.
    EXPECT_FALSE(q.codeTaken(QStringLiteral("another business"), QStringLiteral("PEN-1")));
}

TEST(ItemQueries, GeneratedBarcodesAreUniqueInStoreEan13Numbers)
{
    fixtures::Shop shop;
    ItemQueries q(shop.repo);
    QSet<QString> seen;
    // A thousand calls in a row must each give a 13-digit number that starts with 2, ends in a
    // valid check digit and differs from every earlier one; the set size proves uniqueness.
    for (int i = 0; i < 1000; ++i) {
        const QString code = q.generateBarcode(shop.bizId);
        ASSERT_EQ(code.size(), 13) << code.toStdString();
        ASSERT_TRUE(code.startsWith(u'2')) << code.toStdString();
        for (const QChar c : code)
            ASSERT_TRUE(c >= u'0' && c <= u'9') << code.toStdString();
        // Converts the last character to its digit value and compares it with the check digit
        // computed over the first twelve digits.
        ASSERT_EQ(code.back().unicode() - u'0', items::ean13CheckDigit(QStringView(code).left(12))) << code.toStdString();
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 1000);
    // Known EAN-13 numbers check out.
    EXPECT_EQ(items::ean13CheckDigit(u"890123456789"), 0);
    EXPECT_EQ(items::ean13CheckDigit(u"400638133393"), 1);
}

TEST(ItemQueries, DecodesComponentsAndReadsTheParts)
{
    // Each case pairs stored component text with the entries decoding must give; text that is
    // missing, blank, not an array or malformed gives an empty list.
    const std::vector<std::pair<std::optional<QString>, QList<items::ComponentEntry>>> cases = {
        {std::nullopt, {}},
        {QStringLiteral("  "), {}},
        {QStringLiteral("[]"), {}},
        {QStringLiteral("{\"item_id\":\"a\",\"qty\":1}"), {}},
        {QStringLiteral("[\"a\",\"b\"]"), {}},
        {QStringLiteral("[{\"item_id\":\"a\""), {}},
        {QStringLiteral("[{\"item_id\":\"a\",\"qty\":\"two\"}]"), {}},
        {QStringLiteral("[{\"item_id\":\"a\",\"qty\":2.0},{\"item_id\":7,\"qty\":1},{\"item_id\":\"b\"},"
                        "{\"item_id\":\"c\",\"qty\":null},3]"),
         {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 0}, {QStringLiteral("c"), 0}}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.value_or(QStringLiteral("(none)")).toStdString());
        const QList<items::ComponentEntry> got = items::decodeComponents(text);
        ASSERT_EQ(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].id, expected[i].id);
            EXPECT_EQ(got[i].qty, expected[i].qty);
        }
    }

    fixtures::Shop shop;
    // Sets the soap stock to 7 so the test can check that componentsOf returns the current
    // repository row, not just a name.
    shop.repo.adjustStock(shop.bizId, shop.soapId, std::nullopt, QDate::currentDate(), std::nullopt, 7, QStringLiteral("count"));
    // Deleting rice checks that parts pointing at deleted items are still resolved.
    shop.repo.deleteItem(shop.riceId);
    const Item kit{.businessId = shop.bizId, .name = QStringLiteral("Gift pack"),
                   .components = QStringLiteral("[{\"item_id\":\"%1\",\"qty\":2.0},{\"item_id\":\"missing\",\"qty\":1.0},"
                                                "{\"item_id\":\"%2\",\"qty\":0.5}]")
                                     .arg(shop.soapId, shop.riceId)};
    // The part with an unknown id is dropped, so three entries give two parts in their original
    // order.
    const QList<items::Component> parts = ItemQueries(shop.repo).componentsOf(kit);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].item.name, QStringLiteral("Soap"));
    EXPECT_EQ(parts[0].item.stock, 7);
    EXPECT_EQ(parts[0].qty, 2);
    EXPECT_EQ(parts[1].item.name, QStringLiteral("Rice 5kg")) << "a deleted part is still found";
    EXPECT_EQ(parts[1].qty, 0.5);
}

TEST(ItemQueries, StockValueCountsTrackedProductsInStockAtCost)
{
    // Only tracked products with stock above zero count. Each is valued at avgCost when that is
    // set and at purchasePrice otherwise: 10 × 4 = 40 plus 2.5 × 3 = 7.5.
    const QList<Item> list = {
        Item{.name = QStringLiteral("at average"), .purchasePrice = 9, .avgCost = 4, .stock = 10},
        Item{.name = QStringLiteral("at purchase"), .purchasePrice = 3, .stock = 2.5},
        Item{.name = QStringLiteral("service"), .type = QStringLiteral("service"), .purchasePrice = 100, .stock = 5},
        Item{.name = QStringLiteral("untracked"), .purchasePrice = 100, .trackStock = false, .stock = 5},
        Item{.name = QStringLiteral("none left"), .purchasePrice = 100, .stock = 0},
        Item{.name = QStringLiteral("below zero"), .purchasePrice = 100, .stock = -3},
    };
    EXPECT_DOUBLE_EQ(ItemQueries::stockValueOf(list), 40 + 7.5);
}

TEST(ItemQueries, BulkPriceUpdateRoundsNeverGoesBelowZeroAndAuditsOnce)
{
    struct Case {
        const char* name;
        double price;
        QString column;
        bool byPercent;
        double value;
        double expected;
        // A null summary means the update must change no price and write no audit row.
        const char* summary; // none: nothing changes
    };
    // Worked results: 5 less 10% gives 4.5; 5 less 10 would be -5 and is clamped to 0; 9.99 plus
    // 12.5% is 11.23875, which rounds to 11.24. Columns outside the allowed set, including one
    // carrying SQL text, leave all prices at 5.
    const std::vector<Case> cases = {
        {"minus 10 percent", 5, QStringLiteral("sale_price"), true, -10, 4.5, "Bulk price update on 2 items: sale_price -10%"},
        {"minus 10 rupees", 5, QStringLiteral("sale_price"), false, -10, 0, "Bulk price update on 2 items: sale_price -10 \u20B9"},
        {"plus 12.5 percent of mrp", 9.99, QStringLiteral("mrp"), true, 12.5, 11.24, "Bulk price update on 2 items: mrp +12.5%"},
        {"plus 0 rupees", 5, QStringLiteral("purchase_price"), false, 0, 5, "Bulk price update on 2 items: purchase_price +0 \u20B9"},
        {"a column outside the list", 5, QStringLiteral("tax_rate"), true, 50, 5, nullptr},
        {"a column with SQL in it", 5, QStringLiteral("sale_price = 0, name"), false, 1, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::Shop shop;
        const QStringList ids{shop.riceId, shop.soapId};
        for (const QString& id : ids) {
            Item it = *shop.repo.item(id);
            // Sets all three price columns to the same starting value, so whichever column the
            // case names starts from c.price.
            it.salePrice = it.purchasePrice = it.mrp = c.price;
            shop.repo.saveItem(it);
        }
        // Resets the fixture's change counter after the setup saves, so only the bulk update's
        // notifications are counted.
        shop.changes = 0;
        const int editsBefore = audits(shop, QStringLiteral("edit"));
        ItemQueries(shop.repo).bulkPriceUpdate(shop.bizId, ids, c.column, c.byPercent, c.value);
        for (const QString& id : ids) {
            const Item it = *shop.repo.item(id);
            const double changed = c.column == u"mrp" ? it.mrp : c.column == u"purchase_price" ? it.purchasePrice : it.salePrice;
            EXPECT_DOUBLE_EQ(changed, c.expected);
            // Checks that the names are unchanged, which catches a column string that smuggles
            // extra SQL into the update.
            EXPECT_EQ(shop.repo.item(id)->name, id == shop.riceId ? QStringLiteral("Rice 5kg") : QStringLiteral("Soap"));
        }
        EXPECT_EQ(shop.changes, c.summary ? 1 : 0);
        EXPECT_EQ(audits(shop, QStringLiteral("edit")) - editsBefore, c.summary ? 1 : 0);
        if (c.summary) {
            // The single audit row for the batch is the newest edit row and is tied to the first
            // id in the list, riceId.
            const auto row = shop.db->one(QStringLiteral("SELECT entity_id, summary FROM audit_log WHERE action = 'edit' "
                                                         "ORDER BY rowid DESC LIMIT 1"));
            EXPECT_EQ(row->value(u"entity_id").toString(), shop.riceId);
            EXPECT_EQ(row->value(u"summary").toString(), QString::fromUtf8(c.summary));
        }
    }
    fixtures::Shop shop;
    // An empty id list must return without notifying.
    ItemQueries(shop.repo).bulkPriceUpdate(shop.bizId, {}, QStringLiteral("sale_price"), true, 10);
    EXPECT_EQ(shop.changes, 0) << "an empty list changes nothing";
}

TEST(ItemQueries, AFailedBulkChangeLeavesEveryItemAsItWas)
{
    fixtures::Shop shop;
    // A trigger aborts the update for Soap only. Rice comes first in the list, so its earlier
    // update must be rolled back for the whole batch to stay unchanged.
    shop.db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF sale_price ON items WHEN NEW.name = 'Soap' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    shop.changes = 0;
    const int editsBefore = audits(shop, QStringLiteral("edit"));
    EXPECT_ANY_THROW(ItemQueries(shop.repo).bulkPriceUpdate(shop.bizId, {shop.riceId, shop.soapId},
                                                            QStringLiteral("sale_price"), true, 10));
    // Rice keeps its seeded sale price of 300, and no audit row or notification survives the
    // failed batch.
    EXPECT_EQ(shop.repo.item(shop.riceId)->salePrice, 300);
    EXPECT_EQ(audits(shop, QStringLiteral("edit")), editsBefore);
    EXPECT_EQ(shop.changes, 0);
}

TEST(ItemQueries, BulkDeleteActivateAndCategoryNotifyOncePerAction)
{
    fixtures::Shop shop;
    ItemQueries q(shop.repo);
    const int deletesBefore = audits(shop, QStringLiteral("delete"));
    // An unknown id is skipped: two real deletes give two delete audit rows but only one change
    // notification for the whole call.
    q.deleteItems({shop.riceId, shop.soapId, QStringLiteral("no such item")});
    EXPECT_EQ(shop.changes, 1);
    EXPECT_EQ(audits(shop, QStringLiteral("delete")) - deletesBefore, 2);
    // Deleting marks the row rather than removing it, so item() still finds it while the list of
    // items, inactive included, shrinks to the one left.
    EXPECT_TRUE(shop.repo.item(shop.riceId).has_value()) << "the row stays for past bills and the recycle bin";
    EXPECT_EQ(shop.repo.items(shop.bizId, ItemQuery{.includeInactive = true}).size(), 1);

    const int editsBefore = audits(shop, QStringLiteral("edit"));
    q.setItemsActive({shop.serviceId}, false);
    EXPECT_FALSE(shop.repo.item(shop.serviceId)->isActive);
    q.setItemsCategory({shop.serviceId}, QStringLiteral("Labour"));
    EXPECT_EQ(shop.repo.item(shop.serviceId)->category, QStringLiteral("Labour"));
    // Setting a category name on items does not add it to the item_categories table.
    EXPECT_EQ(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM item_categories WHERE name = 'Labour'")).toInt(), 0);
    q.setItemsCategory({shop.serviceId}, std::nullopt);
    EXPECT_EQ(shop.repo.item(shop.serviceId)->category, std::nullopt);
    q.setItemsActive({shop.serviceId}, true);
    EXPECT_TRUE(shop.repo.item(shop.serviceId)->isActive);
    // One notification each for the delete, two activate calls and two category calls makes 5, and
    // none of these calls adds an edit audit row.
    EXPECT_EQ(shop.changes, 5);
    EXPECT_EQ(audits(shop, QStringLiteral("edit")), editsBefore);
}

} // namespace
