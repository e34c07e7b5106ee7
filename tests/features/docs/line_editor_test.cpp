// The line editor: its rules without a window, then the panel driven through its widgets.
#include "docs_fixture.h"

#include "features/docs/doc_common.h"
#include "features/docs/editor_parts.h"
#include "features/docs/line_editor.h"
#include "ui/controls/appfield.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/controls/statuschip.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace docs;

// Builds a bare business named Shop whose GST registration is the only thing the tests vary:
// "regular" is the default, and "composition" and "none" are the cases
// GstRegistrationDecidesTheTax contrasts with it.
Business gstBusiness(const QString& gstType = QStringLiteral("regular"))
{
    Business b;
    b.name = QStringLiteral("Shop");
    b.gstType = gstType;
    return b;
}

// Soap sells at 40 with 18 % tax in PCS; the stock warning tests expect this unit in the message
// "Only 4 PCS in stock".
Item product()
{
    return Item{.id = QStringLiteral("i1"), .name = QStringLiteral("Soap"), .unit = QStringLiteral("PCS"), .salePrice = 40, .taxRate = 18};
}

// Two pieces at 40 with 18 % tax: 80 before tax, and 80 + 14.4 = 94.4 with it, the figure
// GstRegistrationDecidesTheTax expects.
DocLine soapLine()
{
    return DocLine{.itemId = QStringLiteral("i1"), .name = QStringLiteral("Soap"), .qty = 2, .unit = QStringLiteral("PCS"),
                   .rate = 40, .taxRate = 18};
}

// The discount field holds text, and apply() reads it in whichever mode is current, so after each
// apply only one of discountPct and discountAmt is non-zero.
TEST(LineEditModelTest, DiscountModeSwitchReadsTheTypedNumberInTheNewMode)
{
    LineEditModel m(soapLine(), {.type = DocType::sale}, gstBusiness());
    // A line with no discount opens in percent mode.
    EXPECT_FALSE(m.discountInRupees());
    m.discount = QStringLiteral("10");
    EXPECT_EQ(m.apply().discountPct, 10);
    EXPECT_EQ(m.line().discountAmt, 0);
    // Switching mode does not retype the number: the same "10" now reads as ₹10, and apply()
    // zeroes the percent.
    m.setDiscountInRupees(true);
    EXPECT_EQ(m.apply().discountAmt, 10);
    EXPECT_EQ(m.line().discountPct, 0);
    m.setDiscountInRupees(false);
    // A percent above 100 is clamped on apply, so 150 becomes 100, while the field's own text
    // stays as typed.
    m.discount = QStringLiteral("150");
    EXPECT_EQ(m.apply().discountPct, 100);
    EXPECT_EQ(m.discount, QStringLiteral("150"));   // the field keeps what was typed
}

// A line carrying both kinds of discount opens in rupees and shows the amount; apply() then clears
// the 5 %, so the line comes back with a single discount.
TEST(LineEditModelTest, ALineWithBothDiscountsOpensInRupeesAndComesBackWithoutThePercent)
{
    DocLine line = soapLine();
    line.discountAmt = 12.5;
    line.discountPct = 5;
    LineEditModel m(line, {.type = DocType::sale}, gstBusiness());
    EXPECT_TRUE(m.discountInRupees());
    EXPECT_EQ(m.discount, QStringLiteral("12.5"));
    EXPECT_EQ(m.apply().discountAmt, 12.5);
    EXPECT_EQ(m.line().discountPct, 0);
}

// Only quantities are shown rounded to three decimals: 1.23456 shows as "1.235", and 0.00049 falls
// below 0.0005 and shows as "0". Apply parses those texts back. Rate, MRP and cess, which the test
// leaves untouched, come back with their full precision.
TEST(LineEditModelTest, QuantitiesComeBackToThreeDecimalsOtherNumbersUnchanged)
{
    DocLine line = soapLine();
    line.qty = 1.23456;
    line.freeQty = 0.00049;
    line.rate = 1.23456;
    line.mrp = 99.99;
    line.cessRate = 0.1;
    LineEditModel m(line, {.type = DocType::sale}, gstBusiness());
    EXPECT_EQ(m.qty, QStringLiteral("1.235"));
    EXPECT_EQ(m.freeQty, QStringLiteral("0"));
    const DocLine& out = m.apply();
    EXPECT_EQ(out.qty, 1.235);
    EXPECT_EQ(out.freeQty, 0);
    EXPECT_EQ(out.rate, 1.23456);
    EXPECT_EQ(out.mrp, 99.99);
    EXPECT_EQ(out.cessRate, 0.1);
}

// Text fields are trimmed on apply. A name that is only blanks keeps the previous name, a blank
// HSN becomes no value at all, and a quantity that does not parse becomes 0.
TEST(LineEditModelTest, NamesAndTextFields)
{
    LineEditModel m(soapLine(), {.type = DocType::sale}, gstBusiness());
    m.name = QStringLiteral("   ");
    m.description = QStringLiteral("  Lemon  ");
    m.hsn = QStringLiteral(" ");
    const DocLine& out = m.apply();
    EXPECT_EQ(out.name, QStringLiteral("Soap"));   // a blank name keeps the previous one
    EXPECT_EQ(out.description, QStringLiteral("Lemon"));
    EXPECT_FALSE(out.hsn.has_value());
    // With the free quantity also 0, the quantity of 0 from "abc" leaves nothing to save, so
    // quantitiesValid fails.
    m.qty = QStringLiteral("abc");
    EXPECT_EQ(m.apply().qty, 0);
    EXPECT_FALSE(quantitiesValid(m.line()));
}

TEST(LineEditModelTest, QuantitiesThatCanBeSaved)
{
    struct Case {
        double qty, free;
        bool valid;
    };
    for (const Case& c : {Case{1, 0, true}, Case{0, 1, true}, Case{0, 0, false}, Case{-5, 1, false}, Case{2, -1, false},
                          Case{0.001, 0, true}})
        EXPECT_EQ(quantitiesValid(DocLine{.name = QStringLiteral("x"), .qty = c.qty, .freeQty = c.free}), c.valid)
            << c.qty << " " << c.free;
}

// The warning compares quantity plus free quantity against the stock available. It only does so
// for the types that take stock out here: sale, challan, quotation and purchase return. Purchase
// order, purchase and sale return never warn.
TEST(LineEditModelTest, StockWarningFollowsTheSaveRule)
{
    struct Case {
        DocType type;
        double qty, free;
        bool warns;
    };
    // 4 + 0.001 = 4.001 exceeds the 4 available and warns, while 3.999 + 0.001 sums to 4, which is
    // not above 4, and does not.
    const std::vector<Case> cases = {
        {DocType::sale, 5, 0, true},           {DocType::sale, 4, 0, false},         {DocType::sale, 4, 0.001, true},
        {DocType::sale, 3.999, 0.001, false},     {DocType::challan, 3, 2, true},       {DocType::quotation, 5, 0, true},
        {DocType::purchaseReturn, 5, 0, true}, {DocType::purchaseOrder, 5, 0, false}, {DocType::purchase, 5, 0, false},
        {DocType::saleReturn, 5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.code().toStdString() + " " + std::to_string(c.qty + c.free));
        DocLine line = soapLine();
        line.qty = c.qty;
        line.freeQty = c.free;
        // The available figure and the item's unit PCS are what the message reads back.
        LineEditModel m(line, {.type = c.type, .item = product(), .available = 4}, gstBusiness());
        const auto warning = m.stockWarning();
        EXPECT_EQ(warning.has_value(), c.warns);
        if (warning) {
            EXPECT_EQ(*warning, QStringLiteral("Only 4 PCS in stock"));
        }
    }
    // Even at 50 pieces against 4 available, there is no warning for a service item, for an item
    // that does not track stock, or when the target gives no available figure.
    Item service = product();
    service.type = QStringLiteral("service");
    Item untracked = product();
    untracked.trackStock = false;
    DocLine many = soapLine();
    many.qty = 50;
    EXPECT_FALSE(LineEditModel(many, {.type = DocType::sale, .item = service, .available = 4}, gstBusiness()).stockWarning());
    EXPECT_FALSE(LineEditModel(many, {.type = DocType::sale, .item = untracked, .available = 4}, gstBusiness()).stockWarning());
    EXPECT_FALSE(LineEditModel(many, {.type = DocType::sale, .item = product()}, gstBusiness()).stockWarning());
}

// Price chips appear only on the selling side, here a sale and a quotation. Each chip pairs a
// label with a price that can be taken as the rate.
TEST(LineEditModelTest, PriceChipsOnTheSellSideOnly)
{
    Item item = product();
    item.salePrice = 0;
    item.wholesalePrice = 95;
    item.wholesaleMinQty = 10;
    item.mrp = 120;
    LineEditModel sale(soapLine(), {.type = DocType::sale, .item = item}, gstBusiness());
    sale.setLastPrice(38);
    // The chips keep a fixed order: sale price (listed even at 0), wholesale price labelled with
    // its minimum quantity, MRP, then the last price set on the model.
    QStringList chips;
    for (const auto& [label, price] : sale.priceChips())
        chips << label + QLatin1Char('=') + QString::number(price);
    EXPECT_EQ(chips, (QStringList{QStringLiteral("Sale=0"), QStringLiteral("Wholesale (10+)=95"), QStringLiteral("MRP=120"),
                                  QStringLiteral("Last price=38")}));
    // Taking a chip's price writes the rate field, so apply() returns 95 as the rate.
    sale.takePrice(95);
    EXPECT_EQ(sale.apply().rate, 95);

    // With wholesale turned off in the business settings and a last price of 0, only two chips
    // remain.
    Business noWholesale = gstBusiness();
    noWholesale.settings.insert(QStringLiteral("enable_wholesale"), false);
    LineEditModel off(soapLine(), {.type = DocType::quotation, .item = item}, noWholesale);
    off.setLastPrice(0);
    EXPECT_EQ(off.priceChips().size(), 2);
    // A purchase, a sale return, or a target with no item gives no chips at all.
    EXPECT_TRUE(LineEditModel(soapLine(), {.type = DocType::purchase, .item = item}, gstBusiness()).priceChips().isEmpty());
    EXPECT_TRUE(LineEditModel(soapLine(), {.type = DocType::saleReturn, .item = item}, gstBusiness()).priceChips().isEmpty());
    EXPECT_TRUE(LineEditModel(soapLine(), {.type = DocType::sale}, gstBusiness()).priceChips().isEmpty());
}

// Typed serials are split on commas, semicolons and newlines, trimmed, and de-duplicated. "A1, A2;
// A2\nA3" gives three serials, so the quantity becomes "3", and the serials are stored
// comma-joined.
TEST(LineEditModelTest, TypedSerialsSetTheQuantityAndAreStoredJoined)
{
    LineEditModel m(soapLine(), {.type = DocType::purchase}, gstBusiness());
    m.setSerialText(QStringLiteral("A1, A2; A2\nA3"));
    EXPECT_EQ(m.qty, QStringLiteral("3"));
    const DocLine& out = m.apply();
    EXPECT_EQ(out.qty, 3);
    EXPECT_EQ(out.serials, QStringLiteral("A1,A2,A3"));
    // Text with only separators yields no serials. The quantity stays at 3, and the line is stored
    // without a serials value.
    m.setSerialText(QStringLiteral(" ,; "));   // nothing typed leaves the quantity alone
    EXPECT_EQ(m.qty, QStringLiteral("3"));
    EXPECT_FALSE(m.apply().serials.has_value());
}

// The serial already on the line starts picked.
TEST(LineEditModelTest, PickedSerialsSetTheQuantityAndUnpickingAllLeavesIt)
{
    DocLine line = soapLine();
    line.serials = QStringLiteral("S9");
    LineEditModel m(line, {.type = DocType::sale}, gstBusiness());
    EXPECT_EQ(m.pickedSerials(), QStringList{QStringLiteral("S9")});
    // Offered serials list the picked ones first, then the rest in their given order, without
    // repeating S9.
    EXPECT_EQ(m.offeredSerials({QStringLiteral("S1"), QStringLiteral("S9"), QStringLiteral("S2")}),
              (QStringList{QStringLiteral("S9"), QStringLiteral("S1"), QStringLiteral("S2")}));
    // Picking two serials sets the quantity to 2. Unpicking all of them leaves the quantity as it
    // was but clears the stored serials.
    m.setPickedSerials({QStringLiteral("S9"), QStringLiteral("S1")});
    EXPECT_EQ(m.qty, QStringLiteral("2"));
    m.setPickedSerials({});
    EXPECT_EQ(m.qty, QStringLiteral("2"));
    EXPECT_FALSE(m.apply().serials.has_value());
}

// The typed batch number is compared with the line's after trimming, so " B1 " keeps batch id b1.
// A different number drops the id, and the line carries the typed number and expiry instead.
TEST(LineEditModelTest, ATypedBatchNumberThatChangedDropsTheBatchId)
{
    DocLine line = soapLine();
    line.batchId = QStringLiteral("b1");
    line.batchNo = QStringLiteral("B1");
    LineEditModel same(line, {.type = DocType::purchase}, gstBusiness());
    same.batchNo = QStringLiteral(" B1 ");
    EXPECT_EQ(same.apply().batchId, QStringLiteral("b1"));
    LineEditModel changed(line, {.type = DocType::purchase}, gstBusiness());
    changed.batchNo = QStringLiteral("B2");
    changed.expiry = QStringLiteral("2027-01-31");
    EXPECT_FALSE(changed.apply().batchId.has_value());
    EXPECT_EQ(changed.line().batchNo, QStringLiteral("B2"));
    EXPECT_EQ(changed.line().expiry, QStringLiteral("2027-01-31"));
}

// 2 × 40 = 80. A regular registration adds 18 %, giving 94.4, while composition and no
// registration add no tax and stay at 80.
TEST(LineEditModelTest, GstRegistrationDecidesTheTax)
{
    DocLine line = soapLine();   // 2 × 40 at 18 %
    EXPECT_DOUBLE_EQ(LineEditModel(line, {.type = DocType::sale}, gstBusiness()).amount(), 94.4);
    EXPECT_DOUBLE_EQ(LineEditModel(line, {.type = DocType::sale}, gstBusiness(QStringLiteral("composition"))).amount(), 80);
    EXPECT_DOUBLE_EQ(LineEditModel(line, {.type = DocType::sale}, gstBusiness(QStringLiteral("none"))).amount(), 80);
}

// The unit list holds 35 entries: 33 codes starting with PCS, then the line's own TRAY, then the
// item's alternate unit CASE.
TEST(LineEditModelTest, UnitsListTheCodesThenTheLinesAndTheItemsOwn)
{
    DocLine line = soapLine();
    line.unit = QStringLiteral("TRAY");
    Item item = product();
    item.altUnit = QStringLiteral("CASE");
    const QStringList units = LineEditModel(line, {.type = DocType::sale, .item = item}, gstBusiness()).units();
    EXPECT_EQ(units.size(), 35);
    EXPECT_EQ(units.first(), QStringLiteral("PCS"));
    EXPECT_EQ(units.mid(33), (QStringList{QStringLiteral("TRAY"), QStringLiteral("CASE")}));
}

// ---- the panel ----

class LineEditorTest : public testing::Test {
protected:
    // Opens the editor for the line and remembers its answer.
    LineEditor* open(const DocLine& line, const LineEditFor& target)
    {
        // Resets the recorded answer so that a second open in the same test is not judged by the
        // first editor's answer.
        answered = false;
        answer.reset();
        // Flushes pending deletions first, so findChild below cannot return an editor closed
        // earlier in the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The callback runs once the editor answers. An empty optional means the editor was closed
        // without a result.
        editLine(app.window.get(), *app.state, nullptr, line, target, [this](std::optional<LineEditResult> r) {
            answered = true;
            answer = std::move(r);
        });
        // Lets queued events run so the panel exists before it is looked up. The function returns
        // null if no editor opened.
        QCoreApplication::processEvents();
        return app.window->findChild<LineEditor*>(QStringLiteral("line_editor"));
    }
    template <class T = QWidget>
    T* find(const QString& name) const
    {
        return app.window->findChild<T*>(name);
    }
    // Clicks the named button, then runs queued events and deferred deletions, so a panel closed
    // by the click is really gone when the test checks for it.
    void click(const QString& name) const
    {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Selects the field's content so the typed text replaces it instead of being appended. Real
    // key clicks pass through the field's input rules, which is how a typed minus gets refused.
    void type(const QString& field, const QString& text) const
    {
        QLineEdit* edit = find<AppField>(field)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // DocsApp supplies the window, state and repository that the editor works against, plus the
    // seeded item, customer and business ids.
    DocsApp app;
    bool answered = false;
    std::optional<LineEditResult> answer;
};

// On a purchase, serials are typed into a text box, and the quantity follows their count.
TEST_F(LineEditorTest, SerialsTypedOnAPurchaseSetTheQuantity)
{
    const DocLine line{.itemId = app.serialItemId, .name = QStringLiteral("Phone X1"), .qty = 1, .unit = QStringLiteral("PCS"),
                       .rate = 12000, .taxRate = 18};
    ASSERT_NE(open(line, {.type = DocType::purchase, .item = app.itemOf(app.serialItemId)}), nullptr);
    auto* serials = find<AppField>(QStringLiteral("le_serials"));
    ASSERT_NE(serials, nullptr);
    // "A1, A2; A2\nA3" holds three distinct serials, so once events are processed the quantity
    // field reads "3".
    serials->textEdit()->setPlainText(QStringLiteral("A1, A2; A2\nA3"));
    QCoreApplication::processEvents();
    EXPECT_EQ(find<AppField>(QStringLiteral("le_qty"))->text(), QStringLiteral("3"));
    click(QStringLiteral("le_done"));
    ASSERT_TRUE(answered);
    ASSERT_TRUE(answer && answer->line);
    EXPECT_FALSE(answer->removed);
    EXPECT_EQ(answer->line->qty, 3);
    EXPECT_EQ(answer->line->serials, QStringLiteral("A1,A2,A3"));
    // After Done the editor has been deleted, not just hidden.
    EXPECT_EQ(find<LineEditor>(QStringLiteral("line_editor")), nullptr);
}

// Closing answers with an empty optional, which tells the caller to keep the line. The line passed
// in is a const local and stays as it was.
TEST_F(LineEditorTest, ClosingWithoutDoneLeavesTheLineAsItWas)
{
    const DocLine line = soapLine();
    open(line, {.type = DocType::sale, .item = product()});
    type(QStringLiteral("le_name"), QStringLiteral("Changed"));
    type(QStringLiteral("le_qty"), QStringLiteral("9"));
    click(QStringLiteral("le_close"));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(line.name, QStringLiteral("Soap"));
    EXPECT_EQ(line.qty, 2);

    open(line, {.type = DocType::sale, .item = product()});
    type(QStringLiteral("le_qty"), QStringLiteral("9"));
    // Dismissing the top overlay is another way to close, and it also answers with nothing.
    app.topOverlay()->dismiss();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(answer.has_value());
}

// Remove answers with removed set and no line.
TEST_F(LineEditorTest, RemoveAnswersTheRemovalWithoutALine)
{
    open(DocLine{.name = QStringLiteral("Typed line"), .qty = 1, .rate = 10}, {.type = DocType::sale});
    click(QStringLiteral("le_remove"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->removed);
    EXPECT_FALSE(answer->line.has_value());
}

// The fields refuse a minus sign, so "-10" arrives as "10" and "-3" as "3".
TEST_F(LineEditorTest, DiscountToggleKeepsTheNumberAndFieldsRefuseAMinus)
{
    open(soapLine(), {.type = DocType::sale, .item = product()});
    type(QStringLiteral("le_discount"), QStringLiteral("-10"));
    EXPECT_EQ(find<AppField>(QStringLiteral("le_discount"))->text(), QStringLiteral("10"));
    type(QStringLiteral("le_qty"), QStringLiteral("-3"));
    EXPECT_EQ(find<AppField>(QStringLiteral("le_qty"))->text(), QStringLiteral("3"));
    // 3 × 40 = 120, less 10 % is 108, plus 18 % is 127.44.
    EXPECT_EQ(find<QLabel>(QStringLiteral("le_amount"))->text(), QStringLiteral("₹127.44"));   // 3 × 40 − 10 %, + 18 %
    // Switching to amount mode rereads the same 10 as ₹10: 120 − 10 = 110, plus 18 % is 129.80.
    find<SegmentedButton>(QStringLiteral("le_discount_mode"))->segment(QStringLiteral("amt"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(find<QLabel>(QStringLiteral("le_amount"))->text(), QStringLiteral("₹129.80"));   // 120 − ₹10, + 18 %
    // The line is committed in amount mode, so discountAmt is 10 and discountPct is 0.
    click(QStringLiteral("le_done"));
    ASSERT_TRUE(answer && answer->line);
    EXPECT_EQ(answer->line->discountAmt, 10);
    EXPECT_EQ(answer->line->discountPct, 0);
}

// A rate typed with tax included is what the line comes to: the panel's amount is the price to the
// paisa, on a sale and a purchase, within the state and across it.
TEST_F(LineEditorTest, ATaxInclusiveRateIsWhatTheAmountReads)
{
    // The rate of 500 already includes the 18 % tax, so the panel must show exactly ₹500.00, under
    // both CGST/SGST and IGST, on a sale and on a purchase.
    const DocLine line{.name = QStringLiteral("Kettle"), .qty = 1, .unit = QStringLiteral("PCS"), .rate = 500,
                       .priceInclTax = true, .taxRate = 18};
    for (const DocType kind : {DocType::sale, DocType::purchase}) {
        for (const bool isIgst : {false, true}) {
            SCOPED_TRACE(kind.code().toStdString() + (isIgst ? " IGST" : ""));
            ASSERT_NE(open(line, {.type = kind, .isIgst = isIgst}), nullptr);
            EXPECT_EQ(find<QLabel>(QStringLiteral("le_amount"))->text(), QStringLiteral("₹500.00"));
            // 2 × 100 = 200, and 12.5 % off leaves 175, which must not drift by a paisa when tax
            // is taken out and put back.
            type(QStringLiteral("le_rate"), QStringLiteral("100"));
            type(QStringLiteral("le_qty"), QStringLiteral("2"));
            type(QStringLiteral("le_discount"), QStringLiteral("12.5"));
            // 200 less 12.5 %: 175.00, not a paisa more.
            EXPECT_EQ(find<QLabel>(QStringLiteral("le_amount"))->text(), QStringLiteral("₹175.00"));
            // Each loop pass closes its editor so the next open finds a fresh one.
            click(QStringLiteral("le_close"));
        }
    }
}

// The banner is hidden at the opening quantity of 2, shown at 5 (above the 4 available), and
// hidden again at 4, which equals the stock.
TEST_F(LineEditorTest, StockWarningShowsUnderTheQuantity)
{
    open(soapLine(), {.type = DocType::sale, .item = product(), .available = 4});
    auto* warning = find<WarnBanner>(QStringLiteral("le_stock_warning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isHidden());
    type(QStringLiteral("le_qty"), QStringLiteral("5"));
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(warning->text(), QStringLiteral("Only 4 PCS in stock"));
    type(QStringLiteral("le_qty"), QStringLiteral("4"));
    EXPECT_TRUE(warning->isHidden());
}

// A rate missing from the 13 listed choices leaves the combo with nothing selected (index -1).
// Done still keeps the line's 13 %.
TEST_F(LineEditorTest, AnUnlistedGstRateShowsNothingAndIsKept)
{
    DocLine line = soapLine();
    line.taxRate = 13;
    open(line, {.type = DocType::sale, .item = product()});
    auto* gst = find<ChoiceField>(QStringLiteral("le_gst"));
    ASSERT_NE(gst, nullptr);
    EXPECT_EQ(gst->combo()->currentIndex(), -1);
    EXPECT_EQ(gst->combo()->count(), 13);
    click(QStringLiteral("le_done"));
    ASSERT_TRUE(answer && answer->line);
    EXPECT_EQ(answer->line->taxRate, 13);
}

// A regular registration shows the GST, cess, tax-inclusive and HSN fields. Composition shows only
// HSN, and no registration shows none of them.
TEST_F(LineEditorTest, FieldsFollowTheGstRegistrationAndTheGodowns)
{
    struct Case {
        const char* gstType;
        bool gst, hsn;
    };
    for (const Case& c : {Case{"regular", true, true}, Case{"composition", false, true}, Case{"none", false, false}}) {
        SCOPED_TRACE(c.gstType);
        // The business is saved through the repository before each open, so that the editor reads
        // the changed registration.
        Business b = *app.repo.business(app.bizId);
        b.gstType = QString::fromLatin1(c.gstType);
        app.repo.saveBusiness(b);
        open(soapLine(), {.type = DocType::sale, .item = product()});
        EXPECT_EQ(find(QStringLiteral("le_gst")) != nullptr, c.gst);
        EXPECT_EQ(find(QStringLiteral("le_cess")) != nullptr, c.gst);
        EXPECT_EQ(find(QStringLiteral("le_inclusive")) != nullptr, c.gst);
        EXPECT_EQ(find(QStringLiteral("le_hsn")) != nullptr, c.hsn);
        EXPECT_EQ(find(QStringLiteral("le_godown")), nullptr);   // godowns off
        click(QStringLiteral("le_close"));
    }
    // Turning godowns on with only one godown still hides the choice.
    app.setSettings({{"enable_godowns", true}});
    open(soapLine(), {.type = DocType::sale, .item = product()});
    EXPECT_EQ(find(QStringLiteral("le_godown")), nullptr);       // only the one godown
    click(QStringLiteral("le_close"));
    // A second godown makes the field appear, with "Same as bill" as its first entry.
    const QString second = app.repo.saveGodown(Godown{.businessId = app.bizId, .name = QStringLiteral("Back room")});
    open(soapLine(), {.type = DocType::sale, .item = product()});
    auto* godown = find<ChoiceField>(QStringLiteral("le_godown"));
    ASSERT_NE(godown, nullptr);
    EXPECT_EQ(godown->combo()->itemText(0), QStringLiteral("Same as bill"));
    // The value is set and the chosen signal is emitted by hand, driving the field without a
    // click. Done then stores that godown on the line.
    godown->setValue(second);
    Q_EMIT godown->chosen(second);
    click(QStringLiteral("le_done"));
    ASSERT_TRUE(answer && answer->line);
    EXPECT_EQ(answer->line->godownId, second);
}

// Batches and serials are typed on the types where stock comes in (sale return, purchase and
// purchase order) and picked from stock on all other document types.
TEST_F(LineEditorTest, BatchesAndSerialsAreTypedWhereStockComesInAndPickedElsewhere)
{
    const Item batchItem = app.itemOf(app.batchItemId);
    const Item serialItem = app.itemOf(app.serialItemId);
    for (DocType type : DocType::values()) {
        SCOPED_TRACE(type.code().toStdString());
        const bool typed = type == DocType::saleReturn || type == DocType::purchase || type == DocType::purchaseOrder;
        open(DocLine{.itemId = batchItem.id, .name = batchItem.name, .qty = 1}, {.type = type, .item = batchItem});
        EXPECT_EQ(find(QStringLiteral("le_batch_no")) != nullptr, typed);
        EXPECT_EQ(find(QStringLiteral("le_batches")) != nullptr, !typed);
        click(QStringLiteral("le_close"));
        open(DocLine{.itemId = serialItem.id, .name = serialItem.name, .qty = 1}, {.type = type, .item = serialItem});
        EXPECT_EQ(find(QStringLiteral("le_serials")) != nullptr, typed);
        EXPECT_EQ(find(QStringLiteral("le_serial_picker")) != nullptr, !typed);
        click(QStringLiteral("le_close"));
    }
}

TEST_F(LineEditorTest, AnExhaustedBatchOfASavedSaleComesFirstAndCannotBePicked)
{
    // B0 holds a quantity of 1, which the saved sale below uses up. OLD expired in 2020. NEW is in
    // stock with a sale price of 99 and an MRP of 120, as checked after picking it.
    const QString gone = app.addBatch(app.batchItemId, QStringLiteral("B0"), QStringLiteral("2030-01-31"), 1);
    app.addBatch(app.batchItemId, QStringLiteral("OLD"), QStringLiteral("2020-06-30"), 5, 0, 110);
    app.addBatch(app.batchItemId, QStringLiteral("NEW"), QStringLiteral("2031-03-31"), 12, 99, 120);
    const QString saleId = app.saveDoc(DocType::sale, app.customerId,
                                       {DocLine{.itemId = app.batchItemId, .name = QStringLiteral("Cough Syrup"), .qty = 1,
                                                .rate = 95, .taxRate = 12, .batchId = gone, .batchNo = QStringLiteral("B0"),
                                                .expiry = QStringLiteral("2030-01-31")}});
    const DocLine saved = app.repo.doc(saleId)->lines.first();
    ASSERT_EQ(saved.batchId, gone);

    LineEditModel model(saved, {.type = DocType::sale, .item = app.itemOf(app.batchItemId)}, *app.repo.business(app.bizId));
    // The line's own batch is listed first even though it is exhausted. It is marked selected but
    // cannot be picked, and its subtitle carries only the expiry.
    const QList<BatchEntry> entries = model.batchEntries(app.repo.batches(app.batchItemId, true));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].batchNo, QStringLiteral("B0"));
    EXPECT_FALSE(entries[0].selectable);
    EXPECT_TRUE(entries[0].selected);
    EXPECT_EQ(entries[0].subtitle, QStringLiteral("Expiry 2030-01-31"));
    // OLD is flagged as expired, and its subtitle joins stock, expiry and MRP.
    EXPECT_EQ(entries[1].batchNo, QStringLiteral("OLD"));
    EXPECT_TRUE(entries[1].expired);
    EXPECT_EQ(entries[1].subtitle, QStringLiteral("Stock: 5 · Expiry 2020-06-30 · MRP ₹110.00"));
    EXPECT_FALSE(entries[2].expired);
    EXPECT_FALSE(entries[2].selected);

    open(saved, {.type = DocType::sale, .item = app.itemOf(app.batchItemId)});
    auto* first = find<QPushButton>(QStringLiteral("le_batch_0"));
    ASSERT_NE(first, nullptr);
    // The panel mirrors the entries: button 0 is B0, disabled, carrying its number as a property,
    // and exactly one Expired chip appears.
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(first->property("batchNo").toString(), QStringLiteral("B0"));
    const QList<StatusChip*> chips = find<QWidget>(QStringLiteral("le_batches"))->findChildren<StatusChip*>(QStringLiteral("le_expired_chip"));
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips.first()->text(), QStringLiteral("Expired"));
    // Picking the batch in stock takes its MRP and sale price.
    click(QStringLiteral("le_batch_2"));
    EXPECT_EQ(find<AppField>(QStringLiteral("le_mrp"))->text(), QStringLiteral("120"));
    EXPECT_EQ(find<AppField>(QStringLiteral("le_rate"))->text(), QStringLiteral("99"));
    click(QStringLiteral("le_done"));
    ASSERT_TRUE(answer && answer->line);
    EXPECT_EQ(answer->line->batchNo, QStringLiteral("NEW"));
    EXPECT_EQ(answer->line->expiry, QStringLiteral("2031-03-31"));
    EXPECT_EQ(answer->line->rate, 99);
}

// An item tracked by batch with no batches in stock shows a placeholder instead of the list.
TEST_F(LineEditorTest, NoBatchesInStock)
{
    open(DocLine{.itemId = app.batchItemId, .name = QStringLiteral("Cough Syrup"), .qty = 1},
         {.type = DocType::sale, .item = app.itemOf(app.batchItemId)});
    EXPECT_NE(find(QStringLiteral("le_no_batches")), nullptr);
}

// The serial already sold on the saved sale shows as picked.
TEST_F(LineEditorTest, SerialsSoldByASavedSaleShowAsPickedAndPickingSetsTheQuantity)
{
    app.addSerials(app.serialItemId, {QStringLiteral("IMEI1"), QStringLiteral("IMEI2"), QStringLiteral("IMEI3")});
    const QString saleId = app.saveDoc(DocType::sale, app.customerId,
                                       {DocLine{.itemId = app.serialItemId, .name = QStringLiteral("Phone X1"), .qty = 1,
                                                .rate = 15000, .taxRate = 18, .serials = QStringLiteral("IMEI2")}});
    const DocLine saved = app.repo.doc(saleId)->lines.first();
    open(saved, {.type = DocType::sale, .item = app.itemOf(app.serialItemId)});
    auto* sold = find<QPushButton>(QStringLiteral("le_serial_chip_IMEI2"));
    ASSERT_NE(sold, nullptr);
    EXPECT_TRUE(sold->property("selected").toBool());
    // Picking IMEI1 as well makes the quantity 2. Unpicking both leaves the quantity at 1, its
    // last value.
    click(QStringLiteral("le_serial_chip_IMEI1"));
    EXPECT_EQ(find<AppField>(QStringLiteral("le_qty"))->text(), QStringLiteral("2"));
    click(QStringLiteral("le_serial_chip_IMEI1"));
    click(QStringLiteral("le_serial_chip_IMEI2"));
    EXPECT_EQ(find<AppField>(QStringLiteral("le_qty"))->text(), QStringLiteral("1"));
    // A typed serial is taken whether or not it is in stock.
    auto* entry = find<AppField>(QStringLiteral("le_serial_entry"));
    // The typed serial is trimmed and taken even though it is not in stock. It becomes the line's
    // only serial, with a quantity of 1.
    entry->lineEdit()->setText(QStringLiteral(" OTHER9 "));
    Q_EMIT entry->submitted(entry->lineEdit()->text());
    QCoreApplication::processEvents();
    click(QStringLiteral("le_done"));
    ASSERT_TRUE(answer && answer->line);
    EXPECT_EQ(answer->line->serials, QStringLiteral("OTHER9"));
    EXPECT_EQ(answer->line->qty, 1);
}

TEST_F(LineEditorTest, PriceChipsWriteTheRate)
{
    // A saved sale at 37 to the same customer supplies the last price for this item and party.
    app.saveDoc(DocType::sale, app.customerId, {DocLine{.itemId = app.soapId, .name = QStringLiteral("Soap"), .qty = 1, .rate = 37, .taxRate = 18}});
    open(DocLine{.itemId = app.soapId, .name = QStringLiteral("Soap"), .qty = 1, .rate = 40, .taxRate = 18},
         {.type = DocType::sale, .item = app.itemOf(app.soapId), .partyId = app.customerId});
    // Chip 1 is the last price, read as "Last price ₹37.00". Clicking it writes 37 into the rate
    // field.
    auto* last = find<QPushButton>(QStringLiteral("le_price_chip_1"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(), QStringLiteral("Last price ₹37.00"));
    last->click();
    EXPECT_EQ(find<AppField>(QStringLiteral("le_rate"))->text(), QStringLiteral("37"));
}

// Enter commits the line as "Done" does, once: on "Done" reached by Tab, and in the quantity or another
// one-line field just typed in. Enter in the serial entry takes the serial and leaves the editor open.
TEST_F(LineEditorTest, EnterOnDoneOrInAFieldCommitsTheLineOnce)
{
    // Sends the key to whichever widget has focus, since Tab moves focus between presses.
    const auto press = [](Qt::Key key) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        QTest::keyClick(at, key);
        QCoreApplication::processEvents();
    };
    struct Case {
        const char* name;
        const char* at; // where Enter is pressed, reached by Tab from the quantity
    };
    const Case cases[] = {
        {"Done", "le_done"},
        {"the quantity", "le_qty"},
        {"the rate", "le_rate"},
        {"the discount", "le_discount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Collects every answer, so a line committed twice would show up as two entries.
        QList<std::optional<LineEditResult>> answers;
        editLine(app.window.get(), *app.state, nullptr, soapLine(), {.type = DocType::sale, .item = product()},
                 [&answers](std::optional<LineEditResult> r) { answers << r; });
        QCoreApplication::processEvents();
        QLineEdit* qty = find<AppField>(QStringLiteral("le_qty"))->lineEdit();
        qty->setFocus(Qt::TabFocusReason);
        qty->selectAll();
        QTest::keyClicks(qty, QStringLiteral("5"));
        auto* target = find<QWidget>(QLatin1String(c.at));
        ASSERT_NE(target, nullptr);
        // Tabs at most 40 times until focus is on the target or inside it, since a field's focus
        // sits in its inner line edit.
        for (int i = 0; i < 40 && !(QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget())); ++i)
            press(Qt::Key_Tab);
        ASSERT_TRUE(QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_Return);
        ASSERT_EQ(answers.size(), 1);
        ASSERT_TRUE(answers.first() && answers.first()->line);
        EXPECT_FALSE(answers.first()->removed);
        EXPECT_EQ(answers.first()->line->qty, 5);
        // One Enter gives one answer with the typed quantity of 5, and the overlay closes.
        EXPECT_EQ(app.topOverlay(), nullptr);
    }

    app.addSerials(app.serialItemId, {QStringLiteral("IMEI1"), QStringLiteral("IMEI2")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<std::optional<LineEditResult>> answers;
    editLine(app.window.get(), *app.state, nullptr,
             DocLine{.itemId = app.serialItemId, .name = QStringLiteral("Phone X1"), .qty = 1, .rate = 15000, .taxRate = 18},
             {.type = DocType::sale, .item = app.itemOf(app.serialItemId)},
             [&answers](std::optional<LineEditResult> r) { answers << r; });
    QCoreApplication::processEvents();
    // The keyboard stays in the entry for the next serial.
    find<AppField>(QStringLiteral("le_serial_entry"))->lineEdit()->setFocus(Qt::TabFocusReason);
    // Enter in the serial entry picks the serial and keeps the editor open with focus in the
    // entry. IMEI2 is in stock and OTHER9 is not, and after both the quantity is 2.
    for (const QString& serial : {QStringLiteral("IMEI2"), QStringLiteral("OTHER9")}) {
        QTest::keyClicks(QApplication::focusWidget(), serial);
        press(Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(answers.isEmpty());
        ASSERT_EQ(QApplication::focusWidget(), find<AppField>(QStringLiteral("le_serial_entry"))->lineEdit());
    }
    // Enter on a chip unpicks or picks it and leaves the keyboard on it, or in the entry when the chip
    // goes with its serial.
    const auto chipEnter = [&](const QString& serial, const char* qty, const QString& focused) {
        SCOPED_TRACE(serial.toStdString());
        find<QWidget>(QStringLiteral("le_serial_chip_") + serial)->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(find<AppField>(QStringLiteral("le_qty"))->text(), QLatin1String(qty));
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        // The focus may be on the named widget or on an inner child of it, as with the entry's
        // line edit.
        EXPECT_TRUE(now->objectName() == focused || now->parentWidget()->objectName() == focused);
    };
    // Enter on IMEI2 unpicks it (quantity 1), and Enter again picks it (quantity 2), with focus
    // staying on the chip. Unpicking OTHER9, which is not in stock, removes its chip, so focus
    // falls back to the entry.
    chipEnter(QStringLiteral("IMEI2"), "1", QStringLiteral("le_serial_chip_IMEI2"));
    chipEnter(QStringLiteral("IMEI2"), "2", QStringLiteral("le_serial_chip_IMEI2"));
    chipEnter(QStringLiteral("OTHER9"), "1", QStringLiteral("le_serial_entry"));
    find<QWidget>(QStringLiteral("le_done"))->setFocus(Qt::TabFocusReason);
    // Done commits the line once, with only IMEI2 left picked.
    press(Qt::Key_Return);
    ASSERT_EQ(answers.size(), 1);
    ASSERT_TRUE(answers.first() && answers.first()->line);
    EXPECT_EQ(answers.first()->line->serials, QStringLiteral("IMEI2"));
}

} // namespace
