#pragma once

#include "services/gst_export/gstr1.h"

#include <QDate>
#include <QList>
#include <QString>

class Repo;

// The outward and inward values and tax of one GST rate.
struct RateRow {
    double rate = 0;
    TaxAmt sales{};     // sales less sale returns
    TaxAmt purchases{}; // purchases less purchase returns, plus expenses with GST
};

// The CMP-08 figures of a composition dealer for one period (a quarter).
struct Cmp08 {
    double turnover = 0; // round2(sales - returns)
    double rate = 0;     // composition rate in percent, as given
    double returns = 0;  // taxable value of the sale returns, rounded
    double sales = 0;    // taxable value of the sales invoices, rounded

    // Returns exceed sales: the turnover is negative and no tax is due on it.
    [[nodiscard]] bool returnsExceedSales() const { return turnover < 0; }
    // The composition tax: round2(turnover x rate / 100), never below 0.
    [[nodiscard]] double tax() const;
    // Half the tax, rounded; the odd paisa goes to central tax.
    [[nodiscard]] double cgst() const;
    [[nodiscard]] double sgst() const;
    // The English note that explains a negative turnover (shown through the translation).
    [[nodiscard]] static QString negativeTurnoverNote();
};

namespace gst_export {

// The rate the CMP-08 figures start from: the business setting "composition_rate", 1 when absent
// or not a number.
[[nodiscard]] double compositionRate(const Business& business);
// Stores the composition rate in the business settings. Throws ValidationError for a rate of 0 or
// below (or not a number): composition tax is always charged at a positive rate.
void saveCompositionRate(Repo& repo, const QString& businessId, double rate);

// Outward and inward values and tax per GST rate, lowest rate first; rows that net to zero stay.
[[nodiscard]] QList<RateRow> rateSummary(const GstBook& book);
// The HSN rows of the outward side (sales less sale returns) or, with `inward`, of the inward side
// (purchases less purchase returns), merged and sorted as GSTR-1 does.
[[nodiscard]] QList<HsnRow> hsnSummary(const GstBook& book, bool inward);
// The CMP-08 figures over the book of the business for exactly these days (callers widen a month to
// its quarter). Turnover counts exempt supplies and bill charges, not the round-off.
[[nodiscard]] Cmp08 cmp08(Repo& repo, const QString& businessId, const QDate& first, const QDate& last, double rate);

} // namespace gst_export
