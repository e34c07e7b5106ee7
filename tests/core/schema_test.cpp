#include "core/db.h"
#include "core/schema.h"
#include "support/testenv.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class SchemaTest : public ::testing::Test {
protected:
    // Each test gets its own database file inside `dir`, so rows inserted by one test never reach
    // another.
    void SetUp() override { db = Db::open(dir.file(QStringLiteral("kestrune.db"))); }

    // PRAGMA table_info rows: cid, name, type, notnull, dflt_value, pk.
    Rows columnsOf(const QString& table) { return db->query(QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table}); }

    // Returns table names in `rowid` order, which is the order the `CREATE TABLE` statements ran;
    // `TablesAndTheirColumnCounts` compares this list against its expected order as a whole.
    QStringList tables()
    {
        QStringList out;
        for (const Row& r : db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")))
            out.append(r.value(QStringLiteral("name")).toString());
        return out;
    }

    // Inserts a row with only the given (required) columns and reads it back whole.
    Row insertMinimal(const QString& table, const Row& values)
    {
        // The `id` returned here is the key for reading the row back, so columns the insert left
        // out show the defaults the schema fills in.
        const QString id = db->insert(table, values);
        // The dereference assumes the row just inserted is found; the table name is spliced into
        // the SQL and comes only from the test literals.
        return *db->one(QLatin1StringView("SELECT * FROM ") + table + QLatin1StringView(" WHERE id = ?"), {id});
    }

    // Declared before `db`, so it is constructed first and destroyed last: the database closes
    // before its directory goes away.
    testenv::TempDir dir;
    std::unique_ptr<Db> db;
};

// 40 statements split as 24 tables and 16 indexes; none uses `IF NOT EXISTS`, so in SQLite each
// one fails if its object already exists.
TEST(SchemaStatements, FortyPlainCreateStatementsInTableThenIndexOrder)
{
    const QStringList& all = schema::statements();
    ASSERT_EQ(all.size(), 40);
    int tables = 0;
    int indexes = 0;
    for (const QString& s : all) {
        // On a failure, the trace prints the offending statement.
        SCOPED_TRACE(s.toStdString());
        EXPECT_FALSE(s.contains(QStringLiteral("IF NOT EXISTS")));
        tables += s.startsWith(QStringLiteral("CREATE TABLE ")) ? 1 : 0;
        indexes += s.startsWith(QStringLiteral("CREATE INDEX ")) ? 1 : 0;
    }
    EXPECT_EQ(tables, 24);
    EXPECT_EQ(indexes, 16);
    EXPECT_TRUE(all.front().startsWith(QStringLiteral("CREATE TABLE businesses (")));
    // The `parties` index is the third statement, directly after the `parties` table, which is the
    // second.
    EXPECT_EQ(all[2], QStringLiteral("CREATE INDEX idx_parties_biz ON parties(business_id)"));
    EXPECT_TRUE(all.back().startsWith(QStringLiteral("CREATE TABLE reminders (")));
}

// Name lookups are exact and case-sensitive, and they know only the schema's own tables.
// `Documents`, `EXTRA`, SQLite's `sqlite_master` and the empty name are all rejected.
TEST(SchemaNames, OnlyTheSchemasOwnNamesAreKnown)
{
    EXPECT_TRUE(schema::hasTable(u"documents"));
    EXPECT_TRUE(schema::hasColumn(u"documents", u"extra"));
    EXPECT_TRUE(schema::hasColumn(u"payment_allocations", u"deleted_at"));
    EXPECT_FALSE(schema::hasTable(u"Documents"));
    EXPECT_FALSE(schema::hasTable(u"sqlite_master"));
    EXPECT_FALSE(schema::hasTable(u""));
    EXPECT_FALSE(schema::hasColumn(u"documents", u"barcode"));
    EXPECT_FALSE(schema::hasColumn(u"documents", u"EXTRA"));
    EXPECT_FALSE(schema::hasColumn(u"nope", u"id"));
}

TEST_F(SchemaTest, TablesAndTheirColumnCounts)
{
    // Expected column counts per table, listed in creation order.
    const std::vector<std::pair<const char*, int>> expected = {
        {"businesses", 24}, {"parties", 24}, {"item_categories", 6}, {"units", 7},
        {"godowns", 8}, {"items", 33}, {"batches", 12}, {"serials", 10},
        {"stock_moves", 15}, {"documents", 44}, {"document_lines", 34}, {"accounts", 13},
        {"account_txns", 11}, {"payments", 17}, {"payment_allocations", 7}, {"expense_categories", 6},
        {"expenses", 19}, {"cheques", 16}, {"loyalty_txns", 10}, {"recurring", 10},
        {"held_bills", 7}, {"day_closes", 12}, {"audit_log", 9}, {"reminders", 10},
    };
    QStringList names;
    for (const auto& [table, columns] : expected) {
        SCOPED_TRACE(table);
        names.append(QString::fromLatin1(table));
        EXPECT_EQ(columnsOf(names.back()).size(), columns);
    }
    // Exact list equality also proves the file holds no table beyond these 24.
    EXPECT_EQ(tables(), names);
}

TEST_F(SchemaTest, EveryTableFollowsTheCommonColumnRules)
{
    // The only tables expected to lack a `business_id` column.
    const QSet<QString> withoutBusiness = {QStringLiteral("businesses"), QStringLiteral("document_lines"),
                                           QStringLiteral("payment_allocations")};
    const QStringList common = {QStringLiteral("id"), QStringLiteral("created_at"), QStringLiteral("updated_at"),
                                QStringLiteral("deleted_at")};
    for (const QString& table : tables()) {
        SCOPED_TRACE(table.toStdString());
        const Rows cols = columnsOf(table);
        ASSERT_GT(cols.size(), 4);
        // The first four columns of every table are checked by position. Only `id` is the primary
        // key, and only `created_at` and `updated_at` are `NOT NULL`. For example, `i` = 2 expects
        // name `updated_at`, `notnull` 1 and `pk` 0.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(cols[i].value(QStringLiteral("name")).toString(), common[i]);
            EXPECT_EQ(cols[i].value(QStringLiteral("type")).toString(), QStringLiteral("TEXT"));
            EXPECT_EQ(cols[i].value(QStringLiteral("notnull")).toLongLong(), i == 1 || i == 2 ? 1 : 0);
            EXPECT_EQ(cols[i].value(QStringLiteral("pk")).toLongLong(), i == 0 ? 1 : 0);
        }
        bool hasBusiness = false;
        for (const Row& c : cols) {
            const QString type = c.value(QStringLiteral("type")).toString();
            // Declared types are limited to these three affinities; the streamed type names the
            // offender.
            EXPECT_TRUE(type == QStringLiteral("TEXT") || type == QStringLiteral("INTEGER") || type == QStringLiteral("REAL"))
                << type.toStdString();
            if (c.value(QStringLiteral("name")).toString() == QStringLiteral("business_id")) {
                hasBusiness = true;
                EXPECT_EQ(c.value(QStringLiteral("type")).toString(), QStringLiteral("TEXT"));
                // `audit_log` is the one table whose `business_id` may be null.
                EXPECT_EQ(c.value(QStringLiteral("notnull")).toLongLong(), table == QStringLiteral("audit_log") ? 0 : 1);
            }
        }
        EXPECT_EQ(hasBusiness, !withoutBusiness.contains(table));
        EXPECT_TRUE(schema::hasTable(table));
        // Every live column must also be known to `hasColumn`, tying the static name lists to the
        // built tables.
        for (const Row& c : cols)
            EXPECT_TRUE(schema::hasColumn(table, c.value(QStringLiteral("name")).toString()));
    }
}

TEST_F(SchemaTest, NamedIndexes)
{
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"idx_parties_biz", "parties(business_id)"},   {"idx_items_biz", "items(business_id)"},
        {"idx_items_barcode", "items(barcode)"},       {"idx_batches_item", "batches(item_id)"},
        {"idx_serials_item", "serials(item_id)"},      {"idx_moves_item", "stock_moves(item_id)"},
        {"idx_moves_doc", "stock_moves(doc_id)"},      {"idx_docs_biz_type", "documents(business_id,type,date)"},
        {"idx_docs_party", "documents(party_id)"},     {"idx_lines_doc", "document_lines(document_id)"},
        {"idx_lines_item", "document_lines(item_id)"}, {"idx_acctx_acc", "account_txns(account_id)"},
        {"idx_acctx_ref", "account_txns(ref_id)"},     {"idx_pay_party", "payments(party_id)"},
        {"idx_alloc_doc", "payment_allocations(document_id)"},
        {"idx_alloc_pay", "payment_allocations(payment_id)"},
    };
    const Rows live = db->query(QStringLiteral(
        "SELECT m.name, m.tbl_name || '(' || (SELECT group_concat(name, ',') FROM "
        "(SELECT name FROM pragma_index_info(m.name) ORDER BY seqno)) || ')' AS target "
        "FROM sqlite_master m WHERE m.type = 'index' AND m.name NOT LIKE 'sqlite_autoindex_%' ORDER BY m.rowid"));
    // Stops here on a count mismatch, so `live[i]` below stays in range.
    ASSERT_EQ(live.size(), int(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(live[int(i)].value(QStringLiteral("name")).toString(), QString::fromLatin1(expected[i].first));
        EXPECT_EQ(live[int(i)].value(QStringLiteral("target")).toString(), QString::fromLatin1(expected[i].second));
    }
}

// Only `business_id`, `type` and `date` are supplied; every other value read back is a schema
// default.
TEST_F(SchemaTest, DocumentDefaults)
{
    const Row doc = insertMinimal(QStringLiteral("documents"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                                {QStringLiteral("type"), QStringLiteral("sale")},
                                                                {QStringLiteral("date"), QStringLiteral("2025-04-01")}});
    EXPECT_EQ(doc.value(QStringLiteral("charges")), QVariant(QStringLiteral("[]")));
    EXPECT_EQ(doc.value(QStringLiteral("extra")), QVariant(QStringLiteral("{}")));
    EXPECT_EQ(doc.value(QStringLiteral("status")), QVariant(QStringLiteral("open")));
    EXPECT_EQ(doc.value(QStringLiteral("is_igst")), QVariant(qlonglong(0)));
    // Every amount starts at a real zero.
    for (const Row& c : columnsOf(QStringLiteral("documents"))) {
        // Walks every `REAL` column of `documents`, whatever its name, so an amount column added
        // later is covered too.
        if (c.value(QStringLiteral("type")).toString() != QStringLiteral("REAL"))
            continue;
        const QString name = c.value(QStringLiteral("name")).toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(doc.value(name), QVariant(0.0));
    }
    // `seq` has no default and was not given, so it reads back as null rather than zero.
    EXPECT_TRUE(doc.value(QStringLiteral("seq")).isNull());
}

TEST_F(SchemaTest, ItemDefaults)
{
    const Row item = insertMinimal(QStringLiteral("items"), {{QStringLiteral("business_id"), QStringLiteral("b1")},
                                                             {QStringLiteral("name"), QStringLiteral("Tea")}});
    EXPECT_EQ(item.value(QStringLiteral("type")), QVariant(QStringLiteral("product")));
    EXPECT_EQ(item.value(QStringLiteral("unit")), QVariant(QStringLiteral("PCS")));
    EXPECT_EQ(item.value(QStringLiteral("track_stock")), QVariant(qlonglong(1)));
    EXPECT_EQ(item.value(QStringLiteral("is_active")), QVariant(qlonglong(1)));
    EXPECT_EQ(item.value(QStringLiteral("price_incl_tax")), QVariant(qlonglong(0)));
    EXPECT_EQ(item.value(QStringLiteral("avg_cost")), QVariant(0.0));
}

TEST_F(SchemaTest, OtherDefaults)
{
    // The shared `business_id` that most required rows start from.
    const Row biz{{QStringLiteral("business_id"), QStringLiteral("b1")}};
    struct Case {
        const char* table;
        Row required;
        const char* column;
        QVariant expected;
    };
    // Copies `biz` and then adds or overwrites the given columns, so each case's required row
    // carries `business_id`.
    const auto with = [&](std::initializer_list<std::pair<QString, QVariant>> more) {
        Row r = biz;
        for (const auto& [k, v] : more)
            r.set(k, v);
        return r;
    };
    const QString name = QStringLiteral("name");
    // The `businesses` and `document_lines` cases build their rows without `with`, since those
    // tables have no `business_id` column.
    const std::vector<Case> cases = {
        {"businesses", {{name, QStringLiteral("Asha")}}, "settings", QStringLiteral("{}")},
        {"businesses", {{name, QStringLiteral("Asha")}}, "gst_type", QStringLiteral("regular")},
        {"parties", with({{name, QStringLiteral("Ravi")}}), "type", QStringLiteral("customer")},
        {"parties", with({{name, QStringLiteral("Ravi")}}), "price_tier", QStringLiteral("sale")},
        {"parties", with({{name, QStringLiteral("Ravi")}}), "credit_days", qlonglong(0)},
        {"serials", with({{QStringLiteral("item_id"), QStringLiteral("i")}, {QStringLiteral("serial"), QStringLiteral("S1")}}),
         "status", QStringLiteral("in_stock")},
        {"document_lines", {{QStringLiteral("document_id"), QStringLiteral("d")}, {name, QStringLiteral("Tea")}}, "qty", 1.0},
        {"accounts", with({{name, QStringLiteral("Cash")}}), "kind", QStringLiteral("cash")},
        {"payments",
         with({{QStringLiteral("direction"), QStringLiteral("in")}, {QStringLiteral("date"), QStringLiteral("2025-04-01")},
               {QStringLiteral("amount"), 10.0}}),
         "mode", QStringLiteral("cash")},
        {"cheques", with({{QStringLiteral("direction"), QStringLiteral("in")}, {QStringLiteral("amount"), 10.0}}), "status",
         QStringLiteral("pending")},
        {"recurring",
         with({{QStringLiteral("source_doc_id"), QStringLiteral("d")}, {QStringLiteral("frequency"), QStringLiteral("monthly")},
               {QStringLiteral("next_date"), QStringLiteral("2025-05-01")}}),
         "active", qlonglong(1)},
        {"godowns", with({{name, QStringLiteral("Main")}}), "is_default", qlonglong(0)},
    };
    // Each case inserts its own row, so the same table (`businesses`, `parties`) may receive
    // several rows in one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // `insertMinimal` returns the whole row, and only the case's column is compared against
        // its default.
        const Row row = insertMinimal(QString::fromLatin1(c.table), c.required);
        EXPECT_EQ(row.value(QString::fromLatin1(c.column)), c.expected);
    }
}

} // namespace
