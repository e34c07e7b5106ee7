/*
 * Builds the party detail screen: a header with the party's identity, balance, credit and loyalty
 * figures, contact buttons and action buttons, over a tab strip with a Ledger tab and three paged
 * list tabs for Bills, Payments and Reminders. PartyDetailView::build assembles the widgets once,
 * and reload re-reads the party and the business from the shared app state and refills the header
 * and every tab. reload runs at construction and again whenever the scheduler from ui::watchRev
 * fires; that scheduler also watches the business id. The list tabs use PagedItems models whose
 * read callbacks ask the parties data functions for one row more than a page, and two delegates
 * paint the card rows and the ledger lines. Header buttons, menus and tab panels all pass a key to
 * menu(key), which routes or hands the party to PartyActions inside ui::guard, while
 * PartyDetailScreen wraps the view in an AppPage and pins it to the page's viewport height.
 */
#include "features/parties/party_detail.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/parties/party_actions.h"
#include "features/parties/party_data.h"
#include "features/parties/party_ledger.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/daterangebutton.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/icons.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/tablekeys.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace parties {

namespace {

// Passes a UTF-8 source text through i18n::tr. Most labels here go through it, but the WhatsApp
// and SMS button labels and the "GSTIN " prefix are used as they stand.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// Row width in pixels from which a ledger line gets separate Debit, Credit and Balance columns.
// placeLedgerHead applies the same threshold to the list's viewport, so the column header shows
// exactly when the rows are painted wide.
constexpr int wideLedger = 620;
// LedgerRowDelegate and the ledger header labels share these column widths, so the header text
// sits over the painted amounts. Changing the widths on only one side misaligns them.
constexpr int debitWidth = 110;
constexpr int creditWidth = 110;
constexpr int balanceWidth = 130;
// Horizontal inset of the text inside each row. It is also the ledger header's side margin, which
// keeps "Particulars" over the row titles.
constexpr int rowPad = 14;

// The roles of the Bills, Payments and Reminders rows.
enum RowRole {
    // The custom roles start above Qt::UserRole, so they cannot clash with Qt's own roles.
    // CardRowDelegate reads the subtitle and the two right-hand lines from these roles, and the
    // list's click handler reads targetRole.
    subtitleRole = Qt::UserRole + 1,
    rightRole,
    // Optional. When a row sets no colour, the invalid QColor makes CardRowDelegate fall back to
    // the theme's text colour here and the muted colour for right2ColorRole.
    rightColorRole,
    right2Role,
    right2ColorRole,
    // A router path pushed when the row is clicked. Reminder rows never set it, so clicking them
    // does nothing.
    targetRole,
};

// Turns one of the theme::fixed RGB constants into a QColor through theme::argb. Status colours
// (red, green, amber, grey) come from here rather than from the colour scheme.
QColor fixedColor(QRgb c)
{
    return theme::argb(c);
}

// A card-like row: a bold title over a grey subtitle, and on the right an amount over a small second line.
class CardRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the right-hand block first, because its width decides how much room is left for the
    // title and subtitle on the left. The two lines on each side form a pair, separated by a 2 px
    // gap and centred on the card's middle.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::Theme& t = theme::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Each card is inset 3 px at top and bottom, so neighbouring cards show a gap; the extra
        // height in sizeHint makes room for it.
        const QRect r = option.rect.adjusted(0, 3, 0, -3);
        p->setPen(t.cardBorder);
        // While the mouse is over the row, the card background changes to the primary colour at 5
        // %. This needs the mouse tracking that plainList turns on.
        p->setBrush(option.state & QStyle::State_MouseOver ? theme::withAlpha(t.scheme.primary, 0.05) : t.card);
        p->drawRoundedRect(r, 10, 10);

        const QFont title = t.font(t.size(theme::Text::titleSmall), QFont::Bold);
        const QFont small = t.font(t.size(theme::Text::bodySmall));
        const QFontMetrics tm(title), sm(small);
        const QString right = index.data(rightRole).toString();
        const QString right2 = index.data(right2Role).toString();
        // The right block is as wide as the wider of its two lines. For example, an 80 px amount
        // over a 50 px "Partial" gives rightWidth 80, and both lines are right-aligned in that 80
        // px box.
        const int rightWidth = std::max(tm.horizontalAdvance(right), sm.horizontalAdvance(right2));
        // Top of the two-line block: half the block's height (title height + 2 + subtitle height)
        // is taken off the card's vertical centre.
        const int top = r.center().y() - (tm.height() + 2 + sm.height()) / 2;
        const int rightEdge = r.right() - rowPad;
        p->setFont(title);
        const QColor rc = index.data(rightColorRole).value<QColor>();
        p->setPen(rc.isValid() ? rc : t.text);
        p->drawText(QRect(rightEdge - rightWidth, top, rightWidth, tm.height()), Qt::AlignRight | Qt::AlignVCenter, right);
        p->setFont(small);
        const QColor r2 = index.data(right2ColorRole).value<QColor>();
        p->setPen(r2.isValid() ? r2 : t.textMuted);
        p->drawText(QRect(rightEdge - rightWidth, top + tm.height() + 2, rightWidth, sm.height()),
                    Qt::AlignRight | Qt::AlignVCenter, right2);

        const int left = r.left() + rowPad;
        // Title and subtitle stop 12 px short of the right block. The width is clamped at 0, so a
        // very narrow card elides the text to nothing rather than building a rectangle of negative
        // width.
        const int width = std::max(0, rightEdge - rightWidth - 12 - left);
        p->setFont(title);
        p->setPen(t.text);
        p->drawText(QRect(left, top, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    tm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        p->setFont(small);
        p->setPen(t.textMuted);
        p->drawText(QRect(left, top + tm.height() + 2, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(index.data(subtitleRole).toString(), Qt::ElideRight, width));
        p->restore();
    }
    // Depends only on the font heights, not on the row's data, so every row has the same height,
    // as setUniformItemSizes in plainList expects. The width follows the view.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const theme::Theme& t = theme::current();
        const int h = QFontMetrics(t.font(t.size(theme::Text::titleSmall), QFont::Bold)).height() +
                      QFontMetrics(t.font(t.size(theme::Text::bodySmall))).height() + 30;
        return {option.rect.width(), h};
    }
};

// One ledger line: wide rows with Debit, Credit and Balance columns from 620 wide, else the amount with
// its sign over the balance.
class LedgerRowDelegate : public QStyledItemDelegate {
public:
    // Keeps the model so that paint can read the row's whole LedgerEntry directly instead of going
    // through item roles. The model is not owned, and it is the one the list shows.
    LedgerRowDelegate(LedgerModel* model, QObject* parent)
        : QStyledItemDelegate(parent)
        , model_(model)
    {
    }

    // Paints one ledger line: the amounts on the right, laid out wide or narrow by the row's own
    // width, then the title and subtitle from ledgerTitle and ledgerSubtitle elided into the space
    // left, then a faint divider.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::Theme& t = theme::current();
        const LedgerEntry& e = model_->entry(index.row());
        const QRect r = option.rect;
        p->save();
        // The hover tint is drawn only for entries whose id is set. Entries without one stay plain
        // under the mouse.
        if (option.state & QStyle::State_MouseOver && e.id)
            p->fillRect(r, theme::withAlpha(t.scheme.primary, 0.05));
        const QFont title = t.font(t.size(theme::Text::bodyMedium), QFont::Bold);
        const QFont small = t.font(t.size(theme::Text::bodySmall));
        const QFont amount = t.font(t.size(theme::Text::bodyMedium), QFont::Bold);
        const QFontMetrics tm(title), sm(small), am(amount);
        const int top = r.center().y() - (tm.height() + 2 + sm.height()) / 2;
        // Decided per row from its rect, so a row switches layout at the same 620 px at which
        // placeLedgerHead shows or hides the column header.
        const bool wide = r.width() >= wideLedger;
        int rightEdge = r.right() - rowPad;
        int textRight = rightEdge;
        const QColor red = fixedColor(theme::fixed::red);
        const QColor green = fixedColor(theme::fixed::green);
        // Wide layout, from right to left: Balance, then Credit, then Debit, each right-aligned
        // and centred over the full row height. A zero debit or credit leaves its cell blank,
        // while the balance always shows in Dr/Cr form.
        if (wide) {
            const QRect bal(rightEdge - balanceWidth, r.top(), balanceWidth, r.height());
            const QRect cr(bal.left() - creditWidth, r.top(), creditWidth, r.height());
            const QRect dr(cr.left() - debitWidth, r.top(), debitWidth, r.height());
            p->setFont(amount);
            p->setPen(t.text);
            p->drawText(bal, Qt::AlignRight | Qt::AlignVCenter, drCr(e.balance));
            p->setFont(t.font(t.size(theme::Text::bodyMedium)));
            p->setPen(green);
            if (e.credit > 0)
                p->drawText(cr, Qt::AlignRight | Qt::AlignVCenter, calc::inr(e.credit));
            p->setPen(red);
            if (e.debit > 0)
                p->drawText(dr, Qt::AlignRight | Qt::AlignVCenter, calc::inr(e.debit));
            // The title and subtitle end 8 px before the Debit column.
            textRight = dr.left() - 8;
        } else {
            // Narrow layout: one signed amount over "Bal" and the running balance. A debit shows
            // with "+ " in red and a credit with a minus sign in green. An entry with neither
            // shows only the balance line, centred on the whole row.
            QString first;
            QColor colour;
            if (e.debit > 0) {
                first = QStringLiteral("+ ") + calc::inr(e.debit);
                colour = red;
            } else if (e.credit > 0) {
                first = QStringLiteral("\u2212 ") + calc::inr(e.credit);
                colour = green;
            }
            const QString second = say("Bal") + QLatin1Char(' ') + drCr(e.balance);
            // The right block takes the wider of its two lines. For example, with "+ ₹1200.00"
            // above "Bal ₹3400.00 Dr", the balance line sets the width.
            const int w = std::max(am.horizontalAdvance(first), sm.horizontalAdvance(second));
            if (!first.isEmpty()) {
                p->setFont(amount);
                p->setPen(colour);
                p->drawText(QRect(rightEdge - w, top, w, tm.height()), Qt::AlignRight | Qt::AlignVCenter, first);
            }
            p->setFont(small);
            p->setPen(t.textMuted);
            p->drawText(first.isEmpty() ? QRect(rightEdge - w, r.top(), w, r.height())
                                        : QRect(rightEdge - w, top + tm.height() + 2, w, sm.height()),
                        Qt::AlignRight | Qt::AlignVCenter, second);
            // The left text keeps a 10 px gap from the narrow right block.
            textRight = rightEdge - w - 10;
        }
        const int left = r.left() + rowPad;
        const int width = std::max(0, textRight - left);
        p->setFont(title);
        p->setPen(t.text);
        p->drawText(QRect(left, top, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    tm.elidedText(ledgerTitle(e), Qt::ElideRight, width));
        p->setFont(small);
        p->setPen(t.textMuted);
        p->drawText(QRect(left, top + tm.height() + 2, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(ledgerSubtitle(e), Qt::ElideRight, width));
        // A divider along the bottom edge of each row, in the divider colour at 40 % alpha.
        p->setPen(theme::withAlpha(t.divider, 0.4));
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p->restore();
    }
    // Fixed per font: both font heights plus 24 px. As in CardRowDelegate, it never depends on the
    // row, so uniform item sizes hold.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const theme::Theme& t = theme::current();
        const int h = QFontMetrics(t.font(t.size(theme::Text::bodyMedium), QFont::Bold)).height() +
                      QFontMetrics(t.font(t.size(theme::Text::bodySmall))).height() + 24;
        return {option.rect.width(), h};
    }

private:
    LedgerModel* model_;
};

// A thin bar filled to a fraction in one colour, on a track of that colour at 15 %.
class CreditBar : public QWidget {
public:
    // Always 8 px tall; its width comes from the card's layout.
    CreditBar() { setFixedHeight(8); }
    // set expects a fill between 0 and 1 (creditUse clamps it before it gets here). update()
    // schedules a repaint with the new values.
    void set(double fill, const QColor& colour)
    {
        fill_ = fill;
        colour_ = colour;
        update();
    }
    [[nodiscard]] double fill() const { return fill_; }
    [[nodiscard]] QColor colour() const { return colour_; }

protected:
    // Paints the whole width as a track at 15 % of the colour, then a solid bar from the left edge
    // over width × fill. For example, fill 0.5 on a 300 px bar paints 150 px. When fill is zero or
    // negative, only the track shows.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::withAlpha(colour_, 0.15));
        p.drawRoundedRect(rect(), 4, 4);
        if (fill_ > 0) {
            p.setBrush(colour_);
            p.drawRoundedRect(QRectF(0, 0, width() * fill_, height()), 4, 4);
        }
    }

private:
    double fill_ = 0;
    QColor colour_;
};

// Setup shared by all four lists. There is no frame and no selection, and scrolling is per pixel.
// Mouse tracking lets the delegates see State_MouseOver for their hover tint. Uniform item sizes
// let the view take every row's height from one sizeHint. The background is transparent, so the
// surrounding page shows through.
QListView* plainList(QAbstractItemModel* model, QAbstractItemDelegate* delegate)
{
    auto* list = new QListView;
    ui::tabLeavesTable(list);
    list->setModel(model);
    list->setItemDelegate(delegate);
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->viewport()->setAutoFillBackground(false);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    return list;
}

// Small, word-wrapped text in the fixed grey, used for the secondary lines and figures.
QLabel* mutedLabel(const QString& text = {})
{
    auto* l = ui::textLabel(text, theme::Text::bodySmall);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(fixedColor(theme::fixed::grey).name()));
    l->setWordWrap(true);
    return l;
}

// Replaces the label's whole style sheet with a single colour rule, so any earlier style-sheet
// rule on that label is dropped.
void colourLabel(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

} // namespace

// Fills CreditUse only for a positive credit limit; otherwise the default CreditUse comes back.
// Used is the balance the party owes, with a negative balance counting as 0. Ratio is used ÷
// limit, fill is ratio clamped to 0..1 for the bar, and crossed means ratio ≥ 1. For example, a
// balance of 8500 on a 10000 limit gives ratio 0.85, so the bar is 85 % full and amber.
CreditUse creditUse(const Party& party)
{
    CreditUse c;
    if (party.creditLimit <= 0)
        return c;
    c.used = party.balance > 0 ? party.balance : 0;
    c.ratio = c.used / party.creditLimit;
    c.fill = std::clamp(c.ratio, 0.0, 1.0);
    c.crossed = c.ratio >= 1;
    // The colour is red once the limit is reached, amber from 80 % of it, and green below that.
    c.color = fixedColor(c.crossed ? theme::fixed::red : c.ratio >= 0.8 ? theme::fixed::amber : theme::fixed::green);
    c.text = say("Credit limit") + QStringLiteral(": ") + calc::inr(c.used) + QStringLiteral(" / ") +
             calc::inr(party.creditLimit);
    if (c.crossed)
        c.text += QStringLiteral(" · ") + say("Limit crossed");
    // Credit days are added to the text only when there is at least one day.
    if (party.creditDays >= 1)
        c.text += QStringLiteral(" · ") + QString::number(party.creditDays) + QLatin1Char(' ') + say("days credit");
    return c;
}

// Loyalty shows only for customers, and then only if they hold points beyond the settled band
// (either sign) or the business earns points at a positive percentage.
bool showsLoyalty(const Party& party, const Business& business)
{
    return party.isCustomer() && (std::abs(party.loyaltyPoints) > settledBand || business.loyaltyEarnPct() > 0);
}

// Sorts a document by its pay status on `today`. "unpaid" needs a ledger type and a status of
// unpaid, partial or overdue. "paid" needs only the status paid, whatever the type. Any other
// filter, including "all", matches every document.
bool billMatches(const Doc& doc, const QString& filter, const QDate& today)
{
    const QString status = doc.payStatus(today);
    if (filter == u"unpaid")
        return doc.type.isLedger() && (status == u"unpaid" || status == u"partial" || status == u"overdue");
    if (filter == u"paid")
        return status == u"paid";
    return true;
}

// Rows of a list tab read a page at a time: the list asks for more as it scrolls to its end.
class PagedItems : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    // The same page size as the ledger model, so every tab loads in equal steps.
    static constexpr int pageSize = LedgerModel::pageSize;

    // The view sets this to readBills, readPayments or readReminders. It must append at most
    // `count` rows after `offset`, and it sets hasMore itself.
    std::function<void(int offset, int count)> read; // appends rows from `offset`; sets hasMore
    bool hasMore = false;

    // Reads the first page again, or as many rows as were shown when `keep` is set.
    void refill(bool keep)
    {
        // With keep, the reload covers as many rows as are showing now, and never less than one
        // page. For example, after three pages have been fetched, the list reloads three pages'
        // worth in a single read, so a reload after a write does not shrink a list the user has
        // scrolled through.
        const int shown = keep ? std::max(rowCount(), pageSize) : pageSize;
        // clear() removes the old rows before the read. hasMore is reset so that a stale true
        // cannot start a fetchMore while the list is being refilled.
        clear();
        hasMore = false;
        read(0, shown);
    }
    // Paging applies only to the top level. The view asks for more when it is scrolled to its end,
    // and only while the last read found an extra row.
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && hasMore; }
    void fetchMore(const QModelIndex& parent) override
    {
        // Appends the next page after the rows already present, so the offset is simply the
        // current row count.
        if (canFetchMore(parent))
            read(rowCount(), pageSize);
    }
};

// --- view ---------------------------------------------------------------------------------------

PartyDetailView::PartyDetailView(const AppContext& ctx, const QString& id, bool embedded,
                                 std::function<void()> onDeleted, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , id_(id)
    , embedded_(embedded)
    , onDeleted_(std::move(onDeleted))
    , actions_(std::make_unique<PartyActions>(ctx.state, ctx.router, ctx.files))
    , period_(DateRange::presets(QStringLiteral("all")))
{
    // Tests and styles can find the view by this object name.
    setObjectName(QStringLiteral("party_detail"));
    // The widgets must exist before the margins and the first reload use them.
    build();
    // A standalone view pads its own layout; an embedded one leaves the margins to its host.
    if (!embedded_)
        layout()->setContentsMargins(16, 8, 16, 8);
    // Any change reported through this scheduler re-reads the whole view, and the watch on the
    // business id adds a switch of business as another trigger.
    auto* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    // The first fill. Until it runs, pages_ shows its first page, the not-found state.
    reload();
}

// Defined here, where party_actions.h makes PartyActions a complete type, which the unique_ptr
// member needs in order to delete it.
PartyDetailView::~PartyDetailView() = default;

// Page 0 of pages_ is the not-found state and page 1 is the scrolling content; reload chooses
// between them. The tab pages are added in the same order as the tabs, because currentChanged
// drives setCurrentIndex directly and the empty-state lookups use indexes 1 to 3.
void PartyDetailView::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget;
    root->addWidget(pages_);

    auto* notFound = new EmptyState(Icon::searchOff, say("Party not found"), {.message = say("It may have been deleted.")});
    notFound->setObjectName(QStringLiteral("party_not_found"));
    pages_->addWidget(notFound);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildHeader());
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("party_tabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    // The order of the tabs here must match the order in which their bodies are added to
    // tabPages_.
    for (const char* t : {"Ledger", "Bills", "Payments", "Reminders"})
        tabs_->addTab(say(t));
    column->addWidget(tabs_);
    tabPages_ = new QStackedWidget;
    tabPages_->addWidget(buildLedgerTab());

    // Each list model gets its reader before any refill can call it.
    bills_ = new PagedItems(this);
    bills_->read = [this](int offset, int count) { readBills(offset, count); };
    auto* billsPanel = new QWidget;
    auto* billsRow = new QHBoxLayout(billsPanel);
    billsRow->setContentsMargins(0, 0, 0, 0);
    // The chip names end with the filter key. fillBills checks the chip whose name matches
    // billFilter_, so a new key needs a matching filter in partyBills.
    for (const auto& [key, label] : {std::pair{"all", "All"}, std::pair{"unpaid", "Unpaid"}, std::pair{"paid", "Paid"}}) {
        auto* chip = new QPushButton(say(label));
        ui::setKind(chip, "chip");
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setObjectName(QStringLiteral("bills_filter_") + QString::fromLatin1(key));
        // The key is copied into a QString capture, because the loop's char pointers are only the
        // initializer list's elements.
        connect(chip, &QPushButton::clicked, this, [this, k = QString::fromLatin1(key)] { setBillFilter(k); });
        billChips_ << chip;
        billsRow->addWidget(chip);
    }
    unpaid_ = mutedLabel();
    unpaid_->setObjectName(QStringLiteral("bills_unpaid"));
    // The net unpaid figure takes the rest of the row; fillBills hides it when the figure is
    // within the settled band.
    billsRow->addWidget(unpaid_, 1);
    tabPages_->addWidget(buildListTab(QStringLiteral("bills"), billsPanel, bills_, &billsList_));

    payments_ = new PagedItems(this);
    payments_->read = [this](int offset, int count) { readPayments(offset, count); };
    auto* payPanel = new QWidget;
    auto* payRow = new QHBoxLayout(payPanel);
    payRow->setContentsMargins(0, 0, 0, 0);
    auto* payIn = ui::outlinedButton(say("Payment in"), Icon::paymentIn);
    payIn->setObjectName(QStringLiteral("payments_in"));
    // Each button opens the payment flow in its own direction, whatever the balance. The header's
    // single pay button instead picks its direction from settleDir.
    connect(payIn, &QPushButton::clicked, this, [this] { menu(QStringLiteral("pay_in")); });
    auto* payOut = ui::outlinedButton(say("Payment out"), Icon::paymentOut);
    payOut->setObjectName(QStringLiteral("payments_out"));
    connect(payOut, &QPushButton::clicked, this, [this] { menu(QStringLiteral("pay_out")); });
    payRow->addWidget(payIn);
    payRow->addWidget(payOut);
    paymentTotals_ = mutedLabel();
    paymentTotals_->setObjectName(QStringLiteral("payments_totals"));
    payRow->addWidget(paymentTotals_, 1);
    tabPages_->addWidget(buildListTab(QStringLiteral("payments"), payPanel, payments_, &paymentsList_));

    reminders_ = new PagedItems(this);
    reminders_->read = [this](int offset, int count) { readReminders(offset, count); };
    auto* remPanel = new QWidget;
    auto* remRow = new QHBoxLayout(remPanel);
    remRow->setContentsMargins(0, 0, 0, 0);
    // fillHeader enables this only while the party owes more than the settled band; otherwise the
    // "Nothing due" note shows beside it.
    sendReminder_ = ui::filledButton(say("Send reminder"), Icon::bell);
    sendReminder_->setObjectName(QStringLiteral("reminders_send"));
    connect(sendReminder_, &QPushButton::clicked, this, [this] { menu(QStringLiteral("remind")); });
    remRow->addWidget(sendReminder_);
    nothingDue_ = mutedLabel(say("Nothing due from this party."));
    nothingDue_->setObjectName(QStringLiteral("reminders_nothing_due"));
    remRow->addWidget(nothingDue_, 1);
    tabPages_->addWidget(buildListTab(QStringLiteral("reminders"), remPanel, reminders_, &remindersList_));

    column->addWidget(tabPages_);
    // The tab strip and the page stack are linked by index alone.
    connect(tabs_, &QTabBar::currentChanged, tabPages_, &QStackedWidget::setCurrentIndex);

    // The header, the tab strip and the tab bodies scroll together; the bodies take the height left under
    // the strip, so scrolling to the end leaves the strip at the top with a full tab under it. A list
    // scrolled down pushes the header away first (see eventFilter).
    scroll_ = new QScrollArea;
    ui::keepFocusInView(scroll_);
    scroll_->setObjectName(QStringLiteral("party_scroll"));
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars are hidden, but wheel input still moves the area, and eventFilter forwards
    // wheel events from the lists to its vertical bar.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // Resizes of the outer viewport reach eventFilter, which refits the tab bodies to the new
    // height.
    scroll_->viewport()->installEventFilter(this);
    pages_->addWidget(scroll_);
    tabs_->setAutoFillBackground(true);
    tabs_->setBackgroundRole(QPalette::Window);

    // Empty states of the lists.
    billsEmpty_ = tabPages_->widget(1)->findChild<QWidget*>(QStringLiteral("bills_empty"));
    // The empty states are found by the "<key>_empty" names that buildListTab gives them.
    paymentsEmpty_ = tabPages_->widget(2)->findChild<QWidget*>(QStringLiteral("payments_empty"));
    remindersEmpty_ = tabPages_->widget(3)->findChild<QWidget*>(QStringLiteral("reminders_empty"));
    // Wheel events over each list reach eventFilter, so a list can push the header away before it
    // scrolls itself.
    for (QListView* list : {billsList_, paymentsList_, remindersList_})
        list->viewport()->installEventFilter(this);
}

// Makes the tab bodies exactly as tall as the viewport less the tab strip and the layout's
// spacing, with a floor of 160 px. For example, a 700 px viewport, a 40 px strip and 8 px spacing
// give 652 px, so scrolling to the end leaves the strip at the top.
void PartyDetailView::fitTabPages()
{
    // The cast holds because build gives the scroll area's content widget a QVBoxLayout.
    const int spacing = static_cast<QBoxLayout*>(scroll_->widget()->layout())->spacing();
    tabPages_->setFixedHeight(std::max(160, scroll_->viewport()->height() - tabs_->sizeHint().height() - spacing));
}

void PartyDetailView::stepTab(int step)
{
    // Clamped to the first and last tab, so swiping past either end changes nothing.
    const int next = std::clamp(tabs_->currentIndex() + step, 0, tabs_->count() - 1);
    if (next != tabs_->currentIndex())
        tabs_->setCurrentIndex(next);
}

// A sideways swipe (a trackpad's horizontal scroll, which no part of the view uses itself) changes the
// tab once per gesture.
void PartyDetailView::wheelEvent(QWheelEvent* event)
{
    const QPoint d = event->angleDelta();
    // A tie between the axes counts as vertical. Only a clearly sideways event becomes a swipe;
    // everything else scrolls as usual.
    if (std::abs(d.x()) <= std::abs(d.y())) {
        QWidget::wheelEvent(event);
        return;
    }
    swipe(event);
}

// Adds up the horizontal delta until it reaches 120 units, one standard wheel notch, and then
// steps one tab: a negative total goes to the next tab, a positive one to the previous. The rest
// of the gesture is then ignored, until a new one begins.
void PartyDetailView::swipe(QWheelEvent* event)
{
    const QPoint d = event->angleDelta();
    // Accepted even when it does not step a tab, so the event does not pass on to a parent.
    event->accept();
    // A trackpad marks its gestures; a tilting wheel does not, so a pause ends its gesture.
    const bool fresh = event->phase() == Qt::ScrollBegin ||
                       (event->phase() == Qt::NoScrollPhase && (!swipeClock_.isValid() || swipeClock_.elapsed() > 400));
    if (fresh) {
        swipe_ = 0;
        swiped_ = false;
    }
    // The clock restarts on every event, so for a tilting wheel the 400 ms pause is counted from
    // its last event.
    swipeClock_.start();
    if (swiped_)
        return;
    swipe_ += d.x();
    if (std::abs(swipe_) >= 120) {
        stepTab(swipe_ < 0 ? 1 : -1);
        swiped_ = true;
    }
}

// Builds the identity row, the figures card, the contact buttons and the wrapping action grid. The
// texts, colours and visibility are left empty here; fillHeader sets them on every reload.
QWidget* PartyDetailView::buildHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("party_header"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* identity = new QHBoxLayout;
    avatar_ = new QLabel;
    avatar_->setFixedSize(48, 48);
    avatar_->setAlignment(Qt::AlignCenter);
    identity->addWidget(avatar_);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = ui::textLabel({}, theme::Text::titleMedium, QFont::Bold);
    name_->setObjectName(QStringLiteral("party_name"));
    names->addWidget(name_);
    // The name shows only in the embedded view. Standalone, the AppPage title carries it.
    name_->setVisible(embedded_);
    tags_ = mutedLabel();
    tags_->setObjectName(QStringLiteral("party_tags"));
    names->addWidget(tags_);
    contacts_ = mutedLabel();
    contacts_->setObjectName(QStringLiteral("party_contacts"));
    names->addWidget(contacts_);
    identity->addLayout(names, 1);
    // Only the embedded view gets its own Edit and More buttons, and fillHeader rebuilds the More
    // menu on every reload. Standalone, PartyDetailScreen puts these in the page's actions
    // instead.
    if (embedded_) {
        auto* edit = ui::iconButton(Icon::edit, say("Edit"));
        edit->setObjectName(QStringLiteral("party_edit"));
        connect(edit, &QToolButton::clicked, this, [this] { menu(QStringLiteral("edit")); });
        identity->addWidget(edit);
        moreButton_ = ui::iconButton(Icon::more, say("More"));
        moreButton_->setObjectName(QStringLiteral("party_more"));
        moreButton_->setPopupMode(QToolButton::InstantPopup);
        moreButton_->setMenu(new QMenu(moreButton_));
        identity->addWidget(moreButton_);
    }
    column->addLayout(identity);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("party_figures"));
    card->setProperty("kind", "card");
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 12, 16, 12);
    auto* balanceRow = new QHBoxLayout;
    auto* balanceColumn = new QVBoxLayout;
    balanceWord_ = ui::textLabel({}, theme::Text::labelMedium, QFont::DemiBold);
    balanceWord_->setObjectName(QStringLiteral("party_balance_word"));
    balance_ = ui::textLabel({}, theme::Text::headlineSmall, QFont::Bold);
    balance_->setObjectName(QStringLiteral("party_balance"));
    balanceColumn->addWidget(balanceWord_);
    balanceColumn->addWidget(balance_);
    balanceRow->addLayout(balanceColumn, 1);
    loyalty_ = ui::textLabel({}, theme::Text::labelMedium, QFont::DemiBold);
    loyalty_->setObjectName(QStringLiteral("party_loyalty"));
    colourLabel(loyalty_, fixedColor(theme::fixed::amber));
    balanceRow->addWidget(loyalty_, 0, Qt::AlignTop);
    cardColumn->addLayout(balanceRow);
    creditBar_ = new CreditBar;
    creditBar_->setObjectName(QStringLiteral("party_credit_bar"));
    cardColumn->addWidget(creditBar_);
    creditText_ = mutedLabel();
    creditText_->setObjectName(QStringLiteral("party_credit_text"));
    cardColumn->addWidget(creditText_);
    pointsWorth_ = mutedLabel();
    pointsWorth_->setObjectName(QStringLiteral("party_points_worth"));
    cardColumn->addWidget(pointsWorth_);
    column->addWidget(card);

    auto* contactRow = new QHBoxLayout;
    // The order matters. fillHeader enables button 3 (Email) by whether an email is present, and
    // the other three by whether a phone number is present.
    const std::array<std::tuple<Icon, QString, QString>, 4> contacts{{
        {Icon::phone, say("Call"), QStringLiteral("call")},
        {Icon::chat, QStringLiteral("WhatsApp"), QStringLiteral("whatsapp")},
        {Icon::chat, QStringLiteral("SMS"), QStringLiteral("sms")},
        {Icon::mail, say("Email"), QStringLiteral("email")},
    }};
    for (const auto& contact : contacts) {
        const Icon icon = std::get<0>(contact);
        const QString label = std::get<1>(contact);
        const QString key = std::get<2>(contact);
        auto* b = ui::iconButton(icon, label);
        b->setObjectName(QStringLiteral("party_contact_") + key);
        b->setText(label);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(76, 58);
        b->setMaximumSize(140, 64);
        connect(b, &QToolButton::clicked, this, [this, key] {
            // Any failure inside an action shows the generic error through ui::guard instead of
            // escaping the slot.
            ui::guard(this, say("Something went wrong"), [&] {
                // The party can be missing if it was deleted and the view reloaded since the
                // button was enabled.
                if (!party_)
                    return;
                if (key == u"call")
                    actions_->callParty(this, *party_);
                else if (key == u"whatsapp") {
                    // Opens WhatsApp on the party's phone number (empty when there is none), with
                    // "Hello <name>," already typed. A false return shows an error toast.
                    if (!ctx_.files.openWhatsApp(party_->phone.value_or(QString()),
                                                 say("Hello") + QLatin1Char(' ') + party_->name + QLatin1Char(',')))
                        ui::toast(this, say("Could not open WhatsApp"), true);
                } else if (key == u"sms") {
                    // SMS opens with an empty body; only a false return from openSms is reported.
                    if (!ctx_.files.openSms(party_->phone.value_or(QString()), QString()))
                        ui::toast(this, say("Could not open the app"), true);
                }
                else
                    actions_->emailParty(this, *party_);
            });
        });
        contactButtons_ << b;
        contactRow->addWidget(b, 1, Qt::AlignHCenter);
    }
    column->addLayout(contactRow);

    actionGrid_ = new QGridLayout;
    actionGrid_->setContentsMargins(0, 0, 0, 0);
    invoiceButton_ = ui::filledButton(say("New invoice"), Icon::receipt);
    invoiceButton_->setObjectName(QStringLiteral("party_new_invoice"));
    connect(invoiceButton_, &QPushButton::clicked, this, [this] { menu(QStringLiteral("invoice")); });
    purchaseButton_ = ui::filledButton(say("New purchase"), Icon::bag);
    purchaseButton_->setObjectName(QStringLiteral("party_new_purchase"));
    connect(purchaseButton_, &QPushButton::clicked, this, [this] { menu(QStringLiteral("purchase")); });
    payButton_ = ui::outlinedButton(say("Payment in"), Icon::paymentIn);
    payButton_->setObjectName(QStringLiteral("party_payment"));
    // Follows settleDir on each click, so it opens the same direction as the label fillHeader gave
    // the button.
    connect(payButton_, &QPushButton::clicked, this, [this] {
        if (party_)
            menu(settleDir(*party_) == u"in" ? QStringLiteral("pay_in") : QStringLiteral("pay_out"));
    });
    auto* statement = ui::outlinedButton(say("Statement"), Icon::share);
    statement->setObjectName(QStringLiteral("party_statement"));
    connect(statement, &QPushButton::clicked, this, [this] { menu(QStringLiteral("share")); });
    remindButton_ = ui::outlinedButton(say("Send reminder"), Icon::bell);
    remindButton_->setObjectName(QStringLiteral("party_remind"));
    connect(remindButton_, &QPushButton::clicked, this, [this] { menu(QStringLiteral("remind")); });
    // The order here is the reading order of the grid. arrangeActions places these five buttons
    // again on each re-layout and skips the ones that are hidden.
    actionButtons_ = {invoiceButton_, purchaseButton_, payButton_, statement, remindButton_};
    column->addLayout(actionGrid_);
    return header;
}

QWidget* PartyDetailView::buildLedgerTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab_ledger"));
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    auto* tools = new QHBoxLayout;
    periodButton_ = new DateRangeButton(period_);
    periodButton_->setObjectName(QStringLiteral("ledger_period"));
    // A new range goes through setPeriod, which makes the ledger start afresh for that period.
    connect(periodButton_, &DateRangeButton::rangeChosen, this, &PartyDetailView::setPeriod);
    tools->addWidget(periodButton_);
    auto* share = ui::outlinedButton(say("Share PDF"), Icon::share);
    share->setObjectName(QStringLiteral("ledger_share"));
    connect(share, &QPushButton::clicked, this, [this] { menu(QStringLiteral("share")); });
    tools->addWidget(share);
    auto* print = ui::iconButton(Icon::print, say("Print statement"));
    print->setObjectName(QStringLiteral("ledger_print"));
    connect(print, &QToolButton::clicked, this, [this] { menu(QStringLiteral("print")); });
    tools->addWidget(print);
    tools->addStretch(1);
    column->addLayout(tools);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("ledger_stats"));
    card->setProperty("kind", "card");
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(14, 10, 14, 10);
    // stats_ gets these four in order: 0 opening, 1 debit, 2 credit, 3 closing. reload fills them
    // by those indexes.
    const char* labels[] = {"Opening", "Debit (you gave)", "Credit (you got)", "Closing"};
    for (int i = 0; i < 4; ++i) {
        auto* cell = new QVBoxLayout;
        cell->addWidget(mutedLabel(say(labels[i])));
        // Only the closing figure is bold.
        auto* value = ui::textLabel({}, theme::Text::titleSmall, i == 3 ? QFont::Bold : QFont::DemiBold);
        value->setObjectName(QStringLiteral("ledger_stat_%1").arg(i));
        stats_ << value;
        cell->addWidget(value);
        grid->addLayout(cell, 0, i);
    }
    column->addWidget(card);

    ledgerHead_ = new QWidget;
    ledgerHead_->setObjectName(QStringLiteral("ledger_head"));
    auto* head = new QHBoxLayout(ledgerHead_);
    head->setContentsMargins(rowPad, 0, rowPad, 0);
    head->setSpacing(0);
    // A width of 0 makes a stretching, left-aligned label (Particulars). Other widths are fixed
    // and right-aligned to match the delegate's columns.
    auto headLabel = [](const char* text, int width) {
        auto* l = ui::textLabel(say(text), theme::Text::labelSmall, QFont::Bold);
        colourLabel(l, fixedColor(theme::fixed::grey));
        if (width > 0) {
            l->setFixedWidth(width);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        return l;
    };
    head->addWidget(headLabel("Particulars", 0), 1);
    head->addWidget(headLabel("Debit", debitWidth));
    head->addWidget(headLabel("Credit", creditWidth));
    head->addWidget(headLabel("Balance", balanceWidth));
    column->addWidget(ledgerHead_);

    // The ledger model reads from the repo itself; reload either re-reads it or points it at a new
    // party and period.
    ledger_ = new LedgerModel(ctx_.state.repo(), this);
    ledgerList_ = plainList(ledger_, new LedgerRowDelegate(ledger_, this));
    ledgerList_->setObjectName(QStringLiteral("ledger_list"));
    // A clicked row may lead nowhere: openLedgerRow checks the row and whether ledgerTarget gives
    // a route.
    connect(ledgerList_, &QListView::clicked, this, [this](const QModelIndex& i) { openLedgerRow(i.row()); });
    // Resizes of the viewport re-place the column header, and its wheel events take part in the
    // header push-away in eventFilter.
    ledgerList_->viewport()->installEventFilter(this);
    column->addWidget(ledgerList_, 1);
    // reload shows exactly one of the list and this empty state, depending on the row count.
    ledgerEmpty_ = new EmptyState(Icon::history, say("No entries in this period"));
    ledgerEmpty_->setObjectName(QStringLiteral("ledger_empty"));
    column->addWidget(ledgerEmpty_, 1, Qt::AlignTop);
    return tab;
}

// The shared shape of the Bills, Payments and Reminders tabs: the given panel, a list using
// CardRowDelegate, and an empty state named "<key>_empty". The list is handed back through `view`,
// so the caller's member pointer is set before the tab is returned.
QWidget* PartyDetailView::buildListTab(const QString& key, QWidget* panel, QStandardItemModel* model, QListView** view)
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab_") + key);
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    column->addWidget(panel);
    *view = plainList(model, new CardRowDelegate(this));
    (*view)->setObjectName(key + QStringLiteral("_list"));
    // Pushes the row's targetRole path. Rows without one, such as reminders, are ignored.
    connect(*view, &QListView::clicked, this, [this](const QModelIndex& i) {
        const QString target = i.data(targetRole).toString();
        if (!target.isEmpty())
            ui::guard(this, say("Something went wrong"), [&] { ctx_.router.push(target); });
    });
    column->addWidget(*view, 1);
    QWidget* empty = nullptr;
    // The empty box of the Bills tab has a title and a button whose texts fillBills sets, based on
    // the filter and on whether the party is a customer.
    if (key == u"bills") {
        auto* box = new QWidget;
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->addStretch(1);
        boxColumn->addWidget(new ui::IconView(Icon::receipt, 40, theme::Role::muted), 0, Qt::AlignHCenter);
        billsEmptyTitle_ = ui::textLabel({}, theme::Text::titleSmall, QFont::Bold);
        boxColumn->addWidget(billsEmptyTitle_, 0, Qt::AlignHCenter);
        billsEmptyButton_ = ui::filledButton(QString(), Icon::add);
        billsEmptyButton_->setObjectName(QStringLiteral("bills_empty_action"));
        // The button opens a new invoice for a customer and a new purchase otherwise, the same as
        // its label in fillBills.
        connect(billsEmptyButton_, &QPushButton::clicked, this, [this] {
            if (party_)
                menu(party_->isCustomer() ? QStringLiteral("invoice") : QStringLiteral("purchase"));
        });
        boxColumn->addWidget(billsEmptyButton_, 0, Qt::AlignHCenter);
        boxColumn->addStretch(1);
        empty = box;
    } else if (key == u"payments") {
        empty = new EmptyState(Icon::wallet, say("No payments yet"));
    } else {
        empty = new EmptyState(Icon::bell, say("No reminders sent yet"),
                               {.message = say("Reminders you send by WhatsApp or SMS are logged here.")});
    }
    empty->setObjectName(key + QStringLiteral("_empty"));
    // At the top of the tab: under the header the rest of the tab lies below the window's edge.
    column->addWidget(empty, 1, Qt::AlignTop);
    return tab;
}

void PartyDetailView::setPeriod(const DateRange& period)
{
    // Clearing ledgerPeriodRead_ makes reload call setParty with the new period instead of
    // re-reading the rows of the old one.
    period_ = period;
    periodButton_->setRange(period);
    ledgerPeriodRead_ = false;
    reload();
}

void PartyDetailView::setBillFilter(const QString& filter)
{
    // A new filter starts the list again from its first page rather than keeping the old depth.
    billFilter_ = filter;
    fillBills(false);
}

void PartyDetailView::reload()
{
    // Re-read on every call, so edits made elsewhere show here. The business is read too, for the
    // loyalty figures.
    party_ = ctx_.state.repo().party(id_);
    biz_ = ctx_.state.biz();
    pages_->setCurrentIndex(party_ ? 1 : 0);
    // Without a party, only the not-found page changes, and the tabs keep whatever they held.
    if (!party_)
        return;
    fillHeader();
    // A write elsewhere re-reads the lines shown so far and keeps each list where it was scrolled to; a
    // new period starts the ledger afresh.
    const auto keepScroll = [](QListView* list, const std::function<void()>& read) {
        const int at = list->verticalScrollBar()->value();
        read();
        list->doItemsLayout();
        list->verticalScrollBar()->setValue(at);
    };
    // Only the first read for a party and period calls setParty; later reloads re-read that period
    // in place.
    if (ledgerPeriodRead_) {
        keepScroll(ledgerList_, [this] { ledger_->reload(); });
    } else {
        ledger_->setParty(id_, period_);
        ledgerPeriodRead_ = true;
    }
    // The four figures come from the summary of the ledger model, which is read just above.
    const LedgerSummary& s = ledger_->summary();
    stats_[0]->setText(drCr(s.opening));
    stats_[1]->setText(calc::inr(s.debit));
    colourLabel(stats_[1], fixedColor(theme::fixed::red));
    stats_[2]->setText(calc::inr(s.credit));
    colourLabel(stats_[2], fixedColor(theme::fixed::green));
    stats_[3]->setText(drCr(s.closing));
    ledgerList_->setVisible(ledger_->rowCount() > 0);
    ledgerEmpty_->setVisible(ledger_->rowCount() == 0);
    // Called again because the row count may have changed, and the header shows only when there
    // are rows.
    placeLedgerHead();
    // Bills keep their depth; payments and reminders always refill with keep.
    keepScroll(billsList_, [this] { fillBills(true); });
    keepScroll(paymentsList_, [this] { fillPayments(); });
    keepScroll(remindersList_, [this] { fillReminders(); });
}

void PartyDetailView::fillHeader()
{
    // reload calls this only after it has found a party, so party_ is set here.
    const Party& p = *party_;
    const theme::Theme& t = theme::current();
    name_->setText(p.name);
    avatar_->setText(initialOf(p.name));
    avatar_->setFont(t.font(20, QFont::Bold));
    // A 48 px square with a 24 px corner radius makes the avatar a circle, tinted with the primary
    // colour.
    avatar_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 24px;")
                               .arg(t.scheme.primary.name(), theme::withAlpha(t.scheme.primary, 0.12).name(QColor::HexArgb)));
    // Tags start with the type label, then add the group and GSTIN when they are not empty, and
    // the state name only when the code gives a known state.
    QStringList tags{partyTypeLabel(p.type)};
    if (p.groupName && !p.groupName->isEmpty())
        tags << *p.groupName;
    if (p.gstin && !p.gstin->isEmpty())
        tags << QStringLiteral("GSTIN ") + *p.gstin;
    if (p.stateCode && !constants::stateName(QStringView(*p.stateCode)).isEmpty())
        tags << constants::stateName(QStringView(*p.stateCode));
    tags_->setText(tags.join(QStringLiteral(" · ")));
    QStringList contacts;
    for (const auto& c : {p.phone, p.email})
        if (c && !c->isEmpty())
            contacts << *c;
    contacts_->setText(contacts.join(QStringLiteral(" · ")));
    contacts_->setVisible(!contacts.isEmpty());

    balanceWord_->setText(balanceWord(p.balance));
    colourLabel(balanceWord_, balanceColor(p.balance));
    // Shows the amount without its sign, because the word and the colour give the direction.
    // Magnitudes under half a paisa show as zero.
    balance_->setText(calc::inr(std::abs(p.balance) < 0.005 ? 0 : std::abs(p.balance)));
    colourLabel(balance_, balanceColor(p.balance));

    const bool loyalty = showsLoyalty(p, *biz_);
    loyalty_->setVisible(loyalty);
    // The text is set even when the label is hidden, so it is ready if loyalty becomes visible on
    // a later reload.
    loyalty_->setText(QStringLiteral("★ ") + calc::qtyStr(p.loyaltyPoints) + QLatin1Char(' ') + say("points"));
    const CreditUse credit = creditUse(p);
    creditBar_->setVisible(p.creditLimit > 0);
    // creditBar_ is only ever the CreditBar made in buildHeader, so the cast holds.
    static_cast<CreditBar*>(creditBar_)->set(credit.fill, credit.color);
    if (p.creditLimit > 0) {
        creditText_->setText(credit.text);
        colourLabel(creditText_, fixedColor(credit.crossed ? theme::fixed::red : theme::fixed::grey));
    } else {
        // Without a limit, the line shows only the credit days; the visibility below hides it when
        // there are none.
        creditText_->setText(QString::number(p.creditDays) + QLatin1Char(' ') + say("days credit"));
        colourLabel(creditText_, fixedColor(theme::fixed::grey));
    }
    creditText_->setVisible(p.creditLimit > 0 || p.creditDays > 0);
    // The worth shows only for positive points with a positive point value. For example, 250
    // points at 0.5 each show ₹125.
    const bool worth = loyalty && p.loyaltyPoints > settledBand && biz_->loyaltyPointValue() > 0;
    pointsWorth_->setVisible(worth);
    pointsWorth_->setText(say("Points worth") + QLatin1Char(' ') + calc::inr(p.loyaltyPoints * biz_->loyaltyPointValue()));

    const bool hasPhone = p.phone && !p.phone->trimmed().isEmpty();
    const bool hasEmail = p.email && !p.email->trimmed().isEmpty();
    for (int i = 0; i < contactButtons_.size(); ++i)
        contactButtons_[i]->setEnabled(i == 3 ? hasEmail : hasPhone);

    invoiceButton_->setVisible(p.isCustomer());
    purchaseButton_->setVisible(p.isSupplier());
    const bool in = settleDir(p) == u"in";
    payButton_->setText(in ? say("Payment in") : say("Payment out"));
    ui::setFixedIcon(payButton_, in ? Icon::paymentIn : Icon::paymentOut,
                     fixedColor(in ? theme::fixed::green : theme::fixed::red));
    // The reminder action is offered only while the party owes more than the settled band, the
    // same test used by the More menu and by the Reminders tab.
    remindButton_->setVisible(p.balance > settledBand);
    // Clearing the column count forces arrangeActions to lay out the grid again, even at an
    // unchanged width, because button visibility may just have changed.
    actionColumns_ = 0;
    arrangeActions();
    sendReminder_->setEnabled(p.balance > settledBand);
    nothingDue_->setVisible(p.balance <= settledBand);

    // Only the embedded view has this menu. It is rebuilt on each reload, so its items follow the
    // party's type and balance.
    if (moreButton_) {
        QMenu* m = moreButton_->menu();
        m->clear();
        auto add = [this, m](Icon icon, const char* label, const QString& key, bool danger = false) {
            QAction* a = m->addAction(icons::icon(icon, danger ? fixedColor(theme::fixed::red) : theme::current().text),
                                      say(label));
            a->setObjectName(QStringLiteral("menu_") + key);
            connect(a, &QAction::triggered, this, [this, key] { menu(key); });
        };
        add(Icon::edit, "Edit", QStringLiteral("edit"));
        if (p.isCustomer())
            add(Icon::receipt, "New invoice", QStringLiteral("invoice"));
        if (p.isSupplier())
            add(Icon::bag, "New purchase", QStringLiteral("purchase"));
        add(Icon::paymentIn, "Payment in", QStringLiteral("pay_in"));
        add(Icon::paymentOut, "Payment out", QStringLiteral("pay_out"));
        add(Icon::share, "Share statement PDF", QStringLiteral("share"));
        add(Icon::print, "Print statement", QStringLiteral("print"));
        if (p.balance > settledBand)
            add(Icon::bell, "Send reminder", QStringLiteral("remind"));
        m->addSeparator();
        add(Icon::trash, "Delete", QStringLiteral("delete"), true);
    }
}

void PartyDetailView::fillBills(bool keep)
{
    if (!party_)
        return;
    // Marks as checked and selected only the chip whose object name ends in the current filter.
    for (QPushButton* chip : billChips_) {
        const bool on = chip->objectName() == QStringLiteral("bills_filter_") + billFilter_;
        chip->setChecked(on);
        ui::setFlag(chip, "selected", on);
    }
    bills_->refill(keep);
    const double net = partyNetUnpaid(ctx_.state.repo(), ctx_.state.bizId(), id_);
    // The net unpaid figure is shown as an amount without its sign, and is hidden when within the
    // settled band.
    unpaid_->setText(say("Unpaid on bills") + QStringLiteral(": ") + calc::inr(std::abs(net)));
    unpaid_->setVisible(std::abs(net) > settledBand);
    billsList_->setVisible(bills_->rowCount() > 0);
    billsEmpty_->setVisible(bills_->rowCount() == 0);
    // The empty title says "No bills yet" only under "all"; any other filter says that nothing
    // matches.
    billsEmptyTitle_->setText(billFilter_ == u"all" ? say("No bills yet") : say("No bills match"));
    billsEmptyButton_->setText(party_->isCustomer() ? say("New invoice") : say("New purchase"));
}

void PartyDetailView::readBills(int offset, int count)
{
    // Asks for count + 1 documents. The extra one is never shown; it only tells whether another
    // page exists. For example, with count 50 and 51 returned, hasMore is true and 50 rows are
    // added.
    const QList<Doc> docs = partyBills(ctx_.state.repo(), ctx_.state.bizId(), id_, billFilter_, offset, count + 1);
    bills_->hasMore = docs.size() > count;
    const QDate today = QDate::currentDate();
    for (qsizetype i = 0; i < docs.size() && i < count; ++i) {
        const Doc& d = docs[i];
        // What is left to pay, rounded to paise so that float noise cannot pass the settled band.
        const double left = calc::round2(d.total - d.paid);
        QStringList sub{calc::dateStr(d.date.date())};
        // The due date appears only while something is still left to pay.
        if (d.dueDate && left > settledBand)
            sub << say("Due") + QLatin1Char(' ') + calc::dateStr(d.dueDate->date());
        // The remaining balance is listed only for ledger types that are not cancelled.
        if (d.type.isLedger() && left > settledBand && d.status != u"cancelled")
            sub << say("Balance") + QLatin1Char(' ') + calc::inr(left);
        auto* item = new QStandardItem(i18n::tr(d.type.shortLabel()) + QLatin1Char(' ') + d.number);
        item->setData(sub.join(QStringLiteral(" · ")), subtitleRole);
        item->setData(calc::inr(d.total), rightRole);
        const QString status = d.payStatus(today);
        // Turns the status code into a label: underscores become spaces and the first letter is
        // capitalised before translation. For example, "partial" becomes "Partial".
        QString statusText = status;
        statusText.replace(QLatin1Char('_'), QLatin1Char(' '));
        if (!statusText.isEmpty())
            statusText[0] = statusText[0].toUpper();
        item->setData(i18n::tr(statusText), right2Role);
        // Paid is green, cancelled or overdue red, unpaid or partial amber, and any other status
        // grey.
        item->setData(fixedColor(status == u"paid" ? theme::fixed::green
                                 : status == u"cancelled" || status == u"overdue" ? theme::fixed::red
                                 : status == u"unpaid" || status == u"partial"    ? theme::fixed::amber
                                                                                  : theme::fixed::grey),
                      right2ColorRole);
        item->setData(QString(QStringLiteral("/doc/") + d.id), targetRole);
        bills_->appendRow(item);
    }
}

void PartyDetailView::fillPayments()
{
    // The totals come from their own query, so they cover all payments and not just the pages
    // loaded in the list.
    const PaymentTotals totals = partyPaymentTotals(ctx_.state.repo(), ctx_.state.bizId(), id_);
    payments_->refill(true);
    paymentTotals_->setText(say("Received") + QLatin1Char(' ') + calc::inr(totals.in) + QStringLiteral(" · ") +
                            say("Paid") + QLatin1Char(' ') + calc::inr(totals.out));
    // The totals line shows only when the party has at least one payment.
    paymentTotals_->setVisible(totals.count > 0);
    paymentsList_->setVisible(payments_->rowCount() > 0);
    paymentsEmpty_->setVisible(payments_->rowCount() == 0);
}

void PartyDetailView::readPayments(int offset, int count)
{
    // The same count + 1 check for another page as in readBills.
    const QList<Payment> list = partyPayments(ctx_.state.repo(), ctx_.state.bizId(), id_, offset, count + 1);
    payments_->hasMore = list.size() > count;
    for (qsizetype i = 0; i < list.size() && i < count; ++i) {
        const Payment& pay = list[i];
        const bool isIn = pay.direction == u"in";
        QString title = isIn ? say("Payment in") : say("Payment out");
        if (pay.number && !pay.number->isEmpty())
            title += QStringLiteral(" · ") + *pay.number;
        // The subtitle is the date, the mode label and, when present, the reference.
        QStringList sub{calc::dateStr(pay.date.date()), modeText(constants::modeLabel(pay.mode))};
        if (pay.reference && !pay.reference->isEmpty())
            sub << *pay.reference;
        auto* item = new QStandardItem(title);
        item->setData(sub.join(QStringLiteral(" · ")), subtitleRole);
        item->setData(calc::inr(pay.amount), rightRole);
        // Payments in are green and payments out red, while the amount itself has no sign.
        item->setData(fixedColor(isIn ? theme::fixed::green : theme::fixed::red), rightColorRole);
        item->setData(QString(QStringLiteral("/money/payment/") + pay.id), targetRole);
        payments_->appendRow(item);
    }
}

void PartyDetailView::fillReminders()
{
    reminders_->refill(true);
    remindersList_->setVisible(reminders_->rowCount() > 0);
    remindersEmpty_->setVisible(reminders_->rowCount() == 0);
}

void PartyDetailView::readReminders(int offset, int count)
{
    // Rows are maps of columns; the same count + 1 check decides hasMore.
    const Rows rows = partyReminders(ctx_.state.repo(), ctx_.state.bizId(), id_, offset, count + 1);
    reminders_->hasMore = rows.size() > count;
    for (qsizetype i = 0; i < rows.size() && i < count; ++i) {
        const Row& r = rows[i];
        const QVariant channel = r[u"channel"];
        // A null channel becomes "no channel" through channelLabel, and a null amount shows as
        // zero.
        auto* item = new QStandardItem(
            channelLabel(channel.isNull() ? std::nullopt : std::optional<QString>(channel.toString())) +
            QStringLiteral(" · ") + calc::inr(r[u"amount"].isNull() ? 0 : r[u"amount"].toDouble()));
        // The subtitle prefers created_at with the time of day. If that does not parse as ISO with
        // milliseconds, it falls back to the date column alone.
        const QDateTime created = QDateTime::fromString(r[u"created_at"].toString(), Qt::ISODateWithMs);
        item->setData(created.isValid()
                          ? calc::dateStr(created.date()) + QLatin1Char(' ') +
                                QLocale().toString(created.time(), QLocale::ShortFormat)
                          : calc::dateStr(calc::parseDate(r[u"date"].toString()).date()),
                      subtitleRole);
        reminders_->appendRow(item);
    }
}

void PartyDetailView::placeLedgerHead()
{
    // The column header shows only when the rows are painted wide and there is at least one row.
    ledgerHead_->setVisible(ledgerList_->viewport()->width() >= wideLedger && ledger_->rowCount() > 0);
    // The columns stand over the rows' own, left of the list's scroll bar.
    const int bar = ledgerList_->width() - ledgerList_->viewport()->width();
    // `bar` is the width the list gives up to its scroll bar, and 0 without one. Adding it to the
    // right margin keeps the header over the row columns. For example, an 800 px list with a 788
    // px viewport gets a right margin of 14 + 12.
    ledgerHead_->layout()->setContentsMargins(rowPad, 0, rowPad + std::max(0, bar), 0);
}

void PartyDetailView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can change how many action buttons fit in a row.
    arrangeActions();
}

bool PartyDetailView::eventFilter(QObject* watched, QEvent* event)
{
    if (ledgerList_ && watched == ledgerList_->viewport() && event->type() == QEvent::Resize)
        placeLedgerHead();
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize)
        fitTabPages();
    // `list` is the scroll area that owns the watched viewport. The outer scroll area would match
    // too, so the test below excludes it by name.
    auto* list = watched->parent() ? qobject_cast<QAbstractScrollArea*>(watched->parent()) : nullptr;
    if (event->type() == QEvent::Wheel && scroll_ && list && watched != scroll_->viewport()) {
        // Scrolling a list down first pushes the header away; scrolling up past the list's top brings the
        // header back.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint d = wheel->angleDelta();
        // A mostly sideways event over a list is a swipe between tabs and never reaches the list.
        if (std::abs(d.x()) > std::abs(d.y())) {
            swipe(wheel);
            return true;
        }
        QScrollBar* outer = scroll_->verticalScrollBar();
        const QScrollBar* inner = list->verticalScrollBar();
        // Scrolling down goes to the outer area until it reaches its end, so the header scrolls
        // away first. Scrolling up goes to the outer area only while the list is at its top and
        // the outer area is not. In every other case the list scrolls itself.
        if ((d.y() < 0 && outer->value() < outer->maximum()) ||
            (d.y() > 0 && inner->value() == inner->minimum() && outer->value() > outer->minimum())) {
            // The event is sent to the outer vertical scroll bar and then consumed, so the list
            // does not also scroll.
            QCoreApplication::sendEvent(outer, wheel);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The action buttons wrap: as many to a row as fit the width, in their order.
void PartyDetailView::arrangeActions()
{
    // Nothing to arrange until buildHeader has made the grid.
    if (!actionGrid_)
        return;
    // One column per 200 px of width after 32 px of margin, with at least one column. For example,
    // at 850 px width, 818 / 200 gives 4 columns, so five visible buttons fill a row of 4 and a
    // row of 1.
    const int columns = std::max(1, (width() - 32) / 200);
    // Placing the buttons again is skipped when the column count is unchanged. fillHeader clears
    // the count to force it.
    if (columns == actionColumns_)
        return;
    actionColumns_ = columns;
    for (QPushButton* b : actionButtons_)
        actionGrid_->removeWidget(b);
    int i = 0;
    for (QPushButton* b : actionButtons_) {
        // Skips only buttons hidden on purpose through setVisible(false), as fillHeader does by
        // party type and balance. A button that has simply not been shown yet is still placed.
        if (b->isHidden() && b->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        actionGrid_->addWidget(b, i / columns, i % columns);
        ++i;
    }
    // At most five columns, one per button; columns not in use get no stretch.
    for (int c = 0; c < 5; ++c)
        actionGrid_->setColumnStretch(c, c < columns ? 1 : 0);
}

void PartyDetailView::openLedgerRow(int row)
{
    ui::guard(this, say("Something went wrong"), [&] {
        // A stale or out-of-range row index does nothing. So does an entry for which ledgerTarget
        // gives no route.
        if (row < 0 || row >= ledger_->rowCount())
            return;
        if (const std::optional<QString> target = ledgerTarget(ledger_->entry(row)))
            ctx_.router.push(*target);
    });
}

void PartyDetailView::menu(const QString& key)
{
    // Every header button, menu item and tab panel action passes through here, and a failure shows
    // the generic error.
    ui::guard(this, say("Something went wrong"), [&] {
        if (!party_)
            return;
        // Works on a copy of the party, so a reload that reassigns party_ while a dialog is open
        // cannot change p.
        const Party p = *party_;
        if (key == u"edit")
            ctx_.router.push(QStringLiteral("/parties/") + p.id + QStringLiteral("/edit"));
        else if (key == u"invoice")
            ctx_.router.push(QStringLiteral("/doc/new?type=sale&party=") + p.id);
        else if (key == u"purchase")
            ctx_.router.push(QStringLiteral("/doc/new?type=purchase&party=") + p.id);
        else if (key == u"pay_in")
            actions_->openPayment(this, p, QStringLiteral("in"));
        else if (key == u"pay_out")
            actions_->openPayment(this, p, QStringLiteral("out"));
        else if (key == u"share")
            actions_->shareStatement(this, p, period_);
        else if (key == u"print")
            actions_->shareStatement(this, p, period_, true);
        else if (key == u"remind")
            actions_->showReminderSheet(this, p);
        else if (key == u"delete") {
            // The delete flow may call back after the view is gone. The QPointer is then null and
            // onDeleted_ is skipped.
            QPointer<PartyDetailView> self(this);
            actions_->deletePartyFlow(this, p, [self](bool deleted) {
                if (deleted && self && self->onDeleted_)
                    self->onDeleted_();
            });
        }
    });
}

// --- page ---------------------------------------------------------------------------------------

PartyDetailScreen::PartyDetailScreen(const AppContext& ctx, const QString& id, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("party_detail_screen"));
    Router* router = &ctx.router;
    // After a deletion, the screen goes back if the router can, and otherwise opens the parties
    // list.
    view_ = new PartyDetailView(ctx, id, false, [router] {
        if (router->canPop())
            router->pop();
        else
            router->go(QStringLiteral("/parties"));
    });
    QList<QWidget*> actions;
    // The Edit and More actions are made only if the party existed when the screen was built.
    if (view_->party()) {
        auto* edit = ui::iconButton(Icon::edit, i18n::tr(QStringLiteral("Edit")));
        edit->setObjectName(QStringLiteral("party_edit"));
        connect(edit, &QToolButton::clicked, view_, [this] { view_->menu(QStringLiteral("edit")); });
        auto* more = ui::iconButton(Icon::more, i18n::tr(QStringLiteral("More")));
        more->setObjectName(QStringLiteral("party_more"));
        more->setPopupMode(QToolButton::InstantPopup);
        auto* m = new QMenu(more);
        more->setMenu(m);
        // The menu is rebuilt each time it opens, from the party as it stands then. If the party
        // is gone, the menu opens empty.
        connect(m, &QMenu::aboutToShow, view_, [this, m] {
            m->clear();
            const std::optional<Party>& p = view_->party();
            if (!p)
                return;
            auto add = [this, m](const char* label, const QString& key) {
                QAction* a = m->addAction(i18n::tr(QString::fromUtf8(label)));
                a->setObjectName(QStringLiteral("menu_") + key);
                connect(a, &QAction::triggered, view_, [this, key] { view_->menu(key); });
            };
            add("Edit", QStringLiteral("edit"));
            if (p->isCustomer())
                add("New invoice", QStringLiteral("invoice"));
            if (p->isSupplier())
                add("New purchase", QStringLiteral("purchase"));
            add("Payment in", QStringLiteral("pay_in"));
            add("Payment out", QStringLiteral("pay_out"));
            add("Share statement PDF", QStringLiteral("share"));
            add("Print statement", QStringLiteral("print"));
            if (p->balance > settledBand)
                add("Send reminder", QStringLiteral("remind"));
            m->addSeparator();
            add("Delete", QStringLiteral("delete"));
        });
        actions << edit << more;
    }
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The title starts as the party's name, or as "Party" when it was not found.
    auto* page = new AppPage(view_->party() ? view_->party()->name : i18n::tr(QStringLiteral("Party")), view_,
                             AppPage::Options{.actions = actions, .maxWidth = 1000, .padded = false,
                                              .onBack = [router] { router->pop(); }});
    root->addWidget(page);
    // The tabs scroll their own lists: the view takes the page's whole height.
    viewport_ = page->scrollArea()->viewport();
    // Resizes of the page viewport reach eventFilter, which fits the view to the new height.
    viewport_->installEventFilter(this);
    // The title follows a renamed party.
    connect(view_->ledger(), &QAbstractItemModel::modelReset, page, [this, page] {
        // This relies on the ledger model resetting on each reload, which happens after party_ has
        // been re-read.
        if (view_->party())
            page->setTitle(view_->party()->name);
    });
}

bool PartyDetailScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport_ && event->type() == QEvent::Resize)
        view_->setFixedHeight(viewport_->height());
    return QWidget::eventFilter(watched, event);
}

} // namespace parties
