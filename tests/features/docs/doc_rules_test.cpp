/*
 * Tests the rules behind viewing and listing documents: which conversions each type allows, which
 * menu entries and action flags a stored document gets from its status, type and width, the
 * addresses those actions open, the colours and words for open balances, the summary tiles of each
 * list group, how a status filter survives a change of group, and the rows of an export. Most
 * tests build a document in memory with the stored helper and pass it straight to the rule, so
 * each rule is checked on a document's fields alone. Table tests put a SCOPED_TRACE on each case
 * so a failure names its row.
 */
#include "features/docs/doc_actions.h"
#include "features/docs/doc_list_rules.h"
#include "ui/controls/statuschip.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

namespace {

using namespace docs;

// Builds an in-memory document with fixed values: id "d1", number "N-1", party "p1" and "b1" as
// the first constructor argument. The address tests expect exactly these ids inside their strings.
// Status defaults to "open" and paid to 0, so a document is unpaid unless a test says otherwise.
Doc stored(DocType type, double total, double paid = 0, const QString& status = QStringLiteral("open"))
{
    Doc d(QStringLiteral("b1"), type);
    d.id = QStringLiteral("d1");
    d.number = QStringLiteral("N-1");
    d.total = total;
    d.paid = paid;
    d.status = status;
    d.partyId = QStringLiteral("p1");
    return d;
}

// Maps types to their codes in the same order, so a failed comparison prints readable strings and
// the tests also check the order of the conversion targets.
QStringList codes(const QList<DocType>& types)
{
    QStringList out;
    for (const DocType t : types)
        out << t.code();
    return out;
}

// Keeps only the value of each (value, label) menu entry, dropping the labels, so menu tests
// compare the action keys and their order.
QStringList values(const QList<std::pair<QString, QString>>& entries)
{
    QStringList out;
    for (const auto& [value, label] : entries)
        out << value;
    return out;
}

TEST(DocViewRules, ConversionTargetsPerType)
{
    // Each type paired with its conversion targets in the order expected; sales, purchases and
    // both kinds of return expect an empty list.
    const std::pair<DocType, QStringList> table[] = {
        {DocType::quotation, {"sale", "sale_order", "proforma", "delivery_challan"}},
        {DocType::proforma, {"sale"}},
        {DocType::saleOrder, {"sale", "delivery_challan"}},
        {DocType::challan, {"sale"}},
        {DocType::purchaseOrder, {"purchase"}},
        {DocType::sale, {}},
        {DocType::saleReturn, {}},
        {DocType::purchase, {}},
        {DocType::purchaseReturn, {}},
    };
    // The type code is streamed on failure because the table rows carry no trace of their own.
    for (const auto& [type, expected] : table)
        EXPECT_EQ(codes(convertTargets(type)), expected) << type.code().toStdString();
}

TEST(DocViewRules, MenuFollowsStatusTypeAndWidth)
{
    // A quotation offers its four conversions in order, the narrow preview, cancel and delete.
    EXPECT_EQ(values(viewMenu(stored(DocType::quotation, 500), false)),
              (QStringList{"whatsapp", "dup", "convert:sale", "convert:sale_order", "convert:proforma",
                           "convert:delivery_challan", "preview", "", "cancel", "delete"}));
    // Converted: no conversion; wide: no preview.
    EXPECT_EQ(values(viewMenu(stored(DocType::quotation, 500, 0, QStringLiteral("converted")), true)),
              (QStringList{"whatsapp", "dup", "", "cancel", "delete"}));
    // Cancelled: print, share, WhatsApp, duplicate and delete only.
    const Doc cancelled = stored(DocType::sale, 500, 0, QStringLiteral("cancelled"));
    EXPECT_EQ(values(viewMenu(cancelled, true)), (QStringList{"whatsapp", "dup", "", "delete"}));
    // A cancelled sale is checked flag by flag: edit, payment, return and cancel are all off,
    // matching the short menu above.
    const ViewOffers o = viewOffers(cancelled, true);
    EXPECT_FALSE(o.edit);
    EXPECT_FALSE(o.payment);
    EXPECT_FALSE(o.makeReturn);
    EXPECT_FALSE(o.cancel);
    // Returns are offered on bills only, with their own words.
    EXPECT_EQ(viewMenu(stored(DocType::purchase, 100), true)[2].second, QStringLiteral("Create debit note (return)"));
    // Index 2 is the entry straight after "whatsapp" and "dup", where a bill's return entry sits;
    // sales and purchases differ only in the label.
    EXPECT_EQ(viewMenu(stored(DocType::sale, 100), true)[2].second, QStringLiteral("Create credit note (return)"));
    EXPECT_FALSE(viewOffers(stored(DocType::saleReturn, 100), true).makeReturn);
    EXPECT_FALSE(viewOffers(stored(DocType::purchaseReturn, 100), true).makeReturn);
}

TEST(DocViewRules, PaymentIsOfferedOnlyWhileALedgerBalanceIsOpen)
{
    // A balance of 0.01 (100 less 99.99) still offers payment. Paid 100, or overpaid at 100.5,
    // leaves nothing to collect, so there is no offer. A quotation gets no offer even unpaid, and
    // an unpaid purchase gets one.
    EXPECT_TRUE(viewOffers(stored(DocType::sale, 100, 99.99), true).payment);
    EXPECT_FALSE(viewOffers(stored(DocType::sale, 100, 100), true).payment);
    EXPECT_FALSE(viewOffers(stored(DocType::sale, 100, 100.5), true).payment); // overpaid
    EXPECT_FALSE(viewOffers(stored(DocType::quotation, 100), true).payment);
    EXPECT_TRUE(viewOffers(stored(DocType::purchase, 100), true).payment);
}

TEST(DocViewRules, AddressesOfTheActions)
{
    Doc sale = stored(DocType::sale, 100);
    EXPECT_EQ(editUrl(sale), QStringLiteral("/doc/d1/edit"));
    EXPECT_EQ(duplicateUrl(sale), QStringLiteral("/doc/new?type=sale&from=d1&mode=duplicate"));
    EXPECT_EQ(convertUrl(stored(DocType::quotation, 1), DocType::saleOrder),
              QStringLiteral("/doc/new?type=sale_order&from=d1&mode=convert"));
    EXPECT_EQ(returnUrl(sale), QStringLiteral("/doc/new?type=sale_return&from=d1&mode=return"));
    EXPECT_EQ(returnUrl(stored(DocType::purchase, 1)), QStringLiteral("/doc/new?type=purchase_return&from=d1&mode=return"));
    // The sale's payment runs "in" and names party p1. The purchase with its party reset runs
    // "out" and leaves the party parameter out entirely, not blank.
    EXPECT_EQ(paymentUrl(sale), QStringLiteral("/money/payment/new?dir=in&party=p1&doc=d1"));
    Doc bill = stored(DocType::purchase, 100);
    bill.partyId.reset();
    EXPECT_EQ(paymentUrl(bill), QStringLiteral("/money/payment/new?dir=out&doc=d1"));
    // A document's list is chosen by its side: a sale return lists under /sales and a purchase
    // order under /purchases.
    EXPECT_EQ(listUrl(DocType::saleReturn), QStringLiteral("/sales"));
    EXPECT_EQ(listUrl(DocType::purchaseOrder), QStringLiteral("/purchases"));
}

TEST(DocViewRules, CopyLabelAndFrequencyFallBack)
{
    // "SHOP COPY" comes back as "ORIGINAL FOR RECIPIENT" while "TRIPLICATE FOR SUPPLIER" is kept.
    // Likewise "fortnightly" falls back to "Monthly" while "weekly" gets its own word.
    EXPECT_EQ(startCopyLabel(QStringLiteral("SHOP COPY")), QStringLiteral("ORIGINAL FOR RECIPIENT"));
    EXPECT_EQ(startCopyLabel(QStringLiteral("TRIPLICATE FOR SUPPLIER")), QStringLiteral("TRIPLICATE FOR SUPPLIER"));
    EXPECT_EQ(frequencyLabel(QStringLiteral("weekly")), QStringLiteral("Weekly"));
    EXPECT_EQ(frequencyLabel(QStringLiteral("fortnightly")), QStringLiteral("Monthly"));
}

TEST(DocViewRules, BalanceColourByDueDate)
{
    // The day is passed in, not read from the clock, so the colours stay fixed. With 60 of 100
    // open, a due date of today is amber, yesterday is red, and paying the rest turns it green
    // whatever the date.
    const QDate today(2026, 5, 10);
    Doc sale = stored(DocType::sale, 100, 40);
    sale.dueDate = QDateTime(today, QTime(0, 0));
    EXPECT_EQ(balanceColor(sale, today), theme::argb(theme::fixed::amber)); // due today is not overdue
    sale.dueDate = QDateTime(today.addDays(-1), QTime(0, 0));
    EXPECT_EQ(balanceColor(sale, today), theme::argb(theme::fixed::red));
    sale.paid = 100;
    EXPECT_EQ(balanceColor(sale, today), theme::argb(theme::fixed::green));
}

// A credit note's open balance is money the shop pays back: the payable colour and its own word.
TEST(DocViewRules, ACreditNoteOwesItsBalanceTheOtherWay)
{
    // One row per document: its type and amount paid against a total of 100, then the expected
    // balance colour, the due word for the type, the balance heading and the status chip code.
    struct Case {
        const char* name;
        DocType type;
        double paid;
        QRgb color;
        const char* due;
        const char* heading;
        const char* chip;
    };
    using namespace theme::fixed;
    // A credit note stays red and "to_refund" while anything of its 100 is unpaid, even with 40
    // refunded. Only at 100 does it turn green and "paid". An invoice or debit note with nothing
    // paid shows amber "unpaid".
    const Case cases[] = {
        {"credit note, nothing refunded", DocType::saleReturn, 0, red, "To refund", "To refund", "to_refund"},
        {"credit note, part refunded", DocType::saleReturn, 40, red, "To refund", "To refund", "to_refund"},
        {"credit note, refunded", DocType::saleReturn, 100, green, "To refund", "Fully paid", "paid"},
        {"invoice, unpaid", DocType::sale, 0, amber, "Due", "Balance due", "unpaid"},
        {"debit note, unpaid", DocType::purchaseReturn, 0, amber, "Due", "Balance due", "unpaid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Doc d = stored(c.type, 100, c.paid);
        EXPECT_EQ(balanceColor(d), theme::argb(c.color));
        EXPECT_EQ(dueWord(d.type), QString::fromLatin1(c.due));
        EXPECT_EQ(balanceWord(d), QString::fromLatin1(c.heading));
        EXPECT_EQ(shownStatus(d), QString::fromLatin1(c.chip));
    }
    EXPECT_EQ(StatusChip::labelFor(QStringLiteral("to_refund")), QStringLiteral("To refund"));
    EXPECT_EQ(StatusChip::colorFor(QStringLiteral("to_refund")), theme::argb(theme::fixed::red));
}

// Due is derived as total less paid, e.g. 200 − 50 = 150 for the credit-note row below.
DocTypeTotals totals(DocType type, int count, double total, double paid)
{
    return DocTypeTotals{.type = type, .count = count, .total = total, .paid = paid, .due = total - paid};
}

TEST(DocListRules, SummaryTilesBySideAndGroup)
{
    const QList<DocTypeTotals> sales{totals(DocType::sale, 1, 1000, 300), totals(DocType::saleReturn, 1, 200, 50),
                                     totals(DocType::quotation, 2, 5000, 0)};
    // "All": credit notes lower net sales and what is to collect by what they still owe back, and stay
    // out of what was received; quotations count nowhere.
    QList<SumTile> all = summaryTiles(true, docGroup(true, QStringLiteral("all")), sales);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].label, QStringLiteral("Net sales"));
    // Net sales are 1000 − 200 = 800. The quotations' 5000 is left out.
    EXPECT_DOUBLE_EQ(all[0].amount, 800);
    EXPECT_EQ(all[1].label, QStringLiteral("Received"));
    // Received is the sale's 300 alone. The credit note's 50 refunded does not count.
    EXPECT_DOUBLE_EQ(all[1].amount, 300);
    EXPECT_EQ(all[2].label, QStringLiteral("To collect"));
    // To collect is the sale's 1000 − 300 = 700 less the credit note's 200 − 50 = 150 still owed
    // back, giving 550.
    EXPECT_DOUBLE_EQ(all[2].amount, 550);
    EXPECT_EQ(all[2].color, theme::argb(theme::fixed::amber));

    // "Returns": a count, positive totals, refunds and what is to pay.
    QList<SumTile> returns = summaryTiles(true, docGroup(true, QStringLiteral("returns")), sales);
    EXPECT_EQ(returns[0].label, QStringLiteral("Total"));
    EXPECT_EQ(returns[0].count, 1);
    // Return totals are shown positive: the one credit note counts as 200, not −200.
    EXPECT_DOUBLE_EQ(returns[0].amount, 200);
    EXPECT_EQ(returns[1].label, QStringLiteral("Refunded"));
    EXPECT_EQ(returns[2].label, QStringLiteral("To pay"));
    EXPECT_EQ(returns[2].color, theme::argb(theme::fixed::red));

    // Groups without a ledger show the total alone.
    QList<SumTile> quotes = summaryTiles(true, docGroup(true, QStringLiteral("quotations")), sales);
    ASSERT_EQ(quotes.size(), 1);
    EXPECT_EQ(quotes[0].count, 2);
    EXPECT_DOUBLE_EQ(quotes[0].amount, 5000);

    // Nothing listed (a "cancelled" filter lists only what the totals leave out): zeros, a count of 0,
    // and no colour on a settled due.
    QList<SumTile> none = summaryTiles(true, docGroup(true, QStringLiteral("invoices")), {});
    // An empty totals list still yields tiles: a count of 0, an amount of 0, and an invalid colour
    // on the due tile because nothing is due.
    EXPECT_EQ(none[0].count, 0);
    EXPECT_DOUBLE_EQ(none[0].amount, 0);
    EXPECT_FALSE(none[2].color.isValid());

    // The purchases side mirrors the words.
    QList<SumTile> bills = summaryTiles(false, docGroup(false, QStringLiteral("all")), {totals(DocType::purchase, 1, 900, 0)});
    EXPECT_EQ(bills[0].label, QStringLiteral("Net purchases"));
    EXPECT_EQ(bills[1].label, QStringLiteral("Paid"));
    EXPECT_EQ(bills[2].label, QStringLiteral("To pay"));
    // On purchases the returns group's last tile reads "To collect", the reverse of "To pay" on
    // sales returns.
    EXPECT_EQ(summaryTiles(false, docGroup(false, QStringLiteral("returns")), {})[2].label, QStringLiteral("To collect"));
}

TEST(DocListRules, StatusFilterAfterAChangeOfGroup)
{
    const DocGroup quotes = docGroup(true, QStringLiteral("quotations"));
    const DocGroup invoices = docGroup(true, QStringLiteral("invoices"));
    // A filter that means nothing in the new group resets to nullopt: "paid" on quotations and
    // "open" on invoices. "converted" survives on quotations, and "cancelled" survives on every
    // group of both sides.
    EXPECT_EQ(statusAfterGroup(quotes, QStringLiteral("paid")), std::nullopt);
    EXPECT_EQ(statusAfterGroup(invoices, QStringLiteral("open")), std::nullopt);
    EXPECT_EQ(statusAfterGroup(quotes, QStringLiteral("converted")), QStringLiteral("converted"));
    for (const bool sales : {true, false})
        for (const DocGroup& g : docGroups(sales))
            EXPECT_EQ(statusAfterGroup(g, QStringLiteral("cancelled")), QStringLiteral("cancelled")) << g.key.toStdString();
    // An unknown key is the first group.
    EXPECT_EQ(docGroup(false, QStringLiteral("quotations")).key, QStringLiteral("all"));
}

TEST(DocListRules, ExportRowsCarryTwelveColumnsAndOwedBalances)
{
    EXPECT_EQ(exportHeaders().size(), 12);
    const QDate today(2026, 5, 10);
    // 1180 billed with 180 paid leaves 1000 owed in column 10 and status "partial" in column 11.
    // The date prints day first.
    Doc sale = stored(DocType::sale, 1180, 180);
    sale.date = QDateTime(QDate(2026, 4, 2), QTime(10, 0));
    sale.taxable = 1000;
    sale.taxTotal = 180;
    const QVariantList row = exportRow(sale, today);
    ASSERT_EQ(row.size(), 12);
    EXPECT_EQ(row[0].toString(), QStringLiteral("02/04/2026"));
    EXPECT_EQ(row[1].toString(), QStringLiteral("Invoice"));
    EXPECT_EQ(row[3].toString(), QStringLiteral("Cash sale"));
    EXPECT_DOUBLE_EQ(row[10].toDouble(), 1000);
    EXPECT_EQ(row[11].toString(), QStringLiteral("partial"));
    // A cancelled invoice is owed nothing; neither is a document that keeps no ledger.
    EXPECT_DOUBLE_EQ(exportRow(stored(DocType::sale, 500, 0, QStringLiteral("cancelled")), today)[10].toDouble(), 0);
    // A quotation's column 10 is 0 even with 500 unpaid, and so is a cancelled invoice's.
    EXPECT_DOUBLE_EQ(exportRow(stored(DocType::quotation, 500), today)[10].toDouble(), 0);
    // Column 1 carries the type's display name, so a purchase return exports as "Debit Note".
    EXPECT_EQ(exportRow(stored(DocType::purchaseReturn, 5), today)[1].toString(), QStringLiteral("Debit Note"));
}

} // namespace
