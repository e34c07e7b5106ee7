#pragma once

// The application on a GST business with a fixed clock, shared by the GST screens' tests.
#include "../appfixture.h"

#include "core/business.h"
#include "core/party.h"
#include "features/gst/gst_period.h"
#include "features/gst/gst_reports.h"
#include "ui/appcontext.h"

#include <QProcess>
#include <QTest>

namespace gstapp {

inline const QString homeGstin = QStringLiteral("27AAPFU0939F1ZV");
inline const QString buyerGstin = QStringLiteral("27AAACB2230M1ZW");

// The application on a GST business, with the clock on a fixed day.
struct GstApp {
    explicit GstApp(const QDateTime& now, const QString& gstType = QStringLiteral("regular"),
                    const std::optional<QString>& gstin = homeGstin, const QString& name = QStringLiteral("Sahyadri Traders"))
    {
        app.state->setClock([now] { return now; });
        bizId = app.repo->createBusiness(Business{.name = name, .gstin = gstin, .gstType = gstType,
                                                  .stateCode = QStringLiteral("27"),
                                                  .address = QStringLiteral("14 Laxmi Road"),
                                                  .city = QStringLiteral("Pune"), .pincode = QStringLiteral("411002")});
        // Whole-rupee round-off would blur the bill values the tests compare.
        JsonMap settings;
        settings.insert(QStringLiteral("round_off"), false);
        app.repo->updateSettings(bizId, settings);
        app.state->businessId().select(bizId);
        AppFixture::settle();
    }

    // A registered buyer in the home state with a full address, as the portal files want it.
    QString addBuyer()
    {
        return app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Bharat Retail"), .gstin = buyerGstin,
                                         .stateCode = QStringLiteral("27"), .billingAddress = QStringLiteral("7 Station Road"),
                                         .city = QStringLiteral("Nashik"), .pincode = QStringLiteral("422001")});
    }

    AppContext ctx() { return AppContext{*app.state, app.services, *app.files, *app.router}; }
    GstPeriodNotifier& holder() { return gst_period::gstPeriodProvider(*app.state); }

    QString sale(const QDate& date, const std::optional<QString>& partyId, QList<DocLine> lines)
    {
        Doc d(bizId, DocType::sale);
        d.date = date.startOfDay();
        d.partyId = partyId;
        if (partyId) {
            d.partyName = QStringLiteral("Bharat Retail");
            d.partyGstin = buyerGstin;
        }
        d.lines = std::move(lines);
        return app.repo->saveDoc(d);
    }
    static DocLine line(double rate, double taxRate)
    {
        return DocLine{.name = QStringLiteral("Tea"), .hsn = QStringLiteral("0902"), .qty = 1, .unit = QStringLiteral("KGS"),
                       .rate = rate, .taxRate = taxRate};
    }

    // Waits until the GST page has put figures on screen.
    static bool computed(GstPage* page)
    {
        return QTest::qWaitFor([page] { return !page->busy() && !page->view().panel.tables.isEmpty(); }, 10000);
    }

    AppFixture app;
    QString bizId;
};

inline bool hasTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace gstapp
