/*
 * Shows one payment in detail. A body widget loads the payment (deleted ones too) with its
 * allocations, account, cheque and party, then rebuilds its cards from that data. A page wraps the
 * body in an app bar. reload runs at construction, on every watched revision and on a change of
 * business; it clears all cached data first, so build always works from one consistent read. Each
 * action (share, print, WhatsApp, edit, delete, cheque status) first checks shown() and runs its
 * work under ui::guard. Free functions build the WhatsApp message, the receipt file name and the
 * part of a payment not linked to bills. The page retitles itself after each load and leaves the
 * route after a delete made here.
 */
#include "features/money/payment_detail.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/doc.h"
#include "core/i18n.h"
#include "core/models.h"
#include "data/repo.h"
#include "features/money/cheques_tab.h"
#include "features/money/money_common.h"
#include "features/money/money_queries.h"
#include "services/files.h"
#include "services/invoice_pdf/receipt_pdf.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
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

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace money {

namespace {

// Looks up the translation of English source text, read as UTF-8.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

bool blank(const std::optional<QString>& text)
{
    // Only an absent or empty value counts as blank; text of spaces alone does not.
    return !text || text->isEmpty();
}

QFrame* card()
{
    // Callers get the column back through frame->layout() and a static_cast, so this layout must
    // stay a QVBoxLayout.
    auto* frame = new QFrame;
    ui::setKind(frame, "card");
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    return frame;
}

// A row of the bills card: an icon, a title over a subtitle, and an amount at the right.
QWidget* billRow(Icon icon, const QString& title, const QString& subtitle, double amount)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(12);
    line->addWidget(new ui::IconView(icon, 22, theme::Role::muted), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* head = new WrapLabel(title);
    head->setFont(theme::current().font(theme::current().size(theme::Text::bodyLarge), QFont::DemiBold));
    head->setObjectName(QStringLiteral("bill_title"));
    texts->addWidget(head);
    if (!subtitle.isEmpty()) {
        auto* sub = new WrapLabel(subtitle);
        ui::setKind(sub, "muted");
        texts->addWidget(sub);
    }
    line->addLayout(texts, 1);
    // The amount sits at the right, outside the stretching text column, so long titles wrap
    // instead of pushing it off.
    auto* value = new MoneyText(amount, MoneyText::Options{.bold = true});
    value->setObjectName(QStringLiteral("bill_amount"));
    line->addWidget(value);
    return row;
}

} // namespace

QString paymentMessage(const Business& business, const Payment& payment, const std::optional<Party>& party)
{
    // Uses the party's current name when its record was loaded, otherwise the name stored on the
    // payment.
    const QString name = party ? party->name : payment.partyName.value_or(QString());
    QString mode = constants::modeLabel(payment.mode);
    if (!blank(payment.reference))
        mode += QStringLiteral(" (Ref ") + *payment.reference + u')';
    const QString when = calc::dateStr(payment.date.date());
    QStringList lines{QStringLiteral("Dear ") + name + u',', QString()};
    if (payment.direction == u"in") {
        lines << QStringLiteral("Thank you! We have received ") + calc::inr(payment.amount) + QStringLiteral(" on ") + when
                     + QStringLiteral(" by ") + mode + u'.';
        if (!blank(payment.number))
            lines << QStringLiteral("Receipt no: ") + *payment.number;
        // A party balance above 0.009 counts as due: 0.01 prints "Balance due", while 0.005, a
        // credit or no party at all prints the settled line.
        lines << (party && party->balance > 0.009 ? QStringLiteral("Balance due: ") + calc::inr(party->balance)
                                                  : QStringLiteral("Your account is fully settled."));
    } else {
        // The outgoing message has a voucher number but no balance line.
        lines << QStringLiteral("We have paid ") + calc::inr(payment.amount) + QStringLiteral(" on ") + when
                     + QStringLiteral(" by ") + mode + u'.';
        if (!blank(payment.number))
            lines << QStringLiteral("Voucher no: ") + *payment.number;
    }
    // An empty line, then the business name as the signature.
    lines << QString() << QStringLiteral("- ") + business.name;
    return lines.join(u'\n');
}

QString receiptName(const Payment& payment)
{
    // A payment without a number gives "Receipt " or "Payment " with a trailing space.
    return (payment.direction == u"in" ? QStringLiteral("Receipt ") : QStringLiteral("Payment "))
           + payment.number.value_or(QString());
}

// Subtracts the sum of the allocation amounts from the payment amount and applies calc::round2.
// For 1000 with allocations of 600 and 250 this gives 150. The result goes negative when the
// allocations exceed the amount.
double unallocated(const Payment& payment, const Rows& allocations)
{
    double settled = 0;
    for (const Row& a : allocations)
        settled += models::d(a.value(u"amount"));
    return calc::round2(payment.amount - settled);
}

// ---- the body

PaymentDetailBody::PaymentDetailBody(const AppContext& ctx, QString paymentId, bool embedded, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , id_(std::move(paymentId))
    , embedded_(embedded)
{
    setObjectName(QStringLiteral("payment_detail"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 12, 16, 96);
    column_->setSpacing(12);
    // watchRev calls reload whenever the state's revision changes, and the extra watch also covers
    // a switch of business. The reload call below fills the body once at the start.
    auto* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    reload();
}

void PaymentDetailBody::reload()
{
    const QString bid = ctx_.state.bizId();
    // Everything cached is cleared first, so a lookup that now fails cannot leave parts of the
    // payment shown before.
    payment_.reset();
    deleted_ = false;
    allocations_.clear();
    account_.reset();
    cheque_.reset();
    party_.reset();
    // With no current business nothing is read, and build shows the not-found state.
    if (!bid.isEmpty()) {
        MoneyQueries q(ctx_.state.repo(), bid);
        payment_ = q.payment(id_, WithDeleted::yes);
        // A payment found only when deleted rows are included is a deleted one. That takes two
        // reads, the second leaving out deleted rows.
        deleted_ = payment_ && !q.payment(id_, WithDeleted::no);
        // The related records are read only when shown() holds.
        if (shown()) {
            allocations_ = ctx_.state.repo().paymentAllocations(id_);
            if (payment_->accountId)
                account_ = q.account(*payment_->accountId);
            cheque_ = q.cheque(payment_->chequeId);
            if (!blank(payment_->partyId))
                party_ = ctx_.state.repo().party(*payment_->partyId);
        }
    }
    // loaded is emitted after build, so the page's title reads the payment just loaded.
    build();
    Q_EMIT loaded();
}


void PaymentDetailBody::build()
{
    // The old widgets are removed before the new cards are added, on every reload.
    clearLater(column_);
    if (!shown()) {
        auto* none = new EmptyState(Icon::searchOff, tx("Payment not found"),
                                    EmptyState::Options{.message = tx("It may have been deleted.")});
        none->setObjectName(QStringLiteral("payment_not_found"));
        column_->addWidget(none, 0, Qt::AlignTop);
        column_->addStretch(1);
        return;
    }
    column_->addWidget(headerCard());
    // The cheque section appears only when the payment's cheque id resolves to a cheque.
    if (cheque_) {
        column_->addWidget(new SectionTitle(tx("Cheque")));
        column_->addWidget(chequeCard());
    }
    column_->addWidget(actions());
    column_->addWidget(new SectionTitle(tx("Bills settled")));
    column_->addWidget(billsCard());
    column_->addStretch(1);
}

QWidget* PaymentDetailBody::headerCard()
{
    const Payment& p = *payment_;
    const bool in = p.direction == u"in";
    const QColor colour = directionColor(p.direction);
    QFrame* frame = card();
    frame->setObjectName(QStringLiteral("payment_header"));
    auto* column = static_cast<QVBoxLayout*>(frame->layout());

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new TintIcon(in ? Icon::paymentIn : Icon::paymentOut, colour, 44));
    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    figures->addWidget(ui::label(in ? tx("Payment received") : tx("Payment paid"), "muted"));
    auto* amount = new MoneyText(p.amount, MoneyText::Options{.signColor = true, .positive = colour, .bold = true,
                                                              .style = theme::Text::headlineSmall});
    amount->setObjectName(QStringLiteral("payment_amount"));
    figures->addWidget(amount);
    top->addLayout(figures, 1);
    // Only the embedded body shows the number here; the page already shows it in its title.
    if (embedded_) {
        auto* number = ui::textLabel(p.number.value_or(QString()), theme::Text::bodyMedium, QFont::Bold);
        ui::setKind(number, "muted");
        number->setObjectName(QStringLiteral("payment_number"));
        top->addWidget(number, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    column->addWidget(ui::divider());

    const auto kv = [&](const char* name, const QString& label, const QString& value, const KV::Options& options = {}) {
        auto* row = new KV(label, value, options);
        row->setObjectName(QString::fromLatin1(name));
        row->valueLabel()->setWordWrap(true);
        return row;
    };
    // A blank party name is shown as an em dash.
    KV* partyRow = kv("payment_party", tx("Party"), blank(p.partyName) ? QStringLiteral("\u2014") : *p.partyName);
    // The party row opens the party only when the payment has a party id.
    if (!blank(p.partyId)) {
        const QString target = QStringLiteral("/parties/") + *p.partyId;
        auto* tap = new TapFrame([this, target] { ctx_.router.push(target); });
        tap->setObjectName(QStringLiteral("payment_party_tap"));
        auto* box = new QHBoxLayout(tap);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(4);
        box->addWidget(partyRow, 1);
        box->addWidget(new ui::IconView(Icon::chevronRight, 18, theme::Role::muted));
        column->addWidget(tap);
    } else {
        column->addWidget(partyRow);
    }
    if (party_) {
        // A balance of 0.01 or more is tinted green and -0.01 or less red; anything between keeps
        // the default colour. A negative balance is labelled "to pay" and shown as its absolute
        // value, so -250 reads "to pay ₹250" in red.
        const double b = party_->balance;
        QColor tint;
        if (b >= 0.01)
            tint = theme::argb(theme::fixed::green);
        else if (b <= -0.01)
            tint = theme::argb(theme::fixed::red);
        column->addWidget(kv("payment_party_balance",
                             b >= 0 ? tx("Party balance (to collect)") : tx("Party balance (to pay)"),
                             calc::inr(std::abs(b)), KV::Options{.valueColor = tint}));
    }
    column->addWidget(kv("payment_date", tx("Date"), calc::dateStr(p.date.date())));
    column->addWidget(kv("payment_mode", tx("Mode"), modeName(p.mode)));
    // The account row appears only when the account read returned one.
    if (account_)
        column->addWidget(kv("payment_account", tx("Account"), account_->name));
    if (!blank(p.reference))
        column->addWidget(kv("payment_reference", tx("Reference / UTR"), *p.reference));
    if (!blank(p.note))
        column->addWidget(kv("payment_note", tx("Note"), *p.note));
    return frame;
}

QWidget* PaymentDetailBody::chequeCard()
{
    const Cheque& c = *cheque_;
    QFrame* frame = card();
    frame->setObjectName(QStringLiteral("payment_cheque"));
    auto* column = static_cast<QVBoxLayout*>(frame->layout());
    auto* top = new QHBoxLayout;
    auto* title = new WrapLabel(tx("Cheque") + u' ' + c.number.value_or(QString()));
    title->setFont(theme::current().font(theme::current().size(theme::Text::bodyLarge), QFont::Bold));
    title->setObjectName(QStringLiteral("payment_cheque_title"));
    top->addWidget(title, 1);
    auto* chip = new ChequeChip(c.status);
    chip->setObjectName(QStringLiteral("payment_cheque_chip"));
    top->addWidget(chip);
    column->addLayout(top);
    if (!blank(c.bank))
        column->addWidget(new KV(tx("Bank"), *c.bank));
    if (!blank(c.date)) {
        // The stored cheque date goes through calc::parseDate and is shown as a date only.
        const QDateTime when = calc::parseDate(*c.date);
        column->addWidget(new KV(tx("Cheque date"), calc::dateStr(when.date())));
    }
    auto* change = ui::outlinedButton(tx("Change status"));
    change->setObjectName(QStringLiteral("payment_cheque_status"));
    // changeChequeStatus works on cheque_ as read at the last reload.
    connect(change, &QPushButton::clicked, this, &PaymentDetailBody::changeChequeStatus);
    column->addWidget(change, 0, Qt::AlignRight);
    return frame;
}

QWidget* PaymentDetailBody::actions()
{
    const bool in = payment_->direction == u"in";
    auto* share = ui::filledButton(in ? tx("Share receipt") : tx("Share voucher"), Icon::share);
    share->setObjectName(QStringLiteral("payment_share"));
    connect(share, &QPushButton::clicked, this, &PaymentDetailBody::shareReceipt);
    auto* print = ui::outlinedButton(tx("Print"), Icon::print);
    print->setObjectName(QStringLiteral("payment_print"));
    connect(print, &QPushButton::clicked, this, &PaymentDetailBody::printReceipt);
    auto* whatsapp = ui::outlinedButton(tx("WhatsApp"), Icon::chat);
    whatsapp->setObjectName(QStringLiteral("payment_whatsapp"));
    connect(whatsapp, &QPushButton::clicked, this, &PaymentDetailBody::sendWhatsApp);
    auto* edit = ui::outlinedButton(tx("Edit"), Icon::edit);
    edit->setObjectName(QStringLiteral("payment_edit"));
    connect(edit, &QPushButton::clicked, this, &PaymentDetailBody::edit);
    auto* remove = ui::outlinedButton(tx("Delete"), Icon::trash);
    remove->setObjectName(QStringLiteral("payment_delete"));
    // The delete button gets a red icon and red text to set it apart from the other actions.
    ui::setFixedIcon(remove, Icon::trash, theme::argb(theme::fixed::red));
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(theme::argb(theme::fixed::red).name()));
    connect(remove, &QPushButton::clicked, this, &PaymentDetailBody::askDelete);
    auto* row = new WrapRow({share, print, whatsapp, edit, remove}, 8);
    row->setObjectName(QStringLiteral("payment_actions"));
    return row;
}

QWidget* PaymentDetailBody::billsCard()
{
    QFrame* frame = card();
    frame->setObjectName(QStringLiteral("payment_bills"));
    auto* column = static_cast<QVBoxLayout*>(frame->layout());
    // A payment without allocations gets one muted line in place of bill rows, naming it an
    // advance.
    if (allocations_.isEmpty()) {
        column->setContentsMargins(16, 14, 16, 14);
        auto* none = ui::label(payment_->direction == u"in"
                                   ? tx("Not linked to any bill. Kept as advance in the party ledger.")
                                   : tx("Not linked to any bill. Kept as advance paid in the party ledger."),
                               "muted");
        none->setWordWrap(true);
        none->setObjectName(QStringLiteral("payment_no_bills"));
        column->addWidget(none);
        return frame;
    }
    // With bills listed, the rows run edge to edge, separated by dividers.
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    for (qsizetype i = 0; i < allocations_.size(); ++i) {
        const Row& a = allocations_[i];
        if (i > 0)
            column->addWidget(ui::divider());
        // A null type is treated as a sale.
        const QString code = models::isNull(a.value(u"type")) ? QStringLiteral("sale") : a.value(u"type").toString();
        // The raw code is kept as the label when the lookup below throws.
        QString kind = code;
        try {
            kind = i18n::tr(DocType::of(code).shortLabel());
        } catch (const std::exception&) {
            // An unknown type code is shown as it is stored.
        }
        // Only the first ten characters are read, as yyyy-MM-dd; a date that does not parse shows
        // as today.
        QDate day = QDate::fromString(a.value(u"date").toString().left(10), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            day = QDate::currentDate();
        const QString subtitle = calc::dateStr(day) + QStringLiteral(" \u00b7 ") + tx("Bill total") + u' '
                                 + calc::inr(models::d(a.value(u"total")));
        const QString docId = a.value(u"document_id").toString();
        // Each bill row opens its document's route.
        auto* tap = new TapFrame([this, docId] { ctx_.router.push(QStringLiteral("/doc/") + docId); });
        tap->setObjectName(QStringLiteral("payment_bill"));
        auto* box = new QVBoxLayout(tap);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(billRow(Icon::receipt, kind + u' ' + a.value(u"number").toString(), subtitle,
                               models::d(a.value(u"amount"))));
        column->addWidget(tap);
    }
    const double advance = unallocated(*payment_, allocations_);
    // Only a remainder above 0.009 gets an advance row: 1000 paid against 850 in bills shows a 150
    // advance.
    if (advance > 0.009) {
        column->addWidget(ui::divider());
        QWidget* row = billRow(Icon::piggyBank, tx("Advance (not linked to a bill)"), QString(), advance);
        row->setObjectName(QStringLiteral("payment_advance"));
        column->addWidget(row);
    }
    return frame;
}

QByteArray PaymentDetailBody::receiptPdf()
{
    // Builds the PDF from the repository, the current business and the loaded payment. The
    // business is read through MoneyRef::bizR and dereferenced.
    return invoice_pdf::buildReceiptPdf(ctx_.state.repo(), *MoneyRef::bizR(ctx_.state), *payment_);
}

void PaymentDetailBody::shareReceipt()
{
    if (!shown())
        return;
    ui::guard(this, tx("Could not create receipt"), [this] {
        // Failures that come later from the share step are reported through the reportFailure
        // callback. Failures while building the PDF are caught by the guard.
        ctx_.files.sharePdf(ui::fileContext(this), receiptPdf(), receiptName(*payment_),
                            ui::reportFailure(this, tx("Could not create receipt")));
    });
}

void PaymentDetailBody::printReceipt()
{
    if (!shown())
        return;
    ui::guard(this, tx("Could not create receipt"), [this] {
        // The print result can arrive after the body is gone, so the callback holds a QPointer and
        // reports only while the body still exists.
        QPointer<PaymentDetailBody> self(this);
        // Only a failed print shows a message; other outcomes stay silent.
        ctx_.files.printPdf(receiptPdf(), receiptName(*payment_), [self](const platform::PrintResult& result) {
            if (self && result.status == platform::PrintResult::Status::failed)
                ui::showMessage(self, tx("Could not create receipt") + QStringLiteral(": ") + result.error);
        });
    });
}

void PaymentDetailBody::sendWhatsApp()
{
    if (!shown())
        return;
    ui::guard(this, tx("Could not open WhatsApp"), [this] {
        // Without a party record no phone number is passed, and openWhatsApp gets an empty string.
        const QString phone = party_ ? party_->phone.value_or(QString()) : QString();
        // openWhatsApp reports failure by returning false, which turns into a toast.
        if (!ctx_.files.openWhatsApp(phone, paymentMessage(*MoneyRef::bizR(ctx_.state), *payment_, party_)))
            ui::toast(this, tx("Could not open WhatsApp"), true);
    });
}

void PaymentDetailBody::edit()
{
    if (shown())
        ctx_.router.push(QStringLiteral("/money/payment/") + id_ + QStringLiteral("/edit"));
}

void PaymentDetailBody::askDelete()
{
    if (!shown())
        return;
    ui::guard(this, tx("Could not delete"), [this] {
        // The payment is copied before the question is asked, so the callback deletes this copy
        // even if a reload resets payment_ meanwhile.
        const Payment p = *payment_;
        QString message = calc::inr(p.amount) + QStringLiteral(" \u00b7 ") + p.partyName.value_or(QString());
        // The allocations are read fresh, so the warning matches the bills as they are now.
        if (!ctx_.state.repo().paymentAllocations(p.id).isEmpty())
            message += u'\n' + tx("Bills settled by this payment will become unpaid again.");
        QPointer<PaymentDetailBody> self(this);
        ui::confirm(this, tx("Delete payment?"), tx("Delete"),
                    [self, p](bool yes) {
                        if (!yes || !self)
                            return;
                        // guard returns whether the delete went through. The QPointer is checked
                        // again afterwards because the body may be gone by then.
                        const bool done = ui::guard(self, tx("Could not delete"), [&] {
                            MoneyQueries(self->ctx_.state.repo(), MoneyRef::bidR(self->ctx_.state)).deletePayment(p);
                        });
                        if (!done || !self)
                            return;
                        ui::toast(self, tx("Payment deleted"));
                        // The page reacts to this signal by leaving the route.
                        Q_EMIT self->deletedHere();
                    },
                    ui::ConfirmOptions{.danger = true, .message = message});
    });
}

void PaymentDetailBody::changeChequeStatus()
{
    // Nothing happens when the loaded payment has no cheque.
    if (cheque_)
        money::changeChequeStatus(this, ctx_.state, *cheque_);
}

// ---- the page

PaymentDetailScreen::PaymentDetailScreen(const AppContext& ctx, const QString& id, QWidget* parent)
    : QWidget(parent)
    , body_(new PaymentDetailBody(ctx, id, false))
{
    // The body is not embedded here, so its number appears in the page title instead of the header
    // card.
    setObjectName(QStringLiteral("payment_detail_screen"));
    Router* router = &ctx.router;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page_ = new AppPage(title(), body_,
                        AppPage::Options{.maxWidth = 760, .padded = false, .onBack = [router] { router->pop(); }});
    root->addWidget(page_);
    // Each load retitles the page, for example after an edit changes the number.
    connect(body_, &PaymentDetailBody::loaded, this, [this] { page_->setTitle(title()); });
    connect(body_, &PaymentDetailBody::deletedHere, this, [router] {
        // The route is left only when there is a page below to return to.
        if (router->canPop())
            router->pop();
    });
}

void PaymentDetailScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is placed only on the first show, not each time the page comes back into view.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The stack that shows the page hands the keyboard to its first stop after this event, so the page
    // takes it on the next turn; only from nowhere or from the back arrow, never from a control the owner
    // or an overlay chose meanwhile.
    QTimer::singleShot(0, this, [this] {
        QWidget* now = window()->focusWidget();
        auto* back = page_->findChild<QWidget*>(QStringLiteral("app_bar_back"));
        if (now && now != back)
            return;
        // The share button is focused only when it is visible; the not-found state has no such
        // button.
        if (auto* first = body_->findChild<QWidget*>(QStringLiteral("payment_share")); first && first->isVisible())
            first->setFocus(Qt::OtherFocusReason);
    });
}

QString PaymentDetailScreen::title() const
{
    const auto& p = body_->payment();
    // Shows just "Payment" while no payment is loaded.
    if (!p)
        return tx("Payment");
    // For example, "Payment in" followed by the payment's number; a payment without a number
    // leaves a trailing space.
    return (p->direction == u"in" ? tx("Payment in") : tx("Payment out")) + u' ' + p->number.value_or(QString());
}

} // namespace money
