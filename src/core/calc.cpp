#include "core/calc.h"

#include "core/daytext.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace calc {

namespace {

// Halves a hair below .5 in binary (1.005 is stored as 1.00499999...) must still round up in magnitude;
// the nudge is added after scaling, so it is in units of the last kept decimal.
constexpr double roundNudge = 1e-9;

constexpr std::array<const char*, 20> unitWords = {
    "",      "One",    "Two",      "Three",    "Four",    "Five",    "Six",
    "Seven", "Eight",  "Nine",     "Ten",      "Eleven",  "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen",
};
constexpr std::array<const char*, 10> tensWords = {
    "", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety",
};

// Words for 0 to 99; 0 gives the empty text.
QString two(int n)
{
    if (n < 20)
        return QLatin1String(unitWords[n]);
    QString words = QLatin1String(tensWords[n / 10]);
    if (n % 10 != 0)
        words += QLatin1Char(' ') + QLatin1String(unitWords[n % 10]);
    return words;
}

// Words for 0 to 999; 0 gives the empty text.
QString three(int n)
{
    QStringList parts;
    if (n >= 100)
        parts << QLatin1String(unitWords[n / 100]) + QLatin1String(" Hundred");
    if (n % 100 != 0)
        parts << two(n % 100);
    return parts.join(QLatin1Char(' '));
}

// Appends the lakh, thousand and units words of n (0 to 99,99,999) to parts.
void appendBelowCrore(QStringList& parts, int n)
{
    const int lakh = n / 100000;
    const int thousand = n % 100000 / 1000;
    const int rest = n % 1000;
    if (lakh > 0)
        parts << two(lakh) + QLatin1String(" Lakh");
    if (thousand > 0)
        parts << two(thousand) + QLatin1String(" Thousand");
    if (rest > 0)
        parts << three(rest);
}

constexpr std::int64_t crore = 10000000;

// Words for a whole, non-negative real that may exceed the 64-bit range.
QString wholeToWords(double whole)
{
    // 2^63 as a real; everything below it converts to int64 exactly (it is already whole).
    constexpr double int64Limit = 9223372036854775808.0;
    if (whole < int64Limit)
        return numberToWords(static_cast<std::int64_t>(whole));
    QStringList parts;
    parts << wholeToWords(std::floor(whole / static_cast<double>(crore))) + QLatin1String(" Crore");
    appendBelowCrore(parts, static_cast<int>(std::fmod(whole, static_cast<double>(crore))));
    return parts.join(QLatin1Char(' '));
}

// Inserts Indian group separators into a run of integer digits: the last three digits form one
// group and the digits before them groups of two (12,34,567).
QString groupIndian(QStringView digits)
{
    const qsizetype n = digits.size();
    if (n <= 3)
        return digits.toString();
    QString out;
    out.reserve(n + n / 2);
    const qsizetype head = n - 3;
    for (qsizetype i = 0; i < head; ++i) {
        if (i > 0 && (head - i) % 2 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    out += QLatin1Char(',');
    out += digits.mid(head);
    return out;
}

// The value rounded half away from zero to `decimals` places, written with Indian grouping; the
// minus sign (when the rounded value is below zero) is returned separately so the caller can put a
// currency sign between it and the digits.
struct GroupedNumber {
    bool negative = false;
    QString digits;
};

GroupedNumber groupedFixed(double value, int decimals)
{
    const double rounded = round2(value, decimals);
    // round2 never gives -0, so a negative amount that rounds to zero loses its sign here.
    GroupedNumber out;
    out.negative = rounded < 0;
    const QString plain = QString::number(std::fabs(rounded), 'f', decimals);
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    if (point < 0) {
        out.digits = groupIndian(plain);
    } else {
        out.digits = groupIndian(QStringView(plain).left(point));
        out.digits += QStringView(plain).mid(point);
    }
    return out;
}

QString pad(int n, int width)
{
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

constexpr std::array<const char*, 12> monthAbbrev = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};

// The year in which the financial year (1 April to 31 March) containing the date begins.
int fyStartYear(const QDate& date)
{
    return date.month() >= 4 ? date.year() : date.year() - 1;
}

// Percent-encodes text as a URI component: UTF-8 bytes, everything except A-Z a-z 0-9 - _ . ! ~ * ' ( )
// written as %XX with upper-case hex digits.
QString encodeComponent(const QString& text)
{
    // toPercentEncoding keeps A-Z a-z 0-9 - . _ ~ by itself; the rest of the set is listed here.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

} // namespace

double round2(double value, int places)
{
    // Every caller passes 0 to 4 places; those scales are exact and skip the cost of pow.
    static constexpr std::array<double, 5> scales = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    const double f = places >= 0 && places < static_cast<int>(scales.size()) ? scales[places]
                                                                              : std::pow(10.0, places);
    const double t = value * f;
    // Beyond about 1e306 scaling overflows; such a value has no fraction left to round anyway.
    if (!std::isfinite(t))
        return value;
    const double r = t >= 0 ? std::round(t + roundNudge) : -std::round(-t + roundNudge);
    // Keep -0 out of results: it would print as "-0" wherever the value is written out.
    if (r == 0)
        return 0.0;
    return r / f;
}

double roundOffAmount(double amount)
{
    return round2(std::round(amount) - amount);
}

TaxSplit gstOn(bool isIgst, double rate, double value)
{
    TaxSplit split;
    if (isIgst) {
        split.igst = round2(rate * value / 100);
    } else {
        // Multiplied before dividing, like every other tax, so that 42.75 at 5 % halves to 1.07 + 1.07.
        split.cgst = round2(rate * value / 200);
        split.sgst = split.cgst;
    }
    return split;
}

TaxSplit splitTax(bool isIgst, double tax)
{
    TaxSplit split;
    if (isIgst) {
        split.igst = round2(tax);
    } else {
        split.cgst = round2(tax / 2);
        split.sgst = round2(tax - split.cgst);
    }
    return split;
}

QList<double> distribute(const QList<double>& weights, double amount)
{
    double sum = 0;
    for (double w : weights)
        sum += w;
    QList<double> parts(weights.size(), 0.0);
    if (sum == 0 || amount == 0)
        return parts;

    double given = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        parts[i] = round2(weights[i] * amount / sum);
        given += parts[i];
    }
    const double residual = round2(amount - given);
    if (residual == 0)
        return parts;

    qsizetype largest = 0;
    for (qsizetype i = 1; i < weights.size(); ++i) {
        if (weights[i] > weights[largest])
            largest = i;
    }
    parts[largest] = round2(parts[largest] + residual);
    return parts;
}

LineResult calcLine(const LineInput& in)
{
    LineResult out;
    out.gross = round2(in.qty * in.rate);
    const double requested = in.discountAmt > 0 ? in.discountAmt : in.discountPct * out.gross / 100;
    out.discount = round2(std::clamp(requested, 0.0, std::fabs(out.gross)));
    const double amount = round2(out.gross - out.discount);
    const double rates = 100 + in.taxRate + in.cessRate;
    if (in.inclusive && rates != 100 && rates != 0) {
        // The tax inside an amount, each head rounded on its own and multiplied before dividing; the
        // value before tax is what is left, so the heads and it add up to the amount exactly.
        const auto taxOf = [&](double value, double& cess) {
            TaxSplit split;
            if (in.isIgst) {
                split.igst = round2(value * in.taxRate / rates);
            } else {
                split.cgst = round2(value * (in.taxRate / 2) / rates);
                split.sgst = split.cgst;
            }
            cess = round2(value * in.cessRate / rates);
            return split;
        };
        double grossCess = 0;
        const TaxSplit grossSplit = taxOf(out.gross, grossCess);
        out.grossExTax = round2(out.gross - grossSplit.cgst - grossSplit.sgst - grossSplit.igst - grossCess);
        out.gst = taxOf(amount, out.cess);
        out.taxable = round2(amount - out.gst.cgst - out.gst.sgst - out.gst.igst - out.cess);
    } else {
        out.grossExTax = out.gross;
        out.taxable = amount;
        out.gst = gstOn(in.isIgst, in.taxRate, out.taxable);
        out.cess = round2(in.cessRate * out.taxable / 100);
    }
    if (in.billShare != 0) {
        out.taxable = round2(out.taxable - in.billShare);
        out.gst = gstOn(in.isIgst, in.taxRate, out.taxable);
        out.cess = round2(in.cessRate * out.taxable / 100);
    }
    out.tax = out.gst.sum();
    out.total = round2(out.taxable + out.gst.cgst + out.gst.sgst + out.gst.igst + out.cess);
    return out;
}

QString numberToWords(std::int64_t n)
{
    if (n == 0)
        return QStringLiteral("Zero");
    // Callers pass magnitudes; a negative n reads as its magnitude rather than producing garbage.
    const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    QStringList parts;
    const std::uint64_t crores = m / crore;
    if (crores > 0) {
        // crores <= 2^64 / 10^7, well inside int64.
        parts << numberToWords(static_cast<std::int64_t>(crores)) + QLatin1String(" Crore");
    }
    appendBelowCrore(parts, static_cast<int>(m % crore));
    return parts.join(QLatin1Char(' '));
}

QString amountInWords(double amount)
{
    // Not a number or infinite amounts cannot be read out; they read as zero.
    const double rounded = std::isfinite(amount) ? round2(std::fabs(amount)) : 0.0;
    const double rupees = std::floor(rounded);
    const int paise = static_cast<int>(std::round((rounded - rupees) * 100));
    QString text = QLatin1String("Rupees ") + wholeToWords(rupees);
    if (paise > 0)
        text += QLatin1String(" and ") + two(paise) + QLatin1String(" Paise");
    text += QLatin1String(" Only");
    return text;
}

QString inr(double amount, bool decimals)
{
    static const QString rupeeSign(QChar(0x20B9));
    const GroupedNumber g = groupedFixed(amount, decimals ? 2 : 0);
    if (g.negative)
        return QLatin1Char('-') + rupeeSign + g.digits;
    return rupeeSign + g.digits;
}

QString num2(double value)
{
    const GroupedNumber g = groupedFixed(value, 2);
    if (g.negative)
        return QLatin1Char('-') + g.digits;
    return g.digits;
}

QString qtyStr(double qty)
{
    if (qty == std::round(qty))
        return QString::number(qty == 0 ? 0.0 : qty, 'f', 0);
    QString text = QString::number(qty, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative quantity such as -0.0004 is zero at three decimals, not "-0".
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

QString ymd(const QDate& date)
{
    if (!date.isValid())
        return {};
    return pad(date.year(), 4) + QLatin1Char('-') + pad(date.month(), 2) + QLatin1Char('-') + pad(date.day(), 2);
}

QString dateStr(const QDate& date)
{
    if (!date.isValid())
        return {};
    return pad(date.day(), 2) + QLatin1Char(' ') + QLatin1String(monthAbbrev[date.month() - 1])
        + QLatin1Char(' ') + pad(date.year(), 4);
}

QString dateShort(const QDate& date)
{
    if (!date.isValid())
        return {};
    return pad(date.day(), 2) + QLatin1Char('/') + pad(date.month(), 2) + QLatin1Char('/') + pad(date.year(), 4);
}

QDateTime parseDay(QStringView text)
{
    const QDate date = daytext::parse(text);
    if (!date.isValid())
        return {};
    // Finding local midnight asks the system for the time zone every time, and a list reads the same
    // few days over and over: recent days are kept, as the day's start in the zone of the moment.
    struct Kept {
        qint64 day = std::numeric_limits<qint64>::min();
        QDateTime start;
    };
    thread_local std::array<Kept, 256> kept;
    const qint64 day = date.toJulianDay();
    Kept& k = kept[std::size_t(day) % kept.size()];
    if (k.day != day) {
        k.start = date.startOfDay();
        k.day = day;
    }
    return k.start;
}

QDateTime parseDate(const QString& text)
{
    if (const QDateTime day = parseDay(text); day.isValid())
        return day;
    // Qt's ISO reader takes a date alone (as local midnight), a date with hours and minutes, seconds,
    // fractions and a zone ("Z", "+05:30"), with "T" or a space between date and time.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    return parsed.isValid() ? parsed : QDateTime::currentDateTime();
}

QString finYear(const QDate& date)
{
    if (!date.isValid())
        return {};
    const int y = fyStartYear(date);
    return QString::number(y) + QLatin1Char('-') + pad(((y + 1) % 100 + 100) % 100, 2);
}

QDateTime fyStart(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QDateTime(QDate(fyStartYear(date), 4, 1), QTime(0, 0));
}

QString upiLink(const QString& payeeName, const QString& note, const QString& upiId, double amount)
{
    QStringList params;
    params << QLatin1String("pa=") + encodeComponent(upiId);
    params << QLatin1String("pn=") + encodeComponent(payeeName);
    // The amount is tested after rounding to paise: "am=0.00" would ask the payer for nothing.
    const double paise = round2(amount);
    if (paise > 0)
        params << QLatin1String("am=") + QString::number(paise, 'f', 2);
    params << QStringLiteral("cu=INR");
    if (!note.isEmpty())
        params << QLatin1String("tn=") + encodeComponent(note);
    return QLatin1String("upi://pay?") + params.join(QLatin1Char('&'));
}

} // namespace calc

double TaxSplit::sum() const
{
    return calc::round2(cgst + sgst + igst);
}
