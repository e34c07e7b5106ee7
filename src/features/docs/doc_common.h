#pragma once

#include "core/constants.h"
#include "core/doc.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class Repo;
struct Business;

namespace files {
class Files;
}

// The small toolkit every document screen shares: the words, colours and money direction of each
// document type, the PDF's file and print-job names, printing and saving a document's PDF, the WhatsApp
// message, the recurring date step, two queries and the live amount of one line.
namespace docs {

// The status filter choices: (code, translated label); ledger groups filter by payment.
[[nodiscard]] QList<std::pair<QString, QString>> statusOptions(bool ledger);
// The translated short name ("Invoice") and long label ("Sales Invoice").
[[nodiscard]] QString typeShort(DocType type);
[[nodiscard]] QString typeLabel(DocType type);
// The colour of the type's family: indigo invoice, red purchase, amber returns, teal the rest.
[[nodiscard]] QColor docColor(DocType type);
// Whether money comes in on the type (false only for the sales return and the purchase bill).
[[nodiscard]] bool moneyIn(DocType type);
// "Received" where money comes in, else "Paid" (translated).
[[nodiscard]] QString paidWord(DocType type);
// The translated label of the document's second date.
[[nodiscard]] QString dueLabel(DocType type);

// "Invoice_INV-12.pdf": the English short name, "_", the number, ".pdf".
[[nodiscard]] QString pdfName(const Doc& doc);
// "Invoice INV-12": the English short name, a blank, the number.
[[nodiscard]] QString printJobName(const Doc& doc);

// Builds the document's PDF in the business's theme and paper and opens the print dialog; a failure
// shows "Could not print: <reason>" while the screen is shown. A copy label replaces the business's.
void printDoc(QWidget* screen, files::Files& files, Repo& repo, const Business& business, const Doc& doc,
              const std::optional<QString>& copyLabel = {});
// Builds the PDF and saves it under pdfName; a failure shows "Could not share: <reason>".
void shareDoc(QWidget* screen, files::Files& files, Repo& repo, const Business& business, const Doc& doc,
              const std::optional<QString>& copyLabel = {});

// The WhatsApp message of a document, unsigned (the file service signs what it sends).
[[nodiscard]] QString whatsAppText(const Business& business, const Doc& doc);

// The next date of a recurring sale: "weekly" seven days later at the same time of day; "quarterly",
// "yearly" and every other code ("monthly") months later on the same day, or the month's last day when
// it is shorter, at midnight. dayOfMonth (0: the date's own day) is the day a schedule keeps, so that a
// schedule from 31 January goes on 31 March after 28 February. Schedules run with the same step.
[[nodiscard]] QDateTime nextRecurring(const QDateTime& date, const QString& frequency, int dayOfMonth = 0);

// Deletes (to the recycle bin) or cancels the document, stopping its recurring schedule first, in one
// write: a refusal (a credit note standing against the sale, a serial sold again since) throws and
// leaves the schedule running as it was.
void removeDoc(Repo& repo, const QString& docId, bool deleting);

// The live documents made from the document (cancelled ones included), by date and number, without lines.
[[nodiscard]] QList<Doc> derivedDocs(Repo& repo, const QString& docId);
// The rate of the party's most recent live line for the item on a live, not cancelled document of the
// type; none when there is none.
[[nodiscard]] std::optional<double> lastRateFor(Repo& repo, const QString& partyId, const QString& itemId, DocType type);
// The line's total by its quantity, rate, discount and, with GST on, its GST (as IGST or in two halves, as
// the document levies it) and cess rates.
[[nodiscard]] double lineAmount(const DocLine& line, bool gstOn, bool isIgst);

// Customer-side types that sell: sale, quotation, proforma, sales order, challan.
[[nodiscard]] bool isSellSide(DocType type);
// Types on which batches and serial numbers are typed because stock comes in (sales return, purchase)
// or will come in (purchase order); on every other type they are picked from stock.
[[nodiscard]] bool stockComesIn(DocType type);
// Whether a quantity beyond the available stock is warned about on the type: types that take stock out
// (sale, challan, purchase return) and types that sell; never a sales return, purchase or purchase order.
[[nodiscard]] bool warnsOnStock(DocType type);
// Whether `wanted` is beyond `available` by more than 0.0001.
[[nodiscard]] bool beyondStock(double wanted, double available);
// "Only 4 PCS in stock" (translated parts).
[[nodiscard]] QString stockWarningText(double available, const QString& unit);

// Serial numbers as typed: split at commas, semicolons, blanks and line breaks, trimmed, empty pieces
// and repeats dropped, in order of first appearance.
[[nodiscard]] QStringList splitSerials(const QString& text);

// A small rounded chip with the type's short name in bold in its colour on a 10 % tint.
class TypeTag : public QWidget {
    Q_OBJECT
public:
    explicit TypeTag(DocType type, QWidget* parent = nullptr);
    void setType(DocType type);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont tagFont() const;
    DocType type_;
};

} // namespace docs
