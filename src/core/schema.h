#pragma once

// The schema of schema version 1, as the statements that create it, in their fixed order, and the
// table and column names that the database layer accepts in the statements it builds.
#include <QList>
#include <QStringList>
#include <QStringView>

namespace schema {
// The schema version stored in the database's user_version.
inline constexpr int version = 1;
// The 40 CREATE TABLE and CREATE INDEX statements, run in this order inside one transaction.
[[nodiscard]] const QStringList& statements();
// Indexes beyond those of the schema's creation, for reads that must stay quick as a shop's history
// grows: CREATE INDEX IF NOT EXISTS statements, so that they can run on every file, new or old.
[[nodiscard]] const QStringList& lookupIndexes();
// The names of lookup indexes that earlier versions created and nothing reads any more: dropped where
// a file still has them.
[[nodiscard]] const QStringList& retiredIndexes();
// The tables whose rowids the derived order of entry names (cost_moves): a restore keeps them, so that
// the order a backup held reads the same in the file it is restored into.
[[nodiscard]] const QStringList& orderedTables();
// What the file holds beyond the schema's creation: tables of their own data (CREATE TABLE IF NOT EXISTS
// statements) and columns of schema tables, added where missing when a file is readied or restored
// into. The restore copies them as it copies the schema's own.
[[nodiscard]] const QStringList& addedTables();
struct AddedColumn {
    QString table;
    QString name;
    QString definition; // as ALTER TABLE ... ADD COLUMN takes it
};
[[nodiscard]] const QList<AddedColumn>& addedColumns();
// A "PREFIX-n" number as the series indexes of payments and expenses hold it: the series is the text up
// to and with its first hyphen, and its place the digits after that hyphen as an integer (null when
// anything else follows, or more digits than an integer holds). A query over number that writes these
// expressions word for word reads the highest place of a series from the index's last entry.
[[nodiscard]] QString seriesKeyOf(QStringView column);
[[nodiscard]] QString seriesPlaceOf(QStringView column);
// The search index of the document lists (doc_search, three-letter pieces of each document's number,
// party name and phone) and the triggers that keep it in step: IF NOT EXISTS statements like those above.
[[nodiscard]] const QStringList& searchIndex();
// The names of the triggers that keep the document search index in step: where one is missing the index
// may miss changes, and searchFill() refills it from the documents.
[[nodiscard]] const QStringList& searchTriggers();
[[nodiscard]] QString searchFill();

// A table derived from others and kept in step with them by triggers, so that a figure summed over a
// long history is read from one row. Where any of its triggers is missing (a file new to it, or one
// restored into) it may have missed changes, and fill empties and rebuilds it from its sources. A
// trigger that writes one of its tables with other SQL than these (one an older copy of the program put
// back, whatever its name) is dropped and counts as missing.
struct Derived {
    QStringList sources;  // the tables it is derived from
    QStringList create;   // IF NOT EXISTS statements: the table and its triggers
    QStringList triggers; // the names of those triggers
    QStringList fill;
    // Run before fill where triggers another copy of the program put back are found, while they are still
    // there: what they kept that the table's own rows lack (places of the order of writing) is taken.
    QStringList placeKept;
};
// The search index, the running totals below, and the order of entry that average costs are weighed in
// (cost_moves with its cost_marks and cost_dirty: see avgcost::settle). The order of entry is the
// order of writing: every document and every stock move of its own (no document) takes its place
// (entry_seq) from one counter that only goes forward (entry_counter), when it is inserted; an edit,
// a cancel, the bin and a restore keep it, and a backup carries it.
[[nodiscard]] const QList<Derived>& derived();
// Run by a restore once the tables are copied, with the backup attached as the schema named from: the
// order of entry the file held before is emptied, and where restored rows lack places and the backup
// kept that order in its cost_moves (triggers of its own wrote it), the backup's is taken, so that the
// rows gain their places as an opened file of the same age does; documents its triggers left without a
// place where they counted places for moves of their own are placed from that order right away.
[[nodiscard]] QStringList takeHeldOrder(const QString& from);
// party_totals(party_id, micros): what a party's live ledger documents and payments add to its opening
// balance, in millionths of a rupee; item_stock(item_id, micros): the sum of an item's live stock moves,
// in millionths of its unit. Whole millionths, so that adding and taking away never drifts; a party or
// item without a row has 0. These read them as rupees and quantities, for the party id and item id
// expressions given (such as "p.id").
[[nodiscard]] QString partyTotalSql(const QString& partyId);
[[nodiscard]] QString itemStockSql(const QString& itemId);
// Whether table is one of the schema's 24 tables or an added one (exact, case-sensitive name).
[[nodiscard]] bool hasTable(QStringView table);
// Whether column is a column of that table, added ones included (exact, case-sensitive names).
[[nodiscard]] bool hasColumn(QStringView table, QStringView column);

// What a column of a schema table holds: its declared type and whether it refuses NULL. An unknown
// table or column gives a nullable text column.
enum class Affinity { text, integer, real };
struct Column {
    Affinity affinity = Affinity::text;
    bool notNull = false;
};
[[nodiscard]] Column column(QStringView table, QStringView name);
} // namespace schema
