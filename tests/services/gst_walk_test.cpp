// The returns made while the documents are read (gstr1Of, gstr3bOf) are the returns of the whole book:
// on a random month of every GST document type (with cancelled, draft, binned and line-less documents,
// lines stored out of order, charges and expenses) the GSTR-1 file, its warnings and tables and every
// GSTR-3B figure come out the same; and the portal file written piece by piece reads exactly as the
// file made in memory.
#include "gst_fixture.h"

#include "services/gst_export/gstr1.h"
#include "services/gst_export/gstr1json.h"
#include "services/gst_export/gstr3b.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <random>

namespace {

using gstfix::GstShop;

// A month of random documents of the four GST types and a few others, in the shop.
void seedMonth(GstShop& s, int count)
{
    std::mt19937 rng(20241215);
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const double rates[] = {0, 3, 5, 12, 18, 28};
    const DocType types[] = {DocType::sale, DocType::sale, DocType::sale, DocType::saleReturn,
                             DocType::purchase, DocType::purchaseReturn, DocType::challan};
    QStringList invoices;
    s.db->tx([&] {
        for (int i = 0; i < count; ++i) {
            const DocType type = types[pick(7)];
            const int buyer = pick(3);
            QList<DocLine> lines;
            for (int n = pick(4); n > 0; --n) {
                const double value = pick(10) == 0 ? 90000 + pick(200000) : 1 + pick(5000) + pick(100) / 100.0;
                DocLine l = GstShop::line(QStringLiteral("Item %1").arg(pick(20)), 1 + pick(3), value, rates[pick(6)],
                                          pick(8) == 0 ? QString() : QStringLiteral("%1").arg(1000 + pick(10)),
                                          pick(2) ? QStringLiteral("KGS") : QStringLiteral("nos"));
                l.priceInclTax = pick(3) == 0;
                lines << l;
            }
            const bool inter = pick(3) == 0;
            Doc d = s.doc(type,
                          type == DocType::purchase || type == DocType::purchaseReturn
                              ? std::optional(s.supplierId)
                              : buyer == 0 ? std::optional(s.registeredId)
                                           : buyer == 1 ? std::optional(s.unregisteredId) : std::nullopt,
                          lines, QDate(2024, 12, 1 + pick(31)), inter);
            if (pick(3) == 0 || lines.isEmpty())
                d.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 10.0 + pick(500),
                                    .taxRate = rates[pick(6)], .hsn = pick(2) ? QStringLiteral("996511") : QString()}};
            // A note's invoice is written on its row: some are cancelled or deleted, as files written
            // before returns were tied to their bills hold them.
            std::optional<QString> invoice;
            if (type == DocType::saleReturn && !invoices.isEmpty())
                invoice = invoices[pick(int(invoices.size()))];
            if (pick(15) == 0)
                d.status = QStringLiteral("cancelled");
            const QString id = s.save(d);
            if (invoice)
                s.db->exec(QStringLiteral("UPDATE documents SET ref_doc_id = ? WHERE id = ?"), {*invoice, id});
            if (type == DocType::sale)
                invoices << id;
            if (pick(25) == 0)
                s.db->exec(QStringLiteral("UPDATE documents SET status = 'draft' WHERE id = ?"), {id});
            if (pick(25) == 0)
                s.db->softDelete(QStringLiteral("documents"), id);
        }
        // Lines whose stored order is not the order they were written in.
        s.db->exec(QStringLiteral("UPDATE document_lines SET sort = 10 - sort WHERE rowid % 7 = 0"));
        for (int i = 0; i < 12; ++i) {
            Expense e{.businessId = s.bizId, .date = QDate(2024, 12, 1 + pick(31)).startOfDay(), .amount = 118.0 + i,
                      .taxAmount = i % 3 == 0 ? 0.0 : 18.0, .isIgst = i % 2 == 0};
            s.repo.saveExpense(e);
        }
    });
}

QString written(const Gstr1& g, bool split, int indent, qsizetype maxChars = -1)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        PortalJsonWriter writer(buffer, indent, maxChars);
        gst_export::writeGstr1(g, QStringLiteral("122024"), split, writer);
    }
    return QString::fromUtf8(buffer.data());
}

void expectSame(const TaxAmt& a, const TaxAmt& b, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(a.txval, b.txval, 1e-6);
    EXPECT_NEAR(a.iamt, b.iamt, 1e-6);
    EXPECT_NEAR(a.camt, b.camt, 1e-6);
    EXPECT_NEAR(a.samt, b.samt, 1e-6);
    EXPECT_NEAR(a.csamt, b.csamt, 1e-6);
    EXPECT_NEAR(a.qty, b.qty, 1e-6);
}

TEST(GstWalk, ReturnsMadeWhileReadingEqualTheReturnsOfTheWholeBook)
{
    GstShop s;
    seedMonth(s, 400);
    const QDate first(2024, 12, 1), last(2024, 12, 31);

    const auto book = std::make_shared<const GstBook>(s.book(first, last));
    ASSERT_GT(book->sales.size(), 100u);
    ASSERT_FALSE(book->saleReturns.empty() || book->purchases.empty() || book->purchaseReturns.empty());
    const Gstr1 whole = gst_export::buildGstr1(book, gst_export::docSeries(s.repo, s.bizId, first, last));
    const Gstr1 walked = gst_export::gstr1Of(s.repo, s.bizId, first, last);

    for (const bool split : {false, true})
        EXPECT_EQ(gst_export::gstr1ToJson(walked, QStringLiteral("122024"), split).compact(),
                  gst_export::gstr1ToJson(whole, QStringLiteral("122024"), split).compact());
    EXPECT_EQ(walked.warnings, whole.warnings);
    EXPECT_FALSE(walked.warnings.isEmpty());
    EXPECT_EQ(gstfix::numbersOf(walked.b2b), gstfix::numbersOf(whole.b2b));
    EXPECT_EQ(gstfix::numbersOf(walked.cdnB2cs), gstfix::numbersOf(whole.cdnB2cs));
    EXPECT_FALSE(walked.b2b.empty() || walked.b2cl.empty() || walked.cdnr.empty() || walked.b2cs.isEmpty());
    EXPECT_EQ(walked.invoices, qsizetype(book->sales.size()));
    EXPECT_EQ(walked.notes, qsizetype(book->saleReturns.size()));
    expectSame(walked.netOutward(), whole.netOutward(), "net outward");

    const Gstr3b a = gst_export::gstr3bOf(s.repo, s.bizId, first, last);
    const Gstr3b b = gst_export::buildGstr3b(*book);
    expectSame(a.outTaxable, b.outTaxable, "3.1(a)");
    expectSame(a.outNil, b.outNil, "3.1(c)");
    expectSame(a.itcPurchases, b.itcPurchases, "ITC purchases");
    expectSame(a.itcExpenses, b.itcExpenses, "ITC expenses");
    expectSame(a.itcReturns, b.itcReturns, "ITC returns");
    expectSame(a.exemptInter, b.exemptInter, "exempt inter-state");
    expectSame(a.exemptIntra, b.exemptIntra, "exempt intra-state");
    ASSERT_EQ(a.interUnreg.size(), b.interUnreg.size());
    for (qsizetype i = 0; i < a.interUnreg.size(); ++i) {
        EXPECT_EQ(a.interUnreg[i].pos, b.interUnreg[i].pos);
        expectSame(a.interUnreg[i].amt, b.interUnreg[i].amt, "3.2");
    }
    EXPECT_EQ(a.sales, qsizetype(book->sales.size()));
    EXPECT_EQ(a.purchaseReturns, qsizetype(book->purchaseReturns.size()));
    EXPECT_EQ(a.gstExpenses, book->gstExpenses().size());
    EXPECT_GT(a.itcExpenses.tax(), 0);
}

TEST(GstWalk, TheFileWrittenPieceByPieceReadsAsTheFileMadeInMemory)
{
    GstShop s;
    seedMonth(s, 150);
    const Gstr1 g = gst_export::gstr1Of(s.repo, s.bizId, QDate(2024, 12, 1), QDate(2024, 12, 31));
    for (const bool split : {false, true}) {
        const PortalJson tree = gst_export::gstr1ToJson(g, QStringLiteral("122024"), split);
        EXPECT_EQ(written(g, split, 0), tree.compact());
        EXPECT_EQ(written(g, split, 2), tree.pretty());
        // A preview keeps the start of the text and nothing more.
        EXPECT_EQ(written(g, split, 2, 5000), tree.pretty().left(5000));
    }
    // An empty return still makes a whole file.
    const Gstr1 none = gst_export::gstr1Of(s.repo, s.bizId, QDate(2023, 1, 1), QDate(2023, 1, 31));
    EXPECT_EQ(written(none, false, 2), gst_export::gstr1ToJson(none, QStringLiteral("122024"), false).pretty());
    EXPECT_EQ(none.invoices, 0);
}

} // namespace
