/*
 * Lays out barcode labels, one fixed-size box per item, holding an optional business name and item
 * name, a Code 128 barcode, a price row and a batch and expiry line. Text sizes follow how small
 * and narrow the label is. labelsDocument draws each request once and reuses that node for every
 * copy. It then gives each label its own page on a roll, or places the labels in a grid over A4
 * sheets with a credit line where room is left. With nothing to print, it returns one page saying
 * so. A barcode too dense for its label raises a ValidationError, and no document is made.
 */
#include "services/label_pdf.h"

#include "core/calc.h"
#include "core/errors.h"
#include "services/invoice_pdf/render_state.h"
#include "services/pdf_fonts.h"

#include <cmath>

namespace label_pdf {

namespace {

const Qt::Alignment kCenter = Qt::AlignHCenter | Qt::AlignTop;

// Absent, or only whitespace.
bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// The sizes of one label, in points, by how small and narrow it is.
struct Sizes {
    double pad, name, price, business, code, batch;
};

// A label is small under 65 points tall and narrow under 115 points wide. The a4_65 label (38.1 x
// 21.2 mm, about 108 x 60 points) is both, so it gets padding 3. The a4_24 label (about 198 x 105
// points) is full. The 38x25 roll label (about 108 x 71 points) is narrow only.
Sizes sizesFor(double w, double h)
{
    const bool small = h < 65, narrow = w < 115;
    const bool full = !small && !narrow;
    return {.pad = small ? 3.0 : 5.0,
            .name = full ? 7.6 : 6.3,
            .price = full ? 8.8 : 7.2,
            .business = small ? 5.0 : 6.0,
            .code = small ? 5.0 : 6.0,
            .batch = small ? 4.6 : 5.4};
}

// MRP counts only when enabled and positive; the sale price (labelPrice) only when enabled and
// positive. When both show and the price is at least half a paisa below MRP, the MRP is struck
// through at 1.5 points smaller, followed by a 4-point space and the bold price. Otherwise MRP
// alone wins over the sale price. Returns null when nothing shows.
pdf::NodePtr priceRow(const Business& business, const Item& item, const LabelOptions& options, double size)
{
    const double price = labelPrice(business, item);
    const bool mrp = options.showMrp && item.mrp > 0;
    const bool sale = options.showPrice && price > 0;
    QList<pdf::NodePtr> parts;
    if (mrp && sale && price < item.mrp - 0.005) {
        auto struck = pdf::text(QStringLiteral("MRP ") + priceText(item.mrp), {.size = size - 1.5, .strike = true});
        struck->setKey(QStringLiteral("mrp-struck"));
        parts << struck << pdf::spacer(4, 0) << pdf::text(priceText(price), {.size = size, .bold = true});
    } else if (mrp) {
        parts << pdf::text(QStringLiteral("MRP ") + priceText(item.mrp), {.size = size, .bold = true});
    } else if (sale) {
        parts << pdf::text(priceText(price), {.size = size, .bold = true});
    }
    if (parts.isEmpty())
        return nullptr;
    // The parts are centred across the row and aligned at their bottom edges, so the smaller
    // struck MRP sits level with the price.
    auto row = pdf::row({}, {.main = pdf::Align::center, .cross = pdf::Align::end});
    for (const pdf::NodePtr& part : parts)
        row->add(part);
    row->setKey(QStringLiteral("price"));
    return row;
}

// One label of w x h points.
pdf::NodePtr label(const Business& business, const LabelItem& request, const LabelOptions& options, double w, double h)
{
    const Item& item = request.item;
    const Sizes s = sizesFor(w, h);
    auto content = pdf::column();
    if (options.showBusiness)
        content->add(pdf::text(business.name.toUpper(), {.size = s.business, .bold = true, .letterSpacing = 0.3, .align = kCenter, .maxLines = 1}));
    if (options.showName)
        content->add(pdf::text(item.name, {.size = s.name, .align = kCenter, .maxLines = s.pad < 5 ? 1 : 2}));
    content->add(pdf::gap(1.5));

    const QString code = payload(item);
    auto bars = std::make_shared<pdf::Code128>(
        code, pdf::BarcodeStyle{.height = 6, .showText = options.showCode, .text = {.size = s.code, .letterSpacing = 0.6}, .textGap = 0.5});
    // The barcode's width is the label less its side padding of pad + 1 on each side.
    const double barsWidth = w - 2 * (s.pad + 1);
    // Width per module is the usable width divided by the module count. Below kMinModuleMm
    // millimetres the whole document fails with an error that gives the label size in mm to three
    // significant figures.
    if (barsWidth / bars->moduleCount() < kMinModuleMm * pdf::mm)
        throw ValidationError(QStringLiteral("The barcode \"%1\" of %2 is too long to scan on a %3 x %4 mm label: "
                                             "choose a wider label or a shorter barcode")
                                  .arg(code, item.name, QString::number(w / pdf::mm, 'g', 3), QString::number(h / pdf::mm, 'g', 3)));
    bars->setKey(QStringLiteral("barcode"));
    // The barcode flexes to fill the height the other blocks leave.
    content->add(bars, pdf::flex());

    if (auto price = priceRow(business, item, options, s.price)) {
        content->add(pdf::gap(1));
        content->add(price);
    }
    QStringList batch;
    // Batch and expiry share one line, joined by two spaces. The expiry shows as MM/YY when it
    // reads as an ISO date.
    if (!blank(request.batchNo))
        batch << QStringLiteral("B: ") + *request.batchNo;
    if (!blank(request.expiry))
        batch << QStringLiteral("Exp: ") + invoice_pdf::expiry(request.expiry);
    if (!batch.isEmpty())
        content->add(pdf::text(batch.join(QStringLiteral("  ")), {.size = s.batch, .align = kCenter, .maxLines = 1}));

    pdf::BoxStyle box;
    box.width = w;
    box.height = h;
    // The sides get one point more padding than the top and bottom.
    box.padding = QMarginsF(s.pad + 1, s.pad, s.pad + 1, s.pad);
    auto node = pdf::box(content, box);
    node->setKey(QStringLiteral("label"));
    return node;
}

// A4 with 20 mm margins on all sides. The box fills the usable height and centres the message
// vertically.
pdf::Document emptyDocument(const pdf::FontTheme& fonts)
{
    const double margin = 20 * pdf::mm;
    pdf::Document doc({pdf::a4(), QMarginsF(margin, margin, margin, margin)}, fonts);
    pdf::BoxStyle page;
    page.height = pdf::a4().height() - 2 * margin;
    page.align = Qt::AlignVCenter;
    doc.add(pdf::box(pdf::text(QStringLiteral("No labels to print"), {.size = 12, .align = kCenter}), page));
    return doc;
}

} // namespace

// Sizes are in millimetres. The sheet keys name their label counts: 3 x 8 = 24, 4 x 10 = 40, 5 x
// 13 = 65. Roll entries have no grid: one label per page.
const QList<Geo>& layouts()
{
    static const QList<Geo> all{
        {.key = QStringLiteral("a4_24"), .columns = 3, .rows = 8, .width = 70, .height = 37, .top = 0.5},
        {.key = QStringLiteral("a4_40"), .columns = 4, .rows = 10, .width = 52.5, .height = 29.7},
        {.key = QStringLiteral("a4_65"), .columns = 5, .rows = 13, .width = 38.1, .height = 21.2, .left = 4.65, .top = 10.7, .gap = 2.5},
        {.key = QStringLiteral("roll_50x25"), .width = 50, .height = 25, .roll = true},
        {.key = QStringLiteral("roll_38x25"), .width = 38, .height = 25, .roll = true},
    };
    return all;
}

const Geo& layout(const QString& key)
{
    for (const Geo& g : layouts())
        if (g.key == key)
            return g;
    // An unknown key falls back to the second entry, a4_40.
    return layouts()[1];
}

// Tries the barcode and then the code, trimmed, taking the first that Code 128 can encode.
// Otherwise it uses the id without hyphens, upper-cased: an empty one gives "ITEM", and one of 22
// characters or more keeps only its first 10 (32 characters give 10).
QString payload(const Item& item)
{
    for (const auto* text : {&item.barcode, &item.code})
        if (!blank(*text) && pdf::canEncodeCode128((*text)->trimmed()))
            return (*text)->trimmed();
    QString id = QString(item.id).remove(QLatin1Char('-')).toUpper();
    if (id.isEmpty())
        return QStringLiteral("ITEM");
    return id.size() < 22 ? id : id.left(10);
}

double labelPrice(const Business& business, const Item& item)
{
    // A price already including tax, a business that is not GST, or a composition business keeps
    // the stored price. Otherwise tax and cess are added: 100 at 18% gives 118.00, and 99.99 at
    // 12% gives 111.9888, rounded to 111.99.
    if (item.priceInclTax || !business.isGst() || business.isComposition())
        return item.salePrice;
    const double r = item.taxRate + item.cessRate;
    return r > 0 ? calc::round2(item.salePrice * (1 + r / 100)) : item.salePrice;
}

QString priceText(double amount)
{
    const double v = calc::round2(amount);
    // The second argument is true only when the rounded amount has a fraction: false for 118, true
    // for 111.99.
    return calc::inr(v, v != std::round(v));
}

pdf::Document labelsDocument(const Business& business, const QList<LabelItem>& items, const QString& layoutKey, const LabelOptions& options)
{
    const pdf::FontTheme fonts = PdfFonts::load().theme();
    const Geo& geo = layout(layoutKey);
    const double w = geo.width * pdf::mm, h = geo.height * pdf::mm;

    // Copies share one drawing of their label.
    QList<pdf::NodePtr> print;
    // Requests with zero or negative copies are skipped. Each label is drawn once, and its node is
    // listed once per copy.
    for (const LabelItem& request : items) {
        if (request.copies <= 0)
            continue;
        const pdf::NodePtr node = label(business, request, options, w, h);
        for (int i = 0; i < request.copies; ++i)
            print << node;
    }
    if (print.isEmpty())
        return emptyDocument(fonts);

    if (geo.roll) {
        // Each roll page is exactly one label with no margins, and a page break comes before every
        // label after the first.
        pdf::Document doc({QSizeF(w, h), QMarginsF()}, fonts);
        for (qsizetype i = 0; i < print.size(); ++i) {
            if (i > 0)
                doc.pageBreak();
            doc.add(print[i]);
        }
        return doc;
    }

    const QSizeF page = pdf::a4();
    pdf::Document doc({page, QMarginsF()}, fonts);
    // The credit line goes under the last row where the sheet leaves room for it.
    pdf::NodePtr credit;
    QRectF creditAt;
    // Works in mm against the A4 height of 297. a4_65 ends at 10.7 + 13 x 21.2 = 286.3, leaving
    // 10.7 and so room for the credit. a4_24 ends at 0.5 + 8 x 37 = 296.5, leaving 0.5, so it gets
    // no credit.
    if (297 - (geo.top + geo.rows * geo.height) >= 5) {
        credit = pdf_fonts::ombrevaleCredit(5.5, true);
        const double ch = credit->measure(pdf::Env{fonts}, page.width());
        // The credit is measured at full page width and placed 2.5 mm above the bottom edge of the
        // sheet.
        creditAt = QRectF(0, page.height() - 2.5 * pdf::mm - ch, page.width(), ch);
    }
    const int per = geo.perPage();
    for (qsizetype first = 0; first < print.size(); first += per) {
        if (first > 0)
            doc.pageBreak();
        auto sheet = pdf::stack(page);
        for (int i = 0; i < per && first + i < print.size(); ++i) {
            // Labels fill each row left to right: with 5 columns, i = 6 lands in row 1, column 1.
            // Columns are spaced by width plus gap, while rows sit edge to edge.
            const int column = i % geo.columns, row = i / geo.columns;
            sheet->add(print[first + i], QRectF((geo.left + column * (geo.width + geo.gap)) * pdf::mm, (geo.top + row * geo.height) * pdf::mm, w, h));
        }
        // Every sheet gets the same credit node, in the same place.
        if (credit)
            sheet->add(credit, creditAt);
        doc.add(sheet);
    }
    return doc;
}

QByteArray buildLabelsPdf(const Business& business, const QList<LabelItem>& items, const QString& layoutKey, const LabelOptions& options)
{
    (void)PdfFonts::load();
    // The PDF's title is fixed, its author is the business name, and its creator comes from
    // pdf_fonts.
    return labelsDocument(business, items, layoutKey, options)
        .toPdf({.title = QStringLiteral("Barcode labels"), .author = business.name, .creator = pdf_fonts::creator()});
}

} // namespace label_pdf
