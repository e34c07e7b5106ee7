// A file carried between this build and the build between (the first to keep the order of writing by a
// counter, under trigger names of its own; its readying in books/between_copy.sql, its writes as its
// repository made them): at every step each copy buys, sells, adds stock by hand and deletes a bill for
// good, and every average this build reads after its next open is the one of the moves in the order
// they were written, each document and move of its own at a place of its own, the counter past all.
// So does a backup the build between took, restored here.
#include "doc_fixture.h"
#include "older_copy.h"

#include "core/avgcost.h"
#include "services/backup.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The average of the item's moves in the order they were written, as the shop keeps it on paper.
struct Ledger {
    avgcost::State state;

    void in(double qty, double cost) { avgcost::fold(state, qty, cost); }
    void out(double qty) { avgcost::fold(state, -qty, std::nullopt); }
};

// What each step pays for the 10 bought first, the 4 added by hand and the 6 bought last: the first
// step's prices, each later step's as many times the rise more.
struct Prices {
    double bought = 100, byHand = 60, boughtLater = 110;
    double rise = 0, handRise = 0;
};

// Prices that rise from step to step, stock added by hand cheaper than bought.
constexpr Prices rising{.bought = 100, .byHand = 60, .boughtLater = 110, .rise = 20, .handRise = 10};

struct SharedBook : docfix::DocShop {
    explicit SharedBook(Prices prices = rising)
        : prices(prices)
    {
    }

    Prices prices;
    QString itemId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("X"), .salePrice = 400});
    Ledger ledger;
    int steps = 0;

    QString path() const { return dir.file(QStringLiteral("test.db")); }

    double bought(int k) const { return prices.bought + prices.rise * (k - 1); }
    double byHand(int k) const { return prices.byHand + prices.handRise * (k - 1); }
    double boughtLater(int k) const { return prices.boughtLater + prices.rise * (k - 1); }

    // The ledger of the first steps, each as written.
    void ledgerOf(int steps)
    {
        ledger.state = {};
        for (int k = 1; k <= steps; ++k) {
            ledger.in(10, bought(k));
            ledger.out(5);
            ledger.in(4, byHand(k));
            ledger.in(6, boughtLater(k));
        }
    }

    // One step of this build's own writes.
    void stepHere()
    {
        const int k = ++steps;
        save(DocType::purchase, supplierId, {line(itemId, 10, bought(k))});
        ledger.in(10, bought(k));
        save(DocType::sale, customerId, {line(itemId, 5, 400)});
        ledger.out(5);
        repo.adjustStock(bizId, itemId, std::nullopt, QDate(2024, 6, 10), std::nullopt, 4, QStringLiteral("Counted"), byHand(k));
        ledger.in(4, byHand(k));
        const QString dropped = save(DocType::purchase, supplierId, {line(itemId, 3, 999)});
        repo.deleteDoc(dropped);
        repo.deleteFromBin(QStringLiteral("documents"), dropped);
        save(DocType::purchase, supplierId, {line(itemId, 6, boughtLater(k))});
        ledger.in(6, boughtLater(k));
    }

    // One step of the build between's writes, on the other PC; it shows the average as written.
    void stepThere(Db& older)
    {
        const int k = ++steps;
        oldercopy::saveDoc(older, bizId, QStringLiteral("purchase"), itemId, 10, bought(k));
        ledger.in(10, bought(k));
        oldercopy::saveDoc(older, bizId, QStringLiteral("sale"), itemId, 5, 400);
        ledger.out(5);
        oldercopy::addByHand(older, bizId, itemId, 4, byHand(k));
        ledger.in(4, byHand(k));
        oldercopy::deleteForever(older, oldercopy::saveDoc(older, bizId, QStringLiteral("purchase"), itemId, 3, 999));
        oldercopy::saveDoc(older, bizId, QStringLiteral("purchase"), itemId, 6, boughtLater(k));
        ledger.in(6, boughtLater(k));
        EXPECT_EQ(older.scalar(QStringLiteral("SELECT avg_cost FROM items WHERE id = ?"), {itemId}).toDouble(),
                  *ledger.state.average)
            << "step " << k << " in the build between";
    }

    // The books as this build reads them: the average of the order written, every place its own and
    // the counter past them all, each counting move weighed once.
    void expectInOrderWritten(const char* when) const
    {
        SCOPED_TRACE(when);
        Db& d = *db;
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT avg_cost FROM items WHERE id = ?"), {itemId}).toDouble(), *ledger.state.average);
        EXPECT_EQ(avgcost::replay(d, itemId), ledger.state.average);
        const QString places = QStringLiteral("SELECT entry_seq FROM documents UNION ALL SELECT entry_seq FROM stock_moves "
                                              "WHERE doc_id IS NULL");
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (%1) WHERE entry_seq IS NULL").arg(places)), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT entry_seq) FROM (%1)").arg(places)),
                  count(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(places)));
        EXPECT_GE(count(QStringLiteral("SELECT last FROM entry_counter WHERE id = 1")),
                  count(QStringLiteral("SELECT MAX(entry_seq) FROM (%1)").arg(places)));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cost_moves")),
                  count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE kind != 'transfer' AND deleted_at IS NULL")));
    }
};

// How this build left the file for the build between: as it writes it now, or as it was first released,
// when a document took a place only beside this build's own cost_moves_ai, which the build between drops.
struct Trip {
    const char* name;
    const char* hands; // N: a step of this build, B: one of the build between, then opened here again
    bool asFirstReleased;
    std::vector<double> averages; // after each step, in the order written
    Prices prices = rising;
};

TEST(BetweenCopy, AFileCarriedThereAndBackKeepsTheOrderItWasWrittenIn)
{
    const std::vector<Trip> trips = {
        {"new, between, new", "NBN", false, {93.3333, 104.6666, 115.3889}},
        {"new, between, new, between, new", "NBNBN", false, {93.3333, 104.6666, 115.3889, 125.9167, 136.3572}},
        {"as first released: new, between, new", "NBN", true, {93.3333, 104.6666, 115.3889}},
        {"as first released: new, between, new, between, new", "NBNBN", true,
         {93.3333, 104.6666, 115.3889, 125.9167, 136.3572}},
        // A shop that paid the same at every step: ₹115.32 as the build between wrote it, where an open
        // that placed its documents after every place read ₹116.35.
        {"as first released, the same prices: new, between, new", "NBN", true, {114.8, 115.32, 115.5366},
         Prices{.bought = 120, .byHand = 72, .boughtLater = 139}},
    };
    for (const Trip& trip : trips) {
        SCOPED_TRACE(trip.name);
        SharedBook t(trip.prices);
        QStringList backups;
        std::vector<double> averages;
        for (const char* hand = trip.hands; *hand; ++hand) {
            if (*hand == 'N') {
                t.stepHere();
                t.expectInOrderWritten("after this build's step");
            } else {
                if (trip.asFirstReleased)
                    oldercopy::placeDocumentsAsFirstReleased(*t.db);
                {
                    auto older = Db::open(t.path());
                    oldercopy::open(*older, oldercopy::Copy::between);
                    t.stepThere(*older);
                    // This build's trigger places each document the build between saves as it saves it; the
                    // first release's placed none, and the next open here places them as it kept them.
                    const qint64 unplaced =
                        older->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE entry_seq IS NULL")).toLongLong();
                    if (trip.asFirstReleased)
                        EXPECT_GT(unplaced, 0);
                    else
                        EXPECT_EQ(unplaced, 0);
                    backups << t.dir.file(QStringLiteral("between-%1.ksx").arg(t.steps));
                    older->backupTo(backups.last());
                }
                const Repo reopened(*t.db);
                t.expectInOrderWritten("opened here after the build between's step");
            }
            averages.push_back(*t.ledger.state.average);
        }
        EXPECT_EQ(averages, trip.averages);

        // Each backup the build between took restores to the average it held, in the same order.
        const QString kept = t.dir.file(QStringLiteral("kept"));
        QDir().mkpath(kept);
        for (const QString& backup : backups) {
            SCOPED_TRACE(backup.toStdString());
            const int step = QFileInfo(backup).completeBaseName().section(u'-', 1).toInt();
            (void)backup::restoreBackup(*t.db, backup, kept);
            t.ledgerOf(step);
            t.expectInOrderWritten("restored");
        }
    }
}

// A file the first release wrote gets this build's trigger at its next open; the build between's
// documents then take their places as they are saved.
TEST(BetweenCopy, AFileOfTheFirstReleaseHasItsTriggerReplacedAtTheNextOpen)
{
    SharedBook t;
    t.stepHere();
    oldercopy::placeDocumentsAsFirstReleased(*t.db);
    const Repo reopened(*t.db);
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'entry_seq_doc_ai' "
                                     "AND instr(sql, 'cost_moves_ai') = 0")),
              1);
    {
        auto older = Db::open(t.path());
        oldercopy::open(*older, oldercopy::Copy::between);
        t.stepThere(*older);
        EXPECT_EQ(older->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE entry_seq IS NULL")).toLongLong(), 0);
    }
    const Repo again(*t.db);
    t.expectInOrderWritten("opened here after the build between's step");
}

// A document the build between left without a place and kept no move of (a quotation) stands right
// after the one written before it; those around it where their moves were kept.
TEST(BetweenCopy, ADocumentItKeptNoMoveOfStandsAfterTheOneWrittenBeforeIt)
{
    SharedBook t;
    t.stepHere();
    oldercopy::placeDocumentsAsFirstReleased(*t.db);
    QString bought, quote, later;
    {
        auto older = Db::open(t.path());
        oldercopy::open(*older, oldercopy::Copy::between);
        bought = oldercopy::saveDoc(*older, t.bizId, QStringLiteral("purchase"), t.itemId, 10, 100);
        t.ledger.in(10, 100);
        quote = fixtures::insertDoc(*older, t.bizId, {.type = QStringLiteral("quotation"), .date = QStringLiteral("2024-06-10")});
        oldercopy::addByHand(*older, t.bizId, t.itemId, 4, 60);
        t.ledger.in(4, 60);
        later = oldercopy::saveDoc(*older, t.bizId, QStringLiteral("purchase"), t.itemId, 6, 110);
        t.ledger.in(6, 110);
    }
    const Repo reopened(*t.db);
    t.expectInOrderWritten("opened here");
    const auto placeOf = [&](const QString& id) {
        return t.count(QStringLiteral("SELECT entry_seq FROM documents WHERE id = ?"), {id});
    };
    const qint64 byHand = t.count(QStringLiteral("SELECT entry_seq FROM stock_moves WHERE doc_id IS NULL ORDER BY rowid DESC LIMIT 1"));
    EXPECT_LT(placeOf(bought), placeOf(quote));
    EXPECT_LT(placeOf(quote), byHand);
    EXPECT_LT(byHand, placeOf(later));
}

} // namespace
