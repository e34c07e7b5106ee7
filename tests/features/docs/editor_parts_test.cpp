// The number cell, the line texts, the wide line row, the phone line card and the charge row.
#include "features/docs/editor_parts.h"

#include "core/i18n.h"

#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace docs;

TEST(EditorParts, FmtNumWritesWholeNumbersBareAndOthersToThreeDecimals)
{
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c : {Case{3, "3"}, Case{2.5, "2.5"}, Case{1.23456, "1.235"}, Case{2.0001, "2"}, Case{0, "0"},
                          Case{12.0, "12"}, Case{0.333333, "0.333"}, Case{1.9996, "2"}, Case{100000, "100000"}})
        EXPECT_EQ(fmtNum(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(EditorParts, LineSubtitleJoinsThePartsThatApply)
{
    // Every optional part is set so the subtitle shows them all in order; passing false drops only
    // the HSN part.
    DocLine line{.name = QStringLiteral("Phone"), .hsn = QStringLiteral("8517"), .qty = 2, .freeQty = 1,
                 .batchNo = QStringLiteral("B7"), .expiry = QStringLiteral("2026-01-31"), .serials = QStringLiteral("S1, S2")};
    EXPECT_EQ(lineSubtitle(line, true), QStringLiteral("HSN 8517 · Batch B7 · Exp 2026-01-31 · 2 serials · +1 free"));
    EXPECT_EQ(lineSubtitle(line, false), QStringLiteral("Batch B7 · Exp 2026-01-31 · 2 serials · +1 free"));
    // One serial number reads in the singular; Hindi has one word for both.
    line = DocLine{.name = QStringLiteral("Phone"), .serials = QStringLiteral("S1")};
    EXPECT_EQ(lineSubtitle(line, true), QStringLiteral("1 serial"));
    // The language is global, so the test switches it back to en before the later cases.
    i18n::setCurrentLang(QStringLiteral("hi"));
    EXPECT_EQ(lineSubtitle(line, true), QStringLiteral("1 सीरियल"));
    // The serial count is taken from the comma-separated list whether or not a space follows the
    // comma.
    line.serials = QStringLiteral("S1,S2");
    EXPECT_EQ(lineSubtitle(line, true), QStringLiteral("2 सीरियल"));
    i18n::setCurrentLang(QStringLiteral("en"));
    // With no batch, serial or free part, the description alone forms the subtitle, and a bare
    // name gives empty text.
    line = DocLine{.name = QStringLiteral("Rice"), .description = QStringLiteral("Basmati")};
    EXPECT_EQ(lineSubtitle(line, true), QStringLiteral("Basmati"));
    EXPECT_EQ(lineSubtitle(DocLine{.name = QStringLiteral("x")}, true), QString());
}

// A window with a cell and a second field to move the focus to.
struct CellWindow {
    // The layout reparents the cell and the other field to window, so they are deleted with it.
    // Showing and activating the window must happen before focus can move.
    explicit CellWindow(NumCell* cell) : cell(cell)
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(cell);
        column->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
    void focusCell() const
    {
        // Each focus change is followed by processEvents so focus handlers run before the test
        // reads the text.
        cell->lineEdit()->setFocus();
        QCoreApplication::processEvents();
    }
    void leave() const
    {
        other->setFocus();
        QCoreApplication::processEvents();
    }
    QWidget window;
    NumCell* cell;
    QLineEdit* other = new QLineEdit;
};

TEST(NumCellTest, BlankZeroAndPlainZero)
{
    // blankZero shows 0 as empty, while a plain cell reads 0; other values use the three-decimal
    // format.
    NumCell blank(0, {}, {.blankZero = true});
    NumCell plain(0, {}, {});
    EXPECT_EQ(blank.text(), QString());
    EXPECT_EQ(plain.text(), QStringLiteral("0"));
    NumCell decimals(1.23456, {}, {});
    EXPECT_EQ(decimals.text(), QStringLiteral("1.235"));
}

TEST(NumCellTest, EveryKeystrokeReportsTheNumberTypedSoFar)
{
    QList<double> reported;
    auto* cell = new NumCell(0, [&](double v) { reported << v; }, {});
    CellWindow w(cell);
    w.focusCell();
    cell->lineEdit()->selectAll();
    QTest::keyClicks(cell->lineEdit(), QStringLiteral("12.5"));
    // Each keystroke reports a value: 1, then 12, then 12 again for "12." as the trailing dot
    // parses to 12, then 12.5.
    EXPECT_EQ(reported, (QList<double>{1, 12, 12, 12.5}));
}

TEST(NumCellTest, MinusAndCommaAreIgnored)
{
    QList<double> reported;
    auto* cell = new NumCell(0, [&](double v) { reported << v; }, {.blankZero = true});
    CellWindow w(cell);
    w.focusCell();
    // The minus sign and comma are dropped, so no negative is reported and the text ends as 1000.
    QTest::keyClicks(cell->lineEdit(), QStringLiteral("-1,000"));
    EXPECT_EQ(cell->text(), QStringLiteral("1000"));
    EXPECT_EQ(reported.last(), 1000);
    for (double v : reported)
        EXPECT_GE(v, 0);
}

TEST(NumCellTest, AClampedValueShowsAsTypedWhileFocusedAndAsTheOwnerHoldsItAfter)
{
    double held = 10;
    NumCell* cell = nullptr;
    cell = new NumCell(held, [&](double v) {
        held = std::min(v, 100.0);   // the owner clamps and hands the value back, as a rebuild would
        cell->setValue(held);
    }, {.blankZero = true});
    CellWindow w(cell);
    w.focusCell();
    cell->lineEdit()->selectAll();
    // While focused, the cell keeps showing 150 as typed even though the owner handed back 100.
    QTest::keyClicks(cell->lineEdit(), QStringLiteral("150"));
    EXPECT_EQ(held, 100);
    EXPECT_EQ(cell->text(), QStringLiteral("150"));
    w.leave();
    // Once focus leaves, the cell shows the value the owner holds.
    EXPECT_EQ(cell->text(), QStringLiteral("100"));
}

TEST(NumCellTest, AClearedCellStaysEmptyWhileTheOwnerHoldsZero)
{
    double held = 5;
    NumCell* cell = nullptr;
    cell = new NumCell(held, [&](double v) {
        held = v;
        cell->setValue(v);
    }, {});
    CellWindow w(cell);
    w.focusCell();
    cell->lineEdit()->selectAll();
    // Clearing the text reports 0, and after leaving the cell stays empty instead of reading 0.
    QTest::keyClick(cell->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(held, 0);
    w.leave();
    EXPECT_EQ(cell->text(), QString());
    // A new value from the owner while unfocused shows at once.
    cell->setValue(7.5);
    EXPECT_EQ(cell->text(), QStringLiteral("7.5"));
}

TEST(NumCellTest, ANumberTheOwnerKeepsAsTypedStillReadsSoAfterLeaving)
{
    // The owner stores what is reported and draws the cell again only later, or never.
    double held = 0;
    // This owner never calls setValue, so the typed text and value must persist in the cell after
    // focus leaves.
    auto* cell = new NumCell(held, [&](double v) { held = v; }, {});
    CellWindow w(cell);
    w.focusCell();
    QTest::keyClicks(cell->lineEdit(), QStringLiteral("150"));
    w.leave();
    EXPECT_EQ(held, 150);
    EXPECT_EQ(cell->text(), QStringLiteral("150"));
    EXPECT_EQ(cell->value(), 150);
}

TEST(WideLineRowTest, RupeeDiscountShowsTheAmountAndTappingItEdits)
{
    const DocLine line{.name = QStringLiteral("Soap"), .qty = 2, .unit = QStringLiteral("PCS"), .rate = 100,
                       .priceInclTax = true, .discountAmt = 25, .taxRate = 5};
    int edits = 0;
    // The flags match the regular row of ColumnsFollowTheGstRegistration. With a rupee discount
    // the row shows an amount label and has no line_disc cell.
    WideLineRow row(0, line, true, false, true, {.onEdit = [&] { ++edits; }});
    row.show();
    auto* disc = row.findChild<QLabel*>(QStringLiteral("line_disc_amount"));
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->text(), QStringLiteral("₹25.00"));
    EXPECT_EQ(row.findChild<NumCell*>(QStringLiteral("line_disc")), nullptr);
    // Tapping the amount label calls onEdit once.
    QTest::mouseClick(disc, Qt::LeftButton);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("line_gst"))->text(), QStringLiteral("5%*"));
    // 175 with 5 % inside holds 4.17 a half (175 × 2.5 ÷ 105); the taxable value takes what is left,
    // 166.66, so the line comes to the price.
    EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("line_amount"))->text(), QStringLiteral("₹175.00"));
}

TEST(WideLineRowTest, ColumnsFollowTheGstRegistration)
{
    const DocLine line{.name = QStringLiteral("Rice"), .hsn = QStringLiteral("1006"), .qty = 1, .freeQty = 1,
                       .unit = QStringLiteral("PCS"), .rate = 100, .discountPct = 0, .taxRate = 5};
    // Row indices are 0 to 2. The first flag on shows the GST column, and the third flag off drops
    // the HSN from the details.
    WideLineRow regular(0, line, true, false, true, {});
    WideLineRow composition(1, line, false, false, true, {});
    WideLineRow outside(2, line, false, false, false, {});
    EXPECT_NE(regular.findChild<QLabel*>(QStringLiteral("line_gst")), nullptr);
    EXPECT_EQ(composition.findChild<QLabel*>(QStringLiteral("line_gst")), nullptr);
    EXPECT_EQ(regular.findChild<QLabel*>(QStringLiteral("line_details"))->text(), QStringLiteral("PCS · HSN 1006 · +1 free"));
    EXPECT_EQ(outside.findChild<QLabel*>(QStringLiteral("line_details"))->text(), QStringLiteral("PCS · +1 free"));
    // No rupee discount: a percent cell with 0 shown empty.
    auto* disc = regular.findChild<NumCell*>(QStringLiteral("line_disc"));
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->text(), QString());
}

TEST(WideLineRowTest, CellsReportQuantityRateAndDiscount)
{
    const DocLine line{.name = QStringLiteral("Rice"), .qty = 1, .rate = 100};
    double qty = -1, rate = -1, disc = -1;
    int removed = 0;
    WideLineRow row(0, line, true, false, true,
                    {.onQty = [&](double v) { qty = v; }, .onRate = [&](double v) { rate = v; },
                     .onDisc = [&](double v) { disc = v; }, .onRemove = [&] { ++removed; }});
    row.show();
    // Selecting all first replaces the cell's text, so each callback receives exactly the typed
    // number.
    const auto type = [&](const char* name, const char* text) {
        QLineEdit* edit = row.findChild<NumCell*>(QString::fromLatin1(name))->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
    type("line_qty", "3");
    type("line_rate", "45.5");
    type("line_disc", "10");
    EXPECT_EQ(qty, 3);
    EXPECT_EQ(rate, 45.5);
    EXPECT_EQ(disc, 10);
    row.findChild<QToolButton*>(QStringLiteral("line_remove"))->click();
    EXPECT_EQ(removed, 1);
}

TEST(PhoneLineCardTest, FiguresAndAWholeStepEitherWay)
{
    const DocLine line{.name = QStringLiteral("Soap"), .qty = 0.5, .unit = QStringLiteral("PCS"), .rate = 50,
                       .priceInclTax = true, .discountPct = 10, .taxRate = 18};
    QList<double> steps;
    int edits = 0;
    int removed = 0;
    // The callbacks, in order, step by a signed amount, open for editing and remove.
    PhoneLineCard card(line, true, false, true, [&](double s) { steps << s; }, [&] { ++edits; }, [&] { ++removed; });
    card.show();
    EXPECT_EQ(PhoneLineCard::figuresText(line, true), QStringLiteral("0.5 PCS × ₹50.00 · -10% · GST 18% incl."));
    EXPECT_EQ(PhoneLineCard::figuresText(line, false), QStringLiteral("0.5 PCS × ₹50.00 · -10%"));
    // Minus and plus report -1 and +1 even for a quantity of 0.5, and they call neither edit nor
    // remove.
    card.findChild<QToolButton*>(QStringLiteral("step_minus"))->click();
    card.findChild<QToolButton*>(QStringLiteral("step_plus"))->click();
    EXPECT_EQ(steps, (QList<double>{-1, 1}));
    EXPECT_EQ(edits, 0);
    // The click at (5, 5) lands on the card body rather than a button, so it opens editing.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(edits, 1);
    // The keys open it as a click does; others do not.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A})
        QTest::keyClick(&card, key);
    // Return, Enter and Space each add one edit and A adds none, so 1 + 3 = 4.
    EXPECT_EQ(edits, 4);
    EXPECT_EQ(removed, 0);
    card.findChild<QToolButton*>(QStringLiteral("line_remove"))->click();
    EXPECT_EQ(removed, 1);
    // The card does not change its quantity label on a step, so it still reads 0.5.
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("step_qty"))->text(), QStringLiteral("0.5"));
}

TEST(ChargeRowTest, EditsTheChargeInPlaceAndShowsAnUnknownRateAsZero)
{
    Charge charge{.name = QStringLiteral("Freight"), .amount = 100, .taxRate = 13};
    int changes = 0;
    ChargeRow row(charge, true, [&] { ++changes; }, {});
    row.show();
    auto* rate = row.findChild<QComboBox*>(QStringLiteral("charge_gst"));
    ASSERT_NE(rate, nullptr);
    // Rate 13 is not among the 13 entries, so the combo shows 0% while the charge keeps 13.
    EXPECT_EQ(rate->currentText(), QStringLiteral("0%"));
    EXPECT_EQ(rate->count(), 13);
    auto* name = row.findChild<QLineEdit*>(QStringLiteral("charge_name"));
    name->selectAll();
    // Typing writes into charge.name directly, trailing space included.
    QTest::keyClicks(name, QStringLiteral("Packing "));
    EXPECT_EQ(charge.name, QStringLiteral("Packing "));
    QLineEdit* amount = row.findChild<NumCell*>(QStringLiteral("charge_amount"))->lineEdit();
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("250"));
    EXPECT_EQ(charge.amount, 250);
    // setCurrentIndex alone does not emit activated, so the test emits it; index 10 maps to 18%.
    rate->setCurrentIndex(10);
    Q_EMIT rate->activated(10);
    EXPECT_EQ(charge.taxRate, 18);
    // The name keystrokes, the amount keystrokes and the rate pick together make more than five
    // change calls.
    EXPECT_GT(changes, 5);
    // The charge keeps its unknown rate until another is chosen.
    Charge odd{.name = QStringLiteral("x"), .amount = 1, .taxRate = 13};
    // Building a row leaves the unknown rate as it is, and with GST off neither the rate combo nor
    // the HSN field exists.
    ChargeRow untouched(odd, true, {}, {});
    EXPECT_EQ(odd.taxRate, 13);
    ChargeRow noGst(odd, false, {}, {});
    EXPECT_EQ(noGst.findChild<QComboBox*>(QStringLiteral("charge_gst")), nullptr);
    EXPECT_EQ(noGst.findChild<QLineEdit*>(QStringLiteral("charge_hsn")), nullptr);
}

// The amount typed into a charge reads so once the keyboard leaves the row; a row just added starts on
// its name while it has none, else on its amount.
TEST(ChargeRowTest, TheAmountReadsAsTypedAfterLeavingAndANewRowStartsOnWhatIsToFill)
{
    Charge charge{.name = QStringLiteral("Freight"), .amount = 0, .taxRate = 18};
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* row = new ChargeRow(charge, true, {}, {});
    column->addWidget(row);
    auto* other = new QLineEdit;
    column->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    QLineEdit* amount = row->findChild<NumCell*>(QStringLiteral("charge_amount"))->lineEdit();
    // The charge already has a name, so the amount field is the first to fill.
    EXPECT_EQ(row->firstToFill(), amount);
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("150"));
    // Tab moves focus to the other field, and the amount keeps showing 150 as typed.
    QTest::keyClick(amount, Qt::Key_Tab);
    EXPECT_FALSE(amount->hasFocus());
    EXPECT_EQ(charge.amount, 150);
    EXPECT_EQ(amount->text(), QStringLiteral("150"));

    Charge unnamed{.name = QStringLiteral("  "), .amount = 0, .taxRate = 18};
    ChargeRow blank(unnamed, true, {}, {});
    // A name of only spaces counts as none, so the name field comes first.
    EXPECT_EQ(blank.firstToFill(), blank.findChild<QLineEdit*>(QStringLiteral("charge_name")));
}

TEST(ChargeRowTest, TheCodeIsTypedOrTakenFromTheLastChargeOfTheName)
{
    Charge charge{.name = QString(), .amount = 0, .taxRate = 18};
    int changes = 0;
    QStringList asked;
    // The trailing lambda returns a stored code for a name and records each name it is asked
    // about.
    ChargeRow row(charge, true, [&] { ++changes; }, {}, true, [&](const QString& name) {
        asked << name;
        return name.trimmed() == u"Freight" ? QStringLiteral("996511") : QString();
    });
    row.show();
    auto* hsn = row.findChild<QLineEdit*>(QStringLiteral("charge_hsn"));
    ASSERT_NE(hsn, nullptr);
    auto* name = row.findChild<QLineEdit*>(QStringLiteral("charge_name"));
    QTest::keyClicks(name, QStringLiteral("Freight"));
    // editingFinished is emitted by hand because keyClicks alone does not finish the editing.
    Q_EMIT name->editingFinished();
    EXPECT_EQ(hsn->text(), QStringLiteral("996511"));
    EXPECT_EQ(charge.hsn, QStringLiteral("996511"));

    // A code typed by hand is kept: no letters, at most eight digits.
    hsn->selectAll();
    // The letter is dropped and the rest is cut to eight digits, so 99A6791234 gives 99679123.
    QTest::keyClicks(hsn, QStringLiteral("99A6791234"));
    EXPECT_EQ(charge.hsn, QStringLiteral("99679123"));
    // Once a code has been typed by hand, finishing the name again neither asks the lookup nor
    // overwrites the code.
    Q_EMIT name->editingFinished();
    EXPECT_EQ(charge.hsn, QStringLiteral("99679123"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Freight")});
    // The name and code typing together make more than eight change calls.
    EXPECT_GT(changes, 8);
}

} // namespace
