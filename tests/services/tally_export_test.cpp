// The voucher file for the accounting package: entries and signs of each voucher, balancing, the
// ledger names and their stored form, and a file that always parses.
#include "gst_fixture.h"

#include "core/money_records.h"
#include "services/tally_export/tally_export.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

using gstfix::GstShop;
using gstfix::numbered;

// One ledger entry as the file holds it.
struct Written {
    // The ledger name, both flags and the amount are the text exactly as written, so a test
    // compares signs and decimals as strings, such as "-1180.00".
    QString ledger;
    QString deemedPositive;
    QString isParty;
    QString amount;
    // The bill fields are filled only from a BILLALLOCATIONS.LIST inside this entry, so a sale to
    // a walk-in party leaves both empty.
    QString billType; // empty without a bill allocation
    QString billName;
};

// Built with only the type from the VOUCHER element's VCHTYPE attribute; the other members fill as
// the reader meets their tags.
struct WrittenVoucher {
    QString type;
    QString number{};
    // Keyed by tag name, so a tag repeated directly under one voucher keeps only its last text.
    QMap<QString, QString> fields{}; // the voucher's own one-line tags
    QList<Written> entries{};
};

// The vouchers of a file, read with a strict XML parser; the error is set when the file is not well-formed.
QList<WrittenVoucher> readVouchers(const QString& xml, QString* error = nullptr)
{
    QList<WrittenVoucher> out;
    QXmlStreamReader r(xml);
    // A stack of the open element names, so that each piece of text can be filed by its own tag
    // and its parent tag.
    QStringList path;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString name = r.name().toString();
            path << name;
            // A new voucher starts at each VOUCHER element, and every later entry and field goes
            // to the last one opened, which relies on the file's nesting.
            if (name == u"VOUCHER")
                out << WrittenVoucher{r.attributes().value(QStringLiteral("VCHTYPE")).toString()};
            else if (name == u"ALLLEDGERENTRIES.LIST")
                out.last().entries << Written{};
        } else if (r.isEndElement()) {
            path.removeLast();
        } else if (r.isCharacters() && !r.isWhitespace() && path.size() >= 2 && !out.isEmpty()) {
            const QString tag = path.last();
            const QString parent = path[path.size() - 2];
            const QString text = r.text().toString();
            // Only text whose direct parent is the voucher counts as a field, so tags nested in
            // entries never land in fields.
            if (parent == u"VOUCHER") {
                out.last().fields[tag] = text;
                if (tag == u"VOUCHERNUMBER")
                    out.last().number = text;
            } else if (parent == u"ALLLEDGERENTRIES.LIST") {
                Written& e = out.last().entries.last();
                if (tag == u"LEDGERNAME") e.ledger = text;
                if (tag == u"ISDEEMEDPOSITIVE") e.deemedPositive = text;
                if (tag == u"ISPARTYLEDGER") e.isParty = text;
                if (tag == u"AMOUNT") e.amount = text;
            } else if (parent == u"BILLALLOCATIONS.LIST") {
                Written& e = out.last().entries.last();
                if (tag == u"BILLTYPE") e.billType = text;
                if (tag == u"NAME") e.billName = text;
            }
        }
    }
    // The reader stops at its first error, so on a broken file the vouchers read up to that point
    // come back, and the error text says why.
    if (error)
        *error = r.hasError() ? r.errorString() : QString();
    return out;
}

// xmllint's verdict on the file; skipped where the tool is not installed.
void expectXmllintAccepts(const QString& xml)
{
    // Finds the tool on PATH; an empty result means it is not installed.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (tool.isEmpty())
        GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("vouchers.xml")));
    // A fatal assertion here returns only from this helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    f.close();
    QProcess p;
    // With --noout the tool prints nothing for a good file, reports problems on stderr and exits
    // non-zero, which the check below turns into a failure with its message.
    p.start(tool, {QStringLiteral("--noout"), f.fileName()});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TallyExport exportAll(GstShop& s, const TallyLedgers& ledgers = {})
{
    // Covers December 2024, the month every document and payment below falls in; the empty options
    // export every kind, as the seven vouchers of the next test show.
    return tally_export::buildTallyXml(s.repo, s.bizId, QDate(2024, 12, 1), QDate(2024, 12, 31), ledgers, {});
}

// One intra-state sale of ₹1000 at 18 %: CGST and SGST are 90 each, so the party is debited 1180
// and 1180 = 1000 + 90 + 90 makes the voucher balance.
TEST(TallyXml, SalesInvoiceDebitsThePartyAndCreditsSalesAndTaxes)
{
    GstShop s;
    s.save(numbered(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 1000, 18)}),
                    QStringLiteral("INV-1")));
    const TallyExport t = exportAll(s);
    EXPECT_EQ(t.count, 1);
    const QList<WrittenVoucher> v = readVouchers(t.xml);
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].type, QStringLiteral("Sales"));
    EXPECT_EQ(v[0].fields.value(QStringLiteral("DATE")), QStringLiteral("20241210"));
    EXPECT_EQ(v[0].fields.value(QStringLiteral("PARTYGSTIN")), gstfix::buyerGstin);
    EXPECT_EQ(v[0].fields.value(QStringLiteral("PLACEOFSUPPLY")), QStringLiteral("Maharashtra"));
    EXPECT_EQ(v[0].fields.value(QStringLiteral("NARRATION")), QStringLiteral("Invoice INV-1"));
    ASSERT_EQ(v[0].entries.size(), 4);
    const Written& party = v[0].entries[0];
    EXPECT_EQ(party.ledger, QStringLiteral("Bharat Retail"));
    // A debit is written as a negative amount with ISDEEMEDPOSITIVE Yes; the credits below are
    // positive with No.
    EXPECT_EQ(party.amount, QStringLiteral("-1180.00"));
    EXPECT_EQ(party.deemedPositive, QStringLiteral("Yes"));
    EXPECT_EQ(party.isParty, QStringLiteral("Yes"));
    EXPECT_EQ(party.billType, QStringLiteral("New Ref"));
    EXPECT_EQ(party.billName, QStringLiteral("INV-1"));
    const QStringList rest[] = {{"Sales", "1000.00"}, {"CGST", "90.00"}, {"SGST", "90.00"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[0].entries[i + 1].ledger, rest[i][0]);
        EXPECT_EQ(v[0].entries[i + 1].amount, rest[i][1]);
        EXPECT_EQ(v[0].entries[i + 1].deemedPositive, QStringLiteral("No"));
        EXPECT_TRUE(v[0].entries[i + 1].billType.isEmpty());
    }
}

TEST(TallyXml, EveryVoucherBalancesAndTheFileIsWellFormed)
{
    GstShop s;
    JsonMap settings;
    // Round-off is on, and the prices give totals with odd paise, so the balance check below also
    // covers whatever the rounding adds.
    settings.insert(QStringLiteral("round_off"), true);
    s.repo.updateSettings(s.bizId, settings);
    Doc odd = numbered(s.doc(DocType::sale, std::nullopt,
                             {GstShop::line(QStringLiteral("Tiles"), 3, 211.37, 18), GstShop::line(QStringLiteral("Glue"), 1, 33.33, 12),
                              GstShop::line(QStringLiteral("Sample"), 1, 0, 18)}),
                       QStringLiteral("INV-2"));
    // Freight is a charge rather than a line; it is expected to post to the Other Charges ledger.
    odd.charges = {Charge{QStringLiteral("Freight"), 99.99, 18}};
    // Quotes, an ampersand and angle brackets must be escaped, and the two control characters,
    // which XML 1.0 cannot hold, are expected to be dropped.
    odd.notes = QStringLiteral("Deliver to \"back\" gate\x01 & <ring> the bell\x1f");
    s.save(odd);
    s.save(numbered(s.doc(DocType::sale, s.unregisteredId, {GstShop::line(QStringLiteral("Sofa"), 1, 12345.67, 28)},
                          QDate(2024, 12, 11), true),
                    QStringLiteral("INV-3")));
    s.save(numbered(s.doc(DocType::saleReturn, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 1000, 18)}),
                    QStringLiteral("CN-1")));
    Doc bill = numbered(s.doc(DocType::purchase, s.supplierId, {GstShop::line(QStringLiteral("Cement"), 10, 389.5, 28)},
                              QDate(2024, 12, 5), true),
                        QStringLiteral("P-1"));
    bill.extra.insert(QStringLiteral("supplier_invoice_no"), QStringLiteral("DW/889"));
    bill.extra.insert(QStringLiteral("supplier_invoice_date"), QStringLiteral("2024-12-04"));
    s.save(bill);
    s.save(numbered(s.doc(DocType::purchaseReturn, s.supplierId, {GstShop::line(QStringLiteral("Cement"), 1, 389.5, 28)},
                          QDate(2024, 12, 6), true),
                    QStringLiteral("DN-1")));
    Payment in{.businessId = s.bizId, .direction = QStringLiteral("in"), .date = QDate(2024, 12, 12).startOfDay(),
               .partyId = s.registeredId, .partyName = QStringLiteral("Bharat Retail"), .amount = 500,
               .mode = QStringLiteral("cash")};
    s.repo.recordPayment(in);
    Payment out{.businessId = s.bizId, .direction = QStringLiteral("out"), .date = QDate(2024, 12, 13).startOfDay(),
                .partyId = s.supplierId, .partyName = QStringLiteral("Deccan Wholesale"), .amount = 2000,
                .mode = QStringLiteral("cheque"), .reference = QStringLiteral("000123")};
    s.repo.recordPayment(out);

    const TallyExport t = exportAll(s);
    QString error;
    const QList<WrittenVoucher> vouchers = readVouchers(t.xml, &error);
    EXPECT_EQ(error, QString());
    expectXmllintAccepts(t.xml);
    // Two sales, one credit note, one purchase, one debit note and two payments; the indexes used
    // below follow the group order tested further down.
    ASSERT_EQ(vouchers.size(), 7);
    EXPECT_EQ(t.count, 7);
    EXPECT_EQ(t.byType, (std::vector<std::pair<QString, int>>{
                            {"Sales", 2}, {"Credit Note", 1}, {"Purchase", 1}, {"Debit Note", 1}, {"Receipt", 1}, {"Payment", 1}}));
    for (const WrittenVoucher& v : vouchers) {
        qint64 paise = 0;
        for (const Written& e : v.entries) {
            // The sum is taken in whole paise so that adding decimals in floating point cannot
            // leave a stray remainder; "-1180.00" counts as -118000.
            paise += std::llround(e.amount.toDouble() * 100);
            EXPECT_EQ(e.deemedPositive, e.amount.startsWith(u'-') ? QStringLiteral("Yes") : QStringLiteral("No"));
        }
        EXPECT_EQ(paise, 0) << v.type.toStdString() << " " << v.number.toStdString();
    }

    // The walk-in sale posts to the cash party without a bill; its control characters are gone.
    EXPECT_EQ(vouchers[0].entries[0].ledger, QStringLiteral("Cash"));
    EXPECT_TRUE(vouchers[0].entries[0].billType.isEmpty());
    EXPECT_EQ(vouchers[0].fields.value(QStringLiteral("NARRATION")),
              QStringLiteral("Invoice INV-2 · Deliver to \"back\" gate & <ring> the bell"));
    QStringList ledgers;
    for (const Written& e : vouchers[0].entries)
        ledgers << e.ledger;
    EXPECT_TRUE(ledgers.contains(QStringLiteral("Other Charges")));
    // Without splitByRate every sale posts to one sales ledger, whatever its rate.
    EXPECT_FALSE(ledgers.contains(QStringLiteral("Sales @ 18%")));

    // A credit note mirrors the invoice.
    EXPECT_EQ(vouchers[2].entries[0].amount, QStringLiteral("1180.00"));
    EXPECT_EQ(vouchers[2].entries[1].ledger, QStringLiteral("Sales Return"));
    EXPECT_EQ(vouchers[2].entries[1].amount, QStringLiteral("-1000.00"));
    // The supplier's bill number is the reference, with its date.
    EXPECT_EQ(vouchers[3].fields.value(QStringLiteral("REFERENCE")), QStringLiteral("DW/889"));
    // The supplier's date "2024-12-04" is written in the same YYYYMMDD form as the voucher DATE.
    EXPECT_EQ(vouchers[3].fields.value(QStringLiteral("REFERENCEDATE")), QStringLiteral("20241204"));
    // Money received in cash credits the party and debits cash; a cheque paid goes through the bank.
    EXPECT_EQ(vouchers[5].entries[0].amount, QStringLiteral("500.00"));
    EXPECT_EQ(vouchers[5].entries[1].ledger, QStringLiteral("Cash"));
    EXPECT_EQ(vouchers[5].entries[1].amount, QStringLiteral("-500.00"));
    EXPECT_EQ(vouchers[6].entries[1].ledger, QStringLiteral("Bank"));
    EXPECT_EQ(vouchers[6].fields.value(QStringLiteral("NARRATION")), QStringLiteral("Cheque · 000123"));
}

TEST(TallyXml, NamesAreEscapedAndRatesSplitWhenAsked)
{
    GstShop s;
    Business b = *s.repo.business(s.bizId);
    // The name holds all five characters XML escapes: &, ', <, " and >.
    b.name = QStringLiteral("Ram & Shyam's <\"Traders\">");
    s.repo.saveBusiness(b);
    s.save(numbered(s.doc(DocType::sale, s.registeredId,
                          {GstShop::line(QStringLiteral("Oil"), 1, 100, 5), GstShop::line(QStringLiteral("Soap"), 1, 100, 18),
                           GstShop::line(QStringLiteral("Ghee"), 1, 100, 5)}),
                    QStringLiteral("INV-1")));
    TallyLedgers ledgers;
    ledgers.splitByRate = true;
    const TallyExport t = exportAll(s, ledgers);
    EXPECT_TRUE(t.xml.contains(
        QStringLiteral("<SVCURRENTCOMPANY>Ram &amp; Shyam&apos;s &lt;&quot;Traders&quot;&gt;</SVCURRENTCOMPANY>")));
    QStringList names;
    const QList<WrittenVoucher> vouchers = readVouchers(t.xml);
    for (const Written& e : vouchers[0].entries)
        names << e.ledger;
    // Oil and Ghee at 5 % share one sales ledger and Soap at 18 % gets its own; CGST and SGST stay
    // single entries and come after the first sales ledger.
    EXPECT_EQ(names, (QStringList{"Bharat Retail", "Sales @ 5%", "CGST", "SGST", "Sales @ 18%"}));
}

TEST(TallyXml, NothingChosenGivesAnEmptyEnvelope)
{
    GstShop s;
    s.save(numbered(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 1000, 18)}),
                    QStringLiteral("INV-1")));
    const TallyExport t = tally_export::buildTallyXml(s.repo, s.bizId, QDate(2024, 12, 1), QDate(2024, 12, 31), {},
                                                      {.sales = false, .notes = false, .purchases = false, .payments = false});
    EXPECT_EQ(t.count, 0);
    EXPECT_TRUE(t.byType.empty());
    // The exact text with its three-space indent shows the envelope is still written with nothing
    // inside it.
    EXPECT_TRUE(t.xml.contains(QStringLiteral("   <REQUESTDATA>\n   </REQUESTDATA>\n")));
    expectXmllintAccepts(t.xml);
}

// A range over several months is written a month at a time; the file still holds every sale first,
// then every credit note, purchase and debit note, then the payments, each oldest first; the preview
// keeps the file's beginning and the progress ends at one.
TEST(TallyXml, AQuarterKeepsEachGroupInOrderAcrossItsMonths)
{
    GstShop s;
    // One Rice line at 5 %, at the given price, so each document differs only by price and date.
    const auto rice = [](double rate) { return QList<DocLine>{GstShop::line(QStringLiteral("Rice"), 1, rate, 5)}; };
    // Saved out of date order and across October to December, so the file's order must come from
    // the export, not from saving.
    s.save(numbered(s.doc(DocType::saleReturn, s.registeredId, rice(100), QDate(2024, 11, 20)), QStringLiteral("CN-1")));
    s.save(numbered(s.doc(DocType::sale, s.registeredId, rice(300), QDate(2024, 12, 2)), QStringLiteral("INV-3")));
    s.save(numbered(s.doc(DocType::sale, s.registeredId, rice(100), QDate(2024, 10, 5)), QStringLiteral("INV-1")));
    s.save(numbered(s.doc(DocType::purchase, s.supplierId, rice(50), QDate(2024, 10, 9), true), QStringLiteral("P-1")));
    s.save(numbered(s.doc(DocType::sale, s.registeredId, rice(200), QDate(2024, 11, 30)), QStringLiteral("INV-2")));
    s.save(numbered(s.doc(DocType::saleReturn, s.registeredId, rice(100), QDate(2024, 12, 24)), QStringLiteral("CN-2")));
    // Payments are recorded newest first to show that they too come out oldest first.
    for (const QDate& day : {QDate(2024, 12, 1), QDate(2024, 10, 31)}) {
        Payment p{.businessId = s.bizId, .direction = QStringLiteral("in"), .date = day.startOfDay(), .partyId = s.registeredId,
                  .partyName = QStringLiteral("Bharat Retail"), .amount = 50, .mode = QStringLiteral("cash")};
        s.repo.recordPayment(p);
    }

    QBuffer file;
    file.open(QIODevice::WriteOnly);
    std::atomic<double> progress{0};
    // The 300 bounds the preview kept in the result, and progress is written into the atomic as
    // the months are done.
    const TallyExport t = tally_export::writeTallyXml(s.repo, s.bizId, QDate(2024, 10, 1), QDate(2024, 12, 31), {}, {},
                                                      file, 300, &progress);
    const QString xml = QString::fromUtf8(file.data());
    QStringList order;
    for (const WrittenVoucher& v : readVouchers(xml))
        order << (v.type == u"Receipt" ? v.fields.value(QStringLiteral("DATE")) : v.number);
    EXPECT_EQ(order, (QStringList{"INV-1", "INV-2", "INV-3", "CN-1", "CN-2", "P-1", "20241031", "20241201"}));
    EXPECT_EQ(t.count, 8);
    // The preview is compared as the first 300 characters of the decoded file, not as bytes.
    EXPECT_EQ(t.xml, xml.left(300)) << "the preview is the file's beginning";
    EXPECT_EQ(progress.load(), 1.0);
    // Building the file in memory in one go must give the same text as writing it a month at a
    // time.
    EXPECT_EQ(tally_export::buildTallyXml(s.repo, s.bizId, QDate(2024, 10, 1), QDate(2024, 12, 31), {}, {}).xml, xml)
        << "the whole file in memory is the same file";
}

TEST(TallyLedgers, StoredNamesFallBackOneByOne)
{
    TallyLedgers l;
    l.set(u"sales", QStringLiteral("Sales Account"));
    // An unknown key is not stored; get on it later gives an empty string.
    l.set(u"nonsense", QStringLiteral("x"));
    l.splitByRate = true;
    const JsonMap stored = l.toJson();
    EXPECT_EQ(stored.keys().first(), QStringLiteral("sales"));
    EXPECT_EQ(stored.keys().last(), QStringLiteral("splitByRate"));
    // The stored form holds 15 entries, opening with sales and closing with splitByRate.
    EXPECT_EQ(stored.size(), 15);
    const TallyLedgers back = TallyLedgers::fromJson(QVariant::fromValue(stored.toObject()));
    EXPECT_EQ(back.sales, QStringLiteral("Sales Account"));
    EXPECT_TRUE(back.splitByRate);

    // A blank name, a number, a padded name and the flag as text: each bad value falls back on its
    // own while the others are read.
    QJsonObject odd{{"cgst", "  "}, {"sgst", 5}, {"igst", " IGST Output "}, {"splitByRate", "true"}};
    const TallyLedgers read = TallyLedgers::fromJson(QVariant::fromValue(odd));
    EXPECT_EQ(read.cgst, QStringLiteral("CGST"));
    EXPECT_EQ(read.sgst, QStringLiteral("SGST"));
    EXPECT_EQ(read.igst, QStringLiteral("IGST Output"));
    // The text "true" is not taken as the flag; only a real boolean sets it.
    EXPECT_FALSE(read.splitByRate);
    // Input that is not an object gives every default, such as "Round Off".
    EXPECT_EQ(TallyLedgers::fromJson(QVariant(QStringLiteral("junk"))).get(u"roundOff"), QStringLiteral("Round Off"));
    EXPECT_EQ(read.get(u"nonsense"), QString());
}

} // namespace
