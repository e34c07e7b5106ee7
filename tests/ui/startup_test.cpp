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
#include "state/pin.h"
#include "support/testenv.h"
#include "ui/app_main.h"
#include "ui/placeholderpage.h"
#include "ui/router.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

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

TEST_F(StartupTest, TheAutomaticBackupStartsAfterStartUpOnlyWhenOn)
{
    struct Case {
        const char* name;
        QVariant autoBackup; // null: never set
        int backups;
    };
    const std::vector<Case> cases{{"default", QVariant(), 1}, {"on", true, 1}, {"off", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().values.remove("auto_backup");
        if (!c.autoBackup.isNull())
            prefs().values.insert("auto_backup", c.autoBackup);
        int backups = 0;
        StartOptions options;
        options.autoBackup = [&backups](Db&) {
            ++backups;
            throw DbError("disk full", 13); // never reaches the user
        };
        FakeBusinessSource* source = nullptr;
        auto session = startWithFakes(source, std::move(options));
        EXPECT_EQ(backups, 0); // not waited for
        QCoreApplication::processEvents();
        EXPECT_EQ(backups, c.backups);
        EXPECT_EQ(session->router().location(), QStringLiteral("/onboarding"));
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
