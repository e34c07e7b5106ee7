/*
 * Holds the rules and the pop-up dialogs the counter uses to edit one cart line, pick serial
 * numbers, set the bill discount and set the customer. Each dialog copies the cart's values into a
 * draft (LineDraft, BillDiscountDraft, CustomerDraft, or SerialChoice for serials) and lets
 * widgets edit it. The draft is applied to PosController's current cart only when the overlay
 * finishes with a value; a dismissed overlay changes nothing. The rule functions hold no widgets,
 * so each dialog is a thin layer over them. The line editor hands off to pickSerials for
 * serial-tracked items, and the other three dialogs call their done callback after every finish.
 */
#include "features/pos/pos_dialogs.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/pos/pos_fields.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/helpers.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace pos {


// ---- serial choice -------------------------------------------------------------------------------

SerialChoice::SerialChoice(const QStringList& stock, const QSet<QString>& taken, const QStringList& initial)
    : taken_(taken), chosen_(initial)
{
    // Stock keeps only the in-stock serials not already on another line, in their given order.
    // taken is kept so submit can refuse a typed serial, and chosen starts from the line's own
    // serials.
    for (const QString& s : stock)
        if (!taken.contains(s))
            stock_ << s;
}

SerialChoice::Submit SerialChoice::submit(const QString& text)
{
    // Checks run in order: blank text is ignored, and a serial on another line is refused with a
    // note. A serial already chosen leaves the list and note as they were. Anything else is added,
    // with a note when it is not among the stock serials.
    const QString serial = text.trimmed();
    if (serial.isEmpty())
        return Submit::ignored;
    if (taken_.contains(serial)) {
        note_ = i18n::tr(QStringLiteral("Already in this bill"));
        return Submit::refused;
    }
    if (chosen_.contains(serial))
        return Submit::unchanged;
    chosen_ << serial;
    note_ = stock_.contains(serial) ? QString() : i18n::tr(QStringLiteral("Not in stock list, added anyway"));
    return Submit::added;
}

void SerialChoice::toggle(const QString& serial, bool on)
{
    // Ticking adds the serial once; unticking removes every copy. The note is left as it is.
    if (on && !chosen_.contains(serial))
        chosen_ << serial;
    else if (!on)
        chosen_.removeAll(serial);
}

QStringList SerialChoice::rows() const
{
    // Chosen serials come first, in the order chosen, then the rest of the stock list. Example:
    // stock A, B, C with C and a typed X chosen gives C, X, A, B, so a typed serial stays visible
    // and can be ticked.
    QStringList rows = chosen_;
    for (const QString& s : stock_)
        if (!chosen_.contains(s))
            rows << s;
    return rows;
}

// ---- line editor rules ---------------------------------------------------------------------------

LineDraft LineDraft::of(const PosController& controller, const CartLine& line)
{
    // Amount mode is used only when an amount discount is set; otherwise the mode is percent, with
    // empty text when there is no percent either, so a line without a discount opens blank.
    LineDraft d;
    d.qty = calc::qtyStr(line.qty);
    d.rate = calc::qtyStr(line.rate);
    d.percent = !(line.discAmt > 0);
    if (!d.percent)
        d.disc = calc::qtyStr(line.discAmt);
    else if (line.discPct > 0)
        d.disc = calc::qtyStr(line.discPct);
    const Business& b = controller.biz();
    d.batchTracking = b.enableBatch() && line.item.trackBatch;
    d.serialTracking = b.enableSerial() && line.item.trackSerial;
    // The list comes from the repository. The line's own batch is put first when the list lacks
    // it, so the batch field can still show and keep the line's current choice.
    if (d.batchTracking) {
        d.batches = controller.repo().batches(line.item.id, true);
        if (line.batch && std::none_of(d.batches.cbegin(), d.batches.cend(),
                                       [&](const Batch& x) { return x.id == line.batch->id; }))
            d.batches.prepend(*line.batch);
    }
    d.batch = line.batch;
    d.serials = line.serials;
    return d;
}

QStringList LineDraft::hints(const Business& business, const CartLine& line)
{
    const Item& item = line.item;
    // Each hint appears only when it applies: MRP when set; wholesale when set and enabled in the
    // business, with its minimum quantity as n+; GST under regular GST with a rate; and stock,
    // from the item snapshot, only for stock-tracked lines.
    QStringList out;
    if (item.mrp > 0)
        out << QStringLiteral("MRP ") + calc::inr(item.mrp);
    if (item.wholesalePrice > 0 && business.enableWholesale()) {
        QString w = i18n::tr(QStringLiteral("Wholesale")) + QLatin1Char(' ') + calc::inr(item.wholesalePrice);
        if (item.wholesaleMinQty > 0)
            w += QStringLiteral(" @ ") + calc::qtyStr(item.wholesaleMinQty) + QLatin1Char('+');
        out << w;
    }
    if (business.isGst() && item.taxRate > 0)
        out << QStringLiteral("GST ") + calc::qtyStr(item.taxRate) + QLatin1Char('%');
    if (line.tracksStock())
        out << i18n::tr(QStringLiteral("Stock")) + QLatin1Char(' ') + calc::qtyStr(item.stock) + QLatin1Char(' ') + item.unit;
    return out;
}

QString LineDraft::batchText(const Batch& batch)
{
    // Only the first ten characters of the expiry are read as an ISO date. An unreadable date
    // leaves the expiry out, while the expired mark comes from isExpired on its own.
    QString text = batch.batchNo + QStringLiteral(" · ") + i18n::tr(QStringLiteral("Stock")) + QLatin1Char(' ') + calc::qtyStr(batch.qty);
    if (batch.expiryDate) {
        const QDate date = QDate::fromString(batch.expiryDate->left(10), Qt::ISODate);
        if (date.isValid())
            text += QStringLiteral(" · ") + i18n::tr(QStringLiteral("Exp")) + QLatin1Char(' ') + date.toString(QStringLiteral("dd/MM/yyyy"));
    }
    if (batch.isExpired())
        text += QStringLiteral(" · ") + i18n::tr(QStringLiteral("Expired"));
    return text;
}

AddResult applyLine(PosController& controller, int index, const LineDraft& d)
{
    Cart& cart = controller.cart();
    // An index outside the cart changes nothing and reports added, so the caller shows no stock
    // message.
    if (index < 0 || index >= cart.lines.size())
        return AddResult::added;
    CartLine& line = cart.lines[index];
    const double rate = ui::parseNum(d.rate);
    // A rate counts as typed only when it differs from the line's by more than 0.0001, so applying
    // an unchanged editor keeps automatic pricing. A typed rate also keeps its value when the
    // batch changes below.
    if (std::abs(rate - line.rate) > 0.0001) {
        line.rate = rate;
        line.rateEdited = true;
    }
    const double disc = ui::parseNum(d.disc);
    // At most one discount is kept: a percent clamped to 0–100 clears the amount, and an amount
    // floored at 0 clears the percent.
    if (d.percent) {
        line.discPct = std::clamp(disc, 0.0, 100.0);
        line.discAmt = 0;
    } else {
        line.discAmt = std::max(disc, 0.0);
        line.discPct = 0;
    }
    if (d.batchTracking) {
        const std::optional<QString> was = line.batch ? std::optional<QString>(line.batch->id) : std::nullopt;
        const std::optional<QString> now = d.batch ? std::optional<QString>(d.batch->id) : std::nullopt;
        // Comparing ids rather than snapshots re-prices only on a real change of batch; a line
        // without a typed rate gets autoRate for its new batch.
        if (was != now) {
            line.batch = d.batch;
            if (!line.rateEdited)
                line.rate = controller.autoRate(line);
        }
    }
    if (d.serialTracking)
        line.serials = d.serials;
    // A serial-tracked line's quantity is its serial count, whatever the quantity field says.
    // Everything above is written to the line before setQty runs its stock check, so a blocked
    // result still leaves the rate, discount, batch and serials changed.
    const double qty = d.serialTracking ? double(d.serials.size()) : ui::parseNum(d.qty);
    return controller.setQty(index, qty);
}

QSet<QString> serialsInCart(const Cart& cart, int except)
{
    // Collects the serials on every line except the one at except; -1 matches no line, so then all
    // lines count. The line editor passes its own line so that line's serials stay free for it.
    QSet<QString> out;
    for (int i = 0; i < cart.lines.size(); ++i)
        if (i != except)
            for (const QString& s : cart.lines[i].serials)
                out.insert(s);
    return out;
}

// ---- bill discount and customer rules ------------------------------------------------------------

BillDiscountDraft BillDiscountDraft::of(const Cart& cart)
{
    // Follows the line editor's rule: amount mode only with an amount discount, and blank text
    // without any discount.
    BillDiscountDraft d;
    d.percent = !(cart.billDiscAmt > 0);
    if (!d.percent)
        d.text = calc::qtyStr(cart.billDiscAmt);
    else if (cart.billDiscPct > 0)
        d.text = calc::qtyStr(cart.billDiscPct);
    return d;
}

void BillDiscountDraft::apply(PosController& controller) const
{
    // Writes the current cart directly and emits changed() itself, since no controller operation
    // runs here. At most one of percent and amount stays nonzero.
    Cart& cart = controller.cart();
    const double value = ui::parseNum(text);
    if (percent) {
        cart.billDiscPct = std::clamp(value, 0.0, 100.0);
        cart.billDiscAmt = 0;
    } else {
        cart.billDiscAmt = std::max(value, 0.0);
        cart.billDiscPct = 0;
    }
    Q_EMIT controller.changed();
}

CustomerDraft CustomerDraft::of(const Cart& cart)
{
    // Walk-in values win over the party's: a walk-in phone or name is shown even when a party is
    // set, and the party's values fill in only where there is no walk-in one.
    CustomerDraft d;
    if (cart.walkPhone)
        d.phone = *cart.walkPhone;
    else if (cart.party && cart.party->phone)
        d.phone = *cart.party->phone;
    if (cart.walkName)
        d.name = *cart.walkName;
    else if (cart.party)
        d.name = cart.party->name;
    return d;
}

std::optional<QString> CustomerDraft::nameForPhone(Repo& repo, const QString& businessId) const
{
    // Looks up a name only for a phone of at least ten characters while the name is blank, so a
    // typed name is never replaced. A phone with no stored party gives nothing.
    const QString p = phone.trimmed();
    if (p.size() < 10 || !name.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<Party> found = repo.partyByPhone(businessId, p);
    if (!found)
        return std::nullopt;
    return found->name;
}

void CustomerDraft::apply(PosController& controller) const
{
    // A blank phone and name clear the customer. A phone that matches a stored party makes that
    // party the customer, read again by id so balance and points are current, falling back to the
    // match when the re-read finds nothing. The save box is then ignored.
    const QString p = phone.trimmed();
    const QString n = name.trimmed();
    if (p.isEmpty() && n.isEmpty()) {
        controller.setParty(std::nullopt);
        return;
    }
    Repo& repo = controller.repo();
    const Business& biz = controller.biz();
    if (!p.isEmpty()) {
        if (std::optional<Party> found = repo.partyByPhone(biz.id, p)) {
            std::optional<Party> fresh = repo.party(found->id);
            controller.setParty(fresh ? fresh : found);
            return;
        }
    }
    // With no match, an unticked box keeps the name and phone as a walk-in, either of which may be
    // empty. A ticked box stores a new customer through makeCustomer, which also sets it on the
    // cart. A name with no phone skips the lookup.
    if (!save) {
        controller.setParty(std::nullopt, n, p);
        return;
    }
    controller.makeCustomer(n, p);
}

// ---- dialogs -------------------------------------------------------------------------------------

namespace {

ui::Overlay* openDialog(QWidget* context, const ui::DialogParts& parts, const char* name, int width)
{
    // Every dialog opens as an overlay on context in dialog placement; the object name lets it be
    // found by name.
    auto* overlay = new ui::Overlay(context, parts.content, {.placement = ui::Overlay::Placement::dialog, .maxWidth = width + 48});
    overlay->setObjectName(QString::fromLatin1(name));
    return overlay;
}

QPushButton* named(QPushButton* button, const char* name)
{
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QLabel* hintLabel(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = theme::current().font(12.5);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::grey).name()));
    return l;
}

} // namespace

ui::Overlay* pickSerials(QWidget* context, Repo& repo, const Item& item, const QSet<QString>& taken,
                         std::function<void(std::optional<QStringList>)> answer, const QStringList& initial)
{
    // Only serials with the in_stock status are offered. The choice lives in a shared pointer so
    // every handler below, which outlives this call, works on the same state.
    QStringList stock;
    for (const Row& row : repo.serials(item.id, QStringLiteral("in_stock")))
        stock << row.value(QStringLiteral("serial")).toString();
    auto choice = std::make_shared<SerialChoice>(stock, taken, initial);

    ui::DialogParts parts = ui::dialogParts(i18n::tr(QStringLiteral("Serial numbers")) + QStringLiteral(" · ") + item.name);
    parts.content->setMinimumHeight(380);
    auto* add = ui::iconButton(Icon::add, i18n::tr(QStringLiteral("Add")));
    add->setObjectName(QStringLiteral("serial_add"));
    auto* field = new AppField(i18n::tr(QStringLiteral("Type or scan serial")), {.trailing = add, .autofocus = true,
                                                                            .capitals = AppField::Capitals::none});
    field->setObjectName(QStringLiteral("serial_field"));
    parts.body->addWidget(field);
    auto* note = new QLabel;
    note->setObjectName(QStringLiteral("serial_note"));
    note->setFont(theme::current().font(12));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::amber).name()));
    note->setWordWrap(true);
    parts.body->addWidget(note);
    auto* count = new QLabel;
    count->setObjectName(QStringLiteral("serial_count"));
    parts.body->addWidget(count);
    auto* listHost = new QWidget;
    auto* list = new QVBoxLayout(listHost);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    auto* scroll = ui::plainScroll(listHost);
    scroll->setMinimumHeight(200);
    parts.body->addWidget(scroll, 1);

    ui::Overlay* overlay = openDialog(context, parts, "serial_picker", 420);
    auto* cancel = named(ui::textButton(i18n::tr(QStringLiteral("Cancel"))), "dialog_cancel");
    auto* done = named(ui::filledButton(i18n::tr(QStringLiteral("Done"))), "serial_done");
    parts.buttons->addWidget(cancel);
    parts.buttons->addWidget(done);

    // Held in a shared pointer so the row handlers it creates can call it again through a copy of
    // the pointer. Each run redraws the note, the count, the Done button's state and the whole
    // list from the choice.
    auto rebuild = std::make_shared<std::function<void()>>();
    *rebuild = [=] {
        note->setText(choice->note());
        note->setVisible(!choice->note().isEmpty());
        count->setText(i18n::tr(QStringLiteral("Selected")) + QStringLiteral(": <b>%1</b>").arg(choice->chosen().size()));
        done->setEnabled(choice->canFinish());
        // Ticking redraws the list in a new order (the chosen ones first): the keyboard follows the ticked
        // serial to its new row rather than being lost with the old one.
        QString focused;
        if (auto* box = qobject_cast<QCheckBox*>(QApplication::focusWidget()); box && listHost->isAncestorOf(box))
            focused = box->text();
        // Safe to delete: a tick reaches here only through a queued call.
        while (QLayoutItem* it = list->takeAt(0)) {
            delete it->widget();
            delete it;
        }
        const QStringList rows = choice->rows();
        if (rows.isEmpty()) {
            auto* empty = ui::label(i18n::tr(QStringLiteral("No serials in stock. Type one above.")), "muted");
            empty->setObjectName(QStringLiteral("serial_empty"));
            list->addWidget(empty);
        }
        for (const QString& s : rows) {
            auto* box = new QCheckBox(s);
            box->setObjectName(QStringLiteral("serial_row"));
            // Ticks come from the choice, so redrawing never loses what was chosen.
            box->setChecked(choice->isChosen(s));
            QObject::connect(box, &QCheckBox::toggled, overlay, [=](bool on) {
                choice->toggle(s, on);
                // Rebuilt after the click is handled: the box is still in use now.
                QMetaObject::invokeMethod(overlay, [rebuild] { (*rebuild)(); }, Qt::QueuedConnection);
            });
            list->addWidget(box);
            if (s == focused)
                box->setFocus(Qt::OtherFocusReason);
        }
        list->addStretch(1);
    };
    (*rebuild)();

    // Typed or scanned text goes through SerialChoice::submit. For anything but blank input, the
    // field is cleared and the list redrawn, and focus returns to the field so the next scan can
    // follow at once.
    auto submit = [=] {
        const SerialChoice::Submit r = choice->submit(field->text());
        if (r != SerialChoice::Submit::ignored) {
            field->setText(QString());
            (*rebuild)();
        }
        field->input()->setFocus();
    };
    QObject::connect(field, &AppField::submitted, overlay, submit);
    QObject::connect(add, &QAbstractButton::clicked, overlay, submit);
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    // Done checks canFinish again before finishing with the chosen list.
    QObject::connect(done, &QPushButton::clicked, overlay, [overlay, choice] {
        if (choice->canFinish())
            overlay->finish(choice->chosen());
    });
    // A finish with a value answers with the chosen list. A dismissal finishes with an invalid
    // value and answers nullopt. A null answer callback is skipped.
    QObject::connect(overlay, &ui::Overlay::finished, overlay, [answer = std::move(answer)](const QVariant& v) {
        if (answer)
            answer(v.isValid() ? std::optional<QStringList>(v.toStringList()) : std::nullopt);
    });
    overlay->open();
    field->input()->setFocus();
    return overlay;
}

ui::Overlay* editLine(QWidget* context, PosController& controller, int index, std::function<void()> done)
{
    const Cart& cart = controller.cart();
    // An index outside the current cart opens nothing and returns nullptr.
    if (index < 0 || index >= cart.lines.size())
        return nullptr;
    const CartLine& line = cart.lines[index];
    auto draft = std::make_shared<LineDraft>(LineDraft::of(controller, line));
    // The item is copied because the handlers below run later, when the cart and its lines may
    // have changed.
    const Item item = line.item;

    ui::DialogParts parts = ui::dialogParts(item.name);
    // The title is capped at two lines so a long item name cannot push the fields down.
    if (auto* title = parts.content->findChild<QLabel*>(QStringLiteral("dialog_title")))
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* row1 = new QHBoxLayout;
    // For serial-tracked lines, the quantity field is disabled and not focused, since the quantity
    // follows the number of serials picked.
    auto* qty = new AppField(i18n::tr(QStringLiteral("Qty")) + QStringLiteral(" (") + item.unit + QLatin1Char(')'),
                             {.text = draft->qty, .number = true, .autofocus = !draft->serialTracking,
                              .enabled = !draft->serialTracking});
    qty->setObjectName(QStringLiteral("line_qty"));
    auto* rate = new AppField(i18n::tr(item.priceInclTax ? QStringLiteral("Rate (incl. tax)") : QStringLiteral("Rate (excl. tax)")),
                              {.text = draft->rate, .number = true, .prefix = QStringLiteral("₹ ")});
    rate->setObjectName(QStringLiteral("line_rate"));
    row1->addWidget(qty, 1);
    row1->addWidget(rate, 1);
    column->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    // The sign at the field's end follows the mode; the typed number stays as it is.
    auto* sign = ui::label(draft->percent ? QStringLiteral("%") : QStringLiteral("₹"), "muted");
    sign->setObjectName(QStringLiteral("line_disc_sign"));
    auto* disc = new AppField(i18n::tr(QStringLiteral("Discount")), {.text = draft->disc, .number = true, .trailing = sign});
    disc->setObjectName(QStringLiteral("line_disc"));
    auto* mode = new SegmentedButton({{QStringLiteral("pct"), QStringLiteral("%")}, {QStringLiteral("amt"), QStringLiteral("₹")}},
                                     draft->percent ? QStringLiteral("pct") : QStringLiteral("amt"));
    mode->setObjectName(QStringLiteral("line_disc_mode"));
    QObject::connect(mode, &SegmentedButton::chosen, sign, [sign](const QString& value) {
        sign->setText(value == u"pct" ? QStringLiteral("%") : QStringLiteral("₹"));
    });
    row2->addWidget(disc, 1);
    row2->addWidget(mode, 0, Qt::AlignBottom);
    column->addLayout(row2);
    for (AppField* f : {qty, rate, disc})
        noNegatives(f);

    ChoiceField* batchField = nullptr;
    if (draft->batchTracking) {
        QList<ChoiceField::Choice> choices;
        for (const Batch& b : draft->batches)
            choices << ChoiceField::Choice{b.id, LineDraft::batchText(b)};
        batchField = new ChoiceField(i18n::tr(QStringLiteral("Batch")), choices, draft->batch ? draft->batch->id : QString());
        batchField->setObjectName(QStringLiteral("line_batch"));
        for (int i = 0; i < draft->batches.size(); ++i)
            if (draft->batches[i].isExpired())
                batchField->combo()->setItemData(i, theme::argb(theme::fixed::red), Qt::ForegroundRole);
        // Picking a batch only updates the draft; the line changes at Apply, where applyLine
        // re-prices it.
        QObject::connect(batchField, &ChoiceField::chosen, host, [draft](const QString& id) {
            for (const Batch& b : draft->batches)
                if (b.id == id) {
                    draft->batch = b;
                    break;
                }
        });
        column->addWidget(batchField);
    }

    QLabel* serialText = nullptr;
    QPushButton* serialButton = nullptr;
    // Shows the picked serials, or a red notice when none are picked; it does nothing without a
    // label, as non-serial lines have none.
    auto showSerials = [draft](QLabel* label) {
        if (!label)
            return;
        const bool none = draft->serials.isEmpty();
        label->setText(none ? i18n::tr(QStringLiteral("No serial chosen")) : draft->serials.join(QStringLiteral(", ")));
        label->setStyleSheet(none ? QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::red).name()) : QString());
    };
    if (draft->serialTracking) {
        auto* row = new QHBoxLayout;
        serialText = new QLabel;
        serialText->setObjectName(QStringLiteral("line_serials"));
        serialText->setWordWrap(true);
        showSerials(serialText);
        serialButton = ui::outlinedButton(i18n::tr(QStringLiteral("Serials")), Icon::scan);
        serialButton->setObjectName(QStringLiteral("line_pick_serials"));
        row->addWidget(serialText, 1);
        row->addWidget(serialButton);
        column->addLayout(row);
    }

    const QStringList hints = LineDraft::hints(controller.biz(), line);
    if (!hints.isEmpty()) {
        auto* hintRow = new QLabel(hints.join(QStringLiteral("    ")));
        hintRow->setObjectName(QStringLiteral("line_hints"));
        hintRow->setFont(theme::current().font(12.5));
        hintRow->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::grey).name()));
        hintRow->setWordWrap(true);
        column->addWidget(hintRow);
    }
    column->addStretch(1);
    parts.body->addWidget(ui::plainScroll(host), 1);

    ui::Overlay* overlay = openDialog(context, parts, "line_editor", 420);
    auto* remove = named(ui::textButton(i18n::tr(QStringLiteral("Remove")), Icon::trash), "line_remove");
    ui::setFixedIcon(remove, Icon::trash, theme::argb(theme::fixed::red));
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::red).name()));
    auto* cancel = named(ui::textButton(i18n::tr(QStringLiteral("Cancel"))), "dialog_cancel");
    auto* apply = named(ui::filledButton(i18n::tr(QStringLiteral("Apply"))), "line_apply");
    parts.buttons->insertWidget(0, remove);
    parts.buttons->addWidget(cancel);
    parts.buttons->addWidget(apply);

    if (serialButton) {
        // The serial picker answers asynchronously, so the guard drops its answer if the line
        // editor has gone, and a cancelled pick leaves the draft alone. Serials on the cart's
        // other lines count as taken. A pick sets the draft's serials and the quantity field to
        // their count. Errors while opening the picker are reported through ui::guard on the
        // overlay.
        QPointer<ui::Overlay> guard(overlay);
        QObject::connect(serialButton, &QPushButton::clicked, overlay, [=, &controller] {
            ui::guard(overlay, i18n::tr(QStringLiteral("Something went wrong")), [&] {
                const QSet<QString> taken = serialsInCart(controller.cart(), index);
                pickSerials(overlay, controller.repo(), item, taken, [=](std::optional<QStringList> chosen) {
                    if (!guard || !chosen)
                        return;
                    draft->serials = *chosen;
                    qty->setText(QString::number(chosen->size()));
                    showSerials(serialText);
                }, draft->serials);
            });
        });
    }
    QObject::connect(remove, &QPushButton::clicked, overlay, [overlay] { overlay->finish(QStringLiteral("remove")); });
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    // Apply, and Enter in any of the three fields, finish with ok; Remove finishes with remove.
    auto ok = [overlay] { overlay->finish(QStringLiteral("ok")); };
    QObject::connect(apply, &QPushButton::clicked, overlay, ok);
    for (AppField* f : {qty, rate, disc})
        QObject::connect(f, &AppField::submitted, overlay, ok);

    // The context may close before the editor finishes, so toasts go to it only while it still
    // exists and is visible.
    QPointer<QWidget> ctx(context);
    const QString lineItemId = item.id;
    QObject::connect(overlay, &ui::Overlay::finished, overlay, [=, &controller](const QVariant& v) {
        const QString answer = v.toString();
        // The cart may have changed underneath: act only on the same line of the same item.
        const Cart& now = controller.cart();
        const bool same = index < now.lines.size() && now.lines[index].item.id == lineItemId;
        if (same && answer == u"remove") {
            controller.remove(index);
        } else if (same && answer == u"ok") {
            // The draft takes the widgets' final text and discount mode only now, so nothing
            // reaches the cart before Apply.
            draft->qty = qty->text();
            draft->rate = rate->text();
            draft->disc = disc->text();
            draft->percent = mode->value() == u"pct";
            const AddResult r = applyLine(controller, index, *draft);
            if (ctx && ctx->isVisible()) {
                // setQty emits nothing when it refuses, yet the line's other edits are already
                // written, so changed() is emitted here. The stock shown is the batch's when the
                // line has one, otherwise the item's.
                if (r == AddResult::blocked) {
                    const CartLine& l = controller.cart().lines[index];
                    const double stock = l.batch ? l.batch->qty : l.item.stock;
                    ui::toast(ctx, i18n::tr(QStringLiteral("Not enough stock")) + QStringLiteral(": ") + calc::qtyStr(stock)
                                       + QLatin1Char(' ') + l.item.unit, true);
                    Q_EMIT controller.changed();
                } else if (r == AddResult::negative) {
                    ui::toast(ctx, i18n::tr(QStringLiteral("Stock will go negative")));
                }
            }
        }
        // done runs after every finish, including cancel and remove.
        if (done)
            done();
    });
    overlay->open();
    if (!draft->serialTracking)
        qty->input()->setFocus();
    return overlay;
}

ui::Overlay* editBillDiscount(QWidget* context, PosController& controller, std::function<void()> done)
{
    // The draft keeps the discount mode between rebuilds of the field; its text is taken from the
    // finished value.
    auto draft = std::make_shared<BillDiscountDraft>(BillDiscountDraft::of(controller.cart()));
    ui::DialogParts parts = ui::dialogParts(i18n::tr(QStringLiteral("Bill discount")));
    auto* mode = new SegmentedButton({{QStringLiteral("pct"), i18n::tr(QStringLiteral("Percent %"))},
                                      {QStringLiteral("amt"), i18n::tr(QStringLiteral("Amount ₹"))}},
                                     draft->percent ? QStringLiteral("pct") : QStringLiteral("amt"));
    mode->setObjectName(QStringLiteral("bill_disc_mode"));
    parts.body->addWidget(mode);
    auto* fieldHost = new QWidget;
    auto* fieldBox = new QVBoxLayout(fieldHost);
    fieldBox->setContentsMargins(0, 0, 0, 0);
    parts.body->addWidget(fieldHost);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    parts.body->addLayout(chips);

    ui::Overlay* overlay = openDialog(context, parts, "bill_discount", 360);
    auto* remove = named(ui::textButton(i18n::tr(QStringLiteral("Remove"))), "bill_disc_remove");
    auto* apply = named(ui::filledButton(i18n::tr(QStringLiteral("Apply"))), "bill_disc_apply");
    parts.buttons->addWidget(remove);
    parts.buttons->addWidget(apply);

    // The field's label follows the mode, so the field is made afresh; the typed number carries over.
    auto field = std::make_shared<QPointer<AppField>>();
    // The current field sits in a shared guarded pointer so the chips, Remove and Apply always
    // reach the latest one. build deletes the old field before making the new one.
    auto build = std::make_shared<std::function<void()>>();
    *build = [=] {
        QString text = draft->text;
        if (*field) {
            text = (*field)->text();
            delete field->data();
        }
        auto* f = new AppField(i18n::tr(draft->percent ? QStringLiteral("Discount %") : QStringLiteral("Discount ₹")),
                               {.text = text, .number = true, .autofocus = true});
        f->setObjectName(QStringLiteral("bill_disc_field"));
        noNegatives(f);
        QObject::connect(f, &AppField::submitted, overlay, [=] { apply->click(); });
        fieldBox->addWidget(f);
        *field = f;
        while (QLayoutItem* it = chips->takeAt(0)) {
            delete it->widget();
            delete it;
        }
        // Quick chips are percents of 5, 10, 15 and 20, or rupee amounts of 10, 20, 50 and 100. A
        // chip only fills the field; the discount is set at Apply.
        const QList<int> values = draft->percent ? QList<int>{5, 10, 15, 20} : QList<int>{10, 20, 50, 100};
        for (int v : values) {
            auto* chip = new QPushButton(draft->percent ? QString(QString::number(v) + QLatin1Char('%')) : QString(QStringLiteral("₹") + QString::number(v)));
            ui::setKind(chip, "chip");
            chip->setObjectName(QStringLiteral("bill_disc_chip_%1").arg(v));
            QObject::connect(chip, &QPushButton::clicked, overlay, [=] {
                if (*field)
                    (*field)->setText(QString::number(v));
            });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        // On the first build the overlay is not yet open, so focus is set after open() below
        // instead.
        if (overlay->isVisible())
            f->input()->setFocus();
    };
    (*build)();
    QObject::connect(mode, &SegmentedButton::chosen, overlay, [=](const QString& value) {
        draft->percent = value == u"pct";
        (*build)();
    });
    // Remove empties the field and applies, so the discount is applied from an empty field in the
    // chosen mode.
    QObject::connect(remove, &QPushButton::clicked, overlay, [=] {
        (*field)->setText(QString());
        apply->click();
    });
    QObject::connect(apply, &QPushButton::clicked, overlay, [=] { overlay->finish((*field)->text()); });
    QObject::connect(overlay, &ui::Overlay::finished, overlay, [=, &controller](const QVariant& v) {
        if (v.isValid()) {
            // Only a valid value applies, using the draft's mode with the finished text;
            // dismissing leaves the cart's discount as it was.
            BillDiscountDraft d = *draft;
            d.text = v.toString();
            d.apply(controller);
        }
        if (done)
            done();
    });
    overlay->open();
    (*field)->input()->setFocus();
    return overlay;
}

ui::Overlay* quickCustomer(QWidget* context, PosController& controller, std::function<void()> done)
{
    // Opens with the cart's walk-in values, otherwise its party's.
    const CustomerDraft start = CustomerDraft::of(controller.cart());
    ui::DialogParts parts = ui::dialogParts(i18n::tr(QStringLiteral("Customer details")));
    auto* phone = new AppField(i18n::tr(QStringLiteral("Phone")), {.text = start.phone, .autofocus = true,
                                                            .capitals = AppField::Capitals::none});
    phone->setObjectName(QStringLiteral("customer_phone"));
    phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* name = new AppField(i18n::tr(QStringLiteral("Name")), {.text = start.name, .capitals = AppField::Capitals::words});
    name->setObjectName(QStringLiteral("customer_name"));
    auto* save = new QCheckBox(i18n::tr(QStringLiteral("Save as customer")));
    save->setObjectName(QStringLiteral("customer_save"));
    parts.body->addWidget(phone);
    parts.body->addWidget(name);
    parts.body->addWidget(save);
    parts.body->addWidget(hintLabel(i18n::tr(QStringLiteral("Needed for credit and loyalty points"))));

    ui::Overlay* overlay = openDialog(context, parts, "quick_customer", 380);
    auto* cancel = named(ui::textButton(i18n::tr(QStringLiteral("Cancel"))), "dialog_cancel");
    auto* ok = named(ui::filledButton(i18n::tr(QStringLiteral("Done"))), "customer_done");
    parts.buttons->addWidget(cancel);
    parts.buttons->addWidget(ok);

    const QString bizId = controller.biz().id;
    // Every phone edit may fill the name from a stored party (see nameForPhone); repository errors
    // show as a toast on the dialog.
    QObject::connect(phone, &AppField::changed, overlay, [=, &controller] {
        ui::guard(overlay, i18n::tr(QStringLiteral("Something went wrong")), [&] {
            const CustomerDraft d{.phone = phone->text(), .name = name->text()};
            if (const std::optional<QString> found = d.nameForPhone(controller.repo(), bizId))
                name->setText(*found);
        });
    });
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    // Done, and Enter in the name field, finish with true; Cancel dismisses with no value.
    auto finish = [overlay] { overlay->finish(true); };
    QObject::connect(ok, &QPushButton::clicked, overlay, finish);
    QObject::connect(name, &AppField::submitted, overlay, finish);
    QPointer<QWidget> ctx(context);
    QObject::connect(overlay, &ui::Overlay::finished, overlay, [=, &controller](const QVariant& v) {
        if (v.isValid()) {
            // Applied only with a value. Errors from storing a new customer show on the counter
            // while it still exists, otherwise on the dialog.
            const CustomerDraft d{.phone = phone->text(), .name = name->text(), .save = save->isChecked()};
            ui::guard(ctx ? ctx.data() : overlay, i18n::tr(QStringLiteral("Could not save")), [&] { d.apply(controller); });
        }
        if (done)
            done();
    });
    overlay->open();
    phone->input()->setFocus();
    return overlay;
}

} // namespace pos
