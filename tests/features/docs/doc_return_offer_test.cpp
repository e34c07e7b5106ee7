// "Create credit note (return)" on a bill with a return already: the editor opens with what is left to
// take back and saves it as it stands; with everything back, the page says so and opens no editor.
#include "features/appfixture.h"

#include "features/docs/doc_editor_screen.h"
#include "features/docs/doc_editor_model.h"
#include "features/docs/doc_view.h"
#include "support/testenv.h"
#include "ui/controls/appfield.h"
#include "ui/guard.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A shop with chargers in stock, the Charger bill INV-5 of 5 to a customer, and CN-1 taking back 3.
struct ChargerShop {
    AppFixture app;
    QString biz;
    QString customer;
    QString charger;
    QString bill;

    explicit ChargerShop(const AppFixture::Options& options = {}) : app(options)
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        customer = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha Stores"),
                                             .type = QStringLiteral("customer")});
        charger = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Charger 20W"), .salePrice = 500,
                                          .purchasePrice = 350},
                                     OpeningStock{.openingStock = 20});
        Doc sale = app.repo->newDoc(biz, DocType::sale);
        sale.number = QStringLiteral("INV-5");
        sale.partyId = customer;
        sale.partyName = QStringLiteral("Asha Stores");
        sale.lines = {DocLine{.itemId = charger, .name = QStringLiteral("Charger 20W"), .qty = 5, .rate = 500}};
        bill = app.repo->saveDoc(sale);
        Doc back = app.repo->newDoc(biz, DocType::saleReturn);
        back.partyId = customer;
        back.partyName = QStringLiteral("Asha Stores");
        back.refDocId = bill;
        back.lines = {DocLine{.itemId = charger, .name = QStringLiteral("Charger 20W"), .qty = 3, .rate = 500}};
        app.repo->saveDoc(back);
    }

    // The quantities each live credit note of the bill takes back, by number.
    [[nodiscard]] QStringList returns() const
    {
        QStringList out;
        for (const Row& row : app.db->query(
                 QStringLiteral("SELECT d.number, SUM(l.qty) AS qty FROM documents d JOIN document_lines l "
                                "ON l.document_id = d.id WHERE d.ref_doc_id = ? AND d.deleted_at IS NULL "
                                "GROUP BY d.id ORDER BY d.seq"),
                 {bill}))
            out << row.value(u"number").toString() + u' ' + row.value(u"qty").toString();
        return out;
    }
};

// Chooses "Create credit note (return)" from the page's "More" menu by keys: Enter opens the menu, the
// arrow keys go down to the entry, Enter takes it.
void returnByKeys(AppFixture& app)
{
    auto* more = app.find<QToolButton>(QStringLiteral("doc_more"));
    ASSERT_NE(more, nullptr);
    more->setFocus(Qt::OtherFocusReason);
    QString chosen;
    QObject::connect(
        more->menu(), &QMenu::aboutToShow, more,
        [more, &chosen] {
            QTimer::singleShot(0, more, [more, &chosen] {
                QMenu* menu = more->menu();
                for (int i = 0; i < 12 && !(menu->activeAction() && menu->activeAction()->objectName() == u"menu_return");
                     ++i)
                    QTest::keyClick(menu, Qt::Key_Down);
                if (QAction* active = menu->activeAction())
                    chosen = active->objectName();
                QTest::keyClick(menu, Qt::Key_Return);
            });
        },
        Qt::SingleShotConnection);
    press(app, Qt::Key_Return);
    ASSERT_EQ(chosen, QStringLiteral("menu_return"));
    // The closed menu leaves the offscreen window inactive, where a desktop hands activation back.
    QApplication::setActiveWindow(app.window.get());
    AppFixture::settle();
}

struct ReturnCase {
    const char* name;
    int width;
    const char* lang;
    const char* nothingLeft;
};

// CN-1 took 3 of the 5: the return opens with 2, Ctrl+S saves it as CN-2; then the bill has nothing
// left, and the same choice says so in the language on screen and stays on the bill.
TEST(DocReturnOffer, ASecondReturnOpensWithWhatIsLeftAndTheLastSaysNothingIs)
{
    const ReturnCase cases[] = {
        {"English, 500 px", 500, "en", "Everything on Invoice INV-5 has already been taken back."},
        {"Hindi, 1200 px", 1200, "hi", "इनवॉइस INV-5 का सारा सामान पहले ही वापस हो चुका है।"},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChargerShop shop({.lang = QString::fromLatin1(c.lang)});
        const QString page = QStringLiteral("/doc/") + shop.bill;
        shop.app.open(c.width, page);
        returnByKeys(shop.app);

        auto* editor = dynamic_cast<docs::DocEditorScreen*>(shop.app.page());
        ASSERT_NE(editor, nullptr) << shop.app.router->location().toStdString();
        ASSERT_EQ(editor->model().doc().lines.size(), 1);
        EXPECT_DOUBLE_EQ(editor->model().doc().lines[0].qty, 2);
        EXPECT_EQ(editor->model().doc().type, DocType::saleReturn);
        press(shop.app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(shop.app.messages, QStringList{});
        EXPECT_EQ(shop.returns(), (QStringList{QStringLiteral("CN-1 3"), QStringLiteral("CN-2 2")}));

        shop.app.open(c.width, page);
        shop.app.messages.clear();
        returnByKeys(shop.app);
        EXPECT_EQ(shop.app.messages, QStringList{QString::fromUtf8(c.nothingLeft)});
        EXPECT_EQ(shop.app.router->location(), page);
        EXPECT_NE(dynamic_cast<docs::DocViewScreen*>(shop.app.page()), nullptr);
        EXPECT_EQ(shop.returns(), (QStringList{QStringLiteral("CN-1 3"), QStringLiteral("CN-2 2")}));
    }
}

// Pictures of the bill saying it has nothing left to take back, at 500 and 1200 px, light and dark,
// English and Hindi; written only with KESTRUNE_SCREENSHOTS set.
TEST(DocReturnOfferScreenshots, NothingLeftToTakeBack)
{
    for (const char* lang : {"en", "hi"}) {
        for (const int mode : {1, 2}) {
            ChargerShop shop({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            Doc rest = shop.app.repo->deriveDoc(shop.bill, QStringLiteral("return"));
            shop.app.repo->saveDoc(rest);
            const ui::MessageSink collect = ui::setMessageSink({});
            for (const int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                shop.app.open(width, QStringLiteral("/doc/") + shop.bill);
                returnByKeys(shop.app);
                EXPECT_NE(shop.app.find<QWidget>(QStringLiteral("toast")), nullptr);
                EXPECT_TRUE(testenv::screenshot(shop.app.window.get(), QStringLiteral("return-nothing-left-%1-%2-%3")
                                                                           .arg(width)
                                                                           .arg(QString::fromLatin1(mode == 1 ? "light" : "dark"), QString::fromLatin1(lang))));
            }
            ui::setMessageSink(collect);
        }
    }
}

// A shop selling phones by serial number: PUR-1 brought in P6 and P7, PUR-2 the five phones P1 to P5,
// and INV-1 sold P1 and P2.
struct PhoneShop {
    AppFixture app;
    QString biz;
    QString phone;
    QString otherPurchase;
    QString purchase;
    QString sale;

    explicit PhoneShop(const AppFixture::Options& options = {}) : app(options)
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        const QString supplier = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Metro Mobiles"),
                                                           .type = QStringLiteral("supplier")});
        const QString customer = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha Stores"),
                                                           .type = QStringLiteral("customer")});
        phone = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Phone"), .salePrice = 10000,
                                        .purchasePrice = 8000, .trackSerial = true});
        otherPurchase = save(DocType::purchase, QStringLiteral("PUR-1"), supplier, QStringLiteral("P6,P7"));
        purchase = save(DocType::purchase, QStringLiteral("PUR-2"), supplier, QStringLiteral("P1,P2,P3,P4,P5"));
        sale = save(DocType::sale, QStringLiteral("INV-1"), customer, QStringLiteral("P1,P2"));
    }

    QString save(DocType type, const QString& number, const QString& party, const QString& serials,
                 const QString& bill = {})
    {
        Doc d = app.repo->newDoc(biz, type);
        d.number = number;
        d.partyId = party;
        if (!bill.isEmpty())
            d.refDocId = bill;
        DocLine line{.itemId = phone, .name = QStringLiteral("Phone"), .rate = 8000, .serials = serials};
        line.qty = double(line.serialList().size());
        d.lines = {line};
        return app.repo->saveDoc(d);
    }

    // The serial numbers each live return of the bill carries, by number.
    [[nodiscard]] QStringList returns(const QString& bill) const
    {
        QStringList out;
        for (const Row& row : app.db->query(QStringLiteral("SELECT d.number, l.serials FROM documents d JOIN document_lines l "
                                                           "ON l.document_id = d.id WHERE d.ref_doc_id = ? AND d.deleted_at IS NULL "
                                                           "ORDER BY d.seq"),
                                            {bill}))
            out << row.value(u"number").toString() + u' ' + row.value(u"serials").toString();
        return out;
    }
};

// The serial chips of the line editor open over the page, in their order.
QStringList chipsOf(ui::Overlay* sheet)
{
    QStringList out;
    for (QPushButton* chip : sheet->findChildren<QPushButton*>())
        if (chip->objectName().startsWith(u"le_serial_chip_"))
            out << chip->text();
    return out;
}

// Opens the first line's editor by keys: Tab to the line, Enter.
ui::Overlay* openFirstLine(AppFixture& app)
{
    for (int i = 0; i < 200; ++i) {
        press(app, Qt::Key_Tab);
        if (QWidget* w = QApplication::focusWidget();
            w && (w->objectName() == u"line_item_cell" || w->objectName() == u"phone_line_card")) {
            press(app, Qt::Key_Return);
            return topOverlay(app);
        }
    }
    return nullptr;
}

struct PhoneReturnCase {
    const char* name;
    bool credit;                 // a credit note of INV-1 after CN-1 took back P1; else a debit note of PUR-2
    QStringList offered;         // the serial numbers on the line the return opens with
    QStringList chips;           // the chips its line editor offers
    QString dropped;             // the chip the owner takes off by keys
    QStringList saved;           // the bill's returns after Ctrl+S
};

// "Return" on a bill of phones: the return opens with the bill's phones that can go back, its line
// editor offers only those as chips (never another bill's phones), and Ctrl+S saves it first time.
TEST(DocReturnOffer, AReturnOfPhonesOffersTheBillsPhonesThatCanGoBackAndSavesFirstTime)
{
    const PhoneReturnCase cases[] = {
        {"5 phones bought, 2 sold: the debit note", false, {"P3", "P4", "P5"}, {"P3", "P4", "P5"}, "P5",
         {"DN-1 P3,P4"}},
        {"2 phones sold, 1 back on CN-1: the credit note", true, {"P2"}, {"P2"}, {}, {"CN-1 P1", "CN-2 P2"}},
    };
    for (const PhoneReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhoneShop shop;
        QString bill = shop.purchase;
        if (c.credit) {
            bill = shop.sale;
            shop.save(DocType::saleReturn, QStringLiteral("CN-1"), *shop.app.repo->doc(bill)->partyId,
                      QStringLiteral("P1"), bill);
        }
        shop.app.open(1200, QStringLiteral("/doc/") + bill);
        returnByKeys(shop.app);
        auto* editor = dynamic_cast<docs::DocEditorScreen*>(shop.app.page());
        ASSERT_NE(editor, nullptr) << shop.app.router->location().toStdString();
        ASSERT_EQ(editor->model().doc().lines.size(), 1);
        EXPECT_EQ(editor->model().doc().lines[0].serialList(), c.offered);
        EXPECT_DOUBLE_EQ(editor->model().doc().lines[0].qty, double(c.offered.size()));

        ui::Overlay* sheet = openFirstLine(shop.app);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(chipsOf(sheet), c.chips);
        if (!c.dropped.isEmpty()) {
            auto* chip = sheet->findChild<QPushButton*>(QStringLiteral("le_serial_chip_") + c.dropped);
            ASSERT_NE(chip, nullptr);
            chip->setFocus(Qt::TabFocusReason);
            press(shop.app, Qt::Key_Space);
            auto* done = sheet->findChild<QPushButton*>(QStringLiteral("le_done"));
            ASSERT_NE(done, nullptr);
            done->setFocus(Qt::TabFocusReason);
            press(shop.app, Qt::Key_Return);
        } else {
            press(shop.app, Qt::Key_Escape);
        }
        AppFixture::settle();
        EXPECT_EQ(topOverlay(shop.app), nullptr);

        press(shop.app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(shop.app.messages, QStringList{});
        EXPECT_EQ(shop.returns(bill), c.saved);
    }
}

// The line editor of a debit note made from PUR-2, its chips the phones still in stock.
TEST(DocReturnOfferScreenshots, TheBillsPhonesAsChips)
{
    for (const char* lang : {"en", "hi"}) {
        for (const int mode : {1, 2}) {
            PhoneShop shop({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            for (const int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                shop.app.open(width, QStringLiteral("/doc/") + shop.purchase);
                returnByKeys(shop.app);
                ui::Overlay* sheet = openFirstLine(shop.app);
                ASSERT_NE(sheet, nullptr);
                auto* chip = sheet->findChild<QPushButton*>(QStringLiteral("le_serial_chip_P5"));
                ASSERT_NE(chip, nullptr);
                chip->setFocus(Qt::TabFocusReason);
                AppFixture::settle();
                EXPECT_TRUE(testenv::screenshot(shop.app.window.get(), QStringLiteral("return-phone-chips-%1-%2-%3")
                                                                           .arg(width)
                                                                           .arg(QString::fromLatin1(mode == 1 ? "light" : "dark"), QString::fromLatin1(lang))));
                press(shop.app, Qt::Key_Escape);
                AppFixture::settle();
            }
        }
    }
}

// INV-6 of 2 chargers and ₹50 of delivery, both chargers back on a credit note without the delivery:
// the bill's id.
QString deliveryLeftAlone(ChargerShop& shop)
{
    Doc sale = shop.app.repo->newDoc(shop.biz, DocType::sale);
    sale.number = QStringLiteral("INV-6");
    sale.partyId = shop.customer;
    sale.partyName = QStringLiteral("Asha Stores");
    sale.lines = {DocLine{.itemId = shop.charger, .name = QStringLiteral("Charger 20W"), .qty = 2, .rate = 500}};
    sale.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 50}};
    const QString bill = shop.app.repo->saveDoc(sale);
    Doc back = shop.app.repo->deriveDoc(bill, QStringLiteral("return"));
    back.charges.clear();
    shop.app.repo->saveDoc(back);
    return bill;
}

// "Create credit note (return)" on a bill whose goods all came back without its delivery: the editor
// opens with the delivery alone, and Ctrl+S saves it first time.
TEST(DocReturnOffer, ADeliveryLeftAloneOpensAndSavesFirstTime)
{
    ChargerShop shop;
    const QString bill = deliveryLeftAlone(shop);
    shop.app.open(900, QStringLiteral("/doc/") + bill);
    returnByKeys(shop.app);
    auto* editor = dynamic_cast<docs::DocEditorScreen*>(shop.app.page());
    ASSERT_NE(editor, nullptr) << shop.app.router->location().toStdString();
    EXPECT_TRUE(editor->model().doc().lines.isEmpty());
    ASSERT_EQ(editor->model().doc().charges.size(), 1);
    EXPECT_DOUBLE_EQ(editor->model().doc().total, 50);
    press(shop.app, Qt::Key_S, Qt::ControlModifier);
    AppFixture::settle();
    EXPECT_EQ(shop.app.messages, QStringList{});
    EXPECT_EQ(shop.app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE type = 'sale_return' "
                                                 "AND ref_doc_id = ? AND total = 50"),
                                  {bill})
                  .toInt(),
              1);
}

// Pictures of the credit note opened with the delivery alone, at 500, 900 and 1200 px, light and dark,
// English and Hindi; written only with KESTRUNE_SCREENSHOTS set.
TEST(DocReturnOfferScreenshots, ADeliveryLeftAlone)
{
    for (const char* lang : {"en", "hi"}) {
        for (const int mode : {1, 2}) {
            ChargerShop shop({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString bill = deliveryLeftAlone(shop);
            for (const int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                shop.app.open(width, QStringLiteral("/doc/") + bill);
                returnByKeys(shop.app);
                ASSERT_NE(dynamic_cast<docs::DocEditorScreen*>(shop.app.page()), nullptr);
                EXPECT_TRUE(testenv::screenshot(shop.app.window.get(), QStringLiteral("return-delivery-alone-%1-%2-%3")
                                                                           .arg(width)
                                                                           .arg(QString::fromLatin1(mode == 1 ? "light" : "dark"), QString::fromLatin1(lang))));
            }
        }
    }
}

// "Return" on a purchase by batch whose batch B1 (8) sold out and B2 (10) sold 4, in a business that
// keeps stock from going below zero: the debit note opens with B2's 6 alone, and Ctrl+S saves it first
// time, leaving no batch below nothing.
TEST(DocReturnOffer, ADebitNoteOffersNoMoreOfABatchThanIsInStock)
{
    AppFixture app;
    const QString biz = app.addBusiness(QStringLiteral("Shop"));
    JsonMap settings;
    settings.insert(QStringLiteral("allow_negative_stock"), false);
    app.repo->updateSettings(biz, settings);
    const QString supplier = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Metro Oils"),
                                                       .type = QStringLiteral("supplier")});
    const QString oil = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Oil 1L"), .salePrice = 150,
                                                .purchasePrice = 120, .trackBatch = true});
    const auto save = [&](DocType type, const QString& number, double b1, double b2) {
        Doc d = app.repo->newDoc(biz, type);
        d.number = number;
        if (type == DocType::purchase)
            d.partyId = supplier;
        for (const auto& [batch, qty] : {std::pair{QStringLiteral("B1"), b1}, std::pair{QStringLiteral("B2"), b2}})
            d.lines << DocLine{.itemId = oil, .name = QStringLiteral("Oil 1L"), .qty = qty, .rate = 120, .batchNo = batch};
        return app.repo->saveDoc(d);
    };
    const QString bill = save(DocType::purchase, QStringLiteral("PUR-2"), 8, 10);
    save(DocType::sale, QStringLiteral("INV-1"), 8, 4);

    app.open(1200, QStringLiteral("/doc/") + bill);
    returnByKeys(app);
    auto* editor = dynamic_cast<docs::DocEditorScreen*>(app.page());
    ASSERT_NE(editor, nullptr) << app.router->location().toStdString();
    ASSERT_EQ(editor->model().doc().lines.size(), 1);
    EXPECT_EQ(editor->model().doc().lines[0].batchNo.value_or(QString()), QStringLiteral("B2"));
    EXPECT_DOUBLE_EQ(editor->model().doc().lines[0].qty, 6);
    press(app, Qt::Key_S, Qt::ControlModifier);
    AppFixture::settle();
    EXPECT_EQ(app.messages, QStringList{});
    for (const Row& row : app.db->query(QStringLiteral("SELECT b.batch_no, COALESCE(SUM(m.qty), 0) AS qty FROM batches b "
                                                       "LEFT JOIN stock_moves m ON m.batch_id = b.id AND m.deleted_at IS NULL "
                                                       "WHERE b.item_id = ? GROUP BY b.id"),
                                        {oil}))
        EXPECT_DOUBLE_EQ(row.value(u"qty").toDouble(), 0) << row.value(u"batch_no").toString().toStdString();
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE type = 'purchase_return' AND ref_doc_id = ?"),
                             {bill})
                  .toInt(),
              1);
}

// A fee kept back, typed in the line editor by keys: 4 soap at ₹100 less ₹40 on the line, the return
// cut to 2 with ₹50 off saves at ₹150; the next return opens with the other 2 at the ₹180 the bill
// charged for them, and Ctrl+S saves that. Credit notes and debit notes alike.
TEST(DocReturnOffer, ADiscountTypedOnAPartStaysWithIt)
{
    for (const bool sale : {true, false}) {
        SCOPED_TRACE(sale ? "credit note of a sale" : "debit note of a purchase");
        AppFixture app;
        const QString biz = app.addBusiness(QStringLiteral("Shop"));
        const QString party = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha Stores"),
                                                        .type = sale ? QStringLiteral("customer") : QStringLiteral("supplier")});
        const QString soap = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Soap"), .salePrice = 100,
                                                     .purchasePrice = 100},
                                                OpeningStock{.openingStock = 20});
        Doc bill = app.repo->newDoc(biz, sale ? DocType::sale : DocType::purchase);
        bill.partyId = party;
        bill.partyName = QStringLiteral("Asha Stores");
        bill.lines = {DocLine{.itemId = soap, .name = QStringLiteral("Soap"), .qty = 4, .rate = 100, .discountAmt = 40}};
        const QString billId = app.repo->saveDoc(bill);
        const QString page = QStringLiteral("/doc/") + billId;

        app.open(900, page);
        returnByKeys(app);
        auto* editor = dynamic_cast<docs::DocEditorScreen*>(app.page());
        ASSERT_NE(editor, nullptr) << app.router->location().toStdString();
        ui::Overlay* sheet = openFirstLine(app);
        ASSERT_NE(sheet, nullptr);
        for (const auto& [field, text] : {std::pair{"le_qty", "2"}, std::pair{"le_discount", "50"}}) {
            auto* f = sheet->findChild<AppField*>(QString::fromLatin1(field));
            ASSERT_NE(f, nullptr) << field;
            f->lineEdit()->setFocus(Qt::TabFocusReason);
            f->lineEdit()->selectAll();
            QTest::keyClicks(f->lineEdit(), QString::fromLatin1(text));
        }
        auto* done = sheet->findChild<QPushButton*>(QStringLiteral("le_done"));
        ASSERT_NE(done, nullptr);
        done->setFocus(Qt::TabFocusReason);
        press(app, Qt::Key_Return);
        AppFixture::settle();
        ASSERT_EQ(editor->model().doc().lines.size(), 1);
        EXPECT_DOUBLE_EQ(editor->model().doc().lines[0].discountAmt, 50);
        EXPECT_DOUBLE_EQ(editor->model().doc().total, 150);
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(app.messages, QStringList{});

        app.open(900, page);
        returnByKeys(app);
        editor = dynamic_cast<docs::DocEditorScreen*>(app.page());
        ASSERT_NE(editor, nullptr) << app.router->location().toStdString();
        ASSERT_EQ(editor->model().doc().lines.size(), 1);
        EXPECT_DOUBLE_EQ(editor->model().doc().lines[0].qty, 2);
        EXPECT_DOUBLE_EQ(editor->model().doc().lines[0].discountAmt, 20);
        EXPECT_DOUBLE_EQ(editor->model().doc().total, 180);
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(app.messages, QStringList{});
        QStringList totals;
        for (const Row& row : app.db->query(QStringLiteral("SELECT total FROM documents WHERE ref_doc_id = ? "
                                                           "AND deleted_at IS NULL ORDER BY rowid"),
                                            {billId}))
            totals << QString::number(row.value(u"total").toDouble());
        EXPECT_EQ(totals, (QStringList{QStringLiteral("150"), QStringLiteral("180")}));
    }
}

// A fee kept back by a rate or a percent typed by keys in the line editor stays kept: 2 chargers × ₹500
// at 18 % (₹1,180), the first return cut to 1 with ₹450 typed as its rate, or 10 % typed off, saves at
// ₹531; the next opens with the other at 1 × ₹500 = ₹590 and Ctrl+S saves it: ₹1,121 in all. 3 × ₹100
// with the first at ₹90: the rest opens, and saves, at 2 × ₹100 = ₹200. Credit and debit notes alike.
TEST(DocReturnOffer, AFeeKeptByARateOrAPercentStaysKept)
{
    struct Case {
        const char* name;
        double qty;
        double rate;
        double taxRate;
        const char* field;
        const char* text;
        double first;
        double restQty;
        double rest;
    };
    const Case cases[] = {
        {"a rate typed", 2, 500, 18, "le_rate", "450", 531, 1, 590},
        {"a percent typed", 2, 500, 18, "le_discount", "10", 531, 1, 590},
        {"3 × ₹100, one at ₹90", 3, 100, 0, "le_rate", "90", 90, 2, 200},
    };
    for (const Case& c : cases) {
        for (const bool sale : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (sale ? ", credit note of a sale" : ", debit note of a purchase"));
            AppFixture app;
            const QString biz = app.addBusiness(QStringLiteral("Shop"));
            const QString party = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha Stores"),
                                                            .type = sale ? QStringLiteral("customer") : QStringLiteral("supplier")});
            const QString charger = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Charger 20W"),
                                                            .salePrice = c.rate, .purchasePrice = c.rate, .taxRate = c.taxRate},
                                                       OpeningStock{.openingStock = 20});
            Doc bill = app.repo->newDoc(biz, sale ? DocType::sale : DocType::purchase);
            bill.partyId = party;
            bill.partyName = QStringLiteral("Asha Stores");
            bill.lines = {DocLine{.itemId = charger, .name = QStringLiteral("Charger 20W"), .qty = c.qty, .rate = c.rate,
                                  .taxRate = c.taxRate}};
            const QString billId = app.repo->saveDoc(bill);
            const QString page = QStringLiteral("/doc/") + billId;

            app.open(900, page);
            returnByKeys(app);
            auto* editor = dynamic_cast<docs::DocEditorScreen*>(app.page());
            ASSERT_NE(editor, nullptr) << app.router->location().toStdString();
            ui::Overlay* sheet = openFirstLine(app);
            ASSERT_NE(sheet, nullptr);
            for (const auto& [field, text] : {std::pair{"le_qty", "1"}, std::pair{c.field, c.text}}) {
                auto* f = sheet->findChild<AppField*>(QString::fromLatin1(field));
                ASSERT_NE(f, nullptr) << field;
                f->lineEdit()->setFocus(Qt::TabFocusReason);
                f->lineEdit()->selectAll();
                QTest::keyClicks(f->lineEdit(), QString::fromLatin1(text));
            }
            auto* done = sheet->findChild<QPushButton*>(QStringLiteral("le_done"));
            ASSERT_NE(done, nullptr);
            done->setFocus(Qt::TabFocusReason);
            press(app, Qt::Key_Return);
            AppFixture::settle();
            ASSERT_EQ(editor->model().doc().lines.size(), 1);
            EXPECT_DOUBLE_EQ(editor->model().doc().total, c.first);
            press(app, Qt::Key_S, Qt::ControlModifier);
            AppFixture::settle();
            EXPECT_EQ(app.messages, QStringList{});

            app.open(900, page);
            returnByKeys(app);
            editor = dynamic_cast<docs::DocEditorScreen*>(app.page());
            ASSERT_NE(editor, nullptr) << app.router->location().toStdString();
            ASSERT_EQ(editor->model().doc().lines.size(), 1);
            const DocLine& line = editor->model().doc().lines[0];
            EXPECT_DOUBLE_EQ(line.qty, c.restQty);
            EXPECT_DOUBLE_EQ(line.rate, c.rate);
            EXPECT_DOUBLE_EQ(line.discount, 0);
            EXPECT_DOUBLE_EQ(line.taxable, c.restQty * c.rate);
            EXPECT_DOUBLE_EQ(line.cgst, line.sgst);
            EXPECT_DOUBLE_EQ(editor->model().doc().total, c.rest);
            press(app, Qt::Key_S, Qt::ControlModifier);
            AppFixture::settle();
            EXPECT_EQ(app.messages, QStringList{});
            QStringList saved;
            for (const Row& row : app.db->query(QStringLiteral("SELECT d.total, l.qty, l.rate, l.taxable FROM documents d "
                                                               "JOIN document_lines l ON l.document_id = d.id "
                                                               "WHERE d.ref_doc_id = ? AND d.deleted_at IS NULL ORDER BY d.rowid"),
                                                {billId}))
                saved << QStringLiteral("%1 × %2 = %3, %4")
                             .arg(row.value(u"qty").toDouble())
                             .arg(row.value(u"rate").toDouble())
                             .arg(row.value(u"taxable").toDouble())
                             .arg(row.value(u"total").toDouble());
            ASSERT_EQ(saved.size(), 2);
            EXPECT_EQ(saved[1], QStringLiteral("%1 × %2 = %3, %4").arg(c.restQty).arg(c.rate).arg(c.restQty * c.rate).arg(c.rest));
        }
    }
}

} // namespace
