/*
 * Tests the payment panel's figures, mode labels and live widgets. Pure helpers are checked with
 * case tables: the balance notice, the change caption, amount and colour, and the text put back
 * into amount fields. The UI tests build a PaymentPanel over the fixture's controller, work its
 * buttons and fields as a user would, and read both the controller's cart and the labels, so every
 * change is checked in both places. The UPI tests render the panel's QR view and decode it,
 * comparing the decoded text to a link built by calc::upiLink.
 */
#include "posfixture.h"

#include "core/calc.h"
#include "features/pos/pos_payment.h"
#include "ui/controls/appfield.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <ZXing/ReadBarcode.h>

using pos::PaymentFigures;

namespace {

// The text of the QR code in the picture, decoded by the same library that reads codes at the counter.
QString decodeQr(const QImage& picture)
{
    // The reader takes 8-bit luminance; passing bytesPerLine lets it step over any padding at the
    // end of each row.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdWString(result.text()) : QString();
}

} // namespace

TEST(PaymentFigures, BalanceNotice)
{
    struct Case {
        double balance;
        bool party;
        const char* text; // empty: no notice
        bool pick;
    };
    // Balances under one paisa either way give no notice; a positive balance is unpaid credit and
    // offers a pick only when no customer is set; a negative one reports overpayment with no pick.
    const Case cases[] = {
        {0.005, false, "", false},
        {-0.009, false, "", false},
        {250, false, "Unpaid (credit): ₹250.00 · pick a customer", true},
        {250, true, "Unpaid (credit): ₹250.00", false},
        {-100, false, "Payments are more than the bill by ₹100.00", false},
    };
    for (const Case& c : cases) {
        PaymentFigures f;
        f.balance = c.balance;
        f.hasParty = c.party;
        const auto notice = f.balanceNotice();
        EXPECT_EQ(notice ? notice->text : QString(), QString::fromUtf8(c.text)) << c.balance;
        EXPECT_EQ(notice && notice->pick, c.pick) << c.balance;
    }
}

TEST(PaymentFigures, ChangeFigureAndAmountText)
{
    struct Case {
        double received, due;
        const char* caption;
        double amount;
        QRgb color;
    };
    // Nothing received shows the whole due with colour 0; receiving more or exactly the due shows
    // Return in green, less shows Short in red, e.g. 400 against 450 gives Short 50. The last case
    // checks a shortfall of 0.2 within 1e-9.
    const Case cases[] = {{0, 450, "Cash due", 450, 0}, {500, 450, "Return", 50, theme::fixed::green},
                          {450, 450, "Return", 0, theme::fixed::green}, {400, 450, "Short", 50, theme::fixed::red},
                          {100.1, 100.3, "Short", 0.2, theme::fixed::red}};
    for (const Case& c : cases) {
        const pos::ChangeFigure f = pos::changeFigure(c.received, c.due);
        EXPECT_EQ(f.caption, QString::fromLatin1(c.caption));
        EXPECT_NEAR(f.amount, c.amount, 1e-9);
        EXPECT_EQ(f.color, c.color);
    }
    // Zero and negative amounts show as an empty field; others drop trailing zeros and keep at
    // most two decimals.
    EXPECT_EQ(pos::amountText(0), QString());
    EXPECT_EQ(pos::amountText(-3), QString());
    EXPECT_EQ(pos::amountText(500), QStringLiteral("500"));
    EXPECT_EQ(pos::amountText(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(pos::amountText(12.345), QStringLiteral("12.35"));
}

TEST(PaymentModes, LabelsAndFallback)
{
    EXPECT_EQ(pos::posModeLabel(QStringLiteral("upi")), QStringLiteral("UPI"));
    EXPECT_EQ(pos::posModeLabel(QStringLiteral("credit")), QStringLiteral("Credit"));
    // An unknown mode shows its own key and the wallet icon.
    EXPECT_EQ(pos::posModeLabel(QStringLiteral("cheque")), QStringLiteral("cheque"));
    EXPECT_EQ(pos::posModeIcon(QStringLiteral("cheque")), Icon::wallet);
}

class PaymentPanelTest : public PosUiTest {
protected:
    // The panel is parented to the window; showing it and processing events lets its first layout
    // and labels settle before the test reads them.
    pos::PaymentPanel* panel(std::function<void()> pick = {})
    {
        auto* p = new pos::PaymentPanel(*ctl, std::move(pick), window.get());
        p->resize(460, 600);
        p->show();
        QCoreApplication::processEvents();
        return p;
    }
    // Saves the business with the given UPI id and resets settings to just the demo flag.
    void setUpi(const std::optional<QString>& id, bool demo = false)
    {
        Business b = *repo.business(bizId);
        b.upiId = id;
        repo.saveBusiness(b);
        setSettings(settingsOf({{"is_demo", demo}}));
    }
    QString text(const QObject* in, const char* name) { return child<QLabel>(in, name)->text(); }
};

TEST_F(PaymentPanelTest, SplitPaidMoreThanTheBill)
{
    setUpi(QStringLiteral("shop@upi"));
    ctl->add(plainItem(QStringLiteral("Saree"), 700));
    pos::PaymentPanel* p = panel();
    child<QPushButton>(p, "pay_split")->click();
    ASSERT_TRUE(ctl->cart().split);
    ASSERT_EQ(ctl->cart().splits.size(), 2);
    QList<AppField*> amounts = p->findChildren<AppField*>(QStringLiteral("split_amount"));
    ASSERT_EQ(amounts.size(), 2);
    EXPECT_EQ(amounts[0]->text(), QStringLiteral("700"));
    amounts[0]->lineEdit()->selectAll();
    QTest::keyClicks(amounts[0]->lineEdit(), QStringLiteral("500"));
    // The minus sign is dropped, so the second row holds 300 and the rows total 800 against a 700
    // bill.
    QTest::keyClicks(amounts[1]->lineEdit(), QStringLiteral("-300"));
    EXPECT_EQ(amounts[1]->text(), QStringLiteral("300"));
    EXPECT_DOUBLE_EQ(ctl->cart().splits[1].amount, 300);
    EXPECT_FALSE(child<QWidget>(p, "pay_notice")->isHidden());
    EXPECT_EQ(text(p, "pay_notice_text"), QStringLiteral("Payments are more than the bill by ₹100.00"));
    EXPECT_TRUE(child<QPushButton>(p, "pay_notice_pick")->isHidden());
    // The cash row's 500 is still owed in cash because nothing has been received yet.
    EXPECT_EQ(text(p, "change_caption"), QStringLiteral("Cash due"));
    EXPECT_EQ(text(p, "change_amount"), QStringLiteral("₹500.00"));
    EXPECT_EQ(text(p, "upi_amount"), QStringLiteral("₹300.00"));

    // Both rows may go while there are two; the last one stays.
    for (QToolButton* remove : p->findChildren<QToolButton*>(QStringLiteral("split_remove")))
        EXPECT_TRUE(remove->isEnabled());
    p->findChildren<QToolButton*>(QStringLiteral("split_remove")).first()->click();
    // Removed rows are destroyed later; flushing deferred deletes keeps them out of the
    // findChildren counts below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(ctl->cart().splits.size(), 1);
    EXPECT_EQ(ctl->cart().splits[0].mode, QStringLiteral("upi"));
    const QList<QToolButton*> left = p->findChildren<QToolButton*>(QStringLiteral("split_remove"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_FALSE(left[0]->isEnabled());
    EXPECT_EQ(p->findChildren<AppField*>(QStringLiteral("split_amount"))[0]->text(), QStringLiteral("300"));

    // Turning split off leaves the single remaining row's mode as the cart's mode.
    child<QPushButton>(p, "pay_split")->click();
    EXPECT_FALSE(ctl->cart().split);
    EXPECT_EQ(ctl->cart().mode, QStringLiteral("upi"));
}

TEST_F(PaymentPanelTest, ChangeToReturnAndShortfall)
{
    ctl->add(plainItem(QStringLiteral("Shirt"), 450));
    pos::PaymentPanel* p = panel();
    EXPECT_EQ(text(p, "change_caption"), QStringLiteral("Cash due"));
    EXPECT_EQ(text(p, "change_amount"), QStringLiteral("₹450.00"));
    // Quick cash of 500 on a 450 bill gives Return ₹50.00.
    child<QPushButton>(p, "cash_plus_500")->click();
    EXPECT_DOUBLE_EQ(ctl->cart().cashReceived, 500);
    EXPECT_EQ(child<AppField>(p, "cash_received")->text(), QStringLiteral("500"));
    EXPECT_EQ(text(p, "change_caption"), QStringLiteral("Return"));
    EXPECT_EQ(text(p, "change_amount"), QStringLiteral("₹50.00"));
    EXPECT_TRUE(child<QLabel>(p, "change_amount")->styleSheet().contains(theme::argb(theme::fixed::green).name()));

    QLineEdit* field = child<AppField>(p, "cash_received")->lineEdit();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("400"));
    EXPECT_DOUBLE_EQ(ctl->cart().cashReceived, 400);
    EXPECT_EQ(text(p, "change_caption"), QStringLiteral("Short"));
    EXPECT_EQ(text(p, "change_amount"), QStringLiteral("₹50.00"));
    EXPECT_TRUE(child<QLabel>(p, "change_amount")->styleSheet().contains(theme::argb(theme::fixed::red).name()));

    child<QPushButton>(p, "cash_exact")->click();
    EXPECT_DOUBLE_EQ(ctl->cart().cashReceived, 450);
    EXPECT_EQ(text(p, "change_amount"), QStringLiteral("₹0.00"));

    // Another mode clears what was received, and the field empties.
    child<QToolButton>(p, "pay_mode_upi")->click();
    child<QToolButton>(p, "pay_mode_cash")->click();
    EXPECT_DOUBLE_EQ(ctl->cart().cashReceived, 0);
    EXPECT_TRUE(child<AppField>(p, "cash_received")->text().isEmpty());
}

TEST_F(PaymentPanelTest, CreditWithoutACustomerOffersPick)
{
    ctl->add(plainItem(QStringLiteral("Shirt"), 450));
    int picks = 0;
    pos::PaymentPanel* p = panel([&] { ++picks; });
    child<QToolButton>(p, "pay_mode_credit")->click();
    EXPECT_EQ(text(p, "pay_notice_text"), QStringLiteral("Unpaid (credit): ₹450.00 · pick a customer"));
    child<QPushButton>(p, "pay_notice_pick")->click();
    EXPECT_EQ(picks, 1);
    // The change area is hidden while credit is the mode.
    EXPECT_TRUE(child<QWidget>(p, "pay_change")->isHidden());
}

TEST_F(PaymentPanelTest, NothingToPayDisablesSplit)
{
    ctl->add(plainItem(QStringLiteral("Sample"), 0));
    pos::PaymentPanel* p = panel();
    EXPECT_FALSE(child<QPushButton>(p, "pay_split")->isEnabled());
}

TEST_F(PaymentPanelTest, UpiQrCarriesTheLinkForTheAmountShown)
{
    setUpi(QStringLiteral(" kirana@okbank "));
    // Rounding is off so the bill stays 1234.5 and the link carries am=1234.50.
    setSettings(settingsOf({{"round_off", false}}));
    ctl->add(plainItem(QStringLiteral("Saree"), 1234.5));
    pos::PaymentPanel* p = panel();
    child<QToolButton>(p, "pay_mode_upi")->click();
    ASSERT_FALSE(child<QWidget>(p, "upi_card")->isHidden());
    EXPECT_EQ(text(p, "upi_amount"), QStringLiteral("₹1,234.50"));
    // The id is passed trimmed; the test expects the panel to trim the stored id's spaces the same
    // way.
    const QString link = calc::upiLink(biz.name, QStringLiteral("Bill payment"), QStringLiteral("kirana@okbank"), 1234.5);
    EXPECT_TRUE(link.contains(QStringLiteral("am=1234.50")));
    // Grabbing renders the QR as drawn, so the decoded text must equal the link exactly.
    EXPECT_EQ(decodeQr(child<pos::QrView>(p, "upi_qr")->grab().toImage()), link);
    EXPECT_TRUE(child<QWidget>(p, "upi_missing")->isHidden());
}

TEST_F(PaymentPanelTest, NoPayableQrWithoutAnIdOrForTheSampleBusiness)
{
    struct Case {
        std::optional<QString> id;
        bool demo;
        bool card, missing;
    };
    // No id or a blank id shows the missing-id hint and no card; the demo business shows neither,
    // even with an id.
    const Case cases[] = {{std::nullopt, false, false, true}, {QStringLiteral("  "), false, false, true},
                          {QStringLiteral("demo@upi"), true, false, false}};
    for (const Case& c : cases) {
        setUpi(c.id, c.demo);
        // Each case starts from an emptied cart so it has only the 800 line.
        ctl->closeCart(0);
        ctl->add(plainItem(QStringLiteral("Saree"), 800));
        ctl->setMode(QStringLiteral("upi"));
        pos::PaymentPanel* p = panel();
        EXPECT_EQ(!child<QWidget>(p, "upi_card")->isHidden(), c.card);
        EXPECT_EQ(!child<QWidget>(p, "upi_missing")->isHidden(), c.missing);
        // Deleting the panel keeps each case's panel the only one built from the current settings.
        delete p;
    }
}
