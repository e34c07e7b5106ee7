#pragma once

#include "features/money/money_queries.h"
#include "ui/appcontext.h"
#include "ui/date_range.h"
#include "features/money/money_common.h"

#include <QStyledItemDelegate>
#include <QWidget>

class DateRangeButton;
class EmptyState;
class MoneyText;
class QFrame;
class QLabel;
class QListView;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SearchBox;
class SegmentedButton;

namespace money {

class PaymentDetailBody;

// The list's payments, read a page at a time for the tab's filter (the search rides in as the query).
class PaymentListModel : public PagedRecords<Payment> {
public:
    using PagedRecords::PagedRecords;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
};

// One payment of the list: the mode's icon tinted green (in) or red (out), the party ("No party"
// without one) over the number, date, mode and reference, and the amount at the right; the selected
// payment's row is highlighted.
class PaymentTile : public QStyledItemDelegate {
    Q_OBJECT
public:
    PaymentTile(PaymentListModel* model, std::function<QString()> selected, QObject* parent = nullptr);

    // "RCPT-4 · 05 Mar 2025 · UPI · UTR991": the parts the payment has.
    [[nodiscard]] static QString subtitle(const Payment& payment);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PaymentListModel* model_;
    std::function<QString()> selected_;
};

// The money hub's payments tab: the payments received or made in a period, narrowed to one mode and a
// search, with their total and the totals of the first four modes. On wide windows the chosen payment's
// detail stands at the right; otherwise a row opens the payment's page. Reads the list a page at a
// time as it scrolls; the figures come from one aggregate read. It writes nothing.
class PaymentsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;
    static constexpr int shownModes = 4;

    explicit PaymentsTab(const AppContext& ctx, QWidget* parent = nullptr);
    ~PaymentsTab() override;

    [[nodiscard]] const PaymentFilter& filter() const { return filter_; }
    [[nodiscard]] const PaymentTotals& totals() const { return totals_; }
    [[nodiscard]] const QString& selected() const { return selected_; }
    [[nodiscard]] PaymentDetailBody* detail() const { return detail_; }
    [[nodiscard]] PaymentListModel* model() const { return model_; }

    void setDirection(const QString& direction);
    void setSearch(const QString& text);
    void setMode(const std::optional<QString>& mode);
    void setPeriod(const DateRange& period);
    // A tap on the payment: selects it on wide windows, opens its page otherwise.
    void tap(const QString& paymentId);
    void reload();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildChips();
    void showTotals();
    void showDetail();
    void arrange();
    void fitList();

    AppContext ctx_;
    PaymentFilter filter_;
    DateRange period_;
    PaymentTotals totals_;
    QString selected_;
    QString detailId_;
    bool wide_ = false;
    bool arranged_ = false;
    SegmentedButton* direction_ = nullptr;
    SearchBox* search_ = nullptr;
    QTimer* searchPause_ = nullptr;
    DateRangeButton* periodButton_ = nullptr;
    QWidget* chips_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    MoneyText* total_ = nullptr;
    QString totalDirection_;
    QVBoxLayout* totalBlock_ = nullptr;
    QLabel* modeTotals_ = nullptr;
    QLabel* count_ = nullptr;
    QListView* list_ = nullptr;
    PaymentListModel* model_ = nullptr;
    EmptyState* empty_ = nullptr;
    QScrollArea* listPane_ = nullptr;
    QFrame* split_ = nullptr;
    QWidget* detailPane_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    PaymentDetailBody* detail_ = nullptr;
};

} // namespace money
