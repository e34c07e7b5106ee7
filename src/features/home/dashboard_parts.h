#pragma once

#include "features/home/dashboard_rules.h"
#include "features/home/home_queries.h"
#include "ui/controls/kpicard.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class MoneyText;

class QChartView;
class QBarSeries;
class QBarSet;
class QCategoryAxis;
class QValueAxis;

// The parts of the dashboard page. Each is built once and refilled with new figures, so a re-read keeps
// the page in place (scroll position, focus).
namespace home {

// Opens a route: above the dashboard, or (go) by switching the shell to it.
using Open = std::function<void(const QString& route, bool go)>;

// One line of text that ends in an ellipsis when its room runs out; cut in the middle, a text of
// " · " parts keeps its last part whole. The whole text is its tooltip.
class ElidedText : public QLabel {
    Q_OBJECT
public:
    explicit ElidedText(const QString& text = {}, const char* kind = nullptr, Qt::TextElideMode mode = Qt::ElideRight);
    void setFullText(const QString& text);
    [[nodiscard]] QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
    Qt::TextElideMode mode_;
};

// Tiles side by side in equal shares of the width, wrapping onto further rows.
class TileGrid : public QWidget {
    Q_OBJECT
public:
    explicit TileGrid(int spacing, QWidget* parent = nullptr);
    // Takes the tiles in order, replacing (and deleting) those before.
    void setTiles(const QList<QWidget*>& tiles);
    void setColumns(int columns);
    [[nodiscard]] int columns() const { return columns_; }
    [[nodiscard]] const QList<QWidget*>& tiles() const { return tiles_; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A tile whose content changed (a caption running onto a second line) asks for its row again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int place(int width, bool move) const;
    QList<QWidget*> tiles_;
    int columns_ = 1;
    int spacing_;
};

// A figure card that Enter or a click opens.
class TapCard : public KpiCard {
    Q_OBJECT
public:
    TapCard(const KpiTile& tile, Open open, QWidget* parent = nullptr);
    void setTile(const KpiTile& tile);
    [[nodiscard]] const KpiTile& tile() const { return tile_; }
    void activate();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    KpiTile tile_;
    Open open_;
};

// A card-like row or tile that Enter, Space or a click activates.
class Tappable : public QFrame {
    Q_OBJECT
public:
    explicit Tappable(std::function<void()> action, QWidget* parent = nullptr);
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> action_;
};

// One shortcut: the icon in a tinted square over its label.
class ActionTile : public Tappable {
    Q_OBJECT
public:
    ActionTile(const QuickAction& action, Open open, QWidget* parent = nullptr);
};

// Net sales of the last 30 days as bars, today's in the primary colour.
class SalesChart : public QFrame {
    Q_OBJECT
public:
    explicit SalesChart(QWidget* parent = nullptr);
    void setDays(const QList<DaySales>& days);
    [[nodiscard]] const ChartShape& shape() const { return shape_; }
    // The chart's axes; null until there was a bar to draw.
    [[nodiscard]] QCategoryAxis* dayAxis() const { return dayAxis_; }
    [[nodiscard]] QValueAxis* valueAxis() const { return valueAxis_; }

private:
    void recolour();
    void ensureChart();
    QLabel* average_;
    MoneyText* sum_;
    QVBoxLayout* chartColumn_;
    QLabel* empty_;
    // Made with the first bar to draw.
    QChartView* view_ = nullptr;
    QBarSeries* series_ = nullptr;
    QBarSet* bars_ = nullptr;
    QCategoryAxis* dayAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    QList<DaySales> days_;
    ChartShape shape_;
};

// "Needs attention": one row per figure above 0, or the all-clear line.
class AlertsCard : public QFrame {
    Q_OBJECT
public:
    AlertsCard(Open open, QWidget* parent = nullptr);
    void setAlerts(const home_queries::DashAlerts& alerts);

private:
    Open open_;
    QVBoxLayout* rows_;
};

// The repeating bills whose copies were refused, each row opening its bill where it is mended; hidden
// while there are none. The copies are tried again at the next start, so the card says what to do
// meanwhile.
class RefusedCopiesCard : public QFrame {
    Q_OBJECT
public:
    RefusedCopiesCard(Open open, QWidget* parent = nullptr);
    // Rebuilds the rows only when the refusals differ from those shown, so that a re-read keeps the focus.
    // Returns whether the rows were rebuilt.
    bool setRefusals(const QList<home_queries::RefusedCopy>& refusals);
    // The rows, in order, for the page's tab chain.
    [[nodiscard]] QList<QWidget*> rows() const;

private:
    Open open_;
    QVBoxLayout* rows_;
    QList<home_queries::RefusedCopy> shown_;
};

// The newest documents and payments.
class RecentCard : public QFrame {
    Q_OBJECT
public:
    RecentCard(Open open, QWidget* parent = nullptr);
    void setLines(const QList<home_queries::RecentTx>& lines);

private:
    Open open_;
    QVBoxLayout* rows_;
};

// The five best-selling items of the period, each with a bar of its share of the best.
class TopItemsCard : public QFrame {
    Q_OBJECT
public:
    TopItemsCard(Open open, QWidget* parent = nullptr);
    void setItems(const Rows& rows, const DashRange& range);

private:
    Open open_;
    QLabel* rangeLabel_;
    QWidget* seeAll_;
    QVBoxLayout* rows_;
    QString rangeKey_;
};

} // namespace home
