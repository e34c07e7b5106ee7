#pragma once

// The floors' own SQL for the party and item lists, written by hand once for every benchmark that
// compares a list read with it: the rows a list shows with the figures it shows (balance and points,
// stock), in the list's order, computed the plainest fast way for the rows asked for. The business id
// is always ?1; `where` holds further conditions on the table's own columns ("" for none) and names
// its own values from ?2 on.
#include <string>

namespace handsql {

// A party's balance: its opening balance and the running total of its live bills, returns and payments
// that the database keeps in step (millionths of a rupee); over the row p.
inline std::string partyBalance(const std::string& p)
{
    return p + ".opening_balance + COALESCE((SELECT micros FROM party_totals WHERE party_id = " + p + ".id), 0) / 1000000.0";
}

// The balance and points of the parties a page of rows holds (every column of parties and rid, from a
// statement that chose them in `order`), in that order.
inline std::string partyPageOf(const std::string& rows, const std::string& order)
{
    return "SELECT p.*, " + partyBalance("p") + " AS balance, (SELECT TOTAL(points) FROM loyalty_txns "
           "WHERE business_id = ?1 AND party_id = p.id AND deleted_at IS NULL) AS points FROM (" + rows + ") p ORDER BY "
           + order;
}

// A page of parties in `order` (over the table's columns, rid for the rowid), then the balance and
// points of those rows alone.
inline std::string partyPage(const std::string& where, int limit, int offset = 0,
                             const std::string& order = "name COLLATE NOCASE, rid")
{
    return partyPageOf("SELECT rowid AS rid, * FROM parties WHERE business_id = ?1 AND deleted_at IS NULL" + where
                           + " ORDER BY " + order + " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset),
                       order);
}

// Every party of the business with its balance and points, by name.
inline std::string partyList(const std::string& where = {})
{
    return "SELECT p.*, p.rowid AS rid, " + partyBalance("p") + " AS balance, (SELECT TOTAL(points) FROM loyalty_txns "
           "WHERE business_id = ?1 AND party_id = p.id AND deleted_at IS NULL) AS points FROM parties p "
           "WHERE p.business_id = ?1 AND p.deleted_at IS NULL" + where + " ORDER BY p.name COLLATE NOCASE, p.rowid";
}

// The two cards of the party list: how many owe and how much, how many are owed and how much.
inline std::string partySummary()
{
    // Materialized, so that each balance is looked up once however often the figures name it.
    return "WITH x AS MATERIALIZED (SELECT " + partyBalance("p") + " AS b FROM parties p "
           "WHERE p.business_id = ?1 AND p.deleted_at IS NULL) SELECT SUM(b > 0.009), "
           "TOTAL(CASE WHEN b > 0.009 THEN b END), SUM(b < -0.009), TOTAL(CASE WHEN b < -0.009 THEN -b END) FROM x";
}

// An item's stock: the running total of its live moves that the database keeps in step; over the row i.
inline std::string itemStock(const std::string& i)
{
    return "(COALESCE((SELECT micros FROM item_stock WHERE item_id = " + i + ".id), 0) / 1000000.0)";
}

// A page of active items by name, then the stock of those rows alone.
inline std::string itemPage(const std::string& where, int limit, int offset = 0)
{
    return "SELECT i.*, " + itemStock("i") + " AS stock "
           "FROM (SELECT rowid AS rid, * FROM items WHERE business_id = ?1 AND deleted_at IS NULL AND is_active = 1"
           + where + " ORDER BY name COLLATE NOCASE, rid LIMIT " + std::to_string(limit) + " OFFSET "
           + std::to_string(offset) + ") i ORDER BY name COLLATE NOCASE, rid";
}

// Every active item of the business with its stock, by name.
inline std::string itemList()
{
    return "SELECT i.*, i.rowid AS rid, " + itemStock("i") + " AS stock FROM items i WHERE i.business_id = ?1 "
           "AND i.deleted_at IS NULL AND i.is_active = 1 ORDER BY i.name COLLATE NOCASE, i.rowid";
}

// The search conditions of the two lists on their own columns, the pattern ?2 and (items) the text ?3.
inline const std::string partySearch = " AND (name LIKE ?2 OR phone LIKE ?2 OR gstin LIKE ?2)";
inline const std::string itemSearch = " AND (name LIKE ?2 OR code LIKE ?2 OR hsn LIKE ?2 OR brand LIKE ?2 OR barcode = ?3)";

} // namespace handsql
