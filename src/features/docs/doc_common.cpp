/*
 * Shared helpers behind the document screens: type-dependent words, colours and money direction,
 * PDF output, the WhatsApp text, recurring dates, lookups and stock warnings, plus the TypeTag
 * chip. printDoc and shareDoc build the PDF synchronously through buildPdf and then hand it to the
 * files service. That service's callbacks may run after the screen is gone, so both functions hold
 * the screen as a QPointer and toast only while it is alive. The database helpers run plain SQL
 * through Repo::db and skip soft-deleted rows with deleted_at IS NULL.
 */
#include "features/docs/doc_common.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/i18n.h"
#include "features/docs/doc_text.h"
#include "data/repo.h"
#include "platform/platform.h"
#include "services/files.h"
#include "services/invoice_pdf/invoice_pdf.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace docs {

namespace {

using text::hasText;
using text::tx;

// The PDF of the document in the business's theme and paper, with the copy label when one is given.
QByteArray buildPdf(Repo& repo, const Business& business, const Doc& doc, const std::optional<QString>& copyLabel)
{
    invoice_pdf::DocPdfOptions options;
    options.copyLabel = copyLabel;
    return invoice_pdf::buildDocPdf(repo, business, doc, options);
}

// "<failure>: <reason>" as an error toast, only while the screen is shown.
void reportOn(const QPointer<QWidget>& screen, const QString& failure, std::exception_ptr error)
{
    // The QPointer becomes null once the screen is destroyed, so a late error is dropped instead
    // of toasting on a dead widget.
    if (screen)
        ui::toast(screen, failure + QStringLiteral(": ") + ui::reasonOf(error), true);
}

} // namespace

QList<std::pair<QString, QString>> statusOptions(bool ledger)
{
    // The first of each pair is the stored status code and stays untranslated; only the label goes
    // through tx.
    if (ledger)
        return {{QStringLiteral("unpaid"), tx("Unpaid")},
                {QStringLiteral("partial"), tx("Partial")},
                {QStringLiteral("paid"), tx("Paid")},
                {QStringLiteral("overdue"), tx("Overdue")},
                {QStringLiteral("cancelled"), tx("Cancelled")}};
    return {{QStringLiteral("open"), tx("Open")},
            {QStringLiteral("converted"), tx("Converted")},
            {QStringLiteral("cancelled"), tx("Cancelled")}};
}

QString typeShort(DocType type)
{
    return i18n::tr(type.shortLabel());
}

QString typeLabel(DocType type)
{
    return i18n::tr(type.label());
}

QColor docColor(DocType type)
{
    using namespace theme::fixed;
    switch (type) {
    case DocType::sale:
        return theme::argb(brand);
    case DocType::purchase:
        return theme::argb(red);
    case DocType::saleReturn:
    case DocType::purchaseReturn:
        return theme::argb(amber);
    default:
        return theme::argb(teal);
    }
}

bool moneyIn(DocType type)
{
    return type != DocType::saleReturn && type != DocType::purchase;
}

QString paidWord(DocType type)
{
    return moneyIn(type) ? tx("Received") : tx("Paid");
}

QString dueLabel(DocType type)
{
    switch (type) {
    case DocType::quotation:
    case DocType::proforma:
        return tx("Valid until");
    case DocType::saleOrder:
    case DocType::challan:
    case DocType::purchaseOrder:
        return tx("Delivery by");
    default:
        return tx("Due date");
    }
}

QString pdfName(const Doc& doc)
{
    // Uses the English shortLabel rather than the translated typeShort, so the file name stays the
    // same whatever the interface language.
    return doc.type.shortLabel() + QLatin1Char('_') + doc.number + QStringLiteral(".pdf");
}

QString printJobName(const Doc& doc)
{
    return doc.type.shortLabel() + QLatin1Char(' ') + doc.number;
}

void printDoc(QWidget* screen, files::Files& files, Repo& repo, const Business& business, const Doc& doc,
              const std::optional<QString>& copyLabel)
{
    const QPointer<QWidget> shown(screen);
    const QString failure = tx("Could not print");
    QByteArray pdf;
    try {
        // A build failure is reported and returns before any print dialog opens.
        pdf = buildPdf(repo, business, doc, copyLabel);
    } catch (...) {
        reportOn(shown, failure, std::current_exception());
        return;
    }
    try {
        // A dialog the user cancelled is no failure; a job that failed says why.
        files.printPdf(pdf, printJobName(doc), [shown, failure](const platform::PrintResult& result) {
            if (result.status == platform::PrintResult::Status::failed && shown)
                ui::toast(shown, failure + QStringLiteral(": ") + result.error, true);
        });
    } catch (...) {
        // Catches a throw from printPdf itself, separate from failures that arrive through the
        // callback.
        reportOn(shown, failure, std::current_exception());
    }
}

void shareDoc(QWidget* screen, files::Files& files, Repo& repo, const Business& business, const Doc& doc,
              const std::optional<QString>& copyLabel)
{
    const QPointer<QWidget> shown(screen);
    const QString failure = tx("Could not share");
    try {
        const QByteArray pdf = buildPdf(repo, business, doc, copyLabel);
        // If the screen went away while the PDF was being built, nothing is shared, since
        // context.screen would point at a dead widget.
        if (!shown)
            return;
        files::Context context;
        context.screen = screen;
        context.notify = [shown](const QString& message) {
            if (shown)
                ui::toast(shown, message);
        };
        // Only a failed outcome is reported here. Other messages from the service reach the user
        // through context.notify.
        files.sharePdf(context, pdf, pdfName(doc), [shown, failure](files::Outcome<void> outcome) {
            if (outcome.failed())
                reportOn(shown, failure, outcome.error());
        });
    } catch (...) {
        reportOn(shown, failure, std::current_exception());
    }
}

QString whatsAppText(const Business& business, const Doc& doc)
{
    // This is the same rounded balance as balanceOf, so the message and the page agree on whether
    // anything is due.
    const double balance = calc::round2(doc.total - doc.paid);
    const QString party = hasText(doc.partyName) ? *doc.partyName : QStringLiteral("Cash sale");
    QStringList lines;
    lines << tx("Hello") + QLatin1Char(' ') + party + QLatin1Char(',');
    lines << doc.type.shortLabel() + QLatin1Char(' ') + doc.number + QStringLiteral(" · ") + calc::dateStr(doc.date.date());
    lines << tx("Amount") + QStringLiteral(": ") + calc::inr(doc.total);
    // The paid and balance lines appear only for ledger types that are not cancelled. A
    // quotation's or order's message stops at the amount.
    if (doc.type.isLedger() && !doc.isCancelled()) {
        if (doc.paid > 0.009)
            lines << paidWord(doc.type) + QStringLiteral(": ") + calc::inr(doc.paid);
        if (balance > 0.009) {
            QString due = tx("Balance due") + QStringLiteral(": ") + calc::inr(balance);
            if (doc.dueDate)
                due += QStringLiteral(" (") + tx("due by") + QLatin1Char(' ') + calc::dateStr(doc.dueDate->date()) + QLatin1Char(')');
            lines << due;
            // The UPI link is added only when money comes in to the shop and the business has a
            // UPI id, and it asks for the open balance.
            if (hasText(business.upiId) && moneyIn(doc.type))
                lines << tx("Pay by UPI") + QStringLiteral(": ") + calc::upiLink(business.name, doc.number, *business.upiId, balance);
        }
    }
    // The empty entry becomes a blank line between the body and the thanks.
    lines << QString();
    QString thanks = tx("Thank you") + QStringLiteral(" — ") + business.name;
    if (hasText(business.phone))
        thanks += QStringLiteral(" · ") + *business.phone;
    lines << thanks;
    return lines.join(QLatin1Char('\n'));
}

QDateTime nextRecurring(const QDateTime& date, const QString& frequency, int dayOfMonth)
{
    if (frequency == u"weekly")
        return date.addSecs(7 * 24 * 3600);
    return recurrence::next(date.date(), frequency, dayOfMonth).startOfDay();
}

void removeDoc(Repo& repo, const QString& docId, bool deleting)
{
    // The schedule check comes first, so a stop is only attempted when a schedule exists. Both
    // writes share this transaction.
    repo.db().tx([&] {
        // A schedule would go on copying a bill that no longer counts.
        if (repo.recurringFor(docId))
            repo.stopRecurring(docId);
        if (deleting)
            repo.deleteDoc(docId);
        else
            repo.cancelDoc(docId);
    });
}

QList<Doc> derivedDocs(Repo& repo, const QString& docId)
{
    QList<Doc> out;
    // Only columns of the documents table are read and each row goes to Doc::fromRow, so the
    // results carry no lines. seq orders documents that share a date.
    const Rows rows = repo.db().query(QStringLiteral("SELECT * FROM documents WHERE ref_doc_id = ? AND deleted_at IS NULL "
                                                     "ORDER BY date, seq"),
                                      {docId});
    for (const Row& row : rows)
        out << Doc::fromRow(row);
    return out;
}

std::optional<double> lastRateFor(Repo& repo, const QString& partyId, const QString& itemId, DocType type)
{
    // The ordering takes the newest document by date, then seq, and within it the line sorted
    // last, so an item repeated on that document takes that last line's rate.
    const QVariant rate = repo.db().scalar(
        QStringLiteral("SELECT l.rate FROM document_lines l JOIN documents d ON d.id = l.document_id "
                       "WHERE d.party_id = ? AND l.item_id = ? AND d.type = ? AND d.deleted_at IS NULL "
                       "AND l.deleted_at IS NULL AND d.status <> 'cancelled' "
                       "ORDER BY d.date DESC, d.seq DESC, l.sort DESC LIMIT 1"),
        {partyId, itemId, type.code()});
    // When no line matches, the scalar is null, and the result is none rather than a zero rate.
    if (rate.isNull())
        return std::nullopt;
    return rate.toDouble();
}

double lineAmount(const DocLine& line, bool gstOn, bool isIgst)
{
    // With GST off, both the tax and cess rates are zeroed, while quantity, rate, the inclusive
    // flag and both discounts still apply.
    return calc::calcLine(LineInput{.qty = line.qty,
                                    .rate = line.rate,
                                    .inclusive = line.priceInclTax,
                                    .discountPct = line.discountPct,
                                    .discountAmt = line.discountAmt,
                                    .taxRate = gstOn ? line.taxRate : 0,
                                    .cessRate = gstOn ? line.cessRate : 0,
                                    .isIgst = isIgst})
        .total;
}

bool isSellSide(DocType type)
{
    return type.isSales() && type != DocType::saleReturn;
}

bool stockComesIn(DocType type)
{
    // Purchase orders are counted even though their stockEffect is not positive, because their
    // stock is still to come in.
    return type.stockEffect() > 0 || type == DocType::purchaseOrder;
}

bool warnsOnStock(DocType type)
{
    // isSellSide adds the selling types to those that take stock out.
    return type.stockEffect() < 0 || isSellSide(type);
}

bool beyondStock(double wanted, double available)
{
    // Example: wanted 5.00005 against 5 available is not beyond, since the 0.0001 margin absorbs
    // the rounding of fractional quantities.
    return wanted > available + 0.0001;
}

QString stockWarningText(double available, const QString& unit)
{
    // "Only -2 in stock" would read as if some were left.
    if (available < 0)
        return tx("Stock is already below zero") + QStringLiteral(" (\u2212") + QString(calc::qtyStr(-available) + u' ' + unit).trimmed() + u')';
    // Example: 4 and PCS give "Only 4 PCS in stock"; only the fixed words are translated.
    return tx("Only") + QLatin1Char(' ') + calc::qtyStr(available) + QLatin1Char(' ') + unit + QLatin1Char(' ') + tx("in stock");
}

QStringList splitSerials(const QString& text)
{
    // Static, so the pattern is compiled once. A run of mixed separators counts as a single split.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList out;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
        const QString serial = piece.trimmed();
        // The repeat check is case-sensitive, so "a1" and "A1" both stay. Example: "A1, A2;A1 B3"
        // gives A1, A2, B3.
        if (!serial.isEmpty() && !out.contains(serial))
            out << serial;
    }
    return out;
}

TypeTag::TypeTag(DocType type, QWidget* parent) : QWidget(parent), type_(type)
{
    setObjectName(QStringLiteral("type_tag"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The font and colours come from the current theme, so a theme change must recompute the size
    // and repaint.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QString TypeTag::text() const
{
    return typeShort(type_);
}

QFont TypeTag::tagFont() const
{
    return theme::current().font(11, QFont::Bold);
}

QSize TypeTag::sizeHint() const
{
    const QFontMetrics fm(tagFont());
    // Adds 8 pixels of padding on each side horizontally and 3 vertically around the text.
    return {fm.horizontalAdvance(text()) + 2 * 8, fm.height() + 2 * 3};
}

void TypeTag::setType(DocType type)
{
    // A new type changes the text width, so updateGeometry runs before the repaint.
    type_ = type;
    updateGeometry();
    update();
}

void TypeTag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = docColor(type_);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(box, theme::withAlpha(color, 0.10));
    p.setFont(tagFont());
    // On a dark theme the text is drawn lighter(140) over the tint, while the fill keeps the base
    // colour at 10 % alpha.
    p.setPen(theme::current().isDark() ? color.lighter(140) : color);
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace docs
