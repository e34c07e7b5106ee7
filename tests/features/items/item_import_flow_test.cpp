/*
 * Drives item import and export end to end through the application window. Each test builds an
 * ItemsApp on one empty business and clicks named buttons in the topmost overlay. File paths reach
 * the flow through the fake file panels' nextOpenPath and nextSavePath. An import runs from the
 * "Import items" dialog through a file read and the column-mapping dialog, then ends in either a
 * toast or a result dialog listing the rows left out. Reads and writes finish on later turns of
 * the event loop, so tests wait with qWaitFor or settle and then check the repository, the
 * database, or the saved file read back.
 */
#include "features/appfixture.h"
#include "support/testenv.h"

#include "features/items/item_import.h"
#include "features/items/item_import_dialog.h"
#include "features/workwatch.h"
#include "services/files_testutil.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The application on an empty shop, with the file service's fakes at hand.
struct ItemsApp : AppFixture {
    // The business is added before open(), so the window opens at the given width and on "/" with
    // a shop already present. bizId then keys every repository query in the tests.
    ItemsApp(int width = 900)
    {
        bizId = addBusiness(QStringLiteral("Test Traders"));
        open(width, QStringLiteral("/"));
    }
    [[nodiscard]] platform::fakes::FakeFilePanels& panels() const
    {
        // Relies on the fixture having installed FakeFilePanels as services.files; the cast does
        // no check of its own.
        return static_cast<platform::fakes::FakeFilePanels&>(*services.files);
    }
    [[nodiscard]] ui::Overlay* top() const
    {
        // The last entry of openOverlays is taken as the topmost. With none open this answers
        // nullptr, which the tests use to check that every dialog has closed.
        const QList<ui::Overlay*> open = ui::openOverlays(window.get());
        return open.isEmpty() ? nullptr : open.last();
    }
    [[nodiscard]] QString toast() const
    {
        const auto* bar = window->findChild<QWidget*>(QStringLiteral("toast"));
        const auto* text = bar ? bar->findChild<QLabel*>(QStringLiteral("toast_text")) : nullptr;
        // The label is read only while its bar is visible, so an old toast that has been hidden
        // reads as an empty string rather than stale text.
        return text && bar->isVisible() ? text->text() : QString();
    }
    // The newest error message of the action guard or a failed file operation.
    [[nodiscard]] QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }
    [[nodiscard]] bool toastIsError() const
    {
        const auto* bar = window->findChild<QWidget*>(QStringLiteral("toast"));
        // The error look is read from a dynamic "error" property on the bar; a missing bar or an
        // unset property reads as false.
        return bar && bar->property("error").toBool();
    }
    void click(const QString& name) const
    {
        ui::Overlay* overlay = top();
        // Each ASSERT streams the button name into its failure. Being in a void helper, a failed
        // ASSERT only returns from click, and the calling test goes on to its next check.
        ASSERT_NE(overlay, nullptr) << name.toStdString();
        auto* button = overlay->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        // A disabled button would ignore the click silently, so this check turns that into a named
        // failure.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        // Runs the pending events so the caller sees the click's dialogs, toasts and writes.
        settle();
    }
    [[nodiscard]] QStringList itemNames() const
    {
        QStringList out;
        // includeInactive makes deactivated items count as well, so the list holds every stored
        // item of the business.
        for (const Item& it : repo->items(bizId, ItemQuery{.includeInactive = true}))
            out << it.name;
        return out;
    }
    // Runs the import on the file: "Choose file", the file read, and the mapping dialog as guessed. Answers
    // the toast, or the summary of the result dialog when rows were left out.
    QString importFile(const QString& path)
    {
        // The fake panel answers the next open chooser with this path, so it must be set before
        // "Choose file" is clicked.
        panels().nextOpenPath = path;
        items::importItemsFlow(window.get(), *state, *files);
        click(QStringLiteral("import_items_choose"));
        // The file is read after the click returns, so this polls for up to 20 seconds for the
        // mapping dialog. On a timeout the toast is printed, which is where a read error appears.
        EXPECT_TRUE(QTest::qWaitFor([&] { return top() && top()->objectName() == u"item_mapping"; }, 20000))
            << toast().toStdString();
        click(QStringLiteral("mapping_import"));
        // After "Import", a result dialog stays open only when some row was left out; otherwise
        // the outcome is the toast text.
        if (ui::Overlay* result = top(); result && result->objectName() == u"item_import_result")
            if (const auto* summary = result->findChild<QLabel*>(QStringLiteral("import_result_summary")))
                return summary->text();
        return toast();
    }
    // Saves through the format sheet: "format_excel" or "format_csv".
    void saveAs(const QString& path, const char* format)
    {
        // The fake save chooser returns this path when the format button asks for one. The
        // existence check proves the file was written before saveAs returns.
        panels().nextSavePath = path;
        click(QString::fromLatin1(format));
        ASSERT_TRUE(QFile::exists(path)) << toast().toStdString();
    }

    QString bizId;
};

// Returns the path so a test can write a file inline where a path argument is needed; the file is
// closed when f leaves scope.
QString written(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Holds the dialog and what its callback received. answered tells a callback that has run apart
// from one that has not.
struct Mapping {
    ui::Overlay* dialog = nullptr;
    bool answered = false;
    std::optional<items::ColumnMatch> answer;

    [[nodiscard]] QComboBox* combo(const char* key) const
    {
        return dialog->findChild<QComboBox*>(QStringLiteral("mapping_column_") + QString::fromLatin1(key));
    }
    [[nodiscard]] QAbstractButton* importButton() const
    {
        return dialog->findChild<QAbstractButton*>(QStringLiteral("mapping_import"));
    }
};

Mapping showMapping(ItemsApp& app, const QStringList& headers, const QStringList& sample)
{
    // The state sits in a shared_ptr captured by the callback, so the callback can still write to
    // it after this function has returned.
    auto m = std::make_shared<Mapping>();
    m->dialog = items::showItemMapping(app.window.get(), headers, sample, [m](std::optional<items::ColumnMatch> chosen) {
        m->answered = true;
        m->answer = std::move(chosen);
    });
    AppFixture::settle();
    // Returns a copy taken after settle, so answered and answer in the caller's Mapping do not
    // follow any later call of the callback.
    return *m;
}

TEST(ItemMappingDialog, StartsFromTheGuessAndReturnsTheChoices)
{
    ItemsApp app(500);
    const QStringList headers{"Item Name", "SKU", "HSN", "Selling Price", "MRP", "GST %", "Opening Stock"};
    std::optional<items::ColumnMatch> answer;
    ui::Overlay* dialog = items::showItemMapping(app.window.get(), headers, {"Salt", "", "2501"},
                                                 [&](std::optional<items::ColumnMatch> chosen) { answer = std::move(chosen); });
    AppFixture::settle();
    ASSERT_EQ(app.top(), dialog);
    // Pairs each field key with the column its combo should start on. The data -1 marks the skip
    // entry, which is item 0 of every combo, so a header at column c is item c + 1.
    const std::vector<std::pair<const char*, int>> expected = {
        {"name", 0}, {"code", 1}, {"barcode", -1}, {"hsn", 2}, {"category", -1}, {"unit", -1},
        {"sale", 3}, {"purchase", -1}, {"mrp", 4}, {"gst", 5}, {"opening", 6}, {"low", -1},
    };
    for (const auto& [key, column] : expected) {
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("mapping_column_") + QString::fromLatin1(key));
        ASSERT_NE(combo, nullptr) << key;
        EXPECT_EQ(combo->currentData().toInt(), column) << key;
        EXPECT_EQ(combo->itemText(0), QStringLiteral("\u2014 Skip \u2014"));
    }
    auto* name = dialog->findChild<QComboBox*>(QStringLiteral("mapping_column_name"));
    // Each entry joins a heading and the sample cell of the same column with " · ". "SKU" has an
    // empty sample cell, and "Selling Price", at column 3, lies beyond the three sample cells, so
    // both show the heading alone.
    EXPECT_EQ(name->itemText(1), QStringLiteral("Item Name  \u00B7  Salt"));
    EXPECT_EQ(name->itemText(2), QStringLiteral("SKU")) << "an empty sample cell shows no separator";
    EXPECT_EQ(name->itemText(4), QStringLiteral("Selling Price")) << "no sample cell there";
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("mapping_label_name"))->text(), QStringLiteral("Name *"));

    auto* importButton = dialog->findChild<QAbstractButton*>(QStringLiteral("mapping_import"));
    EXPECT_TRUE(importButton->isEnabled());
    // Item 0 is "— Skip —". Skipping Name disables Import because the name is the one required
    // field, as its "Name *" label shows.
    name->setCurrentIndex(0);
    EXPECT_FALSE(importButton->isEnabled()) << "Name skipped";
    // Item 2 is column 1, "SKU". Setting category to item 2 as well makes two fields share column
    // 1, as the answer's map shows.
    name->setCurrentIndex(2);
    // Two fields may name one column; the switch goes off.
    dialog->findChild<QComboBox*>(QStringLiteral("mapping_column_category"))->setCurrentIndex(2);
    // The update switch starts checked, so one click turns it off and the answer carries update
    // false.
    dialog->findChild<QCheckBox*>(QStringLiteral("mapping_update"))->click();
    importButton->click();
    AppFixture::settle();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->map.value(QStringLiteral("name")), 1);
    EXPECT_EQ(answer->map.value(QStringLiteral("category")), 1);
    // A skipped field is left out of the map, not stored as -1.
    EXPECT_FALSE(answer->map.contains(QStringLiteral("barcode")));
    EXPECT_FALSE(answer->update);
    EXPECT_EQ(app.top(), nullptr);
}

TEST(ItemMappingDialog, UnknownHeadingsStartSkippedAndImportWaitsForName)
{
    ItemsApp app;
    // No heading here is known, so every combo starts on Skip and Import waits. The empty third
    // heading is listed by its 1-based position as "Column 3", and only the first column has a
    // sample cell.
    const Mapping m = showMapping(app, {"Foo", "Bar", ""}, {"1"});
    for (const files::ImportField& f : items::itemImportFields())
        EXPECT_EQ(m.dialog->findChild<QComboBox*>(QStringLiteral("mapping_column_") + f.key)->currentIndex(), 0)
            << f.key.toStdString();
    QComboBox* name = m.combo("name");
    EXPECT_EQ(name->itemText(1), QStringLiteral("Foo  \u00B7  1"));
    EXPECT_EQ(name->itemText(3), QStringLiteral("Column 3"));
    EXPECT_FALSE(m.importButton()->isEnabled());
    // Item 3 is the unnamed third column; any real column for Name enables Import.
    name->setCurrentIndex(3);
    EXPECT_TRUE(m.importButton()->isEnabled());
    app.click(QStringLiteral("mapping_cancel"));
    EXPECT_EQ(app.top(), nullptr);
}

TEST(ItemImportFlow, ImportsAFileAndSaysWhatItDid)
{
    ItemsApp app;
    const QString csv = written(app.dir.file("stock.csv"),
                                "Item Name,SKU,Selling Price,GST %,Opening Stock,Unit\r\n"
                                "Salt,S-1,\"\xE2\x82\xB9 1,250.50\",18%,50,kg\r\n"
                                "Tea,T-1,abc,0.18,,bundle\r\n"
                                ",X,1,,,\r\n"
                                ",,,,,\r\n");
    const QString summary = QStringLiteral("Imported: 1 new, 0 updated · 2 rows not imported");
    EXPECT_EQ(app.importFile(csv), summary);
    // Every row left out is listed by its line in the file, to read and copy.
    ui::Overlay* result = app.top();
    ASSERT_NE(result, nullptr);
    const auto* list = result->findChild<QPlainTextEdit*>(QStringLiteral("import_result_rows"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isReadOnly());
    // Row numbers are lines of the file with the heading as row 1, so Tea on the third line is Row
    // 3.
    const QString rows = QStringLiteral("Row 3 · Tea: Sale price is not a number\nRow 4 · No name");
    EXPECT_EQ(list->toPlainText(), rows);
    app.click(QStringLiteral("import_result_copy"));
    // Copy puts the summary and the list on the clipboard, joined by one newline.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), summary + u'\n' + rows);
    EXPECT_EQ(app.toast(), QStringLiteral("Copied"));
    EXPECT_EQ(app.top(), result) << "copying keeps the list open";
    app.click(QStringLiteral("import_result_ok"));
    EXPECT_EQ(app.top(), nullptr);
    EXPECT_EQ(app.itemNames(), QStringList({"Salt"})) << "no new item at a price made up as 0";
    // The salt is found by its code. "₹ 1,250.50" reads as 1250.5, "18%" as 18, and "kg" is stored
    // as the unit "KGS".
    const Item salt = *app.repo->itemByCode(app.bizId, QStringLiteral("S-1"));
    EXPECT_EQ(salt.salePrice, 1250.5);
    EXPECT_EQ(salt.taxRate, 18);
    EXPECT_EQ(salt.stock, 50);
    EXPECT_EQ(salt.unit, QStringLiteral("KGS"));

    // Again, unchanged: the salt now exists and is updated; the tea is still left out.
    EXPECT_EQ(app.importFile(csv), QStringLiteral("Imported: 0 new, 1 updated · 2 rows not imported"));
    // The second run updates the salt, but the opening-stock cell of 50 does not add to an
    // existing item, so stock stays 50 rather than 100.
    EXPECT_EQ(app.repo->itemByCode(app.bizId, QStringLiteral("S-1"))->stock, 50);
    app.click(QStringLiteral("import_result_ok"));

    // A list with only exempt and nil-rated words in its GST column imports whole, with a toast.
    const QString exempt = written(app.dir.file("exempt.csv"),
                                   "Item Name,Selling Price,GST\r\n"
                                   "Toor dal loose,140,Nil\r\nFresh milk 500ml,28,Exempt\r\nEggs (tray),180,NIL RATED\r\n"
                                   "Onion,40, - \r\nSugar 1kg,46,5%\r\n");
    // "Nil", "Exempt", "NIL RATED" and " - " all read as 0 %, so all five rows import. With
    // nothing left out, no result dialog stays open and the toast is not styled as an error.
    EXPECT_EQ(app.importFile(exempt), QStringLiteral("Imported: 5 new, 0 updated"));
    EXPECT_FALSE(app.toastIsError());
    EXPECT_EQ(app.top(), nullptr);
}

TEST(ItemImportFlow, UnreadableAndEmptyFilesAndCancellingSaySoOrDoNothing)
{
    ItemsApp app;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* toast;
        bool message; // shown through the action guard's messages rather than as a toast
    } cases[] = {
        {"bad.xlsx", "not a workbook", "Could not read the file: ", true},
        {"only-header.csv", "Name,Rate\r\n", "The file has no item rows", false},
        {"blank-rows.csv", "Name,Rate\r\n,\r\n \t, \r\n", "The file has no item rows", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its bytes under its own name and hands that path to the next open
        // chooser.
        app.panels().nextOpenPath = written(app.dir.file(QString::fromLatin1(c.name)), c.bytes);
        items::importItemsFlow(app.window.get(), *app.state, *app.files);
        app.click(QStringLiteral("import_items_choose"));
        // The answer is looked for in the channel the case names. startsWith is used because a
        // read error adds details after "Could not read the file: ".
        const auto shown = [&] { return c.message ? app.lastMessage() : app.toast(); };
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown().startsWith(QString::fromLatin1(c.toast)); }, 20000))
            << shown().toStdString();
        // Only answers shown as a toast carry the error style that toastIsError reads.
        if (!c.message) {
            EXPECT_TRUE(app.toastIsError());
        }
        // The dialog closes as the answer is shown, on a later turn of the event loop on a slow machine.
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.top() == nullptr; }, 5000));
    }
    // Cancelling the first dialog, choosing no file, cancelling the mapping: nothing written.
    items::importItemsFlow(app.window.get(), *app.state, *app.files);
    // Cancel on the first dialog ends the flow before any file is asked for.
    app.click(QStringLiteral("import_items_cancel"));
    EXPECT_EQ(app.top(), nullptr);
    // With nextOpenPath cleared the fake chooser returns no path, as when the user dismisses it,
    // and the flow opens nothing further.
    app.panels().nextOpenPath.clear();
    items::importItemsFlow(app.window.get(), *app.state, *app.files);
    app.click(QStringLiteral("import_items_choose"));
    AppFixture::settle();
    EXPECT_EQ(app.top(), nullptr);
    app.panels().nextOpenPath = written(app.dir.file("one.csv"), "Name\r\nSalt\r\n");
    items::importItemsFlow(app.window.get(), *app.state, *app.files);
    app.click(QStringLiteral("import_items_choose"));
    // The mapping opens once the file is read, after the chooser has closed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.top() && app.top()->findChild<QAbstractButton*>(QStringLiteral("mapping_cancel")); }, 20000));
    // Cancelling the mapping ends the flow without writing, so the shop stays empty.
    app.click(QStringLiteral("mapping_cancel"));
    EXPECT_TRUE(app.itemNames().isEmpty());
}

TEST(ItemImportFlow, TheSampleImportsBackAsItsTwoItems)
{
    ItemsApp app;
    for (const char* format : {"format_excel", "format_csv"}) {
        SCOPED_TRACE(format);
        // The file extension follows the format being saved, so that readTable and the import read
        // it in that format.
        const QString path = app.dir.file(format == std::string("format_csv") ? "sample.csv" : "sample.xlsx");
        items::importItemsFlow(app.window.get(), *app.state, *app.files);
        app.click(QStringLiteral("import_items_sample"));
        app.saveAs(path, format);
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = files::readTable(saved.readAll(), path);
        // The workbook puts two rows above its headings, at index 2, while the CSV starts with
        // them. That is also why the workbook has 5 rows against the CSV's 3, with two items in
        // each.
        const QStringList& headers = rows.at(format == std::string("format_csv") ? 0 : 2);
        EXPECT_EQ(headers, QStringList({"Name", "Item code", "Barcode", "HSN / SAC", "Category", "Unit", "Sale price",
                                        "Purchase price", "MRP", "GST %", "Opening stock", "Low stock alert"}));
        EXPECT_EQ(rows.size(), format == std::string("format_csv") ? 3 : 5);
        EXPECT_EQ(rows.back().at(0), QStringLiteral("Basmati Rice"));

        // The workbook goes first and adds both sample items. The CSV then finds the same two and
        // updates them, hence "0 new, 2 updated".
        EXPECT_TRUE(app.importFile(path).startsWith(format == std::string("format_csv")
                                                        ? QStringLiteral("Imported: 0 new, 2 updated")
                                                        : QStringLiteral("Imported: 2 new, 0 updated")))
            << app.toast().toStdString();
    }
    EXPECT_EQ(app.itemNames(), QStringList({"Basmati Rice", "Iodised Salt 1 kg"}));
    // The sample's salt carries code "ITM-0001" and its rice "ITM-0002". The values checked are
    // those the sample file holds, read back through the import.
    const Item salt = *app.repo->itemByCode(app.bizId, QStringLiteral("ITM-0001"));
    EXPECT_EQ(salt.barcode, QStringLiteral("8901234567890"));
    EXPECT_EQ(salt.category, QStringLiteral("Grocery"));
    EXPECT_EQ(salt.salePrice, 28);
    EXPECT_EQ(salt.stock, 50);
    EXPECT_EQ(salt.lowStock, 20);
    const Item rice = *app.repo->itemByCode(app.bizId, QStringLiteral("ITM-0002"));
    EXPECT_EQ(rice.unit, QStringLiteral("KGS"));
    EXPECT_EQ(rice.taxRate, 5);
    EXPECT_EQ(rice.purchasePrice, 92);
}

TEST(ItemExport, ReadsBackInOtherProgramsWithoutCostsWhenProfitIsHidden)
{
    ItemsApp app;
    // The name holds a comma and quotes to test CSV quoting. The code starts with "=" to test that
    // the workbook stores it as text rather than as a formula.
    app.repo->saveItem(Item{.businessId = app.bizId, .name = QStringLiteral("Chai, \"Special\""),
                            .code = QStringLiteral("=1+1"), .salePrice = 12.5, .purchasePrice = 7, .taxRate = 5},
                       OpeningStock{.openingStock = 4});
    app.repo->saveItem(Item{.businessId = app.bizId, .name = QStringLiteral("Repair"), .type = QStringLiteral("service"),
                            .salePrice = 300, .taxRate = 18});
    // hideProfit set before exporting drops the Purchase price and Stock value columns from both
    // files.
    AppPrefs prefs = app.state->prefs().value();
    prefs.hideProfit = true;
    app.state->prefs().update(prefs);
    const QList<Item> list = app.repo->items(app.bizId, ItemQuery{.includeInactive = true});
    const QString xlsx = app.dir.file("items.xlsx");
    const QString csv = app.dir.file("items.csv");
    // Each export opens the format sheet anew; saveAs picks the format and the path.
    items::exportItems(app.window.get(), *app.state, *app.files, list);
    app.saveAs(xlsx, "format_excel");
    items::exportItems(app.window.get(), *app.state, *app.files, list);
    app.saveAs(csv, "format_csv");

    // The files are already written and checked to exist by this point; only the read-back in
    // another program is skipped.
    if (!filestest::pythonHas(QStringLiteral("openpyxl")))
        GTEST_SKIP() << "no openpyxl for /usr/bin/python3";
    // The script reads every value of the first worksheet and the CSV rows, and prints both as one
    // JSON object. utf-8-sig drops a leading byte-order mark if the CSV has one.
    const QJsonDocument view = filestest::runPython(
        QStringLiteral("import csv, json, sys, openpyxl\n"
                       "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                       "book = [[c for c in r] for r in ws.iter_rows(values_only=True)]\n"
                       "with open(sys.argv[2], newline='', encoding='utf-8-sig') as f:\n"
                       "    text = list(csv.reader(f))\n"
                       "print(json.dumps({'book': book, 'csv': text}))\n"),
        {xlsx, csv});
    const QJsonArray book = view[QStringLiteral("book")].toArray();
    // The workbook has a title row, a second row, the headings at index 2 and one row per item.
    ASSERT_EQ(book.size(), 5);
    EXPECT_TRUE(book.at(0).toArray().at(0).toString().startsWith(QStringLiteral("Items ")));
    QStringList headers;
    for (const QJsonValue v : book.at(2).toArray())
        headers << v.toString();
    EXPECT_EQ(headers, items::itemExportHeaders(true));
    EXPECT_FALSE(headers.contains(QStringLiteral("Purchase price")));
    EXPECT_FALSE(headers.contains(QStringLiteral("Stock value")));
    const QJsonArray chai = book.at(3).toArray();
    EXPECT_EQ(chai.at(0).toString(), QStringLiteral("Chai, \"Special\""));
    EXPECT_EQ(chai.at(1).toString(), QStringLiteral("=1+1")) << "a text, never a formula";
    // With the two profit columns gone, the sale price sits at index 8 and the stock at 13, one
    // place lower than its index 14 in the full list.
    EXPECT_EQ(chai.at(8).toDouble(), 12.5);
    EXPECT_EQ(chai.at(13).toDouble(), 4);
    const QJsonArray text = view[QStringLiteral("csv")].toArray();
    // The CSV has no title rows: headings and two items, 16 columns wide.
    ASSERT_EQ(text.size(), 3);
    EXPECT_EQ(text.at(0).toArray().size(), 16);
    EXPECT_EQ(text.at(1).toArray().at(0).toString(), QStringLiteral("Chai, \"Special\""));
    EXPECT_EQ(text.at(2).toArray().at(6).toString(), QStringLiteral("Service"));
    EXPECT_EQ(text.at(2).toArray().at(13).toString(), QString()) << "a service has no stock";
}

// Thousands of rows take a while to write: they go in on a worker under a dialog whose bar moves and
// that Escape does not close, while the window's event loop keeps turning; the reading of the file
// shows its own dialog first.
TEST(ItemImportFlow, ALargeFileImportsOnAWorkerWhileTheWindowPaints)
{
    ItemsApp app;
    QByteArray csv = "Name,Item code,Sale price,Opening stock\r\n";
    // Every row has an opening stock of 4, so each new item also writes one stock move, which the
    // count of stock_moves checks later.
    constexpr int rows = 3000;
    for (int i = 1; i <= rows; ++i)
        csv += "Item " + QByteArray::number(i) + ",C" + QByteArray::number(i) + ",12.5,4\r\n";
    app.panels().nextOpenPath = written(app.dir.file(QStringLiteral("many.csv")), csv);
    items::importItemsFlow(app.window.get(), *app.state, *app.files);
    bool readingShown = false;
    // Clicks directly rather than through click(), whose settle would run past the reading dialog
    // this test must see.
    app.top()->findChild<QAbstractButton*>(QStringLiteral("import_items_choose"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Records on any poll whether the reading's work dialog was on top before the mapping
        // dialog replaced it.
        readingShown = readingShown || (app.top() && app.top()->objectName() == u"work_dialog");
        return app.top() && app.top()->objectName() == u"item_mapping";
    }, 20000));
    EXPECT_TRUE(readingShown);
    app.top()->findChild<QAbstractButton*>(QStringLiteral("mapping_import"))->click();
    // A write still running on return shows the click only started the work on a worker.
    ASSERT_GT(ui::writesRunning(), 0) << "the click returned before the rows were written";
    ASSERT_NE(app.top(), nullptr);
    EXPECT_EQ(app.top()->objectName(), QStringLiteral("work_dialog"));
    // Escape is sent to the work dialog itself, which must stay on top.
    QTest::keyClick(app.top(), Qt::Key_Escape);
    EXPECT_EQ(app.top()->objectName(), QStringLiteral("work_dialog")) << "Escape closed the dialog of running work";

    EXPECT_TRUE(keptPainting(watchWork(app.window.get())));
    // Runs what the worker left pending, so the final toast and the closing of the dialog take
    // effect before they are read.
    AppFixture::settle();
    EXPECT_EQ(app.toast(), QStringLiteral("Imported: 3000 new, 0 updated"));
    EXPECT_EQ(app.itemNames().size(), rows);
    // The shop starts with no stock moves, so the count equals one opening move per imported row.
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM stock_moves")).toInt(), rows);
    EXPECT_EQ(app.top(), nullptr);
}

} // namespace
