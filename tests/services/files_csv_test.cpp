/*
 * Tests the CSV writer toCsv byte for byte, and tests readTable on files written by this program
 * and on files from other programs. The writer adds a UTF-8 byte-order mark and separates rows
 * with CR LF, with none after the last row. It quotes fields that need quoting and puts an
 * apostrophe before texts a spreadsheet could run as a formula. The reader detects the separator
 * and the encoding, skips blank rows, and removes those apostrophes again. Python's csv module
 * independently checks the same bytes when python3 is available. Errors and limits surface as a
 * ValidationError carrying a user-facing message.
 */
#include "core/errors.h"
#include "services/csv.h"
#include "services/table_import.h"
#include "support/testenv.h"

#include "services/files_testutil.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Rows = QList<QStringList>;

// The three-byte UTF-8 byte-order mark. Every toCsv output starts with it, even a table with no
// headers and no rows.
const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Python's csv module yields only strings. Any other JSON value would become an empty string here.
QStringList jsonRow(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& cell : value.toArray())
        out.append(cell.toString());
    return out;
}

// A table that holds every kind of field the writer treats specially.
struct MixedTable {
    QStringList headers{QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Qty"), QStringLiteral("Note")};
    // The rows mix commas, doubled quotes, edge spaces, LF and CR inside fields, formulas, a 1e21
    // real, a null and an empty string, a rupee amount with a comma, and "@".
    QList<QVariantList> rows{
        {QStringLiteral("Ravi, Sons"), 12.0, 3, QStringLiteral("He said \"hi\"")},
        {QStringLiteral(" lead"), 0.1, QVariant(), QStringLiteral("trail ")},
        {QStringLiteral("line\nbreak"), -2.5, qlonglong(1234567890123), QStringLiteral("cr\rhere")},
        {QStringLiteral("=SUM(A1:A3)"), 1e21, QString(), QStringLiteral("plain")},
        {QStringLiteral("-5 kg"), 0.1 + 0.2, QStringLiteral("₹1,180.50"), QStringLiteral("@home")},
    };
    // What a reader of the file sees: the apostrophes before formula-like texts included.
    Rows asRead{
        {QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Qty"), QStringLiteral("Note")},
        {QStringLiteral("Ravi, Sons"), QStringLiteral("12.0"), QStringLiteral("3"), QStringLiteral("He said \"hi\"")},
        {QStringLiteral(" lead"), QStringLiteral("0.1"), QString(), QStringLiteral("trail ")},
        {QStringLiteral("line\nbreak"), QStringLiteral("-2.5"), QStringLiteral("1234567890123"), QStringLiteral("cr\rhere")},
        {QStringLiteral("'=SUM(A1:A3)"), QStringLiteral("1000000000000000000000.0"), QString(), QStringLiteral("plain")},
        {QStringLiteral("-5 kg"), QStringLiteral("0.30000000000000004"), QStringLiteral("₹1,180.50"), QStringLiteral("'@home")},
    };
};

TEST(FilesCsv, WritesExactBytes)
{
    const MixedTable t;
    // The quote rule on one field: He said "hi" is written as "He said ""hi""". Note the CR LF
    // after every line except the last.
    const QByteArray expected = bom
        + QStringLiteral("Name,Amount,Qty,Note\r\n"
                         "\"Ravi, Sons\",12.0,3,\"He said \"\"hi\"\"\"\r\n"
                         "\" lead\",0.1,,\"trail \"\r\n"
                         "\"line\nbreak\",-2.5,1234567890123,\"cr\rhere\"\r\n"
                         "'=SUM(A1:A3),1000000000000000000000.0,,plain\r\n"
                         "-5 kg,0.30000000000000004,\"₹1,180.50\",'@home")
              .toUtf8();
    EXPECT_EQ(files::toCsv(t.headers, t.rows), expected);
}

TEST(FilesCsv, SmallTables)
{
    struct Case {
        const char* name;
        QStringList headers;
        QList<QVariantList> rows;
        QByteArray expected;
    };
    const QList<Case> cases{
        {"header only, no line break after it", {QStringLiteral("Name")}, {}, bom + "Name"},
        {"no headers and no rows", {}, {}, bom},
        {"whole numbers stay bare", {QStringLiteral("N")}, {{0}, {-7}, {qulonglong(18446744073709551615ULL)}},
         bom + "N\r\n0\r\n-7\r\n18446744073709551615"},
        {"reals keep one decimal", {QStringLiteral("R")}, {{-0.0}, {1e-7}, {2.0f}}, bom + "R\r\n-0.0\r\n0.0000001\r\n2.0"},
        {"formula-like headers are neutralised too", {QStringLiteral("=A1"), QStringLiteral("+x")}, {},
         bom + "'=A1,'+x"},
        {"a tab or CR at the start", {QStringLiteral("\tx"), QStringLiteral("\ry")}, {}, bom + "'\tx,\"'\ry\""},
        {"booleans and reals that are not finite as text", {QStringLiteral("X")},
         {{true}, {std::numeric_limits<double>::infinity()}, {-std::numeric_limits<double>::infinity()}},
         bom + "X\r\ntrue\r\ninf\r\n'-inf"},
        {"blank-only field is quoted", {QStringLiteral(" ")}, {}, bom + "\" \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files::toCsv(c.headers, c.rows), c.expected);
    }
}

TEST(FilesCsv, PythonReadsTheSameRows)
{
    // csv is in Python's standard library, so this check effectively asks whether python3 can be
    // run.
    if (!filestest::pythonHas(QStringLiteral("csv")))
        GTEST_SKIP() << "no /usr/bin/python3";
    const MixedTable t;
    const testenv::TempDir tmp;
    QFile file(tmp.file(QStringLiteral("t.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(files::toCsv(t.headers, t.rows));
    file.close();
    // utf-8-sig drops the byte-order mark, and newline='' lets the csv module handle the LF and CR
    // inside quoted fields itself.
    const QJsonDocument doc = filestest::runPython(
        QStringLiteral("import csv, json, sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                       "    print(json.dumps(list(csv.reader(f))))\n"),
        {file.fileName()});
    Rows read;
    for (const QJsonValue& row : doc.array())
        read.append(jsonRow(row));
    // Python keeps the apostrophes the writer added, which is why asRead includes them.
    EXPECT_EQ(read, t.asRead);
}

TEST(FilesCsv, OwnExportImportsBackUnchanged)
{
    const MixedTable t;
    Rows expected = t.asRead;
    // readTable removes the added apostrophe, so these two cells come back as the original text.
    // The numbers still come back as their written text.
    expected[4][0] = QStringLiteral("=SUM(A1:A3)");
    expected[5][3] = QStringLiteral("@home");
    EXPECT_EQ(files::readTable(files::toCsv(t.headers, t.rows), QStringLiteral("t.csv")), expected);

    // Texts full of semicolons do not fool the separator detection.
    const QStringList headers{QStringLiteral("Item"), QStringLiteral("Note")};
    // Each line has six semicolons and one comma, yet the comma must still be picked as the
    // separator.
    const QList<QVariantList> rows{{QStringLiteral("a;b;c"), QStringLiteral("x;y;z;w")},
                                   {QStringLiteral("d;e;f"), QStringLiteral("p;q;r;s")}};
    EXPECT_EQ(files::readTable(files::toCsv(headers, rows), QStringLiteral("t.csv")),
              (Rows{headers, {QStringLiteral("a;b;c"), QStringLiteral("x;y;z;w")},
                    {QStringLiteral("d;e;f"), QStringLiteral("p;q;r;s")}}));
}

TEST(FilesCsv, SignsStayOnValuesAndFormulasAreNeutralised)
{
    struct Case {
        QString text;
        QString written;   // the field as it stands in the file
    };
    const QList<Case> cases{
        // Kept: a sign before a plain number, an amount or a quantity with its unit starts no formula.
        {QStringLiteral("-₹1,234.50"), QStringLiteral("\"-₹1,234.50\"")},
        {QStringLiteral("-₹12,34,567"), QStringLiteral("\"-₹12,34,567\"")},
        {QStringLiteral("-5 kg"), QStringLiteral("-5 kg")},
        {QStringLiteral("-2.5 दर्जन"), QStringLiteral("-2.5 दर्जन")},
        {QStringLiteral("+5"), QStringLiteral("+5")},
        {QStringLiteral("-0.75"), QStringLiteral("-0.75")},
        {QStringLiteral("-"), QStringLiteral("-")},
        {QStringLiteral("'-5 kg"), QStringLiteral("'-5 kg")},
        // Neutralised: anything else after "=", "@" or a sign could make a formula.
        {QStringLiteral("=SUM(A1)"), QStringLiteral("'=SUM(A1)")},
        {QStringLiteral("+91 98765 43210"), QStringLiteral("'+91 98765 43210")},
        {QStringLiteral("-2+3"), QStringLiteral("'-2+3")},
        {QStringLiteral("-5 kg+1"), QStringLiteral("'-5 kg+1")},
        {QStringLiteral("-1e5"), QStringLiteral("'-1e5")},
        {QStringLiteral("-₹1,234.50+cmd|' /C calc'!A0"), QStringLiteral("\"'-₹1,234.50+cmd|' /C calc'!A0\"")},
        {QStringLiteral("@SUM(1)"), QStringLiteral("'@SUM(1)")},
        {QStringLiteral("-5\n"), QStringLiteral("\"'-5\n\"")},
        // A text that already begins with apostrophes before a formula gets one more, so it reads back whole.
        {QStringLiteral("'=1"), QStringLiteral("''=1")},
    };
    const QStringList headers{QStringLiteral("Value")};
    QList<QVariantList> rows;
    Rows expected{headers};
    // The expected file text is built alongside the rows, with CR LF between lines and none at the
    // end.
    QString written = QStringLiteral("Value");
    for (const Case& c : cases) {
        rows.append({c.text});
        expected.append({c.text});
        written += QStringLiteral("\r\n") + c.written;
    }
    const QByteArray csv = files::toCsv(headers, rows);
    // mid(3) skips the byte-order mark before the text is compared.
    EXPECT_EQ(QString::fromUtf8(csv.mid(3)), written);
    // Every value, the "''=1" case included, must read back as exactly the text that was written.
    const Rows back = files::readTable(csv, QStringLiteral("t.csv"));
    ASSERT_EQ(back.size(), expected.size());
    for (qsizetype i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i], expected[i]) << "row " << i;
}

TEST(FilesCsv, ReadsTheShapesShopsSend)
{
    const Rows people{{QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("City")},
                      {QStringLiteral("Ravi"), QStringLiteral("98765 43210"), QStringLiteral("Pune")},
                      {QStringLiteral("Asha"), QStringLiteral("1;2"), QStringLiteral("Delhi, NCR")}};
    struct Case {
        const char* name;
        QByteArray bytes;
        Rows expected;
    };
    // Every separator style must yield the same people rows. "1;2" and "Delhi, NCR" survive
    // whether they are quoted or not. A sep= line names the separator in either letter case and is
    // not returned as a row.
    const QList<Case> cases{
        {"commas", "Name,Phone,City\r\nRavi,98765 43210,Pune\r\nAsha,1;2,\"Delhi, NCR\"", people},
        {"byte-order mark and semicolons", bom + "Name;Phone;City\r\nRavi;98765 43210;Pune\r\nAsha;\"1;2\";Delhi, NCR\r\n",
         people},
        {"sep= line names the separator", "sep=|\nName|Phone|City\nRavi|98765 43210|Pune\nAsha|1;2|Delhi, NCR\n", people},
        {"sep= line with CR LF", "SEP=;\r\nName;Phone;City\r\nRavi;98765 43210;Pune\r\nAsha;\"1;2\";Delhi, NCR", people},
        {"tabs", "Name\tPhone\tCity\nRavi\t98765 43210\tPune\nAsha\t1;2\tDelhi, NCR", people},
        {"blank lines and rows of empty fields",
         "\n\nName,Phone,City\n\n\r\n,,\n  ,\t,\nRavi,98765 43210,Pune\r\n\r\nAsha,1;2,\"Delhi, NCR\"\n\n\n", people},
        {"old Mac line ends", "Name,Phone,City\rRavi,98765 43210,Pune\rAsha,1;2,\"Delhi, NCR\"", people},
        {"decimal commas inside semicolon rows", "Name;Price\nPen;1,5\nInk;12,25\n",
         {{QStringLiteral("Name"), QStringLiteral("Price")},
          {QStringLiteral("Pen"), QStringLiteral("1,5")},
          {QStringLiteral("Ink"), QStringLiteral("12,25")}}},
        {"quoted field over lines, with separators and quotes", "Name,Note\nPen,\"one\ntwo, \"\"three\"\"\"\n",
         {{QStringLiteral("Name"), QStringLiteral("Note")}, {QStringLiteral("Pen"), QStringLiteral("one\ntwo, \"three\"")}}},
        {"single column", "Name\nRavi\nAsha", {{QStringLiteral("Name")}, {QStringLiteral("Ravi")}, {QStringLiteral("Asha")}}},
        {"ragged rows kept as they are", "a,b,c\nd\n", {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {QStringLiteral("d")}}},
        {"malformed UTF-8 is replaced", "Name\nR\xFFvi", {{QStringLiteral("Name")}, {QStringLiteral("R\uFFFDvi")}}},
        {"apostrophe kept unless a formula follows", "'Ravi,'=1,''=2,'-5 kg\n",
         {{QStringLiteral("'Ravi"), QStringLiteral("=1"), QStringLiteral("'=2"), QStringLiteral("'-5 kg")}}},
        {"empty file", "", {}},
        {"only a byte-order mark", bom, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files::readTable(c.bytes, QStringLiteral("people.csv")), c.expected);
    }
}

TEST(FilesCsv, ReadsUnicodeTextWithItsByteOrderMark)
{
    const QString text = QStringLiteral("Name\tCity\r\nRavi\tपुणे\r\n");
    const Rows expected{{QStringLiteral("Name"), QStringLiteral("City")}, {QStringLiteral("Ravi"), QStringLiteral("पुणे")}};
    // Builds UTF-16 bytes by hand in both byte orders, each behind its own byte-order mark. Every
    // character here is a single UTF-16 unit, so splitting each unit into two bytes is enough.
    QByteArray little("\xFF\xFE", 2);
    QByteArray big("\xFE\xFF", 2);
    for (const QChar c : text) {
        little += char(c.unicode() & 0xFF);
        little += char(c.unicode() >> 8);
        big += char(c.unicode() >> 8);
        big += char(c.unicode() & 0xFF);
    }
    EXPECT_EQ(files::readTable(little, QStringLiteral("people.csv")), expected);
    EXPECT_EQ(files::readTable(big, QStringLiteral("people.csv")), expected);
    EXPECT_EQ(files::readTable(bom + text.toUtf8(), QStringLiteral("people.csv")), expected);
}

TEST(FilesCsv, RefusesAQuoteNeverClosed)
{
    // The quote is left open mid-row, in a later row, or as the whole file. Each case must fail
    // with the same generic message.
    for (const QByteArray& bytes : {QByteArray("a,\"b,c\nd"), QByteArray("Name,Note\nPen,\"ok\"\nInk,\"left open\nRavi,1\n"),
                                    QByteArray("\"")}) {
        SCOPED_TRACE(bytes.toStdString());
        try {
            (void)files::readTable(bytes, QStringLiteral("x.csv"));
            ADD_FAILURE() << "accepted";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Could not read the file"));
        }
    }
}

TEST(FilesCsv, RefusesPastTheLimits)
{
    // Small limits keep the inputs tiny. The file size limit is set to 1 MB so the "bytes" case
    // needs only one byte more than that.
    files::ImportLimits limits;
    limits.maxRows = 3;
    limits.maxCells = 8;
    limits.maxFileBytes = 1024 * 1024;
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // "rows" has four non-blank rows against a limit of 3, because the blank lines are not
    // counted. Both cell cases reach 9 cells against 8, either in one row or as 3 × 3.
    const QList<Case> cases{
        {"rows", "a\nb\n\n\nc\nd\n", QStringLiteral("The file has too many rows to import (over 3)")},
        {"cells in one row", "a,b,c,d,e,f,g,h,i\n", QStringLiteral("The file has too many cells to import (over 8)")},
        {"cells over rows", "a,b,c\nd,e,f\ng,h,i\n", QStringLiteral("The file has too many cells to import (over 8)")},
        {"bytes", QByteArray(1024 * 1024 + 1, 'a'), QStringLiteral("The file is too large to import (over 1 MB)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)files::readTable(c.bytes, QStringLiteral("x.csv"), limits);
            ADD_FAILURE() << "accepted";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Blank rows do not count: three rows with blank lines between them fit.
    EXPECT_EQ(files::readTable("a\n\n,\nb\n\nc", QStringLiteral("x.csv"), limits).size(), 3);
}

} // namespace
