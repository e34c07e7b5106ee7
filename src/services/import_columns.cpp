/*
 * Shared helpers for importing lists from spreadsheets. guessColumns maps fields to columns in two
 * passes, an exact match and then a containment match, and one `used` set makes sure each column
 * goes to a single field. splitHeader drops blank rows, picks the best-scoring header among the
 * first five rows and keeps each data row's original row number beside it. readNumber strips
 * blanks and common money and grouping marks, then accepts the rest only if a strict pattern
 * matches and the value is finite.
 */
#include "services/import_columns.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace files {

namespace {

// Aliases shorter than this are never tried by containment, so they can match only a whole header
// in the exact pass.
constexpr qsizetype shortestContainedAlias = 4;

// The column a field takes by containment: the first column (from the left) whose header contains one of
// its longer aliases; used columns are passed over unless `firstOnly`, which takes the first candidate
// whatever it is.
int containedColumn(const QStringList& headers, const ImportField& field, const QSet<int>& used, bool firstOnly)
{
    for (int column = 0; column < headers.size(); ++column) {
        // With firstOnly the used set is ignored, so the caller gets the leftmost containing
        // column and decides for itself whether it is free.
        if (!firstOnly && used.contains(column))
            continue;
        for (const QString& alias : field.aliases)
            if (alias.size() >= shortestContainedAlias && headers.at(column).contains(alias))
                return column;
    }
    return -1;
}

} // namespace

ColumnMap guessColumns(const QStringList& headers, const QList<ImportField>& fields, ExactMatch order)
{
    QSet<int> used;
    ColumnMap out;
    for (const ImportField& field : fields) {
        int taken = -1;
        if (order == ExactMatch::aliasOrder) {
            for (const QString& alias : field.aliases) {
                // indexOf finds only the first column equal to the alias; if that column is used,
                // the next alias is tried rather than a later column with the same header.
                const int column = int(headers.indexOf(alias));
                if (column >= 0 && !used.contains(column)) {
                    taken = column;
                    break;
                }
            }
            if (taken < 0)
                taken = containedColumn(headers, field, used, false);
        } else {
            // The candidate is chosen before `used` is consulted. If an exact candidate exists but
            // is taken, the containment pass is skipped and the field gets no column.
            int candidate = -1;
            for (int column = 0; column < headers.size() && candidate < 0; ++column)
                if (field.aliases.contains(headers.at(column)))
                    candidate = column;
            if (candidate < 0)
                candidate = containedColumn(headers, field, used, true);
            if (candidate >= 0 && !used.contains(candidate))
                taken = candidate;
        }
        if (taken >= 0) {
            used.insert(taken);
            out.insert(field.key, taken);
        }
    }
    return out;
}

std::optional<ImportTable> splitHeader(Table file, const std::function<int(const QStringList&)>& score)
{
    // Numbers are recorded before blank rows are removed, so numbers[i] keeps the 1-based file
    // position of row i of the compacted table.
    QList<int> numbers;
    for (qsizetype r = 0; r < file.size(); ++r)
        if (!file.isBlankRow(r))
            numbers << int(r + 1);
    file.removeBlankRows();
    qsizetype header = 0;
    int best = -1;
    // Strict > keeps the earliest row on a tie, and best starts at -1 so a row scoring 0 can win.
    // If every score is below -1, row 0 stays the header.
    for (qsizetype r = 0; r < std::min<qsizetype>(file.size(), 5); ++r) {
        if (const int s = score(file.at(r)); s > best) {
            best = s;
            header = r;
        }
    }
    // A header and at least one data row must remain. With 3 rows and the header at index 1, 3 - 1
    // = 2 passes; with the header at index 2 only 1 is left, giving none. An empty file gives 0 -
    // 0 < 2.
    if (file.size() - header < 2)
        return std::nullopt;
    QStringList headers = file.at(header);
    for (QString& h : headers)
        h = h.trimmed();
    file.removeRows(0, header + 1);
    // Dropping the same count from the numbers keeps them aligned with the rows that remain.
    numbers.remove(0, header + 1);
    return ImportTable{std::move(headers), std::move(file), std::move(numbers)};
}

std::optional<double> readNumber(QStringView cell)
{
    QString s;
    s.reserve(cell.size());
    // Lower-casing lets "Rs", "RS" and "INR" match the marks below and turns "E" into the "e" the
    // pattern expects.
    for (const QChar c : cell)
        if (!c.isSpace())
            s += c.toLower();
    // Marks are removed anywhere in the string and in this order. "rs." must go before "rs":
    // otherwise "Rs.100" would become ".100", which reads as 0.1.
    for (const QString& mark : {QStringLiteral("/-"), QStringLiteral("rs."), QStringLiteral("rs"), QStringLiteral("inr"),
                                QStringLiteral("\u20B9"), QStringLiteral(","), QStringLiteral("%")})
        s.remove(mark);
    // Accepts forms such as "12", "12.", ".5" and "1e3". Rejects "1.2.3", a lone sign and any
    // leftover letters.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)(e[+-]?[0-9]+)?$"));
    if (s.isEmpty() || !number.match(s).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = s.toDouble(&ok);
    // A huge exponent such as "1e999" passes the pattern but is not a finite double, so it gives
    // none.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString shortName(const QString& name)
{
    // A 41-character name becomes its first 40 characters followed by U+2026, the ellipsis.
    return name.size() > 40 ? name.left(40) + QChar(0x2026) : name;
}

} // namespace files
