#pragma once

#include "core/business.h"
#include "core/calc.h"
#include "core/doc.h"
#include "core/party.h"
#include "services/pdf/pdflayout.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

// What every layout of a document (A4/A5 pages, roll receipt) and the payment receipt share: the
// render state built from the records alone (no database access, so a render may run off the UI
// thread), the texts and figures it derives, and the small text and colour helpers.
namespace invoice_pdf {

// Keys and labels of the page themes and papers a business may choose, in order.
struct Choice {
    QString key;
    QString label;
};
[[nodiscard]] const QList<Choice>& invoiceThemes();
[[nodiscard]] const QList<Choice>& paperSizes();

namespace colors {
inline const QColor ink{0x1F, 0x24, 0x30};
inline const QColor muted{0x5F, 0x66, 0x75};
inline const QColor rule{0x55, 0x5B, 0x66};
inline const QColor lightRule{0xE7, 0xE9, 0xEE};
inline const QColor hairline{0xD5, 0xD9, 0xE0};
inline const QColor red{0xD3, 0x2F, 0x2F};
inline const QColor pale{0xF1, 0xF2, 0xF4};
} // namespace colors

// Options of one text block of an invoice layout.
struct T {
    bool bold = false;
    QColor color = colors::ink;
    double letterSpacing = 0;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool whole = false; // a figure: shrinks rather than break across lines
};
// One text block in the document's fonts with 1 point between lines.
[[nodiscard]] std::shared_ptr<pdf::Text> t(const QString& text, double size, const T& options = {});
// Present and, as text, not empty after trimming.
[[nodiscard]] bool has(const std::optional<QString>& value);
// The colour moved towards white by the fraction t; opaque.
[[nodiscard]] QColor tint(const QColor& color, double t);
// A text read as an ISO date (or date and time) written "dd MMM yyyy"; other texts unchanged.
[[nodiscard]] QString dateText(const QString& text);
// An expiry as "MM/YY" when it reads as an ISO date; other texts unchanged; blank gives empty.
[[nodiscard]] QString expiry(const std::optional<QString>& text);
// A percentage: the quantity form of the number and "%" (18%, 2.5%).
[[nodiscard]] QString pct(double value);
// Money with the rupee sign; "- " before a negative amount, or before any non-zero amount when neg.
[[nodiscard]] QString money(double amount, bool neg = false);
// The picture at a path: only a regular file under the size cap, decoded with a bounded allocation.
// A blank path, a missing file, a device, a pipe, a folder or any read or decode error gives a null
// image and no error.
[[nodiscard]] QImage fileImage(const std::optional<QString>& path);
// Picture files of this many bytes or more are not read.
inline constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;
// The business's accent colour (stored as ARGB), opaque.
[[nodiscard]] QColor accentOf(const Business& business);
// The letterhead lines under the business's name: its full address, then "Ph: " with the phone and
// the e-mail joined by "  ·  "; each only when present.
[[nodiscard]] QStringList bizLines(const Business& business);

// One row of the totals list: style 0 plain, 1 the grand total, 2 the balance.
struct TotalsRow {
    QString label;
    QString value;
    int style = 0;
};

// One row of the tax summary.
struct TaxRow {
    QString hsn;
    double rate = 0;
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double cess = 0;
    [[nodiscard]] double tax() const { return cgst + sgst + igst + cess; }
};

// A label and its value, as the id lines, details and bank rows print them.
using Pair = QPair<QString, QString>;

// The state of one render of one document: the records, the chosen theme and paper, and everything
// derived from them once. Built from records only.
class Inv {
public:
    // theme and paper are keys of the tables above (already chosen); party is the document's party
    // record as now stored, when it has one.
    Inv(Business business, Doc doc, std::optional<Party> party, QString theme, QString paper,
        std::optional<QString> copyLabel);

    const Business business;
    const Doc doc;
    const std::optional<Party> party;
    const QString theme;
    const QString paper;
    const std::optional<QString> copyLabel;

    // Colours and pictures.
    QColor accent, soft, softer;
    QImage logo, sign;
    double fs = 8.6;          // base text size in points
    QString title;            // the document title
    bool taxOn = false;       // whether tax is shown at all
    // Each line as printed beside its rate: its own gross and discount, the tax the document stored on
    // it, and its taxable value and amount before the bill discount (which the totals take off).
    QList<LineResult> pre;

    [[nodiscard]] bool modern() const { return theme == u"modern"; }
    [[nodiscard]] bool minimal() const { return theme == u"minimal"; }
    [[nodiscard]] bool gst() const { return theme == u"gst"; }
    [[nodiscard]] bool boxed() const { return theme == u"classic" || theme == u"gst"; }
    [[nodiscard]] bool a5() const { return paper == u"A5"; }
    [[nodiscard]] bool narrow() const { return paper == u"58mm"; }
    [[nodiscard]] bool roll() const { return theme == u"thermal"; }

    // A document extra as trimmed text; none when absent, null, empty or "null".
    [[nodiscard]] std::optional<QString> x(const QString& key) const;
    // A fixed width of the A4 layout for this paper.
    [[nodiscard]] double w(double width) const { return a5() ? width * 0.8 : width; }
    [[nodiscard]] bool cancelled() const { return doc.isCancelled(); }

    // Business and document texts.
    [[nodiscard]] QStringList bizLines() const;
    [[nodiscard]] QList<Pair> bizIds() const;
    [[nodiscard]] QList<Pair> einvoice() const;
    [[nodiscard]] std::optional<QString> shownCopyLabel() const;

    // Party values: the document's snapshot first, the party record second.
    [[nodiscard]] QString partyName() const;
    [[nodiscard]] QString billAddress() const;
    [[nodiscard]] QString shipAddress() const;
    [[nodiscard]] QString partyPhone() const;
    [[nodiscard]] QString partyGstin() const;
    [[nodiscard]] QString partyStateCode() const;
    [[nodiscard]] QString posText() const;
    [[nodiscard]] QStringList partyLines() const;
    [[nodiscard]] QList<Pair> partyIds() const;
    [[nodiscard]] QString partyLabel() const;
    [[nodiscard]] QString numberLabel() const;
    [[nodiscard]] QString dueLabel() const;
    [[nodiscard]] QString detailsCaption() const;
    [[nodiscard]] QList<Pair> details() const;

    // Per-line figures.
    [[nodiscard]] QList<LineResult> printedLines() const;
    [[nodiscard]] double effRate(const DocLine& line) const;
    [[nodiscard]] double effCess(const DocLine& line) const;
    // The line's quantity × rate with a tax-inclusive rate's tax taken out (storedfigures::grossExTax).
    [[nodiscard]] double grossExTax(const DocLine& line) const;
    [[nodiscard]] double unitRateEx(const DocLine& line) const;
    [[nodiscard]] double gstDisc(const DocLine& line) const;
    [[nodiscard]] bool anyHsn() const;
    [[nodiscard]] bool showHsnCol() const;
    [[nodiscard]] bool anyBatch() const;
    [[nodiscard]] bool batchCol() const;
    [[nodiscard]] bool batchInline() const;
    [[nodiscard]] bool showMrpCol() const;
    [[nodiscard]] bool showDiscCol() const;
    [[nodiscard]] bool anyCess() const;
    [[nodiscard]] bool sameUnit() const;
    [[nodiscard]] QString qtyTotal() const;

    // Totals and tax.
    [[nodiscard]] QList<double> taxRates() const;
    [[nodiscard]] QList<TotalsRow> totals() const;
    [[nodiscard]] QList<TaxRow> taxRows(bool byHsn) const;
    [[nodiscard]] bool hasTax() const { return std::abs(doc.taxTotal) > 0.0001; }
    // The balance still payable by the customer of a sale, rounded as printed.
    [[nodiscard]] double balance() const { return calc::round2(doc.total - doc.paid); }

    // Closing parts.
    [[nodiscard]] bool showBank() const;
    [[nodiscard]] QList<Pair> bankRows() const;
    [[nodiscard]] std::optional<double> qrAmount() const;
    // The UPI link the payment QR code carries for the amount.
    [[nodiscard]] QString upiLink(double amount) const;
    [[nodiscard]] QString termsText() const;
    [[nodiscard]] bool compositionNote() const;
};

// The document title by type and business (or the extra "doc_title"), upper case.
[[nodiscard]] QString docTitle(const Business& business, const Doc& doc);

} // namespace invoice_pdf
