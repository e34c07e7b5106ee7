#include "services/backup.h"

#include "core/clockoffset.h"
#include "core/db.h"
#include "core/longwrite.h"
#include "core/errors.h"
#include "services/regular_file.h"
#include "support/fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Counts = QList<qint64>;

Counts counts(Db& db)
{
    Counts out;
    for (const QString& table : backup::restoredTables())
        out.append(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong());
    return out;
}

QString integrity(const QString& path)
{
    const auto file = Db::openUntrusted(path);
    return file->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

constexpr QFileDevice::Permissions ownerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray head(const QString& path, int n)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A shop with rows in several tables: documents with lines, a payment and audit lines.
struct BackupShop : fixtures::Shop {
    BackupShop()
    {
        backups = backup::backupDir(dir.file(QStringLiteral("support")));
        for (int i = 1; i <= 3; ++i) {
            const QString doc = fixtures::insertDoc(*db, bizId, {.date = QStringLiteral("2024-05-0%1").arg(i),
                                                                 .partyId = customerId,
                                                                 .number = QStringLiteral("INV-%1").arg(i),
                                                                 .total = 100.0 * i});
            fixtures::insertLine(*db, doc, {.itemId = riceId, .name = QStringLiteral("Rice 5kg"), .total = 100.0 * i});
        }
        fixtures::insertPayment(*db, bizId, {.date = QStringLiteral("2024-05-04"), .partyId = customerId,
                                             .number = QStringLiteral("RCPT-1"), .amount = 50});
        changes = 0;
    }

    // A backup of the data as it is now, which the test may then change through its own connection.
    QString snapshot(const QString& name)
    {
        const QString path = dir.file(name);
        db->backupTo(path);
        return path;
    }

    QString backups;
};

TEST(Backup, BackupNowWritesACompleteCopyReadableByItsOwnerOnly)
{
    BackupShop shop;
    const QString path = backup::backupNow(*shop.db, shop.backups, QDateTime(QDate(2024, 6, 1), QTime(9, 5, 7, 250)));

    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Kestrune-backup-2024-06-01T09-05-07.ksx"));
    EXPECT_EQ(head(path, 16), QByteArray("SQLite format 3\0", 16));
    EXPECT_EQ(integrity(path), QStringLiteral("ok"));
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, ownerReadWrite);
    const auto copy = Db::open(path);
    EXPECT_EQ(counts(*copy), counts(*shop.db));
    EXPECT_GT(counts(*copy)[backup::restoredTables().indexOf(QStringLiteral("document_lines"))], 0);
    EXPECT_EQ(shop.changes, 0); // a backup changes nothing
}

TEST(Backup, DailyBackupKeepsTheSevenNewestAndOnePerDay)
{
    BackupShop shop;
    const QString manual = backup::backupNow(*shop.db, shop.backups, QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    // A copy left half-written beside its target is not a kept backup.
    const QString partial = QDir(shop.backups).filePath(QStringLiteral(".auto-2024-03-09.ksx.AbC123.partial"));
    writeFile(partial, "partial");

    const QDate first(2024, 3, 1);
    for (int day = 0; day < 9; ++day) {
        backup::autoBackup(*shop.db, shop.backups, first.addDays(day));
        backup::autoBackup(*shop.db, shop.backups, first.addDays(day)); // a second start the same day
    }

    QStringList automatic;
    for (const backup::BackupFile& f : backup::listBackups(shop.backups))
        if (f.automatic)
            automatic.append(f.name);
    automatic.sort();
    QStringList expected;
    for (int day = 2; day < 9; ++day)
        expected.append(QStringLiteral("auto-%1.ksx").arg(first.addDays(day).toString(Qt::ISODate)));
    EXPECT_EQ(automatic, expected);
    EXPECT_TRUE(QFileInfo::exists(manual));
    EXPECT_EQ(integrity(QDir(shop.backups).filePath(expected.back())), QStringLiteral("ok"));
    EXPECT_EQ(QFileInfo(QDir(shop.backups).filePath(expected.back())).permissions() & 0x7077,
              ownerReadWrite);
}

TEST(Backup, ListsOnlyBackupFilesNewestFirst)
{
    BackupShop shop;
    const QString older = backup::backupNow(*shop.db, shop.backups, QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    backup::autoBackup(*shop.db, shop.backups, QDate(2024, 1, 2));
    QFile(older).setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
    writeFile(QDir(shop.backups).filePath(QStringLiteral("notes.txt")), "x");
    writeFile(QDir(shop.backups).filePath(QStringLiteral("upper.KSX")), "x");
    QDir(shop.backups).mkdir(QStringLiteral("folder.ksx"));

    const auto list = backup::listBackups(shop.backups);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, QStringLiteral("auto-2024-01-02.ksx"));
    EXPECT_TRUE(list[0].automatic);
    EXPECT_EQ(list[1].path, older);
    EXPECT_FALSE(list[1].automatic);
    EXPECT_EQ(list[1].size, QFileInfo(older).size());
}

TEST(Backup, ProbeReadsTheSqliteHeader)
{
    const testenv::TempDir tmp;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool sqlite;
    };
    const Case cases[] = {
        {"header", QByteArray("SQLite format 3\0rest", 20), true},
        {"short", QByteArray("SQLite fo"), false},
        {"text", QByteArray("name,amount\nAsha,100\n"), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        const QString path = tmp.file(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        EXPECT_EQ(backup::sqlite3Probe(path), c.sqlite) << c.name;
    }
    EXPECT_FALSE(backup::sqlite3Probe(tmp.file(QStringLiteral("missing"))));
}

TEST(Backup, RestoreBringsBackEveryTableAndNotifiesOnce)
{
    BackupShop shop;
    const QString saved = shop.snapshot(QStringLiteral("saved.ksx"));
    const Counts before = counts(*shop.db);
    {
        // Changes after the backup: a deleted business, a new party, and a backup without reminders and
        // with an items table that lacks a column the app has.
        auto file = Db::open(saved);
        file->exec(QStringLiteral("DROP TABLE reminders"));
        file->exec(QStringLiteral("ALTER TABLE items DROP COLUMN brand"));
        file->exec(QStringLiteral("ALTER TABLE items ADD COLUMN only_in_backup TEXT"));
    }
    shop.db->exec(QStringLiteral("UPDATE businesses SET deleted_at = '2024-06-01T10:00:00.000'"));
    shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Later Party")});
    shop.db->insert(QStringLiteral("reminders"), {{QStringLiteral("business_id"), shop.bizId},
                                                  {QStringLiteral("party_id"), shop.customerId},
                                                  {QStringLiteral("date"), QStringLiteral("2024-06-01")}});
    shop.db->exec(QStringLiteral("UPDATE items SET brand = 'Old brand'"));
    shop.changes = 0;

    const backup::RestoreResult result = backup::restoreBackup(*shop.db, saved, shop.backups);

    EXPECT_EQ(result.missingTables, QStringList{QStringLiteral("reminders")});
    EXPECT_EQ(shop.changes, 1);
    Counts expected = before;
    expected[backup::restoredTables().indexOf(QStringLiteral("reminders"))] = 0;
    EXPECT_EQ(counts(*shop.db), expected);
    EXPECT_EQ(shop.repo.businesses().size(), 1); // the deleted business is back
    EXPECT_EQ(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE brand IS NULL")).toInt(), 3);
    EXPECT_TRUE(QFileInfo::exists(result.safetyCopy));
    {
        const auto safety = Db::open(result.safetyCopy);
        EXPECT_EQ(safety->scalar(QStringLiteral("SELECT COUNT(*) FROM reminders")).toInt(), 1);
    }
    // Nothing of the restore stays behind but the safety copy.
    EXPECT_EQ(QDir(shop.backups).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(result.safetyCopy).fileName()});
    EXPECT_EQ(shop.db->query(QStringLiteral("PRAGMA database_list")).size(), 1); // detached
}

// The settings screen restores on a worker's own connection while the window goes on. Until the one
// commit every other connection reads the rows as they were, and a save the app makes meanwhile waits
// for the restore and goes in after it, so the restore does not wipe it.
// The order of writing travels in the backup. Rice: bought 10 at 100 and sold, then 10 added by hand at
// 200 while the clock ran 400 days behind (average 200). Restored, every place and the counter come back
// as they were, and the next sale weighs in the order of writing; so does the next edit of a later bill
// written while the clock ran behind, restored again.
TEST(Backup, ARestoredBookKeepsTheOrderOfWriting)
{
    BackupShop shop;
    Repo& repo = shop.repo;
    const QDate day(2024, 6, 10);
    const auto save = [&](DocType type, const QString& party, double qty, double rate) {
        Doc doc(shop.bizId, type);
        doc.date = day.startOfDay();
        doc.partyId = party;
        doc.lines = {DocLine{.itemId = shop.riceId, .name = QStringLiteral("Rice 5kg"), .qty = qty,
                             .unit = QStringLiteral("BAG"), .rate = rate}};
        return repo.saveDoc(doc);
    };
    const auto avgCost = [&] { return repo.item(shop.riceId)->avgCost; };
    // Every place given, the counter, and the averages and purchase prices the next write starts from.
    const auto books = [&] {
        QStringList out;
        for (const QString& sql : {QStringLiteral("SELECT id, entry_seq FROM documents ORDER BY id"),
                                   QStringLiteral("SELECT id, entry_seq FROM stock_moves ORDER BY id"),
                                   QStringLiteral("SELECT id, last FROM entry_counter"),
                                   QStringLiteral("SELECT id, avg_cost, purchase_price FROM items ORDER BY id")})
            for (const Row& row : shop.db->query(sql)) {
                QStringList cells;
                for (const auto& [name, value] : row.columns())
                    cells << value.toString();
                out << cells.join(u' ');
            }
        return out;
    };
    const auto restore = [&](const QString& name) {
        const QString saved = shop.snapshot(name);
        const QStringList before = books();
        backup::restoreBackup(*shop.db, saved, shop.backups);
        EXPECT_EQ(books(), before);
    };

    save(DocType::purchase, shop.supplierId, 10, 100);
    save(DocType::sale, shop.customerId, 10, 300);
    db::setClockOffset(-400 * 86400);
    repo.adjustStock(shop.bizId, shop.riceId, std::nullopt, day, std::nullopt, 10, QStringLiteral("Found"), 200);
    db::setClockOffset(0);
    ASSERT_EQ(avgCost(), 200);

    restore(QStringLiteral("first.ksx"));
    EXPECT_EQ(avgCost(), 200);
    EXPECT_EQ(repo.replayAvgCost(shop.riceId), 200);
    save(DocType::sale, shop.customerId, 1, 300);
    EXPECT_EQ(avgCost(), 200);
    EXPECT_EQ(repo.item(shop.riceId)->stock, 9);

    // The last 9 sold, then 10 bought at 300 while the clock ran behind again.
    save(DocType::sale, shop.customerId, 9, 300);
    db::setClockOffset(-400 * 86400);
    const QString later = save(DocType::purchase, shop.supplierId, 10, 300);
    db::setClockOffset(0);
    ASSERT_EQ(avgCost(), 300);
    restore(QStringLiteral("second.ksx"));
    Doc edited = *repo.doc(later);
    edited.notes = QStringLiteral("Checked");
    repo.saveDoc(edited);
    EXPECT_EQ(avgCost(), 300);
    EXPECT_EQ(repo.replayAvgCost(shop.riceId), 300);
    EXPECT_EQ(repo.item(shop.riceId)->purchasePrice, 300);
    // A document written after the restore stands after every restored place.
    const QString next = save(DocType::sale, shop.customerId, 1, 300);
    const qint64 place = shop.db->scalar(QStringLiteral("SELECT entry_seq FROM documents WHERE id = ?"), {next}).toLongLong();
    EXPECT_EQ(shop.db->scalar(QStringLiteral("SELECT MAX(entry_seq) FROM documents")).toLongLong(), place);
    EXPECT_LT(shop.db->scalar(QStringLiteral("SELECT MAX(entry_seq) FROM stock_moves")).toLongLong(), place);
}

TEST(Backup, RestoreOnItsOwnConnectionIsOneTransactionThatSavesWaitFor)
{
    BackupShop shop;
    const QString saved = shop.snapshot(QStringLiteral("saved.ksx"));
    const qint64 backupParties = shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM parties")).toLongLong();
    shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Later Party")});
    const qint64 liveParties = backupParties + 1;

    std::atomic<bool> copying{false};
    std::atomic<qint64> seenMidway{-1};
    QList<double> shares;
    std::thread worker([&] {
        const db::LongWrite longWrite;
        const auto own = Db::open(shop.db->fileName());
        (void)backup::restoreBackup(*own, saved, shop.backups, [&](double share) {
            shares.append(share);
            // Past the third table the parties are replaced inside the transaction.
            if (share > 0.5 && !copying) {
                seenMidway = Db::openReader(shop.db->fileName())->scalar(QStringLiteral("SELECT COUNT(*) FROM parties")).toLongLong();
                copying = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
    });
    while (!copying)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Saved During Restore")});
    worker.join();

    EXPECT_EQ(seenMidway.load(), liveParties);
    QStringList names;
    for (const Party& p : shop.repo.parties(shop.bizId))
        names << p.name;
    EXPECT_TRUE(names.contains(QStringLiteral("Saved During Restore")));
    EXPECT_FALSE(names.contains(QStringLiteral("Later Party")));
    EXPECT_EQ(names.size(), backupParties + 1);
    ASSERT_FALSE(shares.isEmpty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
}

// Another window goes on taking payments while restores run: each one it was told is saved lands either
// in the safety copy the restore made first or, having waited for the restore, in the data after it.
TEST(Backup, EverySaveAnotherWindowWasToldIsDoneSurvivesTheRestores)
{
    BackupShop shop;
    // Enough history that each safety copy takes a while.
    shop.db->tx([&] {
        for (int i = 0; i < 20000; ++i)
            shop.db->insert(QStringLiteral("audit_log"), {{QStringLiteral("business_id"), shop.bizId},
                                                          {QStringLiteral("summary"), QString(150, u's')}}, false);
    });
    const QString saved = shop.snapshot(QStringLiteral("saved.ksx"));

    std::atomic<bool> running{true};
    std::atomic<int> saves{0};
    QStringList done;
    QStringList failures;
    std::thread other([&] {
        const auto there = Db::open(shop.db->fileName());
        for (int i = 1; running; ++i) {
            const QString number = QStringLiteral("RCPT-%1").arg(i + 100);
            try {
                there->tx([&] {
                    fixtures::insertPayment(*there, shop.bizId, {.date = QStringLiteral("2024-06-01"),
                                                                 .partyId = shop.customerId,
                                                                 .number = number,
                                                                 .amount = 10});
                });
                done << number;
                ++saves;
            } catch (const DbError& e) {
                failures << e.message();
            }
        }
    });
    QSet<QString> kept;
    const auto keep = [&kept](Db& db) {
        for (const Row& row : db.query(QStringLiteral("SELECT number FROM payments")))
            kept.insert(row.value(u"number").toString());
    };
    const auto moreSaves = [&saves] {
        const int before = saves;
        QElapsedTimer waited;
        waited.start();
        while (saves < before + 20 && waited.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    for (int run = 0; run < 4; ++run) {
        moreSaves();
        // Read at once: a restore within the same second writes its safety copy under the same name.
        keep(*Db::openUntrusted(backup::restoreBackup(*shop.db, saved, shop.backups).safetyCopy));
    }
    moreSaves();
    running = false;
    other.join();
    keep(*shop.db);

    EXPECT_EQ(failures, QStringList());
    QStringList lost;
    for (const QString& number : done)
        if (!kept.contains(number))
            lost << number;
    EXPECT_EQ(lost, QStringList()) << "of " << done.size() << " saves";
}

TEST(Backup, RestoreThatBreaksAConstraintLeavesEveryTableUnchanged)
{
    BackupShop shop;
    const QString bad = shop.snapshot(QStringLiteral("bad.ksx"));
    {
        auto file = Db::open(bad);
        file->exec(QStringLiteral("ALTER TABLE items RENAME TO old_items"));
        file->exec(QStringLiteral("CREATE TABLE items (id TEXT, created_at TEXT, updated_at TEXT, business_id TEXT, name TEXT)"));
        // Every row fits its columns, but two share an id, which only the copy itself can find.
        file->exec(QStringLiteral("INSERT INTO items (id, created_at, updated_at, business_id, name) "
                                  "VALUES ('x', 'a', 'a', 'b', 'Pen'), ('x', 'a', 'a', 'b', 'Ink')"));
        file->exec(QStringLiteral("DELETE FROM parties"));
    }
    shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Live Party")});
    const Counts before = counts(*shop.db);
    shop.changes = 0;

    try {
        (void)backup::restoreBackup(*shop.db, bad, shop.backups);
        ADD_FAILURE() << "restored a backup that breaks a constraint";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE"))) << e.message().toStdString();
    }
    EXPECT_EQ(counts(*shop.db), before);
    EXPECT_EQ(shop.changes, 0);
    EXPECT_EQ(backup::listBackups(shop.backups).size(), 1); // the safety copy
    EXPECT_EQ(shop.db->query(QStringLiteral("PRAGMA database_list")).size(), 1);

    // The connection is usable again: a good backup restores.
    const QString good = backup::listBackups(shop.backups).front().path;
    (void)backup::restoreBackup(*shop.db, good, shop.backups);
    EXPECT_EQ(counts(*shop.db), before);
}

TEST(Backup, RestoreRefusesFilesThatAreNotItsBackups)
{
    BackupShop shop;
    const testenv::TempDir tmp;
    const QString text = tmp.file(QStringLiteral("text.ksx"));
    writeFile(text, "This is a shopping list, not a database.\n");

    const QString truncated = tmp.file(QStringLiteral("truncated.ksx"));
    shop.db->backupTo(truncated);
    QFile(truncated).resize(QFileInfo(truncated).size() / 2);

    const QString foreign = tmp.file(QStringLiteral("foreign.ksx"));
    {
        // Another program's SQLite database: its own tables, no schema version.
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {foreign, QStringLiteral("CREATE TABLE notes(id TEXT, body TEXT); INSERT INTO notes VALUES ('1','x');")});
        if (!sqlite.waitForFinished() || sqlite.exitCode() != 0)
            GTEST_SKIP() << "no sqlite3 program";
    }
    const auto edited = [&](const QString& name, const QString& statement) {
        const QString path = tmp.file(name);
        shop.db->backupTo(path);
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {path, statement});
        EXPECT_TRUE(sqlite.waitForFinished() && sqlite.exitCode() == 0) << name.toStdString();
        return path;
    };
    const QString newer = edited(QStringLiteral("newer.ksx"), QStringLiteral("PRAGMA user_version = 2"));
    const QString unversioned = edited(QStringLiteral("unversioned.ksx"), QStringLiteral("PRAGMA user_version = 0"));
    const QString noBusinesses = edited(QStringLiteral("nobiz.ksx"), QStringLiteral("DROP TABLE businesses"));
    const QString viewAsTable = edited(QStringLiteral("view.ksx"),
                                       QStringLiteral("DROP TABLE parties; CREATE VIEW parties AS SELECT * FROM items"));

    struct Case {
        const char* name;
        QString path;
        QString message;
    };
    const Case cases[] = {
        {"text file", text, backup::notBackupText()},
        {"truncated backup", truncated, backup::damagedText()},
        {"another program's database", foreign, backup::notBackupText()},
        {"newer version", newer, backup::newerVersionText()},
        {"no schema version", unversioned, backup::notBackupText()},
        {"no businesses table", noBusinesses, backup::notBackupText()},
        {"a view in place of a table", viewAsTable, backup::notBackupText()},
    };
    const Counts before = counts(*shop.db);
    for (const Case& c : cases) {
        try {
            (void)backup::restoreBackup(*shop.db, c.path, shop.backups);
            ADD_FAILURE() << c.name << ": restored";
        } catch (const backup::FormatError& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
        EXPECT_EQ(counts(*shop.db), before) << c.name;
        EXPECT_EQ(shop.changes, 0) << c.name;
        // Refused before the safety copy: nothing is left in the folder.
        EXPECT_TRUE(QDir(shop.backups).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << c.name;
    }
}

// A database in use keeps its latest saves in its -wal log until a checkpoint: a copy of the file
// and its log, or such a database itself, restores with every save.
TEST(Backup, RestoresTheSavesThatOnlyTheWalLogHolds)
{
    BackupShop shop;
    const testenv::TempDir tmp;
    const QString livePath = tmp.file(QStringLiteral("other.db"));
    QFile::copy(shop.snapshot(QStringLiteral("seed.ksx")), livePath);
    auto live = Db::open(livePath); // stays open: nothing is checkpointed into the file
    live->tx([&] {
        for (int i = 0; i < 40; ++i)
            live->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), shop.bizId},
                                                     {QStringLiteral("name"), QStringLiteral("Walk-in %1").arg(i)}},
                         false);
    });
    const Counts liveCounts = counts(*live);
    ASSERT_GT(QFileInfo(livePath + QStringLiteral("-wal")).size(), 0);

    // The copy a user makes of a running app's folder: the file and the log beside it.
    QDir().mkpath(tmp.file(QStringLiteral("copy")));
    const QString copied = tmp.file(QStringLiteral("copy/shop.ksx"));
    const QString fileOnly = tmp.file(QStringLiteral("file-only.ksx"));
    ASSERT_TRUE(QFile::copy(livePath, copied));
    ASSERT_TRUE(QFile::copy(livePath + QStringLiteral("-wal"), copied + QStringLiteral("-wal")));
    ASSERT_TRUE(QFile::copy(livePath, fileOnly));

    // Without its log the file lacks the latest saves; that is what went missing before.
    (void)backup::restoreBackup(*shop.db, fileOnly, shop.backups);
    EXPECT_NE(counts(*shop.db), liveCounts);

    for (const QString& path : {copied, livePath}) {
        (void)backup::restoreBackup(*shop.db, path, shop.backups);
        EXPECT_EQ(counts(*shop.db), liveCounts) << path.toStdString();
    }
    // The chosen files are read, never changed.
    EXPECT_GT(QFileInfo(copied + QStringLiteral("-wal")).size(), 0);
    EXPECT_EQ(counts(*live), liveCounts);
}

TEST(Backup, RefusesTheDatabaseInUse)
{
    BackupShop shop;
    const QString own = shop.db->query(QStringLiteral("PRAGMA database_list")).front().value(u"file").toString();
    ASSERT_FALSE(own.isEmpty());
    const Counts before = counts(*shop.db);
    try {
        (void)backup::restoreBackup(*shop.db, own, shop.backups);
        ADD_FAILURE() << "restored the database over itself";
    } catch (const backup::FormatError& e) {
        EXPECT_EQ(e.message(), backup::liveDatabaseText());
    }
    EXPECT_EQ(counts(*shop.db), before);
    EXPECT_TRUE(backup::listBackups(shop.backups).isEmpty());
}

// Rows the app could not read once restored: the file is refused as damaged before anything changes.
TEST(Backup, RefusesRowsThatDoNotFitTheirColumns)
{
    BackupShop shop;
    const testenv::TempDir tmp;
    const struct {
        const char* name;
        const char* statement;
    } cases[] = {
        {"a word for an opening balance", "UPDATE parties SET opening_balance = 'lots'"},
        {"an infinite amount", "UPDATE payments SET amount = 9e999"},
        {"a fraction for a position in a series", "UPDATE documents SET seq = 2.5"},
        {"raw bytes for a name", "UPDATE items SET name = x'00ff10'"},
        {"settings that are not JSON", "UPDATE businesses SET settings = '{\"round_off\": '"},
        {"charges that are not a list", "UPDATE documents SET charges = '{}'"},
        {"an unknown document type", "UPDATE documents SET type = 'gift'"},
        {"an unknown payment direction", "UPDATE payments SET direction = 'sideways'"},
        {"an unknown party type", "UPDATE parties SET type = 'friend'"},
        // Texts longer than the app saves: a list showing them would take minutes to open.
        {"a party name of 10 MiB", "UPDATE parties SET name = printf('%.*c', 10485760, 'x')"},
        {"a party name of 201 characters", "UPDATE parties SET name = printf('%.*c', 201, 'x')"},
        {"a phone of 31 digits", "UPDATE parties SET phone = printf('%.*c', 31, '9')"},
        {"an address of 1,001 characters", "UPDATE documents SET billing_address = printf('%.*c', 1001, 'a')"},
        {"a note of 5,001 characters", "UPDATE documents SET notes = printf('%.*c', 5001, 'n')"},
        {"an item name of 201 Hindi letters", "UPDATE items SET name = replace(printf('%.*c', 201, 'x'), 'x', char(2325))"},
    };
    const Counts before = counts(*shop.db);
    const QString partyNames = shop.db->scalar("SELECT group_concat(name, '|') FROM parties").toString();
    for (const auto& c : cases) {
        const QString path = tmp.file(QString::fromLatin1(c.name) + QStringLiteral(".ksx"));
        shop.db->backupTo(path);
        {
            auto file = Db::open(path);
            file->exec(QString::fromLatin1(c.statement));
        }
        try {
            (void)backup::restoreBackup(*shop.db, path, shop.backups);
            ADD_FAILURE() << c.name << ": restored";
        } catch (const backup::FormatError& e) {
            EXPECT_EQ(e.message(), backup::damagedText()) << c.name;
        }
        EXPECT_EQ(counts(*shop.db), before) << c.name;
        EXPECT_EQ(shop.db->scalar("SELECT group_concat(name, '|') FROM parties").toString(), partyNames) << c.name;
        EXPECT_EQ(shop.changes, 0) << c.name;
        EXPECT_TRUE(backup::listBackups(shop.backups).isEmpty()) << c.name; // refused before the safety copy
    }
}

// Runs f on a worker thread and waits at most a generous while; a pipe that blocked it is then opened
// for writing, so that the blocked reader returns and the test can end.
template <class F>
bool answersWithoutHanging(const QString& fifo, F f)
{
    std::atomic<bool> done = false;
    QThread* worker = QThread::create([&] {
        f();
        done = true;
    });
    worker->start();
    const bool finished = worker->wait(QDeadlineTimer(20000));
    if (!finished) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        worker->wait();
    }
    delete worker;
    return finished && done;
}

TEST(Backup, RefusesPipesAndFoldersWithoutOpeningThem)
{
    BackupShop shop;
    const testenv::TempDir tmp;
    const QString fifo = tmp.file(QStringLiteral("backup.ksx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = tmp.file(QStringLiteral("folder.ksx"));
    QDir().mkpath(folder);
    const Counts before = counts(*shop.db);

    for (const QString& path : {fifo, folder}) {
        bool probe = true;
        QString message;
        EXPECT_TRUE(answersWithoutHanging(fifo, [&] {
            probe = backup::sqlite3Probe(path);
            try {
                (void)backup::restoreBackup(*shop.db, path, shop.backups);
            } catch (const AppError& e) {
                message = e.message();
            }
        })) << path.toStdString();
        EXPECT_FALSE(probe);
        EXPECT_EQ(message, files::notAFileText());
        EXPECT_EQ(counts(*shop.db), before);
    }
}

TEST(Backup, ClearsTheFoldersOfKilledRestoresButNotOfRunningOnes)
{
    const testenv::TempDir tmp;
    const QString dir = backup::backupDir(tmp.path());
    const auto makeFolder = [&](const QString& name) {
        const QString folder = QDir(dir).filePath(name);
        QDir().mkpath(folder);
        writeFile(QDir(folder).filePath(QStringLiteral("restore.ksx")), QByteArray(64 * 1024, 'x'));
        return folder;
    };
    const QString killed = makeFolder(QStringLiteral(".restore-Ab12Cd"));
    const QString running = makeFolder(QStringLiteral(".restore-Zx98Yw"));
    QLockFile held(QDir(running).filePath(QStringLiteral("restore.lock")));
    ASSERT_TRUE(held.tryLock(0));
    const QString notOurs = makeFolder(QStringLiteral(".restore-notours"));
    // Killed while its lock was being written: the lock file is there but names no process.
    const QString killedWhileLocking = makeFolder(QStringLiteral(".restore-Qw34Er"));
    writeFile(QDir(killedWhileLocking).filePath(QStringLiteral("restore.lock")), QByteArray());
    writeFile(QDir(dir).filePath(QStringLiteral("auto-2024-05-01.ksx")), "SQLite format 3");

    backup::removeStaleRestores(dir);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(killedWhileLocking));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(notOurs));
    EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("auto-2024-05-01.ksx"))));

    held.unlock();
    backup::removeStaleRestores(dir);
    EXPECT_FALSE(QFileInfo::exists(running));
}

// A backup or a restore's safety copy killed while writing leaves its half-written copy, maybe with that
// copy's journal, beside its target: the next start clears them away with the folders of killed
// restores, but not a copy another copy of the app is writing now, nor anything else in the folder.
TEST(Backup, StartUpClearsWhatKilledBackupsLeft)
{
    const testenv::TempDir tmp;
    const QString dir = backup::backupDir(tmp.path());
    struct Case {
        const char* name;
        int size;
        bool stays;
    };
    const std::vector<Case> cases{
        {".Kestrune-backup-2024-05-01T10-00-00.ksx.Ab12Cd.partial", 512, false},   // a manual backup
        {".auto-2024-05-01.ksx.Zx98Yw.partial", 512, false},                       // the daily one
        {".Kestrune-backup-2024-05-01T11-00-00.ksx.Qw34Er.partial", 8192, false},  // a safety copy
        {".Kestrune-backup-2024-05-01T11-00-00.ksx.Qw34Er.partial-journal", 512, false},
        {".Kestrune-backup-2024-05-01T12-00-00.ksx.Rt56Yu.partial", 8192, true},   // being written now
        {"Kestrune-backup-2024-04-30T09-00-00.ksx", 8192, true},
        {"auto-2024-04-30.ksx", 8192, true},
        {".notes.partial.txt", 10, true},
    };
    for (const Case& c : cases)
        writeFile(QDir(dir).filePath(QString::fromLatin1(c.name)), QByteArray(c.size, 'x'));
    QFile writing(QDir(dir).filePath(QStringLiteral(".Kestrune-backup-2024-05-01T12-00-00.ksx.Rt56Yu.partial")));
    ASSERT_TRUE(writing.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(writing.handle(), LOCK_EX | LOCK_NB), 0);
    const QString killedRestore = QDir(dir).filePath(QStringLiteral(".restore-Ab12Cd"));
    QDir().mkpath(killedRestore);

    backup::removeLeftovers(dir);

    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(c.name))), c.stays) << c.name;
    EXPECT_FALSE(QFileInfo::exists(killedRestore));
}

// The child half of the kill test: restores when the parent asked for it, and is skipped otherwise.
TEST(BackupKill, ChildRestores)
{
    const QString dbPath = qEnvironmentVariable("KESTRUNE_KILL_DB");
    if (dbPath.isEmpty())
        GTEST_SKIP() << "run by BackupKill.RestoreIsAllOrNothing";
    auto db = Db::open(dbPath);
    fputs("go\n", stdout);
    fflush(stdout);
    (void)backup::restoreBackup(*db, qEnvironmentVariable("KESTRUNE_KILL_FILE"), qEnvironmentVariable("KESTRUNE_KILL_DIR"));
}

// Kills a process in the middle of a restore, at random moments, and checks the database afterwards:
// it holds either the old rows or the restored ones, never a mix, and passes integrity_check.
// KESTRUNE_KILL_RUNS sets the number of kills (a few by default, to keep the suite fast).
TEST(BackupKill, RestoreIsAllOrNothing)
{
    const testenv::TempDir tmp;
    const auto fill = [](Db& db, const QString& bizId, int parties, int audit) {
        db.tx([&] {
            for (int i = 0; i < parties; ++i)
                db.insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), bizId},
                                                      {QStringLiteral("name"), QStringLiteral("Party %1").arg(i)},
                                                      {QStringLiteral("notes"), QString(200, u'n')}}, false);
            for (int i = 0; i < audit; ++i)
                db.insert(QStringLiteral("audit_log"), {{QStringLiteral("business_id"), bizId},
                                                        {QStringLiteral("summary"), QString(100, u's')}}, false);
        });
    };
    const QString oldData = tmp.file(QStringLiteral("old.ksx"));
    const QString newData = tmp.file(QStringLiteral("new.ksx"));
    Counts oldCounts;
    Counts newCounts;
    {
        auto db = Db::open(tmp.file(QStringLiteral("build-old.db")));
        Repo repo(*db);
        fill(*db, repo.createBusiness(Business{.name = QStringLiteral("Old")}), 4000, 3000);
        oldCounts = counts(*db);
        db->backupTo(oldData);
    }
    {
        auto db = Db::open(tmp.file(QStringLiteral("build-new.db")));
        Repo repo(*db);
        fill(*db, repo.createBusiness(Business{.name = QStringLiteral("New")}), 9000, 100);
        fill(*db, repo.createBusiness(Business{.name = QStringLiteral("Second")}), 10, 7000);
        newCounts = counts(*db);
        db->backupTo(newData);
    }
    ASSERT_NE(oldCounts, newCounts);

    const auto startChild = [&](const QString& live, QProcess& child) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTRUNE_KILL_DB"), live);
        env.insert(QStringLiteral("KESTRUNE_KILL_FILE"), newData);
        env.insert(QStringLiteral("KESTRUNE_KILL_DIR"), backup::backupDir(QFileInfo(live).absolutePath()));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=BackupKill.ChildRestores")});
        return child.waitForStarted() && child.waitForReadyRead(30000);
    };
    const auto freshLive = [&](int run) {
        const QString folder = tmp.file(QStringLiteral("run%1").arg(run));
        QDir().mkpath(folder);
        const QString live = QDir(folder).filePath(QStringLiteral("kestrune.db"));
        EXPECT_TRUE(QFile::copy(oldData, live));
        return live;
    };

    // One undisturbed run tells how long a restore takes here; the kills fall inside that span.
    qint64 span = 0;
    {
        const QString live = freshLive(0);
        QProcess child;
        ASSERT_TRUE(startChild(live, child));
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(child.waitForFinished(60000));
        span = std::max<qint64>(timer.elapsed(), 1);
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        auto db = Db::open(live);
        ASSERT_EQ(counts(*db), newCounts);
    }

    const int runs = qEnvironmentVariableIsSet("KESTRUNE_KILL_RUNS") ? qEnvironmentVariableIntValue("KESTRUNE_KILL_RUNS") : 6;
    QRandomGenerator random(20240601);
    int sawOld = 0;
    int sawNew = 0;
    for (int run = 1; run <= runs; ++run) {
        const QString live = freshLive(run);
        QProcess child;
        ASSERT_TRUE(startChild(live, child));
        QThread::usleep(quint64(random.bounded(span * 1000 + 1)));
        child.kill(); // SIGKILL
        child.waitForFinished(30000);

        auto db = Db::open(live);
        // The next start clears the private folder the killed restore may have left.
        const QString backups = backup::backupDir(QFileInfo(live).absolutePath());
        backup::removeStaleRestores(backups);
        EXPECT_TRUE(QDir(backups).entryList({QStringLiteral(".restore-*")}, QDir::AllEntries | QDir::Hidden).isEmpty())
            << "run " << run;
        EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok")) << "run " << run;
        const Counts after = counts(*db);
        EXPECT_TRUE(after == oldCounts || after == newCounts) << "run " << run << ": a mix of old and restored rows";
        (after == oldCounts ? sawOld : sawNew) += 1;
    }
    std::printf("kills: %d, old data afterwards: %d, restored data: %d\n", runs, sawOld, sawNew);
}

} // namespace
