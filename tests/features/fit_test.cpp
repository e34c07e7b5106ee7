#include "features/appfixture.h"

#include "data/demo.h"
#include "ui/dialogs.h"
#include "ui/shell.h"

#include <QFrame>
#include <QLayout>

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
