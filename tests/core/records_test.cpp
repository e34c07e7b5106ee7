/*
 * Checks how each record type turns into a Row of named columns with toMap and is rebuilt with
 * fromRow, together with the models converters and the ordered JsonMap they rest on. asStored
 * mimics the values SQLite hands back, booleans and integers as 64-bit integers, so each round
 * trip shows fromRow accepts what a table returns. withColumn swaps a single column to probe
 * defaults and the TypeError thrown for a value of the wrong kind. Settings, extras and charges
 * travel as JSON text whose key order and integer-or-real kind must survive. The StoredRecordsTest
 * fixture repeats the round trips through a real database file, where insert supplies missing ids
 * and column defaults fill omitted fields.
 */
#include "core/business.h"
#include "core/db.h"
#include "core/doc.h"
#include "core/errors.h"
#include "core/item.h"
#include "core/models.h"
#include "core/money_records.h"
#include "core/party.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <functional>

namespace {

// The row as SQLite hands it back: booleans and integers as 64-bit integers.
Row asStored(const Row& map)
{
    Row out;
    for (const auto& [key, value] : map.columns()) {
        // Reals and text pass through unchanged, so a real column stays a double and round trips
        // still tell 2 from 2.0.
        if (value.typeId() == QMetaType::Bool || models::isInteger(value))
            out.set(key, QVariant(qlonglong(value.toLongLong())));
        else
            out.set(key, value);
    }
    return out;
}

// The row is taken by value, so the caller's row is left as it was; set replaces an existing
// column or adds a missing one.
Row withColumn(Row row, const QString& key, const QVariant& value)
{
    row.set(key, value);
    return row;
}

// Case tables hold raw UTF-16 literals, and this turns them into QString where a record field
// needs one.
QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

// ---- converters ---------------------------------------------------------------------------

TEST(ModelsTest, BooleanConverterTakesOnlyTrueAndOne)
{
    // Only the boolean true and numbers equal to one, integer or real, read as true; 2, null, a
    // null pointer and even the texts "1" and "true" read as false.
    const std::vector<std::pair<QVariant, bool>> cases = {
        {QVariant(1), true},
        {QVariant(qlonglong(1)), true},
        {QVariant(1.0), true},
        {QVariant(true), true},
        {QVariant(0), false},
        {QVariant(2), false},
        {QVariant(), false},
        {QVariant::fromValue(nullptr), false},
        {QVariant(false), false},
        {QVariant(QStringLiteral("1")), false},
        {QVariant(QStringLiteral("true")), false},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.toString().toStdString());
        EXPECT_EQ(models::b(value), expected);
    }
}

TEST(ModelsTest, RealConverterAcceptsNumbersAndNullOnly)
{
    // Null and a null pointer read as 0 and integers are widened, but text, even numeric text, and
    // booleans throw TypeError instead of being coerced.
    EXPECT_EQ(models::d(QVariant()), 0.0);
    EXPECT_EQ(models::d(QVariant::fromValue(nullptr)), 0.0);
    EXPECT_EQ(models::d(QVariant(qlonglong(5))), 5.0);
    EXPECT_EQ(models::d(QVariant(2.5)), 2.5);
    EXPECT_THROW((void)models::d(QVariant(QStringLiteral("5"))), TypeError);
    EXPECT_THROW((void)models::d(QVariant(true)), TypeError);
}

TEST(ModelsTest, JsonConverterGivesObjectEntriesInOrderOrAnEmptyMap)
{
    // Anything that is not the text of a JSON object reads as an empty map: null, empty or blank
    // text, an array, broken text, a bare number, and a non-text integer.
    for (const QVariant& v : {QVariant(), QVariant(QString()), QVariant(QStringLiteral("   ")),
                              QVariant(QStringLiteral("[1,2]")), QVariant(QStringLiteral("{broken")),
                              QVariant(QStringLiteral("42")), QVariant(qlonglong(7))}) {
        SCOPED_TRACE(v.toString().toStdString());
        EXPECT_TRUE(models::json(v).isEmpty());
    }
    const JsonMap m = models::json(QStringLiteral(R"({"zeta": 1, "alpha": "x", "mid": {"b": 1, "a": 2}})"));
    // Keys come back in the order written, not sorted, and a nested object is kept as a
    // QJsonObject.
    EXPECT_EQ(m.keys(), QStringList({"zeta", "alpha", "mid"}));
    EXPECT_EQ(m.value(u"alpha").toString(), QStringLiteral("x"));
    EXPECT_EQ(m.value(u"mid").toJsonObject().value(QStringLiteral("a")).toInt(), 2);
}

TEST(JsonMapTest, TellsIntegersFromRealsAsWritten)
{
    const JsonMap m = *JsonMap::parse(
        QStringLiteral(R"({"i": 2, "r": 2.0, "e": 1e3, "n": -7, "f": 0.5, "big": 12345678901234567890})"));
    // A number written without a decimal point or exponent is a LongLong; with either it is a
    // Double, and so is an integer too large for 64 bits.
    EXPECT_EQ(m.value(u"i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(m.value(u"n").typeId(), QMetaType::LongLong);
    EXPECT_EQ(m.value(u"r").typeId(), QMetaType::Double);
    EXPECT_EQ(m.value(u"e").typeId(), QMetaType::Double);
    EXPECT_EQ(m.value(u"f").typeId(), QMetaType::Double);
    EXPECT_EQ(m.value(u"big").typeId(), QMetaType::Double);
    EXPECT_EQ(m.value(u"r").toDouble(), 2.0);
    EXPECT_EQ(m.value(u"e").toDouble(), 1000.0);

    // Written back, a real keeps its decimal point and so stays a real.
    const QString text = m.toJsonText();
    // Written back, 2.0 keeps its point and 1e3 becomes 1000.0, so parsing the text again gives
    // the same kinds and an equal map.
    EXPECT_TRUE(text.startsWith(QStringLiteral(R"({"i":2,"r":2.0,"e":1000.0,"n":-7,"f":0.5,)"))) << text.toStdString();
    EXPECT_EQ(*JsonMap::parse(text), m);
}

TEST(JsonMapTest, KeepsOrderEscapesAndLastDuplicate)
{
    JsonMap m;
    // The key holds quotes and the value holds a newline, tab, backslash and non-ASCII text, all
    // of which must be escaped on writing and restored on parsing.
    m.insert(QStringLiteral("b \"q\""), QStringLiteral("line\nbreak\t\\ ₹ हिंदी"));
    m.insert(QStringLiteral("a"), true);
    m.insert(QStringLiteral("nested"), QVariant::fromValue(QJsonObject{{"k", QJsonArray{1, "x"}}}));
    m.insert(QStringLiteral("nothing"), QVariant::fromValue(nullptr));
    m.insert(QStringLiteral("a"), false); // keeps its place
    // The second insert of "a" replaced its value but kept its first position.
    EXPECT_EQ(m.keys(), QStringList({"b \"q\"", "a", "nested", "nothing"}));

    const auto back = JsonMap::parse(m.toJsonText());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, m);
    EXPECT_EQ(back->value(u"b \"q\"").toString(), QStringLiteral("line\nbreak\t\\ ₹ हिंदी"));

    // Parsing a duplicate key behaves like a repeated insert: the position of the first and the
    // value of the last.
    const auto dup = JsonMap::parse(QStringLiteral(R"( { "x": 1, "y": 2, "x": "last" } )"));
    ASSERT_TRUE(dup.has_value());
    EXPECT_EQ(dup->keys(), QStringList({"x", "y"}));
    EXPECT_EQ(dup->value(u"x").toString(), QStringLiteral("last"));

    m.remove(u"a");
    // Inserting an invalid QVariant removes the key, whereas the null pointer stored under
    // "nothing" stays as a JSON null.
    m.insert(QStringLiteral("nested"), QVariant());
    EXPECT_EQ(m.keys(), QStringList({"b \"q\"", "nothing"}));
    EXPECT_EQ(JsonMap().toJsonText(), QStringLiteral("{}"));
}

TEST(JsonMapTest, ReadsTrickyTextsMemberByMember)
{
    // Braces, quotes, commas and a closing bracket sit inside strings, so a member can only be
    // found by following the JSON grammar and not by searching for delimiters.
    const auto m = JsonMap::parse(QStringLiteral(
        "\n{ \"s\" : \"}\\\",{\" ,\"arr\":[{\"c\":\"]\"}, [1, 2.5]] ,\"caf\\u00e9\":-0.5e1,\t\"t\":true,\"z\":null }\n"));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->keys(), QStringList({"s", "arr", QStringLiteral("café"), "t", "z"}));
    EXPECT_EQ(m->value(u"s").toString(), QStringLiteral("}\",{"));
    EXPECT_EQ(m->value(u"arr").toJsonArray().size(), 2);
    // −0.5e1 is whole, but written with an exponent it is still kept as a Double.
    EXPECT_EQ(m->value(u"café"), QVariant(-5.0));
    EXPECT_EQ(m->value(u"café").typeId(), QMetaType::Double);
    EXPECT_EQ(m->value(u"t"), QVariant(true));
    EXPECT_TRUE(m->contains(u"z"));
    // A JSON null is a member that is present but whose value reads as null.
    EXPECT_TRUE(models::isNull(m->value(u"z")));
    EXPECT_FALSE(m->contains(u"missing"));
    EXPECT_EQ(*JsonMap::parse(m->toJsonText()), *m);
}

TEST(JsonMapTest, KeepsTheKindOfNumbersPutInMemory)
{
    JsonMap m;
    // Values put in memory are normalised: an int becomes LongLong, a float becomes Double, a
    // QVariantMap becomes a QJsonObject, and a real 2.0 stays real.
    m.insert(QStringLiteral("real"), 2.0);
    m.insert(QStringLiteral("int"), 2);
    m.insert(QStringLiteral("float"), 1.5f);
    m.insert(QStringLiteral("map"), QVariantMap{{"k", 1}});
    EXPECT_EQ(m.value(u"real").typeId(), QMetaType::Double);
    EXPECT_EQ(m.value(u"int").typeId(), QMetaType::LongLong);
    EXPECT_EQ(m.value(u"float").typeId(), QMetaType::Double);
    EXPECT_EQ(m.value(u"map").typeId(), QMetaType::QJsonObject);
    EXPECT_EQ(m.toJsonText(), QStringLiteral(R"({"real":2.0,"int":2,"float":1.5,"map":{"k":1}})"));

    JsonMap other = m;
    other.insert(QStringLiteral("real"), 2);
    // Equality compares kinds as well as values, so 2 and 2.0 make the maps differ.
    EXPECT_FALSE(other == m); // 2 and 2.0 are different values here
}

TEST(ModelsTest, ColumnReadersNameTheBadColumn)
{
    // name holds an integer where text is required, and qty holds text where a number is required.
    const Row row{{QStringLiteral("name"), qlonglong(3)}, {QStringLiteral("qty"), QStringLiteral("x")}};
    try {
        (void)models::requiredText(row, u"name");
        FAIL() << "no error";
    } catch (const TypeError& e) {
        // The error message names the column, so a bad row can be traced to the field at fault.
        EXPECT_TRUE(e.message().contains(QStringLiteral("name"))) << e.what();
    }
    // requiredText throws for a missing column as well as a wrong kind, while real reads a missing
    // column as 0 and optionalText reads it as nullopt.
    EXPECT_THROW((void)models::requiredText(row, u"missing"), TypeError);
    EXPECT_THROW((void)models::real(row, u"qty"), TypeError);
    EXPECT_EQ(models::real(row, u"missing"), 0.0);
    EXPECT_EQ(models::optionalText(row, u"missing"), std::nullopt);
    // integerOr rejects a real like 1.5 rather than truncating it, and accepts a stored 64-bit
    // integer.
    EXPECT_THROW((void)models::integerOr(Row{{QStringLiteral("n"), 1.5}}, u"n", 0), TypeError);
    EXPECT_EQ(models::integerOr(Row{{QStringLiteral("n"), qlonglong(4)}}, u"n", 0), 4);
}

// ---- Business -----------------------------------------------------------------------------

namespace {

Business sampleBusiness()
{
    // Every column gets its own text, with a non-default gst type, so a column mapped to the wrong
    // field breaks the round trip.
    Business b{
        .id = QStringLiteral("b1"),
        .name = QStringLiteral("Shree Stores"),
        .phone = QStringLiteral("9876543210"),
        .email = QStringLiteral("a@b.in"),
        .gstin = QStringLiteral("27AAPFU0939F1ZV"),
        .gstType = QStringLiteral("composition"),
        .stateCode = QStringLiteral("27"),
        .address = QStringLiteral("1 Main Rd"),
        .city = QStringLiteral("Pune"),
        .pincode = QStringLiteral("411001"),
        .pan = QStringLiteral("AAPFU0939F"),
        .category = QStringLiteral("Grocery"),
        .logoPath = QStringLiteral("/l.png"),
        .signaturePath = QStringLiteral("/s.png"),
        .upiId = QStringLiteral("shree@upi"),
        .bankName = QStringLiteral("Bank"),
        .bankAccount = QStringLiteral("0001"),
        .bankIfsc = QStringLiteral("BANK0001"),
        .bankBranch = QStringLiteral("Camp"),
        .accountHolder = QStringLiteral("Shree"),
    };
    // Settings are inserted in this order, which the stored JSON text keeps; the 1.0 is inserted
    // as a real and so must be written as one.
    b.settings.insert(QStringLiteral("round_off"), false);
    b.settings.insert(QStringLiteral("loyalty_earn_pct"), 1.0);
    b.settings.insert(QStringLiteral("prefix_sale"), QStringLiteral("SS/"));
    return b;
}

Business businessWithSettings(const QString& json)
{
    // Only id, name and settings are given; every other column is missing, so the getters see
    // nothing but the settings JSON.
    return Business::fromRow(Row{{QStringLiteral("id"), QStringLiteral("b")},
                                 {QStringLiteral("name"), QStringLiteral("B")},
                                 {QStringLiteral("settings"), json}});
}

} // namespace

TEST(BusinessTest, MapCarriesAllColumnsAndRoundTrips)
{
    const Business b = sampleBusiness();
    const Row map = b.toMap();
    // Columns come in table order, with the settings JSON last.
    EXPECT_EQ(map.keys(), QStringList({"id", "name", "phone", "email", "gstin", "gst_type", "state_code", "address",
                                       "city", "pincode", "pan", "category", "logo_path", "signature_path", "upi_id",
                                       "bank_name", "bank_account", "bank_ifsc", "bank_branch", "account_holder",
                                       "settings"}));
    // Insertion order is kept and the real 1.0 keeps its decimal point in the stored text.
    EXPECT_EQ(map.value(u"settings").toString(),
              QStringLiteral(R"({"round_off":false,"loyalty_earn_pct":1.0,"prefix_sale":"SS/"})"));
    const Business back = Business::fromRow(asStored(map));
    EXPECT_EQ(back.toMap(), map);
    // round_off and prefix_sale are read back out of the stored settings text.
    EXPECT_FALSE(back.roundOff());
    EXPECT_EQ(back.prefixFor(DocType::sale), QStringLiteral("SS/"));

    Business fresh{.name = QStringLiteral("New")};
    // A business always carries its id column, even empty, unlike Party and Doc, which leave it
    // out while unsaved.
    EXPECT_EQ(fresh.toMap().value(u"id"), QVariant(QString())); // always carried, even empty
    // An unset optional text is stored as null, not as an empty string.
    EXPECT_TRUE(fresh.toMap().value(u"phone").isNull());
    EXPECT_EQ(fresh.toMap().value(u"settings").toString(), QStringLiteral("{}"));
}

TEST(BusinessTest, CopyThroughMapHasItsOwnSettings)
{
    const Business original = sampleBusiness();
    // The copy's settings are rebuilt from the map's JSON text, so changing them leaves the
    // original's settings untouched.
    Business copy = Business::fromRow(original.toMap());
    copy.settings.insert(QStringLiteral("round_off"), true);
    EXPECT_FALSE(original.roundOff());
    EXPECT_TRUE(copy.roundOff());
}

TEST(BusinessTest, RowsOfTheWrongKindFail)
{
    const Row good = sampleBusiness().toMap();
    // A null id, an integer name and an integer phone throw, but damaged or null settings are read
    // as an empty map so every setting falls back to its default.
    EXPECT_THROW((void)Business::fromRow(withColumn(good, QStringLiteral("id"), QVariant())), TypeError);
    EXPECT_THROW((void)Business::fromRow(withColumn(good, QStringLiteral("name"), qlonglong(1))), TypeError);
    EXPECT_THROW((void)Business::fromRow(withColumn(good, QStringLiteral("phone"), qlonglong(98))), TypeError);
    EXPECT_EQ(Business::fromRow(withColumn(good, QStringLiteral("settings"), QStringLiteral("not json"))).settings,
              JsonMap());
    EXPECT_EQ(Business::fromRow(withColumn(good, QStringLiteral("settings"), QVariant())).settings, JsonMap());
}

TEST(BusinessTest, GstTypeDecidesRegistration)
{
    struct Case {
        QVariant gstType;
        QString read;
        bool isGst;
        bool isComposition;
    };
    // A null gst_type reads as "regular" and counts as registered; composition is both GST and
    // composition, and "none" is neither.
    const std::vector<Case> cases = {
        {QVariant(), QStringLiteral("regular"), true, false},
        {QStringLiteral("regular"), QStringLiteral("regular"), true, false},
        {QStringLiteral("composition"), QStringLiteral("composition"), true, true},
        {QStringLiteral("none"), QStringLiteral("none"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read.toStdString());
        const Business b = Business::fromRow(withColumn(sampleBusiness().toMap(), QStringLiteral("gst_type"), c.gstType));
        EXPECT_EQ(b.gstType, c.read);
        EXPECT_EQ(b.isGst(), c.isGst);
        EXPECT_EQ(b.isComposition(), c.isComposition);
    }
}

TEST(BusinessTest, FullAddressSkipsBlankParts)
{
    Business b{.name = QStringLiteral("B")};
    // With no address parts the result is an empty QString.
    EXPECT_EQ(b.fullAddress(), QString());
    b.address = QStringLiteral("12 Main Rd ");
    b.pincode = QStringLiteral("208001");
    // Parts are joined with ", ", and a non-blank part keeps its own trailing space.
    EXPECT_EQ(b.fullAddress(), QStringLiteral("12 Main Rd , 208001"));
    b.address = QStringLiteral("   ");
    b.city = QStringLiteral("Kanpur");
    // A blank address is skipped, so city and pincode stand alone.
    EXPECT_EQ(b.fullAddress(), QStringLiteral("Kanpur, 208001"));
}

TEST(BusinessTest, EverySettingReadsItsDefaultUnlessStoredWithItsType)
{
    using Getter = std::function<QJsonValue(const Business&)>;
    struct Case {
        const char* key;
        Getter get;
        QJsonValue fallback;
        const char* wrongType; // JSON text of a stored value of the wrong type
        const char* present;   // JSON text of a stored value of the right type
        QJsonValue presentRead;
    };
    // Each helper takes a pointer to a const getter of one return type and makes a Getter that
    // calls it on the business passed in.
    const auto boolGetter = [](bool (Business::*f)() const) { return Getter([f](const Business& b) { return QJsonValue((b.*f)()); }); };
    const auto textGetter = [](QString (Business::*f)() const) { return Getter([f](const Business& b) { return QJsonValue((b.*f)()); }); };
    const auto realGetter = [](double (Business::*f)() const) { return Getter([f](const Business& b) { return QJsonValue((b.*f)()); }); };
    const QString terms = QStringLiteral("1. Goods once sold will not be taken back.\n2. Subject to local jurisdiction.");
    // Each wrong type is a JSON kind the getter must refuse and fall back from: a number or null
    // for text, 0, 1 or "false" for a boolean, text or false for a real, and a fractional real for
    // the integer accent colour.
    const std::vector<Case> cases = {
        {"accent_color", [](const Business& b) { return QJsonValue(b.accentColor()); }, QJsonValue(qint64(4282203123)),
         "4282203123.5", "4278190335", QJsonValue(qint64(4278190335))},
        {"invoice_theme", textGetter(&Business::invoiceTheme), "modern", "3", "\"gst\"", "gst"},
        {"paper_size", textGetter(&Business::paperSize), "A4", "true", "\"58mm\"", "58mm"},
        {"copy_label", textGetter(&Business::billCopyLabel), "ORIGINAL FOR RECIPIENT", "null", "\"DUPLICATE\"", "DUPLICATE"},
        {"terms", textGetter(&Business::terms), terms, "[\"a\"]", "\"\"", ""},
        {"footer_note", textGetter(&Business::footerNote), "Thank you for your business!", "1", "\"Visit again\"", "Visit again"},
        {"show_hsn", boolGetter(&Business::showHsn), true, "0", "false", false},
        {"show_mrp", boolGetter(&Business::showMrp), false, "1", "true", true},
        {"show_discount_col", boolGetter(&Business::showDiscountCol), true, "\"false\"", "false", false},
        {"show_batch", boolGetter(&Business::showBatch), false, "1", "true", true},
        {"show_upi_qr", boolGetter(&Business::showUpiQr), true, "0", "false", false},
        {"show_bank", boolGetter(&Business::showBankDetails), true, "0", "false", false},
        {"show_signature", boolGetter(&Business::showSignature), true, "0", "false", false},
        {"round_off", boolGetter(&Business::roundOff), true, "0", "false", false},
        {"default_incl_tax", boolGetter(&Business::defaultInclusive), true, "0", "false", false},
        {"enable_wholesale", boolGetter(&Business::enableWholesale), true, "0", "false", false},
        {"allow_negative_stock", boolGetter(&Business::allowNegativeStock), true, "0", "false", false},
        {"challan_reduces_stock", boolGetter(&Business::challanReducesStock), true, "0", "false", false},
        {"enable_batch", boolGetter(&Business::enableBatch), false, "1", "true", true},
        {"enable_serial", boolGetter(&Business::enableSerial), false, "1", "true", true},
        {"enable_godowns", boolGetter(&Business::enableGodowns), false, "1", "true", true},
        {"loyalty_earn_pct", realGetter(&Business::loyaltyEarnPct), 0.0, "\"2\"", "2", 2.0},
        {"loyalty_point_value", realGetter(&Business::loyaltyPointValue), 1.0, "false", "0.25", 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each key is read three ways: absent, stored with the wrong kind, and stored with the
        // right kind.
        EXPECT_EQ(c.get(businessWithSettings(QStringLiteral("{}"))), c.fallback);
        EXPECT_EQ(c.get(businessWithSettings(QStringLiteral("{\"%1\": %2}").arg(QLatin1String(c.key), QLatin1String(c.wrongType)))),
                  c.fallback);
        EXPECT_EQ(c.get(businessWithSettings(QStringLiteral("{\"%1\": %2}").arg(QLatin1String(c.key), QLatin1String(c.present)))),
                  c.presentRead);
    }
}

TEST(BusinessTest, IntegerSettingsRefuseRealsEvenWholeOnes)
{
    // Even a whole real is refused for the integer accent colour, so the default is returned.
    EXPECT_EQ(businessWithSettings(QStringLiteral(R"({"accent_color": 4278190335.0})")).accentColor(), 4282203123);
    // get takes its kind from the fallback: with an int fallback only a JSON integer is read,
    // while with a double fallback 5.0 is read.
    EXPECT_EQ(businessWithSettings(QStringLiteral(R"({"n": 5})")).get(QStringLiteral("n"), 1), 5);
    EXPECT_EQ(businessWithSettings(QStringLiteral(R"({"n": 5.0})")).get(QStringLiteral("n"), 1), 1);
    EXPECT_EQ(businessWithSettings(QStringLiteral(R"({"n": 5.0})")).get(QStringLiteral("n"), 1.5), 5.0);
    // 3000000000 is a JSON integer but does not fit an int, so the int fallback is returned.
    EXPECT_EQ(businessWithSettings(QStringLiteral(R"({"n": 3000000000})")).get(QStringLiteral("n"), 7), 7); // beyond int
    // A stored null always gives the fallback.
    EXPECT_EQ(businessWithSettings(QStringLiteral(R"({"composition_rate": null})")).get(QStringLiteral("composition_rate"), 1.0),
              1.0);

    // Only the boolean true marks the demo business; QVariant would call 1 equal to true.
    EXPECT_FALSE(businessWithSettings(QStringLiteral(R"({"is_demo": 1})")).get(QStringLiteral("is_demo"), false));
    EXPECT_TRUE(businessWithSettings(QStringLiteral(R"({"is_demo": true})")).get(QStringLiteral("is_demo"), false));

    // A real put in memory stays a real after a save.
    Business b = businessWithSettings(QStringLiteral("{}"));
    b.settings.insert(QStringLiteral("accent_color"), 4278190335.0);
    EXPECT_EQ(b.accentColor(), 4282203123);
    EXPECT_EQ(Business::fromRow(b.toMap()).accentColor(), 4282203123);
}

TEST(BusinessTest, PrefixPerDocumentType)
{
    const Business none = businessWithSettings(QStringLiteral("{}"));
    // With no prefix settings each type uses the prefix its DocType supplies.
    for (const DocType t : DocType::values()) {
        SCOPED_TRACE(t.code().toStdString());
        EXPECT_EQ(none.prefixFor(t), t.prefix());
    }
    // An empty string is a chosen prefix and is kept, while the number 5 and null fall back to the
    // type's own prefix; the challan setting's key is prefix_delivery_challan.
    const Business set = businessWithSettings(QStringLiteral(
        R"({"prefix_sale": "", "prefix_delivery_challan": "CH-", "prefix_purchase": 5, "prefix_sale_return": null})"));
    EXPECT_EQ(set.prefixFor(DocType::sale), QString());
    EXPECT_EQ(set.prefixFor(DocType::challan), QStringLiteral("CH-"));
    EXPECT_EQ(set.prefixFor(DocType::purchase), QStringLiteral("PUR"));
    EXPECT_EQ(set.prefixFor(DocType::saleReturn), QStringLiteral("CN"));
    EXPECT_EQ(set.prefixFor(DocType::quotation), QStringLiteral("QT"));
}

// ---- Party and Item -----------------------------------------------------------------------

namespace {

Party sampleParty()
{
    // balance and loyaltyPoints are set here although toMap leaves them out, so the round trip
    // shows they are dropped.
    return Party{
        .id = QStringLiteral("p1"),
        .businessId = QStringLiteral("b1"),
        .name = QStringLiteral("Vinod"),
        .type = QStringLiteral("both"),
        .phone = QStringLiteral("98"),
        .email = QStringLiteral("v@x.in"),
        .gstin = QStringLiteral("27AAPFU0939F1ZV"),
        .pan = QStringLiteral("AAPFU0939F"),
        .stateCode = QStringLiteral("27"),
        .billingAddress = QStringLiteral("Bill"),
        .shippingAddress = QStringLiteral("Ship"),
        .city = QStringLiteral("Pune"),
        .pincode = QStringLiteral("411001"),
        .openingBalance = -150.5,
        .openingDate = QStringLiteral("2024-04-01"),
        .creditLimit = 5000,
        .creditDays = 15,
        .priceTier = QStringLiteral("wholesale"),
        .groupName = QStringLiteral("Retail"),
        .notes = QStringLiteral("n"),
        .loyaltyPoints = 12.5,
        .balance = 900,
    };
}

Item sampleItem()
{
    // Several booleans are set against the constructor defaults, priceInclTax, trackStock and
    // isActive to false, so a lost boolean shows; stock is set although it is never stored.
    return Item{
        .id = QStringLiteral("i1"),
        .businessId = QStringLiteral("b1"),
        .name = QStringLiteral("Rice"),
        .type = QStringLiteral("product"),
        .code = QStringLiteral("R1"),
        .barcode = QStringLiteral("890"),
        .hsn = QStringLiteral("1006"),
        .category = QStringLiteral("Grains"),
        .brand = QStringLiteral("B"),
        .unit = QStringLiteral("KGS"),
        .altUnit = QStringLiteral("BAG"),
        .altFactor = 25,
        .salePrice = 60,
        .purchasePrice = 50,
        .mrp = 65,
        .wholesalePrice = 55,
        .wholesaleMinQty = 10,
        .taxRate = 5,
        .cessRate = 1,
        .priceInclTax = false,
        .purchaseInclTax = true,
        .lowStock = 4,
        .trackStock = false,
        .trackBatch = true,
        .trackSerial = true,
        .avgCost = 51.25,
        .description = QStringLiteral("d"),
        .imagePath = QStringLiteral("/i.png"),
        .isActive = false,
        .components = QStringLiteral(R"([{"item_id":"x","qty":2.0}])"),
        .stock = 33,
    };
}

} // namespace

TEST(PartyTest, RoundTripsWithoutTheSummedFigures)
{
    const Party p = sampleParty();
    const Row map = p.toMap();
    // balance and loyalty points are not among the stored columns.
    EXPECT_EQ(map.keys(), QStringList({"id", "business_id", "name", "type", "phone", "email", "gstin", "pan",
                                       "state_code", "billing_address", "shipping_address", "city", "pincode",
                                       "opening_balance", "opening_date", "credit_limit", "credit_days", "price_tier",
                                       "group_name", "notes"}));
    const Party back = Party::fromRow(asStored(map));
    EXPECT_EQ(back.toMap(), map);
    // Read back without those columns, both figures are 0.
    EXPECT_EQ(back.balance, 0.0);
    EXPECT_EQ(back.loyaltyPoints, 0.0);
    // An unsaved party with an empty id leaves the id column out entirely.
    EXPECT_FALSE(Party{.name = QStringLiteral("x")}.toMap().contains(u"id"));
}

TEST(PartyTest, PointsComeFromTheQueryColumnFirst)
{
    Row row = sampleParty().toMap();
    // loyalty_points is read when the row has no points column.
    row.set(QStringLiteral("loyalty_points"), 0.0);
    EXPECT_EQ(Party::fromRow(row).loyaltyPoints, 0.0);
    // A points column, as a query may add, wins over loyalty_points, and a balance column is read
    // when the row carries one.
    row.set(QStringLiteral("points"), 12.5);
    row.set(QStringLiteral("balance"), 250.0);
    EXPECT_EQ(Party::fromRow(row).loyaltyPoints, 12.5);
    EXPECT_EQ(Party::fromRow(row).balance, 250.0);
    // A null points column falls back to loyalty_points.
    row.set(QStringLiteral("points"), QVariant());
    row.set(QStringLiteral("loyalty_points"), 3.0);
    EXPECT_EQ(Party::fromRow(row).loyaltyPoints, 3.0);
}

TEST(PartyTest, DefaultsRolesAndBadRows)
{
    const Row minimal{{QStringLiteral("id"), QStringLiteral("p")},
                      {QStringLiteral("business_id"), QStringLiteral("b")},
                      {QStringLiteral("name"), QStringLiteral("N")}};
    // The minimal row falls back to customer, the sale price tier, zero credit days and no phone.
    const Party p = Party::fromRow(minimal);
    EXPECT_EQ(p.type, QStringLiteral("customer"));
    EXPECT_EQ(p.priceTier, QStringLiteral("sale"));
    EXPECT_EQ(p.creditDays, 0);
    EXPECT_EQ(p.phone, std::nullopt);

    // Only customer, supplier and both give roles, and an unknown type such as vendor is neither.
    const std::vector<std::tuple<QString, bool, bool>> roles = {
        {QStringLiteral("customer"), true, false},
        {QStringLiteral("supplier"), false, true},
        {QStringLiteral("both"), true, true},
        {QStringLiteral("vendor"), false, false},
    };
    for (const auto& [type, customer, supplier] : roles) {
        const Party r{.type = type};
        EXPECT_EQ(r.isCustomer(), customer) << type.toStdString();
        EXPECT_EQ(r.isSupplier(), supplier) << type.toStdString();
    }

    // A real credit_days, a null business_id, text credit_limit and an integer gstin each throw
    // TypeError.
    EXPECT_THROW((void)Party::fromRow(withColumn(minimal, QStringLiteral("credit_days"), 1.5)), TypeError);
    EXPECT_THROW((void)Party::fromRow(withColumn(minimal, QStringLiteral("business_id"), QVariant())), TypeError);
    EXPECT_THROW((void)Party::fromRow(withColumn(minimal, QStringLiteral("credit_limit"), QStringLiteral("5"))), TypeError);
    EXPECT_THROW((void)Party::fromRow(withColumn(minimal, QStringLiteral("gstin"), qlonglong(5))), TypeError);
}

TEST(ItemTest, RoundTripsWithoutStock)
{
    const Item item = sampleItem();
    const Row map = item.toMap();
    // Stock is never stored; the row holds only the item's own columns, id first and components
    // last.
    EXPECT_FALSE(map.contains(u"stock"));
    EXPECT_EQ(map.keys().size(), 30);
    EXPECT_EQ(map.keys().front(), QStringLiteral("id"));
    EXPECT_EQ(map.keys().back(), QStringLiteral("components"));
    // Booleans stay Bool in the map, and asStored turns them into integers the way a table would
    // return them.
    EXPECT_EQ(map.value(u"track_batch").typeId(), QMetaType::Bool);
    const Item back = Item::fromRow(asStored(map));
    EXPECT_EQ(back.toMap(), map);
    // With no stock column the stock reads as 0, and a stock column in the row is read when
    // present.
    EXPECT_EQ(back.stock, 0.0);
    EXPECT_EQ(Item::fromRow(withColumn(map, QStringLiteral("stock"), 7.5)).stock, 7.5);
}

TEST(ItemTest, NullColumnsAndConstructorDefaults)
{
    const Row minimal{{QStringLiteral("id"), QStringLiteral("i")},
                      {QStringLiteral("business_id"), QStringLiteral("b")},
                      {QStringLiteral("name"), QStringLiteral("N")},
                      {QStringLiteral("track_stock"), QVariant()},
                      {QStringLiteral("is_active"), QVariant()}};
    // A null track_stock reads as false while a null is_active reads as true, and a missing
    // price_incl_tax reads as false.
    const Item fromRow = Item::fromRow(minimal);
    EXPECT_FALSE(fromRow.trackStock);
    EXPECT_TRUE(fromRow.isActive);
    EXPECT_FALSE(fromRow.priceInclTax);
    EXPECT_EQ(fromRow.unit, QStringLiteral("PCS"));
    EXPECT_EQ(fromRow.type, QStringLiteral("product"));
    // An integer 0 still switches is_active off.
    EXPECT_FALSE(Item::fromRow(withColumn(minimal, QStringLiteral("is_active"), qlonglong(0))).isActive);

    // An Item built in code defaults trackStock and priceInclTax to true, so on these fields a
    // fresh Item and one read from a sparse row differ.
    const Item made{.businessId = QStringLiteral("b"), .name = QStringLiteral("N"), .taxRate = 18};
    EXPECT_TRUE(made.trackStock);
    EXPECT_TRUE(made.priceInclTax);
    EXPECT_TRUE(made.isActive);
    EXPECT_EQ(made.unit, QStringLiteral("PCS"));

    EXPECT_THROW((void)Item::fromRow(withColumn(minimal, QStringLiteral("sale_price"), QStringLiteral("9"))), TypeError);
    EXPECT_THROW((void)Item::fromRow(withColumn(minimal, QStringLiteral("name"), QVariant())), TypeError);
}

TEST(ItemTest, PriceForTierAndQuantity)
{
    struct Case {
        const char16_t* tier;
        double qty;
        double mrp;
        double wholesale;
        double minQty;
        double expected;
    };
    // A tier's own price wins when it is not zero: MRP 60 beats the wholesale 45 even at 12 units.
    // With that price zero, the quantity rule applies: from wholesaleMinQty up, when the minimum
    // is above 0, the wholesale price is charged, so 9.99 pays 50 and 10 pays 45. Otherwise, and
    // for an unknown tier, it is the sale price.
    const std::vector<Case> cases = {
        {u"wholesale", 1, 0, 0, 0, 50},      // no wholesale price: sale price
        {u"wholesale", 1, 0, 45, 0, 45},
        {u"sale", 9.99, 0, 45, 10, 50},
        {u"sale", 10, 0, 45, 10, 45},        // from the minimum quantity everyone pays wholesale
        {u"mrp", 12, 0, 45, 10, 45},         // no MRP: falls through to the quantity rule
        {u"mrp", 1, 60, 45, 10, 60},
        {u"mrp", 12, 60, 45, 10, 60},        // the tier's own price wins
        {u"sale", 100, 0, 45, 0, 50},        // minimum 0: never
        {u"other", 1, 60, 45, 10, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.tier).toStdString() + " " + std::to_string(c.qty));
        const Item item{.salePrice = 50, .mrp = c.mrp, .wholesalePrice = c.wholesale, .wholesaleMinQty = c.minQty};
        EXPECT_EQ(item.priceFor(s(c.tier), c.qty), c.expected);
    }
}

TEST(ItemTest, LowStock)
{
    struct Case {
        const char* name;
        const char16_t* type;
        bool track;
        double stock;
        double threshold;
        bool low;
    };
    // A service or an untracked item is never low whatever its stock; otherwise stock at or below
    // the threshold is low, including negative stock and an exact match.
    const std::vector<Case> cases = {
        {"service never", u"service", true, -5, 0, false},
        {"untracked never", u"product", false, -5, 0, false},
        {"negative below zero threshold", u"product", true, -1, 0, true},
        {"zero at zero threshold", u"product", true, 0, 0, true},
        {"equal to threshold", u"product", true, 4, 4, true},
        {"above threshold", u"product", true, 4.01, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Item item{.type = s(c.type), .lowStock = c.threshold, .trackStock = c.track, .stock = c.stock};
        EXPECT_EQ(item.isLow(), c.low);
    }
}

// ---- Documents ----------------------------------------------------------------------------

namespace {

DocLine sampleLine()
{
    // Every column is filled, the derived figures too, so the round trip covers each of them.
    return DocLine{
        .id = QStringLiteral("l1"),
        .itemId = QStringLiteral("i1"),
        .name = QStringLiteral("Rice"),
        .description = QStringLiteral("Basmati"),
        .hsn = QStringLiteral("1006"),
        .qty = 2,
        .freeQty = 1,
        .unit = QStringLiteral("KGS"),
        .rate = 118,
        .mrp = 130,
        .priceInclTax = true,
        .discountPct = 5,
        .discountAmt = 1,
        .taxRate = 18,
        .cessRate = 1,
        .gross = 236,
        .discount = 1,
        .taxable = 197,
        .cgst = 17.73,
        .sgst = 17.73,
        .igst = 0.5,
        .cess = 1.97,
        .total = 234.43,
        .cost = 90,
        .batchId = QStringLiteral("bt"),
        .batchNo = QStringLiteral("B1"),
        .expiry = QStringLiteral("2026-01-31"),
        .serials = QStringLiteral("S1,S2"),
        .godownId = QStringLiteral("g1"),
    };
}

Doc sampleDoc()
{
    // The totals hold distinct numbers 1 to 16, so two columns swapped in the mapping would break
    // the round trip; the dates carry a time of day that is not stored.
    Doc doc(QStringLiteral("b1"), DocType::purchaseReturn);
    doc.id = QStringLiteral("d1");
    doc.prefix = QStringLiteral("DN");
    doc.seq = 7;
    doc.number = QStringLiteral("DN/7");
    doc.fy = QStringLiteral("2024-25");
    doc.date = QDateTime(QDate(2024, 6, 3), QTime(15, 30));
    doc.dueDate = QDateTime(QDate(2024, 7, 3), QTime(9, 0));
    doc.partyId = QStringLiteral("p1");
    doc.partyName = QStringLiteral("Metro");
    doc.partyPhone = QStringLiteral("98");
    doc.partyGstin = QStringLiteral("27AAPFU0939F1ZV");
    doc.partyState = QStringLiteral("27");
    doc.billingAddress = QStringLiteral("Bill");
    doc.shippingAddress = QStringLiteral("Ship");
    doc.placeOfSupply = QStringLiteral("27");
    doc.isIgst = true;
    doc.subtotal = 1;
    doc.itemDiscount = 2;
    doc.billDiscount = 3;
    doc.billDiscountPct = 4;
    doc.taxable = 5;
    doc.cgst = 6;
    doc.sgst = 7;
    doc.igst = 8;
    doc.cess = 9;
    doc.taxTotal = 10;
    doc.charges = {Charge{QStringLiteral("Freight"), 20, 18}, Charge{QStringLiteral("Packing"), 5.5, 0}};
    doc.chargesTotal = 11;
    doc.roundOff = -0.12;
    doc.total = 13;
    doc.paid = 14;
    doc.costTotal = 15;
    doc.loyaltyRedeemed = 16;
    doc.status = QStringLiteral("cancelled");
    doc.refDocId = QStringLiteral("d0");
    doc.godownId = QStringLiteral("g1");
    doc.notes = QStringLiteral("n");
    doc.terms = QStringLiteral("t");
    doc.extra.insert(QStringLiteral("supplier_invoice_no"), QStringLiteral("SUP/410"));
    // An integer in extra, which the stored JSON must keep as an integer.
    doc.extra.insert(QStringLiteral("distance_km"), 12);
    doc.lines = {sampleLine()};
    return doc;
}

Row docRow(const QString& chargesJson)
{
    // Starts from the full map of an unsaved sale, adds an id, and puts the given text in charges.
    Row row = Doc(QStringLiteral("b"), DocType::sale).toMap();
    row.set(QStringLiteral("id"), QStringLiteral("d"));
    row.set(QStringLiteral("charges"), chargesJson);
    return row;
}

} // namespace

TEST(DocTest, MapHoldsEveryColumnInOrderAndRoundTrips)
{
    const Doc doc = sampleDoc();
    const Row map = doc.toMap();
    // Columns come in table order; the lines are not part of the document row.
    EXPECT_EQ(map.keys(),
              QStringList({"id", "business_id", "type", "prefix", "seq", "number", "fy", "date", "due_date", "party_id",
                           "party_name", "party_phone", "party_gstin", "party_state", "billing_address",
                           "shipping_address", "place_of_supply", "is_igst", "subtotal", "item_discount",
                           "bill_discount", "bill_discount_pct", "taxable", "cgst", "sgst", "igst", "cess", "tax_total",
                           "charges", "charges_total", "round_off", "total", "paid", "cost_total", "loyalty_redeemed",
                           "status", "ref_doc_id", "godown_id", "notes", "terms", "extra"}));
    EXPECT_EQ(map.value(u"type").toString(), QStringLiteral("purchase_return"));
    // Only the day is stored, in ISO form, and the time of day is dropped.
    EXPECT_EQ(map.value(u"date").toString(), QStringLiteral("2024-06-03"));
    EXPECT_EQ(map.value(u"due_date").toString(), QStringLiteral("2024-07-03"));
    // Charge amounts and rates are written as reals even when whole, while the extra keeps its
    // integer 12.
    EXPECT_EQ(map.value(u"charges").toString(),
              QStringLiteral(R"([{"name":"Freight","amount":20.0,"tax_rate":18.0},{"name":"Packing","amount":5.5,"tax_rate":0.0}])"));
    EXPECT_EQ(map.value(u"extra").toString(), QStringLiteral(R"({"supplier_invoice_no":"SUP/410","distance_km":12})"));

    // fromRow takes the lines separately, since they are not columns of the document row.
    const Doc back = Doc::fromRow(asStored(map), doc.lines);
    EXPECT_EQ(back.toMap(), map);
    // The dates come back at midnight of the stored day.
    EXPECT_EQ(back.date, QDateTime(QDate(2024, 6, 3), QTime(0, 0)));
    EXPECT_EQ(back.dueDate, QDateTime(QDate(2024, 7, 3), QTime(0, 0)));
    ASSERT_EQ(back.lines.size(), 1);
    EXPECT_EQ(back.lines[0].toMap(), doc.lines[0].toMap());

    Doc unsaved(QStringLiteral("b"), DocType::sale);
    // An unsaved document leaves id out, stores a missing due date as null, and writes empty
    // charges and extra as "[]" and "{}".
    EXPECT_FALSE(unsaved.toMap().contains(u"id"));
    EXPECT_TRUE(unsaved.toMap().value(u"due_date").isNull());
    EXPECT_EQ(unsaved.toMap().value(u"charges").toString(), QStringLiteral("[]"));
    EXPECT_EQ(unsaved.toMap().value(u"extra").toString(), QStringLiteral("{}"));
}

TEST(DocTest, NullColumnsReadAsDefaults)
{
    const Row row{{QStringLiteral("id"), QStringLiteral("d")},
                  {QStringLiteral("business_id"), QStringLiteral("b")},
                  {QStringLiteral("type"), QStringLiteral("quotation")}};
    // A missing or unreadable date is read as the current time, so the time before the read bounds
    // it from below.
    const QDateTime before = QDateTime::currentDateTime();
    const Doc doc = Doc::fromRow(row);
    EXPECT_EQ(doc.type, DocType::quotation);
    EXPECT_EQ(doc.prefix, QString());
    EXPECT_EQ(doc.seq, 0);
    EXPECT_EQ(doc.status, QStringLiteral("open"));
    EXPECT_GE(doc.date, before);
    EXPECT_EQ(doc.dueDate, std::nullopt);
    EXPECT_TRUE(doc.charges.isEmpty());
    EXPECT_TRUE(doc.extra.isEmpty());
    EXPECT_TRUE(doc.lines.isEmpty());

    // A due date not in ISO form reads as none rather than failing the row, and unreadable date
    // text reads as now.
    EXPECT_EQ(Doc::fromRow(withColumn(row, QStringLiteral("due_date"), QStringLiteral("03/07/2024"))).dueDate, std::nullopt);
    EXPECT_GE(Doc::fromRow(withColumn(row, QStringLiteral("date"), QStringLiteral("garbage"))).date, before);
    // Extra text that is not a JSON object reads as an empty map.
    EXPECT_TRUE(Doc::fromRow(withColumn(row, QStringLiteral("extra"), QStringLiteral("[1]"))).extra.isEmpty());
}

TEST(DocTest, BadRowsFail)
{
    const Row row = docRow(QStringLiteral("[]"));
    // Each must throw: a missing id, an integer business_id, an unknown or null type code, a real
    // or text seq, dates given as integers instead of text, an integer party name and a text
    // total.
    const std::vector<std::pair<QString, QVariant>> bad = {
        {QStringLiteral("id"), QVariant()},
        {QStringLiteral("business_id"), qlonglong(1)},
        {QStringLiteral("type"), QStringLiteral("invoice")},
        {QStringLiteral("type"), QVariant()},
        {QStringLiteral("seq"), 1.5},
        {QStringLiteral("seq"), QStringLiteral("1")},
        {QStringLiteral("due_date"), qlonglong(20240703)},
        {QStringLiteral("party_name"), qlonglong(1)},
        {QStringLiteral("total"), QStringLiteral("100")},
        {QStringLiteral("date"), qlonglong(20240603)},
    };
    for (const auto& [column, value] : bad) {
        SCOPED_TRACE(column.toStdString() + "=" + value.toString().toStdString());
        EXPECT_THROW((void)Doc::fromRow(withColumn(row, column, value)), TypeError);
    }
}

TEST(DocTest, DamagedChargesKeepWhatWasReadSoFar)
{
    struct Case {
        QVariant column;
        QStringList names;
    };
    // Reading the charges stops at the first element that is not a readable charge, keeping the
    // ones before it and not failing the row. A non-array, an object or an integer gives none; the
    // 7 or the text amount "10" ends the list after A. A name that is not text ends it at once,
    // while a missing or null name reads as "Charge".
    const std::vector<Case> cases = {
        {QVariant(), {}},
        {QStringLiteral("[]"), {}},
        {QStringLiteral("not json"), {}},
        {QStringLiteral(R"({"name":"x"})"), {}},
        {qlonglong(5), {}},
        {QStringLiteral(R"([{"name":"A","amount":1}, 7, {"name":"C"}])"), {"A"}},
        {QStringLiteral(R"([{"name":"A"}, {"name":"B","amount":"10"}, {"name":"C"}])"), {"A"}},
        {QStringLiteral(R"([{"name":5}])"), {}},
        {QStringLiteral(R"([{"amount":3}, {"name":null}])"), {"Charge", "Charge"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.toString().toStdString());
        Row row = docRow(QString());
        row.set(QStringLiteral("charges"), c.column);
        const Doc doc = Doc::fromRow(row);
        QStringList names;
        for (const Charge& ch : doc.charges)
            names << ch.name;
        EXPECT_EQ(names, c.names);
    }
    // A missing amount or tax rate reads as 0.
    const Doc doc = Doc::fromRow(docRow(QStringLiteral(R"([{"amount":3, "tax_rate": 18}, {"name":"X"}])")));
    ASSERT_EQ(doc.charges.size(), 2);
    EXPECT_EQ(doc.charges[0].amount, 3.0);
    EXPECT_EQ(doc.charges[0].taxRate, 18.0);
    EXPECT_EQ(doc.charges[1].amount, 0.0);
    EXPECT_EQ(doc.charges[1].taxRate, 0.0);
}

TEST(DocTest, ChargeKeepsItsHsnCodeAndOldChargesReadAsBefore)
{
    // Stored before charges had a code: reads with none and is written back unchanged.
    const QString old = QStringLiteral(R"([{"name":"Freight","amount":100.0,"tax_rate":18.0}])");
    const Doc before = Doc::fromRow(docRow(old));
    ASSERT_EQ(before.charges.size(), 1);
    EXPECT_EQ(before.charges[0].hsn, QString());
    // With no code the charge is written back without an hsn key, so the stored text is unchanged.
    EXPECT_EQ(before.toMap().value(u"charges").toString(), old);

    Doc doc = before;
    doc.charges[0].hsn = QStringLiteral(" 996511 ");
    const QString stored = doc.toMap().value(u"charges").toString();
    // The code is trimmed on writing and comes last in the charge's JSON.
    EXPECT_EQ(stored, QStringLiteral(R"([{"name":"Freight","amount":100.0,"tax_rate":18.0,"hsn":"996511"}])"));
    EXPECT_EQ(Doc::fromRow(docRow(stored)).charges[0].hsn, QStringLiteral("996511"));

    // A code typed into the file as a number is its digits; a null code is none.
    const Doc typed = Doc::fromRow(docRow(QStringLiteral(R"([{"name":"Packing","hsn":4819},{"name":"Loading","hsn":null}])")));
    ASSERT_EQ(typed.charges.size(), 2);
    // A code stored as a JSON number is read as its digits, and a null code as empty.
    EXPECT_EQ(typed.charges[0].hsn, QStringLiteral("4819"));
    EXPECT_EQ(typed.charges[1].hsn, QString());
}

namespace {

// One row of the pay-status table: the document's type, stored status, total, amount paid,
// optional due day, and the status expected on a fixed day.
struct StatusCase {
    const char* name;
    DocType type;
    const char* status;
    double total;
    double paid;
    std::optional<QDate> due;
    const char* expected;
};

} // namespace

TEST(DocTest, PayStatusAtTheMargins)
{
    const QDate today(2025, 3, 10);
    const QDate yesterday = today.addDays(-1);
    // Cancelled and converted win over any payment, and quotations and challans keep their stored
    // status. Otherwise a balance of 100 − 99.995 counts as a paisa and is partial, while 100 −
    // 99.996 counts as nothing and is paid, as is an overpayment. A payment of 0.009 still leaves
    // the bill unpaid. A balance with its due day past is overdue, even when part is paid, but not
    // on the due day itself.
    const std::vector<StatusCase> cases = {
        {"balance rounds to a paisa", DocType::sale, "open", 100, 99.995, {}, "partial"},
        {"balance rounds to zero", DocType::sale, "open", 100, 99.996, {}, "paid"},
        {"balance still a paisa", DocType::sale, "open", 100, 99.991, {}, "partial"},
        {"overpaid", DocType::purchase, "open", 100, 150, {}, "paid"},
        {"tiny payment is unpaid", DocType::sale, "open", 100, 0.009, {}, "unpaid"},
        {"tiny payment due yesterday", DocType::sale, "open", 100, 0.009, yesterday, "overdue"},
        {"due today is not overdue", DocType::sale, "open", 100, 0.009, today, "unpaid"},
        {"partial and overdue", DocType::purchaseReturn, "open", 100, 50, yesterday, "overdue"},
        {"paid before the due date passed", DocType::sale, "open", 100, 100, yesterday, "paid"},
        {"cancelled wins", DocType::sale, "cancelled", 100, 0, yesterday, "cancelled"},
        {"converted wins", DocType::quotation, "converted", 100, 0, {}, "converted"},
        {"quotation keeps its status", DocType::quotation, "open", 100, 0, yesterday, "open"},
        {"challan keeps its status", DocType::challan, "open", 100, 0, {}, "open"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(QStringLiteral("b"), c.type);
        doc.status = QString::fromLatin1(c.status);
        doc.total = c.total;
        doc.paid = c.paid;
        // The due date is set only when the case has one, so the rest test documents without a due
        // date.
        if (c.due)
            doc.dueDate = c.due->startOfDay();
        EXPECT_EQ(doc.payStatus(today), QString::fromLatin1(c.expected));
    }
}

TEST(DocTest, OverdueFromMidnightAfterTheDueDay)
{
    Doc doc(QStringLiteral("b"), DocType::sale);
    doc.total = 100;
    doc.dueDate = QDateTime(QDate(2025, 3, 9), QTime(0, 0));
    // Overdue begins at midnight after the due day whatever time of day the due date holds.
    EXPECT_FALSE(doc.isOverdue(QDate(2025, 3, 9)));
    EXPECT_TRUE(doc.isOverdue(QDate(2025, 3, 10)));
    doc.dueDate = QDateTime(QDate(2025, 3, 9), QTime(23, 59, 59));
    EXPECT_TRUE(doc.isOverdue(QDate(2025, 3, 10)));

    // isOverdue looks at the date and balance only; payStatus is what lets a cancelled status win.
    doc.status = QStringLiteral("cancelled"); // the rule itself ignores the status
    EXPECT_TRUE(doc.isOverdue(QDate(2025, 3, 10)));
    // With no due date a document is never overdue.
    doc.dueDate.reset();
    EXPECT_FALSE(doc.isOverdue(QDate(2025, 3, 10)));

    Doc order(QStringLiteral("b"), DocType::saleOrder);
    order.total = 100;
    order.dueDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    // A sale order is never overdue, even long after its due date.
    EXPECT_FALSE(order.isOverdue(QDate(2025, 3, 10)));
}

TEST(DocTest, ProfitAndCancelled)
{
    Doc doc(QStringLiteral("b"), DocType::purchase);
    doc.taxable = 100.105;
    doc.costTotal = 40;
    // 100.105 − 40 rounded to the paisa is 60.11, so profit is the taxable value less the cost,
    // rounded.
    EXPECT_EQ(doc.profit(), 60.11);
    EXPECT_FALSE(doc.isCancelled());
    doc.status = QStringLiteral("cancelled");
    EXPECT_TRUE(doc.isCancelled());
}

TEST(DocLineTest, RoundTripCopyAndSerials)
{
    const DocLine line = sampleLine();
    const Row map = line.toMap();
    // document_id and sort are not in the line's map; the code storing the line adds them, as the
    // database test below does.
    EXPECT_FALSE(map.contains(u"document_id"));
    EXPECT_FALSE(map.contains(u"sort"));
    EXPECT_EQ(map.keys().size(), 29);
    EXPECT_EQ(DocLine::fromRow(asStored(map)).toMap(), map);

    Row stored = asStored(map);
    stored.set(QStringLiteral("document_id"), QStringLiteral("d1"));
    stored.set(QStringLiteral("sort"), qlonglong(3));
    // A null qty reads as 0, although a new line defaults to 1, and a null id reads as empty.
    stored.set(QStringLiteral("qty"), QVariant());
    stored.set(QStringLiteral("id"), QVariant());
    const DocLine read = DocLine::fromRow(stored);
    EXPECT_EQ(read.qty, 0.0);
    EXPECT_EQ(read.id, QString());
    EXPECT_EQ((DocLine{.name = QStringLiteral("x")}).qty, 1.0);
    EXPECT_THROW((void)DocLine::fromRow(withColumn(stored, QStringLiteral("name"), QVariant())), TypeError);

    DocLine unsaved = sampleLine();
    unsaved.id.clear();
    // copy keeps every column, the empty id too, and gives a separate line whose changes leave the
    // original alone.
    DocLine copy = unsaved.copy();
    EXPECT_EQ(copy.id, QString());
    EXPECT_EQ(copy.toMap(), unsaved.toMap());
    copy.qty = 99;
    EXPECT_EQ(unsaved.qty, 2.0);

    DocLine serial{.name = QStringLiteral("Phone")};
    EXPECT_EQ(serial.serialList(), QStringList());
    serial.serials = QStringLiteral(" IMEI1 ,  , IMEI2 ");
    // Serials are split on commas and trimmed, and empty entries are dropped.
    EXPECT_EQ(serial.serialList(), QStringList({"IMEI1", "IMEI2"}));
}

TEST(ChargeTest, JsonFormKeepsOrderAndRealNumbers)
{
    const Charge c{QStringLiteral("Freight"), 20, 18};
    // Keys come in the order name, amount, tax_rate, and whole numbers are written as reals.
    EXPECT_EQ(c.toJson().toJsonText(), QStringLiteral(R"({"name":"Freight","amount":20.0,"tax_rate":18.0})"));
    const Charge back = Charge::fromJson(c.toJson());
    EXPECT_EQ(back.name, c.name);
    EXPECT_EQ(back.amount, 20.0);
    EXPECT_EQ(back.taxRate, 18.0);
    // Charge::fromJson throws on a tax rate given as text, whereas Doc::fromRow just stops reading
    // charges there.
    EXPECT_THROW((void)Charge::fromJson(*JsonMap::parse(QStringLiteral(R"({"tax_rate":"18"})"))), TypeError);
}

// ---- Money and stock records --------------------------------------------------------------

TEST(MoneyRecordsTest, PaymentStoresOnlyItsDay)
{
    const Payment p{
        .id = QStringLiteral("pay1"),
        .businessId = QStringLiteral("b"),
        .direction = QStringLiteral("in"),
        .number = QStringLiteral("RCT/1"),
        .date = QDateTime(QDate(2025, 2, 1), QTime(18, 45)),
        .partyId = QStringLiteral("p"),
        .partyName = QStringLiteral("P"),
        .amount = 500,
        .mode = QStringLiteral("upi"),
        .accountId = QStringLiteral("a"),
        .reference = QStringLiteral("UTR1"),
        .note = QStringLiteral("n"),
        .docId = QStringLiteral("d"),
        .chequeId = QStringLiteral("c"),
    };
    const Row map = p.toMap();
    // Columns come in table order.
    EXPECT_EQ(map.keys(), QStringList({"id", "business_id", "direction", "number", "date", "party_id", "party_name",
                                       "amount", "mode", "account_id", "reference", "note", "doc_id", "cheque_id"}));
    // Only the day is stored, and it comes back at midnight.
    EXPECT_EQ(map.value(u"date").toString(), QStringLiteral("2025-02-01"));
    const Payment back = Payment::fromRow(asStored(map));
    EXPECT_EQ(back.toMap(), map);
    EXPECT_EQ(back.date, QDateTime(QDate(2025, 2, 1), QTime(0, 0)));
    // A null mode reads as cash, a null direction throws, and a text amount throws.
    EXPECT_EQ(Payment::fromRow(withColumn(map, QStringLiteral("mode"), QVariant())).mode, QStringLiteral("cash"));
    EXPECT_THROW((void)Payment::fromRow(withColumn(map, QStringLiteral("direction"), QVariant())), TypeError);
    EXPECT_THROW((void)Payment::fromRow(withColumn(map, QStringLiteral("amount"), QStringLiteral("5"))), TypeError);
}

TEST(MoneyRecordsTest, ExpenseRoundTrips)
{
    const Expense e{
        .id = QStringLiteral("e1"),
        .businessId = QStringLiteral("b"),
        .number = QStringLiteral("EXP/1"),
        .date = QDateTime(QDate(2025, 2, 1), QTime(0, 0)),
        .category = QStringLiteral("Rent"),
        .partyId = QStringLiteral("p"),
        .partyName = QStringLiteral("P"),
        .amount = 1180,
        .taxRate = 18,
        .taxAmount = 180,
        .gstin = QStringLiteral("27AAPFU0939F1ZV"),
        .isIgst = true,
        .mode = QStringLiteral("bank"),
        .accountId = QStringLiteral("a"),
        .note = QStringLiteral("n"),
        .isIncome = true,
    };
    const Row map = e.toMap();
    EXPECT_EQ(map.keys().size(), 16);
    EXPECT_EQ(Expense::fromRow(asStored(map)).toMap(), map);
    // A null mode reads as cash and a null is_income as false.
    EXPECT_EQ(Expense::fromRow(withColumn(map, QStringLiteral("mode"), QVariant())).mode, QStringLiteral("cash"));
    EXPECT_FALSE(Expense::fromRow(withColumn(map, QStringLiteral("is_income"), QVariant())).isIncome);
}

TEST(MoneyRecordsTest, AccountNeverStoresItsBalance)
{
    const Account a{
        .id = QStringLiteral("a1"),
        .businessId = QStringLiteral("b"),
        .name = QStringLiteral("HDFC"),
        .kind = QStringLiteral("bank"),
        .openingBalance = 85000,
        .bankName = QStringLiteral("HDFC"),
        .accountNo = QStringLiteral("0001"),
        .ifsc = QStringLiteral("HDFC0001"),
        .upiId = QStringLiteral("x@hdfc"),
        .isDefault = true,
        .balance = 90000,
    };
    const Row map = a.toMap();
    // The balance is never a stored column; read back it is 0 unless the row, as from a query,
    // carries a balance column.
    EXPECT_FALSE(map.contains(u"balance"));
    const Account back = Account::fromRow(asStored(map));
    EXPECT_EQ(back.toMap(), map);
    EXPECT_EQ(back.balance, 0.0);
    EXPECT_EQ(Account::fromRow(withColumn(map, QStringLiteral("balance"), 12.5)).balance, 12.5);
    // A null kind reads as cash.
    EXPECT_EQ(Account::fromRow(withColumn(map, QStringLiteral("kind"), QVariant())).kind, QStringLiteral("cash"));
}

TEST(MoneyRecordsTest, ChequeAndGodownRoundTrip)
{
    const Cheque c{
        .id = QStringLiteral("c1"),
        .businessId = QStringLiteral("b"),
        .direction = QStringLiteral("out"),
        .number = QStringLiteral("000123"),
        .bank = QStringLiteral("SBI"),
        .date = QStringLiteral("2025-02-10"),
        .amount = 5000,
        .partyId = QStringLiteral("p"),
        .partyName = QStringLiteral("P"),
        .status = QStringLiteral("cleared"),
        .accountId = QStringLiteral("a"),
        .paymentId = QStringLiteral("pay"),
        .note = QStringLiteral("n"),
    };
    const Row cmap = c.toMap();
    EXPECT_EQ(cmap.keys().size(), 13);
    EXPECT_EQ(Cheque::fromRow(asStored(cmap)).toMap(), cmap);
    // A null cheque status reads as pending; the cheque's date is kept as text.
    EXPECT_EQ(Cheque::fromRow(withColumn(cmap, QStringLiteral("status"), QVariant())).status, QStringLiteral("pending"));

    const Godown g{.id = QStringLiteral("g1"), .businessId = QStringLiteral("b"), .name = QStringLiteral("Main"),
                   .address = QStringLiteral("Yard"), .isDefault = true};
    const Row gmap = g.toMap();
    EXPECT_EQ(gmap.keys(), QStringList({"id", "business_id", "name", "address", "is_default"}));
    EXPECT_EQ(Godown::fromRow(asStored(gmap)).toMap(), gmap);
    // A godown needs a name, and a null one throws.
    EXPECT_THROW((void)Godown::fromRow(withColumn(gmap, QStringLiteral("name"), QVariant())), TypeError);
}

TEST(MoneyRecordsTest, BatchReadsQuantityAndExpiresFromMidnight)
{
    const Row row{{QStringLiteral("id"), QStringLiteral("bt")},
                  {QStringLiteral("business_id"), QStringLiteral("b")},
                  {QStringLiteral("item_id"), QStringLiteral("i")},
                  {QStringLiteral("batch_no"), QStringLiteral("B100")},
                  {QStringLiteral("mfg_date"), QStringLiteral("2025-01-01")},
                  {QStringLiteral("expiry_date"), QStringLiteral("2025-03-10")},
                  {QStringLiteral("mrp"), 65.0},
                  {QStringLiteral("sale_price"), qlonglong(60)},
                  {QStringLiteral("purchase_price"), 50.0},
                  {QStringLiteral("qty"), 12.0}};
    const Batch batch = Batch::fromRow(row);
    EXPECT_EQ(batch.batchNo, QStringLiteral("B100"));
    // An integer sale price is widened to a real, and a null qty reads as 0.
    EXPECT_EQ(batch.salePrice, 60.0);
    EXPECT_EQ(batch.qty, 12.0);
    EXPECT_EQ(Batch::fromRow(withColumn(row, QStringLiteral("qty"), QVariant())).qty, 0.0);
    // A null item_id and a batch number stored as an integer both throw.
    EXPECT_THROW((void)Batch::fromRow(withColumn(row, QStringLiteral("item_id"), QVariant())), TypeError);
    EXPECT_THROW((void)Batch::fromRow(withColumn(row, QStringLiteral("batch_no"), qlonglong(100))), TypeError);

    const QDate expiryDay(2025, 3, 10);
    // With expiry on the 10th, 23:00 on the 9th and midnight starting the 10th are not expired,
    // but one millisecond after that midnight is.
    EXPECT_FALSE(batch.isExpired(expiryDay.addDays(-1).startOfDay().addSecs(23 * 3600)));
    EXPECT_FALSE(batch.isExpired(expiryDay.startOfDay()));
    EXPECT_TRUE(batch.isExpired(expiryDay.startOfDay().addMSecs(1)));

    Batch unreadable = batch;
    unreadable.expiryDate = QStringLiteral("10/03/2025");
    // An expiry that is not ISO text, or none at all, never expires.
    EXPECT_FALSE(unreadable.isExpired(QDateTime(QDate(2030, 1, 1), QTime(0, 0))));
    unreadable.expiryDate.reset();
    EXPECT_FALSE(unreadable.isExpired(QDateTime(QDate(2030, 1, 1), QTime(0, 0))));
}

// ---- Through the database -----------------------------------------------------------------

namespace {

// Each test gets a fresh database file in its own temporary directory.
class StoredRecordsTest : public ::testing::Test {
protected:
    // Inserts the map, reads the row back whole and returns it.
    Row storeAndRead(const QString& table, const Row& map)
    {
        // insert returns the row's id, also when the map had none, so rows can be read back by id.
        const QString id = db->insert(table, map);
        const auto row = db->one(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
        // A missing row fails the test, and the empty Row returned instead then makes fromRow
        // throw for its required columns.
        EXPECT_TRUE(row.has_value());
        return row.value_or(Row());
    }

    // dir is declared before db, so the directory exists when the file is opened and, destroyed in
    // reverse order, db closes before the directory goes.
    testenv::TempDir dir;
    std::unique_ptr<Db> db = Db::open(dir.file(QStringLiteral("records.db")));
};

} // namespace

TEST_F(StoredRecordsTest, EveryRecordComesBackAsItWasWritten)
{
    const Business business = sampleBusiness();
    EXPECT_EQ(Business::fromRow(storeAndRead(QStringLiteral("businesses"), business.toMap())).toMap(), business.toMap());

    Party party = sampleParty();
    // The summed figures are not stored, so they are cleared to compare with what comes back.
    party.balance = 0;
    party.loyaltyPoints = 0;
    EXPECT_EQ(Party::fromRow(storeAndRead(QStringLiteral("parties"), party.toMap())).toMap(), party.toMap());

    const Item item = sampleItem();
    EXPECT_EQ(Item::fromRow(storeAndRead(QStringLiteral("items"), item.toMap())).toMap(), item.toMap());

    Doc doc = sampleDoc();
    // The document is recalculated first, so the stored figures are the ones recalc derives.
    doc.recalc(true);
    const Doc back = Doc::fromRow(storeAndRead(QStringLiteral("documents"), doc.toMap()));
    EXPECT_EQ(back.toMap(), doc.toMap());
    EXPECT_EQ(back.charges.size(), 2);
    EXPECT_EQ(back.extra, doc.extra);

    Row lineMap = doc.lines[0].toMap();
    // A line needs its document and position to be stored, and fromRow ignores both.
    lineMap.set(QStringLiteral("document_id"), doc.id);
    lineMap.set(QStringLiteral("sort"), 0);
    EXPECT_EQ(DocLine::fromRow(storeAndRead(QStringLiteral("document_lines"), lineMap)).toMap(), doc.lines[0].toMap());

    const Payment payment{.id = QStringLiteral("pay"), .businessId = QStringLiteral("b"), .direction = QStringLiteral("in"),
                          .date = QDateTime(QDate(2025, 2, 1), QTime(0, 0)), .amount = 500};
    EXPECT_EQ(Payment::fromRow(storeAndRead(QStringLiteral("payments"), payment.toMap())).toMap(), payment.toMap());

    const Expense expense{.id = QStringLiteral("e"), .businessId = QStringLiteral("b"), .category = QStringLiteral("Rent"),
                          .amount = 1000, .isIgst = true, .isIncome = true};
    EXPECT_EQ(Expense::fromRow(storeAndRead(QStringLiteral("expenses"), expense.toMap())).toMap(), expense.toMap());

    const Account account{.id = QStringLiteral("a"), .businessId = QStringLiteral("b"), .name = QStringLiteral("Cash"),
                          .openingBalance = 5000, .isDefault = true};
    EXPECT_EQ(Account::fromRow(storeAndRead(QStringLiteral("accounts"), account.toMap())).toMap(), account.toMap());

    const Cheque cheque{.id = QStringLiteral("c"), .businessId = QStringLiteral("b"), .direction = QStringLiteral("in"),
                        .date = QStringLiteral("2025-02-10"), .amount = 750};
    EXPECT_EQ(Cheque::fromRow(storeAndRead(QStringLiteral("cheques"), cheque.toMap())).toMap(), cheque.toMap());

    const Godown godown{.id = QStringLiteral("g"), .businessId = QStringLiteral("b"), .name = QStringLiteral("Main")};
    EXPECT_EQ(Godown::fromRow(storeAndRead(QStringLiteral("godowns"), godown.toMap())).toMap(), godown.toMap());

    // The batch is inserted without id or qty, so the id comes from insert and the quantity reads
    // as 0.
    const Batch batch = Batch::fromRow(storeAndRead(QStringLiteral("batches"),
                                                    Row{{QStringLiteral("business_id"), QStringLiteral("b")},
                                                        {QStringLiteral("item_id"), item.id},
                                                        {QStringLiteral("batch_no"), QStringLiteral("B7")},
                                                        {QStringLiteral("expiry_date"), QStringLiteral("2026-01-31")},
                                                        {QStringLiteral("mrp"), 65}}));
    EXPECT_EQ(batch.batchNo, QStringLiteral("B7"));
    EXPECT_EQ(batch.mrp, 65.0);
    EXPECT_EQ(batch.qty, 0.0);
}

TEST_F(StoredRecordsTest, ColumnDefaultsReadAsRecordDefaults)
{
    // Only the required columns are inserted; table defaults fill the rest and must read as the
    // record defaults.
    const Row party = storeAndRead(QStringLiteral("parties"), Row{{QStringLiteral("business_id"), QStringLiteral("b")},
                                                                  {QStringLiteral("name"), QStringLiteral("P")}});
    const Party p = Party::fromRow(party);
    EXPECT_EQ(p.type, QStringLiteral("customer"));
    EXPECT_EQ(p.priceTier, QStringLiteral("sale"));

    const Row doc = storeAndRead(QStringLiteral("documents"), Row{{QStringLiteral("business_id"), QStringLiteral("b")},
                                                                  {QStringLiteral("type"), QStringLiteral("sale")},
                                                                  {QStringLiteral("date"), QStringLiteral("2025-02-01")}});
    const Doc d = Doc::fromRow(doc);
    EXPECT_EQ(d.status, QStringLiteral("open"));
    EXPECT_TRUE(d.charges.isEmpty());
    EXPECT_TRUE(d.extra.isEmpty());
    // A stored ISO day is read as its midnight.
    EXPECT_EQ(d.date, QDateTime(QDate(2025, 2, 1), QTime(0, 0)));

    const Item item = Item::fromRow(storeAndRead(QStringLiteral("items"), Row{{QStringLiteral("business_id"), QStringLiteral("b")},
                                                                             {QStringLiteral("name"), QStringLiteral("I")}}));
    // From a table, trackStock and isActive default to true and priceInclTax to false, the same as
    // fromRow reading a sparse row for priceInclTax but not for trackStock.
    EXPECT_TRUE(item.trackStock);
    EXPECT_TRUE(item.isActive);
    EXPECT_FALSE(item.priceInclTax);
    EXPECT_EQ(item.unit, QStringLiteral("PCS"));
}
