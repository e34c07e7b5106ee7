// The document editor inside the whole application: its two layouts, the keyboard, the leave guard, a
// failing save, the godown of a stored document, and pictures of it.
#include "support/testenv.h"
#include "features/appfixture.h"

#include "core/calc.h"
#include "features/docs/doc_editor_screen.h"
#include "features/docs/editor_parts.h"
#include "ui/controls/appfield.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/searchbox.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "platform/fakes.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFrame>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using docs::DocEditorScreen;
using docs::DocEditorScreenState;
using docs::WarnBanner;

// A shop with a customer, a supplier and three products in stock.
struct Shop {
    explicit Shop(AppFixture& app, const AppFixture::Options& options = {}) : app(app)
    {
        (void)options;
        bizId = app.addBusiness(QStringLiteral("Lakeside Traders"), QStringLiteral("27AAPFU0939F1ZV"),
                                QStringLiteral("9822012345"));
        customerId = app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Corner Stores"),
                                               .phone = QStringLiteral("9876543210"), .stateCode = QStringLiteral("27"),
                                               .billingAddress = QStringLiteral("12 Market Road, Pune"),
                                               .openingBalance = 2500});
        supplierId = app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Bharat Wholesale"),
                                               .type = QStringLiteral("supplier"), .gstin = QStringLiteral("29AAGCB1286Q1Z2"),
                                               .stateCode = QStringLiteral("29")});
        riceId = item(QStringLiteral("Basmati Rice 5kg"), QStringLiteral("BAG"), 450, 5);
        oilId = item(QStringLiteral("Sunflower Oil 1L"), QStringLiteral("BTL"), 160, 5);
        soapId = item(QStringLiteral("Neem Soap"), QStringLiteral("PCS"), 40, 18);
        AppFixture::settle();
    }

    QString item(const QString& name, const QString& unit, double price, double rate)
    {
        return app.repo->saveItem(Item{.businessId = bizId, .name = name, .hsn = QStringLiteral("1006"), .unit = unit,
                                       .salePrice = price, .purchasePrice = price * 0.8, .taxRate = rate},
                                  OpeningStock{.openingStock = 50});
    }

    DocEditorScreen* editor() const { return dynamic_cast<DocEditorScreen*>(app.page()); }

    // A phone sold by serial number, IMEI-1 and IMEI-2 in stock.
    QString phoneInStock() const
    {
        const QString phone = app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Phone X1"),
                                                      .unit = QStringLiteral("PCS"), .salePrice = 15000, .taxRate = 0,
                                                      .trackSerial = true},
                                                 OpeningStock{.openingStock = 0});
        app.db->tx([&] { app.repo->addSerials(bizId, phone, {QStringLiteral("IMEI-1"), QStringLiteral("IMEI-2")}, QString()); });
        return phone;
    }

    // A stored sale to the customer, or purchase from the supplier, of the lines with a rupee bill discount.
    QString bill(DocType side, const QList<DocLine>& lines, double billDiscount, const QList<Charge>& charges = {}) const
    {
        Doc doc = app.repo->newDoc(bizId, side);
        doc.partyId = side == DocType::sale ? customerId : supplierId;
        doc.partyName = app.repo->party(*doc.partyId)->name;
        doc.lines = lines;
        doc.billDiscount = billDiscount;
        doc.charges = charges;
        return app.repo->saveDoc(doc);
    }

    // A new sale for the customer with a line of rice and one of oil, open at the width; null when it did
    // not open.
    DocEditorScreen* saleWithTwoLines(int width, int height = 800)
    {
        app.open(width, QStringLiteral("/doc/new?type=sale&party=") + customerId, height);
        DocEditorScreen* sale = editor();
        if (!sale)
            return nullptr;
        sale->model().addItem(*app.repo->item(riceId));
        sale->model().addItem(*app.repo->item(oilId));
        AppFixture::settle();
        return sale;
    }

    AppFixture& app;
    QString bizId, customerId, supplierId, riceId, oilId, soapId;
};

qint64 count(AppFixture& app, const QString& sql)
{
    return app.db->scalar(sql).toLongLong();
}

// A ₹1,000 bill of Corner Stores with ₹400 it paid later, and another customer, Chetan Traders.
struct PartPaidBill {
    explicit PartPaidBill(const Shop& shop)
    {
        AppFixture& app = shop.app;
        chetanId = app.repo->saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Chetan Traders"),
                                             .stateCode = QStringLiteral("27")});
        Doc sale = app.repo->newDoc(shop.bizId, DocType::sale);
        sale.partyId = shop.customerId;
        sale.partyName = QStringLiteral("Corner Stores");
        sale.lines = {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 25, .unit = QStringLiteral("PCS"),
                              .rate = 40}};
        id = app.repo->saveDoc(sale);
        // Paid later, apart from the bill: the money stays with its payer whatever the bill's party.
        Payment later{.businessId = shop.bizId, .direction = QStringLiteral("in"), .partyId = shop.customerId,
                      .partyName = QStringLiteral("Corner Stores"), .amount = 400};
        app.repo->recordPayment(later, Allocations{{id, 400}});
        AppFixture::settle();
    }
    QString chetanId, id;
};

bool visible(AppFixture& app, const QString& name)
{
    QWidget* w = app.find(name);
    return w && w->isVisibleTo(app.window.get());
}

TEST(DocEditorScreen, OneColumnWithABottomBarBelowTheBreakpointAndTwoColumnsFromIt)
{
    AppFixture app;
    Shop shop(app);
    app.open(899, QStringLiteral("/doc/new?type=sale"));
    DocEditorScreen* editor = shop.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isWideLayout());
    EXPECT_TRUE(visible(app, QStringLiteral("doc_editor_column")));
    EXPECT_TRUE(visible(app, QStringLiteral("doc_editor_bottom_bar")));
    EXPECT_TRUE(visible(app, QStringLiteral("bar_scan")));
    EXPECT_FALSE(visible(app, QStringLiteral("doc_editor_left")));
    EXPECT_FALSE(visible(app, QStringLiteral("save_buttons")));

    // What is typed survives the change of layout.
    editor->model().addItem(*app.repo->item(shop.riceId));
    app.find<AppField>(QStringLiteral("notes_notes"))->setText(QStringLiteral("Deliver by noon"));
    app.resize(900);
    EXPECT_TRUE(editor->isWideLayout());
    EXPECT_TRUE(visible(app, QStringLiteral("doc_editor_left")));
    EXPECT_TRUE(visible(app, QStringLiteral("doc_editor_right")));
    EXPECT_TRUE(visible(app, QStringLiteral("save_buttons")));
    EXPECT_FALSE(visible(app, QStringLiteral("doc_editor_bottom_bar")));
    EXPECT_FALSE(visible(app, QStringLiteral("doc_editor_column")));
    EXPECT_EQ(app.find<AppField>(QStringLiteral("notes_notes"))->text(), QStringLiteral("Deliver by noon"));
    // The line table needs a wider left column than 900 pixels leave; until then the lines are cards.
    EXPECT_NE(app.find(QStringLiteral("phone_line_card")), nullptr);
    app.resize(1200);
    EXPECT_NE(app.find(QStringLiteral("wide_line_row")), nullptr);
    // The save button carries the total.
    EXPECT_EQ(app.find<QAbstractButton>(QStringLiteral("save_main"))->text(),
              QStringLiteral("Save  ·  ") + calc::inr(editor->model().doc().total));

    app.resize(600);
    EXPECT_FALSE(editor->isWideLayout());
    EXPECT_TRUE(visible(app, QStringLiteral("doc_editor_bottom_bar")));
    EXPECT_NE(app.find(QStringLiteral("phone_line_card")), nullptr);

    // The stepper of a line card: plus adds one, minus at one removes the line.
    const auto step = [&](const char* name) {
        auto* card = app.find(QStringLiteral("phone_line_card"));
        ASSERT_NE(card, nullptr);
        card->findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
        AppFixture::settle();
    };
    step("step_plus");
    EXPECT_DOUBLE_EQ(editor->model().doc().lines[0].qty, 2);
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("step_qty"))->text(), QStringLiteral("2"));
    step("step_minus");
    step("step_minus");
    EXPECT_TRUE(editor->model().doc().lines.isEmpty());
    EXPECT_TRUE(visible(app, QStringLiteral("items_empty")));
    editor->model().addItem(*app.repo->item(shop.riceId));
    AppFixture::settle();

    // A new invoice turned into a quotation loses its payment and repeat cards and keeps its lines and notes.
    EXPECT_TRUE(visible(app, QStringLiteral("payment_card")));
    EXPECT_TRUE(visible(app, QStringLiteral("recurring_card")));
    QAction* quotation = app.window->findChild<QAction*>(QStringLiteral("type_quotation"));
    ASSERT_NE(quotation, nullptr);
    quotation->trigger();
    AppFixture::settle();
    EXPECT_FALSE(visible(app, QStringLiteral("payment_card")));
    EXPECT_FALSE(visible(app, QStringLiteral("recurring_card")));
    EXPECT_EQ(editor->model().doc().lines.size(), 1);
    EXPECT_EQ(app.find<AppField>(QStringLiteral("notes_notes"))->text(), QStringLiteral("Deliver by noon"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("app_bar_title")), nullptr);
    EXPECT_TRUE(app.find<QToolButton>(QStringLiteral("doc_editor_type_menu"))->text().startsWith(QStringLiteral("New Quotation")));
}

TEST(DocEditorScreen, OneTabReachesThePartyAndKeysOpenThePartyAndItemPickersInEveryType)
{
    AppFixture app;
    Shop shop(app);
    for (const char* type : {"sale", "sale_return", "quotation", "proforma", "sale_order", "delivery_challan", "purchase",
                             "purchase_return", "purchase_order"}) {
        SCOPED_TRACE(type);
        app.open(1200, QStringLiteral("/doc/new?type=") + QLatin1String(type));
        ASSERT_NE(shop.editor(), nullptr);
        press(app, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("party_select"));
        // Tab goes on through the party card (a walk-in's name and phone, the place of supply) and the
        // header's fields to the item search, as the page reads.
        QWidget* search = app.find(QStringLiteral("items_search"));
        bool numberFirst = false;
        int tabs = 0;
        while (tabs < 16 && !search->isAncestorOf(QApplication::focusWidget())) {
            press(app, Qt::Key_Tab);
            ++tabs;
            numberFirst = numberFirst || app.find(QStringLiteral("header_number"))->isAncestorOf(QApplication::focusWidget());
        }
        EXPECT_TRUE(search->isAncestorOf(QApplication::focusWidget()));
        EXPECT_TRUE(numberFirst);

        press(app, Qt::Key_F3);
        ui::Overlay* picker = topOverlay(app);
        ASSERT_NE(picker, nullptr);
        EXPECT_NE(picker->findChild<QWidget*>(QStringLiteral("picker_search")), nullptr);
        press(app, Qt::Key_Escape);
        EXPECT_EQ(topOverlay(app), nullptr);
        press(app, Qt::Key_I, Qt::ControlModifier);
        ASSERT_NE(topOverlay(app), nullptr);
        press(app, Qt::Key_Escape);
        EXPECT_EQ(topOverlay(app), nullptr);
    }
}

// Where a control sits: the region of the page it is in and its place there, in the coordinates of the
// region's content so that scrolling does not move it.
struct Place {
    QString region;
    QRect rect;
};

Place placeOf(QWidget* editor, QWidget* w)
{
    const QList<std::pair<const char*, const char*>> regions{
        {"party_card", "party"},          {"doc_editor_left", "left"},   {"doc_editor_right", "right"},
        {"doc_editor_column", "column"}, {"doc_editor_bottom_bar", "bottom bar"}, {"app_bar", "app bar"}};
    for (const auto& [name, region] : regions) {
        auto* area = editor->findChild<QWidget*>(QLatin1String(name));
        if (!area || !area->isAncestorOf(w))
            continue;
        QWidget* content = area;
        if (auto* scroll = qobject_cast<QScrollArea*>(area))
            content = scroll->widget();
        return {QString::fromLatin1(region), QRect(w->mapTo(content, QPoint(0, 0)), w->size())};
    }
    return {QStringLiteral("?"), {}};
}

// Whether w is the control named so or inside it (a field's input, a switch's segment).
bool within(QWidget* editor, QWidget* w, const QString& name)
{
    for (QWidget* p = w; p && p != editor; p = p->parentWidget())
        if (p->objectName() == name)
            return true;
    return false;
}

// The name of the control w belongs to, for messages.
std::string nameOf(QWidget* editor, QWidget* w)
{
    for (QWidget* p = w; p && p != editor; p = p->parentWidget())
        if (!p->objectName().isEmpty() && p->objectName() != u"field_input" && p->objectName() != u"num_cell_edit")
            return p->objectName().toStdString();
    return "?";
}

// Every control of an invoice with two lines, a charge and a split payment is one Tab stop, in reading
// order, as a ring: Shift+Tab walks it back; neither the scrolling columns nor the page take a stop.
TEST(DocEditorScreen, TabWalksEveryControlInReadingOrderAndShiftTabWalksBack)
{
    AppFixture app;
    Shop shop(app);
    struct Case {
        const char* name;
        int width;
        QStringList regions; // in the order the ring passes them
        QStringList reached; // controls the ring must pass, by name (a name may be a control's holder)
    };
    const QStringList both{QStringLiteral("party_change"), QStringLiteral("party_billing"), QStringLiteral("party_pos"),
                           QStringLiteral("header_number"), QStringLiteral("header_date"), QStringLiteral("items_add"),
                           QStringLiteral("items_search"), QStringLiteral("adjust_bill_discount"), QStringLiteral("segment_pct"),
                           QStringLiteral("segment_inr"), QStringLiteral("charge_name"), QStringLiteral("charge_amount"),
                           QStringLiteral("adjust_add_charge"), QStringLiteral("pay_mark_paid"), QStringLiteral("pay_mode"),
                           QStringLiteral("pay_amount"), QStringLiteral("pay_remove"), QStringLiteral("pay_reference"),
                           QStringLiteral("pay_split"), QStringLiteral("notes_notes"), QStringLiteral("notes_terms"),
                           QStringLiteral("transport_toggle"), QStringLiteral("recurring_repeat"), QStringLiteral("app_bar_back"),
                           QStringLiteral("doc_editor_type_menu"), QStringLiteral("doc_editor_more")};
    const Case cases[] = {
        {"two columns", 1200, {"party", "left", "right", "app bar"},
         both + QStringList{"items_scan", "line_item_cell", "line_qty", "line_rate", "line_disc", "line_remove",
                            "save_main", "save_new", "save_print", "bar_save_new", "bar_save_print", "bar_save"}},
        {"one column", 800, {"party", "column", "bottom bar", "app bar"},
         both + QStringList{"phone_line_card", "step_minus", "step_plus", "line_remove", "bottom_save", "bar_scan"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocEditorScreen* editor = shop.saleWithTwoLines(c.width);
        ASSERT_NE(editor, nullptr);
        editor->model().addCharge(QStringLiteral("Delivery charges"));
        editor->model().splitPayment();
        AppFixture::settle();
        ASSERT_EQ(editor->model().splits().size(), 2);

        // Forward, from the page itself, until the first stop comes round again.
        QList<QWidget*> ring;
        for (int i = 0; i < 200; ++i) {
            press(app, Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            if (!ring.isEmpty() && w == ring.first())
                break;
            ring << w;
        }
        ASSERT_GT(ring.size(), 20);
        ASSERT_LT(ring.size(), 199) << "the ring never came round";

        // Every visible, enabled control of the page is on it, once; nothing else is.
        QSet<QWidget*> controls;
        for (QWidget* w : editor->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled()
                && !qobject_cast<QScrollArea*>(w))
                controls << w;
        EXPECT_EQ(QSet<QWidget*>(ring.begin(), ring.end()), controls);
        EXPECT_EQ(QSet<QWidget*>(ring.begin(), ring.end()).size(), ring.size());
        EXPECT_FALSE(ring.contains(editor));
        const auto stopsIn = [&](const QString& name) {
            return std::count_if(ring.begin(), ring.end(), [&](QWidget* w) { return within(editor, w, name); });
        };
        for (const QString& name : c.reached)
            EXPECT_GT(stopsIn(name), 0) << name.toStdString();
        // Both split lines' modes and amounts, and in two columns every number cell of both lines.
        EXPECT_EQ(stopsIn("pay_mode"), 2);
        EXPECT_EQ(stopsIn("pay_amount"), 2);
        if (c.width >= 900) {
            EXPECT_EQ(stopsIn("line_qty"), 2);
            EXPECT_EQ(stopsIn("line_rate"), 2);
            EXPECT_EQ(stopsIn("line_disc"), 2);
        }
        // Each line's editor (its item cell, or its card in one column) and its removal, in the line's order:
        // the editor first, then the line's own controls, then the next line.
        QStringList lineStops;
        for (QWidget* w : ring)
            for (const char* name : {"line_item_cell", "phone_line_card", "line_remove"})
                if (w->objectName() == QLatin1String(name))
                    lineStops << w->objectName();
        const QString opener = c.width >= 900 ? QStringLiteral("line_item_cell") : QStringLiteral("phone_line_card");
        EXPECT_EQ(lineStops, (QStringList{opener, "line_remove", opener, "line_remove"}));

        // Reading order: the regions one after another, and inside one each stop on the same line further
        // along or lower down; every stop is scrolled into view when reached.
        QStringList regions;
        for (int i = 0; i < ring.size(); ++i) {
            const Place here = placeOf(editor, ring[i]);
            if (regions.isEmpty() || regions.last() != here.region)
                regions << here.region;
            if (i == 0)
                continue;
            const Place before = placeOf(editor, ring[i - 1]);
            if (before.region != here.region)
                continue;
            const QRect a = before.rect, b = here.rect;
            const bool lower = b.center().y() > a.bottom();
            const bool sameLine = b.top() < a.bottom() && b.bottom() > a.top() && b.left() >= a.left();
            EXPECT_TRUE(lower || sameLine) << nameOf(editor, ring[i - 1]) << " then " << nameOf(editor, ring[i]);
        }
        EXPECT_EQ(regions, c.regions);

        // Back: Shift+Tab from the first stop passes the same stops the other way round.
        ring.first()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> back;
        for (int i = 0; i < ring.size(); ++i) {
            press(app, Qt::Key_Backtab, Qt::ShiftModifier);
            back << QApplication::focusWidget();
            EXPECT_FALSE(back.last()->visibleRegion().isEmpty()) << "out of view";
        }
        QList<QWidget*> reversed(ring.rbegin(), ring.rend());
        EXPECT_EQ(back, reversed);
    }
}

// Tabs from where the keyboard is to the nth stop (from 0) inside the control named so, or named so itself
// when `exact`; null when the ring has no such stop.
QWidget* tabTo(AppFixture& app, QWidget* editor, const QString& name, int nth = 0, bool exact = false)
{
    QList<QWidget*> passed;
    for (int i = 0; i < 200; ++i) {
        press(app, Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        if (!w || passed.contains(w) || !(exact ? w->objectName() == name : within(editor, w, name)))
            continue;
        if (passed.size() == nth)
            return w;
        passed << w;
    }
    return nullptr;
}

// Every line's editor takes a Tab stop in the order of the lines, is marked while it has the keyboard and
// opens on Enter or Space; the line's removal is reached by Tab too.
TEST(DocEditorScreen, TabReachesEachLinesEditorWhichEnterOrSpaceOpensAndItsRemoval)
{
    AppFixture app;
    Shop shop(app);
    struct Case {
        const char* name;
        int width;
        const char* opener;
    };
    const Case cases[] = {{"two columns", 1200, "line_item_cell"}, {"one column", 800, "phone_line_card"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocEditorScreen* editor = shop.saleWithTwoLines(c.width);
        ASSERT_NE(editor, nullptr);

        QStringList opened;
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            QWidget* stop = tabTo(app, editor, QLatin1String(c.opener), 0, true);
            ASSERT_NE(stop, nullptr);
            const QImage marked = stop->grab().toImage();
            press(app, key);
            ui::Overlay* sheet = topOverlay(app);
            ASSERT_NE(sheet, nullptr);
            ASSERT_NE(sheet->findChild<AppField*>(QStringLiteral("le_name")), nullptr);
            opened << sheet->findChild<AppField*>(QStringLiteral("le_name"))->text();
            press(app, Qt::Key_Escape);
            EXPECT_EQ(topOverlay(app), nullptr);
            EXPECT_EQ(QApplication::focusWidget(), stop);
            // Once the keyboard moves on, the line looks as it did before.
            press(app, Qt::Key_Tab);
            EXPECT_NE(stop->grab().toImage(), marked);
        }
        EXPECT_EQ(opened, (QStringList{QStringLiteral("Basmati Rice 5kg"), QStringLiteral("Sunflower Oil 1L")}));

        // The second line's removal follows its editor; Space removes the line.
        ASSERT_NE(tabTo(app, editor, QStringLiteral("line_remove")), nullptr);
        press(app, Qt::Key_Space);
        ASSERT_EQ(editor->model().doc().lines.size(), 1);
        EXPECT_EQ(editor->model().doc().lines[0].name, QStringLiteral("Basmati Rice 5kg"));
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(editor->isAncestorOf(now) && now->isVisible());
    }
}

// A choice or a button that draws part of the editor again leaves the keyboard on the same control, made
// anew, or on the nearest one when the control went with its part; so keys and Escape keep working.
TEST(DocEditorScreen, TheKeyboardStaysOnTheControlARedrawMadeAgainOrItsNeighbour)
{
    AppFixture app;
    Shop shop(app);
    Doc stored = app.repo->newDoc(shop.bizId, DocType::sale);
    stored.partyId = shop.customerId;
    stored.lines = {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 1, .rate = 40}};
    const QString storedId = app.repo->saveDoc(stored);
    const QString fresh = QStringLiteral("/doc/new?type=sale");
    const QString edit = QStringLiteral("/doc/") + storedId + QStringLiteral("/edit");

    using Check = std::function<void(DocEditorScreen&, QWidget* focus)>;
    // The focused mode list shows the mode the nth payment line now has, changed from cash or UPI.
    const auto modeOf = [](int nth, const char* mode) -> Check {
        return [nth, mode](DocEditorScreen& editor, QWidget* focus) {
            auto* combo = qobject_cast<QComboBox*>(focus);
            ASSERT_NE(combo, nullptr);
            ASSERT_GT(editor.model().splits().size(), nth);
            EXPECT_EQ(editor.model().splits()[nth].mode, QLatin1String(mode));
            EXPECT_EQ(combo->currentData().toString(), QLatin1String(mode));
        };
    };
    struct Case {
        const char* name;
        int width;
        QString route;
        std::function<void(DocEditorScreenState&)> setUp;
        const char* control; // Tab goes to its nth stop, then the key is pressed
        int nth;
        Qt::Key key;
        const char* landsOn; // the control that has the keyboard afterwards
        Check check;
    };
    const auto none = [](DocEditorScreenState&) {};
    const auto split = [](DocEditorScreenState& m) { m.splitPayment(); };
    const Case cases[] = {
        {"new bill, Down on the mode", 1200, fresh, none, "pay_mode", 0, Qt::Key_Down, "pay_mode", modeOf(0, "upi")},
        {"new bill in one column, Down on the mode", 800, fresh, none, "pay_mode", 0, Qt::Key_Down, "pay_mode",
         modeOf(0, "upi")},
        {"edited bill, Down on the mode", 1200, edit, none, "pay_mode", 0, Qt::Key_Down, "pay_mode", modeOf(0, "upi")},
        {"split payment, Down on the second mode", 1200, fresh, split, "pay_mode", 1, Qt::Key_Down, "pay_mode",
         modeOf(1, "card")},
        {"split payment, the second line removed", 1200, fresh, split, "pay_remove", 1, Qt::Key_Space, "pay_split",
         [](DocEditorScreen& editor, QWidget*) { EXPECT_EQ(editor.model().splits().size(), 1); }},
        {"a charge removed", 1200, fresh, [](DocEditorScreenState& m) { m.addCharge(QStringLiteral("Freight")); },
         "charge_remove", 0, Qt::Key_Space, "adjust_add_charge",
         [](DocEditorScreen& editor, QWidget*) { EXPECT_TRUE(editor.model().doc().charges.isEmpty()); }},
        {"plus on a line card", 800, edit, none, "step_plus", 0, Qt::Key_Space, "step_plus",
         [](DocEditorScreen& editor, QWidget*) { EXPECT_EQ(editor.model().doc().lines[0].qty, 2); }},
        {"the only line removed from its card", 800, edit, none, "line_remove", 0, Qt::Key_Space, "items_search",
         [](DocEditorScreen& editor, QWidget*) { EXPECT_TRUE(editor.model().doc().lines.isEmpty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.open(c.width, c.route);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        c.setUp(editor->model());
        AppFixture::settle();
        ASSERT_NE(tabTo(app, editor, QLatin1String(c.control), c.nth), nullptr);
        press(app, c.key);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(within(editor, focus, QLatin1String(c.landsOn))) << nameOf(editor, focus);
        EXPECT_TRUE(focus->isVisible());
        c.check(*editor, focus);

        press(app, Qt::Key_Escape);
        ui::Overlay* ask = topOverlay(app);
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("dialog_title"))->text(), QStringLiteral("Discard changes?"));
        ask->findChild<QAbstractButton*>(QStringLiteral("dialog_cancel"))->click();
        AppFixture::settle();
    }
}

// The number cell named so, the nth of them from the top of the page (0 for the first); null when there
// is none.
docs::NumCell* cellOf(QWidget* editor, const QString& name, int nth)
{
    QList<docs::NumCell*> cells;
    for (docs::NumCell* cell : editor->findChildren<docs::NumCell*>(name))
        if (cell->isVisible())
            cells << cell;
    std::sort(cells.begin(), cells.end(), [editor](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(editor, QPoint(0, 0));
        const QPoint pb = b->mapTo(editor, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return nth < cells.size() ? cells[nth] : nullptr;
}

// Types the text where the keyboard is, all at once as a quick hand does.
void type(AppFixture& app, const QString& text)
{
    QApplication::setActiveWindow(app.window.get());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, text);
    AppFixture::settle();
}

// A number typed into a cell of the editor and left with Tab reads what the bill holds (a value the bill
// limits reads as limited), and still does once the editor is drawn again for another charge.
TEST(DocEditorScreen, ANumberCellReadsWhatTheBillHoldsAfterTabAndAfterARedraw)
{
    AppFixture app;
    Shop shop(app);
    const QString loyal = app.repo->saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Regular Buyer"),
                                                    .stateCode = QStringLiteral("27")});
    app.db->tx([&] {
        app.repo->addLoyalty(shop.bizId, loyal, QDate::currentDate(), QString(), QStringLiteral("test"), 120);
    });
    const Item rice = *app.repo->item(shop.riceId);

    using SetUp = std::function<void(DocEditorScreenState&)>;
    const SetUp aLine = [&](DocEditorScreenState& m) { m.addItem(rice); };
    const auto then = [](SetUp first, SetUp second) -> SetUp {
        return [first, second](DocEditorScreenState& m) {
            first(m);
            second(m);
        };
    };
    struct Case {
        const char* name;
        QList<int> widths;
        QString party; // none: a walk-in sale
        SetUp setUp;
        const char* cell;
        int nth;
        const char* typed;
        const char* reads;
        std::function<double(const DocEditorScreenState&)> held;
        double holds;
    };
    const QList<int> both{1200, 800};
    const QList<int> table{1200}; // the line table with cells of its own is the two-column layout's
    const Case cases[] = {
        {"a charge's amount", both, {}, [](DocEditorScreenState& m) { m.addCharge(QStringLiteral("Freight")); },
         "charge_amount", 0, "150", "150", [](const DocEditorScreenState& m) { return m.doc().charges[0].amount; }, 150},
        {"a line's quantity", table, shop.customerId, aLine, "line_qty", 0, "3", "3",
         [](const DocEditorScreenState& m) { return m.doc().lines[0].qty; }, 3},
        {"a line's rate", table, shop.customerId, aLine, "line_rate", 0, "475.5", "475.5",
         [](const DocEditorScreenState& m) { return m.doc().lines[0].rate; }, 475.5},
        {"a line's discount, limited to 100 %", table, shop.customerId, aLine, "line_disc", 0, "150", "100",
         [](const DocEditorScreenState& m) { return m.doc().lines[0].discountPct; }, 100},
        {"the bill discount in per cent, limited to 100", both, shop.customerId, aLine, "adjust_bill_discount", 0, "150",
         "100", [](const DocEditorScreenState& m) { return m.doc().billDiscountPct; }, 100},
        {"the bill discount in rupees", both, shop.customerId,
         then(aLine, [](DocEditorScreenState& m) { m.setDiscountInRupees(true); }), "adjust_bill_discount", 0, "120",
         "120", [](const DocEditorScreenState& m) { return m.doc().billDiscount; }, 120},
        {"the payment's amount", both, {}, aLine, "pay_amount", 0, "500", "500",
         [](const DocEditorScreenState& m) { return m.splits()[0].amount; }, 500},
        {"a split line's amount", both, {}, then(aLine, [](DocEditorScreenState& m) { m.splitPayment(); }),
         "pay_amount", 1, "250", "250", [](const DocEditorScreenState& m) { return m.splits()[1].amount; }, 250},
        {"loyalty points, limited to those held", both, loyal, aLine, "adjust_points", 0, "200", "120",
         [](const DocEditorScreenState& m) { return m.pointsToRedeem(); }, 120},
    };
    for (const Case& c : cases) {
        for (int width : c.widths) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            app.open(width, QStringLiteral("/doc/new?type=sale") + (c.party.isEmpty() ? QString() : QStringLiteral("&party=") + c.party));
            DocEditorScreen* editor = shop.editor();
            ASSERT_NE(editor, nullptr);
            c.setUp(editor->model());
            AppFixture::settle();
            docs::NumCell* cell = cellOf(editor, QLatin1String(c.cell), c.nth);
            ASSERT_NE(cell, nullptr);
            QWidget* stop = tabTo(app, editor, QLatin1String(c.cell), c.nth);
            ASSERT_NE(stop, nullptr);
            ASSERT_TRUE(cell->isAncestorOf(stop));
            type(app, QLatin1String(c.typed));
            press(app, Qt::Key_Tab);
            EXPECT_FALSE(cell->isAncestorOf(QApplication::focusWidget()));
            EXPECT_EQ(c.held(editor->model()), c.holds);
            EXPECT_EQ(cell->text(), QLatin1String(c.reads));

            editor->model().addCharge(QStringLiteral("Packing charges"));
            AppFixture::settle();
            cell = cellOf(editor, QLatin1String(c.cell), c.nth);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(c.held(editor->model()), c.holds);
            EXPECT_EQ(cell->text(), QLatin1String(c.reads)) << "after a redraw";
        }
    }
}

// On a return made from a bill, a quantity lowered with a line's minus takes its share of the line's
// rupee discount and of the bill's, and the summary shows what the return pays back: 3 × ₹100 with ₹30
// off the line and ₹27 off a bill of ₹270 comes back, one unit, as ₹90 less ₹9 (credit note and debit
// note).
TEST(DocEditorScreen, AQuantityLoweredOnAReturnTakesItsShareOfTheDiscounts)
{
    AppFixture app;
    Shop shop(app);
    for (const DocType side : {DocType::sale, DocType::purchase}) {
        const bool sale = side == DocType::sale;
        SCOPED_TRACE(sale ? "credit note" : "debit note");
        const QString billId = shop.bill(side,
                                         {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 3,
                                                  .unit = QStringLiteral("PCS"), .rate = 100, .discountAmt = 30}},
                                         27);
        app.open(800, QStringLiteral("/doc/new?type=%1&mode=return&from=%2")
                          .arg(sale ? QStringLiteral("sale_return") : QStringLiteral("purchase_return"), billId));
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        AppFixture::settle();
        ASSERT_NE(tabTo(app, editor, QStringLiteral("step_minus"), 0, true), nullptr);
        press(app, Qt::Key_Space);
        press(app, Qt::Key_Space);
        const Doc& back = editor->model().doc();
        EXPECT_DOUBLE_EQ(back.lines[0].qty, 1);
        EXPECT_DOUBLE_EQ(back.lines[0].discountAmt, 10);
        EXPECT_DOUBLE_EQ(back.billDiscount, 9);
        EXPECT_DOUBLE_EQ(back.taxable, 81);
        auto* total = app.find<QLabel>(QStringLiteral("sum_total"));
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(total->text(), calc::inr(back.total));
        QWidget* billDiscount = app.find(QStringLiteral("sum_bill_discount"));
        ASSERT_NE(billDiscount, nullptr);
        QStringList texts;
        for (const QLabel* label : billDiscount->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("- ") + calc::inr(9))) << texts.join(u'|').toStdString();
    }
}

// A return's delivery typed down with the keys: 2 soap at ₹40 and ₹50 of delivery, one soap and ₹40 of
// the delivery brought back; the next return opens with the other soap and the ₹10 of delivery left
// (credit note and debit note).
TEST(DocEditorScreen, ADeliveryTypedDownOnAReturnLeavesTheRestToTheNext)
{
    AppFixture app;
    Shop shop(app);
    for (const DocType side : {DocType::sale, DocType::purchase}) {
        const bool sale = side == DocType::sale;
        SCOPED_TRACE(sale ? "credit note" : "debit note");
        Doc bill = app.repo->newDoc(shop.bizId, side);
        bill.partyId = sale ? shop.customerId : shop.supplierId;
        bill.partyName = app.repo->party(*bill.partyId)->name;
        bill.lines = {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 2,
                              .unit = QStringLiteral("PCS"), .rate = 40, .taxRate = 18}};
        bill.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 50, .taxRate = 18}};
        const QString billId = app.repo->saveDoc(bill);
        const QString route = QStringLiteral("/doc/new?type=%1&mode=return&from=%2")
                                  .arg(sale ? QStringLiteral("sale_return") : QStringLiteral("purchase_return"), billId);
        app.open(800, route);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        AppFixture::settle();
        ASSERT_NE(tabTo(app, editor, QStringLiteral("step_minus"), 0, true), nullptr);
        press(app, Qt::Key_Space);
        ASSERT_NE(tabTo(app, editor, QStringLiteral("charge_amount"), 0), nullptr);
        type(app, QStringLiteral("40"));
        press(app, Qt::Key_Tab);
        ASSERT_EQ(editor->model().doc().charges.size(), 1);
        EXPECT_DOUBLE_EQ(editor->model().doc().charges[0].amount, 40);
        EXPECT_DOUBLE_EQ(editor->model().doc().lines[0].qty, 1);
        Doc part = editor->model().toSave();
        app.repo->saveDoc(part);

        app.open(800, route);
        editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        AppFixture::settle();
        const Doc& rest = editor->model().doc();
        ASSERT_EQ(rest.charges.size(), 1);
        EXPECT_DOUBLE_EQ(rest.charges[0].amount, 10);
        ASSERT_EQ(rest.lines.size(), 1);
        EXPECT_DOUBLE_EQ(rest.lines[0].qty, 1);
        docs::NumCell* cell = cellOf(editor, QStringLiteral("charge_amount"), 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(), QStringLiteral("10"));
    }
}

// Whether w is shown whole inside the viewport of the column that scrolls it.
bool inView(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
            const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            return w->isVisible() && scroll->viewport()->rect().contains(r);
        }
    }
    return false;
}

// The row (named so) that w is inside; null when none.
QWidget* rowOf(QWidget* w, const QString& row)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p->objectName() == row)
            return p;
    return nullptr;
}

// Space on the focused button that opens a menu, then Down as often as given and Return in the menu.
void chooseInMenu(AppFixture& app, int downs)
{
    QApplication::setActiveWindow(app.window.get());
    AppFixture::settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    bool shown = false;
    // The menu runs its own loop while it is open; the keys reach it from there.
    QTimer::singleShot(0, [&shown, downs] {
        QWidget* menu = QApplication::activePopupWidget();
        if (!menu)
            return;
        shown = true;
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(focus, Qt::Key_Space);
    // The window gets the keyboard back from the closed menu, as a desktop gives it.
    QApplication::setActiveWindow(app.window.get());
    AppFixture::settle();
    EXPECT_TRUE(shown) << "no menu";
}

// A charge chosen from "Add charge" and a line added by "Split payment" take the keyboard on the first
// field of the new row to fill, scrolled into view: the charge's amount (the menu gave it its name) and
// the line's amount, at every width.
TEST(DocEditorScreen, ARowJustAddedTakesTheKeyboardOnItsFirstFieldToFillInView)
{
    AppFixture app;
    Shop shop(app);
    for (int width : {1200, 800, 500}) {
        SCOPED_TRACE(width);
        DocEditorScreen* editor = shop.saleWithTwoLines(width);
        ASSERT_NE(editor, nullptr);

        const std::pair<int, const char*> charges[] = {{3, "Freight"}, {2, "Packing charges"}};
        for (const auto& [downs, name] : charges) {
            SCOPED_TRACE(name);
            ASSERT_NE(tabTo(app, editor, QStringLiteral("adjust_add_charge"), 0, true), nullptr);
            chooseInMenu(app, downs);
            ASSERT_FALSE(editor->model().doc().charges.isEmpty());
            ASSERT_EQ(editor->model().doc().charges.last().name, QLatin1String(name));
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(within(editor, focus, QStringLiteral("charge_amount"))) << nameOf(editor, focus);
            QWidget* row = rowOf(focus, QStringLiteral("charge_row"));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->findChild<QLineEdit*>(QStringLiteral("charge_name"))->text(), QLatin1String(name));
            EXPECT_TRUE(inView(row));
            EXPECT_TRUE(inView(focus));
        }
        EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_charge_added_%1").arg(width)));

        for (const char* mode : {"upi", "card"}) {
            SCOPED_TRACE(mode);
            ASSERT_NE(tabTo(app, editor, QStringLiteral("pay_split"), 0, true), nullptr);
            const qsizetype before = editor->model().splits().size();
            press(app, Qt::Key_Space);
            ASSERT_EQ(editor->model().splits().size(), before + 1);
            EXPECT_EQ(editor->model().splits().last().mode, QLatin1String(mode));
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(within(editor, focus, QStringLiteral("pay_amount"))) << nameOf(editor, focus);
            EXPECT_EQ(cellOf(editor, QStringLiteral("pay_amount"), int(before)), rowOf(focus, QStringLiteral("pay_amount")));
            // The whole line shows, its reference field too.
            QWidget* line = rowOf(focus, QStringLiteral("pay_split_line"));
            ASSERT_NE(line, nullptr);
            EXPECT_TRUE(inView(line));
            EXPECT_TRUE(inView(focus));
        }
        EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_split_added_%1").arg(width)));
    }
}

// Picks the entry of a menu button with the mouse: a press opens the menu, a click on the entry chooses it.
void pickWithMouse(QToolButton* button, const QString& entry)
{
    QTimer::singleShot(50, button, [entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* action = menu->findChild<QAction*>(entry);
        if (!action) {
            // Closed all the same, so that the test goes on to fail rather than wait on the menu.
            menu->close();
            FAIL() << "no entry " << entry.toStdString();
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    });
    QTest::mouseClick(button, Qt::LeftButton);
}

// The line w belongs to (its table row or card, 0 for the first) and what of it w is: the row or card
// itself, or the named control inside it; -1 when w is in no line.
std::pair<int, QString> lineControlOf(QWidget* editor, QWidget* w)
{
    for (const char* shape : {"wide_line_row", "phone_line_card"}) {
        QList<QWidget*> rows = editor->findChildren<QWidget*>(QLatin1String(shape));
        rows.removeIf([](QWidget* row) { return !row->isVisible(); });
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] == w)
                return {int(i), QLatin1String(shape)};
            if (!rows[i]->isAncestorOf(w))
                continue;
            for (QWidget* p = w; p != rows[i]; p = p->parentWidget())
                if (!p->objectName().isEmpty() && p->objectName() != u"num_cell_edit")
                    return {int(i), p->objectName()};
        }
    }
    return {-1, QString()};
}

// A redraw the mouse or the window's width started leaves the keyboard on the control it was on, on the
// same line's control when the line is drawn anew in another shape (a table row as a card), never nowhere
// and never on the bill discount.
TEST(DocEditorScreen, AMouseOrAWidthRedrawKeepsTheKeyboardOnTheSameLine)
{
    AppFixture app;
    Shop shop(app);
    struct Case {
        const char* name;
        int width;
        const char* control; // Tab goes to the second line's stop of this name
        std::function<void(AppFixture&)> redraw;
        const char* landsOn; // what of the second line has the keyboard afterwards
    };
    const auto narrow = [](int width) { return [width](AppFixture& app) { app.resize(width); }; };
    const auto quotation = [](AppFixture& app) {
        auto* menu = app.find<QToolButton>(QStringLiteral("doc_editor_type_menu"));
        ASSERT_NE(menu, nullptr);
        pickWithMouse(menu, QStringLiteral("type_quotation"));
        AppFixture::settle();
    };
    const Case cases[] = {
        {"type picked with the mouse on the line table", 1400, "line_qty", quotation, "line_qty"},
        {"type picked with the mouse on line cards", 500, "phone_line_card", quotation, "phone_line_card"},
        {"table to one column, on the remove button", 1400, "line_remove", narrow(500), "line_remove"},
        {"cards of two columns to one column, on the remove button", 900, "line_remove", narrow(500), "line_remove"},
        {"table to one column, on the quantity", 1400, "line_qty", narrow(500), "phone_line_card"},
        {"table to cards of two columns, on the rate", 1400, "line_rate", narrow(900), "phone_line_card"},
        {"one column to the table, on the card", 500, "phone_line_card", narrow(1400), "line_item_cell"},
        {"one column to the table, on plus", 500, "step_plus", narrow(1400), "line_qty"},
        {"one column to cards of two columns, on minus", 500, "step_minus", narrow(900), "step_minus"},
        {"one column below 600, on the card", 700, "phone_line_card", narrow(500), "phone_line_card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocEditorScreen* editor = shop.saleWithTwoLines(c.width);
        ASSERT_NE(editor, nullptr);
        // A card holds stops of its own: it is reached as itself.
        QWidget* from = tabTo(app, editor, QLatin1String(c.control), 1, c.control == std::string_view("phone_line_card"));
        ASSERT_NE(from, nullptr);
        ASSERT_EQ(lineControlOf(editor, from), std::pair(1, QString::fromLatin1(c.control)));
        const double discount = editor->model().doc().billDiscount;

        c.redraw(app);
        QTest::qWait(200);
        // The offscreen platform may leave the window inactive after a resize; active again, it gives
        // the keyboard back to its focused control.
        QApplication::setActiveWindow(app.window.get());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no control has the keyboard";
        EXPECT_TRUE(editor->isAncestorOf(focus));
        EXPECT_TRUE(focus->isVisible());
        EXPECT_FALSE(within(editor, focus, QStringLiteral("adjust_bill_discount")));
        EXPECT_EQ(lineControlOf(editor, focus), std::pair(1, QString::fromLatin1(c.landsOn)))
            << nameOf(editor, focus) << " " << focus->metaObject()->className();
        // Where the line now stands, in view.
        auto* viewport = focus->parentWidget();
        while (viewport && !qobject_cast<QScrollArea*>(viewport->parentWidget()))
            viewport = viewport->parentWidget();
        ASSERT_NE(viewport, nullptr);
        EXPECT_TRUE(viewport->rect().contains(QRect(focus->mapTo(viewport, QPoint(0, 0)), focus->size())));
        // Keys go on where the owner left them: digits reach no discount.
        QTest::keyClicks(focus, QStringLiteral("7"));
        AppFixture::settle();
        EXPECT_EQ(editor->model().doc().billDiscount, discount);
    }
}

// Other redraws the mouse or the width starts leave the keyboard on a control of the page: a party or an
// item chosen with the mouse hands it to the item search, the next thing to do; fields that only move
// when the window crosses 600 pixels keep it.
TEST(DocEditorScreen, AMouseChoiceOrANarrowerWindowLeavesTheKeyboardOnAControl)
{
    AppFixture app;
    Shop shop(app);
    const auto clickNamed = [&app](const char* name) {
        auto* w = app.find(QLatin1String(name));
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton);
        AppFixture::settle();
    };
    struct Case {
        const char* name;
        int width;
        const char* from; // Tab goes there first
        std::function<void(AppFixture&)> redraw;
        const char* landsOn;
    };
    const Case cases[] = {
        {"party picked with the mouse", 1200, "header_number",
         [&](AppFixture& app) {
             clickNamed("party_select");
             auto* list = qobject_cast<QAbstractItemView*>(app.find(QStringLiteral("picker_list")));
             ASSERT_NE(list, nullptr);
             ASSERT_GT(list->model()->rowCount(), 0);
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                               list->visualRect(list->model()->index(0, 0)).center());
             AppFixture::settle();
             EXPECT_EQ(shop.editor()->model().doc().partyId, std::optional(shop.customerId));
         },
         "items_search"},
        {"item added by clicking a suggestion", 1200, "items_search",
         [&](AppFixture& app) {
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Neem"));
             QTest::qWait(DocEditorScreen::suggestDelayMs + 100);
             AppFixture::settle();
             clickNamed("items_suggestion");
             EXPECT_EQ(shop.editor()->model().doc().lines.size(), 1);
         },
         "items_search"},
        {"one column crossing 600 on the due date", 700, "header_due", [](AppFixture& app) { app.resize(500); },
         "header_due"},
        {"two columns to one on the number", 1200, "header_number", [](AppFixture& app) { app.resize(500); },
         "header_number"},
        {"a click on a bare part of the page", 1200, "header_number",
         [](AppFixture& app) {
             auto* summary = app.find(QStringLiteral("summary_card"));
             ASSERT_NE(summary, nullptr);
             QTest::mouseClick(summary, Qt::LeftButton, Qt::NoModifier, QPoint(summary->width() / 2, 8));
         },
         "header_number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.open(c.width, QStringLiteral("/doc/new?type=sale"));
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(tabTo(app, editor, QLatin1String(c.from)), nullptr);
        c.redraw(app);
        QTest::qWait(100);
        QApplication::setActiveWindow(app.window.get());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no control has the keyboard";
        EXPECT_TRUE(focus->isVisible());
        EXPECT_TRUE(within(editor, focus, QLatin1String(c.landsOn))) << nameOf(editor, focus);
    }

    // With the keyboard nowhere, a click on the page brings it in, so that its keys work again.
    DocEditorScreen* editor = shop.editor();
    QApplication::focusWidget()->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QTest::mouseClick(app.find(QStringLiteral("summary_card")), Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
    EXPECT_EQ(QApplication::focusWidget(), editor);
}

// Whether w shows in the part of its scrolling column above the bottom bar (when the bar is shown).
bool shownAboveTheBar(QWidget* editor, QWidget* w)
{
    if (!inView(w))
        return false;
    auto* bar = editor->findChild<QWidget*>(QStringLiteral("doc_editor_bottom_bar"));
    if (!bar || !bar->isVisible())
        return true;
    return w->mapTo(editor, QPoint(0, w->height())).y() <= bar->mapTo(editor, QPoint(0, 0)).y();
}

// Enter on a line's remove button (or on Remove in its line editor) takes the line off and leaves the
// keyboard on the line that took its place, else on the last line left, where Enter opens the line (never
// on its remove, which the next Enter would press), else on the item search, in view: never on the bill
// discount or another field past the lines, so that a "5" typed next gives no discount.
TEST(DocEditorScreen, EnterOnALinesRemoveLeavesTheKeyboardOnTheLines)
{
    AppFixture app;
    Shop shop(app);
    struct Case {
        const char* name;
        int width;
        int lines;     // the bill's lines, of rice, oil and soap in that order
        int removed;   // Tab goes to this line's remove (0 for the first) and Enter is pressed
        int narrowTo;  // the window narrows to this width right after the key; 0 when it does not
        QStringList left;
        int landsOn;   // the line that has the keyboard afterwards, where Enter opens it; -1 for the item search
        const char* control = "line_remove"; // otherwise the line's editor opens and its Remove takes Enter
    };
    const QString rice = QStringLiteral("Basmati Rice 5kg");
    const QString oil = QStringLiteral("Sunflower Oil 1L");
    const QString soap = QStringLiteral("Neem Soap");
    const Case cases[] = {
        {"the last of three lines in the table", 1200, 3, 2, 0, {rice, oil}, 1},
        {"the last of three lines as cards", 700, 3, 2, 0, {rice, oil}, 1},
        {"the last of three lines, the window narrowing right after", 1200, 3, 2, 700, {rice, oil}, 1},
        {"the middle line in the table", 1200, 3, 1, 0, {rice, soap}, 1},
        {"the middle line as cards", 700, 3, 1, 0, {rice, soap}, 1},
        {"the first line as cards below 600", 500, 3, 0, 0, {oil, soap}, 0},
        {"the only line in the table", 1200, 1, 0, 0, {}, -1},
        {"the only line as a card", 700, 1, 0, 0, {}, -1},
        {"the last line from its editor in the table", 1200, 3, 2, 0, {rice, oil}, 1, "line_item_cell"},
        {"the middle line from its editor as a card", 700, 3, 1, 0, {rice, soap}, 1, "phone_line_card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.open(c.width, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        for (const QString& id : QStringList{shop.riceId, shop.oilId, shop.soapId}.first(c.lines))
            editor->model().addItem(*app.repo->item(id));
        AppFixture::settle();
        const QString control = QLatin1String(c.control);
        ASSERT_NE(tabTo(app, editor, control, c.removed, true), nullptr);
        if (control != u"line_remove") {
            press(app, Qt::Key_Return);
            ui::Overlay* sheet = topOverlay(app);
            ASSERT_NE(sheet, nullptr);
            auto* remove = sheet->findChild<QWidget*>(QStringLiteral("le_remove"));
            ASSERT_NE(remove, nullptr);
            remove->setFocus(Qt::TabFocusReason);
        }

        if (c.narrowTo > 0) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            app.window->resize(c.narrowTo, 800);
            AppFixture::settle();
            QTest::qWait(100);
            QApplication::setActiveWindow(app.window.get());
        } else {
            press(app, Qt::Key_Return);
        }
        QStringList names;
        for (const DocLine& line : editor->model().doc().lines)
            names << line.name;
        EXPECT_EQ(names, c.left);

        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no control has the keyboard";
        if (c.landsOn < 0) {
            EXPECT_TRUE(within(editor, focus, QStringLiteral("items_search"))) << nameOf(editor, focus);
        } else {
            const bool table = c.width >= 1200 && c.narrowTo == 0;
            EXPECT_EQ(lineControlOf(editor, focus),
                      std::pair(c.landsOn, table ? QStringLiteral("line_item_cell") : QStringLiteral("phone_line_card")))
                << nameOf(editor, focus);
        }
        EXPECT_TRUE(shownAboveTheBar(editor, focus)) << nameOf(editor, focus);

        type(app, QStringLiteral("5"));
        EXPECT_EQ(editor->model().doc().billDiscount, 0);
        EXPECT_EQ(editor->model().doc().lines.size(), c.left.size());
        EXPECT_EQ(QApplication::focusWidget(), focus);
        EXPECT_EQ(topOverlay(app), nullptr);
    }
}

// The item name on the line card w is part of (or is); empty outside a card.
QString cardNameOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p->objectName() == u"phone_line_card")
            return p->findChild<QLabel*>(QStringLiteral("line_name"))->text();
    return {};
}

// A line card's minus at 1 takes the line away. At 500 px a bill of Phone Cover ×2 and Tempered Glass ×1:
// Enter on the glass card's minus removes the glass and leaves the keyboard where Enter acts on nothing at
// once (the card that took its place, which it opens, or the item search when no line is left), so the
// next Enter never steps or removes the cover. A minus that would remove shows the waste bin.
TEST(DocEditorScreen, EnterOnAMinusThatRemovesItsLineLeavesEveryOtherLineAsItWas)
{
    AppFixture app;
    Shop shop(app);
    const QString cover = shop.item(QStringLiteral("Phone Cover"), QStringLiteral("PCS"), 199, 18);
    const QString glass = shop.item(QStringLiteral("Tempered Glass"), QStringLiteral("PCS"), 99, 18);
    struct Line {
        QString itemId;
        double qty;
    };
    struct Case {
        const char* name;
        int width;
        QList<Line> lines;
        int pressed;            // the line whose minus Tab reaches and Enter presses (0 for the first)
        QList<double> left;     // the quantities of the lines left, in order
        const char* landsOn;    // the item of the card that has the keyboard afterwards; null for the item search
    };
    const Case cases[] = {
        {"the glass after the cover at 500", 500, {{cover, 2}, {glass, 1}}, 1, {2}, "Phone Cover"},
        {"the glass before the cover at 500", 500, {{glass, 1}, {cover, 2}}, 0, {2}, "Phone Cover"},
        {"the middle of three at 500", 500, {{cover, 2}, {glass, 1}, {shop.soapId, 3}}, 1, {2, 3}, "Neem Soap"},
        {"the glass after the cover in one column at 800", 800, {{cover, 2}, {glass, 1}}, 1, {2}, "Phone Cover"},
        {"the only line at 500", 500, {{glass, 1}}, 0, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.open(c.width, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        for (const Line& line : c.lines) {
            editor->model().addItem(*app.repo->item(line.itemId));
            editor->model().setLineQty(int(editor->model().doc().lines.size()) - 1, line.qty);
        }
        AppFixture::settle();
        ASSERT_EQ(editor->model().doc().lines.size(), c.lines.size());

        // Each minus shows what its next press does: the sign, or the waste bin that removes the line.
        QList<QWidget*> cards = editor->findChildren<QWidget*>(QStringLiteral("phone_line_card"));
        cards.removeIf([](QWidget* card) { return !card->isVisible(); });
        ASSERT_EQ(cards.size(), c.lines.size());
        for (QWidget* card : cards) {
            auto* minus = card->findChild<QToolButton*>(QStringLiteral("step_minus"));
            ASSERT_NE(minus, nullptr);
            const bool removes = card->findChild<QLabel*>(QStringLiteral("step_qty"))->text() == u"1";
            EXPECT_EQ(minus->icon().isNull(), !removes);
            EXPECT_EQ(minus->text(), removes ? QString() : QStringLiteral("\u2212"));
            EXPECT_EQ(minus->toolTip(), removes ? QStringLiteral("Remove") : QString());
        }

        ASSERT_NE(tabTo(app, editor, QStringLiteral("step_minus"), c.pressed, true), nullptr);
        press(app, Qt::Key_Return);
        QList<double> left;
        for (const DocLine& line : editor->model().doc().lines)
            left << line.qty;
        EXPECT_EQ(left, c.left);

        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no control has the keyboard";
        if (!c.landsOn) {
            EXPECT_TRUE(within(editor, focus, QStringLiteral("items_search"))) << nameOf(editor, focus);
        } else {
            EXPECT_EQ(focus->objectName(), QStringLiteral("phone_line_card")) << nameOf(editor, focus);
            EXPECT_EQ(cardNameOf(focus), QLatin1String(c.landsOn));
        }
        EXPECT_TRUE(shownAboveTheBar(editor, focus)) << nameOf(editor, focus);

        // The next Enter opens the line (or does nothing in the empty search); Escape closes what it opened.
        press(app, Qt::Key_Return);
        if (ui::Overlay* sheet = topOverlay(app)) {
            EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("le_name")), nullptr);
            press(app, Qt::Key_Escape);
        }
        EXPECT_EQ(topOverlay(app), nullptr);
        left.clear();
        for (const DocLine& line : editor->model().doc().lines)
            left << line.qty;
        EXPECT_EQ(left, c.left);
    }
}

// A card's minus above 1 keeps the keyboard on the same card's minus, which then shows the waste bin: the
// owner pressing minus on one line sees before the last press that it removes the line.
TEST(DocEditorScreen, AMinusAboveOneStaysOnItsCardAndThenShowsTheWasteBin)
{
    AppFixture app;
    Shop shop(app);
    const QString cover = shop.item(QStringLiteral("Phone Cover"), QStringLiteral("PCS"), 199, 18);
    app.open(500, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId);
    DocEditorScreen* editor = shop.editor();
    ASSERT_NE(editor, nullptr);
    editor->model().addItem(*app.repo->item(cover));
    editor->model().setLineQty(0, 2);
    editor->model().addItem(*app.repo->item(shop.soapId));
    AppFixture::settle();

    ASSERT_NE(tabTo(app, editor, QStringLiteral("step_minus"), 0, true), nullptr);
    press(app, Qt::Key_Return);
    ASSERT_EQ(editor->model().doc().lines.size(), 2);
    EXPECT_EQ(editor->model().doc().lines[0].qty, 1);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_EQ(focus->objectName(), QStringLiteral("step_minus")) << nameOf(editor, focus);
    EXPECT_EQ(cardNameOf(focus), QStringLiteral("Phone Cover"));
    auto* minus = qobject_cast<QToolButton*>(focus);
    ASSERT_NE(minus, nullptr);
    EXPECT_FALSE(minus->icon().isNull());
    EXPECT_EQ(minus->toolTip(), QStringLiteral("Remove"));

    // The press the bin warned of takes the cover away; the soap keeps its 1 and has the keyboard.
    press(app, Qt::Key_Return);
    ASSERT_EQ(editor->model().doc().lines.size(), 1);
    EXPECT_EQ(editor->model().doc().lines[0].name, QStringLiteral("Neem Soap"));
    EXPECT_EQ(editor->model().doc().lines[0].qty, 1);
    focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), QStringLiteral("phone_line_card")) << nameOf(editor, focus);
    EXPECT_EQ(cardNameOf(focus), QStringLiteral("Neem Soap"));
}

// Chooses the shop's customer by keys: Tab to "Select customer", Enter, the name typed in the chooser,
// Down to it and Enter.
void chooseCustomerByKeys(AppFixture& app, QWidget* editor)
{
    ASSERT_NE(tabTo(app, editor, QStringLiteral("party_select"), 0, true), nullptr);
    press(app, Qt::Key_Return);
    ASSERT_NE(topOverlay(app), nullptr);
    type(app, QStringLiteral("Corner"));
    press(app, Qt::Key_Down);
    press(app, Qt::Key_Return);
    EXPECT_EQ(topOverlay(app), nullptr);
}

// The item search takes the keyboard after the customer is chosen and after each item is added by keys,
// and shows where it has it: in its column, above the bottom bar, so that what is typed and what it finds
// can be seen. A window as narrow as a phone, and a wider one of a bill taller than the window.
TEST(DocEditorScreen, TheItemSearchTakesTheKeyboardInViewAfterTheCustomerAndEachItem)
{
    struct Case {
        const char* name;
        int width;
        int height;
    };
    const Case cases[] = {{"a phone's width", 500, 800}, {"one column of a taller bill", 800, 560},
                          {"one column, the bill's first layout", 800, 800}, {"two columns", 1200, 640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        Shop shop(app);
        app.open(c.width, QStringLiteral("/doc/new?type=sale"), c.height);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        QWidget* search = app.find(QStringLiteral("items_search"));
        ASSERT_NE(search, nullptr);

        chooseCustomerByKeys(app, editor);
        EXPECT_EQ(editor->model().doc().partyId, std::optional(shop.customerId));
        QWidget* focus = app.window->focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(search->isAncestorOf(focus)) << nameOf(editor, focus);
        EXPECT_TRUE(shownAboveTheBar(editor, focus));

        int added = 0;
        for (const char* item : {"Neem", "Basmati", "Sunflower"}) {
            SCOPED_TRACE(item);
            type(app, QLatin1String(item));
            press(app, Qt::Key_Return);
            ASSERT_EQ(editor->model().doc().lines.size(), ++added);
            // The offscreen platform may leave the window inactive meanwhile; its focused control is the
            // one that has the keyboard.
            focus = app.window->focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(search->isAncestorOf(focus)) << nameOf(editor, focus);
            EXPECT_TRUE(shownAboveTheBar(editor, focus));
        }

        // What the next text finds shows below it, the search still in view.
        type(app, QStringLiteral("Soap"));
        QTest::qWait(DocEditorScreen::suggestDelayMs + 100);
        AppFixture::settle();
        auto* suggestions = app.find(QStringLiteral("items_suggestions"));
        ASSERT_NE(suggestions, nullptr);
        EXPECT_TRUE(shownAboveTheBar(editor, suggestions));
        EXPECT_TRUE(shownAboveTheBar(editor, app.window->focusWidget()));
    }
}

// A window made lower keeps the control that has the keyboard in view: the column scrolls to it again.
TEST(DocEditorScreen, AWindowMadeLowerKeepsTheFocusedSearchInView)
{
    AppFixture app;
    Shop shop(app);
    app.open(800, QStringLiteral("/doc/new?type=sale"), 800);
    DocEditorScreen* editor = shop.editor();
    ASSERT_NE(editor, nullptr);
    QWidget* search = app.find(QStringLiteral("items_search"));
    ASSERT_NE(search, nullptr);
    chooseCustomerByKeys(app, editor);
    for (int height : {640, 520}) {
        SCOPED_TRACE(height);
        app.resize(800, height);
        AppFixture::settle();
        QWidget* focus = app.window->focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(search->isAncestorOf(focus)) << nameOf(editor, focus);
        EXPECT_TRUE(shownAboveTheBar(editor, focus));
    }
}

TEST(DocEditorScreen, CtrlSSavesAndOpensTheDocument)
{
    AppFixture app;
    Shop shop(app);
    app.open(1200, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId);
    DocEditorScreen* editor = shop.editor();
    ASSERT_NE(editor, nullptr);
    editor->model().addItem(*app.repo->item(shop.oilId));
    AppFixture::settle();
    press(app, Qt::Key_S, Qt::ControlModifier);
    AppFixture::settle();
    const QString id = app.db->scalar(QStringLiteral("SELECT id FROM documents")).toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(app.repo->doc(id)->partyId, shop.customerId);
    EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + id);

    // With nothing on it, the same keys only say what is missing.
    app.open(1200, QStringLiteral("/doc/new?type=purchase"));
    press(app, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
    EXPECT_TRUE(shop.editor() != nullptr);
    auto* toast = app.window->findChild<QLabel*>(QStringLiteral("toast_text"));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), QStringLiteral("Add at least one item"));
}

TEST(DocEditorScreen, CardsFollowTheDocument)
{
    AppFixture app;
    Shop shop(app);
    Doc stored = app.repo->newDoc(shop.bizId, DocType::sale);
    stored.lines = {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 1, .rate = 40}};
    stored.extra.insert(QStringLiteral("eway_bill_no"), QStringLiteral("EWB123"));
    const QString storedId = app.repo->saveDoc(stored);
    const QString limited = app.repo->saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Lakeview Stores"),
                                                      .openingBalance = 45000, .creditLimit = 50000});

    // A number used by another invoice warns; the document's own stored number does not.
    app.open(1200, QStringLiteral("/doc/") + storedId + QStringLiteral("/edit"));
    EXPECT_FALSE(visible(app, QStringLiteral("header_duplicate")));
    // A stored e-way bill number opens the transport section.
    EXPECT_TRUE(visible(app, QStringLiteral("transport_body")));
    app.open(1200, QStringLiteral("/doc/new?type=sale&party=") + limited);
    EXPECT_FALSE(visible(app, QStringLiteral("transport_body")));
    auto* number = app.find<AppField>(QStringLiteral("header_number"));
    number->setText(stored.number);
    AppFixture::settle();
    EXPECT_TRUE(visible(app, QStringLiteral("header_duplicate")));

    // Crossing the credit limit shows the red strip with the projected balance.
    EXPECT_FALSE(visible(app, QStringLiteral("party_credit_warning")));
    shop.editor()->model().addItem(*app.repo->item(shop.riceId));
    shop.editor()->model().setLineQty(0, 20);
    AppFixture::settle();
    ASSERT_TRUE(visible(app, QStringLiteral("party_credit_warning")));
    EXPECT_EQ(app.find<WarnBanner>(QStringLiteral("party_credit_warning"))->text(),
              QStringLiteral("Credit limit ₹50,000.00 will be crossed (₹") + calc::inr(45000 + shop.editor()->model().doc().total).mid(1)
                  + QLatin1Char(')'));

    // The repeat card names the next date and hides it for "Never".
    shop.editor()->model().setDate(QDate(2025, 1, 1).startOfDay());
    shop.editor()->model().setRecurringFrequency(QStringLiteral("weekly"));
    AppFixture::settle();
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("recurring_next"))->text(), QStringLiteral("Next invoice on 08 Jan 2025"));
    shop.editor()->model().setRecurringFrequency(QStringLiteral("none"));
    AppFixture::settle();
    EXPECT_FALSE(visible(app, QStringLiteral("recurring_next")));
    EXPECT_FALSE(visible(app, QStringLiteral("recurring_stop")));

    // The place-of-supply list: codes as text, so 96 comes before 97, both after 38.
    QComboBox* pos = app.find<ChoiceField>(QStringLiteral("party_pos"))->combo();
    QStringList codes;
    for (int i = 0; i < pos->count(); ++i)
        codes << pos->itemData(i).toString();
    EXPECT_EQ(codes.mid(codes.size() - 3), (QStringList{QStringLiteral("38"), QStringLiteral("96"), QStringLiteral("97")}));
    EXPECT_EQ(pos->itemText(codes.size() - 2), QStringLiteral("96-Other Country"));
}

// A charge chosen from the "Add charge" menu takes the code its name was last given, as a typed one does.
TEST(DocEditorScreen, AChargeFromTheMenuTakesItsLastCode)
{
    AppFixture app;
    Shop shop(app);
    Doc earlier = app.repo->newDoc(shop.bizId, DocType::sale);
    earlier.lines = {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 1, .rate = 40}};
    earlier.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 50, .taxRate = 18, .hsn = QStringLiteral("996511")}};
    app.repo->saveDoc(earlier);

    app.open(1200, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId);
    auto* add = app.find<QPushButton>(QStringLiteral("adjust_add_charge"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(add->menu(), nullptr);
    QAction* freight = nullptr;
    for (QAction* a : add->menu()->actions())
        if (a->text() == u"Freight")
            freight = a;
    ASSERT_NE(freight, nullptr);
    freight->trigger();
    AppFixture::settle();
    ASSERT_EQ(shop.editor()->model().doc().charges.size(), 1);
    EXPECT_EQ(shop.editor()->model().doc().charges[0].hsn, QStringLiteral("996511"));
    auto* hsn = app.find<QLineEdit>(QStringLiteral("charge_hsn"));
    ASSERT_NE(hsn, nullptr);
    EXPECT_EQ(hsn->text(), QStringLiteral("996511"));
}

TEST(DocEditorScreen, EachSaveActionLeavesForItsPlace)
{
    AppFixture app;
    Shop shop(app);
    // "Save & New" opens a fresh editor of the same type with the next number.
    app.open(1200, QStringLiteral("/doc/new?type=quotation"));
    shop.editor()->model().addItem(*app.repo->item(shop.soapId));
    AppFixture::settle();
    app.find<QAbstractButton>(QStringLiteral("save_new"))->click();
    AppFixture::settle();
    EXPECT_EQ(app.router->location(), QStringLiteral("/doc/new?type=quotation"));
    ASSERT_NE(shop.editor(), nullptr);
    EXPECT_EQ(shop.editor()->model().doc().number, QStringLiteral("QT-2"));
    EXPECT_FALSE(shop.editor()->model().dirty());

    // "Save & Print" prints the stored document and shows it.
    shop.editor()->model().addItem(*app.repo->item(shop.riceId));
    AppFixture::settle();
    app.find<QAbstractButton>(QStringLiteral("save_print"))->click();
    AppFixture::settle();
    const QString second = app.db->scalar(QStringLiteral("SELECT id FROM documents WHERE number = 'QT-2'")).toString();
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + second);
    auto& printer = static_cast<platform::fakes::FakePrintService&>(*app.services.printer);
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].name, QStringLiteral("Quotation QT-2"));

    // "Save" on a stored document opened from another page goes back to it.
    app.open(1200, QStringLiteral("/sales"));
    app.router->push(QStringLiteral("/doc/") + second + QStringLiteral("/edit"));
    AppFixture::settle();
    ASSERT_NE(shop.editor(), nullptr);
    shop.editor()->model().setLineQty(0, 3);
    app.find<QAbstractButton>(QStringLiteral("save_main"))->click();
    AppFixture::settle();
    EXPECT_EQ(app.router->location(), QStringLiteral("/sales"));
    EXPECT_DOUBLE_EQ(app.repo->doc(second)->lines[0].qty, 3);
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), 2);
}

TEST(DocEditorScreen, EscapeLeavesAtOnceUntilSomethingChangedThenAsksFirst)
{
    AppFixture app;
    Shop shop(app);
    app.router->go(QStringLiteral("/sales"));
    app.open(1200, QStringLiteral("/sales"));
    app.router->push(QStringLiteral("/doc/new?type=sale"));
    AppFixture::settle();
    ASSERT_NE(shop.editor(), nullptr);
    press(app, Qt::Key_Escape);
    EXPECT_EQ(topOverlay(app), nullptr);
    EXPECT_EQ(app.router->location(), QStringLiteral("/sales"));

    app.router->push(QStringLiteral("/doc/new?type=sale"));
    AppFixture::settle();
    auto* notes = app.find<AppField>(QStringLiteral("notes_notes"));
    QTest::keyClicks(notes->textEdit(), QStringLiteral("Gift wrap"));
    AppFixture::settle();
    press(app, Qt::Key_Escape);
    ui::Overlay* ask = topOverlay(app);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("dialog_title"))->text(), QStringLiteral("Discard changes?"));
    EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("dialog_message"))->text(),
              QStringLiteral("Your changes to this document will be lost."));
    ask->findChild<QAbstractButton*>(QStringLiteral("dialog_cancel"))->click();
    AppFixture::settle();
    ASSERT_NE(shop.editor(), nullptr);
    EXPECT_EQ(app.find<AppField>(QStringLiteral("notes_notes"))->text(), QStringLiteral("Gift wrap"));

    press(app, Qt::Key_Escape);
    topOverlay(app)->findChild<QAbstractButton*>(QStringLiteral("dialog_ok"))->click();
    AppFixture::settle();
    EXPECT_EQ(app.router->location(), QStringLiteral("/sales"));
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), 0);
}

TEST(DocEditorScreen, AFailedSaveSaysWhyWritesNothingAndTheNextSaveStoresOneDocument)
{
    AppFixture app;
    Shop shop(app);
    app.open(1200, QStringLiteral("/doc/new?type=sale"));
    DocEditorScreen* editor = shop.editor();
    ASSERT_NE(editor, nullptr);
    editor->model().addItem(*app.repo->item(shop.soapId));
    AppFixture::settle();
    app.db->exec(QStringLiteral("CREATE TEMP TRIGGER refuse_payment BEFORE INSERT ON payments "
                                "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    app.find<QAbstractButton>(QStringLiteral("save_main"))->click();
    AppFixture::settle();
    ASSERT_FALSE(app.messages.isEmpty());
    EXPECT_EQ(app.messages.last(), QStringLiteral("Could not save: disk is full"));
    for (const char* sql : {"SELECT COUNT(*) FROM documents", "SELECT COUNT(*) FROM document_lines",
                            "SELECT COUNT(*) FROM stock_moves WHERE doc_id IS NOT NULL"})
        EXPECT_EQ(count(app, QString::fromLatin1(sql)), 0) << sql;
    ASSERT_EQ(shop.editor(), editor);
    EXPECT_EQ(editor->model().doc().id, QString());
    EXPECT_FALSE(editor->model().saving());
    EXPECT_TRUE(editor->model().dirty());
    EXPECT_TRUE(app.find<QAbstractButton>(QStringLiteral("save_main"))->isEnabled());

    app.db->exec(QStringLiteral("DROP TRIGGER refuse_payment"));
    app.find<QAbstractButton>(QStringLiteral("save_main"))->click();
    AppFixture::settle();
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM payments")), 1);
}

// What the editor says of a save of a sale or a purchase it refuses, in the language on screen.
struct SaidOnSave {
    DocType side;
    const char* lang;
    const char* said;
};

// The editor's save pressed: refused with these words, the editor still open to mend the document.
void expectSaveRefused(AppFixture& app, const Shop& shop, DocEditorScreen* editor, const char* said)
{
    AppFixture::settle();
    app.find<QAbstractButton>(QStringLiteral("save_main"))->click();
    AppFixture::settle();
    ASSERT_FALSE(app.messages.isEmpty());
    EXPECT_EQ(app.messages.last(), QString::fromUtf8(said));
    // A save that went through closes the editor: the caller must not touch it then.
    ASSERT_EQ(shop.editor(), editor);
}

// A sale edited below what its credit note took back is refused as a save, in the language on screen,
// and the editor keeps the edit to change.
TEST(DocEditorScreen, ASaleEditedBelowItsCreditNoteSaysWhichNoteStandsInTheWay)
{
    for (const auto& [lang, said] :
         {std::pair{"en", "Could not save: This bill would keep 1 of Neem Soap, but Credit Note CN-1 takes back 3 of it. "
                          "Lower it on that return first."},
          std::pair{"hi", "सेव नहीं हुआ: इस बिल में Neem Soap के 1 ही रहेंगे, पर क्रेडिट नोट CN-1 उसके 3 वापस लेता है। "
                          "पहले उस वापसी पर मात्रा घटाएँ।"}}) {
        SCOPED_TRACE(lang);
        AppFixture app(AppFixture::Options{.lang = QString::fromLatin1(lang)});
        Shop shop(app);
        Doc sale = app.repo->newDoc(shop.bizId, DocType::sale);
        sale.partyId = shop.customerId;
        sale.partyName = QStringLiteral("Corner Stores");
        sale.lines = {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 5,
                              .unit = QStringLiteral("PCS"), .rate = 40}};
        const QString saleId = app.repo->saveDoc(sale);
        Doc note = app.repo->deriveDoc(saleId, QStringLiteral("return"));
        note.lines[0].qty = 3;
        app.repo->saveDoc(note);
        app.open(1200, QStringLiteral("/doc/") + saleId + QStringLiteral("/edit"));
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        editor->model().setLineQty(0, 1);
        ASSERT_NO_FATAL_FAILURE(expectSaveRefused(app, shop, editor, said));
        EXPECT_EQ(editor->model().doc().lines[0].qty, 1);
        EXPECT_EQ(app.repo->doc(saleId)->lines[0].qty, 5);
    }
}

// A bill whose rate is corrected under its return is refused as a save the same way, naming the return
// and what to do, in the language on screen; sales and purchases alike.
TEST(DocEditorScreen, ABillsRateChangedUnderItsReturnSaysWhichReturnTookIt)
{
    const SaidOnSave cases[] = {
        {DocType::sale, "en",
         "Could not save: Credit Note CN-1 gave back Neem Soap at what this bill charged for it. Take that return off "
         "first, or record the difference as a credit note of its own."},
        {DocType::sale, "hi",
         "सेव नहीं हुआ: क्रेडिट नोट CN-1 ने Neem Soap को इस बिल के दाम पर लौटाया है। पहले वह वापसी हटाएँ, या अंतर को "
         "अलग क्रेडिट नोट में दर्ज करें।"},
        {DocType::purchase, "en",
         "Could not save: Debit Note DN-1 gave back Neem Soap at what this bill charged for it. Take that return off "
         "first, or record the difference as a debit note of its own."},
    };
    for (const SaidOnSave& c : cases) {
        SCOPED_TRACE(std::string(c.side.code().toStdString()) + ", " + c.lang);
        AppFixture app(AppFixture::Options{.lang = QString::fromLatin1(c.lang)});
        Shop shop(app);
        const QString billId = shop.bill(c.side, {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 3,
                                                          .unit = QStringLiteral("PCS"), .rate = 100}},
                                         0);
        Doc note = app.repo->deriveDoc(billId, QStringLiteral("return"));
        note.lines[0].qty = 1;
        app.repo->saveDoc(note);
        app.open(1200, QStringLiteral("/doc/") + billId + QStringLiteral("/edit"));
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        editor->model().setLineRate(0, 90);
        ASSERT_NO_FATAL_FAILURE(expectSaveRefused(app, shop, editor, c.said));
        EXPECT_EQ(editor->model().doc().lines[0].rate, 90);
        EXPECT_EQ(app.repo->doc(billId)->lines[0].rate, 100);
        // The card under the header keeps the reason, with the return a key away.
        EXPECT_NE(app.find<QWidget>(QStringLiteral("doc_editor_refusal")), nullptr);
    }
}

// A bill whose old battery taken in exchange (₹100) outweighs its one Neem Soap at ₹40 (sold with its
// 18 % included, bought with it on top, ₹47.20 and round-off) would come to less than nothing: its save
// is refused saying what it would come to, in the language on screen, and the editor keeps the bill to
// mend; sales and purchases alike.
TEST(DocEditorScreen, ABillThatWouldComeToLessThanNothingIsRefusedAsASave)
{
    const SaidOnSave cases[] = {
        {DocType::sale, "en",
         "Could not save: Invoice INV-1 would come to -₹60.00, less than nothing. Lower its charges below zero."},
        {DocType::sale, "hi",
         "सेव नहीं हुआ: इनवॉइस INV-1 की रकम -₹60.00 होगी, यानी शून्य से कम। इसके शून्य से कम वाले चार्ज घटाएँ।"},
        {DocType::purchase, "en",
         "Could not save: Purchase PUR-1 would come to -₹53.00, less than nothing. Lower its charges below zero."},
    };
    for (const SaidOnSave& c : cases) {
        SCOPED_TRACE(std::string(c.side.code().toStdString()) + ", " + c.lang);
        AppFixture app(AppFixture::Options{.lang = QString::fromLatin1(c.lang)});
        Shop shop(app);
        app.open(1200, QStringLiteral("/doc/new?type=") + c.side.code() + QStringLiteral("&party=")
                           + (c.side == DocType::sale ? shop.customerId : shop.supplierId));
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        editor->model().addItem(*app.repo->item(shop.soapId));
        editor->model().setLineRate(0, 40);
        editor->model().addCharge(QStringLiteral("Old battery exchange"));
        editor->model().setCharge(0, Charge{.name = QStringLiteral("Old battery exchange"), .amount = -100});
        ASSERT_NO_FATAL_FAILURE(expectSaveRefused(app, shop, editor, c.said));
        EXPECT_TRUE(editor->model().dirty());
        EXPECT_EQ(editor->model().doc().charges.size(), 1);
        EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), 0);
    }
}

TEST(DocEditorScreen, ADeletedGodownGivesWayToTheFirstLiveOne)
{
    AppFixture app;
    Shop shop(app);
    JsonMap on;
    on.insert(QStringLiteral("enable_godowns"), true);
    app.repo->updateSettings(shop.bizId, on);
    const QString main = *app.repo->defaultGodownId(shop.bizId);
    const QString back = app.repo->saveGodown(Godown{.businessId = shop.bizId, .name = QStringLiteral("Back store")});
    const QString gone = app.repo->saveGodown(Godown{.businessId = shop.bizId, .name = QStringLiteral("Old shed")});
    Doc sale = app.repo->newDoc(shop.bizId, DocType::sale);
    sale.godownId = gone;
    sale.lines = {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 1, .rate = 40}};
    const QString id = app.repo->saveDoc(sale);
    app.db->softDelete(QStringLiteral("godowns"), gone);
    AppFixture::settle();

    app.open(1200, QStringLiteral("/doc/") + id + QStringLiteral("/edit"));
    DocEditorScreen* editor = shop.editor();
    ASSERT_NE(editor, nullptr);
    auto* godown = app.find<ChoiceField>(QStringLiteral("header_godown"));
    ASSERT_NE(godown, nullptr);
    EXPECT_EQ(godown->value(), main);
    EXPECT_EQ(editor->model().doc().godownId, main);
    EXPECT_TRUE(editor->model().dirty());
    (void)back;

    // A live stored godown is shown and kept as it is.
    Doc kept = app.repo->newDoc(shop.bizId, DocType::sale);
    kept.godownId = back;
    kept.lines = sale.lines;
    const QString keptId = app.repo->saveDoc(kept);
    app.open(1200, QStringLiteral("/doc/") + keptId + QStringLiteral("/edit"));
    EXPECT_EQ(app.find<ChoiceField>(QStringLiteral("header_godown"))->value(), back);
    EXPECT_FALSE(shop.editor()->model().dirty());
}

// The item search reads its suggestions once per change of its text, after a pause in typing; a
// redraw of the editor shows what was read without reading again.
TEST(DocEditorScreen, ItemSuggestionsWaitForAPauseAndAreReadOncePerText)
{
    AppFixture app;
    Shop shop(app);
    app.open(1200, QStringLiteral("/doc/new?type=sale"));
    auto* search = app.find<SearchBox>(QStringLiteral("items_search"));
    ASSERT_NE(search, nullptr);
    const auto shown = [&] {
        QStringList names;
        for (QPushButton* row : app.window->findChildren<QPushButton*>(QStringLiteral("items_suggestion")))
            if (row->isVisibleTo(app.window.get()))
                names << row->findChild<QLabel*>()->text();
        return names;
    };
    const auto pause = [] {
        QTest::qWait(DocEditorScreen::suggestDelayMs + 50);
        AppFixture::settle();
    };

    QTest::keyClicks(search->lineEdit(), QStringLiteral("oi"));
    AppFixture::settle();
    EXPECT_FALSE(visible(app, QStringLiteral("items_suggestions")));
    pause();
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Sunflower Oil 1L")});

    // An item stored meanwhile is not read by a redraw (a line added, the totals recalculated) ...
    shop.item(QStringLiteral("Mustard Oil 1L"), QStringLiteral("BTL"), 180, 5);
    shop.editor()->model().addItem(*app.repo->item(shop.riceId));
    AppFixture::settle();
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Sunflower Oil 1L")});
    // ... only by the next change of the text, once it pauses.
    QTest::keyClicks(search->lineEdit(), QStringLiteral("l"));
    pause();
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Mustard Oil 1L"), QStringLiteral("Sunflower Oil 1L")}));

    // Clearing the box hides them at once.
    search->setText(QString());
    AppFixture::settle();
    EXPECT_FALSE(visible(app, QStringLiteral("items_suggestions")));
}

TEST(DocEditorScreen, StoredDocumentShowsItsTitleAndAnUnknownOneTheErrorPage)
{
    AppFixture app;
    Shop shop(app);
    app.open(900, QStringLiteral("/doc/nope/edit"));
    EXPECT_NE(app.find(QStringLiteral("doc_editor_error")), nullptr);
    EXPECT_EQ(app.find(QStringLiteral("doc_editor_page")), nullptr);

    Doc sale = app.repo->newDoc(shop.bizId, DocType::sale);
    sale.lines = {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 1, .rate = 40}};
    const QString id = app.repo->saveDoc(sale);
    app.open(900, QStringLiteral("/doc/") + id + QStringLiteral("/edit"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("app_bar_title"))->text(), QStringLiteral("Edit Invoice ") + sale.number);
    EXPECT_EQ(app.find(QStringLiteral("doc_editor_type_menu")), nullptr);
}

// A bill with a customer's payment given another customer: Save asks first, saying whose payment stays
// behind; "Save anyway" saves it, and the payment stays with its customer as an advance.
TEST(DocEditorScreen, GivingAPaidBillAnotherPartyAsksBeforeItSaves)
{
    AppFixture app;
    Shop shop(app);
    const PartPaidBill bill(shop);
    app.open(1200, QStringLiteral("/doc/") + bill.id + QStringLiteral("/edit"));
    ASSERT_NE(shop.editor(), nullptr);
    press(app, Qt::Key_F3);
    ASSERT_NE(topOverlay(app), nullptr) << "no chooser open";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Chetan"));
    AppFixture::settle();
    press(app, Qt::Key_Down);
    press(app, Qt::Key_Return);
    ASSERT_EQ(topOverlay(app), nullptr) << "the chooser stayed open";
    ASSERT_EQ(shop.editor()->model().doc().partyId, bill.chetanId);

    for (const char* answer : {"dialog_cancel", "dialog_ok"}) {
        SCOPED_TRACE(answer);
        app.find<QAbstractButton>(QStringLiteral("save_main"))->click();
        AppFixture::settle();
        ui::Overlay* ask = topOverlay(app);
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("dialog_title"))->text(),
                  QStringLiteral("Payments stay with the old party"));
        EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("dialog_message"))->text(),
                  QStringLiteral("₹400.00 received from Corner Stores stays with them as an advance, and this bill will "
                                 "show it as due."));
        ask->findChild<QAbstractButton*>(QString::fromLatin1(answer))->click();
        AppFixture::settle();
    }
    const Doc saved = *app.repo->doc(bill.id);
    EXPECT_EQ(saved.partyId, bill.chetanId);
    EXPECT_EQ(saved.paid, 0);
    EXPECT_EQ(app.repo->party(shop.customerId)->balance, 2500 - 400);
    EXPECT_EQ(app.repo->party(bill.chetanId)->balance, 1000);
}

// A bill of Ravi's with ₹400 received on a separate receipt, given to Sunita in the editor: Ctrl+S asks with
// the keyboard on "Cancel", so a reflex Enter leaves the bill with Ravi and his ₹400 on it; Tab then Enter
// saves it, once, with the ₹400 kept by Ravi as an advance.
TEST(DocEditorScreen, TheQuestionBeforeAPaymentStaysBehindOpensOnCancel)
{
    AppFixture app;
    Shop shop(app);
    const QString ravi = app.repo->saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Ravi Kumar"),
                                                   .stateCode = QStringLiteral("27")});
    const QString sunita = app.repo->saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Sunita Devi"),
                                                     .stateCode = QStringLiteral("27")});
    Doc sale = app.repo->newDoc(shop.bizId, DocType::sale);
    sale.partyId = ravi;
    sale.partyName = QStringLiteral("Ravi Kumar");
    sale.lines = {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 25,
                          .unit = QStringLiteral("PCS"), .rate = 40}};
    const QString billId = app.repo->saveDoc(sale);
    Payment receipt{.businessId = shop.bizId, .direction = QStringLiteral("in"), .date = QDate::currentDate().startOfDay(),
                    .partyId = ravi, .partyName = QStringLiteral("Ravi Kumar"), .amount = 400};
    const QString receiptId = app.repo->recordPayment(receipt, Allocations{{billId, 400}});
    ASSERT_EQ(app.repo->doc(billId)->paid, 400);

    app.open(500, QStringLiteral("/doc/") + billId + QStringLiteral("/edit"));
    ASSERT_NE(shop.editor(), nullptr);
    shop.editor()->model().chooseParty(*app.repo->party(sunita));
    AppFixture::settle();

    const auto ask = [&] {
        press(app, Qt::Key_S, Qt::ControlModifier);
        ui::Overlay* question = topOverlay(app);
        if (!question)
            return static_cast<ui::Overlay*>(nullptr);
        EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("dialog_title"))->text(),
                  QStringLiteral("Payments stay with the old party"));
        EXPECT_EQ(QApplication::focusWidget(), question->findChild<QWidget*>(QStringLiteral("dialog_cancel")));
        return question;
    };
    ASSERT_NE(ask(), nullptr);
    press(app, Qt::Key_Return);
    EXPECT_EQ(topOverlay(app), nullptr);
    Doc stored = *app.repo->doc(billId);
    EXPECT_EQ(stored.partyId, ravi);
    EXPECT_EQ(stored.paid, 400);
    EXPECT_EQ(app.repo->paymentAllocations(receiptId).size(), 1);
    ASSERT_NE(shop.editor(), nullptr) << "the editor left without saving";

    ASSERT_NE(ask(), nullptr);
    press(app, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("dialog_ok"));
    press(app, Qt::Key_Return);
    EXPECT_EQ(topOverlay(app), nullptr);
    stored = *app.repo->doc(billId);
    EXPECT_EQ(stored.partyId, sunita);
    EXPECT_EQ(stored.paid, 0);
    EXPECT_TRUE(app.repo->paymentAllocations(receiptId).isEmpty());
    EXPECT_EQ(app.repo->payment(receiptId)->partyId, ravi);
    EXPECT_EQ(app.repo->party(ravi)->balance, -400);
    EXPECT_EQ(app.repo->party(sunita)->balance, 1000);
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
}

// The editor's other questions whose "Save anyway" moves money open on "Cancel" too: a first Enter saves
// nothing, Tab then Enter saves once. Serial numbers that do not match the quantity move none and open on
// "Save anyway".
TEST(DocEditorScreen, SaveQuestionsThatMoveMoneyOpenOnCancel)
{
    AppFixture app;
    Shop shop(app);
    const QString limited = app.repo->saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Lakeview Stores"),
                                                      .openingBalance = 45000, .creditLimit = 50000});
    const QString phone = shop.phoneInStock();
    struct Case {
        const char* name;
        QString route;
        std::function<void(DocEditorScreenState&)> fill;
        const char* title;
        const char* opensOn;
    };
    const Case cases[] = {
        {"credit limit crossed", QStringLiteral("/doc/new?type=sale&party=") + limited,
         [&](DocEditorScreenState& m) {
             m.addItem(*app.repo->item(shop.riceId));
             m.setLineQty(0, 20);
         },
         "Credit limit crossed", "dialog_cancel"},
        {"a walk-in sale not fully paid", QStringLiteral("/doc/new?type=sale"),
         [&](DocEditorScreenState& m) {
             m.addItem(*app.repo->item(shop.riceId));
             m.setSplitAmount(0, 100);
         },
         "Cash sale not fully paid", "dialog_cancel"},
        {"serials that do not match the quantity", QStringLiteral("/doc/new?type=sale&party=") + shop.customerId,
         [&](DocEditorScreenState& m) {
             m.addItem(*app.repo->item(phone));
             m.setLineQty(0, 2);
             m.doc().lines[0].serials = QStringLiteral("IMEI-1");
         },
         "Serial numbers do not match quantity", "dialog_ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = count(app, QStringLiteral("SELECT COUNT(*) FROM documents"));
        app.open(500, c.route);
        ASSERT_NE(shop.editor(), nullptr);
        c.fill(shop.editor()->model());
        AppFixture::settle();
        press(app, Qt::Key_S, Qt::ControlModifier);
        ui::Overlay* question = topOverlay(app);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("dialog_title"))->text(), QLatin1String(c.title));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.opensOn));
        if (QLatin1String(c.opensOn) == u"dialog_ok") {
            question->findChild<QAbstractButton*>(QStringLiteral("dialog_cancel"))->click();
            AppFixture::settle();
            continue;
        }
        press(app, Qt::Key_Return);
        EXPECT_EQ(topOverlay(app), nullptr);
        EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), before);
        press(app, Qt::Key_S, Qt::ControlModifier);
        ASSERT_NE(topOverlay(app), nullptr);
        press(app, Qt::Key_Tab);
        press(app, Qt::Key_Return);
        EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), before + 1);
    }
}

// The lines as drawn (table rows or cards), from the top.
QList<QWidget*> linesFromTop(DocEditorScreen* editor)
{
    QList<QWidget*> rows;
    for (const char* shape : {"wide_line_row", "phone_line_card"})
        for (QWidget* row : editor->findChildren<QWidget*>(QLatin1String(shape)))
            if (row->isVisible())
                rows << row;
    std::sort(rows.begin(), rows.end(), [editor](QWidget* a, QWidget* b) {
        return a->mapTo(editor, QPoint(0, 0)).y() < b->mapTo(editor, QPoint(0, 0)).y();
    });
    return rows;
}

// A save refused for a phone already sold on another bill marks the line that carries it: the reason stays
// under that line after the toast, the other line shows none, and the line reads "1 serial". Changing the
// line takes the mark away.
TEST(DocEditorScreen, ASerialRefusedOnSaveMarksItsLineUntilTheLineChanges)
{
    AppFixture app;
    Shop shop(app);
    const QString phone = shop.phoneInStock();
    Doc earlier = app.repo->newDoc(shop.bizId, DocType::sale);
    earlier.partyId = shop.customerId;
    earlier.lines = {DocLine{.itemId = phone, .name = QStringLiteral("Phone X1"), .qty = 1, .rate = 15000,
                             .serials = QStringLiteral("IMEI-1")}};
    app.repo->saveDoc(earlier);
    const qint64 before = count(app, QStringLiteral("SELECT COUNT(*) FROM documents"));

    for (const int width : {500, 1200}) {
        SCOPED_TRACE(width);
        app.open(width, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        editor->model().addItem(*app.repo->item(shop.soapId));
        editor->model().addItem(*app.repo->item(phone));
        editor->model().doc().lines[1].serials = QStringLiteral("IMEI-1");
        AppFixture::settle();
        press(app, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), before);

        // The reason under each line, from the top.
        const auto warnings = [&] {
            QStringList out;
            for (QWidget* row : linesFromTop(editor)) {
                auto* warning = row->findChild<QLabel*>(QStringLiteral("line_error"));
                out << (warning && warning->isVisibleTo(row) ? warning->text() : QString());
            }
            return out;
        };
        const QStringList marked = warnings();
        ASSERT_EQ(marked.size(), 2);
        EXPECT_EQ(marked[0], QString());
        EXPECT_TRUE(marked[1].contains(QStringLiteral("IMEI-1"))) << marked[1].toStdString();
        const QString details = [&] {
            QStringList out;
            for (auto* label : editor->findChildren<QLabel*>(QStringLiteral("line_details")))
                if (label->isVisible())
                    out << label->text();
            return out.join(u'|');
        }();
        EXPECT_TRUE(details.contains(QStringLiteral("1 serial"))) << details.toStdString();
        EXPECT_FALSE(details.contains(QStringLiteral("1 serials"))) << details.toStdString();

        // Still there once the toast is long gone and the page drawn again.
        editor->model().setLineRate(0, 45);
        AppFixture::settle();
        EXPECT_EQ(warnings(), marked);

        editor->model().doc().lines[1].serials = QStringLiteral("IMEI-2");
        editor->model().setLineRate(1, 15000);
        AppFixture::settle();
        const QStringList after = warnings();
        ASSERT_EQ(after.size(), 2);
        EXPECT_EQ(after[0], QString());
        EXPECT_FALSE(after[1].contains(QStringLiteral("IMEI-1"))) << after[1].toStdString();
        editor->model().setDirty(false);
    }
}

// One phone typed on two lines of a bill: the save is refused and the reason stands under the first of
// them. The keyboard, on the item search when Save was pressed, goes to that line, so the owner mends it
// where it says why; the line is in view.
TEST(DocEditorScreen, AfterASerialTwiceRefusalTheKeyboardIsOnTheMarkedLine)
{
    AppFixture app;
    Shop shop(app);
    const QString phone = shop.phoneInStock();
    const qint64 before = count(app, QStringLiteral("SELECT COUNT(*) FROM documents"));

    for (const int width : {500, 1200}) {
        SCOPED_TRACE(width);
        app.open(width, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId, 600);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        editor->model().addItem(*app.repo->item(shop.riceId));
        editor->model().addItem(*app.repo->item(shop.oilId));
        editor->model().addItem(*app.repo->item(phone));
        editor->model().addItem(*app.repo->item(phone));
        editor->model().doc().lines[2].serials = QStringLiteral("IMEI-1");
        editor->model().doc().lines[3].serials = QStringLiteral("IMEI-1");
        AppFixture::settle();
        auto* search = app.find<SearchBox>(QStringLiteral("items_search"));
        ASSERT_NE(search, nullptr);
        search->lineEdit()->setFocus(Qt::TabFocusReason);
        AppFixture::settle();
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), before);
        ASSERT_FALSE(app.messages.isEmpty());
        EXPECT_TRUE(app.messages.last().contains(QStringLiteral("is on this bill twice"))) << app.messages.last().toStdString();

        // The rows as drawn, from the top; the third carries the reason.
        const QList<QWidget*> rows = linesFromTop(editor);
        ASSERT_EQ(rows.size(), 4);
        auto* warning = rows[2]->findChild<QLabel*>(QStringLiteral("line_error"));
        ASSERT_NE(warning, nullptr);
        EXPECT_TRUE(warning->isVisibleTo(rows[2]) && warning->text().contains(QStringLiteral("IMEI-1")))
            << warning->text().toStdString();

        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus == rows[2] || rows[2]->isAncestorOf(focus)) << focus->objectName().toStdString();
        // In view: inside the column that scrolls it.
        QScrollArea* column = nullptr;
        for (QWidget* p = focus->parentWidget(); p && !column; p = p->parentWidget())
            column = qobject_cast<QScrollArea*>(p);
        ASSERT_NE(column, nullptr);
        const QRect shown(focus->mapTo(column->viewport(), QPoint(0, 0)), focus->size());
        EXPECT_TRUE(column->viewport()->rect().contains(shown)) << shown.y() << "+" << shown.height();
        EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("editor-serial-twice-%1").arg(width)));
        editor->model().setDirty(false);
    }
}

// What a line's row says of a save refused for it; empty when it says nothing.
QString lineError(QWidget* row)
{
    auto* error = row->findChild<QLabel*>(QStringLiteral("line_error"));
    return error && error->isVisibleTo(row) ? error->text() : QString();
}

// Whether the keyboard is inside w, and w is shown whole in the column that scrolls it.
bool holdsKeyboardInView(QWidget* w)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != w && !w->isAncestorOf(focus)))
        return false;
    for (QWidget* p = focus->parentWidget(); p; p = p->parentWidget())
        if (auto* column = qobject_cast<QScrollArea*>(p))
            return column->viewport()->rect().contains(QRect(focus->mapTo(column->viewport(), QPoint(0, 0)), focus->size()));
    return false;
}

// The quantity cell of the line (from the top) reached by Tab from the item search, above the lines.
QWidget* tabToQuantity(AppFixture& app, DocEditorScreen* editor, int line)
{
    auto* search = app.find<SearchBox>(QStringLiteral("items_search"));
    if (!search)
        return nullptr;
    search->lineEdit()->setFocus(Qt::TabFocusReason);
    AppFixture::settle();
    return tabTo(app, editor, QStringLiteral("line_qty"), line);
}

// A credit note or debit note made from a two-line bill: 0 typed on the line not coming back, Ctrl+S
// saves the other line alone, at the figures the editor showed for it. Both lines at 0 first: nothing
// comes back, and the first line says so, with the keyboard on its quantity.
TEST(DocEditorScreen, ALineTypedToZeroOnAReturnIsLeftOutAndCtrlSSavesTheRest)
{
    AppFixture app;
    Shop shop(app);
    // The window shown and laid out at its width before the return opens in it, as when the owner
    // comes from the bill.
    app.open(1200, QStringLiteral("/doc/new?type=sale"), 1000);
    for (const DocType side : {DocType::sale, DocType::purchase}) {
        const bool sale = side == DocType::sale;
        SCOPED_TRACE(sale ? "credit note" : "debit note");
        const QString billId =
            shop.bill(side,
                      {DocLine{.itemId = shop.riceId, .name = QStringLiteral("Basmati Rice 5kg"), .qty = 2,
                               .unit = QStringLiteral("BAG"), .rate = 450, .discountAmt = 50, .taxRate = 5},
                       DocLine{.itemId = shop.oilId, .name = QStringLiteral("Sunflower Oil 1L"), .qty = 3,
                               .unit = QStringLiteral("BTL"), .rate = 160, .taxRate = 5}},
                      40);
        const QString type = sale ? QStringLiteral("sale_return") : QStringLiteral("purchase_return");
        app.open(1200, QStringLiteral("/doc/new?type=%1&mode=return&from=%2").arg(type, billId), 1000);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        AppFixture::settle();
        const auto returns = [&] {
            return app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE type = ?"), {type}).toLongLong();
        };

        for (const int line : {1, 0}) {
            ASSERT_NE(tabToQuantity(app, editor, line), nullptr) << line;
            ::type(app, QStringLiteral("0"));
        }
        ASSERT_NE(tabToQuantity(app, editor, 1), nullptr);
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(returns(), 0);
        const QString none = QStringLiteral("Every line is at 0: type the quantity coming back on at least one line.");
        QList<QWidget*> rows = linesFromTop(editor);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(lineError(rows[0]), none);
        EXPECT_EQ(lineError(rows[1]), QString());
        auto* firstQty = rows[0]->findChild<QWidget*>(QStringLiteral("line_qty"));
        ASSERT_NE(firstQty, nullptr);
        EXPECT_TRUE(holdsKeyboardInView(firstQty)) << focusPath();

        // The rice comes back after all; the oil stays at 0 and is not saved.
        ::type(app, QStringLiteral("2"));
        rows = linesFromTop(editor);
        EXPECT_EQ(lineError(rows[0]), QString());
        const Doc shown = editor->model().doc();
        auto* total = app.find<QLabel>(QStringLiteral("sum_total"));
        ASSERT_NE(total, nullptr);
        const QString shownTotal = total->text();
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        ASSERT_EQ(returns(), 1);
        const QString id =
            app.db->scalar(QStringLiteral("SELECT id FROM documents WHERE type = ?"), {type}).toString();
        EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + id);
        const std::optional<Doc> saved = app.repo->doc(id);
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->lines.size(), 1);
        EXPECT_EQ(saved->lines[0].itemId, shop.riceId);
        EXPECT_DOUBLE_EQ(saved->lines[0].qty, 2);
        EXPECT_DOUBLE_EQ(saved->lines[0].discountAmt, shown.lines[0].discountAmt);
        EXPECT_DOUBLE_EQ(saved->billDiscount, shown.billDiscount);
        EXPECT_DOUBLE_EQ(saved->taxable, shown.taxable);
        EXPECT_DOUBLE_EQ(saved->taxTotal, shown.taxTotal);
        EXPECT_EQ(calc::inr(saved->total), shownTotal);
    }
}

// The rest of a bill with 5 % off, opened in the editor and saved by Ctrl+S as it stands: Packing ₹35.50 at
// 18 % and Packing ₹35.50 at 5 % less ₹5 with the first given back; Packing ₹15 less ₹5 and a soap at ₹40
// with the packing given back at ₹7.50 less ₹5 (credit note and debit note). The save opens the return.
TEST(DocEditorScreen, TheRestOfABillWithAPercentOffSavesByCtrlSAsOffered)
{
    AppFixture app;
    Shop shop(app);
    app.open(1200, QStringLiteral("/doc/new?type=sale"), 1000);
    const auto packing = [](double rate, double taxRate, double discountAmt) {
        return DocLine{.name = QStringLiteral("Packing"), .qty = 1, .unit = QStringLiteral("NOS"), .rate = rate,
                       .discountAmt = discountAmt, .taxRate = taxRate};
    };
    for (const DocType side : {DocType::sale, DocType::purchase}) {
        for (const bool twoPackings : {true, false}) {
            const bool sale = side == DocType::sale;
            SCOPED_TRACE(std::string(sale ? "credit note" : "debit note") + (twoPackings ? ", two packings" : ", packing and soap"));
            Doc bill = app.repo->newDoc(shop.bizId, side);
            bill.partyId = sale ? shop.customerId : shop.supplierId;
            bill.partyName = app.repo->party(*bill.partyId)->name;
            bill.lines = twoPackings ? QList<DocLine>{packing(35.5, 18, 0), packing(35.5, 5, 5)}
                                     : QList<DocLine>{packing(15, 0, 5),
                                                      DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 1,
                                                              .unit = QStringLiteral("PCS"), .rate = 40, .taxRate = 18}};
            bill.billDiscountPct = 5;
            const QString billId = app.repo->saveDoc(bill);
            Doc first = app.repo->deriveDoc(billId, QStringLiteral("return"));
            first.lines.removeAt(1);
            if (!twoPackings)
                first.lines[0].rate = 7.5;
            app.repo->saveDoc(first);

            const QString type = sale ? QStringLiteral("sale_return") : QStringLiteral("purchase_return");
            const auto returns = [&] {
                return app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE ref_doc_id = ?"), {billId}).toLongLong();
            };
            app.open(1200, QStringLiteral("/doc/new?type=%1&mode=return&from=%2").arg(type, billId), 1000);
            DocEditorScreen* editor = shop.editor();
            ASSERT_NE(editor, nullptr);
            AppFixture::settle();
            const Doc shown = editor->model().doc();
            ASSERT_NE(tabToQuantity(app, editor, 0), nullptr);
            press(app, Qt::Key_S, Qt::ControlModifier);
            AppFixture::settle();
            ASSERT_EQ(returns(), 2);
            const QString id = app.db->scalar(QStringLiteral("SELECT id FROM documents WHERE ref_doc_id = ? AND id != ? "
                                                             "ORDER BY rowid DESC LIMIT 1"),
                                              {billId, first.id})
                                   .toString();
            EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + id);
            const std::optional<Doc> saved = app.repo->doc(id);
            ASSERT_TRUE(saved);
            EXPECT_DOUBLE_EQ(saved->total, shown.total);
            ASSERT_EQ(saved->lines.size(), shown.lines.size());
            for (qsizetype i = 0; i < shown.lines.size(); ++i)
                EXPECT_DOUBLE_EQ(saved->lines[i].discountAmt, shown.lines[i].discountAmt) << i;
        }
    }
}

// 2 × ₹100 with Packing ₹20 at 18 % and "Old battery exchange" −₹50; the goods went back at ₹70 a unit
// without the exchange. The rest opens with the packing and ₹23.60 of the exchange, all the packing can
// carry, and Ctrl+S saves it as it stands, at nothing (credit note and debit note).
TEST(DocEditorScreen, TheRestCarryingAChargeBelowZeroSavesByCtrlSAsOffered)
{
    AppFixture app;
    Shop shop(app);
    app.open(1200, QStringLiteral("/doc/new?type=sale"), 1000);
    for (const DocType side : {DocType::sale, DocType::purchase}) {
        const bool sale = side == DocType::sale;
        SCOPED_TRACE(sale ? "credit note" : "debit note");
        const QString billId = shop.bill(
            side,
            {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 2, .unit = QStringLiteral("PCS"),
                     .rate = 100},
             DocLine{.name = QStringLiteral("Packing"), .qty = 1, .unit = QStringLiteral("NOS"), .rate = 20, .taxRate = 18}},
            0, {Charge{.name = QStringLiteral("Old battery exchange"), .amount = -50}});
        Doc first = app.repo->deriveDoc(billId, QStringLiteral("return"));
        first.lines = {first.lines[0]};
        first.lines[0].rate = 70;
        first.charges.clear();
        app.repo->saveDoc(first);

        const QString type = sale ? QStringLiteral("sale_return") : QStringLiteral("purchase_return");
        app.open(1200, QStringLiteral("/doc/new?type=%1&mode=return&from=%2").arg(type, billId), 1000);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        AppFixture::settle();
        const Doc shown = editor->model().doc();
        ASSERT_EQ(shown.charges.size(), 1);
        EXPECT_DOUBLE_EQ(shown.charges[0].amount, -23.6);
        ASSERT_NE(tabToQuantity(app, editor, 0), nullptr);
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        const QString id = app.db->scalar(QStringLiteral("SELECT id FROM documents WHERE ref_doc_id = ? AND id != ? "
                                                         "ORDER BY rowid DESC LIMIT 1"),
                                          {billId, first.id})
                               .toString();
        ASSERT_FALSE(id.isEmpty());
        EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + id);
        const std::optional<Doc> saved = app.repo->doc(id);
        ASSERT_TRUE(saved);
        EXPECT_DOUBLE_EQ(saved->total, 0);
        ASSERT_EQ(saved->charges.size(), 1);
        EXPECT_DOUBLE_EQ(saved->charges[0].amount, -23.6);
    }
}

// On an ordinary sale a save refused for a line marks that line, as a form marks a field, and takes the
// keyboard from wherever it was to the line's quantity, in view: a line at 0, and a line beyond the stock
// when negative stock is off. Mending the quantity takes the mark away, and the sale saves.
TEST(DocEditorScreen, ASaveRefusedForALineMarksItAndTakesTheKeyboardToItsQuantity)
{
    struct Case {
        const char* name;
        int width;
        double qty;          // put on the second line
        const char* reason;  // what the line says
        const char* mended;  // typed on the wide row's quantity to mend it
    };
    const Case cases[] = {
        {"at 0, table", 1200, 0, "Quantity must be more than zero", "3"},
        {"at 0, cards", 500, 0, "Quantity must be more than zero", nullptr},
        {"beyond stock, table", 1200, 60, "Only 50 BTL in stock", "5"},
        {"beyond stock, cards", 500, 60, "Only 50 BTL in stock", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        Shop shop(app);
        JsonMap settings;
        settings.insert(QStringLiteral("allow_negative_stock"), false);
        app.repo->updateSettings(shop.bizId, settings);
        DocEditorScreen* editor = shop.saleWithTwoLines(c.width, 600);
        ASSERT_NE(editor, nullptr);
        const bool table = c.width >= 900;
        if (table) {
            ASSERT_NE(tabToQuantity(app, editor, 1), nullptr);
            type(app, calc::qtyStr(c.qty));
        } else {
            // A card steps by whole units and takes a line away at 0: its quantity is typed elsewhere.
            editor->model().setLineQty(1, c.qty);
            AppFixture::settle();
        }
        ASSERT_DOUBLE_EQ(editor->model().doc().lines[1].qty, c.qty);
        // The keyboard left on the other line.
        QList<QWidget*> rows = linesFromTop(editor);
        ASSERT_EQ(rows.size(), 2);
        QList<QWidget*> stops;
        ui::tabStops(rows[0], stops);
        ASSERT_FALSE(stops.isEmpty());
        stops.first()->setFocus(Qt::TabFocusReason);
        AppFixture::settle();

        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), 0);
        rows = linesFromTop(editor);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(lineError(rows[0]), QString());
        EXPECT_EQ(lineError(rows[1]), QString::fromUtf8(c.reason));
        // Said beside the line only: nothing at the foot of the window covers it.
        const auto* toast = app.window->findChild<QLabel*>(QStringLiteral("toast_text"));
        EXPECT_TRUE(toast == nullptr || !toast->isVisible()) << toast->text().toStdString();
        if (!table) {
            EXPECT_TRUE(holdsKeyboardInView(rows[1])) << focusPath();
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_line_refused_%1").arg(c.width)));
            editor->model().setDirty(false);
            continue;
        }
        auto* qty = rows[1]->findChild<docs::NumCell*>(QStringLiteral("line_qty"));
        ASSERT_NE(qty, nullptr);
        EXPECT_TRUE(holdsKeyboardInView(qty)) << focusPath();
        auto* box = qty->lineEdit()->parentWidget();
        EXPECT_TRUE(box->property("invalid").toBool());
        EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_line_refused_%1").arg(c.width)));

        type(app, QString::fromLatin1(c.mended));
        rows = linesFromTop(editor);
        EXPECT_EQ(lineError(rows[1]), QString());
        EXPECT_FALSE(box->property("invalid").toBool());
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
    }
}

// The quantity of a line drawn as a mark of a save refused for it: the table's cell outlined as a
// field's error, or the card's stepper outlined in red (a card with none drawn as `unmarked`).
bool quantityMarked(QWidget* row, QWidget* unmarked)
{
    if (auto* qty = row->findChild<docs::NumCell*>(QStringLiteral("line_qty")))
        return qty->lineEdit()->parentWidget()->property("invalid").toBool();
    const auto stepper = [](QWidget* card) {
        auto* frame = card->findChild<QFrame*>(QStringLiteral("line_stepper"));
        return frame ? frame->styleSheet() : QString();
    };
    return stepper(row) != stepper(unmarked);
}

// Tabs from the item search to the third line's mend: its quantity cell in the table, its "+" on a card.
QWidget* tabToThirdLine(AppFixture& app, DocEditorScreen* editor, bool table)
{
    if (table)
        return tabToQuantity(app, editor, 2);
    auto* search = app.find<SearchBox>(QStringLiteral("items_search"));
    if (!search)
        return nullptr;
    search->lineEdit()->setFocus(Qt::TabFocusReason);
    AppFixture::settle();
    return tabTo(app, editor, QStringLiteral("step_plus"), 2, true);
}

// A credit note or debit note of three lines all at 0: Save marks the first line with why, on its
// quantity. The third line brought to 1 mends the document, so the first line's reason and red outline go
// at once, though that line was not touched, and Save then goes through with the third line alone. In the
// table the 1 is typed; on the cards of a 500 px window the third card's "+" is pressed.
TEST(DocEditorScreen, EveryLineAtZeroIsNoLongerSaidOnTheFirstLineOnceAnyLineComesBack)
{
    struct Case {
        const char* name;
        DocType side;
        int width;
    };
    const Case cases[] = {
        {"credit note, table", DocType::sale, 1200},
        {"credit note, cards", DocType::sale, 500},
        {"debit note, table", DocType::purchase, 1200},
        {"debit note, cards", DocType::purchase, 500},
    };
    const QString none = QStringLiteral("Every line is at 0: type the quantity coming back on at least one line.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        Shop shop(app);
        const bool sale = c.side == DocType::sale;
        const QString billId =
            shop.bill(c.side,
                      {DocLine{.itemId = shop.riceId, .name = QStringLiteral("Basmati Rice 5kg"), .qty = 2,
                               .unit = QStringLiteral("BAG"), .rate = 450, .taxRate = 5},
                       DocLine{.itemId = shop.oilId, .name = QStringLiteral("Sunflower Oil 1L"), .qty = 3,
                               .unit = QStringLiteral("BTL"), .rate = 160, .taxRate = 5},
                       DocLine{.itemId = shop.soapId, .name = QStringLiteral("Neem Soap"), .qty = 4,
                               .unit = QStringLiteral("PCS"), .rate = 40, .taxRate = 18}},
                      0);
        const QString type = sale ? QStringLiteral("sale_return") : QStringLiteral("purchase_return");
        // The window shown and laid out at its width before the return opens in it, as when the owner
        // comes from the bill.
        app.open(c.width, QStringLiteral("/doc/new?type=sale"), 800);
        app.open(c.width, QStringLiteral("/doc/new?type=%1&mode=return&from=%2").arg(type, billId), 800);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        AppFixture::settle();
        const auto returns = [&] {
            return app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE type = ?"), {type}).toLongLong();
        };
        const bool table = c.width >= 900;
        if (table) {
            for (const int line : {0, 1, 2}) {
                ASSERT_NE(tabToQuantity(app, editor, line), nullptr) << line;
                ::type(app, QStringLiteral("0"));
            }
        } else {
            // A card steps by whole units and takes a line away at 0: its quantity is typed elsewhere.
            for (int i = 0; i < 3; ++i)
                editor->model().setLineQty(i, 0);
            AppFixture::settle();
        }

        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(returns(), 0);
        QList<QWidget*> rows = linesFromTop(editor);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(lineError(rows[0]), none);
        EXPECT_EQ(lineError(rows[1]), QString());
        EXPECT_EQ(lineError(rows[2]), QString());
        EXPECT_TRUE(quantityMarked(rows[0], rows[2]));
        EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_all_zero_%1_%2_before")
                                                              .arg(sale ? QStringLiteral("cn") : QStringLiteral("dn"))
                                                              .arg(c.width)));

        ASSERT_NE(tabToThirdLine(app, editor, table), nullptr);
        if (table)
            ::type(app, QStringLiteral("1"));
        else
            press(app, Qt::Key_Space);
        AppFixture::settle();
        ASSERT_DOUBLE_EQ(editor->model().doc().lines[2].qty, 1);
        rows = linesFromTop(editor);
        ASSERT_EQ(rows.size(), 3);
        for (QWidget* row : rows)
            EXPECT_EQ(lineError(row), QString());
        EXPECT_FALSE(quantityMarked(rows[0], rows[1]));
        EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_all_zero_%1_%2_after")
                                                              .arg(sale ? QStringLiteral("cn") : QStringLiteral("dn"))
                                                              .arg(c.width)));

        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        ASSERT_EQ(returns(), 1);
        const QString id = app.db->scalar(QStringLiteral("SELECT id FROM documents WHERE type = ?"), {type}).toString();
        const std::optional<Doc> saved = app.repo->doc(id);
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->lines.size(), 1);
        EXPECT_EQ(saved->lines[0].itemId, shop.soapId);
        EXPECT_DOUBLE_EQ(saved->lines[0].qty, 1);
    }
}

// A stop about one line keeps its mark while another line changes: a sale's line beyond the stock stays
// marked, outline and all, after the quantity of the other line is typed (in the table) or stepped (on a
// card), and goes once its own quantity is typed within the stock.
TEST(DocEditorScreen, ALineBeyondStockStaysMarkedWhileAnotherLineChanges)
{
    for (const int width : {1200, 500}) {
        SCOPED_TRACE(width);
        AppFixture app;
        Shop shop(app);
        JsonMap settings;
        settings.insert(QStringLiteral("allow_negative_stock"), false);
        app.repo->updateSettings(shop.bizId, settings);
        DocEditorScreen* editor = shop.saleWithTwoLines(width, 600);
        ASSERT_NE(editor, nullptr);
        const bool table = width >= 900;
        if (table) {
            ASSERT_NE(tabToQuantity(app, editor, 1), nullptr);
            type(app, QStringLiteral("60"));
        } else {
            editor->model().setLineQty(1, 60);
            AppFixture::settle();
        }
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        QList<QWidget*> rows = linesFromTop(editor);
        ASSERT_EQ(rows.size(), 2);
        ASSERT_EQ(lineError(rows[1]), QStringLiteral("Only 50 BTL in stock"));
        ASSERT_TRUE(quantityMarked(rows[1], rows[0]));

        // The rice goes to 3 (typed) or 2 (stepped): the oil is still short.
        auto* search = app.find<SearchBox>(QStringLiteral("items_search"));
        ASSERT_NE(search, nullptr);
        search->lineEdit()->setFocus(Qt::TabFocusReason);
        AppFixture::settle();
        if (table) {
            ASSERT_NE(tabToQuantity(app, editor, 0), nullptr);
            type(app, QStringLiteral("3"));
        } else {
            ASSERT_NE(tabTo(app, editor, QStringLiteral("step_plus"), 0, true), nullptr);
            press(app, Qt::Key_Space);
        }
        AppFixture::settle();
        ASSERT_DOUBLE_EQ(editor->model().doc().lines[0].qty, table ? 3 : 2);
        rows = linesFromTop(editor);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(lineError(rows[0]), QString());
        EXPECT_EQ(lineError(rows[1]), QStringLiteral("Only 50 BTL in stock"));
        EXPECT_TRUE(quantityMarked(rows[1], rows[0]));
        if (!table) {
            editor->model().setDirty(false);
            continue;
        }

        ASSERT_NE(tabToQuantity(app, editor, 1), nullptr);
        type(app, QStringLiteral("5"));
        rows = linesFromTop(editor);
        EXPECT_EQ(lineError(rows[1]), QString());
        EXPECT_FALSE(quantityMarked(rows[1], rows[0]));
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
    }
}

// Charger 20W sold 5 to Corner Stores, taken back 3 on CN-1 and 2 on CN-2.
struct ChargerReturned {
    explicit ChargerReturned(const Shop& shop)
    {
        AppFixture& app = shop.app;
        chargerId = shop.app.repo->saveItem(Item{.businessId = shop.bizId, .name = QStringLiteral("Charger 20W"),
                                                 .salePrice = 500, .purchasePrice = 350},
                                            OpeningStock{.openingStock = 20});
        Doc sale = app.repo->newDoc(shop.bizId, DocType::sale);
        sale.partyId = shop.customerId;
        sale.partyName = QStringLiteral("Corner Stores");
        sale.lines = {DocLine{.itemId = chargerId, .name = QStringLiteral("Charger 20W"), .qty = 5,
                              .unit = QStringLiteral("PCS"), .rate = 500}};
        saleId = app.repo->saveDoc(sale);
        for (const double qty : {3.0, 2.0}) {
            Doc note = app.repo->deriveDoc(saleId, QStringLiteral("return"));
            note.lines[0].qty = qty;
            notes << app.repo->saveDoc(note);
        }
        AppFixture::settle();
    }
    QString chargerId, saleId;
    QStringList notes;
};

// The bill of 5 edited to 4 by keys and saved with Ctrl+S: the save is refused, and the editor keeps the
// refusal as the document page keeps a refused delete, in English and Hindi, in one column and in two.
// The reason counts every return, stays on a card in the page (no timed message: nothing on the card
// counts down, and it is still there once the page is drawn again after another edit), the line of the
// charger says it was refused, and the keyboard is on the card: Tab reaches "Open Credit Note CN-1",
// then "Open Credit Note CN-2", and Enter opens CN-1. Back in the editor the card is still there; closing
// it puts the keyboard on the marked line.
TEST(DocEditorScreen, ARefusedEditKeepsItsReasonOnACardThatOpensEachReturn)
{
    struct Case {
        const char* lang;
        int width;
        const char* reason;
        const char* openFirst;
        const char* openSecond;
    };
    const char* english = "This bill would keep 4 of Charger 20W, but its credit notes take back 5 in all: CN-1 (3), "
                          "CN-2 (2). Lower it on those credit notes first.";
    const char* hindi = "इस बिल में Charger 20W के 4 ही रहेंगे, पर उसके क्रेडिट नोट कुल 5 वापस लेते हैं: CN-1 (3), CN-2 (2)। "
                        "पहले उन क्रेडिट नोट पर मात्रा घटाएँ।";
    const Case cases[] = {
        {"en", 500, english, "Open Credit Note CN-1", "Open Credit Note CN-2"},
        {"en", 1200, english, "Open Credit Note CN-1", "Open Credit Note CN-2"},
        {"hi", 500, hindi, "क्रेडिट नोट CN-1 खोलें", "क्रेडिट नोट CN-2 खोलें"},
        {"hi", 1200, hindi, "क्रेडिट नोट CN-1 खोलें", "क्रेडिट नोट CN-2 खोलें"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " at " + std::to_string(c.width));
        AppFixture app(AppFixture::Options{.lang = QString::fromLatin1(c.lang)});
        Shop shop(app);
        const ChargerReturned bill(shop);
        const QString editUrl = QStringLiteral("/doc/") + bill.saleId + QStringLiteral("/edit");
        app.open(c.width, editUrl, 700);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->isWideLayout(), c.width >= 900);

        // 5 to 4 by keys: typed in the line table's cell, or one press of the line card's minus.
        if (editor->findChild<QWidget*>(QStringLiteral("wide_line_row"))) {
            ASSERT_NE(tabTo(app, editor, QStringLiteral("line_qty")), nullptr);
            type(app, QStringLiteral("4"));
            press(app, Qt::Key_Tab);
        } else {
            ASSERT_NE(tabTo(app, editor, QStringLiteral("step_minus"), 0, true), nullptr);
            press(app, Qt::Key_Space);
        }
        AppFixture::settle();
        ASSERT_EQ(editor->model().doc().lines[0].qty, 4);
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_EQ(app.repo->doc(bill.saleId)->lines[0].qty, 5);
        ASSERT_FALSE(app.messages.isEmpty());
        EXPECT_TRUE(app.messages.last().endsWith(QString::fromUtf8(c.reason))) << app.messages.last().toStdString();

        const auto card = [&] { return editor->findChild<QWidget*>(QStringLiteral("doc_editor_refusal")); };
        ASSERT_NE(card(), nullptr);
        EXPECT_TRUE(card()->isVisibleTo(editor));
        EXPECT_EQ(card()->findChild<QLabel*>(QStringLiteral("refusal_reason"))->text(), QString::fromUtf8(c.reason));
        // Part of the page, with nothing on it that takes it away with time.
        EXPECT_TRUE(editor->isAncestorOf(card()));
        EXPECT_TRUE(card()->findChildren<QTimer*>().isEmpty());
        // The charger's line says it was refused.
        const QList<QWidget*> rows = linesFromTop(editor);
        ASSERT_EQ(rows.size(), 1);
        auto* warning = rows[0]->findChild<QLabel*>(QStringLiteral("line_error"));
        ASSERT_NE(warning, nullptr);
        EXPECT_TRUE(warning->isVisibleTo(rows[0]));
        EXPECT_FALSE(warning->text().isEmpty());

        // An edit that leaves the lines alone, and the page drawn again long after the message went.
        editor->model().setText(DocEditorScreenState::TextField::notes, QStringLiteral("Call before delivery"));
        AppFixture::settle();
        ASSERT_NE(card(), nullptr);
        EXPECT_TRUE(card()->isVisibleTo(editor));

        // The keyboard is on the card, in view; Tab reaches each return's "Open". (The window's own focus:
        // the offscreen platform may have let the window go inactive since the last key.)
        QWidget* focus = app.window->focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(card()->isAncestorOf(focus)) << focus->objectName().toStdString();
        press(app, Qt::Key_Tab);
        auto* openFirst = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(openFirst, nullptr);
        EXPECT_EQ(openFirst->text(), QString::fromUtf8(c.openFirst));
        QScrollArea* column = nullptr;
        for (QWidget* p = openFirst->parentWidget(); p && !column; p = p->parentWidget())
            column = qobject_cast<QScrollArea*>(p);
        ASSERT_NE(column, nullptr);
        const QRect shown(openFirst->mapTo(column->viewport(), QPoint(0, 0)), openFirst->size());
        EXPECT_TRUE(column->viewport()->rect().contains(shown)) << shown.y() << "+" << shown.height();
        press(app, Qt::Key_Tab);
        auto* openSecond = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(openSecond, nullptr);
        EXPECT_EQ(openSecond->text(), QString::fromUtf8(c.openSecond));
        press(app, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), openFirst);
        press(app, Qt::Key_Return);
        AppFixture::settle();
        EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + bill.notes[0]);

        // Back in the editor, the refusal still stands; closing it leaves the keyboard on the marked line.
        ASSERT_TRUE(app.router->pop());
        AppFixture::settle();
        ASSERT_EQ(shop.editor(), editor);
        ASSERT_NE(card(), nullptr);
        EXPECT_TRUE(card()->isVisibleTo(editor));
        auto* close = card()->findChild<QWidget*>(QStringLiteral("doc_editor_refusal_close"));
        ASSERT_NE(close, nullptr);
        close->setFocus(Qt::TabFocusReason);
        press(app, Qt::Key_Space);
        AppFixture::settle();
        EXPECT_TRUE(card() == nullptr || !card()->isVisibleTo(editor));
        QWidget* after = app.window->focusWidget();
        ASSERT_NE(after, nullptr);
        const QList<QWidget*> rowsNow = linesFromTop(editor);
        ASSERT_EQ(rowsNow.size(), 1);
        EXPECT_TRUE(after == rowsNow[0] || rowsNow[0]->isAncestorOf(after)) << after->objectName().toStdString();
        editor->model().setDirty(false);
    }
}

// Lowering the line the refusal was about is acting on it: the card goes with the old lines.
TEST(DocEditorScreen, ARefusalCardGoesOnceItsLinesChange)
{
    AppFixture app;
    Shop shop(app);
    const ChargerReturned bill(shop);
    app.open(1200, QStringLiteral("/doc/") + bill.saleId + QStringLiteral("/edit"));
    DocEditorScreen* editor = shop.editor();
    ASSERT_NE(editor, nullptr);
    editor->model().setLineQty(0, 4);
    AppFixture::settle();
    press(app, Qt::Key_S, Qt::ControlModifier);
    AppFixture::settle();
    const auto card = [&] { return editor->findChild<QWidget*>(QStringLiteral("doc_editor_refusal")); };
    ASSERT_NE(card(), nullptr);
    editor->model().setLineQty(0, 5);
    AppFixture::settle();
    EXPECT_TRUE(card() == nullptr || !card()->isVisibleTo(editor));
    editor->model().setDirty(false);
}

// The refusal card reads again when its page is shown again: the bill of 5 (credit notes of 3 and 2) is
// edited down and its save refused; the owner opens CN-1 from the card, edits it from its page, lowers
// it to 2, saves and comes back. Edited to 3, the card counts again and says 4 in all, CN-1 (2), each
// return still a button away, the line still marked; edited to 4, the save would now pass, so the card
// and the line's mark are gone, and the save goes through. Asking again writes nothing. Pictures of the card read again at 500 and 1200 px, English and Hindi.
TEST(DocEditorScreen, ARefusalCardReadsAgainWhenItsPageIsShownAgain)
{
    struct Case {
        const char* lang;
        int width;
        double billQty;
        // What the card says once back; empty: the card is gone.
        const char* reason;
    };
    const char* english = "This bill would keep 3 of Charger 20W, but its credit notes take back 4 in all: CN-1 (2), "
                          "CN-2 (2). Lower it on those credit notes first.";
    const char* hindi = "इस बिल में Charger 20W के 3 ही रहेंगे, पर उसके क्रेडिट नोट कुल 4 वापस लेते हैं: CN-1 (2), CN-2 (2)। "
                        "पहले उन क्रेडिट नोट पर मात्रा घटाएँ।";
    const Case cases[] = {
        {"en", 500, 3, english}, {"en", 1200, 3, english}, {"hi", 500, 3, hindi},
        {"hi", 1200, 3, hindi},  {"en", 500, 4, ""},       {"en", 1200, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " at " + std::to_string(c.width) + ", edited to " + std::to_string(c.billQty));
        AppFixture app(AppFixture::Options{.lang = QString::fromLatin1(c.lang)});
        Shop shop(app);
        const ChargerReturned bill(shop);
        app.open(c.width, QStringLiteral("/doc/") + bill.saleId + QStringLiteral("/edit"), 700);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        editor->model().setLineQty(0, c.billQty);
        AppFixture::settle();
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        const auto card = [&] { return editor->findChild<QWidget*>(QStringLiteral("doc_editor_refusal")); };
        const auto shown = [&] { return card() && card()->isVisibleTo(editor); };
        ASSERT_TRUE(shown());
        EXPECT_TRUE(card()->findChild<QLabel*>(QStringLiteral("refusal_reason"))->text().contains(QStringLiteral("CN-1 (3)")));

        // To CN-1 from the card, its editor from its page, 3 lowered to 2 and saved, and back.
        auto* open = card()->findChild<QPushButton*>(QStringLiteral("refusal_open"));
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(open, Qt::LeftButton);
        AppFixture::settle();
        ASSERT_EQ(app.router->location(), QStringLiteral("/doc/") + bill.notes[0]);
        auto* edit = app.page()->findChild<QAbstractButton*>(QStringLiteral("doc_edit"));
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        AppFixture::settle();
        auto* note = dynamic_cast<DocEditorScreen*>(app.page());
        ASSERT_NE(note, nullptr);
        ASSERT_NE(note, editor);
        note->model().setLineQty(0, 2);
        AppFixture::settle();
        press(app, Qt::Key_S, Qt::ControlModifier);
        AppFixture::settle();
        ASSERT_EQ(app.repo->doc(bill.notes[0])->lines[0].qty, 2);
        ASSERT_EQ(app.router->location(), QStringLiteral("/doc/") + bill.notes[0]);
        const qint64 rowsBefore = count(app, QStringLiteral("SELECT COUNT(*) FROM audit_log"));
        ASSERT_TRUE(app.router->pop());
        AppFixture::settle();
        ASSERT_EQ(shop.editor(), editor);
        EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM audit_log")), rowsBefore);
        const QList<QWidget*> rows = linesFromTop(editor);
        ASSERT_EQ(rows.size(), 1);
        auto* warning = rows[0]->findChild<QLabel*>(QStringLiteral("line_error"));

        if (*c.reason == 0) {
            EXPECT_FALSE(shown());
            EXPECT_FALSE(editor->model().lineRefusal(0).has_value());
            EXPECT_TRUE(warning == nullptr || !warning->isVisibleTo(rows[0]) || warning->text().isEmpty());
            press(app, Qt::Key_S, Qt::ControlModifier);
            AppFixture::settle();
            EXPECT_EQ(app.repo->doc(bill.saleId)->lines[0].qty, c.billQty);
            continue;
        }
        ASSERT_TRUE(shown());
        EXPECT_EQ(card()->findChild<QLabel*>(QStringLiteral("refusal_reason"))->text(), QString::fromUtf8(c.reason));
        EXPECT_EQ(card()->findChildren<QPushButton*>(QStringLiteral("refusal_open")).size(), 2);
        EXPECT_TRUE(editor->model().lineRefusal(0).has_value());
        ASSERT_NE(warning, nullptr);
        EXPECT_TRUE(warning->isVisibleTo(rows[0]));
        EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_refusal_read_again_%1_%2")
                                                              .arg(QString::fromLatin1(c.lang))
                                                              .arg(c.width)));
        editor->model().setDirty(false);
    }
}

// The looks the editor's pictures are drawn in: a theme and a language.
struct Look {
    const char* name;
    int themeMode;
    const char* lang;
};
const Look pictureLooks[] = {{"light", 1, "en"}, {"dark", 2, "en"}, {"hindi", 1, "hi"}};

// Pictures of the editor with a refused edit kept on its card, the line marked.
TEST(DocEditorScreenshots, ARefusedEditOnItsCard)
{
    for (const Look look : pictureLooks) {
        for (int width : {500, 900, 1200}) {
            SCOPED_TRACE(std::string(look.name) + " " + std::to_string(width));
            AppFixture app(AppFixture::Options{.themeMode = look.themeMode, .lang = QString::fromLatin1(look.lang)});
            Shop shop(app);
            const ChargerReturned bill(shop);
            app.open(width, QStringLiteral("/doc/") + bill.saleId + QStringLiteral("/edit"), 800);
            DocEditorScreen* editor = shop.editor();
            ASSERT_NE(editor, nullptr);
            editor->model().setLineQty(0, 4);
            AppFixture::settle();
            press(app, Qt::Key_S, Qt::ControlModifier);
            AppFixture::settle();
            ASSERT_NE(editor->findChild<QWidget*>(QStringLiteral("doc_editor_refusal")), nullptr);
            EXPECT_TRUE(testenv::screenshot(app.window.get(),
                                            QStringLiteral("doc_editor_refusal_%1_%2").arg(QString::fromLatin1(look.name)).arg(width)));
            editor->model().setDirty(false);
        }
    }
}

// Pictures of a line a save was refused for, its reason under its name and its quantity marked: a sale
// with a line at 0, and a credit note with every line at 0.
TEST(DocEditorScreenshots, ALineMarkedForARefusedSave)
{
    for (const Look look : pictureLooks) {
        for (int width : {500, 900, 1200}) {
            SCOPED_TRACE(std::string(look.name) + " " + std::to_string(width));
            AppFixture app(AppFixture::Options{.themeMode = look.themeMode, .lang = QString::fromLatin1(look.lang)});
            Shop shop(app);
            const QString suffix = QStringLiteral("_%1_%2").arg(QString::fromLatin1(look.name)).arg(width);
            DocEditorScreen* sale = shop.saleWithTwoLines(width, 800);
            ASSERT_NE(sale, nullptr);
            sale->model().setLineQty(1, 0);
            AppFixture::settle();
            press(app, Qt::Key_S, Qt::ControlModifier);
            AppFixture::settle();
            ASSERT_TRUE(sale->model().lineRefusal(1).has_value());
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_line_at_zero") + suffix));
            sale->model().setDirty(false);

            const QString invoiceId =
                shop.bill(DocType::sale,
                          {DocLine{.itemId = shop.oilId, .name = QStringLiteral("Sunflower Oil 1L"), .qty = 4,
                                   .unit = QStringLiteral("BTL"), .rate = 160, .taxRate = 5},
                           DocLine{.itemId = shop.riceId, .name = QStringLiteral("Basmati Rice 5kg"), .qty = 1,
                                   .unit = QStringLiteral("BAG"), .rate = 450, .taxRate = 5}},
                          0);
            app.open(width, QStringLiteral("/doc/new?type=sale_return&mode=return&from=") + invoiceId, 800);
            DocEditorScreen* back = shop.editor();
            ASSERT_NE(back, nullptr);
            back->model().setLineQty(0, 0);
            back->model().setLineQty(1, 0);
            AppFixture::settle();
            press(app, Qt::Key_S, Qt::ControlModifier);
            AppFixture::settle();
            ASSERT_TRUE(back->model().lineRefusal(0).has_value());
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_return_all_zero") + suffix));
            back->model().setDirty(false);
        }
    }
}

// Pictures of a sales invoice, a purchase bill and a credit note, written when KESTRUNE_SCREENSHOTS is set.
TEST(DocEditorScreenshots, SalePurchaseAndCreditNote)
{
    for (const Look look : pictureLooks) {
        for (int width : {500, 900, 1200}) {
            if (QString::fromLatin1(look.lang) == u"hi" && width == 900)
                continue;
            SCOPED_TRACE(std::string(look.name) + " " + std::to_string(width));
            AppFixture app(AppFixture::Options{.themeMode = look.themeMode, .lang = QString::fromLatin1(look.lang)});
            Shop shop(app);
            const QString suffix = QStringLiteral("_%1_%2").arg(QString::fromLatin1(look.name)).arg(width);
            // The narrow window is drawn tall, so that one picture shows every card of the column.
            const int height = width < 900 ? 2300 : 1000;

            app.open(width, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId, height);
            DocEditorScreen* sale = shop.editor();
            ASSERT_NE(sale, nullptr);
            sale->model().addItem(*app.repo->item(shop.riceId));
            sale->model().addItem(*app.repo->item(shop.oilId));
            sale->model().addItem(*app.repo->item(shop.oilId));
            sale->model().addItem(*app.repo->item(shop.soapId));
            sale->model().setLineDiscountPct(2, 5);
            sale->model().addCharge(QStringLiteral("Delivery charges"));
            sale->model().setSplitAmount(0, 500);
            AppFixture::settle();
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_sale") + suffix));

            app.open(width, QStringLiteral("/doc/new?type=purchase&party=") + shop.supplierId, height);
            DocEditorScreen* purchase = shop.editor();
            ASSERT_NE(purchase, nullptr);
            purchase->model().addItem(*app.repo->item(shop.riceId));
            purchase->model().setLineQty(0, 20);
            purchase->model().setText(docs::DocEditorScreenState::TextField::supplierInvoiceNo, QStringLiteral("BW/2291"));
            AppFixture::settle();
            AppFixture::settle();
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_purchase") + suffix));

            Doc invoice = app.repo->newDoc(shop.bizId, DocType::sale);
            invoice.partyId = shop.customerId;
            invoice.partyName = QStringLiteral("Corner Stores");
            invoice.lines = {DocLine{.itemId = shop.oilId, .name = QStringLiteral("Sunflower Oil 1L"), .qty = 4,
                                     .unit = QStringLiteral("BTL"), .rate = 160, .taxRate = 5}};
            const QString invoiceId = app.repo->saveDoc(invoice);
            app.open(width, QStringLiteral("/doc/new?type=sale_return&mode=return&from=") + invoiceId, height);
            ASSERT_NE(shop.editor(), nullptr);
            AppFixture::settle();
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_credit_note") + suffix));
        }
    }
}

// Pictures of the item search with the keyboard after the customer is chosen and after an item is added,
// in view above the bottom bar.
TEST(DocEditorScreenshots, TheItemSearchAfterTheCustomerAndAnItem)
{
    struct Look {
        const char* name;
        int themeMode;
        const char* lang;
    };
    for (const Look look : {Look{"light", 1, "en"}, Look{"dark_hindi", 2, "hi"}}) {
        for (int width : {500, 1200}) {
            SCOPED_TRACE(std::string(look.name) + " " + std::to_string(width));
            AppFixture app(AppFixture::Options{.themeMode = look.themeMode, .lang = QString::fromLatin1(look.lang)});
            Shop shop(app);
            app.open(width, QStringLiteral("/doc/new?type=sale"), 800);
            DocEditorScreen* editor = shop.editor();
            ASSERT_NE(editor, nullptr);
            const QString suffix = QStringLiteral("_%1_%2").arg(QLatin1String(look.name)).arg(width);
            chooseCustomerByKeys(app, editor);
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_search_after_customer") + suffix));
            type(app, QStringLiteral("Neem"));
            press(app, Qt::Key_Return);
            type(app, QStringLiteral("Sun"));
            QTest::qWait(DocEditorScreen::suggestDelayMs + 100);
            AppFixture::settle();
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("doc_editor_search_after_item") + suffix));
        }
    }
}

// Pictures of a sales invoice whose first line has the keyboard, its mark showing, in both layouts.
TEST(DocEditorScreenshots, AFocusedLine)
{
    for (const auto& [look, themeMode] : {std::pair{"light", 1}, std::pair{"dark", 2}}) {
        for (int width : {500, 800, 1200}) {
            SCOPED_TRACE(std::string(look) + " " + std::to_string(width));
            AppFixture app(AppFixture::Options{.themeMode = themeMode});
            Shop shop(app);
            DocEditorScreen* sale = shop.saleWithTwoLines(width, 1000);
            ASSERT_NE(sale, nullptr);
            const QString opener = width >= 900 ? QStringLiteral("line_item_cell") : QStringLiteral("phone_line_card");
            ASSERT_NE(tabTo(app, sale, opener, 0, true), nullptr);
            EXPECT_TRUE(testenv::screenshot(app.window.get(),
                                            QStringLiteral("doc_editor_line_focused_%1_%2").arg(QLatin1String(look)).arg(width)));
        }
    }
}

// Pictures of line cards at 500 px: a cover of 2 whose minus lowers it, a glass of 1 whose minus shows the
// waste bin, and a phone whose serial the save refused, marked under its line.
TEST(DocEditorScreenshots, LineCardsWithTheirSteppersAt500)
{
    for (const Look look : pictureLooks) {
        SCOPED_TRACE(look.name);
        AppFixture app(AppFixture::Options{.themeMode = look.themeMode, .lang = QString::fromLatin1(look.lang)});
        Shop shop(app);
        const QString cover = shop.item(QStringLiteral("Phone Cover"), QStringLiteral("PCS"), 199, 18);
        const QString glass = shop.item(QStringLiteral("Tempered Glass"), QStringLiteral("PCS"), 99, 18);
        const QString phone = app.repo->saveItem(Item{.businessId = shop.bizId, .name = QStringLiteral("Phone X1"),
                                                      .unit = QStringLiteral("PCS"), .salePrice = 15000, .taxRate = 18,
                                                      .trackSerial = true},
                                                 OpeningStock{.openingStock = 0});
        app.db->tx([&] { app.repo->addSerials(shop.bizId, phone, {QStringLiteral("IMEI-1")}, QString()); });
        Doc earlier = app.repo->newDoc(shop.bizId, DocType::sale);
        earlier.partyId = shop.customerId;
        earlier.lines = {DocLine{.itemId = phone, .name = QStringLiteral("Phone X1"), .qty = 1, .rate = 15000,
                                 .serials = QStringLiteral("IMEI-1")}};
        app.repo->saveDoc(earlier);

        app.open(500, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId, 1000);
        DocEditorScreen* editor = shop.editor();
        ASSERT_NE(editor, nullptr);
        editor->model().addItem(*app.repo->item(cover));
        editor->model().setLineQty(0, 2);
        editor->model().addItem(*app.repo->item(glass));
        editor->model().addItem(*app.repo->item(phone));
        editor->model().doc().lines[2].serials = QStringLiteral("IMEI-1");
        AppFixture::settle();
        press(app, Qt::Key_S, Qt::ControlModifier);
        // The keyboard on the phone's minus brings the marked line into view, the glass's bin above it.
        ASSERT_NE(tabTo(app, editor, QStringLiteral("step_minus"), 2, true), nullptr);
        AppFixture::settle();
        EXPECT_TRUE(testenv::screenshot(app.window.get(),
                                        QStringLiteral("doc_editor_line_cards_%1_500").arg(QLatin1String(look.name))));
    }
}

// Pictures of the question that a bill given another party asks when that party's payment stays behind.
TEST(DocEditorScreenshots, PaymentsStayWithTheOldParty)
{
    for (const Look look : pictureLooks) {
        for (int width : {500, 1200}) {
            SCOPED_TRACE(std::string(look.name) + " " + std::to_string(width));
            AppFixture app(AppFixture::Options{.themeMode = look.themeMode, .lang = QString::fromLatin1(look.lang)});
            Shop shop(app);
            const PartPaidBill bill(shop);
            app.open(width, QStringLiteral("/doc/") + bill.id + QStringLiteral("/edit"), 900);
            ASSERT_NE(shop.editor(), nullptr);
            shop.editor()->model().chooseParty(*app.repo->party(bill.chetanId));
            AppFixture::settle();
            // The button the layout shows: the bottom bar's in one column, the side's in two.
            app.find<QAbstractButton>(width < 900 ? QStringLiteral("bar_save") : QStringLiteral("save_main"))->click();
            AppFixture::settle();
            ASSERT_NE(topOverlay(app), nullptr);
            EXPECT_TRUE(testenv::screenshot(
                app.window.get(), QStringLiteral("doc_editor_payments_stay_%1_%2").arg(QLatin1String(look.name)).arg(width)));
        }
    }
}

} // namespace
