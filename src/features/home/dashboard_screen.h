#pragma once

#include "features/home/dashboard_rules.h"
#include "features/home/home_queries.h"
#include "ui/appcontext.h"

#include <QDate>
#include <QWidget>

#include <optional>

class BackgroundReader;
class QBoxLayout;
class QLabel;
class QVBoxLayout;
class SegmentedButton;

namespace home {

class ElidedText;
class TileGrid;
class SalesChart;
class AlertsCard;
class RefusedCopiesCard;
class RecentCard;
class TopItemsCard;

// The home tab: the repeating bills whose copies were refused, the figures of the chosen range with links
// to their reports, the shortcuts, the 30-day sales chart, what needs attention, the newest activity and
// the best-selling items.
//
// The page shows at once with its header and its cards empty; the rest of it (the shortcuts, the chart,
// the alerts, the activity, the top items and the footer) is built right after that first frame is
// painted. The figures are read on a reader thread and filled in when they arrive; those that arrive
// before the rest of the page is built wait for it. They are read again only when the page is shown and something they depend on
// changed since the last read (the data, the business, the range, the profit preference, the day);
// never for a resize, which only rearranges the page.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(const AppContext& ctx, QWidget* parent = nullptr);
    ~DashboardScreen() override;

    [[nodiscard]] QString rangeKey() const { return rangeKey_; }
    // Chooses a range as the range control does.
    void setRangeKey(const QString& key);
    // Whether figures are being read.
    [[nodiscard]] bool loading() const;
    // How many reads have been filled in.
    [[nodiscard]] int fills() const { return fills_; }
    [[nodiscard]] const DashLayout& arrangement() const { return layout_; }
    // Builds the part of the page below the cards now, if the first frame has not done so yet.
    void ensureBuilt();
    [[nodiscard]] bool isBuilt() const { return lower_ != nullptr; }

Q_SIGNALS:
    void filled();
    // The part below the cards is in place.
    void built();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the figures depend on; a read is started only when it differs from the last one.
    struct ReadKey {
        int rev = -1;
        QString businessId;
        QString range;
        bool hideProfit = false;
        QDate today;
        friend bool operator==(const ReadKey&, const ReadKey&) = default;
    };

    QWidget* buildHeader();
    void reload();
    void fill(const home_queries::DashFigures& figures);
    // The greeting, the business's name and today's date: at once, and again with every fill.
    void showHeader();
    void showCards(const home_queries::DashFigures& figures, bool placeholders);
    void showLower(const home_queries::DashFigures& figures);
    void arrange(int windowWidth);
    void placeColumns(bool twoColumns);
    void followCardsInTabOrder(QWidget* part);
    void open(const QString& route, bool go);
    [[nodiscard]] QDate today() const;
    [[nodiscard]] bool hideProfit() const;

    AppContext ctx_;
    BackgroundReader* reader_;
    QString rangeKey_ = QStringLiteral("today");
    std::optional<ReadKey> lastRead_;
    std::optional<home_queries::DashFigures> figures_;
    int fills_ = 0;
    DashLayout layout_;

    QLabel* greeting_ = nullptr;
    ElidedText* name_ = nullptr;
    QLabel* date_ = nullptr;
    SegmentedButton* range_ = nullptr;
    QBoxLayout* headerRow_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    RefusedCopiesCard* refused_ = nullptr;
    TileGrid* cards_ = nullptr;
    // Below the cards; null until built.
    QWidget* lower_ = nullptr;
    TileGrid* actions_ = nullptr;
    SalesChart* chart_ = nullptr;
    AlertsCard* alerts_ = nullptr;
    RecentCard* recent_ = nullptr;
    TopItemsCard* top_ = nullptr;
    QVBoxLayout* left_ = nullptr;
    QVBoxLayout* right_ = nullptr;
    QWidget* rightColumn_ = nullptr;
};

} // namespace home
