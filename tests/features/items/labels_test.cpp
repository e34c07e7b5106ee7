/*
 * Tests the label sheet's rules without a window, then the labels screen inside the whole
 * application. The rule tests cover splitting an ids link, reading typed copies and proposing
 * copies from stock. They also cover LabelSheet rows, batches, layout, totals and preview key,
 * plus batch order read from a real repository. The LabelsScreenTest fixture opens the route,
 * waits for the background preview drawing, and drives the screen as a user would. It checks
 * results through the fake print service, file panels and barcode scanner, and through messages
 * the app shows. Every interaction is followed by a settle so that queued signals and redraws land
 * before the checks.
 */
#include "features/appfixture.h"

#include "features/items/labels_screen.h"
#include "features/items/labels_sheet.h"
#include "services/code_reader.h"
#include "services/pdf_test_tools.h"
#include "support/fixtures.h"
#include "ui/controls/appfield.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/pdfpages.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using items::LabelSheet;
using items::LabelsScreen;

// --- the sheet's rules, without a window ---------------------------------------------------------------

TEST(LabelRules, IdsOfTheLinkAndCopiesOfAField)
{
    // Pieces are split on commas and empty or blank pieces are dropped, so "a,,b, " gives a and b.
    // An empty string gives no ids.
    EXPECT_EQ(items::labelIdsOf(QStringLiteral("a,,b, ")), (QStringList{"a", "b"}));
    EXPECT_EQ(items::labelIdsOf(QString()), QStringList());
    // Kept as they stand: only blank pieces go.
    EXPECT_EQ(items::labelIdsOf(QStringLiteral(" a,b")), (QStringList{" a", "b"}));

    // Copies text is trimmed and read as a whole number. Non-numbers, negatives, zero, blanks and
    // decimals give 0. Values over 999 are held at 999 ("1500" gives 999), but a number too large
    // to read at all gives 0.
    const std::pair<const char*, int> copies[] = {
        {"abc", 0}, {"-5", 0}, {"", 0}, {"  ", 0}, {"0", 0}, {" 12 ", 12}, {"999", 999}, {"1500", 999},
        {"99999999999999999999", 0}, {"2.5", 0},
    };
    for (const auto& [text, count] : copies)
        EXPECT_EQ(items::copiesOf(QString::fromLatin1(text)), count) << text;
}

// Proposed copies are the stock rounded down and kept within 1 to 999: 12.7 gives 12, 7.6 gives 7,
// and 5000 gives 999. Half a unit and negative stock still get 1, and so do services and items
// whose stock is not tracked.
TEST(LabelRules, CopiesProposedFromStock)
{
    // The defaults on type and tracked are never relied on, since every case spells both out.
    struct Case {
        const char* name;
        double stock;
        QString type = QStringLiteral("product");
        bool tracked = true;
        int copies;
    };
    const Case cases[] = {
        {"12.7 in stock", 12.7, QStringLiteral("product"), true, 12},
        {"7.6 in stock", 7.6, QStringLiteral("product"), true, 7},
        {"5000 in stock", 5000, QStringLiteral("product"), true, 999},
        {"exactly 1", 1, QStringLiteral("product"), true, 1},
        {"half a unit", 0.5, QStringLiteral("product"), true, 1},
        {"negative stock", -4, QStringLiteral("product"), true, 1},
        {"a service", 40, QStringLiteral("service"), true, 1},
        {"stock not tracked", 40, QStringLiteral("product"), false, 1},
    };
    for (const Case& c : cases) {
        const Item item{.name = QString::fromLatin1(c.name), .type = c.type, .trackStock = c.tracked, .stock = c.stock};
        EXPECT_EQ(items::proposedCopies(item), c.copies) << c.name;
    }
}

// Every helper batch has quantity 5; only the number and expiry vary between calls.
Batch batch(const QString& id, const QString& no, std::optional<QString> expiry)
{
    return Batch{.id = id, .batchNo = no, .expiryDate = std::move(expiry), .qty = 5};
}

TEST(LabelRules, TheSheetHandsOnlyRowsWithCopiesAndTheirBatch)
{
    LabelSheet sheet;
    const Item soap{.id = QStringLiteral("soap"), .name = QStringLiteral("Soap"), .stock = 12.7};
    const Item syrup{.id = QStringLiteral("syrup"), .name = QStringLiteral("Syrup"), .trackBatch = true, .stock = 3};
    const Item fix{.id = QStringLiteral("fix"), .name = QStringLiteral("Repair"), .type = QStringLiteral("service")};
    // add takes the item with its batches and answers true for a new item; a second add of the
    // same id answers false and leaves the rows as they were.
    EXPECT_TRUE(sheet.add(soap, {}));
    EXPECT_TRUE(sheet.add(syrup, {batch("b1", QStringLiteral("JAN"), QStringLiteral("2026-01-31")),
                                  batch("b2", QStringLiteral("LOOSE"), std::nullopt)}));
    EXPECT_TRUE(sheet.add(fix, {}));
    EXPECT_FALSE(sheet.add(soap, {})) << "an item already on the sheet is not added twice";
    ASSERT_EQ(sheet.rows().size(), 3);
    // 12 from soap's 12.7, 3 from syrup's stock, and 1 for the service give 16.
    EXPECT_EQ(sheet.total(), 12 + 3 + 1);

    // Unreadable text makes the service row's copies 0, so labels() leaves that row out and only
    // two labels remain.
    sheet.setCopiesText(2, QStringLiteral("abc"));
    QList<label_pdf::LabelItem> labels = sheet.labels();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0].item.id, QStringLiteral("soap"));
    EXPECT_EQ(labels[0].copies, 12);
    EXPECT_EQ(labels[0].batchNo, std::nullopt);
    // The syrup's dated batch wins over the undated one because it expires first, and its number
    // and expiry both go onto the label.
    EXPECT_EQ(labels[1].batchNo, QStringLiteral("JAN")) << "the batch expiring first is chosen";
    EXPECT_EQ(labels[1].expiry, QStringLiteral("2026-01-31"));

    // Choosing no batch clears both the number and the expiry. Choosing by batch id picks that
    // batch, and an undated batch leaves the expiry empty.
    sheet.chooseBatch(1, std::nullopt);
    labels = sheet.labels();
    EXPECT_EQ(labels[1].batchNo, std::nullopt);
    EXPECT_EQ(labels[1].expiry, std::nullopt);
    sheet.chooseBatch(1, QStringLiteral("b2"));
    EXPECT_EQ(sheet.labels()[1].batchNo, QStringLiteral("LOOSE"));
    EXPECT_EQ(sheet.labels()[1].expiry, std::nullopt);

    sheet.setCopiesText(0, QStringLiteral("12"));
    sheet.setCopiesText(1, QStringLiteral("0"));
    sheet.setCopiesText(2, QStringLiteral("5"));
    // Every row becomes 1, including the one typed to 0, so the total drops to 3.
    sheet.setAllToOne();
    EXPECT_EQ(sheet.total(), 3);

    // Neither an empty nor an unknown key sticks; afterwards the layout reads a4_40.
    sheet.setLayout(QString());
    sheet.setLayout(QStringLiteral("a4_99"));
    EXPECT_EQ(sheet.layout(), QStringLiteral("a4_40"));
    sheet.setLayout(QStringLiteral("roll_38x25"));
    EXPECT_EQ(sheet.layout(), QStringLiteral("roll_38x25"));
    EXPECT_TRUE(sheet.isRoll());

    sheet.remove(1);
    // With syrup removed, the key joins the layout, five option flags, and one id:copies:batch
    // piece per row; "null" marks a row with no batch.
    EXPECT_EQ(sheet.previewKey(), QStringLiteral("roll_38x25|true|true|true|true|true|soap:1:null|fix:1:null"));
    sheet.options.showMrp = false;
    // Turning MRP off flips the fifth flag, so any option change gives a different key.
    EXPECT_EQ(sheet.previewKey(), QStringLiteral("roll_38x25|true|true|true|false|true|soap:1:null|fix:1:null"));
}

// Runs on a real repository. Each stocked call creates a batch and books an adjusting move of the
// given quantity in one transaction.
TEST(LabelRules, BatchesInStockEarliestExpiryFirst)
{
    fixtures::Shop shop;
    Item syrup{.businessId = shop.bizId, .name = QStringLiteral("Cough syrup"), .taxRate = 12, .trackBatch = true};
    syrup.id = shop.repo.saveItem(syrup);
    const auto stocked = [&](const QString& no, std::optional<QString> expiry, double qty) {
        shop.db->tx([&] {
            const QString id = shop.repo.ensureBatch(shop.bizId, syrup.id, no, expiry, 0, 90);
            shop.repo.addMove(shop.bizId, syrup.id, QDate(2025, 4, 1), QStringLiteral("adjust"), QString(), qty, {.batchId = id});
        });
    };
    stocked(QStringLiteral("MAR"), QStringLiteral("2026-03-31"), 4);
    stocked(QStringLiteral("UNDATED"), std::nullopt, 2);
    stocked(QStringLiteral("JAN"), QStringLiteral("2026-01-15"), 3);
    // A batch with no stock left, even one that expires first, is expected to stay out of the
    // list.
    stocked(QStringLiteral("EMPTY"), QStringLiteral("2025-12-01"), 0);

    LabelSheet sheet;
    // The unknown id is skipped, leaving the syrup and the fixture's soap, which has no batches.
    sheet.open(shop.repo, {syrup.id, QStringLiteral("no-such-item"), shop.soapId});
    ASSERT_EQ(sheet.rows().size(), 2);
    QStringList numbers;
    for (const Batch& b : sheet.rows()[0].batches)
        numbers << b.batchNo;
    // Dated batches come by expiry and the undated one comes last.
    EXPECT_EQ(numbers, (QStringList{"JAN", "MAR", "UNDATED"}));
    EXPECT_EQ(sheet.rows()[0].chosen->batchNo, QStringLiteral("JAN"));
    // 4 + 2 + 3 + 0 in stock across the syrup's batches gives 9 copies.
    EXPECT_EQ(sheet.rows()[0].copies(), 9);
    EXPECT_TRUE(sheet.rows()[1].batches.isEmpty());

    const QDate today(2025, 6, 1);
    // The expiry prints as day/month/year after the batch number and the given word, and an
    // undated batch shows only its number.
    EXPECT_EQ(items::batchChoiceText(sheet.rows()[0].batches[0], QStringLiteral("exp"), today), QStringLiteral("JAN · exp 15/01/2026"));
    EXPECT_EQ(items::batchChoiceText(sheet.rows()[0].batches[2], QStringLiteral("exp"), today), QStringLiteral("UNDATED"));
    // An expiry that is not a date is expected to show the given today, here 01/06/2025.
    EXPECT_EQ(items::batchChoiceText(batch("x", QStringLiteral("ODD"), QStringLiteral("soon")), QStringLiteral("exp"), today),
              QStringLiteral("ODD · exp 01/06/2025"));
}

// --- the screen in the whole application -----------------------------------------------------------

class LabelsScreenTest : public ::testing::Test {
protected:
    // Each test gets its own application and business, so items added in one test never appear in
    // another.
    void SetUp() override { biz = app.addBusiness(QStringLiteral("Sharma General Store")); }

    // The MRP is always 20 above the price, and a barcode is set only when one is given; the
    // opening stock sets the proposed copies.
    QString add(const QString& name, double stock, const QString& barcode = QString(), double price = 100)
    {
        Item it{.businessId = biz, .name = name, .salePrice = price, .mrp = price + 20};
        if (!barcode.isEmpty())
            it.barcode = barcode;
        return app.repo->saveItem(it, {.openingStock = stock});
    }

    // Returns null when the route did not produce a labels screen, and waits for the first preview
    // only when it did.
    LabelsScreen* open(const QString& location, int width = 1200)
    {
        app.open(width, location);
        auto* screen = dynamic_cast<LabelsScreen*>(app.page());
        if (screen)
            waitForPreview(screen);
        return screen;
    }

    // Lets the worker finish the drawing it is on, and any drawing that follows it.
    static void waitForPreview(LabelsScreen* screen)
    {
        for (int i = 0; i < 300 && screen->preview()->busy(); ++i)
            QTest::qWait(20);
        AppFixture::settle();
        ASSERT_FALSE(screen->preview()->busy());
    }

    // One copies field per row, found by object name under the screen.
    static QList<AppField*> copyFields(LabelsScreen* screen)
    {
        return screen->findChildren<AppField*>(QStringLiteral("labels_row_copies"));
    }

    // The text is selected first so typing replaces it. An empty text is typed as a Backspace,
    // since key clicks of an empty string would send nothing.
    static void type(AppField* field, const QString& text)
    {
        field->lineEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(field->lineEdit(), text);
        AppFixture::settle();
    }

    // Chooses the layout as the user does: picking an entry of the list.
    void chooseLayout(int index) const
    {
        QComboBox* combo = app.find<ChoiceField>(QStringLiteral("labels_layout"))->combo();
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
        AppFixture::settle();
    }

    QPushButton* button(const QString& name) const { return app.find<QPushButton>(name); }

    // Both casts hold because the fixture installs the fake services.
    platform::fakes::FakePrintService& printer() const
    {
        return static_cast<platform::fakes::FakePrintService&>(*app.services.printer);
    }
    platform::fakes::FakeFilePanels& panels() const
    {
        return static_cast<platform::fakes::FakeFilePanels&>(*app.services.files);
    }

    AppFixture app;
    QString biz;
};

TEST_F(LabelsScreenTest, OpensWithTheLinkedItemsAndCountsTheirCopies)
{
    const QString rice = add(QStringLiteral("Basmati rice 1kg"), 12.7, QStringLiteral("8901234567890"));
    const QString soap = add(QStringLiteral("Neem soap"), 5000);
    // The link repeats the rice id and carries empty pieces, yet the sheet ends with two rows.
    LabelsScreen* screen = open(QStringLiteral("/items/labels?ids=%1,,%2,%20,%1").arg(rice, soap));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->sheet().rows().size(), 2);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("labels_row_detail"))->text(),
              QStringLiteral("₹100.00 · 8901234567890 · Stock 12.7"));
    // 12 for rice's 12.7 plus 999 for soap's 5000 gives 1011.
    EXPECT_EQ(button(QStringLiteral("labels_print"))->text(), QStringLiteral("Print 1011 labels"));
    EXPECT_EQ(screen->findChild<QStackedWidget*>()->currentWidget(), screen->preview());
    EXPECT_FALSE(screen->preview()->pages().isEmpty());

    // What is typed counts as the field's whole number, at most 999, and the preview follows.
    const QList<AppField*> fields = copyFields(screen);
    ASSERT_EQ(fields.size(), 2);
    // The field keeps the typed text while the count is held to 999. "1500" gives 999 + 999 =
    // 1998, an empty field gives 0 + 999 = 999, and "3" gives 3 + 999 = 1002.
    const std::pair<const char*, const char*> typed[] = {{"1500", "Print 1998 labels"}, {"", "Print 999 labels"}, {"3", "Print 1002 labels"}};
    for (const auto& [text, label] : typed) {
        type(fields[0], QString::fromLatin1(text));
        EXPECT_EQ(fields[0]->text(), QString::fromLatin1(text));
        EXPECT_EQ(button(QStringLiteral("labels_print"))->text(), QString::fromLatin1(label));
    }
    // From the keyboard, the cards come right after "Add item".
    app.find<QWidget>(QStringLiteral("labels_add_item"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fields[0]->lineEdit());

    // Only digits reach the field.
    type(fields[1], QStringLiteral("-5x"));
    // The minus and the letter are refused, so only the digit 5 lands in the field.
    EXPECT_EQ(fields[1]->text(), QStringLiteral("5"));

    // Two rows offer "Set all to 1 copy"; removing one leaves a single row without it.
    QAbstractButton* allToOne = app.find<QAbstractButton>(QStringLiteral("labels_all_to_one"));
    EXPECT_TRUE(allToOne->isVisible());
    allToOne->click();
    AppFixture::settle();
    EXPECT_EQ(fields[0]->text(), QStringLiteral("1"));
    // Both rows at 1 copy give 2 labels.
    EXPECT_EQ(button(QStringLiteral("labels_print"))->text(), QStringLiteral("Print 2 labels"));
    app.find<QAbstractButton>(QStringLiteral("labels_row_remove"))->click();
    AppFixture::settle();
    ASSERT_EQ(screen->sheet().rows().size(), 1);
    EXPECT_EQ(screen->sheet().rows()[0].item.name, QStringLiteral("Neem soap"));
    // The same button object is checked after the row goes, so it is hidden rather than rebuilt.
    EXPECT_FALSE(allToOne->isVisible());
}

TEST_F(LabelsScreenTest, NoLabelsLeavesNothingToPrintOrShare)
{
    const QString rice = add(QStringLiteral("Rice"), 3);
    LabelsScreen* screen = open(QStringLiteral("/items/labels?ids=%1").arg(rice));
    ASSERT_NE(screen, nullptr);
    // With 0 copies there are no labels, so both actions are disabled and the preview stack shows
    // its empty page.
    type(copyFields(screen).first(), QStringLiteral("0"));
    EXPECT_FALSE(button(QStringLiteral("labels_print"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("labels_share"))->isEnabled());
    EXPECT_EQ(screen->findChild<QStackedWidget*>()->currentWidget()->objectName(), QStringLiteral("labels_empty"));
    // Calling print and share directly, bypassing the disabled buttons, still sends no job, opens
    // no save panel and shows no message.
    screen->print();
    screen->share();
    EXPECT_TRUE(printer().jobs.isEmpty());
    EXPECT_EQ(panels().saveCalls, 0);
    EXPECT_TRUE(app.messages.isEmpty());

    // Ids that name nothing open an empty sheet.
    LabelsScreen* none = open(QStringLiteral("/items/labels?ids=nothing-here"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->sheet().rows().isEmpty());
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("labels_no_rows"))->isVisible());
    // With no rows nothing is drawn at all.
    EXPECT_EQ(none->previewRenders(), 0);
}

TEST_F(LabelsScreenTest, ThePreviewIsDrawnAgainOnlyWhenWhatItShowsChanges)
{
    const QString rice = add(QStringLiteral("Rice"), 2, QStringLiteral("8901234567890"));
    LabelsScreen* screen = open(QStringLiteral("/items/labels?ids=%1").arg(rice));
    ASSERT_NE(screen, nullptr);
    // Opening draws the preview exactly once.
    EXPECT_EQ(screen->previewRenders(), 1);

    // Busy turning on and off again around a print redraws nothing.
    screen->print();
    waitForPreview(screen);
    ASSERT_EQ(printer().jobs.size(), 1);
    EXPECT_EQ(screen->previewRenders(), 1);

    struct Change {
        const char* name;
        std::function<void()> apply;
        int renders;
    };
    // Render counts are cumulative. Retyping the same copies draws nothing new, and going to zero
    // and back to 4 ends on what was last drawn, so the count stays at 4.
    const Change changes[] = {
        {"MRP off", [&] { app.find<QCheckBox>(QStringLiteral("labels_show_mrp"))->setChecked(false); }, 2},
        {"copies", [&] { type(copyFields(screen).first(), QStringLiteral("4")); }, 3},
        {"layout", [&] { chooseLayout(3); }, 4},
        {"the same copies typed again", [&] { type(copyFields(screen).first(), QStringLiteral("4")); }, 4},
        {"zero, then back", [&] {
             type(copyFields(screen).first(), QStringLiteral("0"));
             type(copyFields(screen).first(), QStringLiteral("4"));
         }, 4},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        waitForPreview(screen);
        EXPECT_EQ(screen->previewRenders(), c.renders);
    }
    EXPECT_FALSE(screen->sheet().options.showMrp);
    EXPECT_TRUE(screen->sheet().options.showBusiness);
    // Layout index 3 is roll_50x25.
    EXPECT_EQ(screen->sheet().layout(), QStringLiteral("roll_50x25"));
    // A roll of 4 labels: four small pages.
    EXPECT_EQ(screen->preview()->pages().size(), 4);
}

TEST_F(LabelsScreenTest, APrinterFailureIsShownAndTheScreenStaysUsable)
{
    const QString rice = add(QStringLiteral("Rice"), 2);
    LabelsScreen* screen = open(QStringLiteral("/items/labels?ids=%1").arg(rice));
    ASSERT_NE(screen, nullptr);
    // The fake printer reports this failure. The job is still recorded, and the screen shows the
    // failure after "Could not print: ".
    printer().failure = QStringLiteral("Printer \"Counter\" is out of paper");
    button(QStringLiteral("labels_print"))->click();
    AppFixture::settle();
    EXPECT_EQ(app.messages, QStringList{QStringLiteral("Could not print: Printer \"Counter\" is out of paper")});
    ASSERT_EQ(printer().jobs.size(), 1);
    EXPECT_EQ(printer().jobs[0].name, QStringLiteral("Labels"));
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(button(QStringLiteral("labels_print"))->isEnabled());
    EXPECT_EQ(screen->sheet().rows().size(), 1);

    // A cancelled dialog is no failure.
    printer().failure.clear();
    // A false answer stands for a cancelled print dialog: a second job is recorded but no message
    // is added.
    printer().answer = false;
    button(QStringLiteral("labels_print"))->click();
    AppFixture::settle();
    EXPECT_EQ(printer().jobs.size(), 2);
    EXPECT_EQ(app.messages.size(), 1);
    EXPECT_TRUE(button(QStringLiteral("labels_share"))->isEnabled());
}

TEST_F(LabelsScreenTest, ALabelThatCannotBeDrawnIsExplainedNotSaved)
{
    // Too many bars for a 38 mm label to scan.
    const QString parcel = add(QStringLiteral("Parcel"), 1, QStringLiteral("PARCEL-0000000000-0000000000-0000000000"));
    LabelsScreen* screen = open(QStringLiteral("/items/labels?ids=%1").arg(parcel));
    ASSERT_NE(screen, nullptr);
    // Index 4 picks the 38 mm roll, where drawing fails. The preview has no pages and its message
    // names the reason.
    chooseLayout(4);
    waitForPreview(screen);
    EXPECT_TRUE(screen->preview()->pages().isEmpty());
    EXPECT_TRUE(app.find<QLabel>(QStringLiteral("labels_preview_message"))->text().contains(QStringLiteral("too long to scan")));

    panels().nextSavePath = app.dir.path() + QStringLiteral("/parcel.pdf");
    // Sharing fails while drawing, before the save panel is asked. No panel call is made, no file
    // is written, and the reason is shown after "Could not share: ".
    screen->share();
    AppFixture::settle();
    ASSERT_EQ(app.messages.size(), 1);
    EXPECT_TRUE(app.messages[0].startsWith(QStringLiteral("Could not share: The barcode \"PARCEL-"))) << app.messages[0].toStdString();
    EXPECT_EQ(panels().saveCalls, 0);
    EXPECT_FALSE(QFile::exists(panels().nextSavePath));
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(button(QStringLiteral("labels_share"))->isEnabled());
}

TEST_F(LabelsScreenTest, ARollSavesOneLabelPerPageOfTheLabelsSize)
{
    if (!pdftools::has(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "pdfinfo is not installed";
    // Three rice and two tea copies on a roll give five pages.
    const QString rice = add(QStringLiteral("Rice"), 3, QStringLiteral("8901234567890"));
    const QString tea = add(QStringLiteral("Tea"), 2, QStringLiteral("8909876543210"));
    LabelsScreen* screen = open(QStringLiteral("/items/labels?ids=%1,%2").arg(rice, tea));
    ASSERT_NE(screen, nullptr);
    chooseLayout(3);
    waitForPreview(screen);

    const QString path = app.dir.path() + QStringLiteral("/chosen.pdf");
    panels().nextSavePath = path;
    button(QStringLiteral("labels_share"))->click();
    AppFixture::settle();
    EXPECT_EQ(panels().lastSuggestedName, QStringLiteral("Barcode labels.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // The saved PDF carries five pages and the title "Barcode labels", which also names the
    // suggested file.
    EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Pages")), QStringLiteral("5"));
    EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Title")), QStringLiteral("Barcode labels"));
    for (int page : {1, 5}) {
        const QSizeF size = pdftools::pageSize(pdf, page);
        // 50 × 25 mm at 72/25.4 points per mm are about 141.7 × 70.9 points; the first and last
        // pages are checked.
        EXPECT_NEAR(size.width(), 141.7, 0.05) << page;
        EXPECT_NEAR(size.height(), 70.9, 0.05) << page;
    }
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(app.messages.isEmpty());

    // A business renamed after the preview was drawn prints under its new name.
    Business renamed = *app.repo->business(biz);
    renamed.name = QStringLiteral("Sharma Super Mart");
    app.repo->saveBusiness(renamed);
    AppFixture::settle();
    screen->print();
    ASSERT_EQ(printer().jobs.size(), 1);
    EXPECT_TRUE(pdftools::text(printer().jobs[0].pdf, 1).contains(QStringLiteral("SHARMA SUPER MART")));
}

TEST_F(LabelsScreenTest, AnA4SheetsBarcodesReadBackAsTheItemsBarcodes)
{
    if (!pdftools::has(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "pdftoppm is not installed";
    const QStringList barcodes{QStringLiteral("8901234567890"), QStringLiteral("8909876543210"), QStringLiteral("2000000000015")};
    QStringList ids;
    for (int i = 0; i < barcodes.size(); ++i)
        ids << add(QStringLiteral("Item %1").arg(i + 1), 1, barcodes[i]);
    LabelsScreen* screen = open(QStringLiteral("/items/labels?ids=") + ids.join(u','));
    ASSERT_NE(screen, nullptr);
    // With no layout chosen, the sheet opens on a4_40.
    ASSERT_EQ(screen->sheet().layout(), QStringLiteral("a4_40"));

    const QString path = app.dir.path() + QStringLiteral("/sheet.pdf");
    panels().nextSavePath = path;
    screen->share();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QImage page = pdftools::render(file.readAll(), 300);
    ASSERT_FALSE(page.isNull());
    // The three labels fill the first row of the sheet, left to right: each a quarter of the width.
    const int rowHeight = page.height() / 10;
    QStringList read;
    for (int column = 0; column < 3; ++column) {
        const QImage cell = page.copy(column * page.width() / 4, 0, page.width() / 4, rowHeight + rowHeight / 2);
        read << code_reader::read(cell, ZXing::BarcodeFormat::Code128);
    }
    EXPECT_EQ(read, barcodes);
}

TEST_F(LabelsScreenTest, PickedItemsAreAddedOnce)
{
    const QString rice = add(QStringLiteral("Rice"), 2, QStringLiteral("8901234567890"));
    add(QStringLiteral("Tea"), 7.6, QStringLiteral("8909876543210"));
    LabelsScreen* screen = open(QStringLiteral("/items/labels?ids=%1").arg(rice));
    ASSERT_NE(screen, nullptr);
    auto& scanner = static_cast<platform::fakes::FakeBarcodeScanner&>(*app.services.scanner);
    // Opens the item picker from "Add item", presses its scan button, and has the last fake camera
    // detect the code, as a shop scanner would.
    const auto pick = [&](const QString& code) {
        app.find<QAbstractButton>(QStringLiteral("labels_add_item"))->click();
        AppFixture::settle();
        const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
        ASSERT_FALSE(open.isEmpty());
        open.last()->findChild<QAbstractButton*>(QStringLiteral("picker_scan"))->click();
        AppFixture::settle();
        ASSERT_FALSE(scanner.cameras.isEmpty());
        scanner.cameras.last()->detect({code});
        AppFixture::settle();
    };
    pick(QStringLiteral("8909876543210"));
    ASSERT_EQ(screen->sheet().rows().size(), 2);
    EXPECT_EQ(screen->sheet().rows()[1].item.name, QStringLiteral("Tea"));
    // Tea's 7.6 in stock proposes 7 copies, so the total becomes 2 + 7 = 9.
    EXPECT_EQ(copyFields(screen)[1]->text(), QStringLiteral("7"));
    EXPECT_EQ(button(QStringLiteral("labels_print"))->text(), QStringLiteral("Print 9 labels"));

    type(copyFields(screen)[0], QStringLiteral("5"));
    // Scanning rice again adds no row, and the row's typed 5 copies stay.
    pick(QStringLiteral("8901234567890"));
    ASSERT_EQ(screen->sheet().rows().size(), 2);
    EXPECT_EQ(copyFields(screen)[0]->text(), QStringLiteral("5")) << "the row already there keeps its copies";
}

TEST_F(LabelsScreenTest, TheBatchChosenOnARowGoesOnItsLabels)
{
    Item syrup{.businessId = biz, .name = QStringLiteral("Syrup"), .salePrice = 90, .trackBatch = true};
    syrup.id = app.repo->saveItem(syrup, {.openingStock = 30, .batchNo = QStringLiteral("B7"), .expiry = QStringLiteral("2026-07-31")});
    LabelsScreen* screen = open(QStringLiteral("/items/labels?ids=%1").arg(syrup.id));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->sheet().labels().size(), 1);
    EXPECT_EQ(screen->sheet().labels()[0].batchNo, QStringLiteral("B7"));
    QComboBox* batches = app.find<ChoiceField>(QStringLiteral("labels_row_batch"))->combo();
    // The batch list offers "No batch" first, then each batch with its expiry.
    ASSERT_EQ(batches->count(), 2);
    EXPECT_EQ(batches->itemText(0), QStringLiteral("No batch"));
    EXPECT_EQ(batches->itemText(1), QStringLiteral("B7 · exp 31/07/2026"));
    // Picking "No batch" clears the batch and expiry from the label.
    batches->setCurrentIndex(0);
    Q_EMIT batches->activated(0);
    AppFixture::settle();
    EXPECT_EQ(screen->sheet().labels()[0].batchNo, std::nullopt);
    EXPECT_EQ(screen->sheet().labels()[0].expiry, std::nullopt);

    // 30 labels on a roll are 30 pages: the preview draws the first ones and says that all print.
    chooseLayout(3);
    waitForPreview(screen);
    // 30 copies on a roll are 30 pages, more than the preview draws; the note names the limit and
    // the full page count.
    const int limit = items::previewPageLimit(QStringLiteral("roll_50x25"));
    EXPECT_EQ(screen->preview()->pages().size(), limit);
    auto* note = app.find<QLabel>(QStringLiteral("labels_preview_note"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("The preview shows the first %1 of 30 pages. Every page prints.").arg(limit));
    // At 3 copies the roll has three pages and the note hides again.
    type(copyFields(screen).first(), QStringLiteral("3"));
    waitForPreview(screen);
    EXPECT_FALSE(note->isVisible());
}

TEST_F(LabelsScreenTest, NarrowWindowsShowSettingsAndPreviewOnTabs)
{
    const QString rice = add(QStringLiteral("Rice"), 2);
    // At 500 pixels the settings and preview share one place under tabs, with settings on the
    // first tab.
    LabelsScreen* screen = open(QStringLiteral("/items/labels?ids=%1").arg(rice), 500);
    ASSERT_NE(screen, nullptr);
    auto* tabs = app.find<QTabBar>(QStringLiteral("labels_tabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("labels_settings"))->isVisible());
    EXPECT_FALSE(app.find<QWidget>(QStringLiteral("labels_preview_area"))->isVisible());
    tabs->setCurrentIndex(1);
    AppFixture::settle();
    EXPECT_FALSE(app.find<QWidget>(QStringLiteral("labels_settings"))->isVisible());
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("labels_preview_area"))->isVisible());
    // The print button stays reachable while the preview tab is showing.
    EXPECT_TRUE(button(QStringLiteral("labels_print"))->isVisible());

    // At 1200 pixels the tabs hide and both panes show side by side.
    app.resize(1200);
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("labels_settings"))->isVisible());
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("labels_preview_area"))->isVisible());
}

} // namespace
