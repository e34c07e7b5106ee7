#pragma once

#include "features/pos/pos_cart.h"
#include "ui/controls/icons.h"

#include <QRgb>
#include <QWidget>

#include <functional>
#include <optional>

class AppField;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pos {

// The label of a payment mode ("UPI" as it stands, others translated) and its icon.
[[nodiscard]] QString posModeLabel(const QString& mode);
[[nodiscard]] Icon posModeIcon(const QString& mode);

// A coloured notice of the payment panel.
struct PayNotice {
    QRgb color = 0;
    QString text;
    bool pick = false; // carries the "Pick" action that opens the customer picker
};

// What the payment panel shows for the current cart, worked out without a window.
struct PaymentFigures {
    double total = 0;
    double cashDue = 0;
    double upiDue = 0;
    double balance = 0;   // the total less what is paid now, to 2 decimals
    QString upiId;        // trimmed; empty when there is none
    bool demo = false;    // the sample business: its UPI id belongs to nobody
    bool hasParty = false;

    [[nodiscard]] static PaymentFigures of(const PosController& controller, double total);
    // The unpaid or over-paid notice; none within 0.009 of zero.
    [[nodiscard]] std::optional<PayNotice> balanceNotice() const;
    // A payable QR is shown: a UPI part, a UPI id, and not the sample business.
    [[nodiscard]] bool showsQr() const { return upiDue > 0 && !upiId.isEmpty() && !demo; }
    // The UPI id is missing while a UPI part is due.
    [[nodiscard]] bool asksForUpiId() const { return upiDue > 0 && upiId.isEmpty() && !demo; }
    // The UPI link of the QR for the UPI due.
    [[nodiscard]] QString upiLink(const Business& business) const;
};

// The big figure beside the cash-received field.
struct ChangeFigure {
    QString caption;
    double amount = 0;
    QRgb color = 0; // 0: the default text colour
};
[[nodiscard]] ChangeFigure changeFigure(double received, double due);

// An amount as an input field shows it: empty for 0 or less, else to 2 decimals without needless zeros.
[[nodiscard]] QString amountText(double amount);

// A QR code of a text on a white rounded square.
class QrView : public QWidget {
    Q_OBJECT
public:
    explicit QrView(QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QSize sizeHint() const override { return {132, 132}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QList<QList<bool>> modules_;
};

// The payment area of the counter: the mode tiles or the split rows, the balance notice, the change
// calculator and the UPI QR. It keeps nothing but its fields' texts: every choice goes into the
// current cart, and it re-reads the cart whenever the controller notifies.
class PaymentPanel : public QWidget {
    Q_OBJECT
public:
    PaymentPanel(PosController& controller, std::function<void()> onPickCustomer, QWidget* parent = nullptr);

    // Re-reads the current cart and its total.
    void refresh();
    [[nodiscard]] const PaymentFigures& figures() const { return figures_; }

private:
    class SplitRow;
    void rebuildSplits();
    void setReceived(double value, bool rewrite);

    PosController& controller_;
    std::function<void()> onPickCustomer_;
    PaymentFigures figures_;
    QPushButton* splitButton_;
    QWidget* tiles_;
    QList<QToolButton*> tileButtons_;
    QWidget* splitBox_;
    QVBoxLayout* splitRows_;
    QList<SplitRow*> rows_;
    QWidget* notice_;
    QLabel* noticeText_;
    QPushButton* noticePick_;
    QWidget* calc_;
    AppField* received_;
    QPushButton* clearReceived_;
    QLabel* changeCaption_;
    QLabel* changeAmount_;
    QWidget* upiCard_;
    QrView* qr_;
    QLabel* upiAmount_;
    QLabel* upiIdLabel_;
    QWidget* upiMissing_;
    bool refreshing_ = false;
};

} // namespace pos
