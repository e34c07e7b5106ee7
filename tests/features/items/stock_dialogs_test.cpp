/*
 * Tests the adjust, transfer and assemble stock dialogs through the ItemsApp fixture, by clicking,
 * typing and choosing on widgets found by object name. Each test checks what the dialog shows and
 * what a save writes: stock_moves rows, the item's audit line, its stock and its average cost. The
 * helpers read a KV row's value, whether that value is drawn in the theme's red, whether a button
 * is enabled, and the texts of a ChoiceField's list. When the widget is missing they return a
 * placeholder, false or an empty list, so the comparison fails instead of crashing. Answer records
 * what the dialog reported through its callback.
 */
#include "items_fixture.h"

#include "core/calc.h"
#include "features/items/stock_dialogs.h"
#include "ui/controls/appfield.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/datefield.h"
#include "ui/controls/kv.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using items::showAdjustStockDialog;
using items::showAssembleDialog;
using items::showTransferDialog;

// What a dialog answered; unset while it has not.
struct Answer {
    // Stays nullopt until the callback runs. EXPECT_FALSE(answer.value) therefore means "not
    // answered yet", while EXPECT_EQ(answer.value, false) means "answered, nothing written".
    std::optional<bool> value;
    // The lambda captures this, so the Answer must outlive the dialog; every test keeps it on the
    // stack for the whole test.
    items::StockAnswer fn()
    {
        return [this](bool written) { value = written; };
    }
};

// A missing row yields "<missing>", which fails the comparison with a readable value instead of
// dereferencing null.
QString kvValue(QWidget* within, const QString& name)
{
    auto* kv = within->findChild<KV*>(name);
    return kv ? kv->valueLabel()->text() : QStringLiteral("<missing>");
}

// Red is detected by the red colour's name appearing in the value label's stylesheet; a missing
// row counts as not red.
bool kvRed(QWidget* within, const QString& name)
{
    auto* kv = within->findChild<KV*>(name);
    return kv && kv->valueLabel()->styleSheet().contains(theme::argb(theme::fixed::red).name());
}

// A missing button counts as disabled.
bool enabled(QWidget* within, const QString& name)
{
    auto* b = within->findChild<QPushButton*>(name);
    return b && b->isEnabled();
}

// Item texts in combo order; a missing field gives an empty list.
QStringList entries(QWidget* within, const QString& field)
{
    QStringList out;
    if (auto* f = within->findChild<ChoiceField*>(field))
        for (int i = 0; i < f->combo()->count(); ++i)
            out << f->combo()->itemText(i);
    return out;
}

TEST(AdjustStockDialog, ReducingForDamageWritesOneMoveAndItsAuditLine)
{
    ItemsApp app;
    const QString id = app.addItem("Soap bar", 10);
    Answer answer;
    ui::Overlay* d = showAdjustStockDialog(app.window.get(), *app.state, app.itemNow(id), answer.fn());
    ASSERT_EQ(app.top(), d);
    EXPECT_EQ(d->findChild<QLabel*>("dialog_title")->text(), QStringLiteral("Adjust stock · Soap bar"));
    // The batch field is absent too, because the item does not track batches.
    EXPECT_EQ(d->findChild<ChoiceField*>("adjust_godown"), nullptr); // godowns switched off
    EXPECT_EQ(d->findChild<ChoiceField*>("adjust_batch"), nullptr);
    // Save stays disabled until a quantity is typed.
    EXPECT_FALSE(enabled(d, "adjust_save"));

    app.click(d, "segment_reduce");
    // Switching to Reduce also sets the reason to the first reducing one.
    EXPECT_EQ(d->findChild<ChoiceField*>("adjust_reason")->value(), QStringLiteral("Damaged"));
    app.type(d, "adjust_qty", "2");
    // The spaces around x are trimmed: the note becomes "Damaged · x".
    app.type(d, "adjust_note", " x ");
    // 10 on hand minus 2 gives 8, shown with the item's unit.
    EXPECT_EQ(kvValue(d, "adjust_after"), QStringLiteral("8 PCS"));
    app.click(d, "adjust_save");

    EXPECT_EQ(answer.value, true);
    // A successful save closes the dialog.
    EXPECT_EQ(app.top(), nullptr);
    const Rows moves = app.movesOf(id, "adjust");
    ASSERT_EQ(moves.size(), 1);
    // Reduce writes the quantity as negative.
    EXPECT_EQ(moves[0][u"qty"].toDouble(), -2);
    EXPECT_EQ(moves[0][u"note"].toString(), QStringLiteral("Damaged · x"));
    EXPECT_EQ(moves[0][u"rate"].toDouble(), 0);
    EXPECT_TRUE(moves[0][u"batch_id"].isNull());
    EXPECT_EQ(moves[0][u"godown_id"].toString(), *app.repo.defaultGodownId(app.bizId));
    EXPECT_EQ(moves[0][u"date"].toString(), calc::ymd(QDate::currentDate()));
    // The audit line is the signed quantity with its unit, followed by the same note as the move.
    EXPECT_EQ(app.lastAudit(id), QStringLiteral("-2 PCS · Damaged · x"));
    EXPECT_EQ(app.itemNow(id).stock, 8);
}

TEST(AdjustStockDialog, StockAfterAndTheSaveButtonFollowTheQuantity)
{
    ItemsApp app;
    const QString id = app.addItem("Loose tea", 1.2, 0, "KGS");
    ui::Overlay* d = showAdjustStockDialog(app.window.get(), *app.state, app.itemNow(id), {});
    struct Step {
        const char* qty;
        bool reduce;
        const char* after;
        bool red;
        bool canSave;
    };
    // The steps run in order on one dialog, starting from 1.2 KGS. Add 1.3 gives 2.5. Reduce 1.3
    // gives -0.1, shown in red but still savable. A zero or unparsable quantity leaves 1.2 and
    // blocks Save. Add -4 shows -2.8 in red and cannot be saved.
    for (const Step& s : {Step{"1.3", false, "2.5 KGS", false, true}, Step{"1.3", true, "-0.1 KGS", true, true},
                          Step{"0", true, "1.2 KGS", false, false}, Step{"abc", false, "1.2 KGS", false, false},
                          Step{"-4", false, "-2.8 KGS", true, false}}) {
        SCOPED_TRACE(s.qty);
        app.click(d, s.reduce ? "segment_reduce" : "segment_add");
        app.type(d, "adjust_qty", s.qty);
        EXPECT_EQ(kvValue(d, "adjust_after"), QString::fromUtf8(s.after));
        EXPECT_EQ(kvRed(d, "adjust_after"), s.red);
        EXPECT_EQ(enabled(d, "adjust_save"), s.canSave);
    }
    // A negative typed quantity never writes: Enter in the field does nothing either.
    Q_EMIT d->findChild<AppField*>("adjust_qty")->submitted("-4");
    // Neither the button nor submitting the field wrote a move.
    EXPECT_TRUE(app.movesOf(id, "adjust").isEmpty());
    app.click(d, "dialog_cancel");
}

TEST(AdjustStockDialog, GodownAndBatchChoices)
{
    ItemsApp app;
    // With godowns switched on, the godown list appears once there is more than one godown.
    app.setSetting("enable_godowns", true);
    const QString id = app.addItem("Cough syrup", 6);
    {
        // One godown: no list, the move goes to it.
        ui::Overlay* d = showAdjustStockDialog(app.window.get(), *app.state, app.itemNow(id), {});
        EXPECT_EQ(d->findChild<ChoiceField*>("adjust_godown"), nullptr);
        app.click(d, "dialog_cancel");
    }
    // A second godown makes the godown list appear.
    const QString back = app.addGodown("Back room");
    Item syrup = app.itemNow(id);
    // Tracking batches makes the batch list appear.
    syrup.trackBatch = true;
    app.repo.saveItem(syrup);
    // The id of a batch that holds no stock.
    const QString empty = app.repo.ensureBatch(app.bizId, id, "SY-01", QString("2025-03-31"), 0, 90);
    app.repo.ensureBatch(app.bizId, id, "SY-02", std::nullopt, 0, 90);

    Answer answer;
    ui::Overlay* d = showAdjustStockDialog(app.window.get(), *app.state, app.itemNow(id), answer.fn());
    // Each godown is listed with the item's stock in it; all 6 opening pieces sit in the default
    // godown.
    EXPECT_EQ(entries(d, "adjust_godown"), (QStringList{"Main store · 6 PCS", "Back room · 0 PCS"}));
    // "No batch" comes first. Each batch shows its stock, and its expiry as dd/mm/yyyy when one is
    // set.
    EXPECT_EQ(entries(d, "adjust_batch"),
              (QStringList{"No batch", "SY-01 · 0 PCS · exp 31/03/2025", "SY-02 · 0 PCS"}));
    app.choose(d, "adjust_godown", back);
    app.choose(d, "adjust_batch", empty); // an empty batch can still be counted
    app.choose(d, "adjust_reason", "Other");
    // Save writes to the chosen godown and batch.
    app.type(d, "adjust_qty", "3");
    app.click(d, "adjust_save");

    EXPECT_EQ(answer.value, true);
    const Rows moves = app.movesOf(id, "adjust");
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0][u"godown_id"].toString(), back);
    EXPECT_EQ(moves[0][u"batch_id"].toString(), empty);
    // With no note typed, the note is the reason alone.
    EXPECT_EQ(moves[0][u"note"].toString(), QStringLiteral("Other"));
    // Additions carry a plus sign in the audit line.
    EXPECT_EQ(app.lastAudit(id), QStringLiteral("+3 PCS · Other"));
}

// A failed save names the reason, writes nothing and keeps the dialog with what was typed.
TEST(StockDialogs, AFailedSaveKeepsWhatWasTyped)
{
    ItemsApp app;
    const QString id = app.addItem("Soap bar", 10);
    app.addGodown("Back room");
    // A kit that needs 3 soap bars per unit, so the assemble case has a component to consume.
    const QString kit = app.repo.saveItem(Item{.businessId = app.bizId, .name = "Soap gift pack",
                                               .components = QStringLiteral(R"([{"item_id":"%1","qty":3}])").arg(id)});
    const qint64 moves = app.count("stock_moves");
    // Saved so the end of the test can check that the failed assembly left the kit's cost
    // untouched.
    const double kitCost = app.itemNow(kit).avgCost;
    // The trigger aborts every insert into audit_log, so each save fails at its audit step. The
    // move count checked below shows that no stock move survives.
    app.db->exec("CREATE TRIGGER fail_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'forced failure'); END");

    struct Case {
        const char* name;
        // Opens one dialog with the given answer callback.
        std::function<ui::Overlay*(items::StockAnswer)> open;
        const char* field;
        const char* button;
    };
    const std::vector<Case> cases = {
        {"adjust", [&](items::StockAnswer a) { return showAdjustStockDialog(app.window.get(), *app.state, app.itemNow(id), a); },
         "adjust_qty", "adjust_save"},
        {"transfer", [&](items::StockAnswer a) { return showTransferDialog(app.window.get(), *app.state, app.itemNow(id), a); },
         "transfer_qty", "transfer_save"},
        {"assemble", [&](items::StockAnswer a) { return showAssembleDialog(app.window.get(), *app.state, app.itemNow(kit), a); },
         "assemble_qty", "assemble_save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case sees only its own error message.
        app.messages.clear();
        Answer answer;
        ui::Overlay* d = c.open(answer.fn());
        app.type(d, c.field, "4");
        app.click(d, c.button);
        // The message is "Could not save: " followed by the database's error text.
        EXPECT_EQ(app.messages, QStringList{"Could not save: forced failure"});
        EXPECT_EQ(app.top(), d);
        // Not answered yet: a failure neither reports false nor closes the dialog.
        EXPECT_FALSE(answer.value);
        EXPECT_EQ(d->findChild<AppField*>(c.field)->text(), QStringLiteral("4"));
        EXPECT_EQ(app.count("stock_moves"), moves);
        app.click(d, "dialog_cancel");
        // Only Cancel answers false.
        EXPECT_EQ(answer.value, false);
    }
    EXPECT_EQ(app.itemNow(kit).avgCost, kitCost);
}

TEST(TransferDialog, MovesStockBetweenGodownsInOneBatch)
{
    ItemsApp app;
    const QString id = app.addItem("Cough syrup", 0);
    const QString g1 = *app.repo.defaultGodownId(app.bizId);
    const QString g2 = app.addGodown("Back room");
    const QString g3 = app.addGodown("Counter");
    Item syrup = app.itemNow(id);
    syrup.trackBatch = true;
    app.repo.saveItem(syrup);
    const QString b1 = app.repo.ensureBatch(app.bizId, id, "SY-01", QString("2025-03-31"), 0, 90);
    app.repo.ensureBatch(app.bizId, id, "SY-00", QString("2025-01-31"), 0, 90); // empty: not offered
    // 8 pieces go into batch SY-01 and 2 without a batch, all in the default godown: 10 in total.
    app.repo.adjustStock(app.bizId, id, b1, QDate(2024, 5, 1), g1, 8, "Correction");
    app.repo.adjustStock(app.bizId, id, std::nullopt, QDate(2024, 5, 1), g1, 2, "Correction");

    Answer answer;
    ui::Overlay* d = showTransferDialog(app.window.get(), *app.state, app.itemNow(id), answer.fn());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("dialog_title")->text(), QStringLiteral("Transfer stock · Cough syrup"));
    // The source list shows the stock in each godown.
    EXPECT_EQ(entries(d, "transfer_from"), (QStringList{"Main store · 10 PCS", "Back room · 0 PCS", "Counter · 0 PCS"}));
    // The destination list leaves out the current source.
    EXPECT_EQ(entries(d, "transfer_to"), (QStringList{"Back room", "Counter"}));
    // The empty batch SY-00 is not offered, unlike in the adjust dialog.
    EXPECT_EQ(entries(d, "transfer_batch"), (QStringList{"No batch", "SY-01 · 8 PCS"}));
    EXPECT_FALSE(enabled(d, "transfer_save"));

    // The source moves onto the destination: the destination moves to the first other godown.
    app.choose(d, "transfer_from", g2);
    // With Back room as the source, the destination list drops it and the destination moves to
    // Main store.
    EXPECT_EQ(entries(d, "transfer_to"), (QStringList{"Main store", "Counter"}));
    EXPECT_EQ(d->findChild<ChoiceField*>("transfer_to")->value(), g1);
    app.choose(d, "transfer_from", g1);
    // Back to Main store, the destination moves to the first other godown, Back room.
    EXPECT_EQ(d->findChild<ChoiceField*>("transfer_to")->value(), g2);
    app.choose(d, "transfer_to", g3);
    app.choose(d, "transfer_to", g2);

    app.type(d, "transfer_qty", "12");
    // With "No batch" chosen, available is the godown's whole stock of 10, and 12 is more than
    // that.
    EXPECT_EQ(kvValue(d, "transfer_available"), QStringLiteral("10 PCS"));
    EXPECT_TRUE(kvRed(d, "transfer_available"));
    EXPECT_TRUE(enabled(d, "transfer_save")); // more than there is goes negative, with the warning
    app.choose(d, "transfer_batch", b1);
    app.type(d, "transfer_qty", "5");
    // With SY-01 chosen, only that batch's 8 counts, and 5 fits.
    EXPECT_EQ(kvValue(d, "transfer_available"), QStringLiteral("8 PCS"));
    EXPECT_FALSE(kvRed(d, "transfer_available"));
    app.click(d, "transfer_save");

    EXPECT_EQ(answer.value, true);
    const Rows moves = app.movesOf(id, "transfer");
    // Two moves: the outgoing one from the source, then the incoming one into the destination.
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves[0][u"qty"].toDouble(), -5);
    EXPECT_EQ(moves[0][u"note"].toString(), QStringLiteral("Transfer out"));
    EXPECT_EQ(moves[0][u"godown_id"].toString(), g1);
    EXPECT_EQ(moves[1][u"qty"].toDouble(), 5);
    EXPECT_EQ(moves[1][u"note"].toString(), QStringLiteral("Transfer in"));
    EXPECT_EQ(moves[1][u"godown_id"].toString(), g2);
    for (const Row& m : moves) {
        EXPECT_EQ(m[u"batch_id"].toString(), b1);
        EXPECT_EQ(m[u"date"].toString(), calc::ymd(QDate::currentDate()));
    }
    // The transfer's audit line carries no sign: quantity, then source → destination.
    EXPECT_EQ(app.lastAudit(id), QStringLiteral("5 PCS · Main store → Back room"));
    // Stock moves between godowns, so the item's total stays at 10.
    EXPECT_EQ(app.itemNow(id).stock, 10);
}

TEST(TransferDialog, NeedsTwoGodowns)
{
    ItemsApp app;
    const QString id = app.addItem("Soap bar", 3);
    Answer answer;
    // With the default godown alone, no dialog opens: the call returns null and answers false at
    // once.
    EXPECT_EQ(showTransferDialog(app.window.get(), *app.state, app.itemNow(id), answer.fn()), nullptr);
    EXPECT_EQ(answer.value, false);
    EXPECT_EQ(app.top(), nullptr);
}

TEST(AssembleDialog, UsesComponentsAndCostsTheKit)
{
    ItemsApp app;
    const QString c = app.addItem("Ribbon", 3, 10, "MTR");
    const QString kit = app.repo.saveItem(
        Item{.businessId = app.bizId, .name = "Gift hamper", .purchasePrice = 8, .avgCost = 8,
             .components = QStringLiteral(R"([{"item_id":"%1","qty":0.5}])").arg(c)},
        {.openingStock = 2});

    Answer answer;
    ui::Overlay* d = showAssembleDialog(app.window.get(), *app.state, app.itemNow(kit), answer.fn());
    EXPECT_EQ(d->findChild<QLabel*>("dialog_title")->text(), QStringLiteral("Assemble · Gift hamper"));
    // The quantity opens at 1.
    EXPECT_EQ(d->findChild<AppField*>("assemble_qty")->text(), QStringLiteral("1"));
    auto* row = d->findChild<KV*>("assemble_part");
    ASSERT_NE(row, nullptr);
    // The label shows the component's name and the stock on hand.
    EXPECT_EQ(row->findChild<QLabel*>("kv_label")->text(), QStringLiteral("Ribbon (have 3)"));
    // Needed = 0.5 per kit × 1 kit.
    EXPECT_EQ(kvValue(d, "assemble_part"), QStringLiteral("0.5 MTR"));

    app.type(d, "assemble_qty", "8");
    // 0.5 × 8 = 4, more than the 3 on hand, so the row turns red and the shortage note shows.
    EXPECT_EQ(kvValue(d, "assemble_part"), QStringLiteral("4 MTR"));
    EXPECT_TRUE(kvRed(d, "assemble_part"));
    EXPECT_FALSE(d->findChild<QLabel*>("assemble_short")->isHidden());
    EXPECT_TRUE(enabled(d, "assemble_save")); // short components do not block

    app.type(d, "assemble_qty", "2");
    // 0.5 × 2 = 1, within stock, so the note hides.
    EXPECT_EQ(kvValue(d, "assemble_part"), QStringLiteral("1 MTR"));
    EXPECT_TRUE(d->findChild<QLabel*>("assemble_short")->isHidden());
    app.click(d, "assemble_save");

    EXPECT_EQ(answer.value, true);
    const Rows used = app.movesOf(c, "assembly");
    ASSERT_EQ(used.size(), 1);
    // The component's move is negative: the ribbon used up.
    EXPECT_EQ(used[0][u"qty"].toDouble(), -1);
    EXPECT_EQ(used[0][u"note"].toString(), QStringLiteral("Used in Gift hamper"));
    const Rows made = app.movesOf(kit, "assembly");
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0][u"qty"].toDouble(), 2);
    EXPECT_EQ(made[0][u"note"].toString(), QStringLiteral("Assembled"));
    EXPECT_EQ(made[0][u"rate"].toDouble(), 5); // 1 ribbon at 10 over 2 kits
    // 2 kits at 8 before, 2 more at 5: (16 + 10) / 4.
    EXPECT_EQ(app.itemNow(kit).avgCost, 6.5);
    // The 2 opening kits plus the 2 assembled.
    EXPECT_EQ(app.itemNow(kit).stock, 4);
    EXPECT_EQ(app.lastAudit(kit), QStringLiteral("+2 PCS · Assembled"));
}

TEST(AssembleDialog, AKitWithARemovedComponentIsRefused)
{
    ItemsApp app;
    const QString c = app.addItem("Ribbon", 3, 10, "MTR");
    const QString gone = app.addItem("Gift card", 5, 20);
    // Three components: the ribbon, the gift card (deleted below) and an id that names no item.
    const QString kit = app.repo.saveItem(Item{
        .businessId = app.bizId, .name = "Gift hamper",
        .components = QStringLiteral(R"([{"item_id":"%1","qty":1},{"item_id":"%2","qty":1},{"item_id":"nowhere","qty":2}])")
                          .arg(c, gone)});
    app.repo.deleteItem(gone);
    const qint64 moves = app.count("stock_moves");

    Answer answer;
    ui::Overlay* d = showAssembleDialog(app.window.get(), *app.state, app.itemNow(kit), answer.fn());
    QStringList names;
    for (KV* row : d->findChildren<KV*>("assemble_part"))
        names << row->findChild<QLabel*>("kv_label")->text();
    // A deleted item keeps its name with "(item removed)"; an unknown id shows the marker alone.
    EXPECT_EQ(names, (QStringList{"Ribbon (have 3)", "Gift card (item removed)", "(item removed)"}));
    EXPECT_FALSE(d->findChild<QLabel*>("assemble_removed")->isHidden());
    EXPECT_FALSE(enabled(d, "assemble_save"));
    // Submitting the field writes nothing while a component is removed.
    Q_EMIT d->findChild<AppField*>("assemble_qty")->submitted("1");
    EXPECT_EQ(app.count("stock_moves"), moves);
    app.click(d, "dialog_cancel");
    EXPECT_EQ(answer.value, false);
}

// The dialog opens on "Add stock": a reason that says which way stock goes turns the switch, so that
// "Damaged" for 2 takes 20 to 18, never to 22. "Correction" and "Other" leave the switch as it is.
TEST(AdjustStockDialog, TheReasonSetsTheDirection)
{
    // startReduced clicks Reduce before the reason is chosen, to show what each reason does to a
    // switch already turned.
    struct Case {
        const char* reason;
        bool startReduced;
        const char* direction;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"Damaged", false, "reduce", "18 PCS"},     {"Expired", false, "reduce", "18 PCS"},
        {"Lost / Theft", false, "reduce", "18 PCS"}, {"Free sample", false, "reduce", "18 PCS"},
        {"Own use", false, "reduce", "18 PCS"},     {"Found extra", true, "add", "22 PCS"},
        {"Correction", false, "add", "22 PCS"},     {"Correction", true, "reduce", "18 PCS"},
        {"Other", false, "add", "22 PCS"},          {"Other", true, "reduce", "18 PCS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reason << (c.startReduced ? " after Reduce stock" : ""));
        // A fresh app per case, so the stock starts at 20 each time.
        ItemsApp app;
        const QString id = app.addItem("Soap bar", 20);
        ui::Overlay* d = showAdjustStockDialog(app.window.get(), *app.state, app.itemNow(id), {});
        if (c.startReduced)
            app.click(d, "segment_reduce");
        app.choose(d, "adjust_reason", QString::fromUtf8(c.reason));
        app.type(d, "adjust_qty", "2");
        EXPECT_EQ(d->findChild<SegmentedButton*>("adjust_direction")->value(), QString::fromLatin1(c.direction));
        EXPECT_EQ(d->findChild<ChoiceField*>("adjust_reason")->value(), QString::fromUtf8(c.reason));
        EXPECT_EQ(kvValue(d, "adjust_after"), QString::fromUtf8(c.after));
        app.click(d, "adjust_save");
        // Saved stock follows the shown stock-after: 20 − 2 = 18 or 20 + 2 = 22.
        EXPECT_EQ(app.itemNow(id).stock, QString::fromUtf8(c.after).startsWith(u"18") ? 18 : 22);
        EXPECT_EQ(app.movesOf(id, "adjust")[0][u"note"].toString(), QString::fromUtf8(c.reason));
    }
}

// Assemble's quantity opens holding "1", selected: typing 2 makes 2 kits (not 12) and uses 2 of
// each part. The payment and other number fields share the same field, so they behave alike.
TEST(AssembleDialog, TypingIntoTheQuantityReplacesTheOneItOpensWith)
{
    ItemsApp app;
    const QString part = app.addItem("Syrup", 30, 40);
    const QString kit = app.repo.saveItem(Item{.businessId = app.bizId, .name = "Cough pack",
                                               .components = QStringLiteral(R"([{"item_id":"%1","qty":1}])").arg(part)});
    ui::Overlay* d = showAssembleDialog(app.window.get(), *app.state, app.itemNow(kit), {});
    QLineEdit* qty = d->findChild<AppField*>("assemble_qty")->lineEdit();
    // Waits up to two seconds for the field to take focus with its text selected, which may happen
    // only after events are processed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qty->hasFocus() && !qty->selectedText().isEmpty(); }, 2000));
    EXPECT_EQ(qty->selectedText(), QStringLiteral("1"));
    // The key replaces the selected "1" rather than appending to it.
    QTest::keyClicks(qty, "2");
    EXPECT_EQ(qty->text(), QStringLiteral("2"));
    // One part per kit × 2 kits.
    EXPECT_EQ(kvValue(d, "assemble_part"), QStringLiteral("2 PCS"));
    // Coming back to the field selects what it holds again.
    d->findChild<DateField*>("assemble_date")->setFocus();
    // Coming back by Tab focus reason selects the whole text again.
    qty->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return qty->selectedText() == u"2"; }, 2000));
    app.click(d, "assemble_save");
    EXPECT_EQ(app.itemNow(kit).stock, 2);
    // 30 minus the 2 syrups used.
    EXPECT_EQ(app.itemNow(part).stock, 28);
}

} // namespace
