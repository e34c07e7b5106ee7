// The average cost weighs every unit at the cost it came in at, stock added by hand and opening stock
// included, and after a purchase is corrected, cancelled or deleted it is what it would have been had
// the purchase been entered that way from the start.
#include "doc_fixture.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <functional>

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
    const QString cement = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Cement"), .purchasePrice = 100},
                                         OpeningStock{.openingStock = 10, .openingDate = QDate(2024, 4, 1)});
    const QString sale = save(DocType::sale, customerId, {line(cement, 8, 300)}, QDate(2024, 6, 1));
    save(DocType::purchase, supplierId, {line(cement, 10, 200)}, QDate(2024, 6, 2));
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
