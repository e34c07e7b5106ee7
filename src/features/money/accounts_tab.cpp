/*
 * Builds the money screen's accounts tab: the totals cards, the Transfer, Adjust balance and Day
 * close buttons, a card of AccountTile rows or an empty state, and on wide windows the selected
 * account's AccountDetailBody beside the list. arrange picks wide or narrow and reloads when that
 * flips. reload reads the business's accounts, refreshes totals, buttons and tiles, keeps a valid
 * selection when wide and calls showDetail. A tile tap goes to tap, which navigates when narrow
 * and selects when wide; menu codes go to runAction, which opens the matching dialog. State
 * revisions and business changes also reload.
 */
#include "features/money/accounts_tab.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/money/account_detail.h"
#include "features/money/account_dialogs.h"
#include "features/money/account_queries.h"
#include "features/money/money_common.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/sectiontitle.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace money {

namespace {

// Translates an English UTF-8 literal through i18n::tr; every visible text in the tab passes
// through it.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// The colour shared by the Default badge and the bank total's card.
constexpr QRgb indigo = 0xFF3D3BF3;

// Room kept below the list, and below the account beside it, for the money screen's floating button:
// without it the button stands on the last row's amount.
constexpr int fabRoom = 96;

} // namespace

// ---- one row

AccountTile::AccountTile(const Account& account, bool selected, QWidget* parent)
    : QFrame(parent)
    , account_(account)
{
    // The account id in the object name tells tiles apart when they are looked up by name.
    setObjectName(QStringLiteral("account_tile_") + account.id);
    // Strong focus lets Tab reach the tile, which keyPressEvent needs before Enter and Space can
    // work.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const theme::Theme& t = theme::current();
    // Only the selected tile gets a background, the primary colour at 10% alpha. Qt style sheets
    // write the namespace separator in a class selector as "--", so the rule names
    // money::AccountTile.
    if (selected)
        setStyleSheet(QStringLiteral("money--AccountTile { background: %1; }").arg(theme::withAlpha(t.scheme.primary, 0.10).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(new TintIcon(accountIcon(account.kind), accountTint(account.kind), 40));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* name = new WrapLabel(account.name);
    name->setFont(t.font(t.size(theme::Text::bodyLarge), QFont::DemiBold));
    name->setObjectName(QStringLiteral("account_tile_name"));
    titleRow->addWidget(name);
    // The badge appears only on the default account; its font size is multiplied by the theme's
    // text scale, so it grows with the rest of the text.
    if (account.isDefault) {
        auto* badge = new QLabel(tx("Default"));
        badge->setObjectName(QStringLiteral("account_tile_default"));
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 6px; font-weight: bold; font-size: %3px;")
                                 .arg(theme::argb(indigo).name(), theme::withAlpha(theme::argb(indigo), 0.10).name(QColor::HexArgb))
                                 .arg(qRound(10.5 * t.textScale * 1.333)));
        titleRow->addWidget(badge, 0, Qt::AlignTop);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* sub = new WrapLabel(subtitle(account));
    ui::setKind(sub, "muted");
    sub->setObjectName(QStringLiteral("account_tile_subtitle"));
    sub->setToolTip(sub->text());
    texts->addWidget(sub);
    row->addLayout(texts, 1);

    // Under half a paisa shows as zero, and in the normal colour.
    const double shown = std::abs(account.balance) < 0.005 ? 0 : account.balance;
    auto* balance = new MoneyText(shown, MoneyText::Options{.bold = true});
    balance->setObjectName(QStringLiteral("account_tile_balance"));
    // Tests the shown value, so a balance of −0.003 shows as 0 in the normal colour while −0.01
    // turns red.
    if (shown < 0)
        balance->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::red).name()));
    row->addWidget(balance);

    auto* more = ui::iconButton(Icon::more, tx("More"), this);
    more->setObjectName(QStringLiteral("account_tile_more"));
    auto* menu = new QMenu(more);
    // The label is translated but the emitted code stays English, so runAction's comparisons hold
    // in every language.
    for (const auto& [label, what] : {std::pair{"Edit", "edit"}, std::pair{"Transfer", "transfer"}, std::pair{"Adjust balance", "adjust"}}) {
        const QString code = QString::fromLatin1(what);
        menu->addAction(tx(label), this, [this, code] { Q_EMIT action(code); });
    }
    more->setMenu(menu);
    // InstantPopup opens the menu on the first press instead of needing a press and hold.
    more->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(more);
}

// Parts are added only when present and non-empty, in the order kind, bank name, masked account
// number, UPI; a cash account with nothing else shows its kind label alone.
QString AccountTile::subtitle(const Account& account)
{
    QStringList parts{accountKindLabel(account.kind)};
    if (account.bankName && !account.bankName->isEmpty())
        parts << *account.bankName;
    if (account.accountNo && !account.accountNo->isEmpty())
        parts << maskAccountNo(*account.accountNo);
    if (account.upiId && !account.upiId->isEmpty())
        parts << *account.upiId;
    return parts.join(QStringLiteral(" · "));
}

void AccountTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release still inside the tile counts, so pressing and then dragging off
    // the tile cancels the tap; the event is passed on either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QFrame::mouseReleaseEvent(event);
}

void AccountTile::keyPressEvent(QKeyEvent* event)
{
    // Return, Enter and Space tap and are consumed; every other key goes on to QFrame.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---- the tab

AccountsTab::AccountsTab(const AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("accounts_tab"));
    // The list and the account beside it need more room than a narrow window has; they give way to the
    // list alone as soon as the window narrows, so they must not hold the window wide meanwhile (nor,
    // while another tab is shown and this one waits unarranged, the money screen).
    setMinimumWidth(1);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(16, 12, 16, fabRoom);
    column->setSpacing(12);

    auto* kpis = new QHBoxLayout;
    kpis->setSpacing(12);
    // Both cards start at zero, and reload fills in the real totals.
    cash_ = new KpiCard(tx("Cash in hand"), calc::inr(0), {.icon = Icon::banknotes, .color = theme::argb(theme::fixed::green)});
    cash_->setObjectName(QStringLiteral("accounts_cash_total"));
    bank_ = new KpiCard(tx("Bank & UPI"), calc::inr(0), {.icon = Icon::bank, .color = theme::argb(indigo)});
    bank_->setObjectName(QStringLiteral("accounts_bank_total"));
    kpis->addWidget(cash_, 1);
    kpis->addWidget(bank_, 1);
    column->addLayout(kpis);

    transfer_ = ui::outlinedButton(tx("Transfer"), Icon::swap);
    transfer_->setObjectName(QStringLiteral("accounts_transfer"));
    // The dialogs open under ui::guard with "Could not save" as its caption; unlike the tile menu,
    // no account id is passed from here.
    connect(transfer_, &QPushButton::clicked, this,
            [this] { ui::guard(this, tx("Could not save"), [this] { showTransferDialog(this, ctx_.state); }); });
    adjust_ = ui::outlinedButton(tx("Adjust balance"), Icon::tune);
    adjust_->setObjectName(QStringLiteral("accounts_adjust"));
    connect(adjust_, &QPushButton::clicked, this,
            [this] { ui::guard(this, tx("Could not save"), [this] { showAdjustDialog(this, ctx_.state); }); });
    auto* dayClose = ui::outlinedButton(tx("Day close"), Icon::pointOfSale);
    dayClose->setObjectName(QStringLiteral("accounts_day_close"));
    // Day close opens as its own route rather than inside the tab.
    connect(dayClose, &QPushButton::clicked, this, [this] { ctx_.router.push(QStringLiteral("/money/dayclose")); });
    column->addWidget(new WrapRow({transfer_, adjust_, dayClose}, 8));

    total_ = ui::textLabel(QString(), theme::Text::bodyMedium, QFont::Bold);
    total_->setObjectName(QStringLiteral("accounts_total"));
    column->addWidget(new SectionTitle(tx("Accounts"), total_));

    listCard_ = new QFrame;
    ui::setKind(listCard_, "card");
    rows_ = new QVBoxLayout(listCard_);
    rows_->setContentsMargins(0, 4, 0, 4);
    rows_->setSpacing(0);
    column->addWidget(listCard_);
    // The empty state's button opens the account form with no account, for a new one.
    empty_ = new EmptyState(Icon::wallet, tx("No accounts yet"),
                            {.message = tx("Add your cash drawer, bank accounts and UPI to track balances."),
                             .actionLabel = tx("Add account"),
                             .action = [this] { showAccountForm(this, ctx_.state); }});
    empty_->setObjectName(QStringLiteral("accounts_empty"));
    column->addWidget(empty_);
    column->addStretch(1);

    listPane_ = ui::plainScroll(stack, true);
    listPane_->setObjectName(QStringLiteral("accounts_list_pane"));
    // 800 is the cap for the narrow layout; arrange resets it to the list width when wide.
    listPane_->setMaximumWidth(800);
    root->addWidget(listPane_, 1);
    split_ = ui::vdivider();
    root->addWidget(split_);
    // The account beside the list scrolls by itself: it is taller than a laptop's window, and its list
    // of transactions takes whatever height is left over.
    auto* detail = new QWidget;
    detailLayout_ = new QVBoxLayout(detail);
    detailLayout_->setContentsMargins(0, 0, 0, fabRoom);
    detailPane_ = ui::plainScroll(detail);
    detailPane_->setObjectName(QStringLiteral("accounts_detail_pane"));
    root->addWidget(detailPane_, 1);

    // The window width watch re-arranges the tab on window resizes. The revision watch reloads
    // after state changes and is also told to fire when the business id changes.
    widthWatch_ = new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    auto* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    // reload runs here as well because wide_ starts false, so arrange reloads only when it finds
    // the layout wide; a narrow start would otherwise show nothing.
    arrange(widthWatch_->width());
    reload();
}

void AccountsTab::resizeEvent(QResizeEvent* event)
{
    // arrange also tests the tab's own width, so a resize of the tab alone can flip the layout.
    QWidget::resizeEvent(event);
    arrange(widthWatch_->width());
}

void AccountsTab::arrange(int width)
{
    // Side by side only in a wide window and when the account beside the list has room of its own:
    // the navigation rail takes part of a window just 900 wide, which squeezed the account's buttons.
    // Both widths grow with the text size, so that a larger text wraps no name into a sliver.
    const int listWidth = theme::current().px(420);
    const int detailMinWidth = theme::current().px(380);
    // Both must hold: the window counts as wide, and the tab itself has room for the list plus the
    // detail's minimum width.
    const bool wide = ui::isWideWidth(width) && this->width() >= listWidth + detailMinWidth;
    // A flip reloads, so tiles gain or lose their selected look and the detail is built or
    // dropped; when the mode is unchanged, only the sizes are set.
    const bool changed = wide != wide_;
    wide_ = wide;
    // Wide fixes the list at listWidth; narrow lets it grow up to 800.
    listPane_->setMaximumWidth(wide_ ? listWidth : 800);
    listPane_->setMinimumWidth(wide_ ? listWidth : 0);
    if (auto* box = qobject_cast<QHBoxLayout*>(layout()))
        box->setStretchFactor(listPane_, wide_ ? 0 : 1);
    split_->setVisible(wide_);
    detailPane_->setVisible(wide_);
    if (changed)
        reload();
}

void AccountsTab::reload()
{
    const QString bid = ctx_.state.bizId();
    // An empty business id gives no accounts without asking the repo.
    accounts_ = bid.isEmpty() ? QList<Account>{} : ctx_.state.repo().accounts(bid);
    const AccountTotals totals = accountTotals(accounts_);
    cash_->setValue(calc::inr(totals.cash));
    bank_->setValue(calc::inr(totals.bank));
    total_->setText(calc::inr(totals.cash + totals.bank));
    // A transfer needs at least two accounts and an adjustment at least one.
    transfer_->setEnabled(accounts_.size() >= 2);
    adjust_->setEnabled(!accounts_.isEmpty());

    // When wide, a selection that names no listed account moves to the first account, or to none
    // when the list is empty. When narrow, the selection is left as it is.
    if (wide_) {
        bool known = false;
        for (const Account& a : accounts_)
            known = known || a.id == selected_;
        if (!known)
            selected_ = accounts_.isEmpty() ? QString() : accounts_.front().id;
    }

    // Later, not now: a tap on a row may be what brought us here.
    clearLater(rows_);
    for (qsizetype i = 0; i < accounts_.size(); ++i) {
        // A divider goes between rows, never before the first one.
        if (i > 0)
            rows_->addWidget(ui::divider());
        const Account& a = accounts_[i];
        // The selected highlight shows only in the wide layout.
        auto* tile = new AccountTile(a, wide_ && a.id == selected_);
        const QString id = a.id;
        connect(tile, &AccountTile::tapped, this, [this, id] { tap(id); });
        // The lambda keeps its own copy of the account, so the tile's menu acts on the account as
        // it was when the list was built.
        connect(tile, &AccountTile::action, this, [this, a](const QString& what) { runAction(a, what); });
        rows_->addWidget(tile);
    }
    listCard_->setVisible(!accounts_.isEmpty());
    empty_->setVisible(accounts_.isEmpty());
    // showDetail runs last, once selected_ is settled.
    showDetail();
}

void AccountsTab::showDetail()
{
    // When narrow, any shown detail is deleted later and forgotten, so a later wide layout builds
    // a fresh one.
    if (!wide_) {
        if (detail_) {
            detail_->deleteLater();
            detail_ = nullptr;
            detailId_.clear();
        }
        return;
    }
    // If the same account is already shown, its page is kept, so a reload after a state change
    // does not reset it.
    if (detail_ && detailId_ == selected_)
        return;
    // Clears the old detail or the placeholder before the new one goes in.
    clearLater(detailLayout_);
    detail_ = nullptr;
    detailId_ = selected_;
    // With no selection, a placeholder takes the page's place, and detail_ stays null.
    if (selected_.isEmpty()) {
        auto* none = new EmptyState(Icon::bank, tx("Select an account"));
        none->setObjectName(QStringLiteral("accounts_select"));
        detailLayout_->addWidget(none, 0, Qt::AlignTop);
        return;
    }
    // A fresh page for each account, so that each opens on this month.
    detail_ = new AccountDetailBody(ctx_, selected_);
    detailLayout_->addWidget(detail_);
}

// When narrow, opens the account's own route; when wide, selects it and reloads so the highlight
// and the detail follow.
void AccountsTab::tap(const QString& accountId)
{
    if (!wide_) {
        ctx_.router.push(QStringLiteral("/money/account/") + accountId);
        return;
    }
    selected_ = accountId;
    reload();
}

void AccountsTab::runAction(const Account& account, const QString& what)
{
    // Any code other than edit or transfer opens the adjustment; the transfer and adjust dialogs
    // receive this account's id.
    ui::guard(this, tx("Could not save"), [&] {
        if (what == u"edit")
            showAccountForm(this, ctx_.state, account);
        else if (what == u"transfer")
            showTransferDialog(this, ctx_.state, account.id);
        else
            showAdjustDialog(this, ctx_.state, account.id);
    });
}

} // namespace money
