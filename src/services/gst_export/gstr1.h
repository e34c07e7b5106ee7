#pragma once

#include "services/gst_export/gstbook.h"
#include "services/gst_export/portaljson.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

class Repo;

// One row of B2CS: the sales to unregistered buyers (less the credit notes netted into them) of one
// supply type, place of supply and rate.
struct B2csRow {
    bool isIgst = false; // taxed as inter-state supplies
    QString pos{};
    double rate = 0;
    TaxAmt amt{};
};

// One row of an HSN summary: one HSN or SAC code, unit quantity code and rate.
struct HsnRow {
    QString hsn{};  // may be empty (bill charges, lines without a code)
    QString desc{}; // the name of the first line that made the row
    QString uqc{};
    double rate = 0;
    TaxAmt amt{};
};

// One series of the documents issued: the numbers of one nature under one prefix in one financial year.
struct DocSeries {
    int docNum = 0;     // the portal's nature-of-document number
    QString nature{};
    QString from{};     // first number of the series
    QString to{};       // last number
    int total = 0;      // documents numbered in the period
    int cancelled = 0;  // of those, cancelled or deleted
};

// HSN rows in the order they were first met, found again by code, UQC and rate.
class HsnTable {
public:
    // The row of the line (its code, its UQC and its rate), made with the line's name when new.
    HsnRow& rowFor(const QString& hsn, const QString& uqc, double rate, const QString& desc);
    [[nodiscard]] const QList<HsnRow>& rows() const { return rows_; }
    [[nodiscard]] bool isEmpty() const { return rows_.isEmpty(); }

    // The UQC of a line's unit, remembered per unit text (a return meets few units, many times).
    [[nodiscard]] QString uqcOf(const QString& unit);

    // Rows are found by code, UQC and rate (a rate by its ten-thousandths of a percent).
    struct Key {
        QString hsn;
        QString uqc;
        qint64 rate;
        friend bool operator==(const Key&, const Key&) = default;
    };

private:
    QList<HsnRow> rows_;
    QHash<Key, qsizetype> index_;
    QHash<QString, QString> uqcs_;
};

size_t qHash(const HsnTable::Key& key, size_t seed = 0) noexcept;

// The document a problem line was made from, so that the line leads to that document whatever number it
// shows (an invoice and a credit note can both be "1"): empty for a line about the business or a row
// of the HSN table.
struct ProblemDoc {
    QString docId{};
    std::optional<QString> partyId{};
    friend bool operator==(const ProblemDoc&, const ProblemDoc&) = default;
};

// GSTR-1, the return of outward supplies: the sales and sale returns of a period sorted into the
// return's tables, with warnings about data the portal rejects. The tables point into the book it
// holds (buildGstr1) or into the documents it kept (gstr1Of), so they stay valid as long as the return
// (or a copy of it) lives.
struct Gstr1 {
    GstBookPtr book{}; // from gstr1Of: the business and the credit notes' invoices, without documents
    // From gstr1Of: the tables' documents, lines summed per rate, in blocks that never move.
    std::shared_ptr<const std::vector<std::vector<GstDoc>>> kept{};
    qsizetype invoices = 0; // the period's sales
    qsizetype notes = 0;    // the period's sale returns
    std::vector<const GstDoc*> b2b{};     // sales to buyers with a valid GSTIN
    std::vector<const GstDoc*> b2cl{};    // inter-state sales to unregistered buyers over the B2CL limit of their date
    QList<B2csRow> b2cs{};                // the other unregistered sales, net of cdnB2cs, first-met order
    std::vector<const GstDoc*> cdnr{};    // credit notes to buyers with a valid GSTIN
    std::vector<const GstDoc*> cdnur{};   // inter-state credit notes against unregistered invoices over the B2CL limit
    std::vector<const GstDoc*> cdnB2cs{}; // the other unregistered credit notes, subtracted from B2CS
    HsnTable hsnB2b{};                    // HSN rows of B2B invoices and CDNR notes
    HsnTable hsnB2c{};                    // HSN rows of every other sale and sale return
    QList<DocSeries> docs{};              // documents issued
    QStringList warnings{};               // in English, one per problem, naming the document
    QList<ProblemDoc> warningDocs{};      // per warning, the document it was made from

    // The HSN rows of both sides merged and sorted (mergeHsn).
    [[nodiscard]] QList<HsnRow> hsnAll() const;
    // The problems of the HSN rows the file writes with quantity 0 (hsnQtyProblems), for the HSN table
    // as one (the rows of hsnAll) or split into its B2B and B2C parts.
    [[nodiscard]] QStringList hsnProblems(bool splitHsn) const;
    // `warnings`, which name the rows of the HSN table as one, with those of the table split when
    // `splitHsn` is set: what the file written with that switch needs mended.
    [[nodiscard]] QStringList warningsFor(bool splitHsn) const;
    // Per line of warningsFor with the same switch, the document it was made from.
    [[nodiscard]] QList<ProblemDoc> warningDocsFor(bool splitHsn) const;
    TaxAmt net{};                         // every sale's totals less every sale return's

    // Every sale's totals less every sale return's, whatever table they fell into.
    [[nodiscard]] TaxAmt netOutward() const { return net; }
};

namespace gst_export {

// The invoice value above which an inter-state sale to an unregistered buyer is reported on its own
// (B2CL), as in force on the invoice date: 2,50,000 up to 31 July 2024, 1,00,000 from 1 August 2024.
[[nodiscard]] double b2clLimit(const QDate& invoiceDate);
// The problem of a bill charge that has no HSN/SAC code (in English): the HSN table files the charge
// under an empty code, which the portal refuses.
[[nodiscard]] QString chargeHsnProblem(const QString& number, const QString& charge);
// The problem of a business whose own GSTIN is missing or not valid (in English): the portal refuses a
// GSTR-1 file without the GSTIN of its filer. Empty for a valid GSTIN.
[[nodiscard]] QString businessGstinProblem(const QString& gstin);
// The quantity an HSN row is written with: its net quantity at 3 decimals, or 0 when the period
// returned more than it sold (the portal refuses a quantity below 0; the values stay net).
[[nodiscard]] double hsnQty(const HsnRow& row);
// One problem (in English) per row written with quantity 0 in place of a net quantity below 0.
[[nodiscard]] QStringList hsnQtyProblems(const QList<HsnRow>& rows);
// The names of the document's charges that have no HSN/SAC code, in order.
[[nodiscard]] QStringList chargesWithoutHsn(const GstDoc& doc);

// Sorts the book's sales and sale returns into the GSTR-1 tables; `series` (from docSeries for the
// same business and days) becomes the documents-issued table. Never fails on data: a document the
// portal would reject is still placed and named in the warnings.
[[nodiscard]] Gstr1 buildGstr1(GstBookPtr book, QList<DocSeries> series);
// GSTR-1 of the business for the days, with its documents issued: the same return as buildGstr1 over
// the book of those days, made while the documents are read, so that only the return's own tables stay
// in memory (what a year's return needs). Database errors reach the caller.
[[nodiscard]] Gstr1 gstr1Of(Repo& repo, const QString& businessId, const QDate& first, const QDate& last);
// The documents issued in the period: sales invoices, credit notes and delivery challans that are not
// drafts (cancelled and deleted ones too, as issued numbers count), one series per nature, prefix and
// financial year (numbering restarts each April). Database errors reach the caller.
[[nodiscard]] QList<DocSeries> docSeries(Repo& repo, const QString& businessId, const QDate& first,
                                         const QDate& last);
// The unit quantity code of a unit: trimmed and upper-cased, looked up in the unit table; "OTH" for an
// empty or unknown unit.
[[nodiscard]] QString uqcFor(QStringView unit);
// Rows of the same HSN code, UQC and rate joined (the first description kept), sorted by code in
// character order, then by rate.
[[nodiscard]] QList<HsnRow> mergeHsn(const QList<HsnRow>& rows);
// Adds the document's lines, charges included, to the HSN table with the sign. Services and charges
// count under UQC "NA" and add value and tax but no quantity.
void addHsn(HsnTable& table, const GstDoc& doc, int sign);

} // namespace gst_export
