// The control reports: the audit log and the list of cancelled and deleted bills. Both read rows as
// stored, deleted ones included, since that is what they are about.
#include "features/reports/report_families.h"
#include "features/reports/report_kit.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/doc.h"
#include "core/i18n.h"
#include "core/models.h"
#include "data/repo.h"

#include <QHash>

namespace reports {

namespace {

using kit::C;
using kit::col;
using kit::n;
using kit::Q;
using kit::stat;

// Looks up the translation of an English text given as UTF-8 bytes.
QString tr(const char* english) { return i18n::tr(QString::fromUtf8(english)); }

// Reads one column as text; a null value becomes an empty string, so a missing entity_id later
// reads as empty in auditLink.
QString textOf(const Row& r, QStringView column)
{
    const QVariant& v = r[column];
    return models::isNull(v) ? QString() : v.toString();
}

// The newest entries of a long period only: a year of a busy shop would be too many to read.
constexpr int auditLimit = 3000;

// First character in upper case, the rest as it is.
QString cap(const QString& code) { return code.isEmpty() ? code : code.left(1).toUpper() + code.mid(1); }

// "dd/MM/yyyy HH:mm" of a stored moment; a text that is no moment is shown as stored.
QString when(const QString& stored)
{
    // A value that does not parse falls back to the raw stored text instead of an empty cell, so
    // nothing is lost from the log.
    const std::optional<QDateTime> at = models::parseDateTime(stored);
    if (!at)
        return stored;
    return calc::dateShort(at->date()) + QLatin1Char(' ') + at->time().toString(QStringLiteral("HH:mm"));
}

// A label for the codes the app names itself; any other code capitalised, untranslated.
QString labelOf(const QHash<QString, const char*>& known, const QString& code)
{
    // The table holds untranslated English keys and tr runs on each call, so the label follows the
    // language in use when the report is built, not when the static table was made.
    if (const auto it = known.constFind(code); it != known.constEnd())
        return tr(*it);
    // Example: an unknown code "refund" becomes "Refund", left untranslated.
    return cap(code);
}

QString entityLabel(const QString& code)
{
    // Built once on first use; the keys are the entity codes stored in audit_log.
    static const QHash<QString, const char*> known = {
        {QStringLiteral("document"), "Bill"},       {QStringLiteral("payment"), "Payment"},
        {QStringLiteral("party"), "Party"},         {QStringLiteral("item"), "Item"},
        {QStringLiteral("expense"), "Expense"},     {QStringLiteral("income"), "Other income"},
        {QStringLiteral("business"), "Business"},
    };
    return labelOf(known, code);
}

QString actionLabel(const QString& code)
{
    // Of these, only "cancel" and "delete" count as removals in the log's stats, and "edit" as an
    // edit; "create" and "stock" count only toward the total.
    static const QHash<QString, const char*> known = {
        {QStringLiteral("create"), "Created"}, {QStringLiteral("edit"), "Edited"},
        {QStringLiteral("cancel"), "Cancelled"}, {QStringLiteral("delete"), "Deleted"},
        {QStringLiteral("stock"), "Stock changed"},
    };
    return labelOf(known, code);
}

// One audit_log row copied as text, so the columns and the link builder work without the database
// row.
struct AuditEntry {
    QString createdAt;
    QString entity;
    QString entityId;
    QString action;
    QString summary;
};

// The record an entry is about, while it can still be opened: never after a deletion.
std::optional<QString> auditLink(const AuditEntry& e)
{
    // Path prefixes to which the entity id is appended; income shares the expense route, and
    // "business" has no entry, so it never gets a link.
    static const QHash<QString, QString> routes = {
        {QStringLiteral("document"), QStringLiteral("/doc/")},
        {QStringLiteral("payment"), QStringLiteral("/money/payment/")},
        {QStringLiteral("party"), QStringLiteral("/parties/")},
        {QStringLiteral("item"), QStringLiteral("/items/")},
        {QStringLiteral("expense"), QStringLiteral("/money/expense/")},
        {QStringLiteral("income"), QStringLiteral("/money/expense/")},
    };
    // A deleted record can no longer be opened, and an entry without an id has nothing to point
    // at.
    if (e.action == u"delete" || e.entityId.isEmpty())
        return std::nullopt;
    const auto it = routes.constFind(e.entity);
    if (it == routes.constEnd())
        return std::nullopt;
    // Example: entity "party" with id "p7" gives "/parties/p7".
    return *it + e.entityId;
}

ReportData auditLog(Repo& repo, const Business& business, const ReportParams& params)
{
    Q q(QStringLiteral("business_id = ?"), {business.id});
    // The range compares only the first ten characters of created_at, its date part, so the stored
    // time of day does not affect which days are included.
    q.range(QStringLiteral("substr(created_at, 1, 10)"), params);
    // An option other than "all" narrows the log to one entity code; no option lists every entity.
    if (params.option && *params.option != u"all")
        q.add(QStringLiteral("entity = ?"), {*params.option});

    QList<AuditEntry> entries;
    int edits = 0, removals = 0;
    // Newest first and capped at auditLimit, so for a long period the oldest entries beyond the
    // cap are dropped and the counts below cover only the rows shown.
    repo.db().each(QStringLiteral("SELECT created_at, entity, entity_id, action, summary FROM audit_log WHERE ")
                       + q.where() + QStringLiteral(" ORDER BY created_at DESC LIMIT ") + QString::number(auditLimit),
                   q.args(), [&](const Row& r) {
                       AuditEntry e{textOf(r, u"created_at"), textOf(r, u"entity"), textOf(r, u"entity_id"),
                                    textOf(r, u"action"), textOf(r, u"summary")};
                       // Counting while reading avoids a second query over the same rows.
                       if (e.action == u"edit")
                           ++edits;
                       else if (e.action == u"delete" || e.action == u"cancel")
                           ++removals;
                       entries << std::move(e);
                   });
    const QList<C<AuditEntry>> cols = {
        {col("When", ColKind::text), [](const AuditEntry& e) { return QVariant(when(e.createdAt)); }},
        {col("What", ColKind::text), [](const AuditEntry& e) { return QVariant(entityLabel(e.entity)); }},
        {col("Action", ColKind::text), [](const AuditEntry& e) { return QVariant(actionLabel(e.action)); }},
        {col("Details", ColKind::text), [](const AuditEntry& e) { return QVariant(e.summary); }},
    };
    // Entries is the number of rows read, so it is at most auditLimit even when the period holds
    // more.
    const QList<RStat> stats = {
        stat("Entries", double(entries.size()), ColKind::integer),
        stat("Edits", double(edits), ColKind::integer),
        stat("Cancels & deletes", double(removals), ColKind::integer, 2),
    };
    // Each row links through auditLink; rows for deletions or entities without a route get no
    // link.
    return kit::table<AuditEntry>(entries, cols, stats, {.link = auditLink});
}

struct Removed {
    QString id;
    QString date;
    QString type;
    QString number;
    // Empty for a bill with no party; kit::partyName decides what the Party column shows then.
    std::optional<QString> partyName;
    double total = 0;
    bool deleted = false;
    QString on; // when it was deleted, else when it was last changed (its cancellation)
};

ReportData cancelledBills(Repo& repo, const Business& business, const ReportParams& params)
{
    // Reads documents directly, deleted rows included, keeping those cancelled or soft-deleted.
    Q q(QStringLiteral("d.business_id = ?"), {business.id});
    q.add(QStringLiteral("(d.status = 'cancelled' OR d.deleted_at IS NOT NULL)"));
    // The range applies to the bill's own date, not to when it was cancelled or deleted.
    q.range(QStringLiteral("d.date"), params);

    QList<Removed> docs;
    int cancelled = 0, deleted = 0;
    double value = 0;
    // Newest bill date first, then seq descending, so bills of the same day also come in reverse
    // order.
    repo.db().each(QStringLiteral("SELECT d.id, d.date, d.type, d.number, d.party_name, d.total, d.updated_at, "
                                  "d.deleted_at FROM documents d WHERE ")
                       + q.where() + QStringLiteral(" ORDER BY d.date DESC, d.seq DESC"),
                   q.args(), [&](const Row& r) {
                       const QVariant& party = r[u"party_name"];
                       // A bill that is both cancelled and deleted counts as deleted, and its On
                       // date is then the deletion time.
                       const bool gone = !models::isNull(r[u"deleted_at"]);
                       Removed d{textOf(r, u"id"), textOf(r, u"date"), textOf(r, u"type"), textOf(r, u"number"),
                                 models::isNull(party) ? std::nullopt : std::optional<QString>(party.toString()),
                                 n(r[u"total"]), gone, textOf(r, gone ? u"deleted_at" : u"updated_at")};
                       // Exactly one counter grows per row, so Cancelled plus Deleted always
                       // equals the number of rows.
                       ++(gone ? deleted : cancelled);
                       // Total value adds every listed bill's total whatever its status.
                       value += d.total;
                       docs << std::move(d);
                   });
    const QList<C<Removed>> cols = {
        {col("Date", ColKind::date), [](const Removed& d) { return QVariant(d.date); }},
        {col("Type", ColKind::text), [](const Removed& d) { return QVariant(i18n::tr(DocType::of(d.type).shortLabel())); }},
        {col("Bill no.", ColKind::text), [](const Removed& d) { return QVariant(d.number); }},
        {col("Party", ColKind::text), [](const Removed& d) { return QVariant(kit::partyName(d.partyName)); }},
        {col("Amount", ColKind::money), [](const Removed& d) { return QVariant(d.total); }, true},
        {col("Status", ColKind::text), [](const Removed& d) { return QVariant(d.deleted ? tr("Deleted") : tr("Cancelled")); }},
        {col("On", ColKind::date), [](const Removed& d) { return QVariant(d.on); }},
    };
    const QList<RStat> stats = {
        stat("Cancelled", double(cancelled), ColKind::integer),
        stat("Deleted", double(deleted), ColKind::integer),
        stat("Total value", value, ColKind::money, 2),
    };
    // Only bills still present link to their page; deleted ones cannot be opened, so the note
    // points to where they can be restored.
    return kit::table<Removed>(docs, cols, stats,
                               {.link = [](const Removed& d) -> std::optional<QString> {
                                    return d.deleted ? std::nullopt : std::optional<QString>(QStringLiteral("/doc/") + d.id);
                                },
                                .note = tr("Deleted bills can be restored from Settings → Recycle bin within 30 days.")});
}

} // namespace

// The keys under which the report screen finds these two routines.
QList<ReportRoutine> auditReports()
{
    return {
        {QStringLiteral("audit"), auditLog},
        {QStringLiteral("cancelled_docs"), cancelledBills},
    };
}

} // namespace reports
