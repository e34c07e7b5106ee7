/*
 * The screen for adding or editing an expense or other income. Every widget writes its edit into
 * the ExpenseForm in form_, and the show methods copy form_ back into the widgets under signal
 * blockers, so that filling a field does not come back as an edit. refresh reloads the categories
 * and accounts from the repository whenever the app state changes. Save, delete and copy to next
 * month all work from form_; save and delete close the page through ctx_.router, and a copy leaves
 * it open. The GST card sits beside the main fields only on a tablet-wide window when GST applies.
 */
#include "features/money/expense_form_screen.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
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
#include "ui/controls/sectiontitle.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/pickers/pickers.h"
#include "ui/router.h"
#include "ui/watch.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>

namespace money {

namespace {

// Translates an English literal for labels, titles and toasts.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// The colour of the input tax credit figure.
constexpr QRgb green = 0xFF12A150;

// Wraps content in a frame marked with the "card" kind and 14/12 px margins; used for the GST and
// repeat sections.
QWidget* card(QWidget* content)
{
    auto* frame = new QFrame;
    frame->setProperty("kind", QStringLiteral("card"));
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(14, 12, 14, 12);
    box->addWidget(content);
    return frame;
}

// The label mentions GST only when GST applies, that is, for an expense of a business that has
// GST.
QString amountWord(const ExpenseForm& f)
{
    return f.gstApplies() ? say("Amount (incl. GST)") : say("Amount");
}

} // namespace

ExpenseFormScreen::ExpenseFormScreen(const AppContext& ctx, const std::optional<QString>& id, bool income,
                                     QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("expense_form"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    const auto biz = ctx_.state.biz();
    MoneyQueries queries(ctx_.state.repo(), ctx_.state.bizId());
    // An id with no record behind it shows a not-found page and returns before any field is built;
    // notFound_ then keeps refresh and save away from the widgets that were never made.
    if (id) {
        const std::optional<Expense> stored = queries.expense(*id);
        if (!stored) {
            notFound_ = true;
            auto* empty = new EmptyState(Icon::searchOff, say("Not found"),
                                         EmptyState::Options{.message = say("It may have been deleted.")});
            empty->setObjectName(QStringLiteral("expense_form_not_found"));
            root->addWidget(new AppPage(say("Expense"), empty, AppPage::Options{.onBack = [this] { ctx_.router.pop(); }}));
            return;
        }
        form_ = ExpenseForm::fromExpense(*stored, *biz);
    } else {
        // A new record starts on the cash mode, so it takes the account the repository ties to
        // cash.
        form_ = ExpenseForm::forNew(income, *biz,
                                    ctx_.state.repo().accountForMode(ctx_.state.bizId(), QStringLiteral("cash")));
    }

    QList<QWidget*> actions;
    // Deleting needs a stored record, so the button is only added when editing.
    if (form_.editing()) {
        auto* del = ui::iconButton(Icon::trash, say("Delete"));
        del->setObjectName(QStringLiteral("expense_form_delete"));
        connect(del, &QToolButton::clicked, this, &ExpenseFormScreen::deleteRecord);
        actions << del;
    }
    saveButton_ = ui::filledButton(say("Save"), Icon::check);
    saveButton_->setObjectName(QStringLiteral("expense_form_save"));
    saveButton_->setMinimumHeight(50);
    connect(saveButton_, &QPushButton::clicked, this, &ExpenseFormScreen::save);

    body_ = new QWidget;
    auto* flow = new QBoxLayout(QBoxLayout::TopToBottom, body_);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(16);
    mainColumn_ = buildMain();
    gstColumn_ = buildGst();
    auto* side = new QWidget;
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(12);
    sideColumn->addWidget(gstColumn_);
    // Copying to next month needs a stored record as well, so the repeat card only exists when
    // editing.
    if (form_.editing()) {
        repeatCard_ = buildRepeat();
        sideColumn->addWidget(repeatCard_);
    }
    sideColumn->addStretch(1);
    flow->addWidget(mainColumn_, 1, Qt::AlignTop);
    flow->addWidget(side, 1, Qt::AlignTop);

    // An edited record is titled by its kind and stored number; a new one by its kind, retitled
    // when the kind switch changes.
    const QString title = form_.editing()
                              ? (form_.income ? say("Income") : say("Expense")) + u' '
                                    + form_.stored->number.value_or(QString())
                              : (form_.income ? say("Add other income") : say("Add expense"));
    page_ = new AppPage(title, body_,
                        AppPage::Options{.actions = actions, .bottomBar = saveButton_, .maxWidth = 1100,
                                         .onBack = [this] { ctx_.router.pop(); }});
    page_->setObjectName(QStringLiteral("expense_form_page"));
    root->addWidget(page_);

    auto* shortcut = new QShortcut(QKeySequence::Save, this);
    // The Save key sequence only acts while focus is inside this screen.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &ExpenseFormScreen::save);

    // The width watch re-arranges the columns, and a change in the state's revision reloads the
    // categories and accounts.
    new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    ui::watchRev(this, ctx_.state, [this] { refresh(); });
    // refresh fills the combos first, showFigures then sets what GST shows, and arrange relies on
    // both.
    refresh();
    showFigures();
    arrange(width());
    // Handed to ui::changedSince only after refresh, so the record built here already leaves out
    // an account id that refresh may have dropped.
    page_->setUnsaved(ui::changedSince([this] { return form_.build(ctx_.state.bizId()).toMap(); }));
}

QWidget* ExpenseFormScreen::buildMain()
{
    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(12);

    // The expense/income switch is only offered for a new record; a stored record keeps its kind.
    if (!form_.editing()) {
        auto* kind = new SegmentedButton({{QStringLiteral("expense"), say("Expense")},
                                          {QStringLiteral("income"), say("Other income")}},
                                         form_.income ? QStringLiteral("income") : QStringLiteral("expense"));
        kind->setObjectName(QStringLiteral("expense_form_kind"));
        connect(kind, &SegmentedButton::chosen, this, [this](const QString& v) {
            form_.income = v == u"income";
            page_->setTitle(form_.income ? say("Add other income") : say("Add expense"));
            // showFigures shows or hides the GST column and relabels the amount; showParty
            // relabels the mode, account and party for the kind.
            showFigures();
            showParty();
        });
        box->addWidget(kind);
    }

    auto* categoryRow = new QWidget;
    auto* categoryLine = new QHBoxLayout(categoryRow);
    categoryLine->setContentsMargins(0, 0, 0, 0);
    category_ = new ChoiceField(say("Category"), {}, QString());
    category_->setObjectName(QStringLiteral("expense_form_category"));
    connect(category_, &ChoiceField::chosen, this, [this](const QString& v) { form_.category = v; });
    auto* add = ui::iconButton(Icon::add, say("New category"));
    add->setObjectName(QStringLiteral("expense_form_add_category"));
    connect(add, &QToolButton::clicked, this, &ExpenseFormScreen::addCategory);
    categoryLine->addWidget(category_, 1);
    categoryLine->addWidget(add, 0, Qt::AlignBottom);
    box->addWidget(categoryRow);

    amount_ = new AppField(amountWord(form_), {.text = form_.amountText, .number = true,
                                               .prefix = QStringLiteral("₹ "), .autofocus = !form_.editing()});
    amount_->setObjectName(QStringLiteral("expense_form_amount"));
    connect(amount_, &AppField::changed, this, [this](const QString& t) {
        form_.amountText = t;
        showFigures();
    });
    date_ = new DateField(say("Date"), form_.date);
    date_->setObjectName(QStringLiteral("expense_form_date"));
    connect(date_, &DateField::changed, this, [this](const QDate& d) {
        // An invalid date, such as a cleared field, is not taken; the field is set back to the
        // form's date.
        if (d.isValid())
            form_.date = d;
        else
            date_->setDate(form_.date);
    });
    box->addWidget(new FieldRow({amount_, date_}));

    modeLabel_ = ui::label(QString(), "fieldLabel");
    box->addWidget(modeLabel_);
    modes_ = new QWidget;
    modes_->setObjectName(QStringLiteral("expense_form_modes"));
    auto* grid = new QGridLayout(modes_);
    grid->setContentsMargins(0, 0, 0, 0);
    const QStringList modes = payModes();
    // The chips sit three to a row: the fifth mode (i = 4) goes to row 1, column 1.
    for (int i = 0; i < modes.size(); ++i) {
        auto* chip = ui::outlinedButton(modeName(modes[i]), modeIcon(modes[i]));
        // showModes finds each chip by this object name to mark the chosen one.
        chip->setObjectName(QStringLiteral("expense_form_mode_") + modes[i]);
        ui::setKind(chip, "chip");
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, mode = modes[i]] {
            // Choosing a mode replaces the account with the one tied to that mode, even one picked
            // by hand; refresh then lists the accounts again and drops the id if it is not among
            // them.
            form_.setMode(mode, ctx_.state.repo().accountForMode(ctx_.state.bizId(), mode));
            showModes();
            refresh();
        });
        grid->addWidget(chip, i / 3, i % 3);
    }
    box->addWidget(modes_);

    account_ = new ChoiceField(QString(), {}, QString());
    account_->setObjectName(QStringLiteral("expense_form_account"));
    connect(account_, &ChoiceField::chosen, this, [this](const QString& v) { form_.accountId = v; });
    box->addWidget(account_);

    auto* partyRow = new QWidget;
    auto* partyLine = new QHBoxLayout(partyRow);
    partyLine->setContentsMargins(0, 0, 0, 0);
    partyCard_ = ui::outlinedButton(QString(), Icon::people);
    partyCard_->setObjectName(QStringLiteral("expense_form_party"));
    connect(partyCard_, &QPushButton::clicked, this, &ExpenseFormScreen::pickParty);
    partyRemove_ = ui::textButton(say("Remove"), Icon::close);
    partyRemove_->setObjectName(QStringLiteral("expense_form_party_remove"));
    connect(partyRemove_, &QPushButton::clicked, this, [this] {
        // Removing the party leaves any GSTIN it filled in.
        form_.clearParty();
        showParty();
    });
    partyLine->addWidget(partyCard_, 1);
    partyLine->addWidget(partyRemove_);
    box->addWidget(partyRow);

    auto* note = new AppField(say("Note"), {.text = form_.note, .lines = 2});
    note->setObjectName(QStringLiteral("expense_form_note"));
    connect(note, &AppField::changed, this, [this](const QString& t) { form_.note = t; });
    box->addWidget(note);
    return column;
}

QWidget* ExpenseFormScreen::buildGst()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("expense_form_gst"));
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    box->addWidget(new SectionTitle(say("GST on this expense")));

    auto* inner = new QWidget;
    auto* content = new QVBoxLayout(inner);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    auto* hint = ui::label(say("Add the GST shown on the vendor bill to claim input tax credit."), "muted");
    hint->setWordWrap(true);
    content->addWidget(hint);
    QList<ChoiceField::Choice> rates;
    // A rate of 0 or below is labelled "No GST" and any other as rateText shows it, e.g. "18%".
    for (const double r : constants::gstRates)
        rates.append({QString::number(r), r <= 0 ? say("No GST") : ExpenseForm::rateText(r)});
    bool known = false;
    // Both sides get 1 added because qFuzzyCompare cannot compare against 0; a stored rate that is
    // not in the list shows as No GST, while form_.rate keeps the stored value until another rate
    // is chosen.
    for (const double r : constants::gstRates)
        known = known || qFuzzyCompare(r + 1, form_.rate + 1);
    rate_ = new ChoiceField(say("GST rate"), rates, QString::number(known ? form_.rate : 0));
    rate_->setObjectName(QStringLiteral("expense_form_rate"));
    connect(rate_, &ChoiceField::chosen, this, [this](const QString& v) {
        form_.rate = v.toDouble();
        showFigures();
    });
    content->addWidget(rate_);

    gstDetails_ = new QWidget;
    auto* details = new QVBoxLayout(gstDetails_);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    gstin_ = new AppField(say("Vendor GSTIN"), {.text = form_.gstin, .capitals = AppField::Capitals::characters});
    gstin_->setObjectName(QStringLiteral("expense_form_gstin"));
    connect(gstin_, &AppField::changed, this, [this](const QString& t) {
        form_.gstin = t;
        // Each keystroke goes to onGstin, which may switch IGST; showFigures then sets the
        // checkbox and the IGST or CGST/SGST rows to match.
        form_.onGstin(t);
        showFigures();
    });
    details->addWidget(gstin_);
    igst_ = new QCheckBox(say("IGST (vendor in another state)"));
    igst_->setObjectName(QStringLiteral("expense_form_igst"));
    // clicked is emitted for the user's own toggle but not for setChecked, so the screen's own
    // syncing never marks IGST as set by hand.
    connect(igst_, &QCheckBox::clicked, this, [this](bool on) {
        form_.flipIgst(on);
        showFigures();
    });
    details->addWidget(igst_);
    taxable_ = new KV(say("Taxable value"), QString());
    igstRow_ = new KV(QStringLiteral("IGST"), QString());
    cgstRow_ = new KV(QStringLiteral("CGST"), QString());
    sgstRow_ = new KV(QStringLiteral("SGST"), QString());
    credit_ = new KV(say("Input tax credit"), QString(),
                     KV::Options{.emphasised = true, .valueColor = QColor::fromRgba(green)});
    taxable_->setObjectName(QStringLiteral("expense_form_taxable"));
    igstRow_->setObjectName(QStringLiteral("expense_form_igst_amount"));
    cgstRow_->setObjectName(QStringLiteral("expense_form_cgst"));
    sgstRow_->setObjectName(QStringLiteral("expense_form_sgst"));
    credit_->setObjectName(QStringLiteral("expense_form_credit"));
    // The casts give the initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(taxable_), static_cast<QWidget*>(igstRow_),
                       static_cast<QWidget*>(cgstRow_), static_cast<QWidget*>(sgstRow_)})
        details->addWidget(w);
    details->addWidget(ui::divider());
    details->addWidget(credit_);
    content->addWidget(gstDetails_);
    box->addWidget(card(inner));
    return column;
}

QWidget* ExpenseFormScreen::buildRepeat()
{
    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new SectionTitle(say("Repeat")));
    auto* inner = new QWidget;
    auto* content = new QVBoxLayout(inner);
    content->setContentsMargins(0, 0, 0, 0);
    auto* copy = ui::outlinedButton(say("Copy to next month"), Icon::history);
    copy->setObjectName(QStringLiteral("expense_form_copy"));
    connect(copy, &QPushButton::clicked, this, &ExpenseFormScreen::repeatNextMonth);
    content->addWidget(copy);
    auto* sub = ui::label(say("Handy for rent, salary and other monthly costs"), "muted");
    sub->setWordWrap(true);
    content->addWidget(sub);
    box->addWidget(card(inner));
    return column;
}

void ExpenseFormScreen::arrange(int width)
{
    // Two columns only on a tablet width and when the GST column is shown; otherwise the sections
    // stack from top to bottom.
    const int wide = ui::isTabletWidth(width) && form_.gstApplies() ? 1 : 0;
    // arrangedWide_ caches the last choice, so an unchanged result sets no direction; showFigures
    // resets it to -1 to force a fresh check.
    if (wide == arrangedWide_)
        return;
    arrangedWide_ = wide;
    auto* flow = static_cast<QBoxLayout*>(body_->layout());
    flow->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ExpenseFormScreen::refresh()
{
    if (notFound_)
        return;
    Repo& repo = ctx_.state.repo();
    const QString biz = ctx_.state.bizId();

    QStringList names = repo.expenseCategories(biz);
    // A chosen category missing from the repository's list is appended so the combo can still show
    // it.
    if (form_.category && !form_.category->isEmpty() && !names.contains(*form_.category))
        names.append(*form_.category);
    {
        // Signals are blocked while the combo is refilled, or the clearing and adding would be
        // reported back into form_ as choices.
        const QSignalBlocker quiet(category_->combo());
        category_->combo()->clear();
        for (const QString& n : names)
            category_->combo()->addItem(n, n);
        // With no category, or one not found, the index is -1 and nothing is selected.
        category_->combo()->setCurrentIndex(form_.category ? names.indexOf(*form_.category) : -1);
    }

    const QList<Account> accounts = repo.accounts(biz);
    bool found = false;
    {
        const QSignalBlocker quiet(account_->combo());
        account_->combo()->clear();
        for (const Account& a : accounts) {
            account_->combo()->addItem(icons::icon(accountIcon(a.kind), accountTint(a.kind)),
                                       a.name + QStringLiteral("  ·  ") + calc::inr(a.balance), a.id);
            found = found || (form_.accountId && *form_.accountId == a.id);
        }
        // An account id that is not among the business's accounts is dropped, so the record built
        // after this has no account rather than that id.
        if (form_.accountId && !found)
            form_.accountId.reset();
        account_->combo()->setCurrentIndex(form_.accountId ? account_->combo()->findData(*form_.accountId) : -1);
    }
    // With no accounts at all the account field is hidden.
    account_->setVisible(!accounts.isEmpty());
    showModes();
    showParty();
}

void ExpenseFormScreen::showModes()
{
    for (const QString& m : payModes())
        if (auto* chip = modes_->findChild<QPushButton*>(QStringLiteral("expense_form_mode_") + m))
        {
            chip->setChecked(m == form_.mode);
            ui::setFlag(chip, "selected", m == form_.mode);
        }
    // The account is only synced once refresh has filled the combo; findData gives -1 for an id
    // that is not listed.
    if (account_->combo()->count() > 0) {
        const QSignalBlocker quiet(account_->combo());
        account_->combo()->setCurrentIndex(form_.accountId ? account_->combo()->findData(*form_.accountId) : -1);
    }
}

void ExpenseFormScreen::showParty()
{
    modeLabel_->setText(form_.income ? say("Received by") : say("Paid by"));
    // The account field's label is found by its object name inside the ChoiceField.
    if (auto* label = account_->findChild<QLabel*>(QStringLiteral("field_label")))
        label->setText(form_.income ? say("Received in") : say("Paid from"));
    if (form_.partyName) {
        partyCard_->setText(*form_.partyName);
        partyCard_->setToolTip(QString());
    } else {
        partyCard_->setText((form_.income ? say("Party (optional)") : say("Vendor / party (optional)"))
                            + QStringLiteral(" · ") + say("Tap to choose"));
    }
    partyRemove_->setVisible(form_.partyName.has_value());
}

void ExpenseFormScreen::showFigures()
{
    const bool gst = form_.gstApplies();
    gstColumn_->setVisible(gst);
    if (auto* label = amount_->findChild<QLabel*>(QStringLiteral("field_label")))
        label->setText(amountWord(form_));
    const GstFigures f = form_.figures();
    // The GST details show only once a rate above 0 is chosen; the rate selector itself stays
    // visible.
    gstDetails_->setVisible(form_.rate > 0);
    {
        // Blocked so that setting the box from the form raises none of its signals.
        const QSignalBlocker quiet(igst_);
        igst_->setChecked(form_.igst);
    }
    taxable_->setValue(calc::inr(f.taxable));
    igstRow_->setValue(calc::inr(f.tax));
    cgstRow_->setValue(calc::inr(f.cgst));
    sgstRow_->setValue(calc::inr(f.sgst));
    credit_->setValue(calc::inr(f.tax));
    // With IGST the whole tax shows in one row; otherwise the CGST and SGST rows show.
    igstRow_->setVisible(form_.igst);
    cgstRow_->setVisible(!form_.igst);
    sgstRow_->setVisible(!form_.igst);
    // The save button carries the total, "Save" followed by the amount as calc::inr formats it.
    saveButton_->setText(say("Save") + QStringLiteral("  ·  ") + calc::inr(form_.amount()));
    // The kind or the rate may have changed whether GST applies, so the cached arrangement is
    // dropped and chosen again for the window's width, the same width the width watch passes.
    arrangedWide_ = -1;
    arrange(window() ? window()->width() : width());
}

bool ExpenseFormScreen::valid()
{
    const QString error = form_.error();
    if (error.isEmpty())
        return true;
    // error() returns English; it is translated here for the toast.
    ui::toast(this, i18n::tr(error), true);
    return false;
}

void ExpenseFormScreen::save()
{
    ui::guard(this, say("Could not save"), [this] {
        // A not-found screen or a failed check leaves the page open; otherwise the record is saved
        // and the page closed.
        if (notFound_ || !valid())
            return;
        MoneyQueries queries(ctx_.state.repo(), ctx_.state.bizId());
        Expense record = form_.build(ctx_.state.bizId());
        queries.saveExpense(record);
        ui::toast(this, form_.editing() ? say("Saved") : form_.income ? say("Income saved") : say("Expense saved"));
        ctx_.router.pop();
    });
}

void ExpenseFormScreen::deleteRecord()
{
    ui::guard(this, say("Could not delete"), [this] {
        if (!form_.stored)
            return;
        // The record is copied into the callback, so the delete does not depend on form_ once the
        // answer comes.
        const Expense stored = *form_.stored;
        QPointer<ExpenseFormScreen> self(this);
        ui::confirm(this, stored.isIncome ? say("Delete this income?") : say("Delete this expense?"), say("Delete"),
                    [self, stored](bool yes) {
                        // A "no", or a screen that has been destroyed by then (self is null), does
                        // nothing.
                        if (!yes || !self)
                            return;
                        ui::guard(self, i18n::tr(QStringLiteral("Could not delete")), [&] {
                            Repo& repo = self->ctx_.state.repo();
                            // The delete and its audit entry, naming the category and amount, run
                            // inside one repo.db().tx call.
                            repo.db().tx([&] {
                                MoneyQueries(repo, stored.businessId).deleteExpense(stored.id);
                                repo.audit(stored.businessId,
                                           stored.isIncome ? QStringLiteral("income") : QStringLiteral("expense"),
                                           stored.id, QStringLiteral("delete"),
                                           stored.category.value_or(QString()) + u' ' + calc::inr(stored.amount));
                            });
                            ui::toast(self, i18n::tr(QStringLiteral("Deleted")));
                            self->ctx_.router.pop();
                        });
                    },
                    {.danger = true,
                     .message = stored.category.value_or(QString()) + QStringLiteral(" · ") + calc::inr(stored.amount)});
    });
}

void ExpenseFormScreen::repeatNextMonth()
{
    ui::guard(this, say("Could not save"), [this] {
        // Copying needs a stored record and inputs that pass the checks.
        if (!form_.stored || !valid())
            return;
        // The next date is taken from the date field as it stands now, which can differ from the
        // stored date.
        const QDate next = ExpenseForm::nextMonth(form_.date);
        QPointer<ExpenseFormScreen> self(this);
        ui::confirm(this, say("Copy to next month?"), say("Copy"),
                    [self, next](bool yes) {
                        if (!yes || !self)
                            return;
                        ui::guard(self, i18n::tr(QStringLiteral("Could not save")), [&] {
                            // The copy is built from the inputs as shown, unsaved edits included,
                            // dated next and without the stored id; the edited record itself is
                            // not saved, and the page stays open.
                            Expense copy = self->form_.build(self->ctx_.state.bizId(), true, next);
                            MoneyQueries(self->ctx_.state.repo(), self->ctx_.state.bizId()).saveExpense(copy);
                            ui::toast(self, i18n::tr(QStringLiteral("Copied to")) + u' ' + calc::dateStr(next));
                        });
                    },
                    {.message = form_.category.value_or(QString()) + QStringLiteral(" · ") + calc::inr(form_.amount())
                                + QStringLiteral(" · ") + calc::dateStr(next)});
    });
}

void ExpenseFormScreen::addCategory()
{
    ui::guard(this, say("Could not save"), [this] {
        QPointer<ExpenseFormScreen> self(this);
        ui::promptText(this, say("New category"), say("Category name"),
                       [self](std::optional<QString> typed) {
                           // A cancelled prompt or a blank name does nothing.
                           if (!self || !typed || typed->trimmed().isEmpty())
                               return;
                           const QString name = typed->trimmed();
                           ui::guard(self, i18n::tr(QStringLiteral("Could not save")), [&] {
                               Repo& repo = self->ctx_.state.repo();
                               const QString biz = self->ctx_.state.bizId();
                               bool exists = false;
                               // The check ignores case, so "rent" is not added when "Rent"
                               // exists, but the form still takes the name as typed.
                               for (const QString& n : repo.expenseCategories(biz))
                                   exists = exists || n.compare(name, Qt::CaseInsensitive) == 0;
                               if (!exists)
                                   repo.db().insert(QStringLiteral("expense_categories"),
                                                    {{QStringLiteral("business_id"), biz},
                                                     {QStringLiteral("name"), name}});
                               self->form_.category = name;
                               // refresh lists the categories again and selects the new one.
                               self->refresh();
                           });
                       },
                       {.ok = say("Add")});
    });
}

void ExpenseFormScreen::pickParty()
{
    ui::guard(this, say("Something went wrong"), [this] {
        QPointer<ExpenseFormScreen> self(this);
        // An expense passes the "supplier" filter to the picker; income passes none.
        ui::pickParty(this, ctx_, form_.income ? std::nullopt : std::optional<QString>(QStringLiteral("supplier")),
                      [self](std::optional<Party> party) {
                          if (!self || !party)
                              return;
                          const QString before = self->form_.gstin;
                          self->form_.setParty(party->id, party->name, party->gstin);
                          // The GSTIN field is only rewritten when setParty filled it, so a typed
                          // GSTIN stays as typed.
                          if (self->form_.gstin != before)
                              self->gstin_->setText(self->form_.gstin);
                          self->showParty();
                          self->showFigures();
                      });
    });
}

} // namespace money
