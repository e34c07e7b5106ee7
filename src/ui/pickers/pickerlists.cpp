/*
 * Turns items and parties into the text of chooser rows and paints those rows. Helper functions
 * build the detail line, the initial and the balance tag. The two list models expose these through
 * custom roles. RowDelegate reads those roles to draw an optional initial disc, the name over its
 * detail line, and the amount at the right edge, with a collect or pay caption under it for
 * parties.
 */
#include "ui/pickers/pickerlists.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "ui/theme.h"

#include <QPainter>
#include <QStringList>

#include <cmath>

namespace ui::pickers {

namespace {
// The separator between detail parts: a middle dot with a space on each side.
const QString dot = QStringLiteral(" \u00b7 ");

// An unset text and an empty one both count as absent, so neither leaves an empty part between
// separators.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }
} // namespace

QString itemDetail(const Item& item)
{
    QStringList parts;
    if (present(item.code))
        parts << *item.code;
    // Only non-service items show a stock part. For example, an item with a code, stock and a tax
    // rate gets three parts, while a service with no code and no tax gets an empty detail.
    if (item.type != u"service")
        parts << i18n::tr(QStringLiteral("Stock")) + QStringLiteral(": ") + calc::qtyStr(item.stock) + u' ' + item.unit;
    if (item.taxRate > 0)
        parts << QStringLiteral("GST ") + calc::qtyStr(item.taxRate) + u'%';
    return parts.join(dot);
}

QString partyDetail(const Party& party)
{
    QStringList parts;
    if (present(party.phone))
        parts << *party.phone;
    if (present(party.gstin))
        parts << *party.gstin;
    return parts.join(dot);
}

QString partyInitial(const Party& party)
{
    // An empty name shows a question mark; any other name shows its first character in upper case.
    return party.name.isEmpty() ? QStringLiteral("?") : party.name.left(1).toUpper();
}

std::optional<BalanceTag> partyBalance(const Party& party)
{
    // Balances within 0.01 of zero either way count as settled and get no tag. For example, 0.004
    // gives none, and -250 gives amount 250 with collect false.
    if (std::abs(party.balance) < 0.01)
        return std::nullopt;
    return BalanceTag{.amount = std::abs(party.balance), .collect = party.balance > 0};
}

QString addLabel(const QString& label, const QString& query)
{
    // The query follows the label after a space, in double quotes. An empty query leaves the label
    // unchanged.
    return query.isEmpty() ? label : label + QStringLiteral(" \"") + query + u'"';
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    // Invalid indexes and rows past the current count give no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Item& item = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.name;
    case DetailRole:
        return itemDetail(item);
    case AmountRole:
        return calc::inr(purchase_ ? item.purchasePrice : item.salePrice);
    case AlertRole:
        // The delegate paints the detail line red for an item where this is true.
        return item.isLow();
    default:
        return {};
    }
}

QVariant PartyListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Party& party = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return party.name;
    case DetailRole:
        return partyDetail(party);
    case AmountRole: {
        const auto tag = partyBalance(party);
        // No tag gives an empty amount, and the delegate then draws neither amount nor caption.
        return tag ? calc::inr(tag->amount) : QString();
    }
    case CollectRole:
        return party.balance > 0;
    case InitialRole:
        return partyInitial(party);
    default:
        return {};
    }
}

namespace {
constexpr int inset = 16;
constexpr int avatarSize = 40;
} // namespace

// The height fits one bodyLarge line and one bodySmall line plus 20 px, but is never below 60 px,
// or 64 px with the avatar disc.
QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const theme::Theme& t = theme::current();
    const int lines = QFontMetrics(t.font(theme::Text::bodyLarge)).height() + QFontMetrics(t.font(theme::Text::bodySmall)).height();
    return {option.rect.width(), std::max(avatar_ ? 64 : 60, lines + 20)};
}

void RowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const theme::Theme& t = theme::current();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    // Selection tints the row with the primary colour and hover with a faint text colour; any
    // other row is left unfilled.
    if (option.state & QStyle::State_Selected)
        p->fillRect(r, theme::withAlpha(t.scheme.primary, 0.12));
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, theme::withAlpha(t.text, 0.04));

    int left = r.left() + inset;
    if (avatar_) {
        // The disc sits at the left inset, centred vertically one pixel low, and the text starts
        // 14 px after it.
        const QRect disc(left, r.center().y() - avatarSize / 2 + 1, avatarSize, avatarSize);
        p->setPen(Qt::NoPen);
        p->setBrush(t.scheme.primaryContainer);
        p->drawEllipse(disc);
        p->setPen(t.scheme.onPrimaryContainer);
        p->setFont(t.font(t.size(theme::Text::titleMedium), QFont::DemiBold));
        p->drawText(disc, Qt::AlignCenter, index.data(InitialRole).toString());
        left = disc.right() + 1 + 14;
    }

    // The amount at the end, with its caption under it for parties.
    const QString amount = index.data(AmountRole).toString();
    const QFont amountFont = t.font(t.size(theme::Text::bodyLarge), QFont::Bold);
    const QFont captionFont = t.font(theme::Text::labelSmall);
    int right = r.right() - inset;
    if (!amount.isEmpty()) {
        // Only party rows get a caption; item rows draw the amount alone, centred vertically.
        const QString caption = avatar_ ? i18n::tr(index.data(CollectRole).toBool() ? QStringLiteral("To collect") : QStringLiteral("To pay"))
                                        : QString();
        // The amount box is as wide as the wider of amount and caption, and right-aligned at the
        // inset.
        const int width = std::max(QFontMetrics(amountFont).horizontalAdvance(amount),
                                   QFontMetrics(captionFont).horizontalAdvance(caption));
        const QRect box(right - width, r.top(), width, r.height());
        QColor color = t.text;
        if (avatar_)
            color = theme::argb(index.data(CollectRole).toBool() ? theme::fixed::green : theme::fixed::red);
        p->setFont(amountFont);
        p->setPen(color);
        if (caption.isEmpty()) {
            p->drawText(box, Qt::AlignRight | Qt::AlignVCenter, amount);
        } else {
            const int h1 = QFontMetrics(amountFont).height();
            const int h2 = QFontMetrics(captionFont).height();
            // Amount and caption are centred together as a two-line block.
            const int top = r.top() + (r.height() - h1 - h2) / 2;
            p->drawText(QRect(box.left(), top, width, h1), Qt::AlignRight | Qt::AlignVCenter, amount);
            p->setFont(captionFont);
            p->setPen(t.textMuted);
            p->drawText(QRect(box.left(), top + h1, width, h2), Qt::AlignRight | Qt::AlignVCenter, caption);
        }
        // The name and detail may run up to 12 px short of the amount box.
        right = box.left() - 12;
    }

    // The name over the detail line, each cut to the free width.
    const QFont nameFont = t.font(t.size(theme::Text::bodyLarge), QFont::Medium);
    const QFont detailFont = t.font(theme::Text::bodySmall);
    const QString detail = index.data(DetailRole).toString();
    const int h1 = QFontMetrics(nameFont).height();
    // Without a detail only the name line is centred; the 2 px is the gap between the two lines.
    const int h2 = detail.isEmpty() ? 0 : QFontMetrics(detailFont).height() + 2;
    const int top = r.top() + (r.height() - h1 - h2) / 2;
    // Clamped at zero for a row too narrow to leave any room beside the amount.
    const int width = std::max(0, right - left);
    p->setFont(nameFont);
    p->setPen(t.text);
    p->drawText(QRect(left, top, width, h1), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    if (!detail.isEmpty()) {
        p->setFont(detailFont);
        // A low-stock item's detail line is drawn in red instead of the muted colour.
        p->setPen(index.data(AlertRole).toBool() ? theme::argb(theme::fixed::red) : t.textMuted);
        p->drawText(QRect(left, top + h1 + 2, width, h2 - 2), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(detailFont).elidedText(detail, Qt::ElideRight, width));
    }
    p->restore();
}

} // namespace ui::pickers
