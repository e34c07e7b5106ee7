/*
 * Holds the fixed list of report definitions, the groups they sit in, and the lookup of one
 * definition by its key. Each definition is filled in by position in ReportDef's field order; its
 * third value names a group key from reportGroups. The option pairs are a value and its label, and
 * party_outstanding's "receivable" and "payable" values are what outstanding compares
 * params.option against. The boolean is true only for profit_loss, bill_profit, item_profit and
 * balance_sheet; the next-to-last value is "customer" or "supplier" for five reports, and the last
 * value is set only for the cash and bank books.
 */
#include "features/reports/report_defs.h"

#include <algorithm>

namespace reports {

namespace {

using Options = QList<QPair<QString, QString>>;

// Reads the literal as UTF-8, which the labels need for characters such as the en dash in "0–30"
// and the ellipsis in "card…".
QString s(const char* text) { return QString::fromUtf8(text); }

// Shared by the sales and purchase registers; each pair is the option value first, then its label,
// with "all" first.
const Options statusOptions = {{s("all"), s("All")}, {s("paid"), s("Paid")}, {s("due"), s("Due")},
                               {s("overdue"), s("Overdue")}};

} // namespace

// The icons stand in for the hub's pictures with the app's own line icons.
const std::vector<ReportDef>& reportCatalogue()
{
    // A function-local static is built once, on the first call, and lives until the program ends,
    // so the reference returned here and the pointers reportDef hands out stay valid. Its ids must
    // stay unique, since reportDef returns only the first match.
    static const std::vector<ReportDef> all = {
        {s("sales_register"), s("Sales register"), s("sales"), Icon::receipt,
         s("Every sales invoice with tax, paid and due"), s("month"), {RF::party}, statusOptions, false,
         s("customer"), {}},
        {s("sales_items"), s("Item-wise sales"), s("sales"), Icon::category, s("Quantity, amount and profit per item"),
         s("month"), {RF::party, RF::category}, {}, false, s("customer"), {}},
        {s("sales_party"), s("Party-wise sales"), s("sales"), Icon::people, s("Sales, returns and dues per customer"),
         s("month"), {}, {}, false, {}, {}},
        {s("sales_category"), s("Category-wise sales"), s("sales"), Icon::grid, s("Sales grouped by item category"),
         s("month"), {}, {}, false, {}, {}},
        {s("discount_report"), s("Discount report"), s("sales"), Icon::rupee, s("Discounts given on bills and items"),
         s("month"), {}, {{s("sales"), s("Sales")}, {s("purchases"), s("Purchases")}}, false, {}, {}},
        {s("purchase_register"), s("Purchase register"), s("purchases"), Icon::bag,
         s("Every purchase bill with tax, paid and due"), s("month"), {RF::party}, statusOptions, false,
         s("supplier"), {}},
        {s("purchase_items"), s("Item-wise purchases"), s("purchases"), Icon::inventory,
         s("Quantity and amount bought per item"), s("month"), {RF::party, RF::category}, {}, false, s("supplier"), {}},
        {s("purchase_party"), s("Supplier-wise purchases"), s("purchases"), Icon::truck,
         s("Purchases and returns per supplier"), s("month"), {}, {}, false, {}, {}},
        {s("party_outstanding"), s("Party outstanding"), s("parties"), Icon::paymentIn,
         s("Who owes what, with ageing 0–30 / 31–60 / 61–90 / 90+"), {}, {},
         {{s("receivable"), s("To collect")}, {s("payable"), s("To pay")}}, false, {}, {}},
        {s("party_statement"), s("Party statement"), s("parties"), Icon::clipboard,
         s("Ledger of one party with running balance"), s("fy"), {RF::party}, {}, false, {}, {}},
        {s("stock_summary"), s("Stock summary"), s("stock"), Icon::inventory, s("Quantity and value of every item"), {},
         {RF::category}, {{s("item"), s("By item")}, {s("category"), s("By category")}}, false, {}, {}},
        {s("low_stock"), s("Low stock"), s("stock"), Icon::warning, s("Items at or below their low-stock level"), {},
         {RF::category}, {}, false, {}, {}},
        {s("stock_movement"), s("Stock movement"), s("stock"), Icon::swap, s("Opening, in, out and closing per item"),
         s("month"), {RF::item, RF::category}, {}, false, {}, {}},
        {s("batch_expiry"), s("Batch expiry"), s("stock"), Icon::calendar, s("Batches that are expired or expiring soon"),
         {}, {},
         {{s("30"), s("30 days")}, {s("90"), s("90 days")}, {s("expired"), s("Expired")}, {s("all"), s("All batches")}},
         false, {}, {}},
        {s("godown_stock"), s("Godown-wise stock"), s("stock"), Icon::warehouse, s("Stock held in each godown"), {},
         {RF::godown}, {}, false, {}, {}},
        {s("day_book"), s("Day book"), s("money"), Icon::calendar, s("All bills, payments and expenses of the day"),
         s("today"), {}, {}, false, {}, {}},
        {s("cash_book"), s("Cash book"), s("money"), Icon::wallet, s("Cash in and out with running balance"), s("month"),
         {RF::account}, {}, false, {}, s("cash")},
        {s("bank_book"), s("Bank book"), s("money"), Icon::bank, s("Bank, UPI and wallet entries with balance"),
         s("month"), {RF::account}, {}, false, {}, s("bank")},
        {s("all_transactions"), s("All transactions"), s("money"), Icon::filter, s("Every bill, payment and expense"),
         s("month"), {},
         {{s("all"), s("All")}, {s("bills"), s("Bills")}, {s("payments"), s("Payments")}, {s("expenses"), s("Expenses")}},
         false, {}, {}},
        {s("payment_modes"), s("Payment modes"), s("money"), Icon::scan, s("Money received and paid by cash, UPI, card…"),
         s("month"), {}, {}, false, {}, {}},
        {s("expense_category"), s("Expenses by category"), s("money"), Icon::paymentOut, s("Where the money went"),
         s("month"), {}, {{s("expense"), s("Expenses")}, {s("income"), s("Other income")}}, false, {}, {}},
        {s("profit_loss"), s("Profit & loss"), s("business"), Icon::barChart, s("Sales − cost − expenses = net profit"),
         s("month"), {}, {}, true, {}, {}},
        {s("bill_profit"), s("Bill-wise profit"), s("business"), Icon::quote, s("Profit earned on each invoice"),
         s("month"), {RF::party}, {}, true, s("customer"), {}},
        {s("item_profit"), s("Item-wise profit"), s("business"), Icon::sparkle, s("Which items make you the most money"),
         s("month"), {RF::category}, {}, true, {}, {}},
        {s("balance_sheet"), s("Balance sheet"), s("business"), Icon::verified, s("What you own vs what you owe, today"),
         {}, {}, {}, true, {}, {}},
        {s("cancelled_docs"), s("Cancelled & deleted bills"), s("business"), Icon::close,
         s("Bills that were cancelled or deleted"), s("month"), {}, {}, false, {}, {}},
        {s("audit"), s("Audit log"), s("business"), Icon::history, s("Every create, edit, cancel and delete"), s("month"),
         {},
         {{s("all"), s("All")}, {s("document"), s("Bills")}, {s("payment"), s("Payments")}, {s("item"), s("Items")},
          {s("party"), s("Parties")}},
         false, {}, {}},
    };
    return all;
}

const std::vector<ReportGroup>& reportGroups()
{
    // The keys here must match the group keys written into the catalogue entries; a definition
    // naming any other key belongs to none of these groups.
    static const std::vector<ReportGroup> all = {
        {s("sales"), s("Sales"), Icon::receipt, 0xFF3D3BF3},
        {s("purchases"), s("Purchases"), Icon::bag, 0xFFF5A524},
        {s("parties"), s("Parties"), Icon::people, 0xFF0EA5A4},
        {s("stock"), s("Stock"), Icon::inventory, 0xFF7C5CFF},
        {s("money"), s("Money"), Icon::wallet, 0xFF12A150},
        {s("business"), s("Business"), Icon::barChart, 0xFFE5484D},
    };
    return all;
}

// A linear search over the 27 entries; an unknown key gives nullptr, which callers must check.
const ReportDef* reportDef(const QString& key)
{
    const auto& all = reportCatalogue();
    // std::find_if stops at the first entry whose id equals the key, so a later entry with a
    // duplicate id could never be found.
    const auto it = std::find_if(all.begin(), all.end(), [&](const ReportDef& d) { return d.id == key; });
    return it == all.end() ? nullptr : &*it;
}

} // namespace reports
