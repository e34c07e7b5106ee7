#pragma once

#include <QAbstractTableModel>
#include <QFrame>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QTableView;

// Rows of cell texts under column titles, with an optional bold totals row at the end.
class SimpleTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SimpleTableModel(QStringList columns, QSet<int> numeric, QObject* parent = nullptr);

    void setRows(QList<QStringList> rows, std::optional<QStringList> totals = std::nullopt);
    [[nodiscard]] int dataRowCount() const { return static_cast<int>(rows_.size()); }
    [[nodiscard]] bool isTotalsRow(int row) const { return totals_ && row == dataRowCount(); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList columns_;
    QSet<int> numeric_;
    QList<QStringList> rows_;
    std::optional<QStringList> totals_;
};

// A card holding a table that scrolls sideways: numeric columns to the right, every row reporting its
// index when tapped (the totals row never does). Shows all its rows at their natural height, so that
// the page around it scrolls; with `fillHeight` it takes the height it is given and scrolls itself.
class SimpleTable : public QFrame {
    Q_OBJECT
public:
    struct Options {
        QSet<int> numeric{};
        std::function<void(int row)> onRowTap{};
        std::optional<QStringList> totals{};
        bool fillHeight = false;
    };
    SimpleTable(const QStringList& columns, const QList<QStringList>& rows, const Options& options, QWidget* parent = nullptr);
    SimpleTable(const QStringList& columns, const QList<QStringList>& rows, QWidget* parent = nullptr)
        : SimpleTable(columns, rows, Options{}, parent) {}

    void setRows(const QList<QStringList>& rows, std::optional<QStringList> totals = std::nullopt);
    [[nodiscard]] QTableView* view() const { return view_; }
    [[nodiscard]] SimpleTableModel* model() const { return model_; }

Q_SIGNALS:
    void rowTapped(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumns();
    void fitHeight();
    Options options_;
    SimpleTableModel* model_;
    QTableView* view_;
    QList<int> natural_;
};
