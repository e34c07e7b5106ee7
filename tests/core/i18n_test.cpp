/*
 * Checks the Hindi translation tables two ways: by reading the table files straight from the
 * compiled-in resources and comparing them with a reference key list, and by calling i18n::tr and
 * i18n::trMessage with the current language switched. Table files hold tab-separated English and
 * Hindi pairs and are read in file-name order; where a key sits in several tables, the text of the
 * last one is what tr must return. A fixture sets the language back to English after each test,
 * because setCurrentLang changes what every later lookup returns. One test also scans the
 * program's sources for messages shown to the user and requires a table entry for each.
 */
#include "core/i18n.h"
#include "core/i18n_messages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this wrapper sits at file
    // scope before the anonymous namespace opens.
    Q_INIT_RESOURCE(i18n);
}

namespace {

// Expected number of table files under :/i18n and of table numbers in the reference list; the
// tests index tables 1 to tableCount.
constexpr int tableCount = 11;

// One row of a table file or of the reference key list.
struct Entry {
    QString key;
    QString hindi;
};

// Returns an empty list when the file cannot be opened, so a missing resource shows up as count
// mismatches instead of a crash. Splitting on '\n' keeps any '\r', which a later test checks for,
// and only the one empty element left by a final newline is dropped.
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
    // A line "3\tSave" files the key Save under table 3. A line without a tab gives indexOf -1, so
    // left(-1) and mid(0) both give the whole line and toInt gives 0 for non-numeric text, which
    // adds a table 0 and breaks the count the tests assert.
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
    // tables[t - 1] is the t-th file in name order, which the other tests treat as table t. A row
    // without a tab becomes a key with an empty Hindi text.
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
    // Collects each brace-delimited run without inner braces, such as {n} or {name}, sorted so two
    // texts compare equal when they hold the same placeholders, repeats included, in any order.
    static const QRegularExpression re(QStringLiteral("\\{[^{}]*\\}"));
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    found.sort();
    return found;
}

bool hasDevanagari(const QString& text)
{
    // True when any UTF-16 unit lies in the Devanagari block U+0900 to U+097F; a single letter is
    // enough.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0900 && c.unicode() <= 0x097F; });
}

// Technical terms whose Hindi keeps the Latin spelling.
const QSet<QString>& latinKeys()
{
    // Keys whose Hindi must equal the English exactly; every other key must contain Devanagari.
    static const QSet<QString> keys{
        QStringLiteral("GST %"),  QStringLiteral("HSN / SAC"),   QStringLiteral("MRP"),
        QStringLiteral("UPI ID"), QStringLiteral("GSTR-1"),      QStringLiteral("GSTR-1 JSON"),
        QStringLiteral("GSTR-3B"), QStringLiteral("ITC"),        QStringLiteral("HSN"),
    };
    return keys;
}

class I18nTest : public ::testing::Test {
protected:
    // Restores English after each test, so a test that switched to Hindi does not change what
    // later tests see.
    void TearDown() override { i18n::setCurrentLang(QStringLiteral("en")); }
};

TEST_F(I18nTest, TablesHoldExactlyTheListedEntries)
{
    const auto listed = listedKeys();
    const auto tables = tableFiles();
    // ASSERT rather than EXPECT, because the loop below indexes tables[t - 1] and listed.at(t) for
    // each t up to tableCount.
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
        // The set is smaller than the list exactly when a key repeats in the file.
        EXPECT_EQ(fileSet.size(), inFile.size()) << "a key repeats within one table";
        EXPECT_EQ(inFile.size(), expected.size());
        // QSet::subtract changes its object, so each side is copied first; sorting gives a stable
        // failure message since QSet order is unspecified.
        QStringList missing = QSet<QString>(listSet).subtract(fileSet).values();
        QStringList extra = QSet<QString>(fileSet).subtract(listSet).values();
        missing.sort();
        extra.sort();
        EXPECT_EQ(missing, QStringList());
        EXPECT_EQ(extra, QStringList());
    }
    // Every table as listed.
    EXPECT_EQ(entryCount, 2269);
    EXPECT_EQ(distinct.size(), 2036);
}

TEST_F(I18nTest, EveryHindiTextKeepsItsPlaceholdersAndIsHindi)
{
    // Each Hindi text must hold the same brace placeholders as its key, have no leading or
    // trailing whitespace and no carriage return, and either equal the key for the Latin-kept
    // terms or contain Devanagari.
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
    // Inserting every table in order into one hash leaves, for each key, the text of the last
    // table holding it, which is what tr must give in Hindi.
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
    // Fixed texts, including keys whose earlier tables held another Hindi text (Could not save,
    // Sales Invoice, Balance, Credit, To), a key that already contains Hindi, and two Latin-kept
    // terms.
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
    // The earlier, losing texts still sit in their own tables, so together with KnownHindiTexts
    // this shows that the later table wins: table 8's text for Could not save differs from that of
    // tables 2 and 5 and is the one tr returns.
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
        // Takes the first row with the key; keys do not repeat within one table, as another test
        // checks.
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const Entry& e) { return e.key == QString::fromUtf8(c.english); });
        ASSERT_NE(it, table.end());
        EXPECT_EQ(it->hindi, QString::fromUtf8(c.hindi));
    }
}

TEST_F(I18nTest, OnlyHindiTranslates)
{
    // Codes match exactly: an empty code, upper case HI, a trailing space and an unknown code all
    // leave texts untranslated, yet currentLang reports each code as it was set.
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
    // Lookup is by exact key, with no trimming, case folding or handling of a final full stop; an
    // empty text comes back empty.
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
    // The double space and the final full stop do translate, so these two near texts are real keys
    // and the misses above come from exact matching, not from absent entries.
    EXPECT_NE(i18n::tr(QStringLiteral("Search or scan barcode  (F2)")), QStringLiteral("Search or scan barcode  (F2)"));
    EXPECT_NE(i18n::tr(QStringLiteral("It may have been deleted.")), QStringLiteral("It may have been deleted."));
}

// Messages built with values where the fault is found, far from the screen, shown in Hindi whole.
TEST_F(I18nTest, MessagesWithValuesShowInHindi)
{
    struct Case {
        const char* english;
        const char* hindi;
    };
    // Numbers, quoted names and user-typed text such as Old dal, Sales/12 or INV-%1 are carried
    // into the Hindi unchanged, a literal %1 in user text stays as written, and a text with no
    // match comes back as it is.
    const std::vector<Case> cases{
        {"Quantity on line 2 cannot be negative", "पंक्ति 2 पर मात्रा ऋणात्मक नहीं हो सकता"},
        {"Name is too long (at most 200 characters)", "नाम बहुत लंबा है (ज़्यादा से ज़्यादा 200 अक्षर)"},
        {"Tax rate of charge 1 cannot be negative", "शुल्क 1 का टैक्स दर ऋणात्मक नहीं हो सकता"},
        // A charge's name is the user's, though the table knows the word.
        {"HSN/SAC of charge \"Freight\" must be 2 to 8 digits", "शुल्क \"Freight\" का HSN/SAC कोड में 2 से 8 अंक होने चाहिए"},
        {"Amount on line 3 is too large", "पंक्ति 3 पर राशि बहुत बड़ा है"},
        {"Amount must be more than 0", "राशि 0 से ज़्यादा होना चाहिए"},
        {"Payment not found", "भुगतान नहीं मिला"},
        {"The item Old dal has been removed", "आइटम Old dal हटाया जा चुका है"},
        {"Their rice is not an item of this business", "Their rice इस व्यवसाय का आइटम नहीं है"},
        // A value the user typed stays as typed, even where it looks like a place or a known word.
        {"The number INV-%1 is already used by another document", "नंबर INV-%1 पहले से किसी दूसरे दस्तावेज़ में इस्तेमाल हो चुका है"},
        {"The number Sales/12 is already used by another document", "नंबर Sales/12 पहले से किसी दूसरे दस्तावेज़ में इस्तेमाल हो चुका है"},
        {"The file has too many rows to import (over 1,00,000)", "फ़ाइल में इम्पोर्ट के लिए बहुत ज़्यादा पंक्तियाँ हैं (1,00,000 से ज़्यादा)"},
        {"Too many wrong PINs. Try again in 30 s.", "बहुत बार गलत PIN डाला गया। 30 s बाद फिर कोशिश करें।"},
        // A whole text of the table, and a text nothing matches.
        {"This is not a Kestrune backup file.", "यह Kestrune की बैकअप फ़ाइल नहीं है।"},
        {"disk I/O error", "disk I/O error"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        i18n::setCurrentLang(QStringLiteral("en"));
        // Each case is checked in English first, which pins that trMessage returns its input
        // untouched when the language is not Hindi.
        EXPECT_EQ(i18n::trMessage(QString::fromUtf8(c.english)), QString::fromUtf8(c.english));
        i18n::setCurrentLang(QStringLiteral("hi"));
        EXPECT_EQ(i18n::trMessage(QString::fromUtf8(c.english)), QString::fromUtf8(c.hindi));
    }
}

// Every pattern's Hindi holds the same places as its English.
TEST_F(I18nTest, EveryPatternKeepsItsPlaces)
{
    // %1 to %9 are the places of pattern keys; they carry no braces, so the brace check above does
    // not cover them. Sorted lists compare counts as well as names.
    static const QRegularExpression place(QStringLiteral("%[1-9]"));
    const auto places = [](const QString& text) {
        QStringList found;
        for (auto it = place.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.sort();
        return found;
    };
    for (const auto& table : tableFiles())
        for (const Entry& e : table) {
            SCOPED_TRACE(e.key.toStdString());
            EXPECT_EQ(places(e.hindi), places(e.key));
        }
}

// Every message the program throws at the user (a refusal of the repository, of a file, an import or
// a restore), and every field name the repository's checks put in one, has its Hindi: a new message
// without it would show in English on a Hindi screen.
TEST_F(I18nTest, EveryThrownMessageHasItsHindi)
{
    // Faults of the program itself, never the user's to read.
    const QSet<QString> internal{
        QStringLiteral("A random draw needs a bound above 0, not %1"),
        QStringLiteral("Unexpected PDF structure: %1"),
        QStringLiteral("The file service needs the file dialogs, printing, links and folders"),
        QStringLiteral("The export has no format sheet to ask on"),
        QStringLiteral("repository not available"),
    };
    // Matches one double-quoted C++ literal and captures its body, allowing backslash escapes such
    // as \" inside.
    const QString literal = QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re");
    // The first finder takes the literal after an error constructor's QStringLiteral and an
    // optional second literal separated only by whitespace, so a text split over two adjacent
    // literals is joined as captured(1) + captured(2). The checks:: finder takes the first
    // u-prefixed literal of the call before a semicolon as a field name.
    const QList<QRegularExpression> finders{
        // throw ValidationError(QStringLiteral("..."), with or without values
        QRegularExpression(QStringLiteral(R"re((?:ValidationError|AppError|FormatError)\(\s*QStringLiteral\()re") + literal
                           + QStringLiteral(R"re((?:\s*)re") + literal + QStringLiteral(")?")),
        // the field names of the repository's checks
        QRegularExpression(QStringLiteral(R"re(checks::\w+\([^;]*?u)re") + literal),
        QRegularExpression(QStringLiteral(R"re(notFound\()re") + literal),
    };
    // Inside the checks themselves every field name is a field's.
    const QRegularExpression checkedField(QStringLiteral(R"re(\b(?:figure|positive|notNegative|text)\([^;]*?u)re") + literal);
    QSet<QString> keys;
    for (const auto& table : tableFiles())
        for (const Entry& e : table)
            keys.insert(e.key);
    QStringList missing;
    int found = 0;
    // Only these four folders are scanned, with their subfolders, for .cpp and .h files, under the
    // path KESTRUNE_SOURCES gives at compile time.
    for (const char* folder : {"data", "services", "state", "features"}) {
        QDirIterator files(QStringLiteral(KESTRUNE_SOURCES "/") + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString source = QString::fromUtf8(file.readAll());
            QList<QRegularExpression> here = finders;
            // Only in repo_checks.cpp are calls of figure, positive, notNegative and text read as
            // carrying field names.
            if (path.endsWith(QLatin1String("repo_checks.cpp")))
                here << checkedField;
            for (const QRegularExpression& finder : here) {
                for (auto it = finder.globalMatch(source); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    QString english = m.captured(1) + m.captured(2);
                    // Turns \" back into a quote so the text matches the key as stored in the
                    // table.
                    english.replace(QStringLiteral("\\\""), QStringLiteral("\""));
                    if (english.isEmpty() || internal.contains(english))
                        continue;
                    // found counts each text checked, feeding the lower bound below.
                    ++found;
                    // A text followed by the reason it was given ("Could not write the workbook: " + why).
                    if (english.endsWith(QLatin1String(": ")))
                        english += QStringLiteral("%1");
                    if (!keys.contains(english))
                        missing << QFileInfo(path).fileName() + QStringLiteral(": ") + english;
                }
            }
        }
    }
    // The lower bound catches a scan that silently matches nothing, for instance after the error
    // constructors or the folder path change.
    EXPECT_GT(found, 60);
    // The same text thrown twice in one file gives the same entry, which is listed once.
    missing.removeDuplicates();
    EXPECT_EQ(missing, QStringList());
}

TEST(I18nStartTest, EnglishUntilTheLanguageIsSet)
{
    // A fresh process, so that no other test has set the language yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 0 only when the language reports en and tr leaves Home untranslated; the
    // empty pattern accepts any stderr output.
    EXPECT_EXIT(
        {
            const bool english = i18n::currentLang() == QLatin1String("en")
                && i18n::tr(QStringLiteral("Home")) == QLatin1String("Home");
            std::exit(english ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
