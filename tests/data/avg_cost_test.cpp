// The average cost weighs every unit at the cost it came in at, stock added by hand and opening stock
// included, and after a purchase is corrected, cancelled or deleted it is what it would have been had
// the purchase been entered that way from the start.
#include "doc_fixture.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string_view>

namespace {

class AvgCostTest : public ::testing::Test, public docfix::DocShop {
protected:
    // A fresh item named after the case, costing 30 a unit, with no stock.
    QString newSoap(const QString& name, double openingStock = 0)
    {
        return repo.saveItem(Item{.businessId = bizId, .name = name, .salePrice = 40, .purchasePrice = 30},
                             OpeningStock{.openingStock = openingStock, .openingDate = QDate(2024, 4, 1)});
    }

    void addByHand(const QString& itemId, double qty, std::optional<double> cost = std::nullopt)
    {
        repo.adjustStock(bizId, itemId, std::nullopt, QDate(2024, 6, 5), std::nullopt, qty, QStringLiteral("Found extra"),
                         cost);
    }

    // The stock value of the business's items at their average cost, as the item list sums it.
    double stockValue() { return repo.itemsSummary(bizId).stockValue; }

    // Cement: 10 in opening stock at 100, 8 sold, then 10 bought at 200 (183.3333). Returns the item and
    // the sale.
    std::pair<QString, QString> cementSoldBetween(const QString& name)
    {
        const QString cement = repo.saveItem(Item{.businessId = bizId, .name = name, .purchasePrice = 100},
                                             OpeningStock{.openingStock = 10, .openingDate = QDate(2024, 4, 1)});
        const QString sale = save(DocType::sale, customerId, {line(cement, 8, 300)}, QDate(2024, 6, 1));
        save(DocType::purchase, supplierId, {line(cement, 10, 200)}, QDate(2024, 6, 2));
        return {cement, sale};
    }

    // The unit cost a new sale of one unit of the item takes.
    double costOfASale(const QString& itemId)
    {
        const QString id = save(DocType::sale, customerId, {line(itemId, 1, 40)}, QDate(2024, 6, 20));
        return repo.doc(id)->lines[0].cost;
    }
};

// Saves the document again with its first line changed.
void editFirstLine(Repo& repo, const QString& id, const std::function<void(DocLine&)>& change)
{
    Doc d = *repo.doc(id);
    change(d.lines[0]);
    repo.saveDoc(d);
}

// Soap: 10 come in by hand at 30, then 10 are bought at 50: 40. Correcting the purchase weighs it again
// beside the 10 at 30, as if it had been entered so at first.
TEST_F(AvgCostTest, ACorrectedPurchaseIsWeighedBesideStockAddedByHand)
{
    struct Case {
        const char* name;
        bool opening;  // the 10 at 30 are opening stock, else an "Add stock" adjustment
        std::function<void(DocLine&)> change;
        double avg;
        double price;
        double stock;
    };
    const auto rate52 = [](DocLine& l) { l.rate = 52; };
    const auto qty12 = [](DocLine& l) { l.qty = 12; };
    const std::vector<Case> cases = {
        {"added by hand, rate corrected to 52", false, rate52, 41, 52, 20},
        {"added by hand, quantity corrected to 12", false, qty12, 40.9091, 50, 22},
        {"opening stock, rate corrected to 52", true, rate52, 41, 52, 20},
        {"opening stock, quantity corrected to 12", true, qty12, 40.9091, 50, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString soap = newSoap(u"Soap, " + QString::fromUtf8(c.name), c.opening ? 10 : 0);
        if (!c.opening)
            addByHand(soap, 10);
        ASSERT_EQ(avgCost(soap), 30);
        const QString purchase = save(DocType::purchase, supplierId, {line(soap, 10, 50)}, QDate(2024, 6, 10));
        ASSERT_EQ(avgCost(soap), 40);
        editFirstLine(repo, purchase, c.change);
        EXPECT_EQ(avgCost(soap), c.avg);
        EXPECT_EQ(purchasePrice(soap), c.price);
        EXPECT_EQ(stock(soap), c.stock);
        // Saved again unchanged, nothing moves.
        editFirstLine(repo, purchase, [](DocLine&) {});
        EXPECT_EQ(avgCost(soap), c.avg);
        // A later sale takes the corrected cost.
        EXPECT_EQ(costOfASale(soap), c.avg);
        repo.deleteItem(soap);
    }
}

// Buy 4 at 32, add 2 by hand (at the 32 they cost then); the purchase goes, however: the 2 on the shelf
// came in at 32, so the average stays 32, later sales take it and the stock is worth 2 x 32.
TEST_F(AvgCostTest, StockAddedByHandKeepsItsCostWhenThePurchaseGoes)
{
    struct Case {
        const char* name;
        std::function<void(Repo&, const QString& purchase)> action;
        double otherValue;  // what the purchase's other line, 1 bag at 50, leaves on the shelf
    };
    const std::vector<Case> cases = {
        {"deleted", [](Repo& r, const QString& id) { r.deleteDoc(id); }, 0},
        {"cancelled", [](Repo& r, const QString& id) { r.cancelDoc(id); }, 0},
        {"soap line dropped",
         [](Repo& r, const QString& id) {
             Doc d = *r.doc(id);
             d.lines.removeFirst();
             r.saveDoc(d);
         },
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString soap = newSoap(u"Soap, " + QString::fromUtf8(c.name));
        const QString bags = repo.saveItem(Item{.businessId = bizId, .name = u"Bags, " + QString::fromUtf8(c.name)});
        const double valueBefore = stockValue();
        const QString purchase =
            save(DocType::purchase, supplierId, {line(soap, 4, 32), line(bags, 1, 50)}, QDate(2024, 6, 1));
        ASSERT_EQ(avgCost(soap), 32);
        addByHand(soap, 2);
        ASSERT_EQ(avgCost(soap), 32);
        ASSERT_DOUBLE_EQ(stockValue(), valueBefore + 6 * 32 + 50);
        c.action(repo, purchase);
        EXPECT_EQ(stock(soap), 2);
        EXPECT_EQ(avgCost(soap), 32);
        EXPECT_DOUBLE_EQ(stockValue(), valueBefore + 2 * 32 + c.otherValue);
        EXPECT_EQ(costOfASale(soap), 32);
        repo.deleteItem(soap);
    }
}

// 10 bought at 100, 10 added by hand at 100, 10 bought at 200 (133.3333 on 30), 15 sold. The first
// purchase deleted leaves 10 at 100 by hand and 10 at 200 (150), 5 on the shelf at that average: never
// the 200 of the purchases alone, as if the hand-added units had cost nothing or never come.
TEST_F(AvgCostTest, TheAverageWeighsHandAddedUnitsWhenAnEarlierPurchaseGoes)
{
    const QString cement = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Cement"), .purchasePrice = 100});
    const QString first = save(DocType::purchase, supplierId, {line(cement, 10, 100)}, QDate(2024, 6, 1));
    addByHand(cement, 10);
    const QString second = save(DocType::purchase, supplierId, {line(cement, 10, 200)}, QDate(2024, 6, 2));
    ASSERT_EQ(avgCost(cement), 133.3333);
    save(DocType::sale, customerId, {line(cement, 15, 300)}, QDate(2024, 6, 3));
    repo.deleteDoc(first);
    EXPECT_EQ(stock(cement), 5);
    EXPECT_EQ(avgCost(cement), 150);
    EXPECT_EQ(purchasePrice(cement), 200);
    // The later purchase goes too: only the hand-added 10 at 100 weigh.
    repo.cancelDoc(second);
    EXPECT_EQ(avgCost(cement), 100);
    EXPECT_EQ(purchasePrice(cement), 200);  // no purchase left: the last price paid stays
    // Both back as they were entered, in that order.
    repo.restoreDoc(first);
    EXPECT_EQ(avgCost(cement), 100);
}

// Stock added by hand at a cost of its own weighs at that cost; stock added at none comes in at what a
// unit costs then, and the purchase price is left to purchases.
TEST_F(AvgCostTest, StockAddedByHandComesInAtItsCost)
{
    const QString soap = newSoap(QStringLiteral("Soap, costed"));
    save(DocType::purchase, supplierId, {line(soap, 10, 50)}, QDate(2024, 6, 1));
    addByHand(soap, 10, 30.0);
    EXPECT_EQ(avgCost(soap), 40);
    EXPECT_EQ(purchasePrice(soap), 50);
    addByHand(soap, 5);
    EXPECT_EQ(avgCost(soap), 40);
    addByHand(soap, -25);
    EXPECT_EQ(avgCost(soap), 40);
    // From none on the shelf the cost given is the average.
    addByHand(soap, 4, 45.0);
    EXPECT_EQ(avgCost(soap), 45);
    EXPECT_THROW(addByHand(soap, 1, -1.0), ValidationError);
}

// A sale in the middle of the history counts where it stood: 10 at 100, 8 sold, 10 at 200 weighs 2 at 100
// against 10 at 200 (183.3333); once the sale is deleted all 10 at 100 are on the shelf again (150), and
// restored it stands where it was entered.
TEST_F(AvgCostTest, ASaleRemovedFromTheMiddleWeighsTheLaterPurchaseAgain)
{
    const auto [cement, sale] = cementSoldBetween(QStringLiteral("Cement"));
    ASSERT_EQ(avgCost(cement), 183.3333);
    repo.deleteDoc(sale);
    EXPECT_EQ(avgCost(cement), 150);
    EXPECT_DOUBLE_EQ(stock(cement) * avgCost(cement), 10 * 100 + 10 * 200);
    repo.restoreDoc(sale);
    EXPECT_EQ(avgCost(cement), 183.3333);
    // A return of sold goods brings them back at the average, whatever they sold for.
    save(DocType::saleReturn, customerId, {line(cement, 2, 300)}, QDate(2024, 6, 3));
    EXPECT_EQ(avgCost(cement), 183.3333);
}

// Goods that left on a delivery challan left when it was made, whenever its invoice was typed: 10 at 100,
// 8 out on a challan, 10 bought at 200 weighs 2 at 100 against them (183.3333). The invoice made from the
// challan later keeps that; the purchase corrected to 210 then weighs 2 at 100 against 10 at 210.
TEST_F(AvgCostTest, GoodsOnAConvertedChallanLeftWhenTheChallanWasMade)
{
    const QString cement = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Cement"), .purchasePrice = 100},
                                         OpeningStock{.openingStock = 10, .openingDate = QDate(2024, 4, 1)});
    const QString challan = save(DocType::challan, customerId, {line(cement, 8, 300)}, QDate(2024, 6, 1));
    const QString purchase = save(DocType::purchase, supplierId, {line(cement, 10, 200)}, QDate(2024, 6, 2));
    ASSERT_EQ(avgCost(cement), 183.3333);
    Doc sale = repo.deriveDoc(challan, QStringLiteral("convert"));
    repo.saveDoc(sale);
    EXPECT_EQ(avgCost(cement), 183.3333);
    editFirstLine(repo, purchase, [](DocLine& l) { l.rate = 210; });
    EXPECT_EQ(avgCost(cement), 191.6667);
    EXPECT_EQ(stock(cement), 12);
}

} // namespace

namespace {

// Goods a customer brings back come in at the cost they left at: sold at a cost of 30, the purchase that
// set the average to 25 cancelled, the two credit notes bring the shelf back at 30, whichever order they
// were dated in.
TEST_F(AvgCostTest, GoodsBroughtBackComeInAtTheCostTheyLeftAt)
{
    const QString soap = newSoap(QStringLiteral("Returned soap"));
    // Two notes of 2 each, one dated after the sale and one before, take back all it sold.
    const QString sale = save(DocType::sale, customerId, {line(soap, 4, 40)}, QDate(2024, 7, 19));
    EXPECT_EQ(repo.doc(sale)->lines[0].cost, 30);
    const QString bought = save(DocType::purchase, supplierId, {line(soap, 2, 25)}, QDate(2024, 6, 9));
    EXPECT_EQ(avgCost(soap), 25);
    repo.cancelDoc(bought);
    for (const QDate& dated : {QDate(2024, 7, 23), QDate(2024, 5, 2)}) {
        Doc note = repo.deriveDoc(sale, QStringLiteral("return"));
        note.date = dated.startOfDay();
        note.lines[0].qty = 2;
        repo.saveDoc(note);
    }
    EXPECT_EQ(stock(soap), 0);
    EXPECT_EQ(avgCost(soap), 30);
}

} // namespace

namespace {

// One step of a history entered by hand: units in at a cost (none: without one) or out.
struct HandMove {
    double qty;
    std::optional<double> cost;
};

// The average of the moves taken in the order given, worked out here apart from the repository: a unit
// with a cost joins the stock before it (none below 0); units without one take the cost of the first
// units with one after them.
double byHand(const std::vector<HandMove>& moves)
{
    double stock = 0;
    std::optional<double> average;
    for (const HandMove& m : moves) {
        if (m.qty > 0 && m.cost) {
            const double before = std::max(stock, 0.0);
            average = average ? std::round((before * *average + m.qty * *m.cost) / (before + m.qty) * 10000) / 10000 : *m.cost;
        }
        stock += m.qty;
    }
    return average.value_or(0);
}

// A pen with 10 in opening stock and no purchase price, then 10 bought at 50: the 10 without a cost take
// the 50 of the first units after them, as entered and after an unrelated sale is edited and put back;
// a purchase price typed in the item form before the purchase changes nothing of that.
TEST_F(AvgCostTest, UnitsWithoutACostTakeTheCostOfTheFirstUnitsAfterThem)
{
    struct Case {
        const char* name;
        std::optional<double> priceTyped;  // set in the item form before the purchase
    };
    for (const Case& c : std::vector<Case>{{"no purchase price", std::nullopt}, {"purchase price 30 typed first", 30.0}}) {
        SCOPED_TRACE(c.name);
        const QString pen = repo.saveItem(Item{.businessId = bizId, .name = u"Pen, " + QString::fromUtf8(c.name), .salePrice = 60},
                                          OpeningStock{.openingStock = 10, .openingDate = QDate(2024, 4, 1)});
        if (c.priceTyped) {
            Item it = *repo.item(pen);
            it.purchasePrice = *c.priceTyped;
            repo.saveItem(it);
        }
        save(DocType::purchase, supplierId, {line(pen, 10, 50)}, QDate(2024, 5, 1));
        EXPECT_EQ(avgCost(pen), 50);
        const QString sale = save(DocType::sale, customerId, {line(pen, 1, 60)}, QDate(2024, 5, 2));
        editFirstLine(repo, sale, [](DocLine& l) { l.qty = 2; });
        editFirstLine(repo, sale, [](DocLine& l) { l.qty = 1; });
        EXPECT_EQ(avgCost(pen), 50);
        EXPECT_EQ(avgCost(pen), byHand({{10, std::nullopt}, {10, 50.0}, {-1, std::nullopt}}));
        EXPECT_EQ(repo.replayAvgCost(pen), avgCost(pen));
    }
}

// Rice: 4 bought at 230, a challan of 2, 2 bought at 130, the challan converted. The invoice stands where
// the challan was, whatever happens to either of them, and every write that changes what stands there
// weighs the average again: equal to entering the live moves by hand in that order.
TEST_F(AvgCostTest, AConversionStandsWhereItsChallanWas)
{
    struct Case {
        const char* name;
        bool challanMoves;  // "challan reduces stock" on when the challan is saved
        double delivered;   // on the invoice
        std::function<void(AvgCostTest&, const QString& challan, const QString& invoice)> after;
        std::vector<HandMove> entered;  // the live moves in the order of entry
        double avg;
    };
    const std::vector<Case> cases = {
        {"challan saved without moving stock", false, 2, {}, {{4, 230.0}, {-2, std::nullopt}, {2, 130.0}}, 180},
        {"one more delivered than the challan held", true, 3, {}, {{4, 230.0}, {-3, std::nullopt}, {2, 130.0}}, 163.3333},
        {"converted challan deleted forever",
         true,
         2,
         [](AvgCostTest& t, const QString& challan, const QString&) {
             t.repo.deleteDoc(challan);
             t.repo.deleteFromBin(QStringLiteral("documents"), challan);
         },
         {{4, 230.0}, {2, 130.0}, {-2, std::nullopt}},
         196.6667},
        {"invoice deleted and restored",
         true,
         2,
         [](AvgCostTest& t, const QString&, const QString& invoice) {
             t.repo.deleteDoc(invoice);
             t.repo.restoreDoc(invoice);
         },
         {{4, 230.0}, {-2, std::nullopt}, {2, 130.0}},
         180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString rice = repo.saveItem(Item{.businessId = bizId, .name = u"Rice, " + QString::fromUtf8(c.name), .salePrice = 300});
        save(DocType::purchase, supplierId, {line(rice, 4, 230)}, QDate(2024, 6, 1));
        setting(QStringLiteral("challan_reduces_stock"), c.challanMoves);
        const QString challan = save(DocType::challan, customerId, {line(rice, 2, 300)}, QDate(2024, 6, 2));
        setting(QStringLiteral("challan_reduces_stock"), true);
        save(DocType::purchase, supplierId, {line(rice, 2, 130)}, QDate(2024, 6, 3));
        Doc invoice = repo.deriveDoc(challan, QStringLiteral("convert"));
        invoice.lines[0].qty = c.delivered;
        repo.saveDoc(invoice);
        if (c.after)
            c.after(*this, challan, invoice.id);
        EXPECT_EQ(byHand(c.entered), c.avg);
        EXPECT_EQ(avgCost(rice), c.avg);
        EXPECT_EQ(repo.replayAvgCost(rice), c.avg);
        EXPECT_EQ(stock(rice), 6 - c.delivered);
    }
}

// The order of entry is the order of writing: a purchase saved while the clock ran a year behind stands
// after the sale saved before it, and an edit of that sale changes nothing.
TEST_F(AvgCostTest, AClockBehindChangesNothing)
{
    const QString soap = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Soap, clock"), .salePrice = 60,
                                            .purchasePrice = 30},
                                       OpeningStock{.openingStock = 10, .openingDate = QDate(2024, 4, 1)});
    const QString sale = save(DocType::sale, customerId, {line(soap, 10, 60)}, QDate(2024, 6, 1));
    const QString purchase = save(DocType::purchase, supplierId, {line(soap, 10, 50)}, QDate(2024, 6, 2));
    // What a clock a year behind would have stamped on the purchase and its moves.
    for (const char* table : {"documents", "stock_moves"})
        db->exec(QStringLiteral("UPDATE %1 SET created_at = '2023-06-02T10:00:00.000000' WHERE %2 = ?")
                     .arg(QLatin1StringView(table), QLatin1StringView(table == std::string_view("documents") ? "id" : "doc_id")),
                 {purchase});
    EXPECT_EQ(avgCost(soap), 50);
    editFirstLine(repo, sale, [](DocLine& l) { l.qty = 9; });
    editFirstLine(repo, sale, [](DocLine& l) { l.qty = 10; });
    EXPECT_EQ(avgCost(soap), 50);
    EXPECT_EQ(avgCost(soap), byHand({{10, 30.0}, {-10, std::nullopt}, {10, 50.0}}));
}

// A document deleted for good gives its place to nothing: the document saved next stands after every
// move written before it, whether the newest document went by "Delete forever" or by "Empty bin".
TEST_F(AvgCostTest, ADocumentDeletedForGoodGivesItsPlaceToNothing)
{
    struct Removal {
        const char* name;
        std::function<void(AvgCostTest&, const QString& doc)> remove;
    };
    const std::vector<Removal> removals = {
        {"delete forever",
         [](AvgCostTest& t, const QString& doc) {
             t.repo.deleteDoc(doc);
             t.repo.deleteFromBin(QStringLiteral("documents"), doc);
         }},
        {"empty bin",
         [](AvgCostTest& t, const QString& doc) {
             t.repo.deleteDoc(doc);
             t.repo.purgeBin(t.bizId);
         }},
    };
    const QDate day(2024, 6, 10);
    for (const Removal& removal : removals) {
        SCOPED_TRACE(removal.name);
        const QString label = QString::fromUtf8(removal.name);
        {
            SCOPED_TRACE("soap: the sale of all 20 after the quotation went");
            const QString soap = newSoap(u"Soap, " + label);
            save(DocType::purchase, supplierId, {line(soap, 10, 100)}, day);
            const QString quotation = save(DocType::quotation, customerId, {line(soap, 2, 150)}, day);
            addByHand(soap, 10, 200);
            ASSERT_EQ(avgCost(soap), 150);
            removal.remove(*this, quotation);
            save(DocType::sale, customerId, {line(soap, 20, 250)}, day);
            EXPECT_EQ(avgCost(soap), 150);
            EXPECT_EQ(repo.replayAvgCost(soap), 150);
        }
        {
            SCOPED_TRACE("X, from no stock: 5 sold, 10 by hand at 100 after Y's purchase, 10 bought at 200");
            const QString x = newSoap(u"X, " + label);
            const QString y = newSoap(u"Y, " + label);
            save(DocType::sale, customerId, {line(x, 5, 150)}, day);
            const QString purchaseOfY = save(DocType::purchase, supplierId, {line(y, 4, 50)}, day);
            addByHand(x, 10, 100);
            removal.remove(*this, purchaseOfY);
            save(DocType::purchase, supplierId, {line(x, 10, 200)}, day);
            EXPECT_EQ(avgCost(x), 166.6667);
            EXPECT_EQ(repo.replayAvgCost(x), 166.6667);
            EXPECT_EQ(stock(x), 15);
        }
        {
            SCOPED_TRACE("an item made with opening stock at 8 while a quotation stood, then bought at 12");
            const QString quotation = save(DocType::quotation, customerId, {line(soapId, 1, 40)}, day);
            const QString item = repo.saveItem(Item{.businessId = bizId, .name = u"Opening at 8, " + label, .salePrice = 20,
                                                    .purchasePrice = 8},
                                               OpeningStock{.openingStock = 10, .openingDate = QDate(2024, 4, 1)});
            removal.remove(*this, quotation);
            save(DocType::purchase, supplierId, {line(item, 10, 12)}, day);
            EXPECT_EQ(purchasePrice(item), 12);
            EXPECT_EQ(avgCost(item), 10);
        }
    }
}

// The purchase price the owner typed stays his: only a purchase that is the item's latest in the order of
// entry sets it.
TEST_F(AvgCostTest, ThePurchasePriceTypedStaysTheOwners)
{
    const std::vector<std::pair<const char*, std::function<void(AvgCostTest&, const QString&)>>> writes = {
        {"the sale's quantity edited", [](AvgCostTest& t, const QString& sale) { editFirstLine(t.repo, sale, [](DocLine& l) { l.qty = 3; }); }},
        {"a credit note for the sale",
         [](AvgCostTest& t, const QString& sale) {
             Doc note = t.repo.deriveDoc(sale, QStringLiteral("return"));
             note.lines[0].qty = 1;
             t.repo.saveDoc(note);
         }},
        {"the sale deleted", [](AvgCostTest& t, const QString& sale) { t.repo.deleteDoc(sale); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        const QString soap = newSoap(u"Soap, " + QString::fromUtf8(name));
        save(DocType::purchase, supplierId, {line(soap, 10, 50)}, QDate(2024, 6, 1));
        ASSERT_EQ(purchasePrice(soap), 50);
        const QString sale = save(DocType::sale, customerId, {line(soap, 4, 60)}, QDate(2024, 6, 2));
        Item it = *repo.item(soap);
        it.purchasePrice = 55;
        repo.saveItem(it);
        write(*this, sale);
        EXPECT_EQ(purchasePrice(soap), 55);
        EXPECT_EQ(avgCost(soap), 50);
    }
}

// April's purchase at 30 corrected, or deleted and restored, after September's at 50: the price stays 50.
TEST_F(AvgCostTest, AnOlderPurchaseLeavesThePurchasePrice)
{
    const std::vector<std::pair<const char*, std::function<void(AvgCostTest&, const QString&)>>> writes = {
        {"April's corrected", [](AvgCostTest& t, const QString& april) { editFirstLine(t.repo, april, [](DocLine& l) { l.rate = 35; }); }},
        {"April's restored",
         [](AvgCostTest& t, const QString& april) {
             t.repo.deleteDoc(april);
             t.repo.restoreDoc(april);
         }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        const QString soap = newSoap(u"Soap, " + QString::fromUtf8(name));
        const QString april = save(DocType::purchase, supplierId, {line(soap, 10, 30)}, QDate(2024, 4, 10));
        save(DocType::purchase, supplierId, {line(soap, 10, 50)}, QDate(2024, 9, 10));
        ASSERT_EQ(purchasePrice(soap), 50);
        write(*this, april);
        EXPECT_EQ(purchasePrice(soap), 50);
        EXPECT_EQ(avgCost(soap), *repo.replayAvgCost(soap));
    }
    // The latest purchase corrected sets it.
    const QString soap = newSoap(QStringLiteral("Soap, latest corrected"));
    save(DocType::purchase, supplierId, {line(soap, 10, 30)}, QDate(2024, 4, 10));
    const QString september = save(DocType::purchase, supplierId, {line(soap, 10, 50)}, QDate(2024, 9, 10));
    editFirstLine(repo, september, [](DocLine& l) { l.rate = 52; });
    EXPECT_EQ(purchasePrice(soap), 52);
}

} // namespace

namespace {

// A seeded walk of purchases, sales, hand-added stock, edits, cancels, deletes and restores in any order,
// long enough that the stored places of the weighing come into play: after every write the average the
// write kept (weighed from the first move it changed) is the one weighing every move from the start
// gives.
TEST_F(AvgCostTest, WeighingFromTheChangeEqualsWeighingEverything)
{
    const QString soap = newSoap(QStringLiteral("Soap, walked"), 5);
    std::mt19937 random(97);
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    QStringList live, binned;
    int steps = 0;
    for (int step = 0; step < 700; ++step) {
        const int what = pick(0, 9);
        const QDate day = QDate(2024, 4, 1).addDays(pick(0, 360));
        try {
            if (what <= 2) {
                live << save(DocType::purchase, supplierId, {line(soap, pick(1, 20), pick(10, 100))}, day);
            } else if (what <= 4) {
                live << save(DocType::sale, customerId, {line(soap, pick(1, 10), 120)}, day);
            } else if (what == 5) {
                addByHand(soap, pick(1, 5), pick(0, 1) ? std::optional<double>(pick(0, 90)) : std::nullopt);
            } else if (what == 6 && !live.isEmpty()) {
                editFirstLine(repo, live.at(pick(0, int(live.size()) - 1)), [&](DocLine& l) {
                    l.qty = pick(1, 20);
                    l.rate = pick(10, 120);
                });
            } else if (what == 7 && !live.isEmpty()) {
                const QString id = live.takeAt(pick(0, int(live.size()) - 1));
                repo.deleteDoc(id);
                binned << id;
            } else if (what == 8 && !binned.isEmpty()) {
                const QString id = binned.takeAt(pick(0, int(binned.size()) - 1));
                repo.restoreDoc(id);
                live << id;
            } else if (what == 9 && !live.isEmpty()) {
                repo.cancelDoc(live.takeAt(pick(0, int(live.size()) - 1)));
            }
        } catch (const ValidationError&) {
            continue;
        }
        ++steps;
        const std::optional<double> replayed = repo.replayAvgCost(soap);
        ASSERT_TRUE(replayed.has_value());
        ASSERT_EQ(avgCost(soap), *replayed) << "after step " << step;
    }
    EXPECT_GT(steps, 600);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM cost_marks")), 0);
}

} // namespace

namespace {

// A file written before the order of entry was kept gains it when opened: the places are filled from
// what the file holds, and the next correction weighs as a file that always had them.
TEST_F(AvgCostTest, AFileWithoutTheOrderOfEntryGainsItWhenOpened)
{
    const auto [cement, sale] = cementSoldBetween(QStringLiteral("Cement, old file"));
    ASSERT_EQ(avgCost(cement), 183.3333);
    for (const char* trigger : {"entry_seq_doc_ai", "cost_moves_ai", "cost_moves_ad", "cost_moves_au", "cost_moves_challan_ad"})
        db->exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1StringView(trigger)));
    for (const char* table : {"cost_moves", "cost_marks", "cost_dirty", "entry_counter"})
        db->exec(QStringLiteral("DROP TABLE %1").arg(QLatin1StringView(table)));
    for (const char* table : {"documents", "stock_moves"})
        db->exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN entry_seq").arg(QLatin1StringView(table)));
    const Repo reopened(*db);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cost_moves WHERE item_id = ?"), {cement}), 3);
    repo.deleteDoc(sale);
    EXPECT_EQ(avgCost(cement), 150);
    repo.restoreDoc(sale);
    EXPECT_EQ(avgCost(cement), 183.3333);
}

} // namespace
