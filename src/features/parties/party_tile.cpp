/*
 * Paints and drives the party rows of a list. PartyTileList puts a PartyListModel and a
 * PartyTileDelegate on a HoldList and turns three inputs into two signals: a plain click gives
 * tapped, while the row's button, a secondary click and a long press give quickActions. The
 * delegate's editorEvent records whether the latest press hit a row's button, and HoldList records
 * whether the press became a long press. The list's click handler reads both flags to decide
 * whether a click is a real tap. Free helpers build the subtitle line and the text a screen reader
 * hears.
 */
#include "features/parties/party_tile.h"

#include "core/calc.h"
#include "features/parties/party_data.h"
#include "ui/controls/icons.h"
#include "ui/tablekeys.h"
#include "ui/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace parties {

namespace {

constexpr int padX = 16;
constexpr int padY = 10;
constexpr int avatarSize = 40;
constexpr int buttonSize = 40;
constexpr int holdMs = 500;

// A value made only of spaces counts as absent, the same as none.
bool has(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

QFont nameFont()
{
    return theme::current().font(15, QFont::DemiBold);
}

QFont subtitleFont()
{
    return theme::current().font(theme::Text::bodySmall);
}

QFont amountFont()
{
    return theme::current().font(15, QFont::Bold);
}

QFont wordFont()
{
    return theme::current().font(11);
}

} // namespace

QString partyTileSubtitle(const Party& party)
{
    QStringList parts;
    if (has(party.phone))
        parts.append(*party.phone);
    if (has(party.groupName))
        parts.append(*party.groupName);
    // Phone, group and city all set give "phone · group". Only a city gives the city. None of the
    // three gives the type label.
    if (has(party.city) && !has(party.phone))
        parts.append(*party.city);
    return parts.isEmpty() ? partyTypeLabel(party.type) : parts.join(QStringLiteral(" · "));
}

QString partyRowText(const Party& party)
{
    // Magnitudes under half a paisa print as 0, so a leftover such as -0.004 never shows as an
    // amount. The amount is always unsigned, and balanceWord's word goes before it.
    return party.name + QStringLiteral(", ") + balanceWord(party.balance) + u' '
        + calc::inr(std::abs(party.balance) < 0.005 ? 0 : std::abs(party.balance));
}

// --- RowButtonDelegate -----------------------------------------------------------------------------

bool RowButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    // Only press, release and double-click events are examined; any other event, moves included,
    // goes back to the default handling.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Only a left button inside buttonIn counts. buttonIn is empty when a row has no button, so
    // then this is never true.
    const bool onButton = mouse->button() == Qt::LeftButton && buttonIn(option.rect).contains(mouse->position().toPoint());
    // Only a press sets the flag, so after the release it still describes that press. The list's
    // clicked handler reads it at that point.
    if (event->type() == QEvent::MouseButtonPress)
        pressedOnButton_ = onButton;
    // A press off the button returns false, so the view's normal clicked handling goes ahead.
    if (!onButton)
        return false;
    // Every mouse event on the button is consumed, so it never reaches the view as a click.
    // buttonClicked fires only on release, and only when buttonEnabledAt allows that row.
    if (event->type() == QEvent::MouseButtonRelease && buttonEnabledAt(index.row()))
        Q_EMIT buttonClicked(index.row());
    return true;
}

void RowButtonDelegate::beginRow(QPainter* p, const QStyleOptionViewItem& option, bool selected)
{
    const theme::Theme& t = theme::current();
    p->setRenderHint(QPainter::Antialiasing);
    // The selected tint (7% primary) wins over the hover tint (3% text).
    if (selected)
        p->fillRect(option.rect, theme::withAlpha(t.scheme.primary, 0.07));
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(option.rect, theme::withAlpha(t.text, 0.03));
}

// --- PartyTileDelegate -----------------------------------------------------------------------------

PartyTileDelegate::PartyTileDelegate(PartyListModel* model, QObject* parent) : RowButtonDelegate(parent), model_(model)
{
}

QRect PartyTileDelegate::buttonRect(const QRect& row)
{
    // The button is right-aligned 8 px from the row's edge and centred vertically; the +1 is
    // needed because QRect::right() is left + width - 1. For a row spanning x 0..399, right() is
    // 399 and left is 399 - 8 - 40 + 1 = 352, so the button spans 352..391.
    return {row.right() - 8 - buttonSize + 1, row.center().y() - buttonSize / 2, buttonSize, buttonSize};
}

QSize PartyTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The row is as tall as the tallest of three things, plus padY above and below: the name and
    // subtitle stack with its 2 px gap, the amount and word stack, or the avatar. If both stacks
    // are 38 px, the 40 px avatar wins and the row is 60 px.
    const int text = QFontMetrics(nameFont()).height() + 2 + QFontMetrics(subtitleFont()).height();
    const int figures = QFontMetrics(amountFont()).height() + QFontMetrics(wordFont()).height();
    return {option.rect.width(), std::max({text, figures, avatarSize}) + 2 * padY};
}

void PartyTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const theme::Theme& t = theme::current();
    // The row must exist in model_, since party() reads rows through at().
    const Party& party = model_->party(index.row());
    const QRect r = option.rect;
    // save and restore keep this row's pen, brush and font changes from leaking into the next row
    // painted.
    p->save();
    beginRow(p, option, model_->isSelected(index.row()));

    // Avatar.
    const QRect avatar(r.left() + padX, r.center().y() - avatarSize / 2, avatarSize, avatarSize);
    p->setPen(Qt::NoPen);
    p->setBrush(theme::withAlpha(t.scheme.primary, 0.1));
    p->drawEllipse(avatar);
    p->setPen(t.scheme.primary);
    p->setFont(t.font(16, QFont::Bold));
    p->drawText(avatar, Qt::AlignCenter, initialOf(party.name));

    // Balance and its word.
    int right = r.right() - padX;
    // With the button shown, the figures end 4 px before it; otherwise they end padX from the
    // right edge.
    if (quickButton_) {
        const QRect button = buttonRect(r);
        // The 20 px icon is centred in the 40 px button by offsetting its top-left 10 px from the
        // centre. It is drawn at the device's pixel ratio.
        p->drawPixmap(button.center() - QPoint(10, 10),
                      icons::pixmap(Icon::more, t.textMuted, 20, false, p->device()->devicePixelRatioF()));
        right = button.left() - 4;
    }
    const QColor colour = balanceColor(party.balance);
    // A balance within settledBand mutes only the word's colour; the amount keeps balanceColor.
    const bool settled = std::abs(party.balance) <= settledBand;
    const QString amount = calc::inr(std::abs(party.balance) < 0.005 ? 0 : std::abs(party.balance));
    const QString word = balanceWord(party.balance);
    const QFontMetrics am(amountFont());
    const QFontMetrics wm(wordFont());
    // The figures column is as wide as the wider of amount and word, and both are right-aligned,
    // so their right edges line up.
    const int figuresWidth = std::max(am.horizontalAdvance(amount), wm.horizontalAdvance(word));
    const int figuresTop = r.center().y() - (am.height() + wm.height()) / 2;
    p->setFont(amountFont());
    p->setPen(colour);
    p->drawText(QRect(right - figuresWidth, figuresTop, figuresWidth, am.height()), Qt::AlignRight | Qt::AlignVCenter, amount);
    p->setFont(wordFont());
    p->setPen(settled ? t.textMuted : theme::withAlpha(colour, 0.85));
    p->drawText(QRect(right - figuresWidth, figuresTop + am.height(), figuresWidth, wm.height()),
                Qt::AlignRight | Qt::AlignVCenter, word);

    // Name and subtitle.
    const int left = avatar.right() + 13;
    // The name gets the space from 13 px past the avatar to 12 px before the figures. It is
    // clamped at 0 so very narrow rows give no negative width, and both lines are elided to fit.
    const int width = std::max(0, right - figuresWidth - 12 - left);
    const QFontMetrics nm(nameFont());
    const QFontMetrics sm(subtitleFont());
    const int textTop = r.center().y() - (nm.height() + 2 + sm.height()) / 2;
    p->setFont(nameFont());
    p->setPen(t.text);
    p->drawText(QRect(left, textTop, width, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nm.elidedText(party.name, Qt::ElideRight, width));
    p->setFont(subtitleFont());
    p->setPen(t.textMuted);
    p->drawText(QRect(left, textTop + nm.height() + 2, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                sm.elidedText(partyTileSubtitle(party), Qt::ElideRight, width));
    p->restore();
}

// --- HoldList --------------------------------------------------------------------------------------

HoldList::HoldList(QWidget* parent) : QListView(parent)
{
    ui::tabLeavesTable(this);
    // A secondary click reports longPressed for the row under the pointer; a click on empty space
    // reports nothing.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = indexAt(pos);
        if (index.isValid())
            Q_EMIT longPressed(index.row());
    });
}

void HoldList::mousePressEvent(QMouseEvent* event)
{
    // Each press starts out not held, so wasHeld only ever describes the current press.
    held_ = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        holdRow_ = index.row();
        // A timer still running from an earlier press is stopped first, so at most one hold timer
        // is live.
        if (holdTimer_)
            killTimer(holdTimer_);
        // Only a left press on a row starts the timer; holdRow_ remembers which row was pressed.
        holdTimer_ = startTimer(holdMs);
    }
    QListView::mousePressEvent(event);
}

void HoldList::mouseReleaseEvent(QMouseEvent* event)
{
    // A release before holdMs stops the timer, so no long press fires.
    if (holdTimer_) {
        killTimer(holdTimer_);
        holdTimer_ = 0;
    }
    // The base release, which emits clicked, runs while held_ still holds this press's value;
    // held_ is reset only afterwards, so the clicked handler can read wasHeld.
    QListView::mouseReleaseEvent(event);
    held_ = false;
}

void HoldList::timerEvent(QTimerEvent* event)
{
    // Any other timer, such as the view's own, goes to the base class.
    if (event->timerId() != holdTimer_) {
        QListView::timerEvent(event);
        return;
    }
    killTimer(holdTimer_);
    holdTimer_ = 0;
    // The row is checked against the current row count, since the model may have changed during
    // the half second.
    if (holdRow_ >= 0 && model() && holdRow_ < model()->rowCount()) {
        held_ = true;
        Q_EMIT longPressed(holdRow_);
    }
}

// --- PartyTileList ---------------------------------------------------------------------------------

PartyTileList::PartyTileList(QWidget* parent) : HoldList(parent)
{
    setObjectName(QStringLiteral("party_list"));
    model_ = new PartyListModel(this);
    setModel(model_);
    delegate_ = new PartyTileDelegate(model_, this);
    setItemDelegate(delegate_);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // Uniform sizes let the view take one sizeHint for every row; the delegate's sizeHint does not
    // depend on the index anyway.
    setUniformItemSizes(true);
    // The view keeps no selection; the highlighted row comes from the model's selected id through
    // isSelected.
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        // A click counts as a tap only when its press missed the row's button and did not turn
        // into a long press.
        if (!delegate_->pressedOnButton() && !wasHeld() && index.isValid())
            Q_EMIT tapped(model_->party(index.row()));
    });
    connect(delegate_, &PartyTileDelegate::buttonClicked, this,
            [this](int row) { Q_EMIT quickActions(model_->party(row)); });
    // longPressed comes both from the hold timer and from a secondary click; for a secondary
    // click, wasHeld is false.
    connect(this, &HoldList::longPressed, this, [this](int row) {
        // A press held on the button itself has already asked for the quick actions on its release.
        if (!(wasHeld() && delegate_->pressedOnButton()))
            Q_EMIT quickActions(model_->party(row));
    });
}

} // namespace parties
