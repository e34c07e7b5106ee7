#pragma once

// What the plain-sqlite3 floors of the benchmarks share: failing loudly, and binding a value the way
// Db binds it (null, integer, real or UTF-8 text), so a floor writes exactly what the project's call writes.
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace rawsqlite {

// The i-th date of a history spread over the financial year April 2024 to March 2025 ("yyyy-MM-dd").
inline QString yearDate(int i)
{
    const int month = i % 12;
    return QStringLiteral("%1-%2-%3")
        .arg(month < 9 ? 2024 : 2025)
        .arg(month < 9 ? month + 4 : month - 8, 2, 10, QLatin1Char('0'))
        .arg(1 + (i / 12) % 28, 2, 10, QLatin1Char('0'));
}

inline void check(sqlite3* db, int rc, int expected = SQLITE_OK)
{
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// A plain connection of a floor, opened as the app's file is (a path or a file: URI), closed with it.
struct Connection {
    explicit Connection(const QString& uri, int flags = SQLITE_OPEN_READWRITE)
    {
        check(db, sqlite3_open_v2(uri.toUtf8().constData(), &db, flags | SQLITE_OPEN_URI, nullptr));
        sqlite3_busy_timeout(db, 5000);
    }
    ~Connection() { sqlite3_close_v2(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void exec(const QString& sql) const { check(db, sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr)); }
    // The first column of the first row as text; empty when there is none or it is null.
    [[nodiscard]] QString text(const QString& sql) const
    {
        sqlite3_stmt* st = nullptr;
        check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr));
        QString out;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    sqlite3* db = nullptr;
};

inline void bind(sqlite3* db, sqlite3_stmt* st, int i, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: check(db, sqlite3_bind_null(st, i)); break;
    case QMetaType::Bool: check(db, sqlite3_bind_int64(st, i, v.toBool() ? 1 : 0)); break;
    case QMetaType::Int:
    case QMetaType::LongLong: check(db, sqlite3_bind_int64(st, i, v.toLongLong())); break;
    case QMetaType::Double: check(db, sqlite3_bind_double(st, i, v.toDouble())); break;
    default: {
        if (v.isNull()) {
            check(db, sqlite3_bind_null(st, i));
            break;
        }
        const QByteArray text = v.toString().toUtf8();
        check(db, sqlite3_bind_text(st, i, text.constData(), int(text.size()), SQLITE_TRANSIENT));
    }
    }
}

// Steps a prepared statement to its end, reading every column of every row by its type, and resets it
// for the next run; returns the rows read.
inline long stepAll(sqlite3* db, sqlite3_stmt* st)
{
    long rows = 0;
    const int n = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                break;
            default: break;
            }
        }
    }
    check(db, rc, SQLITE_DONE);
    sqlite3_reset(st);
    return rows;
}

// A hand-written floor of a read: its statements prepared once with their values bound, and stepped to
// their end on every run, reading every column of every row. A statement takes its values in order up
// to the last parameter it names, so that the statements of one floor may share one list of values.
struct Sql {
    std::string text;
    std::vector<QVariant> values{};
};
class Statements {
public:
    Statements(sqlite3* db, const std::vector<Sql>& sqls) : db_(db)
    {
        for (const Sql& sql : sqls) {
            sqlite3_stmt* st = nullptr;
            check(db, sqlite3_prepare_v2(db, sql.text.c_str(), -1, &st, nullptr));
            statements_.push_back(st);
            const std::size_t named = std::size_t(sqlite3_bind_parameter_count(st));
            for (std::size_t i = 0; i < sql.values.size() && i < named; ++i)
                bind(db, st, int(i + 1), sql.values[i]);
        }
    }
    ~Statements()
    {
        for (sqlite3_stmt* st : statements_)
            sqlite3_finalize(st);
    }
    Statements(const Statements&) = delete;
    Statements& operator=(const Statements&) = delete;

    // Steps every statement to its end, reading every column; returns the rows read.
    long run()
    {
        long rows = 0;
        for (sqlite3_stmt* st : statements_)
            rows += stepAll(db_, st);
        return rows;
    }

    [[nodiscard]] std::size_t size() const { return statements_.size(); }

private:
    sqlite3* db_;
    std::vector<sqlite3_stmt*> statements_;
};

// One hand-written statement prepared once, for a floor whose values change from run to run (a search
// typed one character at a time): each run binds the values and steps it to its end, reading every
// column of every row.
class Prepared {
public:
    Prepared(sqlite3* db, const std::string& sql) : db_(db)
    {
        check(db, sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr));
    }
    ~Prepared() { sqlite3_finalize(st_); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    long run(const std::vector<QVariant>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            bind(db_, st_, int(i + 1), values[i]);
        return stepAll(db_, st_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// Measures a hand-written floor; reports the rows and statements.
inline void measureFloor(benchmark::State& state, sqlite3* db, const std::vector<Sql>& sqls)
{
    Statements floor(db, sqls);
    floor.run(); // warms the page cache as the call's warm-up run does
    long rows = 0;
    for (auto _ : state)
        rows = floor.run();
    state.counters["rows"] = double(rows);
    state.counters["statements"] = double(floor.size());
}

// One benchmark of a pair: argument 0 times the call, 1 its floor, each on the same warmed shop; both
// report the rows they produced, so a floor that answers something else shows.
template <class Shop, class Call, class Floor>
void callOrFloor(benchmark::State& state, Shop& shop, Call call, Floor floor)
{
    call(shop); // warms the page cache and the statement cache alike
    long rows = 0;
    if (state.range(0) == 1) {
        rows = floor(shop);
        for (auto _ : state)
            benchmark::DoNotOptimize(floor(shop));
    } else {
        for (auto _ : state)
            rows = call(shop);
    }
    state.counters["rows"] = double(rows);
}

// Runs the query with its values bound in order and reads every column of every row as text, as a
// reader that shows them would; returns the number of rows.
inline int readAll(sqlite3* db, const std::string& sql, const std::vector<QVariant>& values)
{
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr));
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(db, st, int(i + 1), values[i]);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            (void)sqlite3_column_text(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

} // namespace rawsqlite
