/*
 * Tests how the point-of-sale controller handles carts, using the PosTest fixture's ctl, repo,
 * biz, spy and its helpers stocked, itemOf, partyOf and setSettings. Each test drives the
 * controller through its public calls (newCart, closeCart, switchTo, add, setQty, bump, remove,
 * select, setParty) and then checks the carts it holds: their labels, lines, quantities, selection
 * and rates. The table-driven tests build a new PosController from repo and biz for each case, so
 * one case's carts and label counter do not carry into the next. Settings go in through
 * setSettings before that controller is built. spy's count is read to show which calls notify and
 * which change nothing.
 */
#include "posfixture.h"

#include "core/calc.h"

#include <QDate>

#include <functional>

using pos::AddResult;
using pos::Cart;

namespace {

// Collects each cart's label in order, so a whole tab list can be compared in one expectation.
QStringList labels(const pos::PosController& ctl)
{
    QStringList out;
    for (int i = 0; i < ctl.count(); ++i)
        out << ctl.cartAt(i).label;
    return out;
}

// A new controller starts with exactly one empty cash cart labelled Bill 1. Its selection is -1,
// which makes selectedLine return nullptr, and it has no held id.
TEST_F(PosTest, NewControllerHoldsOneEmptyBill)
{
    ASSERT_EQ(ctl->count(), 1);
    EXPECT_EQ(ctl->current(), 0);
    const Cart& cart = ctl->cart();
    EXPECT_EQ(cart.label, QStringLiteral("Bill 1"));
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.mode, QStringLiteral("cash"));
    EXPECT_EQ(cart.selected, -1);
    EXPECT_FALSE(cart.heldId.has_value());
    EXPECT_EQ(ctl->selectedLine(), nullptr);
}

// Labels come from a counter that only grows: after Bill 2 is closed the next cart is Bill 4, not
// Bill 2.
TEST_F(PosTest, NewCartsCloseAndLabelsAreNeverReused)
{
    ctl->newCart();
    ctl->newCart();
    EXPECT_EQ(labels(*ctl), (QStringList{"Bill 1", "Bill 2", "Bill 3"}));
    EXPECT_EQ(ctl->current(), 2);

    // Closing index 1 while index 2 is current shifts Bill 3 down to index 1, and it stays
    // current.
    ctl->closeCart(1);
    EXPECT_EQ(labels(*ctl), (QStringList{"Bill 1", "Bill 3"}));
    EXPECT_EQ(ctl->cart().label, QStringLiteral("Bill 3"));

    ctl->newCart();
    EXPECT_EQ(ctl->cart().label, QStringLiteral("Bill 4"));
    // Four calls (two newCart, one closeCart, one newCart), one notification each.
    EXPECT_EQ(spy->count(), 4);
}

// closeCart from three carts Bill 1..3, after which newCart would hand out Bill 4.
TEST_F(PosTest, CloseCartMovesTheCurrentCart)
{
    // current is the cart switched to before closing, close is the index passed to closeCart and
    // replace its second argument. after is the label list expected afterwards and currentLabel
    // the label of the current cart.
    struct Case {
        const char* name;
        int current;
        int close;
        bool replace;
        QStringList after;
        const char* currentLabel;
    };
    // replace acts only when the current cart is closed: closing index 0 with replace while index
    // 2 is current just drops Bill 1, so Bill 3 slides to index 1 and stays current. Index 7
    // leaves all three carts alone.
    const Case cases[] = {
        {"current replaced in place", 1, 1, true, {"Bill 1", "Bill 4", "Bill 3"}, "Bill 4"},
        {"current closed, next moves in", 1, 1, false, {"Bill 1", "Bill 3"}, "Bill 3"},
        {"last current closed, previous", 2, 2, false, {"Bill 1", "Bill 2"}, "Bill 2"},
        {"closed before current", 2, 0, true, {"Bill 2", "Bill 3"}, "Bill 3"},
        {"closed after current", 0, 2, true, {"Bill 1", "Bill 2"}, "Bill 1"},
        {"outside the carts", 1, 7, true, {"Bill 1", "Bill 2", "Bill 3"}, "Bill 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller per case, so every case starts from Bill 1 with the next label at
        // Bill 4.
        pos::PosController three(repo, biz);
        three.newCart();
        three.newCart();
        three.switchTo(c.current);
        three.closeCart(c.close, c.replace);
        EXPECT_EQ(labels(three), c.after);
        EXPECT_EQ(three.cart().label, QString::fromLatin1(c.currentLabel));
    }

    // The only cart closed: a fresh one with the next label.
    ctl->closeCart(0, false);
    // ctl is the fixture's own controller, untouched by the loop, so its counter stands after Bill
    // 1 and the fresh cart is Bill 2.
    EXPECT_EQ(labels(*ctl), QStringList{"Bill 2"});
    EXPECT_EQ(ctl->current(), 0);
}

TEST_F(PosTest, SwitchingOutsideTheCartsDoesNothing)
{
    ctl->newCart();
    // Cleared so that only the switch calls below are counted, not newCart.
    spy->clear();
    ctl->switchTo(5);
    ctl->switchTo(-1);
    EXPECT_EQ(ctl->current(), 1);
    EXPECT_EQ(spy->count(), 0);
    ctl->switchTo(0);
    EXPECT_EQ(ctl->current(), 0);
    EXPECT_EQ(spy->count(), 1);
}

// The stock rules of adding and changing quantities: an increase is checked against what the whole
// cart holds, a decrease never is.
TEST_F(PosTest, StockRules)
{
    // The case names call these stock 1 and available 2, and the actions below test against those
    // figures.
    const Item one = stocked(Item{.name = QStringLiteral("Pen"), .salePrice = 10}, 1);
    const Item two = stocked(Item{.name = QStringLiteral("Ink"), .salePrice = 20}, 2);
    const Item service = itemOf(serviceId);
    const Item untracked = stocked(Item{.name = QStringLiteral("Loose nails"), .salePrice = 5, .trackStock = false});

    struct Case {
        const char* name;
        Item item;
        bool allowNegative;
        std::function<AddResult(pos::PosController&)> act; // after one unit was added
        AddResult expected;
        double qty;
    };
    // Worked case: for Ink with 2 available, setQty(0, 2.001) is over by 0.001 and is blocked, so
    // the line keeps its 1. With negative stock allowed, a second Pen is added but reported as
    // negative.
    const Case cases[] = {
        {"second unit of stock 1, negative off", one, false, [](auto& c) { return c.add(c.cart().lines[0].item); },
         AddResult::blocked, 1},
        {"second unit of stock 1, negative on", one, true, [](auto& c) { return c.add(c.cart().lines[0].item); },
         AddResult::negative, 2},
        {"exactly the available 2", two, false, [](auto& c) { return c.setQty(0, 2); }, AddResult::added, 2},
        {"one over the available 2", two, false, [](auto& c) { return c.setQty(0, 2.001); }, AddResult::blocked, 1},
        {"+ step within stock", two, false, [](auto& c) { return c.bump(0, 1); }, AddResult::added, 2},
        {"service, negative off", service, false, [](auto& c) { return c.setQty(0, 50); }, AddResult::added, 50},
        {"untracked, negative off", untracked, false, [](auto& c) { return c.add(c.cart().lines[0].item); },
         AddResult::added, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are set before the controller is built in each case.
        setSettings(settingsOf({{"allow_negative_stock", c.allowNegative}}));
        pos::PosController counter(repo, biz);
        QSignalSpy changes(&counter, &pos::PosController::changed);
        // The first unit must get in, or lines[0] would not exist for act.
        ASSERT_NE(counter.add(c.item), AddResult::blocked);
        EXPECT_EQ(c.act(counter), c.expected);
        EXPECT_DOUBLE_EQ(counter.cart().lines[0].qty, c.qty);
        // changed fires once for the first add and a second time only when act really changed the
        // cart; a blocked call emits nothing.
        EXPECT_EQ(changes.count(), c.expected == AddResult::blocked ? 1 : 2);
    }
}

// A decrease is accepted even while the line holds more than the stock now on record; only an
// increase is checked.
TEST_F(PosTest, LoweringAQuantityIsNeverRefused)
{
    setSettings(settingsOf({{"allow_negative_stock", false}}));
    const Item item = stocked(Item{.name = QStringLiteral("Pen"), .salePrice = 10}, 5);
    ctl->add(item);
    ASSERT_EQ(ctl->setQty(0, 5), AddResult::added);

    // The stock drops to 3 after the line was rung up (a sale at another counter).
    repo.adjustStock(bizId, item.id, std::nullopt, QDate::currentDate(), std::nullopt, -2, QStringLiteral("Sold"));
    // Reloads the line's item so it carries the reduced stock of 3.
    ctl->cart().lines[0].item = itemOf(item.id);

    // Going from 5 to 4 is still above the 3 in stock, but it is a decrease, so it is added.
    EXPECT_EQ(ctl->setQty(0, 4), AddResult::added);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].qty, 4);
    EXPECT_EQ(ctl->bump(0, -1), AddResult::added);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].qty, 3);
    // Going up again is checked.
    EXPECT_EQ(ctl->bump(0, 1), AddResult::blocked);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].qty, 3);
}

TEST_F(PosTest, QuantitiesKeepThreeDecimalsAndZeroRemoves)
{
    ctl->add(itemOf(riceId));
    // setQty rounds to three decimals: 1.23456 becomes 1.235.
    EXPECT_EQ(ctl->setQty(0, 1.23456), AddResult::negative);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].qty, 1.235);
    // A quantity of zero removes the line, and with no lines left the selection falls back to -1.
    EXPECT_EQ(ctl->setQty(0, 0), AddResult::added);
    EXPECT_TRUE(ctl->cart().isEmpty());
    EXPECT_EQ(ctl->cart().selected, -1);
}

TEST_F(PosTest, AddingTheSameItemTwiceMergesTheLine)
{
    ctl->add(itemOf(soapId));
    ctl->add(itemOf(riceId));
    ctl->add(itemOf(soapId));
    ASSERT_EQ(ctl->cart().lines.size(), 2);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].qty, 2);
    EXPECT_EQ(ctl->cart().selected, 0);
    // itemCount sums the quantities of every line (2 + 1 = 3), while qtyInCart sums only soap's
    // lines.
    EXPECT_DOUBLE_EQ(ctl->cart().itemCount(), 3);
    EXPECT_DOUBLE_EQ(ctl->cart().qtyInCart(soapId), 2);
}

TEST_F(PosTest, WholesaleBreakFollowsTheQuantityUnlessTheRateWasTyped)
{
    const Item bulk = stocked(Item{.name = QStringLiteral("Sugar"), .salePrice = 100, .wholesalePrice = 90,
                                   .wholesaleMinQty = 10},
                              100);
    // The rate follows the quantity across wholesaleMinQty 10: 9 gives 100, 10 gives 90, and a
    // bump back to 9 gives 100 again.
    ctl->add(bulk);
    ctl->setQty(0, 9);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, 100);
    ctl->setQty(0, 10);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, 90);
    ctl->bump(0, -1);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, 100);

    // Stands in for a typed rate by setting rate and rateEdited together; after that, quantity
    // changes leave 95 alone.
    ctl->cart().lines[0].rate = 95;
    ctl->cart().lines[0].rateEdited = true;
    ctl->setQty(0, 10);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, 95);
}

// unitPrice picks the price by the party's priceTier. A wholesale tier falls back to salePrice
// when there is no wholesale price, and it is ignored while enable_wholesale is off. An mrp tier
// gives mrp whatever that setting is, and an empty tier gives salePrice.
TEST_F(PosTest, PriceTiers)
{
    const Item item = stocked(Item{.name = QStringLiteral("Oil"), .salePrice = 100, .mrp = 110}, 10);
    const Item withWholesale = stocked(Item{.name = QStringLiteral("Ghee"), .salePrice = 100, .mrp = 110,
                                            .wholesalePrice = 80},
                                       10);
    struct Case {
        const char* name;
        bool wholesaleOn;
        const char* tier;
        Item item;
        double price;
    };
    const Case cases[] = {
        {"wholesale tier, no wholesale price", true, "wholesale", item, 100},
        {"wholesale tier", true, "wholesale", withWholesale, 80},
        {"mrp tier", true, "mrp", item, 110},
        {"wholesale off, wholesale tier", false, "wholesale", withWholesale, 100},
        {"wholesale off, mrp tier", false, "mrp", withWholesale, 110},
        {"no tier", true, "", withWholesale, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSettings(settingsOf({{"enable_wholesale", c.wholesaleOn}}));
        // The same ctl serves every case; setParty applies each case's tier before unitPrice is
        // asked.
        Party party = partyOf(customerId);
        party.priceTier = QString::fromLatin1(c.tier);
        ctl->setParty(party);
        EXPECT_DOUBLE_EQ(ctl->unitPrice(c.item, 1), c.price);
    }
}

// With enable_batch on, the batch's price of 95 replaces salePrice 100 under the default tier. The
// mrp tier still uses the item's mrp of 110, and setParty reprices the line already in the cart.
TEST_F(PosTest, BatchSalePriceStandsForTheSalePrice)
{
    setSettings(settingsOf({{"enable_batch", true}}));
    const Item item = stocked(Item{.name = QStringLiteral("Syrup"), .salePrice = 100, .mrp = 110, .trackBatch = true});
    addBatch(item.id, QStringLiteral("B1"), QStringLiteral("2099-01-01"), 5, 95);
    // Reloaded through itemOf after the batch exists.
    ctl->add(itemOf(item.id));
    ASSERT_TRUE(ctl->cart().lines[0].batch.has_value());
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, 95);

    Party mrp = partyOf(customerId);
    mrp.priceTier = QStringLiteral("mrp");
    ctl->setParty(mrp);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, 110);
}

TEST_F(PosTest, ANewCustomerRepricesOnlyAutomaticRates)
{
    const Item a = stocked(Item{.name = QStringLiteral("A"), .salePrice = 100, .wholesalePrice = 90}, 10);
    const Item b = stocked(Item{.name = QStringLiteral("B"), .salePrice = 50, .wholesalePrice = 45}, 10);
    ctl->add(a);
    ctl->add(b);
    ctl->cart().lines[1].rate = 48;
    ctl->cart().lines[1].rateEdited = true;

    Party wholesale = partyOf(customerId);
    wholesale.priceTier = QStringLiteral("wholesale");
    ctl->setParty(wholesale);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, 90);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[1].rate, 48);
    ctl->setParty(std::nullopt);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, 100);
}

// Each add takes a unit from the unexpired batch with the earliest expiry that still has stock. B1
// holds 1, so the second unit opens a new line on B2, and the selection moves to that line. B0 has
// expired and is never picked, even with 9 units.
TEST_F(PosTest, BatchChoiceFillsTheEarliestBatchFirst)
{
    setSettings(settingsOf({{"enable_batch", true}}));
    const Item item = stocked(Item{.name = QStringLiteral("Syrup"), .salePrice = 100, .trackBatch = true});
    const QString later = addBatch(item.id, QStringLiteral("B2"), QStringLiteral("2099-06-01"), 5);
    const QString soon = addBatch(item.id, QStringLiteral("B1"), QStringLiteral("2099-01-01"), 1);
    const QString expired = addBatch(item.id, QStringLiteral("B0"), QStringLiteral("2001-01-01"), 9);
    // Exists only so that an expired batch with stock is in the data.
    Q_UNUSED(expired);

    ctl->add(itemOf(item.id));
    ctl->add(itemOf(item.id));
    ASSERT_EQ(ctl->cart().lines.size(), 2);
    EXPECT_EQ(ctl->cart().lines[0].batch->id, soon);
    EXPECT_EQ(ctl->cart().lines[1].batch->id, later);
    EXPECT_EQ(ctl->cart().selected, 1);

    // No batch in stock: a line without a batch, checked against the whole stock.
    const Item none = stocked(Item{.name = QStringLiteral("Drops"), .salePrice = 10, .trackBatch = true});
    ctl->add(none);
    EXPECT_FALSE(ctl->cart().lines[2].batch.has_value());
}

TEST_F(PosTest, RemovingLinesKeepsTheSelectionOnItsLine)
{
    const Item a = itemOf(riceId), b = itemOf(soapId), c = itemOf(serviceId);
    ctl->add(a);
    ctl->add(b);
    ctl->add(c);
    ASSERT_EQ(ctl->cart().selected, 2);
    ctl->remove(0);
    EXPECT_EQ(ctl->cart().selected, 1);
    EXPECT_EQ(ctl->selectedLine()->item.id, c.id);
    ctl->remove(1);
    EXPECT_EQ(ctl->selectedLine()->item.id, b.id);

    // select clamps an index past the end to the last line (0 here), while a negative index clears
    // the selection to -1.
    ctl->select(9);
    EXPECT_EQ(ctl->cart().selected, 0);
    ctl->select(-4);
    EXPECT_EQ(ctl->cart().selected, -1);
}

// Adding a serial item again merges into its line and drops the repeated A2, so the quantity
// equals the serial count, 3.
TEST_F(PosTest, SerialLinesGrowOnlyByPickingSerials)
{
    setSettings(settingsOf({{"enable_serial", true}}));
    const Item phone = stocked(Item{.name = QStringLiteral("Phone"), .salePrice = 9000, .trackSerial = true}, 3);
    EXPECT_EQ(ctl->add(phone, {QStringLiteral("A1"), QStringLiteral("A2")}), AddResult::added);
    EXPECT_EQ(ctl->add(phone, {QStringLiteral("A2"), QStringLiteral("A3")}), AddResult::negative);
    ASSERT_EQ(ctl->cart().lines.size(), 1);
    EXPECT_EQ(ctl->cart().lines[0].serials, (QStringList{"A1", "A2", "A3"}));
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].qty, 3);

    spy->clear();
    // A bump up on a serial line is refused without a notification. A bump down drops the last
    // serial and lowers the quantity with it.
    EXPECT_EQ(ctl->bump(0, 1), AddResult::blocked);
    EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(ctl->bump(0, -1), AddResult::added);
    EXPECT_EQ(ctl->cart().lines[0].serials, (QStringList{"A1", "A2"}));
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].qty, 2);
    // The serials are then set by hand to the single A1, so the next bump down reaches zero and
    // removes the line.
    ctl->setQty(0, 1);
    ctl->cart().lines[0].serials = {QStringLiteral("A1")};
    ctl->bump(0, -1);
    EXPECT_TRUE(ctl->cart().isEmpty());
}

// Clearing the party turns credit mode back to cash and switches redemption off, and the walk-in
// name becomes the title. Picking a party afterwards drops any walk-in name passed with it, and
// the title becomes the party's name.
TEST_F(PosTest, ClearingTheCustomerEndsCreditAndRedemption)
{
    ctl->setParty(partyOf(customerId));
    ctl->setMode(QStringLiteral("credit"));
    ctl->cart().redeem = true;
    ctl->setParty(std::nullopt, QStringLiteral("Ravi"), QStringLiteral("98450"));
    EXPECT_EQ(ctl->cart().mode, QStringLiteral("cash"));
    EXPECT_FALSE(ctl->cart().redeem);
    EXPECT_EQ(ctl->cart().walkName, QStringLiteral("Ravi"));
    EXPECT_EQ(ctl->cart().title(), QStringLiteral("Ravi"));

    ctl->setParty(partyOf(customerId), QStringLiteral("ignored"));
    EXPECT_FALSE(ctl->cart().walkName.has_value());
    EXPECT_EQ(ctl->cart().title(), QStringLiteral("Asha Stores"));
}

} // namespace
