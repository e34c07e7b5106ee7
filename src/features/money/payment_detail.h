#pragma once

#include "core/business.h"
#include "core/db.h"
#include "core/money_records.h"
#include "core/party.h"
#include "ui/appcontext.h"

#include <QWidget>

#include <optional>

class AppPage;
class QVBoxLayout;

namespace money {

// The WhatsApp text about a payment, in English: the thanks for money received (with the receipt
// number and what the party still owes, or that the account is settled) or the note of money paid
// (with the voucher number), signed with the business's name. `party` is the payment's party as it
// stands now, none when the payment has none.
[[nodiscard]] QString paymentMessage(const Business& business, const Payment& payment, const std::optional<Party>& party);
// The name the receipt (money in) or voucher (money out) is printed and saved under: "Receipt RCPT-4",
// "Payment PAY-3".
[[nodiscard]] QString receiptName(const Payment& payment);
// What of the payment no bill took: its amount less the allocated amounts, rounded to paise.
[[nodiscard]] double unallocated(const Payment& payment, const Rows& allocations);

// One payment as the detail page and the payments tab's right pane show it: the amount, party with its
// balance, date, mode, account, reference and note, its cheque, the actions (receipt or voucher, print,
// WhatsApp, edit, delete) and the bills it settled with what is left as advance. Re-reads after every
// database change; a missing or deleted payment shows "Payment not found".
class PaymentDetailBody : public QWidget {
    Q_OBJECT
public:
    PaymentDetailBody(const AppContext& ctx, QString paymentId, bool embedded, QWidget* parent = nullptr);

    [[nodiscard]] const QString& paymentId() const { return id_; }
    // The payment as last read, deleted or not; none when no row has the id.
    [[nodiscard]] const std::optional<Payment>& payment() const { return payment_; }
    [[nodiscard]] bool isDeleted() const { return deleted_; }
    [[nodiscard]] bool shown() const { return payment_ && !deleted_; }

    // The receipt or voucher PDF of the payment as shown (throws when it cannot be built).
    [[nodiscard]] QByteArray receiptPdf();
    void shareReceipt();
    void printReceipt();
    void sendWhatsApp();
    void edit();
    // Asks, then deletes the payment with its cheque.
    void askDelete();
    void changeChequeStatus();

    void reload();

Q_SIGNALS:
    // Read again (its title may have changed).
    void loaded();
    // The user deleted the payment from here.
    void deletedHere();

private:
    void build();
    [[nodiscard]] QWidget* headerCard();
    [[nodiscard]] QWidget* chequeCard();
    [[nodiscard]] QWidget* actions();
    [[nodiscard]] QWidget* billsCard();

    AppContext ctx_;
    QString id_;
    bool embedded_;
    std::optional<Payment> payment_;
    bool deleted_ = false;
    Rows allocations_;
    std::optional<Account> account_;
    std::optional<Cheque> cheque_;
    std::optional<Party> party_;
    QVBoxLayout* column_ = nullptr;
};

// The page "/money/payment/:id": "Payment in RCPT-4" or "Payment out PAY-3" as its title ("Payment"
// when no row has the id) over the detail body; it goes back once the payment is deleted from it.
class PaymentDetailScreen : public QWidget {
    Q_OBJECT
public:
    PaymentDetailScreen(const AppContext& ctx, const QString& id, QWidget* parent = nullptr);

    [[nodiscard]] PaymentDetailBody* body() const { return body_; }
    [[nodiscard]] QString title() const;

protected:
    // Opened, the page gives the keyboard to its first action rather than its back arrow, where a second
    // Enter (the one after saving the payment) would leave at once.
    void showEvent(QShowEvent* event) override;

private:
    PaymentDetailBody* body_;
    AppPage* page_ = nullptr;
    bool shownOnce_ = false;
};

} // namespace money
