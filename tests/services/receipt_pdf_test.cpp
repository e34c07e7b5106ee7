/*
 * Tests the payment receipt and voucher PDF, built in two ways. buildReceiptPdf takes the
 * repository, a Business and a Payment, and reads stored allocations and party balances.
 * renderReceiptPdf and receiptDocument work from a hand-filled ReceiptData without the database.
 * The fixture owns a fixtures::Shop with a business, a customer and a supplier, and skips when the
 * poppler tools are missing. Its helpers store a bill, build a payment on a day of one fixed
 * month, and extract a receipt's text. Most tests record the payment first, then match pdftotext
 * output against wording, Indian-grouped amounts, allocation rows and page numbers.
 */
#include "services/invoice_pdf/receipt_pdf.h"

#include "invoice_testdata.h"
#include "services/pdf_test_tools.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

using invoice_pdf::ReceiptData;

namespace {

class ReceiptPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"})
            if (!pdftools::has(QString::fromLatin1(tool)))
                GTEST_SKIP() << tool << " is not installed";
        // The stored business is copied once so tests can change their copy without touching the
        // database.
        business = *shop.repo.business(shop.bizId);
    }

    // A stored sale of the customer, dated in June 2024.
    QString bill(const QString& number, double total, int day)
    {
        // The returned id of the inserted document is what Allocations entries refer to.
        return fixtures::insertDoc(*shop.db, shop.bizId,
                                   {.date = QDate(2024, 6, day).toString(Qt::ISODate), .partyId = shop.customerId, .number = number, .total = total});
    }

    Payment payment(const QString& direction, double amount, int day, const std::optional<QString>& partyId)
    {
        // A party name is set only when a party id is given, so a payment with no party starts
        // with neither.
        return Payment{.businessId = shop.bizId, .direction = direction, .date = QDate(2024, 6, day).startOfDay(), .partyId = partyId,
                       .partyName = partyId ? std::optional<QString>(QStringLiteral("Asha Stores")) : std::nullopt, .amount = amount};
    }

    QString text(const Payment& p) { return pdftools::text(invoice_pdf::buildReceiptPdf(shop.repo, business, p)); }

    fixtures::Shop shop;
    Business business;
};

TEST_F(ReceiptPdf, WordsTitleAndPageFollowTheDirection)
{
    struct Case {
        QString direction;
        QStringList words;
        QStringList absent;
    };
    // "in" must produce receipt wording and "out" voucher wording. The absent lists make sure no
    // word from the other direction leaks through.
    for (const Case& c :
         {Case{QStringLiteral("in"),
               {QStringLiteral("PAYMENT RECEIPT"), QStringLiteral("RECEIVED WITH THANKS FROM"), QStringLiteral("Amount Received"),
                QStringLiteral("BILLS SETTLED"), QStringLiteral("Received as advance / on account."), QStringLiteral("Payer's Signature")},
               {QStringLiteral("VOUCHER"), QStringLiteral("PAID TO")}},
          Case{QStringLiteral("out"),
               {QStringLiteral("PAYMENT VOUCHER"), QStringLiteral("PAID TO"), QStringLiteral("Amount Paid"), QStringLiteral("BILLS PAID"),
                QStringLiteral("Paid as advance / on account."), QStringLiteral("Receiver's Signature")},
               {QStringLiteral("RECEIPT"), QStringLiteral("RECEIVED")}}}) {
        SCOPED_TRACE(c.direction.toStdString());
        Payment p = payment(c.direction, 1500, 20, shop.customerId);
        // The test then dereferences p.number, so recording has to assign the payment a number
        // through the reference.
        shop.repo.recordPayment(p, Allocations{});
        const QByteArray pdf = invoice_pdf::buildReceiptPdf(shop.repo, business, p);
        // A5 portrait, which pdfinfo reports without a size name.
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Page size")), QStringLiteral("419.53 x 595.28 pts"));
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
        // The title is the heading from the first word entry, a space, and the payment number.
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Title")), c.words[0] + QLatin1Char(' ') + *p.number);
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Author")), business.name);
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Producer")), QStringLiteral("Kestrune by Ombrevale (ombrevale.example)"));
        const QString all = pdftools::text(pdf);
        for (const QString& w : c.words)
            EXPECT_TRUE(all.contains(w)) << w.toStdString();
        for (const QString& w : c.absent)
            EXPECT_FALSE(all.contains(w)) << w.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("No. ") + *p.number));
        EXPECT_TRUE(all.contains(QStringLiteral("20 Jun 2024")));
        EXPECT_TRUE(all.contains(QStringLiteral("₹1,500.00")));
        // The amount is also written out in words, rupees only when there are no paise.
        EXPECT_TRUE(all.contains(QStringLiteral("Rupees One Thousand Five Hundred Only")));
        EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("Payment Mode\\s+Cash"))));
        EXPECT_TRUE(all.contains(QStringLiteral("Authorised Signatory")));
        EXPECT_TRUE(all.contains(QStringLiteral("Thank you for your business!")));
        // With no allocations there is no bill table, only the advance sentence.
        EXPECT_FALSE(all.contains(QStringLiteral("Bill Amount")));
        // Unlike table reports, a single-page receipt carries no page label.
        EXPECT_FALSE(all.contains(QStringLiteral("Page 1 of")));
    }
}

TEST_F(ReceiptPdf, AllocationRowsAndTheAdvanceRow)
{
    const QString june3 = bill(QStringLiteral("INV-3"), 3000, 3);
    Payment part = payment(QStringLiteral("in"), 5000, 20, shop.customerId);
    // 5000 paid against a 3000 bill leaves 5000 − 3000 = 2000, which shows as an advance row
    // inside the table.
    shop.repo.recordPayment(part, Allocations{{june3, 3000}});
    const QString withAdvance = text(part);
    EXPECT_TRUE(withAdvance.contains(QRegularExpression(QStringLiteral("Bill\\s+Date\\s+Bill Amount\\s+Settled"))));
    EXPECT_TRUE(withAdvance.contains(QRegularExpression(QStringLiteral("Invoice INV-3\\s+03 Jun 2024\\s+3,000.00\\s+3,000.00"))));
    EXPECT_TRUE(withAdvance.contains(QRegularExpression(QStringLiteral("Advance / on account\\s+2,000.00"))));
    // Once a table is shown, the advance appears as a row, and the advance sentence is left out.
    EXPECT_FALSE(withAdvance.contains(QStringLiteral("Received as advance")));

    const QString june5 = bill(QStringLiteral("INV-5"), 800, 5);
    Payment full = payment(QStringLiteral("in"), 800, 21, shop.customerId);
    shop.repo.recordPayment(full, Allocations{{june5, 800}});
    const QString settled = text(full);
    EXPECT_TRUE(settled.contains(QRegularExpression(QStringLiteral("Invoice INV-5\\s+05 Jun 2024\\s+800.00\\s+800.00"))));
    // A fully allocated payment has nothing left over, so there is no advance row.
    EXPECT_FALSE(settled.contains(QStringLiteral("Advance")));

    // Nothing allocated: the sentence instead of the table, even for nothing at all.
    Payment unallocated = payment(QStringLiteral("in"), 300, 22, shop.customerId);
    shop.repo.recordPayment(unallocated, Allocations{});
    EXPECT_TRUE(text(unallocated).contains(QStringLiteral("Received as advance / on account.")));
    // This zero payment is never recorded, yet it still gets the sentence rather than an empty
    // table.
    const QString none = text(payment(QStringLiteral("in"), 0, 22, shop.customerId));
    EXPECT_TRUE(none.contains(QStringLiteral("Received as advance / on account.")));
    EXPECT_FALSE(none.contains(QStringLiteral("Bill Amount")));

    // Rows from elsewhere: a missing amount or total counts 0, an unknown type prints the number alone.
    ReceiptData data{.business = business, .payment = payment(QStringLiteral("in"), 100, 20, std::nullopt)};
    // This row has no amount or total, and its type is not one the receipt knows.
    data.allocations << Row{{QStringLiteral("number"), QStringLiteral("X-1")}, {QStringLiteral("type"), QStringLiteral("mystery")},
                            {QStringLiteral("date"), QStringLiteral("2024-06-02")}};
    const QString odd = pdftools::text(invoice_pdf::renderReceiptPdf(data));
    // The row opens with the bare number and no type prefix, which the leading \n\s* anchor
    // enforces. Both amount columns show 0.00.
    EXPECT_TRUE(odd.contains(QRegularExpression(QStringLiteral("\\n\\s*X-1\\s+02 Jun 2024\\s+0.00\\s+0.00"))));
    // With 0 settled, the whole 100 counts as advance: 100 − 0 = 100.
    EXPECT_TRUE(odd.contains(QRegularExpression(QStringLiteral("Advance / on account\\s+100.00"))));
}

TEST_F(ReceiptPdf, PartyDetailsAndBalanceOnlyWithAStoredParty)
{
    Party asha = *shop.repo.party(shop.customerId);
    asha.billingAddress = QStringLiteral("4 Station Road, Pune");
    // The GSTIN is stored in lower case and expected upper case on the receipt.
    asha.gstin = QStringLiteral("27aaaca1234a1z5");
    shop.repo.saveParty(asha);
    bill(QStringLiteral("INV-1"), 1200, 1);
    Payment p = payment(QStringLiteral("in"), 1000, 20, shop.customerId);
    // Clearing the name makes the receipt take the name from the stored party record.
    p.partyName.reset();
    shop.repo.recordPayment(p);
    const QString named = text(p);
    EXPECT_TRUE(named.contains(QStringLiteral("Asha Stores")));
    EXPECT_TRUE(named.contains(QStringLiteral("4 Station Road, Pune")));
    EXPECT_TRUE(named.contains(QStringLiteral("Ph: 9876543210")));
    EXPECT_TRUE(named.contains(QStringLiteral("GSTIN: 27AAACA1234A1Z5")));
    // A 1200 bill less the 1000 payment leaves 200 owed by the party.
    EXPECT_TRUE(named.contains(QRegularExpression(QStringLiteral("Party balance after this payment\\s+₹200.00 receivable from party"))));

    Payment walkIn = payment(QStringLiteral("in"), 50, 20, std::nullopt);
    walkIn.partyName = QStringLiteral("Ramesh");
    shop.repo.recordPayment(walkIn);
    const QString counter = text(walkIn);
    EXPECT_TRUE(counter.contains(QStringLiteral("Ramesh")));
    // A payment with no party id shows only the typed name and no balance line.
    EXPECT_FALSE(counter.contains(QStringLiteral("Party balance")));
    walkIn.partyName.reset();
    // With neither an id nor a name, the party cell prints "-".
    EXPECT_TRUE(text(walkIn).contains(QRegularExpression(QStringLiteral("\\n\\s*-\\s+₹50.00"))));
    walkIn.partyId = QStringLiteral("no-such-party");
    // An id that matches no stored party also hides the balance line.
    EXPECT_FALSE(text(walkIn).contains(QStringLiteral("Party balance")));
}

// A reprint made after a later bill and a later payment shows what the first print showed.
TEST_F(ReceiptPdf, BalanceIsAsOfThePaymentOnAReprint)
{
    bill(QStringLiteral("INV-1"), 1200, 1);
    Payment p = payment(QStringLiteral("in"), 1000, 20, shop.customerId);
    shop.repo.recordPayment(p);
    const QRegularExpression balance200(QStringLiteral("Party balance after this payment\\s+₹200.00 receivable from party"));
    EXPECT_TRUE(text(p).contains(balance200));

    bill(QStringLiteral("INV-2"), 900, 25);
    Payment later = payment(QStringLiteral("in"), 2000, 28, shop.customerId);
    shop.repo.recordPayment(later);
    // 1200 + 900 billed less 1000 + 2000 received gives −900.
    EXPECT_EQ(shop.repo.party(shop.customerId)->balance, -900);
    // The first payment's reprint still shows 200, so the balance is worked out as of that payment
    // and ignores later entries.
    EXPECT_TRUE(text(p).contains(balance200));
    EXPECT_TRUE(text(later).contains(QRegularExpression(QStringLiteral("Party balance after this payment\\s+₹900.00 payable to party"))));

    // A payment not stored yet comes after everything stored.
    Payment draft = payment(QStringLiteral("out"), 900, 30, shop.customerId);
    // The unsaved outgoing 900 is placed after all stored entries, so −900 + 900 = 0, which prints
    // as Nil.
    EXPECT_TRUE(text(draft).contains(QRegularExpression(QStringLiteral("Party balance after this payment\\s+Nil \\(fully settled\\)"))));
}

TEST_F(ReceiptPdf, BalanceWords)
{
    struct Case {
        double balance;
        QString words;
    };
    // Leftovers as small as 0.004 and −0.008 still print as Nil. A negative balance is payable to
    // the party and a positive one is receivable, with Indian digit grouping: 125000.5 becomes
    // 1,25,000.50.
    for (const Case& c : {Case{0, QStringLiteral("Nil (fully settled)")}, Case{0.004, QStringLiteral("Nil (fully settled)")},
                          Case{-0.008, QStringLiteral("Nil (fully settled)")},
                          Case{-250, QStringLiteral("₹250.00 payable to party")},
                          Case{125000.5, QStringLiteral("₹1,25,000.50 receivable from party")}})
        EXPECT_EQ(invoice_pdf::balanceText(c.balance), c.words) << c.balance;
}

TEST_F(ReceiptPdf, ReferenceLabelAndNote)
{
    struct Case {
        QString mode;
        QString label;
    };
    // A cheque labels its reference "Cheque No."; other modes such as upi use "Reference".
    for (const Case& c : {Case{QStringLiteral("cheque"), QStringLiteral("Cheque No.")}, Case{QStringLiteral("upi"), QStringLiteral("Reference")}}) {
        SCOPED_TRACE(c.mode.toStdString());
        ReceiptData data{.business = business, .payment = payment(QStringLiteral("in"), 100, 20, std::nullopt)};
        data.payment.mode = c.mode;
        data.payment.reference = QStringLiteral("004512");
        data.payment.note = QStringLiteral("June rent");
        const QString all = pdftools::text(invoice_pdf::renderReceiptPdf(data));
        EXPECT_TRUE(all.contains(QRegularExpression(c.label + QStringLiteral("\\s+004512"))));
        EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("Note\\s+June rent"))));
        // This payment was never recorded, so it has no number and "-" stands in its place.
        EXPECT_TRUE(all.contains(QStringLiteral("No. -")));
    }
}

TEST_F(ReceiptPdf, SignatureBoxKeepsItsSizeWithoutAPicture)
{
    testenv::TempDir dir;
    const QString picture = dir.path() + QStringLiteral("/sign.png");
    // A solid dark blue fill means any pixel inside the box shows whether the picture was drawn.
    QImage sign(200, 60, QImage::Format_RGB32);
    sign.fill(Qt::darkBlue);
    ASSERT_TRUE(sign.save(picture));
    ReceiptData data{.business = business, .payment = payment(QStringLiteral("in"), 100, 20, std::nullopt)};
    data.business.signaturePath = picture;
    auto signature = [&](bool on) {
        data.business.settings.insert(QStringLiteral("show_signature"), on);
        const QList<pdf::Placement> found = invoice_pdf::receiptDocument(data).layout().find(QStringLiteral("signature"));
        // An empty rectangle when there is no signature placement makes the ASSERT below fail
        // cleanly.
        return found.isEmpty() ? QRectF() : found.first().rect;
    };
    const QRectF with = signature(true), without = signature(false);
    ASSERT_FALSE(with.isEmpty());
    // The box keeps its size whether the picture is on or off, so turning the setting off does not
    // shift the layout.
    EXPECT_EQ(with.size(), without.size());
    // The picture is drawn only when the setting is on.
    data.business.settings.insert(QStringLiteral("show_signature"), true);
    // At 72 dpi, layout points map one to one onto pixels, so the box centre can be sampled
    // directly.
    const QImage shown = invoice_pdf::receiptDocument(data).toImage(0, 72);
    data.business.settings.insert(QStringLiteral("show_signature"), false);
    const QImage hidden = invoice_pdf::receiptDocument(data).toImage(0, 72);
    const QPoint inBox = with.center().toPoint();
    EXPECT_EQ(shown.pixelColor(inBox), QColor(Qt::darkBlue));
    EXPECT_EQ(hidden.pixelColor(inBox), QColor(Qt::white));
}

TEST_F(ReceiptPdf, ManyBillsRunOnWithPageNumbers)
{
    Allocations allocations;
    // Forty bills of 100, dated on days 1 + i % 28, which is more rows than fit on one A5 page.
    for (int i = 1; i <= 40; ++i)
        allocations.emplace_back(bill(QStringLiteral("INV-%1").arg(i), 100, 1 + i % 28), 100);
    Payment p = payment(QStringLiteral("in"), 4000, 29, shop.customerId);
    shop.repo.recordPayment(p, allocations);
    const QByteArray pdf = invoice_pdf::buildReceiptPdf(shop.repo, business, p);
    ASSERT_EQ(pdftools::infoValue(pdf, QStringLiteral("Pages")), QStringLiteral("2"));
    EXPECT_TRUE(pdftools::text(pdf, 1).contains(QStringLiteral("Page 1 of 2")));
    const QString second = pdftools::text(pdf, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("Page 2 of 2")));
    // The bill table header repeats on the second page.
    EXPECT_TRUE(second.contains(QRegularExpression(QStringLiteral("Bill\\s+Date\\s+Bill Amount\\s+Settled"))));
    const QString all = pdftools::text(pdf);
    for (int i = 1; i <= 40; ++i)
        ASSERT_EQ(all.count(QRegularExpression(QStringLiteral("Invoice INV-%1\\s").arg(i))), 1) << i;
}

// Writes receipts as PNG for a person to look at, when KESTRUNE_SCREENSHOTS names a folder.
TEST_F(ReceiptPdf, Screenshots)
{
    const QString out = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SCREENSHOTS is not set";
    QDir().mkpath(out);
    Party asha = *shop.repo.party(shop.customerId);
    asha.billingAddress = QStringLiteral("4 Station Road, Pune 411001");
    asha.gstin = QStringLiteral("27AAACA1234A1Z5");
    shop.repo.saveParty(asha);
    const QString a = bill(QStringLiteral("INV-3"), 3000, 3), b = bill(QStringLiteral("INV-4"), 1250.5, 4);
    Payment in = payment(QStringLiteral("in"), 5000, 20, shop.customerId);
    in.mode = QStringLiteral("cheque");
    in.reference = QStringLiteral("004512");
    in.note = QStringLiteral("Against June bills");
    shop.repo.recordPayment(in, Allocations{{a, 3000}, {b, 1250.5}});
    // The test data business takes the stored business id so repository lookups for its payments
    // still find its data.
    Business shopOf = invoice_testdata::shop();
    shopOf.id = shop.bizId;
    const QString logo = out + QStringLiteral("/receipt-logo.png");
    QImage mark(120, 60, QImage::Format_RGB32);
    mark.fill(QColor(0x3D, 0x3B, 0xF3));
    // The logo is written into the output folder, so the images refer to a file that stays after
    // the test.
    mark.save(logo);
    shopOf.logoPath = logo;
    // Rendering at 110 dpi is enough for a person to read the saved image.
    pdftools::render(invoice_pdf::buildReceiptPdf(shop.repo, shopOf, in), 110).save(out + QStringLiteral("/receipt-in.png"));
    // An outgoing payment to the supplier, with no allocations, shows the voucher layout with the
    // advance sentence.
    Payment outP = payment(QStringLiteral("out"), 700, 21, shop.supplierId);
    outP.partyName = QStringLiteral("Bharat Supplies");
    shop.repo.recordPayment(outP, Allocations{});
    pdftools::render(invoice_pdf::buildReceiptPdf(shop.repo, shopOf, outP), 110).save(out + QStringLiteral("/receipt-out.png"));
}

} // namespace
