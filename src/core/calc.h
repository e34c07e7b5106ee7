#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

// Input of calc::calcLine, built fresh for each line.
struct LineInput {
    double qty = 0;
    double rate = 0;
    bool inclusive = false;   // the rate already contains GST and cess
    double discountPct = 0;
    double discountAmt = 0;   // when greater than 0 it wins over discountPct
    double taxRate = 0;
    double cessRate = 0;
    bool isIgst = false;      // levied as IGST (another state) rather than as CGST and SGST halves
    double billShare = 0;     // the line's share of the bill discount, in rupees off its taxable value
};

// Either igst is set and the halves are 0, or cgst and sgst are set and igst is 0.
struct TaxSplit {
    double cgst = 0;
    double sgst = 0;
    double igst = 0;

    // The three parts added, rounded to paise.
    [[nodiscard]] double sum() const;
};

// Output of calc::calcLine; every field is rounded to paise.
struct LineResult {
    double gross = 0;
    double grossExTax = 0;   // the gross with a tax-inclusive rate's tax taken out as the line takes it out
    double discount = 0;
    double taxable = 0;
    TaxSplit gst;            // CGST and SGST equal halves, or IGST
    double tax = 0;          // gst.sum()
    double cess = 0;
    double total = 0;
};

// Money, tax and formatting arithmetic: pure functions, no state, no storage; none fails on finite input.
namespace calc {

// Rounds half away from zero to `places` decimals, with a nudge of 1e-9 after scaling so that decimal
// halves stored slightly below the half in binary (1.005, 2.675) still round up in magnitude.
[[nodiscard]] double round2(double value, int places = 2);
// The signed amount that brings `amount` to whole rupees, rounded to paise.
[[nodiscard]] double roundOffAmount(double amount);
// The GST on `value` at `rate` percent. Within the state it is levied as two halves at half the rate
// each, every half rounded to paise on its own, so CGST always equals SGST (the e-invoice portal refuses
// an intra-state line whose halves differ) and the tax is their sum: 1.00 at 5 % is 0.03 + 0.03. Across
// states IGST = round2(rate x value / 100). Every tax a document charges, on a line or a charge, is this.
[[nodiscard]] TaxSplit gstOn(bool isIgst, double rate, double value);
// Splits a tax that is one fixed figure already (an expense's tax as the owner typed it) without changing
// it: CGST takes the odd paisa (0.05 gives 0.03 + 0.02), or IGST takes it all. A document's own tax is
// never split this way; it is levied in halves by gstOn.
[[nodiscard]] TaxSplit splitTax(bool isIgst, double tax);
// Spreads `amount` over the weights; the rounded parts add up to it, the residual going to the first
// largest weight. All zeros when the weights add up to 0 or the amount is 0.
[[nodiscard]] QList<double> distribute(const QList<double>& weights, double amount);
// Works one line out; every caller that shows, stores, prints or files a line's figures goes through it.
// A line's amount is quantity × rate less its discount. Before tax, its GST (gstOn) and cess are charged
// on that amount. A tax-inclusive amount is what the line comes to, to the paisa: its tax is worked from
// the amount (each half amount × half-rate ÷ (100 + rate + cess rate), or IGST at the whole rate, and the
// cess alike) and the taxable value takes what rounding leaves, so each tax stays within a paisa of its
// rate on the taxable value. A share of the bill discount comes off the taxable value that leaves, and
// the tax is then charged on what is left like on any line: such a line comes to less than its price.
[[nodiscard]] LineResult calcLine(const LineInput& in);
// "Rupees ... Only" in the Indian system (lakh, crore); a negative amount reads as its magnitude.
[[nodiscard]] QString amountInWords(double amount);
// English words for n (0 or more) in the Indian system.
[[nodiscard]] QString numberToWords(std::int64_t n);

// "₹12,34,567.50": rupee sign, Indian grouping, 2 decimals (none when decimals is false).
[[nodiscard]] QString inr(double amount, bool decimals = true);
// "12,34,567.50": Indian grouping, exactly 2 decimals, no symbol.
[[nodiscard]] QString num2(double value);
// A quantity without needless decimals, at most 3.
[[nodiscard]] QString qtyStr(double qty);
// "yyyy-MM-dd", the storage form of dates.
[[nodiscard]] QString ymd(const QDate& date);
// "dd MMM yyyy" with English month abbreviations, the display form.
[[nodiscard]] QString dateStr(const QDate& date);
// "dd/MM/yyyy".
[[nodiscard]] QString dateShort(const QDate& date);
// Reads an ISO-8601 date or date-time (a date alone means local midnight); anything unreadable,
// empty or absent gives the current local date and time. Never fails.
[[nodiscard]] QDateTime parseDate(const QString& text);
// Local midnight of a "yyyy-MM-dd" text, as Qt's ISO reader gives it, without the reader's cost (every
// stored date is in this form); an invalid QDateTime for any other text.
[[nodiscard]] QDateTime parseDay(QStringView text);
// Financial-year label of the date: "2024-25".
[[nodiscard]] QString finYear(const QDate& date);
// 1 April, 00:00 local time, of the financial year that contains the date.
[[nodiscard]] QDateTime fyStart(const QDate& date);
// The "upi://pay?" link: pa, pn, am (only when amount > 0), cu, tn (only when note is not empty).
[[nodiscard]] QString upiLink(const QString& payeeName, const QString& note, const QString& upiId, double amount);

} // namespace calc
