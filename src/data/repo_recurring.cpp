// Recurring documents: schedules and the run that makes their due copies.
#include "data/repo.h"

#include "core/calc.h"

#include <algorithm>

namespace {

// A schedule that is further behind catches up by this many copies per run.
constexpr int maxCopiesPerRun = 24;

// A stored date, or the fallback when it cannot be read.
QDate readDate(const QVariant& value, const QDate& fallback)
{
    const auto parsed = models::parseDateTime(value.toString());
    return parsed ? parsed->date() : fallback;
}

// The day of the month a schedule keeps. A next date on the last day of a short month stands for
// the source document's later day (from 31 January the schedule goes on 28 February, then 31 March).
int anchorDay(const QDate& next, const QDate& sourceDate)
{
    if (next.day() == next.daysInMonth() && sourceDate.isValid() && sourceDate.day() > next.day())
        return sourceDate.day();
    return next.day();
}

// The audit lines of a schedule (entity "recurring", the schedule's id) say whether its copies are
// refused: its last line is "refused" with "<source number>: <reason>" while they are, and
// "resumed" with the source number once a copy is made again.
const QString refusedAction = QStringLiteral("refused");
const QString resumedAction = QStringLiteral("resumed");
const QString noteSeparator = QStringLiteral(": ");

// The rowid of the last audit line of the schedule whose id the SQL expression gives: the last written,
// whatever the clock said when it was written (it may have been set back since).
QString lastNoteSql(const QString& scheduleId)
{
    return QStringLiteral("SELECT rowid FROM audit_log WHERE entity = 'recurring' AND entity_id = %1 "
                          "ORDER BY rowid DESC LIMIT 1")
        .arg(scheduleId);
}

struct Note {
    QString action;
    QString summary;
};

std::optional<Note> lastNote(Db& db, const QString& scheduleId)
{
    const std::optional<Row> row =
        db.one(QStringLiteral("SELECT action, summary FROM audit_log WHERE rowid = (%1)").arg(lastNoteSql(QStringLiteral("?"))),
               {scheduleId});
    if (!row)
        return std::nullopt;
    return Note{row->value(u"action").toString(), row->value(u"summary").toString()};
}

// The reason of a "refused" line's summary.
QString reasonOf(const QString& summary)
{
    const qsizetype at = summary.indexOf(noteSeparator);
    return at < 0 ? summary : summary.mid(at + noteSeparator.size());
}

// A schedule as its row stands at the moment it is read.
struct Schedule {
    QString businessId;
    QString sourceId;
    QString frequency;
    QDate next;
    std::optional<QDate> end;

    // Whether a copy is due by today: a source that is gone makes none.
    [[nodiscard]] bool due(Db& db, const QDate& today) const
    {
        if (next > today || (end && next > *end))
            return false;
        const auto live = db.one(QStringLiteral("SELECT deleted_at FROM documents WHERE id = ?"), {sourceId});
        return live && models::isNull(live->value(u"deleted_at"));
    }
};

// The schedule as stored now; nothing once it is stopped or removed.
std::optional<Schedule> readSchedule(Db& db, const QString& id, const QDate& today)
{
    const std::optional<Row> row =
        db.one(QStringLiteral("SELECT * FROM recurring WHERE id = ? AND active = 1 AND deleted_at IS NULL"), {id});
    if (!row)
        return std::nullopt;
    const QVariant endValue = row->value(u"end_date");
    return Schedule{
        .businessId = row->value(u"business_id").toString(),
        .sourceId = row->value(u"source_doc_id").toString(),
        .frequency = row->value(u"frequency").toString(),
        .next = readDate(row->value(u"next_date"), today),
        .end = models::isNull(endValue) ? std::nullopt : std::optional<QDate>(readDate(endValue, today)),
    };
}

// Makes the schedule's due copies, counting each in made as it commits. Throws what a copy's save
// throws; the copies before it stay, and the schedule's next date is that copy's date.
// Another copy of the app may run the same schedule at the same moment (a double launch). Each copy is
// therefore made inside the write that moves the schedule on, from the next date read again under the
// write lock: whichever run gets there first makes it, and the other finds it no longer due.
void runSchedule(Repo& repo, const QString& id, const QDate& today, int& made)
{
    Db& db = repo.db();
    int anchor = 0;
    QDate moved; // the next date this run last wrote
    int copies = 0;
    while (copies < maxCopiesPerRun) {
        // A look before taking the write lock: at most starts nothing is due, and a write that makes
        // nothing would still announce a change.
        const std::optional<Schedule> seen = readSchedule(db, id, today);
        if (!seen || !seen->due(db, today))
            break;
        const bool copied = db.tx([&] {
            const std::optional<Schedule> schedule = readSchedule(db, id, today);
            if (!schedule || !schedule->due(db, today))
                return false;
            const QDate date = schedule->next;
            const std::optional<Doc> source = repo.doc(schedule->sourceId);
            if (date != moved)
                anchor = anchorDay(date, source->date.date());
            const QDate following = recurrence::next(date, schedule->frequency, anchor);
            Doc copy = repo.deriveDoc(schedule->sourceId, QStringLiteral("duplicate"));
            copy.date = date.startOfDay();
            const DocNumber number = repo.nextNumber(schedule->businessId, copy.type, date);
            copy.number = number.number;
            copy.prefix = number.prefix;
            copy.seq = number.seq;
            copy.extra.insert(QStringLiteral("recurring_from"), source->number);
            if (source->dueDate)
                copy.dueDate = source->dueDate->addDays(source->date.date().daysTo(date));
            repo.saveDoc(copy);
            db.update(QStringLiteral("recurring"), id, Row{{QStringLiteral("next_date"), calc::ymd(following)}});
            const std::optional<Note> note = lastNote(db, id);
            if (note && note->action == refusedAction)
                repo.audit(schedule->businessId, QStringLiteral("recurring"), id, resumedAction, source->number);
            moved = following;
            return true;
        });
        if (!copied)
            break;
        ++copies;
        ++made;
    }
    if (copies == 0) {
        db.tx([&] {
            if (const std::optional<Schedule> schedule = readSchedule(db, id, today))
                db.update(QStringLiteral("recurring"), id, Row{{QStringLiteral("next_date"), calc::ymd(schedule->next)}});
        });
    }
}

// Writes the schedule's refusal to the audit log, unless its last line already says the same. The look
// at the last line and the new line share one write, so that two runs at once write it once.
void noteRefusal(Repo& repo, const QString& id, const QString& reason)
{
    Db& db = repo.db();
    db.tx([&] {
        const std::optional<Row> schedule =
            db.one(QStringLiteral("SELECT business_id, source_doc_id FROM recurring WHERE id = ?"), {id});
        if (!schedule)
            return;
        const QString number =
            db.scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {schedule->value(u"source_doc_id")})
                .toString();
        const QString summary = number + noteSeparator + reason;
        const std::optional<Note> last = lastNote(db, id);
        if (last && last->action == refusedAction && last->summary == summary)
            return;
        repo.audit(schedule->value(u"business_id").toString(), QStringLiteral("recurring"), id, refusedAction, summary);
    });
}

} // namespace

namespace recurrence {

QDate next(const QDate& date, const QString& frequency, int dayOfMonth)
{
    if (frequency == u"weekly")
        return date.addDays(7);
    const int months = frequency == u"quarterly" ? 3 : frequency == u"yearly" ? 12 : 1;
    const QDate month = QDate(date.year(), date.month(), 1).addMonths(months);
    const int day = std::min(dayOfMonth > 0 ? dayOfMonth : date.day(), month.daysInMonth());
    return {month.year(), month.month(), day};
}

} // namespace recurrence

void Repo::setRecurring(const QString& businessId, const QString& sourceDocId, const QString& frequency,
                        const QDate& nextDate, const std::optional<QDate>& endDate)
{
    db_.tx([&] {
        db_.exec(QStringLiteral("DELETE FROM recurring WHERE source_doc_id = ?"), {sourceDocId});
        db_.insert(QStringLiteral("recurring"),
                   Row{{QStringLiteral("business_id"), businessId},
                       {QStringLiteral("source_doc_id"), sourceDocId},
                       {QStringLiteral("frequency"), frequency},
                       {QStringLiteral("next_date"), calc::ymd(nextDate)},
                       {QStringLiteral("end_date"), endDate ? QVariant(calc::ymd(*endDate)) : QVariant()},
                       {QStringLiteral("active"), 1}});
    });
}

void Repo::stopRecurring(const QString& sourceDocId)
{
    db_.exec(QStringLiteral("UPDATE recurring SET active = 0 WHERE source_doc_id = ?"), {sourceDocId});
}

std::optional<Row> Repo::recurringFor(const QString& sourceDocId)
{
    return db_.one(QStringLiteral("SELECT * FROM recurring WHERE source_doc_id = ? AND deleted_at IS NULL AND active = 1"),
                   {sourceDocId});
}

int Repo::runRecurring(const QString& businessId, const QDateTime& now)
{
    const QDate today = now.date();
    int made = 0;
    const Rows schedules = db_.query(QStringLiteral("SELECT id FROM recurring WHERE business_id = ? AND active = 1 "
                                                    "AND deleted_at IS NULL ORDER BY created_at"),
                                     {businessId});
    for (const Row& schedule : schedules) {
        const QString id = schedule.value(u"id").toString();
        // One schedule's refused copy (a source bill holding a value the checks now refuse) must not
        // keep the others from being made, nor pass unnoticed: it is noted for the owner and tried
        // again at the next run.
        try {
            runSchedule(*this, id, today, made);
        } catch (const std::exception& e) {
            noteRefusal(*this, id, QString::fromUtf8(e.what()));
        }
    }
    return made;
}

QList<RecurringRefusal> Repo::recurringRefusals(const QString& businessId)
{
    const Rows rows = db_.query(
        QStringLiteral("SELECT r.id, r.source_doc_id, r.next_date, d.type, d.number, a.summary FROM recurring r "
                       "JOIN documents d ON d.id = r.source_doc_id AND d.deleted_at IS NULL "
                       "JOIN audit_log a ON a.rowid = (%1) "
                       "WHERE r.business_id = ? AND r.active = 1 AND r.deleted_at IS NULL AND a.action = '%2' "
                       "ORDER BY r.next_date, d.number")
            .arg(lastNoteSql(QStringLiteral("r.id")), refusedAction),
        {businessId});
    QList<RecurringRefusal> out;
    out.reserve(rows.size());
    for (const Row& row : rows) {
        const QString number = row.value(u"number").toString();
        out.append(RecurringRefusal{
            .scheduleId = row.value(u"id").toString(),
            .sourceDocId = row.value(u"source_doc_id").toString(),
            .docType = row.value(u"type").toString(),
            .number = number,
            .due = readDate(row.value(u"next_date"), QDate()),
            .reason = reasonOf(row.value(u"summary").toString()),
        });
    }
    return out;
}
