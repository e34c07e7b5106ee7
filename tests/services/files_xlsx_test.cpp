/*
 * Tests how workbooks are written and read: files::toExcel builds a workbook from a title, headers
 * and rows, files::readTable and readTableCompact turn workbook bytes back into rows of text, and
 * files::excelSheetName derives a sheet name. Exports are checked two ways: by reading them back,
 * and by the cell types and values openpyxl reports when python3 has it. Workbooks written with
 * libxlsxwriter or assembled part by part with filestest::makeZip cover layouts other programs
 * produce. Malformed, oversized and zip-bomb inputs must each end in a ValidationError, whose
 * message readError hands back for comparison.
 */
#include "core/errors.h"
#include "services/table_import.h"
#include "services/xlsx_writer.h"
#include "support/testenv.h"

#include "services/files_testutil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <xlsxwriter.h>

#include <gtest/gtest.h>

namespace {

using Rows = QList<QStringList>;

// Shared export fixture: four columns, so every expected row below is four cells wide.
const QStringList headers{QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Rate"), QStringLiteral("Note")};
// The second row mixes a qlonglong and a null QVariant with the first row's int. The checks can
// then show that both integer kinds become numbers and that null becomes an empty text cell.
const QList<QVariantList> rows{
    {QStringLiteral("Pen"), 10, 12.5, QStringLiteral("=1+1")},
    {QStringLiteral("Ink"), qlonglong(3), 0.1, QVariant()},
};

// Returns the ValidationError message, or the text "(accepted)" when no error is thrown. A wrongly
// accepted file then fails the comparison with a readable value instead of passing silently.
QString readError(const QByteArray& bytes, const files::ImportLimits& limits = {})
{
    try {
        (void)files::readTable(bytes, QStringLiteral("book.xlsx"), limits);
    } catch (const ValidationError& e) {
        // Only ValidationError is caught, so any other exception escapes and fails the test
        // outright.
        return e.message();
    }
    return QStringLiteral("(accepted)");
}

// What openpyxl sees in each workbook: its sheet names and, for the first sheet, [type, value] per cell.
QJsonArray openpyxlView(const QList<QByteArray>& books)
{
    // The temporary directory lives until the script has run, because the script reads the written
    // files by path.
    const testenv::TempDir tmp;
    QStringList paths;
    for (qsizetype i = 0; i < books.size(); ++i) {
        QFile file(tmp.file(QStringLiteral("b%1.xlsx").arg(i)));
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(books[i]);
        paths.append(file.fileName());
    }
    // Every path goes to a single python3 run. The printed JSON array holds one object per book,
    // in the order given. default=str turns values JSON cannot hold into their text.
    return filestest::runPython(
               QStringLiteral("import json, sys, openpyxl\n"
                              "out = []\n"
                              "for path in sys.argv[1:]:\n"
                              "    wb = openpyxl.load_workbook(path)\n"
                              "    ws = wb.worksheets[0]\n"
                              "    rows = [[[c.data_type, c.value] for c in row] for row in ws.iter_rows()]\n"
                              "    out.append({'sheets': wb.sheetnames, 'rows': rows})\n"
                              "print(json.dumps(out, default=str))\n"),
               paths)
        .array();
}

// Builds the [type, value] pair the script prints for one cell, e.g. cell("n", 10) gives ["n",
// 10].
QJsonArray cell(const char* type, const QJsonValue& value)
{
    return QJsonArray{QString::fromLatin1(type), value};
}

// Skips rather than fails when openpyxl is absent, since the check depends on a python package
// outside the build.
TEST(FilesXlsx, OpenpyxlReadsTitleHeadersAndTypedCells)
{
    if (!filestest::pythonHas(QStringLiteral("openpyxl")))
        GTEST_SKIP() << "no openpyxl for /usr/bin/python3";
    // The title doubles as the sheet name here, and the first assertion below checks it reaches
    // openpyxl unchanged.
    const QJsonArray view = openpyxlView({files::toExcel(QStringLiteral("Stock summary"), headers, rows,
                                                         QStringLiteral("Stock summary"))});
    // One book was written, so exactly one view must come back before indexing it.
    ASSERT_EQ(view.size(), 1);
    const QJsonObject book = view[0].toObject();
    EXPECT_EQ(book[QStringLiteral("sheets")].toArray(), QJsonArray{QStringLiteral("Stock summary")});
    // A default QJsonValue is JSON null, which is what the script prints for a cell with no value.
    const QJsonValue none;
    // openpyxl pads every row to the widest one: the title row and the blank second row still show
    // four cells. The "=1+1" note must arrive as type "s", plain text and not a formula.
    const QJsonArray expected{
        QJsonArray{cell("s", QStringLiteral("Stock summary")), cell("n", none), cell("n", none), cell("n", none)},
        QJsonArray{cell("n", none), cell("n", none), cell("n", none), cell("n", none)},
        QJsonArray{cell("s", QStringLiteral("Item")), cell("s", QStringLiteral("Qty")), cell("s", QStringLiteral("Rate")),
                   cell("s", QStringLiteral("Note"))},
        QJsonArray{cell("s", QStringLiteral("Pen")), cell("n", 10), cell("n", 12.5), cell("s", QStringLiteral("=1+1"))},
        // The empty value is an empty text cell, not a missing one.
        QJsonArray{cell("s", QStringLiteral("Ink")), cell("n", 3), cell("n", 0.1), cell("s", QString())},
    };
    EXPECT_EQ(book[QStringLiteral("rows")].toArray(), expected);
}

TEST(FilesXlsx, SheetNamesAreValidAndTitlesKeptWhole)
{
    if (!filestest::pythonHas(QStringLiteral("openpyxl")))
        GTEST_SKIP() << "no openpyxl for /usr/bin/python3";
    struct Case {
        QString title;
        QString sheet;
    };
    const QList<Case> cases{
        {QStringLiteral("Party ledger of Ravi Traders 24"), QStringLiteral("Party ledger of Ravi Traders 2")},
        {QStringLiteral("GSTR-1 01/04/2024-30/04/2024"), QStringLiteral("GSTR-1 01042024-30042024")},
        {QStringLiteral("[Draft]: a\\b?*"), QStringLiteral("Draft ab")},
        {QStringLiteral("'Quoted'"), QStringLiteral("Quoted")},
        {QStringLiteral("::"), QStringLiteral("Sheet1")},
        {QString(), QStringLiteral("Sheet1")},
    };
    // The first title is 31 UTF-16 units long, and its expected sheet name stops after 30 of them.
    ASSERT_EQ(cases[0].title.size(), 31);
    QList<QByteArray> books;
    // No data rows, so each book holds only its title and an empty header list.
    for (const Case& c : cases)
        books.append(files::toExcel(c.title, headers, {}, c.title));
    const QJsonArray view = openpyxlView(books);
    ASSERT_EQ(view.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title.toStdString());
        const QJsonObject book = view[i].toObject();
        EXPECT_EQ(book[QStringLiteral("sheets")].toArray(), QJsonArray{cases[i].sheet});
        // View path: rows, then the first row, then its first cell, then index 1 of the [type,
        // value] pair, which is the value of A1.
        const QJsonValue a1 = book[QStringLiteral("rows")].toArray()[0].toArray()[0].toArray()[1];
        EXPECT_EQ(a1, QJsonValue(cases[i].title));   // an empty title too is a text cell
    }
}

// The input is 29 letters, a character stored as a surrogate pair, then "b". The expected name
// stops before the pair instead of keeping half of it. The apostrophe case shows that inner quotes
// stay.
TEST(FilesXlsx, SheetNameNeverSplitsACharacter)
{
    const QString name = QString(29, u'a') + QStringLiteral("😀b");
    EXPECT_EQ(files::excelSheetName(name), QString(29, u'a'));
    EXPECT_EQ(files::excelSheetName(QStringLiteral("Apr'24")), QStringLiteral("Apr'24"));
}

TEST(FilesXlsx, RefusesTextsASpreadsheetCannotHold)
{
    // 32768 characters is one past the longest text the writer accepts; the limit is checked on
    // data cells.
    const QList<QVariantList> longText{{QString(32768, u'x')}};
    EXPECT_THROW((void)files::toExcel(QStringLiteral("T"), headers, longText, QStringLiteral("T")), ValidationError);
    // 32767 characters, the longest accepted, must survive the round trip whole.
    const QList<QVariantList> fits{{QString(32767, u'x')}};
    // Index 3 is the data row: even with empty headers, the title, the blank row and the header
    // row come first.
    EXPECT_EQ(files::readTable(files::toExcel(QStringLiteral("T"), {}, fits, QStringLiteral("T")), QStringLiteral("t.xlsx"))
                  .at(3)
                  .at(0)
                  .size(),
              32767);
}

// The reader turns every cell into text: numbers become their shortest decimal form, and null
// becomes an empty string.
TEST(FilesXlsx, OwnExportReadsBack)
{
    // Same book the openpyxl test inspects, so both views of one export are covered.
    const QByteArray book = files::toExcel(QStringLiteral("Stock summary"), headers, rows, QStringLiteral("Stock summary"));
    const Rows expected{
        {QStringLiteral("Stock summary"), QString(), QString(), QString()},
        {QString(), QString(), QString(), QString()},
        headers,
        {QStringLiteral("Pen"), QStringLiteral("10"), QStringLiteral("12.5"), QStringLiteral("=1+1")},
        {QStringLiteral("Ink"), QStringLiteral("3"), QStringLiteral("0.1"), QString()},
    };
    // The "=1+1" note reads back as the literal text it was written as.
    EXPECT_EQ(files::readTable(book, QStringLiteral("stock.xlsx")), expected);
}

TEST(FilesXlsx, ReadsWorkbookWrittenByLibxlsxwriter)
{
    // libxlsxwriter writes to a path, so the workbook is made on disk and then read into memory.
    const testenv::TempDir tmp;
    const QByteArray path = QFile::encodeName(tmp.file(QStringLiteral("items.xlsx")));
    // Three number formats: a money format, a date-only one and a date-time one. They let the
    // reader tell plain numbers from dates by style alone.
    lxw_workbook* wb = workbook_new(path.constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Items");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* stamp = workbook_add_format(wb);
    format_set_num_format(stamp, "dd/mm/yyyy hh:mm");
    const char* names[] = {"Name", "Price", "Active", "Expiry", "Total"};
    // Row 0 holds the five headers as plain strings with no format.
    for (lxw_col_t c = 0; c < 5; ++c)
        worksheet_write_string(ws, 0, c, names[c], nullptr);
    // Datetimes written through these formats are stored as serial numbers. They come back as ISO
    // text, with the time left off when it is midnight.
    lxw_datetime day{2024, 4, 1, 0, 0, 0};
    lxw_datetime afternoon{2024, 4, 1, 13, 30, 0};
    worksheet_write_string(ws, 1, 0, "Pen", nullptr);
    worksheet_write_number(ws, 1, 1, 12.5, money);
    worksheet_write_boolean(ws, 1, 2, 1, nullptr);
    worksheet_write_datetime(ws, 1, 3, &day, date);
    // A formula with a cached result of 25: the reader takes the cached value, not the formula
    // text.
    worksheet_write_formula_num(ws, 1, 4, "=B2*2", nullptr, 25);
    // The bytes are UTF-8 and must read back as the expected text below.
    worksheet_write_string(ws, 3, 0, "Ink \xE2\x82\xB9", nullptr);
    worksheet_write_number(ws, 3, 1, 1234.5, nullptr);
    worksheet_write_boolean(ws, 3, 2, 0, nullptr);
    worksheet_write_datetime(ws, 3, 3, &afternoon, stamp);
    // A control character inside a string is kept as is.
    worksheet_write_string(ws, 3, 4, "a\x01" "b", nullptr);
    // Nothing is written to rows 2 and 4, and one cell sits at row 5, column 6. The reader still
    // yields every row up to the last, each padded to seven columns.
    worksheet_write_string(ws, 5, 6, "far", nullptr);
    // The file is only complete once the workbook is closed.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    QFile file(tmp.file(QStringLiteral("items.xlsx")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    // Shorthand for the many empty cells of the padded rows.
    const QString e;
    const Rows expected{
        {QStringLiteral("Name"), QStringLiteral("Price"), QStringLiteral("Active"), QStringLiteral("Expiry"),
         QStringLiteral("Total"), e, e},
        {QStringLiteral("Pen"), QStringLiteral("12.5"), QStringLiteral("TRUE"), QStringLiteral("2024-04-01"),
         QStringLiteral("25"), e, e},
        {e, e, e, e, e, e, e},
        {QStringLiteral("Ink ₹"), QStringLiteral("1234.5"), QStringLiteral("FALSE"), QStringLiteral("2024-04-01 13:30:00"),
         QStringLiteral("a\x01" "b"), e, e},
        {e, e, e, e, e, e, e},
        {e, e, e, e, e, e, QStringLiteral("far")},
    };
    EXPECT_EQ(files::readTable(file.readAll(), QStringLiteral("items.xlsx")), expected);
}

// A workbook laid out as LibreOffice and Excel write them: shared strings with rich-text runs and a
// phonetic guide, inline strings, styled empty cells, cells and rows without references, a date style,
// and a first sheet that is not sheet1.xml.
QByteArray handMadeWorkbook()
{
    using filestest::mainNs;
    using filestest::relNs;
    using filestest::relType;
    // Parts are written with and without the XML declaration, as different programs do.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray relsNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    // The workbook lists "Parties" first, and its relationship target is an absolute path to
    // sheet2.xml. The reader must follow the sheet order and the relationship, not the part named
    // sheet1.xml.
    return filestest::makeZip({
        {QStringLiteral("[Content_Types].xml"),
         xml + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         xml + "<Relationships " + relsNs + "><Relationship Id=\"rId1\" Type=\"" + relType
             + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         xml + "<workbook " + mainNs + " " + relNs + "><workbookPr/><sheets>"
               "<sheet name=\"Parties\" sheetId=\"2\" state=\"visible\" r:id=\"rId3\"/>"
               "<sheet name=\"Other\" sheetId=\"1\" state=\"visible\" r:id=\"rId2\"/>"
               "</sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         xml + "<Relationships " + relsNs + ">"
               "<Relationship Id=\"rId1\" Type=\"" + relType + "styles\" Target=\"styles.xml\"/>"
               "<Relationship Id=\"rId2\" Type=\"" + relType + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
               "<Relationship Id=\"rId3\" Type=\"" + relType + "worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
               "<Relationship Id=\"rId4\" Type=\"" + relType + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
               "</Relationships>"},
        {QStringLiteral("xl/sharedStrings.xml"),
         xml + "<sst " + mainNs + " count=\"4\" uniqueCount=\"4\">"
               "<si><t>Name</t></si>"
               "<si><t xml:space=\"preserve\">Phone </t></si>"
               "<si><r><rPr><b val=\"true\"/></rPr><t>Ravi</t></r><r><t xml:space=\"preserve\"> Traders</t></r>"
               "<rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></si>"
               "<si><t>Line_x000D_two</t></si>"
               "</sst>"},
        {QStringLiteral("xl/styles.xml"),
         xml + "<styleSheet " + mainNs + "><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"DD/MM/YYYY\"/>"
               "</numFmts><cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
               "<cellXfs count=\"3\"><xf numFmtId=\"0\" xfId=\"0\"/><xf numFmtId=\"4\" xfId=\"0\"/>"
               "<xf numFmtId=\"164\" xfId=\"0\"/></cellXfs></styleSheet>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         xml + "<worksheet " + mainNs + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>wrong sheet</t></is>"
               "</c></row></sheetData></worksheet>"},
        {QStringLiteral("xl/worksheets/sheet2.xml"),
         xml + "<worksheet " + mainNs + "><dimension ref=\"A1:D6\"/><sheetData>"
               "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
               "<c r=\"C1\" t=\"inlineStr\"><is><t>City</t></is></c><c r=\"D1\" s=\"1\"/></row>"
               "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"1\"><v>9876543210</v></c>"
               "<c r=\"C2\" t=\"inlineStr\"><is><r><t>Pu</t></r><r><t>ne</t></r></is></c><c r=\"D2\" t=\"b\"><v>1</v></c></row>"
               "<row r=\"4\"><c t=\"s\"><v>3</v></c><c s=\"2\"><v>45383</v></c>"
               "<c r=\"D4\" t=\"str\"><f>A4</f><v>Line two</v></c></row>"
               "<row><c r=\"A5\" t=\"e\"><v>#DIV/0!</v></c><c r=\"C5\"><v>1.5E+3</v></c></row>"
               "<row r=\"6\" spans=\"1:4\"><c r=\"A6\" s=\"1\"/><c r=\"B6\" t=\"s\"/></row>"
               "</sheetData></worksheet>"},
    });
}

// Expected: rich-text runs are joined and the phonetic run is dropped, _x000D_ becomes a carriage
// return, and number-format 4 keeps a plain number. The custom DD/MM/YYYY format turns 45383 into
// a date. Cells and rows without references take the next place, and "1.5E+3" reads as "1500". The
// last row holds only empty styled cells, so it is dropped and five rows remain.
TEST(FilesXlsx, ReadsHandMadeWorkbook)
{
    const QString e;
    const Rows expected{
        {QStringLiteral("Name"), QStringLiteral("Phone "), QStringLiteral("City"), e},
        {QStringLiteral("Ravi Traders"), QStringLiteral("9876543210"), QStringLiteral("Pune"), QStringLiteral("TRUE")},
        {e, e, e, e},
        {QStringLiteral("Line\rtwo"), QStringLiteral("2024-04-01"), e, QStringLiteral("Line two")},
        {QStringLiteral("#DIV/0!"), e, QStringLiteral("1500"), e},
    };
    EXPECT_EQ(files::readTable(handMadeWorkbook(), QStringLiteral("parties.xlsx")), expected);
}

TEST(FilesXlsx, ReadsASheetFarLargerThanOneReadOfItsPart)
{
    // 5000 rows make the sheet part many times larger than a single read, so the reader must
    // stream it across reads.
    QList<QVariantList> many;
    for (int i = 0; i < 5000; ++i)
        many.append({QStringLiteral("Item %1").arg(i), i, i * 0.25, QStringLiteral("note")});
    const Rows read = files::readTable(files::toExcel(QStringLiteral("T"), headers, many, QStringLiteral("T")),
                                       QStringLiteral("big.xlsx"));
    // The title and header rows come before the data, so the first data row sits 5000 rows from
    // the end.
    ASSERT_GT(read.size(), 5000);   // the title and header rows, then the rows
    EXPECT_EQ(read[read.size() - 5000],
              (QStringList{QStringLiteral("Item 0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("note")}));
    // The last row's rate is 4999 * 0.25 = 1249.75.
    EXPECT_EQ(read.last(), (QStringList{QStringLiteral("Item 4999"), QStringLiteral("4999"), QStringLiteral("1249.75"),
                                        QStringLiteral("note")}));
}

TEST(FilesXlsx, DatesEndAtTheLastDayOfTheYear9999)
{
    // Builds a one-cell workbook. The frame's second entry is the part holding <sheets>, where the
    // date1904 flag is set. The third holds the relationships, where the styles part is linked.
    // Style 1 uses built-in format 22, a date-time format, so A1 is read as a date.
    const auto book = [](bool date1904, const QByteArray& cells) {
        filestest::ZipEntries entries = filestest::workbookFrame();
        entries[1].second.replace("<sheets>", date1904 ? "<workbookPr date1904=\"1\"/><sheets>" : "<sheets>");
        entries[2].second.replace("</Relationships>", QByteArray("<Relationship Id=\"rId3\" Type=\"" + filestest::relType
                                                                     + "styles\" Target=\"styles.xml\"/></Relationships>"));
        entries.append({QStringLiteral("xl/styles.xml"), "<styleSheet " + filestest::mainNs
                                                             + "><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
                                                               "<xf numFmtId=\"22\"/></cellXfs></styleSheet>"});
        entries.append({QStringLiteral("xl/worksheets/sheet1.xml"),
                        "<worksheet " + filestest::mainNs + "><sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>"});
        return filestest::makeZip(entries);
    };
    struct Case {
        const char* name;
        bool date1904;
        QByteArray serial;
        QString text;
    };
    // In the 1904 system each serial is 1462 less than in the 1900 system: 2958465 - 1462 =
    // 2957003. A fraction of 0.99999999 day is 86399.999 seconds, which must show as 23:59:59
    // rather than roll into the next day. Serials past the last day fall back to plain numbers.
    const QList<Case> cases{
        {"the last day", false, "2958465", QStringLiteral("9999-12-31")},
        {"a moment before midnight", false, "2958465.99999999", QStringLiteral("9999-12-31 23:59:59")},
        {"the day after is a number", false, "2958466", QStringLiteral("2958466")},
        {"an ordinary date and time", false, "45383.5", QStringLiteral("2024-04-01 12:00:00")},
        {"1904 system: the last day", true, "2957003", QStringLiteral("9999-12-31")},
        {"1904 system: a moment before midnight", true, "2957003.99999999", QStringLiteral("9999-12-31 23:59:59")},
        {"1904 system: past the last day", true, "2957004", QStringLiteral("2957004")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the serial changes between cases; the cell always uses style 1.
        const Rows rows = files::readTable(book(c.date1904, "<c r=\"A1\" s=\"1\"><v>" + c.serial + "</v></c>"),
                                           QStringLiteral("dates.xlsx"));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0], QStringList{c.text});
    }
}

// Every malformed input must fail with the same generic message and never with another exception.
// readError lets any other exception escape and fail the test.
TEST(FilesXlsx, MalformedWorkbooksAreRefusedCleanly)
{
    const QString unreadable = QStringLiteral("Could not read the file");
    const QByteArray own = files::toExcel(QStringLiteral("T"), headers, rows, QStringLiteral("T"));
    filestest::ZipEntries noSheets = filestest::workbookFrame();
    noSheets[1].second = "<workbook " + filestest::mainNs + "><sheets/></workbook>";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The cuts come from the real export: half of it, and one ten bytes short, which lands inside
    // the zip's closing directory record. A shared-string index of 9 refers past the single entry.
    // XFE is one column past XFD, the last one.
    const QList<Case> cases{
        {"not a zip", "Name,Phone\nRavi,1\n"},
        {"empty file", QByteArray()},
        {"truncated zip", own.left(own.size() / 2)},
        {"zip cut just before its directory end", own.left(own.size() - 10)},
        {"zip without a workbook", filestest::makeZip({{QStringLiteral("a.txt"), "x"}})},
        {"workbook without sheets", filestest::makeZip(noSheets)},
        {"shared string out of range", filestest::simpleWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>9</v></c></row>", "<si><t>a</t></si>")},
        {"broken XML", filestest::simpleWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></row>")},
        {"document type declaration",
         filestest::makeZip(filestest::workbookFrame()
                            << std::pair{QStringLiteral("xl/worksheets/sheet1.xml"),
                                         QByteArray("<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]>"
                                                    "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&a;</t></is></c>"
                                                    "</row></sheetData></worksheet>")})},
        {"cell reference past the last column", filestest::simpleWorkbook("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")},
        {"row number zero", filestest::simpleWorkbook("<row r=\"0\"><c><v>1</v></c></row>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readError(c.bytes), unreadable);
    }
}

// Row 100001 is one past the row limit. Rows 1 to 1000 at column XFD span 1000 * 16384 =
// 16,384,000 places, past the 5,000,000-cell limit, though only two cells have values.
TEST(FilesXlsx, RefusesSheetsPastTheRowAndCellLimits)
{
    EXPECT_EQ(readError(filestest::simpleWorkbook("<row r=\"100001\"><c r=\"A100001\"><v>1</v></c></row>")),
              QStringLiteral("The file has too many rows to import (over 1,00,000)"));
    EXPECT_EQ(readError(filestest::simpleWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                  "<row r=\"1000\"><c r=\"XFD1000\"><v>1</v></c></row>")),
              QStringLiteral("The file has too many cells to import (over 50,00,000)"));
    // Empty cells far out, styled or not, cost nothing.
    const Rows one{{QStringLiteral("1")}};
    // Empty cells at XFD1 and XFD1048576 neither widen the table nor count against the limits, so
    // only A1 remains.
    EXPECT_EQ(files::readTable(filestest::simpleWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\" s=\"0\"/></row>"
                                                         "<row r=\"1048576\"><c r=\"XFD1048576\"/></row>"),
                               QStringLiteral("x.xlsx")),
              one);
}

TEST(FilesXlsx, ZipBombIsRefusedWithoutUnpackingIt)
{
    // A sheet that unpacks to just over 200 MB from a few hundred kilobytes.
    QByteArray sheet = "<worksheet " + filestest::mainNs + "><sheetData>";
    // 201 MiB of spaces, just over the 200 MB limit, compress to under 1 MiB, as the assertion
    // below checks.
    sheet.append(QByteArray(201 * 1024 * 1024, ' '));
    sheet.append("</sheetData></worksheet>");
    filestest::ZipEntries entries = filestest::workbookFrame();
    entries.append({QStringLiteral("xl/worksheets/sheet1.xml"), sheet});
    const QByteArray bomb = filestest::makeZip(entries);
    // Frees the large buffer once it has been compressed; only the zip is needed from here on.
    sheet.clear();
    ASSERT_LT(bomb.size(), 1024 * 1024);
    // The reader refuses from the declared size in the zip directory, before unpacking anything.
    EXPECT_EQ(readError(bomb), QStringLiteral("The workbook is too large to import (a part of it unpacks to over 200 MB)"));
}

TEST(FilesXlsx, ZipBombWithFalseSizesIsRefused)
{
    // The same kind of bomb, its directory claiming a small size: the unpacking itself stops at the limit.
    files::ImportLimits limits;
    // A 1 MiB limit keeps the bomb small: the sheet is 3 MiB of spaces.
    limits.maxEntryBytes = 1024 * 1024;
    QByteArray sheet = "<worksheet><sheetData>" + QByteArray(3 * 1024 * 1024, ' ') + "</sheetData></worksheet>";
    filestest::ZipEntries entries = filestest::workbookFrame();
    entries.append({QStringLiteral("xl/worksheets/sheet1.xml"), sheet});
    QByteArray bomb = filestest::makeZip(entries);
    const QByteArray name = "xl/worksheets/sheet1.xml";
    int patched = 0;
    // Walks each central-directory header, whose signature follows the ZIP format. At offset 28 is
    // the name length, at 46 the name, and at offsets 42 and 44 the two halves of the local
    // header's position.
    for (qsizetype at = bomb.indexOf("PK\x01\x02"); at >= 0; at = bomb.indexOf("PK\x01\x02", at + 4)) {
        const auto u16 = [&](qsizetype i) { return int(uchar(bomb[i])) | int(uchar(bomb[i + 1])) << 8; };
        if (bomb.mid(at + 46, u16(at + 28)) != name)
            continue;
        const qsizetype local = qsizetype(u16(at + 42)) | qsizetype(u16(at + 44)) << 16;
        // The uncompressed size sits at offset 24 in the central header and at offset 22 in the
        // local one. Both are set to 512 bytes, written little-endian, so neither claims the real
        // size.
        for (const qsizetype field : {at + 24, local + 22}) {
            bomb[field] = char(0x00);
            bomb[field + 1] = char(0x02);
            bomb[field + 2] = 0;
            bomb[field + 3] = 0;
        }
        ++patched;
    }
    // Exactly one entry, the sheet, must have been patched, or the test would prove nothing.
    ASSERT_EQ(patched, 1);
    const QString error = readError(bomb, limits);
    // Either message passes. The stream that outgrows its claimed size may be refused as
    // unreadable or at the 1 MB cap, so long as unpacking stops.
    EXPECT_TRUE(error == QStringLiteral("Could not read the file")
                || error == QStringLiteral("The workbook is too large to import (a part of it unpacks to over 1 MB)"))
        << error.toStdString();
    // Unpatched, it is refused by its declared size.
    EXPECT_EQ(readError(filestest::makeZip(entries), limits),
              QStringLiteral("The workbook is too large to import (a part of it unpacks to over 1 MB)"));
}

// A row's cells may come in any column order (the last value for a place wins); rows come in order, as
// every spreadsheet program writes them, and a sheet that goes back to an earlier row is refused.
TEST(FilesXlsx, TakesARowsCellsInAnyOrderButRowsOnlyInOrder)
{
    // C1 is written twice, and its second value, 4, replaces 3. Row 2 is missing and reads as a
    // row of empties. The width is three, set by column C.
    const QByteArray shuffled = filestest::simpleWorkbook(
        "<row r=\"1\"><c r=\"C1\"><v>3</v></c><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>4</v></c></row>"
        "<row r=\"3\"><c r=\"B3\"><v>2</v></c></row>");
    EXPECT_EQ(files::readTable(shuffled, QStringLiteral("t.xlsx")),
              (Rows{{"1", "", "4"}, {"", "", ""}, {"", "2", ""}}));
    // The compact table keeps rows without cells, so the missing row counts in size() while
    // holding no cells.
    const files::Table compact = files::readTableCompact(shuffled, QStringLiteral("t.xlsx"));
    EXPECT_EQ(compact.size(), 3);
    EXPECT_EQ(compact.width(), 3);
    EXPECT_EQ(compact.cellCount(1), 0) << "an empty row costs no cells";
    EXPECT_EQ(compact.cell(2, 5), QStringView()) << "past a row's end reads as empty";

    // Row 1 after row 2 goes backwards, which the reader refuses.
    EXPECT_EQ(readError(filestest::simpleWorkbook("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"
                                                  "<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")),
              QStringLiteral("Could not read the file"));
}

} // namespace
