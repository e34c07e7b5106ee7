/*
 * Lays out a report as a pdf::Document. A header node is built once and returned for every page,
 * followed by an optional block of summary label/value pairs and then the table. The table's
 * column headings are set with setHeader, and an optional footer row is added after the body rows.
 * buildTablePdf builds that document and writes it out with the creator and producer names from
 * pdf_fonts. The header, summary, table, first heading cell and each body row's first cell carry
 * keys in the layout.
 */
#include "services/table_pdf.h"

#include "core/calc.h"
#include "services/pdf_fonts.h"

#include <QDate>

namespace table_pdf {

namespace {

const QColor kBand(0x3D, 0x3B, 0xF3);
const QColor kShade(0xF4, 0xF4, 0xFB);
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kLabelGrey(0x61, 0x61, 0x61);
constexpr double kMargin = 28;
constexpr double kCellSize = 8.5;
const QMarginsF kCellPadding(5, 4, 5, 4);

pdf::NodePtr pageHeader(const TableBusiness& business, const QString& title, const QString& subtitle)
{
    auto left = pdf::column();
    // The business name always shows, while the GSTIN (trimmed) and address lines are added only
    // when they are not empty.
    left->add(pdf::text(business.name, {.size = 15, .bold = true}));
    if (const QString gstin = business.gstin.value_or(QString()).trimmed(); !gstin.isEmpty())
        left->add(pdf::text(QStringLiteral("GSTIN: ") + gstin, {.size = 9}));
    if (const QString address = business.fullAddress(); !address.isEmpty())
        left->add(pdf::text(address, {.size = 9}));

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;
    // Because the date comes from currentDate when this node is built and the node is reused for
    // every page, all pages show the same Generated date.
    auto side = pdf::column({pdf::text(title, {.size = 14, .bold = true, .color = kBand, .align = right}),
                             pdf::text(subtitle, {.size = 9, .align = right}),
                             pdf::text(QStringLiteral("Generated ") + calc::dateStr(QDate::currentDate()),
                                       {.size = 8, .color = kGrey, .align = right})},
                            {.cross = pdf::Align::end});
    // The left block takes the flexible room, keeping the title column against the right margin;
    // the gap separates the header from what follows.
    auto header = pdf::column({pdf::row({{left, pdf::flex()}, side}, {.spacing = 12}), pdf::gap(10)});
    header->setKey(QStringLiteral("page-header"));
    return header;
}

pdf::NodePtr summaryChips(const QList<QPair<QString, QString>>& summary)
{
    auto chips = pdf::wrap({}, 18, 6);
    // Each pair becomes a small grey label above its value in bold.
    for (const auto& [label, value] : summary)
        chips->add(pdf::column({pdf::text(label, {.size = 8, .color = kLabelGrey}),
                                pdf::text(value, {.size = 11, .bold = true})},
                               {.cross = pdf::Align::start}));
    auto block = pdf::column({chips, pdf::gap(10)});
    block->setKey(QStringLiteral("summary"));
    return block;
}

std::shared_ptr<pdf::Node> cell(const QString& text, const pdf::TextStyle& style)
{
    return pdf::pad(pdf::text(text, style), kCellPadding);
}

pdf::NodePtr reportTable(const QStringList& headers, const QSet<int>& rightAligned, const QList<QStringList>& rows,
                         const std::optional<QStringList>& footer)
{
    const auto columnCount = headers.size();
    // Every column starts sized to its content, and the table is asked to stretch.
    auto table = pdf::table(QList<pdf::Extent>(columnCount, pdf::content()), {.stretch = true});

    pdf::TableRow head{.fill = kBand};
    for (qsizetype i = 0; i < columnCount; ++i) {
        // In right-aligned columns the heading sits right and vertically centred, and every other
        // heading is centred.
        const Qt::Alignment align = rightAligned.contains(int(i)) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter;
        auto c = cell(headers[i], {.size = kCellSize, .bold = true, .color = Qt::white, .align = align});
        if (i == 0)
            c->setKey(QStringLiteral("head"));
        head.cells.append(c);
    }
    table->setHeader(head);

    // Because the footer joins the body as its last row, the alternating shading applies to it
    // too: after 4 rows it has index 4 and stays unshaded.
    QList<QStringList> body = rows;
    if (footer)
        body.append(*footer);
    for (qsizetype r = 0; r < body.size(); ++r) {
        pdf::TableRow row;
        // An odd index means the row is shaded, so index 0, the first body row, is plain.
        if (r % 2 == 1) // the second, fourth, ... row under the header
            row.fill = kShade;
        // Only min(columns, cells) cells are added: with 4 headings, a 6-cell row loses its last
        // two and a 2-cell row adds just two.
        for (qsizetype i = 0; i < std::min(columnCount, body[r].size()); ++i) {
            const Qt::Alignment align = rightAligned.contains(int(i)) ? Qt::AlignRight | Qt::AlignVCenter
                                                                      : Qt::AlignLeft | Qt::AlignTop;
            auto c = cell(body[r][i], {.size = kCellSize, .align = align});
            // Keys use the body index, so a footer after 10 rows is keyed "row10".
            if (i == 0)
                c->setKey(QStringLiteral("row%1").arg(r));
            row.cells.append(c);
        }
        table->addRow(row);
    }
    table->setKey(QStringLiteral("table"));
    return table;
}

pdf::NodePtr pageFooter(int page, int pageCount)
{
    const QString number = QStringLiteral("Page %1 of %2").arg(page).arg(pageCount);
    // The flexible empty spacer pushes the page number to the right edge, with the credit on the
    // left.
    return pdf::row({pdf_fonts::ombrevaleCredit(7.5), {pdf::spacer(0, 0), pdf::flex()},
                     pdf::text(number, {.size = 8, .color = kGrey, .align = Qt::AlignRight | Qt::AlignTop})},
                    {.cross = pdf::Align::center});
}

} // namespace

pdf::Document buildTableDocument(const TableBusiness& business, const QStringList& headers,
                                 const QSet<int>& rightAligned, const QList<QStringList>& rows,
                                 const QString& subtitle, const QList<QPair<QString, QString>>& summary,
                                 const QString& title, const TableOptions& options)
{
    const PdfFonts& fonts = PdfFonts::load();
    // Every side gets the same margin, and the orientation comes from options.
    pdf::Document doc({pdf::a4(options.landscape), QMarginsF(kMargin, kMargin, kMargin, kMargin)}, fonts.theme());
    const pdf::NodePtr header = pageHeader(business, title, subtitle);
    // The lambda ignores the page number and count, so every page gets the same node.
    doc.setHeader([header](int, int) { return header; });
    doc.setFooter(pageFooter);
    // An empty summary adds no block, not even its trailing gap.
    if (!summary.isEmpty())
        doc.add(summaryChips(summary));
    doc.add(reportTable(headers, rightAligned, rows, options.footer));
    return doc;
}

QByteArray buildTablePdf(const TableBusiness& business, const QStringList& headers, const QSet<int>& rightAligned,
                         const QList<QStringList>& rows, const QString& subtitle,
                         const QList<QPair<QString, QString>>& summary, const QString& title,
                         const TableOptions& options)
{
    const pdf::Document doc = buildTableDocument(business, headers, rightAligned, rows, subtitle, summary, title, options);
    // The bytes come from the same document that buildTableDocument returns, so both entry points
    // lay out a table identically.
    return doc.toPdf({.creator = pdf_fonts::creator(), .producer = pdf_fonts::producer()});
}

} // namespace table_pdf
