/*
 * Checks the demo-business builder against figures worked out for one fixed moment. A suite
 * fixture builds one demo business in a shared test database, and the read-only tests check its
 * profile, accounts, items, parties, purchases, sales, quotation, payments, expenses and audit
 * trail through the repository. The `item`, `party` and `docsOf` helpers read records back by name
 * or type. `describe` flattens a whole business into id-free text, so later tests can compare two
 * creations, a second demo in the same database, and what survives a failed creation. The last
 * tests pin the seeded generator's draws and shuffle.
 */
#include "data/demo.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "support/fixtures.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Every figure below was worked out for this moment; the sales run from 17 May to 15 June 2024.
const QDateTime demoNow(QDate(2024, 6, 15), QTime(10, 30));

// Two fixed decimals let `describe` compare amounts as text with no floating-point noise; for
// example, 11460 becomes "11460.00".
QString money(double v)
{
    return QString::number(v, 'f', 2);
}

// Drops the time of day, so a timestamp compares against a plain expected date such as
// "2024-05-21".
QString day(const QDateTime& dt)
{
    return calc::ymd(dt.date());
}

// A demo business made once for the read-only checks.
class DemoBusiness : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Every test of this fixture reads the same
    // business, so none of them may change it, or the tests after it would see altered figures.
    static void SetUpTestSuite()
    {
        shop = std::make_unique<fixtures::TestDb>();
        // The returned id scopes every lookup below to this business.
        bizId = demo::createDemoBusiness(shop->repo, demoNow);
    }
    // Drops the database once the suite's last test has run.
    static void TearDownTestSuite() { shop.reset(); }

    static Repo& repo() { return shop->repo; }

    // Searches by exact name, inactive items included, and returns the first match. When no item
    // has that name it throws `ValidationError`, which fails the calling test instead of handing
    // it a default item.
    static Item item(const QString& name)
    {
        for (const Item& i : repo().items(bizId, {.includeInactive = true})) {
            if (i.name == name)
                return i;
        }
        throw ValidationError(QStringLiteral("no item ") + name);
    }

    // Searches the parties of the business by exact name and throws when none matches.
    static Party party(const QString& name)
    {
        for (const Party& p : repo().parties(bizId)) {
            if (p.name == name)
                return p;
        }
        throw ValidationError(QStringLiteral("no party ") + name);
    }

    // The documents of one type with their lines, oldest number first.
    static QList<Doc> docsOf(DocType type)
    {
        // Each listed document is loaded again by id so the result carries its lines. Prepending
        // reverses the listing's order, and the tests that index the result by position depend on
        // that order.
        QList<Doc> out;
        for (const Doc& d : repo().docs(bizId, {.types = {type}}))
            out.prepend(*repo().doc(d.id));
        return out;
    }

    // Static inline fields are shared by every test of the suite; `shop` owns the database that
    // `bizId` lives in.
    static inline std::unique_ptr<fixtures::TestDb> shop;
    static inline QString bizId;
};

TEST_F(DemoBusiness, ProfileSettingsAndAccounts)
{
    const auto biz = repo().business(bizId);
    // Stops the test before the fields below are read from a missing business.
    ASSERT_TRUE(biz);
    EXPECT_EQ(biz->name, "Sample Kirana & General Store");
    EXPECT_EQ(biz->stateCode, "09");
    EXPECT_EQ(biz->gstin, "09AAACS1234A1Z0");
    // Every GSTIN of the sample shop passes the check character, so its bills file as B2B.
    EXPECT_TRUE(constants::isValidGstin(*biz->gstin));
    // Only parties that carry a GSTIN are checked; the count of 4 on the next line makes sure the
    // loop did not pass by seeing none.
    for (const Party& p : repo().parties(bizId))
        if (p.gstin) {
            EXPECT_TRUE(constants::isValidGstin(*p.gstin)) << p.name.toStdString() << " " << p.gstin->toStdString();
        }
    EXPECT_EQ(shop->db->scalar("SELECT COUNT(*) FROM parties WHERE gstin IS NOT NULL").toLongLong(), 4);
    EXPECT_EQ(biz->accountHolder, "Sample Kirana & General Store");
    // Batches and MRP are switched on, and loyalty earns 1 %, a rate the parties test recomputes
    // from the sales.
    EXPECT_TRUE(biz->enableBatch());
    EXPECT_TRUE(biz->showMrp());
    EXPECT_EQ(biz->loyaltyEarnPct(), 1.0);
    EXPECT_TRUE(biz->get(QStringLiteral("is_demo"), false));
    EXPECT_TRUE(biz->roundOff()); // everything else at its default

    struct Expected {
        const char* name;
        const char* kind;
        double opening;
        double balance;
    };
    // Cash: 5,000 + cash receipts − expenses paid in cash; bank: 85,000 + card receipts − rent − two
    // supplier payments; UPI: its receipts.
    const std::vector<Expected> expected{
        {"Cash in hand", "cash", 5000, 11460},
        {"Sample Co-operative Bank", "bank", 85000, 70188},
        {"UPI", "upi", 0, 9368},
    };
    // Accounts are compared by position, so the order `accounts()` returns is part of what is
    // checked. Worked back, cash takes 19,050 in receipts: 11,460 − 5,000 + 12,590 of cash
    // expenses. The bank takes 10,188 by card: 70,188 − 85,000 + 15,000 + 5,000 + 5,000. The three
    // receipt totals add to the 38,606 collected in the sales test.
    const QList<Account> accounts = repo().accounts(bizId);
    // The size check comes first so the indexed loop cannot run past the end of the list.
    ASSERT_EQ(accounts.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(accounts[i].name, expected[i].name);
        EXPECT_EQ(accounts[i].kind, expected[i].kind);
        EXPECT_EQ(accounts[i].openingBalance, expected[i].opening);
        // The balance is derived from many entries, so it is compared with a floating tolerance;
        // the stored opening balance is compared exactly.
        EXPECT_DOUBLE_EQ(accounts[i].balance, expected[i].balance);
    }
    EXPECT_EQ(repo().expenseCategories(bizId).size(), 12);
}

TEST_F(DemoBusiness, ItemsCarryTheirOpeningStockAndBatches)
{
    struct Expected {
        const char* name;
        double opening;         // the seeded draw, 20 … 79 for goods
        double stock;           // after the purchases and sales
        const char* openingBatch = nullptr;
        const char* openingExpiry = nullptr;
    };
    const std::vector<Expected> expected{
        {"Wheat Atta 5 kg", 47, 38},
        {"Iodised Salt 1 kg", 44, 11},
        {"Sunflower Oil 1 L", 26, 25},
        {"Toor Dal", 23, 45},
        {"Basmati Rice", 54, 32},
        {"Sugar", 65, 62},
        {"Table Butter 500 g", 78, 76, "B482", "2025-01-06"},
        {"Glucose Biscuit 800 g", 25, 8},
        {"Instant Noodles 12-pack", 63, 80},
        {"Detergent Powder 1 kg", 36, 22},
        {"Toothpaste 200 g", 50, 32},
        {"Antiseptic Soap 4-pack", 24, 5},
        {"Leaf Tea 500 g", 50, 33},
        {"Paracetamol 650 strip", 20, 27, "B627", "2025-01-12"},
        {"Home delivery", 0, 0},
    };
    // Equal counts mean no demo item is left out of the list below.
    EXPECT_EQ(repo().items(bizId, {.includeInactive = true}).size(), qsizetype(expected.size()));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        // Stock is opening plus purchases minus sales. For example, Toor Dal takes 23 + 26 (PUR-2)
        // + 17 (PUR-3) = 66 and has 45 left, so 21 went out in sales.
        const Item it = item(e.name);
        EXPECT_EQ(it.stock, e.stock);
        EXPECT_TRUE(it.priceInclTax);
        // Purchases at the purchase price leave the average cost where the opening stock put it.
        EXPECT_EQ(it.avgCost, it.purchasePrice);

        QList<StockMove> openings;
        for (const StockMove& m : repo().moves(it.id)) {
            // Only the move whose kind is "opening" is kept; purchase and sale moves are ignored
            // here.
            if (m.row.value(u"kind").toString() == u"opening")
                openings << m;
        }
        // An opening of zero marks the service entry. It must neither track stock nor have any
        // move at all, and `continue` skips the batch checks that do not apply to it.
        if (e.opening == 0) {
            EXPECT_EQ(it.type, "service");
            EXPECT_FALSE(it.trackStock);
            EXPECT_TRUE(repo().moves(it.id).isEmpty());
            continue;
        }
        ASSERT_EQ(openings.size(), 1);
        const Row& move = openings.front().row;
        EXPECT_EQ(move.value(u"qty").toDouble(), e.opening);
        EXPECT_EQ(move.value(u"rate").toDouble(), it.purchasePrice);
        // Every opening move is dated 2024-05-06, 40 days before `demoNow`'s date.
        EXPECT_EQ(move.value(u"date").toString(), "2024-05-06");

        const QList<Batch> batches = repo().batches(it.id);
        // Goods without an expected opening batch must not track batches, and their opening move
        // links to no batch.
        if (!e.openingBatch) {
            EXPECT_FALSE(it.trackBatch);
            EXPECT_TRUE(batches.isEmpty());
            EXPECT_TRUE(move.value(u"batch_id").isNull());
            continue;
        }
        // The opening batch and the one bought with the second purchase, earliest expiry first.
        ASSERT_EQ(batches.size(), 2);
        // B901 comes from PUR-2 and expires in 2024-11, earlier than either opening batch, which
        // is why it sorts first.
        EXPECT_EQ(batches[0].batchNo, "B901");
        EXPECT_EQ(batches[0].expiryDate, "2024-11-12");
        EXPECT_EQ(batches[1].batchNo, e.openingBatch);
        EXPECT_EQ(batches[1].expiryDate, e.openingExpiry);
        // The opening batch still holds its full opening quantity.
        EXPECT_EQ(batches[1].qty, e.opening);
        // The opening stock move points at the opening batch row.
        EXPECT_EQ(move.value(u"batch_id").toString(), batches[1].id);
    }
}

TEST_F(DemoBusiness, PartiesBalancesPointsAndLedgersAgree)
{
    struct Expected {
        const char* name;
        const char* type;
        double balance;
        double points;
    };
    // The list is alphabetical and is compared by position against `parties()`. Positive balances
    // are owed to the shop and negative ones are owed by it. For the first supplier: 12,000
    // opening + 10,027 (PUR-1) + 10,632 (PUR-3) − 5,000 paid = 27,659 owed.
    const std::vector<Expected> expected{
        {"Anita Srivastava", "customer", 7378, 119.21},
        {"Capital Agencies Pvt Ltd", "customer", 2079, 77.59},
        {"City Wholesale Depot", "supplier", -27659, 0},
        {"Hotel Moonlight", "customer", 834, 62.79},
        {"Metro Distributor - Lucknow", "supplier", -9218, 0},
        {"Vinod Mishra", "customer", 1596, 75.49},
    };
    const QList<Party> parties = repo().parties(bizId);
    ASSERT_EQ(parties.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const Party& p = parties[qsizetype(i)];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(p.name, expected[i].name);
        EXPECT_EQ(p.type, expected[i].type);
        EXPECT_DOUBLE_EQ(p.balance, expected[i].balance);
        EXPECT_DOUBLE_EQ(p.loyaltyPoints, expected[i].points);

        const QList<LedgerEntry> ledger = repo().partyLedger(p.id);
        ASSERT_FALSE(ledger.isEmpty());
        // The running balance on the ledger's last row must end at the party's balance, rounded to
        // paise.
        EXPECT_DOUBLE_EQ(ledger.back().balance, calc::round2(p.balance));
        const auto docs = repo().docs(bizId, {.types = {DocType::sale, DocType::purchase}, .partyId = p.id});
        const auto payments = repo().payments(bizId, {.partyId = p.id});
        // One opening row, plus one row for each sale or purchase, plus one for each payment of
        // the party; an entry outside these kinds would break the count.
        EXPECT_EQ(ledger.size(), 1 + docs.size() + payments.size());

        // Loyalty: 1 % of every sale to the party, paid or not.
        double earned = 0;
        for (const Doc& d : docs)
            earned += d.type == DocType::sale ? calc::round2(d.total / 100) : 0;
        EXPECT_DOUBLE_EQ(calc::round2(earned), expected[i].points);
    }
    // The four customer balances add up: 7,378 + 2,079 + 834 + 1,596 = 11,887.
    EXPECT_DOUBLE_EQ(repo().totalReceivable(bizId), 11887);
    // The two supplier balances add up: 27,659 + 9,218 = 36,877.
    EXPECT_DOUBLE_EQ(repo().totalPayable(bizId), 36877);

    const Party vinod = party(QStringLiteral("Vinod Mishra"));
    EXPECT_EQ(vinod.creditLimit, 5000);
    EXPECT_EQ(vinod.creditDays, 15);
    const Party depot = party(QStringLiteral("City Wholesale Depot"));
    EXPECT_EQ(depot.openingBalance, -12000);
    // An opening balance of −12,000 shows as a 12,000 credit on the first ledger row.
    EXPECT_EQ(repo().partyLedger(depot.id).front().credit, 12000);
}

TEST_F(DemoBusiness, PurchasesFromTheSuppliers)
{
    struct Expected {
        const char* number;
        const char* date;
        const char* supplier;
        const char* supplierInvoice;
        QStringList lines;      // item × quantity
        double total;
        double paid;
    };
    const std::vector<Expected> expected{
        {"PUR-1", "2024-05-21", "City Wholesale Depot", "SUP/410",
         {"Instant Noodles 12-pack×10", "Toothpaste 200 g×22", "Sunflower Oil 1 L×28", "Detergent Powder 1 kg×11"},
         10027, 0},
        {"PUR-2", "2024-05-30", "Metro Distributor - Lucknow", "SUP/411",
         {"Paracetamol 650 strip×28", "Toor Dal×26", "Wheat Atta 5 kg×16", "Table Butter 500 g×20"}, 14218, 5000},
        {"PUR-3", "2024-06-08", "City Wholesale Depot", "SUP/412",
         {"Toor Dal×17", "Instant Noodles 12-pack×23", "Sugar×21", "Antiseptic Soap 4-pack×17"}, 10632, 5000},
    };
    const QList<Doc> purchases = docsOf(DocType::purchase);
    ASSERT_EQ(purchases.size(), qsizetype(expected.size()));
    const QString bankId = repo().accountForMode(bizId, QStringLiteral("bank")).value_or(QString());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Doc& d = purchases[qsizetype(i)];
        SCOPED_TRACE(expected[i].number);
        EXPECT_EQ(d.number, expected[i].number);
        EXPECT_EQ(day(d.date), expected[i].date);
        EXPECT_EQ(d.partyName, expected[i].supplier);
        // Both suppliers are in the business's own state 09, so purchases split tax into CGST and
        // SGST and never use IGST.
        EXPECT_EQ(d.partyState, "09");
        EXPECT_EQ(d.placeOfSupply, "09");
        EXPECT_FALSE(d.isIgst);
        EXPECT_EQ(d.extra.value(u"supplier_invoice_no").toString(), expected[i].supplierInvoice);
        EXPECT_EQ(d.total, expected[i].total);
        EXPECT_EQ(d.paid, expected[i].paid);
        QStringList lines;
        for (const DocLine& l : d.lines) {
            // Builds "name×qty" strings in the stored line order, so both the order and the
            // quantities are compared.
            lines << l.name + u'×' + calc::qtyStr(l.qty);
            // Purchase lines are priced before tax, while the items themselves hold tax-inclusive
            // sale prices.
            EXPECT_FALSE(l.priceInclTax);
            const Item it = item(l.name);
            EXPECT_EQ(l.rate, it.purchasePrice);
            // Only the batch-tracked goods carry a batch, named after the purchase.
            EXPECT_EQ(l.batchNo.has_value(), it.trackBatch);
            if (it.trackBatch) {
                EXPECT_EQ(l.batchNo, "B901");
                EXPECT_EQ(l.expiry, "2024-11-12");
                EXPECT_TRUE(l.batchId);
            }
        }
        EXPECT_EQ(lines, expected[i].lines);

        const QList<Payment> paidNow = repo().payments(bizId, {.docId = d.id});
        // A purchase paid at entry has exactly one outgoing bank payment; an unpaid one has none.
        ASSERT_EQ(paidNow.size(), expected[i].paid > 0 ? 1 : 0);
        if (!paidNow.isEmpty()) {
            EXPECT_EQ(paidNow[0].direction, "out");
            EXPECT_EQ(paidNow[0].mode, "bank");
            EXPECT_EQ(paidNow[0].accountId, bankId);
        }
    }
    // 10,027 + 14,218 + 10,632 = 34,877.
    EXPECT_EQ(repo().purchaseTotal(bizId, QDate(2024, 5, 1), QDate(2024, 6, 30)), 34877);
}

TEST_F(DemoBusiness, ThirtyDaysOfSales)
{
    const QList<Doc> sales = docsOf(DocType::sale);
    ASSERT_EQ(sales.size(), 64);

    QHash<QString, int> perDay;
    int walkIns = 0;
    int lineCount = 0;
    QHash<QString, int> perParty;
    QHash<QString, int> unpaidPerParty;
    QHash<QString, int> modes;
    double igstCharged = 0;
    int wholesaleOilLines = 0;
    for (const Doc& d : sales) {
        SCOPED_TRACE(d.number.toStdString());
        // Bills are counted per calendar date, keyed by the same text `day()` gives the expected
        // days below.
        ++perDay[day(d.date)];
        ASSERT_GE(d.lines.size(), 1);
        ASSERT_LE(d.lines.size(), 4);
        lineCount += int(d.lines.size());
        for (const DocLine& l : d.lines) {
            EXPECT_GE(l.qty, 1);
            EXPECT_LE(l.qty, 4);
            EXPECT_TRUE(l.priceInclTax);
        }

        // The hotel buys at the wholesale tier: sunflower oil at 148 whatever the quantity; everyone
        // else pays the sale price, as no bill reaches the oil's wholesale quantity.
        const QString tier = d.partyId ? repo().party(*d.partyId)->priceTier : QStringLiteral("sale");
        for (const DocLine& l : d.lines) {
            const bool wholesaleOil = l.name == u"Sunflower Oil 1 L" && tier == u"wholesale";
            EXPECT_EQ(l.rate, wholesaleOil ? 148 : item(l.name).salePrice);
            wholesaleOilLines += wholesaleOil ? 1 : 0;
        }

        // Only payments whose own `docId` is this bill count as taken with it. A receipt that
        // reaches the bill through an allocation alone does not count.
        const QList<Payment> paidNow = repo().payments(bizId, {.docId = d.id});
        QList<Payment> takenWithBill;
        for (const Payment& p : paidNow) {
            if (p.docId == d.id)
                takenWithBill << p;
        }
        ASSERT_LE(takenWithBill.size(), 1);
        if (!takenWithBill.isEmpty()) {
            // A bill paid at the time of sale is paid in full, never in part.
            EXPECT_EQ(takenWithBill[0].amount, d.total);
            ++modes[takenWithBill[0].mode];
        }

        if (!d.partyId) {
            ++walkIns;
            EXPECT_EQ(takenWithBill.size(), 1); // a walk-in sale is always paid in full
            EXPECT_EQ(d.paid, d.total);
            EXPECT_FALSE(d.isIgst);
            continue;
        }
        // Every sale with a party must have a due date set by that party's credit days.
        const Party p = *repo().party(*d.partyId);
        ++perParty[p.name];
        if (takenWithBill.isEmpty())
            ++unpaidPerParty[p.name];
        ASSERT_TRUE(d.dueDate);
        EXPECT_EQ(d.dueDate->date(), d.date.date().addDays(p.creditDays));
        EXPECT_EQ(d.partyPhone, p.phone);
        EXPECT_EQ(d.billingAddress, p.billingAddress);
        // Capital Agencies is in Delhi: its bills are inter-state and carry IGST only.
        const bool delhi = p.stateCode == u"07";
        EXPECT_EQ(d.isIgst, delhi);
        EXPECT_EQ(d.placeOfSupply, p.stateCode);
        // Tax all goes to IGST for the Delhi customer and splits into CGST plus SGST for everyone
        // else; the other side must be zero.
        EXPECT_DOUBLE_EQ(delhi ? d.igst : d.cgst + d.sgst, d.taxTotal);
        EXPECT_EQ(delhi ? d.cgst + d.sgst : d.igst, 0);
        if (delhi)
            igstCharged += d.igst;
    }

    QList<int> counts;
    // Walks from 29 days before `demoNow` up to `demoNow` itself, oldest first. The expected
    // counts sum to 64, one entry per sale, and no day is left without a sale.
    for (int d = 29; d >= 0; --d)
        counts << perDay.value(day(demoNow.addDays(-d)));
    EXPECT_EQ(counts, (QList<int>{3, 2, 3, 1, 2, 3, 2, 3, 1, 3, 1, 2, 3, 2, 1, 1, 2, 2, 3, 1, 2, 3, 3, 1, 1, 3, 2, 2, 3, 3}));
    EXPECT_EQ(walkIns, 18);
    EXPECT_GT(igstCharged, 0);
    EXPECT_EQ(wholesaleOilLines, 1);
    EXPECT_EQ(lineCount, 149);
    // 8 + 11 + 11 + 16 = 46 party bills, plus 18 walk-ins, gives the 64 sales.
    EXPECT_EQ(perParty, (QHash<QString, int>{{"Vinod Mishra", 8}, {"Anita Srivastava", 11}, {"Hotel Moonlight", 11},
                                             {"Capital Agencies Pvt Ltd", 16}}));
    EXPECT_EQ(unpaidPerParty, (QHash<QString, int>{{"Vinod Mishra", 2}, {"Anita Srivastava", 5}, {"Hotel Moonlight", 2},
                                                   {"Capital Agencies Pvt Ltd", 5}}));
    // 27 + 16 + 7 = 50 bills paid at sale. That is the 18 walk-ins plus the 32 party bills not
    // counted as unpaid (46 − 14).
    EXPECT_EQ(modes, (QHash<QString, int>{{"cash", 27}, {"card", 16}, {"upi", 7}}));

    const QList<DaySales> daily = repo().dailySales(bizId, demoNow.date());
    // One row for each of the 30 days ending at `demoNow`, each with a positive amount.
    ASSERT_EQ(daily.size(), 30);
    double sum = 0;
    for (const DaySales& ds : daily) {
        EXPECT_GT(ds.amount, 0) << ds.day.toString(Qt::ISODate).toStdString();
        sum += ds.amount;
    }
    // From 29 days back through today is 30 days inclusive, the same window as `dailySales`.
    const QDate from = demoNow.date().addDays(-29);
    EXPECT_DOUBLE_EQ(sum, 50493);
    EXPECT_DOUBLE_EQ(repo().salesTotal(bizId, from, demoNow.date()), 50493);
    // The 50 payments taken with bills plus the one standalone receipt make up 38,606, the sum of
    // the three account receipt figures.
    EXPECT_DOUBLE_EQ(repo().collected(bizId, from, demoNow.date()), 38606);
    // The goods' value before tax, with the paise of each tax-inclusive price's rounding in it.
    EXPECT_DOUBLE_EQ(repo().grossProfit(bizId, from, demoNow.date()), 1737.8);
}

TEST_F(DemoBusiness, QuotationPaymentAndExpenses)
{
    const QList<Doc> quotes = docsOf(DocType::quotation);
    ASSERT_EQ(quotes.size(), 1);
    const Doc& q = quotes[0];
    EXPECT_EQ(q.number, "QT-1");
    EXPECT_EQ(day(q.date), "2024-06-13");
    EXPECT_EQ(q.partyName, "Hotel Moonlight");
    EXPECT_EQ(q.partyGstin, "09AABCM5678B1ZF");
    // The quotation stays open, and no payment is recorded against it.
    EXPECT_EQ(q.status, "open");
    EXPECT_EQ(q.total, 8160); // 20 × 148 + 50 × 104, GST included
    ASSERT_EQ(q.lines.size(), 2);
    EXPECT_EQ(q.lines[0].unit, "PCS");
    EXPECT_EQ(q.lines[1].unit, "KGS");
    EXPECT_EQ(q.lines[1].taxRate, 5);
    // The oil's 2,960 holds 70.48 a half (2,960 × 2.5 ÷ 105); its taxable value takes what is left,
    // 2,819.04, so the quotation comes to its prices to the paisa.
    EXPECT_DOUBLE_EQ(q.taxable + q.taxTotal, 8160);
    EXPECT_TRUE(repo().payments(bizId, {.docId = q.id}).isEmpty());

    // The one payment not taken with a bill: 500 by UPI from Vinod, settling his oldest open bill.
    const QList<Payment> received = repo().payments(bizId, {.direction = QStringLiteral("in")});
    // 50 receipts taken with bills plus one standalone; with the two purchase payments they make
    // the 53 payment audit lines.
    EXPECT_EQ(received.size(), 51);
    QList<Payment> standalone;
    for (const Payment& p : received) {
        if (!p.docId)
            standalone << p;
    }
    ASSERT_EQ(standalone.size(), 1);
    const Payment& pay = standalone[0];
    // The standalone receipt is numbered after the 50 taken with bills, so it is RCPT-51.
    EXPECT_EQ(pay.number, "RCPT-51");
    EXPECT_EQ(day(pay.date), "2024-06-12");
    EXPECT_EQ(pay.partyName, "Vinod Mishra");
    EXPECT_EQ(pay.amount, 500);
    EXPECT_EQ(pay.accountId, repo().accountForMode(bizId, QStringLiteral("upi")));
    const Rows alloc = repo().paymentAllocations(pay.id);
    ASSERT_EQ(alloc.size(), 1);
    EXPECT_EQ(alloc[0].value(u"number").toString(), "INV-34");
    EXPECT_EQ(alloc[0].value(u"amount").toDouble(), 500);
    const QList<Doc> open = repo().openDocs(*pay.partyId, QStringLiteral("in"));
    ASSERT_FALSE(open.isEmpty());
    EXPECT_EQ(open[0].number, "INV-34");
    EXPECT_EQ(open[0].paid, 500);
    // A bill with some but not all of its total paid reports "partial" on the given day.
    EXPECT_EQ(open[0].payStatus(demoNow.date()), "partial");

    struct Expected {
        const char* number;
        const char* category;
        double amount;
        const char* date;
        const char* account;
    };
    // Expenses are listed newest date first and compared by position. All are cash except the
    // rent, which the bank paid; the cash ones add up to 12,590.
    const std::vector<Expected> expected{
        {"EXP-3", "Salary", 9000, "2024-06-14", "Cash in hand"},
        {"EXP-4", "Tea & Snacks", 450, "2024-06-11", "Cash in hand"},
        {"EXP-5", "Transport", 800, "2024-06-05", "Cash in hand"},
        {"EXP-2", "Electricity", 2340, "2024-05-26", "Cash in hand"},
        {"EXP-1", "Rent", 15000, "2024-05-18", "Sample Co-operative Bank"},
    };
    // Maps account ids to names so each expense is checked against the account it was paid from.
    QHash<QString, QString> accountNames;
    for (const Account& a : repo().accounts(bizId))
        accountNames.insert(a.id, a.name);
    const QList<Expense> expenses = repo().expenses(bizId);
    ASSERT_EQ(expenses.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expense& e = expenses[qsizetype(i)];
        SCOPED_TRACE(expected[i].number);
        EXPECT_EQ(e.number, expected[i].number);
        EXPECT_EQ(e.category, expected[i].category);
        EXPECT_EQ(e.amount, expected[i].amount);
        EXPECT_EQ(day(e.date), expected[i].date);
        EXPECT_EQ(accountNames.value(e.accountId.value_or(QString())), expected[i].account);
        EXPECT_FALSE(e.isIncome);
    }
    // 9,000 + 450 + 800 + 2,340 + 15,000 = 27,590.
    EXPECT_EQ(repo().expenseTotal(bizId, QDate(2024, 5, 1), QDate(2024, 6, 30)), 27590);
}

TEST_F(DemoBusiness, EveryEntryLeavesItsAuditLine)
{
    QHash<QString, int> lines;
    for (const Row& r : repo().auditLog(bizId))
        ++lines[r.value(u"entity").toString() + u'/' + r.value(u"action").toString()];
    EXPECT_EQ(lines, (QHash<QString, int>{{"business/create", 1},
                                          {"item/create", 15},
                                          {"party/create", 6},
                                          {"document/create", 68},
                                          {"payment/create", 53},
                                          {"expense/create", 5}}));
}

// Everything a demo business holds, without row ids, in a stable order: two equal descriptions are
// two equal businesses.
QStringList describe(Repo& repo, const QString& bizId)
{
    QStringList out;
    const auto biz = repo.business(bizId);
    // The settings go in as JSON text, so every setting, not only those checked above, takes part
    // in the comparison.
    out << biz->name + u' ' + biz->settings.toJsonText();

    // Maps the ids of accounts, items, parties and documents to names. Payments and expenses then
    // print names instead of ids, which differ between databases. These entries must be filled
    // before the payment and expense loops.
    QHash<QString, QString> names;
    for (const Account& a : repo.accounts(bizId)) {
        names.insert(a.id, a.name);
        out << u"account " + a.name + u' ' + a.kind + u' ' + money(a.openingBalance) + u' ' + money(a.balance);
    }
    for (const Item& i : repo.items(bizId, {.includeInactive = true})) {
        names.insert(i.id, i.name);
        out << u"item " + i.name + u' ' + money(i.stock) + u' ' + money(i.avgCost) + u' ' + money(i.purchasePrice);
        for (const Batch& b : repo.batches(i.id))
            out << u"  batch " + b.batchNo + u' ' + b.expiryDate.value_or(QString()) + u' ' + money(b.qty);
        for (const StockMove& m : repo.moves(i.id))
            out << u"  move " + m.row.value(u"kind").toString() + u' ' + m.row.value(u"date").toString() + u' '
                    + money(m.row.value(u"qty").toDouble()) + u' ' + money(m.row.value(u"rate").toDouble()) + u' '
                    + m.row.value(u"note").toString();
    }
    for (const Party& p : repo.parties(bizId)) {
        names.insert(p.id, p.name);
        out << u"party " + p.name + u' ' + money(p.balance) + u' ' + money(p.loyaltyPoints);
        for (const LedgerEntry& l : repo.partyLedger(p.id))
            out << u"  ledger " + l.date.toString(Qt::ISODate) + u' ' + l.label + u' ' + l.number + u' ' + money(l.debit)
                    + u' ' + money(l.credit) + u' ' + money(l.balance);
    }
    for (const Doc& listed : repo.docs(bizId)) {
        // Loaded again by id so its lines are included.
        const Doc d = *repo.doc(listed.id);
        names.insert(d.id, d.number);
        out << u"doc " + d.type.code() + u' ' + d.number + u' ' + d.date.toString(Qt::ISODate) + u' '
                + d.partyName.value_or(QString()) + u' ' + money(d.taxable) + u' ' + money(d.taxTotal) + u' '
                + money(d.roundOff) + u' ' + money(d.total) + u' ' + money(d.paid) + u' ' + money(d.costTotal) + u' '
                + d.status + u' ' + d.extra.keys().join(u',') + u' '
                + d.extra.value(u"supplier_invoice_no").toString(); // other extras may hold row ids
        for (const DocLine& l : d.lines)
            out << u"  line " + l.name + u' ' + money(l.qty) + u' ' + money(l.rate) + u' ' + money(l.taxable) + u' '
                    + money(l.total) + u' ' + money(l.cost) + u' ' + l.batchNo.value_or(QString());
    }
    for (const Payment& p : repo.payments(bizId)) {
        out << u"payment " + p.number.value_or(QString()) + u' ' + p.direction + u' ' + day(p.date) + u' ' + p.mode
                + u' ' + money(p.amount) + u' ' + p.partyName.value_or(QString()) + u' '
                + names.value(p.accountId.value_or(QString())) + u' ' + names.value(p.docId.value_or(QString()));
        for (const Row& a : repo.paymentAllocations(p.id))
            out << u"  to " + a.value(u"number").toString() + u' ' + money(a.value(u"amount").toDouble());
    }
    for (const Expense& e : repo.expenses(bizId))
        out << u"expense " + e.number.value_or(QString()) + u' ' + e.category.value_or(QString()) + u' ' + day(e.date)
                + u' ' + money(e.amount) + u' ' + names.value(e.accountId.value_or(QString()));
    QStringList audit;
    for (const Row& r : repo.auditLog(bizId))
        audit << u"audit " + r.value(u"entity").toString() + u' ' + r.value(u"action").toString() + u' '
                     + r.value(u"summary").toString();
    std::sort(audit.begin(), audit.end()); // lines written within one instant have no set order
    // The sorted audit lines go last, after every other record.
    return out + audit;
}

TEST(Demo, TwoCreationsGiveTheSameBusiness)
{
    fixtures::TestDb first;
    fixtures::TestDb second;
    // Each creation gets its own database, so any difference between the two descriptions comes
    // from the builder itself.
    const QStringList a = describe(first.repo, demo::createDemoBusiness(first.repo, demoNow));
    const QStringList b = describe(second.repo, demo::createDemoBusiness(second.repo, demoNow));
    // A floor on the size stops two empty or truncated descriptions from passing as equal.
    EXPECT_GT(a.size(), 500);
    EXPECT_EQ(a, b);
}

TEST(Demo, AFurtherDemoInTheSameDatabaseIsIndependent)
{
    fixtures::TestDb t;
    const QString firstId = demo::createDemoBusiness(t.repo, demoNow);
    const QStringList before = describe(t.repo, firstId);
    const QString secondId = demo::createDemoBusiness(t.repo, demoNow);
    EXPECT_NE(firstId, secondId);
    EXPECT_EQ(t.repo.businesses().size(), 2);
    // Numbering, stock, balances and allocations are per business: the second is a copy of the
    // first, and the first is untouched.
    EXPECT_EQ(describe(t.repo, firstId), before);
    EXPECT_EQ(describe(t.repo, secondId), before);
}

TEST(Demo, DatesFollowTheMomentOfCreation)
{
    fixtures::TestDb t;
    const QDateTime now(QDate(2025, 4, 3), QTime(9, 15));
    const QString bizId = demo::createDemoBusiness(t.repo, now);
    QStringList dates;
    for (const Doc& d : t.repo.docs(bizId))
        dates << day(d.date);
    std::sort(dates.begin(), dates.end());
    // 3 April 2025 less 29 days is 5 March 2025. Every document, purchases included, falls within
    // that window.
    EXPECT_EQ(dates.front(), "2025-03-05"); // the first sales, 29 days back
    EXPECT_EQ(dates.back(), "2025-04-03");
    // Documents are numbered within their financial year: the sales before 1 April start again at
    // INV-1 once the year turns.
    QStringList april;
    for (const Doc& d : t.repo.docs(bizId, {.types = {DocType::sale}, .from = QDate(2025, 4, 1)}))
        april.prepend(d.number);
    ASSERT_FALSE(april.isEmpty());
    EXPECT_EQ(april.front(), "INV-1");
    EXPECT_EQ(t.repo.docs(bizId, {.types = {DocType::sale}}).size(), 64);
}

TEST(Demo, AFailingStepKeepsWhatWasCommittedBefore)
{
    fixtures::TestDb t;
    // The trigger aborts any insert of a quotation, so creation fails at that step.
    t.db->exec(QStringLiteral("CREATE TRIGGER refuse_quotes BEFORE INSERT ON documents WHEN NEW.type = 'quotation' "
                              "BEGIN SELECT RAISE(ABORT, 'quotations refused'); END"));
    EXPECT_THROW(demo::createDemoBusiness(t.repo, demoNow), DbError);

    const QList<Business> businesses = t.repo.businesses();
    ASSERT_EQ(businesses.size(), 1);
    const QString bizId = businesses[0].id;
    // The counts show how far creation got before the failure. Items, parties, the 67 purchases
    // and sales, and their 52 payments stay committed. The standalone receipt and all expenses
    // come after the quotation, so none of them exist.
    EXPECT_EQ(t.repo.items(bizId).size(), 15);
    EXPECT_EQ(t.repo.parties(bizId).size(), 6);
    EXPECT_EQ(t.repo.docs(bizId).size(), 67); // the purchases and sales, not the quotation
    EXPECT_EQ(t.repo.payments(bizId).size(), 52);
    EXPECT_TRUE(t.repo.expenses(bizId).isEmpty());
}

TEST(DemoRng, DrawsAreFixedBySeed)
{
    demo::Rng raw(7);
    // Pins the raw 64-bit outputs for seed 7, so any change to the generator shows up here.
    EXPECT_EQ(raw.next(), 7191089600892374487ULL);
    EXPECT_EQ(raw.next(), 309689372594955804ULL);

    demo::Rng rng(7);
    QList<int> draws;
    for (int i = 0; i < 10; ++i)
        draws << rng.draw(10);
    // `draw(10)` is pinned for seed 7; every value here lies in 0 … 9.
    EXPECT_EQ(draws, (QList<int>{7, 4, 6, 3, 4, 5, 8, 2, 5, 5}));

    demo::Rng one(3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(one.draw(1), 0);
    // A bound of zero or below is refused with `ValidationError` and returns no value.
    EXPECT_THROW((void)one.draw(0), ValidationError);
    EXPECT_THROW((void)one.draw(-2), ValidationError);
}

TEST(DemoRng, ShuffleIsAPermutationDrivenByTheSeed)
{
    const QList<int> ordered{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    demo::Rng a(7);
    demo::Rng b(7);
    QList<int> x = ordered;
    QList<int> y = ordered;
    a.shuffle(x);
    b.shuffle(y);
    // The same seed yields the same order.
    EXPECT_EQ(x, y);
    EXPECT_NE(x, ordered);
    QList<int> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    // Sorting the shuffled list gives back the original, so the shuffle only reorders and loses or
    // duplicates nothing.
    EXPECT_EQ(sorted, ordered);

    QList<int> empty;
    a.shuffle(empty); // nothing to draw for
    QList<int> single{5};
    a.shuffle(single);
    EXPECT_EQ(single, QList<int>{5});
    // `a` and `b` had drawn the same amount before this point. If shuffling the empty or single
    // list had used any draw, `a`'s next value would differ from `b`'s.
    EXPECT_EQ(a.draw(1000), b.draw(1000)); // an empty or single list consumes no draw
}

} // namespace
