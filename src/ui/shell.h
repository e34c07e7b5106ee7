#pragma once

#include "ui/appcontext.h"
#include "ui/controls/icons.h"
#include "ui/route.h"
#include "ui/shellframe.h"

#include <QString>

#include <vector>

class QAbstractButton;
class QFrame;
class QToolButton;
class QVBoxLayout;
class QWidget;
namespace ui {
class Overlay;
}

// One destination of the navigation: its path, its English label (shown through the translation) and
// its symbol (the selected form is the filled one).
struct NavDest {
    QString path;
    QString label;
    Icon icon;
};

// The frame around every tab page: from a 600-pixel-wide window a side rail (80 wide with symbols only,
// 232 with labels from 900) with the business header, "New bill", the ten destinations and the maker's
// credit; below 600 a bottom bar of four destinations with a docked "+" that opens the quick actions.
// It highlights the destination of the current path, moves between tab pages through the router, and in
// the rail layout answers F2, Ctrl+N and Ctrl+Shift+P.
class AppShell : public ShellFrame {
    Q_OBJECT
public:
    explicit AppShell(const AppContext& ctx, QWidget* parent = nullptr);

    void setLocation(const QString& path) override;

    // The rail's ten destinations and the bottom bar's four, in order.
    [[nodiscard]] static const std::vector<NavDest>& railDestinations();
    [[nodiscard]] static const std::vector<NavDest>& bottomDestinations();
    // The destination of a path in a list: "/" only for "/" itself, any other destination when the path
    // starts with its path, the longest such path winning (the earlier on a tie); `fallback` when none.
    [[nodiscard]] static int selectedIndex(const std::vector<NavDest>& dests, const QString& path, int fallback);
    // The selected destination of the current path: rail (fallback Dashboard) or bottom bar (fallback More).
    [[nodiscard]] int railIndex() const;
    [[nodiscard]] int bottomIndex() const;
    [[nodiscard]] bool isRailLayout() const { return tablet_; }
    [[nodiscard]] bool isWideRail() const { return wide_; }

    // Opens the quick-actions sheet.
    ui::Overlay* quickActions();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int windowWidth);
    void buildRail();
    void refreshSelection();
    void refreshBusiness();
    // Gives the keyboard to the page (intoPage: unless a control of the page has it) or to the shell
    // (unless a control of the shell or its page has it), on the next turn.
    void takeFocus(bool intoPage = false);
    void placePlus();
    // Navigation inside the action guard: go replaces the stack, push opens above it.
    void go(const QString& path);
    void push(const QString& path);

    AppContext ctx_;
    QFrame* rail_;
    QVBoxLayout* railLayout_;
    QFrame* railDivider_;
    QWidget* bottomBar_;
    QToolButton* plus_;
    QList<QAbstractButton*> railItems_; // the rail's destinations, in order
    QAbstractButton* bizHeader_ = nullptr;
    bool tablet_ = false;
    bool wide_ = false;
    bool railBuilt_ = false;
    bool railBuiltWide_ = false;
};

// The "/more" page: the current business, the destinations the bottom bar has no room for, and the
// maker's credit.
class MoreScreen : public QWidget {
    Q_OBJECT
public:
    explicit MoreScreen(const AppContext& ctx, QWidget* parent = nullptr);

private:
    void refreshBusiness();
    AppContext ctx_;
    class QLabel* name_;
    class QLabel* detail_;
};

namespace shell {

// The shell builder and the "/more" page builder for the route table.
[[nodiscard]] ShellBuilder appShellBuilder();
[[nodiscard]] PageBuilder moreScreenBuilder();

} // namespace shell
