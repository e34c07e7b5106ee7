// The day's cash figures, the stored closes with their summary and audit lines, and the rules of the
// day close screen without its widgets.
#include "money_fixture.h"

#include "core/calc.h"
#include "core/errors.h"
#include "data/repo.h"
#include "features/money/account_queries.h"
#include "features/money/day_close_form.h"
#include "support/jsonschema.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace {

using moneyfix::MoneyShop;
using money::DayCloseData;
using money::DayCloseForm;

const QDate day(2025, 3, 5);

QStringList modeKeys(const DayCloseData& d)
{
    QStringList out;
    for (const money::ModeFigures& m : d.modes)
        out << m.mode;
    return out;
}

// A payment of the customer dated `on`, allocated as given (none: an advance).
Payment receive(MoneyShop& s, double amount, const QDate& on, const QString& mode, const Allocations& allocations = {})
{
    // Places the payment at 01:00 on `on`, well inside that calendar day, before it is saved with
    // the given allocations.
    Payment p = s.payment(amount, mode);
    p.date = on.startOfDay().addSecs(3600);
    s.q.savePayment(p, allocations);
    return p;
}

TEST(DayCloseFigures, CashFiguresOfADay)
{
    // Each case lists the six cash flows dayClose should report and the expected closing cash,
    // which is opening + received + otherIn − paidOut − expenses − otherOut in every row: 1200 +
    // 300 = 1500, 250 − 250 = 0, −400, and 500 − 120 − 30 = 350.
    struct Case {
        const char* name;
        std::function<void(MoneyShop&)> setUp;
        double opening, received, otherIn, paidOut, expenses, otherOut, expected;
        // Both flags default to the common case, so only the last two cases spell them out.
        bool hasPrev = false;
        bool hasCash = true;
    };
    const std::vector<Case> cases{
        {"books: opening balance and everything before the day", [](MoneyShop& s) {
             // 1000 adjusted into the drawer three days before, plus the 200 cash of the day
             // before, gives a books opening of 1200. Only the 300 received on the day itself
             // counts as received.
             money::AccountQueries(s.repo, s.bizId).adjust(s.cash, day.addDays(-3), std::nullopt, 1000);
             receive(s, 200, day.addDays(-1), QStringLiteral("cash"));
             receive(s, 300, day, QStringLiteral("cash"));
             receive(s, 999, day, QStringLiteral("upi")); // into the bank, not the drawer
         },
         1200, 300, 0, 0, 0, 0, 1500},
        {"a cash to cash transfer changes nothing expected", [](MoneyShop& s) {
             // Moving money from the drawer to a second cash account shows both as other cash in
             // (250) and other cash out (250), so expected stays at 0.
             const QString drawer2 = s.repo.saveAccount(Account{.businessId = s.bizId, .name = QStringLiteral("Drawer 2"),
                                                                .kind = QStringLiteral("cash")});
             s.repo.accountTransfer(s.bizId, s.cash, drawer2, day, QStringLiteral("float"), 250);
         },
         0, 0, 250, 0, 0, 250, 0},
        {"cash to the bank is other cash out", [](MoneyShop& s) {
             // A deposit from the cash account to the bank account is other cash out of 400, which
             // leaves expected at −400 with a zero opening.
             s.repo.accountTransfer(s.bizId, s.cash, s.bank, day, QStringLiteral("deposit"), 400);
         },
         0, 0, 0, 0, 0, 400, -400},
        {"payments out, expenses and a cleared cheque", [](MoneyShop& s) {
             // A cash payment in the "out" direction counts as paidOut (120), and the cash expense
             // counts under expenses (30).
             Payment out = s.payment(120, QStringLiteral("cash"), QStringLiteral("out"));
             out.date = day.startOfDay();
             s.q.savePayment(out, Allocations{});
             Expense tea{.businessId = s.bizId, .date = day.startOfDay(), .category = QStringLiteral("Tea"), .amount = 30,
                         .mode = QStringLiteral("cash"), .accountId = s.cash};
             s.repo.saveExpense(tea);
             // The cheque payment itself is not counted as received. Clearing it into the cash
             // account on the day adds its 500 to other cash in.
             Payment cheque = s.payment(500, QStringLiteral("cheque"));
             s.q.savePayment(cheque, Allocations{}, money::ChequeInfo{});
             s.q.setChequeStatus(*s.q.cheque(cheque.chequeId), QStringLiteral("cleared"), s.cash, day);
         },
         0, 0, 500, 120, 30, 0, 350},
        {"previous day closed with a count of 0", [](MoneyShop& s) {
             // Because a previous day's close is stored, the opening is taken from that close's
             // count of 0, not from the 800 in the books, and hasPrevClose becomes true.
             money::AccountQueries(s.repo, s.bizId).adjust(s.cash, day.addDays(-2), std::nullopt, 800);
             s.q.saveDayClose(day.addDays(-1), std::nullopt, QStringLiteral("{}"), 0, 800, 800);
         },
         0, 0, 0, 0, 0, 0, 0, true},
        {"no cash account", [](MoneyShop& s) {
             receive(s, 300, day, QStringLiteral("cash"));
             // Soft-deleting every cash account leaves all figures at 0 and hasCashAccount false,
             // even though there is a cash receipt on the day.
             s.db->exec(QStringLiteral("UPDATE accounts SET deleted_at = '2025-01-01' WHERE kind = 'cash'"));
         },
         0, 0, 0, 0, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoneyShop s;
        c.setUp(s);
        // date() cuts off the evening time, so this asks for the same day as `day`.
        const DayCloseData d = s.q.dayClose(QDateTime(day, QTime(18, 30)).date());
        EXPECT_EQ(d.opening, c.opening);
        EXPECT_EQ(d.received, c.received);
        EXPECT_EQ(d.otherIn, c.otherIn);
        EXPECT_EQ(d.paidOut, c.paidOut);
        EXPECT_EQ(d.expenses, c.expenses);
        EXPECT_EQ(d.otherOut, c.otherOut);
        // expectedFrom is given the opening explicitly. Here it is the day's own opening.
        EXPECT_EQ(d.expectedFrom(d.opening), c.expected);
        EXPECT_EQ(d.hasPrevClose, c.hasPrev);
        EXPECT_EQ(d.hasCashAccount, c.hasCash);
    }
}

TEST(DayCloseFigures, SalesByModeWithCreditLast)
{
    MoneyShop s;
    // A quiet day: exactly cash, upi, card and credit, all zero.
    const DayCloseData quiet = s.q.dayClose(day);
    // The four standard modes are listed even when nothing happened, with credit last.
    EXPECT_EQ(modeKeys(quiet), (QStringList{"cash", "upi", "card", "credit"}));
    for (const money::ModeFigures& m : quiet.modes)
        EXPECT_EQ(m.sales + m.receipts, 0) << m.mode.toStdString();

    // Bill A (600, 10 Jan) paid 250 in cash that day and the rest a week later; an old due in UPI on
    // the 10th; bill B cancelled.
    const QDate billDay(2025, 1, 10);
    // Bill A's 250 in cash is both a cash sale and a cash receipt on the 10th. Its 350 still
    // unpaid that day shows as credit sales at modes[3]. The 90 in UPI is allocated to no bill, so
    // it is a receipt without a sale.
    receive(s, 250, billDay, QStringLiteral("cash"), {{s.billA, 250}});
    receive(s, 350, billDay.addDays(7), QStringLiteral("bank"), {{s.billA, 350}});
    receive(s, 90, billDay, QStringLiteral("upi"));
    // The cancelled 5000 bill is left out, so salesTotal stays at bill A's 600.
    fixtures::insertDoc(*s.db, s.bizId, {.date = calc::ymd(billDay), .partyId = s.customerId,
                                          .number = QStringLiteral("INV-9"), .total = 5000, .status = QStringLiteral("cancelled")});
    const DayCloseData d = s.q.dayClose(billDay);
    EXPECT_EQ(d.salesTotal, 600);
    EXPECT_EQ(modeKeys(d), (QStringList{"cash", "upi", "card", "credit"}));
    EXPECT_EQ(d.modes[0].sales, 250);
    EXPECT_EQ(d.modes[0].receipts, 250);
    EXPECT_EQ(d.modes[1].sales, 0);
    EXPECT_EQ(d.modes[1].receipts, 90);
    // Credit sits at index 3 here because no mode beyond the four standard ones was used that day.
    EXPECT_EQ(d.modes[3].sales, 350);
    EXPECT_EQ(d.modes[3].receipts, 0);
    // The later payment shows only among the receipts of its own day, under "bank".
    const DayCloseData later = s.q.dayClose(billDay.addDays(7));
    // A mode used on the day, such as bank, is placed before credit. Bank takes index 3 and credit
    // moves to index 4.
    EXPECT_EQ(modeKeys(later), (QStringList{"cash", "upi", "card", "bank", "credit"}));
    EXPECT_EQ(later.modes[3].sales, 0);
    EXPECT_EQ(later.modes[3].receipts, 350);
}

// The summary's JSON Schema: every key, of its type, and nothing else.
QJsonObject summarySchema()
{
    // Denomination counts must be non-negative whole numbers. modes may hold further mode names
    // besides the four required ones, each as a pair of numbers.
    const QByteArray text = R"({
      "type": "object", "additionalProperties": false,
      "required": ["opening", "opening_source", "received", "other_in", "paid_out", "expenses", "other_out",
                   "expected", "counted", "difference", "denominations", "coins", "sales_total", "modes"],
      "properties": {
        "opening": {"type": "number"}, "opening_source": {"enum": ["manual", "previous_close", "books"]},
        "received": {"type": "number"}, "other_in": {"type": "number"}, "paid_out": {"type": "number"},
        "expenses": {"type": "number"}, "other_out": {"type": "number"}, "expected": {"type": "number"},
        "counted": {"type": "number"}, "difference": {"type": "number"}, "coins": {"type": "number"},
        "sales_total": {"type": "number"},
        "denominations": {"type": "object", "additionalProperties": false,
          "required": ["2000", "500", "200", "100", "50", "20", "10"],
          "properties": {"2000": {"type": "integer", "minimum": 0}, "500": {"type": "integer", "minimum": 0},
            "200": {"type": "integer", "minimum": 0}, "100": {"type": "integer", "minimum": 0},
            "50": {"type": "integer", "minimum": 0}, "20": {"type": "integer", "minimum": 0},
            "10": {"type": "integer", "minimum": 0}}},
        "modes": {"type": "object", "required": ["cash", "upi", "card", "credit"],
          "additionalProperties": {"type": "array", "minItems": 2, "maxItems": 2, "items": {"type": "number"}}}
      }
    })";
    return QJsonDocument::fromJson(text).object();
}

TEST(DayCloseSave, SavingADayTwiceRewritesOneRowWithItsAuditLines)
{
    MoneyShop s;
    DayCloseForm form;
    form.load(s.q.dayClose(day), std::nullopt);
    // counts is indexed by note from the largest: 0 is 2000, 1 is 500, 6 is 10. The counted total
    // is 1500 + 20 + 7.5 coins = 1527.5.
    form.counts[1] = QStringLiteral("3");  // 3 × 500
    form.counts[6] = QStringLiteral("2");  // 2 × 10
    form.coins = QStringLiteral("7.5");
    const QString summary = form.summaryJson();
    // An empty list of messages means the summary met every rule of the schema.
    EXPECT_EQ(testjson::validate(QJsonDocument::fromJson(summary.toUtf8()).object(), summarySchema()), QStringList());

    // The first save creates the row. With nothing in the books, expected is 0, so the create
    // audit line records a difference of +1,527.50.
    const QString id = s.q.saveDayClose(day, QStringLiteral("tea for staff"), summary, form.counted(), form.expected(),
                                        form.openingUsed());
    // Saving the same day again rewrites that row under the same id. The note becomes NULL, the
    // difference is 1540 − 1500 = 40, and an edit audit line follows the create line.
    const QString again = s.q.saveDayClose(day, std::nullopt, summary, 1540, 1500, 0);
    EXPECT_EQ(again, id);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM day_closes")), 1);
    EXPECT_TRUE(s.db->scalar(QStringLiteral("SELECT note FROM day_closes")).isNull());
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT difference FROM day_closes")).toDouble(), 40);
    Rows audits = s.db->query(QStringLiteral("SELECT action, summary FROM audit_log WHERE entity = 'day_close' ORDER BY rowid"));
    ASSERT_EQ(audits.size(), 2);
    EXPECT_EQ(audits[0].value(u"action").toString(), QStringLiteral("create"));
    EXPECT_EQ(audits[0].value(u"summary").toString(), QStringLiteral("05 Mar 2025 counted ₹1,527.50 (+1,527.50)"));
    EXPECT_EQ(audits[1].value(u"action").toString(), QStringLiteral("edit"));
    EXPECT_EQ(audits[1].value(u"summary").toString(), QStringLiteral("05 Mar 2025 counted ₹1,540.00 (+40.00)"));

    // The stored text keeps the keys in their order, the notes in theirs.
    QStringList keys;
    // json_each walks the stored object in its text order, so this checks that the summary's keys
    // are written in a fixed order.
    for (const Row& r : s.db->query(QStringLiteral("SELECT key FROM day_closes, json_each(day_closes.summary)")))
        keys << r.value(u"key").toString();
    EXPECT_EQ(keys, (QStringList{"opening", "opening_source", "received", "other_in", "paid_out", "expenses", "other_out",
                                 "expected", "counted", "difference", "denominations", "coins", "sales_total", "modes"}));
    QStringList notes;
    for (const Row& r : s.db->query(QStringLiteral("SELECT key FROM day_closes, json_each(day_closes.summary, '$.denominations')")))
        notes << r.value(u"key").toString();
    EXPECT_EQ(notes, (QStringList{"2000", "500", "200", "100", "50", "20", "10"}));

    // Read back: the counts, coins and note (none) of the stored close, its opening typed.
    DayCloseForm back;
    // Passing the stored close makes load take the counts, coins and note from it instead of
    // starting empty.
    back.load(s.q.dayClose(day), s.q.dayCloseFor(day));
    EXPECT_EQ(back.counts[1], QStringLiteral("3"));
    EXPECT_EQ(back.counts[0], QString());
    // Coins come back with two decimals (7.5 as 7.50), while a count that was never set stays an
    // empty string.
    EXPECT_EQ(back.coins, QStringLiteral("7.50"));
    // A form loaded from a stored close treats its opening as typed, so the source reads manual,
    // not books.
    EXPECT_TRUE(back.openingTyped);
    EXPECT_EQ(back.openingSource(), QStringLiteral("manual"));
    EXPECT_EQ(back.note, QString());
}

TEST(DayCloseSave, AShortfallWithTheAdjustmentPostsItToTheFirstCashAccount)
{
    MoneyShop s;
    // 1000 adjusted into the drawer the day before makes the expected closing cash 1000.
    money::AccountQueries(s.repo, s.bizId).adjust(s.cash, day.addDays(-1), std::nullopt, 1000);
    DayCloseForm form;
    form.load(s.q.dayClose(day), std::nullopt);
    form.counts[1] = QStringLiteral("1");
    form.counts[3] = QStringLiteral("3");
    form.counts[4] = QStringLiteral("1");  // 500 + 300 + 50 = 850 against 1000
    // The difference is counted minus expected: 850 − 1000 = −150. A shortfall like this lets
    // canAdjust return true.
    EXPECT_EQ(form.difference(), -150);
    EXPECT_TRUE(form.canAdjust());
    // With the adjustment note as the last argument, the −150 is posted as an adjust transaction
    // on the cash account, dated the closed day, with an account audit line of its own.
    s.q.saveDayClose(day, std::nullopt, form.summaryJson(), form.counted(), form.expected(), form.openingUsed(),
                     QStringLiteral("Day close short"));
    const auto adjust = s.db->one(QStringLiteral("SELECT * FROM account_txns WHERE kind = 'adjust' AND date = ?"), {calc::ymd(day)});
    ASSERT_TRUE(adjust);
    EXPECT_EQ(adjust->value(u"account_id").toString(), s.cash);
    EXPECT_EQ(adjust->value(u"amount").toDouble(), -150);
    EXPECT_EQ(adjust->value(u"note").toString(), QStringLiteral("Day close short"));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'account' AND action = 'adjust' "
                                     "AND summary LIKE '-₹150.00%'")),
              1);
    // refresh reloads the figures with the adjustment now in the books. Expected drops to 850 and
    // matches the count, leaving nothing to adjust.
    form.refresh(s.q.dayClose(day));
    EXPECT_EQ(form.difference(), 0);
    EXPECT_FALSE(form.canAdjust());

    // Matching counts post nothing, whatever the box says.
    s.q.saveDayClose(day.addDays(1), std::nullopt, QStringLiteral("{}"), 850, 850, 850, QStringLiteral("Day close short"));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE kind = 'adjust'")), 2);
}

TEST(DayCloseSave, AFailedSaveLeavesNothing)
{
    MoneyShop s;
    const QList<qint64> before = s.rowCounts();
    // The temporary trigger makes any insert into account_txns fail. Counted 100 against expected
    // 250 with a note drives the save towards posting an adjustment.
    s.db->exec(QStringLiteral("CREATE TEMP TRIGGER forced BEFORE INSERT ON main.account_txns "
                              "BEGIN SELECT RAISE(ABORT, 'forced failure'); END"));
    EXPECT_THROW(s.q.saveDayClose(day, QStringLiteral("n"), QStringLiteral("{}"), 100, 250, 250, QStringLiteral("Day close short")),
                 DbError);
    // Equal row counts show that no table kept a row from the failed save.
    EXPECT_EQ(s.rowCounts(), before);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM day_closes")), 0);
}

// A counted figure that is no number is refused in the close's own words, before anything is written.
TEST(DayCloseSave, ACountThatIsNoNumberIsRefused)
{
    MoneyShop s;
    const QList<qint64> before = s.rowCounts();
    // NaN and infinity are both refused with the same message, even though a note is given that
    // would otherwise post an adjustment.
    for (const double counted : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        try {
            s.q.saveDayClose(day, std::nullopt, QStringLiteral("{}"), counted, 250, 250, QStringLiteral("Day close short"));
            // Reaching this line means the save accepted a figure that is not a number.
            ADD_FAILURE() << "accepted";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Counted cash must be a number"));
        }
    }
    EXPECT_EQ(s.rowCounts(), before);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM day_closes")), 0);
}

TEST(DayCloseSave, TheHistoryListsTheLatest90)
{
    MoneyShop s;
    const QDate first(2024, 1, 1);
    // All 100 saves run in one transaction. Counted and expected are both i, so each close has a
    // difference of 0.
    s.db->tx([&] {
        for (int i = 0; i < 100; ++i)
            s.q.saveDayClose(first.addDays(i), std::nullopt, QStringLiteral("{}"), i, i, 0);
    });
    const Rows closes = s.q.dayCloses();
    // dayCloses returns the 90 latest dates, newest first: days 99 down to 10, dropping days 0 to
    // 9.
    ASSERT_EQ(closes.size(), 90);
    EXPECT_EQ(closes.front().value(u"date").toString(), calc::ymd(first.addDays(99)));
    EXPECT_EQ(closes.back().value(u"date").toString(), calc::ymd(first.addDays(10)));
    // A close that has fallen off the list can still be fetched by its date.
    EXPECT_TRUE(s.q.dayCloseFor(first));
}

TEST(DayCloseRules, CountsOpeningAndThePdfRows)
{
    // Expected is 1000 opening + 500 received − 100 paid out = 1400.
    DayCloseData d{.opening = 1000, .booksOpening = 1000, .received = 500, .paidOut = 100, .salesTotal = 700,
                   .modes = {{QStringLiteral("cash"), 500, 500}, {QStringLiteral("credit"), 200, 0}}, .hasCashAccount = true};
    DayCloseForm form;
    form.load(d, std::nullopt);
    EXPECT_EQ(form.opening, QStringLiteral("1000"));
    EXPECT_EQ(form.openingSource(), QStringLiteral("books"));
    // A count that is empty or not a number reads as 0, and spaces around a number are ignored.
    form.counts = {QStringLiteral("0"), QStringLiteral("2"), QString(), QStringLiteral("x"), QStringLiteral(" 4 "), QString(), QString()};
    EXPECT_EQ(form.count(1), 2);
    EXPECT_EQ(form.count(3), 0);
    EXPECT_EQ(form.count(4), 4);
    form.coins = QStringLiteral("12.5");
    // Counted is 2 × 500 + 4 × 50 + 12.5 coins = 1212.5. That is 187.50 below the expected 1400,
    // hence Short.
    EXPECT_EQ(form.counted(), 1212.5);
    EXPECT_EQ(form.expected(), 1400);
    EXPECT_EQ(form.excessOrShort(), QStringLiteral("Short"));

    // A typed opening counts, and Reset brings the day's back.
    form.opening = QStringLiteral("1,200");
    form.openingTyped = true;
    EXPECT_EQ(form.expected(), 1600);
    // resetOpening puts the books opening back as the text 1000.
    form.resetOpening();
    EXPECT_EQ(form.expected(), 1400);
    EXPECT_EQ(form.opening, QStringLiteral("1000"));

    QStringList labels;
    // Each row is label, sign and amount. Notes counted as 0 are left out, and the sales-by-mode
    // lines come after the cash rows.
    for (const QStringList& row : form.pdfRows())
        labels << row.join(u'|');
    EXPECT_EQ(labels, (QStringList{"Opening cash||1,000.00", "Cash received (sales & collections)|+|500.00",
                                   "Other cash in|+|0.00", "Cash payments out|-|100.00", "Cash expenses|-|0.00",
                                   "Other cash out|-|0.00", "Expected closing cash|=|1,400.00", "₹500|× 2|1,000.00",
                                   "₹50|× 4|200.00", "Coins||12.50", "Counted cash||1,212.50", "Short||187.50",
                                   "Sales by Cash|All receipts 500.00|500.00",
                                   "Sales by Credit (unpaid)|All receipts 0.00|200.00"}));
    form.clearCounts();
    EXPECT_EQ(form.counted(), 0);
    EXPECT_EQ(DayCloseForm::pdfName(QDate(2025, 3, 1)), QStringLiteral("Day close 2025-03-01"));
    EXPECT_EQ(DayCloseForm::numText(1500), QStringLiteral("1500"));
    EXPECT_EQ(DayCloseForm::numText(1500.5), QStringLiteral("1500.50"));
    // numText drops the decimals of whole numbers and shows two otherwise. A tiny negative reads
    // as 0.
    EXPECT_EQ(DayCloseForm::numText(-0.001), QStringLiteral("0"));
}

} // namespace
