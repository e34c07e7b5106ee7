/*
 * Builds the layout blocks that several invoice layouts share, each a tree of pdf nodes made with
 * the text helper t, reading only from the Inv render state. Several blocks set a key on their
 * root (business, words, bank, qr, signature, totals, grand-total, tax-summary) and the logo
 * picture gets one too, so a laid-out document can be searched by name. Optional blocks return
 * nullptr when there is nothing to show, so callers test the result before adding it.
 */
#include "services/invoice_pdf/blocks.h"

#include "services/pdf_fonts.h"

#include <algorithm>
#include <cmath>

namespace invoice_pdf {

namespace {

// The 0.7-point rule-coloured edge used by the boxed frames and the boxed tax summary table.
const pdf::Edge kRuleEdge{0.7, colors::rule};

// Tax summary cells are text nodes wrapped in padding, so the table rules never touch the figures.
pdf::NodePtr cellText(const QString& text, double size, const T& options, QMarginsF padding)
{
    return pdf::pad(t(text, size, options), padding);
}

} // namespace

pdf::NodePtr labelCaps(const Inv& inv, const QString& text)
{
    return t(text.toUpper(), inv.fs - 1.6, {.bold = true, .color = inv.modern() ? inv.accent : colors::muted, .letterSpacing = 0.6});
}

pdf::BoxStyle frame(bool top, QMarginsF padding)
{
    pdf::BoxStyle s;
    // The top edge stays unset unless asked for. A framed box stacked under another then uses the
    // upper box's bottom rule instead of drawing a double line.
    s.left = s.right = s.bottom = kRuleEdge;
    if (top)
        s.top = kRuleEdge;
    s.padding = padding;
    return s;
}

pdf::NodePtr logoBox(const Inv& inv, double size) { return logoBox(inv.logo, size, 10); }

pdf::NodePtr logoBox(const QImage& logo, double size, double spacing)
{
    // A null picture gives nullptr rather than an empty node; the headers test the result to
    // decide whether a logo slot exists at all.
    if (logo.isNull())
        return nullptr;
    auto picture = pdf::image(logo, {.width = size, .height = size});
    picture->setKey(QStringLiteral("logo"));
    // The picture is held at a fixed width equal to its size, so the row cannot stretch it; the
    // spacer supplies the gap on its right.
    return pdf::row({{picture, pdf::fixed(size)}, pdf::spacer(spacing, 0)});
}

pdf::NodePtr idLine(const Inv& inv, const QList<Pair>& pairs, bool center)
{
    auto flow = pdf::wrap({}, 9, 1);
    // Each pair is a single row node, so a label never wraps away from its value.
    for (const auto& [label, value] : pairs)
        flow->add(pdf::row({t(label + QStringLiteral(": "), inv.fs - 0.6, {.color = colors::muted}),
                            t(value, inv.fs - 0.6, {.bold = true})}));
    if (!center)
        return flow;
    // Centring wraps the flow in a column aligned on the cross axis; the classic header uses this
    // when there is no logo.
    return pdf::column({flow}, {.cross = pdf::Align::center});
}

pdf::NodePtr bizBlock(const Inv& inv, const QColor& color, bool center, double nameSize)
{
    const Qt::Alignment align = (center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    auto block = pdf::column();
    // A nameSize of 0 selects fs + 7; with fs 9 the name prints at 16 points.
    block->add(t(inv.business.name, nameSize > 0 ? nameSize : inv.fs + 7, {.bold = true, .color = color, .align = align}));
    block->add(pdf::gap(3));
    for (const QString& line : inv.bizLines())
        block->add(t(line, inv.fs - 0.6, {.color = colors::muted, .align = align}));
    // The id line and the gap above it are added only when there are ids, so a business without
    // them ends at its last address line.
    if (const QList<Pair> ids = inv.bizIds(); !ids.isEmpty()) {
        block->add(pdf::gap(2));
        block->add(idLine(inv, ids, center));
    }
    block->setKey(QStringLiteral("business"));
    return block;
}

pdf::NodePtr wordsBlock(const Inv& inv)
{
    auto block = pdf::column({labelCaps(inv, QStringLiteral("Amount in Words")), pdf::gap(2),
                              t(calc::amountInWords(inv.doc.total), inv.fs - 0.2, {.bold = true})});
    block->setKey(QStringLiteral("words"));
    return block;
}

pdf::NodePtr bankBlock(const Inv& inv)
{
    if (!inv.showBank())
        return nullptr;
    auto block = pdf::column({labelCaps(inv, QStringLiteral("Bank Details")), pdf::gap(2)});
    for (const auto& [label, value] : inv.bankRows())
        block->add(pdf::row({{t(label, inv.fs - 0.8, {.color = colors::muted}), pdf::fixed(inv.w(44))},
                             {t(value, inv.fs - 0.6, {.bold = true}), pdf::flex()}}));
    block->setKey(QStringLiteral("bank"));
    return block;
}

pdf::NodePtr qrBlock(const Inv& inv)
{
    const std::optional<double> amount = inv.qrAmount();
    // Without a QR amount there is nothing to pay, so no block is drawn; the same amount is put
    // into the UPI link and the caption.
    if (!amount)
        return nullptr;
    // The code is 58 points square on A5 and 66 otherwise, inside a 0.6-point hairline border with
    // 3 points of padding.
    const double side = inv.a5() ? 58 : 66;
    auto code = pdf::box(pdf::qrCode(inv.upiLink(*amount), side), pdf::bordered({0.6, colors::hairline}, 3, QMarginsF(3, 3, 3, 3)));
    const Qt::Alignment center = Qt::AlignHCenter | Qt::AlignTop;
    auto block = pdf::column({code, pdf::gap(2),
                              t(QStringLiteral("Scan to pay ") + calc::inr(*amount), inv.fs - 1.4, {.bold = true, .align = center}),
                              t(QStringLiteral("UPI: ") + inv.business.upiId.value_or(QString()), inv.fs - 2,
                                {.color = colors::muted, .align = center})},
                             {.cross = pdf::Align::center});
    block->setKey(QStringLiteral("qr"));
    return block;
}

pdf::NodePtr signatureBlock(const Inv& inv)
{
    // A5 uses a 104 x 28 picture box; other paper uses 130 x 34.
    return signatureBlock(inv.business.name, inv.sign,
                          {.name = inv.fs - 0.4, .gap = 4, .box = inv.a5() ? QSizeF(104, 28) : QSizeF(130, 34), .caption = inv.fs - 1});
}

pdf::NodePtr signatureBlock(const QString& businessName, const QImage& sign, const SignatureSizes& sizes)
{
    const double boxW = sizes.box.width(), boxH = sizes.box.height();
    const Qt::Alignment center = Qt::AlignHCenter | Qt::AlignTop;
    // Without a signature picture a zero spacer sits in the fixed-size box, so the block keeps its
    // height and the line stays where a signature would end.
    pdf::NodePtr picture = sign.isNull() ? pdf::NodePtr(pdf::spacer(0, 0)) : pdf::NodePtr(pdf::image(sign, {.width = boxW, .height = boxH}));
    pdf::BoxStyle pictureBox;
    pictureBox.width = boxW;
    pictureBox.height = boxH;
    pictureBox.align = Qt::AlignCenter;
    pdf::BoxStyle lineBox;
    // Only the width is set, so the rule under the picture is exactly as wide as the picture box.
    lineBox.width = boxW;
    auto block = pdf::column({t(QStringLiteral("For ") + businessName, sizes.name, {.bold = true, .align = center}), pdf::gap(sizes.gap),
                              pdf::box(picture, pictureBox),
                              pdf::box(pdf::rule({.thickness = 0.6, .color = colors::muted}), lineBox), pdf::gap(2),
                              t(QStringLiteral("Authorised Signatory"), sizes.caption, {.color = colors::muted, .align = center})},
                             {.cross = pdf::Align::center});
    block->setKey(QStringLiteral("signature"));
    return block;
}

pdf::NodePtr pageFooter(double size, int page, int pageCount)
{
    // The flexible spacer pushes the page number, when present, to the right edge.
    auto row = pdf::row({pdf_fonts::ombrevaleCredit(size, false, colors::muted), {pdf::spacer(0, 0), pdf::flex()}},
                        {.cross = pdf::Align::center});
    // A single-page document prints no page number.
    if (pageCount > 1)
        row->add(t(QStringLiteral("Page %1 of %2").arg(page).arg(pageCount), size, {.color = colors::muted, .align = Qt::AlignRight | Qt::AlignTop}));
    return pdf::column({pdf::gap(6), row});
}

pdf::NodePtr totalsBlock(const Inv& inv)
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;
    auto block = pdf::column();
    // A balance of 0.009 or less counts as settled, so sub-paisa rounding leftovers are not shown
    // in red.
    const bool owing = inv.balance() > 0.009;
    for (const TotalsRow& r : inv.totals()) {
        // Style 1 is drawn as the emphasised grand total and style 2 as the bold balance line;
        // every other style is a plain muted row.
        if (r.style == 1) {
            const QColor labelColor = inv.modern() ? QColor(Qt::white) : colors::ink;
            // The value colour depends on the theme: white on the accent fill in modern, accent in
            // minimal, ink otherwise.
            const QColor valueColor = inv.modern() ? QColor(Qt::white) : inv.minimal() ? inv.accent : colors::ink;
            auto line = pdf::row({{t(r.label, inv.fs + 1.5, {.bold = true, .color = labelColor}), pdf::flex()},
                                  t(r.value, inv.fs + 2.5, {.bold = true, .color = valueColor, .align = right, .whole = true})},
                                 {.spacing = 6, .cross = pdf::Align::center});
            pdf::BoxStyle s;
            // modern fills an accent box with rounded corners; minimal draws only ink rules above
            // and below; the rest fill pale with rule lines.
            if (inv.modern()) {
                s.padding = QMarginsF(7, 5, 7, 5);
                s.fill = inv.accent;
                s.radius = 3;
            } else if (inv.minimal()) {
                s.padding = QMarginsF(0, 5, 0, 5);
                s.top = s.bottom = pdf::Edge{0.9, colors::ink};
            } else {
                s.padding = QMarginsF(6, 4, 6, 4);
                s.fill = colors::pale;
                s.top = s.bottom = kRuleEdge;
            }
            auto total = pdf::pad(pdf::box(line, s), QMarginsF(0, 3, 0, 3));
            total->setKey(QStringLiteral("grand-total"));
            block->add(total);
            // This skips the plain-row code below, so the grand total is added once.
            continue;
        }
        const bool balance = r.style == 2;
        auto label = t(r.label, inv.fs - 0.2, {.bold = balance, .color = balance ? colors::ink : colors::muted});
        auto value = balance ? t(r.value, inv.fs + 0.6, {.bold = true, .color = owing ? colors::red : colors::ink, .align = right, .whole = true})
                             : t(r.value, inv.fs, {.align = right, .whole = true});
        // Plain rows are inset 7 points on each side to line up with the padded grand total box;
        // minimal's total box has no side padding, so there the inset is 0.
        const double side = inv.minimal() ? 0 : 7;
        block->add(pdf::pad(pdf::row({{label, pdf::flex()}, value}, {.spacing = 6}), QMarginsF(side, 1.8, side, 1.8)));
    }
    block->setKey(QStringLiteral("totals"));
    return block;
}

pdf::NodePtr taxSummaryTable(const Inv& inv, bool byHsn, bool topRule)
{
    const QList<TaxRow> rows = inv.taxRows(byHsn);
    const bool igst = inv.doc.isIgst;
    // The Cess column exists only if some row's cess exceeds 0.0001 in size; the header, body and
    // total rows all test this one flag, so their cell counts match.
    const bool cess = std::any_of(rows.cbegin(), rows.cend(), [](const TaxRow& r) { return std::abs(r.cess) > 0.0001; });
    // The HSN table prints at fs - 0.4 and the rate table at fs - 1.2.
    const double s = byHsn ? inv.fs - 0.4 : inv.fs - 1.2;

    QStringList headers{byHsn ? QStringLiteral("HSN/SAC") : QStringLiteral("GST Rate"), QStringLiteral("Taxable")};
    if (byHsn)
        headers << QStringLiteral("Rate");
    if (igst)
        headers << QStringLiteral("IGST");
    else
        headers << QStringLiteral("CGST") << QStringLiteral("SGST");
    if (cess)
        headers << QStringLiteral("Cess");
    headers << QStringLiteral("Total Tax");

    // The first column weighs 1.3 against 1 for each of the others; one width is pushed per
    // header, so widths and cells always match in count.
    QList<pdf::Extent> widths{pdf::flex(1.3)};
    for (qsizetype i = 1; i < headers.size(); ++i)
        widths << pdf::flex(1);
    pdf::TableStyle style;
    const pdf::Edge innerRule = inv.boxed() ? pdf::Edge{0.5, colors::rule} : pdf::Edge{0.5, colors::lightRule};
    if (inv.boxed()) {
        // Only boxed themes get a frame. continuedTop draws a top rule where the table continues
        // on a new page, and the first top rule is drawn only with topRule.
        style.left = style.right = style.bottom = style.continuedTop = kRuleEdge;
        if (topRule)
            style.top = kRuleEdge;
        style.inner = innerRule;
    }
    auto table = pdf::table(widths, style);
    const QMarginsF padding(4, 2.5, 4, 2.5);
    auto cells = [&](const QStringList& texts, bool bold, const QColor& color) {
        QList<pdf::NodePtr> out;
        for (qsizetype i = 0; i < texts.size(); ++i)
            out << cellText(texts[i], s, {.bold = bold, .color = color,
                                          .align = (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop, .whole = i > 0}, padding);
        return out;
    };

    table->setHeader({.cells = cells(headers, true, inv.modern() ? inv.accent : colors::ink),
                      .fill = inv.modern() ? inv.softer : colors::pale, .bottom = innerRule});
    TaxRow sum;
    for (const TaxRow& r : rows) {
        // A row with an empty HSN shows "-" so the first cell is never blank.
        QStringList texts{byHsn ? (r.hsn.isEmpty() ? QStringLiteral("-") : r.hsn) : pct(r.rate), calc::num2(r.taxable)};
        if (byHsn)
            texts << pct(r.rate);
        if (igst)
            texts << calc::num2(r.igst);
        else
            texts << calc::num2(r.cgst) << calc::num2(r.sgst);
        if (cess)
            texts << calc::num2(r.cess);
        texts << calc::num2(r.tax());
        table->addRow({.cells = cells(texts, false, colors::ink), .bottom = innerRule});
        // The closing row adds up each column over all rows, and its total tax comes from the
        // summed row's tax().
        sum.taxable += r.taxable;
        sum.cgst += r.cgst;
        sum.sgst += r.sgst;
        sum.igst += r.igst;
        sum.cess += r.cess;
    }
    QStringList closing{QStringLiteral("Total"), calc::num2(sum.taxable)};
    // The rate column is left blank in the closing row, since rates do not add up.
    if (byHsn)
        closing << QString();
    if (igst)
        closing << calc::num2(sum.igst);
    else
        closing << calc::num2(sum.cgst) << calc::num2(sum.sgst);
    if (cess)
        closing << calc::num2(sum.cess);
    closing << calc::num2(sum.tax());
    table->addRow({.cells = cells(closing, true, colors::ink)});
    table->setKey(QStringLiteral("tax-summary"));
    // The HSN table is returned bare. The by-rate table gets a "Tax Summary" caption above it.
    if (byHsn)
        return table;
    return pdf::column({labelCaps(inv, QStringLiteral("Tax Summary")), pdf::gap(3), table});
}

} // namespace invoice_pdf
