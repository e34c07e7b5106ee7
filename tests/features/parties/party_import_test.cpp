/*
 * Tests reading parties from spreadsheets and writing them out. It covers header guessing, parsing
 * of balance, phone and type cells, the bulk import into the repository with its counts of
 * skipped, failed and refused rows, the Excel and CSV export, and the full UI flow through the
 * mapping dialog and the work dialog. The parsing functions are called directly. The flows run
 * against a PartiesApp fixture, whose panels answer open and save dialogs with nextOpenPath and
 * nextSavePath, and whose top overlay and toast show what the UI did. Effects are checked through
 * the party list and the state's revision, which these tests expect to move once per import.
 */
#include "parties_fixture.h"

#include "core/i18n.h"
#include "features/parties/party_import.h"
#include "features/parties/party_import_dialog.h"
#include "features/workwatch.h"
#include "services/files_testutil.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using parties::ColumnMap;

// Starts with every import field at -1 (skipped) and then sets the given fields to their column
// indexes. The result can then be compared whole with a guessed map.
ColumnMap columns(std::initializer_list<std::pair<const char*, int>> taken)
{
    ColumnMap out;
    for (const QString& key : parties::importFields())
        out.insert(key, -1);
    for (const auto& [key, column] : taken)
        out.insert(QString::fromLatin1(key), column);
    return out;
}

TEST(PartyImport, GuessesColumnsFromHeaders)
{
    struct Case {
        const char* name;
        QStringList headers;
        ColumnMap expected;
    };
    // These cases pin down the guessing. "Opening Balance (Rs)" and "customer_name" match because
    // they contain an alias. "Due" maps to opening only as the whole header, so "Dues" stays
    // unmapped. A bare "Customer" maps nothing while "Name" takes the name column. The app's own
    // export headers map back to their columns, for example type at 1 and opening at 14.
    const std::vector<Case> cases = {
        {"exact and contained",
         {"Party Name", "Mobile No.", "GSTIN/UIN", "Opening Balance (Rs)"},
         columns({{"name", 0}, {"phone", 1}, {"gstin", 2}, {"opening", 3}})},
        {"name takes Name, nothing takes Customer", {"Customer", "Name"}, columns({{"name", 1}})},
        {"short aliases only by equality", {"Sr_No", "customer_name", "E-Mail:", "GST No", "Due", "Dues"},
         columns({{"name", 1}, {"email", 2}, {"gstin", 3}, {"opening", 4}})},
        {"our own export", parties::partyExportHeaders(),
         columns({{"name", 0}, {"phone", 2}, {"email", 3}, {"gstin", 4}, {"address", 7}, {"opening", 14}, {"type", 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parties::guessImportColumns(c.headers), c.expected);
    }
}

TEST(PartyImport, ReadsCellsAsPeopleWriteThem)
{
    // A trailing Cr or surrounding brackets make an amount negative, and a minus already present
    // is not flipped again ("-200 Cr" stays -200). Dr keeps an amount positive. The prefixes Rs.,
    // INR and the rupee sign, Indian grouping and a trailing /- are ignored, and amounts round to
    // two places. Blank cells read as 0. Plain text, a bare prefix or sign, brackets with Dr, both
    // markers at once and two decimal points give nullopt.
    const std::vector<std::pair<const char*, std::optional<double>>> openings = {
        {"1,500", 1500}, {"1500 Cr", -1500}, {"-200", -200}, {"-200 Cr", -200}, {"Dr 750", 750},
        {"Rs. 1,500", 1500}, {"\u20B91,500.00", 1500}, {"1500/-", 1500}, {"1,500 Cr", -1500},
        // Brackets are the accounts' way of writing a credit.
        {"(1,500)", -1500}, {"Rs. (1,500.50)", -1500.5}, {"(1,500) Cr", -1500}, {"(-200)", -200}, {"(1,500) Dr", std::nullopt},
        {"INR 1,50,000.50 dr", 150000.5}, {"12.345", 12.35}, {"", 0}, {"  ", 0},
        {"abc", std::nullopt}, {"Rs.", std::nullopt}, {"-", std::nullopt}, {"500 Dr/Cr", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto& [cell, expected] : openings) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(parties::parseOpeningCell(QString::fromUtf8(cell)), expected);
    }
    // A phone that a spreadsheet turned into a number loses its ".0". Blanks and hyphens are
    // stripped, while a leading + stays.
    EXPECT_EQ(parties::importPhone(QStringLiteral("9876543210.0")), QStringLiteral("9876543210"));
    EXPECT_EQ(parties::importPhone(QStringLiteral("+91 98765-43210")), QStringLiteral("+919876543210"));
    // A cell naming both types with a slash reads as supplier, "Sundry Debtor" reads as customer,
    // and an empty cell takes the default passed as the second argument.
    EXPECT_EQ(parties::parseTypeCell(QStringLiteral("Customer/Supplier"), QStringLiteral("customer")), QStringLiteral("supplier"));
    EXPECT_EQ(parties::parseTypeCell(QStringLiteral("BOTH"), QStringLiteral("customer")), QStringLiteral("both"));
    EXPECT_EQ(parties::parseTypeCell(QStringLiteral("Sundry Debtor"), QStringLiteral("supplier")), QStringLiteral("customer"));
    EXPECT_EQ(parties::parseTypeCell(QString(), QStringLiteral("supplier")), QStringLiteral("supplier"));

    // A title above the headers (as in an exported workbook) is passed over; blank rows go.
    const auto table = parties::importTable({{"Parties 2024-04-01", ""}, {"", " "}, {"Name", "Phone"}, {"Asha", "1"}});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->headers, QStringList({"Name", "Phone"}));
    EXPECT_EQ(table->rows.size(), 1);
    // A header followed only by blank rows gives no table, which tests false.
    EXPECT_FALSE(parties::importTable({{"Name"}, {" "}}));
}

// The shop holds Asha Stores and Bharat Supplies; its state is 27.
TEST(PartyImport, ImportsNewPartiesInOneTransaction)
{
    PartiesApp app;
    const Business business = *app.repo.business(app.bizId);
    const ColumnMap map = columns({{"name", 0}, {"phone", 1}, {"email", 2}, {"gstin", 3}, {"address", 4}, {"opening", 5}, {"type", 6}});
    const QList<QStringList> rows = {
        {"GREEN MART", "9000011111.0", "", "27aapfu0939f1zv", "Pune road", "Rs. 1,500", "Customer/Supplier"},
        {"asha stores", "", "", "", "", "", ""},                       // an existing name in another case
        {"Green mart", "", "", "", "", "", ""},                        // a name taken by an earlier row
        {"Lata", "90000 11111", "", "", "", "", ""},                   // a phone taken by an earlier row
        {"  ", "9000000000", "", "", "", "", ""},                      // no name
        {"Mohan", "", "", "", "", "abc", ""},                          // no number: not imported
        {"Nisha", "+91 90000-11111", "nisha@", "", "", "1,500 Cr", ""}, // twelve digits are another phone
        {"Om", "", "om@shop.in", "99AAAAA0000A1Z5", "", "", "both"},
        {"Short"},                                                     // a row without the later cells
    };
    const auto before = app.state->rev().value();
    // Of the nine rows, GREEN MART, Nisha, Om and Short are imported (4). The existing name in
    // another case, the repeated name, the repeated phone and the nameless row are skipped (4).
    // Mohan's unreadable balance is the one error, and Nisha's e-mail is the one dropped.
    const parties::ImportResult result = parties::importParties(app.repo, business, rows, map, QStringLiteral("customer"),
                                                                QDate(2024, 4, 1));
    EXPECT_EQ(result.imported, 4);
    EXPECT_EQ(result.skipped, 4);
    EXPECT_EQ(result.errors, 1);
    EXPECT_EQ(result.emailsDropped, 1);
    // All rows are written as one change, so the revision moves by exactly 1.
    EXPECT_EQ(app.state->rev().value() - before, 1);
    EXPECT_EQ(parties::importResultText(result),
              QStringLiteral("4 parties imported, 4 skipped · 1 rows not imported: the opening balance is not a number · "
                             "1 invalid e-mails left empty"));

    QHash<QString, Party> byName;
    for (const Party& p : app.repo.parties(app.bizId))
        byName.insert(p.name, p);
    // The two parties already in the shop plus the four imported make 6.
    ASSERT_EQ(byName.size(), 6) << QStringList(byName.keys()).join(u',').toStdString();
    ASSERT_TRUE(byName.contains(QStringLiteral("GREEN MART"))) << QStringList(byName.keys()).join(u',').toStdString();
    const Party green = byName.value(QStringLiteral("GREEN MART"));
    EXPECT_EQ(green.phone, QStringLiteral("9000011111"));
    // "Customer/Supplier" gives supplier, the PAN is taken from the GSTIN and the state from its
    // first two digits. Shipping copies billing, and the opening date is the one passed to
    // importParties.
    EXPECT_EQ(green.type, QStringLiteral("supplier"));
    EXPECT_EQ(green.gstin, QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(green.pan, QStringLiteral("AAPFU0939F"));
    EXPECT_EQ(green.stateCode, QStringLiteral("27"));
    EXPECT_EQ(green.billingAddress, QStringLiteral("Pune road"));
    EXPECT_EQ(green.shippingAddress, QStringLiteral("Pune road"));
    EXPECT_EQ(green.openingBalance, 1500);
    EXPECT_EQ(green.openingDate, QStringLiteral("2024-04-01"));
    const Party nisha = byName.value(QStringLiteral("Nisha"));
    EXPECT_EQ(nisha.phone, QStringLiteral("+919000011111"));
    EXPECT_EQ(nisha.email, std::nullopt);
    EXPECT_EQ(nisha.openingBalance, -1500);
    const Party om = byName.value(QStringLiteral("Om"));
    EXPECT_EQ(om.type, QStringLiteral("both"));
    EXPECT_EQ(om.email, QStringLiteral("om@shop.in"));
    EXPECT_EQ(om.stateCode, QStringLiteral("27")); // 99 is no state: the business's own
    // A row shorter than the map reads its missing cells as empty, so Short takes the default
    // type, customer.
    EXPECT_EQ(byName.value(QStringLiteral("Short")).type, QStringLiteral("customer"));
}

// A row the repository would refuse is that row's error alone: the summary counts it and names why,
// and every other row imports.
TEST(PartyImport, ARowWithAHugeCellOrAHugeBalanceIsARowError)
{
    // The balances 1e308 and -9e13 and the 5 MiB name are each refused for their own row. Only the
    // first reason is kept in firstRefusal and shown in the summary.
    PartiesApp app;
    const QString huge(5 * 1024 * 1024, u'x'); // a whole file pasted into one cell
    const QList<QStringList> rows = {
        {"Ravi", "1e308"},
        {huge, "100"},
        {"Lata", "250"},
        {"Mohan", "-9e13"},
    };
    const parties::ImportResult result = parties::importParties(app.repo, *app.repo.business(app.bizId), rows,
                                                                columns({{"name", 0}, {"opening", 1}}),
                                                                QStringLiteral("customer"), QDate(2024, 4, 1));
    EXPECT_EQ(result.imported, 1);
    EXPECT_EQ(result.refused, 3);
    EXPECT_EQ(result.firstRefusal, QStringLiteral("Ravi: Opening balance is too large"));
    EXPECT_EQ(parties::importResultText(result),
              QStringLiteral("1 parties imported, 0 skipped · 3 rows not imported (Ravi: Opening balance is too large)"));
    QStringList names;
    for (const Party& p : app.repo.parties(app.bizId))
        names.append(p.name.left(20));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Asha Stores"), QStringLiteral("Bharat Supplies"), QStringLiteral("Lata")}));
}

TEST(PartyImport, AFailureWhileWritingLeavesNoNewParty)
{
    PartiesApp app;
    // An SQLite trigger aborts the insert of "Boom", the third row, after First and Second have
    // already been written in the same import.
    app.db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON parties WHEN NEW.name = 'Boom' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const auto before = app.state->rev().value();
    const QString audits = QStringLiteral("SELECT COUNT(*) FROM audit_log");
    const int auditsBefore = app.db->scalar(audits).toInt();
    EXPECT_ANY_THROW(parties::importParties(app.repo, *app.repo.business(app.bizId),
                                            {{"First"}, {"Second"}, {"Boom"}}, columns({{"name", 0}}),
                                            QStringLiteral("customer")));
    // Only the two original parties remain, because First and Second are rolled back with the
    // failing row. The revision does not move and no audit entries are left.
    EXPECT_EQ(app.repo.parties(app.bizId).size(), 2);
    EXPECT_EQ(app.state->rev().value(), before);
    EXPECT_EQ(app.db->scalar(audits).toInt(), auditsBefore);
}

// Clicks the format of the export sheet; the save dialog answers path.
void exportTo(PartiesApp& app, const QList<Party>& list, const QString& path, const char* format)
{
    // The fixture's save dialog answers with this path without asking.
    app.panels().nextSavePath = path;
    parties::exportPartiesFile(app.window.get(), *app.files, list);
    ui::Overlay* sheet = app.topOverlay();
    ASSERT_NE(sheet, nullptr);
    // The format buttons are found by object name, here format_excel or format_csv.
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(QString::fromLatin1(format)), Qt::LeftButton);
    // Lets the click's queued work run. If the file is then missing, the toast text is printed to
    // show why.
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFile::exists(path)) << app.toastText().toStdString();
}

// Runs the import flow on the file and confirms the mapping dialog as guessed.
QString importFrom(PartiesApp& app, const QString& path)
{
    app.panels().nextOpenPath = path;
    parties::importPartiesFlow(app.window.get(), *app.state, *app.files, QStringLiteral("customer"));
    // Waits up to 20 seconds for an overlay other than the work dialog, expecting the mapping
    // dialog to come up after the file is read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.topOverlay() && app.topOverlay()->objectName() != u"work_dialog"; }, 20000));
    ui::Overlay* dialog = app.topOverlay();
    if (!dialog)
        return {};
    EXPECT_EQ(dialog->objectName(), QStringLiteral("import_mapping"));
    dialog->findChild<QAbstractButton*>(QStringLiteral("import_ok"))->click();
    (void)watchWork(app.window.get());
    QCoreApplication::processEvents();
    return app.toastText();
}


TEST(PartyExport, ReadsBackInOtherProgramsAndImportsAsDuplicates)
{
    PartiesApp app;
    // A name containing a comma and quotes exercises CSV quoting, and credit days of 15 are
    // checked again in the CSV.
    app.repo.saveParty(Party{.businessId = app.bizId, .name = QStringLiteral("Chetan, \"CK\" Traders"),
                             .phone = QStringLiteral("9876543210"), .stateCode = QStringLiteral("27"),
                             .openingBalance = 100, .creditDays = 15});
    // An opening balance of 0.005 is expected to show as "Settled", so that tiny amount counts as
    // no balance.
    app.repo.saveParty(Party{.businessId = app.bizId, .name = QStringLiteral("Dipa"), .openingBalance = 0.005});
    app.repo.saveParty(Party{.businessId = app.bizId, .name = QStringLiteral("Esha"), .type = QStringLiteral("supplier"),
                             .openingBalance = -50, .creditLimit = 2500.5});
    QList<Party> list;
    for (const Party& p : app.repo.parties(app.bizId))
        if (p.name != u"Asha Stores" && p.name != u"Bharat Supplies")
            list.append(p);
    ASSERT_EQ(list.size(), 3);

    const QList<QVariantList> rows = parties::partyExportRows(list);
    // Column 6 joins the state code and name. Column 16 is the status that follows the balance's
    // sign: positive to collect, negative to pay.
    EXPECT_EQ(rows.at(0).at(6), QStringLiteral("27-Maharashtra"));
    EXPECT_EQ(rows.at(0).at(16), QStringLiteral("To collect"));
    EXPECT_EQ(rows.at(1).at(16), QStringLiteral("Settled"));
    EXPECT_EQ(rows.at(2).at(16), QStringLiteral("To pay"));
    EXPECT_EQ(parties::partyExportTitle(QDate(2024, 4, 1)), QStringLiteral("Parties 2024-04-01"));

    const QString xlsx = app.dir.file("parties.xlsx");
    const QString csv = app.dir.file("parties.csv");
    exportTo(app, list, xlsx, "format_excel");
    exportTo(app, list, csv, "format_csv");

    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = csvFile.readAll();
    // The CSV starts with the UTF-8 byte order mark. It has 3 CRLFs for its 4 lines (headers and
    // three parties), so the last line ends without one.
    EXPECT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(csvBytes.count("\r\n"), 3);

    // Both files are read back with Python's openpyxl and csv modules, as another program would
    // read them. A missing openpyxl is reported as a failure, not skipped silently.
    if (filestest::pythonHas(QStringLiteral("openpyxl"))) {
        const QJsonDocument view = filestest::runPython(
            QStringLiteral("import csv, json, sys, openpyxl\n"
                           "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                           "book = [[c for c in r] for r in ws.iter_rows(values_only=True)]\n"
                           "with open(sys.argv[2], newline='', encoding='utf-8-sig') as f:\n"
                           "    text = list(csv.reader(f))\n"
                           "print(json.dumps({'book': book, 'csv': text}))\n"),
            {xlsx, csv});
        const QJsonArray book = view[QStringLiteral("book")].toArray();
        // The workbook has a title in row 0, the headers in row 2 and the three parties in rows 3
        // to 5.
        ASSERT_EQ(book.size(), 6);
        EXPECT_EQ(book.at(0).toArray().at(0).toString().left(8), QStringLiteral("Parties "));
        QStringList headers;
        for (const QJsonValue v : book.at(2).toArray())
            headers << v.toString();
        EXPECT_EQ(headers, parties::partyExportHeaders());
        const QJsonArray esha = book.at(5).toArray();
        EXPECT_EQ(esha.at(0).toString(), QStringLiteral("Esha"));
        // Esha's credit limit and columns 14 and 15 come back as numbers, not text.
        EXPECT_EQ(esha.at(12).toDouble(), 2500.5);
        EXPECT_EQ(esha.at(14).toDouble(), -50);
        EXPECT_EQ(esha.at(15).toDouble(), -50);
        const QJsonArray text = view[QStringLiteral("csv")].toArray();
        ASSERT_EQ(text.size(), 4);
        EXPECT_EQ(text.at(0).toArray().at(16).toString(), QStringLiteral("Status"));
        EXPECT_EQ(text.at(1).toArray().at(0).toString(), QStringLiteral("Chetan, \"CK\" Traders"));
        EXPECT_EQ(text.at(1).toArray().at(13).toString(), QStringLiteral("15"));
    } else {
        ADD_FAILURE() << "no openpyxl for /usr/bin/python3";
    }

    // Read back in, every row names a party that exists.
    EXPECT_EQ(importFrom(app, xlsx), QStringLiteral("0 parties imported, 3 skipped"));
    EXPECT_EQ(importFrom(app, csv), QStringLiteral("0 parties imported, 3 skipped"));
    EXPECT_EQ(app.repo.parties(app.bizId).size(), 5);
}

// Writes the bytes and returns the path, so a test can set nextOpenPath in one line.
QString written(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(PartyImport, TheDialogFollowsTheChoicesAndUnreadableFilesSaySo)
{
    PartiesApp app(500, 800);
    std::optional<parties::ImportChoices> answer;
    bool answered = false;
    // The headers have an empty middle column, and 7 rows are reported. The preset maps name to
    // column 0 and type to column 2.
    parties::showImportMapping(app.window.get(), {"Customer", "", "Type"}, 7,
                               {columns({{"name", 0}, {"type", 2}}), QStringLiteral("customer")},
                               [&](std::optional<parties::ImportChoices> chosen) {
                                   answered = true;
                                   answer = std::move(chosen);
                               });
    ui::Overlay* dialog = app.topOverlay();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("import_found"))->text(),
              QStringLiteral("7 rows found. Match the columns:"));
    auto* name = dialog->findChild<QComboBox*>(QStringLiteral("import_column_name"));
    // Entry 0 of each column box is Skip, so entry i+1 stands for column i. The empty header is
    // labelled by its 1-based position, "Column 2".
    EXPECT_EQ(name->itemText(0), QStringLiteral("\u2014 Skip \u2014"));
    EXPECT_EQ(name->itemText(2), QStringLiteral("Column 2"));
    auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("import_ok"));
    // OK stays disabled while no column is chosen for the name. Entry 2 maps the name to column 1
    // and enables OK.
    name->setCurrentIndex(0);
    EXPECT_FALSE(ok->isEnabled());
    name->setCurrentIndex(2);
    EXPECT_TRUE(ok->isEnabled());
    // The segment button changes the default type that the dialog sends back.
    dialog->findChild<QAbstractButton*>(QStringLiteral("segment_supplier"))->click();
    ok->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->columns.value(QStringLiteral("name")), 1);
    EXPECT_EQ(answer->columns.value(QStringLiteral("type")), 2);
    EXPECT_EQ(answer->defaultType, QStringLiteral("supplier"));

    // A file that is not a workbook, and one without data rows.
    app.panels().nextOpenPath = written(app.dir.file("bad.xlsx"), "not a workbook");
    parties::importPartiesFlow(app.window.get(), *app.state, *app.files, QStringLiteral("customer"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.toastText().isEmpty(); }, 20000));
    EXPECT_TRUE(app.toastText().startsWith(QStringLiteral("Could not read the file: "))) << app.toastText().toStdString();
    app.panels().nextOpenPath = written(app.dir.file("empty.csv"), "Name,Phone\r\n,\r\n");
    parties::importPartiesFlow(app.window.get(), *app.state, *app.files, QStringLiteral("customer"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.toastText() == QStringLiteral("The file has no rows to import"); }, 20000));
    EXPECT_TRUE(app.toastIsError());
    EXPECT_EQ(app.topOverlay(), nullptr);
}

// Thousands of rows take a while to write: they go in on a worker under a dialog whose bar moves,
// while the window's event loop keeps turning, and the list then reads them in one change.
TEST(PartyImport, ALargeFileImportsOnAWorkerWhileTheWindowPaints)
{
    PartiesApp app;
    QByteArray csv = "Name,Phone,Opening balance\r\n";
    constexpr int rows = 3000;
    for (int i = 1; i <= rows; ++i)
        csv += "Party " + QByteArray::number(i) + "," + QByteArray::number(9000000000LL + i) + ",10\r\n";
    app.panels().nextOpenPath = written(app.dir.file("many.csv"), csv);
    const auto revBefore = app.state->rev().value();
    parties::importPartiesFlow(app.window.get(), *app.state, *app.files, QStringLiteral("customer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.topOverlay() && app.topOverlay()->objectName() == u"import_mapping"; }, 20000));
    app.topOverlay()->findChild<QAbstractButton*>(QStringLiteral("import_ok"))->click();
    // Confirming returns before the 3000 rows are written, so a write is still running and the
    // work dialog is on top.
    ASSERT_GT(ui::writesRunning(), 0) << "the click returned before the rows were written";
    ASSERT_NE(app.topOverlay(), nullptr);
    EXPECT_EQ(app.topOverlay()->objectName(), QStringLiteral("work_dialog"));

    // keptPainting checks that the window painted while the worker wrote the rows.
    EXPECT_TRUE(keptPainting(watchWork(app.window.get())));
    QCoreApplication::processEvents();
    EXPECT_EQ(app.toastText(), QStringLiteral("3000 parties imported, 0 skipped"));
    // The 3000 new parties plus the 2 already in the shop.
    EXPECT_EQ(app.repo.parties(app.bizId).size(), rows + 2);
    EXPECT_GT(app.state->rev().value(), revBefore);
    EXPECT_EQ(app.topOverlay(), nullptr);
}

} // namespace
