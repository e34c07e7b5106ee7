#pragma once

#include "core/avgcost.h"
#include "core/business.h"
#include "core/db.h"
#include "core/doc.h"
#include "core/item.h"
#include "core/models.h"
#include "core/money_records.h"
#include "core/party.h"
#include "data/repo_docs.h"
#include "data/return_share.h"
#include "data/sales_profit.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One line of a party's ledger, with the running balance after it.
struct LedgerEntry {
    QDateTime date{};
    QString label{};                     // "Opening balance", a document type's label, "Payment received" or "Payment paid"
    QString number{};                    // empty when the document or payment has none
    double debit = 0;                    // what the line adds to the balance
    double credit = 0;                   // what the line takes from it
    std::optional<QString> id{};         // the document's or payment's id; none on opening lines
    std::optional<QString> detail{};     // payments: mode label and reference
    double balance = 0;
};

// The figures of a party's ledger over a period, and how many lines it shows.
struct LedgerSummary {
    int count = 0;           // lines shown, a carried opening line included
    int kept = 0;            // lines of the history inside the period (without the carried line)
    bool carried = false;    // whether a carried "Opening balance" line starts the period
    double carriedBalance = 0;
    double opening = 0;      // the balance of the "Opening balance" line the period opens with; 0 without one
    double debit = 0;        // over the other lines (an opening entry dated inside the period among them)
    double credit = 0;
    double closing = 0;      // the balance after the newest line; 0 without lines
    int entries = 0;         // documents and payments inside the period
    double endBalance = 0;   // the balance after the newest of them, before rounding
};

// The opening, debit, credit and closing of ledger lines as partyLedger gives them: the first line,
// when labelled "Opening balance", is what the period opens with; every other line, an opening
// entry dated inside the period included, adds to the debit or the credit; the closing is the last
// line's balance. Only those four figures and the count are filled.
[[nodiscard]] LedgerSummary ledgerFigures(const QList<LedgerEntry>& lines);

// One stock_moves row as the item's move list shows it; readers take the columns by name.
struct StockMove {
    Row row{};
};

// One component of a kit as its components text lists it: the quantity in one kit, and its item (with
// stock) when a row exists. `removed` when there is no row or the row is marked deleted: such a kit
// cannot be assembled.
struct KitPart {
    QString itemId{};
    double qty = 0;
    std::optional<Item> item{};
    bool removed = false;
};

// The sales (net of returns) of one day.
struct DaySales {
    QDate day{};
    double amount = 0;
};

// Filters of Repo::parties.
struct PartyQuery {
    std::optional<QString> filter{};     // "receivable" or "payable"; anything else keeps every party
    QString search{};                    // name, phone or GSTIN containing the text
    std::optional<QString> type{};       // "customer" or "supplier"; both also take parties of type "both"
    std::optional<QString> group{};      // the group name, exactly
    // The search runs over the name, phone, GSTIN, city and group joined by single blanks, so that
    // "ram 98" finds a name ending in "ram" whose phone begins with "98".
    bool joinedSearch = false;
    // "balance": the largest balance either way first; "recent": the latest document, payment or
    // creation day first; anything else by name.
    QString sort{};
};

// Filters of Repo::items.
struct ItemQuery {
    QString search{};                    // name, code, HSN or brand containing the text, or the exact barcode
    std::optional<QString> category{};
    std::optional<QString> type{};       // "product" or "service"
    bool lowOnly = false;
    bool includeInactive = false;
    bool inactiveOnly = false;           // only the items that are not active
    // "name" (the default), "stockLow", "stockHigh", "priceHigh" or "priceLow"; ties by name
    QString sort{};
};

// The figures of the party list's two cards, over every live party of the business: receivable
// parties (balance above 0.009) and payable ones (below -0.009), each with their number and the sum of
// their balances (negated for payable, so a positive figure).
struct PartySummary {
    int receivableCount = 0;
    double receivable = 0;
    int payableCount = 0;
    double payable = 0;
};

// The figures of the item list's summary, over the business's active items: their number, the stock
// value at cost (stock-tracked products with stock above 0, at Repo::unitCost) and how many are low
// (Item::isLow).
struct ItemSummary {
    int activeCount = 0;
    double stockValue = 0;
    int lowCount = 0;
};

// The listed documents of one type that are not cancelled: their number and the sums of their totals,
// paid amounts and balances (each balance rounded to paise before it is added).
struct DocTypeTotals {
    DocType type = DocType::sale;
    int count = 0;
    double total = 0;
    double paid = 0;
    double due = 0;
};

// The opening stock written with a new item; ignored when an existing item is saved.
struct OpeningStock {
    double openingStock = 0;
    std::optional<QDate> openingDate{};  // today when none
    std::optional<QString> godownId{};   // the business's default godown when none
    std::optional<QString> batchNo{};
    std::optional<QString> expiry{};
};

// The optional columns of one stock move.
struct MoveRefs {
    std::optional<QString> batchId{};
    std::optional<QString> docId{};
    std::optional<QString> godownId{};   // the business's default godown when none
    std::optional<QString> lineId{};
    double rate = 0;
};

// Filters of Repo::expenses; a missing bound leaves that side open.
struct ExpenseQuery {
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    std::optional<bool> income{};        // none: both; true: other income only; false: expenses only
};

// The shared read and write operations on a business's data. Holds only the database and caches
// nothing. Reads of lists leave out rows marked deleted; reads of one row by id return them too.
// Every write of several rows runs in one Db::tx and notifies once at the outermost commit; a failure
// rolls the whole operation back and reaches the caller unchanged.
class Repo {
public:
    // Readies the connection (Db::tune): its page cache and lookup indexes.
    explicit Repo(Db& db);

    [[nodiscard]] Db& db() const { return db_; }

    // Businesses and the audit log

    // Every business not marked deleted, oldest first.
    [[nodiscard]] QList<Business> businesses();
    // The business with that id, deleted or not.
    [[nodiscard]] std::optional<Business> business(const QString& id);
    // Inserts the business (its id is ignored) with its cash account, main godown, expense categories
    // and, when given, UPI and bank accounts; returns the new id.
    QString createBusiness(const Business& business);
    // Rewrites the whole row of a stored business.
    void saveBusiness(const Business& business);
    // Merges the keys into the business's settings and saves it; throws ValidationError for an
    // unknown business.
    void updateSettings(const QString& businessId, const JsonMap& settings);
    // Inserts one audit_log row without notification; a null business id is stored as NULL.
    void audit(const QString& businessId, const QString& entity, const QString& entityId, const QString& action,
               const QString& summary);
    // The business's newest 1000 audit rows, newest first.
    [[nodiscard]] Rows auditLog(const QString& businessId);

    // Parties and their ledger

    // The business's parties with balance and loyalty points, by name.
    [[nodiscard]] QList<Party> parties(const QString& businessId, const PartyQuery& query = {});
    // The parties of parties(businessId, query) from position offset (0 first), at most limit of them.
    [[nodiscard]] QList<Party> partiesPage(const QString& businessId, const PartyQuery& query, int offset, int limit);
    // How many parties parties(businessId, query) lists.
    [[nodiscard]] int partiesCount(const QString& businessId, const PartyQuery& query = {});
    // The receivable and payable figures over every live party of the business.
    [[nodiscard]] PartySummary partiesSummary(const QString& businessId);
    // The party with balance and points, deleted or not.
    [[nodiscard]] std::optional<Party> party(const QString& id);
    // The balance of the payment's party as of that payment: its opening balance with the ledger
    // documents and payments dated before the payment's day, and those of that day created up to it
    // (the payment included). None for an unknown payment or one without a stored party.
    [[nodiscard]] std::optional<double> partyBalanceAtPayment(const QString& paymentId);
    // A party of the business whose phone is exactly the text.
    [[nodiscard]] std::optional<Party> partyByPhone(const QString& businessId, const QString& phone);
    // Inserts or updates the party (never its stored points) and writes the audit line; returns the id.
    QString saveParty(const Party& party);
    // Marks the party deleted; its documents and payments stay.
    void deleteParty(const QString& id);
    // The distinct non-empty group names of the business's parties, in text order.
    [[nodiscard]] QStringList partyGroups(const QString& businessId);
    // The party's ledger documents and payments with running balances, and its opening balance as an
    // "Opening balance" entry on its opening date (before that moment's documents), counted from that
    // date on. With a from bound, a carried "Opening balance" line holding the balance before the start
    // opens the window, unless the party's own opening entry comes first with nothing before it.
    // Empty for an unknown party.
    [[nodiscard]] QList<LedgerEntry> partyLedger(const QString& partyId, const std::optional<QDateTime>& from = {},
                                                 const std::optional<QDateTime>& to = {});
    // The figures of partyLedger over the same period, read with aggregates (no line is built).
    [[nodiscard]] LedgerSummary partyLedgerSummary(const QString& partyId, const std::optional<QDateTime>& from = {},
                                                   const std::optional<QDateTime>& to = {});
    // The lines of partyLedger newest first, from `offset` on, at most `limit` of them: the same lines,
    // labels and balances, read one page at a time for long histories. `figures`, when given, is
    // partyLedgerSummary of the same period read since the last write, and saves reading it again.
    [[nodiscard]] QList<LedgerEntry> partyLedgerPage(const QString& partyId, const std::optional<QDateTime>& from,
                                                     const std::optional<QDateTime>& to, int offset, int limit,
                                                     const LedgerSummary* figures = nullptr);
    // What the business's debtors owe it in total.
    [[nodiscard]] double totalReceivable(const QString& businessId);
    // What the business owes its creditors in total.
    [[nodiscard]] double totalPayable(const QString& businessId);

    // Items, categories, batches, serials and godowns

    // The business's items with their stock, by name.
    [[nodiscard]] QList<Item> items(const QString& businessId, const ItemQuery& query = {});
    // The items of items(businessId, query) from position offset (0 first), at most limit of them.
    [[nodiscard]] QList<Item> itemsPage(const QString& businessId, const ItemQuery& query, int offset, int limit);
    // The ids of items(businessId, query), in its order, without reading the items.
    [[nodiscard]] QStringList itemIds(const QString& businessId, const ItemQuery& query);
    // How many items items(businessId, query) lists.
    [[nodiscard]] int itemsCount(const QString& businessId, const ItemQuery& query = {});
    // The count, stock value and low-stock count over the business's active items.
    [[nodiscard]] ItemSummary itemsSummary(const QString& businessId);
    // The item with its stock, deleted or not.
    [[nodiscard]] std::optional<Item> item(const QString& id);
    // The item whose barcode or code is the text, else the item of an in-stock serial number.
    [[nodiscard]] std::optional<Item> itemByCode(const QString& businessId, const QString& code);
    // Inserts or updates the item; a new item gets its average cost and its opening stock move.
    QString saveItem(const Item& item, const OpeningStock& opening = {});
    // Marks the item deleted; its moves, batches and serials stay.
    void deleteItem(const QString& id);
    // Category rows and the items' own category texts, without duplicates, in character-code order.
    [[nodiscard]] QStringList itemCategories(const QString& businessId);
    // Inserts a category row; returns its id.
    QString addCategory(const QString& businessId, const QString& name);
    // The item's batches with their quantities, earliest expiry first, undated ones last.
    [[nodiscard]] QList<Batch> batches(const QString& itemId, bool inStockOnly = false);
    // Batches in stock that have expired or expire within 30 days of today, with item_name, unit and qty.
    [[nodiscard]] Rows expiringBatches(const QString& businessId, const QDate& today = QDate::currentDate());
    // How many batches expiringBatches lists, counted without reading them.
    [[nodiscard]] int expiringBatchCount(const QString& businessId, const QDate& today = QDate::currentDate());
    // The item's serial number rows, optionally of one status, by serial.
    [[nodiscard]] Rows serials(const QString& itemId, const std::optional<QString>& status = {});
    // The business's godowns, the default first, then by name.
    [[nodiscard]] QList<Godown> godowns(const QString& businessId);
    // The business's default godown, any godown when none is marked, none when it has no godown.
    [[nodiscard]] std::optional<QString> defaultGodownId(const QString& businessId);
    // Inserts or updates the godown; returns its id.
    QString saveGodown(const Godown& godown);

    // The purchase price without tax: the unit cost an item's purchase price stands for. Every reader
    // that takes the purchase price as a cost goes through this.
    [[nodiscard]] static double purchaseCost(const Item& item);
    // The cost of one unit: the average cost when above 0, else purchaseCost.
    [[nodiscard]] static double unitCost(const Item& item);

    // Stock

    // The item's stock in one godown (and batch); 0 for a null godown.
    [[nodiscard]] double stockOf(const QString& itemId, const std::optional<QString>& godownId,
                                 const std::optional<QString>& batchId = {});
    // The item's stock per godown id; moves without a godown under the empty text.
    [[nodiscard]] QMap<QString, double> stockByGodown(const QString& itemId);
    // The item's moves, newest first.
    [[nodiscard]] QList<StockMove> moves(const QString& itemId);
    // One "adjust" move of the signed quantity, with its audit line. Stock added comes in at unitCost
    // (without tax; none: the item's unit cost now) and is weighed into the average cost.
    void adjustStock(const QString& businessId, const QString& itemId, const std::optional<QString>& batchId,
                     const QDate& date, const std::optional<QString>& godownId, double qty, const QString& note,
                     std::optional<double> unitCost = std::nullopt);
    // Moves the quantity from one godown to another, with its audit line.
    void transferStock(const QString& businessId, const QString& itemId, const QString& fromGodownId,
                       const QString& toGodownId, const std::optional<QString>& batchId, double qty,
                       const QDate& date);
    // The kit's components in their stored order, removed ones included; empty without components.
    // Throws TypeError for a components text that is not a list of {"item_id": text, "qty": number}.
    [[nodiscard]] QList<KitPart> kitParts(const Item& kit);
    // Takes the components of qty kits out of stock and puts the kits in, at the components' cost, with
    // an audit line. Throws TypeError for a components text that is not a list of {"item_id": text,
    // "qty": number}, and ValidationError, writing nothing, when a component has been removed.
    void assemble(const QString& businessId, const QString& kitItemId, const QDate& date, double qty);

    // The stock move writer, batches and average cost. They write without notification and rely on
    // the caller's Db::tx.

    // Inserts one stock_moves row; checks nothing. A null date is today.
    QString addMove(const QString& businessId, const QString& itemId, const std::optional<QDate>& date,
                    const QString& kind, const QString& note, double qty, const MoveRefs& refs = {});
    // The id of the item's batch with that number: created when missing, else its expiry and MRP patched
    // when given. The prices of an existing batch never change.
    QString ensureBatch(const QString& businessId, const QString& itemId, const QString& batchNo,
                        const std::optional<QString>& expiry, double mrp, double salePrice,
                        double purchasePrice = 0);
    // The average cost (avgcost: one rule, in the order the shop entered things), weighed by the
    // repository's writes.
    using CostState = avgcost::State;
    // The one step of that rule: qty units (signed) at cost, none where they carry no cost.
    static void foldCost(CostState& state, double qty, std::optional<double> cost);
    // Weighs again the average cost of every item whose moves the open write changed, from the first move
    // it changed on, starting from the stock and average the books held just before it: the result is
    // exactly that of weighing all the item's moves from the start. Runs before every commit of db (the
    // repository sets Db::beforeCommit) and wherever a write reads an average it has just changed.
    static void settleAvgCosts(Db& db);
    void settleAvgCosts();
    // The average cost of the item by weighing all its live moves from the start, writing nothing; none
    // when no unit with a cost ever came in (the stored average then stays as it was).
    [[nodiscard]] std::optional<double> replayAvgCost(const QString& itemId);
    // The stored average after a receipt of qty units at unitCost (without tax), whose move is already
    // written, and the item's purchase price made that unit cost (with tax when the item's purchase price
    // includes tax). Does nothing for qty <= 0 or an unknown item.
    void updateAvgCost(const QString& itemId, double qty, double unitCost);
    // Makes the item's purchase price the unit cost (without tax), in the item's convention.
    void setPurchasePrice(const Item& item, double unitCost);
    // The average of earlierQty units at earlierCost and qty units at cost, rounded to 4 places; cost
    // when there are no units at all. The one weighting rule, so that a reversal can undo it exactly.
    [[nodiscard]] static double weightedAverage(double earlierQty, double earlierCost, double qty, double cost);


    // Business totals over a period, both ends included

    // Sales minus sales returns.
    [[nodiscard]] double salesTotal(const QString& businessId, const QDate& from, const QDate& to);
    // Purchases (returns not subtracted).
    [[nodiscard]] double purchaseTotal(const QString& businessId, const QDate& from, const QDate& to);
    // Expenses (other income not counted).
    [[nodiscard]] double expenseTotal(const QString& businessId, const QDate& from, const QDate& to);
    // Payments received.
    [[nodiscard]] double collected(const QString& businessId, const QDate& from, const QDate& to);
    // Taxable value less cost of sales, net of sales returns, rounded to paise.
    [[nodiscard]] double grossProfit(const QString& businessId, const QDate& from, const QDate& to);
    // The sales before tax, their cost and the profit between them, net of sales returns, in one read.
    [[nodiscard]] SalesProfit salesProfit(const QString& businessId, const QDate& from, const QDate& to);
    // Net sales of each of the 30 days ending today, oldest first.
    [[nodiscard]] QList<DaySales> dailySales(const QString& businessId, const QDate& today = QDate::currentDate());
    // The five best-selling items of the period (item_id, name, qty, amount), largest amount first.
    [[nodiscard]] Rows topItems(const QString& businessId, const QDate& from, const QDate& to);

    // Accounts and expenses

    // The business's accounts with balances: the default first, then by kind and name.
    [[nodiscard]] QList<Account> accounts(const QString& businessId);
    // Inserts or updates the account; returns its id.
    QString saveAccount(const Account& account);
    // The account's transactions, newest first.
    [[nodiscard]] Rows accountTxns(const QString& accountId);
    // One "adjust" transaction of the signed amount; the note "Adjustment" when none is given.
    void accountAdjust(const QString& businessId, const QString& accountId, const QDate& date,
                       const std::optional<QString>& note, double amount);
    // Moves the amount from one account to another: two "transfer" transactions sharing one ref_id.
    void accountTransfer(const QString& businessId, const QString& fromAccountId, const QString& toAccountId,
                         const QDate& date, const QString& note, double amount);
    // The account a payment of that mode goes to by default; none when the business has no account.
    [[nodiscard]] std::optional<QString> accountForMode(const QString& businessId, const QString& mode);
    // The business's expenses and other income, newest first.
    [[nodiscard]] QList<Expense> expenses(const QString& businessId, const ExpenseQuery& query = {});
    // Inserts or updates the expense with its account transaction; returns the id. The record takes its
    // new id, number and picked account once they are committed; a failed save leaves it as it was.
    QString saveExpense(Expense& expense);
    // Removes the expense's account transaction and marks it deleted.
    void deleteExpense(const QString& id);
    // The business's expense category names, in text order.
    [[nodiscard]] QStringList expenseCategories(const QString& businessId);

    // Documents, payments, recurring documents, recycle bin and held bills

    // Document lists, numbering and derivation

    // The business's documents without lines, newest first (by date, then number).
    [[nodiscard]] QList<Doc> docs(const QString& businessId, const DocQuery& query = {});
    // The documents of docs(businessId, query) from position offset (0 first), at most limit of them.
    [[nodiscard]] QList<Doc> docsPage(const QString& businessId, const DocQuery& query, int offset, int limit);
    // How many documents docs(businessId, query) lists.
    [[nodiscard]] int docsCount(const QString& businessId, const DocQuery& query = {});
    // Per type, in DocType order, the totals of the documents docs(businessId, query) lists that are
    // not cancelled; types without such documents are left out.
    [[nodiscard]] QList<DocTypeTotals> docsTotals(const QString& businessId, const DocQuery& query = {});
    // The document with its lines, whatever its status, deleted or not.
    [[nodiscard]] std::optional<Doc> doc(const QString& id);
    // The party's live documents with a balance left, oldest first: sales and purchase returns for
    // "in", purchases and sales returns for any other direction.
    [[nodiscard]] QList<Doc> openDocs(const QString& partyId, const QString& direction);
    // An unsaved document of the type with the business's defaults and the next number of its series
    // (proposed, not reserved). Throws ValidationError for an unknown business.
    [[nodiscard]] Doc newDoc(const QString& businessId, DocType type, const std::optional<QDateTime>& date = {});
    // The next number of the series of the business, type and the date's financial year: one past
    // the highest position ever stored there, deleted and cancelled documents included.
    [[nodiscard]] DocNumber nextNumber(const QString& businessId, DocType type, const QDate& date);
    // Whether another live document of the type in the financial year `fy` ("2025-26") already has
    // that number. Numbering restarts every April, so last year's INV-1 does not clash with this year's.
    [[nodiscard]] bool numberExists(const QString& businessId, DocType type, const QString& number, const QString& fy,
                                    const QString& editingId);
    // The HSN/SAC code of the business's latest live document charge of that name (trimmed, compared
    // without regard to case) that has one; empty when none has.
    [[nodiscard]] QString lastChargeHsn(const QString& businessId, const QString& chargeName);
    // An unsaved document made from a stored one: "convert" (to `target`, else to a sale or purchase
    // by the source's side), "return" (a sale or purchase return) or any other mode, a duplicate (of
    // `target` type, else the source's). Throws ValidationError for an unknown source. A return
    // offers what the bill's live returns have not taken back yet, line by line (by item, batch and
    // serial number, free quantity included), so that saving it as it stands keeps the returns rule;
    // the first return the whole bill. Throws ValidationError naming the bill when nothing is left.
    // What is left goes back at what was charged for it: each line at its bill line's price with what
    // the returns left of its rupee discount, what they left of the bill's rupee discount, and the
    // return that takes the last of the bill what is left of each amount (returns::settle).
    [[nodiscard]] Doc deriveDoc(const QString& sourceId, const QString& mode, std::optional<DocType> target = {});
    // What the live bill a return was made from has left beside it (its other live returns taken off);
    // none for a document that is no return of a sale or purchase, or whose bill is not live.
    [[nodiscard]] std::optional<returns::Left> returnLeft(const Doc& back);
    // The serial numbers of the item that the return (as edited: its stored id, or none for a new one)
    // may carry from the bill it was made from: those on the bill that no other live return took back
    // and that the serial rule lets it move, in the bill's order. Empty for a return made from no bill.
    [[nodiscard]] QStringList serialsToTakeBack(const Doc& back, const QString& itemId);

    // Saving and posting documents

    // Saves the document with its lines in one transaction: takes away the previous version's stock,
    // serial, loyalty and average-cost effects, numbers it when it has no number, fills sales lines'
    // cost, recalculates, writes the row and lines, posts the new effects, marks the source it was
    // converted from, records the payments taken now and writes the audit line. A serial number is in
    // stock when the live documents that move it bring it in more often than they take it out,
    // whatever the order they were entered in. Refuses with DocConflictError, writing nothing, one
    // serial number twice on the document, and, naming the other document, a serial number that the
    // live documents would then bring in twice or take out more often than they brought it in. On success the
    // document carries its id, number, totals and line ids; on failure it is left as it was given.
    // Refuses with DocConflictError, naming the other document and writing nothing, a document made
    // from a delivery challan whose goods another live document made from it carries already, and a
    // return or bill after which the live returns made against a bill would take back more of an item,
    // batch or serial number than the live bill holds.
    QString saveDoc(Doc& doc, const QList<PaySplit>& payNow = {});
    // What saving the document as it stands would be refused with by the documents it is tied to,
    // asked beforehand by plain reads (nothing written, no lock taken), so that a screen can say it
    // again after those documents changed: throws the DocConflictError saveDoc would for a document
    // made from a challan that another document carries, and for a return or bill after which the
    // live returns of a bill would take back more than it holds. Returns when those let it through;
    // the save's other checks (serial numbers, its number) are not asked.
    void refuseDocSave(const Doc& doc);
    // Puts the serial numbers of the item in stock for the document, creating rows as needed. A
    // serial that this same document brought in and a later document sold stays sold.
    void addSerials(const QString& businessId, const QString& itemId, const QStringList& serials,
                    const QString& docId);
    // One loyalty line of the points (rounded to 2 places); nothing for 0 points.
    void addLoyalty(const QString& businessId, const QString& partyId, const QDate& date, const QString& docId,
                    const QString& note, double points);
    // Sets the document's paid amount to the sum of its live allocations of live payments.
    void recomputePaid(const QString& docId);

    // Cancelling, deleting and restoring documents

    // Marks the document cancelled: its stock, serial, loyalty, average-cost and allocation effects
    // go, its lines and number stay; a challan it was made from is open again, saved again with its
    // own figures and only its status and serial numbers checked. Refuses with DocConflictError,
    // writing nothing, a sale or purchase while a live return made against it stands, and a document whose
    // serial numbers the other live documents would no longer add up without. Nothing for an unknown id.
    void cancelDoc(const QString& id);
    // Marks the document deleted with the same effects taken away; its lines stay for a restore. A
    // challan it was made from is open again, as on cancelling; refused as cancelling is. Nothing for
    // an unknown id.
    void deleteDoc(const QString& id);
    // Brings a deleted document back exactly as it was saved (lines, totals, round-off, taxes and the
    // loyalty points it earned and redeemed) and posts it again unless it is cancelled; its payments
    // stay unallocated. A challan comes back converted while a live document made from it carries its
    // goods, open otherwise. Refuses with DocConflictError, naming the other document and writing
    // nothing, when another live document of its series took its number, when a serial number it moves
    // clashes with another live document (as on saving), when its challan was converted anew, or when
    // it is a return whose bill is not live or has too little left to take back; with
    // ValidationError for a document not in the bin (restored meanwhile, or unknown). restoreFromBin of
    // the document.
    void restoreDoc(const QString& id);
    // Whether the document is in the recycle bin (marked deleted). Saving, cancelling, deriving from
    // or allocating a payment to such a document throws ValidationError until it is restored.
    [[nodiscard]] bool docInBin(const QString& id);

    // Payments and their allocation

    // Records a new or edited payment in one transaction: its number and account when it has none,
    // its account line, and its allocations (the given ones, or the party's open documents oldest
    // first when none are given). On success the payment carries its id, number and account.
    QString recordPayment(Payment& payment, const std::optional<Allocations>& allocations = std::nullopt);
    // Removes the payment's allocations and account line and marks it deleted. Nothing for an
    // unknown id.
    void deletePayment(const QString& id);
    // "RCPT-n" for payments in, "PAY-n" for payments out: one past the highest n of that series among
    // the business's payments, deleted ones included.
    [[nodiscard]] QString nextPaymentNumber(const QString& businessId, const QString& direction);
    // The business's live payments, newest first.
    [[nodiscard]] QList<Payment> payments(const QString& businessId, const PaymentQuery& query = {});
    // The payment, deleted or not.
    [[nodiscard]] std::optional<Payment> payment(const QString& id);
    // The payment's allocations to live documents, each with the document's number, type, date and total.
    [[nodiscard]] Rows paymentAllocations(const QString& paymentId);
    // What saving the stored document under the party (none: a walk-in bill) does to the payments
    // that settle it, read as they stand now; empty for a new document or an unchanged party.
    [[nodiscard]] PartyChange partyChange(const QString& docId, const std::optional<QString>& partyId);

    // Recurring documents

    // Replaces every schedule of the document by one active schedule.
    void setRecurring(const QString& businessId, const QString& sourceDocId, const QString& frequency,
                      const QDate& nextDate, const std::optional<QDate>& endDate);
    // Makes the document's schedules inactive; the rows stay.
    void stopRecurring(const QString& sourceDocId);
    // The document's active schedule row, or none.
    [[nodiscard]] std::optional<Row> recurringFor(const QString& sourceDocId);
    // Saves the copies of the business's schedules that are due on `now`, at most 24 per schedule;
    // each copy commits together with the advance of its schedule's next date. Returns how many
    // copies were made. Each schedule runs on its own: a copy that fails stops only its schedule,
    // which stays due from that copy on, and the failure is written to the audit log, where
    // recurringRefusals finds it; the other schedules go on. Only a failure to read the schedules or
    // to record a failure ends the run with its error. Must not be called inside a transaction.
    int runRecurring(const QString& businessId, const QDateTime& now = QDateTime::currentDateTime());
    // The business's active schedules of live documents whose last copy was refused, the oldest due
    // copy first.
    [[nodiscard]] QList<RecurringRefusal> recurringRefusals(const QString& businessId);

    // Recycle bin and held bills

    // The business's deleted documents, parties, items, payments and expenses, the most recently
    // deleted first; each row has table, id, title, subtitle and deleted_at.
    [[nodiscard]] Rows recycleBin(const QString& businessId);
    // Brings one deleted row back: documents and payments are posted again, expenses saved again. A
    // party's payment settles its oldest open bills; a walk-in's the bill it was taken with, where that
    // bill is still open (taking the party it has now).
    // Throws ValidationError for a table whose rows the bin does not hold, and, writing nothing, for a
    // payment or expense whose money would go onto a deleted account (its entry says so as "blocked"),
    // and for a row no longer in the bin (restored meanwhile, or deleted for good), checked inside
    // the write.
    void restoreFromBin(const QString& table, const QString& id);
    // Every check restoreFromBin makes before it writes, the one place a refusal of a restore from the
    // bin belongs (a check added here is asked beforehand by the bin too): throws what the restore of the entry would be refused with now (ValidationError, or
    // DocConflictError naming the document in the way) and returns when it would go through. Plain
    // reads of what the restore checks, of the entry's own rows and the rows it would touch: writes
    // nothing and takes no lock, so a screen asks it on a reader connection, outside any write, and
    // hears what the restore, which asks it first inside its write, would say. Other failures (DbError,
    // an interrupted read) are thrown as they come.
    void refuseRestore(const QString& table, const QString& id);
    // What restoring the entry would do now, for a screen that says it beforehand: whether the entry is
    // still in the bin and, when it is, refuseRestore's refusal as a value. Throws as refuseRestore.
    [[nodiscard]] RestoreOutlook restoreOutlook(const QString& table, const QString& id);
    // How many of the business's binned payments and expenses would put money into the account when
    // restored: while there are any, the account must stay.
    [[nodiscard]] int binnedEntriesOn(const QString& businessId, const QString& accountId);
    // Removes one deleted row for good (a document with its lines), in one transaction. Throws
    // ValidationError, writing nothing, for a table the bin does not hold and for a row that is live
    // again (restored meanwhile); a row already gone is left gone.
    void deleteFromBin(const QString& table, const QString& id);
    // Removes the business's deleted rows for good, all in one transaction.
    void purgeBin(const QString& businessId);
    // The business's parked carts, oldest first, as rows.
    [[nodiscard]] Rows heldBills(const QString& businessId);
    // Parks a cart; returns the new row's id.
    QString holdBill(const QString& businessId, const QString& label, const JsonMap& data);
    // Parks a cart again: removes the row it was resumed from (when given) and inserts the new one in
    // one transaction, so that a failure leaves the earlier row and never two. Returns the new id.
    QString replaceHeldBill(const QString& businessId, const std::optional<QString>& previousId, const QString& label,
                            const JsonMap& data);
    // Removes a parked cart for good.
    void dropHeldBill(const QString& id);
    // The parked cart with that id as it is stored now; none once it was sold, held again or removed.
    [[nodiscard]] std::optional<Row> heldBill(const QString& id);


private:
    // restoreFromBin once refuseRestore let the row through, inside its write.
    void restoreBinned(const QString& table, const QString& id);
    // Writes the deleted document back and posts it again, once refuseRestore let it through.
    void putBackDoc(const QString& id);
    // Whether a save works the document's figures out again from its lines and today's settings, or
    // keeps those it was saved with (and the loyalty points they gave).
    enum class Figures { recalculated, kept };
    // saveDoc after its checks of what was entered.
    QString storeDoc(Doc& doc, const QList<PaySplit>& payNow, Figures figures);
    // Saves a stored document again, without payments, where the write changes only its status or
    // brings it back from the bin. Its lines, costs, totals, round-off and taxes stay as they were
    // saved, whatever the round-off and GST settings are now. Only what changes is checked: the status,
    // that no serial number it moves clashes with another live document since (as on saving), and that
    // no other live document carries the goods of the challan it was made from; the rest was checked
    // when it was entered, or was stored by an earlier version or brought by a restore, and refusing it
    // now would block a write that does not touch it. Throws ValidationError on a refusal.
    void repostDoc(Doc& doc);
    // repostDoc of a document other than the one the owner acted on: a refusal names it
    // ("Challan DC-3: …").
    void resaveDoc(Doc& doc);
    // Cuts the lines of a return being derived from the bill to what its live returns have not taken
    // back yet and to what can go back (stock on the shelf, serial numbers the rule lets it move), with
    // their amounts worked out again; the whole bill while it has no live return and all of it can go.
    // Throws ValidationError when nothing is left.
    void offerWhatIsLeft(const Doc& bill, Doc& back);

    Db& db_;
};
