#pragma once

#include "services/invoice_pdf/render_state.h"

// Blocks of the document layouts that more than one layout draws: the business and party blocks,
// the id line, captions, the amount in words, bank details, the UPI payment QR code, totals, the
// tax summary and the signature block. Each reads only the render state.
namespace invoice_pdf {

// A small caption: upper case, bold, fs - 1.6, letter spacing 0.6; accent in "modern", else muted.
[[nodiscard]] pdf::NodePtr labelCaps(const Inv& inv, const QString& text);
// The rule-coloured 0.7-point box of the boxed themes: left, right, bottom, and the top when asked.
[[nodiscard]] pdf::BoxStyle frame(bool top = false, QMarginsF padding = {});
// The logo fitted into a square of the size with 10 points to its right; empty without a logo.
[[nodiscard]] pdf::NodePtr logoBox(const Inv& inv, double size);
// A picture fitted into a square of the size with `spacing` points to its right; empty for a null picture.
[[nodiscard]] pdf::NodePtr logoBox(const QImage& logo, double size, double spacing);
// Label and value pairs flowing left to right, 9 apart, each moving to the next line as a whole.
[[nodiscard]] pdf::NodePtr idLine(const Inv& inv, const QList<Pair>& pairs, bool center = false);
// The business name in the colour (at nameSize, or fs + 7 when 0), its address and contact lines and ids.
[[nodiscard]] pdf::NodePtr bizBlock(const Inv& inv, const QColor& color, bool center = false, double nameSize = 0);
// "Amount in Words" and the total in words.
[[nodiscard]] pdf::NodePtr wordsBlock(const Inv& inv);
// The bank details, or nullptr when they are not shown.
[[nodiscard]] pdf::NodePtr bankBlock(const Inv& inv);
// The UPI payment QR code with "Scan to pay" and the UPI id, or nullptr when there is nothing to pay.
[[nodiscard]] pdf::NodePtr qrBlock(const Inv& inv);
// "For" the business, the signature picture box, the line and "Authorised Signatory".
[[nodiscard]] pdf::NodePtr signatureBlock(const Inv& inv);
// The sizes of a signature block.
struct SignatureSizes {
    double name = 8;     // "For" and the business's name
    double gap = 4;      // under the name
    QSizeF box{130, 34}; // the picture's box, which the line under it is as wide as
    double caption = 7;  // "Authorised Signatory"
};
// The signature block of a business: its picture box stays its size when there is no picture.
[[nodiscard]] pdf::NodePtr signatureBlock(const QString& businessName, const QImage& sign, const SignatureSizes& sizes);
// The page footer: the credit line in the muted colour at the size, then "Page n of N" at the right
// when there is more than one page.
[[nodiscard]] pdf::NodePtr pageFooter(double size, int page, int pageCount);
// The totals rows drawn for the page layouts.
[[nodiscard]] pdf::NodePtr totalsBlock(const Inv& inv);
// The tax summary: by HSN/SAC and rate (bare table) or by rate (with its caption).
// With topRule the boxed themes close its frame at the top too (the table starts a page).
[[nodiscard]] pdf::NodePtr taxSummaryTable(const Inv& inv, bool byHsn, bool topRule = false);

} // namespace invoice_pdf
