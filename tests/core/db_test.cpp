/*
 * Exercises Db end to end: opening and schema creation, inserts and updates with their value
 * conversion and refusals, nested transactions and change notifications, backups and their
 * temporary files, ids and timestamps, the stop flag, locks shared with other connections and
 * processes, and memory use. An SQLite auto-extension puts a trace hook on every connection the
 * process opens. Each statement stepped is logged with its connection, so tests can assert exactly
 * which SQL ran, or that none did. The DbTest fixture clears that log after opening and records
 * every onChange call, along with whether a transaction was open when it came. One child test does
 * anything only when an environment variable names a file; another test starts the same binary
 * with that variable set, running the child as a second process.
 */
#include "core/db.h"
#include "core/longwrite.h"
#include "core/errors.h"
#include "core/schema.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>

#include "core/i18n.h"
#include "core/i18n_messages.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every statement that any connection of this process steps, recorded through an auto-extension that
// installs a trace hook on each new connection. Tests filter by connection.
struct Traced {
    // The connection that stepped the statement, used to keep each connection's statements apart.
    sqlite3* db;
    // The statement's SQL text as sqlite3_sql returns it, with placeholders rather than bound
    // values.
    std::string sql;
};

// A function-local static, so the log exists before the first traced connection writes to it and
// is shared by every connection of the process.
std::vector<Traced>& traceLog()
{
    static std::vector<Traced> log;
    return log;
}

// SQLITE_TRACE_STMT callback: for that event the third argument is the statement being started,
// from which its connection and text are read.
int onStatement(unsigned, void*, void* stmt, void*)
{
    auto* st = static_cast<sqlite3_stmt*>(stmt);
    traceLog().push_back({sqlite3_db_handle(st), sqlite3_sql(st)});
    return 0;
}

// Signature of an auto-extension entry point: SQLite calls it for each connection opened after
// registration, Db's and RawDb's alike, and SQLITE_OK lets the open go on.
int traceConnection(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
    return SQLITE_OK;
}

// The static initialiser registers the extension once per process, however many tests call this.
// The cast is needed because sqlite3_auto_extension takes a plain void function pointer.
void installTrace()
{
    static const bool installed = [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceConnection));
        return true;
    }();
    (void)installed;
}

// Keeps only one connection's entries, in the order they were stepped, so statements of other
// connections opened by the same test do not get mixed in.
std::vector<std::string> statementsOf(sqlite3* db)
{
    std::vector<std::string> out;
    for (const auto& t : traceLog())
        if (t.db == db)
            out.push_back(t.sql);
    return out;
}

int count(const std::vector<std::string>& sqls, const std::string& sql)
{
    return int(std::count(sqls.begin(), sqls.end(), sql));
}

// A local date-time with T, seconds and exactly three fractional digits, optionally followed by
// three more for microseconds, and no zone suffix; 23 or 26 characters in all.
const QRegularExpression isoForm(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)"));
// A lowercase UUID whose version digit is 4 and whose variant digit is one of 8, 9, a or b.
const QRegularExpression uuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// A raw connection for arranging files and checking them behind Db's back.
class RawDb {
public:
    // sqlite3_open creates the file when it is missing, so tests can build a database with
    // whatever content they need before Db sees it.
    explicit RawDb(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open test database");
    }
    // Copying is deleted, so each handle is closed exactly once.
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // sqlite3_exec runs every statement in the text, so tests can send several at once, which Db
    // itself refuses. The SQLite message is copied before it is freed, and then thrown.
    void exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string message = err ? err : "error";
            sqlite3_free(err);
            throw std::runtime_error(message);
        }
    }
    // Returns the first column of the first row as an integer, or -1 when the statement yields no
    // row.
    long long number(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        const long long v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }

private:
    sqlite3* db_ = nullptr;
};

// Runs f and returns the DbError it throws, so a test can check the code and message. Other
// exception types pass through. If nothing is thrown, the test is marked failed and an empty error
// with code 0 comes back, so the caller's checks fail as well.
template <class F>
DbError dbErrorOf(F&& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e;
    }
    ADD_FAILURE() << "no DbError was thrown";
    return DbError(QString(), 0);
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the open, so the fixture's own connection carries the trace hook.
        installTrace();
        db = Db::open(dir.file(QStringLiteral("kestrune.db")));
        // Counts notifications and keeps whether any of them came while a transaction was open
        // (autocommit off) and the deepest nesting seen. Tests expect both to stay false and 0, so
        // that a notification only ever follows a commit.
        db->onChange = [this] {
            ++changes;
            changeSawOpenTransaction = changeSawOpenTransaction || !sqlite3_get_autocommit(db->raw());
            changeSawDepth = std::max(changeSawDepth, db->depth());
        };
        traceLog().clear();
    }

    std::vector<std::string> traced() const { return statementsOf(db->raw()); }

    // The table name is pasted into the SQL; callers pass only fixed names.
    qint64 countOf(const QString& table)
    {
        return db->scalar(QLatin1StringView("SELECT count(*) FROM ") + table).toLongLong();
    }

    // Fills only business_id and name, the columns a party must have (name is NOT NULL, as a later
    // test shows).
    QString addParty(const QString& name = QStringLiteral("Asha Traders"))
    {
        return db->insert(QStringLiteral("parties"),
                          {{QStringLiteral("business_id"), QStringLiteral("b1")}, {QStringLiteral("name"), name}});
    }

    // Declared before db, so the connection is closed before the folder is removed.
    testenv::TempDir dir;
    std::unique_ptr<Db> db;
    int changes = 0;
    bool changeSawOpenTransaction = false;
    int changeSawDepth = 0;
};

// ---------------------------------------------------------------------------------------------
// Opening

TEST(DbOpen, NewFileGetsSchemaVersionOneInOneTransaction)
{
    // Installed before the open and the log cleared just before it, so the log holds exactly what
    // creating a new file runs.
    installTrace();
    testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("kestrune.db"));
    traceLog().clear();
    const auto db = Db::open(path);
    const auto sqls = statementsOf(db->raw());

    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // Counts of 24 tables and 16 explicit indexes; autoindexes are left out because SQLite makes
    // them itself for UNIQUE and PRIMARY KEY constraints.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'")).toLongLong(), 24);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                        "AND name NOT LIKE 'sqlite_autoindex_%'"))
                  .toLongLong(),
              16);
    EXPECT_EQ(db->depth(), 0);

    std::vector<std::string> expected = {"PRAGMA foreign_keys = OFF;", "PRAGMA journal_mode = WAL;",
                                         "PRAGMA user_version", "BEGIN"};
    for (const QString& s : schema::statements())
        expected.push_back(s.toStdString());
    expected.insert(expected.end(), {"PRAGMA user_version = 1", "COMMIT"});
    EXPECT_EQ(sqls, expected);
}

TEST(DbOpen, ExistingFileRunsOnlyThePragmasAndTheVersionRead)
{
    installTrace();
    testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("kestrune.db"));
    {
        const auto first = Db::open(path);
        first->insert(QStringLiteral("businesses"), {{QStringLiteral("name"), QStringLiteral("Asha Traders")}});
    }
    // Dropping the Db closed its connection: the last close checkpoints and removes the log.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));

    traceLog().clear();
    const auto again = Db::open(path);
    // An existing file at version 1 gets no BEGIN and no schema statements, only these three.
    const std::vector<std::string> expected = {"PRAGMA foreign_keys = OFF;", "PRAGMA journal_mode = WAL;",
                                               "PRAGMA user_version"};
    EXPECT_EQ(statementsOf(again->raw()), expected);
    EXPECT_EQ(again->scalar(QStringLiteral("SELECT name FROM businesses")).toString(), QStringLiteral("Asha Traders"));
}

TEST(DbOpen, LaterVersionIsUsedUnchanged)
{
    installTrace();
    testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("kestrune.db"));
    {
        RawDb raw(path);
        // A file with another schema and version 7; the open must leave both as they are.
        raw.exec("CREATE TABLE notes (body TEXT); PRAGMA user_version = 7;");
    }
    traceLog().clear();
    const auto db = Db::open(path);
    EXPECT_EQ(statementsOf(db->raw()).size(), 3U);
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), 7);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(name) FROM sqlite_master")).toString(),
              QStringLiteral("notes"));
}

TEST(DbOpen, FailedSchemaCreationLeavesNothingBehind)
{
    testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("kestrune.db"));
    {
        RawDb raw(path);
        raw.exec("CREATE TABLE parties (x TEXT)"); // clashes with the schema's second table
    }
    // Creating the clashing table fails with SQLite's own message and code.
    const DbError e = dbErrorOf([&] { (void)Db::open(path); });
    EXPECT_EQ(e.message(), QStringLiteral("table parties already exists"));
    EXPECT_EQ(e.code(), SQLITE_ERROR);

    RawDb raw(path);
    // Version 0 and no businesses table show that the tables created before the clash were rolled
    // back with the rest.
    EXPECT_EQ(raw.number("PRAGMA user_version"), 0);
    EXPECT_EQ(raw.number("SELECT count(*) FROM sqlite_master WHERE name = 'businesses'"), 0);
}

TEST(DbOpen, FailuresCarrySqliteMessageAndCode)
{
    testenv::TempDir dir;
    const QString junk = dir.file(QStringLiteral("junk.db"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' make a file whose header SQLite rejects, giving SQLITE_NOTADB.
    f.write(QByteArray(4096, 'x'));
    f.close();
    const DbError notDb = dbErrorOf([&] { (void)Db::open(junk); });
    EXPECT_EQ(notDb.code(), SQLITE_NOTADB);
    EXPECT_EQ(notDb.message(), QStringLiteral("file is not a database"));

    const DbError missing = dbErrorOf([&] { (void)Db::open(dir.file(QStringLiteral("no/such/folder/k.db"))); });
    // Masking with 0xff keeps the primary code, since the open may report an extended CANTOPEN
    // code.
    EXPECT_EQ(missing.code() & 0xff, SQLITE_CANTOPEN);
}

TEST(DbOpen, DefaultPathIsInTheApplicationDataFolder)
{
    const QString path = Db::defaultPath();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(path, QDir(folder).filePath(QStringLiteral("kestrune.db")));
    // The test expects the application data folder to exist once the path has been asked for.
    EXPECT_TRUE(QDir(folder).exists());
}

// ---------------------------------------------------------------------------------------------
// Insert, update and deletes

TEST_F(DbTest, InsertFillsIdAndTimestampsWhenAbsentOrNull)
{
    struct Case {
        const char* name;
        Row extra;
        bool keepsId;
    };
    // An absent id, a null variant and a null QString each get a generated UUID; only a non-null
    // text id is kept.
    const std::vector<Case> cases = {
        {"no id", {}, false},
        {"null id", {{QStringLiteral("id"), QVariant()}}, false},
        {"null text id", {{QStringLiteral("id"), QString()}}, false},
        {"given id", {{QStringLiteral("id"), QStringLiteral("my-own-id")}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's id entry first, then the two required columns added with set.
        Row values = c.extra;
        values.set(QStringLiteral("business_id"), QStringLiteral("b1"));
        values.set(QStringLiteral("name"), QStringLiteral("Ravi"));
        const QString id = db->insert(QStringLiteral("parties"), values);
        if (c.keepsId)
            EXPECT_EQ(id, QStringLiteral("my-own-id"));
        else
            EXPECT_TRUE(uuidV4.match(id).hasMatch()) << id.toStdString();
        const auto row = db->one(QStringLiteral("SELECT * FROM parties WHERE id = ?"), {id});
        ASSERT_TRUE(row.has_value());
        const QString created = row->value(QStringLiteral("created_at")).toString();
        EXPECT_TRUE(isoForm.match(created).hasMatch()) << created.toStdString();
        // A new row gets the same instant for created_at and updated_at, and a null deleted_at.
        EXPECT_EQ(row->value(QStringLiteral("updated_at")).toString(), created);
        EXPECT_TRUE(row->value(QStringLiteral("deleted_at")).isNull());
    }
}

TEST_F(DbTest, InsertKeepsGivenTimestamps)
{
    // Only created_at is given: it is kept as written, while updated_at is filled in with the
    // current time.
    const QString id = db->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                               {QStringLiteral("name"), QStringLiteral("Ravi")},
                                                               {QStringLiteral("created_at"), QStringLiteral("2020-01-01T00:00:00.000")}});
    const auto row = db->one(QStringLiteral("SELECT created_at, updated_at FROM parties WHERE id = ?"), {id});
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->value(QStringLiteral("created_at")).toString(), QStringLiteral("2020-01-01T00:00:00.000"));
    // Comparing as text, any ISO timestamp from that year on sorts above the bare year prefix.
    EXPECT_GT(row->value(QStringLiteral("updated_at")).toString(), QStringLiteral("2024"));

    // Both timestamps given as short arbitrary texts are stored unchanged, with no check of their
    // form.
    const QString both = db->insert(QStringLiteral("units"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                               {QStringLiteral("name"), QStringLiteral("Box")},
                                                               {QStringLiteral("updated_at"), QStringLiteral("2021")},
                                                               {QStringLiteral("created_at"), QStringLiteral("2020")}});
    EXPECT_EQ(db->one(QStringLiteral("SELECT created_at, updated_at FROM units WHERE id = ?"), {both}),
              (Row{{QStringLiteral("created_at"), QStringLiteral("2020")},
                   {QStringLiteral("updated_at"), QStringLiteral("2021")}}));
}

TEST_F(DbTest, InsertConvertsValuesByKind)
{
    // No zone given, so this is local time; the other value carries UTC explicitly.
    const QDateTime local(QDate(2025, 4, 1), QTime(9, 5, 7, 250));
    const QDateTime utc(QDate(2025, 4, 1), QTime(3, 35, 7, 250), Qt::UTC);
    struct Case {
        const char* name;
        const char* column;
        QVariant value;
        const char* storedAs;
        QVariant readBack;
    };
    // Booleans and ints become integers, and 1 << 40 needs 64 bits. A null QString is stored as
    // NULL, while an empty one is stored as ''. Bytes keep their zero byte as a blob. A local
    // date-time is stored without a zone suffix and a UTC one with Z, both with milliseconds; for
    // example local 09:05:07.250 becomes text ending T09:05:07.250. A QDate becomes a yyyy-MM-dd
    // text, and an invalid date-time becomes NULL.
    const std::vector<Case> cases = {
        {"true", "is_active", true, "integer", qlonglong(1)},
        {"false", "track_stock", false, "integer", qlonglong(0)},
        {"int", "track_batch", 7, "integer", qlonglong(7)},
        {"large integer", "track_serial", qlonglong(1) << 40, "integer", qlonglong(1) << 40},
        {"real", "sale_price", 12.5, "real", 12.5},
        {"text", "description", QStringLiteral("चाय 250 g"), "text", QStringLiteral("चाय 250 g")},
        {"empty text", "description", QStringLiteral(""), "text", QStringLiteral("")},
        {"null text", "description", QString(), "null", QVariant()},
        {"null", "description", QVariant(), "null", QVariant()},
        {"bytes", "components", QByteArray("\x00\x01\xff", 3), "blob", QByteArray("\x00\x01\xff", 3)},
        {"local date-time", "description", local, "text", QStringLiteral("2025-04-01T09:05:07.250")},
        {"UTC date-time", "description", utc, "text", QStringLiteral("2025-04-01T03:35:07.250Z")},
        {"date", "description", QDate(2025, 4, 1), "text", QStringLiteral("2025-04-01")},
        {"invalid date-time", "description", QDateTime(), "null", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString column = QString::fromLatin1(c.column);
        const QString id = db->insert(QStringLiteral("items"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                                 {QStringLiteral("name"), QStringLiteral("Tea")},
                                                                 {column, c.value}});
        // typeof reports the storage class SQLite kept, which is checked alongside the value read
        // back.
        const auto row = db->one(QLatin1StringView("SELECT typeof(") + column + QLatin1StringView(") AS t, ") + column
                                     + QLatin1StringView(" AS v FROM items WHERE id = ?"),
                                 {id});
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->value(QStringLiteral("t")).toString(), QString::fromLatin1(c.storedAs));
        EXPECT_EQ(row->value(QStringLiteral("v")), c.readBack);
    }
}

TEST_F(DbTest, ValuesThatCannotBeStoredFailBeforeAnythingRuns)
{
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Maps, lists and string lists cannot be stored anywhere. Date and date-time values, which
    // insert converts, are refused as statement arguments to exec, query and scalar. An unsigned 1
    // << 63 is larger than the largest signed 64-bit integer. Each case must give SQLITE_MISMATCH.
    const std::vector<Case> cases = {
        {"map in insert",
         [&] {
             db->insert(QStringLiteral("items"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                  {QStringLiteral("name"), QStringLiteral("Tea")},
                                                  {QStringLiteral("components"), QVariantMap{{QStringLiteral("a"), 1}}}});
         }},
        {"list in update",
         [&] { db->update(QStringLiteral("items"), QStringLiteral("x"), {{QStringLiteral("components"), QVariantList{1, 2}}}); }},
        {"string list in exec",
         [&] { db->exec(QStringLiteral("DELETE FROM items WHERE id = ?"), {QStringList{QStringLiteral("a")}}); }},
        {"date-time in exec",
         [&] { db->exec(QStringLiteral("UPDATE items SET description = ?"), {QDateTime::currentDateTime()}); }},
        {"date in query", [&] { (void)db->query(QStringLiteral("SELECT ?"), {QDate(2025, 4, 1)}); }},
        {"date-time in scalar",
         [&] { (void)db->scalar(QStringLiteral("SELECT ?"), {QDateTime::currentDateTime()}); }},
        {"too large unsigned",
         [&] { (void)db->scalar(QStringLiteral("SELECT ?"), {QVariant::fromValue(quint64(1) << 63)}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        traceLog().clear();
        EXPECT_EQ(dbErrorOf(c.call).code(), SQLITE_MISMATCH);
        // An empty trace shows the refusal came before any statement was stepped.
        EXPECT_TRUE(traced().empty());
    }
    EXPECT_EQ(countOf(QStringLiteral("items")), 0);
    // No row was written and no change was announced for any refused call.
    EXPECT_EQ(changes, 0);

    // The same kind of insert then works, with none of the refused call's values.
    const QString id = db->insert(QStringLiteral("items"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                             {QStringLiteral("name"), QStringLiteral("Tea")},
                                                             {QStringLiteral("components"), QString()}});
    EXPECT_EQ(db->one(QStringLiteral("SELECT name, components FROM items WHERE id = ?"), {id}),
              (Row{{QStringLiteral("name"), QStringLiteral("Tea")}, {QStringLiteral("components"), QVariant()}}));
}

TEST_F(DbTest, QueryBindsArgumentsAsGivenAndReadsStorageClasses)
{
    // One argument of each kind, bound in order to six named columns.
    const auto row = db->one(QStringLiteral("SELECT ? AS i, ? AS b, ? AS r, ? AS t, ? AS x, ? AS n"),
                             {42, true, 2.5, QStringLiteral("₹ 10"), QByteArray("ab"), QVariant()});
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->keys(), (QStringList{QStringLiteral("i"), QStringLiteral("b"), QStringLiteral("r"),
                                        QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("n")}));
    // Integers come back as LongLong whatever type was bound, and true comes back as the integer
    // 1.
    EXPECT_EQ(row->value(QStringLiteral("i")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(row->value(QStringLiteral("i")).toLongLong(), 42);
    EXPECT_EQ(row->value(QStringLiteral("b")), QVariant(qlonglong(1)));
    EXPECT_EQ(row->value(QStringLiteral("r")), QVariant(2.5));
    EXPECT_EQ(row->value(QStringLiteral("t")), QVariant(QStringLiteral("₹ 10")));
    EXPECT_EQ(row->value(QStringLiteral("x")), QVariant(QByteArray("ab")));
    // SQL NULL and a name the row lacks both read as an invalid QVariant.
    EXPECT_FALSE(row->value(QStringLiteral("n")).isValid());
    EXPECT_FALSE(row->value(QStringLiteral("absent")).isValid());
}

TEST_F(DbTest, RowsKeepResultOrderAndRepeatedNamesTakeTheLastValue)
{
    const QString party = addParty();
    // A document linked to the party, giving the join below one row with two id columns.
    db->insert(QStringLiteral("documents"), {{QStringLiteral("id"), QStringLiteral("doc-1")},
                                             {QStringLiteral("business_id"), QStringLiteral("b1")},
                                             {QStringLiteral("type"), QStringLiteral("sale")},
                                             {QStringLiteral("date"), QStringLiteral("2025-04-01")},
                                             {QStringLiteral("party_id"), party}});
    const Rows rows = db->query(QStringLiteral("SELECT p.id, p.name, d.id, d.type FROM parties p "
                                               "JOIN documents d ON d.party_id = p.id"));
    ASSERT_EQ(rows.size(), 1);
    // The repeated name keeps the place of its first occurrence, but holds the value of the last
    // one, the document's id.
    EXPECT_EQ(rows[0].keys(), (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("type")}));
    EXPECT_EQ(rows[0].value(QStringLiteral("id")).toString(), QStringLiteral("doc-1"));

    // Columns keep the order of the select list, not alphabetical order, in each row of the union.
    const Rows ordered = db->query(QStringLiteral("SELECT 3 AS c, 1 AS a, 2 AS b UNION ALL SELECT 6, 4, 5"));
    ASSERT_EQ(ordered.size(), 2);
    EXPECT_EQ(ordered[1], (Row{{QStringLiteral("c"), qlonglong(6)}, {QStringLiteral("a"), qlonglong(4)},
                               {QStringLiteral("b"), qlonglong(5)}}));
}

TEST_F(DbTest, UpdateKeepsIdAndAlwaysSetsUpdatedAt)
{
    const QString id = db->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                               {QStringLiteral("name"), QStringLiteral("Ravi")},
                                                               {QStringLiteral("created_at"), QStringLiteral("2000")},
                                                               {QStringLiteral("updated_at"), QStringLiteral("2000")}});
    const auto updatedAt = [&] {
        return db->scalar(QStringLiteral("SELECT updated_at FROM parties WHERE id = ?"), {id}).toString();
    };

    // An id in the values is ignored (the row stays under its id and there is still one row), and
    // a given updated_at is replaced by the current time.
    db->update(QStringLiteral("parties"), id, {{QStringLiteral("id"), QStringLiteral("other")},
                                               {QStringLiteral("name"), QStringLiteral("Ravi Stores")},
                                               {QStringLiteral("updated_at"), QStringLiteral("1999")}});
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT name FROM parties WHERE id = ?"), {id}).toString(),
              QStringLiteral("Ravi Stores"));
    EXPECT_EQ(countOf(QStringLiteral("parties")), 1);
    EXPECT_TRUE(isoForm.match(updatedAt()).hasMatch());

    db->exec(QStringLiteral("UPDATE parties SET updated_at = '2000'"));
    // An update with no values still sets updated_at and leaves created_at alone.
    db->update(QStringLiteral("parties"), id, {});
    EXPECT_TRUE(isoForm.match(updatedAt()).hasMatch());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT created_at FROM parties WHERE id = ?"), {id}).toString(),
              QStringLiteral("2000"));

    changes = 0;
    // Updating an id that does not exist is not an error and writes nothing, yet still announces a
    // change once.
    db->update(QStringLiteral("parties"), QStringLiteral("no-such-row"), {{QStringLiteral("name"), QStringLiteral("X")}});
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM parties WHERE name = 'X'")).toLongLong(), 0);
    EXPECT_EQ(changes, 1);
}

TEST_F(DbTest, SoftDeleteRestoreAndHardDelete)
{
    const QString id = addParty();
    changes = 0;
    // softDelete stamps deleted_at with the current time; restoreDeleted clears it, and the row is
    // never removed.
    db->softDelete(QStringLiteral("parties"), id);
    const QString deletedAt = db->scalar(QStringLiteral("SELECT deleted_at FROM parties WHERE id = ?"), {id}).toString();
    EXPECT_TRUE(isoForm.match(deletedAt).hasMatch()) << deletedAt.toStdString();
    db->restoreDeleted(QStringLiteral("parties"), id);
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT deleted_at FROM parties WHERE id = ?"), {id}).isNull());
    EXPECT_EQ(countOf(QStringLiteral("parties")), 1);

    const QString held = db->insert(QStringLiteral("held_bills"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                                    {QStringLiteral("data"), QStringLiteral("{}")}});
    db->hardDelete(QStringLiteral("held_bills"), held);
    EXPECT_EQ(countOf(QStringLiteral("held_bills")), 0);
    // Four notifications: soft delete, restore, the held bill's insert and the hard delete.
    EXPECT_EQ(changes, 4);
}

TEST_F(DbTest, NotifyingAndSilentOperations)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        int notifications;
    };
    // Passing false as the last argument silences insert and update. exec announces a change
    // whatever its SQL does, while reads and backups never announce one.
    const std::vector<Case> cases = {
        {"insert", [&] { addParty(); }, 1},
        {"insert without notify",
         [&] {
             db->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                    {QStringLiteral("name"), QStringLiteral("Q")}},
                        false);
         },
         0},
        {"update without notify", [&] { db->update(QStringLiteral("parties"), QStringLiteral("x"), {}, false); }, 0},
        {"exec", [&] { db->exec(QStringLiteral("UPDATE parties SET notes = 'n'")); }, 1},
        {"reads",
         [&] {
             (void)db->query(QStringLiteral("SELECT * FROM parties"));
             (void)db->one(QStringLiteral("SELECT * FROM parties"));
             (void)db->scalar(QStringLiteral("SELECT count(*) FROM parties"));
             (void)db->sum(QStringLiteral("SELECT sum(opening_balance) FROM parties"));
         },
         0},
        {"backup", [&] { db->backupTo(dir.file(QStringLiteral("copy.db"))); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changes = 0;
        c.call();
        EXPECT_EQ(changes, c.notifications);
    }
}

TEST_F(DbTest, EmptyResults)
{
    const QString none = QStringLiteral("SELECT opening_balance FROM parties WHERE id = 'none'");
    // No row: sum gives 0.0, scalar an invalid value, one nothing and query an empty list. A sum
    // over an empty table yields SQL NULL, which sum also turns into 0.0.
    EXPECT_EQ(db->sum(none), 0.0);
    EXPECT_FALSE(db->scalar(none).isValid());
    EXPECT_FALSE(db->one(none).has_value());
    EXPECT_TRUE(db->query(none).isEmpty());
    EXPECT_EQ(db->sum(QStringLiteral("SELECT sum(opening_balance) FROM parties")), 0.0);
}

TEST_F(DbTest, SumTurnsNumbersIntoRealsAndRefusesText)
{
    EXPECT_EQ(db->sum(QStringLiteral("SELECT 7")), 7.0);
    EXPECT_EQ(db->sum(QStringLiteral("SELECT 2.25")), 2.25);
    EXPECT_EQ(db->sum(QStringLiteral("SELECT NULL")), 0.0);
    // A text or blob result is refused with SQLITE_MISMATCH rather than converted, even when its
    // text reads as a number.
    EXPECT_EQ(dbErrorOf([&] { (void)db->sum(QStringLiteral("SELECT '7'")); }).code(), SQLITE_MISMATCH);
    EXPECT_EQ(dbErrorOf([&] { (void)db->sum(QStringLiteral("SELECT x'07'")); }).code(), SQLITE_MISMATCH);
}

TEST_F(DbTest, SqliteFailuresKeepSqliteMessageAndExtendedCode)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        int code;
        const char* message;
    };
    // SQLite's message and extended code pass through unchanged: NOT NULL and primary key
    // violations keep their extended codes, and an extra argument gives SQLITE_RANGE.
    const std::vector<Case> cases = {
        {"missing table", [&] { (void)db->query(QStringLiteral("SELECT * FROM nope")); }, SQLITE_ERROR,
         "no such table: nope"},
        {"syntax", [&] { db->exec(QStringLiteral("SELEC 1")); }, SQLITE_ERROR, "near \"SELEC\": syntax error"},
        {"not null",
         [&] { db->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), QStringLiteral("b1")}}); },
         SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: parties.name"},
        {"duplicate id",
         [&] {
             // The first insert is made silently, so the change count measures only the failing
             // second insert.
             db->insert(QStringLiteral("units"), {{QStringLiteral("id"), QStringLiteral("u")},
                                                  {QStringLiteral("business_id"), QStringLiteral("b1")},
                                                  {QStringLiteral("name"), QStringLiteral("Box")}},
                        false);
             db->insert(QStringLiteral("units"), {{QStringLiteral("id"), QStringLiteral("u")},
                                                  {QStringLiteral("business_id"), QStringLiteral("b1")},
                                                  {QStringLiteral("name"), QStringLiteral("Tin")}});
         },
         SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: units.id"},
        {"too many arguments", [&] { (void)db->query(QStringLiteral("SELECT ?"), {1, 2}); }, SQLITE_RANGE,
         "column index out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changes = 0;
        const DbError e = dbErrorOf(c.call);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(changes, 0);
    }
    // The connection is still usable and no transaction was left open.
    EXPECT_TRUE(sqlite3_get_autocommit(db->raw()));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT 1")).toLongLong(), 1);
}

TEST_F(DbTest, ReusedStatementsStartWithNoLeftoverArguments)
{
    EXPECT_EQ(db->one(QStringLiteral("SELECT ?1 AS a, ?2 AS b"), {1, 2}),
              (Row{{QStringLiteral("a"), qlonglong(1)}, {QStringLiteral("b"), qlonglong(2)}}));
    // The same text with one argument fewer: b reads NULL, not the 2 bound before, so a reused
    // statement starts with no arguments bound.
    EXPECT_EQ(db->one(QStringLiteral("SELECT ?1 AS a, ?2 AS b"), {5}),
              (Row{{QStringLiteral("a"), qlonglong(5)}, {QStringLiteral("b"), QVariant()}}));

    // More distinct statements than are kept prepared, then the first again.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT %1").arg(i)).toLongLong(), i);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT ?1 + 1"), {1}).toLongLong(), 2);

    // A statement prepared before a schema change sees the change.
    db->exec(QStringLiteral("CREATE TABLE scratch (a INTEGER)"));
    db->exec(QStringLiteral("INSERT INTO scratch VALUES (1)"));
    EXPECT_EQ(db->one(QStringLiteral("SELECT * FROM scratch"))->size(), 1);
    // The SELECT * run before the ALTER must now return the new column with its default.
    db->exec(QStringLiteral("ALTER TABLE scratch ADD COLUMN b TEXT DEFAULT 'x'"));
    EXPECT_EQ(db->one(QStringLiteral("SELECT * FROM scratch"))->value(QStringLiteral("b")).toString(),
              QStringLiteral("x"));
}

TEST_F(DbTest, TextWithMoreThanOneStatementIsRefused)
{
    addParty();
    traceLog().clear();
    // Text with two statements is refused with SQLITE_MISUSE before any part runs: the empty trace
    // and the unchanged party count show that the DELETE did not run either.
    const DbError e = dbErrorOf([&] { db->exec(QStringLiteral("DELETE FROM parties; DROP TABLE items")); });
    EXPECT_EQ(e.code(), SQLITE_MISUSE);
    EXPECT_TRUE(traced().empty());
    EXPECT_EQ(countOf(QStringLiteral("parties")), 1);

    // A trailing semicolon or comment is not a second statement.
    db->exec(QStringLiteral("UPDATE parties SET notes = 'a'; -- done\n"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT notes FROM parties")).toString(), QStringLiteral("a"));
}

TEST_F(DbTest, NamesOutsideTheSchemaAreRefusedWithNothingRun)
{
    const QString party = addParty();
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    const Row ok{{QStringLiteral("business_id"), QStringLiteral("b1")}, {QStringLiteral("name"), QStringLiteral("N")}};
    // Table and column names are checked against the schema before any SQL is built, and the
    // refusals use SQLite's own wording. Names holding SQL text, a table in another case, SQLite's
    // own table and a column of another table are all refused the same way.
    const std::vector<Case> cases = {
        {"table injection", [&] { db->insert(QStringLiteral("parties (name) VALUES ('x'); DROP TABLE items; --"), ok); },
         "no such table: parties (name) VALUES ('x'); DROP TABLE items; --"},
        {"unknown table", [&] { db->insert(QStringLiteral("customers"), ok); }, "no such table: customers"},
        {"wrong case", [&] { db->insert(QStringLiteral("Parties"), ok); }, "no such table: Parties"},
        {"internal table", [&] { db->update(QStringLiteral("sqlite_master"), party, {}); },
         "no such table: sqlite_master"},
        {"column injection",
         [&] {
             Row bad = ok;
             bad.set(QStringLiteral("name) VALUES ('x', 'y'); DROP TABLE items; --"), 1);
             db->insert(QStringLiteral("parties"), bad);
         },
         "table parties has no column named name) VALUES ('x', 'y'); DROP TABLE items; --"},
        {"column of another table",
         [&] { db->update(QStringLiteral("parties"), party, {{QStringLiteral("barcode"), QStringLiteral("1")}}); },
         "table parties has no column named barcode"},
        {"update injection",
         [&] { db->update(QStringLiteral("parties"), party, {{QStringLiteral("name = 'x', notes"), QStringLiteral("1")}}); },
         "table parties has no column named name = 'x', notes"},
        {"hard delete", [&] { db->hardDelete(QStringLiteral("held_bills WHERE 1 OR id"), party); },
         "no such table: held_bills WHERE 1 OR id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        traceLog().clear();
        changes = 0;
        const DbError e = dbErrorOf(c.call);
        EXPECT_EQ(e.code(), SQLITE_ERROR);
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        // An empty trace and no notification: the refused name stopped the call before any
        // statement.
        EXPECT_TRUE(traced().empty());
        EXPECT_EQ(changes, 0);
    }
    // The party and the items table are as they were.
    EXPECT_EQ(countOf(QStringLiteral("parties")), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT name FROM parties")).toString(), QStringLiteral("Asha Traders"));
    EXPECT_EQ(countOf(QStringLiteral("items")), 0);
}

// ---------------------------------------------------------------------------------------------
// Transactions

TEST_F(DbTest, NestedTransactionsCommitOnceAndNotifyOnceAfterTheCommit)
{
    // tx returns what its callable returns. The inner call sees depth 2 and the outer one depth 1,
    // and no change is announced while the transaction is open.
    const int result = db->tx([&] {
        addParty(QStringLiteral("A"));
        EXPECT_EQ(db->depth(), 1);
        db->tx([&] {
            EXPECT_EQ(db->depth(), 2);
            addParty(QStringLiteral("B"));
            addParty(QStringLiteral("C"));
        });
        EXPECT_EQ(changes, 0);
        return 42;
    });
    EXPECT_EQ(result, 42);
    const auto sqls = traced();
    // Only the outermost level begins and commits, and its BEGIN IMMEDIATE and COMMIT are the
    // first and last statements traced.
    EXPECT_EQ(count(sqls, "BEGIN IMMEDIATE"), 1);
    EXPECT_EQ(count(sqls, "COMMIT"), 1);
    EXPECT_EQ(sqls.front(), "BEGIN IMMEDIATE");
    EXPECT_EQ(sqls.back(), "COMMIT");
    // One notification in all, made after the commit, with no transaction open and depth back at
    // 0.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(changeSawOpenTransaction);
    EXPECT_EQ(changeSawDepth, 0);
    EXPECT_EQ(countOf(QStringLiteral("parties")), 3);
}

TEST_F(DbTest, FailureInsideNestedTransactionRollsBackEveryLevel)
{
    // The exception thrown at depth 2 escapes the outer tx as well, so "never" is not inserted.
    EXPECT_THROW(db->tx([&] {
        addParty(QStringLiteral("A"));
        db->tx([&] {
            addParty(QStringLiteral("B"));
            throw std::logic_error("stop");
        });
        addParty(QStringLiteral("never"));
    }),
                 std::logic_error);
    EXPECT_EQ(db->depth(), 0);
    EXPECT_TRUE(sqlite3_get_autocommit(db->raw()));
    // The party written at the outer level is rolled back too: one ROLLBACK for both levels, no
    // COMMIT and no notification.
    EXPECT_EQ(countOf(QStringLiteral("parties")), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(count(traced(), "ROLLBACK"), 1);
    EXPECT_EQ(count(traced(), "COMMIT"), 0);
}

TEST_F(DbTest, CaughtInnerFailureKeepsWhatItWrote)
{
    // An inner failure caught by the outer callable leaves the inner write in place and depth back
    // at 1, so the outer commit keeps both parties and announces once.
    db->tx([&] {
        try {
            db->tx([&] {
                addParty(QStringLiteral("B"));
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(db->depth(), 1);
        addParty(QStringLiteral("A"));
    });
    EXPECT_EQ(countOf(QStringLiteral("parties")), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(DbTest, TransactionThatWritesNothingStillNotifies)
{
    // An empty callable still begins, commits and announces a change.
    db->tx([] {});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(count(traced(), "BEGIN IMMEDIATE"), 1);
    EXPECT_EQ(count(traced(), "COMMIT"), 1);
}

TEST_F(DbTest, FailedCommitLeavesNoOpenTransaction)
{
    // A deferred foreign key is checked only at COMMIT.
    db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    db->exec(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
    db->exec(QStringLiteral("CREATE TABLE child (pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
    changes = 0;

    // The failure comes at COMMIT, after both writes ran; the party written in the same
    // transaction must be gone as well.
    const DbError e = dbErrorOf([&] {
        db->tx([&] {
            addParty();
            db->exec(QStringLiteral("INSERT INTO child VALUES (7)"));
        });
    });
    EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(e.message(), QStringLiteral("FOREIGN KEY constraint failed"));
    // After the failed commit no transaction is left open and depth is 0, so the next tx can begin
    // and commit normally.
    EXPECT_EQ(db->depth(), 0);
    EXPECT_TRUE(sqlite3_get_autocommit(db->raw()));
    EXPECT_EQ(countOf(QStringLiteral("parties")), 0);
    EXPECT_EQ(countOf(QStringLiteral("child")), 0);
    EXPECT_EQ(changes, 0);

    db->tx([&] { addParty(); });
    EXPECT_EQ(countOf(QStringLiteral("parties")), 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(DbTest, FailedBeginLeavesDepthAtZero)
{
    // A transaction opened behind Db's back: tx's own BEGIN IMMEDIATE then fails with SQLite's
    // message, before the callable runs and without raising the depth.
    sqlite3_exec(db->raw(), "BEGIN", nullptr, nullptr, nullptr);
    bool ran = false;
    const DbError e = dbErrorOf([&] { db->tx([&] { ran = true; }); });
    EXPECT_EQ(e.message(), QStringLiteral("cannot start a transaction within a transaction"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(db->depth(), 0);
    // The raw transaction is rolled back so the fixture's connection closes with none open.
    sqlite3_exec(db->raw(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Backup

TEST_F(DbTest, BackupReplacesAnExistingFileWithACompleteCopy)
{
    addParty();
    const QString target = dir.file(QStringLiteral("backup.db"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Arbitrary bytes at the target that the backup must replace.
    old.write("yesterday's backup");
    old.close();

    db->backupTo(target);

    // Only backup.db remains among the names containing "backup": the copy left no temporary file
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name).filter(QStringLiteral("backup")),
              QStringList{QStringLiteral("backup.db")});
    const auto copy = Db::open(target);
    EXPECT_EQ(copy->scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), 1);
    EXPECT_EQ(copy->scalar(QStringLiteral("SELECT name FROM parties")).toString(), QStringLiteral("Asha Traders"));
}

TEST_F(DbTest, FailedBackupLeavesTheOldFileIntact)
{
    const QString target = dir.file(QStringLiteral("backup.db"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("yesterday's backup");
    old.close();

    // SQLite cannot copy from inside a transaction.
    db->tx([&] {
        const DbError e = dbErrorOf([&] { db->backupTo(target); });
        // The failure carries SQLite's VACUUM message, and the old file's bytes must stay exactly
        // as written.
        EXPECT_EQ(e.message(), QStringLiteral("cannot VACUUM from within a transaction"));
    });
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("yesterday's backup"));
    old.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("backup")),
              QStringList{QStringLiteral("backup.db")});

    // A target in a missing folder gives SQLITE_CANTOPEN, and backing up onto the open database's
    // own file gives SQLITE_MISUSE while leaving it readable.
    const DbError missing = dbErrorOf([&] { db->backupTo(dir.file(QStringLiteral("no/such/folder/b.db"))); });
    EXPECT_EQ(missing.code(), SQLITE_CANTOPEN);

    const DbError self = dbErrorOf([&] { db->backupTo(dir.file(QStringLiteral("kestrune.db"))); });
    EXPECT_EQ(self.code(), SQLITE_MISUSE);
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), 1);
}

TEST_F(DbTest, SteppedBackupCopiesOneStateWhileWritesGoOnAndStopsCleanly)
{
    addParty();
    // Three hundred parties with names repeated twenty times make a file of many pages, so the
    // stepped copy below needs many steps.
    db->tx([&] {
        for (int i = 0; i < 300; ++i)
            addParty(QStringLiteral("Party %1 ").arg(i).repeated(20));
    });
    const QString own = dir.file(QStringLiteral("kestrune.db"));
    const QString target = dir.file(QStringLiteral("stepped.db"));
    int steps = 0;
    double last = -1;
    // Copies the file at own into target, calling back with progress that must never decrease.
    // With 1 as the last argument, more than ten callbacks are expected.
    Db::backupFileTo(own, target, [&](double done) {
        EXPECT_GE(done, last);
        last = done;
        // The application's own writes meanwhile neither wait on the copy nor land in it.
        if (steps++ == 0)
            addParty();
        return true;
    }, 1);
    EXPECT_GT(steps, 10);
    // The live file has 302 parties, while the copy has 301: it holds the state from when the copy
    // began, without the party added from the first callback.
    EXPECT_EQ(countOf(QStringLiteral("parties")), 302);

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(20);
    file.close();
    EXPECT_TRUE(header.startsWith("SQLite format 3"));
    // Byte 18 of an SQLite header is the write version: 1 is a rollback-journal file, 2 would be
    // WAL.
    EXPECT_EQ(header.at(18), 1); // a single file, not one that wants a WAL beside it
    {
        const auto copy = Db::openUntrusted(target);
        EXPECT_EQ(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM parties")).toLongLong(), 301);
        EXPECT_EQ(copy->scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), 1);
    }

    // Stopped halfway: the earlier copy stays as it was and nothing else is left in the folder.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const qint64 size = QFileInfo(target).size();
    // A callback returning false stops the copy with SQLITE_INTERRUPT; the folder listing and the
    // earlier target's size must not change.
    const DbError stopped = dbErrorOf([&] { Db::backupFileTo(own, target, [](double) { return false; }, 1); });
    EXPECT_EQ(stopped.code(), SQLITE_INTERRUPT);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(QFileInfo(target).size(), size);

    // Copying onto the source itself or its WAL file is refused with SQLITE_MISUSE, and a missing
    // source gives SQLITE_CANTOPEN.
    for (const QString& bad : QStringList{own, own + QStringLiteral("-wal")})
        EXPECT_EQ(dbErrorOf([&] { Db::backupFileTo(own, bad); }).code(), SQLITE_MISUSE);
    EXPECT_EQ(dbErrorOf([&] { Db::backupFileTo(dir.file(QStringLiteral("none.db")), target); }).code(),
              SQLITE_CANTOPEN);
    EXPECT_EQ(countOf(QStringLiteral("parties")), 302);
}

TEST_F(DbTest, BackupOntoTheDatabasesOwnFilesIsRefused)
{
    addParty();
    const QString own = dir.file(QStringLiteral("kestrune.db"));
    const QString viaDot = dir.path() + QStringLiteral("/./kestrune.db");
    // The -wal, -shm and -journal names of the open database, and its path written with "/./", are
    // all refused as targets. Whether each file existed, and its size, must stay as before.
    for (const QString& target : QStringList{own + QStringLiteral("-wal"), own + QStringLiteral("-shm"),
                                             own + QStringLiteral("-journal"), viaDot + QStringLiteral("-wal"), viaDot}) {
        SCOPED_TRACE(target.toStdString());
        const bool existed = QFile::exists(target);
        const qint64 size = QFileInfo(target).size();
        const DbError e = dbErrorOf([&] { db->backupTo(target); });
        EXPECT_EQ(e.code(), SQLITE_MISUSE);
        EXPECT_EQ(QFile::exists(target), existed);
        EXPECT_EQ(QFileInfo(target).size(), size);
    }
    EXPECT_EQ(countOf(QStringLiteral("parties")), 1);
    // A file that only shares the start of the name is an ordinary target.
    db->backupTo(own + QStringLiteral("-wal.copy"));
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("-wal.copy")));
}

TEST_F(DbTest, AnInterruptedBackupLeavesNothingOnceTheNextOneSucceeds)
{
    addParty();
    QDir folder(dir.file(QStringLiteral("backups")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const auto names = [&] {
        return folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };
    // Writes 4096 bytes under a name in the backups folder, to stand for files a killed backup
    // left.
    const auto leave = [&](const QString& name) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    };
    // What a backup killed during its copy leaves: its temporary copy and that copy's journal, here of
    // an earlier day's automatic backup and of a manual one.
    leave(QStringLiteral(".auto-2026-12-13.ksx.a1B2c3.partial"));
    leave(QStringLiteral(".auto-2026-12-13.ksx.a1B2c3.partial-journal"));
    leave(QStringLiteral(".manual.ksx.Zz9Yy8.partial"));
    leave(QStringLiteral("notes.txt"));
    leave(QStringLiteral("auto-2026-12-12.ksx"));
    // A copy still being made by another backup holds its lock and stays.
    leave(QStringLiteral(".auto-2026-12-14.ksx.Qq1Ww2.partial"));
    QFile running(folder.filePath(QStringLiteral(".auto-2026-12-14.ksx.Qq1Ww2.partial")));
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    // A non-blocking exclusive flock on a read-only descriptor; flock needs no write access. This
    // is how a temporary copy that is still being made is marked.
    ASSERT_EQ(::flock(running.handle(), LOCK_EX | LOCK_NB), 0);

    db->backupTo(folder.filePath(QStringLiteral("auto-2026-12-14.ksx")));

    // The listing is sorted by name, so the dotted temporary comes first. Unlocked temporaries and
    // their journals are removed, while the locked one, the other backup and the unrelated file
    // stay.
    EXPECT_EQ(names(), (QStringList{QStringLiteral(".auto-2026-12-14.ksx.Qq1Ww2.partial"),
                                    QStringLiteral("auto-2026-12-12.ksx"), QStringLiteral("auto-2026-12-14.ksx"),
                                    QStringLiteral("notes.txt")}));
    {
        const auto copy = Db::open(folder.filePath(QStringLiteral("auto-2026-12-14.ksx")));
        EXPECT_EQ(copy->scalar(QStringLiteral("SELECT name FROM parties")).toString(), QStringLiteral("Asha Traders"));
    }

    // Closing the descriptor drops its flock, so the next backup treats that temporary as
    // abandoned.
    running.close();   // the other copy was killed: the next backup removes it
    db->backupTo(folder.filePath(QStringLiteral("auto-2026-12-14.ksx")));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("auto-2026-12-12.ksx"), QStringLiteral("auto-2026-12-14.ksx"),
                                    QStringLiteral("notes.txt")}));
}

TEST(DbBackups, PruningKeepsTheNewestAndNeverCountsTemporaries)
{
    testenv::TempDir dir;
    const QDir folder(dir.path());
    for (const char* name : {"auto-2026-12-01.ksx", "auto-2026-12-02.ksx", "auto-2026-12-03.ksx", "auto-2026-12-04.ksx",
                             ".auto-2026-12-05.ksx.abcdef.partial", ".auto-2026-12-05.ksx.abcdef.partial-journal",
                             "manual.ksx"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Keeping 2 returns the older two backups, newest first. Keeping more than there are returns
    // nothing, and keeping 0 returns all four. Temporaries and the file without the prefix are
    // never listed.
    EXPECT_EQ(db::backupsToPrune(dir.path(), QStringLiteral("auto-"), 2),
              (QStringList{folder.filePath(QStringLiteral("auto-2026-12-02.ksx")),
                           folder.filePath(QStringLiteral("auto-2026-12-01.ksx"))}));
    EXPECT_EQ(db::backupsToPrune(dir.path(), QStringLiteral("auto-"), 7), QStringList());
    EXPECT_EQ(db::backupsToPrune(dir.path(), QStringLiteral("auto-"), 0).size(), 4);

    struct Case {
        const char* name;
        bool temporary;
    };
    // A temporary is a dotted name ending in .partial or .partial-journal; a name without the
    // leading dot, or with another ending, is not one.
    for (const Case& c : std::vector<Case>{{".auto-2026-12-05.ksx.abcdef.partial", true},
                                           {".auto-2026-12-05.ksx.abcdef.partial-journal", true},
                                           {"auto-2026-12-05.ksx", false},
                                           {"auto-2026-12-05.ksx.partial", false},
                                           {".hidden", false},
                                           {".x.partial.old", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::isBackupTemporary(QString::fromLatin1(c.name)), c.temporary);
    }
}

// ---------------------------------------------------------------------------------------------
// Ids and timestamps

TEST(DbIds, NewIdIsARandomVersionFourUuid)
{
    QSet<QString> seen;
    // A thousand ids, each a version-4 UUID and all different.
    for (int i = 0; i < 1000; ++i) {
        const QString id = db::newId();
        ASSERT_TRUE(uuidV4.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}

TEST(DbIds, NowIsLocalTimeWithMillisecondsAndOptionalMicroseconds)
{
    const QDateTime before = QDateTime::currentDateTime();
    QString previous;
    bool sawMicroseconds = false;
    // Each value must match the ISO form and sort at or after the one before; text order works
    // here because a 26-character value only extends the same 23-character prefix.
    for (int i = 0; i < 200; ++i) {
        const QString now = db::nowIso();
        ASSERT_TRUE(isoForm.match(now).hasMatch()) << now.toStdString();
        EXPECT_GE(now, previous);
        sawMicroseconds = sawMicroseconds || now.size() == 26;
        // When the microsecond digits are present, they are never "000".
        if (now.size() == 26) {
            EXPECT_NE(now.right(3), QStringLiteral("000"));
        }
        previous = now;
    }
    EXPECT_TRUE(sawMicroseconds);
    // The first 23 characters, read back as local time, must be within two seconds of the clock
    // taken before the loop.
    const QDateTime parsed = QDateTime::fromString(previous.left(23), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    EXPECT_LE(std::abs(parsed.msecsTo(before)), 2000);
}

} // namespace

namespace {

// A stop asked for before a statement starts holds for it (an interrupt then would be lost), and
// statements run again once the stop is lifted or the check removed.
TEST(DbStop, StopsStatementsWhileTheFlagHolds)
{
    auto db = Db::open(QStringLiteral(":memory:"));
    // A recursive count to 100000, long enough that a stop checked while it runs ends it first.
    const QString longCount = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) SELECT count(*) FROM c");
    std::atomic<bool> stop{true};
    // With the flag already true when the statement starts, it must fail with Db::interruptedCode.
    db->stopWhile(&stop);
    try {
        db->scalar(longCount);
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), Db::interruptedCode);
    }
    stop = false;
    EXPECT_EQ(db->scalar(longCount).toLongLong(), 100000);
    stop = true;
    // With the check removed, the flag's value no longer matters.
    db->stopWhile(nullptr);
    EXPECT_EQ(db->scalar(longCount).toLongLong(), 100000);
}

} // namespace

namespace {

// Another copy of the program saving one sale after another leaves the write lock free only for a
// moment between its saves; a save here waits for such a moment instead of giving up "database is
// locked".
TEST(DbLocks, ASaveCatchesTheMomentsBetweenAnotherCopysSaves)
{
    testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("shop.db"));
    auto here = Db::open(path);
    std::atomic<bool> running = true;
    std::atomic<int> otherSaves = 0;
    // A second connection in another thread saves one unit after another, each holding the write
    // lock for about 5 ms.
    std::thread other([&] {
        auto there = Db::open(path);
        while (running) {
            there->tx([&] {
                there->insert(QStringLiteral("units"), {{QStringLiteral("business_id"), QStringLiteral("B")},
                                                        {QStringLiteral("name"), QStringLiteral("there")}});
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
            ++otherSaves;
        }
    });
    // Waits for the other thread's first commit, so the saves below meet a lock that is taken and
    // freed over and over.
    while (otherSaves == 0)
        std::this_thread::yield();
    QStringList failures;
    for (int i = 0; i < 3; ++i) {
        try {
            here->tx([&] {
                here->insert(QStringLiteral("units"), {{QStringLiteral("business_id"), QStringLiteral("B")},
                                                       {QStringLiteral("name"), QStringLiteral("here")}});
            });
        } catch (const DbError& e) {
            failures << e.message();
        }
    }
    running = false;
    other.join();
    EXPECT_EQ(failures, QStringList());
    // Three saves and no failures, so three rows named "here"; the count is written so that a
    // failure also shows up as a mismatch here.
    EXPECT_EQ(here->scalar(QStringLiteral("SELECT COUNT(*) FROM units WHERE name = 'here'")).toInt(), 3 - failures.size());
}

// The first copy of the app for DbLocks.ASecondCopyOpeningAndClosingKeepsTheFirstsLogAndEverySave: it
// opens the file as the app does (the checks of start-up, and beside its connection one of a long write,
// opened and closed), then saves one row after another, printing each row's number once it is
// committed, until it is killed.
TEST(DbLocksChild, SavesUntilKilled)
{
    const QString path = qEnvironmentVariable("KESTRUNE_LOCKS_DB");
    // Skipped unless the parent test sets the variable, so an ordinary run of the suite passes
    // over it.
    if (path.isEmpty())
        GTEST_SKIP() << "run by DbLocks.ASecondCopyOpeningAndClosingKeepsTheFirstsLogAndEverySave";
    auto db = Db::open(path);
    // The start-up checks the app makes, and one more Db opened and dropped at once, all beside
    // the connection that goes on saving.
    db->checkWritable();
    ASSERT_EQ(Db::storageFault(path), StorageFault::none);
    (void)Db::open(path);
    for (int i = 1;; ++i) {
        db->tx([&] {
            db->insert(QStringLiteral("units"), {{QStringLiteral("business_id"), QStringLiteral("B")},
                                                 {QStringLiteral("name"), QString::number(i)}});
        });
        // The number is printed only after its transaction committed, and flushed so that the
        // parent reads it at once.
        std::printf("%d\n", i);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// SQLite's locks belong to the process, and closing any descriptor of the file drops them all: a copy of
// the app that did so at start-up let a second copy, started and closed beside it, delete its log while
// it went on saving into it, and a kill then lost the sales it had reported saved.
TEST(DbLocks, ASecondCopyOpeningAndClosingKeepsTheFirstsLogAndEverySave)
{
    const testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("kestrune.db"));
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRUNE_LOCKS_DB"), path);
    first.setProcessEnvironment(env);
    // Runs this same test binary as a second process, filtered to the child test, with the
    // database path in its environment.
    first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DbLocksChild.SavesUntilKilled")});
    ASSERT_TRUE(first.waitForStarted());
    int reported = 0;
    // Keeps the highest row number the child has reported, skipping lines that are not numbers.
    const auto readReports = [&] {
        while (first.canReadLine()) {
            bool number = false;
            const int n = first.readLine().trimmed().toInt(&number);
            if (number)
                reported = std::max(reported, n);
        }
    };
    // Reads reports until the child has reported count saves, 30 seconds pass or the child stops;
    // true when enough were reported.
    const auto waitForSaves = [&](int count) {
        QElapsedTimer timer;
        timer.start();
        while (reported < count && timer.elapsed() < 30000 && first.state() == QProcess::Running) {
            first.waitForReadyRead(100);
            readReports();
        }
        return reported >= count;
    };
    ASSERT_TRUE(waitForSaves(20)) << first.readAllStandardError().toStdString();

    {
        // The second copy starts, with every check of the app's start-up (its look at the write lock
        // first, on a connection of its own), and closes again.
        (void)db::writeLockHeld(path);
        auto second = Db::open(path);
        second->checkWritable();
        EXPECT_EQ(Db::storageFault(path), StorageFault::none);
    }
    // The WAL and shared-memory files must still be there after the second copy closed, since the
    // first copy is still writing into them.
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-shm")));
    // The child must go on saving after the second copy has come and gone.
    ASSERT_TRUE(waitForSaves(reported + 30));

    first.kill();
    first.waitForFinished(30000);
    readReports();
    auto after = Db::open(path);
    EXPECT_EQ(after->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // After the kill, the file is intact and every row the child reported as saved is in it.
    EXPECT_EQ(after->scalar(QStringLiteral("SELECT COUNT(*) FROM units WHERE CAST(name AS INTEGER) <= ?"), {reported})
                  .toInt(),
              reported);
}

// A save that waits for another connection's lock past the busy timeout fails saying so, in words the
// user can act on and in the language on screen, and leaves nothing half done.
TEST(DbLocks, ASaveThatWaitedTooLongSaysSoAndSavesNothing)
{
    const testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("shop.db"));
    auto app = Db::open(path);
    std::atomic<bool> holding{false};
    std::thread other([&] {
        // A raw connection holds the write lock for 5600 ms, longer than the busy timeout.
        RawDb raw(path);
        raw.exec("BEGIN IMMEDIATE");
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5600));
        raw.exec("COMMIT");
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const DbError e = dbErrorOf([&] {
        app->tx([&] {
            app->insert(QStringLiteral("units"), {{QStringLiteral("business_id"), QStringLiteral("b")},
                                                  {QStringLiteral("name"), QStringLiteral("Box")}});
        });
    });
    other.join();
    // The low byte is the busy code, and the message is the app's own busy text rather than
    // SQLite's.
    EXPECT_EQ(e.code() & 0xff, db::busyCode);
    EXPECT_EQ(e.message(), db::busyText());
    EXPECT_EQ(app->scalar(QStringLiteral("SELECT COUNT(*) FROM units")).toInt(), 0);
    EXPECT_EQ(app->depth(), 0);
    // The busy text has a translation for the language code hi. English is set again afterwards,
    // so later tests see untranslated messages.
    i18n::setCurrentLang(QStringLiteral("hi"));
    EXPECT_NE(i18n::trMessage(e.message()), e.message());
    i18n::setCurrentLang(QStringLiteral("en"));
}

// Start-up asks whether another copy holds the data without waiting for it: held while another
// connection's transaction has the write lock, free before and after, and free for a file not there.
TEST(DbLocks, TheWriteLockIsSeenHeldOnlyWhileAnotherConnectionHoldsIt)
{
    const testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("shop.db"));
    // Asking about a file that does not exist answers false and creates nothing.
    EXPECT_FALSE(db::writeLockHeld(path));
    EXPECT_FALSE(QFileInfo::exists(path)); // asking creates nothing
    (void)Db::open(path);
    RawDb other(path);
    struct Step {
        const char* name;
        const char* sql; // run by the other connection first
        bool held;
    };
    // Each step's SQL runs on the other connection before asking. A read transaction does not hold
    // the write lock, while BEGIN IMMEDIATE and a write in it do, until the commit.
    const std::vector<Step> steps{
        {"nobody writing", nullptr, false},
        {"a read under way", "BEGIN; SELECT COUNT(*) FROM units;", false},
        {"a restore's transaction", "COMMIT; BEGIN IMMEDIATE;", true},
        {"a write in it", "INSERT INTO units (id, business_id, name, created_at, updated_at) VALUES ('u', 'b', 'Box', 'x', 'x');", true},
        {"committed", "COMMIT;", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.sql)
            other.exec(step.sql);
        EXPECT_EQ(db::writeLockHeld(path), step.held);
    }
    auto app = Db::open(path);
    // Only the other connection's unit is there, so asking about the lock wrote nothing.
    EXPECT_EQ(app->scalar(QStringLiteral("SELECT COUNT(*) FROM units")).toInt(), 1); // the probe wrote nothing
}

// A file from an earlier version lacks a lookup index, and may still hold one retired since. A copy of
// the app opening it while another copy writes waits for that write, then readies the file: the index
// is added and the retired one dropped. Once readied, opening changes nothing and waits for no one.
TEST(DbTune, AnOlderFileIsReadiedAfterAnotherCopysWriteAndThenLeftAlone)
{
    const testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("shop.db"));
    {
        auto created = Db::open(path);
        created->tune();
    }
    // Explicit indexes on audit_log by name; a NULL sql leaves out those SQLite makes itself.
    const auto auditIndexes = [](Db& db) {
        QStringList names;
        for (const Row& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                      "AND tbl_name = 'audit_log' AND sql IS NOT NULL ORDER BY name")))
            names << row.value(u"name").toString();
        return names;
    };
    // Holds an open write transaction with one inserted unit until release is set, and only then
    // commits.
    const auto otherWrites = [&](std::atomic<bool>& holding, std::atomic<bool>& release) {
        RawDb other(path);
        other.exec("BEGIN IMMEDIATE");
        other.exec("INSERT INTO units (id, business_id, name, created_at, updated_at) VALUES (hex(randomblob(16)), 'b', "
                   "'Box', 'x', 'x')");
        holding = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        other.exec("COMMIT");
    };
    // Opens and tunes while another connection holds the write lock. The write is released after
    // writeFor or as soon as tuning ends, whichever is first, and any DbError is kept as text so
    // the test expects none.
    const auto readyBesideAWrite = [&](std::chrono::milliseconds writeFor) {
        std::atomic<bool> holding{false};
        std::atomic<bool> release{false};
        std::thread writer(otherWrites, std::ref(holding), std::ref(release));
        while (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::thread releaser([&] {
            const auto until = std::chrono::steady_clock::now() + writeFor;
            while (!release && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            release = true;
        });
        std::string failure;
        std::unique_ptr<Db> app;
        try {
            app = Db::open(path);
            app->tune();
        } catch (const DbError& e) {
            failure = e.message().toStdString();
        }
        release = true;
        releaser.join();
        writer.join();
        EXPECT_EQ(failure, "");
        return app;
    };

    struct Older {
        const char* name;
        bool retiredIndex;
    };
    for (const Older& older : {Older{"lacking an index", false}, Older{"also holding a retired index", true}}) {
        SCOPED_TRACE(older.name);
        {
            auto before = Db::open(path);
            // Turns the file back into an older one: the lookup index is dropped and, in the
            // second case, the retired index is created.
            before->exec(QStringLiteral("DROP INDEX idx_audit_recurring_lines"));
            if (older.retiredIndex)
                before->exec(QStringLiteral("CREATE INDEX idx_audit_recurring ON audit_log(entity_id, created_at) "
                                            "WHERE entity = 'recurring'"));
        }
        const std::unique_ptr<Db> second = readyBesideAWrite(std::chrono::milliseconds(300));
        ASSERT_TRUE(second);
        // After waiting out a 300 ms write, tuning leaves only the current lookup index on
        // audit_log.
        EXPECT_EQ(auditIndexes(*second), QStringList{QStringLiteral("idx_audit_recurring_lines")});
    }

    // A write that outlasts the wait for a lock does not hold up a file that needs nothing.
    const std::unique_ptr<Db> third = readyBesideAWrite(std::chrono::milliseconds(5600));
    ASSERT_TRUE(third);
    EXPECT_EQ(auditIndexes(*third), QStringList{QStringLiteral("idx_audit_recurring_lines")});
}

// A restore or a large import holds the write lock longer than the busy timeout; a save the app makes
// meanwhile on its own connection waits for it and then goes in, rather than failing as "locked".
TEST(DbLongWrite, OtherConnectionsWaitPastTheBusyTimeout)
{
    const testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("shop.db"));
    auto app = Db::open(path);
    std::atomic<bool> holding{false};
    QElapsedTimer held;
    std::thread worker([&] {
        // Alive for the whole thread, so it covers the connection opened and the transaction held
        // below.
        const db::LongWrite longWrite;
        auto own = Db::open(path);
        own->tx([&] {
            own->insert(QStringLiteral("units"), {{QStringLiteral("business_id"), QStringLiteral("b")},
                                                  {QStringLiteral("name"), QStringLiteral("FIRST")}});
            held.start();
            holding = true;
            // Past the five seconds a save waits for an ordinary lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(5600));
        });
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try {
        // Made while the worker holds the write lock for 5600 ms, longer than an ordinary save
        // waits.
        app->insert(QStringLiteral("units"), {{QStringLiteral("business_id"), QStringLiteral("b")},
                                              {QStringLiteral("name"), QStringLiteral("AFTER")}});
    } catch (const DbError& e) {
        ADD_FAILURE() << "the save gave up: " << e.message().toStdString();
    }
    // Checked after the save returned: at least 5600 ms passed since the lock was taken, so the
    // save waited for the commit instead of failing.
    EXPECT_GE(held.elapsed(), 5600);
    worker.join();
    QStringList names;
    for (const Row& row : app->query(QStringLiteral("SELECT name FROM units ORDER BY rowid")))
        names << row.value(u"name").toString();
    // The worker's row comes first and the save's second, by rowid.
    EXPECT_EQ(names, (QStringList{QStringLiteral("FIRST"), QStringLiteral("AFTER")}));
}

// ---------------------------------------------------------------------------------------------
// Memory

// A write whose triggers compare a value with a list (a bill counts toward its party's balance when its
// type is one of four) has SQLite build a small temporary b-tree for each list and free it when the
// statement ends. Their page caches take only the pages they hold: a first block of 20 pages for each,
// given back after every statement, made every save return memory to the system and fault it in again.
TEST(DbMemory, AWritesTemporaryListsTakeOnlyThePagesTheyHold)
{
    const testenv::TempDir dir;
    auto db = Db::open(dir.file(QStringLiteral("shop.db")));
    // Tuned first, so the memory is measured for the connection as the app readies it.
    db->tune();
    db->insert(QStringLiteral("businesses"), {{QStringLiteral("id"), QStringLiteral("b1")}, {QStringLiteral("name"), QStringLiteral("Shop")}});
    const QString party = db->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                                 {QStringLiteral("name"), QStringLiteral("Asha Traders")}});
    // The most memory SQLite held while the write ran, above what it held before.
    const auto peakOf = [](const std::function<void()>& write) {
        sqlite3_int64 before = 0, peak = 0, now = 0;
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &before, &peak, 1);
        write();
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 0);
        return peak - before;
    };
    // Two rounds, each with an insert and an update of a document, so that both the first save and
    // a repeated one are measured.
    for (int round = 0; round < 2; ++round) {
        QString bill;
        const sqlite3_int64 insert = peakOf([&] {
            bill = db->insert(QStringLiteral("documents"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                            {QStringLiteral("type"), QStringLiteral("sale")},
                                                            {QStringLiteral("number"), QString::number(round + 1)},
                                                            {QStringLiteral("date"), QStringLiteral("2026-04-01")},
                                                            {QStringLiteral("party_id"), party},
                                                            {QStringLiteral("total"), 118.0}});
        });
        const sqlite3_int64 paid =
            peakOf([&] { db->exec(QStringLiteral("UPDATE documents SET paid = ? WHERE id = ?"), {50.0, bill}); });
        SCOPED_TRACE(round);
        // About 300 and 400 KB with a 20-page block for each list; about 90 KB without.
        for (const sqlite3_int64 peak : {insert, paid}) {
            EXPECT_GT(peak, 0);
            // 160 KB lies between the roughly 90 KB expected and the 300 to 400 KB seen with a
            // 20-page block for each list.
            EXPECT_LT(peak, 160 * 1024);
        }
    }
}

} // namespace
