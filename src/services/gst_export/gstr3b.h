#pragma once

#include "services/gst_export/gstbook.h"

#include <QDate>
#include <QList>
#include <QString>

class Repo;

// The set-off of input tax credit against output tax. Only the IGST, CGST, SGST and cess heads
// matter; `payable` is the tax handed in, unrounded.
struct SetOff {
    TaxAmt payable{};
    TaxAmt paidItc{};    // paid through credit, per head
    TaxAmt paidCash{};   // left to pay in cash, never negative
    TaxAmt itcCarried{}; // credit left over, carried forward

    // IGST + CGST + SGST + cess of paidCash.
    [[nodiscard]] double cashTotal() const { return paidCash.tax(); }
};

// The inter-state supplies to unregistered buyers of one place of supply (table 3.2).
struct PosAmt {
    QString pos{};
    TaxAmt amt{};
};

// The figures of GSTR-3B for one book.
struct Gstr3b {
    TaxAmt outTaxable{};      // 3.1(a): lines above 0 %, sales less sale returns
    TaxAmt outZero{};         // 3.1(b): not kept, stays zero
    TaxAmt outNil{};          // 3.1(c): lines at 0 %, sales less sale returns
    TaxAmt inwardRc{};        // 3.1(d): not kept, stays zero
    TaxAmt outNonGst{};       // 3.1(e): not kept, stays zero
    QList<PosAmt> interUnreg{}; // 3.2, in order of first appearance
    TaxAmt itcPurchases{};    // 4(A)(5): purchase lines above 0 %
    TaxAmt itcExpenses{};     // 4(A)(5): expenses with GST
    TaxAmt itcReturns{};      // less: purchase-return lines above 0 %, as positive amounts
    TaxAmt exemptInter{};     // 5: inward lines at 0 % on inter-state documents
    TaxAmt exemptIntra{};     // 5: the same on the others
    // The documents summed, and the expenses whose tax was taken as credit.
    qsizetype sales = 0;
    qsizetype saleReturns = 0;
    qsizetype purchases = 0;
    qsizetype purchaseReturns = 0;
    qsizetype gstExpenses = 0;

    // The tax payable: outTaxable plus inwardRc.
    [[nodiscard]] TaxAmt outputTax() const;
    // Purchases plus expenses less purchase returns.
    [[nodiscard]] TaxAmt itcNet() const;
    // setOff(outputTax(), itcNet()), computed afresh on every call.
    [[nodiscard]] SetOff payment() const;
};

namespace gst_export {

// GSTR-3B of the book. Pure computation; sums the stored line amounts without further rounding.
[[nodiscard]] Gstr3b buildGstr3b(const GstBook& book);
// GSTR-3B of the business for the days: the same figures as buildGstr3b over their book, summed while
// the documents are read, so that no document stays in memory. Database errors reach the caller.
[[nodiscard]] Gstr3b gstr3bOf(Repo& repo, const QString& businessId, const QDate& first, const QDate& last);
// Uses the credit against the tax in the legal order: IGST credit against IGST, then CGST, then SGST;
// CGST credit against CGST, then IGST; SGST credit against SGST, then IGST; cess credit against cess
// only. A negative credit counts as none; a negative liability takes no credit and no cash.
[[nodiscard]] SetOff setOff(const TaxAmt& tax, const TaxAmt& credit);

} // namespace gst_export
