/*
 * Exercises the draft objects behind the stock dialogs, without any widgets, on the fixtures::Shop
 * repository. AdjustDraft: how direction and reason steer each other, quantity parsing, the note
 * and stock-after, and which godowns and batches start() loads. TransferDraft: keeping source and
 * destination apart, and refusing a save when they meet. AssembleDraft: per-part needs, shortages,
 * and parts whose item is gone.
 */
#include "support/fixtures.h"

#include "core/calc.h"
#include "core/errors.h"
#include "features/items/stock_rules.h"

#include <gtest/gtest.h>

namespace {

using items::AdjustDraft;
using items::AssembleDraft;
using items::TransferDraft;

TEST(AdjustDraft, DirectionPutsItsReasonAndALaterChoiceStays)
{
    AdjustDraft d;
    EXPECT_EQ(d.reason, QStringLiteral("Correction"));
    // Turning to reduce replaces the reason with Damaged.
    d.setAdd(false);
    EXPECT_EQ(d.reason, QStringLiteral("Damaged"));
    d.reason = QStringLiteral("Own use");
    EXPECT_EQ(d.note(), QStringLiteral("Own use"));
    d.setAdd(true);
    // Turning back to add overwrites the chosen "Own use" with Found extra.
    EXPECT_EQ(d.reason, QStringLiteral("Found extra"));
    // Eight reasons, starting with Correction and ending with Other.
    EXPECT_EQ(items::adjustReasons().size(), 8);
    EXPECT_EQ(items::adjustReasons().first(), QStringLiteral("Correction"));
    EXPECT_EQ(items::adjustReasons().last(), QStringLiteral("Other"));
}

TEST(AdjustDraft, QuantityNoteAndStockAfter)
{
    struct Case {
        const char* name;
        bool add;
        const char* qty;
        const char* note;
        double stock;
        bool canSave;
        const char* noteOut;
        const char* after;
    };
    // Commas are dropped, so "1,000" reads as 1000. A blank or whitespace note leaves the reason
    // alone. Reducing past zero still saves. A negative quantity cannot be saved, yet stockAfter
    // still applies it: 4 + (−2) = 2.
    const std::vector<Case> cases = {
        {"no trailing run of digits", true, "1.3", "", 1.2, true, "Correction", "2.5"},
        {"reducing below zero", false, "5", "  ", 2, true, "Correction", "-3"},
        {"trimmed note", false, "2", " x ", 10, true, "Correction · x", "8"},
        {"commas dropped", true, "1,000", "", 0, true, "Correction", "1000"},
        {"zero", true, "0", "", 4, false, "Correction", "4"},
        {"negative", true, "-2", "", 4, false, "Correction", "2"},
        {"not a number", true, "abc", "", 4, false, "Correction", "4"},
        {"empty", true, "", "", 4, false, "Correction", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdjustDraft d;
        d.item.stock = c.stock;
        d.add = c.add;
        d.qtyText = QString::fromUtf8(c.qty);
        d.noteText = QString::fromUtf8(c.note);
        EXPECT_EQ(d.canSave(), c.canSave);
        EXPECT_EQ(d.note(), QString::fromUtf8(c.noteOut));
        EXPECT_EQ(calc::qtyStr(d.stockAfter()), QString::fromUtf8(c.after));
    }
}

TEST(AdjustDraft, ReadsGodownsOnlyWhenSwitchedOnAndEveryBatch)
{
    fixtures::Shop s;
    s.repo.saveGodown(Godown{.businessId = s.bizId, .name = "Back room"});
    Item rice = *s.repo.item(s.riceId);
    rice.trackBatch = true;
    // EMPTY never gets stock; FULL gets 4 through the adjustment below.
    s.repo.ensureBatch(s.bizId, s.riceId, "EMPTY", QString("2025-01-31"), 0, 300);
    const QString full = s.repo.ensureBatch(s.bizId, s.riceId, "FULL", std::nullopt, 0, 300);
    s.repo.adjustStock(s.bizId, s.riceId, full, QDate(2024, 5, 1), std::nullopt, 4, "Correction");

    AdjustDraft off = AdjustDraft::start(s.repo, *s.repo.business(s.bizId), rice);
    EXPECT_TRUE(off.godowns.isEmpty());
    // Godowns off: no list and no godown chosen.
    EXPECT_FALSE(off.godownId);
    // Both batches are loaded, including the empty one.
    EXPECT_EQ(off.batches.size(), 2); // an empty batch can still be counted

    JsonMap godownsOn;
    godownsOn.insert("enable_godowns", true);
    s.repo.updateSettings(s.bizId, godownsOn);
    AdjustDraft on = AdjustDraft::start(s.repo, *s.repo.business(s.bizId), rice);
    ASSERT_EQ(on.godowns.size(), 2);
    // Godowns on: the default godown is preselected.
    EXPECT_EQ(on.godownId, s.repo.defaultGodownId(s.bizId));

    rice.trackBatch = false;
    // An item that does not track batches loads none.
    EXPECT_TRUE(AdjustDraft::start(s.repo, *s.repo.business(s.bizId), rice).batches.isEmpty());
}

TEST(TransferDraft, SourceAndDestinationNeverMeet)
{
    fixtures::Shop s;
    const Business biz = *s.repo.business(s.bizId);
    const Item rice = *s.repo.item(s.riceId);
    // With the default godown alone, start returns nullopt.
    EXPECT_FALSE(TransferDraft::start(s.repo, biz, rice)); // the default godown alone

    const QString main = *s.repo.defaultGodownId(s.bizId);
    const QString back = s.repo.saveGodown(Godown{.businessId = s.bizId, .name = "Back room"});
    const QString shop = s.repo.saveGodown(Godown{.businessId = s.bizId, .name = "Counter"});
    std::optional<TransferDraft> d = TransferDraft::start(s.repo, biz, rice);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->fromId, main);
    // The source starts on the default godown, the destination on the first other one.
    EXPECT_EQ(d->toId, back);

    d->setFrom(shop); // no clash: the destination stays
    EXPECT_EQ(d->toId, back);
    d->setFrom(back); // the destination's own godown: it moves to the first other one
    EXPECT_EQ(d->toId, main);
    QStringList targets;
    for (const Godown& g : d->targets())
        targets << g.name;
    EXPECT_EQ(targets, (QStringList{"Main store", "Counter"}));

    d->qtyText = QStringLiteral("3");
    EXPECT_TRUE(d->canSave());
    d->toId = d->fromId;
    // Equal source and destination block saving.
    EXPECT_FALSE(d->canSave());
    // save itself refuses the same case with ValidationError and writes no move.
    EXPECT_THROW(d->save(s.repo), ValidationError);
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM stock_moves").toLongLong(), 0);
}

TEST(AssembleDraft, NeedsShortsAndLabels)
{
    fixtures::Shop s;
    const QString c = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Ribbon", .unit = "MTR"}, {.openingStock = 0.8});
    // Card keeps no stock, so it can never be short.
    const QString loose = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Card", .trackStock = false});
    const Item kit = *s.repo.item(s.repo.saveItem(
        Item{.businessId = s.bizId, .name = "Hamper",
             .components = QStringLiteral(R"([{"item_id":"%1","qty":0.5},{"item_id":"%2","qty":1}])").arg(c, loose)}));
    AssembleDraft d = AssembleDraft::start(s.repo, kit);
    ASSERT_EQ(d.parts.size(), 2);
    d.qtyText = QStringLiteral("2");
    // 0.5 per kit × 2 kits = 1, more than the 0.8 on hand.
    EXPECT_EQ(d.need(d.parts[0]), 1);
    EXPECT_TRUE(d.isShort(d.parts[0]));   // has 0.8 of 1
    EXPECT_FALSE(d.isShort(d.parts[1]));  // no stock kept: never short
    EXPECT_TRUE(d.anyShort());
    EXPECT_TRUE(d.canSave());             // short does not block
    EXPECT_EQ(AssembleDraft::partLabel(d.parts[0]), QStringLiteral("Ribbon (have 0.8)"));

    d.qtyText = QStringLiteral("1.6");
    // 0.5 × 1.6 = 0.8, exactly the stock on hand, so the part is not short.
    EXPECT_FALSE(d.anyShort());
    EXPECT_EQ(calc::qtyStr(d.need(d.parts[0])), QStringLiteral("0.8"));

    s.repo.deleteItem(loose);
    // Restarting after the deletion marks Card as removed, which blocks saving.
    d = AssembleDraft::start(s.repo, kit);
    EXPECT_TRUE(d.anyRemoved());
    EXPECT_FALSE(d.canSave());
    EXPECT_EQ(AssembleDraft::partLabel(d.parts[1]), QStringLiteral("Card (item removed)"));
    // partLabel works on a bare KitPart; with no name it shows only the marker.
    EXPECT_EQ(AssembleDraft::partLabel(KitPart{.itemId = "gone", .qty = 1, .removed = true}), QStringLiteral("(item removed)"));
}

} // namespace
