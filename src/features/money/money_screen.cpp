/*
 * Builds the money hub: an app bar with the title and a "Day close" button, a tab bar, a stacked
 * widget holding the four tab pages (all made here, up front), and a floating add button. The tab
 * bar is the one source of the current tab. Its currentChanged signal moves the stacked widget and
 * relabels the add button, and setTab moves both directly. The tab position is used as the page
 * position, as an index into the add button's labels and as the case in add(), so tabKeys, the tab
 * labels, the pages and the label table must stay in the same order.
 */
#include "features/money/money_screen.h"

#include "core/i18n.h"
#include "features/money/account_dialogs.h"
#include "features/money/accounts_tab.h"
#include "features/money/cheques_tab.h"
#include "features/money/expenses_tab.h"
#include "features/money/money_common.h"
#include "features/money/payments_tab.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace money {

namespace {

// Looks up the translation of English source text, read as UTF-8.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// Below this window width the tab bar scrolls sideways; from it on the tabs share the width.
constexpr int sharedTabsWidth = 420;

} // namespace

QStringList MoneyScreen::tabKeys()
{
    return {QStringLiteral("accounts"), QStringLiteral("payments"), QStringLiteral("expenses"), QStringLiteral("cheques")};
}

int MoneyScreen::tabIndex(const std::optional<QString>& key)
{
    // indexOf gives -1 for an unknown key, which max raises to 0: "cheques" gives 3, "loans" gives
    // 0, and an absent key gives 0.
    return key ? std::max(0, int(tabKeys().indexOf(*key))) : 0;
}

MoneyScreen::MoneyScreen(const AppContext& ctx, const std::optional<QString>& tab, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("money_screen"));
    // The bar and the tabs at a large text size need more room than a narrow window has; they give way
    // to the narrow layout as soon as the window narrows, so they must not hold the window wide meanwhile.
    setMinimumWidth(1);
    setProperty("kind", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("app_bar"));
    bar->setProperty("kind", QStringLiteral("appbar"));
    bar->setMinimumHeight(64);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 12, 0);
    auto* title = ui::textLabel(tx("Money"), theme::Text::titleLarge, QFont::Bold);
    title->setObjectName(QStringLiteral("app_bar_title"));
    barRow->addWidget(title, 1);
    auto* dayClose = ui::textButton(tx("Day close"), Icon::pointOfSale);
    dayClose->setObjectName(QStringLiteral("money_day_close"));
    // The day close opens as its own route on top of the hub rather than as a tab.
    connect(dayClose, &QPushButton::clicked, this, [this] { ctx_.router.push(QStringLiteral("/money/dayclose")); });
    barRow->addWidget(dayClose);
    root->addWidget(bar);

    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("money_tabs"));
    tabs_->setDrawBase(false);
    // Tabs that do not fit scroll sideways: a bar that must show every tab whole would hold the window wide.
    tabs_->setUsesScrollButtons(true);
    // The labels must keep the order of tabKeys() and of the pages added below.
    for (const char* label : {"Accounts", "Payments", "Expenses", "Cheques"})
        tabs_->addTab(tx(label));
    // Flat tabs, the chosen one underlined in the primary colour, in the theme of the moment.
    const auto styleTabs = [this] {
        const theme::Theme& t = theme::current();
        tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; border: none; padding: 10px 16px; "
                                            "color: %1; font-weight: 600; }"
                                            "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }"
                                            "QTabBar::tab:hover:!selected { color: %3; }")
                                 .arg(t.textMuted.name(), t.scheme.primary.name(), t.text.name()));
    };
    styleTabs();
    // Restyles on every theme change. The connection's context is the tab bar, so it ends when the
    // bar is destroyed.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, tabs_, styleTabs);
    root->addWidget(tabs_);
    root->addWidget(ui::divider());

    pages_ = new QStackedWidget;
    // Added in tab order, because currentChanged passes the tab index straight to setCurrentIndex.
    pages_->addWidget(new AccountsTab(ctx_));
    pages_->addWidget(new PaymentsTab(ctx_));
    pages_->addWidget(new ExpensesTab(ctx_));
    pages_->addWidget(new ChequesTab(ctx_));
    root->addWidget(pages_, 1);

    // Parented to the screen but kept out of the layout, so it floats over the pages. placeFab
    // positions it on every resize and label change.
    fab_ = ui::filledButton(QString(), Icon::add, this);
    fab_->setObjectName(QStringLiteral("money_fab"));
    fab_->setMinimumHeight(48);
    // ui::guard shows "Something went wrong" instead of letting an exception from add() escape the
    // click.
    connect(fab_, &QPushButton::clicked, this, [this] { ui::guard(this, tx("Something went wrong"), [this] { add(); }); });

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        pages_->setCurrentIndex(index);
        showFab();
    });
    // When the wanted tab is already current (0), currentChanged does not fire. That is why setTab
    // also sets the page and showFab is called explicitly.
    setTab(tabIndex(tab));
    showFab();
}

int MoneyScreen::currentTab() const
{
    return tabs_->currentIndex();
}

QWidget* MoneyScreen::tabPage(int index) const
{
    return pages_->widget(index);
}

void MoneyScreen::setTab(int index)
{
    // Out-of-range indexes are clamped: 7 becomes 3 and -1 becomes 0. The page is set here too,
    // for the case where the tab index does not change and no signal follows.
    tabs_->setCurrentIndex(std::clamp(index, 0, int(tabKeys().size()) - 1));
    pages_->setCurrentIndex(tabs_->currentIndex());
}

void MoneyScreen::followRoute(const RouteMatch& match)
{
    const QString key = match.queryValue(QStringLiteral("tab")).value_or(QString());
    // An absent or empty "tab" query leaves the current tab unchanged.
    if (!key.isEmpty())
        setTab(tabIndex(key));
}

void MoneyScreen::showFab()
{
    static const char* const labels[] = {"Add account", "Record payment", "Add expense", "Add cheque"};
    // Clamped because QTabBar reports -1 when it has no current tab. placeFab follows because a
    // new label changes the button's width.
    fab_->setText(tx(labels[std::clamp(currentTab(), 0, 3)]));
    placeFab();
}

void MoneyScreen::add()
{
    // The cases follow tab order: 0 accounts, 1 payments, 2 expenses, and anything else the
    // cheques tab.
    switch (currentTab()) {
    case 0:
        showAccountForm(this, ctx_.state);
        break;
    case 1:
        chooseDirection();
        break;
    case 2:
        ctx_.router.push(QStringLiteral("/money/expense/new"));
        break;
    default:
        // A cheque is entered as a received cheque payment.
        ctx_.router.push(QStringLiteral("/money/payment/new?dir=in&mode=cheque"));
        break;
    }
}

ui::Overlay* MoneyScreen::chooseDirection()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("money_new_payment"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(0);
    auto* sheet = new ui::Overlay(this, content, {.placement = ui::Overlay::Placement::sheet, .maxWidth = 560});
    // The lambda captures by reference and is called only twice, right below, while sheet and
    // column are still alive.
    const auto row = [&](const QString& direction, Icon icon, QRgb colour, const char* title, const char* subtitle) {
        // The tap callback runs later, so it captures the sheet pointer and direction by value. It
        // ends the sheet with "in" or "out" as its answer.
        auto* line = new TapFrame([sheet, direction] { sheet->finish(direction); });
        line->setObjectName(QStringLiteral("money_new_payment_") + direction);
        auto* box = new QHBoxLayout(line);
        box->setContentsMargins(16, 10, 16, 10);
        box->setSpacing(14);
        box->addWidget(new ui::IconView(icon, 24, theme::argb(colour)));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(ui::textLabel(tx(title), theme::Text::bodyLarge, QFont::DemiBold));
        texts->addWidget(ui::label(tx(subtitle), "muted"));
        box->addLayout(texts, 1);
        column->addWidget(line);
    };
    row(QStringLiteral("in"), Icon::paymentIn, theme::fixed::green, "Payment in", "Money received from a customer");
    row(QStringLiteral("out"), Icon::paymentOut, theme::fixed::red, "Payment out", "Money paid to a supplier");
    // The sheet can finish after the screen is gone; the QPointer turns into null then and the
    // answer is dropped.
    QPointer<MoneyScreen> self(this);
    connect(sheet, &ui::Overlay::finished, this, [self](const QVariant& answer) {
        // Only a valid answer opens the payment form, with the chosen direction as "dir".
        if (self && answer.isValid())
            self->ctx_.router.push(QStringLiteral("/money/payment/new?dir=") + answer.toString());
    });
    sheet->open();
    return sheet;
}

void MoneyScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At 419 px the tabs keep their natural widths and scroll; from 420 px they stretch to share
    // the bar.
    const bool shared = width() >= sharedTabsWidth;
    tabs_->setExpanding(shared);
    placeFab();
}

void MoneyScreen::placeFab()
{
    fab_->adjustSize();
    // Keeps a 16 px margin from the bottom right corner; for an 800×600 screen and a 150×48 button
    // it lands at (634, 536). raise keeps it above the pages.
    fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
    fab_->raise();
}

} // namespace money
