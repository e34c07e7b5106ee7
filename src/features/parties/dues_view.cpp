/*
 * Shows a business's open dues for one side at a time, to collect or to pay. A summary card with
 * per-age-bucket totals sits above a list of party tiles. reload reads the due book from the
 * repository. showBook takes the chosen side, sums the buckets, applies the optional bucket filter
 * and hands the listed rows to the model, and the tile delegate paints each row with an age bar
 * and a row button. Side buttons reset the filter, bucket boxes toggle it, and taps on a tile or
 * its button, or a long press, lead to the party actions.
 */
#include "features/parties/dues_view.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "features/parties/party_actions.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/icons.h"
#include "ui/controls/kpicard.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace parties {

namespace {

// The English text in the current language (a bare tr would be QObject::tr inside the widgets).
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// Tile padding and sizes in pixels, shared by sizeHint, buttonRect and paint so the painted parts
// fit the reported height.
constexpr int tilePadX = 16;
constexpr int tilePadY = 12;
constexpr int barHeight = 6;
constexpr int buttonSize = 40;

// Green for the side to collect and red for the side to pay; used for amounts, totals and the row
// button.
QColor sideColor(bool receivable)
{
    return theme::argb(receivable ? theme::fixed::green : theme::fixed::red);
}

QFont nameFont()
{
    return theme::current().font(15, QFont::DemiBold);
}

QFont amountFont()
{
    QFont f = theme::current().font(15, QFont::Bold);
    return f;
}

QFont infoFont()
{
    return theme::current().font(theme::Text::bodySmall);
}

QPushButton* segment(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    // Gives the button chip styling; the selected flag set in showBook marks the chosen side.
    ui::setKind(button, "chip");
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    return button;
}

} // namespace

// --- tile ------------------------------------------------------------------------------------------

QList<std::pair<int, int>> ageBarWeights(const DueRow& row)
{
    QList<std::pair<int, int>> out;
    // Weights are per mille of the party's absolute balance; for example, a balance of 2000 split
    // into 1500 and 500 gives 750 and 250. A zero balance returns nothing, so no bar segments are
    // drawn.
    const double balance = std::abs(row.party.balance);
    if (balance == 0)
        return out;
    for (int b = 0; b < bucketCount; ++b) {
        const double amount = row.buckets.at(std::size_t(b));
        // Buckets at or below settledBand are left out. A kept bucket gets at least 1, so a tiny
        // old amount still shows a sliver, and at most 1000.
        if (amount > settledBand)
            out.append({b, std::clamp(int(std::lround(amount / balance * 1000)), 1, 1000)});
    }
    return out;
}

QString dueTileInfo(const DueRow& row)
{
    QStringList parts;
    // Either part can be missing; with neither, the info line is empty.
    if (row.oldest)
        parts.append(tx("Oldest") + QStringLiteral(": ") + QString::number(row.oldestDays()) + u' ' + tx("days"));
    if (row.party.phone && !row.party.phone->isEmpty())
        parts.append(*row.party.phone);
    return parts.join(QStringLiteral(" · "));
}

DueTileDelegate::DueTileDelegate(DueListModel* model, QObject* parent) : RowButtonDelegate(parent), model_(model) {}

QRect DueTileDelegate::buttonRect(const QRect& row)
{
    // Returns a buttonSize square at the right padding, vertically centred. The +1 makes up for
    // QRect::right() being one less than left plus width.
    return {row.right() - tilePadX - buttonSize + 1, row.center().y() - buttonSize / 2, buttonSize, buttonSize};
}

bool DueTileDelegate::buttonEnabled(int row) const
{
    // On the pay side the button opens a payment and is always usable; on the collect side the
    // reminder needs a phone number that is not blank.
    if (!model_->receivable())
        return true;
    const Party& party = model_->row(row).party;
    return party.phone && !party.phone->trimmed().isEmpty();
}

QSize DueTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Adds top padding, name line, gap, age bar, gap, info line and bottom padding; the result is
    // never shorter than the button with its padding.
    const int height = tilePadY + QFontMetrics(nameFont()).height() + 8 + barHeight + 8
        + QFontMetrics(infoFont()).height() + tilePadY;
    return {option.rect.width(), std::max(height, buttonSize + 2 * tilePadY)};
}

void DueTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const theme::Theme& t = theme::current();
    const DueRow& row = model_->row(index.row());
    const bool receivable = model_->receivable();
    const QRect r = option.rect;
    // save here and restore at the end keep this row's pen, font and clip from leaking into the
    // next item painted.
    p->save();
    beginRow(p, option, model_->isSelected(index.row()));

    const QRect button = buttonRect(r);
    const int left = r.left() + tilePadX;
    // Text stops 12 pixels short of the button.
    const int right = button.left() - 12;
    int y = r.top() + tilePadY;

    // Name and amount.
    const QString amount = calc::inr(row.total());
    const QFontMetrics am(amountFont());
    // The amount is laid out first at its full width. The name gets whatever width remains minus a
    // 12-pixel gap, elided and never negative.
    const int amountWidth = am.horizontalAdvance(amount);
    const QFontMetrics nm(nameFont());
    const int lineHeight = std::max(nm.height(), am.height());
    p->setFont(amountFont());
    p->setPen(sideColor(receivable));
    p->drawText(QRect(right - amountWidth, y, amountWidth, lineHeight), Qt::AlignRight | Qt::AlignVCenter, amount);
    p->setFont(nameFont());
    p->setPen(t.text);
    const int nameWidth = std::max(0, right - amountWidth - 12 - left);
    p->drawText(QRect(left, y, nameWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                nm.elidedText(row.party.name, Qt::ElideRight, nameWidth));
    y += lineHeight + 8;

    // Age bar: each bucket's share of the width follows its weight.
    const QList<std::pair<int, int>> weights = ageBarWeights(row);
    const QRectF bar(left, y, std::max(0, right - left), barHeight);
    QPainterPath rounded;
    rounded.addRoundedRect(bar, barHeight / 2.0, barHeight / 2.0);
    // Clipping to the rounded path gives both the track and the coloured segments rounded ends.
    p->setClipPath(rounded);
    p->fillRect(bar, theme::withAlpha(t.text, 0.06));
    int sum = 0;
    for (const auto& [bucket, weight] : weights)
        sum += weight;
    double x = bar.left();
    for (const auto& [bucket, weight] : weights) {
        // Dividing by the sum of the weights rather than 1000 makes the segments fill the bar
        // exactly, even after clamping and rounding. With no weights the loop never runs, so a sum
        // of 0 is never divided by.
        const double w = bar.width() * weight / sum;
        p->fillRect(QRectF(x, bar.top(), w, bar.height()), bucketColor(bucket));
        x += w;
    }
    p->setClipping(false);
    y += barHeight + 8;

    // Oldest age and phone.
    p->setFont(infoFont());
    p->setPen(t.textMuted);
    const QFontMetrics im(infoFont());
    p->drawText(QRect(left, y, right - left, im.height()), Qt::AlignLeft | Qt::AlignVCenter,
                im.elidedText(dueTileInfo(row), Qt::ElideRight, right - left));

    // The row's button.
    const bool enabled = buttonEnabled(index.row());
    const QColor color = sideColor(receivable);
    const QColor ink = enabled ? color : theme::withAlpha(t.text, 0.3);
    // The icon is drawn at 22 pixels for the painter's device pixel ratio and centred by
    // offsetting half its size. A disabled button is shown in a faint text colour.
    const QPixmap icon = icons::pixmap(receivable ? Icon::chat : Icon::paymentOut, ink, 22, false, p->device()->devicePixelRatioF());
    p->drawPixmap(button.center() - QPoint(11, 11), icon);

    // A thin rule between rows.
    p->setPen(theme::withAlpha(t.divider, 0.6));
    // Drawn on the row's last pixel line, inset by the horizontal padding.
    p->drawLine(r.left() + tilePadX, r.bottom(), r.right() - tilePadX, r.bottom());
    p->restore();
}

// --- BucketBox -------------------------------------------------------------------------------------

BucketBox::BucketBox(int bucket, QWidget* parent) : QFrame(parent), bucket_(bucket)
{
    // The bucket number in the object name lets restyle's QFrame# selector match this frame only,
    // not its child labels.
    setObjectName(QStringLiteral("bucket_%1").arg(bucket));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);
    auto* label = new QLabel(bucketLabel(bucket));
    label->setObjectName(QStringLiteral("bucket_label"));
    QFont lf = theme::current().font(12, QFont::Bold);
    label->setFont(lf);
    // The label keeps the bucket colour with no background or border, so the frame's own style
    // shows behind it.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(bucketColor(bucket).name()));
    column->addWidget(label);
    amount_ = new FitLabel;
    amount_->setObjectName(QStringLiteral("bucket_amount"));
    QFont af = theme::current().font(14, QFont::Bold);
    amount_->setFont(af);
    column->addWidget(amount_);
    restyle();
}

void BucketBox::setAmount(double amount)
{
    amount_->setText(calc::inr(amount, false));
}

void BucketBox::setSelected(bool selected)
{
    selected_ = selected;
    restyle();
}

void BucketBox::restyle()
{
    const QColor c = bucketColor(bucket_);
    // A selected box gets a stronger tint and a visible border. An unselected box keeps a
    // transparent border of the same width, so the box does not shift when toggled.
    const QColor bg = theme::withAlpha(c, selected_ ? 0.22 : 0.09);
    const QString border = selected_ ? QStringLiteral("1.4px solid %1").arg(c.name()) : QStringLiteral("1.4px solid transparent");
    setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2, %3, %4, %5); border: %6; border-radius: 10px; }")
                      .arg(objectName())
                      .arg(bg.red())
                      .arg(bg.green())
                      .arg(bg.blue())
                      .arg(bg.alphaF())
                      .arg(border));
}

void BucketBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Fires only when the left button is released inside the box, so dragging off cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(bucket_);
}

// --- DuesView --------------------------------------------------------------------------------------

DuesView::DuesView(AppState& state, PartyActions& actions, QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions)
{
    setObjectName(QStringLiteral("dues_view"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    ui::keepFocusInView(scroll);
    scroll->setObjectName(QStringLiteral("dues_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page scrolls as a whole: this area scrolls vertically, while the list below has its own
    // scroll bars off and a fixed height set by fitList.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    body->setProperty("kind", QStringLiteral("transparent"));
    scroll->setWidget(body);
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(12, 12, 12, 24);
    column_->setSpacing(12);

    // Side.
    auto* sides = new QHBoxLayout;
    sides->setSpacing(8);
    collect_ = segment(tx("To collect"), QStringLiteral("dues_collect"));
    pay_ = segment(tx("To pay"), QStringLiteral("dues_pay"));
    sides->addWidget(collect_, 1);
    sides->addWidget(pay_, 1);
    column_->addLayout(sides);
    connect(collect_, &QPushButton::clicked, this, [this] { setReceivable(true); });
    connect(pay_, &QPushButton::clicked, this, [this] { setReceivable(false); });

    // The card with the total and the buckets.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("dues_card"));
    card->setProperty("kind", QStringLiteral("card"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 14, 16, 14);
    cardColumn->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    caption_ = ui::label(QString(), "muted");
    caption_->setObjectName(QStringLiteral("dues_caption"));
    total_ = new FitLabel;
    total_->setObjectName(QStringLiteral("dues_total"));
    QFont big = theme::current().font(24, QFont::ExtraBold);
    total_->setFont(big);
    count_ = ui::label(QString(), "muted");
    count_->setObjectName(QStringLiteral("dues_count"));
    figures->addWidget(caption_);
    figures->addWidget(total_);
    figures->addWidget(count_);
    top->addLayout(figures, 1);
    remindAll_ = ui::filledButton(tx("Remind all"), Icon::chat);
    remindAll_->setObjectName(QStringLiteral("dues_remind_all"));
    const QColor green = theme::argb(theme::fixed::green);
    remindAll_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-color: %1; color: white; }")
                                  .arg(green.name()));
    ui::setFixedIcon(remindAll_, Icon::chat, Qt::white);
    top->addWidget(remindAll_, 0, Qt::AlignTop);
    cardColumn->addLayout(top);
    connect(remindAll_, &QPushButton::clicked, this,
            [this] { ui::guard(this, tx("Could not save"), [this] { actions_.remindAll(this, listedRows()); }); });
    cardColumn->addSpacing(6);
    cardColumn->addWidget(ui::label(tx("Ageing (days since bill)"), "caption"));
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(8);
    // One box is made per bucket and kept in buckets_ in bucket order, so showBook can index the
    // boxes by bucket number.
    for (int b = 0; b < bucketCount; ++b) {
        auto* box = new BucketBox(b);
        buckets_.append(box);
        boxes->addWidget(box, 1);
        connect(box, &BucketBox::tapped, this, &DuesView::toggleBucket);
    }
    cardColumn->addLayout(boxes);
    column_->addWidget(card);

    // The rows.
    model_ = new DueListModel(this);
    list_ = new HoldList;
    list_->setObjectName(QStringLiteral("dues_list"));
    list_->setModel(model_);
    delegate_ = new DueTileDelegate(model_, list_);
    list_->setItemDelegate(delegate_);
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Uniform sizes let fitList work out the list height from row 0 alone.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    column_->addWidget(list_);
    column_->addStretch(1);
    // A click that began on the row button or ended a long press is left to those handlers instead
    // of opening the party.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!delegate_->pressedOnButton() && !list_->wasHeld())
            openRow(index.row());
    });
    connect(delegate_, &DueTileDelegate::buttonClicked, this, &DuesView::rowButton);
    connect(list_, &HoldList::longPressed, this, &DuesView::quickActions);

    // Reloads whenever the watched state changes and when another business becomes current; the
    // direct call fills the view at once.
    RefreshScheduler* scheduler = ui::watchRev(this, state_, [this] { reload(); });
    scheduler->watch(&state_.businessId(), &BusinessIdNotifier::changed);
    reload();
}

void DuesView::setSelectedId(const std::optional<QString>& id)
{
    model_->setSelectedId(id);
}

void DuesView::setReceivable(bool receivable)
{
    receivable_ = receivable;
    // A bucket filter belongs to one side, so switching sides clears it.
    filter_.reset();
    showBook();
}

void DuesView::toggleBucket(int bucket)
{
    // Tapping the selected bucket clears the filter; tapping any other bucket replaces it.
    if (filter_ == bucket)
        filter_.reset();
    else
        filter_ = bucket;
    showBook();
}

const QList<DueRow>& DuesView::listedRows() const
{
    return model_->rows();
}

void DuesView::reload()
{
    // The whole book is kept, so side and filter changes redraw from book_ without reading the
    // repository again.
    book_ = readDueBook(state_.repo(), state_.bizId());
    showBook();
}

void DuesView::showBook()
{
    const QList<DueRow>& all = book_.side(receivable_);
    std::array<double, bucketCount> totals{};
    double grand = 0;
    QList<DueRow> listed;
    // Bucket totals, the grand total and the party count cover every row on this side; only the
    // listed rows respect the filter.
    for (const DueRow& row : all) {
        for (int b = 0; b < bucketCount; ++b)
            totals.at(std::size_t(b)) += row.buckets.at(std::size_t(b));
        grand += row.total();
        // Under a filter, a row is listed only when its amount in that bucket exceeds settledBand,
        // the same cut the age bar uses.
        if (!filter_ || row.buckets.at(std::size_t(*filter_)) > settledBand)
            listed.append(row);
    }

    ui::setFlag(collect_, "selected", receivable_);
    ui::setFlag(pay_, "selected", !receivable_);
    caption_->setText(receivable_ ? tx("Total to collect") : tx("Total to pay"));
    total_->setText(calc::inr(grand));
    total_->setStyleSheet(QStringLiteral("color: %1;").arg(sideColor(receivable_).name()));
    QPalette pal = total_->palette();
    pal.setColor(QPalette::WindowText, sideColor(receivable_));
    total_->setPalette(pal);
    const int count = int(all.size());
    count_->setText(QString::number(count) + u' ' + (count == 1 ? tx("party") : tx("parties")));
    // Remind all shows only on the collect side, and only when that side has parties.
    remindAll_->setVisible(receivable_ && count > 0);
    for (int b = 0; b < bucketCount; ++b) {
        buckets_.at(b)->setAmount(totals.at(std::size_t(b)));
        buckets_.at(b)->setSelected(filter_ == b);
    }
    // setRows also gets the side, which the delegate reads for colours and button icons.
    model_->setRows(std::move(listed), receivable_);
    fitList();
    refreshEmpty();
}

void DuesView::fitList()
{
    const int rows = model_->rowCount();
    int height = 0;
    // The height covers exactly the rows, so the list takes no space of its own. With no rows it
    // is hidden and the empty state takes its place.
    if (rows > 0)
        height = rows * list_->sizeHintForRow(0);
    list_->setFixedHeight(height);
    list_->setVisible(rows > 0);
}

void DuesView::refreshEmpty()
{
    QString key;
    // The key is empty while rows exist; otherwise it encodes the side and whether a filter is on.
    // The widget is rebuilt only when the key changes, so switching from one empty bucket to
    // another keeps the same empty state.
    if (model_->rowCount() == 0)
        key = QStringLiteral("%1%2").arg(receivable_).arg(filter_.has_value());
    if (key == emptyKey_)
        return;
    emptyKey_ = key;
    delete empty_;
    empty_ = nullptr;
    if (key.isEmpty())
        return;
    const QString title = filter_ ? tx("Nothing in this age group")
                                  : (receivable_ ? tx("No dues to collect") : tx("Nothing to pay"));
    const QString message = receivable_ ? tx("Credit sales that are not fully paid show up here.")
                                        : tx("Unpaid purchase bills show up here.");
    empty_ = new EmptyState(Icon::verified, title, {.message = message});
    empty_->setObjectName(QStringLiteral("dues_empty"));
    // Placed just below the list, which is hidden whenever the empty state is shown.
    column_->insertWidget(column_->indexOf(list_) + 1, empty_);
}

void DuesView::openRow(int row)
{
    // Ignores out-of-range rows, and does nothing when no open handler is set.
    if (row < 0 || row >= model_->rowCount())
        return;
    const QString id = model_->row(row).party.id;
    if (onOpen_)
        ui::guard(this, tx("Something went wrong"), [&] { onOpen_(id); });
}

void DuesView::rowButton(int row)
{
    // The party is copied so the action does not depend on the model's rows, which a reload may
    // replace.
    const Party party = model_->row(row).party;
    ui::guard(this, tx("Something went wrong"), [&] {
        if (receivable_)
            actions_.showReminderSheet(this, party, QStringLiteral("whatsapp"));
        else
            actions_.openPayment(this, party, QStringLiteral("out"));
    });
}

void DuesView::quickActions(int row)
{
    const Party party = model_->row(row).party;
    const QString id = party.id;
    ui::guard(this, tx("Something went wrong"), [&] {
        // The callback captures id by value because it may run after quickActions has returned.
        actions_.showQuickActions(this, party, [this, id] {
            if (onOpen_)
                onOpen_(id);
        });
    });
}

} // namespace parties
