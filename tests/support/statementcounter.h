#pragma once

#include "core/db.h"

#include <QStringList>

#include <sqlite3.h>

// Counts the SQL statements a database runs while it lives: tests use it to show that a screen reads
// nothing (or once) after an event.
class StatementCounter {
public:
    explicit StatementCounter(Db& db) : db_(db)
    {
        sqlite3_trace_v2(db_.raw(), SQLITE_TRACE_STMT, &StatementCounter::onTrace, this);
    }
    ~StatementCounter() { sqlite3_trace_v2(db_.raw(), 0, nullptr, nullptr); }
    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;

    [[nodiscard]] int count() const { return int(statements_.size()); }
    // The statements' texts, for a failure message.
    [[nodiscard]] const QStringList& statements() const { return statements_; }
    void reset() { statements_.clear(); }

private:
    static int onTrace(unsigned, void* self, void*, void* sql)
    {
        static_cast<StatementCounter*>(self)->statements_ << QString::fromUtf8(static_cast<const char*>(sql));
        return 0;
    }

    Db& db_;
    QStringList statements_;
};
