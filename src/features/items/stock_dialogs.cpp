/*
 * Builds the three stock dialogs (adjust, transfer and assemble) as overlays on one shared frame.
 * Each show function creates a draft from stock_rules that holds the typed values and decides what
 * may be saved, binds fields to that draft, and defines a sync lambda that redraws the figures and
 * enables the confirm button from draft->canSave(). openWith then wires the quantity, the date and
 * saving, and opens the overlay. The draft is a shared_ptr captured by every connected lambda, so
 * it lives as long as the overlay's connections. The caller's StockAnswer receives true after a
 * save and false on Cancel.
 */
#include "features/items/stock_dialogs.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "features/items/stock_rules.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/datefield.h"
#include "ui/controls/helpers.h"
#include "ui/controls/kv.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

namespace items {

namespace {

// Every visible string goes through the translator; the literals are UTF-8.
QString tx(const char* text) { return i18n::tr(QString::fromUtf8(text)); }

QString red() { return theme::argb(theme::fixed::red).name(); }

// "12.5 KGS"
QString qtyUnit(double qty, const QString& unit) { return calc::qtyStr(qty) + u' ' + unit; }

// The value of a KV in red, or back in its own colour.
void markRed(KV* kv, bool on)
{
    // An empty style sheet drops the override, so the label returns to the theme's colour.
    kv->valueLabel()->setStyleSheet(on ? QStringLiteral("color: %1;").arg(red()) : QString());
}

QLabel* warning(const QString& text, const char* name)
{
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    // Word wrap keeps long warnings inside the fixed-width column.
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(red()));
    return l;
}

// The frame every stock dialog shares: the title, a scrolling column of fixed width for the fields,
// a footer under it that stays in sight (the stock effect), and "Cancel" with the filled confirming
// button.
struct Frame {
    ui::Overlay* overlay;
    QVBoxLayout* column;
    QVBoxLayout* footer;
    QPushButton* confirm;
};

Frame openFrame(QWidget* context, const QString& title, int width, const char* name, const QString& confirmLabel,
                const char* confirmName, StockAnswer answer)
{
    ui::DialogParts parts = ui::dialogParts(title);
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("stock_dialog_body"));
    auto* column = new QVBoxLayout(host);
    // Room on the right for the scroll bar, which would otherwise cover the fields' edges.
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(12);
    // The fields scroll, while the footer is added to the body after the scroll area, so the
    // figures stay visible however long the column grows.
    parts.body->addWidget(ui::plainScroll(host, true), 1);
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(0, 0, 12, 0);
    footer->setSpacing(6);
    parts.body->addLayout(footer);

    // The overlay's width allows the column plus 48 pixels, so a width of 440 gives 488.
    auto* overlay = new ui::Overlay(context, parts.content, {.placement = ui::Overlay::Placement::dialog, .maxWidth = width + 48});
    overlay->setObjectName(QString::fromLatin1(name));
    auto* cancel = ui::textButton(tx("Cancel"));
    cancel->setObjectName(QStringLiteral("dialog_cancel"));
    auto* confirm = ui::filledButton(confirmLabel);
    confirm->setObjectName(QString::fromLatin1(confirmName));
    parts.buttons->addWidget(cancel);
    parts.buttons->addWidget(confirm);
    // Cancel finishes with false, which the finished handler below turns into answer(false).
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    // The answer is moved into the handler and checked before use, because callers may pass an
    // empty function.
    QObject::connect(overlay, &ui::Overlay::finished, overlay, [answer = std::move(answer)](const QVariant& v) {
        if (answer)
            answer(v.toBool());
    });
    return {overlay, column, footer, confirm};
}

// Wires what every stock dialog shares and opens it: the quantity and the date go into the draft (the
// quantity also refreshes the figures); saving runs while the dialog is open, so that a refusal leaves
// every field as typed, and Enter in a field saves as the button does. The quantity has the focus.
template <class Draft, class Sync>
ui::Overlay* openWith(const Frame& f, const std::shared_ptr<Draft>& draft, AppState& state, AppField* qty,
                      DateField* date, Sync sync, QList<AppField*> submitters)
{
    ui::Overlay* overlay = f.overlay;
    // Captures the draft pointer and the sync lambda by value, so the connection keeps both alive.
    QObject::connect(qty, &AppField::changed, overlay, [=](const QString& text) {
        draft->qtyText = text;
        sync();
    });
    QObject::connect(date, &DateField::changed, overlay, [draft](const QDate& d) { draft->date = d; });
    // State is captured by reference, so the AppState must outlive the overlay.
    auto save = [overlay, draft, &state] {
        // Enter bypasses the disabled button, so canSave is checked again here; isFinished stops a
        // second save when a click and Enter both arrive.
        if (!draft->canSave() || overlay->isFinished())
            return;
        // The dialog closes with true only when the guarded save reports success; otherwise it
        // stays open with every field as typed.
        if (ui::guard(overlay, tx("Could not save"), [&] { draft->save(state.repo()); }))
            overlay->finish(true);
    };
    QObject::connect(f.confirm, &QPushButton::clicked, overlay, save);
    // submitters is a copy, so adding the quantity field here changes nothing for the caller.
    submitters << qty;
    for (AppField* field : submitters)
        QObject::connect(field, &AppField::submitted, overlay, save);
    // Runs once before opening, so the figures and the button state already match the draft's
    // starting values.
    sync();
    overlay->open();
    qty->input()->setFocus();
    return overlay;
}

AppField* qtyField(const QString& unit, const QString& text, const char* name, const QString& label = tx("Quantity"))
{
    // The unit goes into the label, as in "Quantity (KGS)".
    auto* field = new AppField(label + QStringLiteral(" (") + unit + u')', {.text = text, .number = true, .autofocus = true});
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

DateField* dateField(const QDate& date, const char* name)
{
    auto* field = new DateField(tx("Date"), date);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

// "B12 · 4 PCS", with " · exp dd/MM/yyyy" when the batch has an expiry (one that cannot be read shows
// today).
QString batchText(const Batch& b, const QString& unit, bool withExpiry)
{
    QString text = b.batchNo + QStringLiteral(" · ") + qtyUnit(b.qty, unit);
    // The expiry part appears only when asked for and the expiry is not blank.
    if (withExpiry && b.expiryDate && !b.expiryDate->trimmed().isEmpty())
        text += QStringLiteral(" · ") + tx("exp") + u' ' + calc::dateShort(calc::parseDate(*b.expiryDate).date());
    return text;
}

ChoiceField* batchField(const QList<Batch>& batches, const QString& unit, bool withExpiry, const char* name)
{
    // The first choice has an empty id and stands for no batch; noneIfEmpty turns that id back
    // into no batch for the draft.
    QList<ChoiceField::Choice> choices{{QString(), tx("No batch")}};
    for (const Batch& b : batches)
        choices << ChoiceField::Choice{b.id, batchText(b, unit, withExpiry)};
    auto* field = new ChoiceField(tx("Batch"), choices, QString());
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

std::optional<QString> noneIfEmpty(const QString& id) { return id.isEmpty() ? std::nullopt : std::optional<QString>(id); }

// Rewrites a godown list's entries as "Name · 12 PCS" with the stock read now.
void showGodownStock(ChoiceField* field, const QList<Godown>& godowns, Repo& repo, const Item& item)
{
    // Relies on the combo listing godowns in the same order as the list; the bound stops at the
    // shorter of the two. Each call reads the stock of every godown from the repository.
    for (int i = 0; i < godowns.size() && i < field->combo()->count(); ++i)
        field->combo()->setItemText(i, godowns[i].name + QStringLiteral(" · ") +
                                           qtyUnit(repo.stockOf(item.id, godowns[i].id), item.unit));
}

QList<ChoiceField::Choice> godownChoices(const QList<Godown>& godowns)
{
    QList<ChoiceField::Choice> out;
    for (const Godown& g : godowns)
        out << ChoiceField::Choice{g.id, g.name};
    return out;
}

} // namespace

// ---- adjust --------------------------------------------------------------------------------------

ui::Overlay* showAdjustStockDialog(QWidget* context, AppState& state, const Item& item, StockAnswer answer)
{
    Repo& repo = state.repo();
    auto draft = std::make_shared<AdjustDraft>(AdjustDraft::start(repo, *state.biz(), item));
    const Frame f = openFrame(context, tx("Adjust stock") + QStringLiteral(" · ") + item.name, 440, "adjust_stock_dialog",
                              tx("Save"), "adjust_save", std::move(answer));
    // Connections made with the overlay as context end when the overlay is destroyed, so their
    // lambdas never touch a closed dialog.
    QWidget* owner = f.overlay;

    auto* direction = new SegmentedButton({{QStringLiteral("add"), tx("Add stock"), Icon::add},
                                           {QStringLiteral("reduce"), tx("Reduce stock"), Icon::remove}},
                                          QStringLiteral("add"));
    direction->setObjectName(QStringLiteral("adjust_direction"));
    auto* qty = qtyField(item.unit, draft->qtyText, "adjust_qty");
    QList<ChoiceField::Choice> reasons;
    for (const QString& r : adjustReasons())
        reasons << ChoiceField::Choice{r, i18n::tr(r)};
    auto* reason = new ChoiceField(tx("Reason"), reasons, draft->reason);
    reason->setObjectName(QStringLiteral("adjust_reason"));
    f.column->addWidget(direction);
    f.column->addWidget(qty);
    f.column->addWidget(reason);

    ChoiceField* godown = nullptr;
    // With fewer than two godowns there is nothing to choose, so the draft keeps the godownId it
    // started with.
    if (draft->godowns.size() >= 2) {
        godown = new ChoiceField(tx("Godown"), godownChoices(draft->godowns), draft->godownId.value_or(QString()));
        godown->setObjectName(QStringLiteral("adjust_godown"));
        f.column->addWidget(godown);
        QObject::connect(godown, &ChoiceField::chosen, owner, [draft](const QString& id) { draft->godownId = id; });
    }
    if (!draft->batches.isEmpty()) {
        auto* batch = batchField(draft->batches, item.unit, true, "adjust_batch");
        f.column->addWidget(batch);
        QObject::connect(batch, &ChoiceField::chosen, owner, [draft](const QString& id) { draft->batchId = noneIfEmpty(id); });
    }
    auto* date = dateField(draft->date, "adjust_date");
    auto* note = new AppField(tx("Note (optional)"));
    note->setObjectName(QStringLiteral("adjust_note"));
    f.column->addWidget(date);
    f.column->addWidget(note);
    f.column->addStretch(1);
    // Shows the stock the item had when the dialog opened, and is not refreshed.
    f.footer->addWidget(new KV(tx("Stock now"), qtyUnit(item.stock, item.unit)));
    auto* after = new KV(tx("After adjustment"), QString(), {.emphasised = true});
    after->setObjectName(QStringLiteral("adjust_after"));
    f.footer->addWidget(after);

    auto sync = [=, &repo] {
        after->setValue(qtyUnit(draft->stockAfter(), item.unit));
        // A result below zero turns red, warning that stock would go negative.
        markRed(after, draft->stockAfter() < 0);
        f.confirm->setEnabled(draft->canSave());
        if (godown)
            showGodownStock(godown, draft->godowns, repo, item);
    };
    // Direction and reason are kept in step: the draft may change its reason when the direction
    // changes, and the reason field is set from the draft so the two agree.
    QObject::connect(direction, &SegmentedButton::chosen, owner, [=](const QString& value) {
        draft->setAdd(value == u"add");
        reason->setValue(draft->reason);
        sync();
    });
    QObject::connect(reason, &ChoiceField::chosen, owner, [=](const QString& value) {
        // The other way round: a reason may imply a direction, and the segmented button is set
        // from the draft's add flag.
        draft->setReason(value);
        direction->setValue(draft->add ? QStringLiteral("add") : QStringLiteral("reduce"));
        sync();
    });
    QObject::connect(note, &AppField::changed, owner, [draft](const QString& text) { draft->noteText = text; });
    // The note field is passed as a submitter, so Enter in the note saves just as Enter in the
    // quantity does.
    return openWith(f, draft, state, qty, date, sync, {note});
}

// ---- transfer ------------------------------------------------------------------------------------

ui::Overlay* showTransferDialog(QWidget* context, AppState& state, const Item& item, StockAnswer answer)
{
    Repo& repo = state.repo();
    std::optional<TransferDraft> start = TransferDraft::start(repo, *state.biz(), item);
    // When the draft cannot start, no dialog is built; the answer gets false at once and callers
    // receive a null overlay, which they must handle.
    if (!start) {
        if (answer)
            answer(false);
        return nullptr;
    }
    auto draft = std::make_shared<TransferDraft>(std::move(*start));
    const Frame f = openFrame(context, tx("Transfer stock") + QStringLiteral(" · ") + item.name, 440,
                              "transfer_stock_dialog", tx("Transfer"), "transfer_save", std::move(answer));
    QWidget* owner = f.overlay;

    auto* from = new ChoiceField(tx("From godown"), godownChoices(draft->godowns), draft->fromId);
    from->setObjectName(QStringLiteral("transfer_from"));
    auto* to = new ChoiceField(tx("To godown"), godownChoices(draft->targets()), draft->toId);
    to->setObjectName(QStringLiteral("transfer_to"));
    f.column->addWidget(from);
    f.column->addWidget(to);
    ChoiceField* batch = nullptr;
    if (!draft->batches.isEmpty()) {
        batch = batchField(draft->batches, item.unit, false, "transfer_batch");
        f.column->addWidget(batch);
    }
    auto* qty = qtyField(item.unit, draft->qtyText, "transfer_qty");
    auto* date = dateField(draft->date, "transfer_date");
    auto* available = new KV(tx("Available in source"), QString());
    available->setObjectName(QStringLiteral("transfer_available"));
    f.column->addWidget(qty);
    f.column->addWidget(date);
    f.column->addStretch(1);
    f.footer->addWidget(available);

    auto sync = [=, &repo] {
        // The source list is relabelled with live stock on every sync, so each entry shows what
        // that godown holds now.
        showGodownStock(from, draft->godowns, repo, item);
        const double have = draft->available(repo);
        available->setValue(qtyUnit(have, item.unit));
        // Red when the typed quantity exceeds what the source holds.
        markRed(available, have < draft->qty());
        f.confirm->setEnabled(draft->canSave());
    };
    QObject::connect(from, &ChoiceField::chosen, owner, [=](const QString& id) {
        draft->setFrom(id);
        // The destination list never offers the source: built afresh for every source.
        QComboBox* combo = to->combo();
        // Blocks the combo's own signals while it is cleared and refilled, so the selections made
        // along the way do not reach the draft.
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const Godown& g : draft->targets())
            combo->addItem(g.name, g.id);
        // Selects the destination that setFrom left in the draft, which is one of the new targets.
        to->setValue(draft->toId);
        sync();
    });
    QObject::connect(to, &ChoiceField::chosen, owner, [=](const QString& id) {
        draft->toId = id;
        sync();
    });
    if (batch)
        QObject::connect(batch, &ChoiceField::chosen, owner, [=](const QString& id) {
            draft->batchId = noneIfEmpty(id);
            sync();
        });
    return openWith(f, draft, state, qty, date, sync, {});
}

// ---- assemble ------------------------------------------------------------------------------------

ui::Overlay* showAssembleDialog(QWidget* context, AppState& state, const Item& kit, StockAnswer answer)
{
    auto draft = std::make_shared<AssembleDraft>(AssembleDraft::start(state.repo(), kit));
    const Frame f = openFrame(context, tx("Assemble") + QStringLiteral(" · ") + kit.name, 460, "assemble_dialog",
                              tx("Assemble"), "assemble_save", std::move(answer));

    auto* qty = qtyField(kit.unit, draft->qtyText, "assemble_qty", tx("Quantity to make"));
    auto* date = dateField(draft->date, "assemble_date");
    f.column->addWidget(qty);
    f.column->addWidget(date);
    auto* willUse = ui::label(tx("Will use"), "muted");
    f.column->addWidget(willUse);
    QList<KV*> rows;
    for (const KitPart& p : draft->parts) {
        // One row per part, in the same order as draft->parts, and sync relies on that index
        // matching.
        auto* row = new KV(AssembleDraft::partLabel(p), QString());
        row->setObjectName(QStringLiteral("assemble_part"));
        // Wrapping lets long part names fit the fixed column instead of widening the dialog.
        row->findChild<QLabel*>(QStringLiteral("kv_label"))->setWordWrap(true);
        f.column->addWidget(row);
        rows << row;
    }
    auto* shortNote = warning(tx("Some components are short. Stock will go negative."), "assemble_short");
    auto* removedNote =
        warning(tx("A component of this kit has been removed. Edit the kit's components before assembling."), "assemble_removed");
    f.column->addStretch(1);
    // The dialog takes its height when it opens: the warning keeps its room while hidden, so that
    // a larger quantity never pushes the rows out of sight.
    QSizePolicy keep = shortNote->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    shortNote->setSizePolicy(keep);
    f.footer->addWidget(shortNote);
    f.footer->addWidget(removedNote);

    auto sync = [=] {
        for (int i = 0; i < rows.size(); ++i) {
            const KitPart& p = draft->parts[i];
            const QString value = calc::qtyStr(draft->need(p));
            // The unit is added only when the part still has an item, because a removed component
            // may have none.
            rows[i]->setValue(p.item ? value + u' ' + p.item->unit : value);
            // A part turns red when it is short or has been removed, the same two cases the
            // warnings below report.
            markRed(rows[i], draft->isShort(p) || p.removed);
        }
        shortNote->setVisible(draft->anyShort());
        // Unlike the shortage warning, the removed-component note gives up its room while hidden.
        removedNote->setVisible(draft->anyRemoved());
        f.confirm->setEnabled(draft->canSave());
    };
    return openWith(f, draft, state, qty, date, sync, {});
}

} // namespace items
