#include "features/appfixture.h"

#include "data/demo.h"
#include "ui/dialogs.h"
#include "ui/shell.h"

#include <QFrame>
#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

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
