#include "features/appfixture.h"

#include "features/parties/parties_screen.h"
#include "features/parties/party_detail.h"
#include "support/statementcounter.h"
#include "ui/dialogs.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Overlays opened by the party pages, and the party pages while another page covers them.
namespace {

struct Shop {
    explicit Shop(AppFixture& app)
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        sitaram = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Sitaram"),
                                            .phone = QStringLiteral("9812345678"), .openingBalance = 600});
        app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Kamal"), .openingBalance = -500});
        AppFixture::settle();
    }
    QString biz, sitaram;
};

TEST(PartyOverlays, AReminderSheetClosesWithTheDetailARelayoutReplaces)
{
    AppFixture app;
    Shop s(app);
    app.open(1200, QStringLiteral("/parties?id=") + s.sitaram);
    auto* remind = app.find<QPushButton>(QStringLiteral("party_remind"));
    ASSERT_NE(remind, nullptr);
    QTest::mouseClick(remind, Qt::LeftButton);
    AppFixture::settle();
    ASSERT_NE(app.find<QWidget>(QStringLiteral("reminder_sheet")), nullptr);

    app.resize(700);
    AppFixture::settle();
    app.resize(1200);
    AppFixture::settle();
    // The detail that opened the sheet is gone: so is the sheet, and nothing it would call is left.
    if (auto* whatsapp = app.find<QPushButton>(QStringLiteral("reminder_whatsapp")); whatsapp && whatsapp->isVisible())
        QTest::mouseClick(whatsapp, Qt::LeftButton);
    AppFixture::settle();
    EXPECT_TRUE(ui::openOverlays(app.window.get()).isEmpty());
}

TEST(PartyOverlays, ACoveredPartiesScreenReadsNothingOnAWriteAndOnceWhenShown)
{
    for (const QString& view : {QStringLiteral("dues"), QStringLiteral("list")}) {
        SCOPED_TRACE(view.toStdString());
        AppFixture app;
        Shop s(app);
        app.open(1200, QStringLiteral("/parties?view=") + view);
        // A page that reads nothing on a write covers the list (the first-run form, to add a business).
        app.router->push(QStringLiteral("/onboarding?add=1"));
        AppFixture::settle();
        ASSERT_EQ(dynamic_cast<parties::PartiesScreen*>(app.page()), nullptr);

        app.repo->saveParty(Party{.businessId = s.biz, .name = QStringLiteral("Lata"), .openingBalance = 50});
        StatementCounter reads(*app.db);
        AppFixture::settle();
        EXPECT_EQ(reads.count(), 0) << reads.statements().join(QLatin1Char('\n')).toStdString();

        app.router->pop();
        AppFixture::settle();
        ASSERT_NE(dynamic_cast<parties::PartiesScreen*>(app.page()), nullptr);
        EXPECT_GT(reads.count(), 0);
        const int once = reads.count();
        reads.reset();
        AppFixture::settle();
        EXPECT_EQ(reads.count(), 0) << "read " << once << " statements on showing, then again";
    }
}

} // namespace
