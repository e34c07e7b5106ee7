// A book written before the order of writing was kept with its rows (books/old_book.sql: the statements
// that rebuild it, its search index left out). It held that order in cost_moves alone: each document at
// its rowid, where a quotation deleted for good had let a sale take its place, and the moves of their own
// placed by the clock when a backup was restored. Opened, it gains its places and counter once, in
// exactly the order it held, and keeps every average and purchase price.
#include "core/db.h"
#include "core/doc.h"
#include "data/repo.h"
#include "support/testenv.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<Db> loadOldBook(const QString& path)
{
    QFile file(QStringLiteral(":/books/old_book.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QStringList statements = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    auto db = Db::open(path);
    db->tx([&] {
        for (const QString& statement : statements)
            db->exec(statement);
    });
    return db;
}

// Each item's moves (by rowid) in the order they are weighed.
QMap<QString, QList<qint64>> weighingOrder(Db& db)
{
    QMap<QString, QList<qint64>> out;
    for (const Row& row : db.query(QStringLiteral("SELECT i.name, c.move FROM cost_moves c JOIN items i ON i.id = c.item_id "
                                                  "ORDER BY c.item_id, c.seq, c.move")))
        out[row.value(u"name").toString()] << row.value(u"move").toLongLong();
    return out;
}

QStringList lines(Db& db, const QString& sql)
{
    QStringList out;
    for (const Row& row : db.query(sql)) {
        QStringList cells;
        for (const auto& [name, value] : row.columns())
            cells << value.toString();
        out << cells.join(u' ');
    }
    return out;
}

QStringList figures(Db& db)
{
    return lines(db, QStringLiteral("SELECT name, avg_cost, purchase_price FROM items ORDER BY name"));
}

// The file's triggers as this build readies a file.
QStringList triggers(Db& db)
{
    const Repo readied(db);
    return lines(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"));
}

QStringList places(Db& db)
{
    return lines(db, QStringLiteral("SELECT id, entry_seq FROM documents UNION ALL SELECT id, entry_seq FROM stock_moves "
                                    "UNION ALL SELECT 'counter', last FROM entry_counter ORDER BY 1"));
}

TEST(OldBook, GainsItsOrderOfWritingOnceAndKeepsEveryFigure)
{
    const testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("old.db"));
    QMap<QString, QList<qint64>> order;
    QStringList held;
    {
        const auto db = loadOldBook(path);
        ASSERT_TRUE(db);
        order = weighingOrder(*db);
        held = figures(*db);
        ASSERT_EQ(order.keys(), (QStringList{QStringLiteral("Cement"), QStringLiteral("Rice"), QStringLiteral("Soap")}));
    }

    auto db = Db::open(path);
    auto repo = std::make_unique<Repo>(*db);
    EXPECT_EQ(weighingOrder(*db), order);
    EXPECT_EQ(figures(*db), held);
    const QString biz = db->scalar(QStringLiteral("SELECT id FROM businesses")).toString();
    for (const Item& item : repo->items(biz))
        EXPECT_EQ(repo->replayAvgCost(item.id), item.avgCost) << item.name.toStdString();
    // Every document and move of its own holds a place of its own, and the counter stands at the last.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE entry_seq IS NULL")).toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE doc_id IS NULL AND entry_seq IS NULL")).toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(DISTINCT entry_seq) FROM (SELECT entry_seq FROM documents UNION ALL "
                                        "SELECT entry_seq FROM stock_moves WHERE doc_id IS NULL)")),
              db->scalar(QStringLiteral("SELECT last FROM entry_counter")));
    // The triggers that kept the order it held are gone: every trigger is this build's.
    EXPECT_EQ(triggers(*db), triggers(*Db::open(dir.file(QStringLiteral("new.db")))));

    // Opened again, nothing changes.
    const QStringList placed = places(*db);
    repo.reset();
    db.reset();
    db = Db::open(path);
    repo = std::make_unique<Repo>(*db);
    EXPECT_EQ(places(*db), placed);
    EXPECT_EQ(weighingOrder(*db), order);

    // The next writes weigh in the order the book held: the soap sale that took the quotation's rowid
    // saved again as it is, then a new sale of each item.
    const QString soapSale = db->scalar(QStringLiteral(
        "SELECT d.id FROM documents d JOIN document_lines l ON l.document_id = d.id JOIN items i ON i.id = l.item_id "
        "WHERE i.name = 'Soap' AND d.type = 'sale' AND d.deleted_at IS NULL AND d.status = 'open'")).toString();
    Doc again = *repo->doc(soapSale);
    repo->saveDoc(again);
    for (const Item& item : repo->items(biz)) {
        Doc sale(biz, DocType::sale);
        sale.date = QDate(2024, 6, 20).startOfDay();
        sale.lines = {DocLine{.itemId = item.id, .name = item.name, .qty = 1, .unit = QStringLiteral("PCS"), .rate = 400}};
        repo->saveDoc(sale);
    }
    EXPECT_EQ(figures(*db), held);
}

} // namespace
