// The portal files: the ordered JSON writer, GSTR-1, the bulk e-way bill and e-invoice files, and the
// reading and storing of the e-invoice portal's reply. Every file written here is checked against
// the portals' published schemas.
#include "gst_fixture.h"

#include "core/party.h"
#include "services/gst_export/gstr1json.h"
#include "services/gst_export/portalfiles.h"
#include "support/jsonschema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using gstfix::GstShop;
using gstfix::numbered;

// Turns writer output back into a Qt JSON value so the tests can look values up by key. Text that
// is neither an array nor an object, or fails to parse, comes back as an empty object, because Qt
// gives an empty object for a null document.
QJsonValue parsed(const QString& text)
{
    const QJsonDocument d = QJsonDocument::fromJson(text.toUtf8());
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

// With KESTRUNE_PORTAL_DUMP naming a folder, every checked file is also written there, so that the
// portals' own validators can be run over them.
QStringList schemaErrors(const QJsonValue& value, const QString& schemaFile)
{
    // An unset or empty variable skips the dump entirely, so by default the check is only the
    // schema validation below.
    if (const QString dump = qEnvironmentVariable("KESTRUNE_PORTAL_DUMP"); !dump.isEmpty()) {
        // Shared by every call in the process, so each dumped file gets the next number and two
        // checks against one schema never overwrite each other.
        static int n = 0;
        // The name is the schema's name up to its first dot, then the counter. For example, the
        // third check against "gstr1-offline.schema.json" becomes "gstr1-offline.3.json" in the
        // folder.
        QFile f(QStringLiteral("%1/%2.%3.json").arg(dump, schemaFile.section(u'.', 0, 0)).arg(++n));
        if (f.open(QIODevice::WriteOnly))
            f.write(value.isArray() ? QJsonDocument(value.toArray()).toJson() : QJsonDocument(value.toObject()).toJson());
    }
    // Validates against the schema file under the portal schema folder; an empty list means the
    // value passed, so the tests compare the result with an empty QStringList.
    return testjson::validate(value, testjson::loadSchema(QStringLiteral(PORTAL_SCHEMAS "/") + schemaFile));
}

// A shop with everything the portals ask for: addresses, pincodes, cities and contacts on both sides.
struct PortalShop : GstShop {
    // Fills in the business and all three fixture parties before any document is saved, since the
    // e-way bill and e-invoice builders report missing addresses and pincodes as problems.
    PortalShop()
    {
        Business b = *repo.business(bizId);
        b.address = QStringLiteral("12 MG Road");
        b.city = QStringLiteral("Pune");
        b.pincode = QStringLiteral("411001");
        b.phone = QStringLiteral("+91 98220 12345");
        // The surrounding spaces are deliberate: the e-invoice test further down expects the
        // seller's email written without them.
        b.email = QStringLiteral(" accounts@sahyadri.in ");
        repo.saveBusiness(b);
        // The registered party gets one city and pincode, and the unregistered party and the
        // supplier share another. The builders compare the two sides' places, so the registered
        // buyer is in the seller's state and the other two are not.
        for (const QString& id : {registeredId, unregisteredId, supplierId}) {
            Party p = *repo.party(id);
            p.billingAddress = QStringLiteral("4 Station Road");
            p.city = id == registeredId ? QStringLiteral("Mumbai") : QStringLiteral("Bengaluru");
            p.pincode = id == registeredId ? QStringLiteral("400001") : QStringLiteral("560001");
            repo.saveParty(p);
        }
    }

    // A saved document with its extra data, numbered.
    QString saveDoc(DocType type, const std::optional<QString>& party, QList<DocLine> lines, const QString& number,
                    const JsonMap& extra = {}, bool isIgst = false)
    {
        // Every document saved through this helper is dated 10 December 2024, inside the December
        // periods the tests export.
        Doc d = numbered(doc(type, party, std::move(lines), QDate(2024, 12, 10), isIgst), number);
        // Copies the party's stored address onto the document; without a party, as for a walk-in
        // sale, the document keeps the fixture's default.
        if (party) {
            const auto p = repo.party(*party);
            d.billingAddress = p->billingAddress;
        }
        // Replaces whatever extra data the fixture document carried rather than merging into it.
        d.extra = extra;
        return save(d);
    }
};

// Builds the free-form extra map of a document from key and value pairs, in the order given.
JsonMap extraOf(std::initializer_list<std::pair<QString, QVariant>> values)
{
    JsonMap m;
    for (const auto& [k, v] : values)
        m.insert(k, v);
    return m;
}

// Builds the GSTR-1 the same way the application would for a period: the book of the period's
// documents plus the document number series for the same dates. Both must cover one range, or the
// doc_issue section would not match the invoices.
Gstr1 gstr1Of(GstShop& s, const QDate& first, const QDate& last)
{
    return gst_export::buildGstr1(std::make_shared<const GstBook>(s.book(first, last)),
                                  gst_export::docSeries(s.repo, s.bizId, first, last));
}

// --- the ordered writer -------------------------------------------------------------------------

TEST(PortalJson, NumbersAreWholeWhenTheyRoundWhole)
{
    // Each case pairs a value and its number of decimal places with the exact text the writer must
    // produce.
    struct Case {
        double value;
        int places;
        const char* text;
    };
    // Rounding happens before trailing zeros are dropped. For example, 1180.499 at 2 places rounds
    // to 1180.50 and is written "1180.5". A result that rounds to zero, like -0.001, is written
    // "0" with no minus sign, and 0.1 + 0.2 comes out "0.3" despite binary error. Very large
    // values keep the exponent form.
    const Case cases[] = {
        {1180.00, 2, "1180"}, {1180.50, 2, "1180.5"}, {1180.499, 2, "1180.5"}, {0.25, 3, "0.25"},
        {18, 3, "18"},        {-50, 2, "-50"},        {33.33333, 3, "33.333"}, {-0.001, 2, "0"},
        {0.1 + 0.2, 2, "0.3"}, {1e15, 2, "1e+15"},
    };
    // The value is streamed into the failure message so a failing case shows which input it was.
    for (const Case& c : cases)
        EXPECT_EQ(gst_export::jn(c.value, c.places).compact(), QString::fromLatin1(c.text)) << c.value;
}

TEST(PortalJson, KeepsKeyOrderAndWritesBothLayouts)
{
    // Keys are added as z, a, m on purpose. A QJsonObject would sort them, so only a writer that
    // keeps insertion order gives the expected text.
    PortalJson o = PortalJson::object();
    o.add(QStringLiteral("z"), 1);
    o.add(QStringLiteral("a"), PortalJson::array().push(QStringLiteral("q\"\\\n\x01 ₹")).push(PortalJson::object()));
    o.add(QStringLiteral("m"), PortalJson::array());
    EXPECT_EQ(o.compact(), QStringLiteral("{\"z\":1,\"a\":[\"q\\\"\\\\\\n\\u0001 ₹\",{}],\"m\":[]}"));
    // The pretty layout indents by two spaces and puts a space after each colon, but still writes
    // empty containers on one line.
    EXPECT_EQ(o.pretty(), QStringLiteral("{\n  \"z\": 1,\n  \"a\": [\n    \"q\\\"\\\\\\n\\u0001 ₹\",\n    {}\n  ],\n"
                                         "  \"m\": []\n}"));
    // Trims, collapses each run of spaces or tabs to one space, then cuts to the limit. "INV
    // 2024\t/ABCDEFGHIJKLMN" becomes "INV 2024 /ABCDEFGHIJKLMN", and its first 16 characters are
    // "INV 2024 /ABCDEF".
    EXPECT_EQ(gst_export::clip(QStringLiteral("  INV  2024\t/ABCDEFGHIJKLMN "), 16), QStringLiteral("INV 2024 /ABCDEF"));
}

// --- GSTR-1 -------------------------------------------------------------------------------------

TEST(Gstr1Json, EmptyReturnIsTheFourHeaderKeys)
{
    // No documents are saved, so every section is empty and must be left out rather than written
    // as an empty list.
    GstShop s;
    const Gstr1 r = gstr1Of(s, QDate(2024, 4, 1), QDate(2024, 4, 30));
    // The return period comes from the last day of the period as month then year, so 30 April 2024
    // gives "042024".
    EXPECT_EQ(gst_export::gstr1ToJson(r, gst_export::returnPeriod(QDate(2024, 4, 30)), false).compact(),
              QStringLiteral("{\"gstin\":\"27AAPFU0939F1ZV\",\"fp\":\"042024\",\"version\":\"GST3.2.1\",\"hash\":\"hash\"}"));
}

TEST(Gstr1Json, WritesValuesItemsAndTaxHeadsAsThePortalReadsThem)
{
    GstShop s;
    // 1000 at 18 % totals exactly 1180, so the invoice value is expected as the whole number 1180.
    s.save(numbered(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 1000, 18)}),
                    QStringLiteral("INV-1")));
    // 1000.42 at 18 % is 1180.4956, which rounds to 1180.50 and is written as 1180.5.
    s.save(numbered(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Dal"), 1, 1000.42, 18)}),
                    QStringLiteral("INV-2")));
    // Three rates on one invoice, entered in the order 18, 5, 12, to check how the items are
    // numbered and ordered.
    s.save(numbered(s.doc(DocType::sale, s.registeredId,
                          {GstShop::line(QStringLiteral("Oil"), 1, 100, 18), GstShop::line(QStringLiteral("Salt"), 1, 100, 5),
                           GstShop::line(QStringLiteral("Tea"), 1, 100, 12)}),
                    QStringLiteral("INV-3")));
    // A large inter-state sale to the unregistered party, dated the 11th, which the test expects
    // under b2cl rather than b2b.
    s.save(numbered(s.doc(DocType::sale, s.unregisteredId, {GstShop::line(QStringLiteral("Sofa"), 1, 150000, 18)},
                          QDate(2024, 12, 11), true),
                    QStringLiteral("INV-4")));

    const QJsonObject o = parsed(gst_export::gstr1ToJson(gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31)),
                                                         QStringLiteral("122024"), false)
                                     .compact())
                              .toObject();
    // The three sales to the registered party sit under one b2b entry for that buyer, in the order
    // they were numbered.
    const QJsonArray inv = o[u"b2b"].toArray()[0][u"inv"].toArray();
    ASSERT_EQ(inv.size(), 3);
    EXPECT_EQ(inv[0][u"val"], QJsonValue(1180));
    // INV-2's value keeps only the places it needs.
    EXPECT_EQ(inv[1][u"val"], QJsonValue(1180.5));
    QList<int> nums;
    for (const QJsonValue& item : inv[2][u"itms"].toArray())
        nums << item[u"num"].toInt();
    // The items come out sorted by rate, whatever order the lines were entered in, and each num is
    // the rate times 100 plus 1. So 5 % gives 501, 12 % gives 1201 and 18 % gives 1801.
    EXPECT_EQ(nums, (QList<int>{501, 1201, 1801}));
    // A B2B invoice carries all five amounts, zero ones included.
    EXPECT_EQ(inv[0][u"itms"][0][u"itm_det"].toObject().keys(),
              (QStringList{"camt", "csamt", "iamt", "rt", "samt", "txval"}));

    // The place of supply comes from the unregistered buyer's state, which PortalShop's plain
    // GstShop does not change; the test expects "29".
    const QJsonObject b2cl = o[u"b2cl"].toArray()[0].toObject();
    EXPECT_EQ(b2cl[u"pos"], QJsonValue(QStringLiteral("29")));
    const QJsonObject det = b2cl[u"inv"][0][u"itms"][0][u"itm_det"].toObject();
    EXPECT_FALSE(det.contains(u"camt"));
    EXPECT_FALSE(det.contains(u"samt"));
    // An inter-state B2CL item carries only IGST: 18 % of 150000 is 27000, and the CGST and SGST
    // keys are absent rather than written as zero.
    EXPECT_EQ(det[u"iamt"], QJsonValue(27000));
}

TEST(Gstr1Json, AMonthWithEverySectionPassesThePortalSchema)
{
    GstShop s;
    // Every line in this month is for 2 units, so each line's value is twice its rate.
    const auto line = [](const QString& name, double rate, double tax, const QString& hsn = QStringLiteral("1006")) {
        return GstShop::line(name, 2, rate, tax, hsn);
    };
    s.save(numbered(s.doc(DocType::sale, s.registeredId, {line("Rice", 500, 5), line("Repair", 300, 18, "998719")}),
                    QStringLiteral("INV-1")));
    // The id is kept so the credit note below can point at this invoice.
    const QString big = s.save(numbered(
        s.doc(DocType::sale, s.unregisteredId, {line("Sofa", 80000, 12, "9401")}, QDate(2024, 12, 3), true),
        QStringLiteral("INV-2")));
    // A sale with no party at all, which only b2cs can hold.
    s.save(numbered(s.doc(DocType::sale, std::nullopt, {line("Sugar", 45.5, 5, "1701")}), QStringLiteral("INV-3")));
    // A small inter-state sale to the unregistered party, 2 × 120 = 240 at 5 %. Being inter-state
    // and small, it is expected in b2cs too, not in b2cl.
    s.save(numbered(s.doc(DocType::sale, s.unregisteredId, {line("Tea", 120, 5, "0902")}, QDate(2024, 12, 4), true),
                    QStringLiteral("INV-4")));
    // A return to the registered party, filling cdnr.
    s.save(numbered(s.doc(DocType::saleReturn, s.registeredId, {line("Rice", 500, 5)}), QStringLiteral("CN-1")));
    // A return to the unregistered party that refers back to the large invoice, filling cdnur.
    Doc cdnur = s.doc(DocType::saleReturn, s.unregisteredId, {line("Sofa", 2500, 12, "9401")}, QDate(2024, 12, 12), true);
    cdnur.refDocId = big;
    s.save(numbered(cdnur, QStringLiteral("CN-2")));
    // A delivery challan adds no sale value but is counted in doc_issue.
    s.save(numbered(s.doc(DocType::challan, s.registeredId, {line("Rice", 10, 5)}), QStringLiteral("DC-1")));

    const Gstr1 r = gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31));
    // The same return is written once with the HSN table whole and once split; both layouts must
    // pass the schema.
    for (const bool split : {false, true}) {
        const QJsonObject o = parsed(gst_export::gstr1ToJson(r, QStringLiteral("122024"), split).pretty()).toObject();
        EXPECT_EQ(o.keys(), (QStringList{"b2b", "b2cl", "b2cs", "cdnr", "cdnur", "doc_issue", "fp", "gstin", "hash",
                                         "hsn", "version"}));
        EXPECT_EQ(schemaErrors(o, QStringLiteral("gstr1-offline.schema.json")), QStringList()) << split;
        // Only the HSN section's layout changes with the split flag; every other key is the same
        // in both files.
        EXPECT_EQ(o[u"hsn"].toObject().keys(),
                  (split ? QStringList{"hsn_b2b", "hsn_b2c"} : QStringList{QStringLiteral("data")}));
    }
}

TEST(Gstr1Json, AFreightChargeWithItsSacPassesAndOneWithoutIsListed)
{
    GstShop s;
    // 10 bags at 390 and 28 % give one goods row in the HSN table.
    Doc inv = s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Cement"), 10, 390, 28, QStringLiteral("2523"))});
    // A freight charge with its own SAC code and rate becomes a second HSN row of its own.
    inv.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 500, .taxRate = 18, .hsn = QStringLiteral("996511")}};
    s.save(numbered(inv, QStringLiteral("INV-7")));

    // Rebuilds the return from the database each time it is called, so the second call sees the
    // charge as changed by the direct update below.
    const auto file = [&] {
        return parsed(gst_export::gstr1ToJson(gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31)), QStringLiteral("122024"), false)
                          .compact())
            .toObject();
    };
    const QJsonObject o = file();
    EXPECT_EQ(schemaErrors(o, QStringLiteral("gstr1-offline.schema.json")), QStringList());
    const QJsonArray rows = o[u"hsn"][u"data"].toArray();
    // One row for the cement and one for the freight, with the freight second.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][u"hsn_sc"], QJsonValue(QStringLiteral("996511")));
    EXPECT_EQ(rows[1][u"desc"], QJsonValue(QStringLiteral("Freight")));
    EXPECT_EQ(rows[1][u"uqc"], QJsonValue(QStringLiteral("NA")));
    EXPECT_EQ(rows[1][u"txval"], QJsonValue(500));
    // 18 % of 500 is 90, split as CGST 45 and SGST 45 because the buyer is in the seller's state.
    EXPECT_EQ(rows[1][u"camt"], QJsonValue(45));
    // With the code present, the return raises no warning at all.
    EXPECT_TRUE(gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31)).warnings.isEmpty());

    // The same charge without a code: the file would be refused, and the return says which bill and charge.
    s.db->exec(QStringLiteral("UPDATE documents SET charges = ? WHERE number = 'INV-7'"),
               {QStringLiteral(R"([{"name":"Freight","amount":500.0,"tax_rate":18.0}])")});
    // The update writes the charges column directly, bypassing the repository, so the stored
    // charge has no "hsn" key. The rebuilt file then fails the schema.
    EXPECT_NE(schemaErrors(file(), QStringLiteral("gstr1-offline.schema.json")), QStringList());
    // The warning names the bill by its number and the charge by its name.
    EXPECT_EQ(gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31)).warnings,
              QStringList{QStringLiteral("INV-7: Freight has no HSN/SAC code; the portal refuses the file")});
}

// December holds only a credit note of 690 bottles sold in November: the HSN row's quantity is below
// zero, which the portal refuses, so it is written as 0 with the values net, and the row is named.
TEST(Gstr1Json, AMonthOfOnlyACreditNoteWritesItsHsnQuantityAsZeroAndNamesTheRow)
{
    GstShop s;
    // Each call builds a line of the bottled drink at 40 and 28 % in pieces, for the given
    // quantity.
    const auto cola = [](double qty) { return GstShop::line(QStringLiteral("Cola 300 ml"), qty, 40, 28, QStringLiteral("2202"), QStringLiteral("PCS")); };
    const QString november = s.save(numbered(s.doc(DocType::sale, s.unregisteredId, {cola(1000)}, QDate(2024, 11, 20)),
                                             QStringLiteral("INV-40")));
    Doc note = s.doc(DocType::saleReturn, s.unregisteredId, {cola(690)}, QDate(2024, 12, 5));
    note.refDocId = november;
    s.save(numbered(note, QStringLiteral("CN-9")));

    // The row is named by its code, unit and rate.
    const QString problem = QStringLiteral("HSN 2202 (PCS, 28 %): more returned than sold this period; quantity written as 0");
    const Gstr1 r = gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31));
    EXPECT_EQ(r.warnings, QStringList{problem});
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split);
        const QJsonObject o = parsed(gst_export::gstr1ToJson(r, QStringLiteral("122024"), split).compact()).toObject();
        EXPECT_EQ(schemaErrors(o, QStringLiteral("gstr1-offline.schema.json")), QStringList());
        const QJsonObject row = o[u"hsn"][split ? u"hsn_b2c" : u"data"][0].toObject();
        EXPECT_EQ(row[u"hsn_sc"], QJsonValue(QStringLiteral("2202")));
        EXPECT_EQ(row[u"qty"], QJsonValue(0));
        // The value stays net: 690 × 40 = 27600 returned with no December sales, so the taxable
        // value is -27600 even though the quantity is 0.
        EXPECT_EQ(row[u"txval"], QJsonValue(-27600));
        EXPECT_EQ(r.warningsFor(split), QStringList{problem});
    }
    // November itself sold more than it returned: nothing to name.
    EXPECT_EQ(gstr1Of(s, QDate(2024, 11, 1), QDate(2024, 12, 31)).warnings, QStringList());
}

// Split into its B2B and B2C parts, the table can hold a row below zero that the table as one does not.
TEST(Gstr1Json, TheSplitHsnTableNamesItsOwnRowsBelowZero)
{
    GstShop s;
    const auto cola = [](double qty) { return GstShop::line(QStringLiteral("Cola"), qty, 40, 28, QStringLiteral("2202"), QStringLiteral("PCS")); };
    // 100 units sold to the registered buyer fill the B2B half of the table.
    s.save(numbered(s.doc(DocType::sale, s.registeredId, {cola(100)}), QStringLiteral("INV-1")));
    // 30 units returned by the unregistered buyer fall in the B2C half. Only that half goes below
    // zero; the whole table nets to 70.
    s.save(numbered(s.doc(DocType::saleReturn, s.unregisteredId, {cola(30)}), QStringLiteral("CN-1")));

    const Gstr1 r = gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31));
    // Read as one table, nothing is below zero, so nothing is named.
    EXPECT_EQ(r.warningsFor(false), QStringList());
    EXPECT_EQ(r.warningsFor(true),
              QStringList{QStringLiteral("HSN 2202 (PCS, 28 %): more returned than sold this period; quantity written as 0")});
    const QJsonObject o = parsed(gst_export::gstr1ToJson(r, QStringLiteral("122024"), true).compact()).toObject();
    EXPECT_EQ(schemaErrors(o, QStringLiteral("gstr1-offline.schema.json")), QStringList());
    EXPECT_EQ(o[u"hsn"][u"hsn_b2c"][0][u"qty"], QJsonValue(0));
    // The B2B half keeps its own quantity of 100; only the B2C half is written as 0.
    EXPECT_EQ(o[u"hsn"][u"hsn_b2b"][0][u"qty"], QJsonValue(100));
}

// Each problem carries the document it was made from, whatever number it shows: an invoice and a
// credit note both numbered "1", the later of two numbers the portal reads as one, and no document for
// the business's GSTIN or a row of the HSN table, also when the file splits that table. The return
// read as a whole and the one read document by document agree.
TEST(Gstr1Json, EachProblemCarriesTheDocumentItWasMadeFrom)
{
    GstShop s;
    // Clearing the business's GSTIN adds its own problem, which is tied to no document.
    Business b = *s.repo.business(s.bizId);
    b.gstin.reset();
    s.repo.saveBusiness(b);
    const auto cola = [](double qty) { return GstShop::line(QStringLiteral("Cola"), qty, 40, 28, QStringLiteral("2202"), QStringLiteral("PCS")); };
    // The invoice and the credit note share the number "1", so a problem can only be traced back
    // through the document id, not the number.
    Doc invoice = numbered(s.doc(DocType::sale, s.registeredId, {cola(100)}), QStringLiteral("1"));
    invoice.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 100, .taxRate = 18}};
    const QString invoiceId = s.save(invoice);
    // The note goes to the unregistered buyer, so its problem is expected to carry that party.
    Doc note = numbered(s.doc(DocType::saleReturn, s.unregisteredId, {cola(30)}), QStringLiteral("1"));
    note.charges = {Charge{.name = QStringLiteral("Pickup"), .amount = 50, .taxRate = 18}};
    const QString noteId = s.save(note);
    const auto rice = [] { return QList<DocLine>{GstShop::line(QStringLiteral("Rice"), 1, 100, 5)}; };
    // This number and the next are longer than the portal's 16 characters and share their first
    // 16, so the portal would read them as one number.
    const QString first = s.save(numbered(s.doc(DocType::sale, std::nullopt, rice()), QStringLiteral("SAHYADRI/24-25/000101")));
    const QString later = s.save(numbered(s.doc(DocType::sale, std::nullopt, rice()), QStringLiteral("SAHYADRI/24-25/000102")));

    const QDate from(2024, 12, 1), to(2024, 12, 31);
    const QString hsnRow = QStringLiteral("HSN 2202 (PCS, 28 %): more returned than sold this period; quantity written as 0");
    // Each case is a problem text and the document and party it must point at. An empty ProblemDoc
    // means a problem about the business or the return as a whole.
    struct Case {
        QString line;
        ProblemDoc doc;
        bool split; // named only when the file splits the HSN table
    };
    // The repeated number is reported on the later bill, which has no party because it is a
    // walk-in sale.
    const Case cases[] = {
        {gst_export::businessGstinProblem(QString()), {}, false},
        {QStringLiteral("1: Freight has no HSN/SAC code; the portal refuses the file"), {invoiceId, s.registeredId}, false},
        {QStringLiteral("1: Pickup has no HSN/SAC code; the portal refuses the file"), {noteId, s.unregisteredId}, false},
        {gst_export::repeatedNumberProblem(QStringLiteral("SAHYADRI/24-25/000102"), QStringLiteral("SAHYADRI/24-25/000101")),
         {later, std::nullopt}, false},
        {hsnRow, {}, true},
    };
    // Builds the return two ways: from the period's book in one pass, and document by document
    // through gst_export::gstr1Of. Both must give the same problems with the same documents.
    for (const auto& [how, r] : {std::pair{"whole", gstr1Of(s, from, to)},
                                 std::pair{"walked", gst_export::gstr1Of(s.repo, s.bizId, from, to)}}) {
        for (const bool split : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, split %2").arg(QLatin1String(how)).arg(split).toStdString());
            const QStringList lines = r.warningsFor(split);
            // The problem lines and their documents are parallel lists, so the same index gives a
            // line and the document it was made from.
            const QList<ProblemDoc> docs = r.warningDocsFor(split);
            // Equal sizes keep the index lookup below from reading past the list of documents.
            ASSERT_EQ(docs.size(), lines.size());
            for (const Case& c : cases) {
                SCOPED_TRACE(c.line.toStdString());
                const qsizetype at = lines.indexOf(c.line);
                // A case marked split must appear only when the file splits the HSN table; every
                // other case must appear in both layouts.
                ASSERT_EQ(at >= 0, !c.split || split) << lines.join(u'\n').toStdString();
                if (at >= 0) {
                    EXPECT_EQ(docs[at], c.doc);
                }
            }
            // The long numbers are named on their own documents.
            const qsizetype cut = lines.indexOf(QRegularExpression(QStringLiteral("SAHYADRI/24-25/000101: .*")));
            ASSERT_GE(cut, 0);
            EXPECT_EQ(docs[cut].docId, first);
        }
    }
}

// A return filed without its filer's GSTIN is never taken: the first problem says so and leads to the
// settings, whatever the period holds.
TEST(Gstr1Json, ABusinessWithoutAValidGstinIsTheFirstProblem)
{
    struct Case {
        std::optional<QString> gstin;
        QString problem;
    };
    // The cases run from no GSTIN, to a blank one, to one that differs from the fixture's only in
    // its last character, to the fixture's own GSTIN in lower case with spaces around it. The last
    // must be accepted, so the value is trimmed and upper-cased before it is checked.
    for (const Case& c : {Case{std::nullopt, QStringLiteral("Business GSTIN missing: add it in settings")},
                          Case{QStringLiteral("  "), QStringLiteral("Business GSTIN missing: add it in settings")},
                          Case{QStringLiteral("27AAPFU0939F1ZX"),
                               QStringLiteral("Business GSTIN \"27AAPFU0939F1ZX\" is not valid: correct it in settings")},
                          Case{QStringLiteral(" 27aapfu0939f1zv "), QString()}}) {
        SCOPED_TRACE(c.gstin.value_or(QStringLiteral("(none)")).toStdString());
        GstShop s;
        Business b = *s.repo.business(s.bizId);
        b.gstin = c.gstin;
        s.repo.saveBusiness(b);
        // With nothing to file, the GSTIN problem is still raised, and it is the only warning.
        EXPECT_EQ(gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31)).warnings,
                  c.problem.isEmpty() ? QStringList() : QStringList{c.problem});
        s.save(numbered(s.doc(DocType::sale, std::nullopt, {GstShop::line(QStringLiteral("Rice"), 1, 100, 5)}),
                        QStringLiteral("INV-1")));
        // With a sale in the period, the GSTIN problem must come first, ahead of any problem from
        // the documents.
        const Gstr1 r = gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31));
        EXPECT_EQ(r.warnings.value(0), c.problem);
        // The same text is produced from the GSTIN the book holds, so the function can be called
        // on its own.
        EXPECT_EQ(gst_export::businessGstinProblem(r.book->gstin()), c.problem);
    }
}

TEST(Gstr1Json, LongNumbersAreCutAlikeInEverySectionAndRepeatsAreNamed)
{
    GstShop s;
    // Three numbers that differ only past the 16th character.
    for (int n = 101; n <= 103; ++n)
        s.save(numbered(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 100, 5)}),
                        QStringLiteral("SAHYADRI/24-25/000%1").arg(n)));
    // A challan with its own longer prefix, so doc_issue has a second series.
    Doc dc = s.doc(DocType::challan, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 100, 5)});
    // The prefix is set so the challan counts as its own series in doc_issue.
    dc.prefix = QStringLiteral("SAHYADRI/DC/24-25");
    s.save(numbered(dc, QStringLiteral("SAHYADRI/DC/24-25/000007")));

    const Gstr1 r = gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31));
    const QJsonObject o = parsed(gst_export::gstr1ToJson(r, QStringLiteral("122024"), false).compact()).toObject();
    EXPECT_EQ(schemaErrors(o, QStringLiteral("gstr1-offline.schema.json")), QStringList());
    // All three invoices are cut to the same 16 characters, in b2b as well as in doc_issue.
    for (const QJsonValue& inv : o[u"b2b"][0][u"inv"].toArray())
        EXPECT_EQ(inv[u"inum"], QJsonValue(QStringLiteral("SAHYADRI/24-25/0")));
    // The two document natures here are the invoice series and the challan series.
    const QJsonArray natures = o[u"doc_issue"][u"doc_det"].toArray();
    ASSERT_EQ(natures.size(), 2);
    EXPECT_EQ(natures[0][u"docs"][0][u"from"], QJsonValue(QStringLiteral("SAHYADRI/24-25/0")));
    EXPECT_EQ(natures[0][u"docs"][0][u"to"], QJsonValue(QStringLiteral("SAHYADRI/24-25/0")));
    EXPECT_EQ(natures[1][u"docs"][0][u"from"], QJsonValue(QStringLiteral("SAHYADRI/DC/24-2")));
    // The repeats are named with the first; nothing is silently merged.
    EXPECT_EQ(std::count_if(r.warnings.begin(), r.warnings.end(),
                            [](const QString& w) { return w.contains(QStringLiteral("the same as SAHYADRI/24-25/000101")); }),
              2);
}

// --- e-way bills --------------------------------------------------------------------------------

TEST(EwayJson, EmptyListIsVersionAndNoBills)
{
    GstShop s;
    // No ids at all still give a complete file with an empty list of bills.
    const ExportResult r = gst_export::buildEwayJson(s.repo, s.bizId, {});
    // The e-way bill file's version string and its empty list, with the keys in the order written.
    EXPECT_EQ(r.compact(), QStringLiteral("{\"version\":\"1.0.0621\",\"billLists\":[]}"));
    EXPECT_TRUE(r.problems.empty());
}

TEST(EwayJson, AReadyInvoiceAndAChallanPassTheSchema)
{
    PortalShop s;
    QList<DocLine> lines{GstShop::line(QStringLiteral("Steel sheet"), 2, 25000, 18, QStringLiteral("7208"))};
    // A free unit is added to the two sold, to check that the e-way bill counts the goods that
    // move.
    lines[0].freeQty = 1;
    // Free-form values as a user might type them: a vehicle number in lower case with spaces and a
    // dash, a distance as text with a fraction, and a transporter name with extra spaces.
    const QString inv = s.saveDoc(DocType::sale, s.unregisteredId, lines, QStringLiteral("INV-9"),
                                  extraOf({{"vehicle_no", "ka 01-ab 1234"}, {"distance_km", "12.5"},
                                           {"transport_mode", "Road"}, {"transporter_name", " Fast  Movers "}}),
                                  true);
    const QString dc = s.saveDoc(DocType::challan, s.registeredId, lines, QStringLiteral("DC-3"),
                                 extraOf({{"transporter_id", "27aapfu0939f1zv"}, {"distance_km", 40},
                                          {"transporter", "Quick Carriers"}}));

    // "gone" is not the id of any document. It produces no bill, so two bills come out for three
    // ids.
    const ExportResult r = gst_export::buildEwayJson(s.repo, s.bizId, {inv, QStringLiteral("gone"), dc});
    const QJsonObject o = parsed(r.compact()).toObject();
    EXPECT_EQ(schemaErrors(o, QStringLiteral("ewaybill-bulk.schema.json")), QStringList());
    const QJsonArray bills = o[u"billLists"].toArray();
    // The unknown id is skipped without leaving a gap, so the challan is the second bill.
    ASSERT_EQ(bills.size(), 2);

    const QJsonObject b = bills[0].toObject();
    EXPECT_EQ(b[u"vehicleNo"], QJsonValue(QStringLiteral("KA01AB1234")));
    // The distance "12.5" is read as a number and rounded to the whole kilometre 13.
    EXPECT_EQ(b[u"transDistance"], QJsonValue(13));
    EXPECT_EQ(b[u"transMode"], QJsonValue(1));
    EXPECT_EQ(b[u"docType"], QJsonValue(QStringLiteral("INV")));
    // An invoice is written with sub-supply type 1 and no description; the challan below gets 8
    // and a description.
    EXPECT_EQ(b[u"subSupplyType"], QJsonValue(1));
    EXPECT_FALSE(b.contains(u"subSupplyDesc"));
    // A buyer without a GSTIN is written as "URP".
    EXPECT_EQ(b[u"toGstin"], QJsonValue(QStringLiteral("URP")));
    EXPECT_EQ(b[u"toStateCode"], QJsonValue(29));
    // The quantity counts all goods moved: 2 sold plus 1 free gives 3.
    EXPECT_EQ(b[u"itemList"][0][u"quantity"], QJsonValue(3));
    EXPECT_EQ(b[u"itemList"][0][u"igstRate"], QJsonValue(18));
    EXPECT_EQ(b[u"itemList"][0][u"cgstRate"], QJsonValue(0));
    // Leading, trailing and repeated spaces are removed from the transporter's name.
    EXPECT_EQ(b[u"transporterName"], QJsonValue(QStringLiteral("Fast Movers")));
    EXPECT_EQ(r.problemsOf(inv), QStringList()); // 59,000 with everything given

    const QJsonObject c = bills[1].toObject();
    EXPECT_EQ(c[u"docType"], QJsonValue(QStringLiteral("CHL")));
    // A delivery challan is written with sub-supply type 8 and, for that type, a description.
    EXPECT_EQ(c[u"subSupplyType"], QJsonValue(8));
    EXPECT_EQ(c[u"subSupplyDesc"], QJsonValue(QStringLiteral("Delivery challan")));
    // The transporter's GSTIN is upper-cased.
    EXPECT_EQ(c[u"transporterId"], QJsonValue(QStringLiteral("27AAPFU0939F1ZV")));
    // The name as the document editor stores it.
    EXPECT_EQ(c[u"transporterName"], QJsonValue(QStringLiteral("Quick Carriers")));
    // The mode is left out rather than guessed when there is neither a vehicle nor a stored mode.
    EXPECT_FALSE(c.contains(u"transMode")); // no vehicle and no stored mode
    EXPECT_EQ(c[u"transDistance"], QJsonValue(40));
}

TEST(EwayJson, GapsBecomeProblemsUnderEachDocument)
{
    PortalShop s;
    // A sale of a service alone, which needs no e-way bill.
    const QString service = s.saveDoc(DocType::sale, s.registeredId,
                                      {GstShop::line(QStringLiteral("Installation"), 1, 1000, 18, QStringLiteral("9954"))},
                                      QStringLiteral("SRV-1"));
    // Two documents with one number keep a list each; a long number is named, not silently cut.
    const QString a = s.saveDoc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Bolt"), 1, 100, 18, QString())},
                                QStringLiteral("DUP-1"));
    // A challan given the same number as the sale above, so the two must stay apart by id.
    const QString b = s.saveDoc(DocType::challan, s.registeredId, {GstShop::line(QStringLiteral("Nut"), 1, 100, 18)},
                                QStringLiteral("DUP-1"));
    const QString longNo = s.saveDoc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Nut"), 1, 100, 18)},
                                     QStringLiteral("SAHYADRI-2024-00017"));

    // The ids are given in this order, and the bills and problem entries follow it.
    const ExportResult r = gst_export::buildEwayJson(s.repo, s.bizId, {service, a, b, longNo});
    const QJsonArray bills = parsed(r.compact())[u"billLists"].toArray();
    const QJsonObject srv = bills[0].toObject();
    // With no goods there is no item, so the whole value goes to OthValue and equals the invoice
    // value: 1000 at 18 % gives 1180.
    EXPECT_TRUE(srv[u"itemList"].toArray().isEmpty());
    EXPECT_EQ(srv[u"OthValue"], srv[u"totInvValue"]);
    EXPECT_EQ(srv[u"OthValue"], QJsonValue(1180));
    EXPECT_TRUE(r.problemsOf(service).contains(
        QStringLiteral("No goods on this document (services do not need an e-way bill).")));

    // One problem entry per document, since each of the four has at least one problem. Documents
    // without problems get no entry, as the next test shows.
    ASSERT_EQ(r.problems.size(), 4u);
    EXPECT_EQ(r.problems[1].number, QStringLiteral("DUP-1"));
    EXPECT_EQ(r.problems[2].number, QStringLiteral("DUP-1"));
    EXPECT_TRUE(r.problemsOf(a).contains(QStringLiteral("HSN missing for \"Bolt\".")));
    // The HSN problem belongs to the sale alone, even though the challan shares its number.
    EXPECT_FALSE(r.problemsOf(b).contains(QStringLiteral("HSN missing for \"Bolt\".")));
    EXPECT_TRUE(r.problemsOf(b).contains(QStringLiteral("Distance not set: the portal will calculate it from the pincodes.")));
    // The 19-character number is cut to its first 16 characters.
    EXPECT_EQ(bills[3][u"docNo"], QJsonValue(QStringLiteral("SAHYADRI-2024-00")));
    EXPECT_EQ(r.problemsOf(longNo).first(), gst_export::longNumberProblem(QStringLiteral("SAHYADRI-2024-00017")));
    EXPECT_TRUE(r.problemsOf(longNo).first().contains(QStringLiteral("SAHYADRI-2024-00017")));
}

TEST(EwayJson, ADistanceOutsideWhatThePortalTakesIsSentAsZeroAndNamed)
{
    PortalShop s;
    const QList<DocLine> lines{GstShop::line(QStringLiteral("Steel sheet"), 2, 25000, 18, QStringLiteral("7208"))};
    // Each bill is an inter-state sale of the same goods with a vehicle, differing only in the
    // distance entered.
    const auto bill = [&](const QVariant& km, const QString& number) {
        return s.saveDoc(DocType::sale, s.unregisteredId, lines, number,
                         extraOf({{"vehicle_no", "MH12AB1234"}, {"distance_km", km}}), true);
    };
    // A distance below zero, given as a number.
    const QString negative = bill(-5, QStringLiteral("INV-21"));
    const QString far = bill(QStringLiteral("4500"), QStringLiteral("INV-22"));
    // Exactly 4000 km is still taken as it is.
    const QString edge = bill(4000, QStringLiteral("INV-23"));

    const ExportResult r = gst_export::buildEwayJson(s.repo, s.bizId, {negative, far, edge});
    const QJsonObject o = parsed(r.compact()).toObject();
    EXPECT_EQ(schemaErrors(o, QStringLiteral("ewaybill-bulk.schema.json")), QStringList());
    const QJsonArray bills = o[u"billLists"].toArray();
    EXPECT_EQ(bills[0][u"transDistance"], QJsonValue(0));
    EXPECT_EQ(bills[1][u"transDistance"], QJsonValue(0));
    EXPECT_EQ(bills[2][u"transDistance"], QJsonValue(4000));
    EXPECT_EQ(r.problemsOf(negative), QStringList{QStringLiteral("Distance -5 km is below zero: sent as 0, so the portal "
                                                                 "will calculate it from the pincodes. Correct it on the bill.")});
    EXPECT_EQ(r.problemsOf(far), QStringList{QStringLiteral("Distance 4500 km is over the portal's limit of 4,000 km: sent as "
                                                            "0, so the portal will calculate it from the pincodes. Correct it on the bill.")});
    EXPECT_EQ(r.problemsOf(edge), QStringList());
    // Only the two documents with a bad distance have entries, in the order their ids were given.
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.problems[0].number, QStringLiteral("INV-21"));
}

TEST(PortalFiles, QuotesAndOddCharactersAreMadeToFitThePortalPatterns)
{
    PortalShop s;
    Party p = *s.repo.party(s.registeredId);
    // The party's name mixes double and single quotes. Double quotes become single quotes in both
    // files, while the single ones are left alone.
    p.name = QStringLiteral("\"Best\" 'Deals' Mart");
    p.city = QStringLiteral("\"Navi\" Mumbai");
    // The email has no "@" form, and the buyer's email is expected to be left out of the
    // e-invoice.
    p.email = QStringLiteral("orders (at) bestdeals");
    // Counting its digits, this phone number has 15, and it is expected to be left out.
    p.phone = QStringLiteral("+91 022 2345 6789 ext 12");
    s.repo.saveParty(p);
    Business b = *s.repo.business(s.bizId);
    b.name = QStringLiteral("Sahyadri \"Steel\" Traders");
    b.address = QStringLiteral("12 \"MG\" Road");
    s.repo.saveBusiness(b);
    Doc d = numbered(s.doc(DocType::sale, s.registeredId,
                           {GstShop::line(QStringLiteral("12\" pipe"), 20, 3000, 18, QStringLiteral("7306"))}),
                     QStringLiteral("INV 31"));
    d.partyName = p.name;
    d.billingAddress = QStringLiteral("4 \"Station\" Road");
    // Each value has characters the e-way bill patterns refuse. The date is stored as
    // year-month-day and must come out in the portal's day/month/year form.
    d.extra = extraOf({{"vehicle_no", "MH.12/AB 1234"}, {"distance_km", 30}, {"trans_doc_no", "LR #55/A"},
                       {"trans_doc_date", "2024-12-09"}, {"transporter_name", "\"Fast\" Movers"}});
    const QString id = s.save(d);

    const ExportResult einv = gst_export::buildEinvoiceJson(s.repo, s.bizId, {id});
    const QJsonObject e = parsed(einv.compact())[0].toObject();
    EXPECT_EQ(schemaErrors(e, QStringLiteral("einvoice-1.1.schema.json")), QStringList());
    // The legal name and the trade name are both written from the same party name.
    EXPECT_EQ(e[u"BuyerDtls"][u"LglNm"], QJsonValue(QStringLiteral("'Best' 'Deals' Mart")));
    EXPECT_EQ(e[u"BuyerDtls"][u"TrdNm"], QJsonValue(QStringLiteral("'Best' 'Deals' Mart")));
    EXPECT_EQ(e[u"BuyerDtls"][u"Loc"], QJsonValue(QStringLiteral("'Navi' Mumbai")));
    // Left out entirely rather than written with a value the schema refuses.
    EXPECT_FALSE(e[u"BuyerDtls"].toObject().contains(u"Em"));
    EXPECT_FALSE(e[u"BuyerDtls"].toObject().contains(u"Ph")); // 15 digits: more than the portal takes
    EXPECT_EQ(e[u"SellerDtls"][u"LglNm"], QJsonValue(QStringLiteral("Sahyadri 'Steel' Traders")));
    EXPECT_EQ(e[u"ItemList"][0][u"PrdDesc"], QJsonValue(QStringLiteral("12' pipe")));
    // The space is dropped from "INV 31", and the change is reported with the number before and
    // after.
    EXPECT_EQ(e[u"DocDtls"][u"No"], QJsonValue(QStringLiteral("INV31")));
    EXPECT_EQ(einv.problemsOf(id).first(),
              QStringLiteral("Number \"INV 31\" has characters the portal refuses (only letters, digits, / and - are "
                             "taken): it is written as \"INV31\"."));

    const ExportResult eway = gst_export::buildEwayJson(s.repo, s.bizId, {id});
    const QJsonObject w = parsed(eway.compact())[u"billLists"][0].toObject();
    EXPECT_EQ(schemaErrors(parsed(eway.compact()), QStringLiteral("ewaybill-bulk.schema.json")), QStringList());
    EXPECT_EQ(w[u"toTrdName"], QJsonValue(QStringLiteral("'Best' 'Deals' Mart")));
    EXPECT_EQ(w[u"docNo"], QJsonValue(QStringLiteral("INV31")));
    // Dots, slashes and spaces are removed from the vehicle number.
    EXPECT_EQ(w[u"vehicleNo"], QJsonValue(QStringLiteral("MH12AB1234")));
    // The space and the "#" are removed, and "/" is kept: "LR #55/A" becomes "LR55/A", and the
    // change is reported.
    EXPECT_EQ(w[u"transDocNo"], QJsonValue(QStringLiteral("LR55/A")));
    EXPECT_TRUE(eway.problemsOf(id).contains(QStringLiteral("Transport document no. \"LR #55/A\" is written as \"LR55/A\": "
                                                             "the portal takes at most 15 letters, digits, / and -.")));
    // The stored date 2024-12-09 is written day first as 09/12/2024.
    EXPECT_EQ(w[u"transDocDate"], QJsonValue(QStringLiteral("09/12/2024")));
    EXPECT_EQ(w[u"transporterName"], QJsonValue(QStringLiteral("'Fast' Movers")));
}

// 10 soap at ₹1 and 5 % (CGST and SGST ₹0.25 each) brought back one at a time on ten credit notes: none
// takes more of a tax than the bill has left, so the last one's e-invoice carries no CGST below zero,
// which the portal refuses.
TEST(PortalFiles, TheLastOfTenCreditNotesCarriesNoTaxBelowZero)
{
    PortalShop s;
    // The item record is saved so the sale line can point at it and the returns derived from the
    // sale can track what is left.
    const QString soap = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Soap"), .hsn = QStringLiteral("3401"),
                                              .salePrice = 1, .taxRate = 5});
    DocLine line = GstShop::line(QStringLiteral("Soap"), 10, 1, 5, QStringLiteral("3401"), QStringLiteral("PCS"));
    line.itemId = soap;
    const QString sale = s.saveDoc(DocType::sale, s.registeredId, {line}, QStringLiteral("INV-1"));
    double cgst = 0;
    QString last;
    for (int k = 1; k <= 10; ++k) {
        // Each note is derived from the sale, so it starts from what the sale has left, and is
        // then cut to one soap.
        Doc back = numbered(s.repo.deriveDoc(sale, QStringLiteral("return")), QStringLiteral("CN-%1").arg(k));
        back.date = QDate(2024, 12, 11).startOfDay();
        // One soap is 1 at 5 %, so each half is 0.025 before rounding. If every note rounded it to
        // 0.03, the ten would add to 0.30, which is more than the bill's 0.25.
        back.lines[0].qty = 1;
        last = s.save(back);
        const Doc stored = *s.repo.doc(last);
        EXPECT_GE(stored.cgst, 0) << k;
        EXPECT_GE(stored.sgst, 0) << k;
        // Intra-state halves must be equal on every note, not only in total.
        EXPECT_DOUBLE_EQ(stored.cgst, stored.sgst) << k;
        cgst += stored.cgst;
    }
    // Together the ten notes give back exactly the bill's CGST of 0.25, within a tenth of a paisa.
    EXPECT_NEAR(cgst, 0.25, 0.001);
    // Only the last note is exported, as the one left with the least tax.
    const ExportResult einv = gst_export::buildEinvoiceJson(s.repo, s.bizId, {last});
    const QJsonObject e = parsed(einv.compact())[0].toObject();
    EXPECT_EQ(schemaErrors(e, QStringLiteral("einvoice-1.1.schema.json")), QStringList());
    EXPECT_GE(e[u"ItemList"][0][u"CgstAmt"].toDouble(), 0);
    EXPECT_GE(e[u"ValDtls"][u"CgstVal"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(e[u"ItemList"][0][u"CgstAmt"].toDouble(), e[u"ItemList"][0][u"SgstAmt"].toDouble());
}

// A fee kept on the first credit note stays with it, and the rest goes back at what the bill charged:
// 3 soap × ₹100 at 18 %, CN-1 one at ₹90 typed, CN-2 the other two as offered, whose e-invoice prices
// them at ₹100, 2 × ₹100 = ₹200.
TEST(PortalFiles, TheRestAfterAFeeKeptGoesBackAtTheBillsPrice)
{
    PortalShop s;
    const QString soap = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Soap"), .hsn = QStringLiteral("3401"),
                                              .salePrice = 100, .taxRate = 18});
    DocLine line = GstShop::line(QStringLiteral("Soap"), 3, 100, 18, QStringLiteral("3401"), QStringLiteral("PCS"));
    line.itemId = soap;
    const QString sale = s.saveDoc(DocType::sale, s.registeredId, {line}, QStringLiteral("INV-1"));
    // CN-1 is derived and then changed by hand to one soap at 90, below the bill's 100.
    Doc first = numbered(s.repo.deriveDoc(sale, QStringLiteral("return")), QStringLiteral("CN-1"));
    first.date = QDate(2024, 12, 11).startOfDay();
    first.lines[0].qty = 1;
    first.lines[0].rate = 90;
    s.save(first);
    // CN-2 is derived without edits, so it takes what the sale has left after CN-1: the other two
    // soap.
    Doc rest = numbered(s.repo.deriveDoc(sale, QStringLiteral("return")), QStringLiteral("CN-2"));
    rest.date = QDate(2024, 12, 11).startOfDay();
    const QString id = s.save(rest);
    const ExportResult einv = gst_export::buildEinvoiceJson(s.repo, s.bizId, {id});
    const QJsonObject e = parsed(einv.compact())[0].toObject();
    EXPECT_EQ(schemaErrors(e, QStringLiteral("einvoice-1.1.schema.json")), QStringList());
    const QJsonObject item = e[u"ItemList"][0].toObject();
    // The two returned soap are priced at the bill's 100, not at the 90 typed on CN-1.
    EXPECT_DOUBLE_EQ(item[u"Qty"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(item[u"UnitPrice"].toDouble(), 100);
    EXPECT_DOUBLE_EQ(item[u"TotAmt"].toDouble(), 200);
    EXPECT_DOUBLE_EQ(item[u"AssAmt"].toDouble(), 200);
    // 9 % of 200 is 18 for each half.
    EXPECT_DOUBLE_EQ(item[u"CgstAmt"].toDouble(), 18);
    EXPECT_DOUBLE_EQ(item[u"SgstAmt"].toDouble(), 18);
}

// Within the state GST is charged as two halves at half the rate each, so a pen at ₹1 and 5 % carries
// CGST 0.03 and SGST 0.03: the portal refuses an intra-state line whose halves differ.
TEST(PortalFiles, CgstAndSgstAreEqualHalvesInTheStoredSaleAndItsFiles)
{
    struct Case {
        const char* number;
        double qty, rate;
        double half;
    };
    // A pen at 1 and 5 % has tax of 0.05, each half 0.025, rounded to 0.03, so the total tax is
    // 0.06. At 10.10 the tax is 0.505 and each half 0.2525, rounded to 0.25, so the total is 0.50.
    const std::vector<Case> cases = {{"INV-41", 1, 1, 0.03}, {"INV-42", 1, 10.10, 0.25}};
    PortalShop s;
    QStringList ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QString id = s.saveDoc(DocType::sale, s.registeredId,
                                     {GstShop::line(QStringLiteral("Pen"), c.qty, c.rate, 5, QStringLiteral("9608"), QStringLiteral("PCS"))},
                                     QString::fromLatin1(c.number));
        ids << id;
        const Doc stored = *s.repo.doc(id);
        ASSERT_EQ(stored.lines.size(), 1);
        // Exact equality on doubles is intended: the stored amounts are already rounded to the
        // paisa.
        EXPECT_EQ(stored.lines[0].cgst, c.half);
        EXPECT_EQ(stored.lines[0].sgst, c.half);
        EXPECT_EQ(stored.cgst, c.half);
        EXPECT_EQ(stored.sgst, c.half);
        // The total tax is twice the rounded half, not the rate applied to the whole; for the pen
        // that is 0.06, not 0.05.
        EXPECT_EQ(stored.taxTotal, calc::round2(2 * c.half));

        const QJsonObject e = parsed(gst_export::buildEinvoiceJson(s.repo, s.bizId, {id}).compact())[0].toObject();
        EXPECT_EQ(schemaErrors(e, QStringLiteral("einvoice-1.1.schema.json")), QStringList());
        EXPECT_EQ(e[u"ItemList"][0][u"CgstAmt"], QJsonValue(c.half));
        EXPECT_EQ(e[u"ItemList"][0][u"SgstAmt"], QJsonValue(c.half));
        EXPECT_EQ(e[u"ValDtls"][u"CgstVal"], QJsonValue(c.half));
        EXPECT_EQ(e[u"ValDtls"][u"SgstVal"], QJsonValue(c.half));
    }

    // The same two sales, filed in GSTR-1, must keep equal halves on every item.
    const QJsonObject o = parsed(gst_export::gstr1ToJson(gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31)),
                                                         QStringLiteral("122024"), false)
                                     .pretty())
                              .toObject();
    EXPECT_EQ(schemaErrors(o, QStringLiteral("gstr1-offline.schema.json")), QStringList());
    int items = 0;
    for (const QJsonValue& party : o[u"b2b"].toArray())
        for (const QJsonValue& inv : party[u"inv"].toArray())
            for (const QJsonValue& itm : inv[u"itms"].toArray()) {
                // camt and samt must be equal in each item, as the e-invoice requires.
                EXPECT_EQ(itm[u"itm_det"][u"camt"], itm[u"itm_det"][u"samt"]);
                ++items;
            }
    EXPECT_EQ(items, 2);
}

// A price typed with tax included is what its line comes to, stored and in every file: each e-invoice
// item's assessable value and taxes add up to the price (TotItemVal), its halves equal and within a
// paisa of the rate, and GSTR-1 files the same figures, within the state and as IGST, a bill and its
// credit note alike.
TEST(PortalFiles, TaxInclusivePricesAreWhatTheLinesComeToInTheEinvoiceAndGstr1)
{
    struct Priced {
        const char* name;
        const char* hsn;
        double qty, rate, taxRate, cessRate, discountAmt;
        double taxable;
    };
    // Each entry gives a line's price with tax included and the taxable value it should store. The
    // figures match the price less its rounded taxes. Tea is 100 at 12 %: 100 / 1.12 = 89.2857,
    // each 6 % half is 5.36, and 100 − 10.72 = 89.28. The cigars also carry a 12 % cess.
    const std::vector<Priced> priced = {
        {"Tea", "0902", 1, 100, 12, 0, 0, 89.28},
        {"Soap", "3401", 1, 50, 18, 0, 0, 42.38},
        {"Kettle", "8516", 1, 500, 18, 0, 0, 423.72},
        {"Lamp", "9405", 2, 100, 18, 0, 25, 148.30},
        {"Cigars", "2402", 1, 1999, 28, 12, 0, 1427.86},
    };
    QList<DocLine> lines;
    for (const Priced& p : priced) {
        DocLine l = GstShop::line(QString::fromLatin1(p.name), p.qty, p.rate, p.taxRate, QString::fromLatin1(p.hsn),
                                  QStringLiteral("PCS"));
        // With this set, the rate is the amount the customer pays for the line, and the tax is
        // worked out of it rather than added on top.
        l.priceInclTax = true;
        l.cessRate = p.cessRate;
        l.discountAmt = p.discountAmt;
        lines << l;
    }
    PortalShop s;
    QStringList ids;
    ids << s.saveDoc(DocType::sale, s.registeredId, lines, QStringLiteral("INV-51"))
        << s.saveDoc(DocType::sale, s.registeredId, lines, QStringLiteral("INV-52"), {}, true)
        << s.saveDoc(DocType::saleReturn, s.registeredId, lines, QStringLiteral("CN-51"));
    for (const QString& id : ids) {
        const Doc stored = *s.repo.doc(id);
        SCOPED_TRACE(stored.number.toStdString());
        ASSERT_EQ(stored.lines.size(), qsizetype(priced.size()));
        for (qsizetype i = 0; i < stored.lines.size(); ++i) {
            const DocLine& l = stored.lines[i];
            // The line total is quantity times rate less the discount, so the lamp gives 2 × 100 −
            // 25 = 175, and no tax is added on top.
            EXPECT_EQ(l.total, calc::round2(l.qty * l.rate - l.discountAmt)) << l.name.toStdString();
            // The expected taxable values were worked out for two halves, so the inter-state
            // invoice is checked only through its total.
            if (!stored.isIgst) {
                EXPECT_EQ(l.taxable, priced[size_t(i)].taxable) << l.name.toStdString();
            }
        }
        // The lines add to a whole amount, so no rounding is needed.
        EXPECT_EQ(stored.roundOff, 0);
        // Each document totals exactly the prices typed, whether it is intra-state, inter-state or
        // a credit note.
        EXPECT_EQ(stored.total, 2824);   // 100 + 50 + 500 + 175 + 1999
    }

    const QJsonArray docs = parsed(gst_export::buildEinvoiceJson(s.repo, s.bizId, ids).compact()).toArray();
    ASSERT_EQ(docs.size(), 3);
    for (const QJsonValue& d : docs) {
        SCOPED_TRACE(d[u"DocDtls"][u"No"].toString().toStdString());
        EXPECT_EQ(schemaErrors(d, QStringLiteral("einvoice-1.1.schema.json")), QStringList());
        const QJsonArray items = d[u"ItemList"].toArray();
        ASSERT_EQ(items.size(), qsizetype(priced.size()));
        double sum = 0;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonObject it = items[i].toObject();
            const Priced& p = priced[size_t(i)];
            SCOPED_TRACE(p.name);
            const double ass = it[u"AssAmt"].toDouble();
            const double cgst = it[u"CgstAmt"].toDouble();
            const double sgst = it[u"SgstAmt"].toDouble();
            const double igst = it[u"IgstAmt"].toDouble();
            const double cess = it[u"CesAmt"].toDouble();
            // Each item's value must equal the price as typed, less its discount.
            EXPECT_NEAR(it[u"TotItemVal"].toDouble(), p.qty * p.rate - p.discountAmt, 0.001);
            // The assessable value and every tax on an item add back to its value within a tenth
            // of a paisa, so no paisa is lost in rounding.
            EXPECT_NEAR(ass + cgst + sgst + igst + cess, it[u"TotItemVal"].toDouble(), 0.001);
            // The gross amount less the discount gives the assessable value, for the lamp's 25 off
            // as well as for the others.
            EXPECT_NEAR(it[u"TotAmt"].toDouble() - it[u"Discount"].toDouble(), ass, 0.001);
            if (p.discountAmt == 0) {
                EXPECT_EQ(it[u"Discount"].toDouble(), 0);
            }
            // INV-52 is the inter-state sale, so it carries IGST and no halves.
            const bool acrossStates = d[u"DocDtls"][u"No"].toString() == QStringLiteral("INV-52");
            EXPECT_EQ(cgst, sgst);
            // Each tax is checked within a paisa of its rate applied to the assessable value,
            // allowing for the rounding above.
            EXPECT_LE(std::abs(cgst - (acrossStates ? 0 : p.taxRate / 2 * ass / 100)), 0.01);
            EXPECT_LE(std::abs(igst - (acrossStates ? p.taxRate * ass / 100 : 0)), 0.01);
            EXPECT_LE(std::abs(cess - p.cessRate * ass / 100), 0.01);
            sum += it[u"TotItemVal"].toDouble();
        }
        EXPECT_NEAR(sum, 2824, 0.001);
        EXPECT_EQ(d[u"ValDtls"][u"TotInvVal"], QJsonValue(2824));
        EXPECT_EQ(d[u"ValDtls"][u"RndOffAmt"], QJsonValue(0));
    }

    const QJsonObject o = parsed(gst_export::gstr1ToJson(gstr1Of(s, QDate(2024, 12, 1), QDate(2024, 12, 31)),
                                                         QStringLiteral("122024"), false)
                                     .pretty())
                              .toObject();
    EXPECT_EQ(schemaErrors(o, QStringLiteral("gstr1-offline.schema.json")), QStringList());
    int invoices = 0;
    // GSTR-1 must file the same figures: the two invoices in b2b and the credit note in cdnr.
    for (const QJsonValue& party : o[u"b2b"].toArray())
        for (const QJsonValue& inv : party[u"inv"].toArray()) {
            double filed = 0;
            for (const QJsonValue& itm : inv[u"itms"].toArray()) {
                const QJsonObject det = itm[u"itm_det"].toObject();
                EXPECT_EQ(det[u"camt"], det[u"samt"]);
                // The taxable value plus all taxes of an invoice's items adds to the invoice
                // value.
                filed += det[u"txval"].toDouble() + det[u"iamt"].toDouble() + det[u"camt"].toDouble()
                         + det[u"samt"].toDouble() + det[u"csamt"].toDouble();
            }
            // INV-51 and INV-52 are both filed with the full 2824.
            EXPECT_EQ(inv[u"val"], QJsonValue(2824));
            EXPECT_NEAR(filed, 2824, 0.001);
            ++invoices;
        }
    EXPECT_EQ(invoices, 2);
    int notes = 0;
    // The credit note is filed with the same 2824 as the invoices.
    for (const QJsonValue& party : o[u"cdnr"].toArray())
        for (const QJsonValue& nt : party[u"nt"].toArray()) {
            EXPECT_EQ(nt[u"val"], QJsonValue(2824));
            ++notes;
        }
    EXPECT_EQ(notes, 1);
}

TEST(PortalFiles, TwoBillsThatReadAsOneNumberAreNamedInEachFile)
{
    PortalShop s;
    QStringList ids;
    // The three numbers share their first 16 characters, so both portals would read them as one.
    for (int n = 101; n <= 103; ++n)
        ids << s.saveDoc(DocType::sale, s.registeredId,
                         {GstShop::line(QStringLiteral("Steel sheet"), 2, 25000, 18, QStringLiteral("7208"))},
                         QStringLiteral("SAHYADRI/24-25/000%1").arg(n), extraOf({{"vehicle_no", "MH12AB1234"}, {"distance_km", 30}}));
    const QString first = QStringLiteral("SAHYADRI/24-25/000101");
    // The e-way bill and e-invoice builders must name the repeats the same way.
    for (const ExportResult& r : {gst_export::buildEwayJson(s.repo, s.bizId, ids), gst_export::buildEinvoiceJson(s.repo, s.bizId, ids)}) {
        // The first of the three is never named against itself; only the later two are named, each
        // against the first.
        EXPECT_FALSE(r.problemsOf(ids[0]).contains(gst_export::repeatedNumberProblem(first, first)));
        EXPECT_TRUE(r.problemsOf(ids[1]).contains(gst_export::repeatedNumberProblem(QStringLiteral("SAHYADRI/24-25/000102"), first)));
        EXPECT_TRUE(r.problemsOf(ids[2]).contains(gst_export::repeatedNumberProblem(QStringLiteral("SAHYADRI/24-25/000103"), first)));
    }
    const QJsonArray docs = parsed(gst_export::buildEinvoiceJson(s.repo, s.bizId, ids).compact()).toArray();
    for (const QJsonValue& d : docs)
        EXPECT_EQ(schemaErrors(d, QStringLiteral("einvoice-1.1.schema.json")), QStringList());
}

TEST(PortalFiles, CandidatesAreTheLiveDocumentsOfTheirKindsOldestFirst)
{
    GstShop s;
    // Each call saves a one-line rice document of the given kind, party, December day and number.
    const auto add = [&](DocType type, const std::optional<QString>& party, int day, const QString& number) {
        return s.save(numbered(
            s.doc(type, party, {GstShop::line(QStringLiteral("Rice"), 1, 100, 5)}, QDate(2024, 12, day)), number));
    };
    add(DocType::sale, s.unregisteredId, 20, QStringLiteral("INV-2"));
    add(DocType::sale, s.registeredId, 5, QStringLiteral("INV-1"));
    add(DocType::challan, s.registeredId, 7, QStringLiteral("DC-1"));
    add(DocType::saleReturn, s.registeredId, 9, QStringLiteral("CN-1"));
    add(DocType::quotation, s.registeredId, 6, QStringLiteral("QT-1"));
    // A cancelled sale dated inside the period; it must not be offered.
    s.repo.cancelDoc(add(DocType::sale, s.registeredId, 8, QStringLiteral("INV-X")));
    add(DocType::sale, s.registeredId, 31, QStringLiteral("INV-LATE"));
    const QString gone = add(DocType::sale, s.registeredId, 10, QStringLiteral("INV-GONE"));
    // A deleted sale dated inside the period; it must not be offered either.
    s.repo.deleteDoc(gone);

    const auto numbers = [](const QList<Doc>& docs) {
        QStringList out;
        for (const Doc& d : docs)
            out << d.number;
        return out;
    };
    // The period ends on the 30th, so the sale dated the 31st falls outside it.
    const QDate first(2024, 12, 1), last(2024, 12, 30);
    // E-way bill candidates are sales and challans to any party, ordered by date (the 5th, 7th,
    // 20th), whatever order they were saved in. Quotations and credit notes are left out.
    EXPECT_EQ(numbers(gst_export::ewayCandidates(s.repo, s.bizId, first, last)),
              (QStringList{"INV-1", "DC-1", "INV-2"}));
    // Only buyers with a valid GSTIN can have an e-invoice.
    EXPECT_EQ(numbers(gst_export::einvoiceCandidates(s.repo, s.bizId, first, last)), (QStringList{"INV-1", "CN-1"}));
}

// --- e-invoices ---------------------------------------------------------------------------------

TEST(EinvoiceJson, PricesTheBilledQuantityAndKeepsFreeUnitsApart)
{
    PortalShop s;
    // Three tins at 33.3333 come to 99.9999, and the gross amount is expected rounded to 100.
    DocLine discounted = GstShop::line(QStringLiteral("Paint"), 3, 33.3333, 18, QStringLiteral("3208"));
    discounted.discountAmt = 10;
    DocLine free = GstShop::line(QStringLiteral("Brush"), 2, 50, 18, QStringLiteral("9603"));
    free.freeQty = 1;
    const QString id = s.saveDoc(DocType::sale, s.registeredId, {discounted, free}, QStringLiteral("INV-5"));

    const QJsonArray items = parsed(gst_export::buildEinvoiceJson(s.repo, s.bizId, {id}).compact())[0][u"ItemList"].toArray();
    // The unit price is written to three places.
    EXPECT_EQ(items[0][u"UnitPrice"], QJsonValue(33.333));
    // 99.9999 rounded to two places is 100.
    EXPECT_EQ(items[0][u"TotAmt"], QJsonValue(100));
    EXPECT_EQ(items[0][u"Discount"], QJsonValue(10));
    EXPECT_EQ(items[0][u"AssAmt"], QJsonValue(90));
    EXPECT_FALSE(items[0].toObject().contains(u"FreeQty"));
    // Only the billed quantity counts as the line's quantity; the free unit goes to FreeQty.
    EXPECT_EQ(items[1][u"Qty"], QJsonValue(2));
    EXPECT_EQ(items[1][u"FreeQty"], QJsonValue(1));
    // 2 billed × 50 = 100; the free unit adds nothing to the amount.
    EXPECT_EQ(items[1][u"TotAmt"], QJsonValue(100));
}

TEST(EinvoiceJson, EveryDocumentPassesTheSchemaAndItsSumsHold)
{
    PortalShop s;
    Doc inv = numbered(s.doc(DocType::sale, s.registeredId,
                             {GstShop::line(QStringLiteral("Cement"), 7, 389.5, 28, QStringLiteral("2523")),
                              GstShop::line(QStringLiteral("Transport"), 1, 250, 18, QStringLiteral("996511"))}),
                       QStringLiteral("INV-7"));
    inv.billingAddress = QStringLiteral("4 Station Road");
    // A freight charge of 100 at 18 % with no SAC code, which the file carries as 118 under
    // OthChrg.
    inv.charges = {Charge{QStringLiteral("Freight"), 100, 18}};
    const QString invId = s.save(inv);
    JsonMap settings;
    // Rounding is switched on after INV-7 is saved, so INV-7 stays unrounded and INV-8 is rounded.
    settings.insert(QStringLiteral("round_off"), true);
    s.repo.updateSettings(s.bizId, settings);
    // 3 × 211.37 = 634.11, which comes to 748.2498 with 18 % tax, so rounding to the rupee leaves
    // a round-off amount that is not zero.
    Doc rounded = numbered(s.doc(DocType::sale, s.registeredId,
                                 {GstShop::line(QStringLiteral("Tiles"), 3, 211.37, 18, QStringLiteral("6907"))}),
                           QStringLiteral("INV-8"));
    rounded.billingAddress = QStringLiteral("4 Station Road");
    const QString roundedId = s.save(rounded);
    // A note that names the invoice it returns, with that invoice's date.
    const QString note = s.saveDoc(DocType::saleReturn, s.registeredId,
                                   {GstShop::line(QStringLiteral("Cement"), 1, 389.5, 28, QStringLiteral("2523"))},
                                   QStringLiteral("CN-3"),
                                   extraOf({{"original_number", "INV-7"}, {"original_date", "2024-05-03"}}));
    // A note with no original invoice given, which must be written without RefDtls.
    const QString plainNote = s.saveDoc(DocType::saleReturn, s.registeredId,
                                        {GstShop::line(QStringLiteral("Cement"), 1, 389.5, 28, QStringLiteral("2523"))},
                                        QStringLiteral("CN-4"));

    const ExportResult r = gst_export::buildEinvoiceJson(s.repo, s.bizId, {invId, roundedId, note, plainNote});
    const QJsonArray docs = parsed(r.pretty()).toArray();
    ASSERT_EQ(docs.size(), 4);
    for (const QJsonValue& d : docs) {
        EXPECT_EQ(schemaErrors(d, QStringLiteral("einvoice-1.1.schema.json")), QStringList()) << d[u"DocDtls"][u"No"].toString().toStdString();
        double ass = 0, taxes = 0;
        for (const QJsonValue& it : d[u"ItemList"].toArray()) {
            const double itemTax = it[u"IgstAmt"].toDouble() + it[u"CgstAmt"].toDouble() + it[u"SgstAmt"].toDouble()
                                   + it[u"CesAmt"].toDouble();
            // For each item, the gross amount less the discount gives the assessable value.
            EXPECT_NEAR(it[u"AssAmt"].toDouble(), it[u"TotAmt"].toDouble() - it[u"Discount"].toDouble(), 0.001);
            EXPECT_NEAR(it[u"TotItemVal"].toDouble(), it[u"AssAmt"].toDouble() + itemTax, 0.001);
            ass += it[u"AssAmt"].toDouble();
            taxes += itemTax;
        }
        const QJsonObject v = d[u"ValDtls"].toObject();
        EXPECT_NEAR(v[u"AssVal"].toDouble(), ass, 0.001);
        // The invoice value must equal the assessable value, plus taxes and other charges, less
        // the document discount, plus round-off, all within a tenth of a paisa.
        EXPECT_NEAR(v[u"TotInvVal"].toDouble(), v[u"AssVal"].toDouble() + taxes + v[u"OthChrg"].toDouble()
                                                    - v[u"Discount"].toDouble() + v[u"RndOffAmt"].toDouble(),
                    0.001);
    }
    // The freight's 100 plus 18 % GST is carried as 118 in OthChrg.
    EXPECT_EQ(docs[0][u"ValDtls"][u"OthChrg"], QJsonValue(118));
    // INV-8 was saved with rounding on, so its round-off is not zero.
    EXPECT_NE(docs[1][u"ValDtls"][u"RndOffAmt"].toDouble(), 0);
    // The transport line is expected marked as a service, with the unit OTH.
    EXPECT_EQ(docs[0][u"ItemList"][1][u"IsServc"], QJsonValue(QStringLiteral("Y")));
    EXPECT_EQ(docs[0][u"ItemList"][1][u"Unit"], QJsonValue(QStringLiteral("OTH")));
    // Only the digits of the business phone "+91 98220 12345" are kept.
    EXPECT_EQ(docs[0][u"SellerDtls"][u"Ph"], QJsonValue(QStringLiteral("919822012345")));
    EXPECT_EQ(docs[0][u"SellerDtls"][u"Em"], QJsonValue(QStringLiteral("accounts@sahyadri.in")));
    EXPECT_TRUE(r.problemsOf(invId).first().startsWith(QStringLiteral("GST on charge \"Freight\"")));

    // A sale return is written as a credit note.
    EXPECT_EQ(docs[2][u"DocDtls"][u"Typ"], QJsonValue(QStringLiteral("CRN")));
    const QJsonObject prec = docs[2][u"RefDtls"][u"PrecDocDtls"][0].toObject();
    EXPECT_EQ(prec[u"InvNo"], QJsonValue(QStringLiteral("INV-7")));
    // The stored date 2024-05-03 is written day first.
    EXPECT_EQ(prec[u"InvDt"], QJsonValue(QStringLiteral("03/05/2024")));
    // RefDtls is left out entirely when the note names no original invoice.
    EXPECT_FALSE(docs[3].toObject().contains(u"RefDtls"));
}

// Numbers the e-invoice portal's patterns refuse: a leading 0 in the bill's number or the invoice a
// credit note returns, and a returned invoice numbered "1" (its prefix empty), shorter than 2. Each is
// named on its bill, and only those bills fail the schema.
TEST(EinvoiceJson, NumbersThePortalPatternsRefuseAreNamedOnTheirBills)
{
    struct Case {
        const char* number;
        const char* original; // the returned invoice of a credit note; none for an invoice
        QString problem;
    };
    // Each case is a document number, the invoice number a credit note returns (null for a sale),
    // and the one problem expected, where an empty text means none.
    const Case cases[] = {
        {"0042", nullptr, QStringLiteral("Number \"0042\" starts with 0, which the e-invoice portal refuses.")},
        {"007/24-25", nullptr, QStringLiteral("Number \"007/24-25\" starts with 0, which the e-invoice portal refuses.")},
        {"CN-5", "1",
         QStringLiteral("Original invoice number \"1\" is shorter than 2 characters, which the e-invoice portal refuses.")},
        {"CN-6", "0042",
         QStringLiteral("Original invoice number \"0042\" starts with 0, which the e-invoice portal refuses.")},
        {"CN-7", "INV 42#",
         QStringLiteral("Original invoice number \"INV 42#\" has characters the portal refuses (only letters, digits, / "
                        "and - are taken): it is written as \"INV42\".")},
        {"42", nullptr, QString()},
        {"CN-8", "INV-42", QString()},
    };
    PortalShop s;
    QStringList ids;
    for (const Case& c : cases) {
        // Only credit notes carry the original number and date.
        const JsonMap extra = c.original ? extraOf({{"original_number", QString::fromUtf8(c.original)},
                                                    {"original_date", "2024-11-20"}})
                                         : JsonMap();
        ids << s.saveDoc(c.original ? DocType::saleReturn : DocType::sale, s.registeredId,
                         {GstShop::line(QStringLiteral("Cement"), 1, 390, 28, QStringLiteral("2523"))},
                         QString::fromUtf8(c.number), extra);
    }
    const ExportResult r = gst_export::buildEinvoiceJson(s.repo, s.bizId, ids);
    const QJsonArray docs = parsed(r.compact()).toArray();
    ASSERT_EQ(docs.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.number);
        EXPECT_EQ(r.problemsOf(ids[i]), c.problem.isEmpty() ? QStringList() : QStringList{c.problem});
        // The schema errors are collected for each document on its own, so one bad bill cannot
        // hide another's result.
        const QStringList errors = schemaErrors(docs[qsizetype(i)], QStringLiteral("einvoice-1.1.schema.json"));
        // The written form of an odd number fits; only a number the portal cannot take at all fails.
        EXPECT_EQ(errors.isEmpty(), c.problem.isEmpty() || c.problem.contains(u"written as")) << errors.join(u'\n').toStdString();
    }

    // The e-way bill portal takes a leading 0.
    const ExportResult eway = gst_export::buildEwayJson(s.repo, s.bizId, {ids[0], ids[1]});
    EXPECT_EQ(schemaErrors(parsed(eway.compact()), QStringLiteral("ewaybill-bulk.schema.json")), QStringList());
    // No problem starting with "Number" may be raised for either bill with a leading 0.
    for (const QString& id : {ids[0], ids[1]})
        for (const QString& p : eway.problemsOf(id))
            EXPECT_FALSE(p.startsWith(u"Number")) << p.toStdString();

    // An empty number gets its own message, naming the field by the label passed in.
    EXPECT_EQ(gst_export::einvoiceNumberProblem(QString(), QStringLiteral("Number"), 1),
              QStringLiteral("Number missing: the e-invoice portal refuses the document."));
}

// Charges that add up below zero: without GST they lower the bill as a discount, so the file keeps
// the bill's total and passes; a charge below zero that carries GST is named on its bill only when the
// other charges then fall below zero, the one case the portal refuses.
TEST(EinvoiceJson, ChargesBelowZeroBecomeADiscountOrAProblem)
{
    struct Case {
        const char* number;
        QList<Charge> charges;
        double othChrg;
        double discount;
        bool named; // the charge with GST below zero is named
    };
    // Each case lists the charges on a 3900 cement bill. Charges without GST that net below zero
    // move to the discount: 50 − 250 = −200 gives OthChrg 0 and a discount of 200. A charge with
    // GST is counted with its tax, so the −100 rebate counts as −118: with a 300 freight that is
    // 354 − 118 = 236, and with a 150 packing charge it is 32. Only INV-64 keeps OthChrg below
    // zero, at −118, and names the rebate.
    const Case cases[] = {
        {"INV-61", {Charge{QStringLiteral("Packing"), 50, 0}, Charge{QStringLiteral("Cash discount"), -250, 0}}, 0, 200, false},
        {"INV-62", {Charge{QStringLiteral("Packing"), 250, 0}, Charge{QStringLiteral("Cash discount"), -50, 0}}, 200, 0, false},
        {"INV-63", {Charge{QStringLiteral("Freight"), 300, 18, QStringLiteral("996511")}, Charge{QStringLiteral("Rebate"), -100, 18}},
         236, 0, false},
        {"INV-65", {Charge{QStringLiteral("Rebate"), -100, 18}, Charge{QStringLiteral("Packing"), 150, 0}}, 32, 0, false},
        {"INV-64", {Charge{QStringLiteral("Rebate"), -100, 18}, Charge{QStringLiteral("Cash discount"), -30, 0}}, -118, 30, true},
    };
    PortalShop s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Doc d = numbered(s.doc(DocType::sale, s.registeredId,
                               {GstShop::line(QStringLiteral("Cement"), 10, 390, 28, QStringLiteral("2523"))}),
                         QString::fromUtf8(c.number));
        d.billingAddress = QStringLiteral("4 Station Road");
        d.charges = c.charges;
        const QString id = s.save(d);
        // The stored total is the figure every file must reproduce.
        const double total = s.repo.doc(id)->total;

        const ExportResult r = gst_export::buildEinvoiceJson(s.repo, s.bizId, {id});
        const QJsonObject doc = parsed(r.compact())[0].toObject();
        const QJsonObject v = doc[u"ValDtls"].toObject();
        // OthChrg and the discount are checked within a tenth of a paisa of the case's values.
        EXPECT_NEAR(v[u"OthChrg"].toDouble(), c.othChrg, 0.001);
        EXPECT_NEAR(v[u"Discount"].toDouble(), c.discount, 0.001);
        EXPECT_NEAR(v[u"TotInvVal"].toDouble(), total, 0.001);
        // However the charges are split between OthChrg and the discount, the value details must
        // add back to the stored total.
        EXPECT_NEAR(v[u"AssVal"].toDouble() + v[u"CgstVal"].toDouble() + v[u"SgstVal"].toDouble() + v[u"OthChrg"].toDouble()
                        - v[u"Discount"].toDouble() + v[u"RndOffAmt"].toDouble(),
                    total, 0.001);
        const QString rebate = QStringLiteral("Charge \"Rebate\" of -100.00 with GST is below zero, which the e-invoice "
                                              "portal refuses: give the discount on the items instead.");
        // The rebate is named only in the case where the charges still fall below zero.
        EXPECT_EQ(r.problemsOf(id).contains(rebate), c.named);
        // A file the schema refuses names the charge that makes it so.
        const QStringList errors = schemaErrors(doc, QStringLiteral("einvoice-1.1.schema.json"));
        EXPECT_TRUE(errors.isEmpty() || r.problemsOf(id).contains(rebate)) << errors.join(u'\n').toStdString();
        // The schema fails exactly when OthChrg is below zero.
        EXPECT_EQ(errors.isEmpty(), c.othChrg >= 0);
    }
}

TEST(EinvoiceJson, EmptyListAndMissingDetailsAreProblemsNotRefusals)
{
    GstShop s; // no addresses, pincodes or cities
    // An empty list gives an empty JSON array.
    EXPECT_EQ(gst_export::buildEinvoiceJson(s.repo, s.bizId, {}).compact(), QStringLiteral("[]"));
    Doc d = numbered(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 10, 5)}),
                     QStringLiteral("INV-1"));
    // A 64-character IRN already on the document, so the export must report that one was saved
    // before.
    d.extra.insert(QStringLiteral("irn"), QString(64, u'a'));
    const QString id = s.save(d);
    const ExportResult r = gst_export::buildEinvoiceJson(s.repo, s.bizId, {id});
    // The problems come in a fixed order: business pincode, buyer pincode, business address, buyer
    // address, then the saved IRN.
    EXPECT_EQ(r.problemsOf(id), (QStringList{QStringLiteral("Business pincode missing."),
                                             QStringLiteral("Buyer pincode missing."),
                                             QStringLiteral("Business address missing."),
                                             QStringLiteral("Buyer address missing."),
                                             QStringLiteral("IRN already saved for this document.")}));
    // Problems do not stop the document from being written; it is still in the file.
    EXPECT_EQ(parsed(r.compact()).toArray().size(), 1);
}

// --- the portal's reply -------------------------------------------------------------------------

const QString irn = QStringLiteral("8d2a3c1f0b9e7d6c5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f");

QString replyObject(const QString& docNo = {})
{
    // A successful reply with the shared IRN, an acknowledgement number, a date and the status.
    QString o = QStringLiteral("{\"AckNo\":112410023456789,\"AckDt\":\"2024-12-10 14:05:00\",\"Irn\":\"%1\","
                               "\"SignedInvoice\":\"a.b.c\",\"SignedQRCode\":\"d.e.f\",\"Status\":\"ACT\"")
                    .arg(irn);
    // The document number is added only when one is given, to test replies that name their
    // document and replies that do not.
    if (!docNo.isEmpty())
        o += QStringLiteral(",\"DocNo\":\"%1\"").arg(docNo);
    return o + u'}';
}

// A reply whose "SignedInvoice" is a JWT over the invoice the portal registered, as the IRP signs it:
// the payload's "data" holds the invoice as JSON text.
QString signedReply(const QString& docNo, const QString& type)
{
    // The invoice the portal signed, holding the document's type and number. It is the only place
    // a decrypted reply names the document.
    const QByteArray invoice = QStringLiteral("{\"AckNo\":112410023456789,\"Irn\":\"%1\",\"Version\":\"1.1\","
                                              "\"DocDtls\":{\"Typ\":\"%2\",\"No\":\"%3\",\"Dt\":\"10/12/2024\"}}")
                                   .arg(irn, type, docNo)
                                   .toUtf8();
    QJsonObject payload;
    payload.insert(QStringLiteral("data"), QString::fromUtf8(invoice));
    payload.insert(QStringLiteral("iss"), QStringLiteral("NIC"));
    // Encodes each part as base64url without padding, as a JWT requires.
    const auto part = [](const QByteArray& b) {
        return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // The header, payload and signature are joined by dots. The signature part is not a real
    // signature.
    const QString jwt = part(R"({"alg":"RS256","typ":"JWT"})") + u'.' + part(QJsonDocument(payload).toJson(QJsonDocument::Compact))
                        + u'.' + part("signature");
    // Unlike replyObject, this reply has no DocNo, so the document can be found only through the
    // signed invoice.
    return QStringLiteral("{\"AckNo\":112410023456789,\"AckDt\":\"2024-12-10 14:05:00\",\"Irn\":\"%1\","
                          "\"SignedInvoice\":\"%2\",\"SignedQRCode\":\"d.e.f\",\"Status\":\"ACT\"}")
        .arg(irn, jwt);
}

TEST(IrpReply, FindsThisDocumentsReplyInEveryWrapping)
{
    GstShop s;
    const Doc doc = numbered(s.doc(DocType::sale, s.registeredId, {}), QStringLiteral("INV-7"));
    // A reply without a document number is accepted for this document when it is the only reply.
    const QString plain = replyObject();
    // The schema of the portal's reply holds for the fixture it is read from.
    EXPECT_EQ(schemaErrors(parsed(plain), QStringLiteral("einvoice-irn-reply.schema.json")), QStringList());

    QString asText = plain;
    // Escapes backslashes first, then quotes, so the reply can be embedded as a JSON string inside
    // "Data".
    asText.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    // The same reply is wrapped in each way the tests expect to be read. These are: bare; as a
    // JSON string under "Data"; as an object under lower-case "data"; in a list beside another
    // document's reply; alone in a list; signed; and signed in a list. Only the entry for INV-7
    // may be taken from a list.
    const QString cases[] = {
        plain,
        QStringLiteral("{\"Status\":1,\"Data\":\"%1\"}").arg(asText),
        QStringLiteral("{\"status\":1,\"data\":%1}").arg(plain),
        QStringLiteral("[%1,%2]").arg(replyObject(QStringLiteral("INV-6")), replyObject(QStringLiteral("INV-7"))),
        // A list holding only this document's reply, as the portal's bulk tool gives it back.
        QStringLiteral("[%1]").arg(plain),
        // The decrypted reply names its document only inside the invoice it signed.
        signedReply(QStringLiteral("INV-7"), QStringLiteral("INV")),
        QStringLiteral("[%1,%2]").arg(signedReply(QStringLiteral("INV-6"), QStringLiteral("INV")),
                                      signedReply(QStringLiteral("INV-7"), QStringLiteral("INV"))),
    };
    // The expected result holds the IRN, the acknowledgement number as text, and the date as
    // given.
    const gst_export::IrnReply want{irn, QStringLiteral("112410023456789"), QStringLiteral("2024-12-10 14:05:00")};
    for (const QString& text : cases) {
        // Leading whitespace and newlines before the JSON must not stop the reply from being
        // found.
        const gst_export::IrnParse p = gst_export::parseIrpResponse(QStringLiteral("  \n") + text, doc);
        EXPECT_EQ(p.error, QString()) << text.toStdString();
        EXPECT_EQ(p.reply, want) << text.toStdString();
    }
}

TEST(IrpReply, RefusesOtherDocumentsAndMalformedValues)
{
    GstShop s;
    const Doc doc = numbered(s.doc(DocType::sale, s.registeredId, {}), QStringLiteral("INV-7"));
    const QString other = QStringLiteral("This response is for another document.");
    struct Case {
        QString text;
        QString error; // empty: not a reply at all
    };
    // Text that is not a reply at all gives neither a reply nor an error. A reply for another
    // document, or several replies that do not say whose they are, gives the other-document
    // message. INV-70 is refused for INV-7, so document numbers are matched whole. A signed credit
    // note numbered INV-7 is refused for a sale, so the document type is matched too. Bad values
    // each get their own message.
    const Case cases[] = {
        {QStringLiteral("hello"), {}},
        {QStringLiteral("{\"Status\":0,\"ErrorDetails\":[]}"), {}},
        {QStringLiteral("[%1]").arg(replyObject(QStringLiteral("INV-6"))), other},
        {replyObject(QStringLiteral("INV-70")), other},
        {QStringLiteral("[%1,%2]").arg(replyObject(), replyObject()), other}, // several replies must say whose they are
        {signedReply(QStringLiteral("INV-6"), QStringLiteral("INV")), other},
        {signedReply(QStringLiteral("INV-7"), QStringLiteral("CRN")), other},
        {QStringLiteral("[%1]").arg(signedReply(QStringLiteral("INV-6"), QStringLiteral("INV"))), other},
        {QStringLiteral("{\"Irn\":\"abc\",\"AckNo\":1,\"AckDt\":\"2024-12-10 14:05:00\"}"),
         QStringLiteral("The IRN in this response is not 64 hexadecimal characters.")},
        {QStringLiteral("{\"Irn\":\"%1\",\"AckNo\":\"12A\",\"AckDt\":\"2024-12-10 14:05:00\"}").arg(irn),
         QStringLiteral("The Ack no in this response is not a number.")},
        {QStringLiteral("{\"Irn\":\"%1\",\"AckNo\":\"12\",\"AckDt\":\"yesterday\"}").arg(irn),
         QStringLiteral("The Ack date in this response is not a date.")},
    };
    // No case may yield a reply, even the ones without an error.
    for (const Case& c : cases) {
        const gst_export::IrnParse p = gst_export::parseIrpResponse(c.text, doc);
        EXPECT_FALSE(p.reply.has_value()) << c.text.toStdString();
        EXPECT_EQ(p.error, c.error) << c.text.toStdString();
    }
}

TEST(IrpReply, ADuplicateIrnRefusalGivesTheRegisteredIrn)
{
    GstShop s;
    const Doc doc = numbered(s.doc(DocType::sale, s.registeredId, {}), QStringLiteral("INV-7"));
    // The registered invoice's details, given once as an object and once as a string.
    const QString desc = QStringLiteral("{\"AckNo\":112410023456789,\"AckDt\":\"2024-12-10 14:05:00\",\"Irn\":\"%1\"}").arg(irn);
    QString descText = desc;
    // Only quotes need escaping here, because the details contain no backslash.
    descText.replace(u'"', QStringLiteral("\\\""));
    const QString refusal = QStringLiteral("{\"Status\":0,\"ErrorDetails\":[{\"ErrorCode\":\"2150\",\"ErrorMessage\":"
                                           "\"Duplicate IRN\"}],\"InfoDtls\":[{\"InfCd\":\"DUPIRN\",\"Desc\":%1}]}");
    EXPECT_EQ(schemaErrors(parsed(refusal.arg(desc)), QStringLiteral("einvoice-irn-reply.schema.json")), QStringList());
    const gst_export::IrnReply want{irn, QStringLiteral("112410023456789"), QStringLiteral("2024-12-10 14:05:00")};
    // The details under "Desc" may be an object or a JSON string holding one; both give the same
    // reply.
    for (const QString& text : {refusal.arg(desc), refusal.arg(u'"' + descText + u'"')}) {
        const gst_export::IrnParse p = gst_export::parseIrpResponse(text, doc);
        EXPECT_EQ(p.error, QString()) << text.toStdString();
        EXPECT_EQ(p.reply, want) << text.toStdString();
        // The reply is marked as a duplicate so that the caller can tell the IRN was already
        // registered.
        EXPECT_TRUE(p.duplicate);
    }
    // A plain successful reply is not marked as a duplicate.
    EXPECT_FALSE(gst_export::parseIrpResponse(replyObject(), doc).duplicate);
    // A refusal for another reason names no IRN and is no reply.
    const gst_export::IrnParse other = gst_export::parseIrpResponse(
        QStringLiteral("{\"Status\":0,\"ErrorDetails\":[{\"ErrorCode\":\"2172\",\"ErrorMessage\":\"Invalid GSTIN\"}],\"InfoDtls\":null}"), doc);
    // A refusal for another reason gives no IRN and no error message.
    EXPECT_FALSE(other.reply.has_value());
    EXPECT_EQ(other.error, QString());
}

// A duplicate-IRN refusal: the registered IRN under "InfoDtls", the document named beside it (or, with
// `inDesc`, in the registered details themselves), or nowhere.
QString refusal(const QString& registered, const QString& docNo = {}, bool inDesc = false)
{
    // The registered invoice's acknowledgement details, with the IRN passed in.
    QString desc = QStringLiteral("{\"AckNo\":112410023456789,\"AckDt\":\"2024-12-10 14:05:00\",\"Irn\":\"%1\"").arg(registered);
    // With inDesc, the document is named inside the registered details, the way the signed invoice
    // names it.
    if (inDesc && !docNo.isEmpty())
        desc += QStringLiteral(",\"DocDtls\":{\"Typ\":\"INV\",\"No\":\"%1\"}").arg(docNo);
    desc += u'}';
    QString out = QStringLiteral("{\"Status\":0,\"ErrorDetails\":[{\"ErrorCode\":\"2150\",\"ErrorMessage\":\"Duplicate IRN\"}],"
                                 "\"InfoDtls\":[{\"InfCd\":\"DUPIRN\",\"Desc\":%1}]")
                      .arg(desc);
    // Otherwise the document number sits beside the refusal at its top level.
    if (!inDesc && !docNo.isEmpty())
        out += QStringLiteral(",\"DocNo\":\"%1\"").arg(docNo);
    return out + u'}';
}

// A refusal's IRN is another bill's unless the refusal says it is this one's: several refusals must
// each name their document, and one naming another document is refused, as any reply.
TEST(IrpReply, ARefusalForAnotherBillGivesNoIrn)
{
    GstShop s;
    const Doc doc = numbered(s.doc(DocType::sale, s.registeredId, {}), QStringLiteral("INV-7"));
    const QString a = QString(64, u'a');
    const QString b = QString(64, u'b');
    const QString other = QStringLiteral("This response is for another document.");
    // Each of these is refused with the other-document message. They are: two refusals that do not
    // say whose they are; refusals naming INV-6 in either place; and lists and a "Data" wrapper
    // holding only other documents' refusals.
    for (const QString& text : {QStringLiteral("[%1,%2]").arg(refusal(a), refusal(b)),
                                refusal(a, QStringLiteral("INV-6")),
                                refusal(a, QStringLiteral("INV-6"), true),
                                QStringLiteral("[%1,%2]").arg(refusal(a, QStringLiteral("INV-6")), refusal(b, QStringLiteral("INV-8"))),
                                QStringLiteral("{\"Data\":[%1,%2]}").arg(refusal(a, QStringLiteral("INV-6"), true),
                                                                         refusal(b, QStringLiteral("INV-8"), true))}) {
        const gst_export::IrnParse p = gst_export::parseIrpResponse(text, doc);
        EXPECT_FALSE(p.reply.has_value()) << text.toStdString();
        EXPECT_EQ(p.error, other) << text.toStdString();
    }
    // This bill's own refusal is found in a list beside another's, and a lone one naming it is taken.
    for (const QString& text : {refusal(a, QStringLiteral("INV-7")), refusal(a, QStringLiteral("INV-7"), true),
                                QStringLiteral("[%1,%2]").arg(refusal(b, QStringLiteral("INV-6")), refusal(a, QStringLiteral("INV-7")))}) {
        // Each of these gives IRN a and is marked as a duplicate: a refusal naming INV-7 beside
        // it, one naming it inside the details, and INV-7's refusal in a list after another
        // document's.
        const gst_export::IrnParse p = gst_export::parseIrpResponse(text, doc);
        EXPECT_EQ(p.error, QString()) << text.toStdString();
        ASSERT_TRUE(p.reply.has_value()) << text.toStdString();
        EXPECT_EQ(p.reply->irn, a);
        EXPECT_TRUE(p.duplicate);
    }
}

TEST(IrpReply, SaveIrnReplacesOnlyItsOwnKeys)
{
    GstShop s;
    Doc d = s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 10, 5)});
    // Extra data holding both the IRN keys and a key that is not about the IRN.
    d.extra = extraOf({{"vehicle_no", "MH12AB1234"}, {"irn", "old"}, {"ack_no", "1"}, {"ack_date", "x"}});
    const QString id = s.save(d);

    // The IRN is stored trimmed, and the acknowledgement number as given.
    gst_export::saveIrn(s.repo, id, QStringLiteral(" %1 ").arg(irn), QStringLiteral("42"), QStringLiteral("2024-12-10"));
    Doc after = *s.repo.doc(id);
    EXPECT_EQ(after.extra.value(u"irn").toString(), irn);
    EXPECT_EQ(after.extra.value(u"ack_no").toString(), QStringLiteral("42"));

    // An empty IRN and a blank acknowledgement number remove the IRN keys rather than storing
    // empty values.
    gst_export::saveIrn(s.repo, id, {}, QStringLiteral("  "), {});
    after = *s.repo.doc(id);
    // The sale's own keys stay, the points its posting kept among them.
    EXPECT_EQ(after.extra.keys(), (QStringList{QStringLiteral("vehicle_no"), QStringLiteral("loyalty_points")}));
    EXPECT_EQ(after.extra.value(u"vehicle_no").toString(), QStringLiteral("MH12AB1234"));

    // A call for an id with no document; the test makes no assertion after it, so returning
    // normally is all it checks.
    gst_export::saveIrn(s.repo, QStringLiteral("no-such-doc"), irn, QStringLiteral("1"), QStringLiteral("2024-12-10"));
}

} // namespace
