/*
 * Makes the reports hub's and the report screen's decisions without widgets. It filters the
 * catalogue into hub sections and gives the layout counts. It turns address values into an opening
 * choice, and that choice into run parameters through paramsFor. It names export files and builds
 * PDF subtitles. It also turns a result into cell texts, spreadsheet values and a PDF, and
 * reportPdf builds on tableText.
 */
#include "features/reports/report_rules.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "services/table_pdf.h"

#include <algorithm>

namespace reports {

// The sections point into the vectors returned by reportGroups and reportCatalogue. The search
// text is trimmed and lowercased once, and a blank search matches every report.
QList<HubSection> hubSections(const QString& search, bool batches, bool godowns)
{
    const QString q = search.trimmed().toLower();
    QList<HubSection> sections;
    for (const ReportGroup& group : reportGroups()) {
        HubSection section{&group, {}};
        for (const ReportDef& def : reportCatalogue()) {
            if (def.group != group.id)
                continue;
            // The feature switches are checked before the search, so a hidden report is never
            // found.
            if ((def.id == u"batch_expiry" && !batches) || (def.id == u"godown_stock" && !godowns))
                continue;
            if (!q.isEmpty()) {
                const QString haystack = QStringList{def.title, def.subtitle, i18n::tr(def.title), i18n::tr(def.subtitle)}
                                             .join(QLatin1Char(' '))
                                             .toLower();
                if (!haystack.contains(q))
                    continue;
            }
            section.reports << &def;
        }
        if (!section.reports.isEmpty())
            sections << section;
    }
    return sections;
}

bool hubCardLocked(const ReportDef& def, bool hideProfit)
{
    return def.profit && hideProfit;
}

int hubCardsPerRow(int width)
{
    // For example, a width of 700 gives 2 cards and 559 gives 1.
    return width >= 900 ? 3 : width >= 560 ? 2 : 1;
}

int statTilesPerRow(int width, int tiles)
{
    // For example, 800 wide with 7 tiles gives 5, with 0 tiles gives 1. Below 720 the result is
    // always 2, even for a single tile.
    return width >= 720 ? std::clamp(tiles, 1, 5) : 2;
}

ReportChoice openingChoice(const ReportDef& def, const std::optional<QString>& range, const std::optional<QString>& opt,
                           QDate today)
{
    ReportChoice choice;
    // A range given in the address wins even when it is not a known preset.
    const QString preset = range ? *range : def.defaultRange.value_or(QStringLiteral("all"));
    choice.range = DateRange::presets(preset, today);
    if (!def.options.isEmpty()) {
        choice.option = def.options.first().first;
        // An opt that matches no key leaves the first option in place.
        for (const auto& [key, label] : def.options)
            if (opt && *opt == key)
                choice.option = key;
    }
    return choice;
}

ReportParams paramsFor(const ReportDef& def, const ReportChoice& choice)
{
    ReportParams p;
    // Invalid bounds are left unset, so an unbounded period passes no dates. A point-in-time
    // report skips the dates whatever its range holds.
    if (!def.pointInTime()) {
        if (choice.range.from.isValid())
            p.from = choice.range.from;
        if (choice.range.to.isValid())
            p.to = choice.range.to;
    }
    if (choice.party)
        p.partyId = choice.party->id;
    if (choice.item)
        p.itemId = choice.item->id;
    p.category = choice.category;
    p.accountId = choice.accountId;
    p.godownId = choice.godownId;
    p.option = choice.option;
    return p;
}

QString reportFileName(const ReportDef& def, const DateRange& range)
{
    // A point-in-time report has no period to name, whatever its address asked for.
    if (def.pointInTime() || !range.from.isValid())
        return def.title;
    // An open end is filled with today's date.
    const QDate to = range.to.isValid() ? range.to : QDate::currentDate();
    return def.title + QLatin1Char(' ') + calc::ymd(range.from) + QLatin1Char('_') + calc::ymd(to);
}

QString pdfSubtitle(const ReportDef& def, const ReportChoice& choice, const QString& accountName,
                    const QString& godownName, QDate today)
{
    if (!today.isValid())
        today = QDate::currentDate();
    QStringList parts;
    if (def.pointInTime())
        parts << i18n::tr(QStringLiteral("As of")) + QLatin1Char(' ') + calc::dateStr(today);
    else if (!choice.range.from.isValid())
        parts << i18n::tr(QStringLiteral("All time"));
    else
        parts << calc::dateShort(choice.range.from) + QStringLiteral(" – ")
                + calc::dateShort(choice.range.to.isValid() ? choice.range.to : today);
    if (choice.party)
        parts << choice.party->name;
    if (choice.item)
        parts << choice.item->name;
    parts << choice.category.value_or(QString()) << accountName << godownName;
    if (def.options.size() > 1 && choice.option)
        for (const auto& [key, label] : def.options)
            if (key == *choice.option)
                parts << i18n::tr(label);
    // This drops the empty parts, such as an absent category or a blank account or godown name, so
    // no separators are doubled.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

namespace {

bool numeric(ColKind kind)
{
    // Every kind other than text and date is right-aligned.
    return kind != ColKind::text && kind != ColKind::date;
}

QStringList texts(const Cells& cells, const QList<RCol>& columns)
{
    QStringList out;
    out.reserve(columns.size());
    for (qsizetype c = 0; c < columns.size(); ++c)
        out << fmtCell(c < cells.size() ? cells[c] : QVariant(), columns[c].kind);
    return out;
}

QVariantList values(const Cells& cells, const QList<RCol>& columns)
{
    QVariantList out;
    out.reserve(columns.size());
    for (qsizetype c = 0; c < columns.size(); ++c)
        out << exportCell(c < cells.size() ? cells[c] : QVariant(), columns[c].kind);
    return out;
}

} // namespace

ReportTableText tableText(const ReportData& data, qsizetype limit)
{
    ReportTableText out;
    for (qsizetype c = 0; c < data.columns.size(); ++c) {
        out.headers << data.columns[c].label;
        if (numeric(data.columns[c].kind))
            out.numeric.insert(int(c));
    }
    // For example, a limit of 50 over 20 rows gives 20 rows.
    const qsizetype n = limit < 0 ? data.rows.size() : std::min(limit, data.rows.size());
    out.rows.reserve(n);
    for (qsizetype r = 0; r < n; ++r)
        out.rows << texts(data.rows[r], data.columns);
    if (data.totals)
        out.totals = texts(*data.totals, data.columns);
    return out;
}

QList<QVariantList> exportRows(const ReportData& data)
{
    QList<QVariantList> rows;
    // The extra slot is for the totals row.
    rows.reserve(data.rows.size() + 1);
    for (const Cells& row : data.rows)
        rows << values(row, data.columns);
    if (data.totals)
        rows << values(*data.totals, data.columns);
    return rows;
}

bool pdfLandscape(const ReportData& data)
{
    return data.columns.size() > 6;
}

QByteArray reportPdf(const Business& business, const ReportData& data, const QString& title, const QString& subtitle)
{
    // The default limit keeps every row.
    ReportTableText table = tableText(data);
    QList<QPair<QString, QString>> summary;
    for (const RStat& s : data.stats)
        summary << qMakePair(s.label, s.text());
    return table_pdf::buildTablePdf(business, table.headers, table.numeric, table.rows, subtitle, summary, title,
                                    {.footer = table.totals, .landscape = pdfLandscape(data)});
}

} // namespace reports
