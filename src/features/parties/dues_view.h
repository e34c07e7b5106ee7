#pragma once

#include "features/parties/party_data.h"
#include "features/parties/party_tile.h"

#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class EmptyState;
class FitLabel;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace parties {

class PartyActions;

// The rows of the dues book as the list shows them, with the side and the highlighted party.
class DueListModel : public PartyRowsModel<DueRow> {
public:
    using PartyRowsModel::PartyRowsModel;

    void setRows(QList<DueRow> rows, bool receivable)
    {
        receivable_ = receivable;
        PartyRowsModel::setRows(std::move(rows));
    }
    [[nodiscard]] bool receivable() const { return receivable_; }

private:
    bool receivable_ = true;
};

// The age bar's segments: for each bucket above 0.009 its index and its weight, the bucket's share of the
// balance in thousandths, between 1 and 1000. None for a zero balance.
[[nodiscard]] QList<std::pair<int, int>> ageBarWeights(const DueRow& row);
// The grey line under the bar: "Oldest: n days" and the phone, those that apply.
[[nodiscard]] QString dueTileInfo(const DueRow& row);

// Paints one row of the dues book: name and amount, the age bar, the grey line and the row's button
// ("Send reminder" on the collect side, enabled with a phone; "Payment out" on the pay side).
class DueTileDelegate : public RowButtonDelegate {
    Q_OBJECT
public:
    explicit DueTileDelegate(DueListModel* model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the row's button sits in a row's rectangle.
    [[nodiscard]] static QRect buttonRect(const QRect& row);
    [[nodiscard]] bool buttonEnabled(int row) const;

protected:
    [[nodiscard]] QRect buttonIn(const QRect& row) const override { return buttonRect(row); }
    [[nodiscard]] bool buttonEnabledAt(int row) const override { return buttonEnabled(row); }

private:
    DueListModel* model_;
};

// One age bucket of the dues book's card: its label and total, tinted in its colour; a tap reports it.
class BucketBox : public QFrame {
    Q_OBJECT
public:
    explicit BucketBox(int bucket, QWidget* parent = nullptr);
    void setAmount(double amount);
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return selected_; }

Q_SIGNALS:
    void tapped(int bucket);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();
    int bucket_;
    bool selected_ = false;
    FitLabel* amount_;
};

// The dues book: who owes the business and whom it owes, with the ages of the dues. Re-reads after every
// committed write; the side and the bucket filter stay while the view lives.
class DuesView : public QWidget {
    Q_OBJECT
public:
    DuesView(AppState& state, PartyActions& actions, QWidget* parent = nullptr);

    // Called with a party id when a row is tapped (or "Open" is chosen in its quick actions).
    void setOnOpen(std::function<void(const QString& partyId)> onOpen) { onOpen_ = std::move(onOpen); }
    // The party shown beside the list, highlighted in it.
    void setSelectedId(const std::optional<QString>& id);

    [[nodiscard]] bool receivable() const { return receivable_; }
    [[nodiscard]] std::optional<int> bucketFilter() const { return filter_; }
    void setReceivable(bool receivable);
    void toggleBucket(int bucket);
    // The rows listed under the current filter, in list order.
    [[nodiscard]] const QList<DueRow>& listedRows() const;
    [[nodiscard]] HoldList* list() const { return list_; }

    // Reads both sides of the book again; switching side and choosing a bucket only filter what was read.
    void reload();

private:
    void showBook();
    void openRow(int row);
    void rowButton(int row);
    void quickActions(int row);
    void refreshEmpty();
    void fitList();

    AppState& state_;
    PartyActions& actions_;
    std::function<void(const QString&)> onOpen_;
    bool receivable_ = true;
    std::optional<int> filter_;
    DueBook book_;

    QPushButton* collect_;
    QPushButton* pay_;
    QLabel* caption_;
    FitLabel* total_;
    QLabel* count_;
    QPushButton* remindAll_;
    QList<BucketBox*> buckets_;
    DueListModel* model_;
    DueTileDelegate* delegate_;
    HoldList* list_;
    QVBoxLayout* column_;
    EmptyState* empty_ = nullptr;
    QString emptyKey_;
};

} // namespace parties
