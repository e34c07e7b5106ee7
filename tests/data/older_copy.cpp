#include "older_copy.h"

#include "core/avgcost.h"
#include "core/db.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

namespace oldercopy {

namespace {

struct DerivedTable {
    QStringList triggers;
    QStringList create;
    QStringList fill;
};

struct Readying {
    QStringList indexes;
    QStringList retiredIndexes;
    QList<DerivedTable> derived;
};

const Readying& readying()
{
    static const Readying r = [] {
        QFile file(QStringLiteral(":/books/older_copy.sql"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("books/older_copy.sql is missing");
        Readying out;
        QStringList* into = nullptr;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            if (line == u"-- indexes") {
                into = &out.indexes;
            } else if (line.startsWith(u"-- retired indexes: ")) {
                out.retiredIndexes = line.mid(20).split(u' ', Qt::SkipEmptyParts);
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
    }();
    return r;
}

QString createdName(const QString& statement)
{
    const QLatin1StringView marker("IF NOT EXISTS ");
    const qsizetype from = statement.indexOf(marker) + marker.size();
    return statement.mid(from, statement.indexOf(QLatin1Char(' '), from) - from);
}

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

// Its weighing before every commit, as its repository did it.
template <class F>
void write(Db& db, F&& f)
{
    db.tx([&] {
        f();
        avgcost::settle(db);
    });
}

} // namespace

void open(Db& db)
{
    const Readying& r = readying();
    QStringList wanted;
    for (const QString& s : r.indexes)
        wanted << createdName(s);
    for (const DerivedTable& d : r.derived)
        for (const QString& s : d.create)
            wanted << createdName(s);
    if (countNamed(db, wanted) == wanted.size() && countNamed(db, r.retiredIndexes, QStringLiteral("index")) == 0)
        return;
    db.tx([&] {
        for (const QString& name : r.retiredIndexes)
            db.exec(QStringLiteral("DROP INDEX IF EXISTS main.") + name);
        for (const QString& s : r.indexes)
            db.exec(s);
        for (const DerivedTable& d : r.derived) {
            const qint64 present = countNamed(db, d.triggers, QStringLiteral("trigger"));
            for (const QString& s : d.create)
                db.exec(s);
            if (present < d.triggers.size())
                for (const QString& s : d.fill)
                    db.exec(s);
        }
    });
}

void restoreInto(Db& db)
{
    db.tx([&] {
        for (const DerivedTable& d : readying().derived)
            for (const QString& name : d.triggers)
                db.exec(QStringLiteral("DROP TRIGGER IF EXISTS main.") + name);
    });
    open(db);
}

void makeOwn(Db& db)
{
    // This build's weighing goes with its tables; the older copy's writes below weigh as it did.
    db.beforeCommit = {};
    db.tx([&] {
        for (const Row& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                                      "AND (instr(sql, 'cost_moves') > 0 OR instr(sql, 'entry_counter') > 0)")))
            db.exec(QStringLiteral("DROP TRIGGER ") + row.value(u"name").toString());
        for (const char* table : {"cost_moves", "cost_marks", "cost_dirty", "entry_counter"})
            db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1StringView(table)));
        for (const char* table : {"documents", "stock_moves"})
            db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN entry_seq").arg(QLatin1StringView(table)));
    });
    open(db);
}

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

void deleteForever(Db& db, const QString& docId)
{
    write(db, [&] {
        db.exec(QStringLiteral("DELETE FROM stock_moves WHERE doc_id = ?"), {docId});
        db.exec(QStringLiteral("DELETE FROM document_lines WHERE document_id = ?"), {docId});
        db.exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {docId});
    });
}

} // namespace oldercopy
