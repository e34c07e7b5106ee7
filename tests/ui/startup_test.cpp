#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/doc.h"
#include "data/repo.h"
#include "core/i18n.h"
#include "features/approutes.h"
#include "platform/fakes.h"
#include "platform/linux/linuxservices.h"
#include "state/appstate.h"
#include "state/fakebusinesses.h"
#include "services/backup.h"
#include "state/pin.h"
#include "support/testenv.h"
#include "ui/app_main.h"
#include "ui/placeholderpage.h"
#include "ui/router.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::fakes::FakePreferenceStore;

// Runs each test with HOME in a fresh folder, so the standard paths (test mode) start empty.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        i18n::setCurrentLang(QStringLiteral("en"));
    }

    // A start with the fakes, a database in the temporary folder and the given businesses.
    std::unique_ptr<AppSession> startWithFakes(FakeBusinessSource*& source, StartOptions options = {})
    {
        options.dbPath = home.file("kestrune.db");
        options.businessSource = [&source, ids = businesses, broken = broken](Repo&) {
            auto s = std::make_unique<FakeBusinessSource>();
            s->ids = ids;
            s->brokenRecurring = broken;
            source = s.get();
            return s;
        };
        return startApp(services, features::appRoutes(), std::move(options));
    }

    [[nodiscard]] FakePreferenceStore& prefs() { return static_cast<FakePreferenceStore&>(*services.prefs); }

    testenv::TempDir home;
    QByteArray oldHome;
    platform::Services services = platform::fakes::makeServices(home.path());
    QStringList businesses;
    std::set<QString> broken;
};

TEST_F(StartupTest, RecurringDocumentsFallingDueAreMadeBeforeTheFirstScreen)
{
    // Two weekly copies are due: ten days ago and three days ago.
    const QString dbPath = home.file("kestrune.db");
    QString sourceId;
    {
        auto db = Db::open(dbPath);
        Repo repo(*db);
        const QString bizId = repo.createBusiness(Business{.name = QStringLiteral("Lotus Traders")});
        Doc bill = repo.newDoc(bizId, DocType::sale, QDateTime::currentDateTime().addDays(-17));
        bill.lines.append(DocLine{.name = QStringLiteral("Monthly service"), .qty = 1, .rate = 500});
        sourceId = repo.saveDoc(bill);
        repo.setRecurring(bizId, sourceId, QStringLiteral("weekly"), QDate::currentDate().addDays(-10), std::nullopt);
    }
    StartOptions options;
    options.dbPath = dbPath;
    auto session = startApp(services, features::appRoutes(), std::move(options));
    const Rows docs = session->db().query(QStringLiteral("SELECT date FROM documents ORDER BY date"));
    ASSERT_EQ(docs.size(), 3);
    EXPECT_EQ(docs[1].value(u"date").toString(), calc::ymd(QDate::currentDate().addDays(-10)));
    EXPECT_EQ(docs[2].value(u"date").toString(), calc::ymd(QDate::currentDate().addDays(-3)));
    EXPECT_EQ(session->router().location(), QStringLiteral("/"));
}

TEST_F(StartupTest, FirstStartCreatesTheDatabaseAndShowsOnboarding)
{
    platform::Services desktop = platform::makeLinuxServices();
    const QString dbPath = Db::defaultPath();
    ASSERT_TRUE(dbPath.startsWith(home.path()));
    ASSERT_FALSE(QFileInfo::exists(dbPath));

    auto session = startApp(desktop, features::appRoutes());
    EXPECT_TRUE(QFileInfo::exists(dbPath));
    EXPECT_EQ(session->db().scalar("PRAGMA user_version").toInt(), 1);
    EXPECT_EQ(session->router().location(), QStringLiteral("/onboarding"));
    QWidget* page = session->router().currentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("onboarding_screen"));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("onboarding_cancel")), nullptr); // not add mode
    ASSERT_NE(session->rootView(), nullptr);
    EXPECT_TRUE(session->rootView()->isAncestorOf(page));
}

TEST_F(StartupTest, ALockedStartWithABusinessShowsTheLockScreen)
{
    {
        auto db = Db::open(Db::defaultPath());
        db->insert("businesses", Row{{"name", "Lotus Traders"}});
    }
    QSettings stored(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/preferences.ini",
                     QSettings::IniFormat);
    stored.setValue("lock_enabled", true);
    stored.setValue("pin", providers::hashPin("1234"));
    stored.sync();

    platform::Services desktop = platform::makeLinuxServices();
    auto session = startApp(desktop, features::appRoutes());
    EXPECT_EQ(session->router().location(), QStringLiteral("/lock"));
    EXPECT_FALSE(session->state().unlocked().value());

    // Unlocking goes home, where the business exists.
    session->state().unlocked().set(true);
    EXPECT_EQ(session->router().location(), QStringLiteral("/"));
    EXPECT_TRUE(session->state().businessId().value().has_value());
}

TEST_F(StartupTest, TheLanguagePreferenceIsAppliedBeforeTheFirstScreen)
{
    prefs().values.insert("lang", "hi");
    FakeBusinessSource* source = nullptr;
    auto session = startWithFakes(source);
    EXPECT_EQ(i18n::currentLang(), QStringLiteral("hi"));
}

TEST_F(StartupTest, EveryBusinessRunsItsRecurringDocumentsEvenAfterOneFails)
{
    businesses = {"A", "B", "C"};
    broken = {"A", "B"};
    FakeBusinessSource* source = nullptr;
    auto session = startWithFakes(source);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->recurringRuns, QStringList({"A", "B", "C"}));
    EXPECT_EQ(session->router().location(), QStringLiteral("/"));
}

// Counts the frames a widget paints, from any thread's point of view.
class PaintCounter : public QObject {
public:
    std::atomic<int> paints{0};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(StartupTest, TheDailyBackupRunsAfterTheFirstFrameOnlyWhenOnAndAFailureIsOnlyReported)
{
    struct Case {
        const char* name;
        QVariant autoBackup; // null: never set
        bool fails;
        int files; // automatic backups written
    };
    const std::vector<Case> cases{
        {"default", QVariant(), false, 1}, {"on, failing", true, true, 0}, {"off", false, false, 0}};
    const QString folder = home.file("backups");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        prefs().values.remove("auto_backup");
        if (!c.autoBackup.isNull())
            prefs().values.insert("auto_backup", c.autoBackup);
        int tidies = 0;
        PaintCounter counter;
        std::atomic<int> paintsBefore{-1};
        std::atomic<bool> onUiThread{false};
        StartOptions options;
        options.autoBackup = [&](const QString& dbFile, const std::function<bool(double)>& keepGoing) {
            paintsBefore = counter.paints.load();
            onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            if (c.fails)
                throw DbError("disk full", 13);
            backup::autoBackupFile(dbFile, folder, QDate(2024, 5, 1), keepGoing);
        };
        // What killed restores left behind is cleared at every start, whatever the switch says.
        options.tidyBackups = [&tidies] {
            ++tidies;
            throw AppError("folder gone"); // never reaches the user either
        };
        FakeBusinessSource* source = nullptr;
        auto session = startWithFakes(source, std::move(options));
        EXPECT_EQ(tidies, 1);
        QSignalSpy started(session.get(), &AppSession::autoBackupStarted);
        QSignalSpy finished(session.get(), &AppSession::autoBackupFinished);
        session->rootView()->installEventFilter(&counter);

        QCoreApplication::processEvents();
        EXPECT_EQ(started.count(), 0); // nothing before the first frame

        session->rootView()->resize(600, 400);
        session->rootView()->show();
        if (c.files > 0 || c.fails) {
            ASSERT_TRUE(finished.wait(10000));
            EXPECT_GE(paintsBefore.load(), 1);
            EXPECT_FALSE(onUiThread.load());
            EXPECT_EQ(finished.front().front().toString(), c.fails ? QStringLiteral("disk full") : QString());
        } else {
            QTest::qWait(100);
            EXPECT_EQ(started.count(), 0);
            EXPECT_EQ(paintsBefore.load(), -1);
        }
        const QStringList written = QDir(folder).entryList({QStringLiteral("auto-*")}, QDir::Files);
        EXPECT_EQ(written.size(), c.files);
        if (c.files > 0) {
            // A whole copy: it opens and holds this application's schema.
            const auto copy = Db::openUntrusted(QDir(folder).filePath(written.front()));
            EXPECT_GE(copy->scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), 1);
        }
        // Whatever happened, the user goes on where start-up put them, with no mark left behind.
        EXPECT_EQ(session->router().location(), QStringLiteral("/onboarding"));
        EXPECT_EQ(session->rootView()->findChild<QWidget*>(QStringLiteral("autoBackupProgress")), nullptr);
    }
}

TEST_F(StartupTest, FailuresEndStartUpNamingTheReason)
{
    FakeBusinessSource* source = nullptr;
    prefs().loadOk = false;
    try {
        (void)startWithFakes(source);
        FAIL() << "started without preferences";
    } catch (const StartupError& e) {
        EXPECT_TRUE(e.message().contains("preferences"));
    }
    prefs().loadOk = true;

    StartOptions inAFolder;
    inAFolder.dbPath = home.path(); // a folder is no database
    try {
        (void)startApp(services, features::appRoutes(), inAFolder);
        FAIL() << "started without a database";
    } catch (const StartupError& e) {
        EXPECT_TRUE(e.message().startsWith("The database could not be opened: ")) << e.message().toStdString();
    }

    StartOptions unreadable;
    unreadable.dbPath = home.file("kestrune.db");
    unreadable.businessSource = [](Repo&) {
        auto s = std::make_unique<FakeBusinessSource>();
        s->listFails = true;
        return s;
    };
    try {
        (void)startApp(services, features::appRoutes(), unreadable);
        FAIL() << "started without the list of businesses";
    } catch (const StartupError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The list of businesses could not be read: disk I/O error"));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// A database that cannot be written

namespace {

// Makes a file or folder refuse writes while it lives. Root writes through permission bits, so for
// root the file system's immutable flag is set instead; skipped where neither is possible.
class WriteLock {
public:
    explicit WriteLock(QString path) : path_(std::move(path))
    {
        if (::geteuid() != 0) {
            const bool dir = QFileInfo(path_).isDir();
            locked_ = ::chmod(QFile::encodeName(path_).constData(), dir ? 0555 : 0444) == 0;
            kind_ = Kind::mode;
            return;
        }
        locked_ = setImmutable(true);
        kind_ = Kind::flag;
    }
    ~WriteLock() { unlock(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    [[nodiscard]] bool locked() const { return locked_; }

    void unlock()
    {
        if (!locked_)
            return;
        if (kind_ == Kind::flag)
            setImmutable(false);
        else
            ::chmod(QFile::encodeName(path_).constData(), QFileInfo(path_).isDir() ? 0755 : 0644);
        locked_ = false;
    }

private:
    enum class Kind { mode, flag };

    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString path_;
    Kind kind_ = Kind::mode;
    bool locked_ = false;
};

// A small file system of its own (tmpfs), mounted while it lives; needs root.
class SmallDisk {
public:
    SmallDisk() : mounted_(::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, "size=1m") == 0) {}
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] QString file(const QString& name) const { return dir_.file(name); }

    // Writes a filler file until the disk has no room left.
    void fill() const
    {
        QFile filler(file(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

private:
    testenv::TempDir dir_;
    bool mounted_;
};

// A database with one business at path, closed again.
void makeDatabase(const QString& path)
{
    auto db = Db::open(path);
    Repo(*db).createBusiness(Business{.name = QStringLiteral("Lotus Traders")});
}

} // namespace

TEST_F(StartupTest, ADatabaseThatCannotBeWrittenStopsStartUpNamingTheCause)
{
    const auto startAt = [&](const QString& path) -> QString {
        StartOptions options;
        options.dbPath = path;
        try {
            (void)startApp(services, features::appRoutes(), options);
        } catch (const StartupError& e) {
            return e.message();
        }
        return {};
    };

    // A read-only file: refused before the first save, and usable again once writable.
    {
        testenv::TempDir folder;
        const QString path = folder.file(QStringLiteral("kestrune.db"));
        makeDatabase(path);
        WriteLock lock(path);
        if (!lock.locked())
            GTEST_SKIP() << "cannot make a file read-only here";
        EXPECT_EQ(startAt(path), QStringLiteral("The database file is read-only: %1\nAllow writing to it and start again.")
                                     .arg(path));
        lock.unlock();
        EXPECT_EQ(startAt(path), QString());
    }

    // A read-only folder, with and without a database in it already.
    {
        testenv::TempDir folder;
        const QString path = folder.file(QStringLiteral("kestrune.db"));
        makeDatabase(path);
        const QString fresh = folder.file(QStringLiteral("new/kestrune.db"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(fresh).absolutePath()));
        WriteLock lock(folder.path());
        WriteLock freshLock(QFileInfo(fresh).absolutePath());
        ASSERT_TRUE(lock.locked() && freshLock.locked());
        const QString expected = QStringLiteral("The data folder is read-only: %1\nAllow writing to it and start again.");
        EXPECT_EQ(startAt(path), expected.arg(folder.path()));
        EXPECT_EQ(startAt(fresh), expected.arg(QFileInfo(fresh).absolutePath()));
    }

    // A full disk.
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const QString path = disk.file(QStringLiteral("kestrune.db"));
    makeDatabase(path);
    disk.fill();
    EXPECT_EQ(startAt(path),
              QStringLiteral("The disk is full: there is no room to save in %1\nFree some space and start again.")
                  .arg(QFileInfo(path).absolutePath()));
    QFile::remove(disk.file(QStringLiteral("filler")));
    EXPECT_EQ(startAt(path), QString());
}

// ---------------------------------------------------------------------------------------------
// Another copy of the app holding the data

namespace {

// The other copy of the app for StartupTest.ACopyStartedDuringAnotherCopysRestoreWaitsThenOpensOrSaysSo:
// it holds the write lock as a restore does (one transaction begun at once, the restored business
// written in it), says "holding", and commits once a line comes on its input.
TEST(StartupOtherCopy, HoldsTheDataUntilTold)
{
    const QString path = qEnvironmentVariable("KESTRUNE_HOLD_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "run by StartupTest.ACopyStartedDuringAnotherCopysRestoreWaitsThenOpensOrSaysSo";
    auto db = Db::open(path);
    db->tx([&] {
        Repo(*db).createBusiness(Business{.name = QStringLiteral("Restored Traders")});
        std::printf("holding\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    });
}

} // namespace

// A copy started while another copy restores (or imports) waits for it with the window alive, saying
// what it waits for, and opens on the restored data once it ends; held past the limit, it says that
// another window is restoring or importing, never that a save failed.
TEST_F(StartupTest, ACopyStartedDuringAnotherCopysRestoreWaitsThenOpensOrSaysSo)
{
    struct Case {
        const char* name;
        const char* lang;
        std::chrono::milliseconds limit;
        bool released; // the other copy finishes while this one waits
        const char* title;
        const char* message;
        const char* failure; // when not released
    };
    const std::vector<Case> cases{
        {"finishes within the minute, in Hindi", "hi", std::chrono::minutes(1), true,
         "कोई दूसरी विंडो डेटा रीस्टोर या इम्पोर्ट कर रही है", "उसके पूरा होते ही Kestrune खुल जाएगा।", nullptr},
        {"still restoring past the limit", "en", std::chrono::milliseconds(400), false,
         "Another window is restoring or importing data", "Kestrune will open when it has finished.",
         "Another window is restoring or importing data. Start Kestrune again once it has finished."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::TempDir folder;
        const QString path = folder.file(QStringLiteral("kestrune.db"));
        makeDatabase(path);
        prefs().values.insert("lang", QString::fromUtf8(c.lang));

        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTRUNE_HOLD_DB"), path);
        other.setProcessEnvironment(env);
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StartupOtherCopy.HoldsTheDataUntilTold")});
        ASSERT_TRUE(other.waitForStarted());
        QByteArray said;
        QElapsedTimer clock;
        clock.start();
        while (!said.contains("holding") && clock.elapsed() < 30000 && other.state() == QProcess::Running) {
            other.waitForReadyRead(100);
            said += other.readAllStandardOutput();
        }
        ASSERT_TRUE(said.contains("holding")) << other.readAllStandardError().toStdString();
        const auto finishOther = [&other] {
            other.write("\n");
            other.closeWriteChannel();
            return other.waitForFinished(30000) && other.exitCode() == 0;
        };

        StartOptions options;
        options.dbPath = path;
        options.dataWaitLimit = c.limit;
        AppStarter starter(services, features::appRoutes(), options);
        QWidget* view = nullptr;
        qint64 shownAfterMs = -1;
        QElapsedTimer sinceStart;
        // As the host does: the window shows the wait as soon as it is handed over.
        QObject::connect(&starter, &AppStarter::waiting, [&](QWidget* shown) {
            view = shown;
            view->resize(900, 600);
            view->show();
            if (view->isVisible())
                shownAfterMs = sinceStart.elapsed();
        });
        QSignalSpy started(&starter, &AppStarter::started);
        QSignalSpy failed(&starter, &AppStarter::failed);
        sinceStart.start();
        starter.start();

        // start() has come back while the other copy still holds the data: the wait is the event loop's.
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->objectName(), QStringLiteral("dataWaitView"));
        EXPECT_EQ(started.count(), 0);
        EXPECT_EQ(failed.count(), 0);
        // Shown at once, not after a save's whole wait for the lock with no window meanwhile (when a
        // second click would start one more copy).
        EXPECT_GE(shownAfterMs, 0);
        EXPECT_LT(shownAfterMs, 1000);
        auto* title = view->findChild<QLabel*>(QStringLiteral("empty_title"));
        auto* message = view->findChild<QLabel*>(QStringLiteral("empty_message"));
        ASSERT_TRUE(title && message);
        EXPECT_EQ(title->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(message->text(), QString::fromUtf8(c.message));

        if (c.released) {
            QTest::qWait(600);
            EXPECT_EQ(started.count(), 0); // still held: still waiting
            EXPECT_TRUE(view->isVisible());
            ASSERT_TRUE(finishOther());
            ASSERT_TRUE(started.wait(15000));
            EXPECT_EQ(failed.count(), 0);
            auto session = starter.takeSession();
            ASSERT_NE(session, nullptr);
            EXPECT_EQ(session->router().location(), QStringLiteral("/"));
            QStringList names;
            for (const Business& b : session->repo().businesses())
                names << b.name;
            EXPECT_EQ(names, QStringList({QStringLiteral("Lotus Traders"), QStringLiteral("Restored Traders")}));
        } else {
            ASSERT_TRUE(failed.wait(15000));
            EXPECT_EQ(started.count(), 0);
            const QString reason = failed.front().front().toString();
            EXPECT_EQ(reason, QString::fromUtf8(c.failure));
            EXPECT_FALSE(reason.contains(QStringLiteral("save"), Qt::CaseInsensitive));
            EXPECT_FALSE(reason.contains(QStringLiteral("could not be opened")));
            EXPECT_EQ(starter.takeSession(), nullptr);
            ASSERT_TRUE(finishOther());
        }
    }
}

// With nobody restoring or importing, start-up opens within start() and never shows the wait: a first
// start in a fresh folder still makes the database (the look at the lock creates no file), and another
// copy's save under way at that moment is waited for as briefly as it lasts.
TEST_F(StartupTest, ACopyStartedWithTheDataFreeOpensWithoutTheWait)
{
    struct Case {
        const char* name;
        bool existing;   // a database with one business is there
        bool saveUnderway; // another connection holds the write lock for a save's length
        const char* location;
        QStringList businesses;
    };
    const std::vector<Case> cases{
        {"first start in a fresh folder", false, false, "/onboarding", {}},
        {"an existing database", true, false, "/", {QStringLiteral("Lotus Traders")}},
        {"another copy saving", true, true, "/", {QStringLiteral("Lotus Traders"), QStringLiteral("Saved Traders")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::TempDir folder;
        const QString path = folder.file(QStringLiteral("kestrune.db"));
        if (c.existing)
            makeDatabase(path);

        std::atomic<bool> holding{false};
        std::thread saver;
        if (c.saveUnderway) {
            saver = std::thread([&path, &holding] {
                auto db = Db::open(path);
                db->tx([&] {
                    Repo(*db).createBusiness(Business{.name = QStringLiteral("Saved Traders")});
                    holding = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                });
            });
            while (!holding)
                std::this_thread::yield();
        }

        StartOptions options;
        options.dbPath = path;
        AppStarter starter(services, features::appRoutes(), options);
        QSignalSpy waiting(&starter, &AppStarter::waiting);
        QSignalSpy started(&starter, &AppStarter::started);
        QSignalSpy failed(&starter, &AppStarter::failed);
        starter.start();
        if (saver.joinable())
            saver.join();

        EXPECT_EQ(waiting.count(), 0);
        EXPECT_EQ(failed.count(), 0);
        ASSERT_EQ(started.count(), 1);
        auto session = starter.takeSession();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->db().scalar(QStringLiteral("PRAGMA user_version")).toInt(), 1);
        EXPECT_EQ(session->router().location(), QString::fromUtf8(c.location));
        QStringList names;
        for (const Business& b : session->repo().businesses())
            names << b.name;
        EXPECT_EQ(names, c.businesses);
    }
}
