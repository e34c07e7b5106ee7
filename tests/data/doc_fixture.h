#pragma once

#include "core/doc.h"
#include "data/repo.h"
#include "support/fixtures.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <ostream>

// Lets failing expectations show dates as text.
inline void PrintTo(const QDate& date, std::ostream* os)
{
    *os << date.toString(Qt::ISODate).toStdString();
}

namespace docfix {

// Each line as the owner reads it: name · batch, quantity, free units and serial numbers.
[[nodiscard]] QStringList describe(const QList<DocLine>& lines);

// The ids of documents or payments, in list order.
template <class Record>
[[nodiscard]] QStringList idsOf(const QList<Record>& records)
{
    QStringList out;
    for (const Record& r : records)
        out << r.id;
    return out;
}

// What the tables a document write touches hold: the row count, the latest change and the rows marked
// deleted of each, so that a refused write that rewrote a row shows too.
[[nodiscard]] QStringList snapshot(Db& db);

// The test shop with two more products: "Oil 1L" tracked by batch and "Phone" tracked by serial
// number; every document helper dates its documents in the 2024-25 financial year unless told.
struct DocShop : fixtures::Shop {
    DocShop();

    QString oilId;    // "Oil 1L", product, batches, sale 150, purchase 120
    QString phoneId;  // "Phone", product, serial numbers, sale 10000, purchase 8000

    // A tax-free line of the item (named after it) at the rate.
    [[nodiscard]] DocLine line(const QString& itemId, double qty, double rate) const;
    // An unsaved document of the type for the party (none: walk-in) with the lines.
    [[nodiscard]] Doc doc(DocType type, const std::optional<QString>& partyId, QList<DocLine> lines,
                          const QDate& date = QDate(2024, 6, 10)) const;
    // Saves a document and returns its id.
    QString save(DocType type, const std::optional<QString>& partyId, QList<DocLine> lines,
                 const QDate& date = QDate(2024, 6, 10));

    // The first column of the first row of a query, as an integer.
    [[nodiscard]] qint64 count(const QString& sql, const QVariantList& args = {}) const;
    [[nodiscard]] double stock(const QString& itemId);
    [[nodiscard]] double avgCost(const QString& itemId);
    [[nodiscard]] double purchasePrice(const QString& itemId);
    [[nodiscard]] double paid(const QString& docId) const;
    // The status and out_doc_id of the item's live serial (the row that follows its documents, not a kit's used one).
    [[nodiscard]] QStringList serial(const QString& itemId, const QString& serial) const;
    // The sum of the party's loyalty points.
    [[nodiscard]] double points(const QString& partyId) const;
    // Sets one business setting.
    void setting(const QString& key, const QVariant& value);
};

// The two sides a return is made on: a sale's credit note and a purchase's debit note.
inline constexpr DocType billSides[] = {DocType::sale, DocType::purchase};
[[nodiscard]] inline const char* sideName(DocType bill)
{
    return bill == DocType::sale ? "credit note of a sale" : "debit note of a purchase";
}
[[nodiscard]] inline DocType returnOf(DocType bill)
{
    return bill == DocType::sale ? DocType::saleReturn : DocType::purchaseReturn;
}

} // namespace docfix
