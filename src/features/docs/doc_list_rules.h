#pragma once

#include "core/constants.h"
#include "core/doc.h"
#include "data/repo.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The rules of the sales and purchases lists, without a window: the type groups of each side, the
// status filter that a change of group keeps, the summary tiles and the rows of an export.
namespace docs {

// A type group of a list: key, English label, and the types it lists in order.
struct DocGroup {
    QString key;
    QString label;
    QList<DocType> types;
};

// The groups of the sales side (sales true) or the purchases side, in the order they are offered.
[[nodiscard]] QList<DocGroup> docGroups(bool sales);
// The group of the side with that key; the first ("all") for an unknown key.
[[nodiscard]] DocGroup docGroup(bool sales, const QString& key);
// Whether any type of the group keeps a ledger (takes payments).
[[nodiscard]] bool groupIsLedger(const DocGroup& group);
// The status filter after choosing the group: kept when the group's status options hold it.
[[nodiscard]] std::optional<QString> statusAfterGroup(const DocGroup& group, const std::optional<QString>& status);
// The types of the side in the order of its "New document" menu.
[[nodiscard]] QList<DocType> newTypes(bool sales);

// One tile of the summary card: English label (count appended by the caller when countShown), amount,
// colour (invalid: the default text colour).
struct SumTile {
    QString key;        // "total", "paid", "due"
    QString label;      // English
    int count = -1;     // shown as " · <count>" after the label when 0 or more
    double amount = 0;
    QColor color{};
};
// The tiles of the listed documents' totals (Repo::docsTotals) in the group of the side.
[[nodiscard]] QList<SumTile> summaryTiles(bool sales, const DocGroup& group, const QList<DocTypeTotals>& totals);

// The export of a list: the twelve English headers, and one row per document.
[[nodiscard]] QStringList exportHeaders();
[[nodiscard]] QVariantList exportRow(const Doc& doc, const QDate& today = QDate::currentDate());

} // namespace docs
