/*
 * Shows one money account: a header card with its balance and transfer/adjust actions, a period
 * picker with statement export, the period's opening, in, out and closing figures, and a paged
 * list of its transactions. AccountTxnModel reads the period's figures first and then pages rows
 * through AccountQueries, the figures' count deciding when more can be fetched; TxnDelegate paints
 * each row from the model. AccountDetailBody refills everything in reload, run on construction, on
 * state revisions, business changes and period changes, and emits loaded so AccountDetailScreen
 * can retitle itself. Rows tied to a payment, expense or cleared cheque open through the router.
 */
#include "features/money/account_detail.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/money/account_dialogs.h"
#include "features/money/money_common.h"
#include "services/files.h"
#include "services/table_pdf.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/buttons.h"
#include "ui/controls/apppage.h"
#include "ui/controls/daterangebutton.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/kv.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/sectiontitle.h"
#include "ui/filesheet.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/tablekeys.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace money {

namespace {

// Takes a UTF-8 literal and returns its translation.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// Horizontal inset applied on both the left (icon) and right (amount) edges of a row.
constexpr int rowPad = 14;

// A transaction: a tinted arrow, the kind over the date and note, the signed amount over the balance.
class TxnDelegate : public QStyledItemDelegate {
public:
    // The model is read by row in paint; the delegate does not own it.
    TxnDelegate(AccountTxnModel* model, QObject* parent)
        : QStyledItemDelegate(parent)
        , model_(model)
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::Theme& t = theme::current();
        const AccountTxn& e = model_->txn(index.row());
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The hover tint appears only on rows txnTarget can open, so rows with no destination do
        // not look clickable.
        if (option.state & QStyle::State_MouseOver && txnTarget(e))
            p->fillRect(r, theme::withAlpha(t.scheme.primary, 0.05));
        // A zero amount counts as money in and is drawn green with the incoming icon.
        const bool in = e.amount >= 0;
        const QColor colour = theme::argb(in ? theme::fixed::green : theme::fixed::red);
        // A 36-pixel tinted square, vertically centred; the icon is inset 9 pixels on each side.
        const QRect square(r.left() + rowPad, r.center().y() - 18, 36, 36);
        p->setPen(Qt::NoPen);
        p->setBrush(theme::withAlpha(colour, 0.12));
        p->drawRoundedRect(square, 10, 10);
        icons::icon(in ? Icon::paymentIn : Icon::paymentOut, colour).paint(p, square.adjusted(9, 9, -9, -9));

        const QFont title = t.font(t.size(theme::Text::bodyMedium), QFont::DemiBold);
        const QFont small = t.font(11.5);
        const QFont amount = t.font(t.size(theme::Text::bodyMedium), QFont::Bold);
        const QFontMetrics tm(title), sm(small), am(amount);
        // The two text lines plus their 2-pixel gap are centred as a block on the row's middle.
        const int top = r.center().y() - (tm.height() + 2 + sm.height()) / 2;
        const QString first = MoneyText::textFor(e.amount);
        const QString second = tx("Bal") + QLatin1Char(' ') + calc::inr(e.balance);
        // The right column is as wide as the wider of the amount and the balance, both
        // right-aligned; the left column gets what remains after a 10-pixel gap, clamped at 0 so a
        // narrow row never gets a negative width.
        const int w = std::max(am.horizontalAdvance(first), sm.horizontalAdvance(second));
        const int right = r.right() - rowPad;
        p->setFont(amount);
        p->setPen(colour);
        p->drawText(QRect(right - w, top, w, tm.height()), Qt::AlignRight | Qt::AlignVCenter, first);
        p->setFont(small);
        p->setPen(t.textMuted);
        p->drawText(QRect(right - w, top + tm.height() + 2, w, sm.height()), Qt::AlignRight | Qt::AlignVCenter, second);

        const int left = square.right() + 12;
        const int width = std::max(0, right - w - 10 - left);
        p->setFont(title);
        p->setPen(t.text);
        p->drawText(QRect(left, top, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    tm.elidedText(e.kind.isEmpty() ? QString() : txnKindLabel(e.kind), Qt::ElideRight, width));
        QString sub = calc::dateStr(e.date);
        if (!e.note.isEmpty())
            sub += QStringLiteral(" · ") + e.note;
        p->setFont(small);
        p->setPen(t.textMuted);
        p->drawText(QRect(left, top + tm.height() + 2, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(sub, Qt::ElideRight, width));
        // Every row but the last gets a divider along its bottom edge.
        if (index.row() + 1 < model_->rowCount()) {
            p->setPen(theme::withAlpha(t.divider, 0.6));
            p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const theme::Theme& t = theme::current();
        // Room for the title line, the small line and 26 pixels of padding, at least 56; with
        // uniform item sizes the view takes one hint for every row.
        const int h = QFontMetrics(t.font(t.size(theme::Text::bodyMedium), QFont::DemiBold)).height() +
                      QFontMetrics(t.font(11.5)).height() + 26;
        return {option.rect.width(), std::max(h, 56)};
    }

private:
    AccountTxnModel* model_;
};

// A frame styled as a card through its kind property.
QFrame* card(QWidget* parent = nullptr)
{
    auto* frame = new QFrame(parent);
    ui::setKind(frame, "card");
    return frame;
}

} // namespace

// ---- the paged model

AccountTxnModel::AccountTxnModel(Repo& repo, QString businessId, QObject* parent)
    : QAbstractListModel(parent)
    , queries_(repo, std::move(businessId))
{
}

void AccountTxnModel::setAccount(const QString& accountId, const DateRange& period)
{
    accountId_ = accountId;
    period_ = period;
    // Figures are read before the first page because page takes them; the reset makes views drop
    // rows of the previous account or period.
    beginResetModel();
    figures_ = queries_.figures(accountId_, period_);
    rows_ = queries_.page(accountId_, period_, figures_, 0, pageSize);
    endResetModel();
}

void AccountTxnModel::reload()
{
    // As many rows as were shown, so the scroll position survives a write elsewhere.
    const int shown = std::max(int(rows_.size()), int(pageSize));
    beginResetModel();
    figures_ = queries_.figures(accountId_, period_);
    rows_ = queries_.page(accountId_, period_, figures_, 0, shown);
    endResetModel();
}

QList<AccountTxn> AccountTxnModel::whole()
{
    // When every row is already loaded they are returned as they are; otherwise one query reads
    // the whole period from row 0 with no practical limit.
    if (rows_.size() >= figures_.count)
        return rows_;
    return queries_.page(accountId_, period_, figures_, 0, std::numeric_limits<int>::max());
}

int AccountTxnModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant AccountTxnModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const AccountTxn& e = rows_.at(index.row());
    // Text for display and accessibility roles only; the visible row is painted by TxnDelegate.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString(txnKindLabel(e.kind) + QStringLiteral(", ") + calc::inr(e.amount) + QStringLiteral(", ") +
                       calc::dateStr(e.date));
    return {};
}

bool AccountTxnModel::canFetchMore(const QModelIndex& parent) const
{
    // More can be fetched while fewer rows are loaded than the figures' count.
    return !parent.isValid() && rows_.size() < figures_.count;
}

void AccountTxnModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const QList<AccountTxn> page = queries_.page(accountId_, period_, figures_, int(rows_.size()), pageSize);
    if (page.isEmpty()) {
        // The history shrank since the figures were read: show what there is.
        figures_.count = int(rows_.size());
        return;
    }
    // Announces exactly the page's rows, appended after the current last row.
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size()) - 1);
    rows_ += page;
    endInsertRows();
}

std::optional<QString> txnTarget(const AccountTxn& txn)
{
    // Without a reference id nothing opens; cleared cheques go to the cheques tab, payments and
    // expenses/income to their own pages, and any other kind to nothing.
    if (txn.refId.isEmpty())
        return std::nullopt;
    if (txn.kind == u"payment_in" || txn.kind == u"payment_out")
        return QStringLiteral("/money/payment/") + txn.refId;
    if (txn.kind == u"expense" || txn.kind == u"income")
        return QStringLiteral("/money/expense/") + txn.refId;
    if (txn.kind == u"cheque_clear")
        return QStringLiteral("/money?tab=cheques");
    return std::nullopt;
}

// ---- the body

AccountDetailBody::AccountDetailBody(const AppContext& ctx, QString accountId, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , accountId_(std::move(accountId))
    , period_(DateRange::presets(QStringLiteral("month")))
{
    setObjectName(QStringLiteral("account_detail"));
    build();
    // The scheduler reruns reload on state revisions and is also hooked to the business id's
    // changed signal; the direct call fills the page the first time.
    auto* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    reload();
}

void AccountDetailBody::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The not-found state and the content are alternatives; reload shows exactly one of them.
    notFound_ = new EmptyState(Icon::search, tx("Account not found"));
    notFound_->setObjectName(QStringLiteral("account_not_found"));
    root->addWidget(notFound_, 0, Qt::AlignTop);

    content_ = new QWidget;
    root->addWidget(content_, 1);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    // What the account is, with its balance and the two money actions.
    QFrame* head = card();
    head->setObjectName(QStringLiteral("account_head"));
    auto* headCol = new QVBoxLayout(head);
    headCol->setContentsMargins(16, 14, 16, 14);
    headCol->setSpacing(10);
    auto* who = new QHBoxLayout;
    who->setSpacing(12);
    icon_ = new TintIcon(Icon::piggyBank, theme::argb(theme::fixed::grey), 44);
    who->addWidget(icon_, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = ui::textLabel(QString(), theme::Text::titleMedium, QFont::Bold);
    name_->setObjectName(QStringLiteral("account_name"));
    name_->setWordWrap(true);
    details_ = ui::label(QString(), "muted");
    details_->setObjectName(QStringLiteral("account_details"));
    details_->setWordWrap(true);
    names->addWidget(name_);
    names->addWidget(details_);
    who->addLayout(names, 1);
    headCol->addLayout(who);
    headCol->addWidget(ui::label(tx("Current balance"), "muted"));
    balance_ = new MoneyText(0, MoneyText::Options{.bold = true, .style = theme::Text::headlineSmall});
    balance_->setObjectName(QStringLiteral("account_balance"));
    headCol->addWidget(balance_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* transfer = ui::outlinedButton(tx("Transfer"), Icon::swap);
    transfer->setObjectName(QStringLiteral("account_transfer"));
    connect(transfer, &QPushButton::clicked, this, [this] {
        // The dialog opens under ui::guard with the "Could not save" caption.
        ui::guard(this, tx("Could not save"), [this] { showTransferDialog(this, ctx_.state, accountId_); });
    });
    auto* adjust = ui::outlinedButton(tx("Adjust balance"), Icon::tune);
    adjust->setObjectName(QStringLiteral("account_adjust"));
    connect(adjust, &QPushButton::clicked, this, [this] {
        ui::guard(this, tx("Could not save"), [this] { showAdjustDialog(this, ctx_.state, accountId_); });
    });
    buttons->addWidget(transfer);
    buttons->addWidget(adjust);
    buttons->addStretch(1);
    headCol->addLayout(buttons);
    column->addWidget(head);

    // The period and the statement.
    auto* periodRow = new QHBoxLayout;
    range_ = new DateRangeButton(period_);
    range_->setObjectName(QStringLiteral("account_period"));
    connect(range_, &DateRangeButton::rangeChosen, this, &AccountDetailBody::setPeriod);
    periodRow->addWidget(range_);
    periodRow->addStretch(1);
    auto* exportButton = ui::iconButton(Icon::share, tx("Export"), this);
    exportButton->setObjectName(QStringLiteral("account_export"));
    auto* menu = new QMenu(exportButton);
    // Each entry pairs an English label, translated for the menu, with the key exportStatement
    // checks: "pdf", "print" or "table".
    for (const auto& [label, value] : {std::pair{"Share PDF", "pdf"}, std::pair{"Print", "print"}, std::pair{"Excel / CSV", "table"}}) {
        const QString choice = QString::fromLatin1(value);
        menu->addAction(tx(label), this, [this, choice] {
            ui::guard(this, tx("Could not save"), [&] { exportStatement(choice); });
        });
    }
    exportButton->setMenu(menu);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    periodRow->addWidget(exportButton);
    column->addLayout(periodRow);

    // The period's figures.
    QFrame* summary = card();
    summary->setObjectName(QStringLiteral("account_summary"));
    auto* sum = new QVBoxLayout(summary);
    sum->setContentsMargins(16, 12, 16, 12);
    sum->setSpacing(6);
    opening_ = new KV(tx("Opening balance"), QString());
    opening_->setObjectName(QStringLiteral("account_opening"));
    moneyIn_ = new KV(tx("Money in"), QString(), {.valueColor = theme::argb(theme::fixed::green)});
    moneyIn_->setObjectName(QStringLiteral("account_money_in"));
    moneyOut_ = new KV(tx("Money out"), QString(), {.valueColor = theme::argb(theme::fixed::red)});
    moneyOut_->setObjectName(QStringLiteral("account_money_out"));
    closing_ = new KV(tx("Closing balance"), QString(), {.emphasised = true});
    closing_->setObjectName(QStringLiteral("account_closing"));
    sum->addWidget(opening_);
    sum->addWidget(moneyIn_);
    sum->addWidget(moneyOut_);
    sum->addWidget(ui::divider());
    sum->addWidget(closing_);
    column->addWidget(summary);

    count_ = ui::label(QString(), "muted");
    count_->setObjectName(QStringLiteral("account_txn_count"));
    column->addWidget(new SectionTitle(tx("Transactions"), count_));

    // The model is built once; reload points it at the account and period on every run.
    model_ = new AccountTxnModel(ctx_.state.repo(), ctx_.state.bizId(), this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("account_txns"));
    ui::tabLeavesTable(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new TxnDelegate(model_, this));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    // Matches the delegate's single size hint, letting the view skip measuring each row.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are never selected; a click or activation opens the row instead.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMinimumHeight(220);
    ui::setKind(list_, "card");
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { openRow(i.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { openRow(i.row()); });
    column->addWidget(list_, 1);
    empty_ = new EmptyState(Icon::receipt, tx("No transactions in this period"),
                            {.message = tx("Payments, expenses and transfers using this account show up here.")});
    empty_->setObjectName(QStringLiteral("account_txns_empty"));
    column->addWidget(empty_, 1, Qt::AlignTop);
}

void AccountDetailBody::reload()
{
    // The business may have changed under the page: the account is looked up in the current one.
    AccountQueries queries(ctx_.state.repo(), ctx_.state.bizId());
    // With no current business no account is looked up and the not-found state shows.
    account_ = ctx_.state.bizId().isEmpty() ? std::nullopt : queries.account(accountId_);
    notFound_->setVisible(!account_);
    content_->setVisible(bool(account_));
    if (!account_) {
        Q_EMIT loaded();
        return;
    }
    const Account& a = *account_;
    icon_->setIcon(accountIcon(a.kind), accountTint(a.kind));
    name_->setText(a.name);
    QStringList parts{accountKindLabel(a.kind)};
    // Bank name, account number, IFSC and UPI id are optional; only those present and non-empty
    // follow the kind label, e.g. "Bank · SBI · 1234".
    for (const auto& part : {a.bankName, a.accountNo, a.ifsc, a.upiId})
        if (part && !part->isEmpty())
            parts << *part;
    details_->setText(parts.join(QStringLiteral(" · ")));
    balance_->setAmount(a.balance);
    // The threshold ignores rounding noise: -0.003 stays uncoloured, -0.01 turns red.
    balance_->setStyleSheet(a.balance < -0.005 ? QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::red).name())
                                               : QString());

    // The model reads the figures and first page together; the summary below reads those same
    // figures, so the count and totals match the list.
    model_->setAccount(a.id, period_);
    const AccountFigures& f = model_->figures();
    opening_->setValue(calc::inr(f.opening));
    moneyIn_->setValue(calc::inr(f.moneyIn));
    moneyOut_->setValue(calc::inr(f.moneyOut));
    closing_->setValue(calc::inr(f.closing));
    count_->setText(QString::number(f.count));
    // A count of zero hides the list and shows the empty state instead.
    list_->setVisible(f.count > 0);
    empty_->setVisible(f.count == 0);
    // Emitted on both paths so the screen's title and edit button follow every reload.
    Q_EMIT loaded();
}

void AccountDetailBody::setPeriod(const DateRange& period)
{
    period_ = period;
    range_->setRange(period);
    reload();
}

void AccountDetailBody::openRow(int row)
{
    // Clicks can arrive for rows outside the model; those are ignored.
    if (row < 0 || row >= model_->rowCount())
        return;
    const AccountTxn& t = model_->txn(row);
    const auto target = txnTarget(t);
    if (!target)
        return;
    // The cheques are a tab of the money screen: going there replaces this page.
    if (t.kind == u"cheque_clear")
        ctx_.router.go(*target);
    else
        ctx_.router.push(*target);
}

QString AccountDetailBody::statementTitle() const
{
    // The account name followed by the translated word "statement"; without an account only the
    // word remains after a space.
    return (account_ ? account_->name : QString()) + QLatin1Char(' ') + tx("statement");
}

QByteArray AccountDetailBody::statementPdf()
{
    const AccountFigures& f = model_->figures();
    const auto business = MoneyRef::bizR(ctx_.state);
    const QList<QPair<QString, QString>> summary{{tx("Opening balance"), calc::inr(f.opening)},
                                                 {tx("Money in"), calc::inr(f.moneyIn)},
                                                 {tx("Money out"), calc::inr(f.moneyOut)},
                                                 {tx("Closing balance"), calc::inr(f.closing)}};
    // The footer cells are placed by position under statementHeaders: the total label in the third
    // cell, the money in, money out and closing figures in the three after it.
    const QStringList footer{QString(), QString(), tx("Total"), calc::num2(f.moneyIn), calc::num2(f.moneyOut),
                             calc::num2(f.closing)};
    // whole() may read rows beyond the pages already loaded, so the statement covers the full
    // period.
    return table_pdf::buildTablePdf(*business, statementHeaders(), {3, 4, 5}, statementRows(model_->whole()),
                                    period_.text(), summary, statementTitle(), {.footer = footer});
}

void AccountDetailBody::exportStatement(const QString& choice)
{
    // Without a loaded account there is nothing to export.
    if (!account_)
        return;
    const QString title = statementTitle();
    // The table export takes each statement row as a list of variants instead of a PDF.
    if (choice == u"table") {
        QList<QVariantList> rows;
        for (const QStringList& r : statementRows(model_->whole())) {
            QVariantList cells;
            for (const QString& c : r)
                cells << c;
            rows << cells;
        }
        ui::exportTable(this, ctx_.files, statementHeaders(), rows, title);
        return;
    }
    const QByteArray pdf = statementPdf();
    if (choice == u"print")
        ctx_.files.printPdf(pdf, title, [](bool) {});
    else
        ctx_.files.sharePdf(ui::fileContext(this), pdf, title, ui::reportFailure(this, tx("Could not share")));
}

// ---- the page

AccountDetailScreen::AccountDetailScreen(const AppContext& ctx, const QString& accountId, QWidget* parent)
    : QWidget(parent)
    , body_(new AccountDetailBody(ctx, accountId))
{
    setObjectName(QStringLiteral("account_detail_screen"));
    auto* edit = ui::outlinedButton(tx("Edit"), Icon::edit);
    edit->setObjectName(QStringLiteral("account_edit"));
    AppState* state = &ctx.state;
    // Edit acts only while an account is loaded; reload hides the button otherwise.
    connect(edit, &QPushButton::clicked, this, [this, state] {
        if (body_->account())
            showAccountForm(this, *state, body_->account());
    });
    Router* router = &ctx.router;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* page = new AppPage(tx("Account"), body_,
                             AppPage::Options{.actions = {edit}, .maxWidth = 900, .padded = false,
                                              .onBack = [router] { router->pop(); }});
    root->addWidget(page);
    // Titles the page with the account name, or "Account" when there is none; run now and on every
    // loaded signal.
    auto title = [page, edit, this] {
        page->setTitle(body_->account() ? body_->account()->name : tx("Account"));
        edit->setVisible(bool(body_->account()));
    };
    connect(body_, &AccountDetailBody::loaded, page, title);
    title();
    // The list scrolls itself: the body takes the page's whole height.
    viewport_ = page->scrollArea()->viewport();
    viewport_->installEventFilter(this);
}

bool AccountDetailScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Every viewport resize sets the body's minimum height to the viewport's height; the event is
    // then passed on unchanged.
    if (watched == viewport_ && event->type() == QEvent::Resize)
        body_->setMinimumHeight(viewport_->height());
    return QWidget::eventFilter(watched, event);
}

} // namespace money
