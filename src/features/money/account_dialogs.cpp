/*
 * Builds the three money dialogs: the account form panel, the balance adjustment and the transfer
 * between accounts. The account form writes by itself when Save or a confirmed delete is pressed
 * and then finishes its panel. The adjust and transfer dialogs only collect input: their show
 * functions read the business's accounts, open an overlay around the dialog, and connect the
 * overlay's finished signal to a handler. That handler copies the dialog's values, passes the
 * amount text through afterClose, and writes through AccountQueries inside ui::guard, with a toast
 * on success.
 */
#include "features/money/account_dialogs.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/money/money_common.h"
#include "features/money/money_queries.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/datefield.h"
#include "ui/controls/fieldrow.h"
#include "ui/controls/helpers.h"
#include "ui/controls/kv.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace money {

namespace {

// Every visible text goes through this, so the English literals are read as UTF-8 before being
// looked up for translation.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// A modal dialog at most 420 wide whose content scrolls when the window is short of room.
ui::Overlay* openDialog(QWidget* context, const std::function<QWidget*(ui::Overlay*)>& build)
{
    // The holder exists before the overlay because the overlay takes it as content. build gets the
    // overlay itself so the content can wire its buttons to finish it.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* overlay = new ui::Overlay(context, holder, {.maxWidth = 420});
    overlay->setObjectName(QStringLiteral("panel"));
    column->addWidget(ui::plainScroll(build(overlay), true));
    overlay->open();
    return overlay;
}

// "Name  (₹1,200.00)": an account as the transfer lists offer it.
QString withBalance(const Account& a)
{
    return a.name + QStringLiteral("  (") + calc::inr(a.balance) + QLatin1Char(')');
}

QPushButton* cancelButton(ui::Overlay* dialog)
{
    auto* cancel = ui::textButton(tx("Cancel"));
    cancel->setObjectName(QStringLiteral("dialog_cancel"));
    // Finishing with false makes both finished handlers below return before reading anything, so
    // Cancel writes nothing.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(false); });
    return cancel;
}

// The flow after a dialog's final button: the dialog is closed; the write runs only while the
// screen that opened it is still there, and a refused amount ends the flow.
void afterClose(const QPointer<QWidget>& context, const QString& amountText,
                const std::function<void(double amount)>& write)
{
    // The QPointer turns null once the caller widget is destroyed, and then nothing is parsed,
    // toasted or written.
    if (!context)
        return;
    // When typedAmount yields nothing, the error toast is shown on the caller and write never
    // runs. The dialog is already closed, so the typed text is lost.
    const auto amount = typedAmount(amountText);
    if (!amount) {
        ui::toast(context, tx("Enter an amount"), true);
        return;
    }
    write(*amount);
}

} // namespace

// ---- the account form

AccountForm::AccountForm(AppState& state, std::optional<Account> account, ui::Overlay* panel)
    : state_(state)
    , account_(std::move(account))
    , panel_(panel)
{
    setObjectName(QStringLiteral("account_form"));
    // Editing starts from the stored account's values; adding starts from a default AccountInput,
    // so the same widgets serve both cases.
    const AccountInput in = account_ ? accountInput(*account_) : AccountInput{};
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    outer->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = ui::textLabel(account_ ? tx("Edit account") : tx("Add account"), theme::Text::titleLarge, QFont::DemiBold);
    title->setObjectName(QStringLiteral("account_form_title"));
    header->addWidget(title, 1);
    // Only an existing account can be deleted, so a new account gets no delete button.
    if (account_) {
        auto* del = ui::iconButton(Icon::trash, tx("Delete"), this, theme::Role::error);
        del->setObjectName(QStringLiteral("account_form_delete"));
        connect(del, &QToolButton::clicked, this, [this] { ui::guard(this, tx("Could not delete"), [this] { remove(); }); });
        header->addWidget(del);
    }
    auto* close = ui::iconButton(Icon::close, tx("Close"), this);
    close->setObjectName(QStringLiteral("account_form_close"));
    // Dismiss closes the panel without calling save, which is why closing this way writes nothing.
    connect(close, &QToolButton::clicked, this, [this] { panel_->dismiss(); });
    header->addWidget(close);
    outer->addLayout(header);

    auto* fields = new QWidget;
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QList<SegmentedButton::Segment> kinds;
    // The four kinds appear in this order; the segment selected at start is in.kind.
    for (const char* k : {"cash", "bank", "upi", "wallet"}) {
        const QString code = QString::fromLatin1(k);
        kinds.append({code, accountKindLabel(code), accountIcon(code)});
    }
    kind_ = new SegmentedButton(kinds, in.kind);
    kind_->setObjectName(QStringLiteral("account_form_kind"));
    connect(kind_, &SegmentedButton::chosen, this, &AccountForm::chooseKind);
    column->addWidget(kind_);

    name_ = new AppField(tx("Account name"),
                         {.text = in.name,
                          .validator = [](const QString& t) { return t.trimmed().isEmpty() ? tx("Required") : QString(); },
                          .autofocus = !account_});
    name_->setObjectName(QStringLiteral("account_form_name"));
    opening_ = new AppField(tx("Opening balance"), {.text = in.opening, .number = true, .prefix = QStringLiteral("₹ ")});
    opening_->setObjectName(QStringLiteral("account_form_opening"));
    bankName_ = new AppField(tx("Bank name"), {.text = in.bankName, .capitals = AppField::Capitals::words});
    bankName_->setObjectName(QStringLiteral("account_form_bank_name"));
    accNo_ = new AppField(tx("Account number"), {.text = in.accountNo, .capitals = AppField::Capitals::none});
    accNo_->setObjectName(QStringLiteral("account_form_account_no"));
    // The IFSC's label is the code's own name in every language.
    ifsc_ = new AppField(QStringLiteral("IFSC"), {.text = in.ifsc, .capitals = AppField::Capitals::characters});
    ifsc_->setObjectName(QStringLiteral("account_form_ifsc"));
    accRow_ = new FieldRow({accNo_, ifsc_});
    upi_ = new AppField(tx("UPI ID"), {.text = in.upi, .hint = QStringLiteral("shopname@okbank"),
                                        .capitals = AppField::Capitals::none});
    upi_->setObjectName(QStringLiteral("account_form_upi"));
    default_ = new QCheckBox(tx("Default account"));
    default_->setObjectName(QStringLiteral("account_form_default"));
    default_->setChecked(in.isDefault);
    auto* defaultLine = ui::label(tx("Shown first and used when no better match exists"), "muted");
    defaultLine->setWordWrap(true);
    // The casts give the initializer list one element type, since these widgets share only QWidget
    // as a base.
    for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(opening_), static_cast<QWidget*>(bankName_), accRow_,
                       static_cast<QWidget*>(upi_), static_cast<QWidget*>(default_), static_cast<QWidget*>(defaultLine)})
        column->addWidget(w);
    column->addStretch(1);
    outer->addWidget(ui::plainScroll(fields, true), 1);

    auto* saveButton = ui::filledButton(tx("Save"));
    saveButton->setObjectName(QStringLiteral("account_form_save"));
    saveButton->setMinimumHeight(48);
    connect(saveButton, &QPushButton::clicked, this, [this] { ui::guard(this, tx("Could not save"), [this] { save(); }); });
    outer->addWidget(saveButton);
    // This runs last so that the visible fields already match the starting kind before the form is
    // first shown.
    showKind();
}

AccountInput AccountForm::input() const
{
    return {.kind = kind_->value(),
            .name = name_->text(),
            .opening = opening_->text(),
            .bankName = bankName_->text(),
            .accountNo = accNo_->text(),
            .ifsc = ifsc_->text(),
            .upi = upi_->text(),
            .isDefault = default_->isChecked()};
}

void AccountForm::chooseKind(const QString& kind)
{
    // chooseKind can also be called from outside the control, so the segment is moved only when it
    // differs from the requested kind.
    if (kind_->value() != kind)
        kind_->setValue(kind);
    showKind();
}

void AccountForm::showKind()
{
    const QString kind = kind_->value();
    // For example, cash hides bank name, UPI and the number/IFSC row; bank shows all three; upi
    // and wallet show bank name and UPI but not the number/IFSC row.
    const bool cash = kind == u"cash";
    bankName_->setVisible(!cash);
    upi_->setVisible(!cash);
    accRow_->setVisible(kind == u"bank");
    // A sample name: the drawer for cash, a bank's current account (a name, never translated) otherwise.
    if (auto* line = name_->lineEdit())
        line->setPlaceholderText(cash ? tx("Cash in hand") : QStringLiteral("HDFC Current"));
}

void AccountForm::save()
{
    // A failed name check returns with the panel still open, so the user can correct it.
    if (!name_->validate())
        return;
    // An empty id is passed for a new account. When accountFromInput yields nothing, save returns
    // quietly and the panel stays open.
    const auto account = accountFromInput(input(), account_ ? account_->id : QString(), MoneyRef::bidR(state_));
    if (!account)
        return;
    MoneyQueries(state_.repo(), account->businessId).saveAccount(*account);
    // The toast goes to the widget under the panel, which is read before finish closes the panel.
    QWidget* where = panel_->parentWidget();
    panel_->finish(true);
    ui::toast(where, tx("Account saved"));
}

void AccountForm::remove()
{
    if (!account_)
        return;
    const QString bid = MoneyRef::bidR(state_);
    // A non-empty reason from deleteRefusal is shown as an error, and the confirmation is never
    // asked.
    if (const QString why = AccountQueries(state_.repo(), bid).deleteRefusal(account_->id); !why.isEmpty()) {
        ui::toast(this, why, true);
        return;
    }
    // The confirm callback can run after this form is gone, so it captures a QPointer and copies
    // of the ids rather than this. The AppState reference must still be alive when the user
    // answers.
    QPointer<AccountForm> self(this);
    const QString id = account_->id;
    AppState& state = state_;
    ui::confirm(this, tx("Delete account?"), tx("Delete"),
                [self, id, bid, &state](bool yes) {
                    if (!yes || !self)
                        return;
                    ui::guard(self, tx("Could not delete"), [&] {
                        AccountQueries(state.repo(), bid).deleteAccount(id);
                        // The panel is finished only after deleteAccount returns inside the guard.
                        self->panel_->finish(true);
                    });
                },
                {.danger = true, .message = account_->name});
}

ui::Overlay* showAccountForm(QWidget* context, AppState& state, const std::optional<Account>& account)
{
    // The optional account is copied into the new form, since AccountForm takes it by value.
    return ui::showPanel(context, [&](ui::Overlay* panel) { return new AccountForm(state, account, panel); }, {}, 560);
}

// ---- the adjustment dialog

AdjustDialog::AdjustDialog(QList<Account> accounts, const std::optional<QString>& accountId, ui::Overlay* dialog)
    : accounts_(std::move(accounts))
{
    setObjectName(QStringLiteral("adjust_dialog"));
    // front() needs a non-empty list; showAdjustDialog returns before this when there are no
    // accounts. The requested id is used only if it matches one of the accounts, otherwise the
    // first account stays chosen.
    accountId_ = accounts_.front().id;
    if (accountId)
        for (const Account& a : accounts_)
            if (a.id == *accountId)
                accountId_ = a.id;
    auto parts = ui::dialogParts(tx("Adjust balance"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(parts.content);

    QList<ChoiceField::Choice> choices;
    for (const Account& a : accounts_)
        choices.append({a.id, a.name});
    account_ = new ChoiceField(tx("Account"), choices, accountId_);
    account_->setObjectName(QStringLiteral("adjust_account"));
    // Picking another account changes whose balance the current and new rows are computed from.
    connect(account_, &ChoiceField::chosen, this, [this](const QString& id) {
        accountId_ = id;
        refresh();
    });
    current_ = new KV(tx("Current balance"), QString());
    current_->setObjectName(QStringLiteral("adjust_current"));
    direction_ = new SegmentedButton({{QStringLiteral("add"), tx("Add money"), Icon::add},
                                      {QStringLiteral("reduce"), tx("Reduce money"), Icon::remove}},
                                     QStringLiteral("add"));
    direction_->setObjectName(QStringLiteral("adjust_direction"));
    connect(direction_, &SegmentedButton::chosen, this, [this] { refresh(); });
    amount_ = new AppField(tx("Amount"), {.number = true, .prefix = QStringLiteral("₹ "), .autofocus = true});
    amount_->setObjectName(QStringLiteral("adjust_amount"));
    connect(amount_, &AppField::changed, this, [this] { refresh(); });
    newBalance_ = new KV(tx("New balance"), QString(), {.emphasised = true});
    newBalance_->setObjectName(QStringLiteral("adjust_new_balance"));
    date_ = new DateField(tx("Date"), QDate::currentDate());
    date_->setObjectName(QStringLiteral("adjust_date"));
    reason_ = new AppField(tx("Reason"), {.hint = tx("e.g. counting difference")});
    reason_->setObjectName(QStringLiteral("adjust_reason"));
    for (QWidget* w : {static_cast<QWidget*>(account_), static_cast<QWidget*>(current_), static_cast<QWidget*>(direction_),
                       static_cast<QWidget*>(amount_), static_cast<QWidget*>(newBalance_), static_cast<QWidget*>(date_),
                       static_cast<QWidget*>(reason_)})
        parts.body->addWidget(w);

    parts.buttons->addWidget(cancelButton(dialog));
    auto* save = ui::filledButton(tx("Save"));
    save->setObjectName(QStringLiteral("adjust_save"));
    // Save only finishes the overlay with true; the adjustment itself is written by the finished
    // handler in showAdjustDialog.
    connect(save, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    parts.buttons->addWidget(save);
    // This first call fills both balance rows before the dialog is shown, while the amount is
    // still empty.
    refresh();
}

bool AdjustDialog::adding() const
{
    return direction_->value() == u"add";
}

QString AdjustDialog::amountText() const
{
    return amount_->text();
}

QDate AdjustDialog::date() const
{
    return date_->date();
}

QString AdjustDialog::reason() const
{
    return reason_->text().trimmed();
}

QString AdjustDialog::newBalanceText() const
{
    return newBalance_->valueLabel()->text();
}

void AdjustDialog::refresh()
{
    // An id not found among the accounts leaves the balance at 0.
    double balance = 0;
    for (const Account& a : accounts_)
        if (a.id == accountId_)
            balance = a.balance;
    // This is a preview only. For example, balance 1200 with "300" and Reduce shows 900. The saved
    // amount is parsed separately, by afterClose.
    const double typed = ui::parseNum(amount_->text());
    current_->setValue(calc::inr(balance));
    newBalance_->setValue(calc::inr(adding() ? balance + typed : balance - typed));
}

ui::Overlay* showAdjustDialog(QWidget* context, AppState& state, const std::optional<QString>& accountId)
{
    const QString bid = MoneyRef::bidR(state);
    const QList<Account> accounts = state.repo().accounts(bid);
    // With no accounts, nothing opens and the caller gets a null overlay; unlike the transfer
    // dialog, no toast is shown.
    if (accounts.isEmpty())
        return nullptr;
    QPointer<QWidget> caller(context);
    AdjustDialog* form = nullptr;
    // openDialog calls build before it returns, so form is already set when the handler below
    // captures it.
    auto* overlay = openDialog(context, [&](ui::Overlay* dialog) { return form = new AdjustDialog(accounts, accountId, dialog); });
    // The caller is the receiver, so the connection is dropped if the caller is destroyed before
    // the dialog finishes.
    QObject::connect(overlay, &ui::Overlay::finished, context, [caller, form, bid, &state](const QVariant& answer) {
        if (!answer.toBool())
            return;
        // The dialog is gone once this returns: take what it holds first.
        const QString id = form->accountId();
        const bool adding = form->adding();
        const QDate date = form->date();
        const QString reason = form->reason();
        afterClose(caller, form->amountText(), [&](double amount) {
            if (ui::guard(caller, tx("Could not save"), [&] {
                    // An empty reason is stored as no reason. Reducing negates the amount: for
                    // example, 300 with Reduce writes -300.
                    AccountQueries(state.repo(), bid)
                        .adjust(id, date, reason.isEmpty() ? std::nullopt : std::optional<QString>(reason),
                                adding ? amount : -amount);
                }))
                ui::toast(caller, tx("Balance adjusted"));
        });
    });
    return overlay;
}

// ---- the transfer dialog

TransferDialog::TransferDialog(QList<Account> accounts, const std::optional<QString>& fromId, ui::Overlay* dialog)
    : accounts_(std::move(accounts))
{
    setObjectName(QStringLiteral("transfer_dialog"));
    // As in AdjustDialog, the first account is the default source. showTransferDialog ensures
    // there are at least two accounts, so a different target always exists.
    fromId_ = accounts_.front().id;
    if (fromId)
        for (const Account& a : accounts_)
            if (a.id == *fromId)
                fromId_ = a.id;
    auto parts = ui::dialogParts(tx("Transfer money"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(parts.content);

    QList<ChoiceField::Choice> choices;
    for (const Account& a : accounts_)
        choices.append({a.id, withBalance(a)});
    from_ = new ChoiceField(tx("From"), choices, fromId_);
    from_->setObjectName(QStringLiteral("transfer_from"));
    connect(from_, &ChoiceField::chosen, this, &TransferDialog::chooseFrom);
    // The To list starts empty; chooseFrom at the end of the constructor fills it.
    to_ = new ChoiceField(tx("To"), {}, QString());
    to_->setObjectName(QStringLiteral("transfer_to"));
    connect(to_, &ChoiceField::chosen, this, &TransferDialog::chooseTo);
    for (ChoiceField* f : {from_, to_}) {
        // A minimum of 8 characters lets the combos shrink, so long name-and-balance labels don't
        // widen the 420-wide dialog.
        f->combo()->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        f->combo()->setMinimumContentsLength(8);
    }
    amount_ = new AppField(tx("Amount"), {.number = true, .prefix = QStringLiteral("₹ "), .autofocus = true});
    amount_->setObjectName(QStringLiteral("transfer_amount"));
    date_ = new DateField(tx("Date"), QDate::currentDate());
    date_->setObjectName(QStringLiteral("transfer_date"));
    note_ = new AppField(tx("Note"));
    note_->setObjectName(QStringLiteral("transfer_note"));
    for (QWidget* w : {static_cast<QWidget*>(from_), static_cast<QWidget*>(to_), static_cast<QWidget*>(amount_),
                       static_cast<QWidget*>(date_), static_cast<QWidget*>(note_)})
        parts.body->addWidget(w);

    parts.buttons->addWidget(cancelButton(dialog));
    auto* go = ui::filledButton(tx("Transfer"));
    go->setObjectName(QStringLiteral("transfer_save"));
    connect(go, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    parts.buttons->addWidget(go);
    chooseFrom(fromId_);
}

void TransferDialog::chooseFrom(const QString& id)
{
    fromId_ = id;
    from_->setValue(id);
    // The target is kept unless it is unset or equal to the new source; then it becomes the first
    // other account. For example, with accounts A, B and C, going from A to B and then choosing B
    // as the source turns the target into A.
    if (toId_.isEmpty() || toId_ == fromId_) {
        toId_.clear();
        for (const Account& a : accounts_)
            if (a.id != fromId_) {
                toId_ = a.id;
                break;
            }
    }
    fillTo();
}

void TransferDialog::chooseTo(const QString& id)
{
    // A target equal to the source is ignored, and the previous target remains.
    if (id != fromId_)
        toId_ = id;
    fillTo();
}

void TransferDialog::fillTo()
{
    QComboBox* combo = to_->combo();
    // Signals are blocked while the items are cleared and re-added, so the rebuild itself doesn't
    // report a choice.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const Account& a : accounts_)
        if (a.id != fromId_)
            combo->addItem(withBalance(a), a.id);
    // The list is rebuilt on each call and always leaves out the source. If toId_ is not among its
    // items, findData gives -1 and nothing is selected.
    combo->setCurrentIndex(combo->findData(toId_));
}

QString TransferDialog::amountText() const
{
    return amount_->text();
}

QDate TransferDialog::date() const
{
    return date_->date();
}

QString TransferDialog::note() const
{
    return note_->text();
}

QString TransferDialog::nameOf(const QString& id) const
{
    for (const Account& a : accounts_)
        if (a.id == id)
            return a.name;
    // An unknown id gives an empty name.
    return {};
}

ui::Overlay* showTransferDialog(QWidget* context, AppState& state, const std::optional<QString>& fromId)
{
    const QString bid = MoneyRef::bidR(state);
    const QList<Account> accounts = state.repo().accounts(bid);
    // Fewer than two accounts leaves nothing to transfer between, so an error toast is shown and
    // no dialog opens.
    if (accounts.size() < 2) {
        ui::toast(context, tx("Add at least two accounts to transfer money."), true);
        return nullptr;
    }
    QPointer<QWidget> caller(context);
    TransferDialog* form = nullptr;
    auto* overlay = openDialog(context, [&](ui::Overlay* dialog) { return form = new TransferDialog(accounts, fromId, dialog); });
    QObject::connect(overlay, &ui::Overlay::finished, context, [caller, form, bid, &state](const QVariant& answer) {
        if (!answer.toBool())
            return;
        const QString from = form->fromId();
        const QString to = form->toId();
        const QDate date = form->date();
        // The account names are looked up here, while the dialog is still alive, and combined with
        // the typed note by transferNote.
        const QString note = transferNote(form->note(), form->nameOf(from), form->nameOf(to));
        afterClose(caller, form->amountText(), [&](double amount) {
            if (ui::guard(caller, tx("Could not save"),
                          [&] { AccountQueries(state.repo(), bid).transfer(from, to, date, note, amount); }))
                ui::toast(caller, tx("Transfer saved"));
        });
    });
    return overlay;
}

} // namespace money
