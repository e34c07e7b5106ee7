#pragma once

#include "core/business.h"
#include "core/item.h"
#include "core/party.h"
#include "features/reports/report_data.h"
#include "features/reports/report_defs.h"
#include "ui/date_range.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <optional>

// What the reports hub and the report screen decide, kept apart from their widgets so that it is
// tested without a window.
namespace reports {

// ---- the hub

// One group of the hub with the reports it shows, in catalogue order.
struct HubSection {
    const ReportGroup* group = nullptr;
    QList<const ReportDef*> reports;
};

// The sections the hub shows for a search text: blanks around it ignored, case ignored, matched against
// the English and the translated title and subtitle together (so either language finds a report).
// Batch expiry needs batches on, godown-wise stock needs godowns on; an empty group is left out.
[[nodiscard]] QList<HubSection> hubSections(const QString& search, bool batches, bool godowns);
// A profit report is marked with a lock while profit is hidden on the device.
[[nodiscard]] bool hubCardLocked(const ReportDef& def, bool hideProfit);
// Report cards per row of a section that is `width` wide: 3 from 900, 2 from 560, else 1.
[[nodiscard]] int hubCardsPerRow(int width);
// Headline tiles per row: all of them (at most 5) from 720 wide, else 2.
[[nodiscard]] int statTilesPerRow(int width, int tiles);

// ---- the report screen

// What the report's filters hold; an absent filter does not restrict it.
struct ReportChoice {
    DateRange range;
    std::optional<Party> party{};
    std::optional<Item> item{};
    std::optional<QString> category{};
    std::optional<QString> accountId{};
    std::optional<QString> godownId{};
    std::optional<QString> option{};
};

// The choice a report opens with from its address: the period of the "range" preset, else the report's
// own default, else "All time" (an unknown preset also gives "All time"); the option named by "opt"
// when the report has it, else its first option; no option for a report without options.
[[nodiscard]] ReportChoice openingChoice(const ReportDef& def, const std::optional<QString>& range,
                                         const std::optional<QString>& opt, QDate today = {});
// The parameters the report runs with. A point-in-time report never gets dates.
[[nodiscard]] ReportParams paramsFor(const ReportDef& def, const ReportChoice& choice);
// The report's English title, then " <from>_<to>" as yyyy-MM-dd when its period has a start. Print jobs
// carry it as it is; saved files after the file service made it safe.
[[nodiscard]] QString reportFileName(const ReportDef& def, const DateRange& range);
// The PDF's line under the title: the period ("As of <today>" for a point-in-time report, "All time", or
// "<start> – <end>"), the chosen party, item, category, account and godown, and the option's label when
// the report has several, joined with " · ".
[[nodiscard]] QString pdfSubtitle(const ReportDef& def, const ReportChoice& choice, const QString& accountName,
                                  const QString& godownName, QDate today = {});

// A result as cell texts: the column labels, the right-aligned (numeric) columns, the rows up to `limit`
// (every row when negative) and the totals row when there is one.
struct ReportTableText {
    QStringList headers;
    QSet<int> numeric;
    QList<QStringList> rows;
    std::optional<QStringList> totals{};
};
[[nodiscard]] ReportTableText tableText(const ReportData& data, qsizetype limit = -1);
// Every row of the result as spreadsheet values, then the totals row when there is one.
[[nodiscard]] QList<QVariantList> exportRows(const ReportData& data);
// Seven columns or more print across a landscape page.
[[nodiscard]] bool pdfLandscape(const ReportData& data);
// The PDF of the whole result (every row, the headline figures as its summary, the totals as its last
// row). Reads nothing, so it may run on any thread; throws when the fonts cannot be loaded.
[[nodiscard]] QByteArray reportPdf(const Business& business, const ReportData& data, const QString& title,
                                   const QString& subtitle);

} // namespace reports
