#pragma once

// What the plain-sqlite3 floors of the benchmarks share: failing loudly, and binding a value the way
// Db binds it (null, integer, real or UTF-8 text), so a floor writes exactly what the project's call writes.
#include <QByteArray>
#include <QVariant>

#include <sqlite3.h>

#include <stdexcept>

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

} // namespace rawsqlite
