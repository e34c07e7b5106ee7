#include "core/db.h"
#include "core/doc.h"
#include "core/errors.h"
#include "data/repo.h"
#include "support/fixtures.h"

#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

Doc sale(Repo& repo, const QString& bizId, const QString& itemId)
{
    Doc doc = repo.newDoc(bizId, DocType::sale, QDate(2024, 6, 1).startOfDay());
    doc.lines = {DocLine{.itemId = itemId, .name = QStringLiteral("Soap"), .qty = 1, .rate = 40}};
    return doc;
}

// Two windows each hold the next number before saving; the second to save gets the next free one.
TEST(Numbering, AnAutomaticNumberTakenMeanwhileBecomesTheNextFreeOne)
{
    fixtures::Shop shop;
    Doc first = sale(shop.repo, shop.bizId, shop.soapId);
    Doc second = sale(shop.repo, shop.bizId, shop.soapId);
    ASSERT_EQ(first.number, second.number);
    shop.repo.saveDoc(first);
    shop.repo.saveDoc(second);
    EXPECT_EQ(first.number, QStringLiteral("INV-1"));
    EXPECT_EQ(second.number, QStringLiteral("INV-2"));
    EXPECT_EQ(second.seq, 2);

    // A typed number that is taken stops the save, and nothing is written.
    Doc typed = sale(shop.repo, shop.bizId, shop.soapId);
    typed.number = QStringLiteral("INV-2");
    typed.seq = 0;
    const qint64 before = shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong();
    try {
        shop.repo.saveDoc(typed);
        ADD_FAILURE() << "saved a second INV-2";
    } catch (const ValidationError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The number INV-2 is already used by another document"));
    }
    EXPECT_EQ(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(), before);
    EXPECT_TRUE(typed.id.isEmpty());

    // Editing a stored document keeps its number, and a typed number that is free is kept as typed.
    first.notes = QStringLiteral("edited");
    shop.repo.saveDoc(first);
    EXPECT_EQ(shop.repo.doc(first.id)->number, QStringLiteral("INV-1"));
    typed.number = QStringLiteral("SPECIAL-9");
    shop.repo.saveDoc(typed);
    EXPECT_EQ(shop.repo.doc(typed.id)->number, QStringLiteral("SPECIAL-9"));
    // Renaming a stored document to a taken number is refused too.
    Doc renamed = *shop.repo.doc(typed.id);
    renamed.number = QStringLiteral("INV-1");
    renamed.seq = 0;
    EXPECT_THROW(shop.repo.saveDoc(renamed), ValidationError);
}

// Two app windows are two connections to one file, each saving from its own thread.
TEST(Numbering, TwoConnectionsSavingAtOnceNeverShareANumber)
{
    fixtures::Shop shop;
    const QString path = shop.dir.file(QStringLiteral("test.db"));
    constexpr int perWindow = 500;
    std::atomic<int> failures = 0;
    QStringList errors[2];
    const auto window = [&](int w) {
        try {
            auto db = Db::open(path);
            Repo repo(*db);
            for (int i = 0; i < perWindow; ++i) {
                try {
                    Doc doc = sale(repo, shop.bizId, shop.soapId);
                    repo.saveDoc(doc);
                } catch (const std::exception& e) {
                    ++failures;
                    errors[w].append(QString::fromUtf8(e.what()));
                }
            }
        } catch (const std::exception& e) {
            ++failures;
            errors[w].append(QString::fromUtf8(e.what()));
        }
    };
    QThread* a = QThread::create(window, 0);
    QThread* b = QThread::create(window, 1);
    a->start();
    b->start();
    a->wait();
    b->wait();
    delete a;
    delete b;

    EXPECT_EQ(failures.load(), 0) << errors[0].join(u'\n').toStdString() << errors[1].join(u'\n').toStdString();
    const Rows numbers = shop.db->query(QStringLiteral("SELECT number FROM documents WHERE type = 'sale'"));
    QSet<QString> distinct;
    for (const Row& r : numbers)
        distinct.insert(r.value(u"number").toString());
    EXPECT_EQ(numbers.size(), 2 * perWindow);
    EXPECT_EQ(distinct.size(), 2 * perWindow);
}

} // namespace
