// Document lists, numbering and derivation.
#include "doc_fixture.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

// Joins the gtest fixture with docfix::DocShop, whose db, repo, ids and the doc, line, save,
// setting and count helpers are used here as they stand.
class DocsTest : public ::testing::Test, public docfix::DocShop {
protected:
    // A documents row written directly, with its position in the series.
    QString stored(const QString& businessId, const QString& type, int seq, const QString& fy,
                   const QVariant& deletedAt = {})
    {
        // Writes a documents row straight into the table, bypassing saveDoc, so a test can plant
        // any seq, financial year or deleted_at it needs. The number column is just the seq as
        // text and the date is fixed. It returns the id that db->insert gives back.
        return db->insert(QStringLiteral("documents"), Row{{QStringLiteral("business_id"), businessId},
                                                           {QStringLiteral("type"), type},
                                                           {QStringLiteral("seq"), seq},
                                                           {QStringLiteral("fy"), fy},
                                                           {QStringLiteral("number"), QString::number(seq)},
                                                           {QStringLiteral("date"), QStringLiteral("2024-06-01")},
                                                           {QStringLiteral("deleted_at"), deletedAt}});
    }
};

// The series key is business, type and financial year, and deleted rows still hold their seq. For
// the 2024-25 sale series the rows are 40 (live) and 41 (deleted), so the next is 41 + 1 = 42. The
// 90 of 2023-24, the quotation's 70 and the other business's 80 stay in their own series.
TEST_F(DocsTest, NextNumberCountsEveryRowOfTheSeriesDeletedOrNot)
{
    stored(bizId, QStringLiteral("sale"), 40, QStringLiteral("2024-25"));
    stored(bizId, QStringLiteral("sale"), 41, QStringLiteral("2024-25"), QStringLiteral("2024-06-02T10:00:00.000"));
    stored(bizId, QStringLiteral("sale"), 90, QStringLiteral("2023-24"));
    stored(bizId, QStringLiteral("quotation"), 70, QStringLiteral("2024-25"));
    // Created through the repo so it gets a business id of its own. Its planted sale at 80 gives
    // INV-81 below.
    const QString other = repo.createBusiness(Business{.name = QStringLiteral("Other")});
    stored(other, QStringLiteral("sale"), 80, QStringLiteral("2024-25"));

    struct Case {
        const char* name;
        QString businessId;
        DocType type;
        QDate date;
        QString number;
        int seq;
    };
    // The dates check the year boundary: 1 Dec 2024 and 31 Mar 2025 both fall in 2024-25 and give
    // 42, while 1 Apr 2025 opens 2025-26 with no rows and gives 1. The business "nope" has no row,
    // yet still numbers from 1 with the challan prefix DC.
    const std::vector<Case> cases = {
        {"deleted 41 still counts", bizId, DocType::sale, QDate(2024, 12, 1), QStringLiteral("INV-42"), 42},
        {"last day of the year", bizId, DocType::sale, QDate(2025, 3, 31), QStringLiteral("INV-42"), 42},
        {"a new financial year starts at 1", bizId, DocType::sale, QDate(2025, 4, 1), QStringLiteral("INV-1"), 1},
        {"each type has its own series", bizId, DocType::quotation, QDate(2024, 6, 1), QStringLiteral("QT-71"), 71},
        {"each business has its own series", other, DocType::sale, QDate(2024, 6, 1), QStringLiteral("INV-81"), 81},
        {"an empty series", bizId, DocType::purchase, QDate(2024, 6, 1), QStringLiteral("PUR-1"), 1},
        {"an unknown business numbers with the default prefix", QStringLiteral("nope"), DocType::challan,
         QDate(2024, 6, 1), QStringLiteral("DC-1"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // nextNumber only reads. The first two cases both expect 42, which shows that asking does
        // not use up a number.
        const DocNumber next = repo.nextNumber(c.businessId, c.type, c.date);
        EXPECT_EQ(next.number, c.number);
        EXPECT_EQ(next.seq, c.seq);
    }
}

// An empty prefix_sale gives the bare sequence "1" with no joining hyphen. A set prefix is joined
// as prefix-seq, so P/24 gives "P/24-1". The prefix is also returned on its own in DocNumber.
TEST_F(DocsTest, PrefixComesFromTheBusinessSetting)
{
    setting(QStringLiteral("prefix_sale"), QString());
    setting(QStringLiteral("prefix_purchase"), QStringLiteral("P/24"));
    const DocNumber sale = repo.nextNumber(bizId, DocType::sale, QDate(2024, 6, 1));
    EXPECT_EQ(sale.number, QStringLiteral("1"));
    EXPECT_EQ(sale.prefix, QString());
    const DocNumber purchase = repo.nextNumber(bizId, DocType::purchase, QDate(2024, 6, 1));
    EXPECT_EQ(purchase.number, QStringLiteral("P/24-1"));
    EXPECT_EQ(purchase.prefix, QStringLiteral("P/24"));
}

// The cases run in order on one database, so each builds on the last. An empty number takes 41 + 1
// = 42, and a blank one counts as empty and takes 43. A typed number keeps its text, and its seq
// comes only from trailing digits: A/2024/007 gives 7, while CASH and X9Y give 0. INV-500 sets seq
// 500, so the next empty number takes 501.
TEST_F(DocsTest, SavingNumbersNewDocumentsAndReadsTypedNumbers)
{
    stored(bizId, QStringLiteral("sale"), 41, QStringLiteral("2024-25"), QStringLiteral("2024-06-02T10:00:00.000"));
    struct Case {
        const char* name;
        QString typed;
        QString number;
        int seq;
    };
    const std::vector<Case> cases = {
        {"empty number takes the next", QString(), QStringLiteral("INV-42"), 42},
        {"blank number takes the next", QStringLiteral("  "), QStringLiteral("INV-43"), 43},
        {"typed with trailing digits", QStringLiteral("A/2024/007"), QStringLiteral("A/2024/007"), 7},
        {"typed without digits", QStringLiteral("CASH"), QStringLiteral("CASH"), 0},
        {"typed with digits inside only", QStringLiteral("X9Y"), QStringLiteral("X9Y"), 0},
        {"typed far ahead", QStringLiteral("INV-500"), QStringLiteral("INV-500"), 500},
        {"the series moves on past it", QString(), QStringLiteral("INV-501"), 501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh unsaved record on each pass. The helper's default date falls in 2024-25, as the
        // fy check below shows.
        Doc d = doc(DocType::sale, customerId, {line(soapId, 1, 40)});
        d.number = c.typed;
        // saveDoc writes number, seq and fy back into d. The checks below read them from the
        // record and then from the stored row.
        repo.saveDoc(d);
        EXPECT_EQ(d.number, c.number);
        EXPECT_EQ(d.seq, c.seq);
        EXPECT_EQ(d.fy, QStringLiteral("2024-25"));
        const auto row = db->one(QStringLiteral("SELECT number, seq, fy FROM documents WHERE id = ?"), {d.id});
        EXPECT_EQ(row->value(u"number").toString(), c.number);
        EXPECT_EQ(row->value(u"seq").toLongLong(), c.seq);
    }
}

// Both typed numbers have trailing digits too large to be taken as a seq. saveDoc throws
// ValidationError, leaves d with no id and seq 0, and stores no row at all.
TEST_F(DocsTest, TypedNumberWithHugeTrailingDigitsFailsAndStoresNothing)
{
    for (const QString& typed : {QStringLiteral("INV-99999999999999999999"), QStringLiteral("INV-3000000000")}) {
        SCOPED_TRACE(typed.toStdString());
        Doc d = doc(DocType::sale, customerId, {line(soapId, 1, 40)});
        d.number = typed;
        EXPECT_THROW(repo.saveDoc(d), ValidationError);
        EXPECT_EQ(d.id, QString());
        EXPECT_EQ(d.seq, 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents")), 0);
    }
    // Leading zeros do not count towards the size. These 23 digits parse to 12 and the save
    // succeeds.
    Doc zeros = doc(DocType::sale, customerId, {line(soapId, 1, 40)});
    zeros.number = QStringLiteral("INV-00000000000000000000012");
    repo.saveDoc(zeros);
    EXPECT_EQ(zeros.seq, 12);
}

// lastChargeHsn looks up the code last given to a charge of that name in a business's sales,
// matching names with spaces trimmed and case ignored. Freight gets 996511 on 1 June and 996791 on
// 3 June. The 5 June Freight has no code, so 996791 is the answer, not an empty string.
TEST_F(DocsTest, TheLastCodeGivenToAChargeOfTheName)
{
    // Builds each sale from newDoc so it takes the business defaults. It returns saveDoc's result,
    // which is kept below as the id of the 3 June bill.
    const auto withCharges = [&](const QList<Charge>& charges, const QDate& date) {
        Doc d = repo.newDoc(bizId, DocType::sale, date.startOfDay());
        d.partyId = customerId;
        d.lines = {line(soapId, 1, 40)};
        d.charges = charges;
        return repo.saveDoc(d);
    };
    // Before any bill exists, the lookup returns an empty string rather than failing.
    EXPECT_EQ(repo.lastChargeHsn(bizId, QStringLiteral("Freight")), QString());
    withCharges({Charge{.name = QStringLiteral("Freight"), .amount = 50, .taxRate = 18, .hsn = QStringLiteral("996511")}},
                QDate(2024, 6, 1));
    withCharges({Charge{.name = QStringLiteral("Packing"), .amount = 10, .taxRate = 18, .hsn = QStringLiteral("998540")},
                 Charge{QStringLiteral("Freight"), 20, 18}},
                QDate(2024, 6, 5)); // a later Freight without a code does not hide the earlier one
    const QString latest = withCharges(
        {Charge{.name = QStringLiteral(" freight "), .amount = 30, .taxRate = 18, .hsn = QStringLiteral("996791")}},
        QDate(2024, 6, 3));
    // " freight " on the stored charge and "  FREIGHT" in the query both match "Freight". An empty
    // name or an unknown one gives an empty string.
    EXPECT_EQ(repo.lastChargeHsn(bizId, QStringLiteral("Freight")), QStringLiteral("996791"));
    EXPECT_EQ(repo.lastChargeHsn(bizId, QStringLiteral("  FREIGHT")), QStringLiteral("996791"));
    EXPECT_EQ(repo.lastChargeHsn(bizId, QStringLiteral("Packing")), QStringLiteral("998540"));
    EXPECT_EQ(repo.lastChargeHsn(bizId, QStringLiteral("Installation")), QString());
    EXPECT_EQ(repo.lastChargeHsn(bizId, QString()), QString());
    // Deleted bills and other businesses do not count; a damaged charges column is passed over.
    repo.deleteDoc(latest);
    EXPECT_EQ(repo.lastChargeHsn(bizId, QStringLiteral("Freight")), QStringLiteral("996511"));
    EXPECT_EQ(repo.lastChargeHsn(QStringLiteral("another"), QStringLiteral("Freight")), QString());
    db->exec(QStringLiteral("UPDATE documents SET charges = '[{\"hsn\": broken' WHERE deleted_at IS NOT NULL"));
    EXPECT_EQ(repo.lastChargeHsn(bizId, QStringLiteral("Freight")), QStringLiteral("996511"));
}

// A number clashes only with a live document of the same business, type and year, and never with
// the document being edited, whose id is passed last. A cancelled sale still holds its number,
// while a deleted one frees it.
TEST_F(DocsTest, NumberExistsLooksAtLiveDocumentsOfTheTypeOtherThanTheOneEdited)
{
    const QString id = save(DocType::sale, customerId, {line(soapId, 1, 40)});
    const QString number = repo.doc(id)->number;
    const QString fy = QStringLiteral("2024-25");
    EXPECT_FALSE(repo.numberExists(bizId, DocType::sale, number, fy, id));
    EXPECT_TRUE(repo.numberExists(bizId, DocType::sale, number, fy, QString()));
    EXPECT_FALSE(repo.numberExists(bizId, DocType::quotation, number, fy, QString()));
    repo.cancelDoc(id);
    EXPECT_TRUE(repo.numberExists(bizId, DocType::sale, number, fy, QString()));
    repo.deleteDoc(id);
    EXPECT_FALSE(repo.numberExists(bizId, DocType::sale, number, fy, QString()));
}

// The financial year runs April to March: 31 Mar 2025 belongs to 2024-25 and 1 Apr 2025 to
// 2025-26. Both bills can be INV-1 because numberExists checks only within the fy it is given.
TEST_F(DocsTest, NumberExistsOnlyWithinTheFinancialYearSoAprilStartsAFreshSeries)
{
    const QString march = save(DocType::sale, customerId, {line(soapId, 1, 40)}, QDate(2025, 3, 31));
    EXPECT_EQ(repo.doc(march)->number, QStringLiteral("INV-1"));
    EXPECT_EQ(repo.doc(march)->fy, QStringLiteral("2024-25"));

    // The first bill of April takes INV-1 again, of the new year, without a clash.
    EXPECT_FALSE(repo.numberExists(bizId, DocType::sale, QStringLiteral("INV-1"), QStringLiteral("2025-26"), QString()));
    const QString april = save(DocType::sale, customerId, {line(soapId, 1, 40)}, QDate(2025, 4, 1));
    EXPECT_EQ(repo.doc(april)->number, QStringLiteral("INV-1"));
    EXPECT_EQ(repo.doc(april)->fy, QStringLiteral("2025-26"));

    // Within each year the number is taken by that year's bill only.
    EXPECT_TRUE(repo.numberExists(bizId, DocType::sale, QStringLiteral("INV-1"), QStringLiteral("2025-26"), QString()));
    EXPECT_FALSE(repo.numberExists(bizId, DocType::sale, QStringLiteral("INV-1"), QStringLiteral("2025-26"), april));
    EXPECT_FALSE(repo.numberExists(bizId, DocType::sale, QStringLiteral("INV-1"), QStringLiteral("2024-25"), march));
}

// newDoc fills in a number, year, place of supply, terms and godown from the business but stores
// nothing, so the id stays empty. The terms setting reaches the sale but not the purchase, whose
// terms stay nullopt. An unknown business throws ValidationError.
TEST_F(DocsTest, NewDocTakesTheBusinessDefaults)
{
    setting(QStringLiteral("terms"), QStringLiteral("Goods once sold"));
    const Doc sale = repo.newDoc(bizId, DocType::sale, QDate(2024, 6, 1).startOfDay());
    EXPECT_EQ(sale.number, QStringLiteral("INV-1"));
    EXPECT_EQ(sale.fy, QStringLiteral("2024-25"));
    EXPECT_EQ(sale.placeOfSupply, QStringLiteral("27"));
    EXPECT_EQ(sale.terms, QStringLiteral("Goods once sold"));
    EXPECT_EQ(sale.godownId, repo.defaultGodownId(bizId));
    EXPECT_EQ(sale.id, QString());
    const Doc purchase = repo.newDoc(bizId, DocType::purchase, QDate(2024, 6, 1).startOfDay());
    EXPECT_EQ(purchase.terms, std::nullopt);
    EXPECT_THROW((void)repo.newDoc(QStringLiteral("nope"), DocType::sale), ValidationError);
}

// Six bills: a on 6/1, b (no party) and c (cancelled) on 6/5, q on 6/3, p (purchase) on 6/2, and
// gone (deleted) on 6/4. The deleted bill never lists. The cancelled one lists unless
// includeCancelled is false. The search matches the customer's phone with spaces trimmed, or the
// name with case ignored, so b and p do not match. Both ends of a date range are included.
TEST_F(DocsTest, ListFiltersAndOrders)
{
    const QString a = save(DocType::sale, customerId, {line(soapId, 1, 40)}, QDate(2024, 6, 1));
    const QString b = save(DocType::sale, std::nullopt, {line(soapId, 2, 40)}, QDate(2024, 6, 5));
    const QString c = save(DocType::sale, customerId, {line(soapId, 3, 40)}, QDate(2024, 6, 5));
    const QString q = save(DocType::quotation, customerId, {line(soapId, 1, 40)}, QDate(2024, 6, 3));
    const QString p = save(DocType::purchase, supplierId, {line(soapId, 5, 30)}, QDate(2024, 6, 2));
    repo.cancelDoc(c);
    const QString gone = save(DocType::sale, customerId, {line(soapId, 1, 40)}, QDate(2024, 6, 4));
    repo.deleteDoc(gone);

    struct Case {
        const char* name;
        DocQuery query;
        QStringList expected;
    };
    // c and b share 6/5; c was saved later, so it has the higher number and comes first. With
    // today set to 2024-07-01, the unpaid filter lists b and a but not the cancelled c.
    const std::vector<Case> cases = {
        {"everything, newest first and highest number first within a day", {}, {c, b, q, p, a}},
        {"types", {.types = {DocType::sale}}, {c, b, a}},
        {"date range, both ends", {.from = QDate(2024, 6, 2), .to = QDate(2024, 6, 3)}, {q, p}},
        {"party", {.partyId = supplierId}, {p}},
        {"without cancelled", {.types = {DocType::sale}, .includeCancelled = false}, {b, a}},
        {"search on the party phone, trimmed", {.search = QStringLiteral(" 98765 ")}, {c, q, a}},
        {"search on the party name", {.search = QStringLiteral("asha")}, {c, q, a}},
        {"pay status", {.types = {DocType::sale}, .payStatus = QStringLiteral("unpaid"), .today = QDate(2024, 7, 1)}, {b, a}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(docfix::idsOf(repo.docs(bizId, test.query)), test.expected);
    }
    // A search on a document number finds that one bill. A typed % matches nothing, so it is taken
    // as plain text and not as a wildcard.
    EXPECT_EQ(repo.docs(bizId, {.search = repo.doc(p)->number}).size(), 1);
    EXPECT_TRUE(repo.docs(bizId, {.search = QStringLiteral("%")}).isEmpty());
    // The list call does not load lines; only repo.doc fills them.
    EXPECT_EQ(repo.docs(bizId).front().lines.size(), 0);
}

// repo.doc still returns a deleted document, with its lines in the order they were saved. An
// unknown id gives nullopt instead of throwing.
TEST_F(DocsTest, OneDocumentComesWithItsLinesInOrderAlsoWhenDeleted)
{
    const QString id = save(DocType::sale, customerId, {line(soapId, 1, 40), line(riceId, 2, 300), line(oilId, 3, 150)});
    repo.deleteDoc(id);
    const std::optional<Doc> d = repo.doc(id);
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->lines.size(), 3);
    EXPECT_EQ(d->lines[0].name, QStringLiteral("Soap"));
    EXPECT_EQ(d->lines[2].name, QStringLiteral("Oil 1L"));
    EXPECT_EQ(repo.doc(QStringLiteral("nope")), std::nullopt);
}

// Open bills are the party's documents with a balance still due, oldest first. "in" takes sales
// and the purchase return; "out" takes the sale return. The quotation, the cancelled sale and the
// settled sale never appear.
TEST_F(DocsTest, OpenDocsAreTheBillsOfTheDirectionWithABalanceOldestFirst)
{
    const QString later = save(DocType::sale, customerId, {line(soapId, 1, 700)}, QDate(2024, 6, 9));
    const QString older = save(DocType::sale, customerId, {line(soapId, 1, 600)}, QDate(2024, 6, 1));
    const QString debitNote = save(DocType::purchaseReturn, customerId, {line(soapId, 1, 100)}, QDate(2024, 6, 5));
    const QString settled = save(DocType::sale, customerId, {line(soapId, 1, 100)}, QDate(2024, 6, 2));
    // The settled sale is left owing only 0.005, and openDocs does not count that as open.
    db->exec(QStringLiteral("UPDATE documents SET paid = total - 0.005 WHERE id = ?"), {settled});
    const QString cancelled = save(DocType::sale, customerId, {line(soapId, 1, 100)}, QDate(2024, 6, 3));
    repo.cancelDoc(cancelled);
    const QString creditNote = save(DocType::saleReturn, customerId, {line(soapId, 1, 50)}, QDate(2024, 6, 4));
    save(DocType::quotation, customerId, {line(soapId, 1, 50)}, QDate(2024, 6, 4));

    EXPECT_EQ(docfix::idsOf(repo.openDocs(customerId, QStringLiteral("in"))), (QStringList{older, debitNote, later}));
    EXPECT_EQ(docfix::idsOf(repo.openDocs(customerId, QStringLiteral("out"))), QStringList{creditNote});
}

// Converting copies lines (with their ids cleared), charges, terms, notes and the bill discount.
// It links back through refDocId and takes a fresh number without saving. Of the extra keys,
// transporter_name is carried and irn is dropped. Status starts open and paid starts at 0.
TEST_F(DocsTest, ConvertingAQuotationGivesALinkedSaleWithItsLinesChargesAndTerms)
{
    Doc quote = doc(DocType::quotation, customerId, {line(soapId, 2, 40), line(riceId, 1, 300)});
    quote.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 50, .taxRate = 18}};
    quote.terms = QStringLiteral("Valid 7 days");
    quote.notes = QStringLiteral("Call first");
    quote.billDiscountPct = 5;
    quote.extra.insert(QStringLiteral("irn"), QStringLiteral("IRN1"));
    quote.extra.insert(QStringLiteral("transporter_name"), QStringLiteral("Speedy"));
    repo.saveDoc(quote);

    const Doc sale = repo.deriveDoc(quote.id, QStringLiteral("convert"));
    EXPECT_EQ(sale.type, DocType::sale);
    EXPECT_EQ(sale.id, QString());
    EXPECT_EQ(sale.number, QStringLiteral("INV-1"));
    EXPECT_EQ(sale.refDocId, quote.id);
    EXPECT_EQ(sale.partyId, customerId);
    EXPECT_EQ(sale.partyName, QStringLiteral("Asha Stores"));
    EXPECT_EQ(sale.terms, QStringLiteral("Valid 7 days"));
    EXPECT_EQ(sale.notes, QStringLiteral("Call first"));
    EXPECT_EQ(sale.billDiscountPct, 5);
    ASSERT_EQ(sale.charges.size(), 1);
    EXPECT_EQ(sale.charges.front().name, QStringLiteral("Freight"));
    ASSERT_EQ(sale.lines.size(), 2);
    EXPECT_EQ(sale.lines[0].id, QString());
    EXPECT_EQ(sale.lines[0].qty, 2);
    EXPECT_EQ(sale.lines[1].name, QStringLiteral("Rice 5kg"));
    EXPECT_EQ(sale.extra.keys(), QStringList{QStringLiteral("transporter_name")});
    EXPECT_EQ(sale.status, QStringLiteral("open"));
    EXPECT_EQ(sale.paid, 0);

    // A purchase order converts to a purchase, which gets no default terms. An explicit target
    // type, as with proforma, overrides the converted type.
    const QString order = save(DocType::purchaseOrder, supplierId, {line(soapId, 10, 30)});
    const Doc purchase = repo.deriveDoc(order, QStringLiteral("convert"));
    EXPECT_EQ(purchase.type, DocType::purchase);
    EXPECT_EQ(purchase.terms, std::nullopt);
    EXPECT_EQ(purchase.refDocId, order);
    EXPECT_EQ(repo.deriveDoc(quote.id, QStringLiteral("convert"), DocType::proforma).type, DocType::proforma);
}

// A return always takes the return type for its direction, ignoring the quotation type passed in.
// Its extra holds only the original number and date. A duplicate keeps the type unless one is
// given and sets no refDocId. Like convert, it keeps transporter_name but drops irn and
// eway_bill_no.
TEST_F(DocsTest, ReturnsAndDuplicates)
{
    Doc sale = doc(DocType::sale, customerId, {line(soapId, 2, 40)}, QDate(2024, 5, 20));
    sale.extra.insert(QStringLiteral("irn"), QStringLiteral("IRN1"));
    sale.extra.insert(QStringLiteral("eway_bill_no"), QStringLiteral("EWB1"));
    sale.extra.insert(QStringLiteral("transporter_name"), QStringLiteral("Speedy"));
    repo.saveDoc(sale);

    const Doc ret = repo.deriveDoc(sale.id, QStringLiteral("return"), DocType::quotation);
    EXPECT_EQ(ret.type, DocType::saleReturn);
    EXPECT_EQ(ret.number, QStringLiteral("CN-1"));
    EXPECT_EQ(ret.refDocId, sale.id);
    EXPECT_EQ(ret.extra.keys(), (QStringList{QStringLiteral("original_number"), QStringLiteral("original_date")}));
    EXPECT_EQ(ret.extra.value(u"original_number").toString(), sale.number);
    EXPECT_EQ(ret.extra.value(u"original_date").toString(), QStringLiteral("2024-05-20"));

    const Doc copy = repo.deriveDoc(sale.id, QStringLiteral("duplicate"));
    EXPECT_EQ(copy.type, DocType::sale);
    EXPECT_EQ(copy.refDocId, std::nullopt);
    EXPECT_EQ(copy.extra.keys(), QStringList{QStringLiteral("transporter_name")});
    EXPECT_EQ(repo.deriveDoc(sale.id, QStringLiteral("duplicate"), DocType::quotation).type, DocType::quotation);

    const QString purchase = save(DocType::purchase, supplierId, {line(soapId, 5, 30)});
    EXPECT_EQ(repo.deriveDoc(purchase, QStringLiteral("return")).type, DocType::purchaseReturn);
    // A purchase saved by an older version keeps what its weighting changed: a copy never carries it.
    db->exec(QStringLiteral("UPDATE documents SET extra = ? WHERE id = ?"),
             {QStringLiteral(R"({"avg_cost_basis": {}})"), purchase});
    EXPECT_FALSE(repo.doc(purchase)->extra.isEmpty());
    // The stored avg_cost_basis shows in repo.doc, but a duplicate leaves it out, so extra ends
    // empty.
    EXPECT_TRUE(repo.deriveDoc(purchase, QStringLiteral("duplicate")).extra.isEmpty());
    // An unknown source id throws ValidationError rather than returning an empty document.
    EXPECT_THROW((void)repo.deriveDoc(QStringLiteral("nope"), QStringLiteral("convert")), ValidationError);
}

} // namespace
