/*
 * Runs the point-of-sale counter screen: it builds an app bar, a tab strip of carts and held
 * bills, an items pane with search and category filters, cart and checkout columns and a phone
 * cart bar, all driven by one PosController that holds the carts. The width chooses one of three
 * layouts, and each resize re-applies it. Controller, preference and theme changes only re-fill
 * the views from the controller, while refresh() also re-reads categories, held bills, items and
 * cart snapshots from the repository. Typed search is debounced, and codes submitted by Enter or a
 * scanner are looked up and added, through a serial picker for serial-tracked items. Keys reach
 * onKey and takeTyped through the search edit's event filter, the cart sheet's filter and the
 * screen's own keyPressEvent.
 */
#include "features/pos/pos_screen.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_flow.h"
#include "features/pos/pos_held.h"
#include "features/pos/pos_panes.h"
#include "features/pos/pos_tiles.h"
#include "platform/platform.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/buttons.h"
#include "ui/controls/searchbox.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/pickers/pickers.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pos {

namespace {

// Every user-facing text on this screen goes through here: the UTF-8 literal becomes a QString and
// is translated by i18n::tr.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// Typing settles for this long before the tiles are filtered again; Enter never waits for it.
constexpr int searchPauseMs = 90;

} // namespace

// Checks the thresholds from threePaneWidth down, so the first one the width reaches decides the
// layout; a width below both gives the narrow layout.
PosScreen::Layout PosScreen::layoutFor(int width)
{
    if (width >= threePaneWidth)
        return Layout::threePane;
    if (width >= wideWidth)
        return Layout::wide;
    return Layout::narrow;
}

// The controller is built on the repository and the current business, and every pane built below
// holds a reference to it. applyLayout needs the cart and checkout columns, the bar box and the
// shortcuts button, so it runs only after all of them exist; refresh() then fills every view once.
PosScreen::PosScreen(const AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , ctl_(std::make_unique<PosController>(ctx.state.repo(), *ctx.state.biz()))
    , flow_(std::make_unique<PosFlowState>())
{
    setObjectName(QStringLiteral("pos_screen"));
    // The catalogue beside the cart needs more room than a narrow window has; they give way to the
    // phone's layout as soon as the window narrows, so they must not hold the window wide meanwhile.
    setMinimumWidth(1);
    setProperty("kind", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // The screen itself must be able to take focus, because on narrow windows keys go to
    // keyPressEvent instead of the search edit.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    appBar_ = buildAppBar();
    column->addWidget(appBar_);

    // Selecting a tab only switches carts; closing, resuming and dropping a held bill touch stored
    // data, so they run under ui::guard with its error message.
    tabs_ = new TabStrip(*ctl_, TabStrip::Actions{
                                    .select = [this](int i) { switchCart(i); },
                                    .close = [this](int i) { ui::guard(this, say("Something went wrong"), [&] { discardCart(i); }); },
                                    .resume = [this](const Row& r) { ui::guard(this, say("Something went wrong"), [&] { resume(r); }); },
                                    .dropHeld = [this](const Row& r) { ui::guard(this, say("Something went wrong"), [&] { dropHeld(r); }); },
                                });
    column->addWidget(tabs_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // The add action receives a row of the current items_ page and ignores any row outside it. The
    // item is copied first, so what addItem gets does not refer into items_, which each reload
    // replaces.
    itemsPane_ = new ItemsPane(*ctl_, ItemsPane::Actions{
        .queryChanged = [this](const QString& t) { queryChanged(t); },
        .submit = [this](const QString& t) { submitCode(t); },
        .clear = {},
        .scan = [this] { scan(); },
        .category = [this](const std::optional<QString>& c) { setCategory(c); },
        .add = [this](int row, bool edit) {
            if (row >= 0 && row < items_.size()) {
                const Item item = items_.at(row);
                addItem(item, edit);
            }
        },
        .quickAdd = [this](const QString& name) { quickAdd(QString(), name); },
    });
    search_ = itemsPane_->search();
    // The filter lets eventFilter see the search edit's key presses before the edit does, which is
    // where onKey handles them.
    search_->lineEdit()->installEventFilter(this);
    body->addWidget(itemsPane_, 1);

    // One set of actions serves both the cart pane and the checkout pane, so both act on the same
    // cart through the same handlers.
    const CartActions actions = cartActions();
    // Each side column is a vertical divider followed by its content; that divider is why
    // applyLayout adds 1 to every column width.
    auto columnFrame = [](QWidget* content, const QString& name) {
        auto* frame = new QFrame;
        frame->setObjectName(name);
        auto* inner = new QHBoxLayout(frame);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        inner->addWidget(ui::vdivider());
        inner->addWidget(content, 1);
        return frame;
    };
    // The cart pane starts with its own checkout; applyLayout switches it to totals only when the
    // separate checkout column is shown.
    cartPane_ = new CartPane(*ctl_, actions, CartPane::Mode::withCheckout);
    cartColumn_ = columnFrame(cartPane_, QStringLiteral("pos_cart_column"));
    body->addWidget(cartColumn_);
    checkoutPane_ = new CheckoutPane(*ctl_, actions);
    checkoutColumn_ = columnFrame(checkoutPane_, QStringLiteral("pos_checkout_column"));
    body->addWidget(checkoutColumn_);
    column->addLayout(body, 1);

    // This box is looked up later by its object name: applyLayout shows it only in the narrow
    // layout, and notFound places its message above it.
    auto* barBox = new QWidget;
    barBox->setObjectName(QStringLiteral("pos_cart_bar_box"));
    auto* barPad = new QVBoxLayout(barBox);
    barPad->setContentsMargins(12, 6, 12, 10);
    cartBar_ = new PhoneCartBar;
    connect(cartBar_, &QPushButton::clicked, this, [this] { openCartSheet(); });
    barPad->addWidget(cartBar_);
    column->addWidget(barBox);

    // Each keystroke restarts this single-shot timer, so the tiles are filtered once, 90 ms after
    // the last key.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(searchPauseMs);
    connect(searchTimer_, &QTimer::timeout, this,
            [this] { ui::guard(this, say("Something went wrong"), [this] { reloadItems(false); }); });

    // Bill changes repaint what shows the bill; database and business changes re-read first.
    connect(ctl_.get(), &PosController::changed, this, [this] { refreshViews(); });
    // The scheduler returned by ui::watchRev calls the full refresh(); business changes are added
    // to what it watches.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { refresh(); });
    scheduler->watch(&ctx_.state.business(), &BusinessHolder::changed);
    connect(&ctx_.state.prefs(), &AppPrefsNotifier::changed, this, [this] { refreshViews(); });
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { refreshViews(); });

    // applyLayout runs with the current width before the first refresh, so each pane is in its
    // layout's mode when it is first filled.
    itemsPane_->setHint(shortcutHint());
    applyLayout(width());
    refresh();
}

PosScreen::~PosScreen()
{
    // The views and the dialogs opened over the window hold the controller: they go first.
    for (ui::Overlay* o : window()->findChildren<ui::Overlay*>(Qt::FindDirectChildrenOnly))
        if (o != window())
            delete o;
    // The direct children are deleted here because the QWidget base destructor would delete them
    // only after ctl_ and flow_ have been destroyed, leaving every view holding a gone controller.
    const QList<QWidget*> views = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(views);
}

// Builds a new set of actions on each call; completing a sale runs under ui::guard with the "Could
// not save" message.
CartActions PosScreen::cartActions()
{
    return CartActions{
        .pickParty = [this] { pickParty(); },
        .quickCustomer = [this] { quickCustomerDetails(); },
        .editLine = [this](int line) { editLine(line); },
        .bump = [this](int line, double d) { bump(line, d); },
        .billDiscount = [this] { discount(); },
        .complete = [this](bool cashFull) { ui::guard(this, say("Could not save"), [&] { complete(cashFull); }); },
    };
}

// Every button in the bar has no focus policy, so clicking one never takes the keys away from the
// search field.
QWidget* PosScreen::buildAppBar()
{
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("app_bar"));
    bar->setProperty("kind", QStringLiteral("appbar"));
    bar->setMinimumHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(4);
    auto* back = ui::iconButton(Icon::back, say("Back"));
    back->setObjectName(QStringLiteral("app_bar_back"));
    back->setFocusPolicy(Qt::NoFocus);
    connect(back, &QToolButton::clicked, this, [this] { ui::guard(this, say("Something went wrong"), [this] { requestLeave(); }); });
    row->addWidget(back);
    row->addSpacing(4);
    auto* title = ui::textLabel(say("Quick bill"), theme::Text::titleLarge, QFont::Bold);
    title->setObjectName(QStringLiteral("app_bar_title"));
    // An Ignored horizontal policy lets the title shrink, so a long translated title never holds
    // the window wide.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);

    // The hold icon is drawn by pauseIcon. It is dimmed to 0.38 alpha while the button is
    // disabled, and it is repainted on theme changes and in refreshViews, where the enabled state
    // changes.
    holdButton_ = ui::iconButton(Icon::history, say("Hold bill") + QStringLiteral(" (F6)"));
    holdButton_->setObjectName(QStringLiteral("pos_hold"));
    holdButton_->setFocusPolicy(Qt::NoFocus);
    auto paintHold = [this] {
        const theme::Theme& t = theme::current();
        holdButton_->setIcon(pauseIcon(22, holdButton_->isEnabled() ? t.text : theme::withAlpha(t.text, 0.38)));
    };
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, holdButton_, paintHold);
    connect(holdButton_, &QToolButton::clicked, this, [this] { ui::guard(this, say("Something went wrong"), [this] { hold(); }); });
    paintHold();
    row->addWidget(holdButton_);

    auto* another = ui::iconButton(Icon::add, say("Another bill"));
    another->setObjectName(QStringLiteral("pos_new_cart"));
    another->setFocusPolicy(Qt::NoFocus);
    connect(another, &QToolButton::clicked, this, [this] { newCart(); });
    row->addWidget(another);

    // The shortcuts button is hidden in the narrow layout by applyLayout.
    shortcutsButton_ = ui::iconButton(Icon::keyboard, say("Keyboard shortcuts"));
    shortcutsButton_->setObjectName(QStringLiteral("pos_shortcuts"));
    shortcutsButton_->setFocusPolicy(Qt::NoFocus);
    connect(shortcutsButton_, &QToolButton::clicked, this, [this] { showShortcuts(); });
    row->addWidget(shortcutsButton_);
    return bar;
}

// ---------------------------------------------------------------------------------------------
// Layout

void PosScreen::applyLayout(int width)
{
    // The previous layout is kept so that the work that costs more (dismissing the sheet and
    // re-filling the views) runs only when the layout actually changes.
    const Layout was = layout_;
    layout_ = layoutFor(width);
    const bool narrow = layout_ == Layout::narrow;
    const bool three = layout_ == Layout::threePane;
    cartColumn_->setVisible(!narrow);
    // The width includes 1 pixel for the divider that columnFrame puts in front of the content:
    // 421 in the three-pane layout and 401 in the wide one.
    cartColumn_->setFixedWidth((three ? 420 : 400) + 1);
    checkoutColumn_->setVisible(three);
    checkoutColumn_->setFixedWidth(380 + 1);
    // In the three-pane layout the checkout has its own column, so the cart pane shows only the
    // totals.
    cartPane_->setMode(three ? CartPane::Mode::totalsOnly : CartPane::Mode::withCheckout);
    findChild<QWidget*>(QStringLiteral("pos_cart_bar_box"))->setVisible(narrow);
    itemsPane_->setCompact(narrow);
    shortcutsButton_->setVisible(!narrow);
    // refreshViews is needed on a change because the tab strip's visibility depends on wide().
    if (was != layout_) {
        // The sheet belongs to the narrow layout only.
        if (!narrow && sheet_)
            sheet_->dismiss();
        refreshViews();
    }
}

void PosScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // This runs on every resize; only the visibility, width and mode settings are repeated, and
    // the views are re-filled only when the layout changes.
    applyLayout(width());
}

void PosScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The layout is applied again here because the width can change while the screen is hidden.
    // Focus is deferred to the next event-loop pass and skipped when an overlay has opened or the
    // screen has gone.
    applyLayout(width());
    // The search field takes the keys on wide windows; on narrow ones the screen itself does.
    QTimer::singleShot(0, this, [self = QPointer<PosScreen>(this)] {
        if (self && self->isVisible() && ui::openOverlays(self).isEmpty())
            self->focusSearch();
    });
}

// ---------------------------------------------------------------------------------------------
// Refreshing

void PosScreen::refresh()
{
    // The business goes into the controller before anything else is read, so the snapshots and
    // lists that follow belong to it. Setting heldRev_ here keeps refreshViews from reading the
    // held bills a second time.
    auto biz = ctx_.state.biz();
    ctl_->setBusiness(*biz);
    refreshSnapshots();
    Repo& repo = ctx_.state.repo();
    categories_ = repo.itemCategories(biz->id);
    heldAll_ = repo.heldBills(biz->id);
    heldRev_ = ctx_.state.rev().value();
    reloadItems(false);
    refreshViews();
}

void PosScreen::refreshSnapshots()
{
    // Skips all repository reads when the state's revision has not moved since the last pass.
    const int rev = ctx_.state.rev().value();
    if (rev == lastRev_)
        return;
    lastRev_ = rev;
    Repo& repo = ctx_.state.repo();
    // Stock figures, prices and batch quantities follow every write; quantities, rates and serials stay.
    for (int c = 0; c < ctl_->count(); ++c) {
        for (CartLine& line : ctl_->cartAt(c).lines) {
            // An item that can no longer be read keeps its old copy in the line.
            if (auto fresh = repo.item(line.item.id))
                line.item = *fresh;
            // The batch is matched by id among the item's batches; if it is no longer listed, the
            // line keeps its old batch copy.
            if (line.batch) {
                for (const Batch& b : repo.batches(line.item.id)) {
                    if (b.id == line.batch->id) {
                        line.batch = b;
                        break;
                    }
                }
            }
        }
    }
}

void PosScreen::reloadItems(bool force)
{
    // The key joins the revision, the query and the category, using a marker character when there
    // is no category, so that no category and an empty category give different keys. For example,
    // revision 7 with query "ri" and no category gives "7|ri|" followed by that marker. When the
    // key is unchanged and force is false, nothing is reloaded.
    const QString key = QString::number(ctx_.state.rev().value()) + QLatin1Char('|') + query_ + QLatin1Char('|')
                        + category_.value_or(QStringLiteral("\x01"));
    if (!force && key == listKey_)
        return;
    listKey_ = key;
    // Only the first page of at most tileLimit matching items is loaded for the tiles.
    items_ = ctx_.state.repo().itemsPage(ctx_.state.bizId(), ItemQuery{.search = query_, .category = category_}, 0, tileLimit);
    itemsPane_->fill(items_, query_, category_);
}

// Re-fills every view from the controller's current cart and preview; no repository reads happen
// here except for held bills when the revision has moved.
void PosScreen::refreshViews()
{
    // A sale, a hold or a discard writes the held bills and changes the carts in one step: the strip
    // follows at once rather than at the next refresh, so a gone bill is never offered.
    if (const int rev = ctx_.state.rev().value(); rev != heldRev_) {
        heldAll_ = ctx_.state.repo().heldBills(ctx_.state.bizId());
        heldRev_ = rev;
    }
    // The ids of held bills that are already open as carts.
    const QSet<QString> open = [this] {
        QSet<QString> ids;
        for (int i = 0; i < ctl_->count(); ++i)
            if (ctl_->cartAt(i).heldId)
                ids.insert(*ctl_->cartAt(i).heldId);
        return ids;
    }();
    // held_ leaves out the bills that are already open as carts, so the strip never offers the
    // same bill twice.
    held_.clear();
    for (const Row& r : std::as_const(heldAll_))
        if (!open.contains(r.value(u"id").toString()))
            held_ << r;

    const Doc preview = ctl_->preview();
    const Cart& cart = ctl_->cart();
    const bool hideProfit = ctx_.state.prefs().value().hideProfit;
    // Key hints are shown only when the screen is at least 600 pixels wide.
    const bool keyHints = width() >= 600;
    // The strip is shown in the wide layouts, or in the narrow layout when there is more than one
    // cart or any held bill to offer.
    tabs_->setVisible(wide() || ctl_->count() > 1 || !held_.isEmpty());
    tabs_->fill(held_);
    // Holding an empty cart is not possible; the icon is redrawn to match the new enabled state.
    holdButton_->setEnabled(!cart.isEmpty());
    holdButton_->setIcon(pauseIcon(22, holdButton_->isEnabled() ? theme::current().text
                                                            : theme::withAlpha(theme::current().text, 0.38)));
    itemsPane_->setCategories(categories_, category_);
    itemsPane_->cartChanged();
    cartPane_->fill(preview, hideProfit, saving_, keyHints);
    checkoutPane_->fill(preview, saving_);
    cartBar_->fill(cart, preview.total);
    // The sheet's pane exists only while the cart sheet is open.
    if (sheetPane_)
        sheetPane_->fill(preview, hideProfit, saving_, keyHints);
    Q_EMIT refreshed();
}

void PosScreen::setSaving(bool on)
{
    // While saving_ is set, the panes are filled in their saving state; refreshViews passes it to
    // each of them.
    saving_ = on;
    refreshViews();
}

bool PosScreen::hasOpenWork() const
{
    return pos::hasOpenWork(*ctl_);
}

bool PosScreen::shown() const
{
    return isVisible();
}

// ---------------------------------------------------------------------------------------------
// Search

QLineEdit* PosScreen::searchEdit() const
{
    return search_->lineEdit();
}

QString PosScreen::searchText() const
{
    return search_->text();
}

void PosScreen::queryChanged(const QString& text)
{
    // The query is stored at once and the reload waits for the pause; Enter goes through
    // submitCode, which reloads without waiting.
    query_ = text;
    searchTimer_->start();
}

void PosScreen::setCategory(const std::optional<QString>& category)
{
    category_ = category;
    // The pending typed reload is stopped because this reload already uses the latest query_.
    searchTimer_->stop();
    reloadItems(false);
    itemsPane_->setCategories(categories_, category_);
    focusSearch();
}

// With force set, even a narrow window focuses the search edit itself.
void PosScreen::focusSearch(bool selectAll, bool force)
{
    auto apply = [this, selectAll, force] {
        if (!wide() && !force) {
            // Narrow windows keep the keys on the screen, so that no on-screen keyboard pops up; a
            // selected text is still replaced by the next code typed.
            if (sheet_ && sheet_->isVisible())
                sheet_->setFocus(Qt::OtherFocusReason);
            else
                setFocus(Qt::OtherFocusReason);
            if (selectAll)
                searchEdit()->selectAll();
            return;
        }
        QLineEdit* edit = searchEdit();
        edit->setFocus(Qt::OtherFocusReason);
        if (selectAll)
            edit->selectAll();
    };
    // The focus is applied once now and once more on the next pass.
    apply();
    // A dialog that answered is still closing and hands the focus back on its way out: take it
    // again once it is gone, unless another dialog has opened meanwhile.
    QTimer::singleShot(0, this, [self = QPointer<PosScreen>(this), apply] {
        // The second attempt is skipped when the edit already has the focus.
        if (self && self->isVisible() && ui::openOverlays(self).isEmpty() && !self->searchEdit()->hasFocus())
            apply();
    });
}

void PosScreen::clearSearch()
{
    // Blocking signals keeps setText from calling queryChanged and restarting the timer.
    const QSignalBlocker block(search_);
    search_->setText(QString());
    query_.clear();
    searchTimer_->stop();
    reloadItems(false);
}

void PosScreen::submitCode(const QString& text)
{
    ui::guard(this, say("Something went wrong"), [&] {
        // Surrounding spaces are dropped before the lookup; an empty submission only puts the
        // focus back.
        const QString code = text.trimmed();
        if (code.isEmpty()) {
            focusSearch();
            return;
        }
        Repo& repo = ctx_.state.repo();
        if (const auto found = repo.itemByCode(ctx_.state.bizId(), code)) {
            clearSearch();
            addItem(*found, false, code);
            return;
        }
        // No code: a name that names exactly one item is as good.
        query_ = search_->text();
        searchTimer_->stop();
        reloadItems(false);
        // A single matching item is added even though the text is not its code; zero matches or
        // two or more lead to the not-found message.
        if (items_.size() == 1) {
            const Item item = items_.first();
            clearSearch();
            addItem(item);
            return;
        }
        notFound(code);
        // The text is selected so that the next scan or typed code replaces it.
        focusSearch(true);
    });
}

void PosScreen::scan()
{
    ui::guard(this, say("Something went wrong"), [&] {
        // Without a scanner service the scan action does nothing.
        if (!ctx_.services.scanner)
            return;
        QPointer<PosScreen> self(this);
        ui::scanBarcode(this, *ctx_.services.scanner, [self](std::optional<QString> code) {
            // The answer is dropped when the screen has gone, is hidden, or the scan was cancelled
            // or empty.
            if (!self || !self->shown() || !code || code->trimmed().isEmpty())
                return;
            ui::guard(self, say("Something went wrong"), [&] {
                const QString text = code->trimmed();
                if (const auto found = self->ctx_.state.repo().itemByCode(self->ctx_.state.bizId(), text))
                    self->addItem(*found, false, text);
                else
                    self->notFound(text);
            });
        });
    });
}

void PosScreen::notFound(const QString& code)
{
    QWidget* win = window();
    // A new message replaces the last one; this one stays until it is dismissed or acted on.
    for (QFrame* old : win->findChildren<QFrame*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly)) {
        old->setObjectName(QString());
        old->hide();
        old->deleteLater();
    }
    const theme::Theme& t = theme::current();
    auto* bar = new QFrame(win);
    bar->setObjectName(QStringLiteral("toast"));
    bar->setProperty("error", false);
    bar->setStyleSheet(QStringLiteral("QFrame#toast { background: %1; border-radius: 10px; } QLabel { color: %2; }")
                           .arg(t.scheme.inverseSurface.name(), t.scheme.onInverseSurface.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 6, 6, 6);
    auto* text = new QLabel(say("No item with code") + QStringLiteral(" \"") + code + QLatin1Char('"'));
    text->setObjectName(QStringLiteral("toast_text"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* add = ui::textButton(say("Add item"));
    add->setObjectName(QStringLiteral("pos_not_found_add"));
    add->setFocusPolicy(Qt::NoFocus);
    add->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; }").arg(t.scheme.inversePrimary.name()));
    row->addWidget(add);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("pos_not_found_close"));
    close->setIcon(icons::icon(Icon::close, t.scheme.onInverseSurface));
    close->setToolTip(say("Close"));
    close->setFocusPolicy(Qt::NoFocus);
    close->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    row->addWidget(close);
    QPointer<QFrame> guardBar(bar);
    connect(close, &QToolButton::clicked, bar, [bar] {
        bar->setObjectName(QString());
        bar->deleteLater();
    });
    // Adding from the message opens the quick add with the looked-up code as the barcode and no
    // name.
    connect(add, &QPushButton::clicked, this, [this, bar, code] {
        bar->setObjectName(QString());
        bar->deleteLater();
        quickAdd(code);
    });
    // The message is at most 560 pixels wide and keeps 16 pixels from each side; in a 400-pixel
    // window it is 368 wide.
    const int w = std::min(win->width() - 32, 560);
    // It sits 16 pixels above the window's bottom edge, or 8 pixels above the cart bar when the
    // narrow layout shows that bar.
    int bottom = win->height() - 16;
    if (!wide()) {
        if (QWidget* box = findChild<QWidget*>(QStringLiteral("pos_cart_bar_box")); box && box->isVisible())
            bottom = box->mapTo(win, QPoint(0, 0)).y() - 8;
    }
    // The height is taken from heightForWidth, so the wrapped text fits; when that gives no
    // answer, the size hint's height is used.
    const int h = bar->heightForWidth(w) > 0 ? bar->heightForWidth(w) : bar->sizeHint().height();
    bar->setGeometry((win->width() - w) / 2, bottom - h, w, h);
    bar->show();
    bar->raise();
}

void PosScreen::quickAdd(const QString& barcode, const QString& name)
{
    ui::guard(this, say("Something went wrong"), [&] {
        QPointer<PosScreen> self(this);
        ui::quickAddItem(this, ctx_.state, name, [self, barcode](std::optional<Item> added) {
            if (!self || !self->shown() || !added)
                return;
            ui::guard(self, say("Could not save"), [&] {
                Item item = *added;
                // A code that was not found becomes the new item's barcode only when the item has
                // none; the item is saved and then read back, so what goes into the cart is the
                // stored version.
                if (!barcode.isEmpty() && (!item.barcode || item.barcode->isEmpty())) {
                    item.barcode = barcode;
                    Repo& repo = self->ctx_.state.repo();
                    repo.saveItem(item);
                    if (auto reread = repo.item(item.id))
                        item = *reread;
                }
                self->clearSearch();
                self->addItem(item);
            });
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Adding

void PosScreen::addItem(const Item& item, bool edit, const std::optional<QString>& scanned)
{
    ui::guard(this, say("Something went wrong"), [&] {
        // Serial numbers are asked for only when the business enables them and the item tracks
        // them; every other item is added without serials.
        if (ctl_->biz().enableSerial() && item.trackSerial) {
            const QSet<QString> taken = serialsInCart(ctl_->cart());
            // The picker is used when nothing was scanned, or when the scanned text is the item's
            // barcode or code; any other scanned text matched this item as one of its serial
            // numbers.
            const bool byItemCode = !scanned || (item.barcode && *scanned == *item.barcode) || (item.code && *scanned == *item.code);
            if (byItemCode) {
                QPointer<PosScreen> self(this);
                pickSerials(msgCtx(), ctx_.state.repo(), item, taken, [self, item, edit](std::optional<QStringList> chosen) {
                    if (!self || !self->shown())
                        return;
                    // A cancelled or empty choice adds nothing.
                    if (!chosen || chosen->isEmpty()) {
                        self->focusSearch();
                        return;
                    }
                    ui::guard(self, say("Something went wrong"), [&] { self->addWithSerials(item, *chosen, edit); });
                });
                return;
            }
            // The scanned text is one of the item's serial numbers in stock.
            if (taken.contains(*scanned)) {
                ui::toast(msgCtx(), say("Already in this bill"), true);
                focusSearch();
                return;
            }
            addWithSerials(item, {*scanned}, edit);
            return;
        }
        addWithSerials(item, {}, edit);
    });
}

void PosScreen::addWithSerials(const Item& item, const QStringList& serials, bool edit)
{
    // The controller decides whether the add is blocked, will make stock negative, or goes
    // through.
    const AddResult result = ctl_->add(item, serials);
    afterAdd(result, item, edit);
}

void PosScreen::afterAdd(AddResult result, const Item& item, bool edit)
{
    // Nothing more is done when the screen is no longer shown.
    if (!shown())
        return;
    stockFeedback(item, result);
    // A blocked add skips scrolling and line editing.
    if (result != AddResult::blocked) {
        scrollToSelected();
        // When edit is set, the line editor opens on the selected line, and the focus returns to
        // the search only when it closes.
        if (edit && ctl_->selectedLine()) {
            QPointer<PosScreen> self(this);
            pos::editLine(msgCtx(), *ctl_, ctl_->cart().selected, [self] {
                if (self && self->shown())
                    self->focusSearch();
            });
            return;
        }
    }
    focusSearch();
}

void PosScreen::stockFeedback(const Item& item, AddResult result)
{
    if (result == AddResult::blocked) {
        // "only -2 in stock" would read as if some were left.
        QString left = say("only") + QLatin1Char(' ') + calc::qtyStr(item.stock) + QLatin1Char(' ') + item.unit
                       + QLatin1Char(' ') + say("in stock");
        // A negative stock is shown as its magnitude after a minus sign: stock -2 with unit "kg"
        // reads "stock is already below zero (−2 kg)"; trimming removes the trailing space when
        // the unit is empty.
        if (item.stock < 0)
            left = say("stock is already below zero") + QStringLiteral(" (\u2212")
                   + QString(calc::qtyStr(-item.stock) + u' ' + item.unit).trimmed() + u')';
        ui::toast(msgCtx(), item.name + QStringLiteral(": ") + left, true);
    } else if (result == AddResult::negative) {
        // Once per bill position and item for the life of the screen.
        const QString key = QString::number(ctl_->current()) + QLatin1Char('|') + item.id;
        if (!warned_.contains(key)) {
            warned_.insert(key);
            ui::toast(msgCtx(), item.name + QStringLiteral(": ") + say("stock will go negative"));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The bill

void PosScreen::pickParty()
{
    ui::guard(this, say("Something went wrong"), [&] {
        QPointer<PosScreen> self(this);
        ui::pickParty(this, ctx_, QStringLiteral("customer"), [self](std::optional<Party> party) {
            if (!self || !self->shown())
                return;
            ui::guard(self, say("Something went wrong"), [&] {
                if (party) {
                    // A picked party with an id is read again from the repository, so the cart
                    // gets the stored record; one without an id, or one that can no longer be
                    // read, is used as returned.
                    const auto reread = party->id.isEmpty() ? std::nullopt : self->ctx_.state.repo().party(party->id);
                    self->ctl_->setParty(reread ? *reread : *party);
                }
                self->focusSearch();
            });
        });
    });
}

void PosScreen::quickCustomerDetails()
{
    ui::guard(this, say("Something went wrong"), [&] {
        QPointer<PosScreen> self(this);
        quickCustomer(msgCtx(), *ctl_, [self] {
            if (self && self->shown())
                self->focusSearch();
        });
    });
}

void PosScreen::editLine(int line)
{
    ui::guard(this, say("Something went wrong"), [&] {
        // A line outside the cart clears the selection and opens nothing.
        const bool inCart = line >= 0 && line < ctl_->cart().lines.size();
        ctl_->select(inCart ? line : -1);
        if (!inCart)
            return;
        QPointer<PosScreen> self(this);
        pos::editLine(msgCtx(), *ctl_, line, [self] {
            if (self && self->shown())
                self->focusSearch();
        });
    });
}

void PosScreen::bump(int line, double step)
{
    ui::guard(this, say("Something went wrong"), [&] {
        // A line outside the cart is ignored.
        if (line < 0 || line >= ctl_->cart().lines.size())
            return;
        // The item is copied before the bump, because the bump can change the cart's lines.
        const Item item = ctl_->cart().lines[line].item;
        const AddResult result = ctl_->bump(line, step);
        // A blocked bump on a serial-tracked item opens the line editor instead, where serials are
        // chosen; other results get the usual stock messages.
        if (result == AddResult::blocked && item.trackSerial && ctl_->biz().enableSerial()) {
            editLine(line);
            return;
        }
        stockFeedback(item, result);
    });
}

void PosScreen::discount()
{
    ui::guard(this, say("Something went wrong"), [&] {
        // An empty cart takes no bill discount.
        if (ctl_->cart().isEmpty())
            return;
        QPointer<PosScreen> self(this);
        editBillDiscount(msgCtx(), *ctl_, [self] {
            if (self && self->shown())
                self->focusSearch();
        });
    });
}

void PosScreen::switchCart(int index)
{
    ctl_->switchTo(index);
    focusSearch();
}

void PosScreen::newCart()
{
    ctl_->newCart();
    focusSearch();
}

void PosScreen::scrollToSelected()
{
    // Nothing is scrolled when no line is selected.
    const int selected = ctl_->cart().selected;
    if (selected < 0)
        return;
    // After the next layout pass, when the new tile has its place.
    QTimer::singleShot(0, this, [self = QPointer<PosScreen>(this), selected] {
        if (!self)
            return;
        // The sheet's pane is preferred while the sheet is open; a hidden pane is not scrolled.
        CartPane* pane = self->sheetPane_ ? self->sheetPane_.data() : self->cartPane_;
        if (pane->isVisible())
            pane->scrollToLine(selected);
    });
}

// ---------------------------------------------------------------------------------------------
// The cart sheet and where messages go

QWidget* PosScreen::msgCtx()
{
    // While the cart sheet is visible, messages and dialogs are shown over its pane, so they are
    // not hidden beneath the sheet.
    if (sheet_ && sheetPane_ && sheet_->isVisible())
        return sheetPane_;
    return this;
}

void PosScreen::openCartSheet()
{
    // Only one cart sheet is open at a time; a second press does nothing.
    if (sheet_)
        return;
    ui::guard(this, say("Something went wrong"), [&] {
        const CartActions actions = cartActions();
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("pos_cart_sheet"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(4);
        auto* pane = new CartPane(*ctl_, actions, CartPane::Mode::sheet);
        column->addWidget(pane, 1);
        sheetPane_ = pane;
        auto* overlay = new ui::Overlay(this, content,
                                        ui::Overlay::Options{.placement = ui::Overlay::Placement::sheet, .maxWidth = 720,
                                                             .sheetHeight = 0.9});
        overlay->setObjectName(QStringLiteral("pos_cart_sheet_overlay"));
        sheet_ = overlay;
        // When the sheet finishes, both pointers are cleared, so msgCtx, scrollToSelected and
        // refreshViews stop using the gone pane.
        connect(overlay, &ui::Overlay::finished, this, [self = QPointer<PosScreen>(this)] {
            if (!self)
                return;
            self->sheetPane_ = nullptr;
            self->sheet_ = nullptr;
            self->focusSearch();
        });
        // The screen's filter sees the sheet's key presses, so typing is handed on through
        // takeTyped.
        overlay->installEventFilter(this);
        overlay->open();
        // refreshViews fills the new sheet pane straight away.
        refreshViews();
        // No field of the sheet takes the focus by itself (no on-screen keyboard pops up, and a scan
        // is not typed into the cash received); the sheet keeps the keys.
        overlay->setFocus(Qt::OtherFocusReason);
    });
}

void PosScreen::closePopups()
{
    // Dismisses every overlay that ui::openOverlays reports open over this screen.
    for (ui::Overlay* o : ui::openOverlays(this))
        o->dismiss();
}

// ---------------------------------------------------------------------------------------------
// Keys

bool PosScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Only keys are looked at, and the type first: children are destroyed after the screen's own
    // members, the sheet and the search box among them, and their last events pass this filter.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The cart sheet holds the keys on a phone-wide window: a scan still goes to the search beneath
    // it and adds the item, instead of landing in a field of the sheet such as the cash received.
    if (sheet_ && watched == sheet_) {
        bool taken = false;
        // focusEdit is false here: the text is inserted into the search edit, while the sheet
        // keeps the focus.
        ui::guard(this, say("Something went wrong"), [&] { taken = takeTyped(static_cast<QKeyEvent*>(event), false); });
        if (taken)
            return true;
    }
    // Keys in the search edit go to onKey first; keys onKey does not take reach the edit as usual.
    if (watched == searchEdit()) {
        bool taken = false;
        ui::guard(this, say("Something went wrong"), [&] { taken = onKey(static_cast<QKeyEvent*>(event)); });
        if (taken)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PosScreen::keyPressEvent(QKeyEvent* event)
{
    bool taken = false;
    // Keys the screen receives itself go to onKey first, then to takeTyped, which moves the focus
    // into the search edit, and only then to the base class.
    ui::guard(this, say("Something went wrong"), [&] { taken = onKey(event); });
    if (taken) {
        event->accept();
        return;
    }
    if (takeTyped(event, true)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PosScreen::takeTyped(QKeyEvent* event, bool focusEdit)
{
    // So no keystroke of a scan is lost.
    const QString text = event->text();
    // Space, "+" and "-" on an empty search belong to the bill's lines; with nothing selected they
    // do nothing rather than start a search.
    const bool lineKey = searchText().isEmpty()
                         && (text.trimmed().isEmpty() || text == QStringLiteral("+") || text == QStringLiteral("-"));
    // Shortcuts with Ctrl, Alt or Meta are never treated as typed text.
    const bool printable = !text.isEmpty() && text.at(0).isPrint() && !lineKey
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (printable) {
        QLineEdit* edit = searchEdit();
        if (focusEdit)
            edit->setFocus(Qt::OtherFocusReason);
        edit->insert(text);
        return true;
    }
    // An unmodified Enter submits the search text only when that text is not blank and the edit
    // does not have the focus; when the edit has the focus, its own handling applies.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && !searchText().trimmed().isEmpty() && !searchEdit()->hasFocus()) {
        submitCode(searchText());
        return true;
    }
    return false;
}

} // namespace pos
