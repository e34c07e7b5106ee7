/*
 * Shared builders for the invoice and label tests. Each returns a fresh value, so a test may
 * change its copy freely. The sales get their totals from Doc::recalc, not by hand, so
 * expectations meet the same arithmetic the printing reads. The shop's state code is the first two
 * characters of its GSTIN, which decides whether a party is inside or outside the state.
 */
#pragma once

#include "core/business.h"
#include "core/doc.h"

#include <QString>

// Records the document PDF tests print: a registered shop and bills built through Doc::recalc.
namespace invoice_testdata {

inline Business shop()
{
    // The shop has a GSTIN, a UPI id and bank details, so tax rows, the payment QR and the bank
    // block can all appear unless a test clears them.
    Business b{.id = QStringLiteral("biz"),
               .name = QStringLiteral("Sharma General Store"),
               .phone = QStringLiteral("9876543210"),
               .email = QStringLiteral("sharma@example.in"),
               .gstin = QStringLiteral("27AAPFU0939F1ZV"),
               .stateCode = QStringLiteral("27"),
               .address = QStringLiteral("Shop 12, Market Yard"),
               .city = QStringLiteral("Pune"),
               .pincode = QStringLiteral("411037"),
               .upiId = QStringLiteral("sharma@upi"),
               .bankName = QStringLiteral("Janata Sahakari Bank"),
               .bankAccount = QStringLiteral("001234567890"),
               .bankIfsc = QStringLiteral("jsbp0000012")};
    return b;
}

// Every line starts with code 1006 and unit PCS. Tests that group by code change or reset it
// afterward. Prices are tax-exclusive unless inclusive is set.
inline DocLine line(const QString& name, double qty, double rate, double taxRate, bool inclusive = false)
{
    return DocLine{.name = name, .hsn = QStringLiteral("1006"), .qty = qty, .unit = QStringLiteral("PCS"), .rate = rate,
                   .priceInclTax = inclusive, .taxRate = taxRate};
}

// The worked example of the totals: 2 x 118 incl. 18 %, 1 x 50 at 5 % less 10 %, 5 % bill
// discount, a charge of 20 at 18 %; total 293.
inline Doc workedSale(bool interState = false)
{
    Doc d(QStringLiteral("biz"), DocType::sale);
    d.prefix = QStringLiteral("INV");
    d.seq = 7;
    d.number = QStringLiteral("INV-7");
    d.date = QDateTime(QDate(2024, 8, 14), QTime(10, 0));
    d.partyName = QStringLiteral("Asha Stores");
    // The party GSTIN starts with the shop's own 27 for a sale inside the state and with 29 across
    // states, and isIgst is set to match.
    d.partyGstin = interState ? QStringLiteral("29AAACA1234A1Z5") : QStringLiteral("27AAACA1234A1Z5");
    d.billingAddress = QStringLiteral("4 Station Road, Pune");
    d.isIgst = interState;
    d.lines << line(QStringLiteral("Basmati Rice 1kg"), 2, 118, 18, true);
    DocLine b = line(QStringLiteral("Toor Dal 500g"), 1, 50, 5);
    b.discountPct = 10;
    d.lines << b;
    d.billDiscountPct = 5;
    d.charges << Charge{QStringLiteral("Freight"), 20, 18};
    // Totals are filled only here; lines or charges added later need another recalc.
    d.recalc(true);
    return d;
}

// A sale of n lines, all at 18 %, number INV-<n>.
inline Doc manyLines(int n, bool descriptions = false)
{
    Doc d(QStringLiteral("biz"), DocType::sale);
    d.prefix = QStringLiteral("INV");
    d.number = QStringLiteral("INV-%1").arg(n);
    d.date = QDateTime(QDate(2024, 8, 14), QTime(10, 0));
    d.partyName = QStringLiteral("Asha Stores");
    for (int i = 1; i <= n; ++i) {
        // Line i gets quantity 1 + i % 3 and rate 10 + i, so with n = 2 the lines are 2 × 11 and 3
        // × 12. Names are zero-padded to four digits, as in Item-0001, so they sort in order.
        DocLine l = line(QStringLiteral("Item-%1").arg(i, 4, 10, QLatin1Char('0')), 1 + i % 3, 10 + i, 18);
        if (descriptions)
            l.description = QStringLiteral("Pack of %1, carton size %2").arg(i % 6 + 1).arg(i % 4 + 10);
        d.lines << l;
    }
    d.recalc(true);
    return d;
}

} // namespace invoice_testdata
