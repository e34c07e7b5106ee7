/*
 * Checks that AppState follows the database and that RefreshScheduler merges refresh requests.
 * Each AppStateTest opens a new database file in a temporary folder, with a fake preference store
 * and a fake business source. Tests that need real business rows build a RepoBusinessSource over a
 * Repo and hand that to AppState instead. Revision bumps follow commits only after watchDatabase
 * has been called.
 */
#include "core/business.h"
#include "core/db.h"
#include "core/errors.h"
#include "platform/fakes.h"
#include "data/repo.h"
#include "state/appstate.h"
#include "state/fakebusinesses.h"
#include "state/refreshscheduler.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using platform::fakes::FakePreferenceStore;

class AppStateTest : public ::testing::Test {
protected:
    testenv::TempDir dir;
    // dir is declared before db, so the temporary folder exists before the database file in it is
    // opened.
    std::unique_ptr<Db> db = Db::open(dir.file("kestrune.db"));
    FakePreferenceStore store;
    FakeBusinessSource source;
};

TEST_F(AppStateTest, EveryCommitBumpsTheRevisionOnce)
{
    AppState state(*db, store, source);
    // watchDatabase is what ties rev to the database's commits, so it is called before the first
    // insert.
    state.watchDatabase();
    const Row business{{"name", "Lotus Traders"}};
    db->insert("businesses", business);
    db->insert("businesses", business);
    // Two inserts made outside a transaction are two commits, so the revision goes from 0 to 2.
    EXPECT_EQ(state.rev().value(), 2);
    db->tx([&] {
        db->insert("businesses", business);
        db->insert("businesses", business);
        db->insert("businesses", business);
    });
    // Three inserts inside one tx are one commit, so the revision moves only from 2 to 3.
    EXPECT_EQ(state.rev().value(), 3);
    // A rolled-back transaction changed nothing and announces nothing.
    EXPECT_THROW(db->tx([&] {
        db->insert("businesses", business);
        throw ValidationError("stop");
    }),
                 ValidationError);
    EXPECT_EQ(state.rev().value(), 3);
}

TEST_F(AppStateTest, DatabaseOutlivingTheStateNoLongerCallsIt)
{
    {
        AppState state(*db, store, source);
        state.watchDatabase();
    }
    // Destroying the state clears the database's onChange hook, so the insert below has no
    // callback left to reach the destroyed state.
    EXPECT_FALSE(db->onChange);
    db->insert("businesses", Row{{"name", "Lotus Traders"}});
}

TEST_F(AppStateTest, ShortFormsNeedABusiness)
{
    AppState state(*db, store, source);
    // With no business in the source, each short form throws AppError instead of returning an
    // empty value.
    EXPECT_THROW((void)state.bizId(), AppError);
    EXPECT_THROW((void)state.biz(), AppError);
    EXPECT_THROW((void)state.repo(), AppError);
    source.ids = {"A"};
    // The business id is cached, so filling the source is not enough on its own: invalidate makes
    // it read the ids again.
    state.businessId().invalidate();
    EXPECT_EQ(state.bizId(), QStringLiteral("A"));
}

TEST_F(AppStateTest, ListsLiveBusinessesOldestFirstFromTheTable)
{
    Repo repo(*db);
    RepoBusinessSource fromDb(repo);
    const QString a = db->insert("businesses", Row{{"name", "A"}, {"created_at", "2024-01-01T10:00:00.000"}});
    const QString b = db->insert("businesses", Row{{"name", "B"}, {"created_at", "2023-01-01T10:00:00.000"}});
    const QString c = db->insert("businesses", Row{{"name", "C"}, {"created_at", "2025-01-01T10:00:00.000"}});
    db->softDelete("businesses", c);
    // C is soft-deleted and so left out, and B (2023) comes before A (2024) even though A was
    // inserted first.
    EXPECT_EQ(fromDb.businessIds(), QStringList({b, a}));
}

TEST_F(AppStateTest, TheCurrentBusinessFollowsRenamesAndSwitches)
{
    Repo repo(*db);
    RepoBusinessSource fromDb(repo);
    AppState state(*db, store, fromDb);
    state.watchDatabase();
    const QString a = db->insert("businesses", Row{{"name", "Lotus Traders"}, {"created_at", "2024-01-01T10:00:00.000"}});
    const QString b = db->insert("businesses", Row{{"name", "Neem Stores"}, {"created_at", "2024-02-01T10:00:00.000"}});
    // Nothing was selected or remembered, so the oldest live business, A, becomes current.
    EXPECT_EQ(state.biz()->name, QStringLiteral("Lotus Traders"));
    db->update("businesses", a, Row{{"name", "Lotus Traders & Sons"}});
    // The update commits, which bumps the revision, so the holder reads the renamed row again.
    EXPECT_EQ(state.biz()->name, QStringLiteral("Lotus Traders & Sons"));
    state.businessId().select(b);
    EXPECT_EQ(state.biz()->id, b);
    // select also remembers the choice under "business_id" in the preference store.
    EXPECT_EQ(store.values.value("business_id"), QVariant(b));
    EXPECT_EQ(fromDb.business(QStringLiteral("no-such-id")), nullptr);
}

TEST(RefreshScheduler, ManyRequestsInOneTurnRefreshOnce)
{
    int refreshes = 0;
    RevNotifier rev;
    // Each bump only marks a refresh as scheduled; the refresh itself runs once when the event
    // loop is processed, however many bumps came before.
    RefreshScheduler scheduler([&] { ++refreshes; });
    scheduler.watch(&rev, &RevNotifier::changed);
    rev.bump();
    rev.bump();
    rev.bump();
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(scheduler.isScheduled());
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
    rev.bump();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2);
}

} // namespace
