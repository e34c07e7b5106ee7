#pragma once

#include "core/doc.h"
#include "services/gst_export/portaljson.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class Repo;

// The bulk e-way bill and e-invoice files of the government portals, and the reading of the e-invoice
// portal's reply. Builders never refuse: every gap becomes a problem listed under its document.
namespace gst_export {

// "dd/MM/yyyy", the date form of the e-way bill and e-invoice portals.
[[nodiscard]] QString nicDate(const QDate& date);
// The integer formed by the digits of the text, every other character dropped; none without a digit.
[[nodiscard]] std::optional<qint64> intOf(QStringView text);
// A value of a document's extra fields as text: a stored number becomes its text; absent or null gives "".
[[nodiscard]] QString extraText(const JsonMap& extra, QStringView key);
// The e-way bill transport-mode code ("1" road, "2" rail, "3" air, "4" ship) of a stored mode; any
// other non-empty text counts as road; an empty one gives "" (no mode).
[[nodiscard]] QString transMode(const QString& mode);

// The sales invoices and delivery challans of the days that may need an e-way bill: live, neither
// cancelled nor drafts, oldest first. Headers only.
[[nodiscard]] QList<Doc> ewayCandidates(Repo& repo, const QString& businessId, const QDate& first,
                                        const QDate& last);
// The bulk e-way bill file ({"version", "billLists"}) for the documents, in the order given; an id
// without a document is skipped. The business must exist.
[[nodiscard]] ExportResult buildEwayJson(Repo& repo, const QString& businessId, const QList<QString>& docIds);

// The sales invoices and credit notes of the days to buyers with a valid GSTIN: live, neither
// cancelled nor drafts, oldest first. Headers only.
[[nodiscard]] QList<Doc> einvoiceCandidates(Repo& repo, const QString& businessId, const QDate& first,
                                            const QDate& last);
// The bulk e-invoice file (an array of schema 1.1 documents) for the documents, in the order given;
// an id without a document is skipped. The business must exist.
[[nodiscard]] ExportResult buildEinvoiceJson(Repo& repo, const QString& businessId, const QList<QString>& docIds);

// What the e-invoice portal registered for a document.
struct IrnReply {
    QString irn{};
    QString ackNo{};
    QString ackDate{};
    friend bool operator==(const IrnReply&, const IrnReply&) = default;
};

// Why a pasted reply was not taken; empty `error` with a reply means it can be saved.
struct IrnParse {
    std::optional<IrnReply> reply{};
    QString error{};        // in English; screens translate it
    bool duplicate = false; // the portal refused a second IRN and named the one it had registered
};

// Reads the IRN, acknowledgement number and date for `doc` out of a reply pasted from the portal: a
// reply object, one wrapped under "Data"/"data"/"result"/"Result" (as an object or as JSON text), or a
// list of replies, of which only the one for this document (its number, and its type and date where
// the reply carries them, itself or in the payload of its signed invoice) is taken; a lone reply that
// names no document is taken. A duplicate-IRN refusal counts as a reply under the same rules (named by
// the registered IRN's details or the refusal around them) and gives the IRN it names, marked
// `duplicate`: an IRN the owner has not seen, to be stored only once confirmed. A text that is not a
// reply gives neither a reply nor an error; a reply for another document, or a malformed IRN,
// acknowledgement number or date, gives an error.
[[nodiscard]] IrnParse parseIrpResponse(const QString& text, const Doc& doc);
// Stores the three values in the document's extra data (trimmed; an empty value removes its key),
// keeping every other key. Nothing happens for an unknown document. Database errors reach the caller.
void saveIrn(Repo& repo, const QString& docId, const QString& irn, const QString& ackNo, const QString& ackDate);

// The problem raised for a document number the portals cannot take whole (numberProblem).
[[nodiscard]] QString longNumberProblem(const QString& number);

} // namespace gst_export
