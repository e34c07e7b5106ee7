/*
 * Checks the counter's pure display helpers, which turn carts, lines, parties and docs into text
 * and flags without touching widgets. Table-driven cases run under SCOPED_TRACE so a failing row
 * names itself. The PosTest fixture supplies the controller ctl, the business biz and seeded
 * items. Several tests change the current cart step by step, so each check depends on the
 * statements before it.
 */
#include "posfixture.h"

#include "features/pos/pos_panes.h"

// What the counter's bill views show: party bar, line marks, totals rows, bill tabs and item tiles.
namespace {

namespace display = pos::display;
using display::TileStock;

// Stock left is stock minus the quantity already in the bill. With stock 5 and a low mark of 2, 3
// in the bill leaves 2 and reads low. 5 or 7 in the bill leaves nothing and reads Out. Services
// and items with trackStock off give untracked and no text.
TEST(PosDisplay, ItemTileTellsTheStockLeftAfterTheBill)
{
    const Item pcs{.name = QStringLiteral("Pen"), .lowStock = 2, .stock = 5};
    struct Case {
        const char* name;
        Item item;
        double inCart;
        TileStock stock;
        QString text;
    };
    Item service = pcs;
    service.type = QStringLiteral("service");
    Item untracked = pcs;
    untracked.trackStock = false;
    // With no low mark and a stock of 1, a quarter in the bill leaves 0.75, which still reads
    // normal and keeps the fraction in the text.
    Item noLevel = pcs;
    noLevel.lowStock = 0;
    noLevel.stock = 1;
    const Case cases[] = {
        {"three of five in the bill: low", pcs, 3, TileStock::low, QStringLiteral("2 PCS")},
        {"the fourth: one left, still low", pcs, 4, TileStock::low, QStringLiteral("1 PCS")},
        {"the fifth: out", pcs, 5, TileStock::out, QStringLiteral("Out")},
        {"more than there is: out", pcs, 7, TileStock::out, QStringLiteral("Out")},
        {"none in the bill", pcs, 0, TileStock::normal, QStringLiteral("5 PCS")},
        {"a service", service, 9, TileStock::untracked, QString()},
        {"stock not tracked", untracked, 9, TileStock::untracked, QString()},
        {"a fraction in the bill", noLevel, 0.25, TileStock::normal, QStringLiteral("0.75 PCS")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const display::TileLook look = display::tileLook(c.item, c.inCart);
        EXPECT_EQ(look.stock, c.stock);
        // The inCart flag is set exactly when some quantity is in the bill, so 0 gives false.
        EXPECT_EQ(look.inCart, c.inCart > 0);
        EXPECT_EQ(look.stockText(c.item.unit), c.text);
    }
}

// Only 1 takes the singular; 1.5 and 0 both read as plural.
TEST(PosDisplay, ItemCountIsSingularOnlyForExactlyOne)
{
    EXPECT_EQ(display::countText(1), QStringLiteral("1 item"));
    EXPECT_EQ(display::countText(1.5), QStringLiteral("1.5 items"));
    EXPECT_EQ(display::countText(0), QStringLiteral("0 items"));
}

TEST_F(PosTest, PartyBarNamesTheBuyer)
{
    struct Case {
        const char* name;
        std::function<void(pos::Cart&)> set;
        QString title;
        QStringList subtitle;
        bool due;
        bool canClear;
    };
    // Only balance, price tier and state code vary between the party cases; id, name and phone
    // stay fixed.
    auto party = [](double balance, const QString& tier, const QString& state) {
        return Party{.id = QStringLiteral("p1"), .name = QStringLiteral("Asha Stores"), .phone = QStringLiteral("9876543210"),
                     .stateCode = state, .priceTier = tier, .balance = balance};
    };
    // A balance of 0.005 shows no due while 0.01 shows one, so anything under a paisa counts as
    // settled. The wholesale and MRP tiers add a price line, and state code 29, unlike the 27 of
    // the other cases, adds IGST.
    const Case cases[] = {
        {"nobody", [](pos::Cart&) {}, QStringLiteral("Cash sale"), {QStringLiteral("F3 to pick customer")}, false, false},
        {"a walk-in phone only", [](pos::Cart& c) { c.walkPhone = QStringLiteral("98200 11111"); },
         QStringLiteral("98200 11111"), {}, false, true},
        {"a walk-in name and phone",
         [](pos::Cart& c) {
             c.walkName = QStringLiteral("Ravi");
             c.walkPhone = QStringLiteral("98200 11111");
         },
         QStringLiteral("Ravi"), {QStringLiteral("98200 11111")}, false, true},
        {"a party settled within half a paisa", [&](pos::Cart& c) { c.party = party(0.005, "sale", "27"); },
         QStringLiteral("Asha Stores"), {QStringLiteral("9876543210")}, false, true},
        {"a party owing a paisa", [&](pos::Cart& c) { c.party = party(0.01, "sale", "27"); }, QStringLiteral("Asha Stores"),
         {QStringLiteral("9876543210"), QStringLiteral("Due ₹0.01")}, true, true},
        {"a wholesale party in another state", [&](pos::Cart& c) { c.party = party(0, "wholesale", "29"); },
         QStringLiteral("Asha Stores"), {QStringLiteral("9876543210"), QStringLiteral("Wholesale price"), QStringLiteral("IGST")},
         false, true},
        {"an MRP party", [&](pos::Cart& c) { c.party = party(0, "mrp", "27"); }, QStringLiteral("Asha Stores"),
         {QStringLiteral("9876543210"), QStringLiteral("MRP")}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing the only cart leaves a fresh one, so one case's walk-in or party setup never
        // carries into the next.
        ctl->closeCart(0);
        c.set(ctl->cart());
        const display::PartyBarText text = display::partyBar(*ctl);
        EXPECT_EQ(text.title, c.title);
        EXPECT_EQ(text.subtitle, c.subtitle);
        EXPECT_EQ(text.due, c.due);
        EXPECT_EQ(text.canClear, c.canClear);
    }
}

TEST_F(PosTest, LineMarksAndAmount)
{
    ctl->add(itemOf(riceId));
    pos::CartLine& line = ctl->cart().lines[0];
    line.qty = 3;
    line.rate = 300;
    // With no discount the mark is empty. Percent is reset to 0 before the rupee discount is set,
    // so only the amount shows, with two decimals.
    EXPECT_EQ(display::discountMark(line), QString());
    line.discPct = 10;
    EXPECT_EQ(display::discountMark(line), QStringLiteral("−10%"));
    line.discPct = 0;
    line.discAmt = 25;
    EXPECT_EQ(display::discountMark(line), QStringLiteral("−₹25.00"));
    // Without a preview the amount is qty × rate, 3 × 300 = 900, ignoring the discount. With one
    // it is gross − discount, 900 − 25 = 875.
    EXPECT_EQ(display::lineAmount(line, nullptr), 900);
    DocLine preview;
    preview.gross = 900;
    preview.discount = 25;
    EXPECT_EQ(display::lineAmount(line, &preview), 875);

    // Short of stock compares the line's own quantity with the item's stock.
    line.item.stock = 3;
    // Stock 3 against qty 3 is enough; 2.5 against 3 is short; a service is never short.
    EXPECT_FALSE(display::shortOfStock(line));
    line.item.stock = 2.5;
    EXPECT_TRUE(display::shortOfStock(line));
    line.item.type = QStringLiteral("service");
    EXPECT_FALSE(display::shortOfStock(line));

    line.batch = Batch{.id = QStringLiteral("b1"), .batchNo = QStringLiteral("B7"), .expiryDate = QStringLiteral("2027-03-31")};
    line.serials = {QStringLiteral("S1"), QStringLiteral("S2")};
    // With the flag on, the batch number and the reformatted expiry come before the serials. With
    // it off, only the serials show.
    EXPECT_EQ(display::batchSerialText(line, true), QStringLiteral("Batch B7 · Exp 31/03/2027 · SN S1, S2"));
    EXPECT_EQ(display::batchSerialText(line, false), QStringLiteral("SN S1, S2"));
    // An expiry that does not parse is left out, and with no serials only the batch part remains.
    line.batch->expiryDate = QStringLiteral("soon");
    line.serials.clear();
    EXPECT_EQ(display::batchSerialText(line, true), QStringLiteral("Batch B7"));
}

TEST_F(PosTest, TotalsRowsFollowTheirThresholds)
{
    // Rebuilds the totals rows from a fresh preview on each call and keeps only their keys.
    auto keys = [this] {
        QStringList out;
        for (const display::TotalsRow& r : display::totalsRows(*ctl, ctl->preview()))
            out << r.key;
        return out;
    };
    ctl->add(itemOf(soapId)); // 40 with 18 % included
    EXPECT_EQ(keys(), (QStringList{"taxable", "gst"}));

    // The bill discount row comes first; its label carries the percent and an edit mark, and it is
    // tappable and shown as a deduction.
    ctl->cart().billDiscPct = 10;
    const QList<display::TotalsRow> rows = display::totalsRows(*ctl, ctl->preview());
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].label, QStringLiteral("Bill discount (10%)  ✎"));
    EXPECT_TRUE(rows[0].tappable);
    EXPECT_TRUE(rows[0].minus);

    // With GST off, the taxable and tax rows give way to a subtotal, and the discount row stays.
    Business none = biz;
    none.gstType = QStringLiteral("none");
    ctl->setBusiness(none);
    EXPECT_EQ(keys(), (QStringList{"bill_discount", "subtotal"}));

    // A party from state 29 turns the tax row into IGST. Setting the discount back to 0 drops its
    // row.
    ctl->cart().party = Party{.id = QStringLiteral("p"), .name = QStringLiteral("Far away"), .stateCode = QStringLiteral("29")};
    ctl->setBusiness(biz);
    ctl->cart().billDiscPct = 0;
    EXPECT_EQ(keys(), (QStringList{"taxable", "igst"}));
}

// Profit is taxable − cost: 200 − 150 = 50, which is 25 % of 200. A cost of 250 gives −50, that is
// −25 % and a loss. A taxable of 0 gives a percent of 0 rather than a division by zero.
TEST_F(PosTest, ProfitOfABill)
{
    Doc d(bizId, DocType::sale);
    d.taxable = 200;
    d.costTotal = 150;
    EXPECT_EQ(display::profitOf(d).text(), QStringLiteral("Profit ₹50.00 · 25%"));
    d.costTotal = 250;
    EXPECT_TRUE(display::profitOf(d).loss());
    EXPECT_EQ(display::profitOf(d).percent, -25);
    d.taxable = 0;
    EXPECT_EQ(display::profitOf(d).percent, 0);
}

TEST_F(PosTest, BillTabsLabelsAndCloseMarks)
{
    EXPECT_FALSE(display::tabClosable(*ctl, 0)); // a single empty bill stays
    ctl->cart().walkPhone = QStringLiteral("98200 11111");
    // A walk-in phone alone does not change the tab label; only lines add their total quantity.
    EXPECT_EQ(display::cartTabLabel(ctl->cart()), QStringLiteral("Bill 1"));
    ctl->add(itemOf(riceId));
    ctl->setQty(0, 2.5);
    EXPECT_EQ(display::cartTabLabel(ctl->cart()), QStringLiteral("Bill 1 · 2.5"));
    EXPECT_TRUE(display::tabClosable(*ctl, 0));
    // The only cart closes into a fresh one, and newCart adds a second. With two tabs, even empty
    // ones can be closed.
    ctl->closeCart(0);
    ctl->newCart();
    EXPECT_TRUE(display::tabClosable(*ctl, 0));
    EXPECT_TRUE(display::tabClosable(*ctl, 1));
    // An empty stored label falls back to the generic held-bill label.
    EXPECT_EQ(display::heldLabel(Row{{QStringLiteral("id"), QStringLiteral("h")}, {QStringLiteral("label"), QString()}}),
              QStringLiteral("Held bill"));
}

} // namespace
