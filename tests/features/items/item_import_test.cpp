/*
 * Tests item import and export logic without the window. It covers guessing columns from headings,
 * reading number, GST and unit cells, splitting a read table into headings and data rows, writing
 * rows through the repository, and building export headers, rows and the title. importItems takes
 * the repository, the business, the rows and a ColumnMatch of map and update flag, plus optional
 * later arguments among them the opening-stock date and each row's line in the file. Tests that
 * write use ImportShop and check the outcome through repository reads, SQL counts on items,
 * stock_moves, audit_log and item_categories, and the exact summary and left-out strings.
 */
#include "support/fixtures.h"
#include "support/testenv.h"

#include "core/i18n.h"
#include "features/items/item_import.h"

#include <gtest/gtest.h>

namespace {

using files::ColumnMap;

// Builds a ColumnMap from literal field-key and column pairs, turning each Latin-1 key into a
// QString.
ColumnMap columns(std::initializer_list<std::pair<const char*, int>> taken)
{
    ColumnMap out;
    for (const auto& [key, column] : taken)
        out.insert(QString::fromLatin1(key), column);
    return out;
}

TEST(ItemImport, GuessesColumnsFromHeadings)
{
    struct Case {
        const char* name;
        QStringList headers;
        ColumnMap expected;
    };
    // Matches ignore case and surrounding spaces ("  NAME " is column 0). A heading can also match
    // through an alias it contains: "Item Code" holds "item", so it becomes the name, and "Low
    // stock alert" holds "stock", so it becomes the opening stock. "Spare" and "mrp incl" match no
    // field at all.
    const std::vector<Case> cases = {
        {"headings as shops write them",
         {"Item Name", "SKU", "HSN", "Selling Price", "MRP", "GST %", "Opening Stock"},
         columns({{"name", 0}, {"code", 1}, {"hsn", 2}, {"sale", 3}, {"mrp", 4}, {"gst", 5}, {"opening", 6}})},
        {"each by an equal alias",
         {"Item", "Product Code", "Selling Price", "Cost", "GST Rate", "Qty", "Reorder level"},
         columns({{"name", 0}, {"code", 1}, {"sale", 2}, {"purchase", 3}, {"gst", 4}, {"opening", 5}, {"low", 6}})},
        {"Item Code alone goes to the name, through the contained alias item", {"Item Code", "Rate"},
         columns({{"name", 0}, {"sale", 1}})},
        {"Low stock alert goes to the opening stock, through the contained alias stock", {"Name", "Low stock alert"},
         columns({{"name", 0}, {"opening", 1}})},
        {"short aliases match whole headings only", {"  NAME ", "Tax Code", "Spare", "mrp incl"},
         columns({{"name", 0}, {"code", 1}})},
        {"nothing known", {"Foo", "", "Bar"}, {}},
        {"the sample's own labels", items::sampleHeaders(),
         columns({{"name", 0}, {"code", 1}, {"barcode", 2}, {"hsn", 3}, {"category", 4}, {"unit", 5}, {"sale", 6},
                  {"purchase", 7}, {"mrp", 8}, {"gst", 9}, {"opening", 10}, {"low", 11}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(items::guessItemColumns(c.headers), c.expected);
    }
}

TEST(ItemImport, ReadsNumbersAndUnitsAsPeopleWriteThem)
{
    // Currency signs and words, thousands commas, a "/-" suffix, a percent sign, spaces, a minus
    // and an exponent are all accepted.
    const std::vector<std::pair<const char*, std::optional<double>>> numbers = {
        {"\u20B9 1,250.50", 1250.5}, {"1,250.50/-", 1250.5}, {"Rs. 99", 99}, {"18%", 18}, {" 0.18 ", 0.18},
        {"-4", -4}, {"1e3", 1000},
    };
    for (const auto& [cell, expected] : numbers) {
        SCOPED_TRACE(cell);
        bool unreadable = false;
        EXPECT_EQ(items::numCell(QString::fromUtf8(cell), unreadable), expected);
        EXPECT_FALSE(unreadable);
    }
    // Each of these cells gives no value and raises the unreadable flag.
    for (const char* cell : {"abc", "12 kg", "1.2.3", "\u20B9", "1e300", "5 - 2"}) {
        SCOPED_TRACE(cell);
        bool unreadable = false;
        EXPECT_EQ(items::numCell(QString::fromUtf8(cell), unreadable), std::nullopt);
        EXPECT_TRUE(unreadable);
    }
    bool unreadable = false;
    // A blank cell gives no value but leaves the flag down, so callers can tell an empty cell from
    // a bad one.
    EXPECT_EQ(items::numCell(u"  ", unreadable), std::nullopt);
    EXPECT_FALSE(unreadable) << "an empty cell is no error";

    // Units are trimmed and matched ignoring case. An empty cell becomes "PCS", and a word with no
    // known match, such as "strip" or "bundle", is kept in capitals.
    const std::vector<std::pair<const char*, const char*>> units = {
        {"kg", "KGS"}, {"Pieces", "PCS"}, {"strip", "STRIP"}, {"bundle", "BUNDLE"}, {"", "PCS"}, {" ltr ", "LTR"},
        {"Litre", "LTR"}, {"pkt", "PAC"}, {"m", "MTR"}, {"Box", "BOX"},
    };
    for (const auto& [cell, unit] : units)
        EXPECT_EQ(items::normUnit(QString::fromUtf8(cell)), QString::fromLatin1(unit)) << cell;
}

TEST(ItemImport, SplitsTheFileIntoHeadingsAndRows)
{
    // A headings row alone, or one followed only by blank rows, gives no table.
    EXPECT_FALSE(items::itemImportTable({{"Name", "Rate"}}));
    EXPECT_FALSE(items::itemImportTable({{"Name", "Rate"}, {" ", ""}, {}}));
    // A title above the headings, as in our own workbooks, is passed over; blank rows anywhere go.
    const auto table = items::itemImportTable(
        {{"Items import sample"}, {""}, {" Name ", "Item code", "Sale price"}, {"Salt", "S1", "28"}, {"", " "}, {"Rice"}});
    ASSERT_TRUE(table);
    // The title and the blank row above the headings are passed over, headings are trimmed, the
    // blank row among the data is dropped, and the short "Rice" row is kept as it is.
    EXPECT_EQ(table->headers, QStringList({"Name", "Item code", "Sale price"}));
    EXPECT_EQ(table->rows, (files::Table{{"Salt", "S1", "28"}, {"Rice"}}));
}

// Every column of the import, in field order.
const ColumnMap allFields = columns({{"name", 0}, {"code", 1}, {"barcode", 2}, {"hsn", 3}, {"category", 4}, {"unit", 5},
                                     {"sale", 6}, {"purchase", 7}, {"mrp", 8}, {"gst", 9}, {"opening", 10}, {"low", 11}});

struct ImportShop : fixtures::Shop {
    // Adds a "Grocery" category and then resets the fixture's changes counter, so later checks
    // count only what the test's own calls cause.
    ImportShop()
    {
        repo.addCategory(bizId, QStringLiteral("Grocery"));
        changes = 0;
    }
    [[nodiscard]] Item byName(const QString& name)
    {
        for (const Item& it : repo.items(bizId, ItemQuery{.includeInactive = true}))
            if (it.name == name)
                return it;
        ADD_FAILURE() << "no item " << name.toStdString();
        return {};
    }
    [[nodiscard]] int count(const QString& sql) { return db->scalar(sql).toInt(); }
    [[nodiscard]] int itemCount() { return count(QStringLiteral("SELECT COUNT(*) FROM items")); }
    [[nodiscard]] int moveCount() { return count(QStringLiteral("SELECT COUNT(*) FROM stock_moves")); }
    [[nodiscard]] int auditCount() { return count(QStringLiteral("SELECT COUNT(*) FROM audit_log")); }
};

// The shop holds Rice 5kg (BAG, sale 300, 5 %), Soap (sale 40, 18 %) and the service Delivery.
TEST(ItemImport, WritesNewAndExistingItemsInOneTransaction)
{
    ImportShop shop;
    // Gives the soap the code "SP-1" so the row coded "sp-1" finds it by code despite the case,
    // then resets changes again.
    Item soap = *shop.repo.item(shop.soapId);
    soap.code = QStringLiteral("SP-1");
    shop.repo.saveItem(soap);
    shop.changes = 0;
    const files::Table rows = {
        //  name           code      barcode            hsn       category   unit      sale          purchase mrp  gst     opening low
        {"Salt 1 kg", "ITM-0001", "8901234567890.0", "2501.0", "Grocery", "kg", "\u20B9 1,250.50", "24", "28", "18%", "50", "20"},
        {"Sugar", "", "1701.00", "1701", "grocery", "bundle", "45", "", "", "18", "", ""},
        {"Tea", "", "", "", "", "", "", "90", "", "0.18", "-5", ""},
        {"  ", "Z", "", "", "", "", "", "", "", "", "", ""},               // no name
        {"SALT 1 KG", "", "", "", "", "", "30", "", "", "", "99", ""},     // the new salt again: an update
        {"Soap bar", "sp-1", "", "", "", "Pieces", "", "", "", "1", "7", ""}, // soap by code, renamed
        {"Rice 5kg", "", "", "", "", "", "310", "abc", "", "", "", "x"},  // by name; unit and others kept
        {"Short"},                                                         // a row without the later cells
    };
    const int movesBefore = shop.moveCount();
    // With update on, rows that match an existing item by code or name update it. Matching also
    // sees items added earlier in the same call.
    const items::ImportCounts counts = items::importItems(shop.repo, *shop.repo.business(shop.bizId), rows,
                                                          {allFields, true}, QDate(2024, 4, 1));
    // Added: Salt 1 kg, Sugar, Tea and Short. Updated: the second salt row, the soap and the rice.
    // The blank-named fifth row is Row 5, the data starting at row 2 below the heading.
    EXPECT_EQ(counts.added, 4);
    EXPECT_EQ(counts.updated, 3);
    EXPECT_EQ(counts.skipped, 0);
    EXPECT_EQ(counts.noName, 1);
    EXPECT_EQ(counts.leftOut, QList<items::LeftOutRow>({{.row = 5, .name = QString(), .reason = QStringLiteral("No name")}}));
    // Only the rice row holds cells that cannot be read ("abc" purchase, "x" low), so it counts as
    // one row. unreadFields lists the fields in field order.
    EXPECT_EQ(counts.numberErrors, 1);
    EXPECT_EQ(counts.unreadFields, QStringList({"purchase", "low"}));
    // The whole import, with its seven writes, raises the counter just once.
    EXPECT_EQ(shop.changes, 1);
    EXPECT_EQ(items::importSummary(counts),
              QStringLiteral("Imported: 4 new, 3 updated · 1 rows not imported · 1 rows with numbers that could "
                             "not be read (Purchase price, Low stock alert): left as they were"));

    // The first salt row's item is renamed to "SALT 1 KG" by the second row, which matched it by
    // name ignoring case. The second row's 30 replaces 1250.5, and cells it leaves blank keep the
    // first row's values. "2501.0" loses its trailing ".0", and the ".0" of the barcode goes too.
    const Item salt = shop.byName(QStringLiteral("SALT 1 KG"));
    EXPECT_EQ(salt.code, QStringLiteral("ITM-0001"));
    EXPECT_EQ(salt.barcode, QStringLiteral("8901234567890"));
    EXPECT_EQ(salt.hsn, QStringLiteral("2501"));
    EXPECT_EQ(salt.unit, QStringLiteral("KGS"));
    EXPECT_EQ(salt.salePrice, 30);
    EXPECT_EQ(salt.purchasePrice, 24);
    EXPECT_EQ(salt.taxRate, 18);
    EXPECT_EQ(salt.lowStock, 20);
    EXPECT_EQ(salt.stock, 50) << "the second row updates without opening stock";
    EXPECT_TRUE(salt.priceInclTax);
    EXPECT_FALSE(salt.purchaseInclTax);
    // The single opening move carries the stock of 50 from the first row, dated by the date passed
    // to importItems.
    const auto opening = shop.db->query(QStringLiteral("SELECT kind, qty, date FROM stock_moves WHERE item_id = ?"), {salt.id});
    ASSERT_EQ(opening.size(), 1);
    EXPECT_EQ(opening[0].value(u"kind").toString(), QStringLiteral("opening"));
    EXPECT_EQ(opening[0].value(u"qty").toDouble(), 50);
    EXPECT_EQ(opening[0].value(u"date").toString(), QStringLiteral("2024-04-01"));

    const Item sugar = shop.byName(QStringLiteral("Sugar"));
    EXPECT_EQ(sugar.unit, QStringLiteral("BUNDLE"));
    EXPECT_EQ(sugar.barcode, QStringLiteral("1701.00")) << "only one trailing .0 goes";
    EXPECT_EQ(sugar.hsn, QStringLiteral("1701"));
    EXPECT_EQ(sugar.category, QStringLiteral("grocery"));
    EXPECT_EQ(sugar.code, std::nullopt);
    // Categories match by exact case, so "grocery" is created beside the existing "Grocery".
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM item_categories WHERE name = 'grocery'")), 1);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM item_categories WHERE name = 'Grocery'")), 1);

    const Item tea = shop.byName(QStringLiteral("Tea"));
    EXPECT_EQ(tea.salePrice, 0) << "no price given";
    // "0.18" is read as a fraction and stored as 18 %. The negative opening of -5 is kept as
    // stock, and the blank unit gives "PCS".
    EXPECT_EQ(tea.taxRate, 18);
    EXPECT_EQ(tea.lowStock, 0);
    EXPECT_EQ(tea.stock, -5);
    EXPECT_EQ(tea.unit, QStringLiteral("PCS"));

    const Item bar = *shop.repo.item(shop.soapId);
    EXPECT_EQ(bar.name, QStringLiteral("Soap bar"));
    EXPECT_EQ(bar.code, QStringLiteral("sp-1"));
    EXPECT_EQ(bar.unit, QStringLiteral("PCS"));
    EXPECT_EQ(bar.taxRate, 1) << "1 is a percent, not a fraction";
    EXPECT_EQ(bar.salePrice, 40);
    EXPECT_EQ(bar.stock, 0) << "the opening column never touches an existing item's stock";

    const Item rice = *shop.repo.item(shop.riceId);
    EXPECT_EQ(rice.salePrice, 310);
    EXPECT_EQ(rice.unit, QStringLiteral("BAG"));
    EXPECT_EQ(rice.taxRate, 5);
    EXPECT_EQ(rice.purchasePrice, 250) << "a price that is no number leaves the stored one";
    // The unreadable "x" low-stock cell leaves the stored 0.
    EXPECT_EQ(rice.lowStock, 0);

    EXPECT_EQ(shop.byName(QStringLiteral("Short")).unit, QStringLiteral("PCS"));
    // Only new items with an opening cell write a move: the salt and the tea. Sugar and Short have
    // none, and updates never write one.
    EXPECT_EQ(shop.moveCount() - movesBefore, 2) << "salt 50 and tea -5";
}

TEST(ItemImport, SkipsExistingItemsWhenNotUpdating)
{
    ImportShop shop;
    const files::Table rows = {{"Soap", "", "99"}, {"New one", "", "5"}, {"new ONE", "", "6"}};
    // With update off, "Soap" already exists and "new ONE" matches "New one" added two rows
    // earlier, so both are skipped and neither changes.
    const items::ImportCounts counts = items::importItems(shop.repo, *shop.repo.business(shop.bizId), rows,
                                                          {columns({{"name", 0}, {"code", 1}, {"sale", 2}}), false});
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.updated, 0);
    EXPECT_EQ(counts.skipped, 2);
    EXPECT_EQ(counts.notImported(), 0);
    EXPECT_EQ(shop.repo.item(shop.soapId)->salePrice, 40);
    EXPECT_EQ(shop.byName(QStringLiteral("New one")).salePrice, 5);
    EXPECT_EQ(items::importSummary(counts), QStringLiteral("Imported: 1 new, 0 updated, 2 skipped (already exist)"));
}

TEST(ItemImport, AFailureWhileWritingLeavesNothingBehind)
{
    ImportShop shop;
    // The trigger aborts the insert of the third row, after a new item, a new category and a
    // change to the soap have already been written in the same call.
    shop.db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON items WHEN NEW.name = 'Boom' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    shop.changes = 0;
    const int items = shop.itemCount();
    const int moves = shop.moveCount();
    const int auditLines = shop.auditCount();
    const int categories = shop.count(QStringLiteral("SELECT COUNT(*) FROM item_categories"));
    const files::Table rows = {{"First", "Snacks", "10"}, {"Soap", "Snacks", "3"}, {"Boom", "", "1"}};
    // importItems lets the failure throw. Every earlier write of the call is undone, and no change
    // is signalled.
    EXPECT_ANY_THROW(items::importItems(shop.repo, *shop.repo.business(shop.bizId), rows,
                                        {columns({{"name", 0}, {"category", 1}, {"opening", 2}}), true}));
    EXPECT_EQ(shop.itemCount(), items);
    EXPECT_EQ(shop.moveCount(), moves);
    EXPECT_EQ(shop.auditCount(), auditLines);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM item_categories")), categories);
    EXPECT_EQ(shop.repo.item(shop.soapId)->category, std::nullopt);
    EXPECT_EQ(shop.changes, 0);
}

TEST(ItemImport, RowsTheRepositoryRefusesAreLeftOutAndTheGoodOnesImport)
{
    ImportShop shop;
    files::Table rows;
    // Adds 50 good rows and puts a bad one after items 10, 20, 30 and 40. With the heading as row
    // 1, these land on rows 12, 23, 34 and 45.
    for (int i = 1; i <= 50; ++i) {
        rows.appendRow({QStringLiteral("Item %1").arg(i), QStringLiteral("Snacks"), QStringLiteral("10"), QStringLiteral("18"),
                        QStringLiteral("5")});
        if (i == 10)
            rows.appendRow({"Bad GST", "Refused only", "10", "-18", "5"});
        if (i == 20)
            rows.appendRow({QString(300, u'n'), "Snacks", "10", "18", "5"});
        if (i == 30)
            rows.appendRow({"Negative price", "Snacks", "-5", "18", "5"});
        if (i == 40)
            rows.appendRow({"Soap", "Snacks", "10", "1800", ""});   // an update the repository refuses too
    }
    const int items = shop.itemCount();
    const int moves = shop.moveCount();
    const items::ImportCounts counts = items::importItems(
        shop.repo, *shop.repo.business(shop.bizId), rows,
        {columns({{"name", 0}, {"category", 1}, {"sale", 2}, {"gst", 3}, {"opening", 4}}), true});

    EXPECT_EQ(counts.added, 50);
    EXPECT_EQ(counts.updated, 0);
    EXPECT_EQ(counts.refused, 4);
    EXPECT_EQ(items::importSummary(counts), QStringLiteral("Imported: 50 new, 0 updated · 4 rows not imported"));
    // Under a header row the 51st line of the file is row 52, wherever the refused rows stand.
    const QStringList lines = items::leftOutLines(counts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0), QStringLiteral("Row 12 · Bad GST: -18% is not a GST rate"));
    EXPECT_EQ(lines.at(2), QStringLiteral("Row 34 · Negative price: Sale price cannot be negative"));
    EXPECT_EQ(lines.at(3).left(14), QStringLiteral("Row 45 · Soap:"));
    EXPECT_EQ(shop.itemCount() - items, 50);
    EXPECT_EQ(shop.moveCount() - moves, 50) << "the refused rows leave no opening stock";
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM items WHERE sale_price < 0 OR tax_rate < 0 OR tax_rate > 100")), 0);
    // The category named only by the refused row is never created.
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM item_categories WHERE name = 'Refused only'")), 0);
    EXPECT_EQ(shop.repo.item(shop.soapId)->taxRate, 18) << "the refused update leaves the item as it was";

    // A long name is quoted short, with why.
    files::Table longFirst = {{QString(300, u'n'), "", "10", "18", "1"}};
    const items::ImportCounts longCounts = items::importItems(
        shop.repo, *shop.repo.business(shop.bizId), longFirst,
        {columns({{"name", 0}, {"category", 1}, {"sale", 2}, {"gst", 3}, {"opening", 4}}), true});
    // The name is cut to its first 40 characters and an ellipsis, and the reason gives the
    // 200-character limit.
    EXPECT_EQ(items::leftOutLines(longCounts),
              QStringList(QStringLiteral("Row 2 · ") + QString(40, u'n') + QChar(0x2026)
                          + QStringLiteral(": Name is too long (at most 200 characters)")));
}

// A rate that is none of the GST rates is a row error; a number that cannot be read leaves a new item
// out (it would be stored at a made-up 0) and an existing item's value as it was; the summary tells
// the two apart, and a Hindi screen reads the refusal in Hindi.
TEST(ItemImport, AnUnknownRateOrAnUnreadNumberOnANewItemIsARowError)
{
    ImportShop shop;
    const items::ColumnMatch match{columns({{"name", 0}, {"sale", 1}, {"gst", 2}}), true};
    // Namkeen's 7 is no GST rate, and Biscuit is a new item with an unreadable price; both are
    // left out. The soap's unreadable price only keeps 40 and counts as one number error. "0.05"
    // reads as 5 %, "3%" as 3, and "0.25" stays 0.25 because it is itself a rate.
    const files::Table rows = {
        {"Namkeen", "10", "7"},       // a new item at GST 7 %
        {"Biscuit", "abc", "18"},     // a new item whose price cannot be read
        {"Soap", "abc", "18"},        // the existing soap: its price stays 40
        {"Chips", "20", "0.05"},      // 5 % written as a fraction
        {"Gold coin", "5000", "3%"},
        {"Diamond", "90000", "0.25"}, // itself a GST rate, not a fraction
    };
    const int items = shop.itemCount();
    const int auditLines = shop.auditCount();
    const items::ImportCounts counts = items::importItems(shop.repo, *shop.repo.business(shop.bizId), rows, match);

    EXPECT_EQ(counts.added, 3);
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.refused, 2);
    EXPECT_EQ(counts.numberErrors, 1);
    EXPECT_EQ(items::importSummary(counts),
              QStringLiteral("Imported: 3 new, 1 updated · 2 rows not imported · 1 rows "
                             "with numbers that could not be read (Sale price): left as they were"));
    EXPECT_EQ(items::leftOutLines(counts), QStringList({QStringLiteral("Row 2 · Namkeen: 7% is not a GST rate"),
                                                        QStringLiteral("Row 3 · Biscuit: Sale price is not a number")}));
    EXPECT_EQ(shop.itemCount() - items, 3);
    // Each added or updated item writes one audit line.
    EXPECT_EQ(shop.auditCount() - auditLines, 4) << "three items added and the soap updated";
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM items WHERE name IN ('Namkeen', 'Biscuit')")), 0);
    const Item soap = *shop.repo.item(shop.soapId);
    EXPECT_EQ(soap.salePrice, 40);
    EXPECT_EQ(soap.taxRate, 18);
    EXPECT_EQ(shop.byName(QStringLiteral("Chips")).taxRate, 5);
    EXPECT_EQ(shop.byName(QStringLiteral("Gold coin")).taxRate, 3);
    EXPECT_EQ(shop.byName(QStringLiteral("Diamond")).taxRate, 0.25);

    // On a Hindi screen the row's refusal reads in Hindi, field name and all.
    i18n::setCurrentLang(QStringLiteral("hi"));
    const items::ImportCounts hindi = items::importItems(shop.repo, *shop.repo.business(shop.bizId),
                                                         {{"Biscuit", "abc", "18"}, {"Namkeen", "10", "7"}}, match);
    const items::ImportCounts rate = items::importItems(shop.repo, *shop.repo.business(shop.bizId),
                                                        {{"Namkeen", "10", "7"}}, match);
    const QStringList hindiLines = items::leftOutLines(hindi);
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_EQ(hindiLines.value(0), QStringLiteral("पंक्ति 2 · Biscuit: बिक्री दाम संख्या नहीं है"));
    EXPECT_EQ(hindi.refused, 2);
    EXPECT_EQ(hindi.leftOut.at(0).name, QStringLiteral("Biscuit"));
    EXPECT_EQ(hindi.leftOut.at(0).reason, QStringLiteral("बिक्री दाम संख्या नहीं है"));
    EXPECT_EQ(rate.leftOut.at(0).reason, QStringLiteral("7% कोई जीएसटी दर नहीं है"));
}

// Lists write the GST of exempt and nil-rated goods as a word (or N/A): those words are 0 %, any other text is
// still no rate.
TEST(ItemImport, ExemptAndNilRatedGoodsImportAtZeroPercent)
{
    ImportShop shop;
    const items::ColumnMatch match{columns({{"name", 0}, {"sale", 1}, {"gst", 2}}), true};
    const files::Table rows = {
        {"Toor dal loose", "140", "Nil"},
        {"Fresh milk 500ml", "28", "Exempt"},
        {"Eggs (tray)", "180", "NIL RATED"},
        {"Onion", "40", "-"},
        {"Curd 400g", "35", "Nil-rated"},
        {"Bread", "40", " N/A "},
        {"Jowar", "60", "na"},
        {"Sugar 1kg", "46", "5%"},
    };
    // Every word for exempt or nil-rated goods gives 0 %, so all eight rows import with nothing
    // left out.
    const items::ImportCounts counts = items::importItems(shop.repo, *shop.repo.business(shop.bizId), rows, match);
    EXPECT_EQ(counts.added, 8);
    EXPECT_EQ(counts.notImported(), 0);
    EXPECT_EQ(items::importSummary(counts), QStringLiteral("Imported: 8 new, 0 updated"));
    for (const char* name : {"Toor dal loose", "Fresh milk 500ml", "Eggs (tray)", "Onion", "Curd 400g", "Bread", "Jowar"})
        EXPECT_EQ(shop.byName(QString::fromUtf8(name)).taxRate, 0) << name;
    EXPECT_EQ(shop.byName(QStringLiteral("Sugar 1kg")).taxRate, 5);
    EXPECT_EQ(shop.byName(QStringLiteral("Onion")).salePrice, 40);

    // The words match ignoring case and extra spaces, a hyphen or space may join "nil" and
    // "rated", and a blank cell gives no value without an error.
    const std::vector<std::pair<const char*, std::optional<double>>> cells = {
        {" nil ", 0.0}, {"Nil rated", 0.0}, {"  nil   Rated ", 0.0}, {"exempt", 0.0}, {"EXEMPTED", 0.0}, {" - ", 0.0},
        {"Nil-rated", 0.0}, {" NIL-RATED ", 0.0}, {"nil-Rated", 0.0}, {"N/A", 0.0}, {" n/a ", 0.0}, {"NA", 0.0},
        {"  na ", 0.0}, {"Na", 0.0}, {"", std::nullopt}, {"12%", 12.0},
    };
    for (const auto& [cell, expected] : cells) {
        SCOPED_TRACE(cell);
        bool unreadable = false;
        EXPECT_EQ(items::gstCell(QString::fromUtf8(cell), unreadable), expected);
        EXPECT_FALSE(unreadable);
    }
    // Anything beyond those words, including a word with a number after it, is unreadable.
    for (const char* cell : {"abc", "Nil- rated", "exempt 5", "--", "zero", "N/A 5", "n.a.", "NAN"}) {
        SCOPED_TRACE(cell);
        bool unreadable = false;
        EXPECT_EQ(items::gstCell(QString::fromUtf8(cell), unreadable), std::nullopt);
        EXPECT_TRUE(unreadable);
    }

    // "abc" is still no rate: a new item is left out, an existing one keeps its 18 %.
    const items::ImportCounts abc = items::importItems(shop.repo, *shop.repo.business(shop.bizId),
                                                       {{"Jaggery", "60", "abc"}, {"Soap", "42", "abc"}}, match);
    EXPECT_EQ(abc.added, 0);
    EXPECT_EQ(abc.updated, 1);
    EXPECT_EQ(items::leftOutLines(abc), QStringList(QStringLiteral("Row 2 · Jaggery: GST % is not a number")));
    EXPECT_EQ(abc.unreadFields, QStringList({"gst"}));
    EXPECT_EQ(shop.repo.item(shop.soapId)->taxRate, 18);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM items WHERE name = 'Jaggery'")), 0);
}

// Each data row counts once, as added, updated, skipped as it exists or not imported, and every row not
// imported is listed with its row number in the file (a title and blank rows counted), not only the first.
TEST(ItemImport, EachRowCountsOnceAndEveryRowLeftOutIsListed)
{
    ImportShop shop;
    const items::ColumnMatch match{columns({{"name", 0}, {"sale", 1}, {"gst", 2}}), true};
    // One row without a name and three whose rate cannot be read once gave "1 skipped · 1 without a name ·
    // 3 rows not imported" for four rows.
    const items::ImportCounts four = items::importItems(shop.repo, *shop.repo.business(shop.bizId),
                                                        {{"Toor dal loose", "140", "abc"},
                                                         {"", "28", "Exempt"},
                                                         {"Eggs (tray)", "180", "zero"},
                                                         {"Onion", "40", "tbd"},
                                                         {"Sugar 1kg", "46", "5%"}},
                                                        match);
    EXPECT_EQ(items::importSummary(four), QStringLiteral("Imported: 1 new, 0 updated · 4 rows not imported"));
    EXPECT_EQ(items::leftOutLines(four), QStringList({QStringLiteral("Row 2 · Toor dal loose: GST % is not a number"),
                                                      QStringLiteral("Row 3 · No name"),
                                                      QStringLiteral("Row 4 · Eggs (tray): GST % is not a number"),
                                                      QStringLiteral("Row 5 · Onion: GST % is not a number")}));

    // A file as a shop keeps it, read as the dialogue reads it; existing items are skipped.
    const auto table = items::itemImportTable({
        {"Price list"},                        // row 1
        {"Name", "Rate", "GST"},               // row 2
        {"Salt 1kg", "28", "Nil"},             // row 3: added
        {"", "28", "Exempt"},                  // row 4: no name
        {"", " ", ""},                         // row 5: blank
        {"Soap", "42", "18"},                  // row 6: exists, skipped
        {"Ghee 1l", "abc", "12"},              // row 7: price unreadable
        {"Gold coin", "5000", "7"},            // row 8: no GST rate
        {"Toor dal loose", "140", "Nil rated"}, // row 9: added
    });
    ASSERT_TRUE(table);
    // Line numbers skip the title, the headings and the blank row 5, so each data row carries its
    // real line in the file.
    EXPECT_EQ(table->rowNumbers, QList<int>({3, 4, 6, 7, 8, 9}));
    // Passing rowNumbers makes left-out lines use these lines rather than counting from row 2.
    // With update off the soap is skipped.
    const items::ImportCounts counts = items::importItems(shop.repo, *shop.repo.business(shop.bizId), table->rows,
                                                          {match.map, false}, QDate::currentDate(), {}, table->rowNumbers);
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.updated, 0);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(counts.notImported(), 3);
    // Every data row falls in exactly one of the four counts.
    EXPECT_EQ(counts.added + counts.updated + counts.skipped + counts.notImported(), table->rows.size());
    EXPECT_EQ(items::importSummary(counts),
              QStringLiteral("Imported: 2 new, 0 updated, 1 skipped (already exist) · 3 rows not imported"));
    EXPECT_EQ(items::leftOutLines(counts), QStringList({QStringLiteral("Row 4 · No name"),
                                                        QStringLiteral("Row 7 · Ghee 1l: Sale price is not a number"),
                                                        QStringLiteral("Row 8 · Gold coin: 7% is not a GST rate")}));
}

TEST(ItemImport, ExportsEveryColumnOrHidesTheProfitOnes)
{
    fixtures::Shop shop;
    Item rice = *shop.repo.item(shop.riceId);
    rice.code = QStringLiteral("R-1");
    rice.isActive = false;
    shop.repo.saveItem(rice);
    // Adds 3 to the rice's stock. With its purchase price of 250, the stock value cell below reads
    // 750.
    shop.repo.adjustStock(shop.bizId, shop.riceId, std::nullopt, QDate::currentDate(), std::nullopt, 3, QString());
    const QList<Item> list = {*shop.repo.item(shop.riceId), *shop.repo.item(shop.serviceId)};

    const QStringList all = items::itemExportHeaders(false);
    ASSERT_EQ(all.size(), 18);
    EXPECT_EQ(all.at(9), QStringLiteral("Purchase price"));
    EXPECT_EQ(all.at(16), QStringLiteral("Stock value"));
    const QList<QVariantList> rows = items::itemExportRows(list, false);
    // The full row of the deactivated rice: its code, blank text cells, "Product" and its unit,
    // then numbers, ending with "No".
    EXPECT_EQ(rows.at(0), (QVariantList{QStringLiteral("Rice 5kg"), QStringLiteral("R-1"), QString(), QString(), QString(),
                                        QString(), QStringLiteral("Product"), QStringLiteral("BAG"), 300.0, 250.0, 0.0,
                                        0.0, 5.0, 0.0, 3.0, 0.0, 750.0, QStringLiteral("No")}));
    // A service has an empty stock cell but a numeric stock value of 0.
    EXPECT_EQ(rows.at(1).at(14), QVariant(QString())) << "a service has no stock";
    EXPECT_EQ(rows.at(1).at(16), QVariant(0.0));

    const QStringList hidden = items::itemExportHeaders(true);
    ASSERT_EQ(hidden.size(), 16);
    EXPECT_FALSE(hidden.contains(QStringLiteral("Purchase price")));
    EXPECT_FALSE(hidden.contains(QStringLiteral("Stock value")));
    // With profit hidden, each row drops the same two cells as the headings, so rows and headings
    // stay aligned.
    for (const QVariantList& row : items::itemExportRows(list, true))
        EXPECT_EQ(row.size(), 16);
    // The title is "Items " followed by the date as day, month and four-digit year, each joined by
    // a hyphen.
    EXPECT_EQ(items::itemExportTitle(QDate(2026, 3, 9)), QStringLiteral("Items 09-03-2026"));
}

} // namespace
