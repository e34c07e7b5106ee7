#pragma once

// What the plain-sqlite3 floors of the benchmarks share: failing loudly, and binding a value the way
// Db binds it (null, integer, real or UTF-8 text), so a floor writes exactly what the project's call writes.
#include <QByteArray>
#include <QVariant>

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace rawsqlite {

inline void check(sqlite3* db, int rc, int expected = SQLITE_OK)
{
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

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
