#pragma once

#include <QLayout>
#include <QList>

#include <functional>

// Children laid out left to right at their own size, wrapping onto further lines, `gap` apart both ways
// (a row of chips that runs out of width).
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget* parent, int gap);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override { items_.append(item); }
    [[nodiscard]] int count() const override { return int(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    [[nodiscard]] QSize sizeHint() const override { return minimumSize(); }
    [[nodiscard]] QSize minimumSize() const override;

private:
    int place(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
};

// Children in rows of equal-width cells, left to right and wrapping; how many share a row follows the
// width the layout is given (cards that run three abreast on a wide page and one on a phone). A row is
// as high as its tallest child.
class ColumnGrid : public QLayout {
public:
    // columns: the number of cells per row for a width (at least 1 is used).
    ColumnGrid(QWidget* parent, int gap, std::function<int(int width)> columns);
    ~ColumnGrid() override;

    void addItem(QLayoutItem* item) override { items_.append(item); }
    [[nodiscard]] int count() const override { return int(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    // Cells per row at the width.
    [[nodiscard]] int columnsFor(int width) const;

private:
    int place(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
    std::function<int(int)> columns_;
};
