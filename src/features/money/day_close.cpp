/*
 * Shows one day's cash reconciliation and lets the user close that day. It computes the expected
 * closing cash from the opening cash and the day's cash movements, and compares it with a count by
 * note and coins. It also shows the day's sales by payment mode and a tappable history of saved
 * closes, and it saves, updates, shares or prints the close. `form_` holds both the loaded figures
 * and everything typed. Each input writes into `form_` and then calls `show_()`, which repaints
 * every figure from `form_`. `loadDay()` fills the widgets with `filling_` set, so handlers that
 * check it don't write back, and `arrange()` moves the same panels between three column widgets as
 * the window width changes.
 */
#include "features/money/day_close.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "core/models.h"
#include "data/repo.h"
#include "features/money/money_common.h"
#include "services/files.h"
#include "services/table_pdf.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/appfield.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/datefield.h"
#include "ui/controls/helpers.h"
#include "ui/controls/kv.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/sectiontitle.h"
#include "ui/dialogs.h"
#include "ui/filesheet.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <cmath>

namespace money {

namespace {

// Translates an English literal. Decoding it as UTF-8 lets a literal carry symbols such as the
// rupee sign.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

QColor fixedColor(QRgb rgb)
{
    return theme::argb(rgb);
}

// A card frame whose layout is always a QVBoxLayout with fixed margins; `column()` relies on that.
QFrame* panel(const char* name)
{
    auto* frame = new QFrame;
    frame->setObjectName(QString::fromLatin1(name));
    ui::setKind(frame, "card");
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    return frame;
}

// Unchecked cast: only valid for widgets built by `panel()`, whose layout is a QVBoxLayout.
QVBoxLayout* column(QWidget* w)
{
    return static_cast<QVBoxLayout*>(w->layout());
}

// The window width from which the history stands in a column of its own, and that column's width, at
// the normal text size; larger text needs them larger, or the history's rows lose their amounts.
constexpr int threeColumnWidth = 1100;
constexpr int historyWidth = 300;

// The colour at the given opacity, as a #AARRGGBB string for use inside style sheets.
QString tinted(const QColor& color, double opacity)
{
    return theme::withAlpha(color, opacity).name(QColor::HexArgb);
}


} // namespace

// Order matters: `build()` creates every widget that `arrange()` and `loadDay()` touch, so it runs
// first. The first load runs through `ui::guard` with the same message `setDay()` uses.
DayCloseScreen::DayCloseScreen(const AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , bizId_(ctx.state.bizId())
{
    setObjectName(QStringLiteral("day_close_screen"));
    build();
    // Called again on each window width change; `arrange()` returns early unless the column count
    // changes.
    auto* widthWatch = new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    arrange(widthWatch->width());
    // Rereads the day's figures when the app state's revision changes, and also when the business
    // id changes. `reread()` then reloads the whole day.
    auto* scheduler = ui::watchRev(this, ctx_.state, [this] { reread(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    ui::guard(this, tx("Something went wrong"), [this] { loadDay(); });
}

// The body's `columns_` layout switches between stacked and side by side. It always holds the
// three column widgets, while `arrange()` decides which panels sit in which column.
void DayCloseScreen::build()
{
    auto* body = new QWidget;
    columns_ = new QBoxLayout(QBoxLayout::TopToBottom, body);
    columns_->setContentsMargins(16, 12, 16, 24);
    columns_->setSpacing(16);
    // Each pair ties a column widget's member to its layout's member, so all three are built the
    // same way.
    for (auto [holder, layout] : {std::pair{&left_, &leftColumn_}, std::pair{&middle_, &middleColumn_},
                                  std::pair{&right_, &rightColumn_}}) {
        // Owned by the page from the start: one column never places the other two in the layout.
        *holder = new QWidget(body);
        *layout = new QVBoxLayout(*holder);
        (*layout)->setContentsMargins(0, 0, 0, 0);
        (*layout)->setSpacing(12);
    }
    // Scaled by the theme's px, so the history column widens with larger text.
    right_->setFixedWidth(theme::current().px(historyWidth));

    // Built once and only moved between columns afterwards; `arrange()` never recreates them.
    dayBar_ = dayBar();
    banner_ = new QFrame;
    banner_->setObjectName(QStringLiteral("day_close_banner"));
    banner_->setStyleSheet(QStringLiteral("QFrame#day_close_banner { background: %1; border-radius: 12px; }")
                               .arg(tinted(fixedColor(theme::fixed::green), 0.10)));
    {
        auto* line = new QHBoxLayout(banner_);
        line->setContentsMargins(14, 10, 14, 10);
        line->addWidget(new ui::IconView(Icon::verified, 20, fixedColor(theme::fixed::green)));
        auto* text = ui::label(tx("This day is closed. You can recount and update it."));
        text->setWordWrap(true);
        line->addWidget(text, 1);
    }
    cash_ = cashPanel();
    count_ = countPanel();
    sales_ = salesPanel();
    history_ = historyPanel();

    auto* share = ui::iconButton(Icon::share, tx("Share PDF"));
    share->setObjectName(QStringLiteral("day_close_share"));
    connect(share, &QToolButton::clicked, this, [this] { exportPdf(false); });
    auto* print = ui::iconButton(Icon::print, tx("Print"));
    print->setObjectName(QStringLiteral("day_close_print"));
    connect(print, &QToolButton::clicked, this, [this] { exportPdf(true); });
    Router* router = &ctx_.router;
    // Captures the router pointer rather than `this`, so the back action does not depend on the
    // screen object.
    page_ = new AppPage(tx("Day close"), body,
                        AppPage::Options{.actions = {share, print}, .maxWidth = 1400, .padded = false,
                                         .onBack = [router] { router->pop(); }});
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(page_);
}

// Previous and next step the day by one, and the date field jumps to any valid date. Each path
// goes through `setDay()`, which reloads everything. `next_` is kept because `show_()` disables it
// while today is shown.
QWidget* DayCloseScreen::dayBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("day_close_day_bar"));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    auto* previous = ui::iconButton(Icon::chevronLeft, tx("Previous day"));
    previous->setObjectName(QStringLiteral("day_close_previous"));
    connect(previous, &QToolButton::clicked, this, [this] { setDay(day_.addDays(-1)); });
    dayField_ = new DateField(tx("Day"), day_);
    dayField_->setObjectName(QStringLiteral("day_close_day"));
    // An invalid date, such as a cleared field, is ignored, so `day_` keeps its last valid value.
    connect(dayField_, &DateField::changed, this, [this](const QDate& d) {
        if (d.isValid())
            setDay(d);
    });
    next_ = ui::iconButton(Icon::chevronRight, tx("Next day"));
    next_->setObjectName(QStringLiteral("day_close_next"));
    connect(next_, &QToolButton::clicked, this, [this] { setDay(day_.addDays(1)); });
    line->addWidget(previous);
    line->addWidget(dayField_, 1);
    line->addWidget(next_);
    return bar;
}

// The expected-cash side: opening cash plus the cash coming in, minus the cash going out. The red
// warning shows only when the business has no cash account.
QWidget* DayCloseScreen::cashPanel()
{
    QFrame* frame = panel("day_close_cash");
    QVBoxLayout* box = column(frame);
    box->addWidget(ui::textLabel(tx("Cash in drawer"), theme::Text::titleSmall, QFont::Bold));
    noCash_ = ui::label(tx("No cash account found. Add one under Money > Accounts."));
    noCash_->setObjectName(QStringLiteral("day_close_no_cash"));
    noCash_->setWordWrap(true);
    noCash_->setStyleSheet(QStringLiteral("color: %1;").arg(fixedColor(theme::fixed::red).name()));
    box->addWidget(noCash_);

    reset_ = ui::iconButton(Icon::history, tx("Reset"));
    reset_->setObjectName(QStringLiteral("day_close_reset"));
    opening_ = new AppField(tx("Opening cash"), AppField::Options{.number = true, .prefix = QStringLiteral("\u20b9 "),
                                                                   .trailing = reset_});
    opening_->setObjectName(QStringLiteral("day_close_opening"));
    // `textEdited` fires only for typing, not for `setText()`, so loads and resets never mark the
    // opening as typed. Once typed, `reread()` stops overwriting it and the reset button appears.
    connect(opening_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.opening = text;
        form_.openingTyped = true;
        show_();
    });
    // Puts the restored opening back into the field with `filling_` set, the same as every
    // programmatic write, then repaints.
    connect(reset_, &QToolButton::clicked, this, [this] {
        form_.resetOpening();
        filling_ = true;
        opening_->setText(form_.opening);
        filling_ = false;
        show_();
    });
    box->addWidget(opening_);
    source_ = ui::label(QString(), "muted");
    source_->setObjectName(QStringLiteral("day_close_source"));
    source_->setWordWrap(true);
    box->addWidget(source_);

    const QColor green = fixedColor(theme::fixed::green);
    const QColor red = fixedColor(theme::fixed::red);
    // Adds one labelled KV row to the cash panel. The value colour says whether the row adds cash
    // (green) or takes it away (red).
    const auto kv = [&](const char* name, const char* label, const QColor& color) {
        auto* row = new KV(tx(label), QString(), KV::Options{.valueColor = color});
        row->setObjectName(QString::fromLatin1(name));
        box->addWidget(row);
        return row;
    };
    received_ = kv("day_close_received", "Cash received (sales & collections)", green);
    otherIn_ = kv("day_close_other_in", "Other cash in", green);
    paidOut_ = kv("day_close_paid_out", "Cash payments out", red);
    expenses_ = kv("day_close_expenses", "Cash expenses", red);
    otherOut_ = kv("day_close_other_out", "Other cash out", red);
    box->addWidget(ui::divider());
    expected_ = new KV(tx("Expected closing cash"), QString(), KV::Options{.emphasised = true});
    expected_->setObjectName(QStringLiteral("day_close_expected"));
    box->addWidget(expected_);
    return frame;
}

// The counting side: one row per note value, loose coins, counted against expected, a coloured
// status band, the optional adjustment, a note, and the save button.
QWidget* DayCloseScreen::countPanel()
{
    QFrame* frame = panel("day_close_count");
    QVBoxLayout* box = column(frame);
    auto* head = new QHBoxLayout;
    head->addWidget(ui::textLabel(tx("Count the cash"), theme::Text::titleSmall, QFont::Bold), 1);
    auto* clear = ui::textButton(tx("Clear"));
    clear->setObjectName(QStringLiteral("day_close_clear"));
    // With `filling_` set, each field's `textChanged` handler returns early, so clearing N fields
    // repaints once instead of N times.
    connect(clear, &QPushButton::clicked, this, [this] {
        form_.clearCounts();
        filling_ = true;
        for (QLineEdit* e : counts_)
            e->clear();
        coins_->setText(QString());
        filling_ = false;
        show_();
    });
    head->addWidget(clear);
    box->addLayout(head);

    const theme::Theme& t = theme::current();
    // Index i links `counts_[i]`, `minus_[i]` and `rowAmounts_[i]` to `form_.counts[i]` and
    // `DayCloseForm::notes[i]`.
    for (std::size_t i = 0; i < DayCloseForm::notes.size(); ++i) {
        const int value = DayCloseForm::notes[i];
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* label = ui::textLabel(QStringLiteral("\u20b9") + QString::number(value), theme::Text::bodyLarge, QFont::DemiBold);
        // Every label is as wide as the widest value text, so the fields line up across rows.
        label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("\u20b92000")) + 4);
        row->addWidget(label);
        row->addWidget(ui::label(QStringLiteral("\u00d7  "), "muted"));
        auto* minus = ui::iconButton(Icon::remove, tx("Decrease"));
        minus->setObjectName(QStringLiteral("day_close_minus_%1").arg(value));
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("day_close_count_%1").arg(value));
        field->setAlignment(Qt::AlignCenter);
        field->setPlaceholderText(QStringLiteral("0"));
        // Up to six digits, with empty allowed; an empty field reads as the placeholder 0.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), field));
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        ui::selectAllOnFocus(field);
        field->setFixedWidth(QFontMetrics(t.font(t.size(theme::Text::bodyLarge))).horizontalAdvance(QStringLiteral("000000")) + 24);
        auto* plus = ui::iconButton(Icon::add, tx("Increase"));
        plus->setObjectName(QStringLiteral("day_close_plus_%1").arg(value));
        auto* amount = ui::label(calc::inr(0, false));
        amount->setObjectName(QStringLiteral("day_close_row_amount_%1").arg(value));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // `textChanged` also fires for `setText()`, so `filling_` keeps loads and clears from
        // writing back here. Typing and the plus and minus buttons both land here, store the text
        // and repaint.
        connect(field, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            if (filling_)
                return;
            form_.counts[i] = text;
            show_();
        });
        // Reads the count from `form_`, not from the field, and stops at zero. A count of 1
        // becomes "0", while 0 does nothing. The `setText()` goes through the `textChanged`
        // handler, which stores and repaints.
        connect(minus, &QToolButton::clicked, this, [this, i, field] {
            const int n = form_.count(int(i));
            if (n >= 1)
                field->setText(QString::number(n - 1));
        });
        // Sets count + 1 as text, for example 4 becomes "5"; the `textChanged` handler then
        // updates `form_` and the totals.
        connect(plus, &QToolButton::clicked, this,
                [this, i, field] { field->setText(QString::number(form_.count(int(i)) + 1)); });
        row->addWidget(minus);
        row->addWidget(field);
        row->addWidget(plus);
        row->addWidget(amount, 1);
        counts_[i] = field;
        minus_[i] = minus;
        rowAmounts_[i] = amount;
        box->addLayout(row);
    }
    // Doubles '&' so the label shows a literal ampersand rather than treating it as a mnemonic
    // marker.
    coins_ = new AppField(tx("Coins & loose change (\u20b9)").replace(u'&', QStringLiteral("&&")), AppField::Options{.number = true, .prefix = QStringLiteral("\u20b9 ")});
    coins_->setObjectName(QStringLiteral("day_close_coins"));
    connect(coins_, &AppField::changed, this, [this](const QString& text) {
        if (filling_)
            return;
        form_.coins = text;
        show_();
    });
    box->addWidget(coins_);
    box->addWidget(ui::divider());
    counted_ = new KV(tx("Counted cash"), QString(), KV::Options{.emphasised = true});
    counted_->setObjectName(QStringLiteral("day_close_counted"));
    expectedCash_ = new KV(tx("Expected cash"), QString());
    box->addWidget(counted_);
    box->addWidget(expectedCash_);

    // A band whose tint, icon, text and amount `showCounts()` sets from the difference on every
    // repaint.
    status_ = new QFrame;
    status_->setObjectName(QStringLiteral("day_close_status"));
    auto* statusLine = new QHBoxLayout(status_);
    statusLine->setContentsMargins(14, 10, 14, 10);
    statusIcon_ = new QLabel;
    statusText_ = ui::textLabel(QString(), theme::Text::bodyLarge, QFont::Bold);
    statusText_->setObjectName(QStringLiteral("day_close_status_text"));
    statusAmount_ = ui::textLabel(QString(), theme::Text::bodyLarge, QFont::Bold);
    statusAmount_->setObjectName(QStringLiteral("day_close_status_amount"));
    statusLine->addWidget(statusIcon_);
    statusLine->addWidget(statusText_, 1);
    statusLine->addWidget(statusAmount_);
    box->addWidget(status_);

    // Shown only when `form_.canAdjust()`. The checkbox only records the choice in `form_.adjust`;
    // `store()` acts on it.
    adjustRow_ = new QWidget;
    auto* adjustLine = new QVBoxLayout(adjustRow_);
    adjustLine->setContentsMargins(0, 0, 0, 0);
    adjustLine->setSpacing(0);
    adjust_ = new QCheckBox(tx("Adjust cash account by the difference"));
    adjust_->setObjectName(QStringLiteral("day_close_adjust"));
    connect(adjust_, &QCheckBox::toggled, this, [this](bool on) { form_.adjust = on; });
    auto* why = ui::label(tx("So tomorrow starts with the counted amount in your books"), "muted");
    why->setWordWrap(true);
    why->setContentsMargins(26, 0, 0, 0);
    adjustLine->addWidget(adjust_);
    adjustLine->addWidget(why);
    box->addWidget(adjustRow_);

    note_ = new AppField(tx("Note"), AppField::Options{.hint = tx("e.g. \u20b9200 given to staff for tea")});
    note_->setObjectName(QStringLiteral("day_close_note"));
    // Only user edits reach `form_.note`; loads write the field with `filling_` set.
    connect(note_, &AppField::changed, this, [this](const QString& text) {
        if (!filling_)
            form_.note = text;
    });
    box->addWidget(note_);
    save_ = ui::filledButton(tx("Close the day"), Icon::lock);
    save_->setObjectName(QStringLiteral("day_close_save"));
    save_->setMinimumHeight(48);
    connect(save_, &QPushButton::clicked, this, &DayCloseScreen::save);
    box->addWidget(save_);
    return frame;
}

// The column weights 2:1:1 match the stretches that `showSales()` gives each row, so headings sit
// over their figures.
QWidget* DayCloseScreen::salesPanel()
{
    QFrame* frame = panel("day_close_sales");
    QVBoxLayout* box = column(frame);
    auto* head = new QHBoxLayout;
    head->addWidget(ui::textLabel(tx("Today's sales by mode"), theme::Text::titleSmall, QFont::Bold), 1);
    salesTotal_ = new MoneyText(0, MoneyText::Options{.bold = true});
    salesTotal_->setObjectName(QStringLiteral("day_close_sales_total"));
    head->addWidget(salesTotal_);
    box->addLayout(head);
    auto* heads = new QHBoxLayout;
    auto* mode = ui::label(tx("Mode"), "muted");
    auto* salesHead = ui::label(tx("Sales"), "muted");
    auto* receipts = ui::label(tx("All receipts"), "muted");
    salesHead->setAlignment(Qt::AlignRight);
    receipts->setAlignment(Qt::AlignRight);
    heads->addWidget(mode, 2);
    heads->addWidget(salesHead, 1);
    heads->addWidget(receipts, 1);
    box->addLayout(heads);
    box->addWidget(ui::divider());
    auto* rows = new QWidget;
    salesRows_ = new QVBoxLayout(rows);
    salesRows_->setContentsMargins(0, 0, 0, 0);
    salesRows_->setSpacing(6);
    box->addWidget(rows);
    auto* foot = ui::label(tx("Sales = bills dated this day, by how they were paid the same day. All receipts include old dues collected."),
                           "muted");
    foot->setWordWrap(true);
    box->addWidget(foot);
    return frame;
}

// Zero inner spacing and horizontal margins, so the dividers and row highlights span the whole
// card.
QWidget* DayCloseScreen::historyPanel()
{
    auto* holder = new QWidget;
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new SectionTitle(tx("History")));
    QFrame* frame = panel("day_close_history");
    historyRows_ = column(frame);
    historyRows_->setContentsMargins(0, 4, 0, 4);
    historyRows_->setSpacing(0);
    box->addWidget(frame);
    return holder;
}

void DayCloseScreen::arrange(int width)
{
    // One column below 900; from 900 the count beside the figures, with the history under the figures
    // until there is room for a third column of its own.
    const int columns = !ui::isWideWidth(width) ? 1 : width < theme::current().px(threeColumnWidth) ? 2 : 3;
    // Resizes within the same column count do nothing, so panels are not moved on every pixel of a
    // drag.
    if (columns == arranged_)
        return;
    arranged_ = columns;
    // Deleting the layout items only frees the slots. The panels keep their parent widgets, so
    // nothing is destroyed.
    for (QVBoxLayout* l : {leftColumn_, middleColumn_, rightColumn_})
        while (QLayoutItem* item = l->takeAt(0))
            delete item; // the widgets stay; only their places go
    while (QLayoutItem* item = columns_->takeAt(0))
        delete item;
    if (columns > 1) {
        columns_->setDirection(QBoxLayout::LeftToRight);
        for (QWidget* w : {dayBar_, banner_, cash_, sales_})
            leftColumn_->addWidget(w);
        middleColumn_->addWidget(count_);
        middleColumn_->addStretch(1);
        (columns == 3 ? rightColumn_ : leftColumn_)->addWidget(history_);
        leftColumn_->addStretch(1);
        rightColumn_->addStretch(1);
        left_->setMaximumWidth(QWIDGETSIZE_MAX);
        columns_->addWidget(left_, 5);
        columns_->addWidget(middle_, 5);
        columns_->addWidget(right_, 0);
        middle_->show();
        right_->setVisible(columns == 3);
    } else {
        columns_->setDirection(QBoxLayout::TopToBottom);
        for (QWidget* w : {dayBar_, banner_, cash_, count_, sales_, history_})
            leftColumn_->addWidget(w);
        // The single column is capped at 720 and pinned to the top, with stretch below it, so it
        // does not spread over a tall window.
        left_->setMaximumWidth(720);
        columns_->addWidget(left_, 0, Qt::AlignTop);
        columns_->addStretch(1);
        middle_->hide();
        right_->hide();
    }
    // Hidden ones stay hidden: a re-parented widget shows only when its panel asks for it.
    banner_->setVisible(closed());
}

// Every day change reloads through `ui::guard` with the same message as the first load.
void DayCloseScreen::setDay(const QDate& day)
{
    day_ = day;
    ui::guard(this, tx("Something went wrong"), [this] { loadDay(); });
}

// Reads the day's computed figures (`dayClose`) and any saved close for that day (`dayCloseFor`),
// and `form_.load()` combines them. With no business id nothing is read and the widgets keep their
// contents. `closeId_` is the saved row's id, or empty when the day has no close.
void DayCloseScreen::loadDay()
{
    bizId_ = ctx_.state.bizId();
    if (bizId_.isEmpty())
        return;
    MoneyQueries q(ctx_.state.repo(), bizId_);
    const std::optional<Row> stored = q.dayCloseFor(day_);
    form_.load(q.dayClose(day_), stored);
    closeId_ = stored ? stored->value(u"id").toString() : QString();
    // `filling_` stays set while every input is written, so the count and coins handlers don't
    // store partial states.
    filling_ = true;
    dayField_->setDate(day_);
    for (std::size_t i = 0; i < counts_.size(); ++i)
        counts_[i]->setText(form_.counts[i]);
    coins_->setText(form_.coins);
    opening_->setText(form_.opening);
    note_->setText(form_.note);
    // Each day starts with the adjustment unticked. `toggled` has no `filling_` check, so this
    // also sets `form_.adjust` to false.
    adjust_->setChecked(false);
    filling_ = false;
    show_();
    showHistory();
}

// A revision change keeps what the user typed and refreshes only the figures. A business change
// instead reloads the whole day for the new business.
void DayCloseScreen::reread()
{
    if (ctx_.state.bizId() != bizId_) {
        // Another business: its own day, nothing typed for the last one carried over.
        loadDay();
        return;
    }
    if (bizId_.isEmpty())
        return;
    MoneyQueries q(ctx_.state.repo(), bizId_);
    form_.refresh(q.dayClose(day_));
    // An opening the user typed is never replaced; an untyped one follows the books, and is
    // rewritten only when it differs.
    if (!form_.openingTyped && opening_->text() != form_.opening) {
        filling_ = true;
        opening_->setText(form_.opening);
        filling_ = false;
    }
    show_();
    showHistory();
}

// Repaints every figure from `form_`; each input handler ends here. With a previous close the
// source line says the opening comes from yesterday's count; otherwise it shows the books' opening
// balance.
void DayCloseScreen::show_()
{
    const DayCloseData& d = form_.data;
    next_->setEnabled(day_ != QDate::currentDate());
    banner_->setVisible(closed());
    noCash_->setVisible(!d.hasCashAccount);
    reset_->setVisible(form_.openingTyped);
    source_->setText(d.hasPrevClose ? tx("From yesterday's counted cash")
                                    : tx("From books (cash balance at start of day)") + QStringLiteral(": ") + calc::inr(d.booksOpening));
    received_->setValue(QStringLiteral("+ ") + calc::inr(d.received));
    otherIn_->setValue(QStringLiteral("+ ") + calc::inr(d.otherIn));
    paidOut_->setValue(QStringLiteral("- ") + calc::inr(d.paidOut));
    expenses_->setValue(QStringLiteral("- ") + calc::inr(d.expenses));
    otherOut_->setValue(QStringLiteral("- ") + calc::inr(d.otherOut));
    expected_->setValue(calc::inr(form_.expected()));
    showCounts();
    showSales();
    save_->setText(closed() ? tx("Update day close") : tx("Close the day"));
}

// Each row's amount is note value × count, for example 500 × 3 = 1500. The status treats less than
// one paisa either way as matching: −0.004 shows "Cash matches", −0.01 shows "Cash short" in red,
// and +0.01 shows "Excess cash" in amber. The amount is always shown without a sign.
void DayCloseScreen::showCounts()
{
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        const int n = form_.count(int(i));
        minus_[i]->setEnabled(n >= 1);
        rowAmounts_[i]->setText(calc::inr(double(DayCloseForm::notes[i]) * n, false));
    }
    counted_->setValue(calc::inr(form_.counted()));
    expectedCash_->setValue(calc::inr(form_.expected()));
    const double diff = form_.difference();
    QColor colour = fixedColor(theme::fixed::green);
    QString text = tx("Cash matches");
    Icon icon = Icon::check;
    if (diff <= -0.01) {
        colour = fixedColor(theme::fixed::red);
        text = tx("Cash short");
        icon = Icon::chevronDown;
    } else if (diff >= 0.01) {
        colour = fixedColor(theme::fixed::amber);
        text = tx("Excess cash");
        icon = Icon::upload;
    }
    status_->setStyleSheet(QStringLiteral("QFrame#day_close_status { background: %1; border-radius: 12px; } QLabel { color: %2; }")
                               .arg(tinted(colour, 0.10), colour.name()));
    statusIcon_->setPixmap(icons::pixmap(icon, colour, 20, false, devicePixelRatioF()));
    statusText_->setText(text);
    statusAmount_->setText(calc::inr(std::abs(diff)));
    const bool offer = form_.canAdjust();
    adjustRow_->setVisible(offer);
}

// Rebuilds the mode rows on every repaint. Credit sales get the history icon and an amber amount
// when above 0.009. They also get a dash for receipts, since unpaid sales bring in no money.
void DayCloseScreen::showSales()
{
    const DayCloseData& d = form_.data;
    salesTotal_->setAmount(d.salesTotal);
    clearLater(salesRows_);
    for (const ModeFigures& m : d.modes) {
        const bool credit = m.mode == u"credit";
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("day_close_mode_") + m.mode);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new ui::IconView(credit ? Icon::history : modeIcon(m.mode), 18, theme::Role::muted));
        auto* name = new WrapLabel(credit ? tx("Credit (unpaid)") : modeName(m.mode));
        line->addWidget(name, 2);
        auto* sales = ui::textLabel(calc::inr(m.sales), theme::Text::bodyMedium, QFont::DemiBold);
        sales->setObjectName(QStringLiteral("day_close_mode_sales"));
        sales->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (credit && m.sales > 0.009)
            sales->setStyleSheet(QStringLiteral("color: %1;").arg(fixedColor(theme::fixed::amber).name()));
        auto* receipts = ui::label(credit ? QStringLiteral("\u2014") : calc::inr(m.receipts), "muted");
        receipts->setObjectName(QStringLiteral("day_close_mode_receipts"));
        receipts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(sales, 1);
        line->addWidget(receipts, 1);
        salesRows_->addWidget(row);
    }
}

// Re-queries the saved closes on each call and rebuilds the list, with dividers only between rows.
// Tapping a row opens that day, and the row for the day shown is tinted. Under one paisa of
// difference reads "Matched" in green; otherwise the sign and amount show, for example −250 as "-"
// and 250 in red, or +250 in amber.
void DayCloseScreen::showHistory()
{
    clearLater(historyRows_);
    const Rows closes = MoneyQueries(ctx_.state.repo(), bizId_).dayCloses();
    if (closes.isEmpty()) {
        auto* none = ui::label(tx("No day closes saved yet."), "muted");
        none->setObjectName(QStringLiteral("day_close_no_history"));
        none->setContentsMargins(16, 10, 16, 10);
        historyRows_->addWidget(none);
        return;
    }
    const theme::Theme& t = theme::current();
    for (qsizetype i = 0; i < closes.size(); ++i) {
        const Row& r = closes[i];
        const QDate date = QDate::fromString(r.value(u"date").toString(), QStringLiteral("yyyy-MM-dd"));
        const double diff = models::d(r.value(u"difference"));
        QColor colour = fixedColor(theme::fixed::green);
        QString mark = tx("Matched");
        if (std::abs(diff) >= 0.01) {
            colour = fixedColor(diff > 0 ? theme::fixed::amber : theme::fixed::red);
            mark = (diff > 0 ? QStringLiteral("+") : QStringLiteral("-")) + calc::inr(std::abs(diff));
        }
        if (i > 0)
            historyRows_->addWidget(ui::divider());
        auto* row = new TapFrame([this, date] { setDay(date); });
        row->setObjectName(QStringLiteral("day_close_history_row"));
        row->setProperty("day", date);
        if (date == day_)
            row->setStyleSheet(QStringLiteral("QFrame#day_close_history_row { background: %1; }")
                                   .arg(tinted(t.scheme.primary, 0.10)));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(10);
        line->addWidget(new TintIcon(Icon::lock, colour, 36));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(ui::textLabel(calc::dateStr(date), theme::Text::bodyMedium, QFont::DemiBold));
        auto* counted = ui::label(tx("Counted") + u' ' + calc::inr(models::d(r.value(u"counted_cash"))), "muted");
        counted->setWordWrap(true);
        texts->addWidget(counted);
        line->addLayout(texts, 1);
        auto* end = ui::textLabel(mark, theme::Text::bodyMedium, QFont::Bold);
        end->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
        line->addWidget(end);
        historyRows_->addWidget(row);
    }
}

// A day without a saved close is stored at once. Replacing an existing close asks first. `self`
// lets the answer be ignored when the screen has already been destroyed.
void DayCloseScreen::save()
{
    ui::guard(this, tx("Could not save"), [this] {
        if (!closed()) {
            store();
            return;
        }
        QPointer<DayCloseScreen> self(this);
        ui::confirm(this, tx("Replace saved close?"), tx("Save"),
                    [self](bool yes) {
                        if (yes && self)
                            ui::guard(self, tx("Could not save"), [&] { self->store(); });
                    },
                    ui::ConfirmOptions{.message = tx("A day close for") + u' ' + calc::dateStr(day_) + u' '
                                                  + tx("is already saved. Save again with these numbers?")});
    });
}

// A blank or all-space note is saved as no note. The adjustment note is written only when the box
// is ticked and `canAdjust()` still holds at save time; a positive difference gives "Day close
// excess" and any other gives "Day close short". Afterwards the box is cleared, so a second save
// of the same day does not adjust again.
void DayCloseScreen::store()
{
    const QString trimmed = form_.note.trimmed();
    const std::optional<QString> note = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    std::optional<QString> adjustNote;
    if (form_.adjust && form_.canAdjust())
        adjustNote = tx("Day close") + u' ' + (form_.difference() > 0 ? tx("excess") : tx("short"));
    // Keeps the id the save returns, so the screen knows the day now has a saved close.
    closeId_ = MoneyQueries(ctx_.state.repo(), MoneyRef::bidR(ctx_.state))
                   .saveDayClose(day_, note, form_.summaryJson(), form_.counted(), form_.expected(), form_.openingUsed(),
                                 adjustNote);
    form_.adjust = false;
    filling_ = true;
    adjust_->setChecked(false);
    filling_ = false;
    show_();
    ui::toast(this, tx("Day close saved"));
}

// The PDF has four summary lines: sales, expected, counted, and the excess or short amount without
// a sign. The detail rows come from `form_.pdfRows()` under three headings, and {2} names the
// Amount column by its index.
QByteArray DayCloseScreen::pdf()
{
    const auto business = MoneyRef::bizR(ctx_.state);
    const QList<QPair<QString, QString>> summary{
        {tx("Sales"), calc::inr(form_.data.salesTotal)},
        {tx("Expected cash"), calc::inr(form_.expected())},
        {tx("Counted cash"), calc::inr(form_.counted())},
        {form_.excessOrShort(), calc::inr(std::abs(form_.difference()))}};
    QList<QStringList> rows = form_.pdfRows();
    return table_pdf::buildTablePdf(*business, {tx("Particulars"), tx("Details"), tx("Amount")}, {2}, rows,
                                    calc::dateStr(day_), summary, tx("Day close"), {});
}

// Builds the PDF under a guard whose message matches the action. Printing reports only a failed
// result, and only while the screen still exists. Sharing hands its failures to
// `ui::reportFailure`.
void DayCloseScreen::exportPdf(bool print)
{
    ui::guard(this, print ? tx("Could not print") : tx("Could not share"), [this, print] {
        const QByteArray bytes = pdf();
        const QString name = DayCloseForm::pdfName(day_);
        if (print) {
            QPointer<DayCloseScreen> self(this);
            ctx_.files.printPdf(bytes, name, [self](const platform::PrintResult& result) {
                if (self && result.status == platform::PrintResult::Status::failed)
                    ui::showMessage(self, tx("Could not print") + QStringLiteral(": ") + result.error);
            });
        } else {
            ctx_.files.sharePdf(ui::fileContext(this), bytes, name, ui::reportFailure(this, tx("Could not share")));
        }
    });
}

} // namespace money
