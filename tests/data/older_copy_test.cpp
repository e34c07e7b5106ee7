// A file shared with the copy of the program before the order of writing was kept with the rows (its
// readying and its triggers in books/older_copy.sql, its writes as its repository made them): a file of
// this build leaves it nothing to put back, so its saves weigh each move once; a file where its triggers
// did work anyway is mended at this build's next open, in one write; and a backup it made restores in
// the order it held, every average equal to its replay.
#include "doc_fixture.h"
#include "older_copy.h"

#include "services/backup.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct SharedBook : docfix::DocShop {
    QString path() const { return dir.file(QStringLiteral("test.db")); }

    // A second connection to the book, as the older copy on the other PC opens it.
    std::unique_ptr<Db> olderCopy()
    {
        auto other = Db::open(path());
        oldercopy::open(*other);
        return other;
    }

    QString newItem(const QString& name)
    {
        return repo.saveItem(Item{.businessId = bizId, .name = name, .salePrice = 400, .purchasePrice = 50});
    }

    void addByHand(const QString& itemId, double qty, double cost)
    {
        repo.adjustStock(bizId, itemId, std::nullopt, QDate(2024, 6, 10), std::nullopt, qty, QStringLiteral("Counted"), cost);
    }

    // Each counting move once in the order of entry, every average its replay.
    void expectWeighedOnce()
    {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cost_moves")),
                  count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE kind != 'transfer' AND deleted_at IS NULL")));
        for (const Row& item : db->query(QStringLiteral("SELECT id, name FROM items"))) {
            if (const std::optional<double> replayed = repo.replayAvgCost(item.value(u"id").toString())) {
                EXPECT_EQ(avgCost(item.value(u"id").toString()), *replayed) << item.value(u"name").toString().toStdString();
            }
        }
    }

    // The triggers of the file that keep the order of entry, each as this build wrote it.
    QStringList orderTriggers()
    {
        QStringList out;
        for (const Row& row : db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                                       "AND instr(sql, 'cost_moves') > 0 ORDER BY name")))
            out << row.value(u"name").toString();
        return out;
    }
};

// Three books written by this build and, in part, by the older copy.
struct Book {
    const char* name;
    // Writes the book; returns the item watched.
    std::function<QString(SharedBook&, Db& older)> write;
    double average;
};

const std::vector<Book>& books()
{
    static const std::vector<Book> all = {
        {"10 bought at 100 and 10 added at 200 here, 10 added at 300 in the older copy",
         [](SharedBook& t, Db& older) {
             const QString x = t.newItem(QStringLiteral("X"));
             t.save(DocType::purchase, t.supplierId, {t.line(x, 10, 100)});
             t.addByHand(x, 10, 200);
             oldercopy::addByHand(older, t.bizId, x, 10, 300);
             return x;
         },
         200},
        {"stock added by hand, 10 of Z bought at 100, 5 sold in the older copy, 5 bought at 200",
         [](SharedBook& t, Db& older) {
             t.addByHand(t.soapId, 3, 30);
             const QString z = t.newItem(QStringLiteral("Z"));
             t.save(DocType::purchase, t.supplierId, {t.line(z, 10, 100)});
             oldercopy::saveDoc(older, t.bizId, QStringLiteral("sale"), z, 5, 400);
             t.save(DocType::purchase, t.supplierId, {t.line(z, 5, 200)});
             return z;
         },
         150},
        {"bills only: 10 of Z bought at 100, 5 sold in the older copy, 5 bought at 200",
         [](SharedBook& t, Db& older) {
             const QString z = t.newItem(QStringLiteral("Z"));
             t.save(DocType::purchase, t.supplierId, {t.line(z, 10, 100)});
             oldercopy::saveDoc(older, t.bizId, QStringLiteral("sale"), z, 5, 400);
             t.save(DocType::purchase, t.supplierId, {t.line(z, 5, 200)});
             return z;
         },
         150},
    };
    return all;
}

// The older copy finds every name it looks for: it puts nothing back, and its saves weigh each move once.
TEST(OlderCopy, AFileOfThisBuildLeavesItNothingToPutBack)
{
    for (const Book& book : books()) {
        SCOPED_TRACE(book.name);
        SharedBook t;
        const QStringList own = t.orderTriggers();
        auto older = t.olderCopy();
        EXPECT_EQ(t.orderTriggers(), own);
        QString item;
        ASSERT_NO_THROW(item = book.write(t, *older));
        EXPECT_EQ(t.avgCost(item), book.average);
        t.expectWeighedOnce();
        older.reset();
        const Repo reopened(*t.db);
        EXPECT_EQ(t.avgCost(item), book.average);
        t.expectWeighedOnce();
    }
}

// Where the older copy's triggers did work in a file (put back beside this build's triggers under other
// names, or in their place by its restore), the next open drops them, places what they left without a
// place as the file held it, and weighs every item again: each move once, every average its replay.
TEST(OlderCopy, ItsTriggersFoundDoingWorkAreDroppedAndEveryItemWeighedAgain)
{
    struct Way {
        const char* name;
        std::function<void(SharedBook&, Db& older)> putBack;
        double inTheOlderCopy;
    };
    const std::vector<Way> ways = {
        {"beside triggers of other names", [](SharedBook& t, Db& older) {
             oldercopy::nameTriggersAsTheBuildBetween(*t.db);
             oldercopy::open(older);
         }, 225},
        {"in place of this build's, by its restore", [](SharedBook&, Db& older) { oldercopy::restoreInto(older); }, 200},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        SharedBook t;
        const QString x = t.newItem(QStringLiteral("X"));
        t.save(DocType::purchase, t.supplierId, {t.line(x, 10, 100)});
        t.addByHand(x, 10, 200);
        const QStringList own = t.orderTriggers();
        auto older = Db::open(t.path());
        way.putBack(t, *older);
        oldercopy::addByHand(*older, t.bizId, x, 10, 300);
        EXPECT_EQ(t.avgCost(x), way.inTheOlderCopy);
        const QString sale = oldercopy::saveDoc(*older, t.bizId, QStringLiteral("sale"), x, 5, 400);
        older.reset();

        const Repo reopened(*t.db);
        EXPECT_EQ(t.orderTriggers(), own);
        EXPECT_EQ(t.avgCost(x), 200);
        EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE doc_id IS NULL AND entry_seq IS NULL")), 0);
        EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE entry_seq IS NULL")), 0);
        t.expectWeighedOnce();
        // The next writes weigh in that order: the older copy's sale deleted, 5 bought at 500.
        t.repo.deleteDoc(sale);
        t.save(DocType::purchase, t.supplierId, {t.line(x, 5, 500)});
        EXPECT_EQ(t.avgCost(x), 242.8571);
        t.expectWeighedOnce();
    }
}

// The mending is one write: stopped anywhere (here at its last step, the averages), the file is as it
// was, the older triggers still there; the next open mends it whole.
TEST(OlderCopy, TheMendingIsOneWrite)
{
    SharedBook t;
    const QString x = t.newItem(QStringLiteral("X"));
    t.save(DocType::purchase, t.supplierId, {t.line(x, 10, 100)});
    t.addByHand(x, 10, 200);
    oldercopy::nameTriggersAsTheBuildBetween(*t.db);
    {
        auto older = t.olderCopy();
        oldercopy::addByHand(*older, t.bizId, x, 10, 300);
    }
    ASSERT_EQ(t.avgCost(x), 225);
    const QStringList triggers = t.orderTriggers();
    const QStringList before = docfix::snapshot(*t.db);
    const auto orderRows = [&] { return t.db->query(QStringLiteral("SELECT * FROM cost_moves ORDER BY move, seq")); };
    const Rows order = orderRows();
    t.db->exec(QStringLiteral("CREATE TRIGGER stop_averages BEFORE UPDATE OF avg_cost ON items BEGIN "
                            "SELECT RAISE(ABORT, 'stopped'); END"));
    EXPECT_THROW(Repo{*t.db}, DbError);
    EXPECT_EQ(t.orderTriggers(), triggers);
    EXPECT_EQ(orderRows(), order);
    EXPECT_EQ(docfix::snapshot(*t.db), before);
    EXPECT_EQ(t.avgCost(x), 225);

    t.db->exec(QStringLiteral("DROP TRIGGER stop_averages"));
    const Repo reopened(*t.db);
    EXPECT_EQ(t.avgCost(x), 200);
    t.expectWeighedOnce();
}

// A backup the older copy made (X: 5 sold from no stock, Y bought, 10 of X added by hand at 100, Y's
// purchase deleted for good, 10 of X bought at 200, which took the place Y's purchase gave away) restores
// in the order it held, as an opened file of its age does: X's average stays 133.33, its replay, and a
// sale of X moves nothing.
TEST(OlderCopy, ABackupItMadeRestoresInTheOrderItHeld)
{
    SharedBook t;
    const QString backup = t.dir.file(QStringLiteral("older.ksx"));
    QString x, y;
    {
        fixtures::Shop made;
        x = made.repo.saveItem(Item{.businessId = made.bizId, .name = QStringLiteral("X"), .salePrice = 300});
        y = made.repo.saveItem(Item{.businessId = made.bizId, .name = QStringLiteral("Y"), .salePrice = 300});
        oldercopy::makeOwn(*made.db);
        Db& old = *made.db;
        oldercopy::saveDoc(old, made.bizId, QStringLiteral("sale"), x, 5, 300);
        const QString purchaseOfY = oldercopy::saveDoc(old, made.bizId, QStringLiteral("purchase"), y, 4, 50);
        oldercopy::addByHand(old, made.bizId, x, 10, 100);
        oldercopy::deleteForever(old, purchaseOfY);
        oldercopy::saveDoc(old, made.bizId, QStringLiteral("purchase"), x, 10, 200);
        ASSERT_EQ(old.scalar(QStringLiteral("SELECT avg_cost FROM items WHERE id = ?"), {x}).toDouble(), 133.3333);
        old.backupTo(backup);
    }
    // The same file opened by this build, for the places it gains.
    const QString opened = t.dir.file(QStringLiteral("opened.db"));
    ASSERT_TRUE(QFile::copy(backup, opened));
    const auto placesOf = [](Db& d) {
        QStringList out;
        for (const Row& row : d.query(QStringLiteral("SELECT id, entry_seq FROM documents UNION ALL SELECT id, entry_seq "
                                                     "FROM stock_moves WHERE doc_id IS NULL ORDER BY 2, 1")))
            out << row.value(u"id").toString() + u' ' + row.value(u"entry_seq").toString();
        return out;
    };
    QStringList openedPlaces;
    {
        auto d = Db::open(opened);
        const Repo r(*d);
        openedPlaces = placesOf(*d);
    }

    t.save(DocType::purchase, t.supplierId, {t.line(t.soapId, 10, 30)});
    const QString backups = t.dir.file(QStringLiteral("backups"));
    QDir().mkpath(backups);
    (void)backup::restoreBackup(*t.db, backup, backups);
    EXPECT_EQ(placesOf(*t.db), openedPlaces);
    EXPECT_EQ(t.avgCost(x), 133.3333);
    EXPECT_EQ(t.purchasePrice(x), 200);
    t.expectWeighedOnce();
    const QString biz = t.db->scalar(QStringLiteral("SELECT id FROM businesses")).toString();
    const QString customer = t.db->scalar(QStringLiteral("SELECT id FROM parties WHERE type = 'customer'")).toString();
    Doc sale(biz, DocType::sale);
    sale.partyId = customer;
    sale.date = QDate(2024, 6, 20).startOfDay();
    sale.lines = {t.line(x, 1, 300)};
    t.repo.saveDoc(sale);
    EXPECT_EQ(t.avgCost(x), 133.3333);
    EXPECT_EQ(t.purchasePrice(x), 200);
    t.expectWeighedOnce();
}

} // namespace
