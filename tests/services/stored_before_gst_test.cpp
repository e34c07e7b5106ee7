// A book the version before stored (odd paisa of every tax in CGST) is filed as it was stored: GSTR-1,
// GSTR-3B and the e-invoice read each charge's tax from what its document holds, so that the returns
// agree with the books to the paisa.
#include "data/stored_before.h"

#include "services/gst_export/gstr1.h"
#include "services/gst_export/gstr1json.h"
#include "services/gst_export/gstr3b.h"
#include "services/gst_export/portalfiles.h"
#include "support/fixtures.h"
#include "support/jsonschema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QDate first(2024, 12, 1);
const QDate last(2024, 12, 31);

struct StoredBook : fixtures::TestDb {
    storedbefore::Book book = storedbefore::make(repo);
};

QJsonObject parsedObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The file's problems against the portal's schema. With KESTRUNE_PORTAL_DUMP naming a folder the file is
// also written there, so that the portal's own validator can be run over it.
QStringList schemaErrors(const QJsonObject& file, const QString& schema, const QString& name)
{
    if (const QString dump = qEnvironmentVariable("KESTRUNE_PORTAL_DUMP"); !dump.isEmpty()) {
        QFile f(dump + u'/' + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(QJsonDocument(file).toJson());
    }
    return testjson::validate(file, testjson::loadSchema(QStringLiteral(PORTAL_SCHEMAS "/") + schema));
}

// The item details of the invoice numbered `number` in the file's B2B table, as "rate: txval camt samt".
QStringList b2bItems(const QJsonObject& file, const QString& number)
{
    QStringList out;
    for (const QJsonValue& party : file[u"b2b"].toArray())
        for (const QJsonValue& inv : party[u"inv"].toArray()) {
            if (inv[u"inum"].toString() != number)
                continue;
            for (const QJsonValue& item : inv[u"itms"].toArray()) {
                const QJsonObject det = item[u"itm_det"].toObject();
                out << QStringLiteral("%1: %2 %3 %4")
                           .arg(det[u"rt"].toDouble())
                           .arg(det[u"txval"].toDouble(), 0, 'f', 2)
                           .arg(det[u"camt"].toDouble(), 0, 'f', 2)
                           .arg(det[u"samt"].toDouble(), 0, 'f', 2);
            }
        }
    return out;
}

TEST(StoredBeforeGst, Gstr1FilesTheTaxEachDocumentStored)
{
    StoredBook s;
    const Gstr1 r = gst_export::gstr1Of(s.repo, s.book.bizId, first, last);
    // Sales 292.97 + 292.93 less credit notes 57.82 + 57.81: the delivery's SGST is 1.12, as stored.
    EXPECT_NEAR(r.netOutward().camt, 235.15, 1e-6);
    EXPECT_NEAR(r.netOutward().samt, 235.12, 1e-6);

    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "HSN split" : "HSN as one");
        const QJsonObject file = parsedObject(gst_export::gstr1ToJson(r, gst_export::returnPeriod(last), split).pretty());
        EXPECT_EQ(schemaErrors(file, QStringLiteral("gstr1-offline.schema.json"),
                               split ? QStringLiteral("stored-gstr1-split.json") : QStringLiteral("stored-gstr1.json")),
                  QStringList());
        EXPECT_EQ(b2bItems(file, QStringLiteral("INV-1")),
                  (QStringList{QStringLiteral("5: 45.00 1.13 1.12"), QStringLiteral("18: 200.00 18.00 18.00")}));
        EXPECT_EQ(b2bItems(file, QStringLiteral("INV-2")), QStringList{QStringLiteral("18: 1500.05 135.01 135.00")});
        EXPECT_EQ(b2bItems(file, QStringLiteral("INV-3")), QStringList{QStringLiteral("18: 42.37 3.82 3.81")});
    }
    // The delivery's row of the HSN summary.
    bool found = false;
    for (const HsnRow& row : r.hsnAll())
        if (row.hsn == u"996511") {
            found = true;
            EXPECT_NEAR(row.amt.camt, 1.13, 1e-9);
            EXPECT_NEAR(row.amt.samt, 1.12, 1e-9);
        }
    EXPECT_TRUE(found);

    // The whole book read at once gives the same.
    const Gstr1 whole = gst_export::buildGstr1(std::make_shared<const GstBook>(gst_export::loadGstBook(s.repo, s.book.bizId, first, last)),
                                               gst_export::docSeries(s.repo, s.book.bizId, first, last));
    EXPECT_NEAR(whole.netOutward().samt, 235.12, 1e-6);
}

TEST(StoredBeforeGst, Gstr3bFilesTheTaxEachDocumentStored)
{
    StoredBook s;
    const Gstr3b r = gst_export::gstr3bOf(s.repo, s.book.bizId, first, last);
    EXPECT_NEAR(r.outTaxable.camt, 235.15, 1e-6);
    EXPECT_NEAR(r.outTaxable.samt, 235.12, 1e-6);
    EXPECT_NEAR(r.itcPurchases.camt, 292.97, 1e-6);
    EXPECT_NEAR(r.itcPurchases.samt, 292.93, 1e-6);
    EXPECT_NEAR(r.itcReturns.camt, 57.82, 1e-6);
    EXPECT_NEAR(r.itcReturns.samt, 57.81, 1e-6);
    const Gstr3b whole = gst_export::buildGstr3b(gst_export::loadGstBook(s.repo, s.book.bizId, first, last));
    EXPECT_NEAR(whole.outTaxable.samt, 235.12, 1e-6);
    EXPECT_NEAR(whole.itcPurchases.samt, 292.93, 1e-6);
}

TEST(StoredBeforeGst, TheEinvoiceCarriesTheChargeAsStored)
{
    StoredBook s;
    const ExportResult einv = gst_export::buildEinvoiceJson(s.repo, s.book.bizId, {s.book.sales.soapBill});
    const QJsonObject e = QJsonDocument::fromJson(einv.compact().toUtf8()).array()[0].toObject();
    EXPECT_EQ(schemaErrors(e, QStringLiteral("einvoice-1.1.schema.json"), QStringLiteral("stored-einvoice.json")), QStringList());
    const QJsonObject val = e[u"ValDtls"].toObject();
    EXPECT_DOUBLE_EQ(val[u"OthChrg"].toDouble(), 47.25);
    EXPECT_DOUBLE_EQ(val[u"RndOffAmt"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(val[u"TotInvVal"].toDouble(), 283.25);
}

} // namespace
