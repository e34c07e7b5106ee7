// Recurring schedules: the date steps, the run and its failure path.
#include "doc_fixture.h"

#include "core/calc.h"
#include "core/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <latch>
#include <string>
#include <thread>

namespace {

TEST(RecurrenceTest, StepsKeepTheDayOfTheMonthAndFallBackToTheMonthsLastDay)
{
    // Each row steps `from` once by `frequency`. `day` is the day of the month to aim at, and the
    // month's last day stands in when the month is shorter. With 0 the expected dates keep
    // `from`'s own day: 2025-02-28 monthly gives 03-28 with 0, but 03-31 with 31.
    struct Case {
        QDate from;
        const char* frequency;
        int day;
        QDate expected;
    };
    // Leap years are covered both ways. 2024-01-31 monthly lands on 2024-02-29. 2027-02-28 yearly
    // with day 29 reaches 2028-02-29, while the same step from 2025 stops at 2026-02-28.
    const std::vector<Case> cases = {
        {QDate(2025, 1, 31), "monthly", 0, QDate(2025, 2, 28)},
        {QDate(2024, 1, 31), "monthly", 0, QDate(2024, 2, 29)},
        {QDate(2025, 2, 28), "monthly", 31, QDate(2025, 3, 31)},
        {QDate(2025, 3, 31), "monthly", 31, QDate(2025, 4, 30)},
        {QDate(2025, 4, 30), "monthly", 31, QDate(2025, 5, 31)},
        {QDate(2025, 2, 28), "monthly", 0, QDate(2025, 3, 28)},
        {QDate(2025, 12, 15), "monthly", 0, QDate(2026, 1, 15)},
        {QDate(2025, 11, 30), "quarterly", 0, QDate(2026, 2, 28)},
        {QDate(2026, 2, 28), "quarterly", 30, QDate(2026, 5, 30)},
        {QDate(2024, 2, 29), "yearly", 0, QDate(2025, 2, 28)},
        {QDate(2025, 2, 28), "yearly", 29, QDate(2026, 2, 28)},
        {QDate(2027, 2, 28), "yearly", 29, QDate(2028, 2, 29)},
        {QDate(2024, 12, 28), "weekly", 0, QDate(2025, 1, 4)},
        {QDate(2025, 1, 31), "fortnightly", 0, QDate(2025, 2, 28)},
    };
    for (const Case& c : cases) {
        // Labels each failure with the row's start date and frequency, so a failing row in the
        // loop can be told apart.
        SCOPED_TRACE(calc::ymd(c.from).toStdString() + " " + c.frequency);
        EXPECT_EQ(recurrence::next(c.from, QString::fromLatin1(c.frequency), c.day), c.expected);
    }
}

// The names used unqualified below (repo, db, bizId, customerId, soapId, changes, count, stock,
// doc, line) can only come from DocShop, since ::testing::Test has none of them.
class RecurringTest : public ::testing::Test, public docfix::DocShop {
protected:
    // A sale of 2 soaps dated 31 December 2024, due 15 January 2025, with e-invoice details.
    RecurringTest()
    {
        Doc sale = doc(DocType::sale, customerId, {line(soapId, 2, 40)}, QDate(2024, 12, 31));
        // 15 days after the sale's date; the copies are expected to keep that gap.
        sale.dueDate = QDate(2025, 1, 15).startOfDay();
        // irn and eway_bill_no are expected to be dropped on copies, while transporter_name is
        // carried over.
        sale.extra.insert(QStringLiteral("irn"), QStringLiteral("IRN1"));
        sale.extra.insert(QStringLiteral("eway_bill_no"), QStringLiteral("EWB1"));
        sale.extra.insert(QStringLiteral("transporter_name"), QStringLiteral("Speedy"));
        repo.saveDoc(sale);
        sourceId = sale.id;
        sourceNumber = sale.number;
        // Reset so that `changes` counts only what a test does after the source is saved.
        changes = 0;
    }

    // The copies made from the source, oldest first.
    [[nodiscard]] QList<Doc> copies()
    {
        QList<Doc> out;
        for (const Doc& d : repo.docs(bizId)) {
            // Prepending reverses the order in which repo.docs yields the documents, and the
            // source itself is left out.
            if (d.id != sourceId)
                out.prepend(d);
        }
        return out;
    }

    [[nodiscard]] QString nextDate() const
    {
        // next_date is read as stored text, so tests compare it with "YYYY-MM-DD" strings.
        return db->scalar(QStringLiteral("SELECT next_date FROM recurring WHERE source_doc_id = ?"), {sourceId}).toString();
    }

    // The moment a run takes as "now": 09:30 on the given day.
    static QDateTime on(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(9, 30)); }

    // A sale whose stored charge code an earlier version let through ("9", refused now): its copies are
    // refused until the code is mended.
    Doc refusedSale()
    {
        Doc bill = doc(DocType::sale, customerId, {line(soapId, 1, 100)}, QDate(2024, 12, 31));
        // The charge is saved first with a valid code so that the save goes through. The stored
        // code is then overwritten directly, past the save's checks.
        bill.charges = {Charge{.name = QStringLiteral("Packing"), .amount = 20, .taxRate = 0, .hsn = QStringLiteral("9985")}};
        repo.saveDoc(bill);
        // "9" is a single digit, below the 2 to 8 digits the copy's save demands.
        setChargeCode(bill.id, QStringLiteral("9"));
        return bill;
    }

    void setChargeCode(const QString& docId, const QString& hsn)
    {
        // Rewrites the whole charges column as one Packing charge with the given code. It is used
        // both to break a bill ("9") and to mend it ("9985").
        db->exec(QStringLiteral("UPDATE documents SET charges = json_array(json_object('name', 'Packing', 'amount', 20, "
                                "'tax_rate', 0, 'hsn', ?)) WHERE id = ?"),
                 {hsn, docId});
    }

    [[nodiscard]] qint64 copiesOf(const QString& number) const
    {
        // Copies are found by extra.recurring_from, which each copy carries as its source's
        // number.
        return count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE json_extract(extra, '$.recurring_from') = ?"),
                     {number});
    }

    // The audit lines of the schedules with that action.
    [[nodiscard]] qint64 lines(const QString& action) const
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'recurring' AND action = ?"), {action});
    }

    QString sourceId;
    QString sourceNumber;
};

TEST_F(RecurringTest, MonthlyFromTheLastDayOfJanuaryKeepsToMonthEnds)
{
    // Monthly from 2025-01-31 with no end date. The reset after it keeps the schedule's own change
    // out of the count.
    repo.setRecurring(bizId, sourceId, QStringLiteral("monthly"), QDate(2025, 1, 31), std::nullopt);
    changes = 0;
    // On 2025-03-10 copies fall due for 01-31 and 02-28. 03-31 is still ahead, so two are made,
    // each reported once through `changes`.
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), 2);
    EXPECT_EQ(changes, 2);
    const QList<Doc> made = copies();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0].date.date(), QDate(2025, 1, 31));
    EXPECT_EQ(made[1].date.date(), QDate(2025, 2, 28));
    // Numbered in the series of their own dates' financial year, not of the day the run happens.
    EXPECT_EQ(made[0].number, QStringLiteral("INV-2"));
    EXPECT_EQ(made[1].number, QStringLiteral("INV-3"));
    EXPECT_EQ(made[1].fy, QStringLiteral("2024-25"));
    // The due date keeps its 15 days after the date.
    EXPECT_EQ(made[0].dueDate->date(), QDate(2025, 2, 15));
    EXPECT_EQ(made[1].dueDate->date(), QDate(2025, 3, 15));
    EXPECT_EQ(made[0].extra.value(u"recurring_from").toString(), sourceNumber);
    EXPECT_FALSE(made[0].extra.contains(u"irn"));
    EXPECT_FALSE(made[0].extra.contains(u"eway_bill_no"));
    EXPECT_EQ(made[0].extra.value(u"transporter_name").toString(), QStringLiteral("Speedy"));
    EXPECT_EQ(made[0].refDocId, std::nullopt);
    EXPECT_EQ(repo.doc(made[0].id)->lines.size(), 1);
    // The source and its two copies each sell 2 soaps, and no stock was bought: 0 − 3 × 2 = −6.
    EXPECT_EQ(stock(soapId), -6);
    // After February's 28 the schedule goes back to day 31, not 28.
    EXPECT_EQ(nextDate(), QStringLiteral("2025-03-31"));

    // A second run on the same day finds nothing due, because next_date has moved past it.
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), 0);
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 4, 5)), 1);
    EXPECT_EQ(nextDate(), QStringLiteral("2025-04-30"));
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 5, 1)), 1);
    // Across runs the schedule keeps the source's day of the month.
    EXPECT_EQ(nextDate(), QStringLiteral("2025-05-31"));
    // The copy dated 2025-04-30 falls in 2025-26 and opens that year's series at INV-1.
    EXPECT_EQ(copies().back().number, QStringLiteral("INV-1"));
    EXPECT_EQ(copies().back().fy, QStringLiteral("2025-26"));
}

TEST_F(RecurringTest, AScheduleFarBehindCatchesUpTwentyFourCopiesARun)
{
    const QDate today(2025, 9, 1);
    // 210 days back is exactly 30 weeks, so due dates run from start + 0 to start + 30 weeks: 31
    // copies in all.
    const QDate start = today.addDays(-7 * 30);
    repo.setRecurring(bizId, sourceId, QStringLiteral("weekly"), start, std::nullopt);
    // A single run stops at 24 copies and leaves next_date on the 25th due date, start + 168 days.
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 9, 1)), 24);
    EXPECT_EQ(nextDate(), calc::ymd(start.addDays(7 * 24)));
    // The remaining 7 (weeks 24 to 30) follow, the last dated today itself, and next_date moves a
    // week past today.
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 9, 1)), 7);
    EXPECT_EQ(nextDate(), calc::ymd(today.addDays(7)));
    EXPECT_EQ(copies().size(), 31);
    EXPECT_EQ(copies().back().date.date(), today);
}

TEST_F(RecurringTest, AFailedCopyKeepsTheCopiesBeforeItAndIsNotMadeTwice)
{
    repo.setRecurring(bizId, sourceId, QStringLiteral("monthly"), QDate(2025, 1, 31), std::nullopt);
    // A temporary trigger aborts only the insert of the copy dated 2025-02-28; the abort message
    // becomes the refusal's reason.
    db->exec(QStringLiteral("CREATE TEMP TRIGGER fail_copy BEFORE INSERT ON documents WHEN NEW.date = '2025-02-28' "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    // The 01-31 copy is kept. The run stops at the failed date and leaves next_date on it, so it
    // is tried again.
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), 1);
    ASSERT_EQ(copies().size(), 1);
    EXPECT_EQ(copies().front().date.date(), QDate(2025, 1, 31));
    EXPECT_EQ(nextDate(), QStringLiteral("2025-02-28"));
    // −4 is the source's 2 plus one copy's 2, so the failed copy moved no stock.
    EXPECT_EQ(stock(soapId), -4);
    const QList<RecurringRefusal> refused = repo.recurringRefusals(bizId);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].due, QDate(2025, 2, 28));
    EXPECT_EQ(refused[0].reason, QStringLiteral("injected failure"));

    db->exec(QStringLiteral("DROP TRIGGER fail_copy"));
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), 1);
    const QList<Doc> made = copies();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0].date.date(), QDate(2025, 1, 31));
    EXPECT_EQ(made[1].date.date(), QDate(2025, 2, 28));
    // The retried copy takes INV-3, so the failed attempt used up no number.
    EXPECT_EQ(made[1].number, QStringLiteral("INV-3"));
    EXPECT_EQ(nextDate(), QStringLiteral("2025-03-31"));
    EXPECT_EQ(repo.recurringRefusals(bizId), QList<RecurringRefusal>());
}

// A sale whose stored charge code an earlier version let through ("9", refused now) is the source of the
// first schedule; a clean sale's schedule was set after it. The clean copies are made, the refused
// schedule stays due and is reported with its bill and reason, once however often it is tried, until
// its copy is made or the schedule is stopped or replaced.
TEST_F(RecurringTest, ARefusedCopyStopsOnlyItsOwnScheduleAndIsReportedUntilItEnds)
{
    struct Case {
        const char* name;
        // `end` is the step that ends the refusal. It is given the id of the refused bill.
        std::function<void(const QString& refusedId)> end;
        int madeAfter; // copies of the refused bill made by the run after the end
    };
    const std::vector<Case> cases = {
        {"the bill is mended", [this](const QString& id) { setChargeCode(id, QStringLiteral("9985")); }, 2},
        {"the schedule is stopped", [this](const QString& id) { repo.stopRecurring(id); }, 0},
        {"the schedule is replaced", [this](const QString& id) {
             repo.setRecurring(bizId, id, QStringLiteral("monthly"), QDate(2025, 4, 30), std::nullopt);
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Schedules left from the previous case are cleared, but its documents and audit lines
        // remain. This is why counts are taken as "before" values.
        db->exec(QStringLiteral("DELETE FROM recurring"));
        const Doc refusedBill = refusedSale();
        // The refused bill's schedule is set first. The clean schedule after it must still get its
        // copies.
        repo.setRecurring(bizId, refusedBill.id, QStringLiteral("monthly"), QDate(2025, 1, 31), std::nullopt);
        repo.setRecurring(bizId, sourceId, QStringLiteral("monthly"), QDate(2025, 1, 31), std::nullopt);
        const auto refusalLines = [&] { return lines(QStringLiteral("refused")); };
        const qint64 linesBefore = refusalLines();
        const qint64 cleanBefore = copiesOf(sourceNumber);

        for (int start = 0; start < 2; ++start) {
            // Only the first run makes the clean copies. On both runs the refused schedule stays
            // on 01-31, and it gains a single "refused" line however often it is tried.
            EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), start == 0 ? 2 : 0);
            EXPECT_EQ(copiesOf(sourceNumber), cleanBefore + 2);
            EXPECT_EQ(copiesOf(refusedBill.number), 0);
            EXPECT_EQ(repo.recurringFor(refusedBill.id)->value(u"next_date").toString(), QStringLiteral("2025-01-31"));
            EXPECT_EQ(nextDate(), QStringLiteral("2025-03-31"));
            const QList<RecurringRefusal> refused = repo.recurringRefusals(bizId);
            ASSERT_EQ(refused.size(), 1);
            EXPECT_EQ(refused[0].sourceDocId, refusedBill.id);
            EXPECT_EQ(refused[0].docType, QStringLiteral("sale"));
            EXPECT_EQ(refused[0].number, refusedBill.number);
            EXPECT_EQ(refused[0].due, QDate(2025, 1, 31));
            EXPECT_THAT(refused[0].reason.toStdString(), ::testing::HasSubstr("HSN/SAC of charge \"Packing\" must be 2 to 8 digits"));
            EXPECT_EQ(refusalLines(), linesBefore + 1);
        }

        c.end(refusedBill.id);
        // Once the bill is mended, the copies for 01-31 and 02-28 are made in one run.
        EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), c.madeAfter);
        EXPECT_EQ(copiesOf(refusedBill.number), c.madeAfter);
        EXPECT_EQ(repo.recurringRefusals(bizId), QList<RecurringRefusal>());
    }
}

// A double launch: two starts of the app run the schedules of the same file at the same moment, each on
// its own connection. Every due copy is made once, by whichever start gets to it first, and a refused
// copy is noted once. Tried several times, since which start wins each copy differs from try to try.
TEST_F(RecurringTest, TwoStartsAtOnceMakeEachDueCopyOnceAndNoteARefusalOnce)
{
    // A second source for the weekly schedule, so two schedules make copies at once.
    const QString otherSourceId = save(DocType::sale, customerId, {line(riceId, 1, 300)}, QDate(2024, 12, 20));
    const QString otherNumber = repo.doc(otherSourceId)->number;
    QStringList refusedBills;
    for (int i = 0; i < 3; ++i)
        refusedBills << refusedSale().id;
    // Each thread below opens this same database file on a connection of its own.
    const QString path = db->fileName();
    ASSERT_FALSE(path.isEmpty());
    // Every round sets all schedules again, so the same 8 copies fall due each time.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The refused schedules first, which both starts reach together; then monthly from 10 January:
        // 3 copies due on 10 March, and weekly from 10 February: 5 copies.
        QVariantList refusedSchedules;
        for (const QString& bill : refusedBills) {
            repo.setRecurring(bizId, bill, QStringLiteral("monthly"), QDate(2025, 1, 10), std::nullopt);
            refusedSchedules << repo.recurringFor(bill)->value(u"id");
        }
        repo.setRecurring(bizId, sourceId, QStringLiteral("monthly"), QDate(2025, 1, 10), std::nullopt);
        repo.setRecurring(bizId, otherSourceId, QStringLiteral("weekly"), QDate(2025, 2, 10), std::nullopt);
        const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM documents"));
        const qint64 sourceBefore = copiesOf(sourceNumber);
        const qint64 otherBefore = copiesOf(otherNumber);

        // Both threads open their connection first, then wait here, so that their runs start
        // together.
        std::latch ready(2);
        std::array<int, 2> made{};
        std::array<std::string, 2> failures;
        const auto start = [&](int i) {
            // Exceptions are caught inside the thread, since one escaping a std::thread would call
            // std::terminate. They are checked after the join instead.
            try {
                const std::unique_ptr<Db> own = Db::open(path);
                Repo ownRepo(*own);
                ready.arrive_and_wait();
                made[i] = ownRepo.runRecurring(bizId, on(2025, 3, 10));
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        };
        std::thread first(start, 0);
        std::thread second(start, 1);
        first.join();
        second.join();

        EXPECT_EQ(failures, (std::array<std::string, 2>{}));
        // Monthly from 01-10 gives 01-10, 02-10 and 03-10. Weekly from 02-10 gives 02-10, 02-17,
        // 02-24, 03-03 and 03-10. That is 3 + 5 = 8, shared in any split between the two runs.
        EXPECT_EQ(made[0] + made[1], 8);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents")), before + 8);
        EXPECT_EQ(copiesOf(sourceNumber), sourceBefore + 3);
        EXPECT_EQ(copiesOf(otherNumber), otherBefore + 5);
        // No two sales share a number, so the two connections never gave one number twice.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT number) FROM documents WHERE type = 'sale'")), 0);
        EXPECT_EQ(nextDate(), QStringLiteral("2025-04-10"));
        EXPECT_EQ(repo.recurringFor(otherSourceId)->value(u"next_date").toString(), QStringLiteral("2025-03-17"));
        // One "refused" line for each refused schedule.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'recurring' AND action = 'refused' "
                                       "AND entity_id IN (?, ?, ?)"),
                        refusedSchedules),
                  3);
        EXPECT_EQ(repo.recurringRefusals(bizId).size(), 3);
    }
}

// The refusal's state follows the order in which the lines were written, whatever the computer's clock
// said: here the refusal was written while the clock ran ahead, and the lines after it carry earlier
// times once the clock is set back.
TEST_F(RecurringTest, ARefusalEndsWithTheCopyAfterTheClockIsSetBack)
{
    const Doc refusedBill = refusedSale();
    repo.setRecurring(bizId, refusedBill.id, QStringLiteral("monthly"), QDate(2025, 1, 31), std::nullopt);
    // Nothing is made while the charge code stays refused; both due dates (01-31, 02-28) wait.
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), 0);
    ASSERT_EQ(repo.recurringRefusals(bizId).size(), 1);
    // Pushes the refusal's timestamp far ahead, as if it had been written while the clock ran
    // ahead.
    db->exec(QStringLiteral("UPDATE audit_log SET created_at = '2099-01-01T00:00:00.000' WHERE action = 'refused'"));

    setChargeCode(refusedBill.id, QStringLiteral("9985"));
    // Once mended, both waiting copies are made. The refusal ends although its line carries the
    // later time.
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), 2);
    EXPECT_EQ(repo.recurringRefusals(bizId), QList<RecurringRefusal>());
    EXPECT_EQ(lines(QStringLiteral("resumed")), 1);
    // Later copies add no further line.
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 5, 1)), 2);
    EXPECT_EQ(lines(QStringLiteral("resumed")), 1);
    EXPECT_EQ(repo.recurringRefusals(bizId), QList<RecurringRefusal>());

    // Refused again: the new refusal is shown, and written once, though an older line has a later time.
    setChargeCode(refusedBill.id, QStringLiteral("9"));
    // On 06-05 the copy due 05-31 is refused twice, yet adds only one more "refused" line: 2 in
    // total.
    for (int start = 0; start < 2; ++start)
        EXPECT_EQ(repo.runRecurring(bizId, on(2025, 6, 5)), 0);
    ASSERT_EQ(repo.recurringRefusals(bizId).size(), 1);
    EXPECT_EQ(repo.recurringRefusals(bizId)[0].due, QDate(2025, 5, 31));
    EXPECT_EQ(lines(QStringLiteral("refused")), 2);
}

TEST_F(RecurringTest, WhatIsDueAndWhatIsNot)
{
    struct Case {
        const char* name;
        QString next;
        QVariant end;
        int made;
        QString nextAfter;
    };
    const std::vector<Case> cases = {
        {"due today", QStringLiteral("2025-03-10"), {}, 1, QStringLiteral("2025-04-10")},
        {"tomorrow is not due", QStringLiteral("2025-03-11"), {}, 0, QStringLiteral("2025-03-11")},
        {"end date before the next date", QStringLiteral("2025-02-10"), QStringLiteral("2025-01-31"), 0,
         QStringLiteral("2025-02-10")},
        {"no copy after the end date", QStringLiteral("2025-01-10"), QStringLiteral("2025-02-10"), 2,
         QStringLiteral("2025-03-10")},
        {"an unreadable next date counts as today", QStringLiteral("soon"), {}, 1, QStringLiteral("2025-04-10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec(QStringLiteral("DELETE FROM recurring"));
        // Inserted directly rather than through setRecurring, so next_date can hold unreadable
        // text and end_date a null QVariant.
        db->insert(QStringLiteral("recurring"), Row{{QStringLiteral("business_id"), bizId},
                                                    {QStringLiteral("source_doc_id"), sourceId},
                                                    {QStringLiteral("frequency"), QStringLiteral("monthly")},
                                                    {QStringLiteral("next_date"), c.next},
                                                    {QStringLiteral("end_date"), c.end}});
        // With an end date of 02-10 and next 01-10, copies for 01-10 and 02-10 are made, while
        // 03-10 lies past the end. next_date still moves on to it.
        EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), c.made);
        EXPECT_EQ(nextDate(), c.nextAfter);
        // After every case the schedule row survives, including one that ran past its end.
        EXPECT_TRUE(repo.recurringFor(sourceId).has_value());
    }
}

TEST_F(RecurringTest, ADeletedSourceMakesNothingAndKeepsItsSchedule)
{
    repo.setRecurring(bizId, sourceId, QStringLiteral("monthly"), QDate(2025, 1, 31), std::nullopt);
    repo.deleteDoc(sourceId);
    // With the source deleted nothing is made, and next_date stays where it was.
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), 0);
    EXPECT_EQ(nextDate(), QStringLiteral("2025-01-31"));
    EXPECT_TRUE(repo.recurringFor(sourceId).has_value());
    // A run for a business with no schedules makes nothing.
    EXPECT_EQ(repo.runRecurring(QStringLiteral("other business"), on(2025, 3, 10)), 0);
}

TEST_F(RecurringTest, SettingReplacesAndStoppingKeepsTheRow)
{
    repo.setRecurring(bizId, sourceId, QStringLiteral("weekly"), QDate(2025, 1, 1), QDate(2025, 6, 30));
    repo.stopRecurring(sourceId);
    // Once stopped, recurringFor returns nothing, yet the row stays in the table.
    EXPECT_EQ(repo.recurringFor(sourceId), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM recurring")), 1);
    EXPECT_EQ(repo.runRecurring(bizId, on(2025, 3, 10)), 0);

    changes = 0;
    // Setting again reuses that one row. It counts as a single change and replaces the frequency,
    // the next date and the end date, and makes the schedule active again.
    repo.setRecurring(bizId, sourceId, QStringLiteral("yearly"), QDate(2025, 12, 31), std::nullopt);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM recurring")), 1);
    const std::optional<Row> schedule = repo.recurringFor(sourceId);
    ASSERT_TRUE(schedule.has_value());
    EXPECT_EQ(schedule->value(u"frequency").toString(), QStringLiteral("yearly"));
    EXPECT_EQ(schedule->value(u"next_date").toString(), QStringLiteral("2025-12-31"));
    EXPECT_TRUE(models::isNull(schedule->value(u"end_date")));
    EXPECT_EQ(schedule->value(u"active").toLongLong(), 1);
}

} // namespace
