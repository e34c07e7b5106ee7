/*
 * Lists the sales or the purchase documents of the current business, with filters, three summary
 * tiles and paged rows. DocListScreen builds the app bar, the filter row, the group chips, the
 * tiles and a QListView over DocListModel; DocRowDelegate paints each row from the model's Doc, as
 * a table row or a phone card as the screen's wideRows() says. Every filter feeds query(), which
 * both the row pages and the background tile read use, so rows and tiles always describe the same
 * documents. requery() resets the rows and then reads the tiles; typing waits a pause for the rows
 * and another for the tiles. The list never scrolls itself: its height is fitted to its rows, and
 * the page's scroll bar asks for the next page near the end.
 */
#include "features/docs/doc_list.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/docs/doc_actions.h"
#include "features/docs/doc_common.h"
#include "features/docs/doc_text.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/backgroundreader.h"
#include "state/refreshscheduler.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/daterangebutton.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/icons.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/searchbox.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/controls/statuschip.h"
#include "ui/filesheet.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/tablekeys.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QHash>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace docs {

namespace {

using text::tx;

// The column widths of the wide list, at the normal text size; they grow with a larger one, so that a
// date or an amount never runs into the next column.
int scaledWidth(int width)
{
    // Text sizes below normal are clamped to a scale of 1, so columns only grow: a width of 104 at
    // a scale of 1.25 becomes lround(130.0) = 130.
    return static_cast<int>(std::lround(width * std::max(1.0, theme::current().textScale)));
}
int dateWidth() { return scaledWidth(104); }
int numberWidth() { return scaledWidth(130); }
int amountWidth() { return scaledWidth(130); }
// The space between the Balance and Status columns; the header adds the same spacing, so its
// labels stand over the painted columns.
constexpr int statusGap = 16;
int statusWidth() { return scaledWidth(100); }
// The room at the right of a wide row for the "more" mark; a left-button release inside it opens
// the row menu instead of the document.
constexpr int menuWidth = 40;
// Row content starts and ends this far inside the card; the header uses the same margins, so
// labels line up with the painted text.
constexpr int rowInset = 14;
// The content column never grows past this; the page's own maximum width is this plus 32.
constexpr int maxListWidth = 1200;
// The narrowest list that shows the columns (they grow with the text size, so it does too).
int wideListWidth() { return scaledWidth(800); }

const QString cashSale = QStringLiteral("Cash sale");

QString partyOf(const Doc& doc)
{
    // A missing name and an empty one both show as "Cash sale", in the painted rows and in the
    // accessible text alike.
    return doc.partyName && !doc.partyName->isEmpty() ? *doc.partyName : cashSale;
}


// Draws a chip widget (a status chip or type tag) at a place in a row, with the control's own look: its
// picture is taken once per look and reused.
void paintWidget(QPainter* p, QWidget* w, const QString& key, QHash<QString, QPixmap>& cache, const QPoint& at)
{
    // The cache key adds the theme's darkness and text scale to the caller's key, so a change of
    // look renders a fresh picture instead of reusing an old one; "s:" plus a status code on a
    // dark theme at scale 1 becomes that key plus "/dark1".
    const QString full = key + (theme::current().isDark() ? QStringLiteral("/dark") : QStringLiteral("/light")) +
                         QString::number(theme::current().textScale);
    auto it = cache.find(full);
    if (it == cache.end()) {
        // The widget is never shown, so it is sized to its hint here; the caller must set its code
        // or type before this call, because that is what gets rendered.
        w->resize(w->sizeHint());
        // The picture is made in device pixels, at the paint device's ratio (1.0 when there is
        // none), so chips stay sharp on high-density screens.
        const double dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        QPixmap picture(w->size() * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        w->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        it = cache.insert(full, picture);
    }
    // A cached picture is drawn with its top-left corner at `at`; the caller centres it from the
    // widget's size hint.
    p->drawPixmap(at, *it);
}

// A list row: on wide lists the card with Date, Number, Party, Total, Balance, Status and the menu
// mark; on narrow ones the phone card with the party over type, number and date, and the total over
// what is due or the status.
class DocRowDelegate : public QStyledItemDelegate {
public:
    // The delegate keeps the model and the screen only as pointers, reading the Doc of each row
    // and the screen's layout choice at paint time.
    DocRowDelegate(DocListModel* model, const DocListScreen* screen, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), screen_(screen)
    {
    }


    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::Theme& t = theme::current();
        const Doc& doc = model_->at(index.row());
        // Three pixels off the top and bottom of each row leave a six-pixel gap between the cards.
        const QRect r = option.rect.adjusted(0, 3, 0, -3);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(t.cardBorder);
        // The hover tint needs mouse tracking on the list, which build() turns on.
        p->setBrush(option.state & QStyle::State_MouseOver ? theme::withAlpha(t.scheme.primary, 0.05) : t.card);
        // The half-pixel inset puts the one-pixel antialiased border on pixel centres, so it is
        // drawn crisp.
        p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (screen_->wideRows())
            paintWide(p, r, doc);
        else
            paintPhone(p, r, doc);
        // Restoring here undoes every font and pen the two painters set, so the next row starts
        // from the list's own state.
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const theme::Theme& t = theme::current();
        // Every row has the same height: a bold 15-point line, a small-text line and 30 pixels of
        // padding. This is what lets the list use uniform item sizes and fitList() measure row 0
        // only.
        const int h = QFontMetrics(t.font(15, QFont::Bold)).height() + QFontMetrics(t.font(t.size(theme::Text::bodySmall))).height() + 30;
        return {option.rect.width(), h};
    }

private:
    // Date and number are placed from the left edge; total, balance and status are placed leftward
    // from the right edge, and the party takes whatever lies between.
    void paintWide(QPainter* p, const QRect& r, const Doc& doc) const
    {
        const theme::Theme& t = theme::current();
        const QFont body = t.font(t.size(theme::Text::bodyMedium));
        QFont tabular = body;
        const QFont semi = t.font(t.size(theme::Text::bodyMedium), QFont::DemiBold);
        QFont bold = t.font(t.size(theme::Text::bodyMedium), QFont::Bold);
        const QFont small = t.font(t.size(theme::Text::bodySmall));
        const bool cancelled = doc.isCancelled();
        int x = r.left() + rowInset;
        const int top = r.top();
        const int h = r.height();
        p->setFont(tabular);
        p->setPen(t.text);
        p->drawText(QRect(x, top, dateWidth(), h), Qt::AlignLeft | Qt::AlignVCenter, calc::dateShort(doc.date.date()));
        x += dateWidth();
        p->setFont(semi);
        // The number is elided 8 pixels short of its column, so a long number never touches the
        // party text.
        p->drawText(QRect(x, top, numberWidth() - 8, h), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(semi).elidedText(doc.number, Qt::ElideRight, numberWidth() - 8));
        x += numberWidth();
        // At text scale 1 with r.right() at 1000: right = 1000 − 14 − 40 = 946, status starts at
        // 846, balance at 846 − 16 − 130 = 700 and total at 570.
        const int right = r.right() - rowInset - menuWidth;
        const int statusLeft = right - statusWidth();
        const int balanceLeft = statusLeft - statusGap - amountWidth();
        const int totalLeft = balanceLeft - amountWidth();
        int partyLeft = x;
        // Only the group that mixes every type shows which type each row is, as a tag before the
        // party.
        if (screen_->group().key == u"all") {
            tag_.setType(doc.type);
            const QSize s = tag_.sizeHint();
            paintWidget(p, &tag_, QStringLiteral("t:") + doc.type.code(), pictures_, QPoint(partyLeft, r.center().y() - s.height() / 2));
            partyLeft += s.width() + 8;
        }
        // The party keeps a 12-pixel gap before the total and is clamped to 0 when the tag and the
        // fixed columns leave no room.
        const int partyWidth = std::max(0, totalLeft - 12 - partyLeft);
        const QString phone = doc.partyPhone.value_or(QString());
        const QFontMetrics sm(semi), smallM(small);
        // With a phone, the party and phone lines are centred together as one block; without one,
        // the party line alone is centred.
        const int blockTop = phone.isEmpty() ? r.center().y() - sm.height() / 2
                                             : r.center().y() - (sm.height() + smallM.height()) / 2;
        QFont partyFont = semi;
        // A cancelled document shows its party struck through.
        partyFont.setStrikeOut(cancelled);
        p->setFont(partyFont);
        p->setPen(t.text);
        p->drawText(QRect(partyLeft, blockTop, partyWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(partyOf(doc), Qt::ElideRight, partyWidth));
        if (!phone.isEmpty()) {
            p->setFont(small);
            p->setPen(t.textMuted);
            p->drawText(QRect(partyLeft, blockTop + sm.height(), partyWidth, smallM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        smallM.elidedText(phone, Qt::ElideRight, partyWidth));
        }
        p->setFont(bold);
        p->setPen(t.text);
        p->drawText(QRect(totalLeft, top, amountWidth(), h), Qt::AlignRight | Qt::AlignVCenter, MoneyText::textFor(doc.total));
        // A dash stands in the Balance column for types that keep no balance and for cancelled
        // documents.
        if (!doc.type.isLedger() || cancelled) {
            p->setFont(body);
            p->setPen(t.textMuted);
            p->drawText(QRect(balanceLeft, top, amountWidth(), h), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u2014"));
        } else {
            const double balance = balanceOf(doc);
            p->setFont(tabular);
            // An open balance takes balanceColor's colour; a settled one is muted.
            p->setPen(isOpen(balance) ? balanceColor(doc) : t.textMuted);
            p->drawText(QRect(balanceLeft, top, amountWidth(), h), Qt::AlignRight | Qt::AlignVCenter, MoneyText::textFor(balance));
        }
        // One chip widget serves every row: its code is set before its size is read and before it
        // is rendered, and the picture is cached per code.
        chip_.setCode(shownStatus(doc));
        const QSize cs = chip_.sizeHint();
        paintWidget(p, &chip_, QStringLiteral("s:") + chip_.code(), pictures_, QPoint(statusLeft, r.center().y() - cs.height() / 2));
        // The 24-pixel mark sits 8 pixels inside the menu column, vertically centred in the card.
        const QRect menu(r.right() - rowInset - menuWidth + 8, r.center().y() - 12, 24, 24);
        icons::icon(Icon::more, t.textMuted).paint(p, menu);
    }

    void paintPhone(QPainter* p, const QRect& r, const Doc& doc) const
    {
        const theme::Theme& t = theme::current();
        QFont name = t.font(15, QFont::Bold);
        name.setStrikeOut(doc.isCancelled());
        QFont total = t.font(15, QFont::Bold);
        const QFont small = t.font(t.size(theme::Text::bodySmall));
        QFont due = t.font(12, QFont::DemiBold);
        const QFontMetrics nm(name), sm(small);
        // The two lines (name, then the tag-high second line, 4 pixels apart) are centred in the
        // card as one block.
        const int top = r.center().y() - (nm.height() + 4 + tag_.sizeHint().height()) / 2;
        const int rightEdge = r.right() - rowInset;

        // Right: the total over what is due, or the status.
        const QString totalText = MoneyText::textFor(doc.total);
        // The right column is as wide as the wider of the total and the line under it, so the left
        // text is elided around both.
        int rightWidth = QFontMetrics(total).horizontalAdvance(totalText);
        const double balance = balanceOf(doc);
        // The second right-hand line is what is still due only for a ledger type that is not
        // cancelled and still open; any other document shows its status chip there.
        const bool showDue = doc.type.isLedger() && !doc.isCancelled() && isOpen(balance);
        QString dueText;
        if (showDue) {
            // The word from dueWord is translated, then joined with a space to the balance as
            // calc::inr writes it.
            dueText = tx(dueWord(doc.type).toUtf8().constData()) + QLatin1Char(' ') + calc::inr(balance);
            rightWidth = std::max(rightWidth, QFontMetrics(due).horizontalAdvance(dueText));
        } else {
            chip_.setCode(shownStatus(doc));
            rightWidth = std::max(rightWidth, chip_.sizeHint().width());
        }
        p->setFont(total);
        p->setPen(t.text);
        p->drawText(QRect(rightEdge - rightWidth, top, rightWidth, nm.height()), Qt::AlignRight | Qt::AlignVCenter, totalText);
        const int secondTop = top + nm.height() + 4;
        if (showDue) {
            p->setFont(due);
            p->setPen(balanceColor(doc));
            p->drawText(QRect(rightEdge - rightWidth, secondTop, rightWidth, sm.height()), Qt::AlignRight | Qt::AlignVCenter,
                        dueText);
        } else {
            const QSize cs = chip_.sizeHint();
            paintWidget(p, &chip_, QStringLiteral("s:") + chip_.code(), pictures_, QPoint(rightEdge - cs.width(), secondTop));
        }

        // Left: the party over the type, number and date.
        const int left = r.left() + rowInset;
        // The left side ends 12 pixels before the right column, clamped to 0 on very narrow rows.
        const int width = std::max(0, rightEdge - rightWidth - 12 - left);
        p->setFont(name);
        p->setPen(t.text);
        p->drawText(QRect(left, top, width, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    nm.elidedText(partyOf(doc), Qt::ElideRight, width));
        tag_.setType(doc.type);
        const QSize ts = tag_.sizeHint();
        paintWidget(p, &tag_, QStringLiteral("t:") + doc.type.code(), pictures_, QPoint(left, secondTop));
        // Number and date follow the type tag after a 6-pixel gap and are elided to whatever room
        // remains on the left side.
        const int after = left + ts.width() + 6;
        p->setFont(small);
        p->setPen(t.textMuted);
        const QString line = doc.number + QStringLiteral(" \u00b7 ") + calc::dateShort(doc.date.date());
        p->drawText(QRect(after, secondTop, std::max(0, left + width - after), ts.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(line, Qt::ElideRight, std::max(0, left + width - after)));
    }

    DocListModel* model_;
    const DocListScreen* screen_;
    // These are mutable because painting is const; the chip, the tag and their cached pictures
    // only serve rendering and are never shown.
    mutable StatusChip chip_{QString()};
    mutable TypeTag tag_{DocType::sale};
    mutable QHash<QString, QPixmap> pictures_;
};

} // namespace

// The view's own requests for more rows are answered "no": pages are fetched only inside
// fetchNext(), which the page's scroll bar drives.
bool DocListModel::canFetchMore(const QModelIndex& parent) const
{
    return opened_ && RecordListModel::canFetchMore(parent);
}

void DocListModel::fetchNext()
{
    // opened_ is raised only for this one call, so a single page is fetched per call at most.
    opened_ = true;
    if (canFetchMore({}))
        fetchMore({});
    opened_ = false;
}

QVariant DocListModel::data(const QModelIndex& index, int role) const
{
    // A row past the loaded ones yields an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Doc& doc = at(index.row());
    if (role == Qt::DisplayRole)
        return doc.number;
    // Screen readers get the number followed by the party, "Cash sale" standing in for a document
    // without one.
    if (role == Qt::AccessibleTextRole)
        return QString(doc.number + QLatin1Char(' ') + partyOf(doc));
    return {};
}

// A new list starts on the "all" group, the "all" period and no status, for the side given.
DocListScreen::DocListScreen(const AppContext& ctx, bool sales, QWidget* parent)
    : QWidget(parent), ctx_(ctx), sales_(sales), group_(docGroup(sales, QStringLiteral("all"))),
      range_(DateRange::presets(QStringLiteral("all")))
{
    setObjectName(QStringLiteral("doc_list_screen"));
    // The table and the tablet's bar need more room than a narrow window has; they give way to the phone
    // cards as soon as the window narrows, so they must not hold the window wide meanwhile.
    setMinimumWidth(1);
    build();
    // reload() runs on each notification of the scheduler ui::watchRev sets up over the app state,
    // which is also told to follow changes of the business id.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    // The first query runs inside ui::guard with the message every other action here uses.
    ui::guard(this, tx("Something went wrong"), [this] { requery(); });
}

void DocListScreen::build()
{
    // App bar: export, "New invoice" / "New purchase" from tablet width, the "New document" menu, and
    // below tablet width the side switch.
    exportButton_ = ui::iconButton(Icon::download, tx("Export"));
    exportButton_->setObjectName(QStringLiteral("doc_list_export"));
    connect(exportButton_, &QToolButton::clicked, this, [this] { exportList(); });
    // The main type is captured by value, so the button keeps opening the type of the side the
    // screen was built for.
    const DocType mainType = sales_ ? DocType::sale : DocType::purchase;
    newButton_ = ui::filledButton(sales_ ? tx("New invoice") : tx("New purchase"), Icon::add);
    newButton_->setObjectName(QStringLiteral("doc_list_new"));
    connect(newButton_, &QPushButton::clicked, this, [this, mainType] {
        ui::guard(this, tx("Something went wrong"), [&] { ctx_.router.push(QStringLiteral("/doc/new?type=") + mainType.code()); });
    });
    newMenuButton_ = ui::iconButton(Icon::chevronDown, tx("New document"));
    newMenuButton_->setObjectName(QStringLiteral("doc_list_new_menu"));
    // The menu opens at once on a click; the button has no action of its own.
    newMenuButton_->setPopupMode(QToolButton::InstantPopup);
    auto* newMenu = new QMenu(newMenuButton_);
    newMenu->setObjectName(QStringLiteral("doc_list_new_types"));
    for (const DocType type : newTypes(sales_)) {
        QAction* a = newMenu->addAction(icons::icon(docIcon(type), docColor(type)), typeLabel(type));
        a->setObjectName(QStringLiteral("new_") + type.code());
        connect(a, &QAction::triggered, this, [this, type] {
            ui::guard(this, tx("Something went wrong"), [&] { ctx_.router.push(QStringLiteral("/doc/new?type=") + type.code()); });
        });
    }
    newMenuButton_->setMenu(newMenu);
    sideSwitch_ = new SegmentedButton({{QStringLiteral("sales"), tx("Sales")}, {QStringLiteral("purchases"), tx("Purchases")}},
                                      sales_ ? QStringLiteral("sales") : QStringLiteral("purchases"));
    sideSwitch_->setObjectName(QStringLiteral("doc_list_side"));
    {
        // Both words whole, however narrow the bar gets.
        const QFontMetrics fm(theme::current().font(theme::Text::labelLarge));
        // Both words keep their full width plus 36 pixels each: words of 40 and 70 pixels give a
        // minimum of 2 × (70 + 36) = 212.
        const int word = std::max(fm.horizontalAdvance(tx("Sales")), fm.horizontalAdvance(tx("Purchases")));
        sideSwitch_->setMinimumWidth(2 * (word + 36));
    }
    // The switch emits the key of the chosen segment; only "sales" means the sales side.
    connect(sideSwitch_, &SegmentedButton::chosen, this, [this](const QString& side) { switchSide(side == u"sales"); });

    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    // The bottom margin keeps the last row clear of the shell's floating button.
    column->setContentsMargins(16, 8, 16, 88);
    column->setSpacing(10);
    column->addWidget(buildFilters());
    column->addWidget(buildSummary());

    // Page 0 holds the header and the list, page 1 the empty state; showEmptyOrList() picks one
    // after each query.
    listOrEmpty_ = new QStackedWidget;
    auto* listPage = new QWidget;
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(2);
    header_ = new QWidget;
    header_->setObjectName(QStringLiteral("doc_list_header"));
    auto* head = new QHBoxLayout(header_);
    head->setContentsMargins(rowInset, 0, rowInset, 0);
    head->setSpacing(0);
    // A label with width 0 stretches, as the Party column does; the delegate likewise gives the
    // party whatever the fixed columns leave.
    auto headLabel = [&](const char* text, int width, Qt::Alignment align) {
        auto* l = ui::textLabel(tx(text), theme::Text::labelSmall, QFont::Bold);
        l->setProperty("kind", QStringLiteral("muted"));
        l->setAlignment(align | Qt::AlignVCenter);
        if (width > 0)
            l->setFixedWidth(width);
        head->addWidget(l, width > 0 ? 0 : 1);
        return l;
    };
    headLabel("Date", dateWidth(), Qt::AlignLeft);
    headLabel("Number", numberWidth(), Qt::AlignLeft);
    headLabel("Party", 0, Qt::AlignLeft);
    headLabel("Total", amountWidth(), Qt::AlignRight);
    headLabel("Balance", amountWidth(), Qt::AlignRight);
    // These spacings copy statusGap and menuWidth from the painted rows, so the header stays
    // aligned with them.
    head->addSpacing(statusGap);
    headLabel("Status", statusWidth(), Qt::AlignLeft);
    head->addSpacing(menuWidth);
    listColumn->addWidget(header_);

    // The model asks this for each page; query() reads the filters at the time of the call, so
    // every page follows the filters in force when it is fetched.
    model_ = new DocListModel([this](const QString& search, int offset, int limit) {
        return ctx_.state.repo().docsPage(ctx_.state.bizId(), query(search), offset, limit);
    }, this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("doc_list"));
    ui::tabLeavesTable(list_);
    list_->setModel(model_);
    // The delegate is parented to the list and reads the screen's wide flag while painting.
    list_->setItemDelegate(new DocRowDelegate(model_, this, list_));
    list_->setFrameShape(QFrame::NoFrame);
    // Mouse tracking is what gives the delegate its hover state.
    list_->setMouseTracking(true);
    // Uniform sizes match the delegate, whose size hint does not depend on the row.
    list_->setUniformItemSizes(true);
    // The page scrolls the filters, the tiles and the rows together: the list is as tall as its rows and
    // asks for the next page when the page nears its end.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is fixed by fitList(), not by the layout.
    list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // No row is ever selected; a click is handled by the screen's event filter.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list_->viewport()->setAutoFillBackground(false);
    // Left-button releases on the viewport reach eventFilter(), which opens a row or its menu.
    list_->viewport()->installEventFilter(this);
    listColumn->addWidget(list_);
    listColumn->addStretch(1);
    // Each reset and each appended page refits the list's height to its rows.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { fitList(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { fitList(); });
    listOrEmpty_->addWidget(listPage);
    emptyHolder_ = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyHolder_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    listOrEmpty_->addWidget(emptyHolder_);
    column->addWidget(listOrEmpty_, 1);

    auto* centred = new QWidget;
    auto* centre = new QHBoxLayout(centred);
    centre->setContentsMargins(0, 0, 0, 0);
    // The content is capped at the list's widest and centred in a row of its own.
    content_->setMaximumWidth(maxListWidth);
    centre->addWidget(content_);
    // Resizes of the content reach eventFilter(), which re-checks whether the table still fits.
    content_->installEventFilter(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page_ = new AppPage(sales_ ? tx("Sales") : tx("Purchases"), centred,
                        AppPage::Options{.actions = {sideSwitch_, exportButton_, newButton_, newMenuButton_},
                                         .maxWidth = maxListWidth + 32,
                                         .padded = false});
    root->addWidget(page_);
    centred->setObjectName(QStringLiteral("doc_list_body"));
    // Both signals check for more: a value change when the page is scrolled, and a range change
    // when a new page or a resize moves the end, so a short first page keeps fetching until the
    // viewport is filled or nothing is left.
    QScrollBar* bar = page_->scrollArea()->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { fetchIfNearEnd(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { fetchIfNearEnd(); });

    // Ctrl+F puts the keyboard in the search box, but only while the focus is inside this screen.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { search_->lineEdit()->setFocus(Qt::ShortcutFocusReason); });

    // The watch calls arrange() on each change of window width; the first call here sets the
    // layout for the width at build time.
    auto* watch = new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    arrange(watch->width());
}

QWidget* DocListScreen::buildFilters()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* clear = ui::iconButton(Icon::close, tx("Clear"));
    clear->setObjectName(QStringLiteral("doc_list_search_clear"));
    clear->setFixedSize(28, 28);
    // The clear button shows only while the search box holds text.
    clear->hide();
    search_ = new SearchBox(SearchBox::Options{.hint = tx("Search number, party or phone"), .trailing = clear});
    search_->setObjectName(QStringLiteral("doc_list_search"));
    tilesReader_ = new BackgroundReader(ctx_.state, this);
    tilesTimer_ = new QTimer(this);
    tilesTimer_->setSingleShot(true);
    // Started without an argument the tile timer fires on the next pass of the event loop; after a
    // search it is started with the search delay instead.
    tilesTimer_->setInterval(0);
    connect(tilesTimer_, &QTimer::timeout, this, [this] { readTiles(); });
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(searchDelayMs);
    connect(searchTimer_, &QTimer::timeout, this, [this] {
        ui::guard(this, tx("Something went wrong"), [this] {
            // A short search matches most documents, and adding them all up takes a while: the tiles
            // wait for one more pause, so that typing on never starts a count it would throw away.
            if (requeryRows())
                tilesTimer_->start(searchDelayMs);
        });
    });
    connect(search_, &SearchBox::changed, this, [this, clear](const QString& text) {
        clear->setVisible(!text.isEmpty());
        // The tiles of the text being replaced are not wanted any more: neither waiting nor half read.
        tilesTimer_->stop();
        tilesReader_->cancel();
        searchTimer_->start();
    });
    connect(clear, &QToolButton::clicked, this, [this] {
        // applySearchNow() stops any pending search timer and queries at once instead of waiting
        // for the pause.
        search_->setText(QString());
        applySearchNow();
    });

    rangeButton_ = new DateRangeButton(range_);
    connect(rangeButton_, &DateRangeButton::rangeChosen, this, [this](const DateRange& r) { setRange(r); });

    statusChip_ = new QPushButton;
    ui::setKind(statusChip_, "chip");
    statusChip_->setObjectName(QStringLiteral("doc_list_status"));
    statusChip_->setToolTip(tx("Status"));
    statusChip_->setCursor(Qt::PointingHandCursor);
    // The status menu is built afresh on each click from the options for the current group's
    // ledger kind, and deletes itself when closed.
    connect(statusChip_, &QPushButton::clicked, this, [this] {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("doc_list_status_menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* any = menu->addAction(tx("Any status"));
        connect(any, &QAction::triggered, this, [this] { setStatus(std::nullopt); });
        for (const auto& [code, label] : statusOptions(groupIsLedger(group_))) {
            QAction* a = menu->addAction(label);
            a->setObjectName(QStringLiteral("status_") + code);
            // The code is copied into each action, so each entry keeps its own status after the
            // loop ends.
            connect(a, &QAction::triggered, this, [this, code = code] { setStatus(code); });
        }
        // The menu opens just under the chip.
        menu->popup(statusChip_->mapToGlobal(QPoint(0, statusChip_->height())));
    });
    statusClear_ = ui::iconButton(Icon::close, tx("Clear"));
    statusClear_->setObjectName(QStringLiteral("doc_list_status_clear"));
    statusClear_->setFixedSize(28, 28);
    connect(statusClear_, &QToolButton::clicked, this, [this] { setStatus(std::nullopt); });

    filterRow_ = new QWidget;
    auto* row = new QHBoxLayout(filterRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(search_, 1);
    row->addWidget(rangeButton_);
    row->addWidget(statusChip_);
    row->addWidget(statusClear_);
    column->addWidget(filterRow_);

    groupRow_ = new QWidget;
    auto* chips = new QHBoxLayout(groupRow_);
    // The row keeps the width its chips ask for at the text size in force (known once the style sheet
    // has polished them), not the scroll area's: a long row scrolls sideways rather than cutting labels.
    chips->setSizeConstraint(QLayout::SetFixedSize);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (const DocGroup& g : docGroups(sales_)) {
        auto* chip = new QPushButton(tx(g.label.toUtf8().constData()));
        ui::setKind(chip, "chip");
        chip->setObjectName(QStringLiteral("group_") + g.key);
        chip->setCursor(Qt::PointingHandCursor);
        // Whole labels at any text size: a row wider than the list scrolls rather than squeezing them.
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Each chip sets the group by its key; fillGroupChips() marks the chosen one by matching
        // the object name.
        connect(chip, &QPushButton::clicked, this, [this, key = g.key] { setGroup(key); });
        chips->addWidget(chip);
        groupChips_ << chip;
    }
    chips->addStretch(1);
    auto* scroll = new QScrollArea;
    ui::keepFocusInView(scroll);
    scroll->setObjectName(QStringLiteral("doc_list_groups"));
    scroll->setWidget(groupRow_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    groupRow_->setAutoFillBackground(false);
    // The scroll area is held at the chip row's height plus 2 pixels, so it never grows taller
    // than one row of chips.
    scroll->setFixedHeight(groupRow_->sizeHint().height() + 2);
    column->addWidget(scroll);
    // The chips show the starting status and group before the first query.
    fillStatusChip();
    fillGroupChips();
    return box;
}

QWidget* DocListScreen::buildSummary()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("doc_list_summary"));
    ui::setKind(card, "card");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(4, 10, 4, 10);
    row->setSpacing(0);
    // Three tiles are built with a divider before every one but the first; fillSummary() hides
    // those its figures do not use.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            QFrame* d = ui::vdivider();
            row->addWidget(d);
            // Divider i − 1 sits before tile i, which is how fillSummary() hides it together with
            // its tile.
            tileDividers_ << d;
        }
        auto* tile = new QWidget;
        tile->setObjectName(QStringLiteral("doc_list_tile_%1").arg(i + 1));
        auto* tc = new QVBoxLayout(tile);
        tc->setContentsMargins(12, 0, 12, 0);
        tc->setSpacing(2);
        auto* label = ui::label(QString(), "muted");
        label->setObjectName(QStringLiteral("tile_label"));
        label->setMinimumWidth(10);
        // Ignored widths keep long labels and amounts from widening the card; the three tiles
        // share its width equally.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* amount = ui::textLabel(QString(), theme::Text::titleMedium, QFont::Bold);
        amount->setObjectName(QStringLiteral("tile_amount"));
        amount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        tc->addWidget(label);
        tc->addWidget(amount);
        row->addWidget(tile, 1);
        tileBoxes_ << tile;
        tileLabels_ << label;
        tileAmounts_ << amount;
    }
    return card;
}

QString DocListScreen::searchText() const
{
    return search_->text();
}

DocQuery DocListScreen::query(const QString& search) const
{
    // Dates enter the query only when valid, and the search is trimmed, so blanks alone never
    // narrow the list.
    DocQuery q;
    q.types = group_.types;
    if (range_.from.isValid())
        q.from = range_.from;
    if (range_.to.isValid())
        q.to = range_.to;
    q.search = search.trimmed();
    q.payStatus = status_;
    return q;
}

bool DocListScreen::filterActive() const
{
    // A date range counts as a filter only through its start date.
    return !search_->text().trimmed().isEmpty() || status_.has_value() || range_.from.isValid();
}

void DocListScreen::setGroup(const QString& key)
{
    ui::guard(this, tx("Something went wrong"), [&] {
        group_ = docGroup(sales_, key);
        // The status is passed through statusAfterGroup for the new group before the chips and the
        // query use it.
        status_ = statusAfterGroup(group_, status_);
        fillGroupChips();
        fillStatusChip();
        requery();
    });
}

void DocListScreen::setStatus(const std::optional<QString>& status)
{
    ui::guard(this, tx("Something went wrong"), [&] {
        status_ = status;
        fillStatusChip();
        requery();
    });
}

void DocListScreen::setRange(const DateRange& range)
{
    ui::guard(this, tx("Something went wrong"), [&] {
        range_ = range;
        rangeButton_->setRange(range);
        requery();
    });
}

void DocListScreen::applySearchNow()
{
    searchTimer_->stop();
    requery();
}

// Turns the screen to the other side in place; the same side is ignored, and group and status
// start over while search and period stay.
void DocListScreen::setSide(bool sales)
{
    if (sales == sales_)
        return;
    sales_ = sales;
    // The group chips and buttons of the other side are built afresh by the route; this keeps the rules
    // for a screen turned in place.
    group_ = docGroup(sales_, QStringLiteral("all"));
    status_ = std::nullopt;
    fillGroupChips();
    fillStatusChip();
    requery();
}

// Moves to the other side's route and hands the new page the search text and the period only, so
// its group and status keep the defaults of a fresh page.
void DocListScreen::switchSide(bool sales)
{
    ui::guard(this, tx("Something went wrong"), [&] {
        if (sales == sales_)
            return;
        // The other side's list takes over the search text and the period; its group and status start over.
        const QVariantMap kept{{QStringLiteral("search"), search_->text()},
                               {QStringLiteral("range_label"), range_.label},
                               {QStringLiteral("range_from"), range_.from},
                               {QStringLiteral("range_to"), range_.to}};
        Router& router = ctx_.router;
        router.go(sales ? QStringLiteral("/sales") : QStringLiteral("/purchases"));
        // The period and search are restored only when the router's current page is a document
        // list.
        if (auto* fresh = dynamic_cast<DocListScreen*>(router.currentPage()))
            fresh->restorePageState(kept);
    });
}

QVariant DocListScreen::pageState() const
{
    // No status is stored as a null value, which restorePageState() reads back as none.
    return QVariantMap{{QStringLiteral("group"), group_.key},
                       {QStringLiteral("status"), status_ ? QVariant(*status_) : QVariant()},
                       {QStringLiteral("search"), search_->text()},
                       {QStringLiteral("range_label"), range_.label},
                       {QStringLiteral("range_from"), range_.from},
                       {QStringLiteral("range_to"), range_.to}};
}

void DocListScreen::restorePageState(const QVariant& state)
{
    const QVariantMap map = state.toMap();
    if (map.contains(QStringLiteral("group")))
        group_ = docGroup(sales_, map.value(QStringLiteral("group")).toString());
    const QVariant status = map.value(QStringLiteral("status"));
    status_ = status.isValid() && !status.isNull() ? std::optional<QString>(status.toString()) : std::nullopt;
    status_ = statusAfterGroup(group_, status_);
    range_ = DateRange{map.value(QStringLiteral("range_label")).toString(), map.value(QStringLiteral("range_from")).toDate(),
                       map.value(QStringLiteral("range_to")).toDate()};
    // A period without a label falls back to the "all" preset.
    if (range_.label.isEmpty())
        range_ = DateRange::presets(QStringLiteral("all"));
    rangeButton_->setRange(range_);
    // Blocking the box's signals keeps the restored text from starting the search timer; the
    // single requery below reads rows and tiles at once.
    const QSignalBlocker block(search_);
    search_->setText(map.value(QStringLiteral("search")).toString());
    fillGroupChips();
    fillStatusChip();
    ui::guard(this, tx("Something went wrong"), [&] { requery(); });
}

void DocListScreen::fillStatusChip()
{
    const bool chosen = status_.has_value();
    statusChip_->setText(chosen ? StatusChip::labelFor(*status_) : tx("Any status"));
    ui::setThemedIcon(statusChip_, Icon::filter, chosen ? theme::Role::primary : theme::Role::muted);
    ui::setFlag(statusChip_, "selected", chosen);
    // The clear button shows only while a status is chosen.
    statusClear_->setVisible(chosen);
}

void DocListScreen::fillGroupChips()
{
    for (QPushButton* chip : groupChips_)
        ui::setFlag(chip, "selected", chip->objectName() == QStringLiteral("group_") + group_.key);
}

// Unlike a search, a filter change reads the rows and then the tiles straight away.
void DocListScreen::requery()
{
    // The tiles add up every listed document: they follow the first rows, read beside the window.
    if (requeryRows())
        readTiles();
}

bool DocListScreen::requeryRows()
{
    // Without a business nothing is queried and false tells the caller not to read tiles.
    if (!ctx_.state.businessId().value())
        return false;
    // A pending tile read is stopped, so tiles for an older query never start after the rows have
    // moved on.
    tilesTimer_->stop();
    model_->setQuery(search_->text());
    showEmptyOrList();
    return true;
}

// Re-reads the current query in place after the data changed, then the tiles at once.
void DocListScreen::reload()
{
    if (!ctx_.state.businessId().value())
        return;
    model_->reload();
    showEmptyOrList();
    tilesTimer_->stop();
    readTiles();
}

void DocListScreen::readTiles()
{
    if (!ctx_.state.businessId().value())
        return;
    // The figures belong to the filters of this moment; a later change submits its own read, which
    // supersedes this one, so a stale figure never reaches the tiles.
    const bool sales = sales_;
    const DocGroup group = group_;
    // The read runs on a Repo with the business id and query of this moment; the result fills the
    // tiles, and a failure is shown with its reason.
    tilesReader_->run<QList<DocTypeTotals>>(
        [bizId = ctx_.state.bizId(), q = query(search_->text())](Repo& repo) { return repo.docsTotals(bizId, q); },
        [this, sales, group](const QList<DocTypeTotals>& totals) { fillSummary(summaryTiles(sales, group, totals)); },
        [this](const QString& reason) { ui::showMessage(this, tx("Something went wrong") + QStringLiteral(": ") + reason); });
}

void DocListScreen::fillSummary(QList<SumTile> tiles)
{
    tiles_ = std::move(tiles);
    // With two figures, the third tile and the divider before it are hidden, and the first two are
    // filled.
    for (int i = 0; i < tileBoxes_.size(); ++i) {
        const bool shown = i < tiles_.size();
        tileBoxes_[i]->setVisible(shown);
        if (i > 0)
            tileDividers_[i - 1]->setVisible(shown);
        if (!shown)
            continue;
        const SumTile& tile = tiles_[i];
        QString label = i18n::tr(tile.label);
        // A negative count means the tile shows no count after its label.
        if (tile.count >= 0)
            label += QStringLiteral(" \u00b7 ") + QString::number(tile.count);
        tileLabels_[i]->setText(label);
        tileLabels_[i]->setToolTip(label);
        tileAmounts_[i]->setText(MoneyText::textFor(tile.amount));
        tileAmounts_[i]->setStyleSheet(tile.color.isValid() ? QStringLiteral("color: %1;").arg(tile.color.name())
                                                            : QString());
        // The amount shrinks to fit its tile rather than being cut.
        QFont f = theme::current().font(theme::Text::titleMedium);
        f.setBold(true);
        // The room is the label's current width, or 120 before it is laid out, and at least 40;
        // the font steps down half a point at a time until the amount fits or reaches 9 points.
        const int room = std::max(40, tileAmounts_[i]->width() > 0 ? tileAmounts_[i]->width() : 120);
        while (f.pointSizeF() > 9 && QFontMetrics(f).horizontalAdvance(tileAmounts_[i]->text()) > room)
            f.setPointSizeF(f.pointSizeF() - 0.5);
        tileAmounts_[i]->setFont(f);
    }
}

void DocListScreen::showEmptyOrList()
{
    // Export is offered only while the query has matched at least one row.
    exportButton_->setEnabled(model_->rowCount() > 0);
    if (model_->rowCount() > 0) {
        listOrEmpty_->setCurrentIndex(0);
        return;
    }
    // The previous empty state is deleted before a new one is made, so the holder keeps exactly
    // one.
    while (QLayoutItem* item = emptyHolder_->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const DocType first = group_.types.first();
    EmptyState* empty = nullptr;
    // A filtered list that matches nothing invites another search; an unfiltered one offers to
    // create the first document of the group's first type.
    if (filterActive()) {
        empty = new EmptyState(docIcon(first), tx("No matching documents"),
                               EmptyState::Options{.message = tx("Try another search, date range or status.")});
    } else {
        // The quotations group names its button "Quotation"; every other group uses the short name
        // of its first type.
        const QString label = tx("New") + QLatin1Char(' ') + (group_.key == u"quotations" ? tx("Quotation") : typeShort(first));
        empty = new EmptyState(docIcon(first), tx("Nothing here yet"),
                               EmptyState::Options{.message = sales_ ? tx("Create your first bill in a few taps.")
                                                                     : tx("Record a purchase bill to add stock."),
                                                   .actionLabel = label,
                                                   .action = [this, first] {
                                                       ui::guard(this, tx("Something went wrong"), [&] {
                                                           ctx_.router.push(QStringLiteral("/doc/new?type=") + first.code());
                                                       });
                                                   }});
    }
    emptyHolder_->layout()->addWidget(empty);
    listOrEmpty_->setCurrentIndex(1);
}

void DocListScreen::arrange(int width)
{
    // The table needs its fixed columns and room for the party; a wide window whose rail leaves less
    // shows the phone cards.
    wide_ = ui::isWideWidth(width) && content_->width() >= wideListWidth();
    tablet_ = ui::isTabletWidth(width);
    header_->setVisible(wide_);
    newButton_->setVisible(tablet_);
    sideSwitch_->setVisible(!tablet_);
    ui::setThemedIcon(newMenuButton_, tablet_ ? Icon::chevronDown : Icon::addBox, theme::Role::text);
    // Below tablet width the search takes a line of its own.
    auto* row = static_cast<QHBoxLayout*>(filterRow_->layout());
    auto* column = static_cast<QVBoxLayout*>(filterRow_->parentWidget()->layout());
    // Below tablet width the search moves to its own line above the other filters, and a stretch
    // keeps those at the left.
    if (!tablet_ && row->indexOf(search_) >= 0) {
        row->removeWidget(search_);
        column->insertWidget(0, search_);
        row->addStretch(1);
    } else if (tablet_ && row->indexOf(search_) < 0) {
        column->removeWidget(search_);
        // Going back, the row's last item is taken off: a spacer is deleted, anything else is put
        // back, and the search returns first with stretch 1.
        if (QLayoutItem* stretch = row->takeAt(row->count() - 1)) {
            if (!stretch->spacerItem())
                row->addItem(stretch);
            else
                delete stretch;
        }
        row->insertWidget(0, search_, 1);
    }
    // The list is laid out again and repainted, since the delegate's row layout follows the new
    // wide flag.
    list_->doItemsLayout();
    list_->viewport()->update();
}

void DocListScreen::fitList()
{
    const int rows = model_->rowCount();
    // All rows share row 0's height: 20 rows of 70 pixels make the list 1400 pixels tall plus its
    // frame, and an empty list keeps 1 pixel.
    const int rowHeight = rows > 0 ? list_->sizeHintForRow(0) : 0;
    list_->setFixedHeight(std::max(1, rows * rowHeight + 2 * list_->frameWidth()));
}

void DocListScreen::fetchIfNearEnd()
{
    QScrollBar* bar = page_->scrollArea()->verticalScrollBar();
    // More rows are fetched once the page is within two viewport heights of its end: with a
    // maximum of 3000 and a 600-pixel viewport, from a value of 1800 on.
    if (bar->value() < bar->maximum() - 2 * page_->scrollArea()->viewport()->height())
        return;
    ui::guard(this, tx("Something went wrong"), [this] { model_->fetchNext(); });
}

// Entries are key and untranslated label pairs; the caller translates the label, and Edit appears
// only for a loaded row that is not cancelled.
QList<std::pair<QString, QString>> DocListScreen::rowMenu(int row) const
{
    QList<std::pair<QString, QString>> entries{{QStringLiteral("open"), QStringLiteral("Open")}};
    if (row >= 0 && row < model_->rowCount() && !model_->at(row).isCancelled())
        entries.append({QStringLiteral("edit"), QStringLiteral("Edit")});
    entries.append({QStringLiteral("print"), QStringLiteral("Print")});
    entries.append({QStringLiteral("share"), QStringLiteral("Share PDF")});
    entries.append({QStringLiteral("dup"), QStringLiteral("Duplicate")});
    return entries;
}

void DocListScreen::openRow(int row)
{
    rowAction(row, QStringLiteral("open"));
}

void DocListScreen::rowAction(int row, const QString& key)
{
    ui::guard(this, tx("Something went wrong"), [&] {
        // A row that is no longer loaded does nothing.
        if (row < 0 || row >= model_->rowCount())
            return;
        const Doc doc = model_->at(row);
        if (key == u"open")
            ctx_.router.push(QStringLiteral("/doc/") + doc.id);
        else if (key == u"edit")
            ctx_.router.push(editUrl(doc));
        else if (key == u"dup")
            ctx_.router.push(duplicateUrl(doc));
        else if (key == u"print" || key == u"share") {
            // Printing and sharing read the whole document again; nothing happens when it is no
            // longer found.
            const std::optional<Doc> whole = ctx_.state.repo().doc(doc.id);
            if (!whole)
                return;
            const std::shared_ptr<const Business> biz = ctx_.state.biz();
            if (key == u"print")
                printDoc(this, ctx_.files, ctx_.state.repo(), *biz, *whole);
            else
                shareDoc(this, ctx_.files, ctx_.state.repo(), *biz, *whole);
        }
    });
}

void DocListScreen::exportList()
{
    ui::guard(this, tx("Could not save"), [&] {
        // Export reads every matching document from the repo, not only the loaded pages, and
        // writes nothing when none match.
        const QList<Doc> listed = ctx_.state.repo().docs(ctx_.state.bizId(), query(search_->text()));
        if (listed.isEmpty())
            return;
        QList<QVariantList> rows;
        rows.reserve(listed.size());
        const QDate today = QDate::currentDate();
        for (const Doc& doc : listed)
            rows.append(exportRow(doc, today));
        ui::exportTable(this, ctx_.files, exportHeaders(), rows, sales_ ? QStringLiteral("Sales") : QStringLiteral("Purchases"));
    });
}

bool DocListScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && event->type() == QEvent::Resize) {
        // Arrangement is redone only when a content resize flips the wide choice, not on every
        // resize.
        const bool wide = ui::isWideWidth(window()->width()) && content_->width() >= wideListWidth();
        if (wide != wide_)
            arrange(window()->width());
    } else if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Other buttons get the view's default handling.
        if (me->button() != Qt::LeftButton)
            return QWidget::eventFilter(watched, event);
        const QModelIndex index = list_->indexAt(me->position().toPoint());
        if (!index.isValid())
            return QWidget::eventFilter(watched, event);
        const QRect r = list_->visualRect(index);
        // The menu zone exists only in the wide layout; in the phone cards a release anywhere on
        // the row opens the document.
        const bool onMenu = wide_ && me->position().x() >= r.right() - rowInset - menuWidth;
        if (!onMenu) {
            openRow(index.row());
            // The release is consumed so the view does not act on it as well.
            return true;
        }
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("doc_row_menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The row is captured by value, so each action keeps the row the menu was opened on.
        const int row = index.row();
        for (const auto& [key, label] : rowMenu(row)) {
            QAction* a = menu->addAction(tx(label.toUtf8().constData()));
            a->setObjectName(QStringLiteral("row_") + key);
            connect(a, &QAction::triggered, this, [this, row, key = key] { rowAction(row, key); });
        }
        menu->popup(me->globalPosition().toPoint());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace docs
