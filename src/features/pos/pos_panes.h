#pragma once

#include "core/doc.h"
#include "features/pos/pos_cart.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QAbstractAnimation>
#include <QPushButton>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractAnimation;
class QCheckBox;
class QLabel;

class QScrollArea;
class QToolButton;
class QVBoxLayout;
class EmptyState;

namespace ui {
class IconView;
}

namespace pos {

class PaymentPanel;

// What the cart views show, worked out without a window.
namespace display {

// "3 items", "1 item", "1.5 items": the count of a sum of quantities.
[[nodiscard]] QString countText(double qty);

// Who the bill is for: the party bar's title, subtitle parts and colours.
struct PartyBarText {
    QString title;
    QStringList subtitle;      // joined by " · "
    bool due = false;          // the party owes more than 0.009: the subtitle in amber
    bool person = false;       // a party is set (person avatar), else the shop front
    bool canClear = false;     // a party or walk-in details are set: "Back to cash sale"
    bool showPoints = false;   // the party holds more than 0.009 points
    double points = 0;
    double pointsValue = 0;
};
[[nodiscard]] PartyBarText partyBar(const PosController& controller);

// The value of a line after its own discount, before the bill discount (and tax when excluded).
[[nodiscard]] double lineAmount(const CartLine& line, const DocLine* preview);
// "−10%", "−₹25.00" or nothing.
[[nodiscard]] QString discountMark(const CartLine& line);
// The line's own quantity takes its item's stock below zero.
[[nodiscard]] bool shortOfStock(const CartLine& line);
// "Batch B1 · Exp 31/03/2026 · SN A, B" (the parts that apply), or nothing.
[[nodiscard]] QString batchSerialText(const CartLine& line, bool showBatch);

// One row of the totals block.
struct TotalsRow {
    QString key;          // item_discount, bill_discount, taxable, igst, gst, cess, subtotal, points, round_off
    QString label;
    double amount = 0;
    bool minus = false;   // written with "−" in front, green
    bool tappable = false; // opens the bill discount
};
[[nodiscard]] QList<TotalsRow> totalsRows(const PosController& controller, const Doc& preview);

// The margin of a bill: profit = taxable − cost, percent of taxable (0 when taxable is 0).
struct ProfitText {
    double profit = 0;
    double percent = 0;
    [[nodiscard]] bool loss() const { return profit < 0; }
    [[nodiscard]] QString text() const;
};
[[nodiscard]] ProfitText profitOf(const Doc& preview);

// A bill label as shown: the automatic "Bill n" is kept in English wherever it is stored (held bills,
// their data) and read out in the current language; any other label shows as typed.
[[nodiscard]] QString shownLabel(const QString& label);
// The bill's title as shown: the party or walk-in name, else its label in the current language.
[[nodiscard]] QString shownTitle(const Cart& cart);
// The label of an open bill's tab, with " · " and its item count when it has lines.
[[nodiscard]] QString cartTabLabel(const Cart& cart);
// The tab of the bill carries a close mark.
[[nodiscard]] bool tabClosable(const PosController& controller, int index);
// The stored label of a held bill ("Held bill" when it has none).
[[nodiscard]] QString heldLabel(const Row& held);
// The label on a held bill's chip: heldLabel in the current language.
[[nodiscard]] QString heldChipLabel(const Row& held);

// The stock state of an item tile.
enum class TileStock { untracked, normal, low, out };
struct TileLook {
    TileStock stock = TileStock::untracked;
    double remaining = 0;   // stock less what the bill holds
    bool inCart = false;
    [[nodiscard]] QString stockText(const QString& unit) const; // "Out", "2 PCS", or nothing when untracked
};
[[nodiscard]] TileLook tileLook(const Item& item, double qtyInCart);

} // namespace display

// What the cart and checkout views call back into the screen.
struct CartActions {
    std::function<void()> pickParty;
    std::function<void()> quickCustomer;
    std::function<void(int line)> editLine;
    std::function<void(int line, double delta)> bump;
    std::function<void()> billDiscount;
    std::function<void(bool cashFull)> complete;
};

// The big green "Save sale" button with the amount at its right end.
class CompleteButton : public QPushButton {
    Q_OBJECT
public:
    explicit CompleteButton(QWidget* parent = nullptr);
    void setAmount(double amount);
    void setKeyHint(bool on);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double amount_ = 0;
    bool keyHint_ = true;
};

// Who the bill is for: a tinted row (tap: pick a customer) with the phone and clear buttons, and the
// loyalty points with the "Redeem" switch.
class PartyBar : public QWidget {
    Q_OBJECT
public:
    PartyBar(PosController& controller, const CartActions& actions, QWidget* parent = nullptr);
    void refresh();

private:
    PosController& controller_;
    QPushButton* row_;
    ui::IconView* avatar_;
    QLabel* title_;
    QLabel* subtitle_;
    QToolButton* clear_;
    QWidget* points_;
    QLabel* pointsText_;
    QCheckBox* redeem_;
};

// One cart line: name, quantity × rate with marks, batch and serials, the stepper and the amount.
class LineTile : public QFrame {
    Q_OBJECT
public:
    explicit LineTile(QWidget* parent = nullptr);
    void fill(const CartLine& line, const DocLine* preview, bool selected, bool showBatch);
    [[nodiscard]] double quantity() const { return qty_; }

Q_SIGNALS:
    void tapped();
    void bumped(double delta);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* name_;
    QLabel* detail_;
    QLabel* extra_;
    QToolButton* minus_;
    QLabel* qtyLabel_;
    QToolButton* plus_;
    QLabel* amount_;
    bool selected_ = false;
    double qty_ = 0;
};

// The bill's figures: discounts, tax or subtotal, points, round off, the total and item count, the
// "Discount" button and the profit hint.
class TotalsView : public QWidget {
    Q_OBJECT
public:
    TotalsView(PosController& controller, const CartActions& actions, QWidget* parent = nullptr);
    void fill(const Doc& preview, bool hideProfit, bool keyHints);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitTotal();
    PosController& controller_;
    CartActions actions_;
    QVBoxLayout* rows_;
    QList<QWidget*> rowWidgets_;
    QLabel* totalAmount_;
    QString totalText_;
    QLabel* count_;
    QPushButton* discount_;
    QLabel* profit_;
};

// The cart column: party bar, lines (or the empty state), and, unless a checkout column stands beside
// it, the totals with the payment panel and the complete button. In the phone sheet all of it scrolls
// as one list. Line tiles are kept and re-filled, so a refresh keeps scroll position and focus.
class CartPane : public QWidget {
    Q_OBJECT
public:
    enum class Mode {
        withCheckout, // totals, payment and the complete button below the lines
        totalsOnly,   // a checkout column stands beside it
        sheet,        // inside the phone cart sheet
    };
    CartPane(PosController& controller, const CartActions& actions, Mode mode, QWidget* parent = nullptr);
    void setMode(Mode mode);
    [[nodiscard]] Mode mode() const { return mode_; }
    void fill(const Doc& preview, bool hideProfit, bool busy, bool keyHints);
    // Scrolls the line list so that the line is in view (animated).
    void scrollToLine(int line);
    [[nodiscard]] QScrollArea* lineScroll() const { return lineScroll_; }
    [[nodiscard]] QList<LineTile*> lineTiles() const { return tiles_; }

private:
    void place();

    PosController& controller_;
    CartActions actions_;
    Mode mode_;
    PartyBar* party_;
    QScrollArea* lineScroll_;
    QWidget* lineBox_;
    QVBoxLayout* lineColumn_;
    QList<LineTile*> tiles_;
    QPointer<QAbstractAnimation> scrolling_;
    EmptyState* empty_ = nullptr;
    QWidget* emptyBox_;
    QScrollArea* checkoutScroll_;
    QWidget* checkoutBox_;
    TotalsView* totals_;
    PaymentPanel* payment_;
    CompleteButton* complete_;
    QFrame* lineDivider_;
    QFrame* totalsDivider_;
    QVBoxLayout* column_;
    QVBoxLayout* sheetColumn_ = nullptr;
};

// The third column of the widest layout: payment panel, "Cash, full paid" and the complete button.
class CheckoutPane : public QWidget {
    Q_OBJECT
public:
    CheckoutPane(PosController& controller, const CartActions& actions, QWidget* parent = nullptr);
    void fill(const Doc& preview, bool busy);

private:
    PosController& controller_;
    PaymentPanel* payment_;
    QLabel* placeholder_;
    QPushButton* cashFull_;
    CompleteButton* complete_;
};

// The phone's way into the cart: item count, customer and total; a tap opens the cart sheet.
class PhoneCartBar : public QPushButton {
    Q_OBJECT
public:
    explicit PhoneCartBar(QWidget* parent = nullptr);
    void fill(const Cart& cart, double total);

private:
    ui::IconView* basket_;
    QLabel* text_;
    QLabel* total_;
    QLabel* arrow_;
    bool filled_ = false;
};

} // namespace pos
