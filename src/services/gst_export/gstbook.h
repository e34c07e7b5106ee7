#pragma once

#include "core/business.h"
#include "core/calc.h"
#include "core/doc.h"
#include "core/money_records.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <QByteArray>
#include <QSet>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class Repo;
struct Party;

struct GstLine;

// The amounts of one group of supplies (a rate, an HSN row, a B2CS row, a document or a whole return).
// An accumulator: every field starts at 0 and amounts keep their sign, so returns added with sign -1
// can leave a total below zero.
struct TaxAmt {
    double txval = 0; // taxable value
    double iamt = 0;  // IGST
    double camt = 0;  // CGST
    double samt = 0;  // SGST
    double csamt = 0; // cess
    double qty = 0;   // sum of line quantities

    // Adds each of the other's six fields times the sign.
    void add(const TaxAmt& other, int sign = 1);
    // Adds the line's taxable value, IGST, CGST, SGST, cess and quantity times the sign (never its free
    // quantity).
    void addLine(const GstLine& line, int sign = 1);
    // The same without the quantity (a service's quantity is not counted).
    void addValue(const GstLine& line, int sign = 1);
    // Adds loose amounts (an expense's tax is not held in lines); the quantity stays as it is.
    void addRaw(double cgst, double igst, double sgst, double txval = 0, double csamt = 0);
    // IGST + CGST + SGST + cess.
    [[nodiscard]] double tax() const { return iamt + camt + samt + csamt; }
};

// One taxable line of a GST document: an item line or a bill charge. Rates are 0 unless the business
// is a regular GST dealer.
struct GstLine {
    QString name{};       // the item's or the charge's name
    QString hsn{};        // trimmed; empty when none (a charge has the code given on it, if any)
    QString unit{};       // trimmed; empty when none and for charges
    double qty = 0;       // 0 for charges
    double freeQty = 0;   // 0 for charges
    double rate = 0;      // GST percent
    double cessRate = 0;  // 0 for charges
    double taxable = 0;
    double igst = 0;
    double cgst = 0;
    double sgst = 0;
    double cess = 0;      // 0 for charges
    double gross = 0;     // value before discount, without tax; never below taxable
    bool isService = false; // a service item, an HSN starting with "99", or a charge
    bool isCharge = false;
};

// The part of a stored document that the returns, their screens and the voucher file read: its
// identity, party, place, totals, charges and the notes and extra fields a voucher quotes. A year of
// documents is read on every rebuild of a GST screen, and the rest of a row would only cost time.
struct GstHead {
    GstHead() = default;
    // The same fields of a whole document.
    GstHead(const Doc& doc); // NOLINT(google-explicit-constructor): a document is a head with more

    QString id{};
    DocType type = DocType::sale;
    QString number{};
    QDate date{};
    std::optional<QString> partyId{};
    std::optional<QString> partyName{};
    std::optional<QString> partyGstin{};
    std::optional<QString> placeOfSupply{};
    bool isIgst = false;
    double total = 0;
    double roundOff = 0;
    double loyaltyRedeemed = 0;
    QList<Charge> charges{};
    TaxSplit taxes{}; // the CGST, SGST and IGST the document stored, its lines' and its charges'
    std::optional<QString> refDocId{};
    std::optional<QString> notes{};
    JsonMap extra{};
};

// One document of the GST book: its head, its GST lines (item lines in order, then the charges that
// count) and its place of supply. A document a return keeps for its tables (Gstr1::kept) holds its
// lines summed per rate instead: all its tables read of them.
struct GstDoc {
    GstHead doc;
    QList<GstLine> lines{};
    QString pos{}; // two-digit state code; empty when none could be found

    // The party GSTIN trimmed and upper-cased; empty when none.
    [[nodiscard]] QString ctin() const;
    // The lines summed per GST rate, charges included, lowest rate first.
    [[nodiscard]] std::vector<std::pair<double, TaxAmt>> byRate() const;
    // The same without a heap allocation for the usual few rates, for the hot paths of the returns.
    using RateSums = QVarLengthArray<std::pair<double, TaxAmt>, 8>;
    [[nodiscard]] RateSums rateSums() const;
    // Every line summed.
    [[nodiscard]] TaxAmt totals() const;
};

// The GST documents of one business over a range of days, the one read model of the GST screens that
// list every document. A snapshot: nothing in it refers back to the database. The returns of long
// periods walk the documents instead (GstReader), so that a year never sits in memory whole.
struct GstBook {
    Business business{};
    std::vector<GstDoc> sales{};           // "sale", by date then sequence number
    std::vector<GstDoc> saleReturns{};     // "sale_return" (credit notes)
    std::vector<GstDoc> purchases{};       // "purchase"
    std::vector<GstDoc> purchaseReturns{}; // "purchase_return" (debit notes)
    QList<Expense> expenses{};             // the period's expenses (not other income), newest first
    // The stored total of every invoice a sale return of the period refers to, whatever the invoice's
    // date, status or deletion; an id without a row has no entry.
    QHash<QString, double> origTotals{};
    // The date of each of those invoices, which sets the B2CL limit a credit note is judged by.
    QHash<QString, QDate> origDates{};

    // The business GSTIN trimmed and upper-cased; empty when it has none.
    [[nodiscard]] QString gstin() const;
    // The expenses that carry input tax (tax amount beyond 0.004 either way), in the same order.
    [[nodiscard]] QList<Expense> gstExpenses() const;
    // A regular GST dealer (neither composition nor outside GST): only then do lines carry rates.
    [[nodiscard]] bool isRegular() const { return business.gstType != u"none" && business.gstType != u"composition"; }
};

// Reads the GST documents of one business over a range of days one at a time, in the book's order,
// for the returns and files of long periods: what a caller keeps of a document is all that stays in
// memory. Every walk is one query whatever the number of documents.
class GstReader {
public:
    // Reads the business, its service items and its parties' states. Throws ValidationError for an
    // unknown business; database errors reach the caller unchanged.
    GstReader(Repo& repo, const QString& businessId, const QDate& first, const QDate& last);

    // The book without documents: the business, the invoices the period's credit notes refer to
    // (origTotals, origDates) and, with `withExpenses`, the period's expenses.
    [[nodiscard]] GstBook head(bool withExpenses = true);
    // The period's expenses (not other income), newest first.
    [[nodiscard]] QList<Expense> expenses();
    // Calls `f` with each live document of those types dated within the days that is neither
    // cancelled nor a draft, by date then sequence number (the types mixed), with its GST lines and
    // place of supply. The document is only valid during the call. One read of the period's documents
    // serves every type.
    void walk(std::initializer_list<DocType> types, const std::function<void(const GstDoc&)>& f);

private:
    // The stored state of the business's party; none for an unknown party.
    [[nodiscard]] std::optional<QString> partyState(const QString& partyId) const;

    Repo& repo_;
    QString businessId_;
    QDate first_;
    QDate last_;
    Business business_;
    QSet<QByteArray> serviceItems_;
    QHash<QString, std::optional<QString>> partyStates_;
};

using GstBookPtr = std::shared_ptr<const GstBook>;

// The GST returns, summaries and portal files, computed over the repository. Pure reads: nothing here
// writes to the database.
namespace gst_export {

// The portal's return period code of the date's month: "MMyyyy" ("042024").
[[nodiscard]] QString returnPeriod(const QDate& date);

// The GST book of the business for the days from `first` to `last`, both included: its sales, sale
// returns, purchases and purchase returns that are neither deleted, cancelled nor drafts, with their
// lines, plus the period's expenses (GstReader's walks, kept). A fixed number of queries whatever the
// number of documents.
// Throws ValidationError for an unknown business; database errors reach the caller unchanged.
[[nodiscard]] GstBook loadGstBook(Repo& repo, const QString& businessId, const QDate& first, const QDate& last);

// The text trimmed; one character gets a leading zero ("7" -> "07"); empty and longer texts stay.
[[nodiscard]] QString pad2(const std::optional<QString>& text);
// The place of supply: the document's own (padded), else the state of its party GSTIN, else the
// party's state (padded), else the business's state (padded, may be empty). Shared with the
// e-way bill and e-invoice builders.
[[nodiscard]] QString posFor(const Doc& doc, const Party* party, const Business& business);
// The same from the document's own place, its party GSTIN and its party's state.
[[nodiscard]] QString posFor(const std::optional<QString>& placeOfSupply, const std::optional<QString>& partyGstin,
                             const std::optional<QString>& partyState, const Business& business);
// One stored line as a GST line. `regular`: the business is a regular GST dealer; `serviceItem`: the
// line's item is a service.
[[nodiscard]] GstLine lineFrom(const DocLine& line, bool regular, bool serviceItem);
// The document's charges beyond 0.004 either way as GST lines, with their HSN/SAC code and their tax as
// the document stored it: what its taxes hold beyond its item lines (storedfigures::chargeTaxes).
[[nodiscard]] QList<GstLine> chargeLines(const GstHead& doc, const QList<GstLine>& itemLines, bool regular);
// An expense's tax as GST heads (all IGST when inter-state, else halves with the odd paisa in CGST)
// and its taxable value (amount less tax).
[[nodiscard]] TaxAmt expenseTax(const Expense& expense);

} // namespace gst_export
