/*
 * Builds the pieces of the document editor's line and charge lists: number cells, titled cards,
 * warning banners, the wide table's header and rows, the phone line card and the charge row. Each
 * piece reports edits through callbacks from its owner and holds no document state, except
 * ChargeRow, which writes each edit straight into the Charge it was given by reference. NumCell
 * keeps the last value it reported or was given, and only rewrites its text when focus leaves or
 * when it is not focused. The header and the wide rows size their columns from the same linecols
 * widths so that they line up. Rows and cards share the detail labels, the focus mark and the
 * Enter/Space opening rule.
 */
#include "features/docs/editor_parts.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "features/docs/doc_text.h"
#include "features/docs/doc_common.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace docs {

namespace {

using text::hasText;
using text::tx;

// Vertical centring is always added to the given horizontal alignment, and the fixed width keeps a
// row's cell as wide as its heading in the header.
QLabel* fixedLabel(const QString& text, int width, Qt::Alignment align, const char* kind)
{
    auto* label = ui::label(text, kind);
    label->setFixedWidth(width);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// How far a line's name stands in from its cell's edge, and the column's heading with it.
constexpr int itemCellInset = 6;

// An empty widget of fixed width, used between number columns in both the header and the rows so
// that the two keep the same spacing.
QWidget* spacer(int width)
{
    auto* gap = new QWidget;
    gap->setFixedWidth(width);
    return gap;
}

// The grey details text (when not empty), the amber stock warning (when given) and a refused save's
// reason (when given) under a line's name. Every label is made; an empty one stays hidden, so that a
// row can show them later.
struct DetailLabels {
    QLabel* details;
    QLabel* warning;
    QLabel* error;
};
// Returns all three labels so that WideLineRow::refresh can change their text and visibility
// later. PhoneLineCard ignores the result.
DetailLabels addDetails(QVBoxLayout* column, const QString& details, const std::optional<QString>& warning,
                        const std::optional<LineError>& error)
{
    auto* detail = ui::label(details, "caption");
    detail->setObjectName(QStringLiteral("line_details"));
    detail->setWordWrap(true);
    column->addWidget(detail);
    detail->setVisible(!details.isEmpty());
    auto* warn = new QLabel(warning.value_or(QString()));
    warn->setObjectName(QStringLiteral("line_warning"));
    warn->setWordWrap(true);
    warn->setFont(theme::current().font(12, QFont::DemiBold));
    warn->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::amber).name()));
    column->addWidget(warn);
    warn->setVisible(warning.has_value());
    // As a form says what is wrong with a field, under it.
    auto* err = ui::label(error ? error->reason : QString(), "error");
    err->setObjectName(QStringLiteral("line_error"));
    err->setWordWrap(true);
    column->addWidget(err);
    err->setVisible(error.has_value());
    return {detail, warn, err};
}

// Enter, Return or Space without a modifier: what opens a focused row or card, as a click does.
bool opensOnKey(const QKeyEvent* event)
{
    const int key = event->key();
    // The keypad modifier is masked out so that the keypad's Enter counts. Any other modifier, as
    // in Shift+Enter or Ctrl+Space, does not open.
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The mark of a focused row or card: a light tint of the primary colour inside a border of it, so that
// the owner sees which line Enter opens.
void paintFocusMark(QWidget* w)
{
    const theme::Theme& t = theme::current();
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = t.metrics.focusBorder;
    p.setPen(QPen(t.scheme.primary, pen));
    p.setBrush(theme::withAlpha(t.scheme.primary, 0.07));
    // The rectangle shrinks by half the pen on each side so that the whole stroke falls inside the
    // widget. With a 2 px border, each side moves in by 1 px.
    p.drawRoundedRect(QRectF(w->rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 8, 8);
}

// The item cell of a line row: a Tab stop that opens the line editor on a click, Enter or Space.
class ItemCell : public QWidget {
public:
    explicit ItemCell(std::function<void()> onOpen) : onOpen_(std::move(onOpen))
    {
        setObjectName(QStringLiteral("line_item_cell"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Only the focus mark is painted; the cell has no background of its own, so its child
        // labels draw over the tint.
        if (hasFocus())
            paintFocusMark(this);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (opensOnKey(event)) {
            onOpen_();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // It opens only when the button comes up inside the cell, so a press that is dragged out
        // and released elsewhere does nothing. The event still goes on to QWidget.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onOpen_();
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onOpen_;
};

} // namespace

// Numbers in the editor's cells use the same formatting as quantities elsewhere, through
// calc::qtyStr.
QString fmtNum(double value)
{
    return calc::qtyStr(value);
}

// The parts that are present are joined with " · " in a fixed order: HSN (only when showHsn), then
// batch with expiry (expiry only alongside a batch), then the serial count, then the free
// quantity, then the trimmed description. For example, batch "B1" and a free quantity of 2 give
// "Batch B1 · +2 free", with the words passed through tx.
QString lineSubtitle(const DocLine& line, bool showHsn)
{
    QStringList parts;
    if (showHsn && hasText(line.hsn))
        parts << QStringLiteral("HSN ") + *line.hsn;
    if (hasText(line.batchNo)) {
        QString batch = tx("Batch") + QLatin1Char(' ') + *line.batchNo;
        if (hasText(line.expiry))
            batch += QStringLiteral(" · ") + tx("Exp") + QLatin1Char(' ') + *line.expiry;
        parts << batch;
    }
    // The count comes from serialList(). One serial reads "1 serial" and more read "N serials";
    // none adds nothing.
    const int serials = int(line.serialList().size());
    if (serials > 0)
        parts << QString::number(serials) + QLatin1Char(' ') + (serials == 1 ? tx("serial") : tx("serials"));
    if (line.freeQty > 0)
        parts << QLatin1Char('+') + calc::qtyStr(line.freeQty) + QLatin1Char(' ') + tx("free");
    if (hasText(line.description))
        parts << line.description->trimmed();
    return parts.join(QStringLiteral(" · "));
}

// Builds one choice per entry of constants::gstRates, in that order. The label is the rate as
// qtyStr writes it plus "%", so a rate of 5 becomes "5%", and the data is the rate itself.
QList<std::pair<QString, double>> gstRateChoices()
{
    QList<std::pair<QString, double>> out;
    for (double rate : constants::gstRates)
        out.append({calc::qtyStr(rate) + QLatin1Char('%'), rate});
    return out;
}

// ---- NumCell ----

NumCell::NumCell(double value, std::function<void(double)> onChanged, const Options& options, QWidget* parent)
    : QWidget(parent), options_(options), value_(value), onChanged_(std::move(onChanged)), edit_(new QLineEdit),
      box_(new QFrame)
{
    // The optional label sits above a framed box, and the box holds the optional prefix, the edit
    // and the optional suffix.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!options.label.isEmpty()) {
        QLabel* label = ui::label(options.label, "fieldLabel");
        // The label names the cell: the keyboard placed on the cell shows it too.
        label->setBuddy(edit_);
        column->addWidget(label);
    }
    auto* box = box_;
    ui::setKind(box, "field");
    auto* row = new QHBoxLayout(box);
    // Padded cells get 10 px side and 6 px top/bottom margins; compact ones get 4 and 2.
    const int pad = options.padded ? 10 : 4;
    row->setContentsMargins(pad, options.padded ? 6 : 2, pad, options.padded ? 6 : 2);
    row->setSpacing(2);
    if (!options.prefix.isEmpty())
        row->addWidget(ui::label(options.prefix, "muted"));
    edit_->setObjectName(QStringLiteral("num_cell_edit"));
    edit_->setFrame(false);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    edit_->setAlignment(options.align | Qt::AlignVCenter);
    edit_->setPlaceholderText(options.hint);
    edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // No minus sign and no grouping comma: quantities, rates and discounts are never negative here.
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), edit_));
    edit_->setText(textFor(value));
    row->addWidget(edit_, 1);
    if (!options.suffix.isEmpty())
        row->addWidget(ui::label(options.suffix, "muted"));
    column->addWidget(box);
    // The filter catches the edit's focus-out, so the held value can be shown again once the owner
    // may have changed it.
    edit_->installEventFilter(this);
    ui::selectAllOnFocus(edit_);
    // textEdited fires only for typing, not for setText. Because of that, setValue and
    // showValueIfDifferent never echo a value back to onChanged.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // What is reported is held until the owner says otherwise (a limit, a rounding): an owner that
        // keeps the number as typed, or has not drawn the cell again yet, leaves it showing on leaving.
        value_ = ui::parseNum(text);
        if (onChanged_)
            onChanged_(value_);
    });
}

QString NumCell::text() const
{
    return edit_->text();
}

// With blankZero, a zero shows as empty text, so the placeholder hint shows instead. The line
// discount uses this with hint "0".
QString NumCell::textFor(double value) const
{
    if (options_.blankZero && value == 0)
        return {};
    return fmtNum(value);
}

void NumCell::showValueIfDifferent()
{
    // The text is rewritten only when it parses to a different number. Typed "5." or "05" for a
    // held 5 stays as typed, while a held 100 replaces a typed 120.
    if (ui::parseNum(edit_->text()) != value_)
        edit_->setText(textFor(value_));
}

void NumCell::setValue(double value)
{
    // While the edit has focus, only the held value changes, so the caret and the text being typed
    // are left alone. The new value appears on focus-out through eventFilter.
    value_ = value;
    if (!edit_->hasFocus())
        showValueIfDifferent();
}

void NumCell::setInvalid(bool invalid)
{
    // Marks the framed box, not the edit, with the "invalid" flag, so the style can draw the whole
    // field as in error.
    ui::setFlag(box_, "invalid", invalid);
}

bool NumCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        // For example, if the owner calls setValue(100) while 120 is typed, leaving the cell
        // replaces 120 with 100.
        if (event->type() == QEvent::FocusOut)
            showValueIfDifferent();
    }
    // The event is never consumed, so the edit still handles its own focus-out.
    return QWidget::eventFilter(watched, event);
}

// ---- EditorCard, WarnBanner ----

EditorCard::EditorCard(const std::optional<QString>& title, QWidget* child, QWidget* trailing, QWidget* parent)
    : QFrame(parent)
{
    // A title row is built only when a title is given. The trailing widget is placed only in that
    // row, so without a title it is not added.
    setObjectName(QStringLiteral("editor_card"));
    ui::setKind(this, "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(0);
    if (title) {
        auto* head = new QHBoxLayout;
        head->setContentsMargins(0, 0, 0, 10);
        auto* label = ui::textLabel(*title, theme::Text::titleSmall, QFont::Bold);
        label->setObjectName(QStringLiteral("editor_card_title"));
        head->addWidget(label, 1);
        if (trailing)
            head->addWidget(trailing);
        column->addLayout(head);
    }
    if (child)
        column->addWidget(child);
}

// The background is the given colour at 10% alpha. The icon and the text use the full colour, and
// the icon stays at the top when the text wraps.
WarnBanner::WarnBanner(const QString& text, const QColor& color, QWidget* parent) : QFrame(parent), text_(new QLabel(text))
{
    setObjectName(QStringLiteral("warn_banner"));
    setStyleSheet(QStringLiteral("QFrame#warn_banner { background: %1; border-radius: 10px; }")
                      .arg(theme::withAlpha(color, 0.10).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(new ui::IconView(Icon::warning, 18, color), 0, Qt::AlignTop);
    text_->setObjectName(QStringLiteral("warn_banner_text"));
    text_->setWordWrap(true);
    text_->setFont(theme::current().font(13, QFont::DemiBold));
    text_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    row->addWidget(text_, 1);
}

void WarnBanner::setText(const QString& text)
{
    text_->setText(text);
}

QString WarnBanner::text() const
{
    return text_->text();
}

// ---- LineHeader, WideLineRow ----

LineHeader::LineHeader(bool showGst, QWidget* parent) : QWidget(parent)
{
    // The headings use the same linecols widths and gap spacers as WideLineRow. The GST heading
    // appears only with showGst, which must match the flag the rows were built with. The last
    // spacer takes the place of the rows' remove button.
    setObjectName(QStringLiteral("line_header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 6);
    row->setSpacing(0);
    const auto head = [](const QString& text, int width, Qt::Alignment align) {
        auto* label = ui::textLabel(text, theme::Text::labelSmall, QFont::Bold);
        label->setProperty("kind", QStringLiteral("muted"));
        if (width > 0)
            label->setFixedWidth(width);
        label->setAlignment(align | Qt::AlignVCenter);
        return label;
    };
    row->addWidget(head(QStringLiteral("#"), linecols::position, Qt::AlignLeft));
    auto* item = head(tx("Item"), 0, Qt::AlignLeft);
    // Indented by the same inset as the item cell's margin, so the heading starts where the line
    // names do.
    item->setIndent(itemCellInset);
    row->addWidget(item, 1);
    row->addWidget(head(tx("Qty"), linecols::qty, Qt::AlignRight));
    row->addWidget(spacer(linecols::gap));
    row->addWidget(head(tx("Rate"), linecols::rate, Qt::AlignRight));
    row->addWidget(spacer(linecols::gap));
    row->addWidget(head(tx("Disc") + QStringLiteral(" %"), linecols::disc, Qt::AlignRight));
    if (showGst)
        row->addWidget(head(QStringLiteral("GST"), linecols::gst, Qt::AlignRight));
    row->addWidget(head(tx("Amount"), linecols::amount, Qt::AlignRight));
    row->addWidget(spacer(linecols::remove));
}

// Puts the unit first and then the subtitle. Unit "kg" with subtitle "+2 free" gives "kg · +2
// free"; with neither, the result is empty and the label stays hidden.
QString WideLineRow::detailsText(const DocLine& line, bool showHsn)
{
    QStringList parts;
    if (hasText(line.unit))
        parts << *line.unit;
    const QString subtitle = lineSubtitle(line, showHsn);
    if (!subtitle.isEmpty())
        parts << subtitle;
    return parts.join(QStringLiteral(" · "));
}

QString WideLineRow::gstText(const DocLine& line)
{
    // The asterisk marks a rate entered inclusive of tax, so 12 with priceInclTax shows as "12%*".
    return calc::qtyStr(line.taxRate) + QLatin1Char('%') + (line.priceInclTax ? QStringLiteral("*") : QString());
}

WideLineRow::WideLineRow(int index, const DocLine& line, bool showGst, bool isIgst, bool showHsn, Callbacks callbacks,
                         const std::optional<QString>& warning, const std::optional<LineError>& error, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), showGst_(showGst), isIgst_(isIgst), showHsn_(showHsn),
      itemCell_(new ItemCell([this] {
          if (callbacks_.onEdit)
              callbacks_.onEdit();
      }))
{
    // Each row starts with a divider, then one row of cells in the header's column order:
    // position, item, qty, rate, discount, GST when shown, amount, remove.
    setObjectName(QStringLiteral("wide_line_row"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(ui::divider());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(0);
    outer->addLayout(row);

    // The position shown is 1-based: index 0 shows "1".
    position_ = fixedLabel(QString::number(index + 1), linecols::position, Qt::AlignLeft, "muted");
    row->addWidget(position_, 0, Qt::AlignTop);

    auto* item = new QVBoxLayout(itemCell_);
    // Room for the focus mark around the name.
    item->setContentsMargins(itemCellInset, 4, 8, 4);
    item->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    auto* name = ui::textLabel(line.name, theme::Text::bodyMedium, QFont::DemiBold);
    name->setObjectName(QStringLiteral("line_name"));
    name->setWordWrap(true);
    // The name is held to two lines (plus 2 px). The Ignored horizontal policy keeps a long name
    // from widening the item column beyond its stretch share.
    name->setMaximumHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 2);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameRow->addWidget(name, 1);
    name_ = name;
    nameRow->addWidget(new ui::IconView(Icon::edit, 14, theme::Role::muted), 0, Qt::AlignTop);
    item->addLayout(nameRow);
    const DetailLabels labels = addDetails(item, detailsText(line, showHsn), warning, error);
    details_ = labels.details;
    warning_ = labels.warning;
    error_ = labels.error;
    row->addWidget(itemCell_, 1);

    auto* qty = qty_ = new NumCell(line.qty, [this](double v) { if (callbacks_.onQty) callbacks_.onQty(v); },
                            {.align = Qt::AlignRight, .padded = true});
    qty->setObjectName(QStringLiteral("line_qty"));
    qty->setFixedWidth(linecols::qty);
    // The quantity cell is framed as invalid only when a refused save blamed the quantity.
    qty->setInvalid(error && error->onQty);
    row->addWidget(qty, 0, Qt::AlignTop);
    row->addWidget(spacer(linecols::gap));
    auto* rate = rate_ = new NumCell(line.rate, [this](double v) { if (callbacks_.onRate) callbacks_.onRate(v); },
                             {.prefix = QStringLiteral("₹"), .align = Qt::AlignRight, .padded = true});
    rate->setObjectName(QStringLiteral("line_rate"));
    rate->setFixedWidth(linecols::rate);
    row->addWidget(rate, 0, Qt::AlignTop);
    row->addWidget(spacer(linecols::gap));
    // Which discount cell is built is fixed for the row's life, and refresh updates whichever
    // exists. With a rupee discount, a click on its label reaches onEdit through eventFilter, and
    // disc_ stays null.
    if (line.discountAmt > 0) {
        // A rupee discount is changed in the line editor only.
        auto* amount = fixedLabel(calc::inr(line.discountAmt), linecols::disc, Qt::AlignRight, "muted");
        amount->setObjectName(QStringLiteral("line_disc_amount"));
        amount->setCursor(Qt::PointingHandCursor);
        amount->installEventFilter(this);
        discAmount_ = amount;
        row->addWidget(amount, 0, Qt::AlignTop);
    } else {
        auto* disc = disc_ = new NumCell(line.discountPct, [this](double v) { if (callbacks_.onDisc) callbacks_.onDisc(v); },
                                 {.hint = QStringLiteral("0"), .blankZero = true, .align = Qt::AlignRight, .padded = true});
        disc->setObjectName(QStringLiteral("line_disc"));
        disc->setFixedWidth(linecols::disc);
        row->addWidget(disc, 0, Qt::AlignTop);
    }
    if (showGst) {
        auto* gst = fixedLabel(gstText(line), linecols::gst, Qt::AlignRight, "muted");
        gst->setObjectName(QStringLiteral("line_gst"));
        row->addWidget(gst, 0, Qt::AlignTop);
        gst_ = gst;
    }
    // The amount comes from lineAmount with the GST and IGST flags. isIgst is kept because refresh
    // may pass a new value, while showGst_ is fixed here.
    auto* amount = amount_ = fixedLabel(calc::inr(lineAmount(line, showGst, isIgst)), linecols::amount, Qt::AlignRight, nullptr);
    amount->setObjectName(QStringLiteral("line_amount"));
    amount->setFont(theme::current().font(theme::Text::bodyMedium));
    // Bold is applied on top of the body font just set, so the amount keeps that size.
    QFont bold = amount->font();
    bold.setBold(true);
    amount->setFont(bold);
    row->addWidget(amount, 0, Qt::AlignTop);
    auto* remove = ui::iconButton(Icon::close, tx("Remove"));
    remove->setObjectName(QStringLiteral("line_remove"));
    remove->setFixedWidth(linecols::remove);
    connect(remove, &QToolButton::clicked, this, [this] {
        if (callbacks_.onRemove)
            callbacks_.onRemove();
    });
    row->addWidget(remove, 0, Qt::AlignTop);
}

void WideLineRow::refresh(int index, const DocLine& line, bool isIgst, const std::optional<QString>& warning,
                          const std::optional<LineError>& error)
{
    // Updates the row in place rather than building a new one. A number cell with focus keeps what
    // is being typed, because setValue only stores the value while focused.
    position_->setText(QString::number(index + 1));
    name_->setText(line.name);
    const QString details = detailsText(line, showHsn_);
    details_->setText(details);
    details_->setVisible(!details.isEmpty());
    warning_->setText(warning.value_or(QString()));
    warning_->setVisible(warning.has_value());
    error_->setText(error ? error->reason : QString());
    error_->setVisible(error.has_value());
    qty_->setInvalid(error && error->onQty);
    qty_->setValue(line.qty);
    rate_->setValue(line.rate);
    if (disc_)
        disc_->setValue(line.discountPct);
    if (discAmount_)
        discAmount_->setText(calc::inr(line.discountAmt));
    if (gst_)
        gst_->setText(gstText(line));
    isIgst_ = isIgst;
    amount_->setText(calc::inr(lineAmount(line, showGst_, isIgst_)));
}

bool WideLineRow::eventFilter(QObject* watched, QEvent* event)
{
    // Only a release on the rupee discount label is taken: it opens the line editor and is
    // consumed. Everything else passes through.
    if (discAmount_ && watched == discAmount_ && event->type() == QEvent::MouseButtonRelease) {
        if (callbacks_.onEdit)
            callbacks_.onEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- PhoneLineCard ----

QString PhoneLineCard::figuresText(const DocLine& line, bool showGst)
{
    // The first part is always "qty unit × rate". For qty 2, unit "pcs" and a 10% discount, it
    // reads "2 pcs × " then the rate as calc::inr writes it, then " · -10%". GST is added only
    // when shown and above zero.
    QStringList parts;
    parts << calc::qtyStr(line.qty) + QLatin1Char(' ') + line.unit.value_or(QString()) + QStringLiteral(" × ") + calc::inr(line.rate);
    if (line.discountPct > 0)
        parts << QLatin1Char('-') + calc::qtyStr(line.discountPct) + QLatin1Char('%');
    if (line.discountAmt > 0)
        parts << QLatin1Char('-') + calc::inr(line.discountAmt);
    if (showGst && line.taxRate > 0)
        parts << QStringLiteral("GST ") + calc::qtyStr(line.taxRate) + QLatin1Char('%') +
                     (line.priceInclTax ? QLatin1Char(' ') + tx("incl.") : QString());
    return parts.join(QStringLiteral(" · "));
}

PhoneLineCard::PhoneLineCard(const DocLine& line, bool showGst, bool isIgst, bool showHsn, std::function<void(double)> onStep,
                             std::function<void()> onEdit, std::function<void()> onRemove,
                             const std::optional<QString>& warning, const std::optional<LineError>& error,
                             QWidget* parent)
    : QFrame(parent), onEdit_(std::move(onEdit))
{
    // The whole card is one focus stop that opens the editor on a click, Enter or Space. The
    // stepper buttons and remove are separate buttons with actions of their own.
    setObjectName(QStringLiteral("phone_line_card"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    // Room for the focus mark around the name.
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto* name = new QLabel(line.name);
    name->setObjectName(QStringLiteral("line_name"));
    name->setWordWrap(true);
    name->setFont(theme::current().font(15, QFont::DemiBold));
    left->addWidget(name);
    auto* figures = ui::label(figuresText(line, showGst), "muted");
    figures->setObjectName(QStringLiteral("line_figures"));
    figures->setWordWrap(true);
    left->addWidget(figures);
    addDetails(left, lineSubtitle(line, showHsn), warning, error);
    row->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    auto* amount = new QLabel(calc::inr(lineAmount(line, showGst, isIgst)));
    amount->setObjectName(QStringLiteral("line_amount"));
    QFont bold = theme::current().font(theme::Text::bodyMedium);
    bold.setBold(true);
    amount->setFont(bold);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(amount, 0, Qt::AlignRight);
    auto* stepper = new QFrame;
    stepper->setObjectName(QStringLiteral("line_stepper"));
    // A quantity a save refused is marked as a field's error is.
    const QColor stepperBorder = error && error->onQty ? theme::argb(theme::fixed::red) : theme::current().inputBorder;
    stepper->setStyleSheet(QStringLiteral("QFrame#line_stepper { border: 1px solid %1; border-radius: 10px; }")
                               .arg(stepperBorder.name()));
    auto* steps = new QHBoxLayout(stepper);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    // The step is always one whole unit; the owner decides what a quantity at or below 0 means.
    const auto stepButton = [&](const QString& sign, const QString& name, double step) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        button->setFixedSize(40, 36);
        button->setAutoRaise(true);
        button->setText(sign);
        button->setFont(theme::current().font(18, QFont::DemiBold));
        // onStep and the step are copied into each button's handler. That matters because
        // stepButton captures by reference and is only valid while the constructor runs.
        connect(button, &QToolButton::clicked, this, [onStep, step] {
            if (onStep)
                onStep(step);
        });
        return button;
    };
    auto* minus = stepButton(QStringLiteral("−"), QStringLiteral("step_minus"), -1);
    // At 1 or less the next press takes the line away, as on the counter.
    minus->setIconSize(QSize(18, 18));
    ui::setStepperMinus(minus, line.qty <= 1);
    steps->addWidget(minus);
    auto* qty = new QLabel(calc::qtyStr(line.qty));
    qty->setObjectName(QStringLiteral("step_qty"));
    qty->setMinimumWidth(28);
    qty->setAlignment(Qt::AlignCenter);
    qty->setFont(bold);
    steps->addWidget(qty);
    steps->addWidget(stepButton(QStringLiteral("+"), QStringLiteral("step_plus"), 1));
    // Removing takes a stop of its own after the stepper, as in the line table.
    auto* remove = ui::iconButton(Icon::close, tx("Remove"));
    remove->setObjectName(QStringLiteral("line_remove"));
    connect(remove, &QToolButton::clicked, this, [onRemove] {
        if (onRemove)
            onRemove();
    });
    auto* stepRow = new QHBoxLayout;
    stepRow->setSpacing(4);
    stepRow->addWidget(stepper);
    stepRow->addWidget(remove);
    right->addLayout(stepRow);
    row->addLayout(right);
}

void PhoneLineCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Opens only for a left-button release inside the card and only when an onEdit was given. The
    // event still reaches QFrame.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onEdit_)
        onEdit_();
    QFrame::mouseReleaseEvent(event);
}

void PhoneLineCard::keyPressEvent(QKeyEvent* event)
{
    if (opensOnKey(event) && onEdit_) {
        onEdit_();
        return;
    }
    QFrame::keyPressEvent(event);
}

void PhoneLineCard::paintEvent(QPaintEvent* event)
{
    // The focus mark is drawn first so that QFrame's own painting lands on top of it.
    if (hasFocus())
        paintFocusMark(this);
    QFrame::paintEvent(event);
}

// ---- ChargeRow ----

ChargeRow::ChargeRow(Charge& charge, bool showGst, std::function<void()> onChanged, std::function<void()> onRemove,
                     bool showHsn, std::function<QString(const QString&)> suggestHsn, QWidget* parent)
    : QWidget(parent), charge_(charge)
{
    // charge_ refers to the caller's Charge, which must outlive this row. Every edit writes into
    // it before onChanged is called, so the owner reads the new value from its own data.
    setObjectName(QStringLiteral("charge_row"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    rows->addLayout(row);
    row_ = row;
    below_ = new QHBoxLayout;
    below_->setSpacing(8);
    rows->addLayout(below_);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(4);
    nameColumn->addWidget(ui::label(tx("Charge"), "fieldLabel"));
    auto* name = name_ = new QLineEdit(charge.name);
    name->setObjectName(QStringLiteral("charge_name"));
    nameColumn->addWidget(name);
    row->addLayout(nameColumn, 3);
    connect(name, &QLineEdit::textEdited, this, [this, onChanged](const QString& text) {
        charge_.name = text;
        if (onChanged)
            onChanged();
    });
    auto* amount = amount_ = new NumCell(charge.amount,
                               [this, onChanged](double v) {
                                   charge_.amount = v;
                                   if (onChanged)
                                       onChanged();
                               },
                               {.prefix = QStringLiteral("₹"), .label = tx("Amount"), .align = Qt::AlignRight, .padded = true});
    amount->setObjectName(QStringLiteral("charge_amount"));
    row->addWidget(amount, 2, Qt::AlignBottom);
    if (showGst) {
        auto* gstColumn = new QVBoxLayout;
        gstColumn->setSpacing(4);
        gstColumn->addWidget(ui::label(QStringLiteral("GST"), "fieldLabel"));
        auto* rate = new QComboBox;
        rate->setObjectName(QStringLiteral("charge_gst"));
        rate->setFixedWidth(92);
        // A taxRate that matches no choice exactly, since doubles are compared with ==, shows the
        // first choice. charge_.taxRate stays as it was until the owner picks one.
        int current = 0;
        for (const auto& [text, value] : gstRateChoices()) {
            if (value == charge.taxRate)
                current = rate->count();
            rate->addItem(text, value);
        }
        rate->setCurrentIndex(current);
        // activated fires only when the user picks a choice, so the setCurrentIndex above does not
        // report a change.
        connect(rate, &QComboBox::activated, this, [this, rate, onChanged](int index) {
            charge_.taxRate = rate->itemData(index).toDouble();
            if (onChanged)
                onChanged();
        });
        gstColumn->addWidget(rate);
        row->addLayout(gstColumn);
    }
    if (showHsn) {
        // The HSN summary files a charge under this code; without one the portal refuses the return.
        hsnBox_ = new QWidget;
        auto* hsnColumn = new QVBoxLayout(hsnBox_);
        hsnColumn->setContentsMargins(0, 0, 0, 0);
        hsnColumn->setSpacing(4);
        hsnColumn->addWidget(ui::label(QStringLiteral("HSN/SAC"), "fieldLabel"));
        auto* hsn = new QLineEdit(charge.hsn);
        hsn->setObjectName(QStringLiteral("charge_hsn"));
        hsn->setFixedWidth(84);
        // Digits only, up to eight; the trimmed text is stored on each edit.
        hsn->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), hsn));
        hsnColumn->addWidget(hsn);
        row->addWidget(hsnBox_);
        connect(hsn, &QLineEdit::textEdited, this, [this, onChanged](const QString& text) {
            charge_.hsn = text.trimmed();
            if (onChanged)
                onChanged();
        });
        // A code is suggested only when the name editing ends while the HSN field is empty, so a
        // typed code is never replaced. charge_ and onChanged are updated by hand because setText
        // does not fire textEdited.
        if (suggestHsn)
            connect(name, &QLineEdit::editingFinished, this, [this, name, hsn, suggestHsn, onChanged] {
                if (!hsn->text().trimmed().isEmpty())
                    return;
                const QString code = suggestHsn(name->text());
                if (code.isEmpty())
                    return;
                hsn->setText(code);
                charge_.hsn = code;
                if (onChanged)
                    onChanged();
            });
    }
    auto* remove = ui::iconButton(Icon::close, tx("Remove"));
    remove->setObjectName(QStringLiteral("charge_remove"));
    connect(remove, &QToolButton::clicked, this, [onRemove] {
        if (onRemove)
            onRemove();
    });
    row->addWidget(remove, 0, Qt::AlignBottom);
}

QWidget* ChargeRow::firstToFill() const
{
    // The name edit is the first field to fill while the name is blank; otherwise it is the
    // amount's edit.
    if (charge_.name.trimmed().isEmpty())
        return name_;
    return amount_->lineEdit();
}

void ChargeRow::resizeEvent(QResizeEvent* event)
{
    // The switch happens only when the width crosses 560 px, since narrowHsn_ remembers the last
    // state. Rows without an HSN box never move anything.
    QWidget::resizeEvent(event);
    // On a narrow window the code goes under the name, so that the name keeps room to be read.
    const bool narrow = width() < 560;
    if (!hsnBox_ || narrow == narrowHsn_)
        return;
    narrowHsn_ = narrow;
    if (narrow) {
        row_->removeWidget(hsnBox_);
        below_->addWidget(hsnBox_);
        below_->addStretch(1);
    } else {
        while (QLayoutItem* item = below_->takeAt(0))
            delete item; // the layout's handle only: the box itself moves back
        // The box goes back in front of the last widget, the remove button, which restores the
        // order name, amount, GST, HSN, remove.
        row_->insertWidget(row_->count() - 1, hsnBox_);
    }
}

} // namespace docs
