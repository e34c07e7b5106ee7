#include "core/i18n.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "support/testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

// The translation tables are resources of the core library; registering them here lets the tests read
// the files themselves, independently of the lookup code.
static void initTranslationResources()
{
    Q_INIT_RESOURCE(i18n);
}

namespace {

constexpr int tableCount = 10;

// One row of a table file or of the reference key list.
struct Entry {
    QString key;
    QString hindi;
};

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The reference list: for each table, the English keys it must hold ("<table>\t<key>" per line).
std::map<int, QStringList> listedKeys()
{
    std::map<int, QStringList> byTable;
    for (const QString& line : readLines(QStringLiteral(":/i18n_test/i18n_keys.txt"))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        byTable[line.left(tab).toInt()].append(line.mid(tab + 1));
    }
    return byTable;
}

// The table files in merge order, read as they are compiled in.
std::vector<std::vector<Entry>> tableFiles()
{
    initTranslationResources();
    std::vector<std::vector<Entry>> tables;
    const QStringList names = QDir(QStringLiteral(":/i18n")).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        std::vector<Entry> entries;
        for (const QString& line : readLines(QStringLiteral(":/i18n/") + name)) {
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            entries.push_back({line.left(tab), tab < 0 ? QString() : line.mid(tab + 1)});
        }
        tables.push_back(std::move(entries));
    }
    return tables;
}

QStringList placeholders(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("\\{[^{}]*\\}"));
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    found.sort();
    return found;
}

bool hasDevanagari(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0900 && c.unicode() <= 0x097F; });
}

// Technical terms whose Hindi keeps the Latin spelling.
const QSet<QString>& latinKeys()
{
    static const QSet<QString> keys{
        QStringLiteral("GST %"),  QStringLiteral("HSN / SAC"),   QStringLiteral("MRP"),
        QStringLiteral("UPI ID"), QStringLiteral("GSTR-1"),      QStringLiteral("GSTR-1 JSON"),
        QStringLiteral("GSTR-3B"), QStringLiteral("ITC"),        QStringLiteral("HSN"),
    };
    return keys;
}

class I18nTest : public ::testing::Test {
protected:
    void TearDown() override { i18n::setCurrentLang(QStringLiteral("en")); }
};

TEST_F(I18nTest, TablesHoldExactlyTheListedEntries)
{
    const auto listed = listedKeys();
    const auto tables = tableFiles();
    ASSERT_EQ(tables.size(), std::size_t(tableCount));
    ASSERT_EQ(listed.size(), std::size_t(tableCount));

    qsizetype entryCount = 0;
    QSet<QString> distinct;
    for (int t = 1; t <= tableCount; ++t) {
        SCOPED_TRACE(t);
        QStringList inFile;
        for (const Entry& e : tables[t - 1])
            inFile.append(e.key);
        QStringList expected = listed.at(t);
        entryCount += expected.size();
        for (const QString& k : expected)
            distinct.insert(k);

        const QSet<QString> fileSet(inFile.begin(), inFile.end());
        const QSet<QString> listSet(expected.begin(), expected.end());
        EXPECT_EQ(fileSet.size(), inFile.size()) << "a key repeats within one table";
        EXPECT_EQ(inFile.size(), expected.size());
        QStringList missing = QSet<QString>(listSet).subtract(fileSet).values();
        QStringList extra = QSet<QString>(fileSet).subtract(listSet).values();
        missing.sort();
        extra.sort();
        EXPECT_EQ(missing, QStringList());
        EXPECT_EQ(extra, QStringList());
    }
    // Every table as listed.
    EXPECT_EQ(entryCount, 1993);
    EXPECT_EQ(distinct.size(), 1760);
}

TEST_F(I18nTest, EveryHindiTextKeepsItsPlaceholdersAndIsHindi)
{
    for (const auto& table : tableFiles()) {
        for (const Entry& e : table) {
            SCOPED_TRACE(e.key.toStdString());
            EXPECT_EQ(placeholders(e.hindi), placeholders(e.key));
            EXPECT_EQ(e.hindi.trimmed(), e.hindi);
            EXPECT_FALSE(e.hindi.contains(QLatin1Char('\r')));
            if (latinKeys().contains(e.key))
                EXPECT_EQ(e.hindi, e.key);
            else
                EXPECT_TRUE(hasDevanagari(e.hindi)) << e.hindi.toStdString();
        }
    }
}

TEST_F(I18nTest, EveryKeyGivesTheTextOfTheLastTableHoldingIt)
{
    QHash<QString, QString> last;
    for (const auto& table : tableFiles()) {
        for (const Entry& e : table)
            last.insert(e.key, e.hindi);
    }
    ASSERT_FALSE(last.isEmpty());

    i18n::setCurrentLang(QStringLiteral("hi"));
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(i18n::tr(it.key()), it.value());
    }
}

TEST_F(I18nTest, KnownHindiTexts)
{
    struct Case {
        const char* english;
        const char* hindi;
    };
    const std::vector<Case> cases{
        {"Home", "होम"},
        {"Save", "सेव करें"},
        {"Cancel", "रद्द करें"},
        {"Quick bill", "झटपट बिल"},
        {"Khata / Dues", "खाता / बकाया"},
        {"Day close", "दिन का हिसाब"},
        {"Net GST payable", "कुल देय जीएसटी"},
        {"Good morning", "सुप्रभात"},
        {"Theme, हिन्दी, text size", "थीम, हिन्दी, अक्षरों का आकार"},
        {"Could not save", "सेव नहीं हुआ"},
        {"Sales Invoice", "बिक्री बिल"},
        {"Balance", "बैलेंस"},
        {"Credit", "उधार"},
        {"To", "तक"},
        {"{n} reminders sent.", "{n} रिमाइंडर भेजे गए।"},
        {"Dear {name},", "प्रिय {name},"},
        {"GSTR-3B", "GSTR-3B"},
        {"UPI ID", "UPI ID"},
    };
    i18n::setCurrentLang(QStringLiteral("hi"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(i18n::tr(QString::fromUtf8(c.english)), QString::fromUtf8(c.hindi));
    }
}

TEST_F(I18nTest, EarlierTablesKeepTheTextsThatLose)
{
    struct Case {
        int table;
        const char* english;
        const char* hindi;
    };
    const std::vector<Case> cases{
        {2, "Could not save", "सेव नहीं हो सका"},
        {5, "Could not save", "सेव नहीं हो सका"},
        {8, "Could not save", "सेव नहीं हुआ"},
        {2, "Sales Invoice", "बिक्री इनवॉइस"},
        {4, "Sales Invoice", "बिक्री इनवॉइस"},
        {7, "Sales Invoice", "बिक्री बिल"},
        {4, "Balance", "बकाया"},
        {5, "Balance", "बैलेंस"},
        {4, "Credit", "जमा (Cr)"},
        {8, "Credit", "उधार"},
        {5, "To", "को"},
        {9, "To", "तक"},
    };
    const auto tables = tableFiles();
    ASSERT_EQ(tables.size(), std::size_t(tableCount));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.table) + " " + c.english);
        const auto& table = tables[c.table - 1];
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const Entry& e) { return e.key == QString::fromUtf8(c.english); });
        ASSERT_NE(it, table.end());
        EXPECT_EQ(it->hindi, QString::fromUtf8(c.hindi));
    }
}

TEST_F(I18nTest, OnlyHindiTranslates)
{
    for (const char* lang : {"en", "", "HI", "hi ", "fr"}) {
        SCOPED_TRACE(lang);
        i18n::setCurrentLang(QString::fromLatin1(lang));
        EXPECT_EQ(i18n::currentLang(), QString::fromLatin1(lang));
        for (const char* key : {"Home", "Credit", "Dear {name},", "Theme, हिन्दी, text size"})
            EXPECT_EQ(i18n::tr(QString::fromUtf8(key)), QString::fromUtf8(key));
    }
    i18n::setCurrentLang(QStringLiteral("hi"));
    EXPECT_EQ(i18n::currentLang(), QStringLiteral("hi"));
    EXPECT_EQ(i18n::tr(QStringLiteral("Home")), QStringLiteral("होम"));
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_EQ(i18n::tr(QStringLiteral("Home")), QStringLiteral("Home"));
}

TEST_F(I18nTest, KeysMatchExactly)
{
    i18n::setCurrentLang(QStringLiteral("hi"));
    // Each text differs from a key only by a blank, letter case, final full stop or inner spacing.
    const std::vector<const char*> near{
        "Save ", " Save", "save", "SAVE", "Could not save.", "It may have been deleted",
        "Search or scan barcode (F2)", "Dear {name}", "",
        "Something the table has never heard of",
    };
    for (const char* text : near) {
        SCOPED_TRACE(text);
        EXPECT_EQ(i18n::tr(QString::fromUtf8(text)), QString::fromUtf8(text));
    }
    EXPECT_NE(i18n::tr(QStringLiteral("Search or scan barcode  (F2)")), QStringLiteral("Search or scan barcode  (F2)"));
    EXPECT_NE(i18n::tr(QStringLiteral("It may have been deleted.")), QStringLiteral("It may have been deleted."));
}

TEST(I18nStartTest, EnglishUntilTheLanguageIsSet)
{
    // A fresh process, so that no other test has set the language yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool english = i18n::currentLang() == QLatin1String("en")
                && i18n::tr(QStringLiteral("Home")) == QLatin1String("Home");
            std::exit(english ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
