#include "older_copy.h"

#include "core/avgcost.h"
#include "core/db.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace oldercopy {

namespace {

// One derived table of a resource: the trigger names on its "-- derived:" line, the statements
// that create it, and the statements under "-- fill" that refill it.
struct DerivedTable {
    QStringList triggers;
    QStringList create;
    QStringList fill;
};

// Everything one resource asks of a file, grouped by the marker line each statement followed.
struct Readying {
    QStringList addedTables;
    QStringList addedColumns; // table, name and definition, split by tabs
    QStringList indexes;
    QStringList retiredIndexes;
    QStringList retiredTriggers;
    QList<DerivedTable> derived;
};

// A marker line chooses the list that later lines go into, and other "--" lines are skipped. Lines
// before the first marker are dropped because into is still null. Retired names sit on the marker
// line itself after its prefix, which is 20, 21 or 12 characters long for the three prefixes cut
// with mid.
Readying read(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(resource.toStdString() + " is missing");
    Readying out;
    QStringList* into = nullptr;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line == u"-- indexes") {
            into = &out.indexes;
        } else if (line == u"-- added tables") {
            into = &out.addedTables;
        } else if (line == u"-- added columns") {
            into = &out.addedColumns;
        } else if (line.startsWith(u"-- retired indexes: ")) {
            out.retiredIndexes = line.mid(20).split(u' ', Qt::SkipEmptyParts);
        } else if (line.startsWith(u"-- retired triggers: ")) {
            out.retiredTriggers = line.mid(21).split(u' ', Qt::SkipEmptyParts);
        } else if (line.startsWith(u"-- derived: ")) {
            out.derived.append({.triggers = line.mid(12).split(u' ', Qt::SkipEmptyParts), .create = {}, .fill = {}});
            into = &out.derived.last().create;
        } else if (line == u"-- fill") {
            into = &out.derived.last().fill;
        } else if (!line.startsWith(u"--") && into) {
            *into << line;
        }
    }
    return out;
}

// Each resource is parsed once, on the first call, through function-local statics, and any copy
// other than between gets the older one.
const Readying& readying(Copy copy)
{
    static const Readying beforeCounter = read(QStringLiteral(":/books/older_copy.sql"));
    static const Readying between = read(QStringLiteral(":/books/between_copy.sql"));
    return copy == Copy::between ? between : beforeCounter;
}

// Takes the word after "IF NOT EXISTS " up to the next space, so "CREATE INDEX IF NOT EXISTS idx_a
// ON t(x)" gives "idx_a". Every statement passed here is expected to carry that phrase.
QString createdName(const QString& statement)
{
    const QLatin1StringView marker("IF NOT EXISTS ");
    const qsizetype from = statement.indexOf(marker) + marker.size();
    return statement.mid(from, statement.indexOf(QLatin1Char(' '), from) - from);
}

// Binds one placeholder per name: two names build "?,?,", and chopped leaves "?,?". An empty list
// returns 0 without a query. The type is pasted into the SQL text, and the callers here pass only
// "index" or "trigger".
qint64 countNamed(Db& db, const QStringList& names, const QString& type = {})
{
    if (names.isEmpty())
        return 0;
    QVariantList args;
    for (const QString& n : names)
        args << n;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE name IN (%1)%2")
                         .arg(QStringLiteral("?,").repeated(int(names.size())).chopped(1),
                              type.isEmpty() ? QString() : QStringLiteral(" AND type = '%1'").arg(type)),
                     args)
        .toLongLong();
}

// The weighing before every commit, as either copy's repository did it.
template <class F>
void write(Db& db, F&& f)
{
    // f's rows and the settling share one transaction, and settling runs after f so it sees every
    // row f wrote.
    db.tx([&] {
        f();
        avgcost::settle(db);
    });
}

// Looks only at the main schema, so a table of the same name in an attached file is not counted.
bool hasColumn(Db& db, const QString& table, const QString& name)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?, 'main') WHERE name = ?"), {table, name}).toLongLong() > 0;
}

} // namespace

void open(Db& db, Copy copy)
{
    const Readying& r = readying(copy);
    QStringList wanted;
    for (const QString& s : r.addedTables)
        wanted << createdName(s);
    for (const QString& s : r.indexes)
        wanted << createdName(s);
    for (const DerivedTable& d : r.derived)
        for (const QString& s : d.create)
            wanted << createdName(s);
    // Each entry is split on tabs: the table first, then the column name.
    const bool columnsThere = std::all_of(r.addedColumns.begin(), r.addedColumns.end(), [&](const QString& c) {
        const QStringList parts = c.split(u'\t');
        return hasColumn(db, parts[0], parts[1]);
    });
    // Nothing is written unless a wanted name is missing, a retired index or trigger remains, or
    // an added column is absent.
    if (countNamed(db, wanted) == wanted.size() && countNamed(db, r.retiredIndexes, QStringLiteral("index")) == 0
        && countNamed(db, r.retiredTriggers, QStringLiteral("trigger")) == 0 && columnsThere)
        return;
    // Tables and columns come first so that the indexes and derived tables created after them can
    // refer to them. Retired indexes are dropped before the resource's own indexes are created.
    db.tx([&] {
        for (const QString& s : r.addedTables)
            db.exec(s);
        for (const QString& c : r.addedColumns) {
            const QStringList parts = c.split(u'\t');
            // The third field is placed after ADD COLUMN as it stands, and a column already there
            // is left alone.
            if (!hasColumn(db, parts[0], parts[1]))
                db.exec(QStringLiteral("ALTER TABLE main.%1 ADD COLUMN %2").arg(parts[0], parts[2]));
        }
        for (const QString& name : r.retiredIndexes)
            db.exec(QStringLiteral("DROP INDEX IF EXISTS main.") + name);
        for (const QString& s : r.indexes)
            db.exec(s);
        for (const DerivedTable& d : r.derived) {
            // Counted before the create statements run, since those may create the very triggers
            // being counted. A derived table is refilled only when at least one of its triggers
            // was missing.
            const qint64 present = countNamed(db, d.triggers, QStringLiteral("trigger"));
            for (const QString& s : d.create)
                db.exec(s);
            if (present < d.triggers.size())
                for (const QString& s : d.fill)
                    db.exec(s);
        }
        // Retired triggers go last, after every derived table has been created.
        for (const QString& name : r.retiredTriggers)
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS main.") + name);
    });
}

// Dropping the triggers named by the older copy's derived tables makes the open that follows
// refill each of those tables.
void restoreInto(Db& db)
{
    db.tx([&] {
        for (const DerivedTable& d : readying(Copy::beforeCounter).derived)
            for (const QString& name : d.triggers)
                db.exec(QStringLiteral("DROP TRIGGER IF EXISTS main.") + name);
    });
    open(db);
}

// The hook is cleared before the transaction, so this build's weighing does not run on these drops
// or on the older copy's later writes.
void makeOwn(Db& db)
{
    // This build's weighing goes with its tables; the older copy's writes below weigh as it did.
    db.beforeCommit = {};
    db.tx([&] {
        // Triggers are picked by their text, since a trigger on documents or stock_moves that
        // writes into the dropped tables would outlive them.
        for (const Row& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                                      "AND (instr(sql, 'cost_moves') > 0 OR instr(sql, 'entry_counter') > 0)")))
            db.exec(QStringLiteral("DROP TRIGGER ") + row.value(u"name").toString());
        for (const char* table : {"cost_moves", "cost_marks", "cost_dirty", "entry_counter"})
            db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1StringView(table)));
        // No IF EXISTS form is used, so both tables must still have entry_seq here.
        for (const char* table : {"documents", "stock_moves"})
            db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN entry_seq").arg(QLatin1StringView(table)));
    });
    // Left as the older copy readies a file, so its derived tables and triggers are back.
    open(db);
}

// Each cost_moves_* trigger is recreated from its own SQL under its cost_order_* name, so
// cost_moves_ai becomes cost_order_ai.
void nameTriggersAsTheBuildBetween(Db& db)
{
    db.tx([&] {
        for (const Row& row : db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' "
                                                      "AND name LIKE 'cost_moves_%'"))) {
            const QString name = row.value(u"name").toString();
            db.exec(QStringLiteral("DROP TRIGGER ") + name);
            db.exec(row.value(u"sql").toString().replace(
                name, QString(name).replace(QStringLiteral("cost_moves_"), QStringLiteral("cost_order_"))));
        }
    });
}

// The replaced trigger places a new document only while it has no entry_seq and a cost_moves_ai
// mentioning entry_counter stands. It seeds counter row 1 at 1 or raises it (7 becomes 8) and
// gives the document that value. The "WHERE true" keeps SQLite from reading ON CONFLICT as a join
// clause.
void placeDocumentsAsFirstReleased(Db& db)
{
    db.tx([&] {
        db.exec(QStringLiteral("DROP TRIGGER entry_seq_doc_ai"));
        db.exec(QStringLiteral(
            "CREATE TRIGGER entry_seq_doc_ai AFTER INSERT ON documents WHEN new.entry_seq IS NULL AND EXISTS (SELECT 1 FROM "
            "sqlite_master WHERE type = 'trigger' AND name = 'cost_moves_ai' AND instr(sql, 'entry_counter') > 0) BEGIN "
            "INSERT INTO entry_counter(id, last) SELECT 1, 1 WHERE true ON CONFLICT(id) DO UPDATE SET last = last + 1; "
            "UPDATE documents SET entry_seq = (SELECT last FROM entry_counter WHERE id = 1) WHERE rowid = new.rowid AND true; END"));
    });
}

// A move with no document, so any place it gets comes from the file's own triggers.
void addByHand(Db& db, const QString& businessId, const QString& itemId, double qty, double rate)
{
    write(db, [&] {
        db.insert(QStringLiteral("stock_moves"),
                  {{QStringLiteral("business_id"), businessId}, {QStringLiteral("item_id"), itemId},
                   {QStringLiteral("qty"), qty}, {QStringLiteral("rate"), rate},
                   {QStringLiteral("date"), QStringLiteral("2024-06-10")}, {QStringLiteral("kind"), QStringLiteral("adjust")},
                   {QStringLiteral("note"), QStringLiteral("Counted")}},
                  false);
    });
}

// The number is one more than the count of documents of that type, so two purchases already stored
// make the next PUR-3.
QString saveDoc(Db& db, const QString& businessId, const QString& type, const QString& itemId, double qty, double rate)
{
    QString docId;
    write(db, [&] {
        const qint64 n = db.scalar(QStringLiteral("SELECT COUNT(*) + 1 FROM documents WHERE type = ?"), {type}).toLongLong();
        const QString number = (type == u"purchase" ? QStringLiteral("PUR-") : QStringLiteral("INV-")) + QString::number(n);
        docId = db.insert(QStringLiteral("documents"),
                          {{QStringLiteral("business_id"), businessId}, {QStringLiteral("type"), type},
                           {QStringLiteral("number"), number}, {QStringLiteral("date"), QStringLiteral("2024-06-10")},
                           {QStringLiteral("total"), qty * rate}, {QStringLiteral("taxable"), qty * rate},
                           {QStringLiteral("status"), QStringLiteral("open")}},
                          false);
        const QString name = db.scalar(QStringLiteral("SELECT name FROM items WHERE id = ?"), {itemId}).toString();
        const QString lineId = db.insert(QStringLiteral("document_lines"),
                                         {{QStringLiteral("document_id"), docId}, {QStringLiteral("item_id"), itemId},
                                          {QStringLiteral("name"), name}, {QStringLiteral("qty"), qty},
                                          {QStringLiteral("rate"), rate}, {QStringLiteral("taxable"), qty * rate},
                                          {QStringLiteral("total"), qty * rate}},
                                         false);
        // A purchase brings stock in with positive qty and sets the item's purchase price to the
        // rate; any other type takes the quantity out.
        const bool in = type == u"purchase";
        db.insert(QStringLiteral("stock_moves"),
                  {{QStringLiteral("business_id"), businessId}, {QStringLiteral("item_id"), itemId},
                   {QStringLiteral("qty"), in ? qty : -qty}, {QStringLiteral("rate"), rate},
                   {QStringLiteral("date"), QStringLiteral("2024-06-10")}, {QStringLiteral("kind"), type},
                   {QStringLiteral("doc_id"), docId}, {QStringLiteral("line_id"), lineId}, {QStringLiteral("note"), number}},
                  false);
        if (in)
            db.update(QStringLiteral("items"), itemId, {{QStringLiteral("purchase_price"), rate}}, false);
    });
    return docId;
}

// The moves and lines are removed before the document they point to, all in one write.
void deleteForever(Db& db, const QString& docId)
{
    write(db, [&] {
        db.exec(QStringLiteral("DELETE FROM stock_moves WHERE doc_id = ?"), {docId});
        db.exec(QStringLiteral("DELETE FROM document_lines WHERE document_id = ?"), {docId});
        db.exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {docId});
    });
}

} // namespace oldercopy
