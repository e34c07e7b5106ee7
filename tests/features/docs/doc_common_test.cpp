// The document helpers: type vocabulary, file and job names, the WhatsApp message, the recurring step,
// the two queries, the line amount, the stock and serial rules, and printing and saving the PDF.
#include "docs_fixture.h"

#include "core/brand_info.h"
#include "core/calc.h"
#include "core/i18n.h"
#include "features/docs/doc_common.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace docs;

// With day 0 the step keeps the date's own day and clamps it to the target month's last day. A
// non-zero day is the schedule's own day: after a February clamped to the 28th, day 31 brings
// March back to the 31st.
TEST(DocCommon, NextRecurringKeepsTheDayAndFallsBackToTheMonthsLastDay)
{
    struct Case {
        QDateTime from;
        const char* frequency;
        int day;
        QDateTime expected;
    };
    // Midnight dates; the weekly case uses 14:30 to show that the time of day is kept.
    const auto at = [](int y, int m, int d) { return QDate(y, m, d).startOfDay(); };
    // Quarterly from 30 November lands on 28 February; yearly from 29 February 2024 clamps to 28
    // February 2025.
    const std::vector<Case> cases = {
        {at(2025, 1, 31), "monthly", 0, at(2025, 2, 28)},
        {at(2025, 2, 28), "monthly", 31, at(2025, 3, 31)},   // the schedule keeps the 31st
        {at(2024, 1, 31), "monthly", 0, at(2024, 2, 29)},
        {at(2025, 11, 30), "quarterly", 0, at(2026, 2, 28)},
        {at(2025, 12, 15), "monthly", 0, at(2026, 1, 15)},
        {at(2024, 2, 29), "yearly", 0, at(2025, 2, 28)},
        {QDateTime(QDate(2025, 3, 29), QTime(14, 30)), "weekly", 0, QDateTime(QDate(2025, 4, 5), QTime(14, 30))},
        {at(2025, 1, 31), "fortnightly", 0, at(2025, 2, 28)}, // an unknown code steps monthly
        {at(2025, 1, 31), "", 0, at(2025, 2, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " " + c.frequency);
        EXPECT_EQ(nextRecurring(c.from, QString::fromLatin1(c.frequency), c.day), c.expected);
    }
}

// The two-argument form, without a schedule day, must give the same date as recurrence::next for
// every code, including an unknown one, over month ends and a leap day.
TEST(DocCommon, NextRecurringIsTheStepTheScheduleRunUses)
{
    for (const char* frequency : {"weekly", "monthly", "quarterly", "yearly", "other"})
        for (const QDate& d : {QDate(2025, 1, 31), QDate(2024, 2, 29), QDate(2025, 8, 31), QDate(2025, 6, 15)}) {
            const QString code = QString::fromLatin1(frequency);
            EXPECT_EQ(nextRecurring(d.startOfDay(), code).date(), recurrence::next(d, code)) << frequency;
        }
}

// One row per document type: short name, colour, direction of money and the label of its due date.
TEST(DocCommon, TypeVocabularyCoversEveryType)
{
    struct Case {
        DocType type;
        const char* shortName;
        QRgb color;
        bool in;
        const char* due;
    };
    using namespace theme::fixed;
    const std::vector<Case> cases = {
        {DocType::sale, "Invoice", brand, true, "Due date"},
        {DocType::saleReturn, "Credit Note", amber, false, "Due date"},
        {DocType::quotation, "Quotation", teal, true, "Valid until"},
        {DocType::proforma, "Proforma", teal, true, "Valid until"},
        {DocType::saleOrder, "Sales Order", teal, true, "Delivery by"},
        {DocType::challan, "Challan", teal, true, "Delivery by"},
        {DocType::purchase, "Purchase", red, false, "Due date"},
        {DocType::purchaseReturn, "Debit Note", amber, true, "Due date"},
        {DocType::purchaseOrder, "Purchase Order", teal, true, "Delivery by"},
    };
    // A type added to DocType without a row here fails this assertion rather than going untested.
    ASSERT_EQ(cases.size(), size_t(DocType::count));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortName);
        EXPECT_EQ(typeShort(c.type), QString::fromLatin1(c.shortName));
        EXPECT_EQ(typeLabel(c.type), c.type.label());
        EXPECT_EQ(docColor(c.type), theme::argb(c.color));
        EXPECT_EQ(moneyIn(c.type), c.in);
        // The paid word follows moneyIn: a debit note receives money and a credit note pays it,
        // the opposite of their sides.
        EXPECT_EQ(paidWord(c.type), c.in ? QStringLiteral("Received") : QStringLiteral("Paid"));
        EXPECT_EQ(dueLabel(c.type), QString::fromLatin1(c.due));
    }
    // The tag widget shows the full short name and is laid out wider than tall.
    TypeTag tag(DocType::purchaseOrder);
    EXPECT_EQ(tag.text(), QStringLiteral("Purchase Order"));
    EXPECT_GT(tag.sizeHint().width(), tag.sizeHint().height());
}

// Ledger types get the payment statuses, others the open/converted ones; order and labels are
// checked together through the joined text.
TEST(DocCommon, StatusOptionsByGroup)
{
    QStringList ledger, other;
    for (const auto& [code, label] : statusOptions(true))
        ledger << code + QLatin1Char('=') + label;
    for (const auto& [code, label] : statusOptions(false))
        other << code + QLatin1Char('=') + label;
    EXPECT_EQ(ledger.join(QLatin1Char(' ')), QStringLiteral("unpaid=Unpaid partial=Partial paid=Paid overdue=Overdue cancelled=Cancelled"));
    EXPECT_EQ(other.join(QLatin1Char(' ')), QStringLiteral("open=Open converted=Converted cancelled=Cancelled"));
}

// File and job names use the English short name: the file joins it to the number with an
// underscore and adds .pdf, the print job joins it with a space.
TEST(DocCommon, PdfAndPrintJobNamesKeepTheEnglishShortName)
{
    Doc sale(QStringLiteral("b"), DocType::sale);
    sale.number = QStringLiteral("INV-12");
    Doc order(QStringLiteral("b"), DocType::saleOrder);
    order.number = QStringLiteral("SO-3");
    Doc po(QStringLiteral("b"), DocType::purchaseOrder);
    po.number = QStringLiteral("PO-1");
    EXPECT_EQ(pdfName(sale), QStringLiteral("Invoice_INV-12.pdf"));
    EXPECT_EQ(pdfName(order), QStringLiteral("Sales Order_SO-3.pdf"));
    EXPECT_EQ(pdfName(po), QStringLiteral("Purchase Order_PO-1.pdf"));
    EXPECT_EQ(printJobName(sale), QStringLiteral("Invoice INV-12"));
    EXPECT_EQ(printJobName(po), QStringLiteral("Purchase Order PO-1"));
}

class WhatsAppTest : public testing::Test {
protected:
    // A business with a UPI id, so a message that lists a balance may add a payment link.
    WhatsAppTest()
    {
        business.name = QStringLiteral("Lakeside Traders");
        business.upiId = QStringLiteral("lakeside@upi");
    }
    // Every test document shares number, date and party, so only type, total and paid vary.
    [[nodiscard]] Doc doc(DocType type, double total, double paid) const
    {
        Doc d(QStringLiteral("b"), type);
        d.number = QStringLiteral("INV-7");
        d.date = QDate(2025, 4, 2).startOfDay();
        d.partyName = QStringLiteral("Corner Stores");
        d.total = total;
        d.paid = paid;
        return d;
    }
    Business business;
};

TEST_F(WhatsAppTest, TheExampleMessageLineByLine)
{
    Doc sale = doc(DocType::sale, 1180, 500);
    sale.dueDate = QDate(2025, 4, 17).startOfDay();
    // The link asks for the balance, 1180 - 500 = 680, not the total.
    const QString link = calc::upiLink(QStringLiteral("Lakeside Traders"), QStringLiteral("INV-7"), QStringLiteral("lakeside@upi"), 680);
    const QStringList expected = {
        QStringLiteral("Hello Corner Stores,"),
        QStringLiteral("Invoice INV-7 · 02 Apr 2025"),
        QStringLiteral("Amount: ₹1,180.00"),
        QStringLiteral("Received: ₹500.00"),
        QStringLiteral("Balance due: ₹680.00 (due by 17 Apr 2025)"),
        QStringLiteral("Pay by UPI: ") + link,
        QString(),
        QStringLiteral("Thank you — Lakeside Traders"),
    };
    // The lines are joined with newlines and the text has no trailing newline.
    EXPECT_EQ(whatsAppText(business, sale), expected.join(QLatin1Char('\n')));
    // The file service signs it once, after an empty line.
    EXPECT_TRUE(brand_info::signed_(whatsAppText(business, sale)).startsWith(expected.join(QLatin1Char('\n')) + QStringLiteral("\n\n")));
}

TEST_F(WhatsAppTest, WhichLinesEachKindOfDocumentGets)
{
    struct Case {
        const char* name;
        DocType type;
        double total, paid;
        bool cancelled;
        bool hasPaid, hasBalance, hasUpi;
    };
    // A quotation and a cancelled sale get neither payment lines nor a balance. A balance under a
    // paisa (1000 - 999.999) counts as paid. A paid line shows only when something was paid. The
    // UPI link comes only with a balance on a type where money comes in: the debit note gets it,
    // the purchase and the credit note do not.
    const std::vector<Case> cases = {
        {"quotation", DocType::quotation, 1000, 0, false, false, false, false},
        {"cancelled sale", DocType::sale, 1000, 400, true, false, false, false},
        {"sale paid in full", DocType::sale, 1000, 1000, false, true, false, false},
        {"sale within a paisa", DocType::sale, 1000, 999.999, false, true, false, false},
        {"purchase with a balance", DocType::purchase, 1000, 200, false, true, true, false},
        {"debit note with a balance", DocType::purchaseReturn, 1000, 0, false, false, true, true},
        {"credit note with a balance", DocType::saleReturn, 1000, 0, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d = doc(c.type, c.total, c.paid);
        if (c.cancelled)
            d.status = QStringLiteral("cancelled");
        const QString text = whatsAppText(business, d);
        EXPECT_EQ(text.contains(paidWord(c.type) + QStringLiteral(": ")), c.hasPaid) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Balance due")), c.hasBalance) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Pay by UPI")), c.hasUpi) << text.toStdString();
        // None of these documents has a due date, so no balance line may mention one.
        EXPECT_FALSE(text.contains(QStringLiteral("due by")));
    }
    // A quotation has exactly greeting, type line, amount, empty line and thanks.
    EXPECT_EQ(whatsAppText(business, doc(DocType::quotation, 50, 0)).split(QLatin1Char('\n')).size(), 5);
}

// An empty party name and a missing one both greet as a cash sale; a business phone follows its
// name in the closing line after " · ".
TEST_F(WhatsAppTest, CashSaleGreetingAndThePhoneAfterTheName)
{
    Doc d = doc(DocType::sale, 100, 100);
    d.partyName = QStringLiteral("");
    business.phone = QStringLiteral("98765 43210");
    const QStringList lines = whatsAppText(business, d).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("Hello Cash sale,"));
    EXPECT_EQ(lines.last(), QStringLiteral("Thank you — Lakeside Traders · 98765 43210"));
    d.partyName.reset();
    EXPECT_TRUE(whatsAppText(business, d).startsWith(QStringLiteral("Hello Cash sale,\n")));
}

// The base is 2 × 118 = 236 less 10 % = 212.4. The second flag turns GST on and the third picks
// one IGST amount over two halves. An inclusive price keeps 212.4 whichever flags are set.
TEST(DocCommon, LineAmountWithGstOffIgnoresTheRatesEvenOnAnInclusivePrice)
{
    const DocLine line{.name = QStringLiteral("Soap"), .qty = 2, .rate = 118, .priceInclTax = true, .discountPct = 10,
                       .taxRate = 18, .cessRate = 0};
    EXPECT_DOUBLE_EQ(lineAmount(line, false, false), 212.4);
    EXPECT_DOUBLE_EQ(lineAmount(line, true, false), 212.4);   // inclusive: the tax is inside the same total
    DocLine exclusive = line;
    exclusive.priceInclTax = false;
    exclusive.freeQty = 5;                                     // free units are not charged
    EXPECT_DOUBLE_EQ(lineAmount(exclusive, false, false), 212.4);
    EXPECT_DOUBLE_EQ(lineAmount(exclusive, true, true), 250.63);  // IGST 38.232 is 38.23
    EXPECT_DOUBLE_EQ(lineAmount(exclusive, true, false), 250.64); // each half 19.116 is 19.12
}

// The sell side follows the customer's side of the ledger. Stock comes in on purchases, purchase
// orders and sale returns, and a warning is raised wherever goods go out, the debit note included.
TEST(DocCommon, StockRulesByType)
{
    struct Case {
        DocType type;
        bool sell, comesIn, warns;
    };
    const std::vector<Case> cases = {
        {DocType::sale, true, false, true},           {DocType::saleReturn, false, true, false},
        {DocType::quotation, true, false, true},      {DocType::proforma, true, false, true},
        {DocType::saleOrder, true, false, true},      {DocType::challan, true, false, true},
        {DocType::purchase, false, true, false},      {DocType::purchaseReturn, false, false, true},
        {DocType::purchaseOrder, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.code().toStdString());
        EXPECT_EQ(isSellSide(c.type), c.sell);
        EXPECT_EQ(stockComesIn(c.type), c.comesIn);
        EXPECT_EQ(warnsOnStock(c.type), c.warns);
    }
    // Quantities up to a ten-thousandth over the stock are not beyond it: 4.0001 against 4 passes,
    // 4.0002 does not.
    EXPECT_FALSE(beyondStock(4, 4));
    EXPECT_FALSE(beyondStock(4.0001, 4));
    EXPECT_TRUE(beyondStock(4.0002, 4));
    EXPECT_EQ(stockWarningText(4, QStringLiteral("PCS")), QStringLiteral("Only 4 PCS in stock"));
    // Already below zero: no "Only -2 PCS in stock", as if some were left.
    EXPECT_EQ(stockWarningText(-2, QStringLiteral("PCS")), QStringLiteral("Stock is already below zero (\u22122 PCS)"));
    EXPECT_EQ(stockWarningText(-2, QString()), QStringLiteral("Stock is already below zero (\u22122)"));
    // The language is process-wide, so it is set back to English before the test ends.
    i18n::setCurrentLang(QStringLiteral("hi"));
    EXPECT_EQ(stockWarningText(-2, QStringLiteral("PCS")), QStringLiteral("स्टॉक पहले से शून्य से कम है (\u22122 PCS)"));
    i18n::setCurrentLang(QStringLiteral("en"));
}

// Commas, semicolons, spaces, tabs and line breaks all separate serials. Repeats are dropped and
// the first occurrence keeps its place. Matching is case-sensitive, so a1 stays beside A1, and
// separators alone give an empty list.
TEST(DocCommon, SerialsSplitOnEverySeparatorTrimmedWithoutRepeats)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"A1, A2; A2\nA3", "A1|A2|A3"},
        {"  A1  ", "A1"},
        {"A1 A2\tA3\r\nA4", "A1|A2|A3|A4"},
        {",,;\n ", ""},
        {"B2,A1,B2,a1", "B2|A1|a1"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitSerials(QString::fromLatin1(c.text)).join(QLatin1Char('|')), QString::fromLatin1(c.expected)) << c.text;
}

// The latest rate for this party, item and type. The two sales of 5 February are told apart by
// number, so 39.5 wins. Cancelled and deleted sales are skipped, a quotation is asked for as its
// own type, and a sale to the supplier belongs to another party.
TEST(DocQueries, LastRateSkipsCancelledAndDeletedDocumentsAndOtherTypes)
{
    DocsApp app;
    const auto soap = [&](double rate) {
        return DocLine{.itemId = app.soapId, .name = QStringLiteral("Soap"), .qty = 1, .rate = rate, .taxRate = 18};
    };
    EXPECT_FALSE(lastRateFor(app.repo, app.customerId, app.soapId, DocType::sale).has_value());
    app.saveDoc(DocType::sale, app.customerId, {soap(38)}, QDate(2025, 1, 5));
    app.saveDoc(DocType::sale, app.customerId, {soap(39)}, QDate(2025, 2, 5));
    app.saveDoc(DocType::sale, app.customerId, {soap(39.5)}, QDate(2025, 2, 5));   // same day, later number
    const QString cancelled = app.saveDoc(DocType::sale, app.customerId, {soap(45)}, QDate(2025, 3, 1));
    const QString deleted = app.saveDoc(DocType::sale, app.customerId, {soap(46)}, QDate(2025, 3, 2));
    app.saveDoc(DocType::quotation, app.customerId, {soap(50)}, QDate(2025, 4, 1));
    app.saveDoc(DocType::sale, app.supplierId, {soap(51)}, QDate(2025, 4, 1));
    app.repo.cancelDoc(cancelled);
    app.repo.deleteDoc(deleted);
    EXPECT_EQ(lastRateFor(app.repo, app.customerId, app.soapId, DocType::sale), 39.5);
    EXPECT_EQ(lastRateFor(app.repo, app.customerId, app.soapId, DocType::quotation), 50);
    EXPECT_FALSE(lastRateFor(app.repo, app.customerId, app.riceId, DocType::sale).has_value());
}

TEST(DocQueries, DerivedDocsAreTheLiveOnesMadeFromTheDocumentInOrder)
{
    DocsApp app;
    const DocLine line{.itemId = app.soapId, .name = QStringLiteral("Soap"), .qty = 1, .rate = 40, .taxRate = 18};
    const QString quote = app.saveDoc(DocType::quotation, app.customerId, {line});
    // Each conversion is dated on purpose, so the listing order can be checked against the date
    // rather than the order of saving.
    const auto derive = [&](const QString& mode, DocType target, const QDate& date) {
        Doc d = app.repo.deriveDoc(quote, mode, target);
        d.date = date.startOfDay();
        return app.repo.saveDoc(d);
    };
    const QString later = derive(QStringLiteral("convert"), DocType::sale, QDate(2025, 6, 2));
    const QString earlier = derive(QStringLiteral("convert"), DocType::proforma, QDate(2025, 6, 1));
    const QString gone = derive(QStringLiteral("convert"), DocType::saleOrder, QDate(2025, 6, 3));
    const QString cancelled = derive(QStringLiteral("convert"), DocType::challan, QDate(2025, 6, 4));
    derive(QStringLiteral("duplicate"), DocType::quotation, QDate(2025, 6, 5));   // a duplicate has no source
    app.repo.deleteDoc(gone);
    app.repo.cancelDoc(cancelled);
    QStringList ids;
    for (const Doc& d : derivedDocs(app.repo, quote)) {
        ids << d.id;
        EXPECT_TRUE(d.lines.isEmpty());
    }
    // Ordered by date, so the proforma saved second comes first. The deleted order is left out,
    // while the cancelled challan is still listed.
    EXPECT_EQ(ids, (QStringList{earlier, later, cancelled}));
    // The sale made from the quotation has nothing derived from it, so its list is empty.
    EXPECT_TRUE(derivedDocs(app.repo, later).isEmpty());
}

TEST(DocOutput, PrintUsesTheJobNameAndSaveTheFileName)
{
    DocsApp app;
    const DocLine line{.itemId = app.soapId, .name = QStringLiteral("Soap"), .qty = 2, .rate = 40, .taxRate = 18};
    const QString id = app.saveDoc(DocType::saleOrder, app.customerId, {line});
    const Doc doc = *app.repo.doc(id);
    const Business business = *app.repo.business(app.bizId);
    printDoc(app.window.get(), *app.files, app.repo, business, doc);
    // The fake printer records one job with its name and the PDF bytes.
    ASSERT_EQ(app.printer().jobs.size(), 1);
    EXPECT_EQ(app.printer().jobs.first().name, QStringLiteral("Sales Order ") + doc.number);
    EXPECT_TRUE(app.printer().jobs.first().pdf.startsWith("%PDF"));

    // A cancelled dialog is no failure; a failed job says why.
    struct Answer {
        const char* name;
        bool printed;
        const char* failure;
        const char* toast;
    };
    // answer false is the user closing the print dialog, which shows no toast; a failure text
    // comes back in the toast after "Could not print: ".
    const Answer answers[] = {
        {"printed", true, "", ""},
        {"cancelled", false, "", ""},
        {"failed", true, "Printer \"Front desk\" is out of paper", "Could not print: Printer \"Front desk\" is out of paper"},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        app.printer().answer = a.printed;
        app.printer().failure = QString::fromUtf8(a.failure);
        printDoc(app.window.get(), *app.files, app.repo, business, doc);
        QCoreApplication::processEvents();
        EXPECT_EQ(app.toastText(), QString::fromUtf8(a.toast));
        for (QWidget* toast : app.window->findChildren<QWidget*>(QStringLiteral("toast")))
            delete toast; // each case reads only its own message
    }
    // Clears the last failure so that later prints in this test do not report it.
    app.printer().failure.clear();

    // The fake save panel returns this path. Its suggested name must be pdfName passed through
    // safeFileName, and the file must then exist.
    app.panels().nextSavePath = app.dir.path() + QStringLiteral("/out.pdf");
    shareDoc(app.window.get(), *app.files, app.repo, business, doc, QStringLiteral("duplicate"));
    QCoreApplication::processEvents();
    EXPECT_EQ(app.panels().lastSuggestedName, files::safeFileName(pdfName(doc)));
    EXPECT_TRUE(QFile::exists(app.panels().nextSavePath));
}

} // namespace
