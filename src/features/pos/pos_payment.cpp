/*
 * Runs the payment block of the sales screen: a single payment mode or a split across several, the
 * cash received with change or shortfall, a notice for an unpaid or overpaid balance, and a UPI QR
 * for the amount due. PaymentFigures::of gathers the figures from the controller, and refresh
 * redraws the whole panel from the cart whenever the controller's changed signal or the theme
 * notifier fires. Cash and split edits write straight into the controller's cart and emit changed,
 * which comes back into refresh. The refreshing_ flag stops text that refresh puts into fields
 * from being read back as user input. QrView encodes its text with ZXing once per new text and
 * paints the grid scaled to whole pixels.
 */
#include "features/pos/pos_payment.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "features/pos/pos_fields.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cmath>

namespace pos {


// "upi" comes back untranslated. The codes in the table come back as the translated English word.
// Any other code comes back as it is, so "cheque" shows as "cheque".
QString posModeLabel(const QString& mode)
{
    if (mode == u"upi")
        return QStringLiteral("UPI");
    static const QHash<QString, QString> labels{{QStringLiteral("cash"), QStringLiteral("Cash")},
                                                {QStringLiteral("card"), QStringLiteral("Card")},
                                                {QStringLiteral("credit"), QStringLiteral("Credit")},
                                                {QStringLiteral("bank"), QStringLiteral("Bank")},
                                                {QStringLiteral("wallet"), QStringLiteral("Wallet")}};
    const auto it = labels.constFind(mode);
    return it == labels.cend() ? mode : i18n::tr(*it);
}

// Any code not tested here, "wallet" included, gets the wallet icon.
Icon posModeIcon(const QString& mode)
{
    if (mode == u"cash")
        return Icon::rupee;
    if (mode == u"upi")
        return Icon::scan;
    if (mode == u"card")
        return Icon::receipt;
    if (mode == u"credit")
        return Icon::history;
    if (mode == u"bank")
        return Icon::bank;
    return Icon::wallet;
}

// The caller supplies the total, and refresh passes 0 for an empty cart. The balance is the total
// less what is paid now, rounded to paise: a total of 500 with 450 paid gives 50.
PaymentFigures PaymentFigures::of(const PosController& controller, double total)
{
    const Cart& cart = controller.cart();
    PaymentFigures f;
    f.total = total;
    f.cashDue = controller.cashDue(cart, total);
    f.upiDue = controller.upiDue(cart, total);
    f.balance = calc::round2(total - controller.paidNow(cart, total));
    // A missing UPI ID, or one that is only spaces, ends up as an empty string.
    f.upiId = controller.biz().upiId.value_or(QString()).trimmed();
    f.demo = controller.biz().get(QStringLiteral("is_demo"), false);
    f.hasParty = cart.party.has_value();
    return f;
}

// The ±0.009 bounds ignore rounding remainders below a paisa. A positive balance is amber, and
// only when no party is set does it add "pick a customer" and turn on the Pick button. A negative
// balance is red and shows the excess. Anything in between gives no notice.
std::optional<PayNotice> PaymentFigures::balanceNotice() const
{
    if (balance > 0.009) {
        QString text = i18n::tr(QStringLiteral("Unpaid (credit)")) + QStringLiteral(": ") + calc::inr(balance);
        if (!hasParty)
            text += QStringLiteral(" · ") + i18n::tr(QStringLiteral("pick a customer"));
        return PayNotice{theme::fixed::amber, text, !hasParty};
    }
    if (balance < -0.009)
        return PayNotice{theme::fixed::red, i18n::tr(QStringLiteral("Payments are more than the bill by")) + QLatin1Char(' ') + calc::inr(-balance)};
    return std::nullopt;
}

QString PaymentFigures::upiLink(const Business& business) const
{
    return calc::upiLink(business.name, i18n::tr(QStringLiteral("Bill payment")), upiId, upiDue);
}

// A colour of 0 tells the panel to use the normal text colour. With nothing received the full due
// shows as "Cash due". Received 500 against 432.50 gives Return 67.50 in green; received 400 gives
// Short 32.50 in red.
ChangeFigure changeFigure(double received, double due)
{
    if (received <= 0)
        return {i18n::tr(QStringLiteral("Cash due")), due, 0};
    const double change = calc::round2(received - due);
    if (change >= 0)
        return {i18n::tr(QStringLiteral("Return")), change, theme::fixed::green};
    return {i18n::tr(QStringLiteral("Short")), -change, theme::fixed::red};
}

// Zero or a negative amount gives an empty field rather than "0", so the field stays blank until
// something is typed.
QString amountText(double amount)
{
    return amount <= 0 ? QString() : calc::qtyStr(calc::round2(amount));
}

// ---- QR ------------------------------------------------------------------------------------------

QrView::QrView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(132, 132);
}

void QrView::setText(const QString& text)
{
    // The same text returns early, so repeated refreshes do not re-encode the code.
    if (text == text_)
        return;
    text_ = text;
    modules_.clear();
    if (!text.isEmpty()) {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        // No margin here, because paintEvent draws the quiet zone from whatever space is left.
        writer.setMargin(0);
        // A width and height of 0 let the writer return the bare module grid, one bit per module,
        // with no scaling.
        const ZXing::BitMatrix m = writer.encode(text.toStdWString(), 0, 0);
        for (int y = 0; y < m.height(); ++y) {
            // The rows are stored so that modules_[y][x] is the module at column x of row y.
            QList<bool> row(m.width());
            for (int x = 0; x < m.width(); ++x)
                row[x] = m.get(x, y);
            modules_ << row;
        }
    }
    update();
}

void QrView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), 12, 12);
    // The white rounded card is painted even when there is no code.
    p.fillPath(square, Qt::white);
    if (modules_.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing, false);
    // Whole pixels per module keep the code sharp for any camera; the quiet zone is what is left over.
    const int n = int(modules_.size());
    // The row count n also serves as the column count, since every row holds the full width of the
    // square code. With 132 px and 25 modules: (132 − 16) / 25 = 4 px per module, a side of 100
    // and an offset of 16 on each side.
    const int module = std::max(1, (std::min(width(), height()) - 16) / n);
    const int side = module * n;
    const QPoint at((width() - side) / 2, (height() - side) / 2);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (modules_[y][x])
                p.fillRect(at.x() + x * module, at.y() + y * module, module, module, Qt::black);
}

// ---- panel ---------------------------------------------------------------------------------------

namespace {

QString colorCss(QRgb color) { return theme::argb(color).name(); }

// A colour of 0 sets no style sheet, so the label keeps the palette colour.
QLabel* coloured(const QString& text, double size, int weight, QRgb color = 0)
{
    auto* l = new QLabel(text);
    l->setFont(theme::current().font(size, weight));
    if (color)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(color)));
    return l;
}

QFont tabular(double size, int weight)
{
    return theme::current().font(size, weight);
}

// One line of text cut with an ellipsis at whatever width the layout gives it.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The text is cut to the contents width on each paint. Together with the Ignored size policy
    // given to the UPI ID label, this lets a long ID shrink with the card instead of widening it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect(), int(alignment() | Qt::AlignVCenter), fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

} // namespace

// One payment of a split: its mode, its amount and a remove button.
class PaymentPanel::SplitRow : public QWidget {
public:
    // index_ is the row's position in cart.splits. Rows are rebuilt whenever the count changes,
    // but each handler still checks index_ against the list, because a removal shrinks the list
    // before the old rows are deleted.
    SplitRow(PaymentPanel* panel, int index) : index_(index)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        mode_ = new QComboBox;
        mode_->setObjectName(QStringLiteral("split_mode"));
        mode_->setFixedWidth(128);
        // Credit is not offered as a split mode, only on the single-mode tiles.
        for (const char* m : {"cash", "upi", "card", "bank", "wallet"}) {
            const QString code = QString::fromLatin1(m);
            mode_->addItem(icons::icon(posModeIcon(code), theme::current().text), posModeLabel(code), code);
        }
        amount_ = new AppField(QString(), {.number = true, .prefix = QStringLiteral("₹ ")});
        amount_->setObjectName(QStringLiteral("split_amount"));
        noNegatives(amount_);
        amount_->lineEdit()->setAlignment(Qt::AlignRight);
        amount_->lineEdit()->setFont(tabular(15, QFont::Bold));
        remove_ = ui::iconButton(Icon::close, i18n::tr(QStringLiteral("Remove")));
        remove_->setObjectName(QStringLiteral("split_remove"));
        row->addWidget(mode_);
        row->addWidget(amount_, 1);
        row->addWidget(remove_);

        PosController& c = panel->controller_;
        // activated fires only on a user pick, not on setCurrentIndex in show, so refresh never
        // writes the mode back. An empty item data falls back to cash.
        connect(mode_, &QComboBox::activated, this, [this, &c](int i) {
            QList<PayEntry>& s = c.cart().splits;
            if (index_ < s.size()) {
                const QString m = mode_->itemData(i).toString();
                s[index_].mode = m.isEmpty() ? QStringLiteral("cash") : m;
                Q_EMIT c.changed();
            }
        });
        // The refreshing_ guard keeps the setText that show performs during refresh from being
        // written back into the cart.
        connect(amount_, &AppField::changed, this, [this, panel, &c](const QString& text) {
            QList<PayEntry>& s = c.cart().splits;
            if (panel->refreshing_ || index_ >= s.size())
                return;
            s[index_].amount = ui::parseNum(text);
            Q_EMIT c.changed();
        });
        connect(remove_, &QToolButton::clicked, this, [this, &c] {
            QList<PayEntry>& s = c.cart().splits;
            // Removal needs at least two entries, so this button can never empty the split.
            if (s.size() >= 2 && index_ < s.size()) {
                s.removeAt(index_);
                Q_EMIT c.changed();
            }
        });
        amount_->setText(amountText(c.cart().splits.value(index_).amount));
    }

    void show(const PayEntry& entry, bool removable)
    {
        // An unknown mode gives findData −1, which is clamped to the first item, cash.
        mode_->setCurrentIndex(std::max(0, mode_->findData(entry.mode)));
        // The field is rewritten only when it differs by more than 0.004. So "12." typed for an
        // amount of 12 stays as typed, and the cursor is not disturbed.
        if (std::abs(ui::parseNum(amount_->text()) - entry.amount) > 0.004)
            amount_->setText(amountText(entry.amount));
        remove_->setEnabled(removable);
    }

private:
    int index_;
    QComboBox* mode_;
    AppField* amount_;
    QToolButton* remove_;
};

// Sections are built top to bottom: header, mode tiles, split rows, notice, cash calculator, UPI
// card and missing-UPI note. refresh decides which of them are visible.
PaymentPanel::PaymentPanel(PosController& controller, std::function<void()> onPickCustomer, QWidget* parent)
    : QWidget(parent), controller_(controller), onPickCustomer_(std::move(onPickCustomer))
{
    setObjectName(QStringLiteral("payment_panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* title = coloured(i18n::tr(QStringLiteral("Payment")), 15, QFont::Bold);
    header->addWidget(title);
    header->addStretch(1);
    splitButton_ = ui::textButton(i18n::tr(QStringLiteral("Split")), Icon::swap);
    splitButton_->setObjectName(QStringLiteral("pay_split"));
    header->addWidget(splitButton_);
    column->addLayout(header);
    // In split mode the button leaves the split by taking the first entry's mode, or cash when
    // there is none. Otherwise it starts a split over the current total.
    connect(splitButton_, &QPushButton::clicked, this, [this] {
        Cart& c = controller_.cart();
        if (c.split)
            controller_.setMode(c.splits.isEmpty() ? QStringLiteral("cash") : c.splits.first().mode);
        else
            controller_.startSplit(figures_.total);
    });

    tiles_ = new QWidget;
    auto* tileRow = new QHBoxLayout(tiles_);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(8);
    for (const char* m : {"cash", "upi", "card", "credit"}) {
        const QString code = QString::fromLatin1(m);
        auto* tile = new QToolButton;
        tile->setText(posModeLabel(code));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setObjectName(QStringLiteral("pay_mode_") + code);
        tile->setProperty("mode", code);
        tile->setFixedHeight(52);
        tile->setIconSize(QSize(20, 20));
        tile->setCursor(Qt::PointingHandCursor);
        tile->setMinimumWidth(64);
        // Each tile gets a stretch of 1, so the four tiles share the row width evenly.
        tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(tile, &QToolButton::clicked, this, [this, code] { controller_.setMode(code); });
        tileButtons_ << tile;
        tileRow->addWidget(tile, 1);
    }
    column->addWidget(tiles_);

    splitBox_ = new QWidget;
    auto* splitColumn = new QVBoxLayout(splitBox_);
    splitColumn->setContentsMargins(0, 0, 0, 0);
    splitColumn->setSpacing(8);
    splitRows_ = new QVBoxLayout;
    splitRows_->setSpacing(8);
    splitColumn->addLayout(splitRows_);
    auto* addMode = ui::textButton(i18n::tr(QStringLiteral("Add payment mode")), Icon::add);
    addMode->setObjectName(QStringLiteral("pay_add_split"));
    connect(addMode, &QPushButton::clicked, this, [this] { controller_.addSplit(figures_.total); });
    splitColumn->addWidget(addMode, 0, Qt::AlignLeft);
    column->addWidget(splitBox_);

    notice_ = new QFrame;
    notice_->setObjectName(QStringLiteral("pay_notice"));
    auto* noticeRow = new QHBoxLayout(notice_);
    noticeRow->setContentsMargins(12, 8, 8, 8);
    noticeText_ = new QLabel;
    noticeText_->setObjectName(QStringLiteral("pay_notice_text"));
    noticeText_->setWordWrap(true);
    noticeText_->setFont(theme::current().font(12.5, QFont::DemiBold));
    noticeRow->addWidget(noticeText_, 1);
    noticePick_ = ui::textButton(i18n::tr(QStringLiteral("Pick")));
    noticePick_->setObjectName(QStringLiteral("pay_notice_pick"));
    connect(noticePick_, &QPushButton::clicked, this, [this] {
        if (onPickCustomer_)
            onPickCustomer_();
    });
    noticeRow->addWidget(noticePick_);
    column->addWidget(notice_);

    calc_ = new QWidget;
    calc_->setObjectName(QStringLiteral("pay_change"));
    auto* calcColumn = new QVBoxLayout(calc_);
    calcColumn->setContentsMargins(0, 0, 0, 0);
    calcColumn->setSpacing(8);
    auto* calcRow = new QHBoxLayout;
    calcRow->setSpacing(14);
    clearReceived_ = ui::textButton(QString(), Icon::close);
    clearReceived_->setObjectName(QStringLiteral("cash_clear"));
    clearReceived_->setToolTip(i18n::tr(QStringLiteral("Remove")));
    received_ = new AppField(i18n::tr(QStringLiteral("Cash received")), {.number = true, .prefix = QStringLiteral("₹ "), .trailing = clearReceived_});
    received_->setObjectName(QStringLiteral("cash_received"));
    noNegatives(received_);
    received_->lineEdit()->setFont(tabular(15, QFont::Bold));
    calcRow->addWidget(received_, 1);
    auto* figure = new QVBoxLayout;
    figure->setSpacing(0);
    changeCaption_ = coloured(QString(), 12, QFont::Normal, theme::fixed::grey);
    changeCaption_->setObjectName(QStringLiteral("change_caption"));
    changeAmount_ = new QLabel;
    changeAmount_->setObjectName(QStringLiteral("change_amount"));
    changeAmount_->setFont(tabular(22, QFont::ExtraBold));
    figure->addStretch(1);
    figure->addWidget(changeCaption_, 0, Qt::AlignRight);
    figure->addWidget(changeAmount_, 0, Qt::AlignRight);
    calcRow->addLayout(figure);
    calcColumn->addLayout(calcRow);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // The lambda captures chips by reference, which holds only while the constructor runs.
    auto chip = [&](const QString& text, const QString& name, std::function<void()> action) {
        auto* b = new QPushButton(text);
        ui::setKind(b, "chip");
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, std::move(action));
        chips->addWidget(b);
    };
    // Exact sets the received amount to the cash due. Each +₹ chip adds to what is already
    // received, so 150 followed by +100 gives 250. Passing true writes the new value into the
    // field.
    chip(i18n::tr(QStringLiteral("Exact")), QStringLiteral("cash_exact"), [this] { setReceived(figures_.cashDue, true); });
    for (int add : {100, 200, 500, 2000})
        chip(QStringLiteral("+₹%1").arg(add), QStringLiteral("cash_plus_%1").arg(add),
             [this, add] { setReceived(calc::round2(controller_.cart().cashReceived + add), true); });
    chips->addStretch(1);
    calcColumn->addLayout(chips);
    // Typed text is stored without rewriting the field, so the user's own formatting stays.
    connect(received_, &AppField::changed, this, [this](const QString& text) {
        if (!refreshing_)
            setReceived(ui::parseNum(text), false);
    });
    connect(clearReceived_, &QPushButton::clicked, this, [this] { setReceived(0, true); });
    column->addWidget(calc_);

    upiCard_ = new QFrame;
    upiCard_->setObjectName(QStringLiteral("upi_card"));
    auto* upiRow = new QHBoxLayout(upiCard_);
    upiRow->setContentsMargins(12, 12, 12, 12);
    upiRow->setSpacing(14);
    qr_ = new QrView;
    qr_->setObjectName(QStringLiteral("upi_qr"));
    upiRow->addWidget(qr_, 0, Qt::AlignTop);
    auto* upiText = new QVBoxLayout;
    upiText->setSpacing(4);
    upiText->addWidget(coloured(i18n::tr(QStringLiteral("Scan to pay")), 12.5, QFont::Normal, theme::fixed::grey));
    upiAmount_ = new QLabel;
    upiAmount_->setObjectName(QStringLiteral("upi_amount"));
    upiAmount_->setFont(tabular(24, QFont::Bold));
    upiText->addWidget(upiAmount_);
    upiIdLabel_ = new ElidedLabel;
    upiIdLabel_->setObjectName(QStringLiteral("upi_id"));
    upiIdLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    upiText->addWidget(upiIdLabel_);
    auto* any = coloured(i18n::tr(QStringLiteral("Any UPI app. Amount is filled in.")), 11.5, QFont::Normal, theme::fixed::grey);
    any->setWordWrap(true);
    upiText->addWidget(any);
    upiText->addStretch(1);
    upiRow->addLayout(upiText, 1);
    column->addWidget(upiCard_);

    upiMissing_ = new QFrame;
    upiMissing_->setObjectName(QStringLiteral("upi_missing"));
    auto* missingRow = new QHBoxLayout(upiMissing_);
    missingRow->setContentsMargins(12, 8, 12, 8);
    auto* missingText = new QLabel(i18n::tr(QStringLiteral("Add your UPI ID in Settings > Business to show a payment QR.")));
    missingText->setWordWrap(true);
    missingText->setFont(theme::current().font(12.5, QFont::DemiBold));
    missingRow->addWidget(missingText);
    column->addWidget(upiMissing_);

    column->addStretch(1);

    connect(&controller_, &PosController::changed, this, [this] { refresh(); });
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { refresh(); });
    refresh();
}

// rewrite is true for button-driven values. refreshing_ brackets setText so that the field's
// changed signal does not call back into this method. The emitted changed then drives refresh.
void PaymentPanel::setReceived(double value, bool rewrite)
{
    controller_.cart().cashReceived = value;
    if (rewrite) {
        refreshing_ = true;
        received_->setText(amountText(value));
        refreshing_ = false;
    }
    Q_EMIT controller_.changed();
}

void PaymentPanel::rebuildSplits()
{
    // A row may be the sender of the change that leads here: it goes once its slot has returned.
    for (SplitRow* r : rows_) {
        // Each row is hidden so it leaves the view at once, even though its deletion is deferred.
        splitRows_->removeWidget(r);
        r->hide();
        r->deleteLater();
    }
    rows_.clear();
    const QList<PayEntry>& s = controller_.cart().splits;
    // New rows are created with indexes 0..n−1, matching the current splits.
    for (int i = 0; i < s.size(); ++i) {
        auto* row = new SplitRow(this, i);
        rows_ << row;
        splitRows_->addWidget(row);
    }
}

void PaymentPanel::refresh()
{
    const Cart& cart = controller_.cart();
    // An empty cart counts as a total of 0, which also disables the Split button.
    figures_ = PaymentFigures::of(controller_, cart.isEmpty() ? 0.0 : controller_.preview().total);
    const theme::Theme& t = theme::current();
    // refreshing_ stays set for the whole refresh, so any field text set below is not taken as an
    // edit.
    refreshing_ = true;

    splitButton_->setEnabled(figures_.total > 0);
    splitButton_->setText(cart.split ? i18n::tr(QStringLiteral("Single mode")) : i18n::tr(QStringLiteral("Split")));
    ui::setThemedIcon(splitButton_, cart.split ? Icon::close : Icon::swap, theme::Role::primary);

    tiles_->setVisible(!cart.split);
    for (QToolButton* tile : tileButtons_) {
        const QString code = tile->property("mode").toString();
        const bool on = code == cart.mode;
        // The credit tile uses amber where the other tiles use the primary colour.
        const QColor c = code == u"credit" ? theme::argb(theme::fixed::amber) : t.scheme.primary;
        tile->setIcon(icons::icon(posModeIcon(code), on ? c : t.textMuted));
        QFont f = tile->font();
        f.setBold(on);
        tile->setFont(f);
        tile->setStyleSheet(on ? QStringLiteral("QToolButton { background: %1; border: 1.6px solid %2; border-radius: 10px; color: %3; padding: 2px; }")
                                     .arg(theme::withAlpha(c, 0.14).name(QColor::HexArgb), c.name(), t.text.name())
                               : QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 10px; color: %3; padding: 2px; }")
                                     .arg(t.card.name(), t.inputBorder.name(), t.text.name()));
    }

    splitBox_->setVisible(cart.split);
    if (cart.split) {
        // Rows are rebuilt only when the count differs. Otherwise the same rows are reused, which
        // keeps focus in an amount field while the user is typing.
        if (rows_.size() != cart.splits.size())
            rebuildSplits();
        for (int i = 0; i < rows_.size(); ++i)
            rows_[i]->show(cart.splits[i], cart.splits.size() >= 2);
    } else if (!rows_.isEmpty()) {
        rebuildSplits();
    }

    const std::optional<PayNotice> notice = figures_.balanceNotice();
    notice_->setVisible(notice.has_value());
    if (notice) {
        const QColor c = theme::argb(notice->color);
        notice_->setStyleSheet(QStringLiteral("QFrame#pay_notice { background: %1; border-radius: 10px; }")
                                   .arg(theme::withAlpha(c, 0.10).name(QColor::HexArgb)));
        noticeText_->setText(notice->text);
        noticeText_->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
        noticePick_->setVisible(notice->pick);
    }

    calc_->setVisible(figures_.cashDue > 0);
    // The same 0.004 tolerance as in the split rows protects a half-typed received amount.
    if (std::abs(ui::parseNum(received_->text()) - cart.cashReceived) > 0.004)
        received_->setText(amountText(cart.cashReceived));
    clearReceived_->setVisible(cart.cashReceived > 0);
    const ChangeFigure fig = changeFigure(cart.cashReceived, figures_.cashDue);
    changeCaption_->setText(fig.caption);
    changeAmount_->setText(calc::inr(fig.amount));
    // A colour of 0 from changeFigure falls back to the theme's text colour.
    changeAmount_->setStyleSheet(QStringLiteral("color: %1;").arg(fig.color ? colorCss(fig.color) : t.text.name()));

    upiCard_->setVisible(figures_.showsQr());
    if (figures_.showsQr()) {
        upiCard_->setStyleSheet(QStringLiteral("QFrame#upi_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                    .arg(t.card.name(), t.cardBorder.name()));
        // QrView skips the encoding when the link is unchanged, so a refresh that leaves the UPI
        // due and ID alone costs no new encode.
        qr_->setText(figures_.upiLink(controller_.biz()));
        upiAmount_->setText(calc::inr(figures_.upiDue));
        upiIdLabel_->setText(figures_.upiId);
        upiIdLabel_->setToolTip(figures_.upiId);
    }
    upiMissing_->setVisible(figures_.asksForUpiId());
    // The style is set even while the note is hidden, so it already matches the theme when it
    // appears.
    upiMissing_->setStyleSheet(QStringLiteral("QFrame#upi_missing { background: %1; border-radius: 10px; } QLabel { color: %2; }")
                                   .arg(theme::withAlpha(t.scheme.primary, 0.10).name(QColor::HexArgb), t.scheme.primary.name()));
    refreshing_ = false;
}

} // namespace pos
