/*
 * Builds the receipt-printer layout of a document as one column of black blocks on a page of the
 * roll's width and zero height. Roll takes its sizes from the render state: the paper width, the
 * side margins and three text sizes. body() then fills one shared column, calling the section
 * builders from header to closing in a fixed order, so that order is the print order. rollDocument
 * pairs that column with the page spec and the loaded font theme.
 */
#include "services/invoice_pdf/invoice_pdf.h"

#include "services/pdf_fonts.h"

#include <cmath>

// The one-column receipt of a receipt printer's paper roll: a single page as long as its content.
namespace invoice_pdf {

namespace {

const Qt::Alignment kCenter = Qt::AlignHCenter | Qt::AlignTop;
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;

// Everything on the roll is black: receipt printers print nothing else.
std::shared_ptr<pdf::Text> bt(const QString& text, double size, bool bold = false, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop,
                              double letterSpacing = 0, bool whole = false)
{
    // Each roll block passes through here so that its colour is forced to black, whatever the
    // theme.
    return t(text, size, {.bold = bold, .color = Qt::black, .letterSpacing = letterSpacing, .align = align, .whole = whole});
}

// Blanks inside one figure of a line ("12 KGS", "x 50.00") that a line break must not take.
const QChar kKeep(0x00A0);

// Borrows the render state by reference, so the Inv must outlive the Roll. Each call of body()
// appends every section again to the same column, so it is called once per Roll.
class Roll {
public:
    // Text sizes step down from the base: with the default 8.6 the small size is 7.6 and the tiny
    // size 7.1. The 58mm paper gets a 57 mm width with 2.5 mm sides (52 mm of content). Any other
    // paper gets 80 mm with 4 mm sides (72 mm of content).
    explicit Roll(const Inv& inv)
        : inv_(inv), fs_(inv.fs), small_(inv.fs - 1), tiny_(inv.fs - 1.5), side_((inv.narrow() ? 2.5 : 4) * pdf::mm),
          width_((inv.narrow() ? 57 : 80) * pdf::mm)
    {
    }

    // The page height is 0; the top margin is 4 mm and the bottom margin 6 mm.
    [[nodiscard]] pdf::PageSpec page() const { return {QSizeF(width_, 0), QMarginsF(side_, 4 * pdf::mm, side_, 6 * pdf::mm)}; }

    // The receipt's blocks from top to bottom, as one column; built once per render.
    [[nodiscard]] pdf::NodePtr body() const
    {
        // These calls run in print order; moving one moves its block on the receipt.
        header();
        party();
        lines();
        totals();
        taxTable();
        qr();
        closing();
        c_->setKey(QStringLiteral("roll"));
        return c_;
    }

private:
    // These helpers are const yet still append, because c_ is a const pointer to a column that can
    // change.
    void add(const pdf::NodePtr& node) const { c_->add(node); }
    void gap(double h) const { add(pdf::gap(h)); }
    void centered(const QString& text, double size, bool bold = false, double letterSpacing = 0) const
    {
        add(bt(text, size, bold, kCenter, letterSpacing));
    }
    void plain(const QString& text, double size) const { add(bt(text, size)); }

    // The section rule: black dashes of 3 points in a band 7 points tall.
    void dash() const { add(pdf::rule({.thickness = 0.6, .color = Qt::black, .dash = 3, .gap = 3, .band = 7})); }

    // A key that takes the width left over and a value at the right edge at its natural width.
    void kvT(const QString& key, const QString& value, bool bold = false, double size = 0) const
    {
        // A size of 0 or less falls back to the base size.
        const double s = size > 0 ? size : fs_;
        // The key is flexible and takes the width the value leaves over. The value is
        // right-aligned and whole, so a long amount shrinks rather than wraps. Start cross
        // alignment keeps both tops level when the key wraps.
        add(pdf::row({{bt(key, s, bold), pdf::flex()}, bt(value, s, bold, kRight, 0, true)}, {.spacing = 4, .cross = pdf::Align::start}));
    }

    void header() const
    {
        const Inv& inv = inv_;
        // The cancelled banner comes before the logo, 2 points above the base size.
        if (inv.cancelled()) {
            centered(QStringLiteral("*** CANCELLED ***"), fs_ + 2, true);
            gap(3);
        }
        if (!inv.logo.isNull()) {
            // The logo is boxed to the full content width (page width less both sides) and 28 or
            // 36 points of height, and centred in that box.
            const double h = inv.narrow() ? 28 : 36;
            auto logo = pdf::image(inv.logo, {.width = width_ - 2 * side_, .height = h, .align = Qt::AlignCenter});
            logo->setKey(QStringLiteral("logo"));
            add(logo);
            gap(3);
        }
        centered(inv.business.name, fs_ + 3.5, true);
        for (const QString& line : inv.bizLines())
            centered(line, small_);
        if (has(inv.business.gstin))
            centered(QStringLiteral("GSTIN: ") + inv.business.gstin->toUpper(), small_, true);
        dash();
        centered(inv.title, fs_ + 1.5, true, 0.6);
        if (has(inv.copyLabel))
            centered(inv.copyLabel->toUpper(), tiny_);
        gap(3);
        // The number and the date share one bold row at the base size.
        kvT(QStringLiteral("No: ") + inv.doc.number, calc::dateShort(inv.doc.date.date()), true);
        const QString due = inv.dueLabel();
        // The due row appears only when the document has a due date; its label comes from
        // dueLabel().
        if (inv.doc.dueDate)
            kvT(due, calc::dateShort(inv.doc.dueDate->date()), false, small_);
        const QList<Pair> details = inv.details();
        // The first two detail pairs are skipped, and so is any pair whose label equals the due
        // label, since that row is already printed above.
        for (qsizetype i = 2; i < details.size(); ++i)
            if (details[i].first != due)
                kvT(details[i].first, details[i].second, false, small_);
        for (const auto& [label, value] : inv.einvoice())
            plain(label + QStringLiteral(": ") + value, tiny_);
    }

    void party() const
    {
        const Inv& inv = inv_;
        // The party section is left out entirely when the document has neither a party id nor a
        // party name.
        if (!has(inv.doc.partyId) && !has(inv.doc.partyName))
            return;
        dash();
        add(bt(inv.partyLabel() + QStringLiteral(": ") + inv.partyName(), fs_, true));
        if (const QString phone = inv.partyPhone(); !phone.trimmed().isEmpty())
            plain(QStringLiteral("Ph: ") + phone, small_);
        if (const QString address = inv.billAddress(); !address.isEmpty())
            plain(address, small_);
        if (const QString gstin = inv.partyGstin(); !gstin.trimmed().isEmpty())
            plain(QStringLiteral("GSTIN: ") + gstin.toUpper(), small_);
    }

    // Joins with a middle dot the facts the business chose to show: HSN, the GST rate (only while
    // tax is shown and the rate is above 0), a positive MRP, the batch and the expiry. When none
    // apply the result is empty, and no detail line is printed.
    [[nodiscard]] QString detailLine(const DocLine& l) const
    {
        const Business& b = inv_.business;
        QStringList parts;
        if (b.showHsn() && has(l.hsn))
            parts << QStringLiteral("HSN ") + *l.hsn;
        if (const double rate = inv_.effRate(l); inv_.taxOn && rate > 0)
            parts << QStringLiteral("GST ") + pct(rate);
        if (b.showMrp() && l.mrp > 0)
            parts << QStringLiteral("MRP ") + calc::num2(l.mrp);
        if (b.showBatch() && has(l.batchNo))
            parts << QStringLiteral("B: ") + *l.batchNo;
        if (b.showBatch() && has(l.expiry))
            parts << QStringLiteral("Exp ") + expiry(l.expiry);
        return parts.join(QStringLiteral(" \u00B7 "));
    }

    // "2 PCS x 50.00 +1 free - 10.00": quantity, unit, rate as entered, free quantity and discount.
    [[nodiscard]] QString qtyText(const DocLine& l, const LineResult& pre) const
    {
        // Non-breaking spaces keep each number next to its unit or sign. A discount of 0.009 or
        // less is left out, so one that rounds to 0.00 never shows.
        QString s = calc::qtyStr(l.qty);
        if (has(l.unit))
            s += kKeep + *l.unit;
        s += QStringLiteral(" x") + kKeep + calc::num2(l.rate);
        if (l.freeQty > 0)
            s += QStringLiteral(" +") + calc::qtyStr(l.freeQty) + kKeep + QStringLiteral("free");
        if (pre.discount > 0.009)
            s += QStringLiteral(" -") + kKeep + calc::num2(pre.discount);
        return s;
    }

    void lines() const
    {
        dash();
        kvT(QStringLiteral("Item"), QStringLiteral("Amount"), true, small_);
        dash();
        // pre is indexed in step with the document's lines, so it must hold an entry for every
        // line.
        const QList<DocLine>& lines = inv_.doc.lines;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const DocLine& l = lines[i];
            const LineResult& pre = inv_.pre[i];
            auto name = bt(l.name, fs_, true);
            // Only the first item's name carries the "line" key.
            if (i == 0)
                name->setKey(QStringLiteral("line"));
            add(name);
            if (const QString detail = detailLine(l); !detail.isEmpty())
                plain(detail, tiny_);
            if (const QStringList serials = l.serialList(); !serials.isEmpty())
                plain(QStringLiteral("S/N: ") + serials.join(QStringLiteral(", ")), tiny_);
            // The amount is the line's pre.total, before the bill discount that the totals take
            // off.
            kvT(qtyText(l, pre), calc::num2(pre.total), false, fs_ - 0.5);
            // The gap goes only between items, never after the last one.
            if (i + 1 < lines.size())
                gap(2);
        }
        dash();
        // The item count is the number of document lines. Qty is added only when qtyTotal() gives
        // a non-empty text.
        QString count = QStringLiteral("Items: ") + QString::number(lines.size());
        if (const QString qty = inv_.qtyTotal(); !qty.isEmpty())
            count += QStringLiteral("   Qty: ") + qty;
        plain(count, small_);
        gap(2);
    }

    void totals() const
    {
        for (const TotalsRow& r : inv_.totals()) {
            // The grand total sits between two dashes, upper-cased, 3 points above the base. The
            // balance is bold and 0.5 points larger. Every other row is plain.
            if (r.style == 1) {
                dash();
                kvT(r.label.toUpper(), r.value, true, fs_ + 3);
                dash();
            } else if (r.style == 2) {
                kvT(r.label, r.value, true, fs_ + 0.5);
            } else {
                kvT(r.label, r.value);
            }
        }
        gap(2);
        // The amount in words is always that of the document total, not of the balance.
        plain(calc::amountInWords(inv_.doc.total), tiny_);
    }

    void taxTable() const
    {
        const Inv& inv = inv_;
        // No tax table appears when tax is hidden or the document's tax total is within 0.0001 of
        // zero.
        if (!inv.taxOn || !inv.hasTax())
            return;
        QList<TaxRow> rows;
        // Rates that carry no tax are dropped; if every rate drops out, no table is printed.
        for (const TaxRow& r : inv.taxRows(false))
            if (std::abs(r.tax()) > 0.0001)
                rows << r;
        if (rows.isEmpty())
            return;
        dash();
        const bool igst = inv.doc.isIgst;
        QStringList headers{QStringLiteral("GST"), QStringLiteral("Taxable")};
        if (igst)
            headers << QStringLiteral("IGST");
        else
            headers << QStringLiteral("CGST") << QStringLiteral("SGST");
        // The rate column gets a 0.8 share and every other column a share of 1. With CGST and SGST
        // the shares total 3.8, so the rate column takes about 21% of the width.
        QList<pdf::Extent> widths{pdf::flex(0.8)};
        for (qsizetype i = 1; i < headers.size(); ++i)
            widths << pdf::flex(1);
        auto table = pdf::table(widths);
        auto cells = [this](const QStringList& texts, bool bold) {
            QList<pdf::NodePtr> out;
            // The first cell is left-aligned. The figures are right-aligned, whole, and indented 3
            // points on the left. Every cell gets 0.8 points of padding above and below.
            for (qsizetype i = 0; i < texts.size(); ++i)
                out << pdf::pad(bt(texts[i], tiny_, bold, i == 0 ? Qt::AlignLeft | Qt::AlignTop : kRight, 0, i > 0), QMarginsF(i > 0 ? 3 : 0, 0.8, 0, 0.8));
            return out;
        };
        table->setHeader({.cells = cells(headers, true)});
        for (const TaxRow& r : rows) {
            QStringList texts{pct(r.rate), calc::num2(r.taxable)};
            if (igst)
                texts << calc::num2(r.igst);
            else
                texts << calc::num2(r.cgst) << calc::num2(r.sgst);
            table->addRow({.cells = cells(texts, false)});
        }
        table->setKey(QStringLiteral("tax-table"));
        add(table);
    }

    void qr() const
    {
        // No QR section when qrAmount() gives no amount.
        const std::optional<double> amount = inv_.qrAmount();
        if (!amount)
            return;
        dash();
        // The code is drawn at size 92 on the 58mm paper and 110 otherwise, centred across the
        // column.
        auto code = pdf::column({pdf::qrCode(inv_.upiLink(*amount), inv_.narrow() ? 92 : 110)}, {.cross = pdf::Align::center});
        code->setKey(QStringLiteral("qr"));
        add(code);
        gap(2);
        centered(QStringLiteral("Scan & pay ") + calc::inr(*amount), fs_, true);
        // A business without a UPI id prints "UPI: " with nothing after it.
        centered(QStringLiteral("UPI: ") + inv_.business.upiId.value_or(QString()), small_);
    }

    void closing() const
    {
        const Inv& inv = inv_;
        // Notes are printed only when they are non-empty after trimming.
        if (const QString notes = inv.doc.notes.value_or(QString()).trimmed(); !notes.isEmpty()) {
            dash();
            plain(notes, small_);
        }
        if (inv.compositionNote()) {
            gap(2);
            plain(QStringLiteral("Composition taxable person, not eligible to collect tax on supplies."), tiny_);
        }
        // A sales invoice's roll stays short: its terms are for the page layouts.
        if (const QString terms = inv.termsText(); !terms.isEmpty() && inv.doc.type != DocType::sale) {
            gap(2);
            auto text = bt(terms, tiny_);
            text->setKey(QStringLiteral("terms"));
            add(text);
        }
        dash();
        // The footer note is centred in bold at the base size, and only when it is non-empty after
        // trimming.
        if (const QString note = inv.business.footerNote().trimmed(); !note.isEmpty())
            centered(note, fs_, true);
        gap(2);
        // The credit line is 2 points below the base size, in black.
        add(pdf_fonts::ombrevaleCredit(fs_ - 2, true, Qt::black));
    }

    const Inv& inv_;
    const double fs_, small_, tiny_, side_, width_;
    // The one column every section appends to; it is created with the Roll.
    const std::shared_ptr<pdf::Column> c_ = pdf::column();
};

} // namespace

pdf::Document rollDocument(const Inv& inv)
{
    const Roll roll(inv);
    pdf::Document doc(roll.page(), PdfFonts::load().theme());
    doc.add(roll.body());
    return doc;
}

} // namespace invoice_pdf
