#pragma once

#include "ui/controls/icons.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

// The fixed list of business reports the app offers and the groups the hub shows them under. Texts
// are English; screens pass them through i18n::tr.
namespace reports {

// A section of the reports hub.
struct ReportGroup {
    QString id;
    QString label;
    Icon icon;
    quint32 color; // ARGB; the hub tints the group's cards with it
};

// The filters a report's screen offers, each filling one field of ReportParams.
enum class RF { party, category, account, godown, item };

// One report of the catalogue. Its id is the last segment of its address, "/reports/<id>".
struct ReportDef {
    QString id;
    QString title;
    QString group; // a ReportGroup id
    Icon icon;
    QString subtitle;
    // The period preset the report opens with ("today", "month", "fy"); none for a point-in-time report,
    // which is computed as of now and receives no dates.
    std::optional<QString> defaultRange;
    QList<RF> filters;
    // Mutually exclusive views (key, label); the first is the default.
    QList<QPair<QString, QString>> options;
    // The whole report shows profit or cost, so it is locked while profit is hidden.
    bool profit = false;
    std::optional<QString> partyKind;   // "customer" or "supplier"; none lists every party
    std::optional<QString> accountKind; // "cash" or "bank" (every account that is not cash)

    [[nodiscard]] bool pointInTime() const { return !defaultRange.has_value(); }
};

// The 27 reports in hub order.
[[nodiscard]] const std::vector<ReportDef>& reportCatalogue();
// The six groups in hub order.
[[nodiscard]] const std::vector<ReportGroup>& reportGroups();
// The report whose id is exactly the key (case-sensitive, nothing trimmed); null when none.
[[nodiscard]] const ReportDef* reportDef(const QString& key);

} // namespace reports
