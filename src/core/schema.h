#pragma once

// The schema of schema version 1, as the statements that create it, in their fixed order, and the
// table and column names that the database layer accepts in the statements it builds.
#include <QStringList>
#include <QStringView>

namespace schema {
// The 40 CREATE TABLE and CREATE INDEX statements, run in this order inside one transaction.
[[nodiscard]] const QStringList& statements();
// Indexes beyond those of the schema's creation, for reads that must stay quick as a shop's history
// grows: CREATE INDEX IF NOT EXISTS statements, so that they can run on every file, new or old.
[[nodiscard]] const QStringList& lookupIndexes();
// Whether table is one of the schema's 24 tables (exact, case-sensitive name).
[[nodiscard]] bool hasTable(QStringView table);
// Whether column is a column of that schema table (exact, case-sensitive names).
[[nodiscard]] bool hasColumn(QStringView table, QStringView column);
} // namespace schema
