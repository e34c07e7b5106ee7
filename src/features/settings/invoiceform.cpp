/*
 * Holds the invoice settings as plain values. InvoiceForm::read loads them from a Business,
 * falling back to defaults. The choose methods keep theme and paper paired while the screen edits
 * them, and patch turns the values back into the settings map that gets stored. The free functions
 * build document numbers from a prefix and check them against the e-invoice rule and its
 * 16-character limit. They also build the merged business copy and the sample sale that the
 * preview renders. Nothing here touches widgets or storage directly.
 */
#include "features/settings/invoiceform.h"

#include "core/calc.h"
#include "core/db.h"
#include "core/i18n.h"

namespace settings {
namespace {

// Fallback that read passes to get for the terms key.
const QString termsDefault = QStringLiteral("1. Goods once sold will not be taken back.\n2. Subject to local jurisdiction.");

// Linear search of a choice list by key. read uses it to reject a stored theme or paper key that
// the lists do not offer.
bool hasKey(const QList<InvoiceForm::Choice>& choices, const QString& key)
{
    for (const InvoiceForm::Choice& c : choices) {
        if (c.key == key)
            return true;
    }
    return false;
}

} // namespace

// Function-local statics: each list is built once on first call and the same reference is returned
// after that. The screen relies on this to index a list in step with its chips.
const QList<InvoiceForm::Choice>& InvoiceForm::themes()
{
    static const QList<Choice> list = {{QStringLiteral("modern"), QStringLiteral("Modern")},
                                       {QStringLiteral("classic"), QStringLiteral("Classic")},
                                       {QStringLiteral("minimal"), QStringLiteral("Minimal")},
                                       {QStringLiteral("gst"), QStringLiteral("GST Detailed")},
                                       {QStringLiteral("thermal"), QStringLiteral("Thermal receipt")}};
    return list;
}

const QList<InvoiceForm::Choice>& InvoiceForm::papers()
{
    static const QList<Choice> list = {{QStringLiteral("A4"), QStringLiteral("A4")},
                                       {QStringLiteral("A5"), QStringLiteral("A5")},
                                       {QStringLiteral("80mm"), QStringLiteral("Thermal 80 mm")},
                                       {QStringLiteral("58mm"), QStringLiteral("Thermal 58 mm")}};
    return list;
}

// Nine ARGB values in the order the swatches are laid out. The first one equals the fallback that
// read and the member default use.
const std::array<qint64, 9>& InvoiceForm::accents()
{
    static const std::array<qint64, 9> list = {0xFF3D3BF3, 0xFF1F2937, 0xFF0E7490, 0xFF12A150, 0xFFB45309,
                                               0xFFDC2626, 0xFFBE185D, 0xFF7C3AED, 0xFF0369A1};
    return list;
}

// The first label is the fallback read uses for copy_label. The screen's chips show only the first
// word of each label.
const QStringList& InvoiceForm::copyLabels()
{
    static const QStringList list = {QStringLiteral("ORIGINAL FOR RECIPIENT"), QStringLiteral("DUPLICATE FOR TRANSPORTER"),
                                     QStringLiteral("TRIPLICATE FOR SUPPLIER")};
    return list;
}

// Only the two roll sizes count as thermal. A4, A5 and any unknown key do not.
bool InvoiceForm::isThermalPaper(const QString& paper)
{
    return paper == u"80mm" || paper == u"58mm";
}

// Every field starts from its stored setting, or the default given to get when there is none.
// Theme and paper are then checked against their lists: a stored theme of "fancy" is not in
// themes(), so it reads as "modern".
InvoiceForm InvoiceForm::read(const Business& b)
{
    InvoiceForm f;
    for (DocType t : DocType::values())
        f.prefixes[t.index()] = b.get(QStringLiteral("prefix_") + t.code(), t.prefix());
    f.copyLabel = b.get(QStringLiteral("copy_label"), copyLabels().first());
    f.terms = b.get(QStringLiteral("terms"), termsDefault);
    f.footerNote = b.get(QStringLiteral("footer_note"), QStringLiteral("Thank you for your business!"));
    const QString theme = b.get(QStringLiteral("invoice_theme"), QStringLiteral("modern"));
    f.theme = hasKey(themes(), theme) ? theme : themes().first().key;
    const QString paper = b.get(QStringLiteral("paper_size"), QStringLiteral("A4"));
    f.paper = hasKey(papers(), paper) ? paper : papers().first().key;
    // The accent is not checked against accents(). A stored colour outside the swatches is kept,
    // and no swatch then shows as chosen.
    f.accent = b.get(QStringLiteral("accent_color"), qint64(0xFF3D3BF3));
    f.showHsn = b.get(QStringLiteral("show_hsn"), true);
    f.showMrp = b.get(QStringLiteral("show_mrp"), false);
    f.showDiscount = b.get(QStringLiteral("show_discount_col"), true);
    f.showBatch = b.get(QStringLiteral("show_batch"), false);
    f.showUpiQr = b.get(QStringLiteral("show_upi_qr"), true);
    f.showBank = b.get(QStringLiteral("show_bank"), true);
    f.showSignature = b.get(QStringLiteral("show_signature"), true);
    f.roundOff = b.get(QStringLiteral("round_off"), true);
    f.inclTax = b.get(QStringLiteral("default_incl_tax"), true);
    return f;
}

// Writes every field whether or not it changed, so a save overwrites each key the form owns.
// Prefixes and texts are trimmed here, while the form itself keeps the untrimmed field text. Theme
// and paper are written as they stand.
JsonMap InvoiceForm::patch() const
{
    JsonMap m;
    for (DocType t : DocType::values())
        m.insert(QStringLiteral("prefix_") + t.code(), prefixes[t.index()].trimmed());
    m.insert(QStringLiteral("invoice_theme"), theme);
    m.insert(QStringLiteral("paper_size"), paper);
    m.insert(QStringLiteral("accent_color"), accent);
    m.insert(QStringLiteral("show_hsn"), showHsn);
    m.insert(QStringLiteral("show_mrp"), showMrp);
    m.insert(QStringLiteral("show_discount_col"), showDiscount);
    m.insert(QStringLiteral("show_batch"), showBatch);
    m.insert(QStringLiteral("show_upi_qr"), showUpiQr);
    m.insert(QStringLiteral("show_bank"), showBank);
    m.insert(QStringLiteral("show_signature"), showSignature);
    m.insert(QStringLiteral("copy_label"), copyLabel.trimmed());
    m.insert(QStringLiteral("terms"), terms.trimmed());
    m.insert(QStringLiteral("footer_note"), footerNote.trimmed());
    m.insert(QStringLiteral("round_off"), roundOff);
    m.insert(QStringLiteral("default_incl_tax"), inclTax);
    return m;
}

// Examples: from modern on 58mm, choosing thermal keeps 58mm. Choosing thermal on A5 moves the
// paper to 80mm. From thermal on 58mm, choosing classic moves the paper to A4.
void InvoiceForm::chooseTheme(const QString& key)
{
    theme = key;
    if (key == u"thermal" && !isThermalPaper(paper))
        paper = QStringLiteral("80mm");
    else if (key != u"thermal" && isThermalPaper(paper))
        paper = QStringLiteral("A4");
}

// The mirror of chooseTheme: a roll forces the thermal theme. Leaving a roll for A4 or A5 turns a
// thermal theme back to modern, and any other theme stays as it is.
void InvoiceForm::choosePaper(const QString& key)
{
    paper = key;
    if (isThermalPaper(key))
        theme = QStringLiteral("thermal");
    else if (theme == u"thermal")
        theme = QStringLiteral("modern");
}

// The prefix is trimmed so spaces typed around it never reach the number: " INV " with 12 gives
// "INV-12", and a blank prefix with 12 gives "12".
QString numberWith(const QString& prefix, int seq)
{
    const QString p = prefix.trimmed();
    return p.isEmpty() ? QString::number(seq) : p + u'-' + QString::number(seq);
}

// Checks the length first, then the first character, then every character against ASCII letters,
// digits, "/" and "-". "INV/12" passes; "0INV", "INV 12" and an empty number fail.
bool fitsEinvoiceNumber(const QString& number)
{
    if (number.isEmpty() || number.size() > 16)
        return false;
    const QChar first = number.front();
    if (first == u'0' || first == u'/' || first == u'-')
        return false;
    for (QChar c : number) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                        c == u'/' || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

// Gives one of two notes. The first is for when the next number already passes 16 characters. The
// second names the first sequence number that will. Example: prefix "INVOICE-2024" with 1 gives
// "INVOICE-2024-1", 14 characters, so the part before the digits is 13 long and digits = 17 − 13 =
// 4. The note then names "INVOICE-2024-1000", the first number with 17 characters.
QString numberLengthNote(const QString& prefix, int nextSeq)
{
    constexpr int limit = 16;
    const QString next = numberWith(prefix, nextSeq);
    if (next.size() > limit)
        return i18n::tr(QStringLiteral("Numbers like %1 are longer than 16 characters, the GST limit for an invoice number: "
                                       "the GST files keep only the first 16."))
            .arg(next);
    // The first sequence number with one digit more than fits.
    const qsizetype digits = limit + 1 - (numberWith(prefix, 1).size() - 1);
    // Needing more than five digits means every number up to 99,999 stays within 16 characters, so
    // there is nothing to say.
    if (digits > 5)
        return {};
    // 10 raised to digits − 1, the smallest sequence number with that many digits: 4 digits gives
    // 1000.
    qint64 first = 1;
    for (qsizetype i = 1; i < digits; ++i)
        first *= 10;
    return i18n::tr(QStringLiteral("From %1 on, numbers from this prefix are longer than 16 characters, the GST limit for "
                                   "an invoice number."))
        .arg(numberWith(prefix, int(first)));
}

Business previewBusiness(const Business& stored, const InvoiceForm& form)
{
    // The copy is rebuilt from the stored row map, so inserting the form's keys changes only the
    // copy. Settings the form does not own keep their stored values.
    Business copy = Business::fromRow(stored.toMap());
    const JsonMap patch = form.patch();
    for (const auto& [key, value] : patch.entries())
        copy.settings.insert(key, value);
    return copy;
}

// The fixed party and three lines give every column switch something to show: HSN codes, MRP, a
// discount, batch and expiry, and two tax rates.
Doc sampleInvoice(const Business& business, const InvoiceForm& form, int seq, const QDateTime& now)
{
    Doc doc(business.id, DocType::sale);
    doc.date = now;
    doc.dueDate = now.addDays(15);
    doc.prefix = business.prefixFor(DocType::sale).trimmed();
    doc.seq = seq;
    doc.number = numberWith(doc.prefix, seq);
    doc.fy = calc::finYear(now.date());
    doc.partyName = QStringLiteral("Tamvel Traders");
    doc.partyPhone = QStringLiteral("9876543210");
    const QString state = business.stateCode.value_or(QString());
    // The sample party's GSTIN starts with the business's state code, or "09" when none is set. A
    // business outside GST gets no party GSTIN.
    if (business.isGst())
        doc.partyGstin = (state.isEmpty() ? QStringLiteral("09") : state) + QStringLiteral("AAPFT1234C1Z5");
    doc.partyState = business.stateCode;
    doc.placeOfSupply = business.stateCode;
    doc.billingAddress = QStringLiteral("45, Station Road, ") +
                         (business.city && !business.city->trimmed().isEmpty() ? *business.city : QStringLiteral("Kanpur"));
    // Terms come from the business passed in; with the copy from previewBusiness, these are the
    // form's trimmed terms.
    doc.terms = business.get(QStringLiteral("terms"), QString());
    const auto line = [&form](const char* name, const char* hsn, double qty, const char* unit, double rate, double mrp,
                              double disc, double gst, std::optional<QString> batch, std::optional<QString> expiry) {
        // Each line takes priceInclTax from the form, so the prices-include-GST switch changes the
        // preview's totals.
        return DocLine{.name = QString::fromUtf8(name),
                       .hsn = QString::fromUtf8(hsn),
                       .qty = qty,
                       .unit = QString::fromUtf8(unit),
                       .rate = rate,
                       .mrp = mrp,
                       .priceInclTax = form.inclTax,
                       .discountPct = disc,
                       .taxRate = gst,
                       .batchNo = std::move(batch),
                       .expiry = std::move(expiry)};
    };
    doc.lines = {line("Basmati Rice 5 kg", "1006", 2, "BAG", 450, 520, 5, 5, QStringLiteral("B-2611"),
                      QStringLiteral("2027-06-30")),
                 line("Sunflower Oil 1 L", "1512", 6, "BTL", 145, 165, 0, 5, QStringLiteral("SO-114"),
                      QStringLiteral("2027-02-28")),
                 line("Steel Water Bottle", "7323", 1, "PCS", 299, 349, 0, 18, std::nullopt, std::nullopt)};
    // Totals are worked out before paid is set. Tax is applied only for a GST business that is not
    // a composition dealer, and round-off follows the form.
    doc.recalc(form.roundOff, business.isGst() && !business.isComposition());
    doc.paid = 500;
    return doc;
}

} // namespace settings
