#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The one shape every business report is delivered in, and the parameters every report receives.
namespace reports {

// How a column or figure is formatted; every kind but text and date is right-aligned on screen.
enum class ColKind { text, money, qty, date, pct, integer }; // integer: a count

// One column of a report table. The label is translated when the column is built.
struct RCol {
    QString label;
    ColKind kind = ColKind::text;
    bool profit = false; // a profit, margin or cost figure: dropped while profit is hidden
};

// One headline figure.
struct RStat {
    QString label;
    double value = 0;
    ColKind kind = ColKind::money;
    bool profit = false;
    int tone = 0; // 0 neutral, 1 good (green), -1 bad (red), 2 attention (amber)

    // Money as rupees, quantities without needless decimals, percentages with one decimal and "%",
    // anything else as the nearest whole number.
    [[nodiscard]] QString text() const;
};

enum class StStyle { head, item, sub, total, note };

// One line of a financial statement; headings and notes carry no amount.
struct StLine {
    QString label;
    std::optional<double> amount{};
    StStyle style = StStyle::item;
};

// A cell is an invalid QVariant (absent), a text, an integer or a real; a date cell holds a QDate,
// a QDateTime or a "yyyy-MM-dd" text.
using Cells = QVariantList;

struct ReportData {
    QList<RCol> columns;
    QList<Cells> rows;
    // One route per row ("/doc/<id>", "/parties/<id>", ...), absent for a row without one; absent as a
    // whole when the report links no rows.
    std::optional<QList<std::optional<QString>>> links{};
    std::optional<Cells> totals{};
    QList<RStat> stats;
    std::optional<QString> note{};
    // Only the financial statements have lines; the screen then shows them instead of the table.
    std::optional<QList<StLine>> lines{};

    [[nodiscard]] bool isEmpty() const { return lines ? lines->isEmpty() : rows.isEmpty(); }
    // With hideProfit, a copy without the columns (and their cells) and figures marked as profit.
    [[nodiscard]] ReportData visible(bool hideProfit) const;
};

// What the report screen hands to a report; an absent field does not restrict it.
struct ReportParams {
    std::optional<QDate> from{}; // first day, included; absent for point-in-time reports and "All time"
    std::optional<QDate> to{};   // last day, included
    std::optional<QString> partyId{};
    std::optional<QString> category{};
    std::optional<QString> accountId{};
    std::optional<QString> godownId{};
    std::optional<QString> itemId{};
    std::optional<QString> option{};

    friend bool operator==(const ReportParams&, const ReportParams&) = default;
};

// The display text of a cell: money with Indian grouping and 2 decimals, quantities without needless
// decimals, dates as dd/MM/yyyy (a text whose first 10 characters are not a date stays as it is),
// percentages with 1 decimal and "%", whole numbers rounded; an absent value gives "".
[[nodiscard]] QString fmtCell(const QVariant& value, ColKind kind);
// The value of a cell in a spreadsheet: money rounded to paise and percentages to 1 decimal as
// numbers, dates as their display text, anything else unchanged.
[[nodiscard]] QVariant exportCell(const QVariant& value, ColKind kind);

} // namespace reports
