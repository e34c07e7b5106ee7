#pragma once

#include "core/money_records.h"
#include "features/money/money_common.h"
#include "features/money/money_queries.h"
#include "ui/appcontext.h"

#include <QDate>
#include <QFrame>
#include <QWidget>

#include <optional>

class AppState;
class EmptyState;
class KpiCard;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class SegmentedButton;

namespace ui {
class Overlay;
}

namespace money {

// The cheque statuses in the order they are listed everywhere.
[[nodiscard]] QStringList chequeStatuses();
// Whether the status closes a cheque for good ("bounced", "cancelled").
[[nodiscard]] bool chequeClosed(const QString& status);
// The statuses a cheque can be moved to: every status but its current one, in the fixed order.
[[nodiscard]] QStringList chequeStatusChoices(const QString& current);
// A pending cheque dated on or before today: it may go to the bank.
[[nodiscard]] bool readyToDeposit(const Cheque& cheque, const QDate& today);
// "#123456 · SBI · 05 Mar 2025 · ready to deposit": the parts the cheque has.
[[nodiscard]] QString chequeSubtitle(const Cheque& cheque, const QDate& today);

// Moves the cheque to another status with the user: says so when the cheque is closed; otherwise a
// sheet of the other statuses, then for "cleared" the account and clearing date (without a dialog when
// the business has no account), for "bounced" and "cancelled" a confirmation that the payment goes;
// then writes the change and says "Cheque: <status>". Nothing happens once `context` is gone. Returns
// the sheet, or none when the cheque is closed.
ui::Overlay* changeChequeStatus(QWidget* context, AppState& state, const Cheque& cheque);

// One cheque in the list: a tinted receipt in its status colour, the party with the status chip, the
// number, bank, date and "ready to deposit", and the amount with a button that changes the status.
// A click or Enter opens the cheque's payment, when it names one.
class ChequeTile : public TapFrame {
    Q_OBJECT
public:
    ChequeTile(const Cheque& cheque, const QDate& today, QWidget* parent = nullptr);

    [[nodiscard]] const Cheque& cheque() const { return cheque_; }

Q_SIGNALS:
    void tapped();
    void changeStatus();

private:
    Cheque cheque_;
};

// The money hub's cheques tab: the cheques received or issued, what still waits to clear and what
// bounced, the list narrowed to one status, and the status changes. Reads the list a page at a time as
// it scrolls; the figures come from one aggregate read.
class ChequesTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 50;

    explicit ChequesTab(const AppContext& ctx, QWidget* parent = nullptr);

    [[nodiscard]] const QString& direction() const { return direction_; }
    [[nodiscard]] const std::optional<QString>& status() const { return status_; }
    // The tiles read so far, in list order.
    [[nodiscard]] QList<ChequeTile*> tiles() const;

    void setDirection(const QString& direction);
    void setStatus(const std::optional<QString>& status);
    void reload();
    // Reads the next page of the list, when there is one.
    void loadMore();

private:
    void buildChips();
    void addTiles(const QList<Cheque>& cheques);
    void open(const Cheque& cheque);

    AppContext ctx_;
    QString direction_ = QStringLiteral("in");
    std::optional<QString> status_;
    ChequeFigures figures_;
    int listed_ = 0;    // rows the filter keeps
    int loaded_ = 0;    // rows read so far
    SegmentedButton* switch_ = nullptr;
    KpiCard* waiting_ = nullptr;
    KpiCard* bounced_ = nullptr;
    QWidget* chips_ = nullptr;
    QFrame* listCard_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    EmptyState* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

} // namespace money
