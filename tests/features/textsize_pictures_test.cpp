// Pictures of the screens whose chips, tiles and rows follow the text size, at the largest size beside
// the normal one, in both languages and brightnesses. With KESTRUNE_SCREENSHOTS set to a folder they are
// written there as PNG files; otherwise only drawn.
#include "features/appfixture.h"

#include "data/demo.h"
#include "features/money/money_queries.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDate>

#include <gtest/gtest.h>

namespace {

TEST(TextSizePictures, ListsChipsAndTilesAtEveryTextSize)
{
    for (const char* lang : {"en", "hi"})
        for (int mode : {1, 2})
            for (double scale : {1.0, 1.4}) {
                AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang),
                                .prefs = {{QStringLiteral("text_scale"), scale}}});
                const QString bizId = demo::createDemoBusiness(*app.repo);
                app.state->businessId().select(bizId);
                // A saved close, for the day close's history.
                money::MoneyQueries(*app.repo, bizId)
                    .saveDayClose(QDate::currentDate().addDays(-1), std::nullopt, QStringLiteral("{}"), 1000, 1000, 1000);
                AppFixture::settle();
                for (const char* location : {"/sales", "/items", "/parties", "/money?tab=cheques", "/money?tab=payments", "/gst", "/pos",
                                             "/gst/gstr1", "/", "/money?tab=accounts", "/money/dayclose", "/gst/gstr3b",
                                             "/gst/hsn_summary", "/gst/tally_xml", "/items/new"}) {
                    for (int width : {500, 900, 1200}) {
                        app.open(width, QString::fromLatin1(location), 860);
                        QCoreApplication::processEvents();
                        QString name = QString::fromLatin1(location).mid(1).replace(u'/', u'_').replace(u'?', u'_').replace(u'=', u'_');
                        if (name.isEmpty())
                            name = QStringLiteral("home");
                        name += QStringLiteral("_%1_%2_%3_%4").arg(width).arg(QLatin1String(lang), mode == 2 ? QStringLiteral("dark") : QStringLiteral("light")).arg(scale);
                        EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
                    }
                }
            }
}

} // namespace
