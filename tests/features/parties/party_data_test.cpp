/*
 * Tests the parties data layer. It covers balance words, colours and Dr/Cr text, last-activity
 * dates, and the dues book that ages each party's outstanding amount into four buckets. It also
 * covers reminder messages with UPI pay links, the reminder log, and the paged Bills and Payments
 * tabs. Ageing tests share the fixed `now`. DueBook's helpers create parties with a phone built
 * from the name's hash and bills dated some days before `now`, and rowOf picks one party's row out
 * of dueBook. The random test compares the grouped read with agedOneByOne, a per-party reference
 * built from open documents.
 */
#include "core/calc.h"
#include "data/demo.h"
#include "data/repo.h"
#include "features/parties/party_data.h"
#include "features/parties/party_detail.h"
#include "support/fixtures.h"
#include "ui/theme.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <random>

namespace {

using parties::DueRow;

// "Now" for every ageing test: mid-morning, so that bill dates (local midnight) are whole days plus hours old.
const QDateTime now(QDate(2024, 6, 15), QTime(10, 0));

QString daysAgo(int days)
{
    // A negative count gives a date after `now`, used for future-dated bills.
    return calc::ymd(now.date().addDays(-days));
}

TEST(PartyDisplay, BalanceWordsAndColours)
{
    struct Case {
        double balance;
        const char* word;
        QRgb colour;
    };
    // Anything within ±0.009 is settled and grey; 0.01 is the first amount to collect.
    for (const Case& c : {Case{0.004, "Settled", theme::fixed::grey}, Case{0.009, "Settled", theme::fixed::grey},
                          Case{-0.009, "Settled", theme::fixed::grey}, Case{0.01, "To collect", theme::fixed::green},
                          Case{-250, "To pay", theme::fixed::red}}) {
        SCOPED_TRACE(c.balance);
        EXPECT_EQ(parties::balanceWord(c.balance), QString::fromUtf8(c.word));
        EXPECT_EQ(parties::balanceColor(c.balance), theme::argb(c.colour));
    }
}

TEST(PartyDisplay, DrCrTypeLabelsAndInitials)
{
    EXPECT_EQ(parties::drCr(0.004), QStringLiteral("₹0.00"));
    EXPECT_EQ(parties::drCr(-0.004), QStringLiteral("₹0.00"));
    EXPECT_EQ(parties::drCr(-250), QStringLiteral("₹250.00 Cr"));
    // Amounts use Indian digit grouping; positive is Dr, negative Cr, and near-zero has no suffix.
    EXPECT_EQ(parties::drCr(123456.5), QStringLiteral("₹1,23,456.50 Dr"));

    EXPECT_EQ(parties::partyTypeLabel(QStringLiteral("supplier")), QStringLiteral("Supplier"));
    EXPECT_EQ(parties::partyTypeLabel(QStringLiteral("both")), QStringLiteral("Customer & supplier"));
    EXPECT_EQ(parties::partyTypeLabel(QStringLiteral("customer")), QStringLiteral("Customer"));
    // An unknown type falls back to the customer label.
    EXPECT_EQ(parties::partyTypeLabel(QStringLiteral("odd")), QStringLiteral("Customer"));

    // An empty name gives "?"; otherwise the first character, upper-cased.
    EXPECT_EQ(parties::initialOf(QString()), QStringLiteral("?"));
    EXPECT_EQ(parties::initialOf(QStringLiteral("asha")), QStringLiteral("A"));
    // A letter with a combining accent is one character to the reader.
    EXPECT_EQ(parties::initialOf(QStringLiteral("e\u0301lan")), QStringLiteral("E\u0301"));
}

TEST(PartyDisplay, LastActivityIsTheLatestOfCreationBillsAndPayments)
{
    fixtures::Shop shop;
    // Inserted directly so created_at, the only activity so far, can be set.
    const QString id = shop.db->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), shop.bizId},
                                                                   {QStringLiteral("name"), QStringLiteral("Kiran")},
                                                                   {QStringLiteral("created_at"), QStringLiteral("2024-04-01T09:30:00.000")}});
    EXPECT_EQ(parties::partyLastActivity(shop.repo, shop.bizId).value(id), QDate(2024, 4, 1));

    fixtures::insertDoc(*shop.db, shop.bizId, {.date = QStringLiteral("2024-06-15"), .partyId = id, .total = 100});
    fixtures::insertPayment(*shop.db, shop.bizId, {.date = QStringLiteral("2024-07-02"), .partyId = id, .amount = 50});
    // A deleted bill dated later does not count.
    const QString late = fixtures::insertDoc(*shop.db, shop.bizId, {.date = QStringLiteral("2024-09-01"), .partyId = id, .total = 1});
    shop.db->softDelete(QStringLiteral("documents"), late);
    // The 15 Jun bill and 2 Jul payment are live and the latest is 2 Jul; the deleted 1 Sep bill
    // is ignored.
    EXPECT_EQ(parties::partyLastActivity(shop.repo, shop.bizId).value(id), QDate(2024, 7, 2));

    // A deleted party still appears through its bills.
    shop.repo.deleteParty(id);
    // The party's key stays in the map after the party itself is deleted.
    EXPECT_EQ(parties::partyLastActivity(shop.repo, shop.bizId).value(id), QDate(2024, 7, 2));
}

// --- dues book ----------------------------------------------------------------------------------

class DueBook : public ::testing::Test {
protected:
    QString customer(const QString& name, double opening = 0, std::optional<QString> openingDate = std::nullopt)
    {
        return shop.repo.saveParty(Party{.businessId = shop.bizId, .name = name,
                                         .phone = QStringLiteral("98%1").arg(qHash(name) % 100000000, 8, 10, QLatin1Char('0')),
                                         .openingBalance = opening, .openingDate = openingDate});
    }
    void bill(const QString& partyId, int age, double total, const QString& type = QStringLiteral("sale"))
    {
        fixtures::insertDoc(*shop.db, shop.bizId, {.type = type, .date = daysAgo(age), .partyId = partyId, .total = total});
    }
    std::optional<DueRow> rowOf(const QString& partyId, bool receivable = true)
    {
        // Builds the whole book for each lookup and returns the first row for that party, or none.
        for (const DueRow& row : parties::dueBook(shop.repo, shop.bizId, receivable, now))
            if (row.party.id == partyId)
                return row;
        return std::nullopt;
    }
    using Buckets = std::array<double, 4>;

    fixtures::Shop shop;
};

TEST_F(DueBook, UnallocatedPaymentClearsTheOldestBillFirst)
{
    const QString id = customer(QStringLiteral("Ravi"));
    bill(id, 100, 600);
    bill(id, 10, 400);
    // The 300 payment clears the 100-day bill first, leaving 300 there (bucket 3) and the 10-day
    // 400 untouched (bucket 0). That totals 700, and the oldest is still the 100-day bill.
    fixtures::insertPayment(*shop.db, shop.bizId, {.date = daysAgo(5), .partyId = id, .amount = 300});

    const std::optional<DueRow> row = rowOf(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->total(), 700);
    EXPECT_EQ(row->buckets, (Buckets{400, 0, 0, 300}));
    EXPECT_EQ(row->oldest, now.date().addDays(-100).startOfDay());
    EXPECT_EQ(row->oldestDays(now), 100);
}

TEST_F(DueBook, BillAgesFallIntoTheirBuckets)
{
    struct Case {
        int age;
        int bucket;
        int days; // whole days from the bill's midnight to 10:00 "now"
    };
    // Buckets are 0–30, 31–60, 61–90 and 91+ days. A bill five days ahead lands in bucket 0 with
    // -4 days, since its midnight is 4 days 14 hours after 10:00 now.
    for (const Case& c : {Case{0, 0, 0}, Case{-5, 0, -4}, Case{30, 0, 30}, Case{31, 1, 31}, Case{45, 1, 45},
                          Case{60, 1, 60}, Case{61, 2, 61}, Case{90, 2, 90}, Case{91, 3, 91}, Case{400, 3, 400}}) {
        SCOPED_TRACE(c.age);
        const QString id = customer(QStringLiteral("Age %1").arg(c.age));
        bill(id, c.age, 1000);
        const std::optional<DueRow> row = rowOf(id);
        ASSERT_TRUE(row);
        Buckets expected{};
        expected.at(std::size_t(c.bucket)) = 1000;
        EXPECT_EQ(row->buckets, expected);
        EXPECT_EQ(row->oldestDays(now), c.days);
    }
}

TEST_F(DueBook, OpeningBalanceIsAgedByItsOpeningDate)
{
    struct Case {
        const char* name;
        std::optional<QString> openingDate;
        int bucket;
    };
    // An opening balance with no date, or one that does not parse, is aged as current (bucket 0).
    for (const Case& c : {Case{"dated 75 days ago", daysAgo(75), 2}, Case{"undated", std::nullopt, 0},
                          Case{"unreadable date", QStringLiteral("not a date"), 0}}) {
        SCOPED_TRACE(c.name);
        const QString id = customer(QString::fromUtf8(c.name), 500, c.openingDate);
        const std::optional<DueRow> row = rowOf(id);
        ASSERT_TRUE(row);
        Buckets expected{};
        expected.at(std::size_t(c.bucket)) = 500;
        EXPECT_EQ(row->buckets, expected);
    }
}

TEST_F(DueBook, NearZeroBalancesAreOnNeitherSide)
{
    // Balances inside ±0.009 are on neither side; 0.01 is listed to collect only.
    const QString owes = customer(QStringLiteral("Owes a paisa"), 0.009);
    const QString owed = customer(QStringLiteral("Owed a paisa"), -0.009);
    const QString real = customer(QStringLiteral("Owes one paisa"), 0.01);
    for (bool receivable : {true, false}) {
        EXPECT_FALSE(rowOf(owes, receivable));
        EXPECT_FALSE(rowOf(owed, receivable));
    }
    EXPECT_TRUE(rowOf(real, true));
    EXPECT_FALSE(rowOf(real, false));
}

TEST_F(DueBook, AdvanceIsOnThePaySideAndRowsComeLargestFirst)
{
    const QString advance = customer(QStringLiteral("Paid ahead"), -500);
    const std::optional<DueRow> row = rowOf(advance, false);
    ASSERT_TRUE(row);
    // An undated advance is current, and its oldest date is `now` itself.
    EXPECT_EQ(row->buckets, (Buckets{500, 0, 0, 0}));
    EXPECT_EQ(row->oldest, now);

    // A purchase bill on the pay side, aged by its date.
    bill(shop.supplierId, 70, 2000, QStringLiteral("purchase"));
    const QList<DueRow> pay = parties::dueBook(shop.repo, shop.bizId, false, now);
    ASSERT_EQ(pay.size(), 2);
    // Rows are ordered by total, largest first: the 2,000 purchase before the 500 advance.
    EXPECT_EQ(pay[0].party.id, shop.supplierId);
    EXPECT_EQ(pay[0].buckets, (Buckets{0, 0, 2000, 0}));
    EXPECT_EQ(pay[1].party.id, advance);
}

// The book's ageing worked out the long way, one party at a time from its open bills: the rule the
// grouped read must keep.
DueRow agedOneByOne(Repo& repo, const Party& party, const QDateTime& at)
{
    struct Entry {
        QDateTime date;
        double amount;
    };
    QList<Entry> entries;
    double sum = 0;
    // Takes the open documents in the direction of the balance's sign.
    for (const Doc& doc : repo.openDocs(party.id, party.balance > 0 ? QStringLiteral("in") : QStringLiteral("out"))) {
        // Each document contributes its unpaid part, total minus paid, rounded to paise.
        entries.append({doc.date, calc::round2(doc.total - doc.paid)});
        sum += entries.last().amount;
    }
    // The remainder is the balance not explained by open documents. A positive remainder becomes
    // an entry dated by the opening date, else the first open document, else `at`. A negative one
    // is credit that pays off the oldest entries.
    const double remainder = calc::round2(std::abs(party.balance) - sum);
    if (remainder > 0.009)
        entries.append({party.openingDate ? calc::parseDate(*party.openingDate)
                                          : entries.isEmpty() ? at : entries.first().date,
                        remainder});
    // A stable sort keeps same-date entries in openDocs order, so credit consumes them in a fixed
    // order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.date < b.date; });
    DueRow row{.party = party};
    // E.g. balance 700 with open bills 600 and 400: the remainder is -300, so 300 of credit clears
    // the oldest bill down to 300.
    double credit = remainder < -0.009 ? -remainder : 0;
    for (Entry& e : entries) {
        const double taken = std::min(e.amount, credit);
        e.amount = calc::round2(e.amount - taken);
        credit = calc::round2(credit - taken);
        // Entries fully covered by credit neither count towards a bucket nor set the oldest date.
        if (e.amount <= 0.009)
            continue;
        if (!row.oldest)
            row.oldest = e.date;
        row.buckets.at(std::size_t(parties::bucketOfAge(parties::daysBetween(e.date, at)))) += e.amount;
    }
    return row;
}

// Random parties with bills of every type (part paid, cancelled, deleted), payments not allocated to
// bills, advances and opening balances with and without a date: the book read in one go ages every
// party of both sides as working them out one by one does.
TEST_F(DueBook, ReadTogetherAgesEveryPartyAsOneByOne)
{
    // A fixed seed keeps the random data the same on every run.
    std::mt19937 rng(40);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const char* const types[] = {"sale", "sale_return", "purchase", "purchase_return", "quotation", "sale_order"};
    for (int i = 0; i < 40; ++i) {
        // About one party in three gets an opening balance between ±3,000.00; about half get an
        // opening date from 200 days ago to 10 days ahead.
        const QString id = customer(QStringLiteral("Party %1").arg(i), pick(0, 2) ? 0 : pick(-300000, 300000) / 100.0,
                                    pick(0, 1) ? std::optional(daysAgo(pick(-10, 200))) : std::nullopt);
        for (int n = pick(0, 8); n > 0; --n) {
            const QString doc = fixtures::insertDoc(
                *shop.db, shop.bizId,
                {.type = QString::fromLatin1(types[pick(0, 5)]), .date = daysAgo(pick(-5, 150)), .partyId = id,
                 .total = pick(100, 500000) / 100.0, .status = pick(0, 9) ? QStringLiteral("open") : QStringLiteral("cancelled")});
            // About one in three is part paid: a tenth-step fraction of its total, rounded to
            // paise.
            if (pick(0, 2) == 0)
                shop.db->exec(QStringLiteral("UPDATE documents SET paid = ROUND(total * ?, 2) WHERE id = ?"),
                              {pick(0, 10) / 10.0, doc});
            // About one in thirteen is soft-deleted.
            if (pick(0, 12) == 0)
                shop.db->softDelete(QStringLiteral("documents"), doc);
        }
        for (int n = pick(0, 2); n > 0; --n)
            fixtures::insertPayment(*shop.db, shop.bizId, {.direction = pick(0, 3) ? QStringLiteral("in") : QStringLiteral("out"),
                                                           .date = daysAgo(pick(0, 100)), .partyId = id,
                                                           .amount = pick(100, 300000) / 100.0});
    }

    const parties::DueBook book = parties::readDueBook(shop.repo, shop.bizId, now);
    int listed = 0;
    for (const bool receivable : {true, false}) {
        SCOPED_TRACE(receivable ? "to collect" : "to pay");
        QList<DueRow> expected;
        for (const Party& p : shop.repo.parties(shop.bizId))
            if (receivable ? p.balance > 0.009 : p.balance < -0.009)
                expected.append(agedOneByOne(shop.repo, p, now));
        // A stable sort by total means ties keep repo.parties order, and the book must order ties
        // the same way.
        std::stable_sort(expected.begin(), expected.end(), [](const DueRow& a, const DueRow& b) { return a.total() > b.total(); });
        const QList<DueRow>& side = book.side(receivable);
        ASSERT_EQ(side.size(), expected.size());
        for (qsizetype r = 0; r < side.size(); ++r) {
            SCOPED_TRACE(expected[r].party.name.toStdString());
            EXPECT_EQ(side[r].party.id, expected[r].party.id);
            for (std::size_t b = 0; b < 4; ++b)
                EXPECT_NEAR(side[r].buckets.at(b), expected[r].buckets.at(b), 0.005) << b;
            EXPECT_EQ(side[r].oldest, expected[r].oldest);
            double spread = 0;
            for (const double amount : side[r].buckets)
                spread += amount;
            // Every row's buckets must add up to its total.
            EXPECT_NEAR(spread, side[r].total(), 0.005);
        }
        listed += int(side.size());
    }
    // Makes sure the random data filled enough rows for the comparison to mean something.
    EXPECT_GT(listed, 20);
}

// --- reminders ----------------------------------------------------------------------------------

Business upiShop()
{
    // The padded UPI id checks that it is trimmed before use in the link and text.
    return Business{.id = QStringLiteral("B"), .name = QStringLiteral("Test Traders"), .phone = QStringLiteral("98765 43210"),
                    .upiId = QStringLiteral(" shop@okbank ")};
}

QString payLink(const QString& text)
{
    const qsizetype at = text.indexOf(QStringLiteral("upi://pay?"));
    return at < 0 ? QString() : text.mid(at, text.indexOf(u'\n', at) - at);
}

TEST(ReminderText, WithUpiIdCarriesThePayLinkAndId)
{
    const Party ravi{.name = QStringLiteral("Ravi"), .balance = 1250};
    const QString text = parties::reminderText(upiShop(), ravi, QDateTime(QDate(2024, 3, 1), QTime()), 1250);
    const QString link = payLink(text);
    // The amount takes Indian grouping and the due-since date takes dd MMM yyyy; the pay link is
    // followed by the UPI id line and a footer of name and phone.
    EXPECT_EQ(text, QStringLiteral("Dear Ravi,\nA payment of ₹1,250.00 is pending with Test Traders. Due since 01 Mar 2024.\n"
                                   "Kindly pay at the earliest.\n\nPay by UPI: ")
                        + link + QStringLiteral("\nUPI ID: shop@okbank\n\nThank you\nTest Traders · 98765 43210"));
    const QUrlQuery query(QUrl(link).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("pa"), QUrl::FullyDecoded), QStringLiteral("shop@okbank"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("pn"), QUrl::FullyDecoded), QStringLiteral("Test Traders"));
    // The amount parameter carries exactly two decimals.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("am")), QStringLiteral("1250.00"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("tn"), QUrl::FullyDecoded), QStringLiteral("Dues Ravi"));
}

TEST(ReminderText, ZeroAmountLeavesTheAmountOutOfTheLink)
{
    // With no oldest date the "Due since" sentence is left out, and a zero amount drops am from
    // the link.
    const QString text = parties::reminderText(upiShop(), Party{.name = QStringLiteral("Ravi")}, std::nullopt, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("A payment of ₹0.00 is pending")));
    EXPECT_FALSE(text.contains(QStringLiteral("Due since")));
    EXPECT_FALSE(QUrlQuery(QUrl(payLink(text)).query()).hasQueryItem(QStringLiteral("am")));
}

TEST(ReminderText, NoPayLinesWithoutUpiIdOrForTheSampleBusiness)
{
    Business plain = upiShop();
    // A blank UPI id counts as none, and with no phone the footer carries only the name.
    plain.upiId = QStringLiteral("  ");
    plain.phone.reset();
    const QString text = parties::reminderText(plain, Party{.name = QStringLiteral("Ravi")}, std::nullopt, 100);
    EXPECT_EQ(text, QStringLiteral("Dear Ravi,\nA payment of ₹100.00 is pending with Test Traders.\n"
                                   "Kindly pay at the earliest.\n\nThank you\nTest Traders"));

    fixtures::TestDb db;
    // The sample business has a UPI id, yet its reminders carry no pay lines.
    const std::optional<Business> sample = db.repo.business(demo::createDemoBusiness(db.repo));
    ASSERT_TRUE(sample && sample->upiId && !sample->upiId->isEmpty());
    const QString demoText = parties::reminderText(*sample, Party{.name = QStringLiteral("Ravi")}, std::nullopt, 100);
    EXPECT_FALSE(demoText.contains(QStringLiteral("upi://")));
    EXPECT_FALSE(demoText.contains(QStringLiteral("UPI")));
}

TEST(ReminderText, OldestDueDateComesFromBillsOrTheOpeningBalance)
{
    fixtures::Shop shop;
    const QString opening = shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Old dues"),
                                                      .openingBalance = 800, .openingDate = QStringLiteral("2024-03-01")});
    // With no open bills, the opening balance's date is the oldest due date.
    const std::optional<QDateTime> since = parties::oldestDueDate(shop.repo, *shop.repo.party(opening));
    ASSERT_TRUE(since);
    EXPECT_EQ(calc::dateStr(since->date()), QStringLiteral("01 Mar 2024"));

    const QString undated = shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("No date"), .openingBalance = 800});
    // An undated opening balance gives no date at all.
    EXPECT_FALSE(parties::oldestDueDate(shop.repo, *shop.repo.party(undated)));

    // An open bill wins over the opening date; its due date over its bill date.
    const QString doc = fixtures::insertDoc(*shop.db, shop.bizId, {.date = QStringLiteral("2024-05-01"), .partyId = opening, .total = 100});
    EXPECT_EQ(parties::oldestDueDate(shop.repo, *shop.repo.party(opening))->date(), QDate(2024, 5, 1));
    shop.db->update(QStringLiteral("documents"), doc, {{QStringLiteral("due_date"), QStringLiteral("2024-05-31")}});
    EXPECT_EQ(parties::oldestDueDate(shop.repo, *shop.repo.party(opening))->date(), QDate(2024, 5, 31));
}

TEST(ReminderLog, RemindersAreLoggedAndReadForTheCurrentBusinessOnly)
{
    fixtures::Shop shop;
    // The amount is stored rounded to paise (1250.456 to 1250.46), and logging counts as one
    // database change.
    parties::logReminder(shop.repo, shop.bizId, shop.customerId, QStringLiteral("sms"), 1250.456);
    EXPECT_EQ(shop.changes, 1);
    const QString other = shop.repo.createBusiness(Business{.name = QStringLiteral("Other shop")});
    // A reminder logged under another business for the same party is not read back below.
    parties::logReminder(shop.repo, other, shop.customerId, QStringLiteral("whatsapp"), 10);

    const Rows rows = parties::partyReminders(shop.repo, shop.bizId, shop.customerId);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][u"channel"].toString(), QStringLiteral("sms"));
    EXPECT_EQ(rows[0][u"amount"].toDouble(), 1250.46);
    // The log entry is dated today and has no note.
    EXPECT_EQ(rows[0][u"date"].toString(), calc::ymd(QDate::currentDate()));
    EXPECT_TRUE(rows[0][u"note"].isNull());
}

TEST(ReminderLog, ChannelLabels)
{
    EXPECT_EQ(parties::channelLabel(QStringLiteral("whatsapp")), QStringLiteral("WhatsApp"));
    EXPECT_EQ(parties::channelLabel(QStringLiteral("sms")), QStringLiteral("SMS"));
    EXPECT_EQ(parties::channelLabel(QStringLiteral("email")), QStringLiteral("Email"));
    // An unknown channel is shown as stored; no channel gives an empty label.
    EXPECT_EQ(parties::channelLabel(QStringLiteral("pigeon")), QStringLiteral("pigeon"));
    EXPECT_EQ(parties::channelLabel(std::nullopt), QString());
}

} // namespace

namespace {

// The Bills tab's filters, read page by page from the database, list what the rule on one document
// (billMatches) picks from the whole list, in the list's order.
TEST(PartyBills, FiltersAndPagesAgreeWithTheRuleOnOneDocument)
{
    // Setting this bill's due_date in the past makes it overdue, and it is listed under "unpaid".
    fixtures::Shop s;
    const QString id = s.repo.saveParty(Party{.businessId = s.bizId, .name = QStringLiteral("Kumar")});
    struct Bill {
        const char* type;
        const char* status;
        double total;
        double paid;
        const char* due;
    };
    const std::vector<Bill> bills = {
        {"sale", "open", 1000, 0, nullptr},           // unpaid
        {"sale", "open", 1000, 400, nullptr},         // partial
        {"sale", "open", 1000, 0, "2020-01-01"},      // overdue
        {"sale", "open", 1000, 1000, nullptr},        // paid
        {"sale", "open", 1000, 999.996, nullptr},     // paid: under half a paisa left
        {"sale", "cancelled", 1000, 0, nullptr},      // only under "all"
        {"sale", "converted", 1000, 0, nullptr},      // only under "all"
        {"purchase", "open", 1500, 0, nullptr},       // unpaid, the other side
        {"sale_return", "open", 200, 200, nullptr},   // paid
        {"quotation", "open", 3000, 0, nullptr},      // never unpaid
        {"sale_order", "paid", 500, 0, nullptr},      // its own status reads "paid"
    };
    int day = 1;
    for (const Bill& b : bills) {
        // Consecutive March dates give the list a defined order to compare pages against.
        const QString docId = fixtures::insertDoc(*s.db, s.bizId, {.type = b.type, .date = QStringLiteral("2024-03-%1").arg(day++, 2, 10, QLatin1Char('0')),
                                                                   .partyId = id, .total = b.total, .status = b.status});
        // Paid and due date are written after insertion, and a null QVariant clears due_date.
        s.db->update(QStringLiteral("documents"), docId,
                     {{QStringLiteral("paid"), b.paid}, {QStringLiteral("due_date"), b.due ? QVariant(QString::fromLatin1(b.due)) : QVariant()}});
    }
    const QString gone = fixtures::insertDoc(*s.db, s.bizId, {.date = QStringLiteral("2024-03-20"), .partyId = id, .total = 90});
    // The soft-deleted bill must be missing from both the full list and every page.
    s.db->softDelete(QStringLiteral("documents"), gone);

    const QList<Doc> all = s.repo.docs(s.bizId, {.partyId = id});
    ASSERT_EQ(all.size(), qsizetype(bills.size()));
    for (const char* filter : {"all", "unpaid", "paid"}) {
        SCOPED_TRACE(filter);
        QStringList expected;
        for (const Doc& d : all)
            if (parties::billMatches(d, QString::fromLatin1(filter)))
                expected << d.id;
        QStringList paged;
        // Reads pages of three until a short page; the 11 bills of "all" come as 3, 3, 3 and 2.
        for (int offset = 0;; offset += 3) {
            const QList<Doc> page = parties::partyBills(s.repo, s.bizId, id, QString::fromLatin1(filter), offset, 3);
            for (const Doc& d : page)
                paged << d.id;
            if (page.size() < 3)
                break;
        }
        EXPECT_EQ(paged, expected);
    }
    // Unpaid covers the unpaid, partial and overdue sales plus the purchase; the quotation, the
    // cancelled, converted and paid bills, and the sale order marked paid are left out.
    EXPECT_EQ(parties::partyBills(s.repo, s.bizId, id, QStringLiteral("unpaid"), 0, 50).size(), 4);

    // Every sales invoice but the cancelled one leaves 1,000, 600, 1,000 and (converted) 1,000 unpaid; the
    // purchase 1,500 the other way: 2,100 to collect.
    EXPECT_DOUBLE_EQ(parties::partyNetUnpaid(s.repo, s.bizId, id), 2100);
}

TEST(PartyPayments, PagesInListOrderAndTotals)
{
    fixtures::Shop s;
    const QString id = s.repo.saveParty(Party{.businessId = s.bizId, .name = QStringLiteral("Kumar")});
    // Payments 0, 3 and 6 (amounts 100, 103, 106) go out; the rest come in, dated 1 to 7 March.
    for (int i = 0; i < 7; ++i)
        fixtures::insertPayment(*s.db, s.bizId, {.direction = i % 3 == 0 ? "out" : "in",
                                                 .date = QStringLiteral("2024-03-0%1").arg(1 + i), .partyId = id,
                                                 .amount = 100.0 + i});
    const QString gone = fixtures::insertPayment(*s.db, s.bizId, {.date = "2024-03-05", .partyId = id, .amount = 999});
    s.db->softDelete(QStringLiteral("payments"), gone);

    QStringList expected, paged;
    for (const Payment& p : s.repo.payments(s.bizId, {.partyId = id}))
        expected << p.id;
    // Pages of two until a short one: 2, 2, 2, 1 for the seven live payments.
    for (int offset = 0;; offset += 2) {
        const QList<Payment> page = parties::partyPayments(s.repo, s.bizId, id, offset, 2);
        for (const Payment& p : page)
            paged << p.id;
        if (page.size() < 2)
            break;
    }
    EXPECT_EQ(paged, expected);
    const parties::PaymentTotals totals = parties::partyPaymentTotals(s.repo, s.bizId, id);
    // The soft-deleted 999 counts in neither the total count nor either direction's sum.
    EXPECT_EQ(totals.count, 7);
    EXPECT_DOUBLE_EQ(totals.out, 100 + 103 + 106);
    EXPECT_DOUBLE_EQ(totals.in, 101 + 102 + 104 + 105);
}

} // namespace
