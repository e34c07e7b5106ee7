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
// The totals rows drawn for the page layouts.
[[nodiscard]] pdf::NodePtr totalsBlock(const Inv& inv);
// The tax summary: by HSN/SAC and rate (bare table) or by rate (with its caption).
[[nodiscard]] pdf::NodePtr taxSummaryTable(const Inv& inv, bool byHsn);

} // namespace invoice_pdf
