/*
 * Shows a business's cheques in one direction, received or issued, with two totals cards, filter
 * chips for each status and a list paged in as the user scrolls; it also lets the user move a
 * cheque to another status. ChequesTab::reload() reads per-status figures for the direction, fills
 * the cards, rebuilds the chips, then clears the list and loads the first page; loadMore() appends
 * further pages while loaded_ is below the counted listed_. Each ChequeTile passes a tap on to
 * open the linked payment, and its status button to changeChequeStatus(), which offers every
 * status but the current one in a sheet. Cleared asks for an account and date when any accounts
 * exist, bounced and cancelled ask for confirmation, and writeStatus() saves and shows a toast.
 */
#include "features/money/cheques_tab.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/money/money_common.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/datefield.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace money {

namespace {

// Translates an English literal, given as UTF-8 bytes.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// Treats a missing text and an empty text alike.
bool blank(const std::optional<QString>& text)
{
    return !text || text->isEmpty();
}

// A round dot of the status colour.
class Dot : public QWidget {
public:
    explicit Dot(const QColor& color) : color_(color) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        // The widget is square, so filling its whole rect draws a circle.
        p.drawEllipse(rect());
    }

private:
    QColor color_;
};

// Any status not named here, which among chequeStatuses() means bounced and cancelled, gets the
// text about the payment being removed.
QString explanation(const QString& status)
{
    if (status == u"pending")
        return tx("Not yet deposited");
    if (status == u"deposited")
        return tx("Sent to the bank, waiting to clear");
    if (status == u"cleared")
        return tx("Money reached the bank account");
    return tx("Payment is removed and the bills become unpaid again");
}

void writeStatus(QPointer<QWidget> context, AppState* state, const Cheque& cheque, const QString& status,
                 const std::optional<QString>& accountId, const QDate& date)
{
    // Saving is skipped if the widget the request came from has been destroyed; it is checked
    // again before the toast, which needs a live widget.
    if (!context)
        return;
    const bool done = ui::guard(context, tx("Could not save"), [&] {
        MoneyQueries(state->repo(), MoneyRef::bidR(*state)).setChequeStatus(cheque, status, accountId, date);
    });
    if (done && context)
        ui::toast(context, tx("Cheque") + QStringLiteral(": ") + chequeStatusLabel(status));
}

// The account a cleared cheque went into (received) or out of (issued), and the clearing date.
void askClearing(QPointer<QWidget> context, AppState* state, const Cheque& cheque, const QList<Account>& accounts)
{
    // The cheque's own account is chosen if it is still among the accounts; failing that, the
    // account set up for the cheque mode; failing that, the first account, so accounts must not be
    // empty.
    QString chosen;
    for (const Account& a : accounts)
        if (cheque.accountId && a.id == *cheque.accountId)
            chosen = a.id;
    if (chosen.isEmpty())
        chosen = state->repo().accountForMode(MoneyRef::bidR(*state), QStringLiteral("cheque")).value_or(accounts.front().id);

    ui::DialogParts parts = ui::dialogParts(tx("Cheque cleared"));
    parts.content->setObjectName(QStringLiteral("cheque_clear_dialog"));
    QList<ChoiceField::Choice> choices;
    for (const Account& a : accounts)
        choices.append({a.id, a.name});
    // The label follows the direction: a received cheque is deposited into the account, and an
    // issued one is paid from it.
    auto* account = new ChoiceField(cheque.direction == u"in" ? tx("Deposited in") : tx("Paid from"), choices, chosen);
    account->setObjectName(QStringLiteral("cheque_clear_account"));
    auto* date = new DateField(tx("Clearing date"), QDate::currentDate());
    date->setObjectName(QStringLiteral("cheque_clear_date"));
    parts.body->addWidget(account);
    parts.body->addWidget(date);
    auto* cancel = ui::textButton(tx("Cancel"));
    cancel->setObjectName(QStringLiteral("cheque_clear_cancel"));
    auto* save = ui::filledButton(tx("Save"));
    save->setObjectName(QStringLiteral("cheque_clear_save"));
    parts.buttons->addWidget(cancel);
    parts.buttons->addWidget(save);
    auto* dialog = new ui::Overlay(context, parts.content, ui::Overlay::Options{.maxWidth = 400});
    QObject::connect(cancel, &QPushButton::clicked, dialog, &ui::Overlay::dismiss);
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, account, date] {
        // The answer is a two-item list, account id then date, which the finished handler unpacks
        // by position.
        dialog->finish(QVariantList{account->value(), date->date()});
    });
    // Using context as the receiver ends the handler along with the widget; the cheque is captured
    // by value, as the dialog outlives this call.
    QObject::connect(dialog, &ui::Overlay::finished, context, [context, state, cheque](const QVariant& answer) {
        // An invalid answer means no choice was made, so nothing is saved.
        if (!answer.isValid())
            return;
        const QVariantList values = answer.toList();
        writeStatus(context, state, cheque, QStringLiteral("cleared"), values.value(0).toString(), values.value(1).toDate());
    });
    dialog->open();
}

} // namespace

QStringList chequeStatuses()
{
    // This order sets the order of the filter chips and of the choices in the status sheet.
    return {QStringLiteral("pending"), QStringLiteral("deposited"), QStringLiteral("cleared"), QStringLiteral("bounced"),
            QStringLiteral("cancelled")};
}

// Bounced and cancelled are final: changeChequeStatus refuses to move a cheque out of either.
bool chequeClosed(const QString& status)
{
    return status == u"bounced" || status == u"cancelled";
}

QStringList chequeStatusChoices(const QString& current)
{
    QStringList out = chequeStatuses();
    // A current status that is not in the list removes nothing, so all five statuses are offered.
    out.removeAll(current);
    return out;
}

bool readyToDeposit(const Cheque& cheque, const QDate& today)
{
    if (cheque.status != u"pending" || blank(cheque.date))
        return false;
    // Only the first ten characters are parsed, so a stored date with a time part still reads as
    // its day; a date that does not parse gives false.
    const QDate day = QDate::fromString(cheque.date->left(10), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() && day <= today;
}

QString chequeSubtitle(const Cheque& cheque, const QDate& today)
{
    QStringList parts;
    if (!blank(cheque.number))
        parts << u'#' + *cheque.number;
    if (!blank(cheque.bank))
        parts << *cheque.bank;
    if (!blank(cheque.date))
        parts << calc::dateStr(calc::parseDate(*cheque.date).date());
    if (readyToDeposit(cheque, today))
        parts << tx("ready to deposit");
    // Missing parts are left out rather than left blank, so a cheque with no number, bank or date,
    // and not ready, gives an empty text.
    return parts.join(QStringLiteral(" \u00b7 "));
}

ui::Overlay* changeChequeStatus(QWidget* context, AppState& state, const Cheque& cheque)
{
    // A closed cheque only gets a toast and no sheet, which is why callers can get nullptr.
    if (chequeClosed(cheque.status)) {
        ui::toast(context, tx("This cheque is closed. Record a new payment if it is presented again."));
        return nullptr;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cheque_status_sheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 4, 8, 16);
    column->setSpacing(0);
    auto* heading = ui::textLabel(tx("Cheque") + u' ' + cheque.number.value_or(QString()) + QStringLiteral(" \u00b7 ")
                                      + calc::inr(cheque.amount),
                                  theme::Text::titleMedium, QFont::Bold);
    heading->setObjectName(QStringLiteral("cheque_status_heading"));
    heading->setContentsMargins(16, 4, 16, 10);
    column->addWidget(heading);
    column->addWidget(ui::divider());
    auto* sheet = new ui::Overlay(context, content, {.placement = ui::Overlay::Placement::sheet, .maxWidth = 560});
    for (const QString& status : chequeStatusChoices(cheque.status)) {
        // Each row ends the sheet with its status name as the answer, which the finished handler
        // below reads back.
        auto* row = new TapFrame([sheet, status] { sheet->finish(status); });
        row->setObjectName(QStringLiteral("cheque_status_") + status);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(14);
        line->addWidget(new Dot(chequeStatusColor(status)), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(ui::textLabel(chequeStatusLabel(status), theme::Text::bodyLarge, QFont::DemiBold));
        auto* why = ui::label(explanation(status), "muted");
        why->setWordWrap(true);
        texts->addWidget(why);
        line->addLayout(texts, 1);
        column->addWidget(row);
    }

    // The widget is held weakly and the state by pointer, because the handler and the dialogs it
    // opens run after this function returns.
    QPointer<QWidget> where(context);
    AppState* s = &state;
    QObject::connect(sheet, &ui::Overlay::finished, context, [where, s, cheque](const QVariant& answer) {
        if (!answer.isValid() || !where)
            return;
        const QString status = answer.toString();
        ui::guard(where, tx("Could not save"), [&] {
            // Clearing needs an account and a date; with no accounts to choose from it is saved at
            // once with no account and today's date.
            if (status == u"cleared") {
                const QList<Account> accounts = s->repo().accounts(MoneyRef::bidR(*s));
                if (accounts.isEmpty())
                    writeStatus(where, s, cheque, status, std::nullopt, QDate::currentDate());
                else
                    askClearing(where, s, cheque, accounts);
                return;
            }
            // Bounced and cancelled delete the linked payment, so they need the danger
            // confirmation before anything is written.
            if (chequeClosed(status)) {
                const bool bounce = status == u"bounced";
                ui::confirm(where, bounce ? tx("Mark cheque as bounced?") : tx("Cancel this cheque?"),
                            bounce ? tx("Mark bounced") : tx("Cancel cheque"),
                            [where, s, cheque, status](bool yes) {
                                if (yes)
                                    writeStatus(where, s, cheque, status, std::nullopt, QDate::currentDate());
                            },
                            ui::ConfirmOptions{.danger = true,
                                               .message = tx("The linked payment will be deleted and the bills it settled become unpaid again.")});
                return;
            }
            // Pending and deposited are saved at once, dated today.
            writeStatus(where, s, cheque, status, std::nullopt, QDate::currentDate());
        });
    });
    sheet->open();
    return sheet;
}

// ---- one row

ChequeTile::ChequeTile(const Cheque& cheque, const QDate& today, QWidget* parent)
    : TapFrame([this] { Q_EMIT tapped(); }, parent)
    , cheque_(cheque)
{
    setObjectName(QStringLiteral("cheque_tile"));
    // Without a payment, a tap opens nothing (see ChequesTab::open), so the row drops its pointing
    // cursor.
    if (!cheque.paymentId)
        unsetCursor();
    const theme::Theme& t = theme::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 6, 10);
    row->setSpacing(12);
    row->addWidget(new TintIcon(Icon::receipt, chequeStatusColor(cheque.status), 40));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* name = new WrapLabel(blank(cheque.partyName) ? tx("No party") : *cheque.partyName);
    name->setObjectName(QStringLiteral("cheque_tile_party"));
    name->setFont(t.font(t.size(theme::Text::bodyLarge), QFont::DemiBold));
    titleRow->addWidget(name, 1);
    auto* chip = new ChequeChip(cheque.status);
    chip->setObjectName(QStringLiteral("cheque_tile_chip"));
    titleRow->addWidget(chip);
    texts->addLayout(titleRow);
    auto* sub = new WrapLabel(chequeSubtitle(cheque, today));
    sub->setObjectName(QStringLiteral("cheque_tile_subtitle"));
    ui::setKind(sub, "muted");
    texts->addWidget(sub);
    row->addLayout(texts, 1);

    auto* amount = new MoneyText(cheque.amount, MoneyText::Options{.bold = true});
    amount->setObjectName(QStringLiteral("cheque_tile_amount"));
    row->addWidget(amount);
    auto* more = ui::iconButton(Icon::more, tx("Change status"), this);
    more->setObjectName(QStringLiteral("cheque_tile_status"));
    // The button forwards straight to the changeStatus signal; the tab decides what happens then.
    connect(more, &QToolButton::clicked, this, &ChequeTile::changeStatus);
    row->addWidget(more);
}

// ---- the tab

ChequesTab::ChequesTab(const AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("cheques_tab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    // scrollingColumn fills in column, which every later section is added to.
    scroll_ = scrollingColumn(900, column);
    scroll_->setObjectName(QStringLiteral("cheques_tab_scroll"));
    outer->addWidget(scroll_);

    switch_ = new SegmentedButton({{QStringLiteral("in"), tx("Received"), Icon::paymentIn},
                                   {QStringLiteral("out"), tx("Issued"), Icon::paymentOut}},
                                  direction_);
    switch_->setObjectName(QStringLiteral("cheques_direction"));
    connect(switch_, &SegmentedButton::chosen, this,
            [this](const QString& v) { ui::guard(this, tx("Something went wrong"), [&] { setDirection(v); }); });
    column->addWidget(switch_);

    auto* kpis = new QHBoxLayout;
    kpis->setSpacing(12);
    // Both cards start at zero; reload() below fills in the real figures and relabels them for the
    // direction.
    waiting_ = new KpiCard(tx("To be cleared"), calc::inr(0),
                           KpiCard::Options{.icon = Icon::history, .color = theme::argb(theme::fixed::amber)});
    waiting_->setObjectName(QStringLiteral("cheques_waiting"));
    bounced_ = new KpiCard(tx("Bounced"), calc::inr(0),
                           KpiCard::Options{.icon = Icon::warning, .color = theme::argb(theme::fixed::red)});
    bounced_->setObjectName(QStringLiteral("cheques_bounced"));
    kpis->addWidget(waiting_, 1);
    kpis->addWidget(bounced_, 1);
    column->addLayout(kpis);

    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("cheques_chips"));
    column->addWidget(chipScroller(chips_));

    listCard_ = new QFrame;
    listCard_->setObjectName(QStringLiteral("cheques_list"));
    ui::setKind(listCard_, "card");
    rows_ = new QVBoxLayout(listCard_);
    rows_->setContentsMargins(0, 4, 0, 4);
    rows_->setSpacing(0);
    column->addWidget(listCard_);
    empty_ = new EmptyState(Icon::receipt, tx("No cheques received"),
                            EmptyState::Options{.message = tx("Record a payment with mode \"Cheque\" and it is tracked here until it clears."),
                                                .actionLabel = tx("Add cheque"),
                                                .action = [this] {
                                                    // The new payment opens in the tab's current
                                                    // direction, with the cheque mode already set.
                                                    ctx_.router.push(QStringLiteral("/money/payment/new?dir=") + direction_
                                                                     + QStringLiteral("&mode=cheque"));
                                                }});
    empty_->setObjectName(QStringLiteral("cheques_empty"));
    column->addWidget(empty_);
    column->addStretch(1);

    ui::onScrolledNearEnd(scroll_, 240, [this] {
        // Pages load only while fewer tiles are shown than were counted, so scrolling past the end
        // does not keep querying.
        if (loaded_ < listed_)
            ui::guard(this, tx("Something went wrong"), [this] { loadMore(); });
    });
    // Any change to the state's revision, or a switch of business, rebuilds the whole tab.
    auto* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    reload();
}

// Dividers share the layout with the tiles; the cast leaves them out.
QList<ChequeTile*> ChequesTab::tiles() const
{
    QList<ChequeTile*> out;
    for (int i = 0; i < rows_->count(); ++i)
        if (auto* tile = qobject_cast<ChequeTile*>(rows_->itemAt(i)->widget()))
            out.append(tile);
    return out;
}

void ChequesTab::setDirection(const QString& direction)
{
    direction_ = direction;
    // Setting the switch too keeps it showing the direction when the direction is set from code
    // rather than by a tap.
    switch_->setValue(direction);
    reload();
}

void ChequesTab::setStatus(const std::optional<QString>& status)
{
    status_ = status;
    reload();
}

void ChequesTab::reload()
{
    const QString bid = ctx_.state.bizId();
    // With no business selected the figures are empty, so listed_ is 0 and only the empty state
    // shows.
    figures_ = bid.isEmpty() ? ChequeFigures{} : MoneyQueries(ctx_.state.repo(), bid).chequeFigures(direction_);
    int all = 0;
    for (const ChequeFigure& f : figures_)
        all += f.count;
    // With a filter, only that status's count is used; otherwise all counts are summed, e.g. 3
    // pending and 5 cleared list 8.
    listed_ = status_ ? figures_.value(*status_).count : all;

    const ChequeFigure pending = figures_.value(QStringLiteral("pending"));
    const ChequeFigure deposited = figures_.value(QStringLiteral("deposited"));
    const ChequeFigure bounced = figures_.value(QStringLiteral("bounced"));
    const bool in = direction_ == u"in";
    // The card's label is found by its object name and relabelled for the direction.
    if (auto* label = waiting_->findChild<QLabel*>(QStringLiteral("kpi_label")))
        label->setText(in ? tx("To be cleared") : tx("Yet to clear"));
    // Pending and deposited both still wait for money, so the card adds their totals and counts.
    waiting_->setValue(calc::inr(calc::round2(pending.total + deposited.total)));
    waiting_->setCaption(QString::number(pending.count + deposited.count) + u' ' + tx("cheques"));
    bounced_->setValue(calc::inr(bounced.total));
    bounced_->setCaption(QString::number(bounced.count) + u' ' + tx("cheques"));
    buildChips();

    // Later, not now: a button of a row may be what brought us here.
    clearLater(rows_);
    // The list starts over from offset 0, so the next page is read from the start under the new
    // direction or filter.
    loaded_ = 0;
    if (listed_ > 0)
        loadMore();
    listCard_->setVisible(listed_ > 0);
    empty_->setVisible(listed_ == 0);
    if (auto* title = empty_->findChild<QLabel*>(QStringLiteral("empty_title")))
        title->setText(in ? tx("No cheques received") : tx("No cheques issued"));
}

void ChequesTab::loadMore()
{
    const QString bid = ctx_.state.bizId();
    if (bid.isEmpty())
        return;
    // Each page starts at offset loaded_, the number of tiles shown so far.
    const QList<Cheque> page = MoneyQueries(ctx_.state.repo(), bid).chequesPage(direction_, status_, loaded_, pageSize);
    if (page.isEmpty()) {
        listed_ = loaded_; // the list shrank since it was counted
        return;
    }
    addTiles(page);
}

void ChequesTab::addTiles(const QList<Cheque>& cheques)
{
    const QDate today = QDate::currentDate();
    for (const Cheque& c : cheques) {
        // A divider goes before every tile except the first, including the first tile of a later
        // page.
        if (rows_->count() > 0)
            rows_->addWidget(ui::divider());
        auto* tile = new ChequeTile(c, today);
        // The cheque is captured by value, so the tile's actions still have it after this page's
        // list is gone.
        connect(tile, &ChequeTile::tapped, this, [this, c] { open(c); });
        connect(tile, &ChequeTile::changeStatus, this, [this, c] {
            ui::guard(this, tx("Could not save"), [&] { changeChequeStatus(this, ctx_.state, c); });
        });
        rows_->addWidget(tile);
        ++loaded_;
    }
}

void ChequesTab::open(const Cheque& cheque)
{
    // A cheque with no linked payment has nowhere to open.
    if (cheque.paymentId)
        ctx_.router.push(QStringLiteral("/money/payment/") + *cheque.paymentId);
}

void ChequesTab::buildChips()
{
    auto* line = static_cast<QHBoxLayout*>(chips_->layout());
    clearLater(line);
    // The same sum reload() takes for the All chip's count.
    int all = 0;
    for (const ChequeFigure& f : figures_)
        all += f.count;
    // The chips are made after the list and its empty state, yet Tab takes them first, as they stand:
    // after the last control that Tab reaches before their row.
    QWidget* previous = nullptr;
    // Walks backwards through the focus chain to the nearest control inside this tab that takes
    // Tab focus; the chips are then chained after it.
    for (QWidget* w = chips_->previousInFocusChain(); w && w != chips_ && !previous; w = w->previousInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isWindow() && isAncestorOf(w))
            previous = w;
    const auto addChip = [&](const QString& text, const std::optional<QString>& status) {
        // A chip shows checked when its status is the current filter; the All chip matches when
        // there is no filter.
        auto* chip = choiceChip(text, status_ == status);
        chip->setObjectName(QStringLiteral("cheques_chip_") + status.value_or(QStringLiteral("all")));
        connect(chip, &QPushButton::clicked, this, [this, status](bool on) {
            // Unchecking the checked chip clears the filter instead of leaving none chosen.
            ui::guard(this, tx("Something went wrong"), [&] { setStatus(on ? status : std::nullopt); });
        });
        line->addWidget(chip);
        // Each chip is chained after the one before, so Tab moves through the chips in the order
        // they are shown.
        if (previous)
            QWidget::setTabOrder(previous, chip);
        previous = chip;
    };
    // The All chip comes first, then one chip for each status in chequeStatuses() order, each with
    // its count.
    addChip(tx("All") + QStringLiteral(" (") + QString::number(all) + u')', std::nullopt);
    for (const QString& s : chequeStatuses())
        addChip(chequeStatusLabel(s) + QStringLiteral(" (") + QString::number(figures_.value(s).count) + u')', s);
    chips_->adjustSize();
}

} // namespace money
