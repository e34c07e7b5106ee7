// A seeded random walk over one shop's books: ordinary operations (bills bought and sold, returned,
// converted, mended, cancelled, binned and brought back, bought free, the newest bill deleted for good
// between moves of their own, stock moved by hand, kits assembled, new items with opening stock,
// payments, cheques, expenses and accounts, the item form's purchase price, the PC's clock set wrong, a
// backup taken and restored, a second window writing in turn) called as the screens call them, with
// the books checked after every step. Bills are also brought back in parts: priced with tax included,
// with cess, to another state, less a percent or rupee discount, with goods at ₹0 and charges below
// zero; parts binned while the bill is mended and restored, saved again with a note, and every offer
// of what is left tried as it stands.
// A failure names its seed and the shortest list of steps found that still breaks the same rule.
//
// KESTRUNE_WALK_SEEDS (how many seeds), KESTRUNE_WALK_STEPS (steps per seed) and KESTRUNE_WALK_SEED
// (the first seed) choose the walks; without them a few short walks run. KESTRUNE_WALK_IGNORE leaves
// rules out by name; KESTRUNE_WALK_SHRINK=0 names each broken seed's break without looking for its
// shortest list of steps (a survey of many seeds). One seed walks again alone with
// KESTRUNE_WALK_SEED=<seed> KESTRUNE_WALK_SEEDS=1 (and the steps it broke at) and
// --gtest_filter=BooksWalk.EveryRuleOfTheBooksHoldsAfterEveryStep.
#include "doc_fixture.h"
#include "older_copy.h"

#include "core/calc.h"
#include "core/clockoffset.h"
#include "core/errors.h"
#include "core/longwrite.h"
#include "core/models.h"
#include "data/repo_posting.h"
#include "data/return_share.h"
#include "features/money/account_queries.h"
#include "features/items/item_form.h"
#include "features/money/money_queries.h"
#include "services/backup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

namespace {

// What one step does; its four numbers choose among what the books hold when it runs, so that a step
// still means something once the steps before it are dropped.
enum class Op {
    sale,
    purchase,
    creditNote,
    debitNote,
    challan,
    convert,
    editQty,
    editRate,
    editSerial,
    editParty,
    dropLine,
    cancel,
    remove,
    restore,
    purge,
    addStock,
    reduceStock,
    transfer,
    payIn,
    payOut,
    payEdit,
    payDelete,
    payRestore,
    chequeStatus,
    expense,
    expenseDelete,
    expenseRestore,
    account,
    accountDelete,
    accountMove,
    partyOpening,
    setting,
    returnAbove,   // a return edited to take back more than its bill holds
    billBelow,     // a bill edited below what its returns took back: less, the line gone, another item
    returnBack,    // a return binned, its bill cancelled, deleted or deleted for good, the return restored
    quietChallan,  // a challan saved while challans move no stock, then converted
    kit,           // a kit with a phone in it assembled
    payParty,      // a payment given to another party in its form
    itemPrice,     // the purchase price typed in the item form
    clock,         // the PC's clock set behind or ahead
    newItem,       // a new item, with or without opening stock and a purchase price
    purgeNewest,   // a move of its own between the newest document's save and its delete for good
    backup,        // a backup taken
    restoreBackup, // the latest backup restored: the books go back to it and the walk goes on from there
    window,        // the owner writes in the other window (a second connection to the same file)
    olderCopy,     // an earlier copy of the program writes through its own triggers
    returnInParts, // a bill brought back in parts made from the offer, each but the last cut by the owner
};

// How often each operation is drawn.
constexpr std::pair<Op, int> opWeights[] = {
    {Op::sale, 14},          {Op::purchase, 12},    {Op::creditNote, 4},    {Op::debitNote, 3},
    {Op::challan, 3},        {Op::convert, 3},      {Op::editQty, 4},       {Op::editRate, 4},
    {Op::editSerial, 4},     {Op::editParty, 4},    {Op::dropLine, 2},      {Op::cancel, 3},
    {Op::remove, 4},         {Op::restore, 4},      {Op::purge, 1},         {Op::addStock, 3},
    {Op::reduceStock, 2},    {Op::transfer, 2},     {Op::payIn, 6},         {Op::payOut, 4},
    {Op::payEdit, 3},        {Op::payDelete, 3},    {Op::payRestore, 3},    {Op::chequeStatus, 3},
    {Op::expense, 2},        {Op::expenseDelete, 1}, {Op::expenseRestore, 1}, {Op::account, 1},
    {Op::accountDelete, 2},  {Op::accountMove, 1},  {Op::partyOpening, 1},  {Op::setting, 1},
    {Op::returnAbove, 3},    {Op::billBelow, 3},    {Op::returnBack, 2},    {Op::quietChallan, 2},
    {Op::kit, 2},            {Op::payParty, 2},     {Op::itemPrice, 2},     {Op::clock, 3},
    {Op::newItem, 1},        {Op::purgeNewest, 3},  {Op::backup, 2},        {Op::restoreBackup, 2},
    {Op::window, 3},         {Op::olderCopy, 2},    {Op::returnInParts, 4},
};

struct Step {
    Op op = Op::sale;
    quint32 a = 0, b = 0, c = 0, d = 0;
};

std::vector<Step> stepsOf(quint32 seed, int count)
{
    std::mt19937 rng(seed);
    int total = 0;
    for (const auto& [op, w] : opWeights)
        total += w;
    std::vector<Step> out;
    for (int i = 0; i < count; ++i) {
        int pick = int(rng() % quint32(total));
        Op op = Op::sale;
        for (const auto& [o, w] : opWeights) {
            if (pick < w) {
                op = o;
                break;
            }
            pick -= w;
        }
        out.push_back(Step{op, quint32(rng()), quint32(rng()), quint32(rng()), quint32(rng())});
    }
    return out;
}

// A rule of the books that no longer holds: which rule, and the figures that show it.
struct Break {
    QString rule;
    QString detail;
};

constexpr double eps = 0.011;

bool near(double a, double b, double tolerance = eps)
{
    return std::abs(a - b) <= tolerance;
}

QString money2(double v)
{
    return QString::number(v, 'f', 2);
}

// The tables a write may touch.
constexpr const char* touchedTables[] = {"documents", "document_lines", "stock_moves", "serials", "batches", "loyalty_txns",
                                         "payments", "payment_allocations", "account_txns", "accounts", "cheques", "expenses",
                                         "parties", "items", "businesses", "audit_log", "party_totals", "item_stock"};

// Every row of the tables a write may touch, to show that a refused write left them as they were.
QList<Rows> tablesOf(Db& db)
{
    QList<Rows> out;
    for (const char* table : touchedTables)
        out << db.query(QStringLiteral("SELECT * FROM ") + QLatin1StringView(table) + QStringLiteral(" ORDER BY 1"));
    return out;
}

// The names of the tables whose rows differ, for the words of a refusal that changed them.
QString changedTables(const QList<Rows>& before, const QList<Rows>& after)
{
    QStringList out;
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            out << QString::fromLatin1(touchedTables[i]);
    return out.join(QStringLiteral(", "));
}

// What the walk itself wrote down of the books as it went: everything a restored backup takes back to
// the moment the backup was taken.
struct WalkRecord {
    // The cost each unit added by hand came in at, by item: the cost of one unit when it was added.
    QHash<QString, QList<double>> handCosts;
    QHash<QString, quint32> tags;
    qint64 tagged[5] = {};
    // Where each document and each move of its own (opening stock, an adjustment, an assembly) stands
    // in the order the walk wrote them: numbered as the walk first sees them after each write, never by
    // anything the database keeps (a rowid, the clock).
    QHash<QString, qint64> entryOf;
    qint64 entries = 0;
    // The phones that went into kits, by serial number: each a phone taken out.
    QHash<QString, int> kitUses;
    // The purchase price each item had after the last step; what this step may set it to: a purchase
    // saved again or restored (it may set the price when it is the item's latest) and a price typed
    // in the item form.
    QHash<QString, double> priceWas;
    QSet<QString> purchasesWritten;
    QHash<QString, double> priceTyped;
    QStringList newItems;  // the items the walk made, oldest first
    // What each document's amounts and lines came to when its lines were last checked, so that a step
    // checks only the documents it wrote.
    QHash<QString, QString> amountsChecked;
    // The documents an earlier copy of the program wrote: their lines are its own arithmetic, and a
    // restore from the bin brings them back as it wrote them.
    QSet<QString> olderDocs;
};

// What checkBooks reads that a backup must give back: every item's stock, average cost, purchase price
// and the average the next write weighs on from, every party's and account's balance, every document,
// payment and serial number.
QStringList figuresOf(Db& db, Repo& repo, const QString& bizId);

// The walk's shop: the test shop with two more customers and a supplier, a second godown and a UPI
// account, a pen that came in as opening stock without a price, and a kit of a phone and a soap; its
// serial numbers are drawn from a pool of four so that phones meet again. A second window (a
// connection of its own to the same file) writes when the walk switches to it; backups go into a
// folder beside the file.
struct Books : docfix::DocShop, WalkRecord {
    Books()
    {
        db::setClockOffset(0);
        // A walk commits thousands of times; waiting for the disk at each proves nothing here.
        db->exec(QStringLiteral("PRAGMA synchronous = OFF"));
        db2->exec(QStringLiteral("PRAGMA synchronous = OFF"));
        QDir().mkpath(backups);
        for (const char* name : {"Chetan", "Deepa"})
            customers << repo.saveParty(Party{.businessId = bizId, .name = QString::fromLatin1(name)});
        suppliers << repo.saveParty(
            Party{.businessId = bizId, .name = QStringLiteral("Mehta Distributors"), .type = QStringLiteral("supplier")});
        godown2 = repo.saveGodown(Godown{.businessId = bizId, .name = QStringLiteral("Back room")});
        money.saveAccount(Account{.businessId = bizId, .name = QStringLiteral("GPay"), .kind = QStringLiteral("upi")});
        penId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Pen"), .salePrice = 60},
                              OpeningStock{.openingStock = 10, .openingDate = QDate(2024, 4, 1)});
        kitId = repo.saveItem(Item{.businessId = bizId,
                                   .name = QStringLiteral("Phone kit"),
                                   .salePrice = 10500,
                                   .components = QStringLiteral(R"([{"item_id":"%1","qty":1},{"item_id":"%2","qty":1}])")
                                                     .arg(phoneId, soapId)});
        tagNew(0);
        noteEntries();
        for (const Item& item : repo.items(bizId))
            priceWas.insert(item.id, item.purchasePrice);
    }
    ~Books() { db::setClockOffset(0); }
    Books(const Books&) = delete;
    Books& operator=(const Books&) = delete;

    QStringList customers{customerId};
    QStringList suppliers{supplierId};
    QString godown2;
    money::MoneyQueries money{repo, bizId};
    money::AccountQueries accountQueries{repo, bizId};
    // The second window.
    std::unique_ptr<Db> db2 = Db::open(db->fileName());
    Repo repo2{*db2};
    money::MoneyQueries secondMoney{repo2, bizId};
    money::AccountQueries secondAccounts{repo2, bizId};
    bool inSecond = false;  // the second window writes
    QString penId;  // "Pen": opening stock 10, no purchase price
    QString kitId;  // "Phone kit": one phone and one soap
    QSet<QString> newThisStep;  // the ids first seen since the step began
    qint64 clockOffset = 0;     // seconds the PC's clock is off
    // The latest backup: its file, what the walk had written down then, and the books' figures.
    struct Saved {
        QString path;
        WalkRecord record;
        QStringList figures;
        qint64 entries = 0;
    };
    QString backups = dir.file(QStringLiteral("backups"));
    std::optional<Saved> saved;
    int backupsTaken = 0;
    // A rule a step broke while it ran (a restore that did not give the books back).
    std::optional<Break> stepBreak;
    // An earlier copy of the program wrote this step: its documents' lines are its own arithmetic.
    bool olderWrote = false;

    // The repository and money queries of the window that writes now.
    [[nodiscard]] Repo& writer() { return inSecond ? repo2 : repo; }
    [[nodiscard]] money::MoneyQueries& moneyWriter() { return inSecond ? secondMoney : money; }
    [[nodiscard]] money::AccountQueries& accountWriter() { return inSecond ? secondAccounts : accountQueries; }

    static QString serialOf(quint32 r) { return QStringLiteral("IMEI-%1").arg(1 + r % 4); }
    static QDate dayOf(quint32 r) { return QDate(2024, 4, 1).addDays(int(r % 120)); }

    [[nodiscard]] QString nameOf(const std::optional<QString>& partyId) const
    {
        if (!partyId)
            return QStringLiteral("walk-in");
        return db->scalar(QStringLiteral("SELECT name FROM parties WHERE id = ?"), {*partyId}).toString();
    }
    [[nodiscard]] QString numberOf(const QString& docId) const
    {
        const auto row = db->one(QStringLiteral("SELECT type, number FROM documents WHERE id = ?"), {docId});
        return row ? row->value(u"number").toString() : docId;
    }
    // Gives every row made since the last call a tag drawn from the step that made it. Steps choose
    // rows by tag, so a step still picks the same bill when unrelated steps before it are dropped.
    void tagNew(quint32 salt)
    {
        int table = 0;
        for (const char* name : {"documents", "payments", "cheques", "expenses", "accounts"}) {
            qint64& last = tagged[table];
            quint32 k = 0;
            for (const Row& r : db->query(QStringLiteral("SELECT rowid AS rid, id FROM ") + QLatin1StringView(name)
                                              + QStringLiteral(" WHERE rowid > ? ORDER BY rowid"),
                                          {last})) {
                quint32 h = salt * 2654435761u ^ quint32(table + 1) * 40503u ^ (k++ + 1) * 2246822519u;
                h ^= h >> 15;
                h *= 2246822507u;
                h ^= h >> 13;
                tags.insert(r.value(u"id").toString(), h);
                last = r.value(u"rid").toLongLong();
            }
            ++table;
        }
    }
    void beginStep()
    {
        newThisStep.clear();
        stepBreak.reset();
        olderWrote = false;
    }
    // Numbers the documents and moves of their own written since the last call, in the order written:
    // called after every write, one write makes either documents or moves of its own.
    void noteEntries()
    {
        for (const char* sql : {"SELECT id FROM documents ORDER BY rowid",
                                "SELECT id FROM stock_moves WHERE doc_id IS NULL ORDER BY rowid"})
            for (const Row& r : db->query(QString::fromLatin1(sql))) {
                const QString id = r.value(u"id").toString();
                if (!entryOf.contains(id)) {
                    entryOf.insert(id, ++entries);
                    newThisStep.insert(id);
                }
            }
    }
    // The id whose tag lies nearest r; none for no ids.
    [[nodiscard]] std::optional<QString> pickId(const QStringList& ids, quint32 r) const
    {
        std::optional<QString> best;
        quint32 bestKey = 0;
        for (const QString& id : ids) {
            const quint32 key = tags.value(id) ^ r;
            if (!best || key < bestKey) {
                best = id;
                bestKey = key;
            }
        }
        return best;
    }
    // One of the rows the query lists (by their id column), chosen by r; none when it lists none.
    [[nodiscard]] std::optional<QString> pick(const QString& sql, quint32 r, const QVariantList& args = {}) const
    {
        QStringList ids;
        for (const Row& row : db->query(sql, args))
            ids << row.value(u"id").toString();
        return pickId(ids, r);
    }
    // A live document of one of the types (SQL list), open or converted unless cancelled ones are asked for.
    [[nodiscard]] std::optional<QString> pickDoc(const QString& types, quint32 r, bool cancelledToo = false) const
    {
        return pick(QStringLiteral("SELECT id FROM documents WHERE business_id = ? AND deleted_at IS NULL AND type IN (")
                        + types + QStringLiteral(")") + (cancelledToo ? QString() : QStringLiteral(" AND status != 'cancelled'"))
                        + QStringLiteral(" ORDER BY rowid"),
                    r, {bizId});
    }

    void setParty(Doc& d, const std::optional<QString>& partyId) const
    {
        d.partyId = partyId;
        d.partyName = std::nullopt;
        d.partyPhone = std::nullopt;
        if (partyId) {
            const auto party = db->one(QStringLiteral("SELECT name, phone FROM parties WHERE id = ?"), {*partyId});
            d.partyName = party->value(u"name").toString();
            if (const QVariant phone = party->value(u"phone"); !models::isNull(phone))
                d.partyPhone = phone.toString();
        }
    }

    // One line of soap, oil (by batch), a phone (by serial number), pens or an item the walk made, at a
    // buying or selling rate.
    [[nodiscard]] DocLine lineOf(quint32 r, bool buying) const
    {
        const quint32 q = r >> 4;
        if (!newItems.isEmpty() && (r >> 28) % 4 == 0)
            return line(newItems[int(q % quint32(newItems.size()))], 1 + q / 8 % 5, buying ? 5 + q / 64 % 30 : 45);
        switch (r % 4) {
        case 0:
            return line(soapId, 1 + q % 5, buying ? 25 + q % 20 : 40 + q % 10);
        case 3:
            return line(penId, 1 + q % 6, buying ? 40 + q % 20 : 60);
        case 1: {
            DocLine l = line(oilId, 1 + q % 4, buying ? 100 + q % 40 : 150);
            l.batchNo = QStringLiteral("B%1").arg(1 + q % 2);
            l.expiry = q % 2 ? QStringLiteral("2025-09-30") : QStringLiteral("2025-06-30");
            return l;
        }
        default: {
            DocLine l = line(phoneId, 1, buying ? 8000 + (q % 5) * 100 : 10000);
            l.serials = serialOf(q);
            return l;
        }
        }
    }
};

QString describeLines(const Doc& d)
{
    QStringList parts;
    for (const DocLine& l : d.lines) {
        QString text = l.name + QStringLiteral(" ×") + QString::number(l.qty) + QStringLiteral(" @") + money2(l.rate);
        if (l.serials && !l.serials->isEmpty())
            text += QStringLiteral(" [") + *l.serials + u']';
        if (l.batchNo)
            text += QStringLiteral(" batch ") + *l.batchNo;
        if (l.discountAmt > 0)
            text += QStringLiteral(" less ") + money2(l.discountAmt);
        else if (l.discountPct > 0)
            text += QStringLiteral(" less %1 %").arg(l.discountPct);
        parts << text;
    }
    for (const Charge& c : d.charges)
        parts << c.name + u' ' + money2(c.amount);
    if (d.billDiscountPct > 0)
        parts << QStringLiteral("%1 % off").arg(d.billDiscountPct);
    else if (d.billDiscount > 0)
        parts << money2(d.billDiscount) + QStringLiteral(" off");
    return parts.join(QStringLiteral(", "));
}

QString describeDoc(Books& s, const Doc& d)
{
    return d.type.shortLabel() + u' ' + d.number + QStringLiteral(" (") + s.nameOf(d.partyId) + QStringLiteral(", ")
           + calc::ymd(d.date.date()) + QStringLiteral("): ") + describeLines(d);
}

// A refusal that left rows changed, thrown out of a step of several writes.
struct RefusalChanged {
    QString why;
};

// A write the repository refused: its words, whether it was a refusal of input the owner can correct,
// and the documents it named as standing in the way.
struct Refusal {
    QString why;
    bool validation = false;
    bool conflict = false;
    QStringList named{};
};

// One write of a step that makes several: its refusal (the step stops there), none when it went
// through. A refusal must leave every row as it was.
std::optional<Refusal> refusedWith(Books& s, const std::function<void()>& write)
{
    const QList<Rows> before = tablesOf(*s.db);
    Refusal r;
    try {
        write();
        return std::nullopt;
    } catch (const DbError&) {
        throw;
    } catch (const DocConflictError& e) {
        r = Refusal{e.message(), true, true, e.otherDocIds()};
    } catch (const ValidationError& e) {
        r = Refusal{e.message(), true};
    } catch (const std::exception& e) {
        r = Refusal{QString::fromUtf8(e.what())};
    }
    if (r.why.trimmed().isEmpty())
        throw RefusalChanged{r.why};
    if (const QList<Rows> after = tablesOf(*s.db); after != before)
        throw RefusalChanged{r.why + QStringLiteral(" (changed: ") + changedTables(before, after) + u')'};
    return r;
}

// A refusal in words, as a step tells it.
std::optional<QString> refusalOf(Books& s, const std::function<void()>& write)
{
    if (const auto r = refusedWith(s, write))
        return r->why;
    return std::nullopt;
}

QStringList figuresOf(Db& db, Repo& repo, const QString& bizId)
{
    QStringList out;
    const auto number = [](double v) { return QString::number(v, 'f', 4); };
    for (const Item& item : repo.items(bizId)) {
        const std::optional<double> next = repo.replayAvgCost(item.id);
        out << QStringLiteral("item %1: stock %2, average %3, purchase price %4, weighs on from %5")
                   .arg(item.name, number(item.stock), number(item.avgCost), number(item.purchasePrice),
                        next ? number(*next) : QStringLiteral("none"));
    }
    for (const Party& p : repo.parties(bizId))
        out << QStringLiteral("party %1: balance %2, points %3").arg(p.name, number(p.balance), number(p.loyaltyPoints));
    for (const Account& a : repo.accounts(bizId))
        out << QStringLiteral("account %1: %2").arg(a.name, number(a.balance));
    for (const Row& r : db.query(QStringLiteral("SELECT type, number, status, total, paid, deleted_at IS NOT NULL AS binned "
                                                "FROM documents WHERE business_id = ? ORDER BY type, number"),
                                 {bizId}))
        out << QStringLiteral("%1 %2: %3%4, total %5, paid %6")
                   .arg(r.value(u"type").toString(), r.value(u"number").toString(), r.value(u"status").toString(),
                        r.value(u"binned").toBool() ? QStringLiteral(" in the bin") : QString(),
                        number(models::d(r.value(u"total"))), number(models::d(r.value(u"paid"))));
    for (const Row& r : db.query(QStringLiteral("SELECT number, amount, deleted_at IS NOT NULL AS binned FROM payments "
                                                "WHERE business_id = ? ORDER BY number"),
                                 {bizId}))
        out << QStringLiteral("payment %1: %2%3")
                   .arg(r.value(u"number").toString(), number(models::d(r.value(u"amount"))),
                        r.value(u"binned").toBool() ? QStringLiteral(" in the bin") : QString());
    for (const Row& r : db.query(QStringLiteral("SELECT serial, status, deleted_at IS NOT NULL AS gone FROM serials "
                                                "ORDER BY serial, status, deleted_at")))
        out << QStringLiteral("serial %1: %2%3")
                   .arg(r.value(u"serial").toString(), r.value(u"status").toString(),
                        r.value(u"gone").toBool() ? QStringLiteral(" deleted") : QString());
    return out;
}

// What a live bill holds of one item and batch, as its live lines say.
double heldOn(Books& s, const QString& billId, const QString& itemId, const std::optional<QString>& batchNo)
{
    return s.db->sum(QStringLiteral("SELECT SUM(l.qty + l.free_qty) FROM document_lines l WHERE l.document_id = ? "
                                    "AND l.item_id = ? AND COALESCE(l.batch_no, '') = ? AND l.deleted_at IS NULL"),
                     {billId, itemId, batchNo.value_or(QString())});
}

// What the live, uncancelled returns of a bill took back of one item and batch.
double returnedOf(Books& s, const QString& billId, const QString& itemId, const std::optional<QString>& batchNo)
{
    return s.db->sum(QStringLiteral("SELECT SUM(l.qty + l.free_qty) FROM document_lines l JOIN documents r "
                                    "ON r.id = l.document_id WHERE r.ref_doc_id = ? AND r.type IN ('sale_return', "
                                    "'purchase_return') AND r.deleted_at IS NULL AND r.status != 'cancelled' "
                                    "AND l.item_id = ? AND COALESCE(l.batch_no, '') = ? AND l.deleted_at IS NULL"),
                     {billId, itemId, batchNo.value_or(QString())});
}

// The serial numbers of the item now in stock.
QSet<QString> phonesInStock(Books& s)
{
    QSet<QString> out;
    for (const Row& r : s.db->query(QStringLiteral("SELECT serial FROM serials WHERE item_id = ? AND status = 'in_stock' "
                                                   "AND deleted_at IS NULL"),
                                    {s.phoneId}))
        out.insert(r.value(u"serial").toString());
    return out;
}

// A new sale, purchase or delivery challan of one or two lines; a sale may be paid at the counter, a
// purchase may come free (every line at ₹0).
QString newBill(Books& s, Op op, quint32 a, quint32 b, quint32 c, quint32 d)
{
    Repo& repo = s.writer();
    const bool buying = op == Op::purchase;
    const DocType type = buying ? DocType::purchase : op == Op::sale ? DocType::sale : DocType::challan;
    std::optional<QString> party;
    if (buying)
        party = s.suppliers[int(a % 2)];
    else if (a % 4 != 0 || type == DocType::challan)
        party = s.customers[int(a % 3)];
    Doc doc = s.doc(type, party, {s.lineOf(b, buying)}, Books::dayOf(c));
    if (d % 3 == 0)
        doc.lines << s.lineOf(d >> 2, buying);
    QString free;
    if (buying && (d >> 16) % 5 == 0) {
        for (DocLine& l : doc.lines)
            l.rate = 0;
        free = QStringLiteral(" (free goods)");
    }
    QList<PaySplit> payNow;
    QString paid;
    if (type == DocType::sale && d % 2 == 0) {
        Doc probe = doc;
        probe.recalc(repo.business(s.bizId)->roundOff());
        const double amount = (d >> 8) % 3 == 0 ? calc::round2(probe.total / 2) : probe.total;
        const QString mode = (d >> 12) % 2 ? QStringLiteral("upi") : QStringLiteral("cash");
        payNow << PaySplit{.mode = mode, .amount = amount};
        paid = QStringLiteral("; paid ") + money2(amount) + u' ' + mode;
    }
    repo.saveDoc(doc, payNow);
    return QStringLiteral("new ") + describeDoc(s, doc) + free + paid;
}

// Stock added or taken by hand (oil by one of its batches); the owner may type the cost of what he
// adds, ₹0 being a cost not known.
QString byHand(Books& s, bool add, quint32 a, quint32 b, quint32 c, quint32 d)
{
    Repo& repo = s.writer();
    QString itemId = a % 4 == 0 ? s.oilId : a % 4 == 1 ? s.soapId : a % 4 == 2 ? s.riceId : s.penId;
    if (!s.newItems.isEmpty() && (a >> 8) % 3 == 0)
        itemId = s.newItems[int((a >> 10) % quint32(s.newItems.size()))];
    const double qty = 1 + b % 5;
    const QDate day = Books::dayOf(c);
    const Item before = *repo.item(itemId);
    std::optional<QString> batch;
    if (itemId == s.oilId && add) {
        const QList<Batch> batches = repo.batches(itemId);
        if (batches.isEmpty())
            return QStringLiteral("(no batch of oil to add to)");
        batch = batches[int(d % quint32(batches.size()))].id;
    }
    std::optional<double> typed;
    if (add && (d >> 4) % 3 == 1)
        typed = 0;
    else if (add && (d >> 4) % 3 == 2)
        typed = double(20 + (d >> 6) % 50);
    repo.adjustStock(s.bizId, itemId, batch, day, std::nullopt, add ? qty : -qty, QStringLiteral("Counted"), typed);
    const double cost = typed.value_or(Repo::unitCost(before));
    if (add && cost > 0)
        s.handCosts[itemId] << cost;
    const QString what = QStringLiteral("%1 %2 %3 by hand").arg(add ? QStringLiteral("add") : QStringLiteral("reduce"))
                             .arg(qty)
                             .arg(before.name);
    return what + (add ? QString(QStringLiteral(" at ") + money2(cost) + (typed ? QStringLiteral(" typed") : QString())) : QString())
           + QStringLiteral(" (") + calc::ymd(day) + u')';
}

QSet<QString> phonesInStock(Books& s);

// One phone kit assembled: a phone and a soap taken out, the kit brought in.
QString assembleKit(Books& s, const QDate& day)
{
    const QSet<QString> before = phonesInStock(s);
    s.writer().assemble(s.bizId, s.kitId, day, 1);
    QStringList used;
    for (const QString& serial : before - phonesInStock(s)) {
        ++s.kitUses[serial];
        used << serial;
    }
    return QStringLiteral("assemble 1 Phone kit (%1) with phone %2")
        .arg(calc::ymd(day), used.isEmpty() ? QStringLiteral("none") : used.join(QStringLiteral(", ")));
}

// A new item: a purchase price of ₹0 (none known) or more, and opening stock or none.
QString newItem(Books& s, quint32 r)
{
    const double price = r % 3 == 0 ? 0 : double(5 + (r >> 2) % 20);
    const double opening = (r >> 8) % 4 == 0 ? 0 : double(1 + (r >> 10) % 10);
    const QString name = QStringLiteral("Tea %1").arg(s.newItems.size() + 1);
    const QString id = s.writer().saveItem(Item{.businessId = s.bizId, .name = name, .salePrice = 45, .purchasePrice = price},
                                           OpeningStock{.openingStock = opening, .openingDate = Books::dayOf(r >> 12)});
    s.newItems << id;
    s.priceWas.insert(id, price);
    if (opening > 0 && price > 0)
        s.handCosts[id] << price;
    return QStringLiteral("new item %1, purchase price %2, opening stock %3").arg(name, money2(price)).arg(opening);
}

// A document written, a move of its own after it, then the newest document deleted for good ("Delete
// forever" or "Empty bin"), and sometimes a bill after that: a place the delete gave away must not go
// to the next document. Each write is numbered as it is made.
QString purgeNewest(Books& s, const Step& st)
{
    Repo& repo = s.writer();
    QStringList said;
    const auto refused = [&](const QString& why) -> QString {
        return said.join(QStringLiteral("; ")) + QStringLiteral(": refused: ") + why;
    };
    if (st.b % 2) {
        Doc quote = s.doc(DocType::quotation, s.customers[int(st.b / 2 % 3)], {s.lineOf(st.b >> 3, false)},
                          Books::dayOf(st.c >> 8));
        said << QStringLiteral("new quotation");
        if (const auto why = refusalOf(s, [&] { repo.saveDoc(quote); }))
            return refused(*why);
        s.noteEntries();
        said.last() = QStringLiteral("new ") + describeDoc(s, quote);
    }
    QString own;
    const auto why = refusalOf(s, [&] {
        switch (st.c % 4) {
        case 0:
            own = byHand(s, true, st.a, st.b >> 4, st.c >> 4, st.d);
            break;
        case 1:
            own = byHand(s, false, st.a, st.b >> 4, st.c >> 4, st.d);
            break;
        case 2:
            own = assembleKit(s, Books::dayOf(st.c >> 4));
            break;
        default:
            own = newItem(s, st.a);
            break;
        }
    });
    if (why) {
        said << (st.c % 4 == 2 ? QStringLiteral("assemble 1 Phone kit") : QStringLiteral("a move of its own"));
        return refused(*why);
    }
    said << own;
    s.noteEntries();
    // The newest document, as the walk wrote them.
    std::optional<QString> newest;
    for (const Row& r : s.db->query(QStringLiteral("SELECT id FROM documents WHERE business_id = ?"), {s.bizId})) {
        const QString id = r.value(u"id").toString();
        if (!newest || s.entryOf.value(id) > s.entryOf.value(*newest))
            newest = id;
    }
    if (!newest)
        return said.join(QStringLiteral("; "));
    const bool binned = !models::isNull(s.db->scalar(QStringLiteral("SELECT deleted_at FROM documents WHERE id = ?"), {*newest}));
    const bool emptyBin = st.d % 2;
    said << (emptyBin ? QStringLiteral("delete and empty the bin: ") : QStringLiteral("delete forever: "))
                + describeDoc(s, *repo.doc(*newest));
    if (!binned)
        if (const auto no = refusalOf(s, [&] { repo.deleteDoc(*newest); }))
            return refused(*no);
    if (const auto no = refusalOf(s, [&] {
            if (emptyBin)
                repo.purgeBin(s.bizId);
            else
                repo.deleteFromBin(QStringLiteral("documents"), *newest);
        }))
        return refused(*no);
    s.noteEntries();
    if ((st.d >> 1) % 2) {
        QString bill;
        const Op op = (st.d >> 2) % 2 ? Op::purchase : Op::sale;
        said << (op == Op::purchase ? QStringLiteral("new purchase") : QStringLiteral("new sale"));
        if (const auto no = refusalOf(s, [&] { bill = newBill(s, op, st.a >> 3, st.b >> 5, st.c >> 6, st.d >> 3); }))
            return refused(*no);
        said.last() = bill;
        s.noteEntries();
    }
    return said.join(QStringLiteral("; "));
}

// A backup taken through the backup service, as the backups screen takes it, with what the walk wrote
// down and the books' figures at that moment; only the latest is kept.
QString takeBackup(Books& s)
{
    const QString path = backup::backupNow(s.writer().db(), s.backups,
                                           QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(++s.backupsTaken));
    if (s.saved)
        QFile::remove(s.saved->path);
    s.saved = Books::Saved{path, s, figuresOf(*s.db, s.repo, s.bizId), s.entries};
    return QStringLiteral("backup taken after entry %1").arg(s.entries);
}

// The latest backup restored as the backups screen restores it (on a connection of its own that the
// windows' saves wait for): the books must be what they were when it was taken, and the walk's own
// record goes back with them.
std::optional<QString> restoreLatest(Books& s)
{
    if (!s.saved)
        return std::nullopt;
    const QString said = QStringLiteral("restore the backup taken after entry %1").arg(s.saved->entries);
    try {
        const db::LongWrite longWrite;
        const std::unique_ptr<Db> own = Db::open(s.db->fileName());
        const backup::RestoreResult result = backup::restoreBackup(*own, s.saved->path, s.backups);
        QFile::remove(result.safetyCopy);
    } catch (const std::exception& e) {
        s.stepBreak = Break{QStringLiteral("a backup the app took restores"), QString::fromUtf8(e.what())};
        return said;
    }
    static_cast<WalkRecord&>(s) = s.saved->record;
    const QStringList now = figuresOf(*s.db, s.repo, s.bizId);
    if (now != s.saved->figures) {
        QStringList differ;
        for (qsizetype i = 0; i < std::max(now.size(), s.saved->figures.size()) && differ.size() < 6; ++i) {
            const QString was = s.saved->figures.value(i), is = now.value(i);
            if (was != is)
                differ << was + QStringLiteral(" → ") + is;
        }
        s.stepBreak = Break{QStringLiteral("a restored backup gives back the books it was taken of"),
                            differ.join(QStringLiteral("; "))};
    }
    return said;
}

// The amounts of the lines of a document (its charges aside), by figure: taxable value, CGST, SGST, IGST
// and cess.
std::array<double, 5> lineFigures(const QList<DocLine>& lines)
{
    std::array<double, 5> out{};
    for (const DocLine& l : lines) {
        out[0] += l.taxable;
        out[1] += l.cgst;
        out[2] += l.sgst;
        out[3] += l.igst;
        out[4] += l.cess;
    }
    return out;
}

// The live, uncancelled returns of a bill, in the order they were made.
QList<Doc> liveReturnsOf(Books& s, const QString& billId)
{
    QList<Doc> out;
    for (const Row& row : s.db->query(QStringLiteral("SELECT id FROM documents WHERE ref_doc_id = ? AND deleted_at IS NULL "
                                                     "AND status != 'cancelled' AND type IN ('sale_return', 'purchase_return') "
                                                     "ORDER BY rowid"),
                                      {billId}))
        out << *s.repo.doc(row.value(u"id").toString());
    return out;
}

// The name a charge or a line without an item is counted by against its bill: trimmed, in any case.
QString countedName(const QString& name)
{
    return name.trimmed().toLower();
}

// Charges and lines without an item counted by name: each charge's value, each line's value (its
// quantity × rate less its own discount, before the bill's) and units. A bill's adds, its returns' take away; a return's line at a rate none of the
// bill's lines of that name charged is a rate difference, and gives back value, not units.
struct Extras {
    QHash<QString, double> charge, lineValue, lineUnits;
    QHash<QString, QSet<qint64>> rates;

    void addLine(const QString& name, double value, double units, double sign, double rate)
    {
        const QString n = countedName(name);
        const qint64 paise = qRound64(rate * 100);
        lineValue[n] += sign * value;
        if (sign > 0)
            rates[n].insert(paise);
        if (sign > 0 || rates.value(n).contains(paise))
            lineUnits[n] += sign * units;
    }
    // The charges column of a documents row.
    void addCharges(const QVariant& column)
    {
        for (const Charge& c : Charge::listFrom(column))
            charge[countedName(c.name)] += c.amount;
    }
    void add(const Doc& d, double sign)
    {
        for (const Charge& c : d.charges)
            charge[countedName(c.name)] += sign * c.amount;
        for (const DocLine& l : d.lines)
            if (!l.itemId)
                addLine(l.name, calc::round2(l.qty * l.rate - l.discount), l.qty, sign, l.rate);
    }
    // What a bill has left beside its live returns.
    [[nodiscard]] static Extras left(const Doc& bill, const QList<Doc>& returns)
    {
        Extras out;
        out.add(bill, 1);
        for (const Doc& r : returns)
            out.add(r, -1);
        return out;
    }
};

// A bill's line as its returns count it: by item and batch, or, without an item, by name.
QString lineKey(const DocLine& l)
{
    if (l.itemId)
        return *l.itemId + u'|' + l.batchNo.value_or(QString());
    return QStringLiteral("#") + countedName(l.name);
}

// Whether an edit of a bill (`was` → `is`, line `removed` taken off, or none) changes what a part took
// of it: a line of one of the part's keys whose taxable value or tax moves by more than `tolerance`
// or that goes, or a charge of one of its names whose amounts or rates change or that goes. Keys and
// names the bill carries more than once are left out when `twiceToo` is false: a part's share of them
// cannot be told apart.
bool movesTaken(Doc was, Doc is, qsizetype removed, const QSet<QString>& lines, const QSet<QString>& charges,
                double tolerance, bool twiceToo, bool roundOff, bool gst)
{
    was.recalc(roundOff, gst);
    is.recalc(roundOff, gst);
    QHash<QString, int> onBill;
    for (const DocLine& l : was.lines)
        ++onBill[lineKey(l)];
    const auto taxOf = [](const DocLine& x) { return x.cgst + x.sgst + x.igst + x.cess; };
    for (qsizetype i = 0; i < was.lines.size(); ++i) {
        const DocLine& l = was.lines[i];
        const QString key = lineKey(l);
        if (!lines.contains(key) || (!twiceToo && onBill.value(key) > 1))
            continue;
        const qsizetype j = removed >= 0 && i > removed ? i - 1 : i;
        if (i == removed || j >= is.lines.size() || !near(l.taxable, is.lines[j].taxable, tolerance)
            || !near(taxOf(l), taxOf(is.lines[j]), tolerance))
            return true;
    }
    // Charges by name: each name's amounts and rates, in order.
    const auto chargesOf = [](const Doc& d) {
        QHash<QString, QList<std::pair<double, double>>> out;
        for (const Charge& c : d.charges)
            out[countedName(c.name)] << std::pair{c.amount, c.taxRate};
        return out;
    };
    const auto before = chargesOf(was), after = chargesOf(is);
    for (const QString& name : charges)
        if (before.contains(name) && (twiceToo || before.value(name).size() == 1) && before.value(name) != after.value(name))
            return true;
    return false;
}

// What a bill edit is expected to meet.
enum class Expect { saved, refused, either };

// A bill edit saved beside its live returns and held to what was expected of it: one that changes what
// a live return took is refused naming it, one that leaves it all worth the same saves. `refused` says
// how it went.
std::optional<Break> judgeEdit(Books& s, Doc& fix, Expect expect, const QList<Doc>& live, const QString& what,
                               std::optional<Refusal>& refused)
{
    QStringList numbers;
    for (const Doc& r : live)
        numbers << r.number;
    refused = refusedWith(s, [&] { s.writer().saveDoc(fix); });
    if (!refused) {
        if (expect == Expect::refused)
            return Break{QStringLiteral("a bill edit that changes what a live return took is refused naming it"),
                         what + QStringLiteral(" saved beside ") + numbers.join(QStringLiteral(", "))};
        return std::nullopt;
    }
    if (expect == Expect::saved)
        return Break{QStringLiteral("a bill edit that leaves what its live returns took saves"),
                     what + QStringLiteral(" refused beside ") + numbers.join(QStringLiteral(", ")) + QStringLiteral(": ")
                         + refused->why};
    if (expect == Expect::refused) {
        bool named = false;
        for (const Doc& r : live)
            named = named || refused->named.contains(r.id);
        if (!refused->conflict || !named)
            return Break{QStringLiteral("a bill edit that changes what a live return took is refused naming it"),
                         what + QStringLiteral(" refused without naming one of ") + numbers.join(QStringLiteral(", "))
                             + QStringLiteral(": ") + refused->why};
    }
    return std::nullopt;
}

// A return brought back from the bin: when its bill was changed under it in what it took, the restore
// is refused. `refused` says how it went; a restore of a part whose bill is unchanged may still be
// refused (a later part may have taken what it would give back).
std::optional<Break> judgeRestore(Books& s, const QString& partId, bool changedUnderIt, std::optional<Refusal>& refused)
{
    const QString name = s.numberOf(partId);
    refused = refusedWith(s, [&] { s.writer().restoreFromBin(QStringLiteral("documents"), partId); });
    if (!refused)
        s.noteEntries();
    if (!refused && changedUnderIt)
        return Break{QStringLiteral("a return restored after its bill changed what it took is refused"),
                     name + QStringLiteral(" restored though its bill now charges what it took at another worth")};
    return std::nullopt;
}

// The money a stored document holds, figure by figure, its lines in order and its charges by amount and
// rate: what a save that changes none of its figures' inputs leaves as it was.
QStringList storedFiguresOf(Db& db, const QString& docId)
{
    static const QStringList docColumns{QStringLiteral("subtotal"), QStringLiteral("item_discount"),
                                        QStringLiteral("bill_discount"), QStringLiteral("taxable"), QStringLiteral("cgst"),
                                        QStringLiteral("sgst"), QStringLiteral("igst"), QStringLiteral("cess"),
                                        QStringLiteral("tax_total"), QStringLiteral("charges_total"),
                                        QStringLiteral("round_off"), QStringLiteral("total"), QStringLiteral("paid")};
    static const QStringList lineColumns{QStringLiteral("gross"), QStringLiteral("discount"), QStringLiteral("taxable"),
                                         QStringLiteral("cgst"), QStringLiteral("sgst"), QStringLiteral("igst"),
                                         QStringLiteral("cess"), QStringLiteral("total")};
    QStringList out;
    if (const auto row = db.one(QStringLiteral("SELECT * FROM documents WHERE id = ?"), {docId})) {
        for (const QString& c : docColumns)
            out << c + u' ' + money2(models::d(row->value(c)));
        for (const Charge& c : Charge::listFrom(row->value(u"charges")))
            out << QStringLiteral("charge %1 %2 at %3 %").arg(c.name, money2(c.amount)).arg(c.taxRate);
    }
    int k = 0;
    for (const Row& l : db.query(QStringLiteral("SELECT * FROM document_lines WHERE document_id = ? AND deleted_at IS NULL "
                                                "ORDER BY sort"),
                                 {docId})) {
        ++k;
        for (const QString& c : lineColumns)
            out << QStringLiteral("line %1 (%2) %3 %4").arg(k).arg(l.value(u"name").toString(), c, money2(models::d(l.value(c))));
    }
    return out;
}

// A stored document saved again with nothing but a note added: it saves, and keeps every stored figure.
// `afterSave` runs between the save and the second reading (a fault put in by a test).
std::optional<Break> resaveWithNote(Books& s, const QString& docId, const std::function<void()>& afterSave = {})
{
    const QString rule = QStringLiteral("a save that changes only a note keeps every stored figure");
    Doc d = *s.writer().doc(docId);
    const QString name = d.type.shortLabel() + u' ' + d.number;
    const QStringList before = storedFiguresOf(*s.db, docId);
    d.notes = QString(d.notes.value_or(QString()) + QStringLiteral(" Checked.")).trimmed();
    if (d.type == DocType::purchase)
        s.purchasesWritten.insert(docId);
    if (const auto why = refusalOf(s, [&] { s.writer().saveDoc(d); }))
        return Break{rule, name + QStringLiteral(": a note added was refused: ") + *why};
    s.noteEntries();
    if (afterSave)
        afterSave();
    const QStringList after = storedFiguresOf(*s.db, docId);
    QStringList moved;
    for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i)
        if (before.value(i) != after.value(i))
            moved << before.value(i) + QStringLiteral(" → ") + after.value(i).section(u' ', -1);
    if (moved.isEmpty())
        return std::nullopt;
    return Break{rule, name + QStringLiteral(": a note added moved ") + moved.join(QStringLiteral("; "))};
}

// Thrown to roll back a write that was only tried.
struct RolledBack {};

// The return a bill offers of what it has left (deriveDoc), saved as it stands in a write that is then
// rolled back: what a screen offers is what the returns rule accepts. None when it saves or nothing is
// left. `fault` changes the offer before it is saved (a test's).
std::optional<Break> offerSaves(Books& s, const QString& billId, const std::function<void(Doc&)>& fault = {})
{
    std::optional<Doc> offer;
    try {
        offer = s.repo.deriveDoc(billId, QStringLiteral("return"));
    } catch (const ValidationError&) {
        return std::nullopt;
    }
    if (fault)
        fault(*offer);
    const QString shown = describeLines(*offer);
    const auto refused = refusedWith(s, [&] {
        try {
            s.db->tx([&] {
                s.repo.saveDoc(*offer);
                throw RolledBack{};
            });
        } catch (const RolledBack&) {
        }
    });
    if (!refused)
        return std::nullopt;
    return Break{QStringLiteral("what a return offers saves as it stands"),
                 s.numberOf(billId) + QStringLiteral(": the offer ") + shown + QStringLiteral(" is refused: ") + refused->why};
}

// A sale or purchase with no live return yet (or ten pens at ₹1 and 5 % sold or bought for the purpose)
// brought back in one to three parts, each made from the offer as it then stands and, but for the last,
// cut by the owner: quantities lowered and lines taken off; a line without an item cut to some of its
// units, left for later or given back lower; a charge left for later, lowered, split or given back at
// another GST rate. Before the first part the bill may get GST on its goods, prices with tax included,
// cess, a supply to another state, one or two packing lines without an item (two of one name at other
// amounts or rates, sometimes under a percent off the bill), labour by the hour, a delivery charge at
// 0, 5 or 18 %, an old battery taken in exchange (a charge below zero), goods at ₹0 under a rupee
// discount, and a rupee or percent discount on a line or the bill. The owner may type a figure of their own on a part: a lower rate, a percent or a
// rupee discount (a fee kept back), or more than its share (an offered discount dropped, a higher rate);
// may try to give back more of a charge or a line without an item than the bill has left (refused); may
// undo a part (cancel it, or delete it and restore it after the next); and may edit the bill between
// parts: what changes what a live part took (a rate, a discount, a tax rate, a line taken off, and a
// quantity or new line where a rupee discount spreads) is refused naming that part, what does not
// (notes, the address, a new line, a quantity raised, goods at ₹0, a charge no part took) saves. A part
// in the bin while the bill is edited comes back after the next part or at once, and is refused when
// the edit changed what it took. After every part and edit the offer of what is left saves as it
// stands (tried, then rolled back); at the end a part, and now and then the bill, is saved again with
// only a note added, which keeps every stored figure. Each part saves the amounts it
// showed; none has a figure below zero; none takes more of the bill's taxable value or of any tax than
// the bill (as it now stands) has left beside its other live parts, nor, while the bill's prices stand,
// its parts come in order and nothing above its share was typed on it, more than the bill charged for
// its goods; and once everything is back with nothing typed, the live parts add up to the bill's
// taxable value and each tax to the paisa, and to its total within each part's own round-off (for a
// bill whose amounts today's GST and round-off settings give again).
std::optional<QString> returnInParts(Books& s, const Step& st)
{
    Repo& repo = s.writer();
    const bool credit = st.b % 2 == 0;
    const Business biz = *repo.business(s.bizId);
    const bool roundOff = biz.roundOff();
    const bool gst = biz.isGst() && !biz.isComposition();
    std::mt19937 rng(st.d);
    QStringList said;
    const auto noteBill = [&](const Doc& d) {
        if (d.type == DocType::purchase)
            s.purchasesWritten.insert(d.id);
    };
    std::optional<QString> source;
    // Goods at ₹0 beside packing under a rupee discount: the packing is raised between parts.
    bool freeGoods = false;
    if ((st.b >> 8) % 8 == 1) {
        const std::optional<QString> party = credit ? s.customers[int(st.a % 3)] : s.suppliers[int(st.a % 2)];
        Doc free = s.doc(credit ? DocType::sale : DocType::purchase, party,
                         {s.line(s.soapId, 4, 0), DocLine{.name = QStringLiteral("Packing"), .qty = 1, .unit = QStringLiteral("PCS"),
                                                          .rate = 20, .taxRate = 18}},
                         Books::dayOf(st.c));
        free.billDiscount = 12;
        if (const auto why = refusalOf(s, [&] { repo.saveDoc(free); }))
            return QStringLiteral("return in parts: soap at ₹0 and packing, ₹12 off: refused: ") + *why;
        noteBill(free);
        s.noteEntries();
        source = free.id;
        freeGoods = true;
        said << QStringLiteral("new ") + describeDoc(s, free);
    } else if ((st.b >> 8) % 8 == 0) {
        const std::optional<QString> party = credit ? s.customers[int(st.a % 3)] : s.suppliers[int(st.a % 2)];
        Doc pens = s.doc(credit ? DocType::sale : DocType::purchase, party, {s.line(s.penId, 10, 1)}, Books::dayOf(st.c));
        pens.lines[0].taxRate = 5;
        pens.lines[0].priceInclTax = (st.b >> 12) % 2;
        if (const auto why = refusalOf(s, [&] { repo.saveDoc(pens); }))
            return QStringLiteral("return in parts: ten pens at ₹1: refused: ") + *why;
        noteBill(pens);
        s.noteEntries();
        source = pens.id;
        said << QStringLiteral("new ") + describeDoc(s, pens)
                    + (pens.lines[0].priceInclTax ? QStringLiteral(" at 5 % included") : QStringLiteral(" at 5 %"));
    } else {
        source = s.pickDoc(credit ? QStringLiteral("'sale'") : QStringLiteral("'purchase'"), st.a);
        if (!source)
            return std::nullopt;
        if (s.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE ref_doc_id = ? AND deleted_at IS NULL "
                                   "AND status != 'cancelled' AND type IN ('sale_return', 'purchase_return')"),
                    {*source})
            > 0)
            return std::nullopt;
    }
    // The bill dressed before its first part.
    if (const quint32 dress = rng(); dress % 2 == 0) {
        Doc dressed = *repo.doc(*source);
        QStringList what;
        if ((dress >> 1) % 2) {
            for (DocLine& l : dressed.lines)
                if (l.itemId)
                    l.taxRate = std::array{5.0, 12.0, 18.0}[rng() % 3];
            what << QStringLiteral("GST on its goods");
        }
        if ((dress >> 2) % 3 == 0) {
            const double rate = double(5 + rng() % 40);
            const double tax = rng() % 2 ? 18.0 : 5.0;
            dressed.lines << DocLine{.name = QStringLiteral("Packing"), .qty = 1, .unit = QStringLiteral("PCS"), .rate = rate,
                                     .taxRate = tax};
            what << QStringLiteral("Packing ") + money2(rate);
            if ((dress >> 4) % 2) {
                // Two of one name: another amount less a rupee discount, or the same at another rate.
                DocLine second = dressed.lines.last();
                if (rng() % 2) {
                    second.discountAmt = double(1 + rng() % int(rate));
                    what << QStringLiteral("Packing ") + money2(rate) + QStringLiteral(" less ") + money2(second.discountAmt);
                } else {
                    second.taxRate = tax == 18 ? 5 : 18;
                    what << QStringLiteral("Packing ") + money2(rate) + QStringLiteral(" at ") + money2(second.taxRate) + u'%';
                }
                dressed.lines << second;
                if (rng() % 2) {
                    dressed.billDiscount = 0;
                    dressed.billDiscountPct = 5;
                    what << QStringLiteral("5 % off the bill");
                }
            }
        }
        if ((dress >> 5) % 3 == 0) {
            const double hours = double(2 + rng() % 3);
            const double rate = double(50 + rng() % 101);
            dressed.lines << DocLine{.name = QStringLiteral("Labour"), .qty = hours, .unit = QStringLiteral("HRS"),
                                     .rate = rate, .taxRate = 18};
            what << QStringLiteral("Labour %1 × %2").arg(hours).arg(money2(rate));
        }
        if ((dress >> 7) % 2 == 0) {
            dressed.charges << Charge{.name = QStringLiteral("Delivery"), .amount = double(10 + rng() % 90),
                                      .taxRate = std::array{18.0, 5.0, 0.0}[rng() % 3]};
            what << QStringLiteral("Delivery %1 at %2 %").arg(money2(dressed.charges.last().amount)).arg(dressed.charges.last().taxRate);
        }
        if ((dress >> 8) % 4 == 0 && !dressed.lines.isEmpty() && dressed.lines[0].qty * dressed.lines[0].rate >= 2) {
            DocLine& l = dressed.lines[0];
            if (rng() % 2) {
                l.discountAmt = double(1 + rng() % int(l.qty * l.rate / 2));
                what << l.name + QStringLiteral(" less ") + money2(l.discountAmt);
            } else {
                l.discountPct = 10;
                what << l.name + QStringLiteral(" less 10 %");
            }
        }
        if ((dress >> 10) % 4 == 0) {
            if (rng() % 2) {
                dressed.billDiscount = double(5 + rng() % 26);
                what << QStringLiteral("₹%1 off the bill").arg(dressed.billDiscount);
            } else {
                dressed.billDiscountPct = 5;
                what << QStringLiteral("5 % off the bill");
            }
        }
        // Prices with tax included, cess on the goods, a supply to another state.
        if ((dress >> 12) % 3 == 0) {
            for (DocLine& l : dressed.lines)
                if (l.itemId) {
                    l.priceInclTax = true;
                    if (l.taxRate <= 0)
                        l.taxRate = std::array{5.0, 12.0, 18.0, 28.0}[rng() % 4];
                }
            what << QStringLiteral("prices with tax included");
        }
        if ((dress >> 14) % 5 == 0) {
            const double cess = rng() % 2 ? 1.0 : 12.0;
            for (DocLine& l : dressed.lines)
                if (l.itemId && l.taxRate > 0)
                    l.cessRate = cess;
            what << QStringLiteral("cess %1 %").arg(cess);
        }
        if ((dress >> 16) % 5 == 0) {
            dressed.isIgst = true;
            dressed.placeOfSupply = QStringLiteral("29");
            what << QStringLiteral("IGST");
        }
        // Goods at ₹0 under a rupee discount off the bill.
        if ((dress >> 18) % 6 == 0) {
            dressed.lines << s.line(s.soapId, double(1 + rng() % 3), 0);
            if (dressed.billDiscountPct <= 0 && dressed.billDiscount <= 0)
                dressed.billDiscount = double(5 + rng() % 26);
            what << QStringLiteral("Soap × %1 at ₹0").arg(dressed.lines.last().qty);
        }
        // A charge below zero: an old battery taken in exchange.
        if ((dress >> 21) % 4 == 0) {
            Doc probe = dressed;
            probe.recalc(roundOff, gst);
            const double worth = std::min(50.0, std::floor(probe.taxable / 2));
            if (worth >= 1) {
                dressed.charges << Charge{.name = QStringLiteral("Old battery exchange"), .amount = -worth,
                                          .taxRate = rng() % 2 ? 18.0 : 0.0};
                what << QStringLiteral("Old battery exchange ") + money2(-worth);
            }
        }
        if (!what.isEmpty()) {
            if (const auto why = refusalOf(s, [&] { repo.saveDoc(dressed); }))
                said << what.join(QStringLiteral(", ")) + QStringLiteral(" put on the bill: refused: ") + *why;
            else {
                noteBill(dressed);
                s.noteEntries();
                said << what.join(QStringLiteral(", ")) + QStringLiteral(" put on the bill");
            }
        }
    }
    const auto billNow = [&] { return *repo.doc(*source); };
    const auto comparableOf = [&](const Doc& bill) {
        Doc again = bill;
        again.recalc(roundOff, gst);
        return near(again.taxable, bill.taxable, 0.001) && near(again.taxTotal, bill.taxTotal, 0.001)
               && near(again.total, bill.total, 0.001);
    };
    const int parts = 1 + int(st.c % 3);
    bool typed = false;
    bool corrected = false;
    // A bill edit whose fate the walk cannot tell beforehand (a percent discount's paise may move): the
    // parts may then not add up to the bill, whichever way it went.
    bool unsure = false;
    // A part restored after a later one: each was priced without the other, and the part that takes the
    // last settles what they left between them, so one unit may carry another's paise or rupees.
    bool reordered = false;
    std::optional<QString> toRestore;
    // The bill was edited in what the part in the bin took (this edit): its restore must be refused.
    bool binnedMoved = false;
    QString binnedBy;
    const auto breaks = [&](const QString& rule, const QString& detail) -> QString {
        s.stepBreak = Break{rule, s.numberOf(*source) + QStringLiteral(": ") + detail};
        return QStringLiteral("return in parts of ") + s.numberOf(*source) + QStringLiteral(": ") + said.join(QStringLiteral("; "));
    };
    const auto numbersOf = [&](const QList<Doc>& docs) {
        QStringList out;
        for (const Doc& d : docs)
            out << d.number;
        return out.join(QStringLiteral(", "));
    };
    const auto restoreUndone = [&]() -> std::optional<QString> {
        if (!toRestore)
            return std::nullopt;
        const QString id = *toRestore;
        toRestore.reset();
        std::optional<Refusal> refused;
        const std::optional<Break> judged = judgeRestore(s, id, binnedMoved, refused);
        binnedMoved = false;
        if (refused) {
            said << QStringLiteral("restore of %1 refused: %2").arg(s.numberOf(id), refused->why);
        } else {
            reordered = true;
            said << QStringLiteral("%1 restored").arg(s.numberOf(id));
        }
        if (judged)
            return breaks(judged->rule, judged->detail + QStringLiteral(" (") + binnedBy + u')');
        return std::nullopt;
    };
    // The offer of what the bill has left saves as it stands.
    const auto offerHolds = [&]() -> std::optional<QString> {
        if (const std::optional<Break> b = offerSaves(s, *source)) {
            s.stepBreak = b;
            return QStringLiteral("return in parts of ") + s.numberOf(*source) + QStringLiteral(": ")
                   + said.join(QStringLiteral("; "));
        }
        return std::nullopt;
    };
    const QStringList figureNames{QStringLiteral("taxable value"), QStringLiteral("CGST"), QStringLiteral("SGST"),
                                  QStringLiteral("IGST"), QStringLiteral("cess")};
    // The owner tries to give back more of a charge or a line without an item than the bill has left
    // beside its live returns (its value by ₹10, or one unit more): refused, whatever else the part holds.
    const auto tryOver = [&](const Doc& bill, const Doc& part) -> std::optional<QString> {
        const QList<Doc> others = liveReturnsOf(s, *source);
        const Extras left = Extras::left(bill, others);
        Doc over = part;
        over.id.clear();
        over.number.clear();
        over.seq = 0;
        over.billDiscount = 0;
        over.billDiscountPct = 0;
        QString what;
        QList<qsizetype> itemless;
        for (qsizetype i = 0; i < bill.lines.size(); ++i)
            if (!bill.lines[i].itemId)
                itemless << i;
        // A charge below zero given back above what is left of it is a smaller sum given back: not tried.
        QList<Charge> charged;
        for (const Charge& c : bill.charges)
            if (c.amount > 0)
                charged << c;
        if (!charged.isEmpty() && (itemless.isEmpty() || rng() % 2)) {
            const Charge c = charged[qsizetype(rng() % quint32(charged.size()))];
            const QString name = countedName(c.name);
            over.charges.removeIf([&](const Charge& o) { return countedName(o.name) == name; });
            const double amount = calc::round2(std::max(0.0, left.charge.value(name)) + 10);
            over.charges << Charge{.name = c.name, .amount = amount, .taxRate = c.taxRate};
            what = QStringLiteral("%1 given back at %2 with %3 left").arg(c.name, money2(amount), money2(left.charge.value(name)));
        } else if (!itemless.isEmpty()) {
            const DocLine l = bill.lines[itemless[qsizetype(rng() % quint32(itemless.size()))]];
            const QString name = countedName(l.name);
            double rate = 0;
            for (const DocLine& b : bill.lines)
                if (!b.itemId && countedName(b.name) == name)
                    rate = std::max(rate, b.rate);
            over.lines.removeIf([&](const DocLine& o) { return !o.itemId && countedName(o.name) == name; });
            const double units = std::max(0.0, std::ceil(left.lineUnits.value(name) - 1e-9)) + 1;
            over.lines << DocLine{.name = l.name, .qty = units, .unit = l.unit, .rate = rate, .taxRate = l.taxRate};
            what = QStringLiteral("%1 × %2 given back at %3 with %4 left")
                       .arg(l.name)
                       .arg(units)
                       .arg(money2(rate))
                       .arg(left.lineUnits.value(name));
        } else {
            return std::nullopt;
        }
        over.recalc(roundOff, gst);
        const auto refused = refusedWith(s, [&] { repo.saveDoc(over); });
        if (!refused) {
            s.noteEntries();
            return breaks(QStringLiteral("no return gives back more of a charge or a line without an item than its bill has left"),
                          QStringLiteral("%1 %2 saved: %3 (beside %4)")
                              .arg(over.type.shortLabel(), over.number, what, others.isEmpty() ? QStringLiteral("no other return")
                                                                                                : numbersOf(others)));
        }
        if (!refused->validation)
            return breaks(QStringLiteral("a return beyond what its bill has left is refused as the owner's to mend"),
                          what + QStringLiteral(": ") + refused->why);
        said << what + QStringLiteral(": refused");
        return std::nullopt;
    };
    // The owner edits the bill between parts. What changes what a live part took is refused naming one
    // of them; what does not, saves; a percent discount's paise, or a line of a name or item the bill
    // carries twice, may go either way.
    const auto editBetween = [&]() -> std::optional<QString> {
        Doc fix = billNow();
        const QList<Doc> live = liveReturnsOf(s, *source);
        QHash<QString, int> onBill;  // bill lines by item and batch, or by name
        const auto keyOf = lineKey;
        for (const DocLine& l : fix.lines)
            ++onBill[keyOf(l)];
        QSet<QString> takenLines, takenCharges;
        for (const Doc& r : live) {
            for (const DocLine& l : r.lines)
                takenLines.insert(keyOf(l));
            for (const Charge& c : r.charges)
                takenCharges.insert(countedName(c.name));
        }
        bool tookGoods = false;
        for (const DocLine& l : fix.lines)
            tookGoods = tookGoods || (takenLines.contains(keyOf(l)) && l.taxable > 0.005);
        const bool pctOff = fix.billDiscountPct > 0;
        const bool rupeeOff = !pctOff && fix.billDiscount > 0;
        // A change of what line i is worth (its taxable value).
        const auto worthOf = [&](qsizetype i) {
            const QString key = keyOf(fix.lines[i]);
            if (fix.lines[i].taxable <= 0.005)
                return Expect::either;
            if (takenLines.contains(key))
                return onBill.value(key) > 1 ? Expect::either : Expect::refused;
            if (pctOff)
                return Expect::either;
            return rupeeOff && tookGoods ? Expect::refused : Expect::saved;
        };
        const auto phone = [&](qsizetype i) { return fix.lines[i].serials && !fix.lines[i].serials->isEmpty(); };
        if (fix.lines.isEmpty())
            return std::nullopt;
        Expect expect = Expect::either;
        QString what;
        qsizetype at = qsizetype(rng() % quint32(fix.lines.size()));
        // With a part in the bin the owner mends what a part may have taken: a rate, a line or a charge off.
        quint32 kind = toRestore && rng() % 2 ? std::array{0u, 4u, 10u}[rng() % 3] : rng() % 11;
        // Beside goods at ₹0 the packing is raised.
        if (freeGoods && rng() % 2)
            for (qsizetype i = 0; i < fix.lines.size(); ++i)
                if (!fix.lines[i].itemId) {
                    at = i;
                    kind = 7;
                }
        const Doc was = fix;
        qsizetype removed = -1;
        switch (kind) {
        case 0: {
            DocLine& l = fix.lines[at];
            const double was = l.rate;
            l.rate = was > 0 ? calc::round2(was * (rng() % 2 ? 0.9 : 1.1)) : 1;
            if (l.rate == was)
                l.rate = was + 1;
            what = QStringLiteral("%1's rate %2 → %3").arg(l.name, money2(was), money2(l.rate));
            expect = worthOf(at);
            break;
        }
        case 1: {
            DocLine& l = fix.lines[at];
            if (l.qty * l.rate < 2)
                return std::nullopt;
            if (l.discountAmt > 0 && l.discountAmt + 1 <= l.qty * l.rate) {
                l.discountAmt += 1;
                what = QStringLiteral("%1's discount to %2").arg(l.name, money2(l.discountAmt));
            } else {
                l.discountAmt = 0;
                l.discountPct += 5;
                what = QStringLiteral("%1's discount to %2 %").arg(l.name).arg(l.discountPct);
            }
            expect = worthOf(at);
            break;
        }
        case 2:
            if (pctOff) {
                fix.billDiscountPct += 5;
                what = QStringLiteral("the bill's discount to %1 %").arg(fix.billDiscountPct);
            } else if (rng() % 2) {
                fix.billDiscount += 5;
                what = QStringLiteral("the bill's discount to ₹%1").arg(fix.billDiscount);
            } else {
                fix.billDiscountPct = 10;
                what = QStringLiteral("the bill's discount to 10 %");
            }
            expect = tookGoods ? Expect::refused : Expect::either;
            if (!tookGoods && std::none_of(live.cbegin(), live.cend(), [](const Doc& r) { return !r.lines.isEmpty(); }))
                expect = Expect::saved;  // the parts took charges alone, which no discount reaches
            break;
        case 3: {
            DocLine& l = fix.lines[at];
            const double was = l.taxRate;
            l.taxRate = was == 18 ? 5 : 18;
            what = QStringLiteral("%1's GST %2 % → %3 %").arg(l.name).arg(was).arg(l.taxRate);
            const QString key = keyOf(l);
            expect = !gst || l.taxable <= 0.005 ? Expect::either
                     : takenLines.contains(key)  ? (onBill.value(key) > 1 ? Expect::either : Expect::refused)
                                                 : Expect::saved;
            break;
        }
        case 4:
            if (fix.lines.size() < 2 || phone(at))
                return std::nullopt;
            what = fix.lines[at].name + QStringLiteral(" taken off the bill");
            expect = worthOf(at);
            fix.lines.removeAt(at);
            removed = at;
            break;
        case 5:
            fix.notes = QStringLiteral("Checked %1").arg(rng() % 100);
            what = QStringLiteral("notes written");
            expect = Expect::saved;
            break;
        case 6:
            fix.lines << DocLine{.name = QStringLiteral("Carry bag"), .qty = 1, .unit = QStringLiteral("PCS"), .rate = 10,
                                 .taxRate = 18};
            what = QStringLiteral("a carry bag put on");
            expect = takenLines.contains(QStringLiteral("#carry bag")) || pctOff ? Expect::either
                     : rupeeOff && tookGoods                                    ? Expect::refused
                                                                                : Expect::saved;
            break;
        case 7: {
            DocLine& l = fix.lines[at];
            if (phone(at))
                return std::nullopt;
            l.qty += 1;
            what = QStringLiteral("%1's quantity to %2").arg(l.name).arg(l.qty);
            const QString key = keyOf(l);
            if (takenLines.contains(key) && onBill.value(key) > 1)
                expect = Expect::either;
            else if (l.rate <= 0)
                expect = Expect::saved;  // goods at ₹0 take no share of any discount
            else if (pctOff)
                expect = Expect::either;
            else if (takenLines.contains(key) && l.discountAmt > 0)
                expect = Expect::refused;
            else
                expect = rupeeOff && tookGoods ? Expect::refused : Expect::saved;
            break;
        }
        case 9:
            fix.billingAddress = QStringLiteral("Shop %1, Station Road").arg(rng() % 100);
            what = QStringLiteral("the address written");
            expect = Expect::saved;
            break;
        case 10: {
            if (fix.charges.isEmpty())
                return std::nullopt;
            const qsizetype c = qsizetype(rng() % quint32(fix.charges.size()));
            const QString name = countedName(fix.charges[c].name);
            const auto named = std::count_if(fix.charges.cbegin(), fix.charges.cend(),
                                             [&](const Charge& o) { return countedName(o.name) == name; });
            what = fix.charges[c].name + QStringLiteral(" taken off the bill");
            expect = !takenCharges.contains(name) ? Expect::saved : named > 1 ? Expect::either : Expect::refused;
            fix.charges.removeAt(c);
            break;
        }
        default:
            if (fix.charges.isEmpty()) {
                fix.charges << Charge{.name = QStringLiteral("Loading"), .amount = 20, .taxRate = 18};
                what = QStringLiteral("Loading ₹20 charged");
                expect = takenCharges.contains(QStringLiteral("loading")) ? Expect::either : Expect::saved;
            } else {
                Charge& c = fix.charges[qsizetype(rng() % quint32(fix.charges.size()))];
                c.amount += 10;
                what = QStringLiteral("%1 to %2").arg(c.name, money2(c.amount));
                const QString name = countedName(c.name);
                const auto named = std::count_if(fix.charges.cbegin(), fix.charges.cend(),
                                                 [&](const Charge& o) { return countedName(o.name) == name; });
                expect = !takenCharges.contains(name) ? Expect::saved : named > 1 ? Expect::either : Expect::refused;
            }
            break;
        }
        // An edit that leaves every line and charge a part took worth what it was (a discount that
        // comes to the same rupees) may save.
        if (expect == Expect::refused && !movesTaken(was, fix, removed, takenLines, takenCharges, 0.001, true, roundOff, gst))
            expect = Expect::either;
        // The purchase may have set its items' prices earlier in this step; the edit that follows takes
        // them from there (a line taken off leaves the price its purchase set).
        if (was.type == DocType::purchase)
            for (const DocLine& l : was.lines)
                if (l.itemId)
                    if (const std::optional<Item> item = repo.item(*l.itemId))
                        s.priceWas.insert(item->id, item->purchasePrice);
        std::optional<Refusal> refused;
        const std::optional<Break> judged = judgeEdit(s, fix, expect, live, what, refused);
        if (!refused) {
            noteBill(fix);
            s.noteEntries();
            said << what;
            corrected = corrected || (kind != 5 && kind != 9);
            // A part in the bin across the edit was priced on the bill as it was: restored, it and the
            // parts priced since need not add up to the bill as it is now.
            unsure = unsure || expect == Expect::either || (toRestore && kind != 5 && kind != 9);
            if (toRestore && !binnedMoved) {
                QSet<QString> lines, charges;
                const Doc part = *repo.doc(*toRestore);
                for (const DocLine& l : part.lines)
                    lines.insert(keyOf(l));
                for (const Charge& c : part.charges)
                    charges.insert(countedName(c.name));
                binnedMoved = movesTaken(was, fix, removed, lines, charges, 0.011, false, roundOff, gst);
                if (binnedMoved)
                    binnedBy = what;
            }
        } else {
            said << what + QStringLiteral(": refused: ") + refused->why;
        }
        if (judged)
            return breaks(judged->rule, judged->detail);
        return std::nullopt;
    };
    for (int k = 0; k < parts; ++k) {
        const Doc bill = billNow();
        Doc back(s.bizId, DocType::saleReturn);
        try {
            back = repo.deriveDoc(*source, QStringLiteral("return"));
        } catch (const ValidationError&) {
            break;
        }
        back.date = Books::dayOf(st.c + quint32(k)).startOfDay();
        const QList<std::optional<returns::Offered>> offered = returns::offeredLines(back);
        QList<std::optional<returns::Offered>> shares = offered;
        std::optional<returns::Offered> billShare = returns::offeredBill(back, gst);
        const bool last = k + 1 == parts;
        // A figure above its share typed on this part: more than the bill charged for its goods.
        bool above = false;
        if (!last) {
            QList<DocLine> lines;
            QStringList cut;
            shares.clear();
            const auto cutTo = [&rng](double n) {
                const int whole = int(std::floor(n + 1e-9));
                return whole > 0 ? double(rng() % quint32(whole + 1)) : n;
            };
            for (qsizetype i = 0; i < back.lines.size(); ++i) {
                DocLine l = back.lines[i];
                if (l.itemId) {
                    l.qty = cutTo(l.qty);
                    l.freeQty = cutTo(l.freeQty);
                    if (l.qty <= 0 && l.freeQty <= 0)
                        continue;
                    if (!l.serialList().isEmpty())
                        l.serials = l.serialList().mid(0, qsizetype(std::lround(l.qty + l.freeQty))).join(u',');
                } else if (l.qty > 1) {
                    // Some of its hours back now, the rest later.
                    l.qty = cutTo(l.qty);
                    if (l.qty <= 0)
                        continue;
                    cut << QStringLiteral("%1 × %2").arg(l.name).arg(l.qty);
                } else if (const quint32 how = rng() % 4; how == 0) {
                    cut << l.name + QStringLiteral(" left for later");
                    continue;
                } else if (how == 1 && l.rate >= 2 && l.discountAmt <= 0) {
                    // Its one unit back at less than it charged: a figure of the owner's own.
                    l.rate = calc::round2(std::floor(l.rate / 2));
                    shares << std::nullopt;
                    lines << l;
                    typed = true;
                    cut << l.name + QStringLiteral(" typed at ") + money2(l.rate);
                    continue;
                }
                lines << l;
                shares << offered[i];
            }
            QList<Charge> charges;
            for (Charge c : back.charges) {
                const quint32 how = rng() % 5;
                if (how == 0) {
                    cut << c.name + QStringLiteral(" left for later");
                    continue;
                }
                if (how == 1 && c.amount >= 2) {
                    c.amount = std::floor(c.amount) - double(1 + rng() % quint32(std::floor(c.amount) - 1));
                    cut << c.name + QStringLiteral(" lowered to ") + money2(c.amount);
                } else if (how == 2 && c.amount >= 2) {
                    c.amount = std::floor(c.amount / 2);
                    cut << c.name + QStringLiteral(" split, ") + money2(c.amount) + QStringLiteral(" now");
                } else if (how == 3 && rng() % 2) {
                    // Given back at another GST rate than it was charged: a figure of the owner's own, which
                    // may ask more tax than the bill has left (refused, and the next part is offered).
                    c.taxRate = c.taxRate == 18 ? 0 : 18;
                    typed = above = true;
                    cut << c.name + QStringLiteral(" at %1 %").arg(c.taxRate);
                }
                charges << c;
            }
            if (lines.isEmpty() && charges.isEmpty())
                continue;
            back.lines = lines;
            back.charges = charges;
            if (!cut.isEmpty())
                said << cut.join(QStringLiteral(", "));
            // A figure the owner types of their own on the part's first line with goods, or its bill.
            qsizetype goods = -1;
            for (qsizetype i = 0; i < back.lines.size() && goods < 0; ++i)
                if (back.lines[i].itemId && back.lines[i].qty > 0 && back.lines[i].rate > 0)
                    goods = i;
            if (rng() % 3 == 0) {
                const quint32 how = rng() % 7;
                DocLine* l = goods >= 0 ? &back.lines[goods] : nullptr;
                if (how == 0 && l) {
                    l->discountAmt = calc::round2(std::min(l->qty * l->rate, l->discountAmt + 1 + rng() % 20));
                    l->discountPct = 0;
                    shares[goods].reset();
                    typed = true;
                    said << QStringLiteral("a fee typed off ") + l->name;
                } else if (how == 1 && back.billDiscountPct <= 0) {
                    back.billDiscount = calc::round2(back.billDiscount + 1 + rng() % 20);
                    billShare.reset();
                    typed = true;
                    said << QStringLiteral("a fee typed off its bill");
                } else if (how == 2 && l) {
                    l->rate = calc::round2(l->rate * 0.9);
                    typed = true;
                    said << QStringLiteral("%1 typed at %2").arg(l->name, money2(l->rate));
                } else if (how == 3 && l) {
                    // In place of a rupee discount it may be less than the line's share of it.
                    above = above || l->discountAmt > 0;
                    l->discountAmt = 0;
                    l->discountPct = 10;
                    shares[goods].reset();
                    typed = true;
                    said << QStringLiteral("10 % typed off ") + l->name;
                } else if (how == 4 && back.billDiscountPct <= 0) {
                    above = above || back.billDiscount > 0;
                    back.billDiscount = 0;
                    back.billDiscountPct = 10;
                    billShare.reset();
                    typed = true;
                    said << QStringLiteral("10 % typed off its bill");
                } else if (how == 5 && l && l->discountAmt > 0) {
                    l->discountAmt = 0;
                    shares[goods].reset();
                    typed = above = true;
                    said << l->name + QStringLiteral(" typed without its discount");
                } else if (how >= 5 && l) {
                    l->rate = calc::round2(l->rate * 1.1);
                    typed = above = true;
                    said << QStringLiteral("%1 typed at %2, above its share").arg(l->name, money2(l->rate));
                }
            }
        }
        returns::price(back, shares, billShare, repo.returnLeft(back), roundOff, gst);
        if (rng() % 5 == 0)
            if (auto broke = tryOver(bill, back))
                return broke;
        const Doc shown = back;
        const QList<Doc> others = liveReturnsOf(s, *source);
        if (const auto why = refusalOf(s, [&] { repo.saveDoc(back); })) {
            said << QStringLiteral("refused: ") + *why;
            // More than its share may be more than the bill has left: the owner takes the next part as offered.
            if (above)
                continue;
            break;
        }
        s.noteEntries();
        const Doc stored = *repo.doc(back.id);
        said << describeDoc(s, stored) + QStringLiteral(" = ") + money2(stored.total);
        if (!near(stored.total, shown.total, 0.001) || !near(stored.taxable, shown.taxable, 0.001)
            || !near(stored.taxTotal, shown.taxTotal, 0.001))
            return breaks(QStringLiteral("a return made from its bill saves the amounts it showed"),
                          QStringLiteral("showed %1, saved %2").arg(money2(shown.total), money2(stored.total)));
        for (const DocLine& l : stored.lines) {
            const std::array<double, 5> f = lineFigures({l});
            for (size_t i = 0; i < f.size(); ++i)
                if (f[i] < -0.001)
                    return breaks(QStringLiteral("no figure of a return is below zero"),
                                  QStringLiteral("%1 of %2 on %3 is %4").arg(figureNames[qsizetype(i)], l.name,
                                                                             stored.number, money2(f[i])));
        }
        // A charge below zero may leave a tax of the bill itself below zero (an exchange taxed where the
        // goods are not); a return of it mirrors its bill there. Its total never goes below zero.
        const std::array<std::pair<double, double>, 6> docFigures{
            std::pair{stored.cgst, bill.cgst}, {stored.sgst, bill.sgst}, {stored.igst, bill.igst},
            {stored.cess, bill.cess}, {stored.taxable, bill.taxable}, {stored.total, 0.0}};
        for (const auto& [f, billHas] : docFigures)
            if (f < -0.001 && f < billHas - 0.001)
                return breaks(QStringLiteral("no figure of a return is below zero"),
                              QStringLiteral("%1 has %2").arg(stored.number, money2(f)));
        // What the bill has left beside the other live parts, each figure at least nothing.
        std::array<double, 5> left = lineFigures(bill.lines);
        for (const Doc& other : others) {
            const std::array<double, 5> o = lineFigures(other.lines);
            for (size_t i = 0; i < left.size(); ++i)
                left[i] -= o[i];
        }
        const std::array<double, 5> took = lineFigures(stored.lines);
        for (size_t i = 0; i < took.size(); ++i)
            if (took[i] > std::max(0.0, left[i]) + 0.001)
                return breaks(QStringLiteral("no return takes more than its bill has left"),
                              QStringLiteral("%1 takes %2 of %3 with %4 left").arg(stored.number, money2(took[i]),
                                                                                 figureNames[qsizetype(i)], money2(left[i])));
        // Its share: no more than the bill charged for the goods it takes, at the dearest line of each.
        if (!above && !corrected && !reordered && comparableOf(bill)) {
            QMap<QString, double> unit;
            for (const DocLine& l : bill.lines)
                if (l.itemId && l.qty > 0)
                    unit[*l.itemId] = std::max(unit.value(*l.itemId), l.taxable / l.qty);
            QMap<QString, double> taken;
            QMap<QString, double> share;
            for (const DocLine& l : stored.lines) {
                if (!l.itemId)
                    continue;
                taken[*l.itemId] += l.taxable;
                share[*l.itemId] += l.qty * unit.value(*l.itemId);
            }
            const double slack = 0.01 * double(bill.lines.size() + stored.lines.size()) + 0.001;
            for (auto it = taken.cbegin(); it != taken.cend(); ++it)
                if (it.value() > share.value(it.key()) + slack)
                    return breaks(QStringLiteral("no return pays back more than its share"),
                                  QStringLiteral("%1 pays back %2 for goods charged %3")
                                      .arg(stored.number, money2(it.value()), money2(share.value(it.key()))));
        }
        if (auto broke = restoreUndone())
            return broke;
        if (auto broke = offerHolds())
            return broke;
        if (last)
            break;
        // The owner undoes a part: cancels it for good, or deletes it and restores it after the next.
        if (const quint32 undo = rng() % 6; undo == 0) {
            if (const auto why = refusalOf(s, [&] { repo.cancelDoc(stored.id); }))
                said << QStringLiteral("cancel refused: ") + *why;
            else {
                s.noteEntries();
                said << stored.number + QStringLiteral(" cancelled");
            }
        } else if (undo == 1) {
            if (const auto why = refusalOf(s, [&] { repo.deleteDoc(stored.id); }))
                said << QStringLiteral("delete refused: ") + *why;
            else {
                s.noteEntries();
                said << stored.number + QStringLiteral(" deleted");
                toRestore = stored.id;
                binnedMoved = false;
            }
        }
        // The owner edits the bill between parts, while it has something left to give back.
        const auto hasLeft = [&] {
            try {
                (void)repo.deriveDoc(*source, QStringLiteral("return"));
                return true;
            } catch (const ValidationError&) {
                return false;
            }
        };
        // With a part in the bin the bill is mended more often, and the part may come back at once.
        if ((toRestore || freeGoods ? rng() % 3 != 0 : rng() % 3 == 0) && hasLeft()) {
            if (auto broke = editBetween())
                return broke;
            if (toRestore && rng() % 2)
                if (auto broke = restoreUndone())
                    return broke;
            if (auto broke = offerHolds())
                return broke;
        }
    }
    if (auto broke = restoreUndone())
        return broke;
    if (auto broke = offerHolds())
        return broke;
    // A purchase whose goods were sold on stops short of its whole: only a bill taken back in full adds up.
    const Doc bill = billNow();
    bool allBack = false;
    try {
        (void)repo.deriveDoc(*source, QStringLiteral("return"));
    } catch (const ValidationError& e) {
        allBack = e.message() == posting::allTakenBackMessage.toString().arg(bill.type.shortLabel(), bill.number);
    }
    const QList<Doc> live = liveReturnsOf(s, *source);
    if (allBack && !typed && !unsure && comparableOf(bill) && !live.isEmpty()) {
        double taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0, amounts = 0;
        for (const Doc& part : live) {
            taxable += part.taxable;
            cgst += part.cgst;
            sgst += part.sgst;
            igst += part.igst;
            cess += part.cess;
            amounts += part.total - part.roundOff;
        }
        const double whole = bill.total - bill.roundOff + bill.loyaltyRedeemed;
        if (!near(taxable, bill.taxable, 0.005) || !near(cgst, bill.cgst, 0.005) || !near(sgst, bill.sgst, 0.005)
            || !near(igst, bill.igst, 0.005) || !near(cess, bill.cess, 0.005) || !near(amounts, whole, 0.005))
            return breaks(QStringLiteral("the parts of a whole bill add up to it"),
                          QStringLiteral("%11: taxable %1 of %2, CGST %3 of %4, SGST %5 of %6, IGST %7 of %8, cess %9 of %10, ")
                                  .arg(money2(taxable), money2(bill.taxable), money2(cgst), money2(bill.cgst), money2(sgst),
                                       money2(bill.sgst), money2(igst), money2(bill.igst), money2(cess))
                                  .arg(money2(bill.cess), numbersOf(live))
                              + QStringLiteral("before round-off %1 of %2").arg(money2(amounts), money2(whole)));
    }
    // A part saved again with a note, an earlier one as well as the last; now and then the bill too,
    // while the business's settings still give its figures.
    if (!live.isEmpty() && rng() % 2) {
        const Doc& part = live[qsizetype(rng() % quint32(live.size()))];
        if (const std::optional<Break> b = resaveWithNote(s, part.id))
            return breaks(b->rule, b->detail);
        said << part.number + QStringLiteral(" saved again with a note");
    }
    if (rng() % 4 == 0 && comparableOf(bill)) {
        if (const std::optional<Break> b = resaveWithNote(s, bill.id))
            return breaks(b->rule, b->detail);
        said << bill.number + QStringLiteral(" saved again with a note");
    }
    if (said.isEmpty())
        return std::nullopt;
    return QStringLiteral("return in parts of ") + s.numberOf(*source) + QStringLiteral(": ") + said.join(QStringLiteral("; "));
}

// Carries out one step; returns what it did in words, or nothing when the books held nothing it
// could act on. A write the repository refuses is part of the step's words.
// An earlier copy of the program opens the file on another PC and writes through its own triggers. The
// copy before the order of writing was kept adds or takes stock by hand, its triggers put back in place
// of this build's, as its restore leaves them, or beside them, where the build between otherwise wrote
// the file. The build between (which kept that order by a counter under trigger names of its own, and
// drops this build's as retired) adds or takes stock by hand, buys, and sells one unit that it deletes
// for good; the file as this build leaves it, or as its first release did, whose trigger placed no
// document beside the build between's. Then this build opens the file again: it drops their triggers,
// places what they left without a place as the file held it and weighs every item again, so that the
// books read as if this build had written every move.
QString olderCopyWrites(Books& s, const Step& st)
{
    const bool between = st.a % 3 == 2;
    const bool beside = st.a % 3 == 1;
    const bool asFirstReleased = between && (st.a / 3) % 2 == 1;
    s.olderWrote = true;
    if (beside)
        oldercopy::nameTriggersAsTheBuildBetween(*s.db);
    if (asFirstReleased)
        oldercopy::placeDocumentsAsFirstReleased(*s.db);
    QStringList done;
    {
        const auto older = Db::open(s.db->fileName());
        if (between)
            oldercopy::open(*older, oldercopy::Copy::between);
        else if (beside)
            oldercopy::open(*older);
        else
            oldercopy::restoreInto(*older);
        // The build between writes a document and then stock by hand, both of one item, so that the
        // order of the two shows in its average.
        for (int k = 0; k < (between ? 2 : 1 + int(st.b % 2)); ++k) {
            const quint32 r = st.c >> (between ? 0 : 8 * k);
            QString itemId = r % 3 == 0 ? s.soapId : r % 3 == 1 ? s.riceId : s.penId;
            if (!s.newItems.isEmpty() && (r >> 2) % 3 == 0)
                itemId = s.newItems[int((r >> 4) % quint32(s.newItems.size()))];
            const quint32 what = between && k == 0 ? 1 + (st.d >> 4) % 2 : 0;
            const bool add = k == 0 || st.d % 2 == 0;
            const double qty = 1 + (r >> 6) % 5;
            const double cost = add || what == 1 ? double(20 + (st.d >> (8 * k)) % 50) : 0.0;
            const QString name = s.db->scalar(QStringLiteral("SELECT name FROM items WHERE id = ?"), {itemId}).toString();
            try {
                if (what == 1) {
                    oldercopy::saveDoc(*older, s.bizId, QStringLiteral("purchase"), itemId, qty, cost);
                    s.noteEntries();
                    done << QStringLiteral("buy %1 %2 at %3").arg(qty).arg(name, money2(cost));
                    continue;
                }
                if (what == 2) {
                    const QString sale = oldercopy::saveDoc(*older, s.bizId, QStringLiteral("sale"), itemId, 1, 400);
                    s.noteEntries();
                    oldercopy::deleteForever(*older, sale);
                    done << QStringLiteral("sell 1 %1, deleted for good").arg(name);
                    continue;
                }
                oldercopy::addByHand(*older, s.bizId, itemId, add ? qty : -qty, cost);
            } catch (const DbError& e) {
                // Its triggers beside this build's may both weigh a move at one place: its save fails whole.
                done << QStringLiteral("its save of %1 refused (%2)").arg(name, QString::fromUtf8(e.what()));
                continue;
            }
            if (add)
                s.handCosts[itemId] << cost;
            s.noteEntries();
            done << QStringLiteral("%1 %2 %3 by hand%4").arg(add ? QStringLiteral("add") : QStringLiteral("reduce")).arg(qty)
                        .arg(name, add ? QStringLiteral(" at ") + money2(cost) : QString());
        }
    }
    const Repo reopened(*s.db);
    return QStringLiteral("the %1, its triggers %2: %3; opened again")
        .arg(between ? (asFirstReleased ? QStringLiteral("build between, the file as first released")
                                        : QStringLiteral("build between"))
                     : QStringLiteral("copy before the counter"),
             between ? QStringLiteral("in place of this build's retired ones")
             : beside ? QStringLiteral("beside this build's")
                      : QStringLiteral("in place of this build's"),
             done.join(QStringLiteral(", ")));
}

std::optional<QString> perform(Books& s, const Step& st)
{
    Repo& repo = s.writer();
    const QString docTypes = QStringLiteral("'sale', 'sale_return', 'purchase', 'purchase_return', 'delivery_challan'");
    switch (st.op) {
    case Op::sale:
    case Op::purchase:
    case Op::challan:
        return newBill(s, st.op, st.a, st.b, st.c, st.d);
    case Op::creditNote:
    case Op::debitNote: {
        const bool credit = st.op == Op::creditNote;
        const auto source = s.pickDoc(credit ? QStringLiteral("'sale'") : QStringLiteral("'purchase'"), st.a);
        if (!source)
            return std::nullopt;
        Doc back = repo.deriveDoc(*source, QStringLiteral("return"));
        back.date = Books::dayOf(st.c).startOfDay();
        const bool asOffered = !(back.lines.size() > 1 && st.b % 2);
        if (!asOffered)
            back.lines = {back.lines[int(st.b / 2 % quint32(back.lines.size()))]};
        const QString of = s.numberOf(*source);
        const QString offer = describeLines(back);
        if (const auto why = refusalOf(s, [&] { repo.saveDoc(back); })) {
            if (asOffered)
                s.stepBreak = Break{QStringLiteral("what a return offers saves as it stands"),
                                    of + QStringLiteral(": the offer ") + offer + QStringLiteral(" is refused: ") + *why};
            return QStringLiteral("return of ") + of + QStringLiteral(": refused: ") + *why;
        }
        return QStringLiteral("return of ") + of + QStringLiteral(": ") + describeDoc(s, back);
    }
    case Op::returnInParts:
        return returnInParts(s, st);
    case Op::convert: {
        const auto challan = s.pick(QStringLiteral("SELECT id FROM documents WHERE business_id = ? AND deleted_at IS NULL "
                                                   "AND type = 'delivery_challan' AND status = 'open' ORDER BY rowid"),
                                    st.a, {s.bizId});
        if (!challan)
            return std::nullopt;
        Doc sale = repo.deriveDoc(*challan, QStringLiteral("convert"));
        sale.date = Books::dayOf(st.c).startOfDay();
        // The customer took one more than the challan says.
        QString more;
        if (st.b % 3 == 0)
            for (DocLine& l : sale.lines)
                if (!l.serials || l.serials->isEmpty()) {
                    l.qty += 1;
                    more = QStringLiteral(", one more ") + l.name + QStringLiteral(" delivered");
                    break;
                }
        const QString of = s.numberOf(*challan);
        repo.saveDoc(sale);
        return QStringLiteral("convert ") + of + QStringLiteral(" into ") + describeDoc(s, sale) + more;
    }
    case Op::editQty:
    case Op::editRate:
    case Op::editSerial:
    case Op::editParty:
    case Op::dropLine: {
        const auto id = s.pickDoc(docTypes, st.a);
        if (!id)
            return std::nullopt;
        Doc d = *repo.doc(*id);
        // A return may give back a charge alone.
        if ((d.type == DocType::challan && d.status == u"converted") || d.lines.isEmpty())
            return std::nullopt;
        const QString before = describeDoc(s, d);
        QString what;
        const int at = int(st.b % quint32(d.lines.size()));
        DocLine& l = d.lines[at];
        const bool phone = l.serials && !l.serials->isEmpty();
        switch (st.op) {
        case Op::editQty:
            if (phone)
                return std::nullopt;
            l.qty = 1 + st.c % 6;
            what = QStringLiteral("quantity of line %1 to %2").arg(at + 1).arg(l.qty);
            break;
        case Op::editRate:
            l.rate = d.type == DocType::purchase ? 20 + st.c % 40 * (l.itemId == s.phoneId ? 250 : 1)
                                                 : l.rate + st.c % 7;
            what = QStringLiteral("rate of line %1 to %2").arg(at + 1).arg(money2(l.rate));
            break;
        case Op::editSerial:
            if (!phone)
                return std::nullopt;
            l.serials = Books::serialOf(st.c);
            what = QStringLiteral("serial of line %1 to %2").arg(at + 1).arg(*l.serials);
            break;
        case Op::editParty: {
            std::optional<QString> party;
            if (d.type.isSales()) {
                if (st.c % 3 != 0 || d.type == DocType::challan)
                    party = s.customers[int(st.c / 3 % 3)];
            } else {
                party = s.suppliers[int(st.c % 2)];
            }
            if (party == d.partyId)
                return std::nullopt;
            s.setParty(d, party);
            what = QStringLiteral("party to ") + s.nameOf(party);
            break;
        }
        default:
            if (d.lines.size() < 2)
                return std::nullopt;
            d.lines.removeAt(at);
            what = QStringLiteral("line %1 removed").arg(at + 1);
            break;
        }
        if (d.type == DocType::purchase)
            s.purchasesWritten.insert(d.id);
        repo.saveDoc(d);
        return QStringLiteral("edit ") + before + QStringLiteral(": ") + what;
    }
    case Op::cancel:
    case Op::remove: {
        const auto id = s.pickDoc(docTypes, st.a, st.op == Op::remove);
        if (!id)
            return std::nullopt;
        const QString what = describeDoc(s, *repo.doc(*id));
        if (st.op == Op::cancel)
            repo.cancelDoc(*id);
        else
            repo.deleteDoc(*id);
        return (st.op == Op::cancel ? QStringLiteral("cancel ") : QStringLiteral("delete ")) + what;
    }
    case Op::restore:
    case Op::purge: {
        const auto id = s.pick(QStringLiteral("SELECT id FROM documents WHERE business_id = ? AND deleted_at IS NOT NULL "
                                              "ORDER BY rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        const Doc binned = *repo.doc(*id);
        const QString what = describeDoc(s, binned);
        if (st.op == Op::restore && binned.type == DocType::purchase)
            s.purchasesWritten.insert(*id);
        if (st.op == Op::restore)
            repo.restoreFromBin(QStringLiteral("documents"), *id);
        else
            repo.deleteFromBin(QStringLiteral("documents"), *id);
        return (st.op == Op::restore ? QStringLiteral("restore ") : QStringLiteral("delete for good ")) + what;
    }
    case Op::addStock:
    case Op::reduceStock:
        return byHand(s, st.op == Op::addStock, st.a, st.b, st.c, st.d);
    case Op::transfer: {
        const QString itemId = st.a % 2 ? s.soapId : s.riceId;
        const QString main = *repo.defaultGodownId(s.bizId);
        const bool out = st.b % 2;
        const double qty = 1 + st.c % 3;
        repo.transferStock(s.bizId, itemId, out ? main : s.godown2, out ? s.godown2 : main, std::nullopt, qty,
                           Books::dayOf(st.d));
        return QStringLiteral("transfer %1 %2 %3").arg(qty).arg(repo.item(itemId)->name,
                                                                out ? QStringLiteral("to the back room")
                                                                    : QStringLiteral("to the shop"));
    }
    case Op::payIn:
    case Op::payOut: {
        const bool in = st.op == Op::payIn;
        const QString party = in ? s.customers[int(st.a % 3)] : s.suppliers[int(st.a % 2)];
        const QString mode = st.b % 3 == 0 ? QStringLiteral("cash") : st.b % 3 == 1 ? QStringLiteral("upi") : QStringLiteral("cheque");
        Payment p{.businessId = s.bizId,
                  .direction = in ? QStringLiteral("in") : QStringLiteral("out"),
                  .date = Books::dayOf(st.c).startOfDay(),
                  .partyId = party,
                  .partyName = s.nameOf(party),
                  .amount = double(100 + (st.d % 40) * 50),
                  .mode = mode};
        // The form offers the mode's own account; the owner may pick another.
        if ((st.b >> 12) % 3 == 0)
            p.accountId = s.pick(QStringLiteral("SELECT id FROM accounts WHERE business_id = ? AND deleted_at IS NULL "
                                                "ORDER BY rowid"),
                                 st.b >> 14, {s.bizId});
        std::optional<Allocations> allocations;
        QString how = QStringLiteral("oldest bills first");
        if ((st.b >> 4) % 3 == 1) {
            allocations = Allocations{};
            how = QStringLiteral("as an advance");
        } else if ((st.b >> 4) % 3 == 2) {
            const QList<Doc> open = repo.openDocs(party, p.direction);
            if (!open.isEmpty()) {
                QStringList ids;
                for (const Doc& d : open)
                    ids << d.id;
                const QString chosen = *s.pickId(ids, st.b >> 8);
                const Doc& bill = *std::find_if(open.cbegin(), open.cend(), [&](const Doc& d) { return d.id == chosen; });
                const double part = std::min(p.amount, calc::round2(bill.total - bill.paid));
                allocations = Allocations{{bill.id, part}};
                how = QStringLiteral("%1 to %2").arg(money2(part), bill.number);
            }
        }
        std::optional<money::ChequeInfo> cheque;
        if (mode == u"cheque")
            cheque = money::ChequeInfo{.number = QStringLiteral("%1").arg(100000 + st.d % 900000)};
        s.moneyWriter().savePayment(p, allocations, cheque);
        const QString account =
            s.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE id = ?"), {p.accountId.value_or(QString())}).toString();
        return QStringLiteral("payment %1 %2 %3 %4 %5 into %6 (%7), %8")
            .arg(p.number.value_or(QString()), in ? QStringLiteral("from") : QStringLiteral("to"), s.nameOf(party),
                 money2(p.amount), mode, account, calc::ymd(p.date.date()), how);
    }
    case Op::payEdit: {
        const auto id = s.pick(QStringLiteral("SELECT id FROM payments WHERE business_id = ? AND deleted_at IS NULL "
                                              "ORDER BY rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        Payment p = *s.moneyWriter().payment(*id);
        const double was = p.amount;
        p.amount = double(100 + (st.b % 40) * 50);
        std::optional<Allocations> allocations;
        if (st.c % 3 == 0)
            allocations = Allocations{};
        std::optional<money::ChequeInfo> cheque;
        if (p.mode == u"cheque")
            cheque = money::ChequeInfo{.number = QStringLiteral("200001")};
        s.moneyWriter().savePayment(p, allocations, cheque);
        return QStringLiteral("edit payment %1 of %2: %3 → %4%5")
            .arg(p.number.value_or(QString()), s.nameOf(p.partyId), money2(was), money2(p.amount),
                 allocations ? QStringLiteral(", as an advance") : QString());
    }
    case Op::payDelete: {
        const auto id = s.pick(QStringLiteral("SELECT id FROM payments WHERE business_id = ? AND deleted_at IS NULL "
                                              "ORDER BY rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        const Payment p = *s.moneyWriter().payment(*id);
        s.moneyWriter().deletePayment(p);
        return QStringLiteral("delete payment %1 of %2 (%3 %4)")
            .arg(p.number.value_or(QString()), s.nameOf(p.partyId), money2(p.amount), p.mode);
    }
    case Op::payRestore:
    case Op::expenseRestore: {
        const bool pay = st.op == Op::payRestore;
        const QString table = pay ? QStringLiteral("payments") : QStringLiteral("expenses");
        const auto id = s.pick(QStringLiteral("SELECT id FROM ") + table
                                   + QStringLiteral(" WHERE business_id = ? AND deleted_at IS NOT NULL ORDER BY rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        const auto row = s.db->one(QStringLiteral("SELECT number, amount FROM ") + table + QStringLiteral(" WHERE id = ?"),
                                   {*id});
        repo.restoreFromBin(table, *id);
        return QStringLiteral("restore %1 %2 (%3)")
            .arg(pay ? QStringLiteral("payment") : QStringLiteral("expense"), row->value(u"number").toString(),
                 money2(models::d(row->value(u"amount"))));
    }
    case Op::chequeStatus: {
        const auto id = s.pick(QStringLiteral("SELECT id FROM cheques WHERE business_id = ? AND deleted_at IS NULL "
                                              "AND status NOT IN ('bounced', 'cancelled') ORDER BY rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        const Cheque c = *s.moneyWriter().cheque(*id);
        const QStringList statuses{QStringLiteral("deposited"), QStringLiteral("cleared"), QStringLiteral("cleared"),
                                   QStringLiteral("bounced")};
        const QString status = statuses[int(st.b % 4)];
        if (status == c.status)
            return std::nullopt;
        s.moneyWriter().setChequeStatus(c, status, std::nullopt, Books::dayOf(st.c));
        return QStringLiteral("cheque %1 of %2 (%3) %4").arg(c.number.value_or(QString()), s.nameOf(c.partyId),
                                                             money2(c.amount), status);
    }
    case Op::expense: {
        const auto account = s.pick(QStringLiteral("SELECT id FROM accounts WHERE business_id = ? AND deleted_at IS NULL "
                                                   "ORDER BY rowid"),
                                    st.a, {s.bizId});
        Expense e{.businessId = s.bizId,
                  .date = Books::dayOf(st.b).startOfDay(),
                  .category = QStringLiteral("Rent"),
                  .amount = double(50 + st.c % 20 * 25),
                  .mode = QStringLiteral("upi"),
                  .accountId = account,
                  .isIncome = st.d % 5 == 0};
        s.moneyWriter().saveExpense(e);
        return QStringLiteral("%1 %2 %3 from %4")
            .arg(e.isIncome ? QStringLiteral("income") : QStringLiteral("expense"), e.number.value_or(QString()),
                 money2(e.amount), s.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE id = ?"), {e.accountId.value_or(QString())})
                                       .toString());
    }
    case Op::expenseDelete: {
        const auto id = s.pick(QStringLiteral("SELECT id FROM expenses WHERE business_id = ? AND deleted_at IS NULL "
                                              "ORDER BY rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        const Expense e = *s.moneyWriter().expense(*id);
        s.moneyWriter().deleteExpense(*id);
        return QStringLiteral("delete expense %1 (%2)").arg(e.number.value_or(QString()), money2(e.amount));
    }
    case Op::account: {
        const QString name = QStringLiteral("Bank %1").arg(st.a % 100);
        s.moneyWriter().saveAccount(Account{.businessId = s.bizId, .name = name, .kind = QStringLiteral("bank")});
        return QStringLiteral("new account ") + name;
    }
    case Op::accountDelete: {
        const auto id = s.pick(QStringLiteral("SELECT id FROM accounts WHERE business_id = ? AND deleted_at IS NULL "
                                              "AND NOT is_default ORDER BY rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        const QString name = s.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE id = ?"), {*id}).toString();
        s.accountWriter().deleteAccount(*id);
        return QStringLiteral("delete account ") + name;
    }
    case Op::accountMove: {
        const QString liveAccounts =
            QStringLiteral("SELECT id FROM accounts WHERE business_id = ? AND deleted_at IS NULL ORDER BY rowid");
        const auto from = s.pick(liveAccounts, st.a, {s.bizId});
        const auto to = s.pick(liveAccounts, st.d, {s.bizId});
        if (!from || from == to)
            return std::nullopt;
        const auto nameOf = [&](const QString& id) {
            return s.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE id = ?"), {id}).toString();
        };
        const double amount = double(100 + st.b % 10 * 100);
        repo.accountTransfer(s.bizId, *from, *to, Books::dayOf(st.c), QStringLiteral("Moved"), amount);
        return QStringLiteral("move %1 from %2 to %3").arg(money2(amount), nameOf(*from), nameOf(*to));
    }
    case Op::partyOpening: {
        const QString id = st.a % 2 ? s.customers[int(st.b % 3)] : s.suppliers[int(st.b % 2)];
        Party p = *repo.party(id);
        p.openingBalance = (st.a % 2 ? 1.0 : -1.0) * double(st.c % 4 * 500);
        p.openingDate = calc::ymd(Books::dayOf(st.d));
        repo.saveParty(p);
        return QStringLiteral("opening balance of %1 to %2 on %3").arg(p.name, money2(p.openingBalance), *p.openingDate);
    }
    case Op::setting: {
        const bool on = st.a % 2;
        if (st.b % 2) {
            s.setting(QStringLiteral("loyalty_earn_pct"), on ? 1.0 : 0.0);
            return QStringLiteral("loyalty points %1").arg(on ? QStringLiteral("earned at 1 %") : QStringLiteral("off"));
        }
        s.setting(QStringLiteral("round_off"), on);
        return QStringLiteral("round-off %1").arg(on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    case Op::returnAbove: {
        const auto id = s.pick(QStringLiteral("SELECT id FROM documents WHERE business_id = ? AND deleted_at IS NULL "
                                              "AND status != 'cancelled' AND type IN ('sale_return', 'purchase_return') "
                                              "AND ref_doc_id IS NOT NULL ORDER BY rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        Doc d = *repo.doc(*id);
        if (d.lines.isEmpty())
            return std::nullopt;
        const QString before = describeDoc(s, d);
        DocLine& l = d.lines[int(st.b % quint32(d.lines.size()))];
        if (!l.itemId)
            return std::nullopt;
        QString what;
        if (l.serials && !l.serials->isEmpty()) {
            // A phone the bill never held.
            l.serials = Books::serialOf(st.c);
            what = QStringLiteral("serial to ") + *l.serials;
        } else {
            l.qty = heldOn(s, *d.refDocId, *l.itemId, l.batchNo) + 1 + st.c % 2;
            what = QStringLiteral("%1 to %2").arg(l.name).arg(l.qty);
        }
        const QString of = s.numberOf(*d.refDocId);
        repo.saveDoc(d);
        return QStringLiteral("edit ") + before + QStringLiteral(" (of ") + of + QStringLiteral("): ") + what;
    }
    case Op::billBelow: {
        const auto id = s.pick(QStringLiteral("SELECT id FROM documents d WHERE business_id = ? AND deleted_at IS NULL "
                                              "AND status != 'cancelled' AND type IN ('sale', 'purchase') AND EXISTS "
                                              "(SELECT 1 FROM documents r WHERE r.ref_doc_id = d.id AND r.deleted_at IS NULL "
                                              "AND r.status != 'cancelled' AND r.type IN ('sale_return', 'purchase_return')) "
                                              "ORDER BY rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        Doc d = *repo.doc(*id);
        const QString before = describeDoc(s, d);
        QList<int> returned;
        for (int i = 0; i < d.lines.size(); ++i)
            if (d.lines[i].itemId && returnedOf(s, d.id, *d.lines[i].itemId, d.lines[i].batchNo) > 0)
                returned << i;
        if (returned.isEmpty())
            return std::nullopt;
        const int at = returned[int(st.b % quint32(returned.size()))];
        DocLine& l = d.lines[at];
        const bool phone = l.serials && !l.serials->isEmpty();
        const double back = returnedOf(s, d.id, *l.itemId, l.batchNo);
        QString what;
        const int how = phone && st.c % 3 == 0 ? 2 : int(st.c % 3);
        if (how == 0 && back > 1) {
            l.qty = back - 1;
            what = QStringLiteral("%1 to %2, %3 returned").arg(l.name).arg(l.qty).arg(back);
        } else if (how <= 1 && d.lines.size() > 1) {
            what = l.name + QStringLiteral(" removed, %1 returned").arg(back);
            d.lines.removeAt(at);
        } else if (phone) {
            l.serials = Books::serialOf(st.d);
            what = QStringLiteral("serial to ") + *l.serials;
        } else {
            const QString other = l.itemId == s.soapId ? s.penId : s.soapId;
            const DocLine swapped = s.line(other, l.qty, l.rate);
            what = l.name + QStringLiteral(" made ") + swapped.name;
            l = swapped;
        }
        if (d.type == DocType::purchase)
            s.purchasesWritten.insert(d.id);
        repo.saveDoc(d);
        return QStringLiteral("edit ") + before + QStringLiteral(": ") + what;
    }
    case Op::returnBack: {
        const auto id = s.pick(QStringLiteral("SELECT r.id FROM documents r JOIN documents b ON b.id = r.ref_doc_id "
                                              "WHERE r.business_id = ? AND r.deleted_at IS NULL AND r.status != 'cancelled' "
                                              "AND r.type IN ('sale_return', 'purchase_return') AND b.deleted_at IS NULL "
                                              "AND b.status != 'cancelled' ORDER BY r.rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        const Doc back = *repo.doc(*id);
        const QString billId = *back.refDocId;
        QString said = QStringLiteral("delete ") + describeDoc(s, back);
        const QString bill = describeDoc(s, *repo.doc(billId));
        if (const auto why = refusalOf(s, [&] { repo.deleteDoc(*id); }))
            return said + QStringLiteral(": refused: ") + *why;
        const int how = int(st.b % 3);
        said += (how == 0 ? QStringLiteral("; cancel ") : how == 1 ? QStringLiteral("; delete ") : QStringLiteral("; delete for good "))
                + bill;
        const auto gone = refusalOf(s, [&] {
            if (how == 0) {
                repo.cancelDoc(billId);
            } else {
                repo.deleteDoc(billId);
                if (how == 2)
                    repo.deleteFromBin(QStringLiteral("documents"), billId);
            }
        });
        if (gone)
            return said + QStringLiteral(": refused: ") + *gone;
        said += QStringLiteral("; restore ") + back.type.shortLabel() + u' ' + back.number;
        if (const auto why = refusalOf(s, [&] { repo.restoreFromBin(QStringLiteral("documents"), *id); }))
            return said + QStringLiteral(": refused: ") + *why;
        return said;
    }
    case Op::quietChallan: {
        // Never a phone: a converted phone must be in stock, and a challan left open here would move no
        // stock once challans move it again.
        quint32 r = st.b;
        if (r % 4 == 2)
            ++r;
        s.setting(QStringLiteral("challan_reduces_stock"), false);
        const auto on = qScopeGuard([&] { s.setting(QStringLiteral("challan_reduces_stock"), true); });
        Doc challan = s.doc(DocType::challan, s.customers[int(st.a % 3)], {s.lineOf(r, false)}, Books::dayOf(st.c));
        if (const auto why = refusalOf(s, [&] { repo.saveDoc(challan); }))
            return QStringLiteral("challans move no stock; new challan: refused: ") + *why;
        QString said = QStringLiteral("challans move no stock; new ") + describeDoc(s, challan);
        if (st.d % 2) {
            Doc bought = s.doc(DocType::purchase, s.suppliers[int(st.a / 3 % 2)], {s.lineOf(r ^ (st.d & 0xf0), true)},
                               Books::dayOf(st.c));
            if (const auto why = refusalOf(s, [&] { repo.saveDoc(bought); }))
                return said + QStringLiteral("; new purchase: refused: ") + *why;
            said += QStringLiteral("; new ") + describeDoc(s, bought);
        }
        if (st.d / 2 % 2) {
            s.setting(QStringLiteral("challan_reduces_stock"), true);
            said += QStringLiteral("; challans move stock again");
        }
        Doc sale = repo.deriveDoc(challan.id, QStringLiteral("convert"));
        sale.date = Books::dayOf(st.c).startOfDay();
        if (st.d / 4 % 2) {
            sale.lines[0].qty += 1;
            said += QStringLiteral("; one more delivered");
        }
        if (const auto why = refusalOf(s, [&] { repo.saveDoc(sale); })) {
            said += QStringLiteral("; convert: refused: ") + *why;
            if (const auto no = refusalOf(s, [&] { repo.deleteDoc(challan.id); }))
                said += QStringLiteral("; delete the challan: refused: ") + *no;
            return said;
        }
        return said + QStringLiteral("; converted into ") + describeDoc(s, sale) + QStringLiteral("; challans move stock");
    }
    case Op::kit:
        return assembleKit(s, Books::dayOf(st.a));
    case Op::payParty: {
        const auto id = s.pick(QStringLiteral("SELECT id FROM payments WHERE business_id = ? AND deleted_at IS NULL ")
                                   + (st.b % 3 ? QStringLiteral("AND doc_id IS NOT NULL ") : QString())
                                   + QStringLiteral("ORDER BY rowid"),
                               st.a, {s.bizId});
        if (!id)
            return std::nullopt;
        Payment p = *s.moneyWriter().payment(*id);
        const QStringList& parties = p.direction == u"in" ? s.customers : s.suppliers;
        QString party = parties[int(st.c % quint32(parties.size()))];
        if (p.partyId == party)
            party = parties[int((st.c + 1) % quint32(parties.size()))];
        const QString was = s.nameOf(p.partyId);
        p.partyId = party;
        p.partyName = s.nameOf(party);
        std::optional<Allocations> allocations;
        if (st.d % 2)
            allocations = Allocations{};
        std::optional<money::ChequeInfo> cheque;
        if (p.mode == u"cheque")
            cheque = money::ChequeInfo{.number = QStringLiteral("200002")};
        s.moneyWriter().savePayment(p, allocations, cheque);
        return QStringLiteral("edit payment %1 (%2 %3): party %4 → %5%6")
            .arg(p.number.value_or(QString()), money2(p.amount), p.mode, was, *p.partyName,
                 allocations ? QStringLiteral(", as an advance") : QStringLiteral(", oldest bills first"));
    }
    case Op::itemPrice: {
        const QString itemId = st.a % 4 == 0 ? s.soapId : st.a % 4 == 1 ? s.oilId : st.a % 4 == 2 ? s.penId : s.riceId;
        std::optional<items::ItemForm> form = items::ItemForm::open(repo, *repo.business(s.bizId), {.id = itemId});
        const double price = double(20 + st.b % 60);
        form->purchasePrice = QString::number(price);
        form->save(repo);
        s.priceTyped.insert(itemId, price);
        return QStringLiteral("purchase price of %1 typed as %2").arg(form->name, money2(price));
    }
    case Op::clock: {
        constexpr qint64 days[] = {-400, -30, -1, 0, 1, 30, 400};
        s.clockOffset = days[st.a % 7] * 86400 - qint64(st.b % 3600);
        db::setClockOffset(s.clockOffset);
        return QStringLiteral("the PC's clock set %1 s off").arg(s.clockOffset);
    }
    case Op::newItem:
        return newItem(s, st.a);
    case Op::purgeNewest:
        return purgeNewest(s, st);
    case Op::backup:
        return takeBackup(s);
    case Op::restoreBackup:
        return restoreLatest(s);
    case Op::olderCopy:
        return olderCopyWrites(s, st);
    case Op::window:
        s.inSecond = !s.inSecond;
        return s.inSecond ? QStringLiteral("the second window writes") : QStringLiteral("the first window writes");
    }
    return std::nullopt;
}

// ---- the rules of the books ------------------------------------------------------------------------

void checkStock(Books& s, QList<Break>& found)
{
    for (const Row& r : s.db->query(QStringLiteral("SELECT id, name FROM items WHERE business_id = ? AND type != 'service'"),
                                    {s.bizId})) {
        const QString id = r.value(u"id").toString();
        const double moves = s.db->sum(QStringLiteral("SELECT SUM(qty) FROM stock_moves WHERE item_id = ? AND deleted_at IS NULL"),
                                       {id});
        const double stock = s.repo.item(id)->stock;
        if (!near(moves, stock, 0.0005))
            found << Break{QStringLiteral("stock = live moves"),
                           QStringLiteral("%1: stock %2, live moves %3").arg(r.value(u"name").toString()).arg(stock).arg(moves)};
    }
    // Each live document moves what its lines say, a cancelled or binned one nothing.
    const bool challanMoves = s.repo.business(s.bizId)->challanReducesStock();
    for (const Row& r : s.db->query(
             QStringLiteral("SELECT d.id, d.type, d.status, d.number, d.deleted_at, "
                            "(SELECT COALESCE(SUM(m.qty), 0) FROM stock_moves m WHERE m.doc_id = d.id AND m.deleted_at IS NULL) AS moved, "
                            "(SELECT COALESCE(SUM(l.qty + l.free_qty), 0) FROM document_lines l JOIN items i ON i.id = l.item_id "
                            " WHERE l.document_id = d.id AND i.type != 'service' AND i.track_stock AND l.deleted_at IS NULL) AS lines "
                            "FROM documents d WHERE d.business_id = ?"),
             {s.bizId})) {
        const DocType type = DocType::of(r.value(u"type").toString());
        const QString status = r.value(u"status").toString();
        int effect = type.stockEffect();
        if (!models::isNull(r.value(u"deleted_at")) || status == u"cancelled"
            || (type == DocType::challan && (status == u"converted" || !challanMoves)))
            effect = 0;
        const double expected = effect * models::d(r.value(u"lines"));
        const double moved = models::d(r.value(u"moved"));
        if (!near(expected, moved, 0.0005))
            found << Break{QStringLiteral("a document moves what its lines say"),
                           QStringLiteral("%1 %2 (%3%4): moves %5, lines %6")
                               .arg(type.shortLabel(), r.value(u"number").toString(), status,
                                    models::isNull(r.value(u"deleted_at")) ? QString() : QStringLiteral(", in the bin"))
                               .arg(moved)
                               .arg(expected)};
    }
}

void checkSerials(Books& s, QList<Break>& found)
{
    struct Count {
        int in = 0, out = 0;
        bool bought = false;
        QStringList docs;
    };
    QMap<QString, Count> counts;
    const bool challanMoves = s.repo.business(s.bizId)->challanReducesStock();
    for (const Row& r : s.db->query(
             QStringLiteral("SELECT d.type, d.number, l.serials FROM document_lines l JOIN documents d ON d.id = l.document_id "
                            "WHERE l.item_id = ? AND l.deleted_at IS NULL AND d.deleted_at IS NULL AND d.status != 'cancelled' "
                            "AND NOT (d.type = 'delivery_challan' AND d.status = 'converted') ORDER BY d.created_at, d.rowid"),
             {s.phoneId})) {
        const DocType type = DocType::of(r.value(u"type").toString());
        int effect = type.stockEffect();
        if (type == DocType::challan && !challanMoves)
            effect = 0;
        DocLine l;
        l.serials = r.value(u"serials").toString();
        for (const QString& serial : l.serialList()) {
            Count& c = counts[serial];
            if (effect > 0)
                ++c.in;
            if (effect < 0)
                ++c.out;
            if (type == DocType::purchase)
                c.bought = true;
            if (effect != 0)
                c.docs << type.shortLabel() + u' ' + r.value(u"number").toString();
        }
    }
    // A phone that went into a kit has left the shelf as a sold one has.
    for (auto it = s.kitUses.cbegin(); it != s.kitUses.cend(); ++it) {
        Count& c = counts[it.key()];
        c.out += it.value();
        c.docs << QStringLiteral("a kit");
    }
    double net = 0;
    int inStock = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const Count& c = it.value();
        const QString history = it.key() + QStringLiteral(" on ") + c.docs.join(QStringLiteral(", "));
        if (c.in > c.out + 1)
            found << Break{QStringLiteral("a phone is not brought in twice"), history};
        if (c.out > c.in + 1)
            found << Break{QStringLiteral("a phone is not taken out twice"), history};
        if (c.bought && c.out > c.in)
            found << Break{QStringLiteral("a bought phone is not taken out more often than brought in"), history};
        net += c.in - c.out;
        if (c.in > c.out)
            ++inStock;
        const QStringList row = s.serial(s.phoneId, it.key());
        const bool listed = !row.isEmpty() && row[0] == u"in_stock";
        if (listed != (c.in > c.out))
            found << Break{QStringLiteral("a phone is in stock exactly when brought in more often than taken out"),
                           history + QStringLiteral(": reads ") + (row.isEmpty() ? QStringLiteral("no row") : row[0])};
    }
    const double stock = s.stock(s.phoneId);
    const qint64 listed = s.count(QStringLiteral("SELECT COUNT(*) FROM serials WHERE item_id = ? AND status = 'in_stock' "
                                                 "AND deleted_at IS NULL"),
                                 {s.phoneId});
    if (!near(stock, net, 0.0005) || listed != inStock)
        found << Break{QStringLiteral("phone stock = serials in stock"),
                       QStringLiteral("stock %1, serials in stock %2, by the documents %3 (%4 in stock)")
                           .arg(stock)
                           .arg(listed)
                           .arg(net)
                           .arg(inStock)};
}

void checkAllocations(Books& s, QList<Break>& found)
{
    for (const Row& r : s.db->query(
             QStringLiteral("SELECT d.id, d.number, d.type, d.total, d.paid, d.status, d.deleted_at, "
                            "(SELECT COALESCE(SUM(a.amount), 0) FROM payment_allocations a JOIN payments p ON p.id = a.payment_id "
                            " WHERE a.document_id = d.id AND a.deleted_at IS NULL AND p.deleted_at IS NULL) AS allocated "
                            "FROM documents d WHERE d.business_id = ? AND d.type IN ('sale', 'sale_return', 'purchase', "
                            "'purchase_return')"),
             {s.bizId})) {
        const QString name = DocType::of(r.value(u"type").toString()).shortLabel() + u' ' + r.value(u"number").toString();
        const double allocated = models::d(r.value(u"allocated"));
        const bool live = models::isNull(r.value(u"deleted_at")) && r.value(u"status").toString() != u"cancelled";
        if (!live && allocated > 0.005)
            found << Break{QStringLiteral("no allocation to a cancelled or binned bill"),
                           name + QStringLiteral(": ") + money2(allocated)};
        if (live && !near(models::d(r.value(u"paid")), allocated))
            found << Break{QStringLiteral("paid = live allocations"),
                           name + QStringLiteral(": paid %1, allocated %2").arg(money2(models::d(r.value(u"paid"))), money2(allocated))};
        if (live && models::d(r.value(u"paid")) > models::d(r.value(u"total")) + eps)
            found << Break{QStringLiteral("paid ≤ total"),
                           name + QStringLiteral(": paid %1 of %2")
                                      .arg(money2(models::d(r.value(u"paid"))), money2(models::d(r.value(u"total"))))};
    }
    for (const Row& r : s.db->query(
             QStringLiteral("SELECT p.number, p.direction, p.party_id, p.doc_id, p.amount, a.document_id, a.amount AS part, "
                            "d.type, d.number AS doc_number, d.party_id AS doc_party FROM payment_allocations a "
                            "JOIN payments p ON p.id = a.payment_id JOIN documents d ON d.id = a.document_id "
                            "WHERE p.business_id = ? AND a.deleted_at IS NULL AND p.deleted_at IS NULL"),
             {s.bizId})) {
        const QString what = r.value(u"number").toString() + QStringLiteral(" → ") + r.value(u"doc_number").toString();
        const QVariant payer = r.value(u"party_id"), billed = r.value(u"doc_party");
        const bool walkIn = models::isNull(payer) || payer.toString().isEmpty();
        const bool walkInBill = models::isNull(billed) || billed.toString().isEmpty();
        const bool sameParty = walkIn ? walkInBill && r.value(u"doc_id").toString() == r.value(u"document_id").toString()
                                      : !walkInBill && payer.toString() == billed.toString();
        if (!sameParty)
            found << Break{QStringLiteral("a payment settles only its own party's bills"),
                           what + QStringLiteral(" (payer %1, bill of %2)")
                                      .arg(s.nameOf(walkIn ? std::nullopt : std::optional(payer.toString())),
                                           s.nameOf(walkInBill ? std::nullopt : std::optional(billed.toString())))};
        const QString type = r.value(u"type").toString();
        const bool settlesIn = type == u"sale" || type == u"purchase_return";
        if (settlesIn != (r.value(u"direction").toString() == u"in"))
            found << Break{QStringLiteral("a payment settles bills of its own direction"), what};
    }
    // Money taken with a bill (at the counter or in the editor) follows the bill to whichever party it
    // is given, and a walk-in's money settles its own bill while that is open: nobody can allocate it.
    for (const Row& r : s.db->query(
             QStringLiteral("SELECT p.number, p.party_id, p.amount, d.number AS doc_number, d.party_id AS doc_party, "
                            "d.total, d.paid, (SELECT COALESCE(SUM(a.amount), 0) FROM payment_allocations a "
                            "WHERE a.payment_id = p.id AND a.deleted_at IS NULL) AS allocated FROM payments p "
                            "JOIN documents d ON d.id = p.doc_id WHERE p.business_id = ? AND p.deleted_at IS NULL "
                            "AND d.deleted_at IS NULL AND d.status != 'cancelled'"),
             {s.bizId})) {
        const auto partyOf = [](const QVariant& v) {
            return models::isNull(v) || v.toString().isEmpty() ? std::nullopt : std::optional(v.toString());
        };
        const std::optional<QString> payer = partyOf(r.value(u"party_id")), billed = partyOf(r.value(u"doc_party"));
        const QString what = r.value(u"number").toString() + QStringLiteral(" taken with ") + r.value(u"doc_number").toString();
        if (payer != billed)
            found << Break{QStringLiteral("money taken with a bill follows its party"),
                             what + QStringLiteral(": payer %1, bill of %2").arg(s.nameOf(payer), s.nameOf(billed))};
        const double due = models::d(r.value(u"total")) - models::d(r.value(u"paid"));
        if (!payer && due > eps && models::d(r.value(u"allocated")) < models::d(r.value(u"amount")) - eps)
            found << Break{QStringLiteral("a walk-in's money settles its own open bill"),
                             what + QStringLiteral(": %1 of %2 allocated, %3 due")
                                        .arg(money2(models::d(r.value(u"allocated"))), money2(models::d(r.value(u"amount"))),
                                             money2(due))};
    }
    for (const Row& r : s.db->query(
             QStringLiteral("SELECT p.number, p.amount, (SELECT COALESCE(SUM(a.amount), 0) FROM payment_allocations a "
                            "WHERE a.payment_id = p.id AND a.deleted_at IS NULL) AS allocated FROM payments p "
                            "WHERE p.business_id = ? AND p.deleted_at IS NULL"),
             {s.bizId})) {
        if (models::d(r.value(u"allocated")) > models::d(r.value(u"amount")) + eps)
            found << Break{QStringLiteral("a payment allocates no more than its amount"),
                           r.value(u"number").toString() + QStringLiteral(": %1 of %2")
                                                               .arg(money2(models::d(r.value(u"allocated"))),
                                                                    money2(models::d(r.value(u"amount"))))};
    }
}

void checkParties(Books& s, QList<Break>& found)
{
    for (const Party& p : s.repo.parties(s.bizId)) {
        const double docs = s.db->sum(
            QStringLiteral("SELECT SUM(CASE type WHEN 'sale' THEN total WHEN 'purchase_return' THEN total "
                           "WHEN 'sale_return' THEN -total WHEN 'purchase' THEN -total ELSE 0 END) FROM documents "
                           "WHERE party_id = ? AND deleted_at IS NULL AND status != 'cancelled'"),
            {p.id});
        const double pays = s.db->sum(QStringLiteral("SELECT SUM(CASE direction WHEN 'in' THEN -amount ELSE amount END) "
                                                     "FROM payments WHERE party_id = ? AND deleted_at IS NULL"),
                                      {p.id});
        const double expected = p.openingBalance + docs + pays;
        if (!near(p.balance, expected))
            found << Break{QStringLiteral("a party's balance = its opening, bills and payments"),
                           QStringLiteral("%1: balance %2, by the rows %3").arg(p.name, money2(p.balance), money2(expected))};
        const double points = s.db->sum(QStringLiteral("SELECT SUM(points) FROM loyalty_txns WHERE party_id = ? "
                                                       "AND deleted_at IS NULL"),
                                        {p.id});
        if (!near(p.loyaltyPoints, points))
            found << Break{QStringLiteral("a party's points = its live points lines"),
                           QStringLiteral("%1: %2, lines %3").arg(p.name, money2(p.loyaltyPoints), money2(points))};
        const LedgerSummary figures = s.repo.partyLedgerSummary(p.id);
        const QList<LedgerEntry> ledger = s.repo.partyLedger(p.id);
        const double last = ledger.isEmpty() ? 0 : ledger.last().balance;
        if (!near(figures.closing, p.balance) || !near(last, p.balance))
            found << Break{QStringLiteral("a party's statement closes on its balance"),
                           QStringLiteral("%1: balance %2, statement %3, ledger %4")
                               .arg(p.name, money2(p.balance), money2(figures.closing), money2(last))};
        // What is due either way on open bills, less what was paid on account and not yet set against a
        // bill, is the balance.
        double dues = p.openingBalance;
        for (const Doc& d : s.repo.openDocs(p.id, QStringLiteral("in")))
            dues += d.total - d.paid;
        for (const Doc& d : s.repo.openDocs(p.id, QStringLiteral("out")))
            dues -= d.total - d.paid;
        dues += s.db->sum(QStringLiteral("SELECT SUM((CASE direction WHEN 'in' THEN -1 ELSE 1 END) * (amount - "
                                         "(SELECT COALESCE(SUM(a.amount), 0) FROM payment_allocations a WHERE a.payment_id = p.id "
                                         "AND a.deleted_at IS NULL))) FROM payments p WHERE party_id = ? AND deleted_at IS NULL"),
                          {p.id});
        if (!near(dues, p.balance, 0.03))
            found << Break{QStringLiteral("a party's dues and advances make its balance"),
                           QStringLiteral("%1: balance %2, dues less advances %3").arg(p.name, money2(p.balance), money2(dues))};
    }
}

// Points come only from live bills.
void checkPoints(Books& s, QList<Break>& found)
{
    for (const Row& r : s.db->query(QStringLiteral("SELECT d.type, d.number, d.status, d.deleted_at, t.points FROM loyalty_txns t "
                                                   "JOIN documents d ON d.id = t.doc_id WHERE t.business_id = ? "
                                                   "AND t.deleted_at IS NULL AND (d.deleted_at IS NOT NULL "
                                                   "OR d.status = 'cancelled')"),
                                    {s.bizId}))
        found << Break{QStringLiteral("no points from a cancelled or binned bill"),
                       QStringLiteral("%1 %2: %3 points")
                           .arg(DocType::of(r.value(u"type").toString()).shortLabel(), r.value(u"number").toString(),
                                money2(models::d(r.value(u"points"))))};
}

void checkAccounts(Books& s, QList<Break>& found)
{
    const qint64 onDeleted = s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns t JOIN accounts a ON a.id = t.account_id "
                                                    "WHERE t.business_id = ? AND t.deleted_at IS NULL AND a.deleted_at IS NOT NULL"),
                                     {s.bizId});
    if (onDeleted > 0) {
        const auto row = s.db->one(QStringLiteral("SELECT a.name, t.kind, t.amount FROM account_txns t JOIN accounts a "
                                                  "ON a.id = t.account_id WHERE t.business_id = ? AND t.deleted_at IS NULL "
                                                  "AND a.deleted_at IS NOT NULL"),
                                   {s.bizId});
        found << Break{QStringLiteral("no money on a deleted account"),
                       QStringLiteral("%1: %2 %3").arg(row->value(u"name").toString(), row->value(u"kind").toString(),
                                                       money2(models::d(row->value(u"amount"))))};
    }
    const auto entries = [&](const QVariant& ref) {
        return s.db->sum(QStringLiteral("SELECT SUM(amount) FROM account_txns WHERE ref_id = ? AND deleted_at IS NULL"), {ref});
    };
    for (const Row& r : s.db->query(QStringLiteral("SELECT p.id, p.number, p.direction, p.amount, p.mode, p.deleted_at, "
                                                   "p.cheque_id, c.status FROM payments p LEFT JOIN cheques c ON c.id = p.cheque_id "
                                                   "WHERE p.business_id = ?"),
                                    {s.bizId})) {
        const bool live = models::isNull(r.value(u"deleted_at"));
        const double sign = r.value(u"direction").toString() == u"in" ? 1 : -1;
        const bool cheque = r.value(u"mode").toString() == u"cheque" && !models::isNull(r.value(u"cheque_id"));
        double expected = 0;
        if (live && (!cheque || r.value(u"status").toString() == u"cleared"))
            expected = sign * models::d(r.value(u"amount"));
        const double got = entries(r.value(u"id")) + (cheque ? entries(r.value(u"cheque_id")) : 0.0);
        if (!near(got, expected))
            found << Break{QStringLiteral("a payment's money is in its account once"),
                           QStringLiteral("%1 (%2%3): entries %4, expected %5")
                               .arg(r.value(u"number").toString(), r.value(u"mode").toString(),
                                    live ? QString() : QStringLiteral(", in the bin"), money2(got), money2(expected))};
    }
    for (const Row& r : s.db->query(QStringLiteral("SELECT id, number, amount, is_income, deleted_at FROM expenses "
                                                   "WHERE business_id = ?"),
                                    {s.bizId})) {
        const bool live = models::isNull(r.value(u"deleted_at"));
        const double expected = live ? (r.value(u"is_income").toBool() ? 1 : -1) * models::d(r.value(u"amount")) : 0;
        if (!near(entries(r.value(u"id")), expected))
            found << Break{QStringLiteral("an expense's money is in its account once"),
                           QStringLiteral("%1: entries %2, expected %3")
                               .arg(r.value(u"number").toString(), money2(entries(r.value(u"id"))), money2(expected))};
    }
    for (const Account& a : s.repo.accounts(s.bizId)) {
        const double sum = a.openingBalance
                           + s.db->sum(QStringLiteral("SELECT SUM(amount) FROM account_txns WHERE account_id = ? "
                                                      "AND deleted_at IS NULL"),
                                       {a.id});
        if (!near(a.balance, sum))
            found << Break{QStringLiteral("an account = its live entries"),
                           QStringLiteral("%1: %2, entries %3").arg(a.name, money2(a.balance), money2(sum))};
    }
}

void checkCosts(Books& s, QList<Break>& found)
{
    double value = 0;
    for (const Item& item : s.repo.items(s.bizId)) {
        if (item.type == u"service" || !item.trackStock)
            continue;
        if (item.stock > 0.0005)
            value += item.stock * Repo::unitCost(item);
        if (item.stock <= 0.0005 || item.avgCost <= 0)
            continue;
        // The costs of the units the average weighs: live purchases at their rates, hand-added units
        // at the cost they came in at, returned goods at the cost they left at.
        QList<double> costs = s.handCosts.value(item.id);
        for (const Row& r : s.db->query(
                 QStringLiteral("SELECT l.taxable, l.qty + l.free_qty AS q FROM document_lines l JOIN documents d "
                                "ON d.id = l.document_id WHERE l.item_id = ? AND d.type = 'purchase' AND d.deleted_at IS NULL "
                                "AND d.status != 'cancelled' AND l.deleted_at IS NULL AND l.qty + l.free_qty > 0"),
                 {item.id}))
            costs << models::d(r.value(u"taxable")) / models::d(r.value(u"q"));
        // Goods a customer brings back come in at the cost they went out at.
        for (const Row& r : s.db->query(
                 QStringLiteral("SELECT l.cost FROM document_lines l JOIN documents d ON d.id = l.document_id "
                                "WHERE l.item_id = ? AND d.type = 'sale_return' AND d.deleted_at IS NULL "
                                "AND d.status != 'cancelled' AND l.deleted_at IS NULL AND l.cost > 0"),
                 {item.id}))
            costs << models::d(r.value(u"cost"));
        if (costs.isEmpty())
            continue;
        const auto [low, high] = std::minmax_element(costs.cbegin(), costs.cend());
        if (item.avgCost < *low - eps || item.avgCost > *high + eps)
            found << Break{QStringLiteral("the average cost lies within the costs it weighs"),
                           QStringLiteral("%1: average %2, costs %3 to %4 (stock %5)")
                               .arg(item.name, money2(item.avgCost), money2(*low), money2(*high))
                               .arg(item.stock)};
    }
    const double summary = s.repo.itemsSummary(s.bizId).stockValue;
    if (!near(summary, value, 0.05))
        found << Break{QStringLiteral("stock value = stock × average cost"),
                       QStringLiteral("summary %1, by the items %2").arg(money2(summary), money2(value))};
}

// Every live, uncancelled return takes back, for each item and batch and for each serial number, no
// more than its live, uncancelled bill holds; the returns of one bill count together.
void checkReturns(Books& s, QList<Break>& found)
{
    struct Held {
        QHash<QString, double> bill, back;  // by item and batch, and by item and serial number
        QStringList returns;
    };
    QMap<QString, Held> bills;
    const auto add = [](QHash<QString, double>& to, const Row& r) {
        const QString item = r.value(u"item_id").toString();
        to[item + u'|' + r.value(u"batch").toString()] += models::d(r.value(u"q"));
        DocLine l;
        l.serials = r.value(u"serials").toString();
        for (const QString& serial : l.serialList())
            to[item + QStringLiteral("|#") + serial] += 1;
    };
    const QString lines = QStringLiteral("SELECT l.item_id, COALESCE(l.batch_no, '') AS batch, l.serials, l.qty + l.free_qty AS q, "
                                         "d.id, d.type, d.number, d.ref_doc_id FROM document_lines l JOIN documents d "
                                         "ON d.id = l.document_id WHERE l.deleted_at IS NULL AND l.item_id IS NOT NULL "
                                         "AND d.business_id = ? AND d.deleted_at IS NULL AND d.status != 'cancelled' ");
    for (const Row& r : s.db->query(lines + QStringLiteral("AND d.type IN ('sale_return', 'purchase_return') "
                                                            "AND d.ref_doc_id IS NOT NULL"),
                                    {s.bizId})) {
        Held& h = bills[r.value(u"ref_doc_id").toString()];
        add(h.back, r);
        const QString name = DocType::of(r.value(u"type").toString()).shortLabel() + u' ' + r.value(u"number").toString();
        if (!h.returns.contains(name))
            h.returns << name;
    }
    for (const Row& r : s.db->query(lines + QStringLiteral("AND d.type IN ('sale', 'purchase')"), {s.bizId}))
        if (bills.contains(r.value(u"id").toString()))
            add(bills[r.value(u"id").toString()].bill, r);
    for (auto it = bills.cbegin(); it != bills.cend(); ++it) {
        for (auto back = it->back.cbegin(); back != it->back.cend(); ++back) {
            const double held = it->bill.value(back.key());
            if (back.value() <= held + 0.0005)
                continue;
            const auto bill = s.db->one(QStringLiteral("SELECT type, number, status, deleted_at FROM documents WHERE id = ?"),
                                        {it.key()});
            const QString item = s.db->scalar(QStringLiteral("SELECT name FROM items WHERE id = ?"),
                                              {back.key().section(u'|', 0, 0)})
                                     .toString();
            const QString state = !bill                                           ? QStringLiteral("deleted for good")
                                  : !models::isNull(bill->value(u"deleted_at"))   ? QStringLiteral("in the bin")
                                  : bill->value(u"status").toString() == u"cancelled" ? QStringLiteral("cancelled")
                                                                                  : QStringLiteral("live");
            const QString billName = bill ? DocType::of(bill->value(u"type").toString()).shortLabel() + u' '
                                                + bill->value(u"number").toString()
                                          : it.key();
            const QString what = QString(item + u' ' + back.key().section(u'|', 1).remove(u'#')).trimmed();
            found << Break{QStringLiteral("a return takes back no more than its live bill holds"),
                           QStringLiteral("%1 of %2 (%3): %4 taken back of %5, the bill holds %6")
                               .arg(it->returns.join(QStringLiteral(" + ")), billName, state,
                                    QString::number(back.value()), what, QString::number(held))};
        }
    }
}

// No live, uncancelled bill gives back through its live, uncancelled returns more of any figure than it
// carries: its taxable value and each tax (a return of the other kind of supply only its taxable value
// and cess), the tax on its charges (what its tax comes to beyond its lines'), its total before
// round-off, each charge by name, and each line without an item by name, in value and units (the units
// by item are checkReturns'). A line's value may differ by a paisa of the bill discount's spread on
// each part, and a figure worked out of two stored ones by a paisa a part.
void checkReturnFigures(Books& s, QList<Break>& found)
{
    struct Bill {
        std::array<double, 5> figures{};
        std::array<double, 5> back{};
        double whole = 0, wholeBack = 0;
        double chargeTax = 0, chargeTaxBack = 0;
        Extras carried, given;
        bool igst = false;
        QStringList returns;
    };
    QHash<QString, Bill> bills;
    const QString liveReturn = QStringLiteral("r.deleted_at IS NULL AND r.status != 'cancelled' "
                                              "AND r.type IN ('sale_return', 'purchase_return')");
    const auto figuresOf = [](const Row& r) {
        return std::array<double, 5>{models::d(r.value(u"taxable")), models::d(r.value(u"cgst")), models::d(r.value(u"sgst")),
                                     models::d(r.value(u"igst")), models::d(r.value(u"cess"))};
    };
    // A document's tax beyond its lines' is its charges'.
    const auto chargeTaxOf = [](const QString& doc) {
        return QString(doc + QStringLiteral(".cgst + ") + doc + QStringLiteral(".sgst + ") + doc
                       + QStringLiteral(".igst - (SELECT TOTAL(l.cgst + l.sgst + l.igst) FROM document_lines l "
                                        "WHERE l.document_id = ")
                       + doc + QStringLiteral(".id AND l.deleted_at IS NULL) AS charge_tax"));
    };
    for (const Row& r : s.db->query(QStringLiteral("SELECT b.id, b.is_igst, b.taxable, b.cgst, b.sgst, b.igst, b.cess, b.charges, "
                                                   "b.total - b.round_off + b.loyalty_redeemed AS whole, ")
                                        + chargeTaxOf(QStringLiteral("b"))
                                        + QStringLiteral(" FROM documents b WHERE b.business_id = ? AND b.deleted_at IS NULL "
                                                   "AND b.status != 'cancelled' AND b.type IN ('sale', 'purchase') AND EXISTS "
                                                   "(SELECT 1 FROM documents r WHERE r.ref_doc_id = b.id AND ")
                                        + liveReturn + u')',
                                    {s.bizId})) {
        Bill& bill = bills[r.value(u"id").toString()];
        bill.figures = figuresOf(r);
        bill.igst = r.value(u"is_igst").toBool();
        bill.whole = models::d(r.value(u"whole"));
        bill.chargeTax = models::d(r.value(u"charge_tax"));
        bill.carried.addCharges(r.value(u"charges"));
    }
    if (bills.isEmpty())
        return;
    for (const Row& r : s.db->query(QStringLiteral("SELECT r.ref_doc_id, r.type, r.number, r.is_igst, r.taxable, r.cgst, r.sgst, "
                                                   "r.igst, r.cess, r.charges, r.total - r.round_off AS whole, ")
                                        + chargeTaxOf(QStringLiteral("r"))
                                        + QStringLiteral(" FROM documents r WHERE r.business_id = ? AND ") + liveReturn,
                                    {s.bizId})) {
        const auto it = bills.find(r.value(u"ref_doc_id").toString());
        if (it == bills.end())
            continue;
        const std::array<double, 5> f = figuresOf(r);
        const bool sameSupply = r.value(u"is_igst").toBool() == it->igst;
        for (size_t i = 0; i < f.size(); ++i)
            if (sameSupply || i == 0 || i == 4)
                it->back[i] += f[i];
        it->wholeBack += models::d(r.value(u"whole"));
        if (sameSupply)
            it->chargeTaxBack += models::d(r.value(u"charge_tax"));
        it->given.addCharges(r.value(u"charges"));
        it->returns << DocType::of(r.value(u"type").toString()).shortLabel() + u' ' + r.value(u"number").toString();
    }
    // The bills' lines first: a return's line counts units only at a rate its bill charged for that name.
    for (const Row& r : s.db->query(QStringLiteral("SELECT l.document_id, r.ref_doc_id, r.type, l.name, l.qty, l.rate, "
                                                   "ROUND(l.qty * l.rate - l.discount, 2) AS value FROM document_lines l JOIN documents r ON r.id = l.document_id "
                                                   "WHERE l.item_id IS NULL AND l.deleted_at IS NULL AND r.business_id = ? "
                                                   "AND (r.type IN ('sale', 'purchase') OR ")
                                        + liveReturn + u") ORDER BY r.type IN ('sale', 'purchase') DESC",
                                    {s.bizId})) {
        const QString type = r.value(u"type").toString();
        const bool isBill = type == u"sale" || type == u"purchase";
        const auto it = bills.find(r.value(isBill ? QStringView(u"document_id") : QStringView(u"ref_doc_id")).toString());
        if (it == bills.end())
            continue;
        const QString name = r.value(u"name").toString();
        const double rate = models::d(r.value(u"rate"));
        const double units = models::d(r.value(u"qty"));
        if (isBill) {
            it->carried.addLine(name, models::d(r.value(u"value")), units, 1, rate);
        } else {
            it->given.addLine(name, models::d(r.value(u"value")), it->carried.rates.value(countedName(name)).contains(qRound64(rate * 100)) ? units : 0, 1, rate);
        }
    }
    const QStringList figureNames{QStringLiteral("taxable value"), QStringLiteral("CGST"), QStringLiteral("SGST"),
                                  QStringLiteral("IGST"), QStringLiteral("cess")};
    for (auto it = bills.cbegin(); it != bills.cend(); ++it) {
        QStringList over;
        for (size_t i = 0; i < it->figures.size(); ++i)
            if (it->back[i] > it->figures[i] + 0.005)
                over << QStringLiteral("%1 %2 of %3").arg(figureNames[qsizetype(i)], money2(it->back[i]), money2(it->figures[i]));
        const double worked = 0.01 * double(it->returns.size() + 1) + 0.005;
        // Charges' tax added up says nothing where a charge below zero takes tax off the others: each
        // charge is held by its name and value below, and the bill's taxes and total above.
        const bool belowZero = std::any_of(it->carried.charge.cbegin(), it->carried.charge.cend(),
                                           [](double amount) { return amount < 0; });
        if (!belowZero && it->chargeTaxBack > it->chargeTax + worked)
            over << QStringLiteral("charges' tax %1 of %2").arg(money2(it->chargeTaxBack), money2(it->chargeTax));
        if (it->wholeBack > it->whole + 0.005)
            over << QStringLiteral("total before round-off %1 of %2").arg(money2(it->wholeBack), money2(it->whole));
        // Names the bill does not carry stay free. A charge below zero is held on its side of zero: part
        // of it may go back, as of any other.
        const auto chargeBeyond = [](double given, double carried) {
            return carried < 0 ? given < carried - 0.005 : given > carried + 0.005;
        };
        for (auto c = it->given.charge.cbegin(); c != it->given.charge.cend(); ++c)
            if (const auto on = it->carried.charge.find(c.key()); on != it->carried.charge.cend() && chargeBeyond(c.value(), *on))
                over << QStringLiteral("charge %1 %2 of %3").arg(c.key(), money2(c.value()), money2(*on));
        const double spread = 0.01 * double(it->returns.size()) + 0.005;
        for (auto v = it->given.lineValue.cbegin(); v != it->given.lineValue.cend(); ++v) {
            const auto on = it->carried.lineValue.find(v.key());
            if (on == it->carried.lineValue.cend())
                continue;
            const double units = it->given.lineUnits.value(v.key()), held = it->carried.lineUnits.value(v.key());
            if (v.value() > *on + spread || units > held + 0.0005)
                over << QStringLiteral("line %1 %2 (%3 units) of %4 (%5 units)")
                            .arg(v.key(), money2(v.value()))
                            .arg(units)
                            .arg(money2(*on))
                            .arg(held);
        }
        if (over.isEmpty())
            continue;
        const auto bill = s.db->one(QStringLiteral("SELECT type, number FROM documents WHERE id = ?"), {it.key()});
        found << Break{QStringLiteral("no figure of a bill is paid back beyond it"),
                       QStringLiteral("%1 %2 given back by %3: %4")
                           .arg(DocType::of(bill->value(u"type").toString()).shortLabel(), bill->value(u"number").toString(),
                                it->returns.join(QStringLiteral(" + ")), over.join(QStringLiteral("; ")))};
    }
}

// Within the state CGST and SGST are equal halves on every stored document and line (charges count in
// their document's).
void checkHalves(Books& s, QList<Break>& found)
{
    for (const Row& r : s.db->query(QStringLiteral("SELECT d.type, d.number, NULL AS line, d.cgst, d.sgst FROM documents d "
                                                   "WHERE d.business_id = ? AND NOT d.is_igst AND ABS(d.cgst - d.sgst) > 0.001 "
                                                   "UNION ALL SELECT d.type, d.number, l.name, l.cgst, l.sgst FROM document_lines l "
                                                   "JOIN documents d ON d.id = l.document_id WHERE d.business_id = ? "
                                                   "AND NOT d.is_igst AND l.deleted_at IS NULL AND ABS(l.cgst - l.sgst) > 0.001 "
                                                   "LIMIT 1"),
                                    {s.bizId, s.bizId}))
        found << Break{QStringLiteral("CGST equals SGST on every document within the state"),
                       QStringLiteral("%1 %2%3: CGST %4, SGST %5")
                           .arg(DocType::of(r.value(u"type").toString()).shortLabel(), r.value(u"number").toString(),
                                models::isNull(r.value(u"line")) ? QString() : QStringLiteral(", line ") + r.value(u"line").toString(),
                                money2(models::d(r.value(u"cgst"))), money2(models::d(r.value(u"sgst"))))};
}

// Every stored line reads its quantity × rate less its discounts: Doc::recalc run again on a stored
// document gives every line the gross, discount and taxable value it holds (its share of the bill
// discount as the spread gives it), and the document its taxable value. Every line's tax, each half
// (or its IGST) and its cess, lies within a paisa of its rate on the line's own taxable value, on every
// document, a part of a bill too. A line priced with tax included and no share of a bill discount
// comes to its price: its quantity × rate less its discount. Only the documents whose amounts or lines
// changed since the last check are read; an earlier copy's documents are its own.
void checkLineAmounts(Books& s, QList<Break>& found)
{
    const Business biz = *s.repo.business(s.bizId);
    const bool gst = biz.isGst() && !biz.isComposition();
    QStringList changed;
    for (const Row& r : s.db->query(QStringLiteral("SELECT d.id, d.taxable || '|' || d.bill_discount || '|' || d.bill_discount_pct "
                                                   "|| '|' || COUNT(l.id) || '|' || TOTAL(l.taxable) || '|' || TOTAL(l.gross) "
                                                   "|| '|' || TOTAL(l.discount) || '|' || TOTAL(l.qty * l.rate) || '|' "
                                                   "|| TOTAL(l.cgst) || '|' || TOTAL(l.sgst) || '|' || TOTAL(l.igst) || '|' "
                                                   "|| TOTAL(l.cess) || '|' || TOTAL(l.price_incl_tax) || '|' || d.is_igst || '|' "
                                                   "|| COALESCE(MIN(l.id), '') || COALESCE(MAX(l.id), '') AS k FROM documents d "
                                                   "LEFT JOIN document_lines l ON l.document_id = d.id AND l.deleted_at IS NULL "
                                                   "WHERE d.business_id = ? GROUP BY d.id"),
                                    {s.bizId})) {
        const QString id = r.value(u"id").toString(), key = r.value(u"k").toString();
        if (auto seen = s.amountsChecked.find(id); seen == s.amountsChecked.end() || *seen != key) {
            s.amountsChecked.insert(id, key);
            if (s.olderWrote)
                s.olderDocs.insert(id);
            else if (!s.olderDocs.contains(id))
                changed << id;
        }
    }
    for (const QString& id : changed) {
        const std::optional<Doc> stored = s.repo.doc(id);
        if (!stored || stored->lines.isEmpty())
            continue;
        Doc again = *stored;
        again.recalc(biz.roundOff(), gst);
        QStringList off;
        // A line priced with tax included and no share of a bill discount reads as its price: its taxes
        // may be spread over the parts of its bill, and its taxable value takes what they leave, so its
        // taxable value is held by "comes to its price" below, not by working the line again.
        const auto byPrice = [&](const DocLine& l) { return l.priceInclTax && stored->billDiscount <= 0.005; };
        bool anyByPrice = false;
        double linesTaxable = 0;
        for (qsizetype i = 0; i < stored->lines.size(); ++i) {
            const DocLine &was = stored->lines[i], &is = again.lines[i];
            anyByPrice = anyByPrice || byPrice(was);
            linesTaxable += was.taxable;
            if (!near(was.gross, is.gross, 0.001) || !near(was.discount, is.discount, 0.001)
                || (!byPrice(was) && !near(was.taxable, is.taxable, 0.001)))
                off << QStringLiteral("%1 %2 × %3 less %4 % and ₹%5: stored gross %6, discount %7, taxable %8; "
                                      "reads %9, %10, %11")
                           .arg(was.name)
                           .arg(was.qty)
                           .arg(money2(was.rate))
                           .arg(was.discountPct)
                           .arg(money2(was.discountAmt), money2(was.gross), money2(was.discount), money2(was.taxable),
                                money2(is.gross), money2(is.discount), money2(is.taxable));
        }
        const double linesRead = anyByPrice ? calc::round2(linesTaxable) : again.taxable;
        if (!near(stored->taxable, linesRead, 0.001))
            off << QStringLiteral("taxable value %1, its lines read %2").arg(money2(stored->taxable), money2(linesRead));
        if (!off.isEmpty())
            found << Break{QStringLiteral("every line reads its quantity × rate less its discounts"),
                           QStringLiteral("%1 %2 (bill discount %3, %4 %): %5")
                               .arg(stored->type.shortLabel(), stored->number, money2(stored->billDiscount))
                               .arg(stored->billDiscountPct)
                               .arg(off.join(QStringLiteral("; ")))};
        if (!gst)
            continue;
        const QString name = stored->type.shortLabel() + u' ' + stored->number;
        QStringList beyond, unlike;
        for (const DocLine& l : stored->lines) {
            const double half = l.taxable * l.taxRate / 200, cess = l.taxable * l.cessRate / 100;
            const auto within = [](double tax, double exact) { return std::abs(tax - exact) <= 0.01 + 1e-6; };
            const bool ok = (stored->isIgst ? within(l.igst, 2 * half) : within(l.cgst, half) && within(l.sgst, half))
                            && within(l.cess, cess);
            if (!ok)
                beyond << QStringLiteral("%1 taxable %2 at %3 %%4: CGST %5, SGST %6, IGST %7, cess %8")
                              .arg(l.name, money2(l.taxable))
                              .arg(l.taxRate)
                              .arg(l.cessRate > 0 ? QStringLiteral(" + cess %1 %").arg(l.cessRate) : QString())
                              .arg(money2(l.cgst), money2(l.sgst), money2(l.igst), money2(l.cess));
            const double price = calc::round2(calc::round2(l.qty * l.rate) - l.discount);
            const double cameTo = calc::round2(l.taxable + l.cgst + l.sgst + l.igst + l.cess);
            if (l.priceInclTax && stored->billDiscount <= 0.005 && !near(cameTo, price, 0.001))
                unlike << QStringLiteral("%1 × %2 at %3 with %4 % included less %5 comes to %6")
                              .arg(l.name)
                              .arg(l.qty)
                              .arg(money2(l.rate))
                              .arg(l.taxRate)
                              .arg(money2(l.discount), money2(cameTo));
        }
        if (!beyond.isEmpty())
            found << Break{QStringLiteral("every line's tax lies within a paisa of its rate on its taxable value"),
                           name + QStringLiteral(": ") + beyond.join(QStringLiteral("; "))};
        if (!unlike.isEmpty())
            found << Break{QStringLiteral("a line priced with tax included comes to its price"),
                           name + QStringLiteral(": ") + unlike.join(QStringLiteral("; "))};
    }
}

// The average cost of every item entered by hand: its live moves (transfers aside) in the order the
// shop wrote them (a document where it was first saved, one made from a delivery challan where the
// challan was, a move of its own where it was written). Each unit with a cost weighs at it: a purchase
// at its line's value over its units (₹0 for goods that came free), goods a customer brings back at
// their line's cost, opening stock, an adjustment or an assembly at the cost it came in with. Units
// entered without a cost (or at ₹0) other than bought take the cost of the first costed units after
// them, or join the average they find. None when no unit with
// a cost is live: then the average cannot be known.
struct HandAverage {
    std::optional<double> average;
    QStringList moves;  // the moves in words, in order
};

// By item, of every item with moves.
QHash<QString, HandAverage> averagesByHand(Books& s)
{
    struct Move {
        qint64 place = 0;
        qint64 sort = 0;
        qint64 rowid = 0;
        double qty = 0;
        std::optional<double> cost;  // none: units without a cost
        QString label;
    };
    QHash<QString, QList<Move>> byItem;
    for (const Row& r : s.db->query(
             QStringLiteral("SELECT m.id, m.item_id, m.rowid AS rid, m.qty, m.rate, m.kind, m.doc_id, d.type, d.number, d.ref_doc_id, "
                            "c.type AS ref_type, l.sort, l.taxable, l.qty + l.free_qty AS lq, l.cost "
                            "FROM stock_moves m LEFT JOIN documents d ON d.id = m.doc_id "
                            "LEFT JOIN document_lines l ON l.id = m.line_id LEFT JOIN documents c ON c.id = d.ref_doc_id "
                            "WHERE m.business_id = ? AND m.deleted_at IS NULL AND m.kind != 'transfer'"),
             {s.bizId})) {
        Move m;
        m.rowid = r.value(u"rid").toLongLong();
        m.qty = models::d(r.value(u"qty"));
        const QString kind = r.value(u"kind").toString();
        if (models::isNull(r.value(u"doc_id"))) {
            m.place = s.entryOf.value(r.value(u"id").toString());
            if (models::d(r.value(u"rate")) > 0)
                m.cost = models::d(r.value(u"rate"));
            m.label = kind;
        } else {
            const QString type = r.value(u"type").toString();
            const bool fromChallan = r.value(u"ref_type").toString() == u"delivery_challan" && type != u"sale_return"
                                     && type != u"purchase_return";
            m.place = s.entryOf.value(fromChallan ? r.value(u"ref_doc_id").toString() : r.value(u"doc_id").toString());
            m.sort = r.value(u"sort").toLongLong();
            // Goods bought at ₹0 came free and weigh at 0; goods brought back weigh at the cost they left at.
            if (type == u"purchase" && models::d(r.value(u"lq")) > 0)
                m.cost = models::d(r.value(u"taxable")) / models::d(r.value(u"lq"));
            else if (type == u"sale_return" && models::d(r.value(u"cost")) > 0)
                m.cost = models::d(r.value(u"cost"));
            m.label = DocType::of(type).shortLabel() + u' ' + r.value(u"number").toString()
                      + (fromChallan ? QStringLiteral(" at its challan") : QString());
        }
        if (m.qty <= 0)
            m.cost.reset();
        byItem[r.value(u"item_id").toString()] << m;
    }
    QHash<QString, HandAverage> out;
    for (auto it = byItem.begin(); it != byItem.end(); ++it) {
        QList<Move>& moves = it.value();
        std::sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
            return std::tie(a.place, a.sort, a.rowid) < std::tie(b.place, b.sort, b.rowid);
        });
        HandAverage& hand = out[it.key()];
        double stock = 0;
        for (const Move& m : moves) {
            if (m.cost) {
                const double earlier = std::max(stock, 0.0);
                hand.average = hand.average && earlier + m.qty > 0
                                   ? calc::round2((earlier * *hand.average + m.qty * *m.cost) / (earlier + m.qty), 4)
                                   : *m.cost;
            }
            stock += m.qty;
            hand.moves << QStringLiteral("%1%2%3 %4")
                              .arg(m.qty > 0 ? QStringLiteral("+") : QString())
                              .arg(m.qty)
                              .arg(m.cost ? QStringLiteral("@") + money2(*m.cost) : QString(), m.label);
        }
    }
    return out;
}

void checkAverageCost(Books& s, QList<Break>& found)
{
    const QHash<QString, HandAverage> byHand = averagesByHand(s);
    for (const Item& item : s.repo.items(s.bizId)) {
        if (item.type == u"service" || !item.trackStock)
            continue;
        const HandAverage hand = byHand.value(item.id);
        if (hand.average && std::abs(item.avgCost - *hand.average) > 0.0006)
            found << Break{QStringLiteral("the average cost = its live moves entered by hand in order"),
                           QStringLiteral("%1: stored %2, by hand %3; moves: %4")
                               .arg(item.name, QString::number(item.avgCost, 'f', 4), QString::number(*hand.average, 'f', 4),
                                    hand.moves.join(QStringLiteral(", ")))};
    }
}

// The purchase price is the owner's: only the save of a purchase that is the item's latest live one in
// the order of entry sets it (to that purchase's last line of the item, a unit's value without tax),
// or the item form; every other write leaves it. A new purchase is the latest; a purchase saved again
// or restored that is the latest may set it or leave it.
void checkPurchasePrice(Books& s, QList<Break>& found)
{
    // Each item's latest live purchase, and its last line's unit value.
    struct Latest {
        qint64 at = -1;
        QString id;
        double cost = 0;
    };
    QHash<QString, Latest> latestOf;
    for (const Row& r : s.db->query(
             QStringLiteral("SELECT d.id, l.item_id, l.taxable, l.qty + l.free_qty AS q FROM document_lines l JOIN documents d "
                            "ON d.id = l.document_id WHERE d.business_id = ? AND l.item_id IS NOT NULL AND l.deleted_at IS NULL "
                            "AND d.type = 'purchase' AND d.deleted_at IS NULL AND d.status != 'cancelled' ORDER BY l.sort"),
             {s.bizId})) {
        Latest& latest = latestOf[r.value(u"item_id").toString()];
        const qint64 at = s.entryOf.value(r.value(u"id").toString());
        if (at >= latest.at && models::d(r.value(u"q")) > 0)
            latest = Latest{at, r.value(u"id").toString(), calc::round2(models::d(r.value(u"taxable")) / models::d(r.value(u"q")))};
    }
    for (const Item& item : s.repo.items(s.bizId)) {
        if (item.type == u"service")
            continue;
        QList<double> allowed{s.priceWas.value(item.id)};
        QString why = QStringLiteral("as it was");
        if (s.priceTyped.contains(item.id)) {
            allowed = {s.priceTyped.value(item.id)};
            why = QStringLiteral("as typed in the item form");
        } else {
            const Latest latest = latestOf.value(item.id);
            const QString& latestId = latest.id;
            const double latestCost = latest.cost;
            if (!latestId.isEmpty() && s.newThisStep.contains(latestId)) {
                allowed = {latestCost};
                why = QStringLiteral("from the new purchase ") + s.numberOf(latestId);
            } else if (!latestId.isEmpty() && s.purchasesWritten.contains(latestId)) {
                allowed << latestCost;
                why = QStringLiteral("as it was, or from the latest purchase ") + s.numberOf(latestId);
            }
        }
        if (std::none_of(allowed.cbegin(), allowed.cend(), [&](double v) { return near(v, item.purchasePrice, 0.005); })) {
            QStringList figures;
            for (double v : allowed)
                figures << money2(v);
            found << Break{QStringLiteral("only the item's latest purchase or the owner sets its purchase price"),
                           QStringLiteral("%1: %2, expected %3 (%4)")
                               .arg(item.name, money2(item.purchasePrice), figures.join(QStringLiteral(" or ")), why)};
        }
        s.priceWas.insert(item.id, item.purchasePrice);
    }
    s.purchasesWritten.clear();
    s.priceTyped.clear();
}

// The rules a walk leaves out (KESTRUNE_WALK_IGNORE: rule names separated by ";"), to look past a break
// that is already known.
const QStringList& ignoredRules()
{
    static const QStringList rules = qEnvironmentVariable("KESTRUNE_WALK_IGNORE").split(u';', Qt::SkipEmptyParts);
    return rules;
}

// The first rule the books break, of those not left out.
std::optional<Break> checkBooks(Books& s)
{
    QList<Break> found;
    for (const auto& check : {checkStock, checkSerials, checkReturns, checkReturnFigures, checkHalves, checkLineAmounts,
                              checkAllocations, checkParties, checkPoints, checkAccounts, checkCosts, checkAverageCost,
                              checkPurchasePrice}) {
        check(s, found);
        for (const Break& b : found) {
            if (!ignoredRules().contains(b.rule))
                return b;
        }
        found.clear();
    }
    return std::nullopt;
}

// Lets failing expectations show a break.
void PrintTo(const Break& b, std::ostream* os)
{
    *os << QString(b.rule + QStringLiteral(": ") + b.detail).toStdString();
}

// ---- running and shrinking -------------------------------------------------------------------------

struct Outcome {
    std::optional<Break> broken{};
    int failedAt = -1;        // the index of the step after which a rule broke
    QStringList log{};        // what each step did, in order
};

Outcome walk(const std::vector<Step>& steps, bool logging)
{
    Books s;
    Outcome out;
    for (int i = 0; i < int(steps.size()); ++i) {
        const QList<Rows> before = tablesOf(*s.db);
        s.beginStep();
        QString said;
        try {
            const std::optional<QString> did = perform(s, steps[size_t(i)]);
            said = did.value_or(QStringLiteral("(nothing to do)"));
        } catch (const DbError& e) {
            out.broken = Break{QStringLiteral("no database error"), e.message()};
        } catch (const RefusalChanged& e) {
            out.broken = Break{e.why.trimmed().isEmpty() ? QStringLiteral("a refusal says why") : QStringLiteral("a refusal changes nothing"),
                               e.why};
        } catch (const std::exception& e) {
            const QString why = QString::fromUtf8(e.what());
            said = QStringLiteral("refused: ") + why;
            if (why.trimmed().isEmpty())
                out.broken = Break{QStringLiteral("a refusal says why"), QString()};
            else if (const QList<Rows> after = tablesOf(*s.db); after != before)
                out.broken = Break{QStringLiteral("a refusal changes nothing"),
                                   why + QStringLiteral(" (changed: ") + changedTables(before, after) + u')'};
        }
        s.tagNew(steps[size_t(i)].a ^ steps[size_t(i)].d);
        s.noteEntries();
        if (logging)
            out.log << said;
        if (!out.broken && s.stepBreak && !ignoredRules().contains(s.stepBreak->rule))
            out.broken = s.stepBreak;
        if (!out.broken)
            out.broken = checkBooks(s);
        if (out.broken) {
            out.failedAt = i;
            return out;
        }
    }
    return out;
}

// The shortest list of steps found that still breaks the same rule: chunks, then single steps, are
// dropped while the rule still breaks.
std::vector<Step> shrink(std::vector<Step> steps, const QString& rule)
{
    const auto breaks = [&](const std::vector<Step>& trial) -> int {
        const Outcome o = walk(trial, false);
        return o.broken && o.broken->rule == rule ? o.failedAt : -1;
    };
    int budget = 600;
    for (size_t chunk = std::max<size_t>(1, steps.size() / 2); budget > 0; chunk = std::max<size_t>(1, chunk / 2)) {
        bool dropped = false;
        for (size_t at = 0; at < steps.size() && budget > 0;) {
            std::vector<Step> trial;
            trial.insert(trial.end(), steps.begin(), steps.begin() + long(at));
            trial.insert(trial.end(), steps.begin() + long(std::min(steps.size(), at + chunk)), steps.end());
            --budget;
            if (const int failedAt = breaks(trial); failedAt >= 0) {
                steps.assign(trial.begin(), trial.begin() + failedAt + 1);
                dropped = true;
            } else {
                at += chunk;
            }
        }
        // Dropping one step changes what the later ones pick, so single steps are tried again until
        // none can go.
        if (chunk == 1 && !dropped)
            break;
    }
    return steps;
}

int envNumber(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Walks `seeds` seeds of `length` steps from `first` on; returns a report of every broken rule (how
// many seeds broke it first, and the first seed that broke it, shrunk) and how many seeds broke.
int walkSeeds(quint32 first, int seeds, int length, QString& report)
{
    QSet<QString> shown;
    QMap<QString, QList<quint32>> seedsOf;  // the seeds each rule broke first
    QStringList everyBreak;                 // each broken seed's first break, in words
    static const bool shrinking = qEnvironmentVariable("KESTRUNE_WALK_SHRINK") != u"0";
    int broken = 0;
    for (int i = 0; i < seeds; ++i) {
        const quint32 seed = first + quint32(i);
        const std::vector<Step> steps = stepsOf(seed, length);
        const Outcome o = walk(steps, false);
        if (!o.broken)
            continue;
        ++broken;
        seedsOf[o.broken->rule] << seed;
        everyBreak << QStringLiteral("seed %1: %2: %3").arg(seed).arg(o.broken->rule, o.broken->detail);
        if (shown.contains(o.broken->rule) || !shrinking)
            continue;
        shown.insert(o.broken->rule);
        const std::vector<Step> shortest = shrink({steps.begin(), steps.begin() + o.failedAt + 1}, o.broken->rule);
        const Outcome replay = walk(shortest, true);
        const Break& b = replay.broken ? *replay.broken : *o.broken;
        report += QStringLiteral("\nseed %1 breaks \"%2\" after %3 of %4 steps; shortest (%5 steps):\n")
                      .arg(seed)
                      .arg(b.rule)
                      .arg(o.failedAt + 1)
                      .arg(length)
                      .arg(shortest.size());
        for (int k = 0; k < replay.log.size(); ++k)
            report += QStringLiteral("  %1. %2\n").arg(k + 1).arg(replay.log[k]);
        report += QStringLiteral("  → ") + b.detail + u'\n';
    }
    QString counts;
    for (auto it = seedsOf.cbegin(); it != seedsOf.cend(); ++it) {
        QStringList list;
        for (quint32 seed : it.value().mid(0, 12))
            list << QString::number(seed);
        counts += QStringLiteral("\"%1\" broke first on %2 seeds: %3%4\n")
                      .arg(it.key())
                      .arg(it.value().size())
                      .arg(list.join(QStringLiteral(", ")), it.value().size() > 12 ? QStringLiteral(", …") : QString());
    }
    report.prepend(counts);
    if (!everyBreak.isEmpty())
        report += QStringLiteral("\nevery broken seed:\n") + everyBreak.join(u'\n') + u'\n';
    return broken;
}

TEST(BooksWalk, EveryRuleOfTheBooksHoldsAfterEveryStep)
{
    const int seeds = envNumber("KESTRUNE_WALK_SEEDS", 3);
    const int length = envNumber("KESTRUNE_WALK_STEPS", 100);
    const auto first = quint32(envNumber("KESTRUNE_WALK_SEED", 1));
    QElapsedTimer timer;
    timer.start();
    QString report;
    const int broken = walkSeeds(first, seeds, length, report);
    std::cout << "walked " << seeds << " seeds × " << length << " steps in " << timer.elapsed() << " ms; broken seeds: "
              << broken << std::endl;
    EXPECT_EQ(broken, 0) << report.toStdString();
}

// Each rule catches books that break it: a small shop whose rows are then written past the
// repository, one fault at a time. A rule a step checks as it writes (a save, an offer, an edit, a
// restore) runs that step's check with the fault where it would act.
TEST(BooksWalk, EachRuleCatchesBooksThatBreakIt)
{
    // The shop's documents by what they are.
    const auto idOf = [](Books& s, const char* type) {
        return s.db->scalar(QStringLiteral("SELECT id FROM documents WHERE type = ? ORDER BY rowid LIMIT 1"),
                            {QString::fromLatin1(type)})
            .toString();
    };
    using Fault = std::function<void()>;
    struct Case {
        const char* name;
        QString sql;      // the fault, written with ?1 for the soap's id; statements apart by ";\n"
        QString rule;     // the rule that must name it
        QString detailHas{};  // words its detail must hold
        std::function<std::optional<Break>(Books&, const Fault&)> step{};
    };
    const QList<Case> cases = {
        {"running stock total off", QStringLiteral("UPDATE item_stock SET micros = micros + 1000000 WHERE item_id = ?1"),
         QStringLiteral("stock = live moves")},
        {"a move changed", QStringLiteral("UPDATE stock_moves SET qty = qty + 1 WHERE item_id = ?1"),
         QStringLiteral("a document moves what its lines say")},
        {"a sold phone reads in stock", QStringLiteral("UPDATE serials SET status = 'in_stock' WHERE ?1 IS NOT NULL"),
         QStringLiteral("a phone is in stock exactly when brought in more often than taken out")},
        {"paid without allocation", QStringLiteral("UPDATE documents SET paid = 0 WHERE type = 'sale' AND ?1 IS NOT NULL"),
         QStringLiteral("paid = live allocations")},
        {"a payment moved to another party",
         QStringLiteral("UPDATE payments SET party_id = (SELECT id FROM parties WHERE name = 'Deepa') WHERE ?1 IS NOT NULL"),
         QStringLiteral("a payment settles only its own party's bills")},
        {"money on a deleted account", QStringLiteral("UPDATE accounts SET deleted_at = created_at WHERE kind = 'cash' AND ?1 IS NOT NULL"),
         QStringLiteral("no money on a deleted account")},
        {"average cost above every cost", QStringLiteral("UPDATE items SET avg_cost = 99 WHERE id = ?1"),
         QStringLiteral("the average cost lies within the costs it weighs")},
        {"average cost off the moves in their order", QStringLiteral("UPDATE items SET avg_cost = avg_cost + 1 WHERE id = ?1"),
         QStringLiteral("the average cost = its live moves entered by hand in order")},
        {"a purchase price nobody set", QStringLiteral("UPDATE items SET purchase_price = 31 WHERE id = ?1"),
         QStringLiteral("only the item's latest purchase or the owner sets its purchase price")},
        {"a credit note against a bill that never held its goods",
         QStringLiteral("UPDATE documents SET ref_doc_id = (SELECT document_id FROM document_lines WHERE item_id = "
                        "(SELECT id FROM items WHERE name = 'Delivery')) WHERE type = 'sale_return' AND ?1 IS NOT NULL"),
         QStringLiteral("a return takes back no more than its live bill holds")},
        {"a credit note paying back more than its bill's taxable value",
         QStringLiteral("UPDATE documents SET taxable = taxable + 20000 WHERE type = 'sale_return' AND ?1 IS NOT NULL"),
         QStringLiteral("no figure of a bill is paid back beyond it")},
        {"a delivery given back above what the bill charged, by its name in another case",
         QStringLiteral("UPDATE documents SET charges = CASE type WHEN 'sale' THEN '[{\"name\":\"Delivery\",\"amount\":40,"
                        "\"tax_rate\":0}]' ELSE '[{\"name\":\" delivery \",\"amount\":50,\"tax_rate\":0}]' END "
                        "WHERE type IN ('sale', 'sale_return') AND ?1 IS NOT NULL"),
         QStringLiteral("no figure of a bill is paid back beyond it")},
        {"CGST apart from SGST on a line", QStringLiteral("UPDATE document_lines SET cgst = cgst + 0.01 WHERE item_id = ?1"),
         QStringLiteral("CGST equals SGST on every document within the state")},
        {"a line's taxable value its quantity and rate do not make",
         QStringLiteral("UPDATE document_lines SET taxable = taxable + 1 WHERE item_id = ?1 AND document_id IN "
                        "(SELECT id FROM documents WHERE type = 'sale')"),
         QStringLiteral("every line reads its quantity × rate less its discounts")},
        {"a credit note paying back more than its bill's total",
         QStringLiteral("UPDATE documents SET total = total + 20000 WHERE type = 'sale_return' AND ?1 IS NOT NULL"),
         QStringLiteral("no figure of a bill is paid back beyond it"), QStringLiteral("total before round-off")},
        {"a credit note paying back tax on charges its bill never charged",
         QStringLiteral("UPDATE document_lines SET cgst = 5, sgst = 5 WHERE serials = 'IMEI-1' AND document_id IN "
                        "(SELECT id FROM documents WHERE type = 'sale');\n"
                        "UPDATE documents SET cgst = cgst + 5, sgst = sgst + 5 WHERE type = 'sale' AND id IN "
                        "(SELECT ref_doc_id FROM documents WHERE type = 'sale_return');\n"
                        "UPDATE documents SET cgst = cgst + 3, sgst = sgst + 3 WHERE type = 'sale_return' AND ?1 IS NOT NULL"),
         QStringLiteral("no figure of a bill is paid back beyond it"), QStringLiteral("charges' tax 6.00 of 0.00")},
        {"a line's halves two paise above its rate on its taxable value",
         QStringLiteral("UPDATE document_lines SET cgst = cgst + 0.02, sgst = sgst + 0.02 WHERE item_id = ?1 AND document_id IN "
                        "(SELECT id FROM documents WHERE type = 'purchase')"),
         QStringLiteral("every line's tax lies within a paisa of its rate on its taxable value")},
        {"a line priced with tax included two paise above its price",
         QStringLiteral("UPDATE document_lines SET cgst = cgst + 0.01, sgst = sgst + 0.01 WHERE price_incl_tax = 1 AND ?1 IS NOT NULL"),
         QStringLiteral("a line priced with tax included comes to its price")},
        {"a note added to a credit note moves its total",
         QStringLiteral("UPDATE documents SET total = total + 0.01 WHERE type = 'sale_return' AND ?1 IS NOT NULL"),
         QStringLiteral("a save that changes only a note keeps every stored figure"), QStringLiteral("total"),
         [&](Books& s, const Fault& fault) { return resaveWithNote(s, idOf(s, "sale_return"), fault); }},
        {"the offer of what a bill has left refused as it stands", QString(),
         QStringLiteral("what a return offers saves as it stands"), QString(),
         [&](Books& s, const Fault&) {
             return offerSaves(s, idOf(s, "sale"), [](Doc& offer) { offer.lines[0].qty += 5; });
         }},
        {"a bill edit refused that was to leave its returns as they took it", QString(),
         QStringLiteral("a bill edit that leaves what its live returns took saves"), QString(),
         [&](Books& s, const Fault&) {
             Doc sale = *s.repo.doc(idOf(s, "sale"));
             sale.lines[0].rate += 5;
             std::optional<Refusal> refused;
             return judgeEdit(s, sale, Expect::saved, liveReturnsOf(s, sale.id), QStringLiteral("Soap's rate up"), refused);
         }},
        {"a return restored that its bill's edit was to keep in the bin", QString(),
         QStringLiteral("a return restored after its bill changed what it took is refused"), QString(),
         [&](Books& s, const Fault&) {
             const QString back = idOf(s, "sale_return");
             s.repo.deleteDoc(back);
             std::optional<Refusal> refused;
             return judgeRestore(s, back, true, refused);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Books s;
        DocLine phone = s.line(s.phoneId, 1, 8000);
        phone.serials = QStringLiteral("IMEI-1");
        s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 4, 30), phone});
        Doc sale = s.doc(DocType::sale, s.customers[1], {s.line(s.soapId, 1, 40), s.lineOf(2, false)});
        sale.lines[1].serials = QStringLiteral("IMEI-1");
        s.repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("cash"), .amount = 5000}});
        Doc back = s.repo.deriveDoc(sale.id, QStringLiteral("return"));
        back.lines = {back.lines[0]};
        s.repo.saveDoc(back);
        // A service priced with its tax included: ₹118 with 18 % is ₹100 and ₹18 of tax.
        DocLine included = s.line(s.serviceId, 1, 118);
        included.taxRate = 18;
        included.priceInclTax = true;
        s.save(DocType::sale, s.customers[1], {s.line(s.serviceId, 1, 50), included});
        s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 4, 40)});
        s.noteEntries();
        ASSERT_EQ(checkBooks(s), std::nullopt);
        const Fault fault = [&] {
            for (const QString& sql : c.sql.split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
                s.db->exec(QString(sql).replace(QStringLiteral("?1"), QStringLiteral("?")),
                           sql.contains(QStringLiteral("?1")) ? QVariantList{s.soapId} : QVariantList{});
        };
        std::optional<Break> b;
        if (c.step) {
            b = c.step(s, fault);
        } else {
            fault();
            b = checkBooks(s);
        }
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(b->rule, c.rule) << b->detail.toStdString();
        EXPECT_TRUE(b->detail.contains(c.detailHas)) << b->detail.toStdString();
    }
}

// The hand replay the walk checks the average against gives what the shop works out on paper for the
// histories a bill's correction used to get wrong, whatever the average stored.
TEST(BooksWalk, TheHandReplayGivesWhatPaperGives)
{
    struct Case {
        const char* name;
        std::function<QString(Books&)> history;  // writes the history, returns the item
        double average;
    };
    // Each write numbered in the order made, as the walk numbers its steps.
    const auto write = [](Books& s, const std::function<void()>& w) {
        w();
        s.noteEntries();
    };
    const auto riceWithChallan = [write](Books& s, bool challansMove, double delivered) {
        write(s, [&] { s.setting(QStringLiteral("challan_reduces_stock"), challansMove); });
        write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.riceId, 4, 230)}); });
        QString challan;
        write(s, [&] { challan = s.save(DocType::challan, s.customerId, {s.line(s.riceId, 2, 300)}); });
        write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.riceId, 2, 130)}); });
        write(s, [&] { s.setting(QStringLiteral("challan_reduces_stock"), true); });
        Doc sale = s.repo.deriveDoc(challan, QStringLiteral("convert"));
        sale.lines[0].qty = delivered;
        write(s, [&] { s.repo.saveDoc(sale); });
        return std::pair{challan, sale.id};
    };
    const QList<Case> cases = {
        {"a challan saved while challans moved no stock, converted",
         [&](Books& s) {
             riceWithChallan(s, false, 2);
             return s.riceId;
         },
         180},
        {"a challan converted with one more delivered",
         [&](Books& s) {
             riceWithChallan(s, true, 3);
             return s.riceId;
         },
         163.33},
        {"the converted challan deleted for good",
         [&](Books& s) {
             const QString challan = riceWithChallan(s, true, 2).first;
             write(s, [&] {
                 s.repo.deleteDoc(challan);
                 s.repo.deleteFromBin(QStringLiteral("documents"), challan);
             });
             return s.riceId;
         },
         196.67},
        {"the invoice deleted and restored",
         [&](Books& s) {
             const QString sale = riceWithChallan(s, true, 2).second;
             write(s, [&] { s.repo.deleteDoc(sale); });
             write(s, [&] { s.repo.restoreFromBin(QStringLiteral("documents"), sale); });
             return s.riceId;
         },
         180},
        {"opening stock without a price, then bought",
         [&](Books& s) {
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.penId, 10, 50)}); });
             return s.penId;
         },
         50},
        {"a purchase price typed before the first purchase",
         [&](Books& s) {
             write(s, [&] {
                 std::optional<items::ItemForm> form =
                     items::ItemForm::open(s.repo, *s.repo.business(s.bizId), {.id = s.penId});
                 form->purchasePrice = QStringLiteral("30");
                 form->save(s.repo);
             });
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.penId, 10, 50)}); });
             return s.penId;
         },
         50},
        {"a purchase saved while the clock ran a year behind",
         [&](Books& s) {
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 10, 30)}); });
             QString sale;
             write(s, [&] { sale = s.save(DocType::sale, s.customerId, {s.line(s.soapId, 10, 40)}); });
             db::setClockOffset(-365 * 86400);
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 10, 50)}); });
             db::setClockOffset(0);
             Doc edited = *s.repo.doc(sale);
             edited.lines[0].rate = 45;
             write(s, [&] { s.repo.saveDoc(edited); });
             return s.soapId;
         },
         50},
        {"bought, then bought free",
         [&](Books& s) {
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 10, 30)}); });
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 10, 0)}); });
             return s.soapId;
         },
         15},
        {"bought free, then bought",
         [&](Books& s) {
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 10, 0)}); });
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 10, 40)}); });
             return s.soapId;
         },
         20},
        {"added by hand at ₹0, then bought",
         [&](Books& s) {
             write(s, [&] {
                 s.repo.adjustStock(s.bizId, s.soapId, std::nullopt, QDate(2024, 5, 1), std::nullopt, 10,
                                    QStringLiteral("Counted"), 0.0);
             });
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 10, 40)}); });
             return s.soapId;
         },
         40},
        {"added by hand after a quotation that then went for good",
         [&](Books& s) {
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 10, 100)}); });
             QString quote;
             write(s, [&] { quote = s.save(DocType::quotation, s.customerId, {s.line(s.soapId, 1, 40)}); });
             write(s, [&] {
                 s.repo.adjustStock(s.bizId, s.soapId, std::nullopt, QDate(2024, 5, 1), std::nullopt, 10,
                                    QStringLiteral("Counted"), 200.0);
             });
             write(s, [&] {
                 s.repo.deleteDoc(quote);
                 s.repo.deleteFromBin(QStringLiteral("documents"), quote);
             });
             write(s, [&] { s.save(DocType::sale, s.customerId, {s.line(s.soapId, 20, 250)}); });
             return s.soapId;
         },
         150},
        {"added by hand after a purchase that then went for good",
         [&](Books& s) {
             QString x;
             write(s, [&] { x = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("X"), .salePrice = 300}); });
             write(s, [&] { s.save(DocType::sale, s.customerId, {s.line(x, 5, 300)}); });
             QString other;
             write(s, [&] { other = s.save(DocType::purchase, s.supplierId, {s.line(s.riceId, 1, 100)}); });
             write(s, [&] {
                 s.repo.adjustStock(s.bizId, x, std::nullopt, QDate(2024, 5, 1), std::nullopt, 10,
                                    QStringLiteral("Counted"), 100.0);
             });
             write(s, [&] {
                 s.repo.deleteDoc(other);
                 s.repo.purgeBin(s.bizId);
             });
             write(s, [&] { s.save(DocType::purchase, s.supplierId, {s.line(x, 10, 200)}); });
             return x;
         },
         166.67},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Books s;
        const QString item = c.history(s);
        const HandAverage hand = averagesByHand(s).value(item);
        ASSERT_TRUE(hand.average.has_value());
        EXPECT_NEAR(*hand.average, c.average, 0.005) << hand.moves.join(QStringLiteral(", ")).toStdString();
    }
}

// A restore gives the walk back the books of its backup and what it had written down then; a backup
// file whose rows differ from the books it was taken of is caught at the restore.
TEST(BooksWalk, ARestoreIsCheckedAgainstTheBooksOfItsBackup)
{
    Books s;
    s.save(DocType::purchase, s.supplierId, {s.line(s.soapId, 10, 30)});
    s.noteEntries();
    (void)takeBackup(s);
    const qint64 entries = s.entries;
    s.save(DocType::sale, s.customerId, {s.line(s.soapId, 4, 40)});
    (void)newItem(s, 1);
    s.noteEntries();
    ASSERT_NE(s.entries, entries);
    ASSERT_TRUE(restoreLatest(s).has_value());
    EXPECT_EQ(s.stepBreak, std::nullopt);
    EXPECT_EQ(s.entries, entries);
    EXPECT_TRUE(s.newItems.isEmpty());
    EXPECT_EQ(s.stock(s.soapId), 10);
    EXPECT_EQ(checkBooks(s), std::nullopt);

    (void)takeBackup(s);
    Db::open(s.saved->path)->exec(QStringLiteral("UPDATE items SET purchase_price = 31 WHERE id = ?"), {s.soapId});
    ASSERT_TRUE(restoreLatest(s).has_value());
    ASSERT_TRUE(s.stepBreak.has_value());
    EXPECT_EQ(s.stepBreak->rule, QStringLiteral("a restored backup gives back the books it was taken of"));
    EXPECT_TRUE(s.stepBreak->detail.contains(QStringLiteral("purchase price 31.0000"))) << s.stepBreak->detail.toStdString();
}

} // namespace
