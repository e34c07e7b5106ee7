#pragma once

#include "core/business.h"
#include "ui/controls/icons.h"
#include "ui/controls/statuschip.h"
#include "ui/pickers/pickerlists.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class AppState;
class QLayout;
class QPainter;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The vocabulary the money screens share: payment modes, the labels of modes, account kinds,
// account transaction kinds and cheque statuses, their icons and colours, and three small controls.
// Every label passes through the translation; codes the vocabulary does not know are shown as they are.
namespace money {

// The modes a payment can be made in, in their constant order, without "credit".
[[nodiscard]] QStringList payModes();
// "Cash", "UPI", "Card", "Bank transfer", "Cheque", "Wallet", "Credit (unpaid)", translated.
[[nodiscard]] QString modeName(const QString& mode);
// Banknotes, QR code, card, bank, cheque (a receipt) or wallet; money for any other mode.
[[nodiscard]] Icon modeIcon(const QString& mode);

// "Pending", "Deposited", "Cleared", "Bounced", "Cancelled", translated; other codes untranslated.
[[nodiscard]] QString chequeStatusLabel(const QString& status);
// Green when cleared, amber while pending or deposited, red when bounced, grey otherwise.
[[nodiscard]] QColor chequeStatusColor(const QString& status);
// The label of an account transaction's kind ("payment_in" "Payment in", "cheque_clear" "Cheque cleared", ...).
[[nodiscard]] QString txnKindLabel(const QString& kind);
// "Cash", "Bank account", "UPI", "Wallet", translated.
[[nodiscard]] QString accountKindLabel(const QString& kind);
// Banknotes, a bank building, a QR code or a wallet; a piggy bank for any other kind.
[[nodiscard]] Icon accountIcon(const QString& kind);
// The tint an account is shown with: green for cash, indigo for every other kind.
[[nodiscard]] QColor accountTint(const QString& kind);

// Green for money received ("in"), red for money paid.
[[nodiscard]] QColor directionColor(const QString& direction);

// A row of choice chips that scrolls sideways, as high as one chip: `chips` is the row (an HBox of
// the chips); the returned area holds it.
[[nodiscard]] QScrollArea* chipScroller(QWidget* chips);
// One choice chip of such a row, checked when selected.
[[nodiscard]] QPushButton* choiceChip(const QString& text, bool selected);
// A tab's page: a column at most maxWidth wide, centred at the top of a vertical scroll area, with room
// at its foot for the money screen's floating button. `column` receives the column's layout.
[[nodiscard]] QScrollArea* scrollingColumn(int maxWidth, QVBoxLayout*& column);
// Takes every item out of the layout; its widgets hide now and go on the next turn, since one of them
// may be what is running.
void clearLater(QLayout* layout);

// The current business read once, for use inside an action: unlike following the business's holder,
// reading it makes nothing refresh later. Both throw AppError when there is no current business.
struct MoneyRef {
    [[nodiscard]] static QString bidR(const AppState& state);
    [[nodiscard]] static std::shared_ptr<const Business> bizR(const AppState& state);
};

// A cheque status as a pill: its label in the status colour on the same colour at 12 %.
class ChequeChip : public StatusChip {
    Q_OBJECT
public:
    explicit ChequeChip(const QString& status, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const override { return chequeStatusLabel(code()); }
    [[nodiscard]] QColor color() const override { return chequeStatusColor(code()); }
};

// An icon in a rounded square of the colour at 12 %, the icon in the colour at half the side.
class TintIcon : public QWidget {
    Q_OBJECT
public:
    TintIcon(Icon icon, const QColor& color, int size, QWidget* parent = nullptr);

    void setIcon(Icon icon, const QColor& color);
    // Paints the tinted square with its icon into `box` (a list row paints it this way).
    static void paint(QPainter& painter, const QRect& box, Icon icon, const QColor& color);
    [[nodiscard]] Icon icon() const { return icon_; }
    [[nodiscard]] QColor color() const { return color_; }

    [[nodiscard]] QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon icon_;
    QColor color_;
    int side_;
};

// A labelled bar: the label (cut with an ellipsis) with the value text at the right, and below them
// a rounded bar 8 high filled to value / max over a faint track. A tap (click, Enter or Space) runs the
// tap action when there is one.
class BarRow : public QWidget {
    Q_OBJECT
public:
    struct Spec {
        QString label;
        double value = 0;
        double max = 0;          // the value of a full bar
        QString valueText;
        QColor color;
        std::function<void()> onTap{};
    };

    explicit BarRow(Spec spec, QWidget* parent = nullptr);

    // The filled share of the bar: value / max held within 0 and 1, and 0 when max is 0 or less.
    [[nodiscard]] static double fraction(double value, double max);
    [[nodiscard]] double fraction() const { return fraction(spec_.value, spec_.max); }
    [[nodiscard]] const Spec& spec() const { return spec_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] QFont labelFont() const;
    [[nodiscard]] QFont valueFont() const;
    Spec spec_;
};

// The records of a list that shows every row it holds inside its scrolling page, read a page at a time.
// Such a view always finds its last row in sight and would read the whole table by itself, so the view
// is never offered more; the page's scrolling asks instead (hasMore, fetchNext).
template <class Record>
class PagedRecords : public ui::pickers::RecordListModel<Record> {
public:
    using ui::pickers::RecordListModel<Record>::RecordListModel;
    [[nodiscard]] bool canFetchMore(const QModelIndex&) const override { return false; }
    [[nodiscard]] bool hasMore() const { return ui::pickers::RecordListModel<Record>::canFetchMore({}); }
    void fetchNext() { ui::pickers::RecordListModel<Record>::fetchMore({}); }
};

// A frame that runs its tap action on a click, Enter or Space: a row of a card that opens something.
class TapFrame : public QFrame {
    Q_OBJECT
public:
    explicit TapFrame(std::function<void()> tap, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> tap_;
};

// Text of a row that wraps onto further lines when the row is too narrow for it: a name or an amount
// cut short at a large text size reads as another one ("Cas…").
class WrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapLabel(const QString& text, QWidget* parent = nullptr);
    // As wide as the text on one line, so that a row with room for it keeps it on one line.
    [[nodiscard]] QSize sizeHint() const override;
};

// Widgets side by side that wrap onto further rows when the width runs out, `gap` apart; hidden ones
// take no room.
class WrapRow : public QWidget {
    Q_OBJECT
public:
    WrapRow(const QList<QWidget*>& items, int gap, QWidget* parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return place(width, false); }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int place(int width, bool move) const;

    QList<QWidget*> items_;
    int gap_;
};

} // namespace money
