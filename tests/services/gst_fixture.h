#pragma once

#include "core/doc.h"
#include "data/repo.h"
#include "services/gst_export/gstbook.h"
#include "support/fixtures.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace gstfix {

// GSTINs whose check character is right: two in the home state (27), one in Karnataka (29).
inline const QString homeGstin = QStringLiteral("27AAPFU0939F1ZV");
inline const QString buyerGstin = QStringLiteral("27AAACB2230M1ZW");
inline const QString otherStateGstin = QStringLiteral("29AABCT1332L1ZA");

// The document numbers, in order.
[[nodiscard]] QStringList numbersOf(const std::vector<GstDoc>& docs);
[[nodiscard]] QStringList numbersOf(const std::vector<const GstDoc*>& docs);
// The document with its number given, so that saving keeps it.
[[nodiscard]] Doc numbered(Doc doc, const QString& number);

// A regular GST business in Maharashtra (27) with a registered buyer, an unregistered buyer in
// Karnataka (29) and a supplier; documents default to December 2024.
struct GstShop : fixtures::TestDb {
    explicit GstShop(const QString& gstType = QStringLiteral("regular"));

    QString bizId;
    QString registeredId;   // "Bharat Retail", GSTIN buyerGstin, state 27
    QString unregisteredId; // "Kiran Stores", no GSTIN, state 29
    QString supplierId;     // "Deccan Wholesale", GSTIN otherStateGstin, state 29

    // An exclusive line of a typed item (no item id) with an HSN code and unit.
    [[nodiscard]] static DocLine line(const QString& name, double qty, double rate, double taxRate,
                                      const QString& hsn = QStringLiteral("1006"),
                                      const QString& unit = QStringLiteral("KGS"));
    // An unsaved document for the party (none: walk-in) dated on the day; inter-state when isIgst.
    [[nodiscard]] Doc doc(DocType type, const std::optional<QString>& partyId, QList<DocLine> lines,
                          const QDate& date = QDate(2024, 12, 10), bool isIgst = false) const;
    // Saves the document through the repository and returns its id.
    QString save(Doc doc);
    // The book of December 2024 (or of the days given).
    [[nodiscard]] GstBook book(const QDate& first = QDate(2024, 12, 1), const QDate& last = QDate(2024, 12, 31));
};

} // namespace gstfix
