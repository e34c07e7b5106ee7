#pragma once

#include "ui/appcontext.h"
#include "ui/routefollower.h"

#include <QWidget>

#include <optional>

class QPushButton;
class QStackedWidget;
class QTabBar;

namespace ui {
class Overlay;
}

namespace money {

// The money hub "/money": the tabs Accounts, Payments, Expenses and Cheques (each built once, when the
// hub is), the "Day close" action, and an add button that follows the tab shown. A later address of
// "/money" with another `tab` moves it to that tab; one without `tab` leaves the tab as it is.
class MoneyScreen : public QWidget, public RouteFollower {
    Q_OBJECT
public:
    // The tab keys in tab order: "accounts", "payments", "expenses", "cheques".
    [[nodiscard]] static QStringList tabKeys();
    // The position of the key among the tabs; the first tab for none or an unknown key.
    [[nodiscard]] static int tabIndex(const std::optional<QString>& key);

    MoneyScreen(const AppContext& ctx, const std::optional<QString>& tab, QWidget* parent = nullptr);

    [[nodiscard]] int currentTab() const;
    [[nodiscard]] QWidget* tabPage(int index) const;
    [[nodiscard]] QPushButton* addButton() const { return fab_; }
    void setTab(int index);
    // The add button's action for the tab shown.
    void add();
    // The sheet asking which way a new payment goes; answers by opening its form.
    ui::Overlay* chooseDirection();

    void followRoute(const RouteMatch& match) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFab();
    void placeFab();

    AppContext ctx_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QPushButton* fab_ = nullptr;
};

} // namespace money
