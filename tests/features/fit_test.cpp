#include "features/appfixture.h"
#include "features/settings/bin_rows.h"
#include "features/settings/settingsbody.h"
#include "features/settings/settingscatalog.h"
#include "features/settings/settingsscreen.h"

#include "data/demo.h"
#include "features/money/money_queries.h"
#include "features/money/money_screen.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/shell.h"
#include "ui/windowgeometry.h"

#include <QAbstractButton>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QApplication>
#include <QMainWindow>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

// Every screen fits a window 500 pixels wide: nothing it holds asks for more.
namespace {

TEST(FitsFiveHundred, ScreensAndSheetsAskForNoMoreThanTheWindow)
{
    struct Look {
        const char* lang;
        double textScale;
    };
    for (const Look& look : {Look{"en", 1.0}, Look{"en", 1.4}, Look{"hi", 1.0}, Look{"hi", 1.4}}) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(look.lang)).arg(look.textScale).toStdString());
        AppFixture app({.lang = QString::fromLatin1(look.lang), .prefs = {{QStringLiteral("text_scale"), look.textScale}}});
        app.state->businessId().select(demo::createDemoBusiness(*app.repo));
        AppFixture::settle();
        for (const char* location : {"/", "/sales", "/purchases", "/pos", "/parties", "/items", "/money", "/reports", "/gst",
                                     "/settings", "/settings/invoice", "/doc/new?type=sale", "/parties/new", "/more",
                                     "/reports/sales_register", "/reports/stock_summary", "/money/dayclose"}) {
            SCOPED_TRACE(location);
            app.open(500, QString::fromLatin1(location), 860);
            QWidget* page = app.page();
            ASSERT_NE(page, nullptr);
            EXPECT_LE(app.window->minimumSizeHint().width(), 500);
            EXPECT_LE(page->minimumSizeHint().width(), 500) << page->metaObject()->className();
            EXPECT_EQ(app.window->width(), 500);
            // Chips take their size from the text size in force: a label is never cut off.
            for (QPushButton* chip : page->findChildren<QPushButton*>()) {
                if (chip->property("kind").toString() != u"chip" || !chip->isVisible() || chip->text().isEmpty())
                    continue;
                const QFontMetrics fm(chip->font());
                EXPECT_GE(chip->height(), fm.height() + 4) << chip->text().toStdString();
                EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
            }
        }
        // The "+" sheet of the shell's quick actions.
        app.open(500, QStringLiteral("/"), 860);
        auto* shell = dynamic_cast<AppShell*>(app.router->shell());
        ASSERT_NE(shell, nullptr);
        ui::Overlay* sheet = shell->quickActions();
        ASSERT_NE(sheet, nullptr);
        AppFixture::settle();
        EXPECT_LE(sheet->frame()->minimumSizeHint().width(), 500);
        EXPECT_LE(app.window->minimumSizeHint().width(), 500);
    }
}

} // namespace

namespace {

// The texts of a page a user cannot read whole: a label or button narrower than its text, a wrapped
// label shorter than its lines, a text sticking out of what holds it, or a button's "&" taken for the
// mark of a shortcut. What lies beyond a scroll
// area's viewport can be scrolled to, so the search for a cut stops there.
QStringList cutTexts(QWidget* page)
{
    QStringList cut;
    const auto describe = [](QWidget* w, const QString& text, const QString& why) {
        return QStringLiteral("%1 \"%2\" %3 (%4)").arg(QString::fromLatin1(w->metaObject()->className()), text, why, w->objectName());
    };
    const auto clipped = [](QWidget* w) -> QWidget* {
        for (QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
            const QRect inA(w->mapTo(a, QPoint(0, 0)), w->size());
            auto* area = qobject_cast<QAbstractScrollArea*>(a->parentWidget());
            if (area && area->viewport() == a) {
                // A side that cannot scroll shows only what fits.
                const bool across = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                if (!across && (inA.left() < 0 || inA.right() > a->width() - 1))
                    return a;
                return nullptr;
            }
            if (!a->rect().contains(inA))
                return a;
            if (a->isWindow())
                return nullptr;
        }
        return nullptr;
    };
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0)
            continue;
        QString text;
        bool whole = true;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            if (text.isEmpty())
                continue;
            whole = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                      : label->width() >= label->sizeHint().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            auto* tool = qobject_cast<QToolButton*>(w);
            if (text.isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
                continue;
            whole = button->width() >= button->sizeHint().width() && button->height() >= button->fontMetrics().height() + 4;
            // A lone "&" marks a shortcut letter: the button shows a line under the next letter instead.
            if (QString(text).remove(QStringLiteral("&&")).contains(QLatin1Char('&')))
                cut << describe(w, text, QStringLiteral("loses its \"&\""));
        } else {
            continue;
        }
        if (!whole)
            cut << describe(w, text, QStringLiteral("is cut: %1 wide").arg(w->width()));
        else if (QWidget* holder = clipped(w))
            cut << describe(w, text, QStringLiteral("sticks out of %1 %2").arg(QString::fromLatin1(holder->metaObject()->className()), holder->objectName()));
    }
    return cut;
}

// At the largest text size the GST and money screens show every label, chip, tile and list row
// whole, from a phone-wide window to a desktop one, in both languages.
TEST(LargeText, GstAndMoneyScreensCutNoText)
{
    for (const char* lang : {"en", "hi"}) {
        SCOPED_TRACE(lang);
        AppFixture app({.lang = QString::fromLatin1(lang), .prefs = {{QStringLiteral("text_scale"), 1.4}}});
        const QString bizId = demo::createDemoBusiness(*app.repo);
        app.state->businessId().select(bizId);
        // A saved close puts "Counted ₹1,000.00" in the day close's history.
        money::MoneyQueries(*app.repo, bizId)
            .saveDayClose(QDate::currentDate().addDays(-1), std::nullopt, QStringLiteral("{}"), 1000, 1000, 1000);
        AppFixture::settle();
        const QString accountId =
            app.repo->db().scalar("SELECT id FROM accounts WHERE business_id = ? LIMIT 1", {bizId}).toString();
        const QString paymentId =
            app.repo->db().scalar("SELECT id FROM payments WHERE business_id = ? LIMIT 1", {bizId}).toString();
        const QStringList locations{"/gst", "/gst/gstr1", "/gst/gstr2", "/gst/gstr3b", "/gst/tax_rate_summary",
                                    "/gst/hsn_summary", "/gst/cmp08", "/gst/gstr1_json", "/gst/eway_json",
                                    "/gst/einvoice_json", "/gst/tally_xml", "/money?tab=accounts", "/money?tab=payments",
                                    "/money?tab=expenses", "/money?tab=cheques", "/money/dayclose",
                                    "/money/account/" + accountId, "/money/payment/" + paymentId,
                                    "/money/payment/new", "/money/expense/new"};
        for (int width : {500, 1200}) {
            for (const QString& location : locations) {
                SCOPED_TRACE(QStringLiteral("%1 at %2").arg(location).arg(width).toStdString());
                app.open(width, location, 860);
                // Figures read beside the window fill the tiles after the first layout, and a wrapped
                // caption asks its card, then the page, for room in turn.
                AppFixture::settle();
                AppFixture::settle();
                QWidget* page = app.page();
                ASSERT_NE(page, nullptr);
                EXPECT_EQ(cutTexts(page), QStringList());
            }
        }
    }
}

// A floating button leaves the ends of the lists it floats over readable: scrolled to the end, no
// account's amount and no row of the account beside the list (a wide window) lies under "Add account".
TEST(LargeText, FloatingButtonLeavesTheLastRowsClear)
{
    struct Case {
        int width;
        double textScale;
    };
    for (const Case& c : {Case{500, 1.4}, Case{1200, 1.4}, Case{1200, 1.0}}) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.width).arg(c.textScale).toStdString());
        AppFixture app({.prefs = {{QStringLiteral("text_scale"), c.textScale}}});
        app.state->businessId().select(demo::createDemoBusiness(*app.repo));
        AppFixture::settle();
        app.open(c.width, QStringLiteral("/money?tab=accounts"), 860);
        QWidget* fab = app.find(QStringLiteral("money_fab"));
        ASSERT_NE(fab, nullptr);
        ASSERT_TRUE(fab->isVisible());
        for (QScrollArea* area : app.page()->findChildren<QScrollArea*>())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        AppFixture::settle();
        QList<QWidget*> under = app.page()->findChildren<QWidget*>(QStringLiteral("account_tile_balance"));
        ASSERT_FALSE(under.isEmpty());
        // The account's transactions draw their amounts at the list's right edge.
        for (QListView* list : app.page()->findChildren<QListView*>())
            under << list->viewport();
        const QRect button(fab->mapTo(app.window.get(), QPoint(0, 0)), fab->size());
        for (QWidget* w : under) {
            if (!w->isVisible() || w->visibleRegion().isEmpty())
                continue;
            const QRect shown(w->mapTo(app.window.get(), QPoint(0, 0)), w->size());
            EXPECT_FALSE(shown.intersects(button)) << w->objectName().toStdString() << " lies under the floating button";
        }
    }
}

} // namespace

namespace {

TEST(FitsFiveHundred, InvoiceSettingsShowBothRowsOfAccentSwatchesWhole)
{
    AppFixture app;
    app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"));
    for (int width : {500, 900, 1200}) {
        SCOPED_TRACE(width);
        app.open(width, QStringLiteral("/settings/invoice"), 860);
        QWidget* last = app.find(QStringLiteral("invoice_accent_8"));
        ASSERT_NE(last, nullptr);
        // Every ancestor up to the scrolled page shows the whole swatch.
        for (QWidget* w = last->parentWidget(); w && !w->inherits("QScrollArea") && w->parentWidget(); w = w->parentWidget()) {
            const QRect inAncestor(last->mapTo(w, QPoint(0, 0)), last->size());
            EXPECT_TRUE(w->rect().contains(inAncestor)) << w->metaObject()->className() << " " << w->objectName().toStdString()
                                                        << " h=" << w->height() << " swatch bottom=" << inAncestor.bottom();
        }
    }
}

// The item form's bar on a narrow window keeps clear of the window's edges and shows its buttons
// whole, at the largest text size and in both languages, for a new item (two buttons) and a stored one.
TEST(FitsFiveHundred, ItemFormBarKeepsOffTheEdgesWithEveryButtonWhole)
{
    constexpr int margin = 8;
    for (const char* lang : {"en", "hi"}) {
        for (double scale : {1.0, 1.4}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(lang)).arg(scale).toStdString());
            AppFixture app({.lang = QString::fromLatin1(lang), .prefs = {{QStringLiteral("text_scale"), scale}}});
            app.state->businessId().select(demo::createDemoBusiness(*app.repo));
            AppFixture::settle();
            const QString stored =
                app.repo->db().scalar("SELECT id FROM items WHERE business_id = ? LIMIT 1", {app.state->bizId()}).toString();
            for (const QString& location : QStringList{QStringLiteral("/items/new"), QStringLiteral("/items/") + stored + QStringLiteral("/edit")}) {
                SCOPED_TRACE(location.toStdString());
                app.open(500, location, 860);
                AppFixture::settle();
                QWidget* bar = app.find(QStringLiteral("item_form_bottom_bar"));
                ASSERT_NE(bar, nullptr);
                ASSERT_TRUE(bar->isVisible());
                const QList<QPushButton*> buttons = bar->findChildren<QPushButton*>();
                ASSERT_FALSE(buttons.isEmpty());
                const QRect window = app.window->rect();
                for (QPushButton* button : buttons) {
                    SCOPED_TRACE(button->objectName().toStdString());
                    const QRect r(button->mapTo(app.window.get(), QPoint(0, 0)), button->size());
                    EXPECT_GE(r.left() - window.left(), margin);
                    EXPECT_GE(window.right() - r.right(), margin);
                    EXPECT_GE(window.bottom() - r.bottom(), margin);
                    EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString() << " is cut";
                }
                EXPECT_EQ(cutTexts(bar), QStringList());
            }
        }
    }
}

} // namespace

namespace {

// Every screen takes the keyboard: Tab from the page's start reaches controls of the page itself
// (not only the navigation around it) and focus never leaves the window. Building a screen shows no
// window of its own on the way (a widget shown before it has a parent flashes up as a window of its
// own and takes the keyboard from the application's window).
TEST(Keyboard, TabReachesTheControlsOfEveryScreen)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    const QString bizId = app.state->bizId();
    const QString itemId = app.repo->db().scalar("SELECT id FROM items WHERE business_id = ? LIMIT 1", {bizId}).toString();
    const QString paymentId =
        app.repo->db().scalar("SELECT id FROM payments WHERE business_id = ? LIMIT 1", {bizId}).toString();
    QStringList locations{"/", "/money", "/money?tab=payments", "/money?tab=cheques", "/money/dayclose", "/reports",
                          "/reports/sales_register", "/gst", "/gst/gstr1", "/gst/gstr3b", "/gst/cmp08", "/gst/eway",
                          "/gst/tally", "/items/new", "/items/labels?ids=" + itemId, "/items/" + itemId,
                          "/items/" + itemId + "/edit", "/parties/new", "/doc/new?type=sale", "/sales", "/purchases",
                          "/pos", "/parties", "/items", "/settings", "/settings/business", "/settings/security",
                          "/settings/invoice", "/more", "/gst/gstr2", "/gst/hsn", "/gst/gstr1-json", "/gst/einvoice",
                          "/reports/profit_loss", "/reports/stock_summary", "/money/payment/new", "/money/expense/new"};
    if (!paymentId.isEmpty())
        locations << "/money/payment/" + paymentId;

    struct WindowSpy : QObject {
        QStringList shown;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()
                && !o->inherits("KestruneApp"))
                shown << QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName();
            return false;
        }
    } spy;
    qApp->installEventFilter(&spy);
    for (const QString& location : locations) {
        SCOPED_TRACE(location.toStdString());
        spy.shown.clear();
        app.open(1200, location, 860);
        EXPECT_EQ(spy.shown, QStringList());
        QWidget* page = app.page();
        ASSERT_NE(page, nullptr);
        page->setFocus();
        ASSERT_EQ(QApplication::activeWindow(), app.window.get());
        int inPage = 0;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_EQ(focus->window(), app.window.get());
            if (page->isAncestorOf(focus))
                ++inPage;
        }
        EXPECT_GT(inPage, 0) << "Tab never reached the page's own controls";
    }
    qApp->removeEventFilter(&spy);
}

} // namespace

namespace {

// The controls of a page the keyboard can reach that are not shown whole where they stand: cut by what
// holds them or lying past the window's edge. A scroll area brings what lies above or below its viewport
// into view, but nothing across a side that cannot scroll.
QStringList reachableButNotShown(QWidget* page)
{
    QStringList out;
    QWidget* window = page->window();
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window) || !w->isEnabled() || w->isWindow())
            continue;
        QString why;
        QRect r(QPoint(0, 0), w->size()); // the part of w that shows, in the coordinates of `from`
        QWidget* from = w;
        for (QWidget* a = w->parentWidget(); a && why.isEmpty(); from = a, a = a->parentWidget()) {
            r.translate(from->pos());
            auto* area = qobject_cast<QAbstractScrollArea*>(a->parentWidget());
            const bool viewport = area && area->viewport() == a;
            const bool across = viewport && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            const bool shown = viewport ? across || (r.left() >= 0 && r.right() < a->width()) : a->rect().contains(r);
            if (!shown)
                why = QStringLiteral("%1 of %2 px shown by %3 %4")
                          .arg((a->rect() & r).width())
                          .arg(w->width())
                          .arg(QString::fromLatin1(a->metaObject()->className()), a->objectName());
            // Scrolled to, it stands inside the viewport.
            if (viewport)
                r = QRect(across ? 0 : r.left(), 0, across ? std::min(r.width(), a->width()) : r.width(),
                          std::min(r.height(), a->height()));
            if (a == window)
                break;
        }
        if (!why.isEmpty())
            out << QStringLiteral("%1 %2 \"%3\": %4")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                            w->property("text").toString().isEmpty() ? w->toolTip() : w->property("text").toString(), why);
    }
    return out;
}

// The texts of a page that are cut. A switch row or a list row draws its title with a label of its own, so
// an "&" in the button's text of such a row is not lost on screen.
QStringList wholeTexts(QWidget* page)
{
    QStringList cut = cutTexts(page);
    cut.removeIf([](const QString& line) {
        return (line.startsWith(QStringLiteral("SettingSwitch ")) || line.startsWith(QStringLiteral("QAbstractButton ")))
               && line.contains(QStringLiteral("\" loses its \"&\""));
    });
    return cut;
}

// Every settings section, in both languages, at a phone's width, at 900 and at a desktop's: each control
// the keyboard reaches lies inside the window and every text is shown whole. The shop has something in
// every list: a sample shop beside a second business, a backup, entries of the audit log, and a recycle
// bin with a bill whose number another bill took (named in the way, then refused by Restore from the
// keyboard) and a payment whose cheque bounced.
TEST(EveryWidth, EachSettingsSectionKeepsItsControlsInsideTheWindowAndItsTextsWhole)
{
    for (const char* lang : {"en", "hi"}) {
        SCOPED_TRACE(lang);
        AppFixture app({.lang = QString::fromLatin1(lang)});
        app.repo->createBusiness(Business{.name = QStringLiteral("Ram Stores"), .city = QStringLiteral("Pune")});
        const QString biz = demo::createDemoBusiness(*app.repo);
        app.state->businessId().select(biz);
        const TakenNumber bills = binnedBillWhoseNumberWasTaken(*app.repo, biz);
        binnedChequePayment(*app.db, biz, QStringLiteral("bounced"), QStringLiteral("Ramesh Kirana"));
        app.repo->audit(biz, QStringLiteral("account"), QString(), QStringLiteral("transfer"),
                        QStringLiteral("₹5,000 moved from Cash to HDFC Bank"));
        AppFixture::settle();
        app.open(1200, QStringLiteral("/settings/backup"), 860);
        auto* backupNow = app.find<QAbstractButton>(QStringLiteral("backup_now"));
        ASSERT_NE(backupNow, nullptr);
        backupNow->click();
        AppFixture::settle();
        for (int width : {500, 900, 1200}) {
            for (const settings::SettingsSection& section : settings::settingsSections()) {
                SCOPED_TRACE(QStringLiteral("%1 at %2").arg(section.key).arg(width).toStdString());
                // The section as the owner reaches it from the settings list: beside it, or on its own page.
                app.open(width, QStringLiteral("/settings?s=") + section.key, 800);
                auto* hub = dynamic_cast<settings::SettingsScreen*>(app.page());
                ASSERT_NE(hub, nullptr);
                if (!hub->detailBody())
                    hub->open(section.key);
                AppFixture::settle();
                AppFixture::settle();
                QWidget* page = app.page();
                auto* body = page->findChild<settings::SettingsBody*>();
                ASSERT_NE(body, nullptr);
                ASSERT_NE(body->view(), nullptr);
                EXPECT_EQ(reachableButNotShown(page), QStringList());
                EXPECT_EQ(wholeTexts(page), QStringList());
                if (section.key != u"bin")
                    continue;
                // Restore of the bill in the way, from the keyboard: refused, with the reason kept on its row.
                QAbstractButton* restore = nullptr;
                for (auto* b : body->findChildren<QAbstractButton*>())
                    if (b->property("binControl").toString() == u"restore" && b->property("binEntry").toString() == bills.binned)
                        restore = b;
                ASSERT_NE(restore, nullptr);
                restore->setFocus(Qt::TabFocusReason);
                press(app, Qt::Key_Return);
                AppFixture::settle();
                EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT deleted_at IS NOT NULL FROM documents WHERE id = ?"),
                                         {bills.binned}).toInt(), 1);
                EXPECT_EQ(reachableButNotShown(page), QStringList());
                EXPECT_EQ(wholeTexts(page), QStringList());
            }
        }
    }
}

} // namespace

namespace {

// What keeps the window from the size the owner set, for the page at location: at 1,200 × 800 the
// window keeps that size, and narrowed to 500 px (the same page, not a new one) it takes 500 px and its
// phone layout at the same height. Nothing a page holds asks the window for more than that, in the one
// layout or the other, nor for more height than the smallest window the program allows: what does not
// fit scrolls. A page that gives way as the window narrows fits the room it has at each width between.
QStringList windowFaults(AppFixture& app, const QString& location)
{
    const QSize set(1200, 800);
    const QSize narrow(500, 800);
    const auto text = [](QSize s) { return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()); };
    const auto asksTooMuch = [&] {
        const QSize asked = app.window->minimumSizeHint();
        return asked.width() > narrow.width() || asked.height() > ui::kMinWindowSize.toSize().height();
    };
    QStringList faults;
    app.open(set.width(), location, set.height());
    if (app.window->size() != set)
        faults << QStringLiteral("at %1 the window is %2").arg(text(set), text(app.window->size()));
    // What the page asks for in its wide layout must not stop the window from narrowing.
    if (asksTooMuch())
        faults << QStringLiteral("at %1 the window asks for %2").arg(text(set), text(app.window->minimumSizeHint()));
    app.resize(narrow.width(), narrow.height());
    if (app.window->size() != narrow)
        faults << QStringLiteral("asked for %1 the window is %2").arg(text(narrow), text(app.window->size()));
    if (asksTooMuch())
        faults << QStringLiteral("at %1 the window asks for %2").arg(text(narrow), text(app.window->minimumSizeHint()));
    // A page gives way to its narrow layout as the window narrows; that layout fits the window.
    if (app.page()->minimumSizeHint().width() > narrow.width())
        faults << QStringLiteral("at %1 the page asks for %2").arg(text(narrow), text(app.page()->minimumSizeHint()));
    auto* shell = dynamic_cast<AppShell*>(app.router->shell());
    if (shell && shell->isVisible() && shell->isAncestorOf(app.page()) && shell->isRailLayout())
        faults << QStringLiteral("at %1 the shell keeps its rail").arg(text(narrow));
    // Widened again, each width's layout fits the room the page has.
    for (int width : {600, 720, 900, 1000}) {
        app.resize(width, narrow.height());
        if (app.page()->minimumSizeHint().width() > app.page()->width())
            faults << QStringLiteral("at %1 the page asks for %2 of its %3 px")
                          .arg(width)
                          .arg(app.page()->minimumSizeHint().width())
                          .arg(app.page()->width());
    }
    return faults.isEmpty() ? QStringList() : QStringList{location + QStringLiteral(": ") + faults.join(QStringLiteral("; "))};
}

// The settings widened from 720 to 900 px: the rail widens and the list changes its arrangement twice
// while the window resizes, and the page goes on with the new one.
TEST(EveryWidth, TheSettingsWidenedFrom720To900PxKeepWorking)
{
    AppFixture app;
    app.addBusiness(QStringLiteral("Sharma General Store"));
    app.open(1200, QStringLiteral("/settings"), 800);
    app.resize(720);
    app.resize(900);
    ASSERT_NE(app.page(), nullptr);
    EXPECT_EQ(app.page()->width(), 900 - app.find(QStringLiteral("rail"))->width() - 1);
    EXPECT_NE(app.find(QStringLiteral("settings_list")), nullptr);
}

// Every route of the application, on the sample shop.
TEST(EveryRoute, NoPageMakesTheWindowLargerThanTheOwnerSetItNorKeepsItFromNarrowing)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    const QStringList pages = everyPage(app);
    EXPECT_EQ(routesWithoutPage(pages), QStringList());
    QStringList wrong;
    for (const QString& location : pages)
        wrong << windowFaults(app, location);
    EXPECT_EQ(wrong, QStringList());
}

// The Money page's tabs at the largest text size, in both languages: its bar and tabs, wider then,
// still let the window narrow.
TEST(EveryRoute, TheMoneyPageLetsTheWindowNarrowAtTheLargestTextSize)
{
    for (const char* lang : {"en", "hi"}) {
        SCOPED_TRACE(lang);
        AppFixture app({.lang = QString::fromLatin1(lang), .prefs = {{QStringLiteral("text_scale"), 1.4}}});
        app.state->businessId().select(demo::createDemoBusiness(*app.repo));
        AppFixture::settle();
        QStringList wrong;
        for (const QString& key : money::MoneyScreen::tabKeys())
            wrong << windowFaults(app, QStringLiteral("/money?tab=") + key);
        EXPECT_EQ(wrong, QStringList());
    }
}

// On a 1,366 × 768 laptop the program's window (framed as start-up frames it, with its smallest size)
// shows the whole Money page: its floating "Add account" is reached by Tab and stands inside the window,
// and the account beside the list scrolls to its end.
TEST(EveryRoute, TheMoneyPageFitsALaptopWindowWithAddAccountInReach)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    QMainWindow host;
    const QRect frame = ui::mainWindowRect(QRectF(0, 0, 1366, 728)).toRect();
    host.setGeometry(frame);
    host.setMinimumSize(ui::kMinWindowSize.toSize());
    host.setCentralWidget(app.window.get());
    app.router->go(QStringLiteral("/money?tab=accounts"));
    host.show();
    QApplication::setActiveWindow(&host);
    AppFixture::settle();
    EXPECT_EQ(host.size(), frame.size());
    EXPECT_LE(app.window->minimumSizeHint().height(), app.window->height());
    QWidget* fab = app.find(QStringLiteral("money_fab"));
    ASSERT_NE(fab, nullptr);
    ui::focusFirstField(app.page());
    for (int i = 0; i < 80 && QApplication::focusWidget() != fab; ++i)
        press(app, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fab) << focusPath();
    EXPECT_TRUE(host.rect().contains(QRect(fab->mapTo(&host, QPoint(0, 0)), fab->size())));
    auto* detail = app.find<QScrollArea>(QStringLiteral("accounts_detail_pane"));
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isVisible());
    QWidget* list = app.find(QStringLiteral("account_txns_empty"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(detail->widget()->isAncestorOf(list));
    // The fixture's window goes back to the fixture, which deletes it.
    host.takeCentralWidget();
    app.window->setParent(nullptr);
}

} // namespace

