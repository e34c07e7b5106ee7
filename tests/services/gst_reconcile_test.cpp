// The returns agree with the books: on a month of random sales and credit notes (registered and
// unregistered buyers, both sides of every threshold, several rates, charges, cess and inclusive
// prices) the GSTR-1 tables add up to the documents' own stored totals, and GSTR-3B's outward figures
// to GSTR-1's, to the paisa.
#include "gst_fixture.h"

#include "core/calc.h"
#include "services/gst_export/gstr1.h"
#include "services/gst_export/gstr3b.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using gstfix::GstShop;

constexpr int documentCount = 1000;

struct Heads {
    double txval = 0, iamt = 0, camt = 0, samt = 0, csamt = 0;

    void add(const TaxAmt& t, int sign = 1)
    {
        txval += sign * t.txval;
        iamt += sign * t.iamt;
        camt += sign * t.camt;
        samt += sign * t.samt;
        csamt += sign * t.csamt;
    }
};

void expectSamePaise(const Heads& a, const Heads& b, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(calc::round2(a.txval), calc::round2(b.txval));
    EXPECT_EQ(calc::round2(a.iamt), calc::round2(b.iamt));
    EXPECT_EQ(calc::round2(a.camt), calc::round2(b.camt));
    EXPECT_EQ(calc::round2(a.samt), calc::round2(b.samt));
    EXPECT_EQ(calc::round2(a.csamt), calc::round2(b.csamt));
}

TEST(GstReconcile, ReturnsAddUpToTheBooksOnARandomMonth)
{
    GstShop s;
    std::mt19937 rng(20241201);
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const double rates[] = {0, 0.25, 3, 5, 12, 18, 28};
    const QString places[] = {QStringLiteral("27"), QStringLiteral("29"), QStringLiteral("07"), QString()};
    QStringList invoices;

    s.db->tx([&] {
        for (int i = 0; i < documentCount; ++i) {
            const bool isReturn = pick(5) == 0 && !invoices.isEmpty();
            const int buyer = pick(4); // registered, unregistered, walk-in, bad GSTIN
            const QString place = places[pick(4)];
            QList<DocLine> lines;
            for (int n = 1 + pick(4); n > 0; --n) {
                // Values around the B2CL limit now and then, else shop-sized.
                const double value = pick(10) == 0 ? 60000 + pick(60000) + pick(100) / 100.0 : 1 + pick(5000) + pick(100) / 100.0;
                // A return's lines carry names its bill has not, so that no rule between returns and
                // their bills stands in the way of random figures.
                DocLine l = GstShop::line((isReturn ? QStringLiteral("Returned %1") : QStringLiteral("Item %1")).arg(pick(30)),
                                          1 + pick(3), value,
                                          rates[pick(7)], QStringLiteral("%1").arg(1000 + pick(20)));
                l.priceInclTax = pick(3) == 0;
                l.cessRate = pick(8) == 0 ? 1 : 0;
                l.discountPct = pick(4) == 0 ? 10 : 0;
                lines << l;
            }
            Doc d = s.doc(isReturn ? DocType::saleReturn : DocType::sale,
                          buyer == 0 ? std::optional(s.registeredId) : buyer == 1 ? std::optional(s.unregisteredId) : std::nullopt,
                          lines, QDate(2024, 12, 1 + pick(31)), !place.isEmpty() && place != u"27");
            if (!place.isEmpty())
                d.placeOfSupply = place;
            if (buyer == 3)
                d.partyGstin = QStringLiteral("27AAPFU0939F1ZX");
            if (pick(4) == 0)
                d.charges = {Charge{.name = isReturn ? QStringLiteral("Freight back") : QStringLiteral("Freight"), .amount = (pick(20000) - 2000) / 100.0,
                                    .taxRate = rates[pick(7)]}};
            if (pick(6) == 0)
                d.billDiscount = 1 + pick(50);
            if (isReturn)
                d.refDocId = invoices[pick(int(invoices.size()))];
            const QString id = s.save(d);
            if (!isReturn)
                invoices << id;
        }
    });

    // What the stored documents say, read straight from their rows and charges.
    Heads stored;
    for (const Doc& d : s.repo.docs(s.bizId, DocQuery{.types = {DocType::sale, DocType::saleReturn}})) {
        const int sign = d.type == DocType::sale ? 1 : -1;
        double charges = 0;
        for (const Charge& c : d.charges)
            charges += c.amount;
        stored.add(TaxAmt{.txval = d.taxable + charges, .iamt = d.igst, .camt = d.cgst, .samt = d.sgst, .csamt = d.cess}, sign);
    }

    const auto book = std::make_shared<const GstBook>(s.book());
    ASSERT_EQ(int(book->sales.size() + book->saleReturns.size()), documentCount);
    const Gstr1 r1 = gst_export::buildGstr1(book, {});
    Heads sections;
    for (const GstDoc* d : r1.b2b)
        sections.add(d->totals());
    for (const GstDoc* d : r1.b2cl)
        sections.add(d->totals());
    for (const B2csRow& row : r1.b2cs)
        sections.add(row.amt);
    for (const GstDoc* d : r1.cdnr)
        sections.add(d->totals(), -1);
    for (const GstDoc* d : r1.cdnur)
        sections.add(d->totals(), -1);
    Heads net;
    net.add(r1.netOutward());
    Heads hsn;
    for (const HsnRow& row : r1.hsnAll())
        hsn.add(row.amt);

    const Gstr3b r3 = gst_export::buildGstr3b(*book);
    Heads outward;
    outward.add(r3.outTaxable);
    outward.add(r3.outNil);

    expectSamePaise(sections, stored, "GSTR-1 sections against the stored documents");
    expectSamePaise(net, stored, "GSTR-1 net outward against the stored documents");
    expectSamePaise(hsn, stored, "HSN summary against the stored documents");
    expectSamePaise(outward, sections, "GSTR-3B outward against GSTR-1");
    // Every kind of table was reached, so the sums above cover every path.
    EXPECT_FALSE(r1.b2b.empty() || r1.b2cl.empty() || r1.b2cs.isEmpty() || r1.cdnr.empty() || r1.cdnur.empty()
                 || r1.cdnB2cs.empty());
}

} // namespace
