/*
 * Records one payment, money received from or paid to a party, either new or as an edit of a
 * stored one, and lets the user spread it over that party's open bills. The left column holds the
 * direction, the party card, amount, date, mode chips, account, cheque fields, reference and note.
 * The right column shows a two-column BillTable over the shared BillAllocation, drawn and edited
 * by BillDelegate, with the totals under it. The constructor must run openExisting or openNew
 * before build, because build reads the direction, party, amount text and bill rows they set. Each
 * edit updates the form's members or the allocation and then calls the matching show method;
 * draft() gathers everything for save().
 */
#include "features/money/payment_form.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "core/models.h"
#include "data/repo.h"
#include "features/money/money_common.h"
#include "features/money/money_queries.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/datefield.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/fieldrow.h"
#include "ui/controls/helpers.h"
#include "ui/controls/kv.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/sectiontitle.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/pickers/pickers.h"
#include "ui/router.h"
#include "ui/tablekeys.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>

namespace money {

namespace {

// Passes a UTF-8 literal through i18n::tr, so the form's labels, notes and toasts follow the
// current language.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// Each bill row has this fixed height. showBills sets the table to rows × this with scroll bars
// off, so every bill is visible at once: 3 bills make the table 168 pixels tall.
constexpr int billRowHeight = 56;
// The amount column keeps this fixed width and the bill column stretches to fill the rest.
constexpr int amountColumnWidth = 132;

// Shared controls keep their label private; the form's labels follow the direction and the mode.
void relabel(QWidget* field, const QString& text)
{
    // When the shared control has no child named "field_label", the text is dropped silently.
    if (auto* label = field->findChild<QLabel*>(QStringLiteral("field_label")))
        label->setText(text);
}

// Paints a bill as its tick box, title and due line, and its amount as the typed text with "Too much"
// under it; edits the amount in a line that takes digits and one point.
class BillDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The item's text is taken out here so that the style below draws only the background and
        // selection; the text is painted by hand further down.
        const QString text = opt.text;
        opt.text.clear();
        // The tick box is drawn below in the theme's colours; the style sheet's item rules would fill it.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The base item is drawn through the widget's own style so that the style sheet still
        // colours selection and hover.
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const theme::Theme& t = theme::current();
        // The cell the keyboard is on is marked as a focused control is: the table is one Tab stop and the
        // arrows move the mark.
        const bool keyboard = option.state & QStyle::State_HasFocus;
        const qreal ring = t.metrics.focusBorder;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Drawing area: the cell inset 12 pixels on each side and 6 top and bottom. A 56-pixel row
        // leaves 44 pixels.
        QRect area = option.rect.adjusted(12, 6, -12, -6);
        if (index.column() == BillTable::billColumn) {
            const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // A 17-pixel tick box at the left edge, centred vertically in the row.
            const QRectF box(area.left() + 0.5, area.center().y() - 8.5, 17, 17);
            // With keyboard focus the whole cell gets a light tint and a rounded ring 4 pixels
            // outside the box.
            if (keyboard) {
                painter->fillRect(option.rect, theme::withAlpha(t.scheme.primary, 0.08));
                painter->setPen(QPen(t.scheme.primary, ring));
                painter->setBrush(Qt::NoBrush);
                painter->drawRoundedRect(box.adjusted(-4, -4, 4, 4), 7, 7);
            }
            painter->setPen(QPen(ticked ? t.scheme.primary : t.scheme.outline, 1.5));
            painter->setBrush(ticked ? t.scheme.primary : Qt::transparent);
            painter->drawRoundedRect(box, 4, 4);
            if (ticked) {
                // The tick is a three-point path, drawn in the on-primary colour over the filled
                // box.
                QPainterPath tick;
                tick.moveTo(box.left() + 4, box.center().y());
                tick.lineTo(box.left() + 7.5, box.bottom() - 4.5);
                tick.lineTo(box.right() - 3.5, box.top() + 5);
                painter->setPen(QPen(t.scheme.onPrimary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(tick);
            }
            // The text starts 30 pixels past the box's left edge: the box's 17 pixels plus a gap.
            area.setLeft(area.left() + 30);
            QFont title = option.font;
            title.setWeight(QFont::DemiBold);
            painter->setFont(title);
            painter->setPen(t.scheme.onSurface);
            // The bill's title takes the upper half of the area and the date/due line the lower
            // half. Both are elided to fit the width.
            const QRect top(area.left(), area.top(), area.width(), area.height() / 2);
            painter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(title).elidedText(text, Qt::ElideRight, top.width()));
            painter->setFont(option.font);
            // An overdue bill's due line is red, otherwise muted.
            painter->setPen(index.data(BillTable::overdueRole).toBool() ? theme::argb(theme::fixed::red)
                                                                        : t.scheme.onSurfaceVariant);
            const QRect bottom(area.left(), area.center().y(), area.width(), area.height() / 2);
            painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(index.data(BillTable::subtitleRole).toString(),
                                                            Qt::ElideRight, bottom.width()));
        } else {
            painter->setFont(option.font);
            const bool tooMuch = index.data(BillTable::tooMuchRole).toBool();
            // Drawn as an input so that the amount reads as something to type into.
            const int fieldHeight = tooMuch ? 26 : 32;
            const QRect field(area.left(), tooMuch ? area.top() : area.center().y() - fieldHeight / 2 + 1, area.width(),
                              fieldHeight);
            // Border priority: red when the amount is too much, else primary under keyboard focus,
            // else the faint outline.
            const QColor border = tooMuch ? theme::argb(theme::fixed::red)
                                          : keyboard ? t.scheme.primary : t.scheme.outlineVariant;
            const qreal width = keyboard ? ring : 1;
            painter->setPen(QPen(border, width));
            painter->setBrush(Qt::NoBrush);
            // The rectangle is inset by half the pen width so that the thicker focus stroke stays
            // inside the field.
            painter->drawRoundedRect(QRectF(field).adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
            const QRect inside = field.adjusted(10, 0, -10, 0);
            painter->setPen(text.isEmpty() ? t.scheme.onSurfaceVariant : t.scheme.onSurface);
            painter->drawText(inside, Qt::AlignRight | Qt::AlignVCenter,
                              QStringLiteral("₹ ") + (text.isEmpty() ? QStringLiteral("0") : text));
            if (tooMuch) {
                painter->setPen(theme::argb(theme::fixed::red));
                painter->drawText(QRect(area.left(), field.bottom() + 1, area.width(), area.bottom() - field.bottom()),
                                  Qt::AlignRight | Qt::AlignVCenter, say("Too much"));
            }
        }
        painter->restore();
    }

    // A tap anywhere on the bill, or Space on it, ticks or unticks it.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Amount cells get the default handling, so the view's edit triggers open the line editor
        // for them.
        if (index.column() != BillTable::billColumn)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        bool toggle = false;
        // A release counts only for the left button and only inside this cell, so pressing here
        // and releasing elsewhere toggles nothing.
        if (event->type() == QEvent::MouseButtonRelease)
            toggle = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
                && option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::KeyPress)
            toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space
                || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Select;
        else if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        // Returning false leaves every other event, such as the arrow keys, to the view.
        if (!toggle)
            return false;
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The flip goes through the model, so BillTable::setData updates the allocation and
        // signals the form.
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Only the amount column is ever edited; the bill column is ticked, never typed into.
        if (index.column() != BillTable::amountColumn)
            return nullptr;
        auto* edit = new QLineEdit(parent);
        // The object name is how eventFilter and save find an open editor.
        edit->setObjectName(QStringLiteral("pay_bill_editor"));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setPlaceholderText(QStringLiteral("0"));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Accepts digits with at most one point, and also an empty entry or a point alone. "12.5"
        // is accepted; "1.2.3" is refused.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), edit));
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The editor opens on the row's text exactly as typed (EditRole), not on a reformatted
        // number.
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The raw text is committed; BillTable::setData hands it to the allocation's typeRow.
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }
};

// "To collect ₹x" in green, "To pay ₹x" in red, or "No balance".
std::pair<QString, QColor> balanceText(double balance)
{
    // The 0.01 threshold reads sub-paisa remnants as no balance. A positive balance is money to
    // collect (green) and a negative one money to pay (red), shown as a positive figure: −40 reads
    // "To pay" 40, and 0.004 reads "No balance".
    if (balance >= 0.01)
        return {say("To collect") + QLatin1Char(' ') + calc::inr(balance), theme::argb(theme::fixed::green)};
    if (balance <= -0.01)
        return {say("To pay") + QLatin1Char(' ') + calc::inr(-balance), theme::argb(theme::fixed::red)};
    // The invalid colour tells PartyCard to clear its colour rule rather than set one.
    return {say("No balance"), QColor()};
}

} // namespace

// One tappable card that opens the party picker: the chosen party with its balance, or the ask to choose one.
class PartyCard : public QFrame {
public:
    // onTap_ runs on a click released inside the card, or on Return, Enter or Space while the card
    // has focus.
    explicit PartyCard(std::function<void()> onTap, QWidget* parent = nullptr)
        : QFrame(parent)
        , onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("pay_party_card"));
        ui::setKind(this, "card");
        // StrongFocus makes the card a Tab stop, so the keyboard can open the picker.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        // The search icon shows while no party is chosen; the initial badge replaces it once one
        // is.
        icon_ = new ui::IconView(Icon::search, 24, theme::Role::primary);
        badge_ = new QLabel;
        badge_->setAlignment(Qt::AlignCenter);
        badge_->setFixedSize(40, 40);
        row->addWidget(icon_);
        row->addWidget(badge_);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        title_ = ui::textLabel(QString(), theme::Text::titleSmall, QFont::DemiBold);
        title_->setObjectName(QStringLiteral("pay_party_title"));
        line_ = ui::label(QString(), "muted");
        line_->setObjectName(QStringLiteral("pay_party_line"));
        // Ignored horizontal policies stop a long name or phone from widening the card; elideName
        // fits the text to the width the card gets.
        title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->addWidget(title_);
        text->addWidget(line_);
        row->addLayout(text, 1);
        row->addWidget(new ui::IconView(Icon::chevronRight, 20, theme::Role::muted));
    }

    void show(const std::optional<Party>& party, const QString& dir)
    {
        const theme::Theme& t = theme::current();
        icon_->setVisible(!party);
        badge_->setVisible(party.has_value());
        if (!party) {
            // An "out" payment asks for a supplier and any other direction asks for a customer,
            // matching the kind pickParty asks the picker for.
            title_->setText(dir == u"out" ? say("Select supplier") : say("Select customer"));
            title_->setStyleSheet(QStringLiteral("color: %1;").arg(t.scheme.primary.name()));
            line_->setText(say("Tap to choose a party"));
            line_->setStyleSheet(QString());
            return;
        }
        const QString name = party->name.trimmed();
        // The badge shows the name's first letter in upper case, or "?" when the trimmed name is
        // blank.
        badge_->setText(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
        badge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px; font-weight: 600;")
                                  .arg(t.scheme.primaryContainer.name(), t.scheme.onPrimaryContainer.name()));
        // The full name is kept so it can be elided again on every resize and shown whole as the
        // tooltip.
        name_ = party->name;
        elideName();
        title_->setStyleSheet(QString());
        const auto [balance, colour] = balanceText(party->balance);
        QStringList parts;
        // The phone appears only when it is stored and non-empty; the balance text always appears.
        if (party->phone && !party->phone->isEmpty())
            parts << *party->phone;
        parts << balance;
        line_->setText(parts.join(QStringLiteral(" · ")));
        line_->setStyleSheet(colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        // Re-eliding happens only while a party is shown. Otherwise the title holds the "Select…"
        // prompt, which name_ must not overwrite.
        if (badge_->isVisibleTo(this))
            elideName();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        // The base handler runs first; the tap fires only when the release is still inside the
        // card.
        if (rect().contains(event->position().toPoint()))
            onTap_();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            onTap_();
        else
            QFrame::keyPressEvent(event);
    }

private:
    // A long name ends in an ellipsis instead of being cut at the card's edge.
    void elideName()
    {
        // At least 40 pixels are allowed, so a label that has not been laid out yet still shows a
        // few characters instead of only an ellipsis.
        const int room = std::max(40, title_->width());
        title_->setText(title_->fontMetrics().elidedText(name_, Qt::ElideRight, room));
        title_->setToolTip(name_);
    }

    std::function<void()> onTap_;
    QString name_;
    ui::IconView* icon_;
    QLabel* badge_;
    QLabel* title_;
    QLabel* line_;
};

// BillTable

BillTable::BillTable(BillAllocation& allocation, QObject* parent)
    : QAbstractTableModel(parent)
    , allocation_(allocation)
{
}

// A flat model: top-level rows only, one per allocation row.
int BillTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(allocation_.rows().size());
}

int BillTable::columnCount(const QModelIndex& parent) const
{
    // Exactly two columns, billColumn and amountColumn, matching what the delegate paints.
    return parent.isValid() ? 0 : 2;
}

QVariant BillTable::data(const QModelIndex& index, int role) const
{
    // Guards against the view asking for a row the allocation no longer has.
    if (!index.isValid() || index.row() >= allocation_.rows().size())
        return {};
    const BillRow& row = allocation_.rows()[index.row()];
    if (index.column() == billColumn) {
        switch (role) {
        case Qt::DisplayRole:
            // The bill column reads as the document type's short label followed by its number.
            return QString(i18n::tr(row.doc.type.shortLabel()) + QLatin1Char(' ') + row.doc.number);
        case Qt::CheckStateRole:
            return row.selected ? Qt::Checked : Qt::Unchecked;
        case subtitleRole:
            // The subtitle is the bill's short date, then "Due" with what is still owed on it.
            return QString(calc::dateShort(row.doc.date) + QStringLiteral(" · ") + say("Due") + QLatin1Char(' ')
                           + calc::inr(row.balance));
        case overdueRole:
            // Overdue is judged against today_, which is set on each reload, not on each paint.
            return row.doc.isOverdue(today_);
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The amount cell shows and edits the text as typed, so an opened editor gives back
        // exactly what was entered.
        return row.text;
    case tooMuchRole:
        // The too-much mark is also exposed as a tooltip, so the warning can be read on hover.
        return allocation_.tooMuch(index.row());
    case Qt::ToolTipRole:
        return allocation_.tooMuch(index.row()) ? say("Too much") : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags BillTable::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == billColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    // Bill cells can be ticked but not edited; amount cells can be edited but not ticked.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool BillTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    if (index.column() == billColumn && role == Qt::CheckStateRole) {
        // After a tick the whole table is repainted, not just this row. edited() lets the form
        // refresh its amount field and totals.
        allocation_.toggle(index.row(), value.toInt() == Qt::Checked);
        amountsChanged();
        Q_EMIT edited();
        return true;
    }
    if (index.column() == amountColumn && role == Qt::EditRole) {
        allocation_.typeRow(index.row(), value.toString());
        // Typing an amount repaints only this row's two cells.
        Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
        Q_EMIT edited();
        return true;
    }
    return false;
}

void BillTable::reload()
{
    // The reset makes the view drop its old row count. today_ is refreshed inside it, so overdue
    // colours use the current date.
    beginResetModel();
    today_ = QDate::currentDate();
    endResetModel();
}

void BillTable::amountsChanged()
{
    // Skipped when the table is empty, since index(-1, 1) would be invalid.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

// PaymentFormScreen

// What a save would store.
struct PaymentFormScreen::Draft {
    Payment payment;
    Allocations allocations;
    std::optional<ChequeInfo> cheque;

    // Two drafts are equal when the payment's map, the allocations and the cheque all match. This
    // equality is what the unsaved check compares.
    friend bool operator==(const Draft& a, const Draft& b)
    {
        return a.payment.toMap() == b.payment.toMap() && a.allocations == b.allocations && a.cheque == b.cheque;
    }
};

PaymentFormScreen::PaymentFormScreen(const AppContext& ctx, const Params& params, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , bizId_(MoneyRef::bidR(ctx.state))
{
    setObjectName(QStringLiteral("payment_form"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The model is created before openExisting/openNew because their loadBills calls
    // table_->reload().
    table_ = new BillTable(alloc_, this);

    if (params.id) {
        // A deleted payment, or one of another business, cannot be edited.
        auto payment = MoneyQueries(ctx_.state.repo(), bizId_).payment(*params.id);
        // On a missing payment the page shows only an empty state and returns before build. The
        // form widgets, the Save shortcut and the watchers are never made, and notFound_ makes
        // save do nothing.
        if (!payment) {
            notFound_ = true;
            auto* empty = new EmptyState(Icon::searchOff, say("Payment not found"));
            empty->setObjectName(QStringLiteral("payment_form_not_found"));
            root->addWidget(new AppPage(say("Edit payment"), empty,
                                        AppPage::Options{.onBack = [this] { ctx_.router.pop(); }}));
            return;
        }
        // Both branches set the direction, party, amount and bill rows that build reads next.
        openExisting(*payment);
    } else {
        openNew(params);
    }
    build();
    root->addWidget(page_);

    // The Save key sequence works from any child of the form, not only from the Save button.
    auto* shortcut = new QShortcut(QKeySequence::Save, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &PaymentFormScreen::save);

    // The accounts' balances are read on opening and again only after a write; the bills are read once.
    ui::watchRev(this, ctx_.state, [this] { readAccounts(); });
    new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    // The first layout matches the window's width at opening; later changes come through the width
    // watch.
    arrange(width());
    // draft() is handed to the page's unsaved tracking, so any change that would alter what save
    // stores marks the page unsaved.
    page_->setUnsaved(ui::changedSince([this] { return draft(); }));
}

PaymentFormScreen::~PaymentFormScreen() = default;

void PaymentFormScreen::openExisting(const Payment& payment)
{
    Repo& repo = ctx_.state.repo();
    existing_ = payment;
    // Any stored direction other than "out" is edited as "in".
    dir_ = payment.direction == u"out" ? QStringLiteral("out") : QStringLiteral("in");
    date_ = payment.date;
    accountId_ = payment.accountId;
    // A stored mode, "credit" included, stays what it was until the user picks another.
    mode_ = payment.mode;
    alloc_.setDocId(payment.docId);
    // The stored amount becomes the amount text the field and the allocation start from.
    alloc_.writeAmountText(BillAllocation::numText(payment.amount));
    if (payment.partyId)
        party_ = repo.party(*payment.partyId);
    // Each allocation of this payment is kept as a (document id, amount) pair. loadBills gets them
    // now, and rereadBills and partyPicked reuse them later.
    for (const Row& row : repo.paymentAllocations(payment.id))
        stored_.emplace_back(row.value(u"document_id").toString(), models::d(row.value(u"amount")));
    // Auto is turned off before loading, so the stored split is shown as saved instead of being
    // recomputed.
    alloc_.setAuto(false);
    // keep and addSettled are both on, so a reader of single bills by id goes to loadRows, letting
    // bills not among the open ones be fetched by id.
    loadBills(stored_, true, true);
}

void PaymentFormScreen::openNew(const Params& params)
{
    Repo& repo = ctx_.state.repo();
    dir_ = params.dir == u"out" ? QStringLiteral("out") : QStringLiteral("in");
    // A mode from the caller is taken only when it is one of payModes(); otherwise mode_ keeps its
    // default.
    if (params.mode && payModes().contains(*params.mode))
        mode_ = *params.mode;
    std::optional<double> docDue;
    if (params.doc) {
        // Only a document of this business may be settled here.
        auto doc = repo.doc(*params.doc);
        // A document of another business, or one that no longer exists, is ignored entirely: no
        // party, no direction and no amount come from it.
        if (doc && doc->businessId == bizId_) {
            alloc_.setDocId(doc->id);
            // The document sets the direction only when the caller gave none. A purchase or a sale
            // return means money out; any other type means money in.
            if (!params.dir)
                dir_ = doc->type == DocType::purchase || doc->type == DocType::saleReturn ? QStringLiteral("out")
                                                                                          : QStringLiteral("in");
            if (doc->partyId)
                party_ = repo.party(*doc->partyId);
            // The amount still due on the document: total 1180 with 500 paid gives 680.
            docDue = calc::round2(doc->total - doc->paid);
        }
    }
    // The caller's party is used only when the document supplied none.
    if (!party_ && params.party)
        party_ = repo.party(*params.party);
    // A party of another business is dropped, so its bills are never loaded.
    if (party_ && party_->businessId != bizId_)
        party_.reset();
    // The document's due wins over the party's. A due of 0.009 or less leaves the amount blank
    // instead of writing "0".
    const double due = docDue ? *docDue : partyDue();
    if (due > 0.009)
        alloc_.writeAmountText(BillAllocation::numText(due));
    // The account starts as the one the repository pairs with the mode.
    accountId_ = repo.accountForMode(bizId_, mode_);
    loadBills({}, false, false);
    alloc_.setAuto(true);
    // A new payment starts in auto mode and spreads its pre-filled amount over the bills at once.
    alloc_.autoAllocate();
}

void PaymentFormScreen::loadBills(const Allocations& existing, bool keep, bool addSettled)
{
    // With no party the rows are cleared, and the note card asks for a party.
    if (!party_) {
        alloc_.clear();
    } else {
        MoneyQueries queries(ctx_.state.repo(), bizId_);
        // The reader is passed only when addSettled is set; otherwise loadRows gets a null
        // function.
        const auto read = [&queries](const QString& id) { return queries.bill(id); };
        alloc_.loadRows(queries.openBillRows(party_->id, dir_), existing,
                        addSettled ? std::function<std::optional<OpenBill>(const QString&)>(read) : nullptr, keep);
    }
    // reload runs in every case. Its modelReset is connected to showBills, which resizes the table
    // and toggles the note card.
    table_->reload();
}

void PaymentFormScreen::rereadBills()
{
    if (!party_)
        return;
    // Another window may have settled a bill since the form read it: the bills show what is left on
    // them now, beside the amounts as typed, so the one that no longer fits stands out.
    QHash<QString, QString> typed;
    // Only non-blank typed amounts are remembered, keyed by document id, so they can be put back
    // on the same bills after the reload.
    for (const BillRow& row : alloc_.rows())
        if (!row.text.isEmpty())
            typed.insert(row.doc.id, row.text);
    // The party's balance is read again. If the party row is gone, the old copy stays.
    if (auto fresh = ctx_.state.repo().party(party_->id))
        party_ = std::move(fresh);
    // Auto is turned off so the reload does not redistribute the amount over the fresh bills.
    alloc_.setAuto(false);
    // When editing, the stored allocations and their settled bills come back as well; a new
    // payment loads only open bills.
    loadBills(existing_ ? stored_ : Allocations{}, false, existing_.has_value());
    // A typed amount goes back only onto a bill still present with the same id; bills that
    // vanished lose theirs.
    for (int i = 0; i < alloc_.rows().size(); ++i)
        if (const auto text = typed.constFind(alloc_.rows()[i].doc.id); text != typed.constEnd())
            alloc_.typeRow(i, *text);
    table_->amountsChanged();
    showParty();
    showTotals();
}

double PaymentFormScreen::partyDue() const
{
    // With no party, BillAllocation::partyDue gets no balance at all rather than zero.
    return BillAllocation::partyDue(party_ ? std::optional<double>(party_->balance) : std::nullopt, dir_);
}

QString PaymentFormScreen::title() const
{
    // An edited payment's title carries its number, or nothing after the words when it has none.
    if (existing_)
        return say("Edit payment") + QLatin1Char(' ') + existing_->number.value_or(QString());
    return dir_ == u"out" ? say("Payment out") : say("Payment in");
}

void PaymentFormScreen::build()
{
    columnsBox_ = new QWidget;
    // A single box layout holds both columns, so arrange can turn it between side by side and
    // stacked without rebuilding.
    columns_ = new QBoxLayout(QBoxLayout::TopToBottom, columnsBox_);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(16);
    auto* form = buildFormColumn();
    split_ = ui::vdivider();
    auto* settle = buildSettleColumn();
    // Both columns stretch equally and stay top-aligned when their heights differ.
    columns_->addWidget(form, 1, Qt::AlignTop);
    columns_->addWidget(split_);
    columns_->addWidget(settle, 1, Qt::AlignTop);

    auto* body = new QWidget;
    auto* centre = new QHBoxLayout(body);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(columnsBox_, 0, Qt::AlignTop);
    // The page caps its width at 1100 and pins the Save bar to its bottom.
    page_ = new AppPage(title(), body,
                        AppPage::Options{.bottomBar = buildBottomBar(), .maxWidth = 1100,
                                         .onBack = [this] { ctx_.router.pop(); }});
    page_->setObjectName(QStringLiteral("payment_form_page"));

    // Fills every widget from the state the open step set; readAccounts also loads the account
    // choices.
    showParty();
    showMode();
    showBills();
    readAccounts();
    showTotals();
}

QWidget* PaymentFormScreen::buildFormColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The direction toggle exists only for a new payment; chooseDirection also refuses to act on
    // an edit.
    if (!existing_) {
        dirToggle_ = new SegmentedButton({{QStringLiteral("in"), say("Received"), Icon::paymentIn},
                                          {QStringLiteral("out"), say("Paid"), Icon::paymentOut}},
                                         dir_);
        dirToggle_->setObjectName(QStringLiteral("pay_dir"));
        connect(dirToggle_, &SegmentedButton::chosen, this, &PaymentFormScreen::chooseDirection);
        layout->addWidget(dirToggle_);
    }

    partyCard_ = new PartyCard([this] { pickParty(); });
    layout->addWidget(partyCard_);

    // The amount gets focus on opening only for a new payment whose party is already known.
    amount_ = new AppField(dir_ == u"out" ? say("Amount paid") : say("Amount received"), {.text = alloc_.amountText(), .number = true, .prefix = QStringLiteral("₹ "),
                                                                 .autofocus = !existing_ && party_.has_value()});
    amount_->setObjectName(QStringLiteral("pay_amount"));
    connect(amount_, &AppField::changed, this, [this](const QString& text) {
        // writing_ is set while showAmount pushes text into the field, so that echo is not fed
        // back into the allocation.
        if (writing_)
            return;
        alloc_.setAmountText(text);
        // The bill rows are repainted only while the allocation is in auto mode.
        if (alloc_.isAuto())
            table_->amountsChanged();
        showTotals();
    });
    dateField_ = new DateField(say("Date"), date_.date());
    dateField_->setObjectName(QStringLiteral("pay_date"));
    connect(dateField_, &DateField::changed, this, [this](const QDate& date) {
        date_.setDate(date);
        // Until a cheque date is chosen or read from a stored cheque, the cheque date follows the
        // payment date.
        if (!chequeDate_)
            chequeDateField_->setDate(date);
    });
    layout->addWidget(new FieldRow({amount_, dateField_}));

    layout->addWidget(ui::label(say("Payment mode"), "fieldLabel"));
    auto* chips = new QGridLayout;
    chips->setSpacing(8);
    const QStringList modes = payModes();
    for (int i = 0; i < modes.size(); ++i) {
        const QString mode = modes[i];
        auto* chip = new QPushButton(modeName(mode));
        chip->setObjectName(QStringLiteral("pay_mode_") + mode);
        chip->setCheckable(true);
        ui::setKind(chip, "chip");
        ui::setThemedIcon(chip, modeIcon(mode), theme::Role::text);
        connect(chip, &QPushButton::clicked, this, [this, mode] { chooseMode(mode); });
        // Three chips per row: the fifth mode (i = 4) goes to row 1, column 1.
        chips->addWidget(chip, i / 3, i % 3);
        modeChips_ << chip;
    }
    layout->addLayout(chips);

    accountBox_ = new QWidget;
    auto* accountLayout = new QVBoxLayout(accountBox_);
    accountLayout->setContentsMargins(0, 0, 0, 0);
    // The account field starts without a label; showAccounts names it by mode and direction.
    account_ = new ChoiceField(QString(), {}, QString());
    account_->setObjectName(QStringLiteral("pay_account"));
    account_->combo()->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    account_->combo()->setMinimumContentsLength(12);
    // Only a user's pick reaches here; showAccounts blocks the combo's signals while it refills.
    connect(account_, &ChoiceField::chosen, this, [this](const QString& id) { accountId_ = id; });
    accountLayout->addWidget(account_);
    layout->addWidget(accountBox_);

    chequeBox_ = new QWidget;
    auto* cheque = new QVBoxLayout(chequeBox_);
    cheque->setContentsMargins(0, 0, 0, 0);
    cheque->setSpacing(12);
    chequeNumber_ = new AppField(say("Cheque number"), {.capitals = AppField::Capitals::none});
    chequeNumber_->setObjectName(QStringLiteral("pay_cheque_number"));
    chequeNumber_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    chequeBank_ = new AppField(say("Bank"), {.hint = QStringLiteral("SBI, HDFC…"), .capitals = AppField::Capitals::words});
    chequeBank_->setObjectName(QStringLiteral("pay_cheque_bank"));
    cheque->addWidget(new FieldRow({chequeNumber_, chequeBank_}));
    if (existing_) {
        // On an edit, the stored cheque fills the number, bank and date. A date that does not
        // parse leaves chequeDate_ unset, so it follows the payment date.
        if (auto stored = MoneyQueries(ctx_.state.repo(), bizId_).cheque(existing_->chequeId)) {
            chequeNumber_->setText(stored->number.value_or(QString()));
            chequeBank_->setText(stored->bank.value_or(QString()));
            if (stored->date) {
                const QDateTime parsed = calc::parseDate(*stored->date);
                if (parsed.isValid())
                    chequeDate_ = parsed.date();
            }
        }
    }
    // The field starts on the cheque's own date or, failing that, the payment date.
    chequeDateField_ = new DateField(say("Cheque date"), chequeDate_.value_or(date_.date()));
    chequeDateField_->setObjectName(QStringLiteral("pay_cheque_date"));
    connect(chequeDateField_, &DateField::changed, this, [this](const QDate& date) { chequeDate_ = date; });
    cheque->addWidget(chequeDateField_);
    auto* hint = ui::label(say("The cheque is tracked under Money > Cheques. Mark it cleared or bounced there."),
                           "muted");
    hint->setWordWrap(true);
    cheque->addWidget(hint);
    layout->addWidget(chequeBox_);

    // Reference and note are pre-filled only when editing; a new payment starts blank.
    reference_ = new AppField(say("Reference / UTR"),
                              {.text = existing_ ? existing_->reference.value_or(QString()) : QString(),
                               .capitals = AppField::Capitals::characters});
    reference_->setObjectName(QStringLiteral("pay_reference"));
    layout->addWidget(reference_);
    note_ = new AppField(say("Note"), {.text = existing_ ? existing_->note.value_or(QString()) : QString(), .lines = 2});
    note_->setObjectName(QStringLiteral("pay_note"));
    layout->addWidget(note_);
    return column;
}

QWidget* PaymentFormScreen::buildSettleColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    autoButton_ = ui::textButton(say("Auto (oldest first)"));
    autoButton_->setObjectName(QStringLiteral("pay_auto"));
    connect(autoButton_, &QPushButton::clicked, this, &PaymentFormScreen::autoOldestFirst);
    layout->addWidget(new SectionTitle(say("Settle bills"), autoButton_));

    billsNote_ = ui::label(QString(), "muted");
    billsNote_->setObjectName(QStringLiteral("pay_bills_note"));
    billsNote_->setWordWrap(true);
    auto* noteCard = new QFrame;
    ui::setKind(noteCard, "card");
    auto* noteLayout = new QVBoxLayout(noteCard);
    noteLayout->setContentsMargins(16, 16, 16, 16);
    noteLayout->addWidget(billsNote_);
    layout->addWidget(noteCard);
    noteCard->setObjectName(QStringLiteral("pay_bills_note_card"));

    bills_ = new QTableView;
    bills_->setObjectName(QStringLiteral("pay_bills"));
    // Tab moves on past the table instead of stepping through its cells, so the table is a single
    // Tab stop.
    ui::tabLeavesTable(bills_);
    ui::setKind(bills_, "table");
    bills_->setFrameShape(QFrame::NoFrame);
    bills_->setModel(table_);
    bills_->setItemDelegate(new BillDelegate(bills_));
    bills_->horizontalHeader()->hide();
    bills_->verticalHeader()->hide();
    bills_->horizontalHeader()->setSectionResizeMode(BillTable::billColumn, QHeaderView::Stretch);
    bills_->horizontalHeader()->setSectionResizeMode(BillTable::amountColumn, QHeaderView::Fixed);
    bills_->horizontalHeader()->resizeSection(BillTable::amountColumn, amountColumnWidth);
    bills_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    bills_->verticalHeader()->setDefaultSectionSize(billRowHeight);
    // With both scroll bars off, showBills sizes the table to its rows and the page scrolls
    // instead.
    bills_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bills_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bills_->setSelectionBehavior(QAbstractItemView::SelectItems);
    bills_->setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged opens the editor as soon as the keyboard or a click lands on an amount cell.
    bills_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                            | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The filter lets a digit typed on an amount cell start a fresh entry (see eventFilter).
    bills_->installEventFilter(this);
    bills_->setShowGrid(false);
    bills_->setWordWrap(false);
    billsCard_ = new QFrame;
    ui::setKind(billsCard_, "card");
    auto* billsLayout = new QVBoxLayout(billsCard_);
    billsLayout->setContentsMargins(1, 1, 1, 1);
    billsLayout->addWidget(bills_);
    layout->addWidget(billsCard_);
    // A tick or a typed bill amount can change the allocation's amount text. showAmount copies it
    // into the field and showTotals recomputes.
    connect(table_, &BillTable::edited, this, [this] {
        showAmount();
        showTotals();
    });
    connect(table_, &QAbstractItemModel::modelReset, this, &PaymentFormScreen::showBills);

    auto* totals = new QFrame;
    ui::setKind(totals, "card");
    auto* totalsLayout = new QVBoxLayout(totals);
    totalsLayout->setContentsMargins(16, 12, 16, 12);
    totalsLayout->setSpacing(6);
    totalAmount_ = new KV(say("Payment amount"), QString());
    totalAmount_->setObjectName(QStringLiteral("pay_total_amount"));
    totalSettled_ = new KV(say("Settled against bills"), QString());
    totalSettled_->setObjectName(QStringLiteral("pay_total_settled"));
    // The third line's label depends on the sign of the advance, so showTotals sets it each time.
    totalAdvance_ = new KV(QString(), QString(), KV::Options{.emphasised = true});
    totalAdvance_->setObjectName(QStringLiteral("pay_total_advance"));
    totalsLayout->addWidget(totalAmount_);
    totalsLayout->addWidget(totalSettled_);
    totalsLayout->addWidget(totalAdvance_);
    layout->addWidget(totals);
    return column;
}

QWidget* PaymentFormScreen::buildBottomBar()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    bottomLabel_ = ui::label(QString(), "muted");
    bottomLabel_->setObjectName(QStringLiteral("pay_bottom_label"));
    // The bottom figure starts at 0; showTotals sets the amount, caption and colour.
    bottomAmount_ = new MoneyText(0, MoneyText::Options{.bold = true, .style = theme::Text::titleLarge});
    bottomAmount_->setObjectName(QStringLiteral("pay_bottom_amount"));
    text->addWidget(bottomLabel_);
    text->addWidget(bottomAmount_);
    row->addLayout(text, 1);
    saveButton_ = ui::filledButton(say("Save"), Icon::check);
    saveButton_->setObjectName(QStringLiteral("pay_save"));
    // The key that saves from anywhere in the form, in the system's own words for it.
    saveButton_->setToolTip(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
    connect(saveButton_, &QPushButton::clicked, this, &PaymentFormScreen::save);
    row->addWidget(saveButton_);
    return bar;
}

bool PaymentFormScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A digit or point typed on a bill's amount starts typing a new amount with that key.
    if (watched == bills_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = bills_->currentIndex();
        const QString text = key->text();
        // Only a single digit or point counts, with no Ctrl, Alt or Meta held; Shift is allowed.
        if (current.isValid() && current.column() == BillTable::amountColumn && text.size() == 1
            && (text[0].isDigit() || text[0] == QLatin1Char('.'))
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // The editor opens with the old text, which is then replaced by the key: typing 5 on
            // "120" starts "5". If no editor is found, the key falls through to the view.
            bills_->edit(current);
            if (auto* editor = bills_->findChild<QLineEdit*>(QStringLiteral("pay_bill_editor"))) {
                editor->setText(text);
                editor->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaymentFormScreen::arrange(int width)
{
    // columns_ is still null before build and on the not-found page, where there is nothing to
    // arrange.
    if (!columns_)
        return;
    const bool wide = ui::isWideWidth(width);
    columns_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    split_->setVisible(wide);
    // When stacked, the columns are capped at 720 pixels so the fields do not stretch across a
    // wide window.
    columnsBox_->setMaximumWidth(wide ? QWIDGETSIZE_MAX : 720);
}

void PaymentFormScreen::readAccounts()
{
    // The revision watch can fire before build or on the not-found page, where the account field
    // does not exist.
    if (!account_)
        return;
    accounts_ = ctx_.state.repo().accounts(bizId_);
    showAccounts();
}

void PaymentFormScreen::showAccounts()
{
    if (!account_)
        return;
    // A chosen account that no longer appears in this business's list is cleared, so the combo
    // never points at a missing row.
    if (accountId_ && std::none_of(accounts_.begin(), accounts_.end(),
                                   [this](const Account& a) { return a.id == *accountId_; }))
        accountId_.reset();
    QList<ChoiceField::Choice> choices;
    for (const Account& a : accounts_)
        choices.append({a.id, a.name + QStringLiteral("  ") + calc::inr(a.balance)});
    QComboBox* combo = account_->combo();
    // The combo's signals are blocked, so clearing and refilling it cannot report a choice and
    // overwrite accountId_.
    const QSignalBlocker block(combo);
    combo->clear();
    for (int i = 0; i < accounts_.size(); ++i) {
        combo->addItem(icons::icon(accountIcon(accounts_[i].kind), accountTint(accounts_[i].kind)), choices[i].text,
                       choices[i].value);
    }
    // With no account chosen the combo shows no selection (index −1).
    combo->setCurrentIndex(accountId_ ? combo->findData(*accountId_) : -1);
    // The account row is hidden when the business has no accounts.
    accountBox_->setVisible(!accounts_.isEmpty());
    const bool cheque = mode_ == u"cheque";
    const bool in = dir_ != u"out";
    // Four labels: cheque in → "Deposit cheque to", cheque out → "Cheque drawn on", other in →
    // "Received in", other out → "Paid from".
    relabel(account_, cheque ? (in ? say("Deposit cheque to") : say("Cheque drawn on"))
                             : (in ? say("Received in") : say("Paid from")));
}

void PaymentFormScreen::showAmount()
{
    // The field is left alone when it already shows the text, so the cursor is not moved while the
    // user types.
    if (amount_->text() == alloc_.amountText())
        return;
    writing_ = true;
    amount_->setText(alloc_.amountText());
    writing_ = false;
}

void PaymentFormScreen::showParty()
{
    partyCard_->show(party_, dir_);
}

void PaymentFormScreen::showMode()
{
    for (QPushButton* chip : modeChips_) {
        // Each chip is matched to the mode by its object name suffix, which buildFormColumn set
        // from the mode.
        const bool on = chip->objectName() == QStringLiteral("pay_mode_") + mode_;
        chip->setChecked(on);
        ui::setFlag(chip, "selected", on);
    }
    chequeBox_->setVisible(mode_ == u"cheque");
    // The reference field appears for every mode except cash and cheque.
    reference_->setVisible(mode_ != u"cash" && mode_ != u"cheque");
}

void PaymentFormScreen::showBills()
{
    const int rows = table_->rowCount();
    autoButton_->setVisible(rows > 0);
    billsCard_->setVisible(rows > 0);
    // The height is rows × 56, so zero rows give an empty table, which is hidden anyway.
    bills_->setFixedHeight(rows * billRowHeight);
    QWidget* card = billsNote_->parentWidget();
    // The note card is shown only when there are no bills; its text says why.
    card->setVisible(rows == 0);
    if (!party_)
        billsNote_->setText(say("Select a party to see their unpaid bills."));
    else if (dir_ == u"out")
        billsNote_->setText(say("No unpaid purchase bills. This payment is saved as an advance."));
    else
        billsNote_->setText(say("No unpaid bills. This payment is saved as an advance."));
}

void PaymentFormScreen::showTotals()
{
    const double amount = alloc_.amount();
    const double advance = alloc_.advance();
    totalAmount_->setValue(calc::inr(amount));
    totalSettled_->setValue(calc::inr(alloc_.allocated()));
    // KV's label is found as its only QLabel other than the value label and renamed by the sign of
    // the advance.
    for (QLabel* label : totalAdvance_->findChildren<QLabel*>())
        if (label != totalAdvance_->valueLabel())
            label->setText(advance >= 0 ? say("Advance (unallocated)") : say("Over-allocated"));
    // The advance is shown unsigned, with the label and colour carrying the sign. −200 reads
    // "Over-allocated" 200 in red, 300 reads "Advance" in amber, and 0.005 stays uncoloured.
    totalAdvance_->setValue(calc::inr(std::abs(advance)));
    QString colour;
    if (advance < -0.009)
        colour = theme::argb(theme::fixed::red).name();
    else if (advance > 0.009)
        colour = theme::argb(theme::fixed::amber).name();
    totalAdvance_->valueLabel()->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
    // The colour name is also stored as a property; an empty string means no colour.
    totalAdvance_->valueLabel()->setProperty("amountColour", colour);

    const bool in = dir_ != u"out";
    bottomLabel_->setText(in ? say("Receiving") : say("Paying"));
    bottomAmount_->setAmount(amount);
    bottomAmount_->setStyleSheet(QStringLiteral("color: %1;")
                                     .arg(theme::argb(in ? theme::fixed::green : theme::fixed::red).name()));
    // The amount field's label follows the direction as well, since the direction can change after
    // build.
    relabel(amount_, in ? say("Amount received") : say("Amount paid"));
}

void PaymentFormScreen::pickParty()
{
    ui::guard(this, say("Something went wrong"), [this] {
        // The picker may answer after this screen is gone, so the callback holds a guarded
        // pointer, not this.
        QPointer<PaymentFormScreen> self(this);
        ui::pickParty(this, ctx_, dir_ == u"out" ? QStringLiteral("supplier") : QStringLiteral("customer"),
                      [self](std::optional<Party> party) {
                          // A cancelled pick (no party) or a destroyed screen does nothing.
                          if (party && self)
                              ui::guard(self, say("Something went wrong"), [&] { self->partyPicked(*party); });
                      });
    });
}

void PaymentFormScreen::partyPicked(const Party& picked)
{
    // A party of another business is ignored, and the form keeps its current party.
    if (picked.businessId != bizId_)
        return;
    // The party is read again for its current balance; the picked copy is used when the read finds
    // nothing.
    auto fresh = ctx_.state.repo().party(picked.id);
    // The same party again on an edited payment keeps what the payment settles; only its balance is new.
    if (existing_ && party_ && party_->id == picked.id) {
        party_ = fresh.value_or(picked);
        showParty();
        return;
    }
    // The amount is replaced only if it is blank or still equals the old party's due. With an old
    // due of 500 and an amount of 500, the new party's due takes over; a typed 750 is kept.
    const bool replace = alloc_.amountText().trimmed().isEmpty()
        || calc::round2(alloc_.amount()) == calc::round2(partyDue());
    party_ = fresh.value_or(picked);
    // An edited payment's own allocations still count as paid in the stored bills: its balances add them back.
    loadBills(existing_ ? stored_ : Allocations{}, false, false);
    if (replace) {
        const double due = partyDue();
        // A new due of 0.009 or less leaves the amount blank.
        alloc_.writeAmountText(due > 0.009 ? BillAllocation::numText(due) : QString());
        showAmount();
    }
    // Whatever amount results is spread over the new party's bills, oldest first.
    alloc_.autoOldestFirst();
    table_->amountsChanged();
    showParty();
    showTotals();
}

void PaymentFormScreen::chooseDirection(const QString& dir)
{
    if (existing_)
        return;
    dir_ = dir == u"out" ? QStringLiteral("out") : QStringLiteral("in");
    // The bills are reloaded for the new direction, and the amount is spread over them again.
    loadBills({}, false, false);
    alloc_.autoAllocate();
    table_->amountsChanged();
    page_->setTitle(title());
    // The toggle is set back to the value actually used, so any value other than "out" shows as
    // "in".
    if (dirToggle_)
        dirToggle_->setValue(dir_);
    showParty();
    showAccounts();
    showTotals();
}

void PaymentFormScreen::chooseMode(const QString& mode)
{
    mode_ = mode;
    // A new mode always resets the account to that mode's default, even if one was chosen by hand.
    accountId_ = ctx_.state.repo().accountForMode(bizId_, mode_);
    showMode();
    showAccounts();
}

void PaymentFormScreen::autoOldestFirst()
{
    alloc_.autoOldestFirst();
    table_->amountsChanged();
    showTotals();
}

PaymentFormScreen::Draft PaymentFormScreen::draft() const
{
    Draft d;
    Payment& payment = d.payment;
    // A new payment has an empty id and no number; an edit keeps both.
    payment.id = existing_ ? existing_->id : QString();
    payment.businessId = bizId_;
    payment.direction = dir_;
    payment.number = existing_ ? existing_->number : std::nullopt;
    payment.date = date_;
    payment.partyId = party_ ? std::optional<QString>(party_->id) : std::nullopt;
    payment.partyName = party_ ? std::optional<QString>(party_->name) : std::nullopt;
    payment.amount = alloc_.amount();
    payment.mode = mode_;
    payment.accountId = accountId_;
    // A field that is blank after trimming is stored as none, not as an empty string.
    const auto trimmed = [](const AppField* field) -> std::optional<QString> {
        const QString text = field->text().trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    payment.reference = trimmed(reference_);
    payment.note = trimmed(note_);
    // Only money taken with a bill (at the counter, or as its "Received") names it: that follows the bill
    // to another party. A payment recorded here, even from a bill, stays with its payer.
    payment.docId = existing_ ? existing_->docId : std::nullopt;
    payment.chequeId = existing_ ? existing_->chequeId : std::nullopt;
    d.allocations = alloc_.allocations();
    // Cheque details are stored only in cheque mode; in other modes they are dropped even if
    // typed. A missing cheque date falls back to the payment date.
    if (mode_ == u"cheque")
        d.cheque = ChequeInfo{.number = trimmed(chequeNumber_), .bank = trimmed(chequeBank_),
                              .date = chequeDate_.value_or(date_.date())};
    return d;
}

void PaymentFormScreen::save()
{
    // saving_ blocks a second save while one is under way or after one succeeded; notFound_ blocks
    // the empty edit page.
    if (saving_ || notFound_)
        return;
    // A bill amount still being typed counts.
    if (auto* editor = bills_->findChild<QLineEdit*>(QStringLiteral("pay_bill_editor")); editor && editor->isVisible())
        table_->setData(bills_->currentIndex(), editor->text(), Qt::EditRole);
    // Any error from the allocation is shown as a toast, and nothing is written.
    const QString error = alloc_.saveError(party_.has_value());
    if (!error.isEmpty()) {
        ui::toast(this, error, true);
        return;
    }
    saving_ = true;
    ui::setBusy(saveButton_, true);

    Draft d = draft();
    // The write runs inside ui::guard, and the screen may be gone when it returns. It is checked
    // before any member is touched.
    QPointer<PaymentFormScreen> self(this);
    QString id;
    const bool stored = ui::guard(this, say("Could not save"), [&] {
        id = MoneyQueries(ctx_.state.repo(), bizId_).savePayment(d.payment, d.allocations, d.cheque);
    });
    if (!self)
        return;
    // After a failed write the button is enabled again, and the bills are re-read so any change by
    // another window shows against the typed amounts.
    if (!stored) {
        saving_ = false;
        ui::setBusy(saveButton_, false);
        rereadBills();
        return;
    }
    // On success saving_ stays true, so another Save before the page changes does nothing.
    ui::toast(this, existing_ ? say("Payment updated") : say("Payment saved"));
    // An edit goes back to the page that opened it; opened on its own it shows the payment instead.
    if (existing_) {
        // pop returns false when there is no page to go back to; the saved payment's detail page
        // then replaces the form.
        if (!ctx_.router.pop())
            ctx_.router.replace(QStringLiteral("/money/payment/") + id);
    } else
        ctx_.router.replace(QStringLiteral("/money/payment/") + id);
}

} // namespace money
