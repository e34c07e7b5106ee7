/*
 * Seeds a new business with a month of sample grocery trade through the repository, drawing every
 * choice from one SplitMix64 generator with a fixed seed. createDemoBusiness runs the steps in a
 * fixed order: business and accounts, items, parties, purchases, sales, a quotation, a payment and
 * expenses. Items and parties come before the documents because each document line and party field
 * copies their saved ids. The generator is shared and consumed in call order, so adding or moving
 * a draw anywhere shifts every later choice.
 */
#include "data/demo.h"

#include "core/calc.h"
#include "core/errors.h"
#include "data/repo.h"

#include <array>
#include <limits>

namespace demo {

std::uint64_t Rng::next()
{
    // The state advances by a fixed odd constant on each call, and the result is a mix of that new
    // state; the step's constants are taken as they stand.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int Rng::draw(int n)
{
    // A bound of 0 or less would make the modulo below meaningless, so it throws instead.
    if (n <= 0)
        throw ValidationError(QStringLiteral("A random draw needs a bound above 0, not %1").arg(n));
    const auto bound = std::uint64_t(n);
    // Raw values at or above the largest multiple of n would favour the small results: draw again.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % bound;
    std::uint64_t x = next();
    while (x >= limit)
        x = next();
    // x is below limit, a multiple of n, so the remainder is unbiased and fits in an int because n
    // does.
    return int(x % bound);
}

namespace {

// Every demo business makes the same choices.
constexpr std::uint64_t demoSeed = 7;

struct ItemSpec {
    const char* name;
    double taxRate;
    const char* category;
    const char* unit;
    const char* hsn;
    double sale;
    double purchase;
    double mrp;
    const char* barcode;   // nullptr: none
    double lowStock;
    // The defaulted trailing fields let most rows in itemSpecs stop at lowStock.
    bool batches = false;
    double wholesalePrice = 0;
    double wholesaleMinQty = 0;
    bool service = false;
};

// Sunflower oil (third) is the one item with a wholesale price; butter and paracetamol track batches.
const std::array<ItemSpec, 15> itemSpecs{{
    {"Wheat Atta 5 kg", 5, "Grocery", "PCS", "1101", 265, 238, 290, "2000000000015", 10},
    {"Iodised Salt 1 kg", 0, "Grocery", "PCS", "2501", 28, 24, 28, "2000000000022", 20},
    {"Sunflower Oil 1 L", 5, "Grocery", "PCS", "1512", 155, 140, 175, nullptr, 12, false, 148, 10},
    {"Toor Dal", 0, "Grocery", "KGS", "0713", 160, 142, 0, nullptr, 15},
    {"Basmati Rice", 5, "Grocery", "KGS", "1006", 110, 92, 0, nullptr, 25},
    {"Sugar", 5, "Grocery", "KGS", "1701", 46, 41, 0, nullptr, 25},
    {"Table Butter 500 g", 12, "Dairy", "PCS", "0405", 285, 262, 285, "2000000000039", 5, true},
    {"Glucose Biscuit 800 g", 18, "Snacks", "PCS", "1905", 90, 80, 95, "2000000000046", 10},
    {"Instant Noodles 12-pack", 12, "Snacks", "PCS", "1902", 168, 150, 180, "2000000000053", 8},
    {"Detergent Powder 1 kg", 18, "Household", "PCS", "3402", 140, 122, 150, nullptr, 8},
    {"Toothpaste 200 g", 18, "Personal care", "PCS", "3306", 118, 102, 125, "2000000000060", 10},
    {"Antiseptic Soap 4-pack", 18, "Personal care", "PCS", "3401", 199, 172, 210, nullptr, 6},
    {"Leaf Tea 500 g", 5, "Beverages", "PCS", "0902", 270, 240, 290, nullptr, 6},
    {"Paracetamol 650 strip", 12, "Medicine", "STRIP", "3004", 30, 21, 32, nullptr, 10, true},
    {"Home delivery", 18, "Services", "NOS", "996511", 30, 0, 0, nullptr, 0, false, 0, 0, true},
}};

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

// The stored settings turn on batch tracking, MRP display and a 1% loyalty earn rate, and mark the
// business as a demo.
Business demoBusiness()
{
    // A UPI id and a bank account are both given, so createBusiness opens UPI and bank accounts
    // beside cash in hand.
    Business business{
        .name = QStringLiteral("Sample Kirana & General Store"),
        .phone = QStringLiteral("9876543210"),
        .gstin = QStringLiteral("09AAACS1234A1Z0"),
        .gstType = QStringLiteral("regular"),
        .stateCode = QStringLiteral("09"),
        .address = QStringLiteral("12, Main Market, Civil Lines"),
        .city = QStringLiteral("Kanpur"),
        .pincode = QStringLiteral("208001"),
        .category = QStringLiteral("Grocery / Kirana"),
        .upiId = QStringLiteral("demostore@upi"),
        .bankName = QStringLiteral("Sample Co-operative Bank"),
        .bankAccount = QStringLiteral("00001234567890"),
        .bankIfsc = QStringLiteral("SMPL0001234"),
        .accountHolder = QStringLiteral("Sample Kirana & General Store"),
    };
    business.settings.insert(QStringLiteral("enable_batch"), true);
    business.settings.insert(QStringLiteral("show_mrp"), true);
    business.settings.insert(QStringLiteral("loyalty_earn_pct"), 1.0);
    business.settings.insert(QStringLiteral("is_demo"), true);
    return business;
}

void setOpeningBalances(Repo& repo, const QString& bizId)
{
    for (Account account : repo.accounts(bizId)) {
        // The bank account opens at 85,000 and cash at 5,000; every other kind, such as UPI, opens
        // at 0.
        account.openingBalance = account.kind == u"bank" ? 85000 : account.kind == u"cash" ? 5000 : 0;
        repo.saveAccount(account);
    }
}

// The items in table order, each carrying its new id.
QList<Item> addItems(Repo& repo, const QString& bizId, const QDateTime& now, Rng& rng)
{
    QList<Item> items;
    for (const ItemSpec& spec : itemSpecs) {
        Item item{
            .businessId = bizId,
            .name = text(spec.name),
            .type = spec.service ? QStringLiteral("service") : QStringLiteral("product"),
            .barcode = spec.barcode ? std::optional<QString>(text(spec.barcode)) : std::nullopt,
            .hsn = text(spec.hsn),
            .category = text(spec.category),
            .unit = text(spec.unit),
            .salePrice = spec.sale,
            .purchasePrice = spec.purchase,
            .mrp = spec.mrp,
            .wholesalePrice = spec.wholesalePrice,
            .wholesaleMinQty = spec.wholesaleMinQty,
            .taxRate = spec.taxRate,
            .priceInclTax = true,
            .lowStock = spec.lowStock,
            .trackStock = !spec.service,
            .trackBatch = spec.batches,
        };
        // Opening stock is dated 40 days back, before the earliest purchase 25 days back.
        OpeningStock opening{.openingDate = now.addDays(-40).date()};
        if (!spec.service)
            opening.openingStock = 20 + rng.draw(60);
        if (item.trackBatch) {
            // Batch-tracked items get a batch number from B100 to B899 and an expiry 20 to 219
            // days ahead.
            opening.batchNo = u'B' + QString::number(100 + rng.draw(800));
            opening.expiry = calc::ymd(now.addDays(20 + rng.draw(200)).date());
        }
        // saveItem returns the new id, which is written back so that later documents can refer to
        // the item.
        item.id = repo.saveItem(item, opening);
        items.append(item);
    }
    return items;
}

// The parties in table order, each carrying its new id: four customers, then two suppliers.
QList<Party> addParties(Repo& repo, const QString& bizId)
{
    const auto supplier = QStringLiteral("supplier");
    QList<Party> parties{
        {.name = QStringLiteral("Vinod Mishra"), .phone = QStringLiteral("9811111111"),
         .stateCode = QStringLiteral("09"), .billingAddress = QStringLiteral("Swaroop Nagar, Kanpur"),
         .creditLimit = 5000, .creditDays = 15},
        {.name = QStringLiteral("Anita Srivastava"), .phone = QStringLiteral("9822222222"),
         .stateCode = QStringLiteral("09"), .billingAddress = QStringLiteral("Kakadeo, Kanpur")},
        {.name = QStringLiteral("Hotel Moonlight"), .phone = QStringLiteral("9833333333"),
         .gstin = QStringLiteral("09AABCM5678B1ZF"), .stateCode = QStringLiteral("09"),
         .billingAddress = QStringLiteral("Mall Road, Kanpur"), .creditLimit = 50000, .creditDays = 30,
         .priceTier = QStringLiteral("wholesale")},
        {.name = QStringLiteral("Capital Agencies Pvt Ltd"), .phone = QStringLiteral("9844444444"),
         .gstin = QStringLiteral("07AAACC9012C1Z8"), .stateCode = QStringLiteral("07"),
         .billingAddress = QStringLiteral("Chandni Chowk, Delhi"), .creditDays = 30},
        {.name = QStringLiteral("City Wholesale Depot"), .type = supplier, .phone = QStringLiteral("9855555555"),
         .gstin = QStringLiteral("09AAECC3456D1ZU"), .stateCode = QStringLiteral("09"),
         .billingAddress = QStringLiteral("Naya Ganj, Kanpur"), .openingBalance = -12000},
        {.name = QStringLiteral("Metro Distributor - Lucknow"), .type = supplier, .phone = QStringLiteral("9866666666"),
         .gstin = QStringLiteral("09AAACM7890E1Z8"), .stateCode = QStringLiteral("09"),
         .billingAddress = QStringLiteral("Aminabad, Lucknow")},
    };
    for (Party& party : parties) {
        party.businessId = bizId;
        // Each party is saved with its business id and gets its new id back; callers reach parties
        // by position, so their order here matters.
        party.id = repo.saveParty(party);
    }
    return parties;
}

void recalc(Doc& doc, const Business& business)
{
    // Round-off follows the business setting, and GST is worked only for a regular GST business,
    // not a composition one.
    doc.recalc(business.roundOff(), business.isGst() && !business.isComposition());
}

// Three purchases 25, 16 and 7 days ago; the first stays unpaid, the others are paid 5,000 by bank.
void addPurchases(Repo& repo, const Business& business, const QList<Item>& items, const QList<Party>& parties,
                  const QDateTime& now, Rng& rng)
{
    QList<Item> goods;
    for (const Item& item : items) {
        if (item.type != u"service")
            goods.append(item);
    }
    for (int i = 0; i < 3; ++i) {
        // Dated 25, 16 and 7 days back for i = 0, 1 and 2.
        Doc doc = repo.newDoc(business.id, DocType::purchase, now.addDays(-(25 - 9 * i)));
        // The second purchase goes to the Lucknow distributor, and the first and third go to the
        // Kanpur depot.
        const Party& supplier = parties.at(i == 1 ? 5 : 4);
        doc.partyId = supplier.id;
        doc.partyName = supplier.name;
        doc.partyGstin = supplier.gstin;
        doc.partyState = supplier.stateCode;
        doc.placeOfSupply = business.stateCode;
        doc.extra.insert(QStringLiteral("supplier_invoice_no"), QStringLiteral("SUP/%1").arg(410 + i));

        // Shuffling a copy of the goods and taking four gives four different products, with no
        // service among them.
        QList<Item> picked = goods;
        rng.shuffle(picked);
        for (const Item& item : picked.first(4)) {
            DocLine line{
                .itemId = item.id,
                .name = item.name,
                .hsn = item.hsn,
                .qty = double(10 + rng.draw(20)),
                .unit = item.unit,
                .rate = item.purchasePrice,
                .priceInclTax = false,
                .taxRate = item.taxRate,
            };
            if (item.trackBatch) {
                // The batch number and expiry depend only on i, so each purchase adds one shared
                // batch across its tracked items.
                line.batchNo = u'B' + QString::number(900 + i);
                line.expiry = calc::ymd(now.addDays(120 + 30 * i).date());
            }
            doc.lines.append(line);
        }
        QList<PaySplit> payNow;
        if (i > 0)
            payNow.append({.mode = QStringLiteral("bank"), .amount = 5000});
        repo.saveDoc(doc, payNow);
    }
}

// One to three sales a day over the last 30 days, today included: walk-in sales paid in full, party
// sales paid in full or left on credit.
void addSales(Repo& repo, const Business& business, const QList<Item>& items, const QList<Party>& parties,
              const QDateTime& now, Rng& rng)
{
    static const std::array<QString, 4> modes{QStringLiteral("cash"), QStringLiteral("upi"), QStringLiteral("cash"),
                                              QStringLiteral("card")};
    for (int d = 29; d >= 0; --d) {
        // Each day gets 1 to 3 sales, d = 29 down to 0 covering 30 days.
        const int count = 1 + rng.draw(3);
        for (int s = 0; s < count; ++s) {
            const QDateTime date = now.addDays(-d);
            Doc doc = repo.newDoc(business.id, DocType::sale, date);
            // Two draws in three give a party sale.
            const bool withParty = rng.draw(3) > 0;
            // A customer is drawn even for a walk-in sale, so the number of draws per sale stays
            // the same either way.
            const Party& customer = parties.at(rng.draw(4));
            if (withParty) {
                doc.partyId = customer.id;
                doc.partyName = customer.name;
                doc.partyPhone = customer.phone;
                doc.partyGstin = customer.gstin;
                doc.partyState = customer.stateCode;
                doc.billingAddress = customer.billingAddress;
                // A customer without a state code falls back to the business's state, and a supply
                // outside that state is billed as IGST.
                doc.placeOfSupply = customer.stateCode ? customer.stateCode : business.stateCode;
                doc.isIgst = doc.placeOfSupply != business.stateCode;
                doc.dueDate = date.addDays(customer.creditDays);
            }
            // A party sale prices each line at the customer's price tier, and a walk-in sale
            // always uses the plain sale tier.
            const QString tier = withParty ? customer.priceTier : QStringLiteral("sale");

            QList<Item> picked = items;
            rng.shuffle(picked);
            // One to four different items per sale, each with quantity 1 to 4; services may be
            // picked here.
            const int lineCount = 1 + rng.draw(4);
            for (const Item& item : picked.first(lineCount)) {
                const double qty = 1 + rng.draw(4);
                doc.lines.append(DocLine{
                    .itemId = item.id,
                    .name = item.name,
                    .hsn = item.hsn,
                    .qty = qty,
                    .unit = item.unit,
                    .rate = item.priceFor(tier, qty),
                    .mrp = item.mrp,
                    .priceInclTax = item.priceInclTax,
                    .taxRate = item.taxRate,
                });
            }
            // Walk-in sales are always paid, and party sales are paid three times in four.
            const bool paid = !withParty || rng.draw(4) != 0;
            // The document is recalculated before payment so that the payment matches its computed
            // total.
            recalc(doc, business);
            QList<PaySplit> payNow;
            if (paid)
                payNow.append({.mode = modes.at(rng.draw(4)), .amount = doc.total});
            repo.saveDoc(doc, payNow);
        }
    }
}

// A wholesale quotation to the hotel two days ago.
void addQuotation(Repo& repo, const Business& business, const QList<Item>& items, const Party& customer,
                  const QDateTime& now)
{
    Doc doc = repo.newDoc(business.id, DocType::quotation, now.addDays(-2));
    doc.partyId = customer.id;
    doc.partyName = customer.name;
    doc.partyGstin = customer.gstin;
    doc.partyState = QStringLiteral("09");
    doc.placeOfSupply = QStringLiteral("09");
    const auto line = [](const Item& item, const QString& unit, double qty, double rate) {
        return DocLine{.itemId = item.id, .name = item.name, .hsn = item.hsn, .qty = qty, .unit = unit,
                       .rate = rate, .priceInclTax = true, .taxRate = 5};
    };
    // Sunflower oil at 148, its wholesale price, for 20 pieces, which meets its minimum wholesale
    // quantity of 10, and basmati rice at 104 a kilo; both lines are fixed at 5% GST.
    doc.lines = {line(items.at(2), QStringLiteral("PCS"), 20, 148), line(items.at(4), QStringLiteral("KGS"), 50, 104)};
    repo.saveDoc(doc);
}

// 500 received by UPI three days ago, settling the customer's oldest bills first.
void addPayment(Repo& repo, const QString& bizId, const Party& customer, const QDateTime& now)
{
    Payment payment{
        .businessId = bizId,
        .direction = QStringLiteral("in"),
        .date = now.addDays(-3),
        .partyId = customer.id,
        .partyName = customer.name,
        .amount = 500,
        .mode = QStringLiteral("upi"),
    };
    // Recorded for the first customer, whose sales left on credit it can settle.
    repo.recordPayment(payment);
}

void addExpenses(Repo& repo, const QString& bizId, const QDateTime& now)
{
    struct Entry {
        const char* category;
        double amount;
        int daysAgo;
        const char* mode;
    };
    // Five expenses from 1 to 28 days back: rent by bank and the rest in cash.
    static constexpr std::array<Entry, 5> entries{{
        {"Rent", 15000, 28, "bank"},
        {"Electricity", 2340, 20, "cash"},
        {"Salary", 9000, 1, "cash"},
        {"Tea & Snacks", 450, 4, "cash"},
        {"Transport", 800, 10, "cash"},
    }};
    for (const Entry& entry : entries) {
        Expense expense{
            .businessId = bizId,
            .date = now.addDays(-entry.daysAgo),
            .category = text(entry.category),
            .amount = entry.amount,
            .mode = text(entry.mode),
        };
        repo.saveExpense(expense);
    }
}

} // namespace

QString createDemoBusiness(Repo& repo, const QDateTime& now)
{
    // A fresh generator per call keeps each demo business independent of earlier ones.
    Rng rng(demoSeed);
    const QString bizId = repo.createBusiness(demoBusiness());
    setOpeningBalances(repo, bizId);
    const QList<Item> items = addItems(repo, bizId, now, rng);
    const QList<Party> parties = addParties(repo, bizId);
    // The business is read back after creation so that the documents see it with its id and stored
    // settings.
    const std::optional<Business> business = repo.business(bizId);
    if (!business)
        throw ValidationError(QStringLiteral("No business with id %1").arg(bizId));
    addPurchases(repo, *business, items, parties, now, rng);
    addSales(repo, *business, items, parties, now, rng);
    addQuotation(repo, *business, items, parties.at(2), now);
    addPayment(repo, bizId, parties.at(0), now);
    addExpenses(repo, bizId, now);
    return bizId;
}

} // namespace demo
