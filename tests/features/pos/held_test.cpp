/*
 * Tests holding a cart as JSON in the held_bills table and reading it back with Cart::fromJson.
 * HeldBillTest rings up a cart with a batch line, serials, line and bill discounts and a split
 * payment, holds it, and resumes it through the same parse path the stored row takes. Other tests
 * check the stored JSON against a schema file, and how fromJson fills gaps, drops rows that no
 * longer resolve and throws TypeError on wrong types. They also check that a failing insert leaves
 * the earlier row and the cart as they were, and when resuming reuses the current tab.
 */
#include "posfixture.h"

#include "core/errors.h"
#include "support/jsonschema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using pos::Cart;

namespace {

QJsonObject heldSchema()
{
    return testjson::loadSchema(QStringLiteral(POS_TEST_DATA "/held_bill.schema.json"));
}

class HeldBillTest : public PosTest {
protected:
    // The one held row of the business.
    Row onlyHeldRow()
    {
        // EXPECT rather than ASSERT lets the test go on; rows.value(0) returns an empty Row if
        // there is none instead of indexing out of range.
        const Rows rows = repo.heldBills(bizId);
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }

    Cart resumeRow(const Row& row)
    {
        // A parse failure is recorded, and value_or hands fromJson an empty map so the call still
        // runs.
        const std::optional<JsonMap> data = JsonMap::parse(row.value(u"data").toString());
        EXPECT_TRUE(data.has_value());
        return Cart::fromJson(repo, row.value(u"id").toString(), row.value(u"label").toString(), data.value_or(JsonMap()));
    }

    // A cart of two lines (a batch line with a typed rate and a percent discount, a serial line with a
    // rupee discount), a walk-in phone, a 5 % bill discount and UPI.
    void ringUpTwoLines()
    {
        // Batch and serial tracking must be on for the lines to carry a batch and serials.
        setSettings(settingsOf({{"enable_batch", true}, {"enable_serial", true}}));
        syrup = stocked(Item{.name = QStringLiteral("Syrup"), .salePrice = 120, .trackBatch = true});
        // Batch S-7 holds 10, which the resumed line reads back as its batch quantity.
        batchId = addBatch(syrup.id, QStringLiteral("S-7"), QStringLiteral("2099-03-01"), 10);
        phone = stocked(Item{.name = QStringLiteral("Phone"), .salePrice = 9000, .trackSerial = true}, 5);

        ctl->add(itemOf(syrup.id));
        ctl->setQty(0, 2.5);
        ctl->cart().lines[0].rate = 115.5;
        ctl->cart().lines[0].rateEdited = true;
        ctl->cart().lines[0].discPct = 10;
        ctl->add(phone, {QStringLiteral("IMEI-1"), QStringLiteral("IMEI-2")});
        ctl->cart().lines[1].discAmt = 250;
        // No party and no walk-in name, only a walk-in phone, so the resumed cart must keep just
        // the phone.
        ctl->setParty(std::nullopt, std::nullopt, QStringLiteral("9845012345"));
        ctl->cart().billDiscPct = 5;
        ctl->setMode(QStringLiteral("upi"));
        // The split and the cash received are set here so the test can show that a held bill does
        // not keep them.
        ctl->startSplit(100);
        ctl->cart().cashReceived = 40;
        ctl->select(0);
    }

    Item syrup;
    Item phone;
    QString batchId;
};

TEST_F(HeldBillTest, HoldAndResumeBringTheBillBack)
{
    ringUpTwoLines();
    const Cart before = ctl->cart();
    ctl->hold(QStringLiteral("Table 2"));

    // The held tab gives way to a fresh cart.
    EXPECT_EQ(ctl->count(), 1);
    // The fresh cart takes the next number, so holding does not reuse the held bill's label.
    EXPECT_EQ(ctl->cart().label, QStringLiteral("Bill 2"));
    EXPECT_TRUE(ctl->cart().isEmpty());

    const Row row = onlyHeldRow();
    EXPECT_EQ(row.value(u"label").toString(), QStringLiteral("Table 2"));
    const Cart back = resumeRow(row);
    // The fresh cart is empty and untouched, so the resumed bill replaces it instead of opening a
    // second tab.
    ctl->resume(back);
    EXPECT_EQ(ctl->count(), 1);   // took the place of the untouched fresh cart

    const Cart& cart = ctl->cart();
    EXPECT_EQ(cart.label, QStringLiteral("Table 2"));
    EXPECT_EQ(cart.heldId, row.value(u"id").toString());
    EXPECT_FALSE(cart.party.has_value());
    EXPECT_FALSE(cart.walkName.has_value());
    EXPECT_EQ(cart.walkPhone, QStringLiteral("9845012345"));
    EXPECT_DOUBLE_EQ(cart.billDiscPct, 5);
    EXPECT_DOUBLE_EQ(cart.billDiscAmt, 0);
    EXPECT_EQ(cart.mode, QStringLiteral("upi"));
    EXPECT_FALSE(cart.split);
    EXPECT_TRUE(cart.splits.isEmpty());
    EXPECT_DOUBLE_EQ(cart.cashReceived, 0);
    EXPECT_EQ(cart.selected, 1);
    ASSERT_EQ(cart.lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const pos::CartLine& was = before.lines[i];
        const pos::CartLine& is = cart.lines[i];
        EXPECT_EQ(is.item.id, was.item.id);
        EXPECT_DOUBLE_EQ(is.qty, was.qty);
        EXPECT_DOUBLE_EQ(is.rate, was.rate);
        EXPECT_EQ(is.rateEdited, was.rateEdited);
        EXPECT_DOUBLE_EQ(is.discPct, was.discPct);
        EXPECT_DOUBLE_EQ(is.discAmt, was.discAmt);
        EXPECT_EQ(is.batch.has_value(), was.batch.has_value());
        EXPECT_EQ(is.serials, was.serials);
    }
    EXPECT_EQ(cart.lines[0].batch->id, batchId);
    EXPECT_DOUBLE_EQ(cart.lines[0].batch->qty, 10);
    EXPECT_DOUBLE_EQ(cart.lines[0].qty, 2.5);
    EXPECT_EQ(cart.lines[1].serials, (QStringList{"IMEI-1", "IMEI-2"}));

    // Holding the resumed bill again leaves one row for it, under a new id.
    ctl->hold(QStringLiteral("Table 2"));
    const Row again = onlyHeldRow();
    EXPECT_NE(again.value(u"id").toString(), row.value(u"id").toString());
}

TEST_F(HeldBillTest, HeldDataMatchesItsSchema)
{
    ringUpTwoLines();
    Party party = partyOf(customerId);
    ctl->setParty(party);
    ctl->cart().redeem = true;
    ctl->hold(QStringLiteral("Asha"));
    // The fresh cart left after the first hold is held too, and still writes a row, so two rows
    // are read back.
    ctl->hold(QStringLiteral("Empty one"));

    const QJsonObject schema = heldSchema();
    const Rows rows = repo.heldBills(bizId);
    ASSERT_EQ(rows.size(), 2);
    for (const Row& row : rows) {
        const QJsonDocument doc = QJsonDocument::fromJson(row.value(u"data").toString().toUtf8());
        ASSERT_TRUE(doc.isObject());
        // validate returns the list of violations, so an empty list means the data fits the
        // schema.
        EXPECT_EQ(testjson::validate(doc.object(), schema), QStringList());
    }
    const QJsonObject first = QJsonDocument::fromJson(rows[0].value(u"data").toString().toUtf8()).object();
    EXPECT_EQ(first.value(u"label").toString(), QStringLiteral("Asha"));
    EXPECT_EQ(first.value(u"party_id").toString(), customerId);
    EXPECT_EQ(first.value(u"lines").toArray().size(), 2);
    // The top-level keys stay in the order they are written.
    EXPECT_EQ(JsonMap::parse(rows[0].value(u"data").toString())->keys(),
              (QStringList{"label", "party_id", "walk_name", "walk_phone", "bill_disc_pct", "bill_disc_amt", "redeem",
                           "mode", "lines"}));

    // The checker does reject what the schema rules out.
    QJsonObject broken = first;
    // Three violations are planted: qty as text, a missing item_id and a mode the schema rejects,
    // so exactly three errors are expected.
    QJsonArray lines = broken.value(u"lines").toArray();
    QJsonObject line = lines[0].toObject();
    line.insert(QStringLiteral("qty"), QStringLiteral("2"));
    line.remove(QStringLiteral("item_id"));
    lines[0] = line;
    broken.insert(QStringLiteral("lines"), lines);
    broken.insert(QStringLiteral("mode"), QStringLiteral("cheque"));
    EXPECT_EQ(testjson::validate(broken, schema).size(), 3);
}

TEST_F(HeldBillTest, ReadingFillsGapsAndDropsWhatIsGone)
{
    const Item soap = itemOf(soapId);
    const Item rice = itemOf(riceId);
    repo.deleteItem(riceId);

    JsonMap data;
    QJsonArray lines;
    lines.append(QJsonObject{{"item_id", soapId}, {"qty", 1}});                           // no rate: today's price
    // The rice item has been deleted and the batch id does not exist. The line keeps its item and
    // stored rate but loses the batch.
    lines.append(QJsonObject{{"item_id", riceId}, {"qty", 2.0}, {"rate", 280.0}, {"batch_id", "no-such-batch"}});
    // An item id that resolves to nothing drops the whole line, so four stored lines read back as
    // three.
    lines.append(QJsonObject{{"item_id", "no-such-item"}, {"qty", 1.0}});
    // With no qty the line gets 1. rate_edited stored as the number 1 does not count as true, and
    // the numeric serial 42 is read as text.
    lines.append(QJsonObject{{"item_id", soapId}, {"serials", QJsonArray{"X9", 42}}, {"rate_edited", 1}});
    // A party id that does not resolve leaves the cart with no party, and the text "true" for
    // redeem reads as false.
    data.insert(QStringLiteral("party_id"), QStringLiteral("no-such-party"));
    data.insert(QStringLiteral("redeem"), QStringLiteral("true"));
    data.insert(QStringLiteral("lines"), lines);

    const Cart cart = Cart::fromJson(repo, QStringLiteral("row-1"), QStringLiteral("Kept"), data);
    EXPECT_FALSE(cart.party.has_value());
    EXPECT_FALSE(cart.redeem);
    EXPECT_EQ(cart.mode, QStringLiteral("cash"));
    EXPECT_DOUBLE_EQ(cart.billDiscPct, 0);
    ASSERT_EQ(cart.lines.size(), 3);
    EXPECT_DOUBLE_EQ(cart.lines[0].qty, 1.0);
    EXPECT_DOUBLE_EQ(cart.lines[0].rate, soap.salePrice);
    EXPECT_EQ(cart.lines[1].item.id, rice.id);   // deleted since, still found
    EXPECT_DOUBLE_EQ(cart.lines[1].rate, 280);
    EXPECT_FALSE(cart.lines[1].batch.has_value());
    EXPECT_DOUBLE_EQ(cart.lines[2].qty, 1);
    EXPECT_FALSE(cart.lines[2].rateEdited);
    EXPECT_EQ(cart.lines[2].serials, (QStringList{"X9", "42"}));
    EXPECT_EQ(cart.selected, 2);

    // An empty map gives an empty cart with no selection (-1) and cash as the mode.
    const Cart empty = Cart::fromJson(repo, QStringLiteral("row-2"), QStringLiteral("Held bill"), JsonMap());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.selected, -1);
    EXPECT_EQ(empty.mode, QStringLiteral("cash"));
}

TEST_F(HeldBillTest, ValuesOfTheWrongTypeMakeTheBillUnreadable)
{
    struct Case {
        const char* name;
        const char* key;
        QVariant value;
    };
    // Each case stores one key with a value of the wrong JSON type, and every one must throw
    // TypeError rather than fall back to a default.
    const Case cases[] = {
        {"party id a number", "party_id", 12},
        {"lines an object", "lines", QJsonObject{{"item_id", "x"}}},
        {"a line not an object", "lines", QJsonArray{"x"}},
        {"item id a number", "lines", QJsonArray{QJsonObject{{"item_id", 5}}}},
        {"qty a text", "lines", QJsonArray{QJsonObject{{"item_id", "x"}, {"qty", "2"}}}},
        {"mode a number", "mode", 1},
        {"discount a text", "bill_disc_pct", QStringLiteral("5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonMap data;
        data.insert(QString::fromLatin1(c.key), c.value);
        EXPECT_THROW((void)Cart::fromJson(repo, QStringLiteral("id"), QStringLiteral("l"), data), TypeError);
    }
}

TEST_F(HeldBillTest, AFailedHoldKeepsTheEarlierRowAndTheCart)
{
    ctl->add(itemOf(soapId));
    ctl->hold(QStringLiteral("First"));
    const Row first = onlyHeldRow();
    ctl->resume(resumeRow(first));
    ctl->add(itemOf(riceId));

    // The temporary trigger aborts every insert into held_bills, so the second hold fails inside
    // the database with DbError.
    db->exec(QStringLiteral("CREATE TEMP TRIGGER fail_hold BEFORE INSERT ON held_bills "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    // changes is zeroed first so the check after the throw shows the failed hold changed it not at
    // all.
    changes = 0;
    EXPECT_THROW(ctl->hold(QStringLiteral("Second")), DbError);
    EXPECT_EQ(changes, 0);
    // The first row is still there with its own id, and the cart keeps both lines and its link to
    // that row.
    EXPECT_EQ(onlyHeldRow().value(u"id"), first.value(u"id"));
    EXPECT_EQ(ctl->cart().lines.size(), 2);
    EXPECT_EQ(ctl->cart().heldId, first.value(u"id").toString());
}

TEST_F(HeldBillTest, ResumeOpensANewTabUnlessTheCurrentOneIsUntouched)
{
    ctl->add(itemOf(soapId));
    ctl->hold(QStringLiteral("A"));
    ctl->add(itemOf(riceId));
    ctl->hold(QStringLiteral("B"));
    const Rows rows = repo.heldBills(bizId);
    ASSERT_EQ(rows.size(), 2);

    // The first resume replaces the fresh empty cart, so the count stays 1; the next goes to a new
    // tab at index 1, which becomes current.
    ctl->resume(resumeRow(rows[0]));
    EXPECT_EQ(ctl->count(), 1);
    ctl->resume(resumeRow(rows[1]));   // the current cart came from a held bill
    EXPECT_EQ(ctl->count(), 2);
    EXPECT_EQ(ctl->current(), 1);
    EXPECT_EQ(ctl->cart().label, QStringLiteral("B"));
}

} // namespace
