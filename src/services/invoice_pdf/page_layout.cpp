/*
 * Lays out the A4 and A5 pages of a document as a flow of blocks: header, party section, items
 * table, an HSN tax summary on gst bills, and a closing part holding the totals, words, bank, QR,
 * notes, terms and signature. The Inv predicates boxed, minimal, modern and gst choose the header
 * style, borders and fills. pagesDocument lays the flow out once. If the closing part lands past
 * the page where the items end, it retries with the signature, and then also the notes and terms,
 * folded beside the totals. It keeps the first layout when neither fold helps. closingMoved finds
 * blocks in the finished layout by the keys set on them.
 */
#include "services/invoice_pdf/blocks.h"
#include "services/invoice_pdf/invoice_pdf.h"

#include "services/pdf_fonts.h"

#include <cmath>
#include <functional>

// The A4 and A5 pages of a document in the themes "modern", "classic", "minimal" and "gst".
namespace invoice_pdf {

namespace {

const pdf::Edge kRuleEdge{0.7, colors::rule};
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;
const Qt::Alignment kCenter = Qt::AlignHCenter | Qt::AlignTop;

// ---- Header ----

pdf::NodePtr tag(const QString& text, double size, const T& style, const pdf::Edge& border, double radius)
{
    // A 3-point gap above the bordered tag separates it from the title above it in the header's
    // side column.
    return pdf::column({pdf::gap(3), pdf::box(t(text, size, style), pdf::bordered(border, radius, QMarginsF(5, 1.5, 5, 1.5)))});
}

pdf::NodePtr copyPill(const Inv& inv)
{
    // With no copy label to show, the pill is left out entirely.
    const auto label = inv.shownCopyLabel();
    if (!label)
        return nullptr;
    return tag(label->toUpper(), inv.fs - 2.2, {.color = colors::muted, .letterSpacing = 0.4}, {0.5, colors::muted}, 2);
}

pdf::NodePtr cancelledTag(const Inv& inv)
{
    if (!inv.cancelled())
        return nullptr;
    return tag(QStringLiteral("CANCELLED"), inv.fs - 1, {.bold = true, .color = colors::red}, {0.8, colors::red}, 0);
}

// Lets the header add optional blocks, which come back as nullptr when absent, without a test at
// every call.
void addIf(const std::shared_ptr<pdf::Column>& column, const pdf::NodePtr& node)
{
    if (node)
        column->add(node);
}

pdf::NodePtr modernHeader(const Inv& inv)
{
    // The side column aligns its children to the end, so title, pill, tag, number and date all hug
    // the right edge.
    auto side = pdf::column({t(inv.title, inv.fs + 6, {.bold = true, .color = inv.accent, .letterSpacing = 0.8, .align = kRight})},
                            {.cross = pdf::Align::end});
    addIf(side, copyPill(inv));
    addIf(side, cancelledTag(inv));
    side->add(pdf::gap(6));
    side->add(t(QStringLiteral("# ") + inv.doc.number, inv.fs + 1, {.bold = true, .align = kRight}));
    side->add(t(calc::dateStr(inv.doc.date.date()), inv.fs - 0.4, {.color = colors::muted, .align = kRight}));

    auto top = pdf::row({}, {.cross = pdf::Align::start});
    // The logo is 44 points on A5 and 58 on A4. Without one, logoBox returns nullptr and no slot
    // or gap is added.
    if (auto logo = logoBox(inv, inv.a5() ? 44 : 58))
        top->add(logo);
    // The business block flexes to fill the width between the logo and the side column.
    top->add(bizBlock(inv, inv.accent), pdf::flex());
    top->add(pdf::spacer(12, 0));
    top->add(side);

    pdf::BoxStyle strong, light;
    strong.fill = inv.accent;
    light.fill = inv.soft;
    // The accent bar is split 3 : 1 between the strong and the light colour and is 2.6 points
    // high.
    auto bar = pdf::row({{pdf::box(pdf::spacer(0, 2.6), strong), pdf::flex(3)}, {pdf::box(pdf::spacer(0, 2.6), light), pdf::flex(1)}});
    return pdf::column({top, pdf::gap(8), bar});
}

pdf::NodePtr minimalHeader(const Inv& inv)
{
    auto side = pdf::column({t(inv.title, inv.fs + 3, {.color = colors::muted, .letterSpacing = 2, .align = kRight})},
                            {.cross = pdf::Align::end});
    addIf(side, copyPill(inv));
    addIf(side, cancelledTag(inv));

    auto top = pdf::row({}, {.cross = pdf::Align::start});
    if (auto logo = logoBox(inv, inv.a5() ? 38 : 48))
        top->add(logo);
    // minimal prints the business name in ink at fs + 5 instead of the accent colour at the
    // default fs + 7.
    top->add(bizBlock(inv, colors::ink, false, inv.fs + 5), pdf::flex());
    top->add(pdf::spacer(12, 0));
    top->add(side);
    return pdf::column({top, pdf::gap(10), pdf::rule({.thickness = 0.6, .color = colors::hairline})});
}

pdf::NodePtr classicHeader(const Inv& inv)
{
    // The gst theme uses ink for the title and name; the other themes that reach this header use
    // the accent.
    const QColor strong = inv.gst() ? colors::ink : inv.accent;
    pdf::NodePtr left = inv.cancelled()
        ? pdf::NodePtr(t(QStringLiteral("CANCELLED"), inv.fs - 0.5, {.bold = true, .color = colors::red}))
        : pdf::spacer(0, 0);
    const auto label = inv.shownCopyLabel();
    pdf::NodePtr right = label ? pdf::NodePtr(t(label->toUpper(), inv.fs - 1.8, {.color = colors::muted, .align = kRight}))
                               : pdf::spacer(0, 0);
    // The cancelled mark and the copy label sit in equal flex cells on either side of the title,
    // so the title stays centred whatever they hold.
    auto strip = pdf::row({{left, pdf::flex()}, t(inv.title, inv.fs + 3, {.bold = true, .color = strong, .letterSpacing = 1.2}),
                           {right, pdf::flex()}},
                          {.spacing = 6, .cross = pdf::Align::center});

    const double logoSize = inv.a5() ? 44 : 56;
    auto bizRow = pdf::row({}, {.cross = pdf::Align::center});
    auto logo = logoBox(inv, logoSize);
    if (logo)
        bizRow->add(logo);
    // With a logo, the business text is left-aligned and a logo-wide spacer on the right mirrors
    // the logo; without one, the text is centred across the row.
    bizRow->add(bizBlock(inv, strong, !logo), pdf::flex());
    if (logo)
        bizRow->add(pdf::spacer(logoSize, 0));
    // The strip gets a top rule, and the business row's frame has none, so it shares the strip's
    // bottom rule.
    return pdf::column({pdf::box(strip, frame(true, QMarginsF(6, 3, 6, 3))), pdf::box(bizRow, frame(false, QMarginsF(8, 8, 8, 8)))});
}

pdf::NodePtr einvoiceStrip(const Inv& inv, const QList<Pair>& entries)
{
    auto flow = pdf::wrap({}, 14, 2);
    for (const auto& [label, value] : entries)
        flow->add(pdf::row({t(label + QStringLiteral(": "), inv.fs - 1.4, {.color = colors::muted}),
                            t(value, inv.fs - 1.4, {.bold = true, .color = Qt::black})}));
    flow->setKey(QStringLiteral("einvoice"));
    // Boxed themes frame the e-invoice strip without a top, so it continues the header's box.
    // Other themes only get a 6-point gap above it.
    if (inv.boxed())
        return pdf::box(flow, frame(false, QMarginsF(6, 3, 6, 3)));
    return pdf::column({pdf::gap(6), flow});
}

pdf::NodePtr header(const Inv& inv)
{
    auto block = pdf::column();
    // Boxed themes take the classic header, minimal takes its own, and the rest take the modern
    // one.
    block->add(inv.boxed() ? classicHeader(inv) : inv.minimal() ? minimalHeader(inv) : modernHeader(inv));
    // The e-invoice strip is added only when there are entries to show.
    if (const QList<Pair> entries = inv.einvoice(); !entries.isEmpty())
        block->add(einvoiceStrip(inv, entries));
    block->setKey(QStringLiteral("header"));
    return block;
}

// ---- Party section ----

pdf::NodePtr partyBlock(const Inv& inv)
{
    auto block = pdf::column({labelCaps(inv, inv.partyLabel()), pdf::gap(3), t(inv.partyName(), inv.fs + 1.2, {.bold = true})});
    for (const QString& line : inv.partyLines())
        block->add(t(line, inv.fs - 0.6, {.color = colors::muted}));
    if (const QList<Pair> ids = inv.partyIds(); !ids.isEmpty()) {
        block->add(pdf::gap(2));
        block->add(idLine(inv, ids));
    }
    block->setKey(QStringLiteral("party"));
    return block;
}

pdf::NodePtr shipBlock(const Inv& inv)
{
    auto block = pdf::column({labelCaps(inv, QStringLiteral("Ship To")), pdf::gap(3), t(inv.partyName(), inv.fs + 0.4, {.bold = true}),
                              t(inv.shipAddress(), inv.fs - 0.6, {.color = colors::muted})});
    block->setKey(QStringLiteral("ship"));
    return block;
}

pdf::NodePtr detailsBlock(const Inv& inv)
{
    auto block = pdf::column({labelCaps(inv, inv.detailsCaption()), pdf::gap(3)});
    for (const auto& [label, value] : inv.details())
        block->add(pdf::pad(pdf::row({{t(label, inv.fs - 0.6, {.color = colors::muted}), pdf::fixed(inv.w(78))},
                                      {t(value, inv.fs - 0.4, {.bold = true}), pdf::flex()}}),
                            QMarginsF(0, 0, 0, 0.6)));
    block->setKey(QStringLiteral("details"));
    return block;
}

pdf::NodePtr partySection(const Inv& inv)
{
    // A Ship To block appears only on sales documents that have a non-empty ship address.
    const bool ship = !inv.shipAddress().isEmpty() && inv.doc.type.isSales();
    QList<pdf::NodePtr> blocks{partyBlock(inv)};
    // Without shipping the weights are party 6, details 5. With shipping they are party 5, ship 4,
    // details 5, so the party takes 5/14 of the width.
    QList<double> weights{ship ? 5.0 : 6.0};
    if (ship) {
        blocks << shipBlock(inv);
        weights << 4;
    }
    blocks << detailsBlock(inv);
    weights << 5;

    // Boxed themes put the blocks in one framed table row with inner rules between them. The top
    // is left open so the header's bottom rule closes it.
    if (inv.boxed()) {
        QList<pdf::Extent> columns;
        for (double w : weights)
            columns << pdf::flex(w);
        auto table = pdf::table(columns, {.left = kRuleEdge, .right = kRuleEdge, .bottom = kRuleEdge, .inner = kRuleEdge});
        pdf::TableRow row;
        for (const pdf::NodePtr& b : blocks)
            row.cells << pdf::pad(b, QMarginsF(6, 6, 6, 6));
        table->addRow(row);
        return table;
    }
    // minimal spaces the blocks 16 apart with no cards; the other themes use 8 and draw each block
    // as a bordered card.
    auto row = pdf::row({}, {.spacing = inv.minimal() ? 16.0 : 8.0, .cross = pdf::Align::start});
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (inv.minimal()) {
            row->add(blocks[i], pdf::flex(weights[i]));
            continue;
        }
        // The last block, the details, is highlighted with a soft border and a softer fill; the
        // others get a light rule border.
        const bool last = i + 1 == blocks.size();
        pdf::BoxStyle card = pdf::bordered({0.8, last ? inv.soft : colors::lightRule}, 4, QMarginsF(8, 8, 8, 8));
        if (last)
            card.fill = inv.softer;
        row->add(pdf::box(blocks[i], card), pdf::flex(weights[i]));
    }
    return row;
}

// ---- Items table ----

enum class CellAlign { topLeft, topCenter, centerRight };

// One column of the items table. The cell function receives the zero-based line index and the
// line. `align` drives the horizontal text alignment and the vertical placement of the cell, and
// `footer` is the text of the total row.
struct Col {
    QString header;
    pdf::Extent width;
    std::function<pdf::NodePtr(int, const DocLine&)> cell;
    CellAlign align = CellAlign::centerRight;
    QString footer{};
};

// Amounts of 0.0001 or less in size print as an empty cell rather than 0.00.
QString nz(double v) { return std::abs(v) > 0.0001 ? calc::num2(v) : QString(); }

// A rate worked back from a tax-inclusive price, with as many decimals as it needs (2 to 4), so that
// the quantity times the printed rate gives the taxable value.
QString rateText(double value)
{
    // Four decimals are trimmed down to no fewer than two. 12.5 gives "12.5000" then "12.50",
    // while 12.3456 keeps all four. The sign is added back separately because the digits come from
    // the absolute value.
    QString digits = QString::number(std::abs(value), 'f', 4);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    while (digits.endsWith(QLatin1Char('0')) && digits.size() - dot > 3)
        digits.chop(1);
    // num2 of the whole part supplies the digit grouping; chop(3) drops its point and two decimals
    // so that the trimmed decimals can be appended instead.
    QString grouped = calc::num2(digits.left(dot).toDouble());
    grouped.chop(3);
    return (value < 0 ? QStringLiteral("-") : QString()) + grouped + digits.mid(dot);
}

Qt::Alignment textAlign(CellAlign a)
{
    switch (a) {
    case CellAlign::topLeft: return Qt::AlignLeft | Qt::AlignTop;
    case CellAlign::topCenter: return Qt::AlignHCenter | Qt::AlignTop;
    // Only the horizontal part comes from here. A centerRight cell is vertically centred by the
    // cell box in itemsTable, not by its text.
    case CellAlign::centerRight: return Qt::AlignRight | Qt::AlignTop;
    }
    return {};
}

// Builds the items table's columns from the render state. The cell functions capture this, so a
// Columns object must outlive every call to them; itemsTable keeps its builder for the whole
// table.
class Columns {
public:
    explicit Columns(const Inv& inv) : inv_(inv), fs_(inv.fs) {}

    // A right-aligned figure with an optional smaller muted line under it, typically a rate; an
    // empty second line adds nothing.
    pdf::NodePtr twoLine(const QString& first, const QString& second) const
    {
        auto c = pdf::column({t(first, fs_, {.align = kRight, .whole = true})});
        if (!second.isEmpty())
            c->add(t(second, fs_ - 1.6, {.color = colors::muted, .align = kRight, .whole = true}));
        return c;
    }

    pdf::NodePtr itemCell(const DocLine& l) const
    {
        const double small = fs_ - 1.4;
        auto c = pdf::column({t(l.name, fs_, {.bold = true})});
        if (has(l.description))
            c->add(t(l.description->trimmed(), small, {.color = colors::muted}));
        if (const QStringList serials = l.serialList(); !serials.isEmpty())
            c->add(t(QStringLiteral("S/N: ") + serials.join(QStringLiteral(", ")), small, {.color = colors::muted}));
        // Batch and expiry go under the item name only when the layout asks for it and the line
        // has at least one of them; the parts are joined with a middle dot.
        if (inv_.batchInline() && (has(l.batchNo) || has(l.expiry))) {
            QStringList parts;
            if (has(l.batchNo))
                parts << QStringLiteral("Batch: ") + *l.batchNo;
            if (has(l.expiry))
                parts << QStringLiteral("Exp: ") + expiry(l.expiry);
            c->add(t(parts.join(QStringLiteral("  \u00B7  ")), small, {.color = colors::muted}));
        }
        return c;
    }

    pdf::NodePtr qtyCell(const DocLine& l) const
    {
        QString qty = calc::qtyStr(l.qty);
        if (has(l.unit))
            qty += QLatin1Char(' ') + *l.unit;
        auto c = pdf::column({t(qty, fs_, {.align = kRight, .whole = true})});
        // The free quantity line appears only for a positive free quantity, as "+n free".
        if (l.freeQty > 0)
            c->add(t(QStringLiteral("+") + calc::qtyStr(l.freeQty) + QStringLiteral(" free"), fs_ - 1.5,
                     {.color = colors::muted, .align = kRight, .whole = true}));
        return c;
    }

    pdf::NodePtr batchCell(const DocLine& l) const
    {
        auto c = pdf::column({t(l.batchNo.value_or(QString()), fs_ - 0.6)});
        if (has(l.expiry))
            c->add(t(expiry(l.expiry), fs_ - 1.4, {.color = colors::muted}));
        return c;
    }

    pdf::NodePtr amount(double v, bool bold = false) const
    {
        return t(calc::num2(v), fs_, {.bold = bold, .align = kRight, .whole = true});
    }

    // Adds a per-line figure over every line of the document and formats it for a footer cell.
    template <class F>
    QString sum(F f) const
    {
        double s = 0;
        for (const DocLine& l : inv_.doc.lines)
            s += f(l);
        return calc::num2(s);
    }

    QList<Col> build() const
    {
        const Inv& inv = inv_;
        const double fs = fs_;
        QList<Col> cols;
        // Wide enough for the last line's number on one line (a digit of the face is under 0.6 em).
        const double digits = QString::number(std::max<qsizetype>(1, inv.doc.lines.size())).size();
        const double numberWidth = std::max(inv.w(18), std::ceil(digits * 0.6 * fs) + 2 * (inv.a5() ? 3 : 4) + 1);
        cols << Col{QStringLiteral("#"), pdf::fixed(numberWidth),
                    [fs](int i, const DocLine&) { return t(QString::number(i + 1), fs, {.color = colors::muted, .align = kCenter, .whole = true}); },
                    CellAlign::topCenter};
        // The Item column is the only flexible one. Its footer "Total" labels the total row.
        cols << Col{QStringLiteral("Item"), pdf::flex(), [this](int, const DocLine& l) { return itemCell(l); }, CellAlign::topLeft,
                    QStringLiteral("Total")};
        // The header and width differ between the gst theme ("HSN/SAC", 42) and the others ("HSN",
        // 40).
        if (inv.showHsnCol())
            cols << Col{inv.gst() ? QStringLiteral("HSN/SAC") : QStringLiteral("HSN"), pdf::fixed(inv.w(inv.gst() ? 42 : 40)),
                        [fs](int, const DocLine& l) { return t(l.hsn.value_or(QString()), fs - 0.4, {.align = kCenter}); },
                        CellAlign::topCenter};
        if (inv.batchCol())
            cols << Col{QStringLiteral("Batch / Exp"), pdf::fixed(inv.w(58)), [this](int, const DocLine& l) { return batchCell(l); },
                        CellAlign::topLeft};
        cols << Col{QStringLiteral("Qty"), pdf::fixed(inv.w(inv.gst() ? 38 : 44)), [this](int, const DocLine& l) { return qtyCell(l); },
                    CellAlign::centerRight, inv.qtyTotal()};
        if (inv.showMrpCol())
            cols << Col{QStringLiteral("MRP"), pdf::fixed(inv.w(46)),
                        [fs](int, const DocLine& l) { return t(l.mrp > 0 ? calc::num2(l.mrp) : QString(), fs, {.align = kRight, .whole = true}); }};

        // The gst theme has its own column set and returns early. It shows rate, discount, taxable
        // value and each tax part, while the other themes rely on the precomputed line results.
        if (inv.gst()) {
            cols << Col{QStringLiteral("Rate"), pdf::fixed(inv.w(46)),
                        [this](int, const DocLine& l) {
                            // The rate is worked back to a pre-tax unit rate and printed with up
                            // to four decimals, so the quantity times it gives the taxable value.
                            return t(rateText(inv_.unitRateEx(l)), fs_, {.align = kRight, .whole = true});
                        }};
            // The discount column appears only when the discounts total more than 0.009, and that
            // same sum becomes its footer.
            double discSum = 0;
            for (const DocLine& l : inv.doc.lines)
                discSum += inv.gstDisc(l);
            if (discSum > 0.009)
                cols << Col{QStringLiteral("Disc."), pdf::fixed(inv.w(38)),
                            [this](int, const DocLine& l) { return t(nz(inv_.gstDisc(l)), fs_, {.align = kRight, .whole = true}); },
                            CellAlign::centerRight, calc::num2(discSum)};
            cols << Col{QStringLiteral("Taxable"), pdf::fixed(inv.w(52)), [this](int, const DocLine& l) { return amount(l.taxable); },
                        CellAlign::centerRight, sum([](const DocLine& l) { return l.taxable; })};
            // A bill that shows no tax (a composition dealer's bill of supply) has no tax columns.
            if (!inv.taxOn) {
            } else if (inv.a5()) {
                // On A5 the taxes share one column. The amount includes cess, and the rate line
                // splits CGST and SGST into halves: an effective 18 prints pct(9) + "+" + pct(9).
                cols << Col{inv.doc.isIgst ? QStringLiteral("IGST") : QStringLiteral("CGST+SGST"), pdf::fixed(inv.w(56)),
                            [this](int, const DocLine& l) {
                                const double r = inv_.effRate(l);
                                QString second;
                                // The rate line is shown only when the line carries some tax.
                                if (std::abs(l.cgst + l.sgst + l.igst) > 0.0001)
                                    second = inv_.doc.isIgst ? pct(r) : pct(r / 2) + QLatin1Char('+') + pct(r / 2);
                                return twoLine(nz(l.cgst + l.sgst + l.igst + l.cess), second);
                            },
                            CellAlign::centerRight, sum([](const DocLine& l) { return l.cgst + l.sgst + l.igst + l.cess; })};
            } else {
                // The half flag is set for CGST and SGST, so an effective 18 rate shows 9 under
                // each; IGST shows the full rate.
                auto taxCol = [this](const QString& header, double width, std::function<double(const DocLine&)> part, bool half) {
                    return Col{header, pdf::fixed(inv_.w(width)),
                               [this, part, half](int, const DocLine& l) {
                                   const double v = part(l);
                                   const double r = inv_.effRate(l);
                                   return twoLine(nz(v), std::abs(v) > 0.0001 ? pct(half ? r / 2 : r) : QString());
                               },
                               CellAlign::centerRight, sum(part)};
                };
                if (inv.doc.isIgst) {
                    cols << taxCol(QStringLiteral("IGST"), 48, [](const DocLine& l) { return l.igst; }, false);
                } else {
                    cols << taxCol(QStringLiteral("CGST"), 44, [](const DocLine& l) { return l.cgst; }, true);
                    cols << taxCol(QStringLiteral("SGST"), 44, [](const DocLine& l) { return l.sgst; }, true);
                }
                // The Cess column exists only when some line has cess, with the cess rate under
                // each nonzero amount.
                if (inv.anyCess())
                    cols << Col{QStringLiteral("Cess"), pdf::fixed(inv.w(38)),
                                [this](int, const DocLine& l) {
                                    return twoLine(nz(l.cess), std::abs(l.cess) > 0.0001 ? pct(inv_.effCess(l)) : QString());
                                },
                                CellAlign::centerRight, sum([](const DocLine& l) { return l.cess; })};
            }
            cols << Col{QStringLiteral("Total"), pdf::fixed(inv.w(56)), [this](int, const DocLine& l) { return amount(l.total, true); },
                        CellAlign::centerRight, sum([](const DocLine& l) { return l.total; })};
            return cols;
        }

        // The line's index comes from pointer arithmetic. This holds only because each cell
        // receives a reference to an element of inv_.doc.lines itself; a copied DocLine would give
        // a wrong index.
        auto pre = [this](const DocLine& l) -> const LineResult& {
            return inv_.pre[&l - inv_.doc.lines.constData()];
        };
        cols << Col{QStringLiteral("Rate"), pdf::fixed(inv.w(52)), [this](int, const DocLine& l) { return amount(l.rate); }};
        if (inv.showDiscCol())
            cols << Col{QStringLiteral("Disc."), pdf::fixed(inv.w(46)),
                        [this, pre](int, const DocLine& l) -> pdf::NodePtr {
                            const LineResult& p = pre(l);
                            // A discount of 0.009 or less leaves the cell empty.
                            if (p.discount <= 0.009)
                                return t(QString(), fs_);
                            return twoLine(calc::num2(p.discount),
                                           l.discountPct > 0 && !(l.discountAmt > 0) ? pct(l.discountPct) : QString());
                        },
                        CellAlign::centerRight, sum([pre](const DocLine& l) { return pre(l).discount; })};
        if (inv.taxOn)
            cols << Col{QStringLiteral("GST"), pdf::fixed(inv.w(52)),
                        [this, pre](int, const DocLine& l) {
                            const LineResult& p = pre(l);
                            QString rate = pct(inv_.effRate(l));
                            // A positive cess rate is appended to the GST rate, as in pct(18) +
                            // "+" + pct(12).
                            if (inv_.effCess(l) > 0)
                                rate += QLatin1Char('+') + pct(inv_.effCess(l));
                            return twoLine(calc::num2(p.tax + p.cess), rate);
                        },
                        CellAlign::centerRight, sum([pre](const DocLine& l) { return pre(l).tax + pre(l).cess; })};
        cols << Col{QStringLiteral("Amount"), pdf::fixed(inv.w(64)), [this, pre](int, const DocLine& l) { return amount(pre(l).total, true); },
                    CellAlign::centerRight, sum([pre](const DocLine& l) { return pre(l).total; })};
        return cols;
    }

private:
    const Inv& inv_;
    double fs_;
};

pdf::NodePtr itemsTable(const Inv& inv)
{
    const Columns builder(inv);
    const QList<Col> cols = builder.build();
    // Cells are padded 3 points on every side on A5 and 4 on A4.
    const double p = inv.a5() ? 3 : 4;
    const QMarginsF padding(p, p, p, p);
    const double fs = inv.fs;

    QList<pdf::Extent> widths;
    for (const Col& c : cols)
        widths << c.width;
    pdf::TableStyle style;
    if (inv.boxed()) {
        style.left = style.right = style.bottom = style.continuedTop = kRuleEdge;
        style.inner = pdf::Edge{0.5, colors::rule};
    }
    auto table = pdf::table(widths, style);
    // Every header, body and footer cell goes through this box, so padding and vertical alignment
    // are uniform across the table.
    auto cellBox = [&](pdf::NodePtr content, Qt::Alignment vertical) {
        pdf::BoxStyle s;
        s.padding = padding;
        s.align = vertical;
        return pdf::box(std::move(content), s);
    };

    pdf::TableRow head;
    for (const Col& c : cols) {
        const Qt::Alignment h = c.align == CellAlign::topLeft ? Qt::AlignLeft : c.align == CellAlign::topCenter ? Qt::AlignHCenter : Qt::AlignRight;
        const QColor color = inv.minimal() ? colors::muted : inv.modern() ? QColor(Qt::white) : colors::ink;
        auto cell = cellBox(t(inv.minimal() ? c.header.toUpper() : c.header, inv.minimal() ? fs - 1.4 : fs - 0.6,
                              {.bold = true, .color = color, .letterSpacing = inv.minimal() ? 0.5 : 0, .align = h | Qt::AlignTop}),
                            Qt::AlignVCenter);
        // Only the first header cell carries the key, so the header can be found as a single
        // placement.
        if (head.cells.isEmpty())
            cell->setKey(QStringLiteral("items-head"));
        head.cells << cell;
    }
    if (inv.modern()) {
        head.fill = inv.accent;
    } else if (inv.minimal()) {
        head.bottom = {0.9, colors::ink};
    } else {
        head.fill = colors::pale;
        head.bottom = kRuleEdge;
    }
    table->setHeader(head);

    const QList<DocLine>& lines = inv.doc.lines;
    for (int i = 0; i < lines.size(); ++i) {
        pdf::TableRow row;
        for (const Col& c : cols) {
            auto cell = cellBox(c.cell(i, lines[i]), c.align == CellAlign::centerRight ? Qt::AlignVCenter : Qt::AlignTop);
            // When the second cell is added the row holds one cell, so the key "line" lands on the
            // Item cell of every row.
            if (row.cells.size() == 1)
                cell->setKey(QStringLiteral("line"));
            row.cells << cell;
        }
        if (!inv.boxed())
            row.bottom = {0.5, colors::lightRule};
        // modern shades odd-indexed rows (the second, fourth and so on) with the softer colour.
        if (inv.modern() && i % 2 == 1)
            row.fill = inv.softer;
        table->addRow(row);
    }
    // An empty document still gets one body row with "No items" in the Item column, index 1; the
    // other cells stay blank to keep the column count.
    if (lines.isEmpty()) {
        pdf::TableRow row;
        for (qsizetype i = 0; i < cols.size(); ++i)
            row.cells << cellBox(t(i == 1 ? QStringLiteral("No items") : QString(), fs,
                                   {.color = colors::muted, .align = textAlign(cols[i].align)}),
                                 Qt::AlignTop);
        table->addRow(row);
    }
    // Boxed themes pad short bills to the height of four 12-point rows. With 1 line the filler is
    // (4 - 1) x 12 = 36 points high.
    if (inv.boxed() && lines.size() < 4) {
        pdf::TableRow filler;
        for (qsizetype i = 0; i < cols.size(); ++i) {
            auto cell = pdf::spacer(0, (4 - double(lines.size())) * 12);
            if (i == 0)
                cell->setKey(QStringLiteral("filler"));
            filler.cells << cell;
        }
        table->addRow(filler);
    }
    pdf::TableRow foot;
    for (const Col& c : cols) {
        // Footer cells take the column's alignment, and right-aligned figures are kept whole.
        auto cell = cellBox(t(c.footer, fs - 0.2, {.bold = true, .align = textAlign(c.align), .whole = c.align == CellAlign::centerRight}),
                            c.align == CellAlign::centerRight ? Qt::AlignVCenter : Qt::AlignTop);
        if (foot.cells.isEmpty())
            cell->setKey(QStringLiteral("items-total"));
        foot.cells << cell;
    }
    if (inv.modern()) {
        foot.fill = inv.soft;
    } else if (inv.minimal()) {
        foot.top = {0.9, colors::ink};
    } else {
        foot.fill = colors::pale;
        foot.top = kRuleEdge;
    }
    table->addRow(foot);
    table->setKey(QStringLiteral("items"));
    return table;
}

// ---- Bottom and closing sections ----

// How the closing part of a page is drawn. Beside the amount in words the totals column usually has
// room to spare; a bill whose closing part would not fit under its items uses it: first for the
// signature, then for the notes and terms too. A boxed theme's frame closes at the top when the part
// starts a page instead of continuing the items' box.
enum class Fold { none, signature, signatureAndTerms };
// `fold` says which closing blocks move into the totals column; `topRule` asks the boxed frame to
// draw its own top because the part starts a page.
struct ClosingLook {
    Fold fold = Fold::none;
    bool topRule = false;
};

// Two cells side by side in 11 : 8: a framed one-row table in the boxed themes, else a row.
pdf::NodePtr twoColumns(const Inv& inv, const pdf::NodePtr& left, const pdf::NodePtr& right, QMarginsF rightPadding,
                        pdf::Align cross, bool topRule)
{
    // Boxed themes frame the two cells as one table with a rule between them; the top is drawn
    // only when asked.
    if (inv.boxed()) {
        auto table = pdf::table({pdf::flex(11), pdf::flex(8)},
                                {.left = kRuleEdge, .top = topRule ? kRuleEdge : pdf::Edge{}, .right = kRuleEdge, .bottom = kRuleEdge,
                                 .inner = kRuleEdge});
        table->addRow({.cells = {pdf::pad(left, QMarginsF(6, 6, 6, 6)), pdf::pad(right, rightPadding)}});
        return table;
    }
    // The other themes use a plain row with a 16-point spacer, and `cross` decides how the two
    // sides line up vertically.
    return pdf::row({{left, pdf::flex(11)}, pdf::spacer(16, 0), {right, pdf::flex(8)}}, {.cross = cross});
}

// The composition declaration, notes, terms and a challan's receiver line; nullptr when there are none.
std::shared_ptr<pdf::Column> closingTexts(const Inv& inv)
{
    const double fs = inv.fs;
    const QString notes = inv.doc.notes.value_or(QString()).trimmed();
    const QString terms = inv.termsText();
    const bool challan = inv.doc.type == DocType::challan;
    // Returns nullptr when there is no composition note, no notes, no terms and the document is
    // not a challan, so callers can drop the section.
    if (!inv.compositionNote() && notes.isEmpty() && terms.isEmpty() && !challan)
        return nullptr;
    auto left = pdf::column();
    if (inv.compositionNote()) {
        left->add(t(QStringLiteral("Composition taxable person, not eligible to collect tax on supplies."), fs - 0.8, {.bold = true}));
        left->add(pdf::gap(6));
    }
    if (!notes.isEmpty()) {
        left->add(labelCaps(inv, QStringLiteral("Notes")));
        left->add(pdf::gap(2));
        left->add(t(notes, fs - 0.8));
        left->add(pdf::gap(6));
    }
    if (!terms.isEmpty()) {
        left->add(labelCaps(inv, QStringLiteral("Terms & Conditions")));
        left->add(pdf::gap(2));
        left->add(t(terms, fs - 1.2, {.color = colors::muted}));
    }
    // Challans end with a blank line for the receiver's signature: 96 points wide on A5, 120
    // otherwise, with 22 points of room above it.
    if (challan) {
        pdf::BoxStyle lineBox;
        lineBox.width = inv.a5() ? 96 : 120;
        auto receiver = pdf::column({pdf::gap(22), pdf::box(pdf::rule({.thickness = 0.6, .color = colors::muted}), lineBox), pdf::gap(2),
                                     t(QStringLiteral("Receiver's Signature"), fs - 1, {.color = colors::muted})},
                                    {.cross = pdf::Align::start});
        left->add(receiver);
    }
    left->setKey(QStringLiteral("closing"));
    return left;
}

pdf::NodePtr bottomSection(const Inv& inv, ClosingLook look)
{
    auto left = pdf::column({wordsBlock(inv)});
    // The by-rate tax summary goes under the words only for non-gst, non-minimal themes with tax
    // shown and some tax rows. The gst theme prints the HSN table in the main flow instead.
    if (!inv.gst() && !inv.minimal() && inv.taxOn && inv.hasTax() && !inv.taxRows(false).isEmpty()) {
        left->add(pdf::gap(8));
        left->add(taxSummaryTable(inv, false));
    }
    const pdf::NodePtr bank = bankBlock(inv);
    const pdf::NodePtr qr = qrBlock(inv);
    if (bank || qr) {
        // Without bank details an empty spacer takes the flex cell, so the QR code still sits at
        // the right.
        auto row = pdf::row({{bank ? bank : pdf::spacer(0, 0), pdf::flex()}}, {.cross = pdf::Align::start});
        if (qr) {
            row->add(pdf::spacer(8, 0));
            row->add(qr);
        }
        left->add(pdf::gap(8));
        left->add(row);
    }
    auto right = pdf::column({totalsBlock(inv)});
    // Any fold moves the signature under the totals. Only signatureAndTerms also moves the notes
    // and terms.
    if (look.fold != Fold::none) {
        right->add(pdf::gap(6));
        right->add(pdf::pad(signatureBlock(inv), QMarginsF(6, 4, 6, 2)));
    }
    if (look.fold == Fold::signatureAndTerms)
        if (const auto texts = closingTexts(inv)) {
            right->add(pdf::gap(6));
            right->add(pdf::pad(texts, QMarginsF(6, 0, 6, 4)));
        }
    // The totals side is padded 4 points above and below. The cells align at the top here, unlike
    // the closing section, which aligns at the bottom.
    return twoColumns(inv, left, right, QMarginsF(0, 4, 0, 4), pdf::Align::start, look.topRule);
}

// The closing blocks that were not folded into the bottom section; nullptr when none are left.
pdf::NodePtr closingSection(const Inv& inv, Fold fold)
{
    // When everything has been folded into the bottom section, nothing is left for a separate
    // closing section.
    if (fold == Fold::signatureAndTerms)
        return nullptr;
    auto left = closingTexts(inv);
    // With only the signature folded, the texts keep the left cell beside an empty one, and there
    // is no section if there are no texts.
    if (fold == Fold::signature)
        return left ? twoColumns(inv, left, pdf::spacer(0, 0), QMarginsF(6, 6, 6, 6), pdf::Align::end, false) : nullptr;
    // Unfolded, the signature always gets its own section, with an empty column on the left when
    // there are no texts.
    return twoColumns(inv, left ? pdf::NodePtr(left) : pdf::column(), signatureBlock(inv), QMarginsF(6, 6, 6, 6), pdf::Align::end, false);
}

// The totals, the closing blocks and the business's footer note as one block that never breaks, so
// the signature always stands on the page of the total it signs.
pdf::NodePtr closingPart(const Inv& inv, ClosingLook look)
{
    // Gaps between sections are 9 in modern, 12 in minimal and 0 in the boxed themes, whose frames
    // meet directly.
    const double gap = inv.modern() ? 9 : inv.minimal() ? 12 : 0;
    auto part = pdf::column({bottomSection(inv, look)});
    if (const pdf::NodePtr closing = closingSection(inv, look.fold)) {
        if (gap > 0)
            part->add(pdf::gap(gap));
        part->add(closing);
    }
    if (const QString note = inv.business.footerNote().trimmed(); !note.isEmpty()) {
        auto block = pdf::column({pdf::gap(8), t(note, inv.fs, {.bold = true, .color = inv.modern() ? inv.accent : colors::ink, .align = kCenter})});
        block->setKey(QStringLiteral("footer-note"));
        part->add(block);
    }
    // A zero-margin pad wraps the whole part in one node, so a single key, the one closingMoved
    // looks up, covers the totals, the closing blocks and the footer note.
    auto whole = pdf::pad(part, QMarginsF());
    whole->setKey(QStringLiteral("closing-part"));
    return whole;
}

// ---- Page parts ----

pdf::NodePtr continuationHeader(const Inv& inv)
{
    auto line = pdf::row({{t(inv.business.name, inv.fs, {.bold = true}), pdf::flex()},
                          t(inv.title + QStringLiteral("  \u00B7  ") + inv.doc.number + QStringLiteral("  \u00B7  continued"),
                            inv.fs - 0.5, {.color = colors::muted, .align = kRight})},
                         {.spacing = 8});
    auto block = pdf::column({line, pdf::gap(4), pdf::rule({.thickness = 0.6, .color = colors::hairline}), pdf::gap(8)});
    block->setKey(QStringLiteral("continued"));
    return block;
}

} // namespace

namespace {

// Builds the whole page flow for one fold choice. pagesDocument may call it up to three times,
// each time on a fresh Document.
pdf::Document pagesFlow(const Inv& inv, Fold fold)
{
    const bool a5 = inv.a5();
    const double side = a5 ? 20 : 28;
    // The margins are 20 points on A5 and 28 on A4, with the bottom 6 points smaller to leave room
    // for the footer.
    const pdf::PageSpec spec{a5 ? pdf::a5() : pdf::a4(), QMarginsF(side, side, side, side - 6)};
    pdf::Document doc(spec, PdfFonts::load().theme());

    const pdf::NodePtr continued = continuationHeader(inv);
    // The continuation header is built once and reused from page 2 onward; page 1 has the full
    // header in the flow.
    doc.setHeader([continued](int page, int) { return page > 1 ? continued : nullptr; });
    const double footerSize = inv.fs - 1.6;
    doc.setFooter([footerSize](int page, int pageCount) { return pageFooter(footerSize, page, pageCount); });
    if (inv.cancelled()) {
        // A cancelled document carries the red "CANCELLED" watermark on every page through the
        // overlay.
        const pdf::NodePtr mark = pdf::watermark(QStringLiteral("CANCELLED"), {.size = 80, .bold = true, .color = colors::red}, 45, 0.13);
        doc.setOverlay([mark](int, int) { return mark; });
    }

    const double gap = inv.modern() ? 9 : inv.minimal() ? 12 : 0;
    auto addGap = [&] {
        if (gap > 0)
            doc.add(pdf::gap(gap));
    };
    doc.add(header(inv));
    addGap();
    doc.add(partySection(inv));
    addGap();
    doc.add(itemsTable(inv));
    if (inv.gst() && inv.taxOn && inv.hasTax())
        doc.add(taxSummaryTable(inv, true), taxSummaryTable(inv, true, inv.boxed()));
    addGap();
    // The second closing part has a top rule in boxed themes, for when the part starts a new page
    // instead of continuing the items' box.
    doc.add(closingPart(inv, {fold, false}), closingPart(inv, {fold, inv.boxed()}));
    return doc;
}

// Whether the closing part had to leave the page on which the items end.
bool closingMoved(const pdf::Document& doc)
{
    // The items' end is the last page holding the items-total row and the closing part's start is
    // the first page holding closing-part. If either key is missing, the result is false.
    const pdf::Layout layout = doc.layout();
    const QList<pdf::Placement> items = layout.find(QStringLiteral("items-total"));
    const QList<pdf::Placement> closing = layout.find(QStringLiteral("closing-part"));
    return !items.isEmpty() && !closing.isEmpty() && closing.first().page > items.last().page;
}

} // namespace

pdf::Document pagesDocument(const Inv& inv)
{
    // The closing part moves whole to a new page when it does not fit under the items; before that,
    // its blocks try the room under the totals.
    pdf::Document doc = pagesFlow(inv, Fold::none);
    // If the closing part already sits on the items' last page, the unfolded layout is kept.
    if (!closingMoved(doc))
        return doc;
    // The folds are tried from least to most, and the first that keeps the closing part on the
    // items' last page wins. If neither works, the unfolded layout is returned and the closing
    // part simply starts a new page.
    for (const Fold fold : {Fold::signature, Fold::signatureAndTerms})
        if (pdf::Document folded = pagesFlow(inv, fold); !closingMoved(folded))
            return folded;
    return doc;
}

} // namespace invoice_pdf
