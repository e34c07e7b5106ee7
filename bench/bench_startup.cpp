// Start-up to the first painted frame of the root view, against its floor: an empty Qt window with one
// label, built, shown and painted the same way (what any Qt program pays before its first frame). The
// start-up cases run with the daily automatic backup on, as the application does:
// - laterStartOfTheDay: today's automatic backup exists, so nothing is copied;
// - firstStartOfTheDay: it does not, so the whole database is copied, on a worker thread once the first
//   frame is out. The clock stops at the first frame; each iteration then waits (untimed) for the copy
//   to end, so the next one starts on a quiet machine.
// These run inside this process, whose libraries, fonts and styles are warm after the first iteration.
// The cold* cases start a fresh process for every iteration (this program again, as a child) and time
// from the spawn to the child's word that its first frame is painted; the child then lets the daily
// backup finish and ends, and peak_rss_mb is its peak resident size (its VmHWM, which it reports):
// - coldEmptyWindow: the floor, QApplication and the window with one label;
// - coldLaterStart/<documents>, coldFirstStart/<documents>: the application at those two starts.
#include "core/business.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/approutes.h"
#include "platform/fakes.h"
#include "services/backup.h"
#include "ui/app_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QEventLoop>
#include <QTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <chrono>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A database with one business and `documents` sales spread over three years.
QString makeDatabase(const QTemporaryDir& dir, int documents)
{
    const QString path = dir.filePath(QStringLiteral("kestrune-%1.db").arg(documents));
    auto db = Db::open(path);
    Repo repo(*db);
    const QString bizId = repo.createBusiness(Business{.name = QStringLiteral("Lotus Traders")});
    db->tx([&] {
        const QDate first(2022, 4, 1);
        for (int i = 0; i < documents; ++i)
            db->insert(QStringLiteral("documents"),
                       Row{{QStringLiteral("business_id"), bizId},
                           {QStringLiteral("type"), QStringLiteral("sale")},
                           {QStringLiteral("number"), QStringLiteral("INV-%1").arg(i + 1)},
                           {QStringLiteral("seq"), i + 1},
                           {QStringLiteral("date"), first.addDays(i % 1095).toString(Qt::ISODate)},
                           {QStringLiteral("total"), 100.0 + i % 977}},
                       false);
    });
    return path;
}

// The floor's window: one label, shown and painted.
void paintEmptyWindow()
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Kestrune"), &window);
    label->move(20, 20);
    window.resize(1200, 800);
    window.show();
    benchmark::DoNotOptimize(window.grab());
}

// The application started on the file, its daily backup going to folder, with its first frame painted.
struct Started {
    platform::Services services;
    std::unique_ptr<AppSession> session;
};
std::unique_ptr<Started> startAndPaint(const QString& path, const QString& dir, const QString& folder, const QDate& today)
{
    auto started = std::make_unique<Started>(Started{platform::fakes::makeServices(dir), nullptr});
    StartOptions options;
    options.dbPath = path;
    options.viewSize = QSize(1200, 800);
    options.autoBackup = [folder, today](const QString& dbFile, const std::function<bool(double)>& keepGoing) {
        backup::autoBackupFile(dbFile, folder, today, keepGoing);
    };
    started->session = startApp(started->services, features::appRoutes(), std::move(options));
    started->session->rootView()->resize(1200, 800);
    started->session->rootView()->show();
    benchmark::DoNotOptimize(started->session->rootView()->grab());
    return started;
}

// Waits for the daily backup that the first frame set off; its error, empty when it was made.
QString waitForBackup(AppSession& session)
{
    QEventLoop loop;
    QString error = QStringLiteral("timed out");
    QObject::connect(&session, &AppSession::autoBackupFinished, &loop, [&](const QString& e) {
        error = e;
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    return error;
}

// The backups folder beside the database, holding today's automatic backup of it already (as on a
// later start of the day); todays names that file, which a first start of the day goes without.
struct Backups {
    QString folder;
    QDate today;
    QString todays;
};
Backups backupsMadeToday(const QString& dir, const QString& path)
{
    Backups b{QDir(dir).filePath(QStringLiteral("backups")), QDate::currentDate(), {}};
    QDir().mkpath(b.folder);
    b.todays = QDir(b.folder).filePath(QStringLiteral("auto-%1.ksx").arg(b.today.toString(Qt::ISODate)));
    auto db = Db::open(path);
    backup::autoBackup(*db, b.folder, b.today);
    return b;
}

// From start-up to the first frame of the root view: preferences, database, state, recurring run, the
// first route built, shown and painted. firstOfTheDay: today's
// automatic backup is missing, so it is made.
void startToFirstFrame(benchmark::State& state, bool firstOfTheDay)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, int(state.range(0)));
    const Backups backups = backupsMadeToday(dir.path(), path);
    for (auto _ : state) {
        state.PauseTiming();
        if (firstOfTheDay)
            QFile::remove(backups.todays);
        state.ResumeTiming();
        std::unique_ptr<Started> started = startAndPaint(path, dir.path(), backups.folder, backups.today);
        state.PauseTiming();
        const QString error = waitForBackup(*started->session);
        if (!error.isEmpty() || !QFile::exists(backups.todays))
            state.SkipWithError("the daily backup did not finish");
        started.reset();
        state.ResumeTiming();
    }
}
void laterStartOfTheDay(benchmark::State& state)
{
    startToFirstFrame(state, false);
}
void firstStartOfTheDay(benchmark::State& state)
{
    startToFirstFrame(state, true);
}
BENCHMARK(laterStartOfTheDay)->Arg(0)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(firstStartOfTheDay)->Arg(0)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

// The floor: an empty window with one label, shown and painted.
void emptyWindowWithLabel(benchmark::State& state)
{
    for (auto _ : state)
        paintEmptyWindow();
}
BENCHMARK(emptyWindowWithLabel)->Unit(benchmark::kMillisecond);

// ---- cold processes ----

// The word a child prints once its first frame is painted.
constexpr char paintedWord = '!';

// The child's side: builds and paints what the mode names, says so on stdout, then (for the application)
// waits for the daily backup to end. Returns the process's exit code.
int runChild(const std::string& mode, const QString& dbPath, const QString& dir)
{
    auto painted = [] {
        const char c = paintedWord;
        return ::write(STDOUT_FILENO, &c, 1) == 1;
    };
    // The peak resident size of this process image, in kB, after the word. It is read here, from the
    // memory map's own high-water mark: the parent's wait4 would report the larger of the child's and
    // what the spawning process held when it was copied.
    auto peak = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) {
                const QByteArray kb = line.mid(6).trimmed().split(' ').front() + '\n';
                return ::write(STDOUT_FILENO, kb.constData(), size_t(kb.size())) == kb.size();
            }
        return false;
    };
    if (mode == "empty") {
        paintEmptyWindow();
        return painted() && peak() ? 0 : 1;
    }
    const QString folder = QDir(dir).filePath(QStringLiteral("backups"));
    std::unique_ptr<Started> started = startAndPaint(dbPath, dir, folder, QDate::currentDate());
    if (!painted())
        return 1;
    const bool backedUp = waitForBackup(*started->session).isEmpty();
    return backedUp && peak() ? 0 : 2;
}

// The databases of the cold cases, made once per size in a folder kept for the whole run.
QTemporaryDir& coldDir()
{
    static QTemporaryDir dir;
    return dir;
}
QString coldDatabase(int documents)
{
    static std::map<int, QString> made;
    auto it = made.find(documents);
    if (it == made.end())
        it = made.emplace(documents, makeDatabase(coldDir(), documents)).first;
    return it->second;
}

// One child from spawn to its first frame (seconds), and its peak resident size (MiB) once it ended.
struct ChildRun {
    double toFirstFrame = 0;
    double peakMb = 0;
    bool ok = false;
};
ChildRun runChildOnce(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    static std::string self = QCoreApplication::applicationFilePath().toStdString();
    argv.push_back(self.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::array<int, 2> fds{};
    if (::pipe(fds.data()) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    ChildRun out;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return {};
    }
    char c = 0;
    const bool painted = ::read(fds[0], &c, 1) == 1 && c == paintedWord;
    out.toFirstFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string rest;
    char buffer[64];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        rest.append(buffer, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    out.peakMb = std::atof(rest.c_str()) / 1024.0;
    out.ok = painted && out.peakMb > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

void coldRuns(benchmark::State& state, const std::vector<std::string>& args, const std::function<void()>& before)
{
    double peak = 0;
    int runs = 0;
    for (auto _ : state) {
        before();
        const ChildRun run = runChildOnce(args);
        if (!run.ok) {
            state.SkipWithError("the child did not paint or did not end well");
            break;
        }
        state.SetIterationTime(run.toFirstFrame);
        peak += run.peakMb;
        ++runs;
    }
    state.counters["peak_rss_mb"] = runs ? peak / runs : 0;
}

void coldEmptyWindow(benchmark::State& state)
{
    coldRuns(state, {"--cold-child", "empty"}, [] {});
}
BENCHMARK(coldEmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void coldStart(benchmark::State& state, bool firstOfTheDay)
{
    const QString path = coldDatabase(int(state.range(0)));
    const QString dir = coldDir().path();
    const Backups backups = backupsMadeToday(dir, path);
    coldRuns(state, {"--cold-child", "app", path.toStdString(), dir.toStdString()}, [&] {
        if (firstOfTheDay)
            QFile::remove(backups.todays);
    });
}
void coldLaterStart(benchmark::State& state)
{
    coldStart(state, false);
}
void coldFirstStart(benchmark::State& state)
{
    coldStart(state, true);
}
BENCHMARK(coldLaterStart)->Arg(0)->Arg(500000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(coldFirstStart)->Arg(0)->Arg(500000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--cold-child")
        return runChild(argv[2], argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString(),
                        argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
