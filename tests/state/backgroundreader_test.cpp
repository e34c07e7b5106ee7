#include "core/db.h"
#include "core/errors.h"
#include "data/repo.h"
#include "platform/fakes.h"
#include "state/appstate.h"
#include "state/backgroundreader.h"
#include "state/fakebusinesses.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::fakes::FakePreferenceStore;

// Counts to n in SQL: long enough at a billion to be stopped halfway.
qint64 countTo(Repo& repo, qint64 n)
{
    return repo.db()
        .scalar(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
                               "SELECT count(*) FROM c"),
                {n})
        .toLongLong();
}

// Processes events until the reader has answered (or a generous limit passes, failing the test).
void settle(const BackgroundReader& reader)
{
    QElapsedTimer clock;
    clock.start();
    while (reader.busy() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(reader.busy());
    QCoreApplication::processEvents();
}

class BackgroundReaderTest : public ::testing::TestWithParam<bool> {
protected:
    // true: a database file, read on the reader's thread; false: in memory, read on this thread.
    testenv::TempDir dir;
    std::unique_ptr<Db> db = GetParam() ? Db::open(dir.file("kestrune.db")) : Db::open(QStringLiteral(":memory:"));
    std::unique_ptr<Repo> repo = std::make_unique<Repo>(*db);
    FakePreferenceStore store;
    FakeBusinessSource source;
    AppState state{*db, store, source, repo.get()};
};

TEST_P(BackgroundReaderTest, AnswersAfterRunReturnsWithCommittedData)
{
    repo->createBusiness(Business{.name = QStringLiteral("Lotus Traders")});
    BackgroundReader reader(state);
    std::optional<qint64> got;
    reader.run<qint64>([](Repo& r) { return qint64(r.businesses().size()); }, [&](qint64 n) { got = n; });
    EXPECT_FALSE(got) << "the answer never comes inside run()";
    EXPECT_TRUE(reader.busy());
    settle(reader);
    EXPECT_EQ(got, 1);

    // A write of the application's connection is seen by the next read.
    repo->createBusiness(Business{.name = QStringLiteral("Green Leaf")});
    reader.run<qint64>([](Repo& r) { return qint64(r.businesses().size()); }, [&](qint64 n) { got = n; });
    settle(reader);
    EXPECT_EQ(got, 2);
}

TEST_P(BackgroundReaderTest, NewerJobSupersedesTheRunningOneAndFailuresAreReported)
{
    BackgroundReader reader(state);
    QStringList answers;
    reader.run<qint64>([](Repo& r) { return countTo(r, 1'000'000'000); },
                       [&](qint64) { answers << QStringLiteral("slow"); },
                       [&](const QString& e) { answers << QStringLiteral("slow failed: ") + e; });
    reader.run<qint64>([](Repo& r) { return countTo(r, 10); }, [&](qint64 n) { answers << QString::number(n); });
    settle(reader);
    EXPECT_EQ(answers, QStringList{QStringLiteral("10")});

    reader.run<int>([](Repo&) -> int { throw ValidationError("no such report"); }, [&](int) { answers << "done"; },
                    [&](const QString& e) { answers << e; });
    settle(reader);
    EXPECT_EQ(answers.last(), QStringLiteral("no such report"));

    // A read may not write: the reader's connection refuses (in memory there is no second connection).
    if (GetParam()) {
        reader.run<int>([](Repo& r) { r.db().exec("DELETE FROM businesses"); return 0; },
                        [&](int) { answers << "wrote"; }, [&](const QString& e) { answers << "refused"; });
        settle(reader);
        EXPECT_EQ(answers.last(), QStringLiteral("refused"));
    }
}

TEST_P(BackgroundReaderTest, CancelledOrDestroyedReaderNeverAnswers)
{
    bool answered = false;
    {
        BackgroundReader reader(state);
        reader.run<qint64>([](Repo& r) { return countTo(r, 10); }, [&](qint64) { answered = true; });
        reader.cancel();
        EXPECT_FALSE(reader.busy());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        if (GetParam()) // a long read in flight is stopped, not waited for
            reader.run<qint64>([](Repo& r) { return countTo(r, 100'000'000'000); }, [&](qint64) { answered = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, BackgroundReaderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

} // namespace
