/*
 * Turns a business, a document and an optional party into a PDF. makeInv settles the theme and
 * paper, docDocument picks the roll or page layout, and docInfo fills the PDF metadata.
 * renderDocPdf chains these steps, and buildDocPdf first reads the party through the repository.
 */
#include "services/invoice_pdf/invoice_pdf.h"

#include "data/repo.h"
#include "services/pdf_fonts.h"

#include <algorithm>

namespace invoice_pdf {

namespace {

bool isKey(const QList<Choice>& table, const QString& key)
{
    return std::any_of(table.cbegin(), table.cend(), [&key](const Choice& c) { return c.key == key; });
}

} // namespace

Inv makeInv(const Business& business, const Doc& doc, const std::optional<Party>& party, const DocPdfOptions& options)
{
    QString theme = options.theme.value_or(business.invoiceTheme());
    // A theme key not among invoiceThemes() falls back to "modern", and an unknown paper falls
    // back to "A4".
    if (!isKey(invoiceThemes(), theme))
        theme = QStringLiteral("modern");
    QString paper = options.paper.value_or(business.paperSize());
    if (!isKey(paperSizes(), paper))
        paper = QStringLiteral("A4");
    // A roll theme and roll paper imply each other. "classic" on "58mm" becomes thermal on 58mm,
    // and "thermal" on "A4" becomes thermal on 80mm.
    if (theme == u"thermal" || paper == u"80mm" || paper == u"58mm") {
        theme = QStringLiteral("thermal");
        paper = paper == u"58mm" ? QStringLiteral("58mm") : QStringLiteral("80mm");
    }
    return Inv(business, doc, party, theme, paper, options.copyLabel);
}

pdf::DocInfo docInfo(const Inv& inv)
{
    return {.title = inv.title + QLatin1Char(' ') + inv.doc.number,
            .author = inv.business.name,
            .creator = pdf_fonts::creator(),
            .producer = pdf_fonts::producer()};
}

pdf::Document docDocument(const Inv& inv) { return inv.roll() ? rollDocument(inv) : pagesDocument(inv); }

QByteArray renderDocPdf(const Business& business, const Doc& doc, const std::optional<Party>& party, const DocPdfOptions& options)
{
    (void)PdfFonts::load();
    const Inv inv = makeInv(business, doc, party, options);
    return docDocument(inv).toPdf(docInfo(inv));
}

QByteArray buildDocPdf(Repo& repo, const Business& business, const Doc& doc, const DocPdfOptions& options)
{
    (void)PdfFonts::load();
    std::optional<Party> party;
    // A missing, empty or blank party id skips the lookup and renders with no party.
    if (doc.partyId && !doc.partyId->trimmed().isEmpty())
        party = repo.party(*doc.partyId);
    return renderDocPdf(business, doc, party, options);
}

} // namespace invoice_pdf
