/*
 * Gathers everything an invoice layout prints for one document: the theme and paper choices, small
 * text, colour, date and money formatters, and the `Inv` state. The `Inv` constructor works out
 * the accent tints, logo and signature images, base font size, title, whether tax is shown
 * (`taxOn`) and the printed line figures (`pre`) once. Its const methods then answer each layout
 * question from those fields and the document: party and business blocks, detail pairs, which
 * columns appear, the totals rows, the tax summary table, and the bank and UPI payment parts.
 * `taxOn` must be set before `pre`, since the line figures use the effective rates that read it.
 */
#include "services/invoice_pdf/render_state.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/storedfigures.h"

#include <QFileInfo>
#include <QSet>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace invoice_pdf {

// Built once on first call and returned by reference, so callers may keep the reference and rely
// on the order shown.
const QList<Choice>& invoiceThemes()
{
    static const QList<Choice> themes{{QStringLiteral("modern"), QStringLiteral("Modern")},
                                      {QStringLiteral("classic"), QStringLiteral("Classic")},
                                      {QStringLiteral("minimal"), QStringLiteral("Minimal")},
                                      {QStringLiteral("gst"), QStringLiteral("GST Detailed")},
                                      {QStringLiteral("thermal"), QStringLiteral("Thermal receipt")}};
    return themes;
}

const QList<Choice>& paperSizes()
{
    static const QList<Choice> papers{{QStringLiteral("A4"), QStringLiteral("A4")},
                                      {QStringLiteral("A5"), QStringLiteral("A5")},
                                      {QStringLiteral("80mm"), QStringLiteral("Thermal 80 mm")},
                                      {QStringLiteral("58mm"), QStringLiteral("Thermal 58 mm")}};
    return papers;
}

// Copies the bold, colour, letter spacing, alignment and `whole` settings from `o` and always
// fixes line spacing at 1.
std::shared_ptr<pdf::Text> t(const QString& text, double size, const T& o)
{
    return pdf::text(text, {.size = size, .bold = o.bold, .color = o.color, .letterSpacing = o.letterSpacing,
                            .lineSpacing = 1, .align = o.align, .whole = o.whole});
}

// A value counts as present only when it exists and holds something other than whitespace, so
// nullopt and "   " are both treated as absent.
bool has(const std::optional<QString>& value) { return value && !value->trimmed().isEmpty(); }

// Moves each channel toward white by the fraction `t`: 0 keeps the colour and 1 gives white. For
// example, a channel of 0.2 at t = 0.91 becomes 0.2 + 0.8 × 0.91 = 0.928. Alpha is not carried
// over, so the result is opaque.
QColor tint(const QColor& color, double t)
{
    auto ch = [t](double c) { return c + (1 - c) * t; };
    return QColor::fromRgbF(float(ch(color.redF())), float(ch(color.greenF())), float(ch(color.blueF())));
}

namespace {

// An ISO date or date-time; invalid when the text is neither.
QDate isoDate(const QString& text)
{
    // A plain date is tried first; a date-time, with or without milliseconds, gives only its date
    // part.
    const QString s = text.trimmed();
    if (const QDate d = QDate::fromString(s, Qt::ISODate); d.isValid())
        return d;
    if (const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs); dt.isValid())
        return dt.date();
    return {};
}

bool blank(const std::optional<QString>& value) { return !has(value); }

QString trimmed(const std::optional<QString>& value) { return value ? value->trimmed() : QString(); }

} // namespace

// Text that is not an ISO date is printed exactly as stored rather than dropped.
QString dateText(const QString& text)
{
    const QDate d = isoDate(text);
    return d.isValid() ? calc::dateStr(d) : text;
}

// Gives a zero-padded two-digit month and the year modulo 100 as MM/YY. Text that does not parse
// is returned as typed, untrimmed.
QString expiry(const std::optional<QString>& text)
{
    if (blank(text))
        return {};
    const QDate d = isoDate(*text);
    if (!d.isValid())
        return *text;
    return QStringLiteral("%1/%2").arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.year() % 100, 2, 10, QLatin1Char('0'));
}

QString pct(double value) { return calc::qtyStr(value) + QLatin1Char('%'); }

// The sign is judged with a tolerance, so rounding noise such as -0.00005 prints with no minus.
// `neg` forces the "- " prefix on any non-zero amount, which is how discounts and deductions
// print: money(50, true) gives "- " followed by the formatted 50.
QString money(double amount, bool neg)
{
    const double m = std::abs(amount);
    const bool minus = amount < -0.0001 || (neg && m > 0.0001);
    return (minus ? QStringLiteral("- ") : QString()) + calc::inr(m);
}

// Returns a null image for a blank path, anything that is not a regular file, an empty file, a
// file of kMaxPictureBytes or more, or data that does not decode. Callers test for null rather
// than catching errors.
QImage fileImage(const std::optional<QString>& path)
{
    if (blank(path))
        return {};
    const QFileInfo info(*path);
    // isFile follows links and is false for folders, devices and pipes, which must never be opened.
    if (!info.isFile() || info.size() <= 0 || info.size() >= kMaxPictureBytes)
        return {};
    QImageReader reader(info.absoluteFilePath());
    // Caps the memory a decode may take, so a small file that expands to a huge bitmap fails to
    // read instead.
    reader.setAllocationLimit(64); // megabytes of decoded pixels
    // Applies the orientation stored in the image's metadata, so a rotated phone photo prints
    // upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A phone photo of a signature needs no more than this on a printed page.
    constexpr int kMaxSide = 1200;
    // Shrinks the image to fit inside 1200 × 1200 while keeping its proportions; for example, 4000
    // × 3000 becomes 1200 × 900. Smaller images are left as they are.
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Treats the stored colour as an ARGB integer and keeps only the RGB bytes. For example,
// 0xFF1E88E5 gives (30, 136, 229), with the alpha byte ignored.
QColor accentOf(const Business& business)
{
    const auto argb = quint32(business.accentColor());
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

// Returns at most two lines, the address and then phone and e-mail joined by a middle dot. Missing
// parts are left out, so the list may be empty.
QStringList bizLines(const Business& business)
{
    QStringList out;
    if (const QString a = business.fullAddress(); !a.isEmpty())
        out << a;
    QStringList contact;
    if (has(business.phone))
        contact << QStringLiteral("Ph: ") + *business.phone;
    if (has(business.email))
        contact << *business.email;
    if (!contact.isEmpty())
        out << contact.join(QStringLiteral("  \u00B7  "));
    return out;
}

// A custom title in `extra` is honoured only when it is a non-blank string, and it is upper-cased.
// Otherwise the title comes from the type. A sale is a tax invoice only for a GST business that is
// not under composition. A quotation whose prefix or number starts with "EST", in any case, is
// titled ESTIMATE.
QString docTitle(const Business& business, const Doc& doc)
{
    const QVariant custom = doc.extra.value(u"doc_title");
    if (custom.typeId() == QMetaType::QString && !custom.toString().trimmed().isEmpty())
        return custom.toString().trimmed().toUpper();
    switch (doc.type) {
    case DocType::sale:
        return business.isGst() && !business.isComposition() ? QStringLiteral("TAX INVOICE") : QStringLiteral("BILL OF SUPPLY");
    case DocType::saleReturn: return QStringLiteral("CREDIT NOTE");
    case DocType::quotation:
        return doc.prefix.toUpper().startsWith(u"EST") || doc.number.toUpper().startsWith(u"EST") ? QStringLiteral("ESTIMATE")
                                                                                                  : QStringLiteral("QUOTATION");
    case DocType::proforma: return QStringLiteral("PROFORMA INVOICE");
    case DocType::saleOrder: return QStringLiteral("SALES ORDER");
    case DocType::challan: return QStringLiteral("DELIVERY CHALLAN");
    case DocType::purchase: return QStringLiteral("PURCHASE BILL");
    case DocType::purchaseReturn: return QStringLiteral("DEBIT NOTE");
    case DocType::purchaseOrder: return QStringLiteral("PURCHASE ORDER");
    }
    return {};
}

// The body reads the moved-in members, not the parameters, which are empty after the moves.
Inv::Inv(Business business_, Doc doc_, std::optional<Party> party_, QString theme_, QString paper_,
         std::optional<QString> copyLabel_)
    : business(std::move(business_)), doc(std::move(doc_)), party(std::move(party_)), theme(std::move(theme_)),
      paper(std::move(paper_)), copyLabel(std::move(copyLabel_))
{
    accent = accentOf(business);
    // Two pale backgrounds derived from the accent, at 91% and 95.5% of the way to white.
    soft = tint(accent, 0.91);
    softer = tint(accent, 0.955);
    logo = fileImage(business.logoPath);
    // When signatures are off, `sign` stays default-constructed and no file is read.
    if (business.showSignature())
        sign = fileImage(business.signaturePath);
    // Roll paper uses 7 or 8. Otherwise the GST theme starts from 7.6 and the others from 8.6,
    // scaled by 0.86 on A5; for example, GST on A5 gives 7.6 × 0.86 ≈ 6.54.
    if (roll())
        fs = narrow() ? 7 : 8;
    else
        fs = (gst() ? 7.6 : 8.6) * (a5() ? 0.86 : 1.0);
    title = docTitle(business, doc);
    // Tax is shown for a regular GST business, and also for any document that stored a non-zero
    // tax total, so a saved taxed bill still prints its tax.
    taxOn = (business.isGst() && !business.isComposition()) || std::abs(doc.taxTotal) > 0.0001;
    // Must come after `taxOn`, because `printedLines` goes through `effRate`, which reads it.
    pre = printedLines();
}

QList<LineResult> Inv::printedLines() const
{
    // The line's own gross and discount are worked from what was typed; its tax is what the document
    // stored, which a return's part or a document saved by an earlier version may hold at a paisa from
    // the line worked again. The amount beside it is that tax on the value before the bill discount, so
    // that the column less the printed discount comes to the printed total.
    QList<LineResult> out;
    out.reserve(doc.lines.size());
    QList<double> weights;
    weights.reserve(doc.lines.size());
    // Each line is worked again only for its gross, discount and taxable weight. Taxable value,
    // tax and total are overwritten below from the stored figures.
    for (const DocLine& l : doc.lines) {
        out.append(calc::calcLine({.qty = l.qty, .rate = l.rate, .inclusive = l.priceInclTax, .discountPct = l.discountPct,
                                   .discountAmt = l.discountAmt, .taxRate = effRate(l), .cessRate = effCess(l),
                                   .isIgst = doc.isIgst}));
        weights << out.last().taxable;
    }
    // Below a paisa the bill discount counts as none. A zero for every line keeps `shares` aligned
    // with `out` by index.
    const QList<double> shares = doc.billDiscount > 0.009 ? calc::distribute(weights, doc.billDiscount)
                                                          : QList<double>(doc.lines.size(), 0.0);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const DocLine& l = doc.lines[i];
        LineResult& r = out[i];
        // Printed taxable = stored taxable + this line's share of the bill discount. For example,
        // stored 900 with a share of 100 prints 1000; with stored CGST 45 and SGST 45, the tax
        // prints 90 and the total 1090.
        r.taxable = calc::round2(l.taxable + shares[i]);
        r.gst = TaxSplit{.cgst = l.cgst, .sgst = l.sgst, .igst = l.igst};
        r.tax = calc::round2(l.cgst + l.sgst + l.igst);
        r.cess = l.cess;
        r.total = calc::round2(r.taxable + r.tax + r.cess);
    }
    return out;
}

// Reads a free-form field from `extra`. It returns nullopt for a missing, null, blank or literal
// "null" value. A double is formatted with up to 15 significant digits, so a number stored as
// 12345.0 prints as "12345" and a twelve-digit number keeps all its digits without an exponent.
std::optional<QString> Inv::x(const QString& key) const
{
    const QVariant v = doc.extra.value(key);
    if (!v.isValid() || models::isNull(v))
        return std::nullopt;
    QString s;
    if (v.typeId() == QMetaType::Double)
        s = QString::number(v.toDouble(), 'g', 15);
    else
        s = v.toString();
    s = s.trimmed();
    if (s.isEmpty() || s == u"null")
        return std::nullopt;
    return s;
}

QStringList Inv::bizLines() const { return invoice_pdf::bizLines(business); }

// GSTIN and PAN are upper-cased; the state is printed through its label, not the raw code.
QList<Pair> Inv::bizIds() const
{
    QList<Pair> out;
    if (has(business.gstin))
        out << Pair(QStringLiteral("GSTIN"), business.gstin->toUpper());
    if (has(business.pan))
        out << Pair(QStringLiteral("PAN"), business.pan->toUpper());
    if (has(business.stateCode))
        out << Pair(QStringLiteral("State"), constants::stateLabel(business.stateCode));
    return out;
}

// Each e-invoice pair appears only when its key holds a value; the acknowledgement date is
// reformatted when it is ISO.
QList<Pair> Inv::einvoice() const
{
    QList<Pair> out;
    if (const auto v = x(QStringLiteral("irn")))
        out << Pair(QStringLiteral("IRN"), *v);
    if (const auto v = x(QStringLiteral("ack_no")))
        out << Pair(QStringLiteral("Ack No."), *v);
    if (const auto v = x(QStringLiteral("ack_date")))
        out << Pair(QStringLiteral("Ack Date"), dateText(*v));
    return out;
}

// An explicit label always wins, and a blank one suppresses the business default altogether.
// Purchase bills get no default label.
std::optional<QString> Inv::shownCopyLabel() const
{
    if (copyLabel)
        return has(copyLabel) ? copyLabel : std::nullopt;
    if (doc.type == DocType::purchase)
        return std::nullopt;
    const QString label = business.billCopyLabel();
    return label.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(label);
}

// The name stored on the document wins; an absent or empty one prints as "Cash sale".
QString Inv::partyName() const
{
    return doc.partyName && !doc.partyName->isEmpty() ? *doc.partyName : QStringLiteral("Cash sale");
}

// The document's own billing address takes priority. Otherwise the party's billing address, city
// and pincode are trimmed and joined with ", ", skipping blanks.
QString Inv::billAddress() const
{
    if (has(doc.billingAddress))
        return doc.billingAddress->trimmed();
    if (!party)
        return {};
    QStringList parts;
    for (const auto* part : {&party->billingAddress, &party->city, &party->pincode})
        if (has(*part))
            parts << (*part)->trimmed();
    return parts.join(QStringLiteral(", "));
}

// Returns empty when the shipping address equals the billing address after trimming, so the same
// address is not printed twice.
QString Inv::shipAddress() const
{
    QString out;
    if (has(doc.shippingAddress))
        out = doc.shippingAddress->trimmed();
    else if (party && has(party->shippingAddress))
        out = party->shippingAddress->trimmed();
    return out == billAddress() ? QString() : out;
}

// A phone stored on the document takes precedence over the party's.
QString Inv::partyPhone() const
{
    if (doc.partyPhone)
        return *doc.partyPhone;
    return party && party->phone ? *party->phone : QString();
}

QString Inv::partyGstin() const
{
    if (has(doc.partyGstin))
        return *doc.partyGstin;
    if (party && has(party->gstin))
        return *party->gstin;
    return {};
}

// Falls back from the document, to the party, to the state that `constants::stateFromGstin` gives
// for the party's GSTIN.
QString Inv::partyStateCode() const
{
    if (has(doc.partyState))
        return *doc.partyState;
    if (party && has(party->stateCode))
        return *party->stateCode;
    return constants::stateFromGstin(QStringView(partyGstin())).value_or(QString());
}

// Tries the document's place of supply, then the party's state, then the business's own state.
// Text that `constants::stateName` recognises prints as its state label; anything else prints as
// stored.
QString Inv::posText() const
{
    QString text;
    if (has(doc.placeOfSupply))
        text = *doc.placeOfSupply;
    else if (const QString code = partyStateCode(); !code.trimmed().isEmpty())
        text = code;
    else if (has(business.stateCode))
        text = *business.stateCode;
    if (!constants::stateName(QStringView(text)).isEmpty())
        return constants::stateLabel(QStringView(text));
    return text;
}

// Mirrors `bizLines`: the address first, then phone and e-mail on one dotted line.
QStringList Inv::partyLines() const
{
    QStringList out;
    if (const QString a = billAddress(); !a.isEmpty())
        out << a;
    QStringList contact;
    if (const QString phone = partyPhone(); !phone.trimmed().isEmpty())
        contact << QStringLiteral("Ph: ") + phone;
    if (party && has(party->email))
        contact << *party->email;
    if (!contact.isEmpty())
        out << contact.join(QStringLiteral("  \u00B7  "));
    return out;
}

QList<Pair> Inv::partyIds() const
{
    QList<Pair> out;
    if (const QString g = partyGstin(); !g.trimmed().isEmpty())
        out << Pair(QStringLiteral("GSTIN"), g.toUpper());
    if (party && has(party->pan))
        out << Pair(QStringLiteral("PAN"), party->pan->toUpper());
    if (const QString s = partyStateCode(); !s.trimmed().isEmpty())
        out << Pair(QStringLiteral("State"), constants::stateLabel(QStringView(s)));
    return out;
}

QString Inv::partyLabel() const
{
    switch (doc.type) {
    case DocType::sale:
    case DocType::proforma:
    case DocType::saleOrder: return QStringLiteral("Bill To");
    case DocType::saleReturn: return QStringLiteral("Customer");
    case DocType::quotation: return QStringLiteral("Quotation For");
    case DocType::challan: return QStringLiteral("Consignee");
    case DocType::purchase: return QStringLiteral("Bill From");
    case DocType::purchaseReturn: return QStringLiteral("Supplier");
    case DocType::purchaseOrder: return QStringLiteral("Vendor");
    }
    return {};
}

QString Inv::numberLabel() const
{
    switch (doc.type) {
    case DocType::sale: return QStringLiteral("Invoice No.");
    case DocType::saleReturn: return QStringLiteral("Credit Note No.");
    // Depends on `title`, so a quotation titled ESTIMATE, whether by custom title or by prefix, is
    // numbered as an estimate.
    case DocType::quotation: return title == u"ESTIMATE" ? QStringLiteral("Estimate No.") : QStringLiteral("Quotation No.");
    case DocType::proforma: return QStringLiteral("Proforma No.");
    case DocType::saleOrder: return QStringLiteral("Order No.");
    case DocType::challan: return QStringLiteral("Challan No.");
    case DocType::purchase: return QStringLiteral("Bill No.");
    case DocType::purchaseReturn: return QStringLiteral("Debit Note No.");
    case DocType::purchaseOrder: return QStringLiteral("PO No.");
    }
    return {};
}

QString Inv::dueLabel() const
{
    switch (doc.type) {
    case DocType::quotation:
    case DocType::proforma: return QStringLiteral("Valid Till");
    case DocType::saleOrder:
    case DocType::purchaseOrder: return QStringLiteral("Delivery By");
    default: return QStringLiteral("Due Date");
    }
}

QString Inv::detailsCaption() const
{
    return doc.type.isSales() ? doc.type.shortLabel() + QStringLiteral(" Details") : QStringLiteral("Details");
}

// Pairs come in a fixed order: number, date and due date first, then optional references that
// appear only when their `extra` key holds a value. A missing number prints "-".
QList<Pair> Inv::details() const
{
    QList<Pair> out;
    out << Pair(numberLabel(), doc.number.isEmpty() ? QStringLiteral("-") : doc.number);
    out << Pair(QStringLiteral("Date"), calc::dateStr(doc.date.date()));
    if (doc.dueDate)
        out << Pair(dueLabel(), calc::dateStr(doc.dueDate->date()));
    if (const auto v = x(QStringLiteral("supplier_invoice_no")))
        out << Pair(QStringLiteral("Supplier Inv. No."), *v);
    if (const auto v = x(QStringLiteral("supplier_invoice_date")))
        out << Pair(QStringLiteral("Supplier Inv. Date"), dateText(*v));
    if (const auto v = x(QStringLiteral("original_number"))) {
        QString value = *v;
        if (const auto d = x(QStringLiteral("original_date")))
            value += QStringLiteral(" dt. ") + dateText(*d);
        out << Pair(doc.type == DocType::purchaseReturn ? QStringLiteral("Against Bill") : QStringLiteral("Against Invoice"), value);
    }
    // "po_number" is preferred, and "po_no" is read only when it is absent.
    if (const auto v = x(QStringLiteral("po_number")) ? x(QStringLiteral("po_number")) : x(QStringLiteral("po_no")))
        out << Pair(QStringLiteral("PO No."), *v);
    // Place of supply is listed only when tax is shown or the business is GST-registered.
    if (const QString pos = posText(); (taxOn || business.isGst()) && !pos.isEmpty())
        out << Pair(QStringLiteral("Place of Supply"), pos);
    const QVariant rc = doc.extra.value(u"reverse_charge");
    // Reverse charge is recognised as a bool true, a number equal to 1, or the string "yes" or
    // "Yes"; any other value leaves the row out.
    const bool reverse = (rc.typeId() == QMetaType::Bool && rc.toBool())
        || (models::isNumber(rc) && rc.toDouble() == 1)
        || (rc.typeId() == QMetaType::QString && (rc.toString() == u"yes" || rc.toString() == u"Yes"));
    if (reverse)
        out << Pair(QStringLiteral("Reverse Charge"), QStringLiteral("Yes"));
    if (const auto v = x(QStringLiteral("eway_bill_no")))
        out << Pair(QStringLiteral("E-Way Bill No."), *v);
    if (const auto v = x(QStringLiteral("vehicle_no")))
        out << Pair(QStringLiteral("Vehicle No."), v->toUpper());
    // The editor stores the name as "transporter"; documents written under the longer key still show.
    if (const auto v = x(QStringLiteral("transporter")) ? x(QStringLiteral("transporter")) : x(QStringLiteral("transporter_name")))
        out << Pair(QStringLiteral("Transporter"), *v);
    if (const auto v = x(QStringLiteral("transport_mode")))
        out << Pair(QStringLiteral("Transport Mode"), *v);
    if (const auto v = x(QStringLiteral("distance_km")))
        out << Pair(QStringLiteral("Distance"), *v + QStringLiteral(" km"));
    return out;
}

namespace {

// The rate a line is printed and summed at: a line saved with a taxable value but no tax (while the
// business charged none) counts at 0, whatever rate its item carries. A line whose tax at its rate comes
// to a paisa or less a head (a unit of a few paise given back, its rounding carried by the other parts)
// was charged at its rate all the same. `due` is the largest head the rate comes to on the taxable value.
double effective(bool taxOn, double taxable, double tax, double rate, double due)
{
    // Example: with tax shown, a taxable value of 100 at 18% with no tax stored has a due head of
    // 9, above a paisa, so it counts at 0. A negative or zero rate is returned unchanged.
    if (!taxOn)
        return 0;
    if (std::abs(taxable) <= 0.009 || std::abs(tax) >= 0.0001 || std::abs(due) <= 0.01 + 1e-9)
        return rate;
    return rate > 0 ? 0 : rate;
}

} // namespace

// The due head is the larger of CGST and IGST, so one test serves both intra-state and inter-state
// documents.
double Inv::effRate(const DocLine& l) const
{
    const TaxSplit due = calc::gstOn(doc.isIgst, l.taxRate, l.taxable);
    return effective(taxOn, l.taxable, l.cgst + l.sgst + l.igst, l.taxRate, std::max(std::abs(due.cgst), std::abs(due.igst)));
}

// The cess due is rounded to the paisa before `effective` compares it with a paisa.
double Inv::effCess(const DocLine& l) const
{
    return effective(taxOn, l.taxable, l.cess, l.cessRate, calc::round2(l.cessRate * l.taxable / 100));
}

double Inv::grossExTax(const DocLine& l) const
{
    return storedfigures::grossExTax(l, effRate(l), effCess(l), doc.isIgst);
}

// A tax-exclusive price is already the rate. With zero quantity the inclusive price is divided by
// the combined rate instead: 118 at 18% with no cess gives 100.
double Inv::unitRateEx(const DocLine& l) const
{
    if (!l.priceInclTax)
        return l.rate;
    // The tax taken out of the price as the line takes it out, so that the quantity times this rate is
    // the value the line's discounts come off, to the paisa.
    if (std::abs(l.qty) > 1e-9)
        return grossExTax(l) / l.qty;
    return l.rate / (1 + (effRate(l) + effCess(l)) / 100);
}

// The printed discount is the value before discounts less the stored taxable value, never below 0.
// For example, 2 × 50 exclusive with a taxable value of 90 gives 10.
double Inv::gstDisc(const DocLine& l) const
{
    const double before = l.priceInclTax ? grossExTax(l) : calc::round2(l.qty * l.rate);
    const double d = calc::round2(before - l.taxable);
    return d > 0 ? d : 0;
}

bool Inv::anyHsn() const
{
    return std::any_of(doc.lines.cbegin(), doc.lines.cend(), [](const DocLine& l) { return has(l.hsn); });
}

bool Inv::showHsnCol() const { return gst() || (business.showHsn() && anyHsn()); }

bool Inv::anyBatch() const
{
    return std::any_of(doc.lines.cbegin(), doc.lines.cend(), [](const DocLine& l) { return has(l.batchNo) || has(l.expiry); });
}

// The separate batch column is left out on A5 and in the GST theme; `batchInline` then carries the
// same data inside the item cell instead.
bool Inv::batchCol() const { return business.showBatch() && anyBatch() && !a5() && !gst(); }

bool Inv::batchInline() const { return business.showBatch() && anyBatch() && !batchCol(); }

bool Inv::showMrpCol() const
{
    return business.showMrp() && !(gst() && a5())
        && std::any_of(doc.lines.cbegin(), doc.lines.cend(), [](const DocLine& l) { return l.mrp > 0; });
}

bool Inv::showDiscCol() const
{
    return business.showDiscountCol()
        && std::any_of(doc.lines.cbegin(), doc.lines.cend(), [](const DocLine& l) { return l.discountAmt > 0 || l.discountPct > 0; });
}

bool Inv::anyCess() const { return std::abs(doc.cess) > 0.0001; }

// Units are compared case-insensitively, and a missing unit counts as its own empty unit, so "Pcs"
// and "PCS" match but "Pcs" and no unit do not.
bool Inv::sameUnit() const
{
    QSet<QString> units;
    for (const DocLine& l : doc.lines)
        units.insert(l.unit.value_or(QString()).toUpper());
    return units.size() == 1;
}

// Returns blank for an empty document or mixed units, where a single quantity sum would mean
// nothing.
QString Inv::qtyTotal() const
{
    if (doc.lines.isEmpty() || !sameUnit())
        return {};
    double sum = 0;
    for (const DocLine& l : doc.lines)
        sum += l.qty;
    return calc::qtyStr(sum);
}

// Collects the distinct effective rates of lines that bear tax, then, when tax is shown, the rates
// of taxed charges, in first-seen order. Rates are compared as exact doubles.
QList<double> Inv::taxRates() const
{
    QList<double> out;
    auto add = [&out](double r) {
        if (!out.contains(r))
            out << r;
    };
    for (const DocLine& l : doc.lines)
        if (std::abs(l.cgst + l.sgst + l.igst) > 0.0001)
            add(effRate(l));
    if (taxOn)
        for (const Charge& c : doc.charges)
            if (c.taxRate > 0)
                add(c.taxRate);
    return out;
}

// With tax shown the rows run taxable value, tax heads and cess; without it they run sub-total and
// discounts. Charges, loyalty points, round-off, the total and, for paid ledger documents, the
// paid and balance rows follow in both cases.
QList<TotalsRow> Inv::totals() const
{
    const Doc& d = doc;
    QList<TotalsRow> out;
    auto discountRow = [&] {
        if (d.billDiscount > 0.009)
            out << TotalsRow{d.billDiscountPct > 0 ? QStringLiteral("Discount (") + pct(d.billDiscountPct) + QLatin1Char(')')
                                                   : QStringLiteral("Discount"),
                             money(d.billDiscount, true)};
    };
    if (taxOn) {
        if (gst()) {
            out << TotalsRow{QStringLiteral("Taxable Amount"), money(d.taxable)};
        } else if (d.billDiscount > 0.009) {
            // Tax is charged after the bill discount: the figure before it is the sub-total.
            out << TotalsRow{QStringLiteral("Sub Total"), money(calc::round2(d.taxable + d.billDiscount))};
            discountRow();
            out << TotalsRow{QStringLiteral("Taxable Amount"), money(d.taxable)};
        } else {
            out << TotalsRow{QStringLiteral("Taxable Amount"), money(d.taxable)};
        }
        const QList<double> rates = taxRates();
        // Tax heads carry a rate only when exactly one rate occurs. CGST and SGST each show half
        // of it, so 18 prints "CGST @9%" and "SGST @9%".
        const std::optional<double> r = rates.size() == 1 ? std::optional<double>(rates.first()) : std::nullopt;
        if (d.isIgst) {
            if (std::abs(d.igst) > 0.0001)
                out << TotalsRow{r ? QStringLiteral("IGST @") + pct(*r) : QStringLiteral("IGST"), money(d.igst)};
        } else {
            if (std::abs(d.cgst) > 0.0001)
                out << TotalsRow{r ? QStringLiteral("CGST @") + pct(*r / 2) : QStringLiteral("CGST"), money(d.cgst)};
            if (std::abs(d.sgst) > 0.0001)
                out << TotalsRow{r ? QStringLiteral("SGST @") + pct(*r / 2) : QStringLiteral("SGST"), money(d.sgst)};
        }
        if (std::abs(d.cess) > 0.0001)
            out << TotalsRow{QStringLiteral("Cess"), money(d.cess)};
    } else {
        out << TotalsRow{QStringLiteral("Sub Total"), money(d.subtotal)};
        if (d.itemDiscount > 0.009)
            out << TotalsRow{QStringLiteral("Item Discount"), money(d.itemDiscount, true)};
        discountRow();
    }
    for (const Charge& c : d.charges) {
        if (std::abs(c.amount) < 0.0001)
            continue;
        QString label = c.name;
        if (taxOn && c.taxRate > 0)
            label += QStringLiteral(" (+") + calc::qtyStr(c.taxRate) + QStringLiteral("% GST)");
        // A charge's sign is judged with the same tolerance as `money`, so a deduction prints with
        // "- ".
        out << TotalsRow{label, (c.amount < -0.0001 ? QStringLiteral("- ") : QString()) + calc::inr(std::abs(c.amount))};
    }
    if (d.loyaltyRedeemed > 0.009)
        out << TotalsRow{QStringLiteral("Loyalty Points Redeemed"), money(d.loyaltyRedeemed, true)};
    if (std::abs(d.roundOff) > 0.0001)
        out << TotalsRow{QStringLiteral("Round Off"), d.roundOff > 0 ? QStringLiteral("+ ") + calc::inr(d.roundOff)
                                                                     : QStringLiteral("- ") + calc::inr(std::abs(d.roundOff))};
    out << TotalsRow{QStringLiteral("Total"), calc::inr(d.total), 1};
    // Paid and balance rows appear only on ledger types that are not cancelled and have more than
    // a paisa paid. Returns say "Balance" rather than "Balance Due".
    if (d.type.isLedger() && !cancelled() && d.paid > 0.009) {
        const bool returns = d.type == DocType::saleReturn || d.type == DocType::purchaseReturn;
        const QString paidLabel = d.type == DocType::sale       ? QStringLiteral("Received")
                                  : d.type == DocType::purchase ? QStringLiteral("Paid")
                                                                : QStringLiteral("Settled");
        out << TotalsRow{paidLabel, money(d.paid)};
        out << TotalsRow{returns ? QStringLiteral("Balance") : QStringLiteral("Balance Due"), money(balance()), 2};
    }
    return out;
}

// Groups lines by HSN code, when `byHsn` is set, and by effective rate, keyed "code|rate". Rows
// keep their first-seen order and are then stably sorted by rate, so rows at the same rate stay in
// the order the document gives them.
QList<TaxRow> Inv::taxRows(bool byHsn) const
{
    QList<QString> order;
    QMap<QString, TaxRow> rows;
    auto rowFor = [&](const QString& key, const QString& hsn, double rate) -> TaxRow& {
        if (!rows.contains(key)) {
            order << key;
            rows.insert(key, TaxRow{.hsn = hsn, .rate = rate});
        }
        return rows[key];
    };
    auto num = [](double r) { return QString::number(r, 'g', 15); };
    for (const DocLine& l : doc.lines) {
        const double rate = taxOn ? effRate(l) : 0;
        const QString code = byHsn ? trimmed(l.hsn) : QString();
        TaxRow& row = rowFor(code + QLatin1Char('|') + num(rate), code, rate);
        row.taxable += l.taxable;
        row.cgst += l.cgst;
        row.sgst += l.sgst;
        row.igst += l.igst;
        row.cess += l.cess;
    }
    if (taxOn) {
        // A charge's tax as the document holds it, so that the table adds up to the printed totals.
        const QList<TaxSplit> chargeTaxes = storedfigures::chargeTaxes(doc);
        for (qsizetype i = 0; i < doc.charges.size(); ++i) {
            const Charge& c = doc.charges[i];
            if (!(c.taxRate > 0) || std::abs(c.amount) < 0.0001)
                continue;
            // In HSN mode a charge keeps a row of its own, its code (when given) beside its name.
            const QString code = c.hsn.trimmed();
            const QString label = code.isEmpty() ? c.name : c.name + QStringLiteral(" (") + code + QLatin1Char(')');
            const QString key = byHsn ? QString(QStringLiteral("chg|") + label + QLatin1Char('|') + num(c.taxRate))
                                      : QString(QLatin1Char('|') + num(c.taxRate));
            TaxRow& row = rowFor(key, byHsn ? label : QString(), c.taxRate);
            const TaxSplit& tax = chargeTaxes[i];
            row.taxable += c.amount;
            row.cgst += tax.cgst;
            row.sgst += tax.sgst;
            row.igst += tax.igst;
        }
    }
    QList<TaxRow> out;
    out.reserve(order.size());
    for (const QString& key : order)
        out << rows.value(key);
    std::stable_sort(out.begin(), out.end(), [](const TaxRow& a, const TaxRow& b) { return a.rate < b.rate; });
    return out;
}

// Bank details are offered only on sale, quotation, proforma and sales order documents, and only
// when an account number is set.
bool Inv::showBank() const
{
    const DocType type = doc.type;
    return business.showBankDetails() && has(business.bankAccount)
        && (type == DocType::sale || type == DocType::quotation || type == DocType::proforma || type == DocType::saleOrder);
}

QList<Pair> Inv::bankRows() const
{
    QList<Pair> out;
    // With no account holder given, the business name stands in.
    out << Pair(QStringLiteral("Name"), has(business.accountHolder) ? *business.accountHolder : business.name);
    if (has(business.bankName))
        out << Pair(QStringLiteral("Bank"), *business.bankName);
    out << Pair(QStringLiteral("A/c No."), business.bankAccount.value_or(QString()));
    if (has(business.bankIfsc))
        out << Pair(QStringLiteral("IFSC"), business.bankIfsc->toUpper());
    if (has(business.bankBranch))
        out << Pair(QStringLiteral("Branch"), *business.bankBranch);
    if (has(business.upiId))
        out << Pair(QStringLiteral("UPI"), *business.upiId);
    return out;
}

// A sale asks for its outstanding balance, and a proforma or sales order for its total rounded to
// the paisa. Other types, cancelled documents, and amounts of a paisa or less get no QR.
std::optional<double> Inv::qrAmount() const
{
    // The sample business's UPI id belongs to nobody: a customer must never be asked to pay it.
    if (business.get(QStringLiteral("is_demo"), false))
        return std::nullopt;
    if (!business.showUpiQr() || !has(business.upiId) || cancelled())
        return std::nullopt;
    switch (doc.type) {
    case DocType::sale: {
        const double due = balance();
        return due > 0.009 ? std::optional<double>(due) : std::nullopt;
    }
    case DocType::proforma:
    case DocType::saleOrder:
        return doc.total > 0.009 ? std::optional<double>(calc::round2(doc.total)) : std::nullopt;
    default:
        return std::nullopt;
    }
}

QString Inv::upiLink(double amount) const
{
    return calc::upiLink(business.name, doc.type.shortLabel() + QLatin1Char(' ') + doc.number, business.upiId.value_or(QString()).trimmed(),
                         amount);
}

// Terms stored on the document win, even when blank. Purchase-side documents and sale returns
// print none by default.
QString Inv::termsText() const
{
    if (doc.terms)
        return doc.terms->trimmed();
    switch (doc.type) {
    case DocType::purchase:
    case DocType::purchaseReturn:
    case DocType::purchaseOrder:
    case DocType::saleReturn: return {};
    default: return business.terms().trimmed();
    }
}

// Challans are excluded even though they count as sales documents.
bool Inv::compositionNote() const
{
    return business.isComposition() && doc.type.isSales() && doc.type != DocType::challan;
}

} // namespace invoice_pdf
