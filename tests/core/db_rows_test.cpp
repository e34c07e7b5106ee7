// Reading result rows: one at a time through Db::each, by position and type through Db::eachTyped, by
// name through a row's column index, and the stored day form read without Qt's general date reader.
#include "core/calc.h"
#include "core/db.h"
#include "core/errors.h"
#include "core/schema.h"
#include "support/testenv.h"

#include <QByteArray>
#include <QDateTime>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

// Each test gets a fresh database in its own temporary folder, holding five parties of one
// business, so the row counts, nulls and numbers below are known in advance.
class DbRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Db::open(dir.file(QStringLiteral("kestrune.db")));
        // For i from 0 to 4 this gives names "Party 0" to "Party 4", a phone text for even i and
        // null for odd i, opening balances of 0, 10.5, 21, 31.5 and 42, and credit_days equal to
        // i.
        for (int i = 0; i < 5; ++i)
            db->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                   {QStringLiteral("name"), QStringLiteral("Party %1").arg(i)},
                                                   {QStringLiteral("phone"), i % 2 ? QVariant() : QVariant(QStringLiteral("98"))},
                                                   {QStringLiteral("opening_balance"), 10.5 * i},
                                                   {QStringLiteral("credit_days"), i}});
    }

    // Declared before db, so it is destroyed after it: the connection closes before the folder is
    // removed.
    testenv::TempDir dir;
    std::unique_ptr<Db> db;
};

TEST_F(DbRows, EachHandsOverTheRowsQueryReturns)
{
    // Two columns named id (the later value wins), nulls, integers, reals, texts and bytes.
    const QString sql = QStringLiteral("SELECT p.id, p.name, p.phone, p.opening_balance, p.credit_days, "
                                       "CAST(p.name AS BLOB) AS raw, q.id FROM parties p JOIN parties q ON q.rowid = "
                                       "6 - p.rowid WHERE p.credit_days >= ? ORDER BY p.rowid");
    // The rows with credit_days >= from number 5 for 0, 2 (credit_days 3 and 4) for 3, and none
    // for 9, which is what 5 - min(from, 5) gives. The self-join pairs rowid 1 with 5, 2 with 4
    // and so on, so the repeated id column carries a different value from the first.
    for (const qlonglong from : {0LL, 3LL, 9LL}) {
        SCOPED_TRACE(from);
        Rows seen;
        // query reads the same statement into a list, so equality shows that each hands over the
        // same rows, columns and values in the same order.
        db->each(sql, {from}, [&](const Row& r) { seen.append(r); });
        const Rows all = db->query(sql, {from});
        EXPECT_EQ(seen, all);
        EXPECT_EQ(seen.size(), 5 - std::min<qlonglong>(from, 5));
    }
    int calls = 0;
    // A statement with no result row: the callback must never run.
    db->each(QStringLiteral("SELECT 1 WHERE 0"), {}, [&](const Row&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(DbRows, EachRefusesStatementsWhileItReadsAndRecovers)
{
    const QString sql = QStringLiteral("SELECT name FROM parties WHERE business_id = ? ORDER BY rowid");
    int calls = 0;
    try {
        // Running another statement inside the callback is expected to throw SQLITE_MISUSE out of
        // each on the first row, so the callback runs only once.
        db->each(sql, {QStringLiteral("b1")}, [&](const Row&) {
            ++calls;
            (void)db->scalar(QStringLiteral("SELECT count(*) FROM parties"));
        });
        ADD_FAILURE() << "no DbError was thrown";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), SQLITE_MISUSE);
    }
    EXPECT_EQ(calls, 1);
    // Nothing stays open: both statements run again, and writes commit.
    EXPECT_EQ(db->query(sql, {QStringLiteral("b1")}).size(), 5);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM parties")).toLongLong(), 5);
    // Depth 0 and autocommit show that the throw left behind no open transaction and no half-read
    // statement.
    EXPECT_EQ(db->depth(), 0);
    EXPECT_TRUE(sqlite3_get_autocommit(db->raw()));
    db->tx([&] { db->exec(QStringLiteral("UPDATE parties SET notes = 'x'")); });
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM parties WHERE notes = 'x'")).toLongLong(), 5);
}

TEST_F(DbRows, TypedRowsReadEachColumnAsTheTypeAsked)
{
    // Every storage class by position: texts (and an empty one), nulls, reals, integers, bytes, and a
    // text of more than one byte a character.
    const QString sql = QStringLiteral("SELECT p.name, p.phone, p.opening_balance, p.credit_days, CAST(p.name AS BLOB), "
                                       "'', 'नमक ₹', NULL FROM parties p WHERE p.credit_days >= ? ORDER BY p.rowid");
    // The variant-based rows serve as the expected values. credit_days >= 1 gives four rows, which
    // the count checked after the loop confirms.
    const Rows expected = db->query(sql, {qlonglong(1)});
    int i = 0;
    db->eachTyped(sql, {qlonglong(1)}, [&](const TypedRow& r) {
        // An ASSERT inside the lambda leaves only the lambda, which is enough to stop an
        // out-of-range read of expected.
        ASSERT_LT(i, expected.size());
        const auto& cols = expected[i++].columns();
        EXPECT_EQ(r.size(), 8);
        EXPECT_EQ(r.text(0), cols[0].second.toString());
        // Phone is null where credit_days is odd, so optText must give nullopt there and the text
        // otherwise.
        EXPECT_EQ(r.optText(1), cols[1].second.isNull() ? std::nullopt : std::optional(cols[1].second.toString()));
        EXPECT_EQ(r.isNull(1), cols[1].second.isNull());
        EXPECT_EQ(r.real(2), cols[2].second.toDouble());
        EXPECT_EQ(r.integer(3), cols[3].second.toLongLong());
        EXPECT_EQ(r.real(3), double(cols[3].second.toLongLong())); // an integer asked for as a real
        EXPECT_EQ(r.utf8(4), cols[4].second.toByteArray());
        // The empty literal is text, not null: optText gives an empty string rather than nullopt.
        EXPECT_EQ(r.optText(5), QString());
        EXPECT_FALSE(r.isNull(5));
        EXPECT_EQ(r.text(6), QStringLiteral("नमक ₹"));
        // A NULL column reads as a null string, nullopt, 0 and 0.0 rather than failing.
        EXPECT_TRUE(r.isNull(7));
        EXPECT_TRUE(r.text(7).isNull());
        EXPECT_EQ(r.optText(7), std::nullopt);
        EXPECT_EQ(r.integer(7), 0);
        EXPECT_EQ(r.real(7), 0.0);
    });
    EXPECT_EQ(i, 4);

    // Stored days, and the texts that are not one.
    const std::pair<const char*, QDate> days[] = {
        {"2024-02-29", QDate(2024, 2, 29)}, {"2025-03-31T23:59:59.999", QDate(2025, 3, 31)},
        {"2023-02-29", QDate()}, {"2024-4-01", QDate()}, {"2024-04-01 ", QDate()}, {"2024/04/01", QDate()},
        {"", QDate()}, {"abcd-ef-gh", QDate()}};
    for (const auto& [text, expected] : days) {
        int rows = 0;
        // The text is bound as the first column and NULL fills the second, which must always read
        // as an invalid date.
        db->eachTyped(QStringLiteral("SELECT ?, NULL"), {QString::fromLatin1(text)}, [&](const TypedRow& r) {
            ++rows;
            EXPECT_EQ(r.day(0), expected) << text;
            EXPECT_FALSE(r.day(1).isValid());
        });
        EXPECT_EQ(rows, 1);
    }

    // Like each(), it runs no other statement while it reads, and leaves nothing open when f throws.
    EXPECT_THROW(db->eachTyped(sql, {qlonglong(0)},
                               [&](const TypedRow&) { (void)db->scalar(QStringLiteral("SELECT 1")); }),
                 DbError);
    // An exception from the callback passes out with its own type and is not turned into a
    // DbError.
    EXPECT_THROW(db->eachTyped(sql, {qlonglong(0)}, [](const TypedRow&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_TRUE(sqlite3_get_autocommit(db->raw()));
    EXPECT_EQ(db->query(sql, {qlonglong(0)}).size(), 5);
}

TEST_F(DbRows, NamesFindTheirColumnsAfterTheRowChanges)
{
    // The first row by rowid is Party 0, with a phone text and an opening balance of 0.
    Row row = *db->one(QStringLiteral("SELECT id, name, phone, opening_balance FROM parties ORDER BY rowid"));
    EXPECT_EQ(row.value(u"name"), QVariant(QStringLiteral("Party 0")));
    EXPECT_EQ(row.value(u"missing", 7), QVariant(7));
    EXPECT_TRUE(row.contains(u"phone"));
    // Column lookup is case-sensitive.
    EXPECT_FALSE(row.contains(u"Phone"));

    row.set(QStringLiteral("name"), QStringLiteral("Renamed")); // an existing column keeps its place
    EXPECT_EQ(row.value(u"name"), QVariant(QStringLiteral("Renamed")));
    EXPECT_EQ(row.keys(), (QStringList{u"id"_qs, u"name"_qs, u"phone"_qs, u"opening_balance"_qs}));

    // A new column goes after the existing ones, and lookups of the earlier columns still find
    // their values.
    row.set(QStringLiteral("balance"), 4.5);
    EXPECT_EQ(row.value(u"balance"), QVariant(4.5));
    EXPECT_EQ(row.value(u"phone"), QVariant(QStringLiteral("98")));

    // Removing a column shifts the ones after it; opening_balance and the appended balance must
    // still be found by name, and the order must be kept.
    row.remove(u"name");
    EXPECT_FALSE(row.contains(u"name"));
    EXPECT_EQ(row.value(u"opening_balance"), QVariant(0.0));
    EXPECT_EQ(row.keys(), (QStringList{u"id"_qs, u"phone"_qs, u"opening_balance"_qs, u"balance"_qs}));

    // A copy taken before a change keeps its own columns.
    const Row fresh = *db->one(QStringLiteral("SELECT name, credit_days FROM parties ORDER BY rowid DESC"));
    // The removal on the copy must not reach the original, so the two rows share no column state
    // that a change alters.
    Row copy = fresh;
    copy.remove(u"credit_days");
    EXPECT_EQ(fresh.value(u"credit_days"), QVariant(qlonglong(4)));
    EXPECT_FALSE(copy.contains(u"credit_days"));
}

// parseDay must give exactly the QDateTime that Qt's ISO reader gives for the same day text.
TEST(DbRowsDays, StoredDaysReadAsQtReadsThem)
{
    const char* const valid[] = {"2024-04-01", "2024-02-29", "1999-12-31", "2025-03-30", "2025-10-26", "0001-01-01"};
    for (const char* text : valid) {
        SCOPED_TRACE(text);
        const QString s = QString::fromLatin1(text);
        const QDateTime qt = QDateTime::fromString(s, Qt::ISODateWithMs);
        ASSERT_TRUE(qt.isValid());
        EXPECT_EQ(calc::parseDay(s), qt);
        // Reading the same text twice checks that a repeated read agrees with the first.
        EXPECT_EQ(calc::parseDay(s), qt); // and again, as kept
        EXPECT_EQ(calc::parseDate(s), qt);
    }
    // The rejected texts include a date-time with a time part, which parseDay refuses even though
    // Qt would read it. The last check shows that parseDate still reads such text through Qt.
    const char* const others[] = {"", "2023-02-29", "2024-4-01", "2024-04-1 ", "2024/04/01", "2024-04-01T10:30:00",
                                  "2024-13-01", "abcd-ef-gh", "-024-04-01"};
    for (const char* text : others) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(calc::parseDay(QString::fromLatin1(text)).isValid());
    }
    // Anything else still goes through Qt's reader.
    EXPECT_EQ(calc::parseDate(QStringLiteral("2024-04-01T10:30:00")),
              QDateTime::fromString(QStringLiteral("2024-04-01T10:30:00"), Qt::ISODateWithMs));
}

} // namespace
