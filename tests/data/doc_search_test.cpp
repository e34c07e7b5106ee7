// The document list search: which documents a search finds, and in what order, whatever path the read
// takes, checked against a plain contains-search over the whole list. Searches of three letters or more
// go through the search index, so the cases also cover texts changed after they were indexed, a file
// that gains the index late, and a restore.
#include "core/schema.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const QStringList partyNames = {
    QStringLiteral("Asha Stores"),       QStringLiteral("ASHA STORES"),     QStringLiteral("शर्मा किराना भंडार"),
    QStringLiteral("Ünal Traders"),      QStringLiteral("ünal traders"),    QStringLiteral("50% Traders"),
    QStringLiteral("Mehta_Co \"Best\""), QStringLiteral("Chai 😀ab Point"), QStringLiteral("गुप्ता जनरल स्टोर"),
};

// LIKE's own idea of a contains match: ASCII letters fold, every other character must be the same.
QString asciiFolded(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

bool contains(const std::optional<QString>& text, const QString& search)
{
    return text && asciiFolded(*text).contains(asciiFolded(search.trimmed()));
}

// A listed document, as the comparisons see it.
std::string key(const Doc& d)
{
    return QString(d.id + u' ' + d.number).toStdString();
}

class DocSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        bizId = shop.bizId;
        shop.db->tx([&] {
            for (int i = 0; i < 90; ++i) {
                const QString id = fixtures::insertDoc(*shop.db, bizId,
                                                       {.type = i % 4 ? QStringLiteral("sale") : QStringLiteral("purchase"),
                                                        .date = QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                                                        .number = QStringLiteral("D-%1").arg(i * 7 % 130),
                                                        .total = 100.0 + i});
                shop.db->exec(QStringLiteral("UPDATE documents SET party_name = ?, party_phone = ? WHERE id = ?"),
                              {partyNames[i % partyNames.size()], QStringLiteral("98%1").arg(i * 37, 8, 10, QLatin1Char('0')),
                               id});
            }
        });
    }

    // The numbers of the listed documents, as the list and its pages read them; the pages must agree.
    std::vector<std::string> listed(const QString& search)
    {
        const DocQuery query{.search = search};
        std::vector<std::string> out;
        for (const Doc& d : shop.repo.docs(bizId, query))
            out.push_back(key(d));
        std::vector<std::string> paged;
        for (int offset = 0; offset <= int(out.size()); offset += 7)
            for (const Doc& d : shop.repo.docsPage(bizId, query, offset, 7))
                paged.push_back(key(d));
        EXPECT_EQ(paged, out);
        EXPECT_EQ(shop.repo.docsCount(bizId, query), int(out.size()));
        int counted = 0;
        for (const DocTypeTotals& t : shop.repo.docsTotals(bizId, query))
            counted += t.count;
        EXPECT_EQ(counted, int(out.size()));
        return out;
    }

    // What a contains search over the unsearched list finds, in the list's own order.
    std::vector<std::string> expected(const QString& search)
    {
        std::vector<std::string> out;
        for (const Doc& d : shop.repo.docs(bizId, {}))
            if (contains(std::optional<QString>(d.number), search) || contains(d.partyName, search) || contains(d.partyPhone, search))
                out.push_back(key(d));
        return out;
    }

    void expectSearches(const QStringList& searches)
    {
        for (const QString& search : searches) {
            SCOPED_TRACE(search.toStdString());
            EXPECT_EQ(listed(search), expected(search));
        }
    }

    fixtures::Shop shop;
    QString bizId;
};

TEST_F(DocSearch, FindsWhatAContainsSearchFinds)
{
    // Every search leaves some documents out, and the whole set finds some of them.
    const QStringList searches = {
        // one and two letters, any case
        QStringLiteral("7"), QStringLiteral("d"), QStringLiteral("D-"), QStringLiteral("d-1"), QStringLiteral("1"),
        // three and more, mixed case, across number, party name and phone
        QStringLiteral("D-12"), QStringLiteral("d-12"), QStringLiteral("D-123"), QStringLiteral("aSHa sTo"),
        QStringLiteral("asha stores"), QStringLiteral("TRADERS"), QStringLiteral("9800000"), QStringLiteral("0037"),
        // Hindi in party names: whole words, a part of one, and two letters
        QStringLiteral("शर्मा"), QStringLiteral("किरा"), QStringLiteral("स्टोर"), QStringLiteral("गु"),
        // letters beyond ASCII do not fold, as with LIKE
        QStringLiteral("Ünal"), QStringLiteral("ünal"), QStringLiteral("ÜNAL"),
        // characters of LIKE and of the index's query language are plain text
        QStringLiteral("50%"), QStringLiteral("%"), QStringLiteral("_Co"), QStringLiteral("\"Best\""),
        QStringLiteral("\""), QStringLiteral("Best\" OR \"Asha"), QStringLiteral("Asha*"), QStringLiteral("NEAR(a b)"),
        QStringLiteral("Stores OR Traders"), QStringLiteral("-Co"),
        // a character beyond 16 bits: two UTF-16 units, one character
        QStringLiteral("😀a"), QStringLiteral("😀ab"), QStringLiteral("i 😀"),
        // surrounding spaces are trimmed; inner ones are searched
        QStringLiteral("  asha  "), QStringLiteral("a S"), QStringLiteral("no such party"),
    };
    expectSearches(searches);
    for (const char* found : {"D-12", "शर्मा", "किरा", "Ünal", "😀ab", "\"Best\"", "9800000"})
        EXPECT_FALSE(listed(QString::fromUtf8(found)).empty()) << found;
    EXPECT_TRUE(listed(QStringLiteral("Stores OR Traders")).empty());
}

TEST_F(DocSearch, ATextInManyDocumentsPagesLikeTheWholeList)
{
    // Enough documents holding the text that a page reads them in list order rather than through the index.
    shop.db->tx([&] {
        for (int i = 0; i < 4100; ++i)
            shop.db->insert(QStringLiteral("documents"),
                            {{QStringLiteral("business_id"), bizId},
                             {QStringLiteral("type"), i % 3 ? QStringLiteral("sale") : QStringLiteral("purchase")},
                             {QStringLiteral("number"), QStringLiteral("C-%1").arg(i % 1000)},
                             {QStringLiteral("seq"), i % 1000},
                             {QStringLiteral("date"), QStringLiteral("2024-04-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                             {QStringLiteral("party_name"), i % 2 ? QStringLiteral("Common Stores") : QStringLiteral("शर्मा स्टोर STORES")}},
                            false);
    });
    for (const QString& search : {QStringLiteral("c-1"), QStringLiteral("stores"), QStringLiteral("स्टोर"),
                                  QStringLiteral("C-99"), QStringLiteral("C-999")}) {
        SCOPED_TRACE(search.toStdString());
        const std::vector<std::string> whole = expected(search);
        const DocQuery query{.search = search};
        ASSERT_EQ(shop.repo.docsCount(bizId, query), int(whole.size()));
        for (const int offset : {0, 50, int(whole.size()) - 30}) {
            std::vector<std::string> page;
            for (const Doc& d : shop.repo.docsPage(bizId, query, offset, 50))
                page.push_back(key(d));
            const auto from = whole.begin() + std::clamp(offset, 0, int(whole.size()));
            EXPECT_EQ(page, std::vector<std::string>(from, from + std::min<std::ptrdiff_t>(50, whole.end() - from)))
                << offset;
        }
    }
    // Every one of those documents holds "stores": pages of it are read in list order, not through the index.
    EXPECT_GT(expected(QStringLiteral("stores")).size(), 4100u);
}

TEST_F(DocSearch, FollowsTextsChangedAfterIndexing)
{
    const QString id = shop.db->scalar(QStringLiteral("SELECT id FROM documents WHERE number = 'D-7'")).toString();
    shop.db->exec(QStringLiteral("UPDATE documents SET number = 'X-991', party_name = 'वर्मा Brothers' WHERE id = ?"), {id});
    shop.db->exec(QStringLiteral("UPDATE documents SET party_phone = '7000000001' WHERE id = ?"), {id});
    // A change to another column leaves the indexed texts as they are.
    shop.db->exec(QStringLiteral("UPDATE documents SET total = 5 WHERE id = ?"), {id});
    const QString gone = shop.db->scalar(QStringLiteral("SELECT id FROM documents WHERE number = 'D-14'")).toString();
    shop.db->exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {gone});
    fixtures::insertDoc(*shop.db, bizId, {.date = QStringLiteral("2024-06-01"), .number = QStringLiteral("Y-555")});

    expectSearches({QStringLiteral("X-991"), QStringLiteral("x-99"), QStringLiteral("वर्मा"), QStringLiteral("brothers"),
                    QStringLiteral("7000000001"), QStringLiteral("D-7"), QStringLiteral("D-14"), QStringLiteral("Y-555"),
                    QStringLiteral("y-5")});
    EXPECT_EQ(listed(QStringLiteral("X-991")).size(), 1u);
    EXPECT_EQ(listed(QStringLiteral("वर्मा")).size(), 1u);
    EXPECT_EQ(listed(QStringLiteral("7000000001")).size(), 1u);
    EXPECT_EQ(listed(QStringLiteral("Y-555")).size(), 1u);
    EXPECT_TRUE(listed(QStringLiteral("D-14")).empty());
}

TEST_F(DocSearch, AFileWithoutTheIndexGainsItFilled)
{
    // As a file from before the index: no index and no triggers, and documents written since.
    for (const QString& name : schema::searchTriggers())
        shop.db->exec(QStringLiteral("DROP TRIGGER ") + name);
    shop.db->exec(QStringLiteral("DROP TABLE doc_search"));
    fixtures::insertDoc(*shop.db, bizId, {.date = QStringLiteral("2024-06-01"), .number = QStringLiteral("LATE-1")});

    Repo reopened(*shop.db);
    EXPECT_EQ(listed(QStringLiteral("LATE-1")).size(), 1u);
    expectSearches({QStringLiteral("D-12"), QStringLiteral("शर्मा"), QStringLiteral("asha")});
    // Once present, the index is not filled again on every start; it stays in step through its triggers.
    Repo again(*shop.db);
    fixtures::insertDoc(*shop.db, bizId, {.date = QStringLiteral("2024-06-02"), .number = QStringLiteral("LATE-2")});
    EXPECT_EQ(listed(QStringLiteral("LATE-")).size(), 2u);
}

TEST_F(DocSearch, FindsRestoredDocuments)
{
    fixtures::Shop other;
    fixtures::insertDoc(*other.db, other.bizId, {.date = QStringLiteral("2024-06-01"), .number = QStringLiteral("R-777")});
    const QString file = other.dir.path() + QStringLiteral("/copy.kestrune");
    other.db->backupTo(file);

    shop.db->replaceTablesFrom(file, {QStringLiteral("businesses"), QStringLiteral("documents")});
    bizId = other.bizId;
    EXPECT_EQ(listed(QStringLiteral("R-777")).size(), 1u);
    EXPECT_TRUE(listed(QStringLiteral("D-12")).empty());
    // Documents written after the restore are found too.
    fixtures::insertDoc(*shop.db, bizId, {.date = QStringLiteral("2024-06-02"), .number = QStringLiteral("R-778")});
    expectSearches({QStringLiteral("R-77"), QStringLiteral("r-778")});
    EXPECT_EQ(listed(QStringLiteral("R-77")).size(), 2u);
}

} // namespace
