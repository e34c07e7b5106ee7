/*
 * Turns stored settings data into what the sections display: timestamps into date-time text and
 * recycle-bin countdowns, byte counts into sizes, audit codes into marks and labels, and audit
 * rows into filter chips and a capped list. It also holds the fixed shortcut tables, the version
 * text and the support mail link. The functions share no state; every timestamp goes through
 * parseLocal, so blank or unreadable text is handled the same way by all of them.
 */
#include "features/settings/sectionrules.h"

#include "core/brand_info.h"
#include "core/calc.h"
#include "core/i18n.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace settings {

namespace {

std::optional<QDateTime> parseLocal(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QDateTime at = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!at.isValid()) {
        // Timestamps may carry microseconds, which the ISO reader does not take: keep milliseconds.
        static const QRegularExpression micros(QStringLiteral("^(.*\\.\\d{3})\\d+$"));
        const auto m = micros.match(text.trimmed());
        if (m.hasMatch())
            at = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
    }
    if (!at.isValid())
        return std::nullopt;
    return at;
}

} // namespace

QString whenText(const QString& timestamp, const QLocale& locale)
{
    const auto at = parseLocal(timestamp);
    if (!at)
        return {};
    // The date part comes from calc::dateStr whatever the locale; only the time of day follows the
    // locale passed in.
    return calc::dateStr(at->date()) + QStringLiteral(", ") + locale.toString(at->time(), QLocale::ShortFormat);
}

int daysSinceDeleted(const QString& deletedAt, const QDateTime& now)
{
    // An unreadable time becomes now, so msecsTo yields 0 and the entry counts as deleted today.
    const QDateTime then = parseLocal(deletedAt).value_or(now);
    // Integer division truncates: 47 hours apart gives 1 day, 71 hours gives 2.
    return int(then.msecsTo(now) / (24LL * 60 * 60 * 1000));
}

QString daysLeftText(const QString& deletedAt, const QDateTime& now)
{
    const int days = daysSinceDeleted(deletedAt, now);
    // Days 0 to 29 count down from 30 to 1, e.g. 12 days gives "18 days left"; 30 or more gives
    // the removal text.
    if (days > 29)
        return i18n::tr(QStringLiteral("due for removal"));
    return QString::number(30 - days) + u' ' + i18n::tr(QStringLiteral("days left"));
}

QString backupSizeText(qint64 bytes)
{
    // Worked cases: 1023 gives "1023 B", 1536 gives 1.5 rounded to "2 KB", 5242880 gives "5.0 MB".
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::number(qRound64(double(bytes) / 1024)) + QStringLiteral(" KB");
    return QString::number(double(bytes) / 1024 / 1024, 'f', 1) + QStringLiteral(" MB");
}

AuditMark auditMark(const QString& action)
{
    if (action == u"create")
        return AuditMark::create;
    if (action == u"edit" || action == u"update")
        return AuditMark::edit;
    if (action == u"delete")
        return AuditMark::remove;
    if (action == u"cancel")
        return AuditMark::cancel;
    if (action == u"restore")
        return AuditMark::restore;
    return AuditMark::other;
}

QString auditEntityLabel(const QString& entity)
{
    struct Known {
        QStringView a;
        QStringView b;
        const char* label;
    };
    static constexpr Known known[] = {
        {u"document", u"documents", "Bills"}, {u"party", u"parties", "Parties"},  {u"item", u"items", "Items"},
        {u"payment", u"payments", "Payments"}, {u"expense", u"expenses", "Expenses"}, {u"business", u"business", "Business"},
    };
    for (const Known& k : known)
        if (entity == k.a || entity == k.b)
            return i18n::tr(QString::fromLatin1(k.label));
    if (entity.isEmpty())
        return {};
    return entity.left(1).toUpper() + entity.mid(1);
}

AuditSelection selectAudit(const Rows& rows, const std::optional<QString>& entity, const QString& search)
{
    AuditSelection out;
    // Chips come from all rows, not only the filtered ones, so the chip bar stays the same while a
    // filter or search narrows the list.
    QSet<QString> codes;
    for (const Row& row : rows) {
        const QString code = row.value(u"entity").toString();
        if (!code.isEmpty())
            codes.insert(code);
    }
    out.chips = QStringList(codes.begin(), codes.end());
    std::sort(out.chips.begin(), out.chips.end());

    const QString needle = search.trimmed().toLower();
    for (const Row& row : rows) {
        // Checked before appending, so at most 300 rows are kept, in input order.
        if (out.shown.size() >= 300)
            break;
        if (entity && row.value(u"entity").toString() != *entity)
            continue;
        // A blank search keeps every row; otherwise the lower-cased summary must contain the
        // trimmed, lower-cased search.
        if (!needle.isEmpty() && !row.value(u"summary").toString().toLower().contains(needle))
            continue;
        out.shown.append(row);
    }
    return out;
}

const QList<Shortcut>& anywhereShortcuts()
{
    static const QList<Shortcut> rows = {
        {{QStringLiteral("F2")}, QStringLiteral("Quick bill (POS)")},
        {{QStringLiteral("⌘"), QStringLiteral("N")}, QStringLiteral("New sales invoice")},
        {{QStringLiteral("⌘"), QStringLiteral("Shift"), QStringLiteral("P")}, QStringLiteral("New purchase bill")},
        {{QStringLiteral("⌘"), QStringLiteral("S")}, QStringLiteral("Save the bill or form")},
        {{QStringLiteral("Esc")}, QStringLiteral("Close / go back")},
    };
    return rows;
}

const QList<Shortcut>& posShortcuts()
{
    static const QList<Shortcut> rows = {
        {{QStringLiteral("F3")}, QStringLiteral("Choose customer")},
        {{QStringLiteral("F4")}, QStringLiteral("Bill discount")},
        {{QStringLiteral("F6")}, QStringLiteral("Hold this bill")},
        {{QStringLiteral("F8")}, QStringLiteral("Paid in cash")},
        {{QStringLiteral("F9")}, QStringLiteral("Complete & print")},
        {{QStringLiteral("Enter")}, QStringLiteral("Add scanned / searched item")},
    };
    return rows;
}

QString appVersion()
{
    return QStringLiteral("1.0.0");
}

QString supportMailLink()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(brand_info::supportEmail());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Kestrune ") + appVersion());
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace settings
