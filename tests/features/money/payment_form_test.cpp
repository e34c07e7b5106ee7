// The payment form on its routes: what it proposes, what it stores, and what stops a save.
#include "features/appfixture.h"

#include "core/i18n.h"
#include "core/models.h"
#include "data/repo.h"
#include "features/money/money_queries.h"
#include "features/money/payment_detail.h"
#include "features/money/payment_form.h"
#include "support/fixtures.h"
#include "support/statementcounter.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/appfield.h"
#include "ui/controls/datefield.h"
#include "ui/controls/kv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using money::BillTable;
using money::PaymentFormScreen;

// A shop with a customer owing three bills, oldest first: INV-1 600, INV-2 300, INV-3 500.
struct PayShop {
    PayShop()
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        customer = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha Stores"),
                                             .type = QStringLiteral("customer")});
        other = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Kiran"),
                                          .type = QStringLiteral("customer")});
        const std::pair<const char*, double> bills[] = {{"INV-1", 600}, {"INV-2", 300}, {"INV-3", 500}};
        int day = 10;
        for (const auto& [number, total] : bills)
            ids << fixtures::insertDoc(*app.db, biz, {.date = QStringLiteral("2025-01-%1").arg(day++),
                                                      .partyId = customer, .number = QString::fromLatin1(number),
                                                      .total = total});
    }

    PaymentFormScreen* open(const QString& location)
    {
        app.open(900, location);
        return dynamic_cast<PaymentFormScreen*>(app.page());
    }
    PaymentFormScreen* form() const { return dynamic_cast<PaymentFormScreen*>(app.page()); }
    void typeAmount(const QString& text)
    {
        app.find<AppField>(QStringLiteral("pay_amount"))->setText(text);
        AppFixture::settle();
    }
    [[nodiscard]] QString amountText() const { return app.find<AppField>(QStringLiteral("pay_amount"))->text(); }
    [[nodiscard]] std::vector<double> billAmounts() const
    {
        std::vector<double> out;
        for (const auto& row : form()->allocation().rows())
            out.push_back(row.amount);
        return out;
    }
    [[nodiscard]] QAbstractItemModel* bills() const
    {
        return app.find<QTableView>(QStringLiteral("pay_bills"))->model();
    }
    [[nodiscard]] QLabel* advance() const { return app.find<KV>(QStringLiteral("pay_total_advance"))->valueLabel(); }
    [[nodiscard]] QString advanceLabel() const
    {
        for (QLabel* label : app.find<KV>(QStringLiteral("pay_total_advance"))->findChildren<QLabel*>())
            if (label != advance())
                return label->text();
        return {};
    }
    [[nodiscard]] QString toast() const
    {
        auto* label = app.find<QLabel>(QStringLiteral("toast_text"));
        return label ? label->text() : QString();
    }
    [[nodiscard]] qint64 count(const QString& sql, const QVariantList& args = {}) const
    {
        return app.db->scalar(sql, args).toLongLong();
    }
    // The live allocations of a payment as (document, amount in paise), in document order.
    [[nodiscard]] QList<QPair<QString, qint64>> allocations(const QString& paymentId) const
    {
        QList<QPair<QString, qint64>> out;
        for (const Row& row : app.db->query(QStringLiteral("SELECT document_id, amount FROM payment_allocations "
                                                           "WHERE payment_id = ? AND deleted_at IS NULL "
                                                           "ORDER BY document_id"),
                                            {paymentId}))
            out.append({row.value(u"document_id").toString(), qRound64(models::d(row.value(u"amount")) * 100)});
        return out;
    }
    [[nodiscard]] QString onlyPaymentId() const
    {
        return app.db->scalar(QStringLiteral("SELECT id FROM payments WHERE deleted_at IS NULL")).toString();
    }
    // A payment stored the way the form's own save stores it.
    QString store(double amount, const Allocations& allocations, const QString& mode = QStringLiteral("cash"))
    {
        Payment p{.businessId = biz, .direction = QStringLiteral("in"), .partyId = customer,
                  .partyName = QStringLiteral("Asha Stores"), .amount = amount, .mode = mode};
        return money::MoneyQueries(*app.repo, biz).savePayment(p, allocations);
    }

    AppFixture app;
    QString biz;
    QString customer;
    QString other;
    QStringList ids;
};

TEST(PaymentForm, SpreadsTheAmountOldestFirstAndStoresTheAllocations)
{
    PayShop s;
    ASSERT_NE(s.open(QStringLiteral("/money/payment/new?dir=in&party=") + s.customer), nullptr);
    EXPECT_EQ(s.amountText(), QStringLiteral("1400")) << "the party's due is proposed";

    s.typeAmount(QStringLiteral("1000"));
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{600, 300, 100}));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(s.bills()->index(row, BillTable::billColumn).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(s.advanceLabel(), QStringLiteral("Advance (unallocated)"));
    EXPECT_EQ(s.advance()->text(), QStringLiteral("₹0.00"));
    EXPECT_EQ(s.advance()->property("amountColour").toString(), QString());

    s.typeAmount(QStringLiteral("2000"));
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{600, 300, 500}));
    EXPECT_EQ(s.advance()->text(), QStringLiteral("₹600.00"));
    EXPECT_EQ(s.advance()->property("amountColour").toString(), QColor::fromRgba(0xFFF5A524).name());

    s.form()->save();
    AppFixture::settle();
    const QString id = s.onlyPaymentId();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(s.allocations(id).size(), 3);
    EXPECT_EQ(s.count(QStringLiteral("SELECT CAST(ROUND(SUM(amount) * 100) AS INTEGER) FROM payment_allocations "
                                     "WHERE payment_id = ?"), {id}),
              140000);
    EXPECT_EQ(s.count(QStringLiteral("SELECT CAST(ROUND(amount * 100) AS INTEGER) FROM payments WHERE id = ?"), {id}),
              200000);
    EXPECT_EQ(s.app.router->location(), QStringLiteral("/money/payment/") + id);
    EXPECT_EQ(s.toast(), QStringLiteral("Payment saved"));
}

TEST(PaymentForm, OpensFromADocumentAndTakesOnlyKnownModes)
{
    PayShop s;
    auto* form = s.open(QStringLiteral("/money/payment/new?doc=") + s.ids[2]);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->direction(), QStringLiteral("in"));
    EXPECT_EQ(form->party()->id, s.customer);
    EXPECT_EQ(s.amountText(), QStringLiteral("500"));
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{0, 0, 500})) << "the document's bill alone";

    // Another business's document or party is passed over: a blank receipt.
    const QString otherBiz = s.app.repo->createBusiness(Business{.name = QStringLiteral("Other")});
    const QString otherParty = s.app.repo->saveParty(Party{.businessId = otherBiz, .name = QStringLiteral("Ravi")});
    const QString otherDoc = fixtures::insertDoc(*s.app.db, otherBiz, {.date = QStringLiteral("2025-01-05"),
                                                                       .partyId = otherParty, .total = 90});
    // A list of QString, not a braced list: with the string builder that would hold the unfinished sums, whose
    // parts are gone before the loop reads them.
    for (const QString& query : QStringList{QStringLiteral("doc=") + otherDoc, QStringLiteral("party=") + otherParty}) {
        auto* f = s.open(QStringLiteral("/money/payment/new?") + query);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->party().has_value()) << query.toStdString();
        EXPECT_EQ(s.amountText(), QString()) << query.toStdString();
    }

    const std::pair<const char*, const char*> modes[] = {
        {"xyz", "cash"}, {"credit", "cash"}, {"upi", "upi"}, {"cheque", "cheque"}};
    for (const auto& [asked, opened] : modes) {
        auto* f = s.open(QStringLiteral("/money/payment/new?mode=") + QString::fromLatin1(asked));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->mode(), QString::fromLatin1(opened)) << asked;
        EXPECT_TRUE(s.app.find<QAbstractButton>(QStringLiteral("pay_mode_") + f->mode())->isChecked()) << asked;
        EXPECT_EQ(s.app.find<AppField>(QStringLiteral("pay_reference"))->isVisible(), f->mode() == u"upi") << asked;
        EXPECT_EQ(s.app.find<QWidget>(QStringLiteral("pay_cheque_number"))->isVisible(), f->mode() == u"cheque")
            << asked;
    }
}

// The bills to settle are named by their type in the language shown, as is every bill on the page of a
// payment that settled them: "इनवॉइस INV-1" in Hindi, and a sales return paid back "क्रेडिट नोट CN-1".
TEST(PaymentForm, BillsAreNamedByTheirTypeInTheLanguageShown)
{
    PayShop s;
    fixtures::insertDoc(*s.app.db, s.biz, {.type = QStringLiteral("sale_return"), .date = QStringLiteral("2025-01-20"),
                                           .partyId = s.customer, .number = QStringLiteral("CN-1"), .total = 100});
    i18n::setCurrentLang(QStringLiteral("hi"));
    const std::pair<QString, QStringList> forms[] = {
        {QStringLiteral("/money/payment/new?party=") + s.customer,
         {QStringLiteral("इनवॉइस INV-1"), QStringLiteral("इनवॉइस INV-2"), QStringLiteral("इनवॉइस INV-3")}},
        {QStringLiteral("/money/payment/new?dir=out&party=") + s.customer, {QStringLiteral("क्रेडिट नोट CN-1")}},
    };
    for (const auto& [location, names] : forms) {
        SCOPED_TRACE(location.toStdString());
        ASSERT_NE(s.open(location), nullptr);
        QStringList shown;
        for (int row = 0; row < s.bills()->rowCount(); ++row)
            shown << s.bills()->index(row, BillTable::billColumn).data().toString();
        EXPECT_EQ(shown, names);
    }

    const QString paid = s.store(900, Allocations{{s.ids[0], 600}, {s.ids[1], 300}});
    s.app.open(900, QStringLiteral("/money/payment/") + paid);
    QStringList settled;
    for (QWidget* row : s.app.window->findChildren<QWidget*>(QStringLiteral("payment_bill")))
        if (row->isVisibleTo(s.app.window.get()))
            settled << row->findChild<QLabel*>(QStringLiteral("bill_title"))->text();
    EXPECT_EQ(settled, (QStringList{QStringLiteral("इनवॉइस INV-1"), QStringLiteral("इनवॉइस INV-2")}));
}

// A receipt recorded from a bill is the payer's money, recorded apart from the bill: when the bill is put
// in another party's name it stays with its payer as an advance, unlike money taken with the bill.
TEST(PaymentForm, AReceiptRecordedFromABillStaysWithItsPayerWhenTheBillChangesParty)
{
    PayShop s;
    ASSERT_NE(s.open(QStringLiteral("/money/payment/new?doc=") + s.ids[2]), nullptr);
    s.form()->save();
    AppFixture::settle();
    const QString id = s.onlyPaymentId();
    ASSERT_EQ(s.allocations(id), (QList<QPair<QString, qint64>>{{s.ids[2], 50000}}));

    const PartyChange change = s.app.repo->partyChange(s.ids[2], s.other);
    EXPECT_TRUE(change.moved.isEmpty());
    EXPECT_TRUE(change.refused.isEmpty());
    ASSERT_EQ(change.released.size(), 1);
    EXPECT_EQ(change.released.front().paymentId, id);
    EXPECT_EQ(change.released.front().partyName, QStringLiteral("Asha Stores"));
}

TEST(PaymentForm, TickingABillWhenTheAmountIsSpentRaisesIt_AndTooMuchStopsTheSave)
{
    PayShop s;
    s.open(QStringLiteral("/money/payment/new?party=") + s.customer);
    s.typeAmount(QStringLiteral("900"));
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{600, 300, 0}));
    s.bills()->setData(s.bills()->index(2, BillTable::billColumn), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(s.amountText(), QStringLiteral("1400"));
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{600, 300, 500}));

    // Typing into a bill leaves the spread manual: a new payment amount moves no bill.
    s.bills()->setData(s.bills()->index(0, BillTable::amountColumn), QStringLiteral("700"), Qt::EditRole);
    EXPECT_TRUE(s.bills()->index(0, BillTable::amountColumn).data(BillTable::tooMuchRole).toBool());
    s.typeAmount(QStringLiteral("2000"));
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{700, 300, 500}));
    s.form()->save();
    AppFixture::settle();
    EXPECT_EQ(s.toast(), QStringLiteral("INV-1: amount is more than the bill balance"));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);
    EXPECT_FALSE(s.form()->saving()) << "a stopped save can be tried again";

    s.app.find<QAbstractButton>(QStringLiteral("pay_auto"))->click();
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{600, 300, 500}));

    // A click on a bill, or Space on it, ticks and unticks it.
    auto* table = s.app.find<QTableView>(QStringLiteral("pay_bills"));
    const QModelIndex last = table->model()->index(2, BillTable::billColumn);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(last).center());
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{600, 300, 0}));
    table->setCurrentIndex(last);
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{600, 300, 500}));
    EXPECT_EQ(last.data(Qt::CheckStateRole), Qt::Checked);

    // Typing on a bill's amount edits it in place; a save while still typing counts the typed amount.
    table->setCurrentIndex(table->model()->index(1, BillTable::amountColumn));
    QTest::keyClick(table, Qt::Key_2);
    auto* editor = table->findChild<QLineEdit*>(QStringLiteral("pay_bill_editor"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("50"));
    EXPECT_EQ(editor->text(), QStringLiteral("250"));
    s.form()->save();
    AppFixture::settle();
    const QString id = s.onlyPaymentId();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(s.allocations(id).size(), 3);
    EXPECT_EQ(s.count(QStringLiteral("SELECT CAST(ROUND(amount * 100) AS INTEGER) FROM payment_allocations "
                                     "WHERE document_id = ?"), {s.ids[1]}),
              25000);
}

TEST(PaymentForm, ChecksComeBeforeAnyWrite)
{
    PayShop s;
    struct Case {
        QString location;
        QString amount;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("/money/payment/new"), QStringLiteral("100"), QStringLiteral("Select a party")},
        {QStringLiteral("/money/payment/new?party=") + s.customer, QString(), QStringLiteral("Enter an amount")},
        {QStringLiteral("/money/payment/new?party=") + s.customer, QStringLiteral("-5"), QStringLiteral("Enter an amount")},
    };
    for (const Case& c : cases) {
        s.open(c.location);
        s.typeAmount(c.amount);
        s.form()->save();
        AppFixture::settle();
        EXPECT_EQ(s.toast(), c.message) << c.location.toStdString();
    }
    // Bills ticked beyond the payment.
    s.open(QStringLiteral("/money/payment/new?party=") + s.customer);
    s.typeAmount(QStringLiteral("900"));
    s.bills()->setData(s.bills()->index(0, BillTable::amountColumn), QStringLiteral("600"), Qt::EditRole);
    s.typeAmount(QStringLiteral("500"));
    EXPECT_EQ(s.advanceLabel(), QStringLiteral("Over-allocated"));
    EXPECT_EQ(s.advance()->text(), QStringLiteral("₹400.00"));
    EXPECT_EQ(s.advance()->property("amountColour").toString(), QColor::fromRgba(0xFFE5484D).name());
    s.form()->save();
    AppFixture::settle();
    EXPECT_EQ(s.toast(), QStringLiteral("Settled amount is more than the payment amount"));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);
}

TEST(PaymentForm, EditingKeepsWhatWasStored)
{
    PayShop s;
    // The payment settles INV-1 in full, so that bill is no longer open.
    const QString id = s.store(700, {{s.ids[0], 600}, {s.ids[1], 100}});
    const auto before = s.allocations(id);
    auto* form = s.open(QStringLiteral("/money/payment/%1/edit").arg(id));
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(form->notFound());
    ASSERT_EQ(form->allocation().rows().size(), 3);
    EXPECT_EQ(form->allocation().rows()[0].doc.id, s.ids[0]);
    EXPECT_DOUBLE_EQ(form->allocation().rows()[0].balance, 600);
    EXPECT_DOUBLE_EQ(form->allocation().rows()[1].balance, 300);
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{600, 100, 0}));
    EXPECT_EQ(s.amountText(), QStringLiteral("700"));

    // The same party picked again keeps the stored allocations.
    form->partyPicked(*s.app.repo->party(s.customer));
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{600, 100, 0}));
    form->save();
    AppFixture::settle();
    EXPECT_EQ(s.allocations(id), before);
    EXPECT_EQ(s.toast(), QStringLiteral("Payment updated"));

    // Another party: its own bills, none of this payment's.
    const QString otherBill = fixtures::insertDoc(*s.app.db, s.biz, {.date = QStringLiteral("2025-02-01"),
                                                                      .partyId = s.other, .number = QStringLiteral("INV-9"),
                                                                      .total = 250});
    form = s.open(QStringLiteral("/money/payment/%1/edit").arg(id));
    form->partyPicked(*s.app.repo->party(s.other));
    ASSERT_EQ(form->allocation().rows().size(), 1);
    EXPECT_EQ(form->allocation().rows()[0].doc.id, otherBill);
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{250}));
}

TEST(PaymentForm, AStoredCreditPaymentStaysCredit)
{
    PayShop s;
    const QString id = s.store(200, {}, QStringLiteral("credit"));
    ASSERT_EQ(s.app.db->scalar(QStringLiteral("SELECT mode FROM payments WHERE id = ?"), {id}).toString(),
              QStringLiteral("credit"));
    auto* form = s.open(QStringLiteral("/money/payment/%1/edit").arg(id));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->mode(), QStringLiteral("credit"));
    s.app.find<AppField>(QStringLiteral("pay_note"))->setText(QStringLiteral("part of the March order"));
    form->save();
    AppFixture::settle();
    EXPECT_EQ(s.app.db->scalar(QStringLiteral("SELECT mode FROM payments WHERE id = ?"), {id}).toString(),
              QStringLiteral("credit"));
    EXPECT_EQ(s.app.db->scalar(QStringLiteral("SELECT note FROM payments WHERE id = ?"), {id}).toString(),
              QStringLiteral("part of the March order"));
}

TEST(PaymentForm, AChequeTakesThePaymentDateAndASecondSaveDoesNothing)
{
    PayShop s;
    auto* form = s.open(QStringLiteral("/money/payment/new?mode=cheque&party=") + s.customer);
    ASSERT_NE(form, nullptr);
    auto* date = s.app.find<DateField>(QStringLiteral("pay_date"));
    date->setDate(QDate(2025, 3, 5));
    Q_EMIT date->changed(QDate(2025, 3, 5));
    s.app.find<AppField>(QStringLiteral("pay_cheque_number"))->setText(QStringLiteral(" 004512 "));
    QPointer<PaymentFormScreen> guard(form);
    form->save();
    if (guard)
        form->save();
    QTest::keyClick(s.app.window.get(), Qt::Key_S, Qt::ControlModifier);
    AppFixture::settle();
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM payments")), 1);
    const Rows cheque = s.app.db->query(QStringLiteral("SELECT number, date FROM cheques"));
    ASSERT_EQ(cheque.size(), 1);
    EXPECT_EQ(cheque[0].value(u"number").toString(), QStringLiteral("004512"));
    EXPECT_EQ(cheque[0].value(u"date").toString().left(10), QStringLiteral("2025-03-05"));
}

TEST(PaymentForm, AFailedSaveSaysWhyAndCanBeTriedAgain)
{
    PayShop s;
    const QString id = s.store(100, {});
    auto* form = s.open(QStringLiteral("/money/payment/%1/edit").arg(id));
    ASSERT_NE(form, nullptr);
    money::MoneyQueries(*s.app.repo, s.biz).deletePayment(*s.app.repo->payment(id));
    form->save();
    AppFixture::settle();
    ASSERT_FALSE(s.app.messages.isEmpty());
    EXPECT_EQ(s.app.messages.last(), QStringLiteral("Could not save: Payment not found"));
    EXPECT_FALSE(form->saving());
    EXPECT_TRUE(s.app.find<QAbstractButton>(QStringLiteral("pay_save"))->isEnabled());
}

// Another window pays INV-3 while this form holds it: the save is refused with what is left, the form
// keeps what was typed and shows the bill's balance as it is now.
TEST(PaymentForm, ABillPaidMeanwhileKeepsWhatWasTypedAndShowsItsNewBalance)
{
    PayShop s;
    auto* form = s.open(QStringLiteral("/money/payment/new?doc=") + s.ids[2]);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(s.billAmounts(), (std::vector<double>{0, 0, 500}));
    s.app.find<AppField>(QStringLiteral("pay_note"))->setText(QStringLiteral("Paid at the shop"));
    s.store(350, {{s.ids[2], 350}});

    form->save();
    AppFixture::settle();
    ASSERT_EQ(s.form(), form) << "the form stays open";
    ASSERT_FALSE(s.app.messages.isEmpty());
    EXPECT_EQ(s.app.messages.last(), QStringLiteral("Could not save: INV-3 was paid meanwhile: ₹150.00 left"));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM payments")), 1);
    EXPECT_EQ(s.amountText(), QStringLiteral("500"));
    EXPECT_EQ(s.app.find<AppField>(QStringLiteral("pay_note"))->text(), QStringLiteral("Paid at the shop"));
    const auto& rows = form->allocation().rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].doc.number, QStringLiteral("INV-3"));
    EXPECT_DOUBLE_EQ(rows[2].balance, 150);
    EXPECT_EQ(rows[2].text, QStringLiteral("500"));
    EXPECT_TRUE(s.bills()->index(2, BillTable::amountColumn).data(BillTable::tooMuchRole).toBool());

    // Mended to what is left, it saves; the rest stays an advance.
    s.bills()->setData(s.bills()->index(2, BillTable::amountColumn), QStringLiteral("150"), Qt::EditRole);
    form->save();
    AppFixture::settle();
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM payments")), 2);
    EXPECT_EQ(s.count(QStringLiteral("SELECT CAST(ROUND(paid * 100) AS INTEGER) FROM documents WHERE id = ?"), {s.ids[2]}),
              50000);
}

TEST(PaymentForm, ADeletedOrUnknownPaymentIsNotFound)
{
    PayShop s;
    const QString id = s.store(100, {});
    money::MoneyQueries(*s.app.repo, s.biz).deletePayment(*s.app.repo->payment(id));
    // A live payment of another business.
    const QString otherBiz = s.app.repo->createBusiness(Business{.name = QStringLiteral("Other")});
    const QString otherParty = s.app.repo->saveParty(Party{.businessId = otherBiz, .name = QStringLiteral("Ravi")});
    Payment theirs{.businessId = otherBiz, .direction = QStringLiteral("in"), .partyId = otherParty, .amount = 40};
    const QString theirId = money::MoneyQueries(*s.app.repo, otherBiz).savePayment(theirs, Allocations{});
    for (const QString& target : {id, theirId, QStringLiteral("nope")}) {
        auto* form = s.open(QStringLiteral("/money/payment/%1/edit").arg(target));
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->notFound());
        EXPECT_NE(s.app.find<QWidget>(QStringLiteral("payment_form_not_found")), nullptr);
    }
}

TEST(PaymentForm, AnotherPartyTakesItsDueOnlyWhileTheAmountWasTheDue)
{
    PayShop s;
    fixtures::insertDoc(*s.app.db, s.biz, {.date = QStringLiteral("2025-02-01"), .partyId = s.other,
                                           .number = QStringLiteral("INV-9"), .total = 250});
    auto* form = s.open(QStringLiteral("/money/payment/new?party=") + s.customer);
    form->partyPicked(*s.app.repo->party(s.other));
    EXPECT_EQ(s.amountText(), QStringLiteral("250"));
    s.typeAmount(QStringLiteral("90"));
    form->partyPicked(*s.app.repo->party(s.customer));
    EXPECT_EQ(s.amountText(), QStringLiteral("90"));
    EXPECT_EQ(s.billAmounts(), (std::vector<double>{90, 0, 0}));

    // The direction switch keeps party and amount and offers the other side's bills (none here).
    form->chooseDirection(QStringLiteral("out"));
    EXPECT_EQ(s.amountText(), QStringLiteral("90"));
    EXPECT_TRUE(form->allocation().rows().isEmpty());
    EXPECT_EQ(s.app.find<QLabel>(QStringLiteral("pay_bills_note"))->text(),
              QStringLiteral("No unpaid purchase bills. This payment is saved as an advance."));
}

// The drop-down's balances are read when the form opens; a change of mode picks the account by its
// kind alone and sums no account's entries again.
TEST(PaymentForm, AChangeOfModeReadsNoBalances)
{
    PayShop s;
    const QString cash = s.app.repo->accounts(s.biz).front().id;
    const QString bank = s.app.repo->saveAccount(Account{.businessId = s.biz, .name = QStringLiteral("SBI"),
                                                         .kind = QStringLiteral("bank")});
    s.app.repo->accountAdjust(s.biz, bank, QDate(2025, 1, 5), std::nullopt, 5000);
    ASSERT_NE(s.open(QStringLiteral("/money/payment/new?dir=in&party=") + s.customer), nullptr);
    QComboBox* accounts = s.app.find<ChoiceField>(QStringLiteral("pay_account"))->combo();
    EXPECT_EQ(accounts->currentData().toString(), cash);

    StatementCounter reads(*s.app.db);
    const std::pair<const char*, QString> modes[] = {{"upi", bank}, {"card", bank}, {"cash", cash}, {"wallet", bank}};
    for (const auto& [mode, account] : modes) {
        SCOPED_TRACE(mode);
        QTest::mouseClick(s.app.find<QAbstractButton>(QStringLiteral("pay_mode_") + QLatin1String(mode)), Qt::LeftButton);
        AppFixture::settle();
        EXPECT_EQ(accounts->currentData().toString(), account);
    }
    EXPECT_EQ(reads.statements().filter(QStringLiteral("account_txns")), QStringList());
    EXPECT_TRUE(accounts->itemText(accounts->findData(bank)).contains(QStringLiteral("5,000.00")));
}

} // namespace

namespace {

// A payment saved by Enter on Save opens its receipt page with the keyboard on the page's first action,
// "Share receipt", never on the back arrow, where a second Enter would leave the receipt at once.
TEST(PaymentForm, AfterEnterOnSaveTheReceiptPageHasTheKeyboardOnItsFirstAction)
{
    for (const int width : {500, 900}) {
        SCOPED_TRACE(width);
        PayShop s;
        s.app.open(width, QStringLiteral("/money/payment/new?party=") + s.customer);
        ASSERT_NE(s.form(), nullptr);
        s.typeAmount(QStringLiteral("250"));
        // Straight to Save: the way Tab gets there is the keyboard tests' matter.
        auto* save = s.app.find<QWidget>(QStringLiteral("pay_save"));
        ASSERT_NE(save, nullptr);
        save->setFocus(Qt::TabFocusReason);
        press(s.app, Qt::Key_Return);
        AppFixture::settle();
        ASSERT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE deleted_at IS NULL")), 1);
        ASSERT_NE(dynamic_cast<money::PaymentDetailScreen*>(s.app.page()), nullptr);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName(), QStringLiteral("payment_share"));
        EXPECT_FALSE(focus->visibleRegion().isEmpty());
    }
}

} // namespace

namespace {

// The control with the keyboard and the named controls it sits in, for messages.
QString focusPath()
{
    QStringList names;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            names << w->objectName();
    return names.isEmpty() ? QStringLiteral("nothing") : names.join(QStringLiteral(" < "));
}

// The form's control that has the keyboard or holds the control that has it (the amount's line, a bill's
// editor); the nearest named one outside the form.
QString focusName()
{
    QString nearest;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w->objectName().startsWith(QStringLiteral("pay_")))
            return w->objectName();
        if (nearest.isEmpty())
            nearest = w->objectName();
    }
    return nearest;
}

// Presses the key until the keyboard is in the named control; the names met on the way, the last one the
// control reached (or where the keyboard was after `limit` presses).
QStringList walkTo(AppFixture& app, const QString& name, Qt::Key key, int limit = 40)
{
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
    QStringList met;
    for (int i = 0; i < limit; ++i) {
        press(app, key, modifiers);
        met << focusName();
        QWidget* target = app.find(name);
        QWidget* focus = QApplication::focusWidget();
        if (target && focus && (target == focus || target->isAncestorOf(focus)))
            break;
    }
    return met;
}

// A customer owing bills of 600, 300, 200…, and the payment form opened from the first of them, as a bill's
// "Receive payment" opens it.
struct FromABill {
    explicit FromABill(int bills, int width = 900, int height = 800)
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        customer = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha Stores"),
                                             .type = QStringLiteral("customer")});
        for (int i = 0; i < bills; ++i)
            ids << fixtures::insertDoc(*app.db, biz, {.date = QStringLiteral("2025-01-1%1").arg(i),
                                                      .partyId = customer,
                                                      .number = QStringLiteral("INV-%1").arg(i + 1),
                                                      .total = 600.0 / (i + 1)});
        app.open(width, QStringLiteral("/money/payment/new?doc=") + ids.front(), height);
        table = app.find<QTableView>(QStringLiteral("pay_bills"));
    }
    [[nodiscard]] PaymentFormScreen* form() const { return dynamic_cast<PaymentFormScreen*>(app.page()); }
    [[nodiscard]] QLineEdit* editor() const { return table->findChild<QLineEdit*>(QStringLiteral("pay_bill_editor")); }
    [[nodiscard]] double billAmount(int row) const { return form()->allocation().rows()[row].amount; }

    AppFixture app;
    QString biz;
    QString customer;
    QStringList ids;
    QTableView* table = nullptr;
};

// Tab from the amount goes through the form and "Settle bills", takes the bills table as one stop, and
// reaches Save; Shift+Tab from Save comes back the same way. Before, Tab circled inside the table for
// ever (24 and 40 Tabs with one and two bills) and Save was never reached.
TEST(PaymentFormKeyboard, TabFromTheAmountReachesSaveWithOneAndWithTwoBills)
{
    for (const int width : {500, 900, 1200}) {
        for (const int bills : {1, 2}) {
            SCOPED_TRACE(std::to_string(bills) + " bills at " + std::to_string(width));
            FromABill f(bills, width);
            ASSERT_NE(f.form(), nullptr);
            ASSERT_EQ(f.table->model()->rowCount(), bills);
            ASSERT_EQ(focusName(), QStringLiteral("pay_amount")) << focusPath().toStdString();

            const QStringList forth = walkTo(f.app, QStringLiteral("pay_save"), Qt::Key_Tab);
            ASSERT_EQ(focusName(), QStringLiteral("pay_save")) << forth.join(QStringLiteral(", ")).toStdString();
            EXPECT_EQ(forth.count(QStringLiteral("pay_bills")), 1) << forth.join(QStringLiteral(", ")).toStdString();
            EXPECT_EQ(forth.indexOf(QStringLiteral("pay_bills")), forth.indexOf(QStringLiteral("pay_auto")) + 1)
                << forth.join(QStringLiteral(", ")).toStdString();
            EXPECT_LE(forth.size(), 16) << forth.join(QStringLiteral(", ")).toStdString();
            EXPECT_FALSE(QApplication::focusWidget()->visibleRegion().isEmpty()) << "Save is out of sight";

            const QStringList back = walkTo(f.app, QStringLiteral("pay_amount"), Qt::Key_Backtab);
            ASSERT_EQ(focusName(), QStringLiteral("pay_amount")) << back.join(QStringLiteral(", ")).toStdString();
            EXPECT_EQ(back.count(QStringLiteral("pay_bills")), 1) << back.join(QStringLiteral(", ")).toStdString();
        }
    }
}

// In the table the arrows move among the bills and onto the amount, where the amount is typed in place:
// Tab then keeps the typed amount and goes on to Save, Shift+Tab keeps it and goes back to "Auto (oldest
// first)"; Enter keeps it and stays on the bill, F2 or a digit starts typing again, and Enter on Save
// stores what was typed.
TEST(PaymentFormKeyboard, TheAmountIsTypedInItsCellAndTabTakesItOnToSave)
{
    FromABill f(2);
    ASSERT_NE(f.form(), nullptr);
    EXPECT_EQ(f.billAmount(0), 600);
    walkTo(f.app, QStringLiteral("pay_bills"), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.table) << focusPath().toStdString();
    EXPECT_EQ(f.table->currentIndex(), f.table->model()->index(0, BillTable::billColumn));

    // Down to the second bill, Space ticks it, Right onto its amount, which opens for typing.
    press(f.app, Qt::Key_Down);
    EXPECT_EQ(f.table->currentIndex().row(), 1);
    press(f.app, Qt::Key_Space);
    EXPECT_EQ(f.billAmount(1), 300);
    press(f.app, Qt::Key_Right);
    ASSERT_EQ(QApplication::focusWidget(), f.editor()) << focusPath().toStdString();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("120"));
    press(f.app, Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("pay_save")) << focusPath().toStdString();
    EXPECT_EQ(f.billAmount(1), 120);
    EXPECT_EQ(f.editor(), nullptr);

    // Back into the table on the same amount; Shift+Tab out of its editor keeps what was typed.
    press(f.app, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), f.table) << focusPath().toStdString();
    EXPECT_EQ(f.table->currentIndex(), f.table->model()->index(1, BillTable::amountColumn));
    press(f.app, Qt::Key_F2);
    ASSERT_EQ(QApplication::focusWidget(), f.editor()) << focusPath().toStdString();
    f.editor()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("150"));
    press(f.app, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), QStringLiteral("pay_auto")) << focusPath().toStdString();
    EXPECT_EQ(f.billAmount(1), 150);

    // A digit on the amount starts typing it; Enter keeps it and the keyboard stays on the bill.
    press(f.app, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.table) << focusPath().toStdString();
    press(f.app, Qt::Key_2);
    ASSERT_EQ(QApplication::focusWidget(), f.editor()) << focusPath().toStdString();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("00"));
    press(f.app, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.table) << focusPath().toStdString();
    EXPECT_EQ(f.billAmount(1), 200);

    press(f.app, Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("pay_save")) << focusPath().toStdString();
    press(f.app, Qt::Key_Return);
    const QString id = f.app.db->scalar(QStringLiteral("SELECT id FROM payments WHERE deleted_at IS NULL")).toString();
    ASSERT_FALSE(id.isEmpty()) << "Enter on Save stored nothing";
    EXPECT_EQ(f.app.db->scalar(QStringLiteral("SELECT CAST(ROUND(amount * 100) AS INTEGER) FROM payment_allocations "
                                              "WHERE payment_id = ? AND document_id = ?"),
                               {id, f.ids[1]})
                  .toLongLong(),
              20000);
}

// On a narrow window the page scrolls along with the keys in the bills: the bill the arrows are on, and
// the amount being typed, stand whole in the window.
TEST(PaymentFormKeyboard, OnANarrowWindowThePageFollowsTheKeysInTheBills)
{
    FromABill f(6, 500, 700);
    ASSERT_NE(f.form(), nullptr);
    walkTo(f.app, QStringLiteral("pay_bills"), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.table) << focusPath().toStdString();
    const auto whole = [](QWidget* w, const QRect& r) {
        const QRegion shown = w->visibleRegion();
        return (shown & QRegion(r)) == QRegion(r);
    };
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(f.table->currentIndex().row(), row);
        EXPECT_TRUE(whole(f.table->viewport(), f.table->visualRect(f.table->currentIndex())));
        if (row < 5)
            press(f.app, Qt::Key_Down);
    }
    press(f.app, Qt::Key_Right);
    QLineEdit* editor = f.editor();
    ASSERT_EQ(QApplication::focusWidget(), editor) << focusPath().toStdString();
    EXPECT_TRUE(whole(editor, editor->rect()));
    press(f.app, Qt::Key_Up);
    editor = f.editor();
    ASSERT_EQ(QApplication::focusWidget(), editor) << focusPath().toStdString();
    EXPECT_EQ(f.table->currentIndex().row(), 4);
    EXPECT_TRUE(whole(editor, editor->rect()));
}

} // namespace
