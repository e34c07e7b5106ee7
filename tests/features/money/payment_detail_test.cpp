// The payment's page and the pane of the payments tab: what it shows of the payment, its bills and
// advance, the WhatsApp message and link, the receipt and voucher files, and deleting from it.
#include "payment_screens_fixture.h"

#include "core/brand_info.h"
#include "features/money/money_common.h"
#include "features/money/payment_detail.h"
#include "features/money/payments_tab.h"
#include "services/pdf_test_tools.h"
#include "ui/controls/kv.h"
#include "ui/controls/moneytext.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using money::PaymentDetailBody;
using money::PaymentDetailScreen;

PaymentDetailScreen* openPage(PaymentApp& s, const QString& id)
{
    // Opens the route at a window width of 900 and hands back the page only when it is a
    // PaymentDetailScreen. Any other page gives nullptr, which the first test asserts against.
    s.app.open(900, QStringLiteral("/money/payment/") + id);
    return dynamic_cast<PaymentDetailScreen*>(s.app.page());
}

// The amounts of the bill rows and the advance row, in order ("advance" marks the last).
QStringList billLines(const AppFixture& app)
{
    QStringList out;
    // Bill rows are found by their shared object name, and rows hidden in the window are skipped.
    // A row that is kept but not shown therefore never counts as a settled bill.
    for (QWidget* row : app.window->findChildren<QWidget*>(QStringLiteral("payment_bill"))) {
        if (!row->isVisibleTo(app.window.get()))
            continue;
        // Each line is the row's title, a space, then its amount text, for example "Invoice INV-1
        // ₹600.00".
        out << row->findChild<QLabel*>(QStringLiteral("bill_title"))->text() + u' '
                   + row->findChild<MoneyText*>(QStringLiteral("bill_amount"))->text();
    }
    // The advance row is looked up on its own and appended after the bills with the word
    // "advance". That makes it the last entry and keeps it apart from any bill title.
    if (auto* advance = app.find<QWidget>(QStringLiteral("payment_advance")); advance && advance->isVisibleTo(app.window.get()))
        out << QStringLiteral("advance ") + advance->findChild<MoneyText*>(QStringLiteral("bill_amount"))->text();
    return out;
}

TEST(PaymentDetail, ShowsTheBillsSettledAndWhatIsLeftAsAdvance)
{
    PaymentApp s;
    // Paying 1000 with 600 allocated to the first bill leaves 1000 - 600 = 400, which the page
    // shows as the advance row.
    const Payment part = s.pay(1000, Allocations{{s.bill1, 600}});
    ASSERT_NE(openPage(s, part.id), nullptr);
    EXPECT_EQ(billLines(s.app), (QStringList{"Invoice INV-1 ₹600.00", "advance ₹400.00"}));
    EXPECT_EQ(s.app.find<QWidget>(QStringLiteral("payment_advance"))->findChild<QLabel*>(QStringLiteral("bill_title"))->text(),
              QStringLiteral("Advance (not linked to a bill)"));
    // The title is built from the payment's stored number, so a payment without a number would not
    // match this string.
    EXPECT_EQ(dynamic_cast<PaymentDetailScreen*>(s.app.page())->title(), QStringLiteral("Payment in ") + *part.number);

    // Allocations adding up to the amount leave no advance row; none at all says so in words.
    const Payment whole = s.pay(250, Allocations{{s.bill2, 250}});
    // Allocating 250 of a 250 payment leaves 250 - 250 = 0. No advance row appears, so only the
    // bill line is expected.
    openPage(s, whole.id);
    EXPECT_EQ(billLines(s.app), QStringList{"Invoice INV-2 ₹250.00"});
    // An outgoing payment with an empty allocation list has no bill rows at all. The page shows
    // the "payment_no_bills" note in their place.
    const Payment advance = s.pay(90, Allocations{}, QStringLiteral("out"));
    openPage(s, advance.id);
    EXPECT_EQ(billLines(s.app), QStringList());
    EXPECT_EQ(s.app.find<QLabel>(QStringLiteral("payment_no_bills"))->text(),
              QStringLiteral("Not linked to any bill. Kept as advance paid in the party ledger."));
}

TEST(PaymentDetail, HeaderRowsFollowWhatThePaymentHas)
{
    PaymentApp s;
    // The customer still owes 250 after paying 600 of 850.
    const Payment upi = s.pay(600, std::nullopt, QStringLiteral("in"), QStringLiteral("upi"), QStringLiteral("UTR991"));
    openPage(s, upi.id);
    // A KV row that is missing or hidden both read as "(none)". The expectations below can then
    // assert that a row is absent without caring how the page leaves it out.
    const auto value = [&](const char* name) {
        auto* kv = s.app.find<KV>(QString::fromLatin1(name));
        return kv && kv->isVisibleTo(s.app.window.get()) ? kv->valueLabel()->text() : QStringLiteral("(none)");
    };
    EXPECT_EQ(value("payment_party"), QStringLiteral("Asha & Sons #1"));
    EXPECT_EQ(value("payment_party_balance"), QStringLiteral("₹250.00"));
    EXPECT_EQ(value("payment_mode"), QStringLiteral("UPI"));
    EXPECT_EQ(value("payment_reference"), QStringLiteral("UTR991"));
    EXPECT_EQ(value("payment_note"), QStringLiteral("(none)"));
    EXPECT_NE(s.app.find<QWidget>(QStringLiteral("payment_party_tap")), nullptr);

    // Without a party: a dash, no tap, no balance.
    Payment walkIn{.businessId = s.biz, .direction = QStringLiteral("in"), .amount = 50};
    s.q().savePayment(walkIn, Allocations{});
    openPage(s, walkIn.id);
    EXPECT_EQ(value("payment_party"), QStringLiteral("\u2014"));
    EXPECT_EQ(value("payment_party_balance"), QStringLiteral("(none)"));
    EXPECT_EQ(s.app.find<QWidget>(QStringLiteral("payment_party_tap")), nullptr);

    // An unknown id: "Payment" and not found; a deleted one keeps its title.
    auto* missing = openPage(s, QStringLiteral("nope"));
    EXPECT_EQ(missing->title(), QStringLiteral("Payment"));
    EXPECT_TRUE(s.app.find<QWidget>(QStringLiteral("payment_not_found"))->isVisibleTo(s.app.window.get()));
    s.q().deletePayment(upi);
    // Reopening after the delete loads the deleted row again: the title keeps its number while the
    // not-found block shows. The share button is then absent.
    auto* gone = openPage(s, upi.id);
    EXPECT_EQ(gone->title(), QStringLiteral("Payment in ") + *upi.number);
    EXPECT_TRUE(s.app.find<QWidget>(QStringLiteral("payment_not_found"))->isVisibleTo(s.app.window.get()));
    EXPECT_EQ(s.app.find<QWidget>(QStringLiteral("payment_share")), nullptr);
}

// paymentMessage is called directly with a business, a payment and an optional party. No app or
// database is needed.
TEST(PaymentDetail, WhatsAppMessageTable)
{
    const Business shop{.name = QStringLiteral("Sharma Store")};
    const Party owes{.name = QStringLiteral("Asha"), .balance = 250};
    const Party settled{.name = QStringLiteral("Asha"), .balance = 0};
    const Party advance{.name = QStringLiteral("Asha"), .balance = -100};
    const QDateTime day = QDate(2025, 3, 5).startOfDay();
    const Payment in{.direction = QStringLiteral("in"), .number = QStringLiteral("RCPT-7"), .date = day,
                     .partyName = QStringLiteral("Stored name"), .amount = 1500, .mode = QStringLiteral("upi"),
                     .reference = QStringLiteral("UTR1")};
    // The bare copy drops number, reference and stored party name and switches to cash. It
    // therefore greets "Dear ," and has no receipt line.
    Payment bare = in;
    bare.number.reset();
    bare.reference.reset();
    bare.partyName.reset();
    bare.mode = QStringLiteral("cash");
    // The outgoing copy keeps the amount and date but takes a voucher number and bank mode, with
    // no reference.
    Payment out = in;
    out.direction = QStringLiteral("out");
    out.number = QStringLiteral("PAY-3");
    out.mode = QStringLiteral("bank");
    out.reference.reset();

    // Every incoming case shares this prefix: the amount 1500 is shown as ₹1,500.00 with grouping,
    // followed by the formatted date.
    const QString thanks = QStringLiteral("Thank you! We have received ₹1,500.00 on 05 Mar 2025 by ");
    struct Case {
        const char* name;
        Payment payment;
        std::optional<Party> party;
        QStringList lines;
    };
    // A positive party balance (250) prints "Balance due". Zero and negative (-100) both print
    // "fully settled". With no party, the name comes from the payment's stored partyName. The
    // outgoing case prints no balance line even though the party owes.
    const std::vector<Case> cases{
        {"in, owes", in, owes,
         {"Dear Asha,", "", thanks + "UPI (Ref UTR1).", "Receipt no: RCPT-7", "Balance due: ₹250.00", "", "- Sharma Store"}},
        {"in, settled", in, settled,
         {"Dear Asha,", "", thanks + "UPI (Ref UTR1).", "Receipt no: RCPT-7", "Your account is fully settled.", "",
          "- Sharma Store"}},
        {"in, paid ahead", in, advance,
         {"Dear Asha,", "", thanks + "UPI (Ref UTR1).", "Receipt no: RCPT-7", "Your account is fully settled.", "",
          "- Sharma Store"}},
        {"in, stored name only", in, std::nullopt,
         {"Dear Stored name,", "", thanks + "UPI (Ref UTR1).", "Receipt no: RCPT-7", "Your account is fully settled.", "",
          "- Sharma Store"}},
        {"in, nothing", bare, std::nullopt,
         {"Dear ,", "", thanks + "Cash.", "Your account is fully settled.", "", "- Sharma Store"}},
        {"out", out, owes,
         {"Dear Asha,", "", "We have paid ₹1,500.00 on 05 Mar 2025 by Bank transfer.", "Voucher no: PAY-3", "",
          "- Sharma Store"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is split on newlines and compared line by line, so the blank lines and their
        // positions are checked too.
        EXPECT_EQ(money::paymentMessage(shop, c.payment, c.party).split(u'\n'), c.lines);
    }
}

TEST(PaymentDetail, WhatsAppLinkCarriesTheWholeMessageAndTheIndianNumber)
{
    PaymentApp s;
    const Payment p = s.pay(600, std::nullopt);
    openPage(s, p.id);
    // The click goes to the fake URL service, whose "opened" list records every URL asked for,
    // whether or not it was accepted.
    s.app.find<QPushButton>(QStringLiteral("payment_whatsapp"))->click();
    ASSERT_EQ(s.urls().opened.size(), 1);
    const QUrl url = s.urls().opened.front();
    EXPECT_EQ(url.host(), QStringLiteral("wa.me"));
    // The path is the party's number carrying the Indian country prefix, as the test name says.
    EXPECT_EQ(url.path(), QStringLiteral("/919876543210"));
    // FullyDecoded turns the percent-encoded rupee sign and newlines back into plain text before
    // comparing.
    const QString text = QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    const QString message = money::paymentMessage(*s.app.state->biz(), p, s.app.repo->party(s.customer));
    // The expected text is rebuilt from the same business, payment and party, then passed through
    // brand_info::signed_. This shows the link carries the signed message whole.
    EXPECT_EQ(text, brand_info::signed_(message));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Dear Asha & Sons #1,\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Balance due: ₹250.00"))) << text.toStdString();

    // A payment without a party opens WhatsApp without a number; a refusal says so.
    Payment walkIn{.businessId = s.biz, .direction = QStringLiteral("in"), .amount = 50};
    s.q().savePayment(walkIn, Allocations{});
    openPage(s, walkIn.id);
    // With answer set to false the fake refuses to open the URL. The attempt is still recorded,
    // which is why the count becomes 2 before the toast is checked.
    s.urls().answer = false;
    s.app.find<QPushButton>(QStringLiteral("payment_whatsapp"))->click();
    ASSERT_EQ(s.urls().opened.size(), 2);
    // A payment without a party gives a bare "/" path, so WhatsApp opens with no number.
    EXPECT_EQ(s.urls().opened.back().path(), QStringLiteral("/"));
    EXPECT_EQ(s.toastText(), QStringLiteral("Could not open WhatsApp"));
}

TEST(PaymentDetail, SharesTheVoucherUnderItsNameAndReprintsTheBalanceAsOfThePayment)
{
    PaymentApp s;
    // Two earlier outgoing payments make the third one the voucher numbered PAY-3, which the
    // ASSERT confirms before the file name is checked.
    s.pay(10, Allocations{}, QStringLiteral("out"));
    s.pay(20, Allocations{}, QStringLiteral("out"));
    const Payment voucher = s.pay(300, Allocations{}, QStringLiteral("out"));
    ASSERT_EQ(voucher.number, QStringLiteral("PAY-3"));
    openPage(s, voucher.id);
    const QString path = QDir(s.app.dir.path()).filePath(QStringLiteral("voucher.pdf"));
    // The fake save panel writes to nextSavePath. The PDF appears asynchronously, so the test
    // waits up to ten seconds for the file.
    s.panels().nextSavePath = path;
    s.app.find<QPushButton>(QStringLiteral("payment_share"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
    EXPECT_EQ(s.panels().lastSuggestedName, QStringLiteral("Payment PAY-3.pdf"));
    EXPECT_EQ(s.app.find<QPushButton>(QStringLiteral("payment_share"))->text(), QStringLiteral("Share voucher"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray pdf = saved.readAll();

    // The receipt of a payment in, printed, then printed again after a later bill.
    const Payment receipt = s.pay(600, std::nullopt);
    auto* page = openPage(s, receipt.id);
    // The static_cast relies on the app's printer service being the fake print service that
    // records jobs.
    auto& printer = static_cast<platform::fakes::FakePrintService&>(*s.app.services.printer);
    s.app.find<QPushButton>(QStringLiteral("payment_print"))->click();
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs.back().name, QStringLiteral("Receipt ") + *receipt.number);
    // A new 1000 bill for the same customer, dated tomorrow, raises the party's current balance
    // after the receipt. The second print must still show the balance as of the payment.
    fixtures::insertDoc(s.app.repo->db(), s.biz, {.date = calc::ymd(QDate::currentDate().addDays(1)), .partyId = s.customer,
                                                  .number = QStringLiteral("INV-3"), .total = 1000});
    AppFixture::settle();
    s.app.find<QPushButton>(QStringLiteral("payment_print"))->click();
    ASSERT_EQ(printer.jobs.size(), 2);
    // When pdftotext is missing the test stops here. The print-job counts and names above are
    // still checked.
    if (!pdftools::has(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_TRUE(pdftools::text(pdf).contains(QStringLiteral("PAYMENT VOUCHER")));
    // The \s+ lets the label and the amount be split by any run of spaces or line breaks in the
    // extracted text.
    const QRegularExpression asOfPayment(QStringLiteral("Party balance after this payment\\s+₹250.00 receivable from party"));
    EXPECT_TRUE(pdftools::text(printer.jobs[0].pdf).contains(asOfPayment)) << pdftools::text(printer.jobs[0].pdf).toStdString();
    EXPECT_TRUE(pdftools::text(printer.jobs[1].pdf).contains(asOfPayment)) << pdftools::text(printer.jobs[1].pdf).toStdString();
    EXPECT_EQ(page->body()->receiptPdf().isEmpty(), false);
}

TEST(PaymentDetail, DeletingAChequePaymentReopensItsBillsCancelsItsChequeAndGoesBack)
{
    PaymentApp s;
    // Cheque mode with a ChequeInfo stores a cheque alongside the payment, so chequeId must be set
    // before the page is opened.
    const Payment p = s.pay(850, std::nullopt, QStringLiteral("in"), QStringLiteral("cheque"), std::nullopt,
                            money::ChequeInfo{.number = QStringLiteral("004512")});
    ASSERT_TRUE(p.chequeId);
    // Opening /money first and then pushing the detail route gives the page somewhere to go back
    // to, which the last check relies on.
    s.app.open(900, QStringLiteral("/money"));
    s.app.router->push(QStringLiteral("/money/payment/") + p.id);
    AppFixture::settle();
    EXPECT_TRUE(s.app.find<QWidget>(QStringLiteral("payment_cheque"))->isVisibleTo(s.app.window.get()));
    EXPECT_EQ(s.app.find<money::ChequeChip>(QStringLiteral("payment_cheque_chip"))->code(), QStringLiteral("pending"));
    // The cheque's status changes from its card; the chip follows once the page reads again.
    s.app.find<QPushButton>(QStringLiteral("payment_cheque_status"))->click();
    ASSERT_EQ(s.overlays().size(), 1);
    s.overlays().front()->finish(QStringLiteral("deposited"));
    AppFixture::settle();
    EXPECT_EQ(s.app.find<money::ChequeChip>(QStringLiteral("payment_cheque_chip"))->code(), QStringLiteral("deposited"));
    s.app.find<QPushButton>(QStringLiteral("payment_delete"))->click();
    ASSERT_EQ(s.overlays().size(), 1);
    // All labels of the confirmation overlay are gathered and joined with "|". The amount, party
    // and warning can then be found in one string wherever they sit.
    QStringList said;
    for (QLabel* l : s.overlays().front()->findChildren<QLabel*>())
        said << l->text();
    EXPECT_TRUE(said.join(u'|').contains(QStringLiteral("₹850.00 · Asha & Sons #1\nBills settled by this payment will become unpaid again.")))
        << said.join(u'|').toStdString();
    s.overlays().front()->finish(true);
    AppFixture::settle();

    // Runs a single-value query bound to the payment id and returns it as text. A NULL reads as an
    // empty string.
    const auto one = [&](const QString& sql) { return s.app.repo->db().scalar(sql, {p.id}).toString(); };
    EXPECT_FALSE(one(QStringLiteral("SELECT deleted_at FROM payments WHERE id = ?")).isEmpty());
    EXPECT_EQ(one(QStringLiteral("SELECT status FROM cheques WHERE payment_id = ?")), QStringLiteral("cancelled"));
    EXPECT_FALSE(one(QStringLiteral("SELECT deleted_at FROM cheques WHERE payment_id = ?")).isEmpty());
    // The sum of "paid" over every document is back to 0, so each bill the 850 payment settled is
    // unpaid again.
    EXPECT_EQ(s.app.repo->db().scalar(QStringLiteral("SELECT SUM(paid) FROM documents")).toDouble(), 0.0);
    EXPECT_EQ(s.toastText(), QStringLiteral("Payment deleted"));
    EXPECT_EQ(dynamic_cast<PaymentDetailScreen*>(s.app.page()), nullptr) << "the page went back";
}

TEST(PaymentDetail, DeletingTheSelectedPaymentInTheTabLeavesTheChoosingPane)
{
    PaymentApp s;
    const Payment p = s.pay(600, std::nullopt);
    s.app.open(1200, QStringLiteral("/money"));
    // The tab is built by hand with the app's context and parented to the current page, so it is
    // deleted along with that page.
    auto* tab = new money::PaymentsTab(s.ctx(), s.app.page());
    tab->resize(1200, 800);
    tab->show();
    AppFixture::settle();
    // Tapping a payment selects it and fills the detail pane, which must exist before its delete
    // button is clicked.
    tab->tap(p.id);
    AppFixture::settle();
    ASSERT_NE(tab->detail(), nullptr);
    tab->detail()->findChild<QPushButton*>(QStringLiteral("payment_delete"))->click();
    ASSERT_EQ(s.overlays().size(), 1);
    s.overlays().front()->finish(true);
    AppFixture::settle();
    // After the delete, the selection is cleared and the detail pane is dropped, leaving the
    // "payments_select" placeholder.
    EXPECT_EQ(tab->selected(), QString());
    EXPECT_EQ(tab->detail(), nullptr);
    auto* choose = tab->findChild<QWidget*>(QStringLiteral("payments_select"));
    ASSERT_NE(choose, nullptr);
    EXPECT_TRUE(choose->isVisibleTo(tab));
    EXPECT_EQ(choose->findChild<QLabel*>(QStringLiteral("empty_title"))->text(), QStringLiteral("Select a payment to see details"));
}

} // namespace
