/*
 * Shows the result of a saved sale and prints, shares or messages its bill. printBill and
 * shareBill build the bill's PDF and hand it to the file service. They report failures as a toast
 * only while the context widget still exists, and they call `done` on every path, success or
 * failure. SaleDonePanel lays out the result and routes its three action buttons and their keys
 * through run(), which keeps the panel busy until the helper calls `done`. showSaleDone puts the
 * panel in an overlay chosen by window width and dismisses it when the panel emits newBill.
 */
#include "features/pos/pos_success.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "services/files.h"
#include "services/invoice_pdf/invoice_pdf.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/controls/icons.h"
#include "ui/dialogs.h"
#include "ui/filesheet.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace pos {

namespace {

// Amounts at or below this count as zero, so a rounding leftover such as 0.004 shows no change
// box, credit line or balance due.
constexpr double settled = 0.009;

// An absent name and a name of only blanks both count as no name: "  " gives false.
bool hasText(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

// The unpaid part of the bill, rounded to two places: total 500.00 and paid 450.00 give 50.00. An
// overpayment gives a negative value, which callers treat as no credit because it never exceeds
// settled.
double onCredit(const Doc& doc)
{
    return calc::round2(doc.total - doc.paid);
}

// The QPointer is null once the widget is destroyed, so a failure that arrives after the screen
// has gone is dropped without a toast.
void reportOn(const QPointer<QWidget>& where, const QString& failure, std::exception_ptr error)
{
    if (where)
        ui::toast(where, failure + QStringLiteral(": ") + ui::reasonOf(std::move(error)), true);
}

// A default-constructed colour is invalid and leaves the label with the style's own text colour.
QLabel* centred(const QString& text, double size, int weight, const QColor& color = {})
{
    auto* l = new QLabel(text);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setFont(theme::current().font(size, weight));
    if (color.isValid())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return l;
}

} // namespace

QString saleFileName(const Doc& doc)
{
    return doc.type.shortLabel() + QLatin1Char(' ') + doc.number;
}

// Only these two exact strings count as roll paper; any other value, including an empty one, gets
// the normal invoice layout.
bool thermalPaper(const Business& business)
{
    const QString paper = business.paperSize();
    return paper == u"58mm" || paper == u"80mm";
}

QByteArray billPrintPdf(Repo& repo, const Business& business, const Doc& doc)
{
    invoice_pdf::DocPdfOptions options;
    // Roll paper replaces both the paper and the theme; every other business keeps default
    // options.
    if (thermalPaper(business)) {
        options.paper = business.paperSize();
        options.theme = QStringLiteral("thermal");
    }
    return invoice_pdf::buildDocPdf(repo, business, doc, options);
}

// Lines in order: a greeting that names the customer only when a name is set, the shop, the bill
// number and date, the total, and a balance line only above settled. Example: total 1200 and paid
// 1000 add "Balance due" with 200.
QString billMessage(const Business& business, const Doc& doc)
{
    QString text;
    if (hasText(doc.partyName))
        text += i18n::tr("Dear") + QLatin1Char(' ') + *doc.partyName + QStringLiteral(", ");
    text += i18n::tr("thank you for shopping at") + QLatin1Char(' ') + business.name + QStringLiteral(".\n");
    text += i18n::tr("Bill") + QLatin1Char(' ') + doc.number + QStringLiteral(" · ") + calc::dateStr(doc.date.date()) +
            QLatin1Char('\n');
    text += i18n::tr("Total") + QStringLiteral(": ") + calc::inr(doc.total);
    if (onCredit(doc) > settled)
        text += QLatin1Char('\n') + i18n::tr("Balance due") + QStringLiteral(": ") + calc::inr(onCredit(doc));
    return text;
}

void printBill(QWidget* context, files::Files& files, Repo& repo, const Business& business, const Doc& doc,
               std::function<void()> done)
{
    // The context is watched and not held raw, because the print callback can run after the widget
    // is gone.
    const QPointer<QWidget> shown(context);
    const QString failure = i18n::tr("Could not print");
    // Wraps `done` so an empty function is never called and every exit path can call finish
    // without checking.
    const auto finish = [done] {
        if (done)
            done();
    };
    try {
        const QByteArray pdf = billPrintPdf(repo, business, doc);
        // The print result flag is ignored, and finish runs in any case. A toast appears only for
        // an exception thrown while the PDF is built or printPdf is called.
        files.printPdf(pdf, saleFileName(doc), [finish](bool) { finish(); });
    } catch (...) {
        reportOn(shown, failure, std::current_exception());
        finish();
    }
}

void shareBill(QWidget* context, files::Files& files, Repo& repo, const Business& business, const Doc& doc,
               std::function<void()> done)
{
    const QPointer<QWidget> shown(context);
    const QString failure = i18n::tr("Could not share");
    const auto finish = [done] {
        if (done)
            done();
    };
    try {
        // Unlike printing, the shared file is built without the roll options, so it never uses the
        // thermal layout.
        const QByteArray pdf = invoice_pdf::buildDocPdf(repo, business, doc);
        // The context may have been destroyed while the PDF was built; then the share is skipped
        // and only `done` runs.
        if (!shown) {
            finish();
            return;
        }
        // Only a failed outcome is reported; a successful or cancelled save just runs finish.
        files.sharePdf(ui::fileContext(context), pdf, saleFileName(doc), [shown, failure, finish](files::Outcome<void> outcome) {
            if (outcome.failed())
                reportOn(shown, failure, outcome.error());
            finish();
        });
    } catch (...) {
        reportOn(shown, failure, std::current_exception());
        finish();
    }
}

// The business and the bill are kept as the panel's own copies, so its actions still have them
// after the caller's objects change or go away.
SaleDonePanel::SaleDonePanel(files::Files& files, Repo& repo, Business business, Doc doc, double change, bool wide,
                             QWidget* parent)
    : QWidget(parent), files_(files), repo_(repo), business_(std::move(business)), doc_(std::move(doc))
{
    setObjectName(QStringLiteral("sale_done"));
    const theme::Theme& t = theme::current();
    const QColor green = theme::argb(theme::fixed::green);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 16);
    col->setSpacing(8);

    auto* check = new ui::IconView(Icon::verified, 56, green);
    col->addWidget(check, 0, Qt::AlignHCenter);
    QLabel* title = centred(i18n::tr("Sale saved"), t.size(theme::Text::headlineSmall), QFont::ExtraBold);
    title->setObjectName(QStringLiteral("done_title"));
    col->addWidget(title);
    const QString customer = hasText(doc_.partyName) ? *doc_.partyName : i18n::tr("Cash sale");
    QLabel* who = centred(doc_.number + QStringLiteral(" · ") + customer, t.size(theme::Text::bodyMedium), QFont::Normal, t.textMuted);
    who->setObjectName(QStringLiteral("done_who"));
    col->addWidget(who);
    QLabel* total = centred(calc::inr(doc_.total), 36, QFont::Bold);
    total->setObjectName(QStringLiteral("done_total"));
    col->addWidget(total);

    // The change box appears only when more than settled is to be handed back.
    if (change > settled) {
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("done_change"));
        box->setStyleSheet(QStringLiteral("QFrame#done_change { background: %1; border-radius: 12px; }")
                               .arg(theme::withAlpha(green, 0.12).name(QColor::HexArgb)));
        auto* row = new QVBoxLayout(box);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(0);
        row->addWidget(centred(i18n::tr("Return change"), t.size(theme::Text::labelLarge), QFont::DemiBold, green));
        QLabel* amount = centred(calc::inr(change), 26, QFont::ExtraBold, green);
        amount->setObjectName(QStringLiteral("done_change_amount"));
        row->addWidget(amount);
        col->addWidget(box);
    }
    // The credit line uses the same threshold as the message's balance due line, so the two agree.
    if (const double credit = onCredit(doc_); credit > settled) {
        QLabel* due = centred(i18n::tr("On credit") + QStringLiteral(": ") + calc::inr(credit), t.size(theme::Text::bodyLarge),
                              QFont::Bold, theme::argb(theme::fixed::amber));
        due->setObjectName(QStringLiteral("done_credit"));
        col->addWidget(due);
    }

    col->addSpacing(6);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Every action button takes no focus, so the keyboard focus stays on New bill and Enter keeps
    // starting a new bill. Each button is added to actions_ so that setBusy can disable all of
    // them together.
    const auto addAction = [&](Icon icon, const QString& text, const char* name, void (SaleDonePanel::*slot)()) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(22, 22));
        ui::setThemedIcon(b, icon, theme::Role::primary);
        b->setMinimumHeight(64);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 12px; padding: 6px 2px; color: %2; }"
                                        "QToolButton:disabled { color: %3; }")
                             .arg(t.inputBorder.name(), t.text.name(), t.textMuted.name()));
        connect(b, &QToolButton::clicked, this, slot);
        actions->addWidget(b, 1);
        actions_.append(b);
    };
    addAction(Icon::print, i18n::tr("Print"), "done_print", &SaleDonePanel::print);
    addAction(Icon::share, i18n::tr("Share PDF"), "done_share", &SaleDonePanel::share);
    addAction(Icon::chat, QStringLiteral("WhatsApp"), "done_whatsapp", &SaleDonePanel::whatsApp);
    col->addLayout(actions);

    newBill_ = ui::filledButton(i18n::tr("New bill"), Icon::add);
    newBill_->setObjectName(QStringLiteral("done_new_bill"));
    newBill_->setFixedHeight(54);
    connect(newBill_, &QPushButton::clicked, this, &SaleDonePanel::newBill);
    col->addWidget(newBill_);
    // The key hint appears only in the wide layout; showSaleDone passes its tablet check as
    // `wide`.
    if (wide) {
        QLabel* hint = centred(i18n::tr("Enter: new bill · P: print · S: share"), t.size(theme::Text::bodySmall), QFont::Normal,
                               t.textMuted);
        hint->setObjectName(QStringLiteral("done_hint"));
        col->addWidget(hint);
    }
}

// Focus moves to New bill on every show, so Enter works without a click.
void SaleDonePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    focusNewBill();
}

void SaleDonePanel::focusNewBill()
{
    newBill_->setFocus(Qt::OtherFocusReason);
}

// P, F9 and S go through print() and share(), and so through run(), which makes them do nothing
// while an action is busy. Enter clicks the button, so it emits newBill exactly as a mouse click
// does; other keys go to the default handler.
void SaleDonePanel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_P:
    case Qt::Key_F9:
        print();
        return;
    case Qt::Key_S:
        share();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        newBill_->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// The busy flag stops a second action from starting. The `done` it passes holds only a QPointer,
// so a panel destroyed before a slow action ends is never touched. When the action calls `done`
// before returning, as whatsApp does, the panel is no longer busy by the time run returns.
void SaleDonePanel::run(const std::function<void(std::function<void()> done)>& action)
{
    if (busy_)
        return;
    setBusy(true);
    const QPointer<SaleDonePanel> self(this);
    action([self] {
        if (self)
            self->setBusy(false);
    });
}

void SaleDonePanel::setBusy(bool on)
{
    busy_ = on;
    // The flag and every button change together, so the disabled look always matches what run
    // allows.
    for (QToolButton* b : actions_)
        ui::setBusy(b, on);
}

void SaleDonePanel::print()
{
    run([this](std::function<void()> done) {
        // printBill receives `done`, so the panel stays busy until the print dialog is over or the
        // attempt fails.
        ui::guard(this, i18n::tr("Could not print"), [&] { printBill(this, files_, repo_, business_, doc_, done); });
    });
}

void SaleDonePanel::share()
{
    run([this](std::function<void()> done) {
        ui::guard(this, i18n::tr("Could not share"), [&] { shareBill(this, files_, repo_, business_, doc_, done); });
    });
}

void SaleDonePanel::whatsApp()
{
    run([this](std::function<void()> done) {
        ui::guard(this, i18n::tr("Could not open WhatsApp"), [&] {
            // Opening WhatsApp reports only true or false, so a false result shows the toast and
            // `done` runs straight after the attempt. A bill with no phone passes an empty number.
            if (!files_.openWhatsApp(doc_.partyPhone.value_or(QString()), billMessage(business_, doc_)))
                ui::toast(this, i18n::tr("Could not open WhatsApp"), true);
        });
        done();
    });
}

ui::Overlay* showSaleDone(QWidget* context, files::Files& files, Repo& repo, const Business& business, const Doc& doc,
                          double change, std::function<void()> closed)
{
    // One check sets both the overlay's shape and whether the panel shows its key hint.
    const bool tablet = ui::isTablet(context);
    auto* panel = new SaleDonePanel(files, repo, business, doc, change, tablet);
    ui::Overlay::Options options;
    if (tablet) {
        options.placement = ui::Overlay::Placement::dialog;
        options.maxWidth = 440;
        options.margin = 24;
    } else {
        options.placement = ui::Overlay::Placement::sheet;
        options.sheetHeight = 0;
    }
    auto* overlay = new ui::Overlay(context, panel, options);
    overlay->setObjectName(QStringLiteral("sale_done_overlay"));
    // New bill only dismisses the overlay. `closed` is tied to the overlay's finished signal and
    // not to newBill.
    QObject::connect(panel, &SaleDonePanel::newBill, overlay, [overlay] { overlay->dismiss(); });
    QObject::connect(overlay, &ui::Overlay::finished, overlay, [closed = std::move(closed)](const QVariant&) {
        if (closed)
            closed();
    });
    overlay->open();
    // Focus is set again after open, in addition to the panel's showEvent.
    panel->focusNewBill();
    return overlay;
}

} // namespace pos
