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
    const Rows schedules = db_.query(QStringLiteral("SELECT * FROM recurring WHERE business_id = ? AND active = 1 "
                                                    "AND deleted_at IS NULL ORDER BY created_at"),
                                     {businessId});
    for (const Row& schedule : schedules) {
        const QString id = schedule.value(u"id").toString();
        const QString sourceId = schedule.value(u"source_doc_id").toString();
        const QString frequency = schedule.value(u"frequency").toString();
        const QVariant endValue = schedule.value(u"end_date");
        const std::optional<QDate> end =
            models::isNull(endValue) ? std::nullopt : std::optional<QDate>(readDate(endValue, today));
        QDate date = readDate(schedule.value(u"next_date"), today);
        int anchor = 0;
        int copies = 0;
        while (date <= today && (!end || date <= *end) && copies < maxCopiesPerRun) {
            const auto live = db_.one(QStringLiteral("SELECT deleted_at FROM documents WHERE id = ?"), {sourceId});
            if (!live || !models::isNull(live->value(u"deleted_at")))
                break;
            const std::optional<Doc> source = doc(sourceId);
            if (anchor == 0)
                anchor = anchorDay(date, source->date.date());
            const QDate following = recurrence::next(date, frequency, anchor);
            // The copy and the advance of the schedule commit together: a failed copy leaves the
            // schedule where it was, a saved one is never made again.
            db_.tx([&] {
                Doc copy = deriveDoc(sourceId, QStringLiteral("duplicate"));
                copy.date = date.startOfDay();
                const DocNumber number = nextNumber(businessId, copy.type, date);
                copy.number = number.number;
                copy.prefix = number.prefix;
                copy.seq = number.seq;
                copy.extra.insert(QStringLiteral("recurring_from"), source->number);
                if (source->dueDate)
                    copy.dueDate = source->dueDate->addDays(source->date.date().daysTo(date));
                saveDoc(copy);
                db_.update(QStringLiteral("recurring"), id, Row{{QStringLiteral("next_date"), calc::ymd(following)}});
            });
            date = following;
            ++copies;
            ++made;
        }
        if (copies == 0)
            db_.update(QStringLiteral("recurring"), id, Row{{QStringLiteral("next_date"), calc::ymd(date)}});
    }
    return made;
}
