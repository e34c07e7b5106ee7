#include "core/schema.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

struct IndexDef {
    const char* name;
    const char* columns; // the parenthesised column list, without the parentheses
};

// A table's own column definitions follow the four columns every table begins with; its indexes are
// created right after it.
struct TableDef {
    const char* name;
    std::vector<const char*> columns;
    std::vector<IndexDef> indexes;
};

constexpr const char* commonColumns[] = {
    "id TEXT PRIMARY KEY",
    "created_at TEXT NOT NULL",
    "updated_at TEXT NOT NULL",
    "deleted_at TEXT",
};

const std::vector<TableDef>& tableDefs()
{
    static const std::vector<TableDef> defs = {
        {"businesses",
         {"name TEXT NOT NULL", "phone TEXT", "email TEXT", "gstin TEXT", "gst_type TEXT DEFAULT 'regular'",
          "state_code TEXT", "address TEXT", "city TEXT", "pincode TEXT", "pan TEXT", "category TEXT",
          "logo_path TEXT", "signature_path TEXT", "upi_id TEXT", "bank_name TEXT", "bank_account TEXT",
          "bank_ifsc TEXT", "bank_branch TEXT", "account_holder TEXT", "settings TEXT DEFAULT '{}'"},
         {}},
        {"parties",
         {"business_id TEXT NOT NULL", "name TEXT NOT NULL", "type TEXT DEFAULT 'customer'", "phone TEXT",
          "email TEXT", "gstin TEXT", "pan TEXT", "state_code TEXT", "billing_address TEXT",
          "shipping_address TEXT", "city TEXT", "pincode TEXT", "opening_balance REAL DEFAULT 0",
          "opening_date TEXT", "credit_limit REAL DEFAULT 0", "credit_days INTEGER DEFAULT 0",
          "price_tier TEXT DEFAULT 'sale'", "group_name TEXT", "notes TEXT", "loyalty_points REAL DEFAULT 0"},
         {{"idx_parties_biz", "business_id"}}},
        {"item_categories", {"business_id TEXT NOT NULL", "name TEXT NOT NULL"}, {}},
        {"units", {"business_id TEXT NOT NULL", "name TEXT NOT NULL", "code TEXT"}, {}},
        {"godowns",
         {"business_id TEXT NOT NULL", "name TEXT NOT NULL", "address TEXT", "is_default INTEGER DEFAULT 0"},
         {}},
        {"items",
         {"business_id TEXT NOT NULL", "name TEXT NOT NULL", "type TEXT DEFAULT 'product'", "code TEXT",
          "barcode TEXT", "hsn TEXT", "category TEXT", "brand TEXT", "unit TEXT DEFAULT 'PCS'", "alt_unit TEXT",
          "alt_factor REAL DEFAULT 0", "sale_price REAL DEFAULT 0", "purchase_price REAL DEFAULT 0",
          "mrp REAL DEFAULT 0", "wholesale_price REAL DEFAULT 0", "wholesale_min_qty REAL DEFAULT 0",
          "tax_rate REAL DEFAULT 0", "cess_rate REAL DEFAULT 0", "price_incl_tax INTEGER DEFAULT 0",
          "purchase_incl_tax INTEGER DEFAULT 0", "low_stock REAL DEFAULT 0", "track_stock INTEGER DEFAULT 1",
          "track_batch INTEGER DEFAULT 0", "track_serial INTEGER DEFAULT 0", "avg_cost REAL DEFAULT 0",
          "description TEXT", "image_path TEXT", "is_active INTEGER DEFAULT 1", "components TEXT"},
         {{"idx_items_biz", "business_id"}, {"idx_items_barcode", "barcode"}}},
        {"batches",
         {"business_id TEXT NOT NULL", "item_id TEXT NOT NULL", "batch_no TEXT NOT NULL", "mfg_date TEXT",
          "expiry_date TEXT", "mrp REAL DEFAULT 0", "sale_price REAL DEFAULT 0", "purchase_price REAL DEFAULT 0"},
         {{"idx_batches_item", "item_id"}}},
        {"serials",
         {"business_id TEXT NOT NULL", "item_id TEXT NOT NULL", "serial TEXT NOT NULL",
          "status TEXT DEFAULT 'in_stock'", "in_doc_id TEXT", "out_doc_id TEXT"},
         {{"idx_serials_item", "item_id"}}},
        {"stock_moves",
         {"business_id TEXT NOT NULL", "item_id TEXT NOT NULL", "godown_id TEXT", "batch_id TEXT",
          "qty REAL NOT NULL", "rate REAL DEFAULT 0", "date TEXT NOT NULL", "kind TEXT NOT NULL", "doc_id TEXT",
          "line_id TEXT", "note TEXT"},
         {{"idx_moves_item", "item_id"}, {"idx_moves_doc", "doc_id"}}},
        {"documents",
         {"business_id TEXT NOT NULL", "type TEXT NOT NULL", "prefix TEXT", "seq INTEGER", "number TEXT",
          "fy TEXT", "date TEXT NOT NULL", "due_date TEXT", "party_id TEXT", "party_name TEXT",
          "party_phone TEXT", "party_gstin TEXT", "party_state TEXT", "billing_address TEXT",
          "shipping_address TEXT", "place_of_supply TEXT", "is_igst INTEGER DEFAULT 0",
          "subtotal REAL DEFAULT 0", "item_discount REAL DEFAULT 0", "bill_discount REAL DEFAULT 0",
          "bill_discount_pct REAL DEFAULT 0", "taxable REAL DEFAULT 0", "cgst REAL DEFAULT 0",
          "sgst REAL DEFAULT 0", "igst REAL DEFAULT 0", "cess REAL DEFAULT 0", "tax_total REAL DEFAULT 0",
          "charges TEXT DEFAULT '[]'", "charges_total REAL DEFAULT 0", "round_off REAL DEFAULT 0",
          "total REAL DEFAULT 0", "paid REAL DEFAULT 0", "cost_total REAL DEFAULT 0",
          "loyalty_redeemed REAL DEFAULT 0", "status TEXT DEFAULT 'open'", "ref_doc_id TEXT", "godown_id TEXT",
          "notes TEXT", "terms TEXT", "extra TEXT DEFAULT '{}'"},
         {{"idx_docs_biz_type", "business_id, type, date"}, {"idx_docs_party", "party_id"}}},
        {"document_lines",
         {"document_id TEXT NOT NULL", "item_id TEXT", "name TEXT NOT NULL", "description TEXT", "hsn TEXT",
          "qty REAL DEFAULT 1", "free_qty REAL DEFAULT 0", "unit TEXT", "rate REAL DEFAULT 0",
          "mrp REAL DEFAULT 0", "price_incl_tax INTEGER DEFAULT 0", "discount_pct REAL DEFAULT 0",
          "discount_amt REAL DEFAULT 0", "tax_rate REAL DEFAULT 0", "cess_rate REAL DEFAULT 0",
          "gross REAL DEFAULT 0", "discount REAL DEFAULT 0", "taxable REAL DEFAULT 0", "cgst REAL DEFAULT 0",
          "sgst REAL DEFAULT 0", "igst REAL DEFAULT 0", "cess REAL DEFAULT 0", "total REAL DEFAULT 0",
          "cost REAL DEFAULT 0", "batch_id TEXT", "batch_no TEXT", "expiry TEXT", "serials TEXT",
          "godown_id TEXT", "sort INTEGER DEFAULT 0"},
         {{"idx_lines_doc", "document_id"}, {"idx_lines_item", "item_id"}}},
        {"accounts",
         {"business_id TEXT NOT NULL", "name TEXT NOT NULL", "kind TEXT DEFAULT 'cash'",
          "opening_balance REAL DEFAULT 0", "bank_name TEXT", "account_no TEXT", "ifsc TEXT", "upi_id TEXT",
          "is_default INTEGER DEFAULT 0"},
         {}},
        {"account_txns",
         {"business_id TEXT NOT NULL", "account_id TEXT NOT NULL", "date TEXT NOT NULL", "amount REAL NOT NULL",
          "kind TEXT NOT NULL", "ref_id TEXT", "note TEXT"},
         {{"idx_acctx_acc", "account_id"}, {"idx_acctx_ref", "ref_id"}}},
        {"payments",
         {"business_id TEXT NOT NULL", "direction TEXT NOT NULL", "number TEXT", "date TEXT NOT NULL",
          "party_id TEXT", "party_name TEXT", "amount REAL NOT NULL", "mode TEXT DEFAULT 'cash'",
          "account_id TEXT", "reference TEXT", "note TEXT", "doc_id TEXT", "cheque_id TEXT"},
         {{"idx_pay_party", "party_id"}}},
        {"payment_allocations",
         {"payment_id TEXT NOT NULL", "document_id TEXT NOT NULL", "amount REAL NOT NULL"},
         {{"idx_alloc_doc", "document_id"}, {"idx_alloc_pay", "payment_id"}}},
        {"expense_categories", {"business_id TEXT NOT NULL", "name TEXT NOT NULL"}, {}},
        {"expenses",
         {"business_id TEXT NOT NULL", "number TEXT", "date TEXT NOT NULL", "category TEXT", "party_id TEXT",
          "party_name TEXT", "amount REAL NOT NULL", "tax_rate REAL DEFAULT 0", "tax_amount REAL DEFAULT 0",
          "gstin TEXT", "is_igst INTEGER DEFAULT 0", "mode TEXT DEFAULT 'cash'", "account_id TEXT", "note TEXT",
          "is_income INTEGER DEFAULT 0"},
         {}},
        {"cheques",
         {"business_id TEXT NOT NULL", "direction TEXT NOT NULL", "number TEXT", "bank TEXT", "date TEXT",
          "amount REAL NOT NULL", "party_id TEXT", "party_name TEXT", "status TEXT DEFAULT 'pending'",
          "account_id TEXT", "payment_id TEXT", "note TEXT"},
         {}},
        {"loyalty_txns",
         {"business_id TEXT NOT NULL", "party_id TEXT NOT NULL", "date TEXT NOT NULL", "points REAL NOT NULL",
          "doc_id TEXT", "note TEXT"},
         {}},
        {"recurring",
         {"business_id TEXT NOT NULL", "source_doc_id TEXT NOT NULL", "frequency TEXT NOT NULL",
          "next_date TEXT NOT NULL", "end_date TEXT", "active INTEGER DEFAULT 1"},
         {}},
        {"held_bills", {"business_id TEXT NOT NULL", "label TEXT", "data TEXT NOT NULL"}, {}},
        {"day_closes",
         {"business_id TEXT NOT NULL", "date TEXT NOT NULL", "opening_cash REAL DEFAULT 0",
          "expected_cash REAL DEFAULT 0", "counted_cash REAL DEFAULT 0", "difference REAL DEFAULT 0",
          "summary TEXT", "note TEXT"},
         {}},
        {"audit_log",
         {"business_id TEXT", "entity TEXT", "entity_id TEXT", "action TEXT", "summary TEXT"},
         {}},
        {"reminders",
         {"business_id TEXT NOT NULL", "party_id TEXT NOT NULL", "date TEXT NOT NULL",
          "amount REAL DEFAULT 0", "channel TEXT", "note TEXT"},
         {}},
    };
    return defs;
}

// Tables added since the schema's creation, with all their columns.
struct AddedTableDef {
    const char* name;
    std::vector<const char*> columns;
};

const std::vector<AddedTableDef>& addedTableDefs()
{
    static const std::vector<AddedTableDef> defs = {
        // The counter of the order of writing: row 1 holds the last place given.
        {"entry_counter", {"id INTEGER PRIMARY KEY", "last INTEGER NOT NULL"}},
    };
    return defs;
}

// Columns added to schema tables since their creation.
struct AddedColumnDef {
    const char* table;
    const char* definition;
};

constexpr AddedColumnDef addedColumnDefs[] = {
    // The place of a document, and of a stock move of its own, in the order of writing.
    {"documents", "entry_seq INTEGER"},
    {"stock_moves", "entry_seq INTEGER"},
};

// The name of a column definition is its first word.
QString columnName(const char* definition)
{
    const QLatin1StringView def(definition);
    return QString(def.left(def.indexOf(QLatin1Char(' '))));
}

struct TableNames {
    QString table;
    QStringList columns;
};

const std::vector<TableNames>& names()
{
    static const std::vector<TableNames> all = [] {
        std::vector<TableNames> out;
        for (const TableDef& t : tableDefs()) {
            TableNames n{QString::fromLatin1(t.name), {}};
            for (const char* c : commonColumns)
                n.columns.append(columnName(c));
            for (const char* c : t.columns)
                n.columns.append(columnName(c));
            for (const AddedColumnDef& c : addedColumnDefs)
                if (QLatin1StringView(c.table) == n.table)
                    n.columns.append(columnName(c.definition));
            out.push_back(std::move(n));
        }
        for (const AddedTableDef& t : addedTableDefs()) {
            TableNames n{QString::fromLatin1(t.name), {}};
            for (const char* c : t.columns)
                n.columns.append(columnName(c));
            out.push_back(std::move(n));
        }
        return out;
    }();
    return all;
}

const TableNames* findTable(QStringView table)
{
    const auto& all = names();
    const auto it = std::find_if(all.begin(), all.end(), [&](const TableNames& t) { return t.table == table; });
    return it == all.end() ? nullptr : &*it;
}

} // namespace

namespace schema {

const QStringList& statements()
{
    static const QStringList all = [] {
        QStringList out;
        for (const TableDef& t : tableDefs()) {
            QStringList cols;
            for (const char* c : commonColumns)
                cols.append(QLatin1StringView(c));
            for (const char* c : t.columns)
                cols.append(QLatin1StringView(c));
            out.append(QLatin1StringView("CREATE TABLE ") + QLatin1StringView(t.name) + QLatin1StringView(" (")
                       + cols.join(QLatin1StringView(", ")) + QLatin1Char(')'));
            for (const IndexDef& i : t.indexes)
                out.append(QLatin1StringView("CREATE INDEX ") + QLatin1StringView(i.name) + QLatin1StringView(" ON ")
                           + QLatin1StringView(t.name) + QLatin1Char('(') + QLatin1StringView(i.columns)
                           + QLatin1Char(')'));
        }
        return out;
    }();
    return all;
}

QString seriesKeyOf(QStringView column)
{
    return QStringLiteral("substr(%1, 1, instr(%1, '-'))").arg(column);
}

QString seriesPlaceOf(QStringView column)
{
    // The same test as "digits only, fewer than 16 of them" after the series' hyphen.
    return QStringLiteral("CASE WHEN substr(%1, instr(%1, '-') + 1) GLOB '[0-9]*' "
                          "AND substr(%1, instr(%1, '-') + 1) NOT GLOB '*[^0-9]*' "
                          "AND length(%1) - instr(%1, '-') < 16 "
                          "THEN CAST(substr(%1, instr(%1, '-') + 1) AS INTEGER) END")
        .arg(column);
}

const QStringList& lookupIndexes()
{
    static const QStringList all = {
        // Stock and received quantities of one item, summed from the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_moves_item_sum ON stock_moves(item_id, kind, deleted_at, qty)"),
        // An item's moves along the date with what period sums and batch quantities need, so that the
        // stock reports walk each item's moves from the index alone instead of reading scattered pages.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_moves_item_date ON stock_moves(item_id, deleted_at, date, kind, qty, "
                       "batch_id)"),
        // Party balances, points and ledger figures, summed from the indexes alone; a party's ledger read
        // newest first a page at a time, and its period figures, along the date.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_party_date ON documents(party_id, deleted_at, date, "
                       "created_at, status, type, total)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_pay_party_date ON payments(party_id, deleted_at, date, "
                       "created_at, direction, amount)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_loyalty_party ON loyalty_txns(business_id, party_id, deleted_at, points)"),
        // Document lists in their own order (newest first), and the highest position of a series.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_biz_date ON documents(business_id, date, seq)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_series ON documents(business_id, type, fy, seq)"),
        // Whether a number of a series is taken, as every save and restore (and the bin, for each bill it
        // shows) asks, without walking the series; and the bin's own rows, without reading the live ones.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_number ON documents(business_id, type, fy, number)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_binned ON documents(business_id, deleted_at) "
                       "WHERE deleted_at IS NOT NULL"),
        // The payment list in its own order (newest first) over a period, and account balances summed
        // from the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_pay_biz_date ON payments(business_id, direction, date, created_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_acctx_sum ON account_txns(account_id, deleted_at, amount)"),
        // One account's transactions newest first a page at a time, and its period figures, along the date.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_acctx_date ON account_txns(account_id, deleted_at, date, "
                       "created_at, amount)"),
        // The live bills and returns with money still owed either way, in list order with the columns
        // their status is judged on, so that an "Unpaid", "Partial" or "Overdue" list reads only them.
        // The repository's status conditions repeat this WHERE clause word for word.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_owing ON documents(business_id, date, seq, type, status, "
                       "deleted_at, total, paid, due_date) WHERE deleted_at IS NULL AND status NOT IN ('cancelled', "
                       "'converted') AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return') "
                       "AND (total - paid) * 100 + 1e-9 >= 0.5"),
        // The bills still open to collect or to pay, by party and date: the dues book reads them all at
        // once from this index alone, however many bills are settled.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_open ON documents(business_id, party_id, date, type, total, paid) "
                       "WHERE deleted_at IS NULL AND status != 'cancelled' AND total - paid > 0.009 "
                       "AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return')"),
        // The expenses or other income of a period in their list order (newest first).
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_exp_biz_date ON expenses(business_id, is_income, date, created_at)"),
        // The sums of a period by type (sales, returns, purchases, their count, taxable value and cost),
        // and the sales of each day, from the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_type_sums ON documents(business_id, type, date, status, "
                       "deleted_at, total, taxable, cost_total, id)"),
        // The bills still owed by due date, so that the overdue ones are found without reading the
        // others; the overdue sums repeat this WHERE clause word for word.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_due ON documents(business_id, type, due_date, total, paid) "
                       "WHERE deleted_at IS NULL AND status != 'cancelled' AND total - paid > 0.009 AND due_date IS NOT NULL"),
        // The newest documents and payments of a business, whatever their dates.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_created ON documents(business_id, created_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_pay_created ON payments(business_id, created_at)"),
        // The money received or paid over a period, from the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_pay_sums ON payments(business_id, direction, date, deleted_at, amount)"),
        // The highest receipt, voucher, expense and income number of a series, from the index's last
        // entry, so that numbering a new one costs the same however many there are.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_pay_series ON payments(business_id, %1, %2)")
            .arg(seriesKeyOf(u"number"), seriesPlaceOf(u"number")),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_exp_series ON expenses(business_id, %1, %2)")
            .arg(seriesKeyOf(u"number"), seriesPlaceOf(u"number")),
        // The last audit line of each recurring schedule, which says whether its copies are refused; read
        // at every run and by the home screen, however long the audit log grows. Each schedule's lines
        // sit in the order they were written (the rowid after the key), whatever the clock said.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_recurring_lines ON audit_log(entity_id) "
                       "WHERE entity = 'recurring'"),
        // The returns and conversions made from a document, read at every edit, cancel or delete of a
        // bill, however many documents the business has.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_ref ON documents(ref_doc_id) WHERE ref_doc_id IS NOT NULL"),
    };
    return all;
}

const QStringList& retiredIndexes()
{
    static const QStringList all = {
        // The recurring schedules' audit lines by their time, which a clock set back puts out of order.
        QStringLiteral("idx_audit_recurring"),
    };
    return all;
}

const QStringList& orderedTables()
{
    static const QStringList all = {QStringLiteral("documents"), QStringLiteral("stock_moves")};
    return all;
}

const QStringList& addedTables()
{
    static const QStringList all = [] {
        QStringList out;
        for (const AddedTableDef& t : addedTableDefs()) {
            QStringList cols;
            for (const char* c : t.columns)
                cols.append(QLatin1StringView(c));
            out.append(QLatin1StringView("CREATE TABLE IF NOT EXISTS ") + QLatin1StringView(t.name)
                       + QLatin1StringView(" (") + cols.join(QLatin1StringView(", ")) + QLatin1Char(')'));
        }
        return out;
    }();
    return all;
}

const QList<AddedColumn>& addedColumns()
{
    static const QList<AddedColumn> all = [] {
        QList<AddedColumn> out;
        for (const AddedColumnDef& c : addedColumnDefs)
            out.append({QString::fromLatin1(c.table), columnName(c.definition), QString::fromLatin1(c.definition)});
        return out;
    }();
    return all;
}

const QStringList& searchIndex()
{
    static const QStringList all = {
        // The searched texts of each document as three-letter pieces, so that a search that matches few
        // documents finds them without reading every document. It holds no texts of its own (they stay
        // in documents) and the triggers keep it in step with every insert, change and delete.
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS doc_search USING fts5(number, party_name, party_phone, "
                       "content='documents', content_rowid='rowid', tokenize='trigram')"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS doc_search_ai AFTER INSERT ON documents BEGIN "
                       "INSERT INTO doc_search(rowid, number, party_name, party_phone) "
                       "VALUES (new.rowid, new.number, new.party_name, new.party_phone); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS doc_search_ad AFTER DELETE ON documents BEGIN "
                       "INSERT INTO doc_search(doc_search, rowid, number, party_name, party_phone) "
                       "VALUES ('delete', old.rowid, old.number, old.party_name, old.party_phone); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS doc_search_au AFTER UPDATE OF number, party_name, party_phone "
                       "ON documents BEGIN "
                       "INSERT INTO doc_search(doc_search, rowid, number, party_name, party_phone) "
                       "VALUES ('delete', old.rowid, old.number, old.party_name, old.party_phone); "
                       "INSERT INTO doc_search(rowid, number, party_name, party_phone) "
                       "VALUES (new.rowid, new.number, new.party_name, new.party_phone); END"),
    };
    return all;
}

const QStringList& searchTriggers()
{
    static const QStringList all = {QStringLiteral("doc_search_ai"), QStringLiteral("doc_search_ad"),
                                    QStringLiteral("doc_search_au")};
    return all;
}

QString searchFill()
{
    return QStringLiteral("INSERT INTO doc_search(doc_search) VALUES ('rebuild')");
}

namespace {

// Whole millionths of a stored real, nulls as 0.
QString micros(const QString& column)
{
    return QStringLiteral("CAST(round(COALESCE(%1, 0) * 1000000) AS INTEGER)").arg(column);
}

// What a document (row r: "new.", "old." or "") adds to its party's balance, and whether it counts:
// a live sale or purchase return raises it, a sales return or purchase lowers it.
QString docCounts(const QString& r)
{
    return QStringLiteral("%1party_id IS NOT NULL AND %1deleted_at IS NULL AND %1status != 'cancelled' "
                          "AND %1type IN ('sale', 'sale_return', 'purchase', 'purchase_return')")
        .arg(r);
}
QString docEffect(const QString& r)
{
    return QStringLiteral("CASE %1type WHEN 'sale' THEN 1 WHEN 'purchase_return' THEN 1 ELSE -1 END * ").arg(r)
           + micros(r + QStringLiteral("total"));
}

// A live payment received lowers its party's balance; one paid out raises it.
QString payCounts(const QString& r)
{
    return QStringLiteral("%1party_id IS NOT NULL AND %1deleted_at IS NULL").arg(r);
}
QString payEffect(const QString& r)
{
    return QStringLiteral("CASE %1direction WHEN 'in' THEN -1 ELSE 1 END * ").arg(r) + micros(r + QStringLiteral("amount"));
}

QString moveCounts(const QString& r)
{
    return QStringLiteral("%1item_id IS NOT NULL AND %1deleted_at IS NULL").arg(r);
}
QString moveEffect(const QString& r)
{
    return micros(r + QStringLiteral("qty"));
}

using RowSql = QString (*)(const QString&);

// The three triggers that keep table(key, micros) in step with the rows of source: a row that counts
// adds its effect when it is inserted or comes to count, and takes it away when it is deleted or stops
// counting (an update of the columns named takes the old row's effect away and adds the new one's).
QStringList totalTriggers(const QString& name, const QString& table, const QString& key, const QString& source,
                          const QString& columns, RowSql counts, RowSql effect)
{
    const auto add = [&](const QString& r) {
        return QStringLiteral("INSERT INTO %1(%2, micros) SELECT %3%2, %4 WHERE %5 "
                              "ON CONFLICT(%2) DO UPDATE SET micros = micros + excluded.micros; ")
            .arg(table, key, r, effect(r), counts(r));
    };
    const auto takeAway = [&](const QString& r) {
        return QStringLiteral("UPDATE %1 SET micros = micros - (%4) WHERE %2 = %3%2 AND %5; ")
            .arg(table, key, r, effect(r), counts(r));
    };
    const QString n = QStringLiteral("new."), o = QStringLiteral("old.");
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ai AFTER INSERT ON %2 BEGIN ").arg(name, source) + add(n)
            + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ad AFTER DELETE ON %2 BEGIN ").arg(name, source) + takeAway(o)
            + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_au AFTER UPDATE OF %3 ON %2 BEGIN ").arg(name, source, columns)
            + takeAway(o) + add(n) + QStringLiteral("END"),
    };
}

QStringList triggerNames(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* name : names)
        for (const char* when : {"_ai", "_ad", "_au"})
            out << QLatin1StringView(name) + QLatin1StringView(when);
    return out;
}

Derived partyTotals()
{
    const QString table = QStringLiteral("party_totals"), key = QStringLiteral("party_id");
    Derived d;
    d.sources = {QStringLiteral("documents"), QStringLiteral("payments")};
    d.create << QStringLiteral("CREATE TABLE IF NOT EXISTS party_totals (party_id TEXT PRIMARY KEY, "
                               "micros INTEGER NOT NULL) WITHOUT ROWID");
    d.create << totalTriggers(QStringLiteral("party_totals_doc"), table, key, QStringLiteral("documents"),
                              QStringLiteral("party_id, type, status, total, deleted_at"), docCounts, docEffect);
    d.create << totalTriggers(QStringLiteral("party_totals_pay"), table, key, QStringLiteral("payments"),
                              QStringLiteral("party_id, direction, amount, deleted_at"), payCounts, payEffect);
    d.triggers = triggerNames({"party_totals_doc", "party_totals_pay"});
    d.fill << QStringLiteral("DELETE FROM party_totals");
    d.fill << QStringLiteral("INSERT INTO party_totals(party_id, micros) SELECT party_id, SUM(m) FROM ("
                             "SELECT party_id, %1 AS m FROM documents WHERE %2 UNION ALL "
                             "SELECT party_id, %3 FROM payments WHERE %4) GROUP BY party_id")
                  .arg(docEffect({}), docCounts({}), payEffect({}), payCounts({}));
    return d;
}

Derived itemStock()
{
    Derived d;
    d.sources = {QStringLiteral("stock_moves")};
    d.create << QStringLiteral("CREATE TABLE IF NOT EXISTS item_stock (item_id TEXT PRIMARY KEY, "
                               "micros INTEGER NOT NULL) WITHOUT ROWID");
    d.create << totalTriggers(QStringLiteral("item_stock"), QStringLiteral("item_stock"), QStringLiteral("item_id"),
                              QStringLiteral("stock_moves"), QStringLiteral("item_id, qty, deleted_at"), moveCounts,
                              moveEffect);
    d.triggers = triggerNames({"item_stock"});
    d.fill << QStringLiteral("DELETE FROM item_stock");
    d.fill << QStringLiteral("INSERT INTO item_stock(item_id, micros) SELECT item_id, SUM(%1) FROM stock_moves "
                             "WHERE %2 GROUP BY item_id")
                  .arg(moveEffect({}), moveCounts({}));
    return d;
}

// Where a stock move (row r: "new." or "m.") stands in the order the shop entered things, given the
// column that holds a document's place and the place of a move of its own: a document's moves where the
// document was first saved, those of a document made from a delivery challan where the challan was,
// since its goods left then.
QString moveSeq(const QString& r, const QString& placeColumn, const QString& ownPlace)
{
    return QStringLiteral("COALESCE((SELECT c.%3 FROM documents d JOIN documents c ON c.id = d.ref_doc_id "
                          "AND c.type = 'delivery_challan' WHERE d.id = %1doc_id AND d.type NOT IN ('sale_return', "
                          "'purchase_return')), (SELECT %3 FROM documents WHERE id = %1doc_id), %2)")
        .arg(r, ownPlace, placeColumn);
}

// The last place the counter of the order of writing gave, 0 before the first.
const QString lastPlace = QStringLiteral("COALESCE((SELECT last FROM entry_counter WHERE id = 1), 0)");

// The place of a move (row r) in the order of writing: its document's, else its own; a move written
// without either (a document that is gone) stands at the last place given.
QString placeOf(const QString& r)
{
    return moveSeq(r, QStringLiteral("entry_seq"), QStringLiteral("COALESCE(%1entry_seq, %2)").arg(r, lastPlace));
}

// The unit cost a move brings its units in at, null where it brings none (a move out, or units entered
// without a cost): a purchase at what was paid, goods a customer brings back at the cost their line left
// at, opening stock, an adjustment or an assembly at the cost entered with them, where above 0.
QString moveCost(const QString& r)
{
    return QStringLiteral("CASE WHEN %1qty <= 0 THEN NULL WHEN %1kind = 'purchase' THEN %1rate "
                          "WHEN %1kind = 'sale_return' THEN (SELECT NULLIF(cost, 0) FROM document_lines WHERE id = %1line_id) "
                          "WHEN %1kind IN ('opening', 'adjust', 'assembly') THEN NULLIF(%1rate, 0) END")
        .arg(r);
}

QString costCounts(const QString& r)
{
    return QStringLiteral("%1kind != 'transfer' AND %1deleted_at IS NULL").arg(r);
}

// Whether a document or a move of its own has no place yet (a file or a backup from before they were kept).
const QString anyUnplaced = QStringLiteral("(EXISTS (SELECT 1 FROM documents WHERE entry_seq IS NULL) "
                                           "OR EXISTS (SELECT 1 FROM stock_moves WHERE entry_seq IS NULL AND doc_id IS NULL))");

// The order of writing before it was kept with the rows, for rows without places (a file or a backup
// from before): the rowid of each document, and for a move of its own the place after the last document
// written before it. Where the file kept that order in cost_moves (whatever triggers wrote it; a restore
// brings the backup's) it is read from there; a file that never held it has only the clock to go by.
QString clockPlace(const QString& r)
{
    return QStringLiteral("(SELECT COALESCE((SELECT rowid FROM documents WHERE business_id = %1business_id "
                          "AND created_at <= %1created_at ORDER BY created_at DESC LIMIT 1), 0) + 1)")
        .arg(r);
}

QStringList placeUnplaced()
{
    const QString m = QStringLiteral("m.");
    const QString byClock = QStringLiteral("NOT EXISTS (SELECT 1 FROM cost_moves) AND ") + anyUnplaced;
    const QString highest = QStringLiteral("MAX(%1, COALESCE((SELECT MAX(entry_seq) FROM documents), 0), "
                                           "COALESCE((SELECT MAX(entry_seq) FROM stock_moves), 0))")
                                .arg(lastPlace);
    // The first move of the documents that stood at a document's rowid: its own, or those of the
    // documents made from it where it is a challan.
    const QString firstMove = QStringLiteral(
        "MIN(COALESCE((SELECT MIN(c.move) FROM stock_moves m JOIN cost_moves c ON c.move = m.rowid "
        "WHERE m.doc_id = d.id AND c.seq = d.rowid), 9223372036854775807), "
        "COALESCE((SELECT MIN(c.move) FROM documents x JOIN stock_moves m ON m.doc_id = x.id "
        "JOIN cost_moves c ON c.move = m.rowid WHERE x.ref_doc_id = d.id AND c.seq = d.rowid), 9223372036854775807))");
    QStringList out;
    out << QStringLiteral("DELETE FROM cost_moves WHERE ") + byClock;
    out << QStringLiteral("INSERT INTO cost_moves(item_id, seq, move, qty, cost) SELECT m.item_id, %1, m.rowid, m.qty, %2 "
                          "FROM stock_moves m WHERE %3 AND %4")
               .arg(moveSeq(m, QStringLiteral("rowid"), clockPlace(m)), moveCost(m), costCounts(m), byClock);
    // A scratch table of the fill's own write, gone before it commits (a temporary one would add a
    // database to the connection for as long as it is open).
    out << QStringLiteral("DROP TABLE IF EXISTS main.entry_unplaced");
    out << QStringLiteral("CREATE TABLE main.entry_unplaced (kind INTEGER NOT NULL, r INTEGER NOT NULL, k1 INTEGER NOT NULL, "
                          "k2 INTEGER NOT NULL, place INTEGER, PRIMARY KEY (kind, r)) WITHOUT ROWID");
    // A document stands after the moves of their own that stood at its rowid before its first move
    // there (they were written before it), a move of its own at its old place; the moves in the order
    // they were written.
    out << QStringLiteral("INSERT INTO main.entry_unplaced(kind, r, k1, k2) SELECT 0, d.rowid, d.rowid, %1 "
                          "FROM documents d WHERE d.entry_seq IS NULL")
               .arg(firstMove);
    out << QStringLiteral("INSERT INTO main.entry_unplaced(kind, r, k1, k2) SELECT 1, m.rowid, "
                          "COALESCE((SELECT c.seq FROM cost_moves c WHERE c.move = m.rowid), %1), m.rowid "
                          "FROM stock_moves m WHERE m.entry_seq IS NULL AND m.doc_id IS NULL")
               .arg(clockPlace(m));
    // Numbered in that order after every place already given.
    out << QStringLiteral("UPDATE main.entry_unplaced SET place = o.place FROM (SELECT kind, r, %1 + ROW_NUMBER() "
                          "OVER (ORDER BY k1, k2, kind, r) AS place FROM main.entry_unplaced) o "
                          "WHERE o.kind = entry_unplaced.kind AND o.r = entry_unplaced.r")
               .arg(highest);
    out << QStringLiteral("UPDATE documents SET entry_seq = (SELECT place FROM main.entry_unplaced WHERE kind = 0 "
                          "AND r = documents.rowid) WHERE entry_seq IS NULL");
    out << QStringLiteral("UPDATE stock_moves SET entry_seq = (SELECT place FROM main.entry_unplaced WHERE kind = 1 "
                          "AND r = stock_moves.rowid) WHERE rowid IN (SELECT r FROM main.entry_unplaced WHERE kind = 1)");
    out << QStringLiteral("DROP TABLE main.entry_unplaced");
    // The counter stands past every place given, also where the rows came from elsewhere (a restore).
    out << QStringLiteral("INSERT INTO entry_counter(id, last) VALUES (1, %1) "
                          "ON CONFLICT(id) DO UPDATE SET last = MAX(last, excluded.last)")
               .arg(highest);
    return out;
}

// Whether the triggers of schema "from" that write cost_moves (as a move is inserted or changed) all keep
// it in places of the counter: a copy of the program that counted places but left documents it saved
// without one kept their moves at the last place given before them.
QString keptInPlaces(const QString& from)
{
    const QString writers = QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'trigger' AND tbl_name = 'stock_moves' "
                                           "AND instr(sql, 'INSERT INTO cost_moves') > 0")
                                .arg(from);
    return QStringLiteral("(EXISTS (%1) AND NOT EXISTS (%1 AND instr(sql, 'entry_counter') = 0))").arg(writers);
}

// Places for the documents that such triggers left without one, read from the order they kept: a
// document stands right after the place its first move was kept at (for a challan, the first of its own
// and of the documents made from it), documents at one place in the order of their first moves there. A
// document that kept no move (none in stock, binned, a quotation) stands right after the document
// written just before it. Every place after the first of them moves on by as many places as documents
// come before it, so that places stay unique and in order, and the counter only goes forward.
QStringList placeKept(const QString& from)
{
    const QString big = QStringLiteral("9223372036854775807");
    // The least of what over the kept moves of document d (where also holds): its own, and where it is a
    // challan, those of the documents made from it.
    const auto leastKept = [&](const QString& what, const QString& where) {
        return QStringLiteral("NULLIF(MIN(COALESCE((SELECT MIN(%1) FROM stock_moves m JOIN cost_moves c ON c.move = m.rowid "
                              "WHERE m.doc_id = d.id%2), %3), COALESCE((SELECT MIN(%1) FROM documents x JOIN stock_moves m "
                              "ON m.doc_id = x.id JOIN cost_moves c ON c.move = m.rowid WHERE x.ref_doc_id = d.id "
                              "AND d.type = 'delivery_challan' AND x.type NOT IN ('sale_return', 'purchase_return')%2), %3)), %3)")
            .arg(what, where, big);
    };
    QStringList out;
    // Scratch tables of the write's own, gone before it commits.
    out << QStringLiteral("DROP TABLE IF EXISTS main.entry_kept") << QStringLiteral("DROP TABLE IF EXISTS main.entry_shift");
    out << QStringLiteral("CREATE TABLE main.entry_kept (r INTEGER PRIMARY KEY, kept INTEGER NOT NULL, after INTEGER, "
                          "k1 INTEGER, k2 INTEGER, place INTEGER) WITHOUT ROWID");
    out << QStringLiteral("INSERT INTO main.entry_kept(r, kept, k1) SELECT d.rowid, 0, %1 FROM documents d "
                          "WHERE d.entry_seq IS NULL AND %2")
               .arg(leastKept(QStringLiteral("c.seq"), {}), keptInPlaces(from));
    out << QStringLiteral("UPDATE main.entry_kept SET kept = 1, k2 = (SELECT %1 FROM documents d WHERE d.rowid = entry_kept.r) "
                          "WHERE k1 IS NOT NULL")
               .arg(leastKept(QStringLiteral("c.move"), QStringLiteral(" AND c.seq = entry_kept.k1")));
    // One that kept none: after the document placed before it, or the one kept before it where that came later.
    out << QStringLiteral("UPDATE main.entry_kept SET (after, k1, k2) = (SELECT rowid, entry_seq, 0 FROM documents "
                          "WHERE rowid < entry_kept.r AND entry_seq IS NOT NULL ORDER BY rowid DESC LIMIT 1) WHERE kept = 0");
    out << QStringLiteral("UPDATE main.entry_kept SET (k1, k2) = (SELECT h.k1, h.k2 FROM main.entry_kept h WHERE h.kept = 1 "
                          "AND h.r < entry_kept.r ORDER BY h.r DESC LIMIT 1) WHERE kept = 0 AND EXISTS (SELECT 1 FROM "
                          "main.entry_kept h WHERE h.kept = 1 AND h.r < entry_kept.r AND h.r > COALESCE(entry_kept.after, 0))");
    out << QStringLiteral("UPDATE main.entry_kept SET k1 = 0, k2 = 0 WHERE k1 IS NULL");
    // How many of them come before each place already given.
    out << QStringLiteral("CREATE TABLE main.entry_shift (k1 INTEGER PRIMARY KEY, upto INTEGER NOT NULL) WITHOUT ROWID");
    out << QStringLiteral("INSERT INTO main.entry_shift(k1, upto) SELECT k1, SUM(COUNT(*)) OVER (ORDER BY k1) "
                          "FROM main.entry_kept GROUP BY k1");
    const QString shifted = QStringLiteral("UPDATE %1 SET entry_seq = entry_seq + (SELECT upto FROM main.entry_shift s "
                                           "WHERE s.k1 < %1.entry_seq ORDER BY s.k1 DESC LIMIT 1) "
                                           "WHERE entry_seq > (SELECT MIN(k1) FROM main.entry_shift)");
    out << shifted.arg(QStringLiteral("documents")) << shifted.arg(QStringLiteral("stock_moves"));
    out << QStringLiteral("UPDATE main.entry_kept SET place = o.place FROM (SELECT r, k1 + ROW_NUMBER() OVER "
                          "(ORDER BY k1, k2, r) AS place FROM main.entry_kept) o WHERE o.r = entry_kept.r");
    out << QStringLiteral("UPDATE documents SET entry_seq = (SELECT place FROM main.entry_kept WHERE r = documents.rowid) "
                          "WHERE rowid IN (SELECT r FROM main.entry_kept)");
    out << QStringLiteral("INSERT INTO entry_counter(id, last) SELECT 1, MAX(%1 + (SELECT COUNT(*) FROM main.entry_kept), "
                          "COALESCE((SELECT MAX(entry_seq) FROM documents), 0), COALESCE((SELECT MAX(entry_seq) FROM stock_moves), 0)) "
                          "WHERE EXISTS (SELECT 1 FROM main.entry_kept) ON CONFLICT(id) DO UPDATE SET last = MAX(last, excluded.last)")
               .arg(lastPlace);
    out << QStringLiteral("DROP TABLE main.entry_shift") << QStringLiteral("DROP TABLE main.entry_kept");
    return out;
}

// cost_moves: every live move that weighs in an item's average (transfers never do), in the order of
// writing, with the cost it weighs at; cost_marks: the item's stock and average after some of them, so
// that weighing again starts near the change; cost_dirty: the first place of each item where a write
// changed something, until the write weighs it again. A new document, and a new move of its own, take
// the counter's next place as they are inserted (where they do not bring one).
Derived costMoves()
{
    const QString n = QStringLiteral("new."), o = QStringLiteral("old.");
    const auto add = [](const QString& r) -> QString {
        return QStringLiteral("INSERT INTO cost_moves(item_id, seq, move, qty, cost) SELECT %1item_id, %2, %1rowid, %1qty, %3 "
                              "WHERE %4; ")
                   .arg(r, placeOf(r), moveCost(r), costCounts(r))
               + QStringLiteral("INSERT INTO cost_dirty(item_id, seq) SELECT item_id, seq FROM cost_moves WHERE move = %1rowid "
                                "ON CONFLICT(item_id) DO UPDATE SET seq = MIN(seq, excluded.seq); ")
                     .arg(r);
    };
    const auto takeAway = [](const QString& r) -> QString {
        return QStringLiteral("INSERT INTO cost_dirty(item_id, seq) SELECT item_id, seq FROM cost_moves WHERE move = %1rowid "
                              "ON CONFLICT(item_id) DO UPDATE SET seq = MIN(seq, excluded.seq); "
                              "DELETE FROM cost_moves WHERE move = %1rowid; ")
            .arg(r);
    };
    const QString nextPlace = QStringLiteral("INSERT INTO entry_counter(id, last) SELECT 1, 1 WHERE %1 "
                                             "ON CONFLICT(id) DO UPDATE SET last = last + 1; ");
    const QString setPlace = QStringLiteral("UPDATE %1 SET entry_seq = (SELECT last FROM entry_counter WHERE id = 1) "
                                            "WHERE rowid = new.rowid AND %2; ");
    const QString ownUnplaced = QStringLiteral("new.doc_id IS NULL AND new.entry_seq IS NULL");
    Derived d;
    d.sources = {QStringLiteral("stock_moves"), QStringLiteral("documents")};
    d.create << QStringLiteral("CREATE TABLE IF NOT EXISTS cost_moves (item_id TEXT NOT NULL, seq INTEGER NOT NULL, "
                               "move INTEGER NOT NULL, qty REAL NOT NULL, cost REAL, PRIMARY KEY (item_id, seq, move)) "
                               "WITHOUT ROWID");
    d.create << QStringLiteral("CREATE INDEX IF NOT EXISTS cost_moves_move ON cost_moves(move)");
    d.create << QStringLiteral("CREATE TABLE IF NOT EXISTS cost_marks (item_id TEXT NOT NULL, seq INTEGER NOT NULL, "
                               "move INTEGER NOT NULL, stock REAL NOT NULL, average REAL, PRIMARY KEY (item_id, seq, move)) "
                               "WITHOUT ROWID");
    d.create << QStringLiteral("CREATE TABLE IF NOT EXISTS cost_dirty (item_id TEXT PRIMARY KEY, seq INTEGER NOT NULL) "
                               "WITHOUT ROWID");
    // A document takes a place while moves of their own take theirs from the counter, whichever copy's
    // trigger gives them (the build between drops this build's cost_moves_* as retired and puts its own
    // beside this trigger). Where a copy from before the counter put its own cost_moves_ai in place of this
    // build's (its restore does), both wait unplaced and gain places together, in the order its triggers
    // held, at this build's next open.
    d.create << QStringLiteral("CREATE TRIGGER IF NOT EXISTS entry_seq_doc_ai AFTER INSERT ON documents "
                               "WHEN new.entry_seq IS NULL AND EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' "
                               "AND tbl_name = 'stock_moves' AND instr(sql, 'entry_counter') > 0) BEGIN ")
                    + nextPlace.arg(QStringLiteral("true"))
                    + setPlace.arg(QStringLiteral("documents"), QStringLiteral("true")) + QStringLiteral("END");
    // A move of its own is placed before it is weighed, in the one trigger, so that the order of the two
    // never rests on the order triggers fire in.
    d.create << QStringLiteral("CREATE TRIGGER IF NOT EXISTS cost_moves_ai AFTER INSERT ON stock_moves BEGIN ")
                    + nextPlace.arg(ownUnplaced) + setPlace.arg(QStringLiteral("stock_moves"), ownUnplaced) + add(n)
                    + QStringLiteral("END");
    d.create << QStringLiteral("CREATE TRIGGER IF NOT EXISTS cost_moves_ad AFTER DELETE ON stock_moves BEGIN ") + takeAway(o)
                    + QStringLiteral("END");
    d.create << QStringLiteral("CREATE TRIGGER IF NOT EXISTS cost_moves_au AFTER UPDATE OF item_id, qty, rate, kind, doc_id, "
                               "line_id, deleted_at ON stock_moves BEGIN ")
                    + takeAway(o) + add(n) + QStringLiteral("END");
    // A challan deleted for good no longer holds a place: the document made from it stands where it was
    // itself saved.
    d.create << QStringLiteral("CREATE TRIGGER IF NOT EXISTS cost_moves_challan_ad AFTER DELETE ON documents "
                               "WHEN old.type = 'delivery_challan' BEGIN "
                               "INSERT INTO cost_dirty(item_id, seq) SELECT c.item_id, c.seq FROM documents d "
                               "JOIN stock_moves m ON m.doc_id = d.id JOIN cost_moves c ON c.move = m.rowid "
                               "WHERE d.ref_doc_id = old.id ON CONFLICT(item_id) DO UPDATE SET seq = MIN(seq, excluded.seq); "
                               "UPDATE cost_moves SET seq = COALESCE((SELECT d.entry_seq FROM stock_moves m JOIN documents d "
                               "ON d.id = m.doc_id WHERE m.rowid = cost_moves.move), seq) WHERE move IN (SELECT m.rowid "
                               "FROM documents d JOIN stock_moves m ON m.doc_id = d.id WHERE d.ref_doc_id = old.id); END");
    // The names are those the copy of the program before the counter gave its own triggers of this
    // table: it readies a file by those names and puts back, beside these, any it finds missing.
    d.triggers = {QStringLiteral("entry_seq_doc_ai"), QStringLiteral("cost_moves_ai"), QStringLiteral("cost_moves_ad"),
                  QStringLiteral("cost_moves_au"), QStringLiteral("cost_moves_challan_ad")};
    d.placeKept = placeKept(QStringLiteral("main"));
    // Rows that never had places (a file or a backup from before they were kept) gain them first.
    d.fill << placeUnplaced();
    d.fill << QStringLiteral("DELETE FROM cost_moves") << QStringLiteral("DELETE FROM cost_marks")
           << QStringLiteral("DELETE FROM cost_dirty");
    d.fill << QStringLiteral("INSERT INTO cost_moves(item_id, seq, move, qty, cost) SELECT m.item_id, %1, m.rowid, m.qty, %2 "
                             "FROM stock_moves m WHERE %3")
                  .arg(placeOf(QStringLiteral("m.")), moveCost(QStringLiteral("m.")), costCounts(QStringLiteral("m.")));
    // What was stored was weighed in whatever order the file held before: every item is weighed again.
    d.fill << QStringLiteral("INSERT INTO cost_dirty(item_id, seq) SELECT item_id, MIN(seq) FROM cost_moves GROUP BY item_id");
    return d;
}

} // namespace

const QList<Derived>& derived()
{
    static const QList<Derived> all = {
        Derived{.sources = {QStringLiteral("documents")}, .create = searchIndex(), .triggers = searchTriggers(),
                .fill = {searchFill()}, .placeKept = {}},
        partyTotals(),
        itemStock(),
        costMoves(),
    };
    return all;
}

QStringList takeHeldOrder(const QString& from)
{
    return QStringList{QStringLiteral("DELETE FROM main.cost_moves"),
                       QStringLiteral("INSERT INTO main.cost_moves(item_id, seq, move, qty, cost) SELECT item_id, seq, move, qty, "
                                      "cost FROM %1.cost_moves WHERE EXISTS (SELECT 1 FROM %1.sqlite_master WHERE type = 'trigger' "
                                      "AND tbl_name = 'stock_moves' AND instr(sql, 'cost_moves') > 0) AND %2")
                           .arg(from, anyUnplaced)}
           + placeKept(from);
}

QString partyTotalSql(const QString& partyId)
{
    return QStringLiteral("COALESCE((SELECT micros FROM party_totals WHERE party_id = %1), 0) / 1000000.0").arg(partyId);
}

QString itemStockSql(const QString& itemId)
{
    return QStringLiteral("COALESCE((SELECT micros FROM item_stock WHERE item_id = %1), 0) / 1000000.0").arg(itemId);
}

bool hasTable(QStringView table)
{
    return findTable(table) != nullptr;
}

bool hasColumn(QStringView table, QStringView column)
{
    const TableNames* t = findTable(table);
    return t && std::any_of(t->columns.begin(), t->columns.end(), [&](const QString& c) { return c == column; });
}

Column column(QStringView table, QStringView name)
{
    const auto definition = [&](const char* def) -> std::optional<Column> {
        const QLatin1StringView text(def);
        if (columnName(def) != name)
            return std::nullopt;
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        const QLatin1StringView rest = text.mid(space + 1);
        const qsizetype end = rest.indexOf(QLatin1Char(' '));
        const QString type = end < 0 ? QString(rest) : QString(rest.left(end));
        return Column{.affinity = type == u"INTEGER" ? Affinity::integer
                                  : type == u"REAL"  ? Affinity::real
                                                     : Affinity::text,
                      .notNull = rest.contains(QLatin1StringView("NOT NULL"))};
    };
    for (const TableDef& t : tableDefs()) {
        if (QLatin1StringView(t.name) != table)
            continue;
        for (const char* c : commonColumns)
            if (const auto found = definition(c))
                return *found;
        for (const char* c : t.columns)
            if (const auto found = definition(c))
                return *found;
    }
    for (const AddedColumnDef& c : addedColumnDefs)
        if (QLatin1StringView(c.table) == table)
            if (const auto found = definition(c.definition))
                return *found;
    for (const AddedTableDef& t : addedTableDefs()) {
        if (QLatin1StringView(t.name) != table)
            continue;
        for (const char* c : t.columns)
            if (const auto found = definition(c))
                return *found;
    }
    return Column{};
}

} // namespace schema
