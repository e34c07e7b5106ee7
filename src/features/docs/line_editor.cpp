/*
 * Builds the panel that edits one line of a document. LineEditModel keeps the line's typed texts
 * as public strings beside a working copy of the line, and apply() turns those texts into that
 * copy whenever the amount, the stock warning or the result is needed. LineEditor lays out one
 * control per text, and each edit writes into the model and, for most fields, calls changed() to
 * redraw the amount and the stock banner. The batch list and the serial picker are torn down and
 * rebuilt after each pick, and the keyboard is put back on the control of the same name. editLine
 * shows the editor in a panel, and finish() hands back at most one result.
 */
#include "features/docs/line_editor.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/docs/doc_common.h"
#include "features/docs/doc_text.h"
#include "features/docs/editor_parts.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/helpers.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/controls/statuschip.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/pickers/pickers.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace docs {

namespace {

using text::tx;

// Gives the trimmed text, or none when nothing but spaces was typed: "  A1 " gives "A1", and "   "
// gives none.
std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Quantities, prices, discounts and cess are never negative: the fields take no minus sign.
void refuseMinus(AppField* field)
{
    // The pattern lets through digits with at most one dot, such as "12.5", ".5" or an empty
    // field, and refuses "-3" and "1.2.3". The edit owns the validator as its parent. A field
    // without a line edit is left unchanged.
    if (QLineEdit* edit = field->lineEdit())
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), edit));
}

// Fields that belong together, side by side with equal widths at every window width.
QHBoxLayout* sideBySide(const QList<QWidget*>& widgets)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Each widget gets stretch 1, which is what makes the widths equal. Top alignment keeps fields
    // of different heights, such as a two-line field, level at their top edge.
    for (QWidget* w : widgets)
        row->addWidget(w, 1, Qt::AlignTop);
    return row;
}

double nonNegative(const QString& text)
{
    // Any negative result of parsing becomes 0, so a value set from code still cannot go below
    // zero.
    return std::max(0.0, ui::parseNum(text));
}

// Removes and deletes every item of the layout; what goes is hidden at once, so that it is not found
// among what replaces it.
void clearLayout(QLayout* layout)
{
    // The layout is emptied from the front until takeAt gives null. Widgets are removed with
    // deleteLater rather than deleted at once, so a batch row whose own click started the rebuild
    // is not destroyed while its handler still runs. Nested layouts are emptied before their item
    // is deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// The name of the control inside `part` that has the keyboard (a field's, not its input's), or empty
// when the keyboard is elsewhere.
QString focusedName(const QWidget* part)
{
    // Walks up from the focused widget and stops at `part`. The first ancestor inside `part` whose
    // name starts with "le_" is returned, so focus on an AppField's inner edit reports the
    // AppField's name.
    for (QWidget* w = QApplication::focusWidget(); w && w != part; w = w->parentWidget())
        if (part->isAncestorOf(w) && w->objectName().startsWith(u"le_"))
            return w->objectName();
    return {};
}

// Gives the keyboard to the control of that name that `part` was drawn with anew, else to the one named
// `otherwise`: a serial typed and entered leaves the keyboard in the entry for the next one, a chip or
// batch pressed on that chip or batch, a chip that went away in the entry.
void refocus(QWidget* part, const QString& name, const QString& otherwise = {})
{
    // When nothing inside the part had the keyboard, the focus is left where it is.
    if (name.isEmpty())
        return;
    // The widgets of that name come first and the fallback widgets after them. Widgets removed by
    // clearLayout still exist until deleteLater runs, so the same name can match an old widget as
    // well as its new copy.
    QList<QWidget*> candidates = part->findChildren<QWidget*>(name);
    if (!otherwise.isEmpty())
        candidates << part->findChildren<QWidget*>(otherwise);
    for (QWidget* w : candidates) {
        // What was just laid out is not shown yet (it shows on the next turn of the event loop, and the
        // keyboard needs it now); what went was hidden on purpose.
        QList<QWidget*> chain;
        for (QWidget* p = w; p && p != part; p = p->parentWidget())
            chain.prepend(p);
        // clearLayout hides old widgets with an explicit hide(), which sets
        // WA_WState_ExplicitShowHide. New widgets are only hidden because they have not been shown
        // yet, so this test skips old widgets and keeps new ones.
        const bool gone = std::any_of(chain.begin(), chain.end(), [](const QWidget* p) {
            return p->isHidden() && p->testAttribute(Qt::WA_WState_ExplicitShowHide);
        });
        if (gone || !w->isEnabled())
            continue;
        // The chain is shown now so that setFocus takes effect at once, without waiting for the
        // layout to show it.
        for (QWidget* p : chain)
            p->show();
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
}

} // namespace

// ---- LineEditModel ----

LineEditModel::LineEditModel(const DocLine& line, const LineEditFor& target, const Business& business)
    : line_(line.copy()),
      target_(target),
      gstShown_(business.isGst()),
      gstOn_(business.isGst() && !business.isComposition()),
      wholesaleOn_(business.enableWholesale()),
      discountInRupees_(line.discountAmt > 0)
{
    // All texts are filled from the stored line, and the editor's fields start from these texts.
    name = line.name;
    description = line.description.value_or(QString());
    hsn = line.hsn.value_or(QString());
    qty = calc::qtyStr(line.qty);
    // A free quantity of 0 shows as an empty field rather than "0"; cess and MRP below follow the
    // same rule.
    freeQty = line.freeQty == 0 ? QString() : calc::qtyStr(line.freeQty);
    rate = numText(line.rate);
    // A rupee discount wins over a percentage, which matches the mode chosen for
    // discountInRupees_. For example, discountAmt 50 shows "50" in ₹ mode, while discountPct 10
    // with no amount shows "10" in % mode.
    discount = line.discountAmt > 0 ? numText(line.discountAmt) : line.discountPct > 0 ? numText(line.discountPct) : QString();
    cess = line.cessRate == 0 ? QString() : numText(line.cessRate);
    mrp = line.mrp == 0 ? QString() : numText(line.mrp);
    batchNo = line.batchNo.value_or(QString());
    expiry = line.expiry.value_or(QString());
    // When serials are picked, they are kept as a list. Otherwise they are joined into free text
    // as "A1, A2".
    if (picksSerials())
        picked_ = line.serialList();
    else
        serialText = line.serialList().join(QStringLiteral(", "));
}

QString LineEditModel::numText(double value)
{
    // Whole numbers below 1e15 are printed without decimals, so 120.0 gives "120". Choosing 0.0
    // for a zero value keeps -0.0 from printing as "-0". Other values use the shortest form that
    // reads back the same, so 12.5 gives "12.5".
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(value == 0 ? 0.0 : value, 'f', 0);
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

bool LineEditModel::sellSide() const
{
    return isSellSide(target_.type);
}

bool LineEditModel::stockIn() const
{
    return stockComesIn(target_.type);
}

// Writes every text into line_ and returns it. apply() is called for the amount, the stock warning
// and Done, so each of them reflects what is typed at that moment.
const DocLine& LineEditModel::apply()
{
    // An emptied name keeps the line's previous name, so a line is never left without a name.
    if (const QString n = name.trimmed(); !n.isEmpty())
        line_.name = n;
    line_.description = trimmedOrNone(description);
    line_.hsn = trimmedOrNone(hsn);
    line_.qty = nonNegative(qty);
    line_.freeQty = nonNegative(freeQty);
    line_.rate = nonNegative(rate);
    line_.cessRate = nonNegative(cess);
    line_.mrp = nonNegative(mrp);
    const double d = nonNegative(discount);
    // Only one discount field is ever non-zero. A percentage is clamped to 0–100, so "150" in %
    // mode is stored as 100.
    if (discountInRupees_) {
        line_.discountAmt = d;
        line_.discountPct = 0;
    } else {
        line_.discountPct = std::clamp(d, 0.0, 100.0);
        line_.discountAmt = 0;
    }
    // When stock does not come in, only picked serials are written, and the batch fields stay as
    // pickBatch set them.
    if (!stockIn()) {
        line_.serials = picked_.isEmpty() ? std::nullopt : std::optional<QString>(picked_.join(QLatin1Char(',')));
        return line_;
    }
    const QString typedBatch = batchNo.trimmed();
    // A batch number typed anew is looked up (or created) by its number when the document is saved.
    if (typedBatch != line_.batchNo.value_or(QString()))
        line_.batchId.reset();
    line_.batchNo = trimmedOrNone(batchNo);
    line_.expiry = trimmedOrNone(expiry);
    // The serials come from the picker or from the typed text, depending on which one the editor
    // shows. They are stored comma-joined, or as none when the list is empty.
    const QStringList serials = picksSerials() ? picked_ : splitSerials(serialText);
    line_.serials = serials.isEmpty() ? std::nullopt : std::optional<QString>(serials.join(QLatin1Char(',')));
    return line_;
}

double LineEditModel::amount()
{
    // Applies the texts first, then prices the line with tax on only when GST applies and the
    // business is not a composition business.
    return lineAmount(apply(), gstOn_, target_.isIgst);
}

QStringList LineEditModel::units() const
{
    // The standard units come first in their own order. The line's unit and the item's alternate
    // unit are then added when they are missing, not empty and not already listed.
    QStringList out;
    for (const auto& entry : constants::uqcByUnit)
        out << entry.unit.toString();
    const auto addMissing = [&](const std::optional<QString>& unit) {
        if (unit && !unit->isEmpty() && !out.contains(*unit))
            out << *unit;
    };
    addMissing(line_.unit);
    if (target_.item)
        addMissing(target_.item->altUnit);
    return out;
}

std::optional<QString> LineEditModel::stockWarning()
{
    const auto& item = target_.item;
    // No warning is given without an available figure or an item, for a service, for an item whose
    // stock is not tracked, or for a document type that does not warn.
    if (!target_.available || !item || item->type == u"service" || !item->trackStock || !warnsOnStock(target_.type))
        return std::nullopt;
    apply();
    // Paid and free quantity count together: qty 8 with free 2 is checked as 10 against the
    // available stock.
    if (!beyondStock(line_.qty + line_.freeQty, *target_.available))
        return std::nullopt;
    return stockWarningText(*target_.available, line_.unit.value_or(QString()));
}

QList<std::pair<QString, double>> LineEditModel::priceChips() const
{
    QList<std::pair<QString, double>> out;
    const auto& item = target_.item;
    // Price chips are offered only on the selling side and only for a known item. The sale price
    // is always the first chip.
    if (!item || !sellSide())
        return out;
    out.append({tx("Sale"), item->salePrice});
    if (wholesaleOn_ && item->wholesalePrice > 0) {
        QString label = tx("Wholesale");
        // A minimum quantity is added to the label, giving for example "Wholesale (10+)".
        if (item->wholesaleMinQty > 0)
            label += QStringLiteral(" (") + calc::qtyStr(item->wholesaleMinQty) + QStringLiteral("+)");
        out.append({label, item->wholesalePrice});
    }
    if (item->mrp > 0)
        out.append({QStringLiteral("MRP"), item->mrp});
    // The last price is shown only when one was found for this party and item and it is above 0.
    if (lastPrice_ && *lastPrice_ > 0)
        out.append({tx("Last price"), *lastPrice_});
    return out;
}

void LineEditModel::setSerialText(const QString& text)
{
    serialText = text;
    // The quantity follows the number of serials splitSerials finds. Text with no serials leaves
    // the quantity as it was.
    const qsizetype count = splitSerials(text).size();
    if (count > 0)
        qty = QString::number(count);
}

void LineEditModel::setPickedSerials(const QStringList& serials)
{
    picked_ = serials;
    // Emptying the picked list leaves the quantity as it was, instead of setting it to 0.
    if (!serials.isEmpty())
        qty = QString::number(serials.size());
}

QStringList LineEditModel::offeredSerials(const QStringList& inStock) const
{
    // Picked serials come first in their own order, followed by the in-stock serials not already
    // picked. This keeps a picked serial on offer even when it is no longer listed as in stock.
    QStringList out = picked_;
    for (const QString& serial : inStock)
        if (!out.contains(serial))
            out << serial;
    return out;
}

QList<BatchEntry> LineEditModel::batchEntries(const QList<Batch>& inStock) const
{
    QList<BatchEntry> out;
    // Finds whether the line's stored batch is still among the batches in stock.
    const bool listed = std::any_of(inStock.begin(), inStock.end(), [&](const Batch& b) { return line_.batchId && b.id == *line_.batchId; });
    // A stored batch that is no longer in stock is listed first, selected but not selectable. It
    // carries no Batch, so its row gets no click handler.
    if (line_.batchId && !listed) {
        BatchEntry own;
        own.batchNo = line_.batchNo.value_or(QString());
        if (line_.expiry && !line_.expiry->isEmpty())
            own.subtitle = tx("Expiry") + QLatin1Char(' ') + *line_.expiry;
        own.selected = true;
        own.selectable = false;
        out << own;
    }
    for (const Batch& b : inStock) {
        BatchEntry entry;
        entry.batch = b;
        entry.batchNo = b.batchNo;
        // The subtitle reads "Stock: 5 · Expiry … · MRP ₹…". Expiry and MRP are added only when
        // present.
        QStringList parts{tx("Stock") + QStringLiteral(": ") + calc::qtyStr(b.qty)};
        if (b.expiryDate && !b.expiryDate->isEmpty())
            parts << tx("Expiry") + QLatin1Char(' ') + *b.expiryDate;
        if (b.mrp > 0)
            parts << QStringLiteral("MRP ") + calc::inr(b.mrp);
        entry.subtitle = parts.join(QStringLiteral(" · "));
        entry.selected = line_.batchId && b.id == *line_.batchId;
        entry.expired = b.isExpired();
        out << entry;
    }
    return out;
}

void LineEditModel::pickBatch(const Batch& batch)
{
    // Picking a batch sets its id, number and expiry on the line directly. Its MRP replaces the
    // MRP text only when the MRP is above 0, and its sale price replaces the rate only on the
    // selling side.
    line_.batchId = batch.id;
    line_.batchNo = batch.batchNo;
    line_.expiry = batch.expiryDate;
    if (batch.mrp > 0)
        mrp = numText(batch.mrp);
    if (batch.salePrice > 0 && sellSide())
        rate = numText(batch.salePrice);
}

bool quantitiesValid(const DocLine& line)
{
    // Neither quantity may be negative, and together they must be above 0. So qty 0 with free 1
    // passes, and 0 with 0 fails.
    return line.qty >= 0 && line.freeQty >= 0 && line.qty + line.freeQty > 0;
}

// ---- LineEditor ----

LineEditor::LineEditor(AppState& state, platform::BarcodeScanner* scanner, const DocLine& line, const LineEditFor& target,
                       std::function<void(std::optional<LineEditResult>)> answer, QWidget* parent)
    : QWidget(parent), state_(state), scanner_(scanner), model_(line, target, *state.biz()), answer_(std::move(answer))
{
    setObjectName(QStringLiteral("line_editor"));
    Repo& repo = state.repo();
    const std::shared_ptr<const Business> business = state.biz();
    // The last price is looked up only when both a party and an item are known.
    if (target.partyId && line.itemId)
        model_.setLastPrice(lastRateFor(repo, *target.partyId, *line.itemId, target.type));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);

    // Title row.
    auto* head = new QHBoxLayout;
    head->addWidget(ui::label(tx("Edit line"), "subtitle"), 1);
    auto* close = ui::iconButton(Icon::close, tx("Close"));
    close->setObjectName(QStringLiteral("le_close"));
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    head->addWidget(close);
    column->addLayout(head);

    // The scrolling form.
    auto* form = new QWidget;
    form_ = form;
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 4, 0);
    fields->setSpacing(12);
    // Makes a field whose edits write into the model member `slot`. When `follows` is true, an
    // edit also redraws the amount and the warning. Description, MRP and HSN do not change the
    // amount, so they skip the redraw.
    const auto field = [this](const char* name, const QString& label, const QString& text, AppField::Options options,
                              QString LineEditModel::*slot, bool follows) {
        options.text = text;
        auto* f = new AppField(label, options);
        f->setObjectName(QString::fromLatin1(name));
        connect(f, &AppField::changed, this, [this, slot, follows](const QString& t) {
            model_.*slot = t;
            if (follows)
                changed();
        });
        return f;
    };
    AppField::Options numberOptions;
    numberOptions.number = true;
    AppField::Options moneyOptions = numberOptions;
    moneyOptions.prefix = QStringLiteral("₹ ");

    fields->addWidget(field("le_name", tx("Item name"), model_.name, {}, &LineEditModel::name, true));
    AppField::Options twoLines;
    twoLines.lines = 2;
    auto* description = field("le_description", tx("Description (optional)"), model_.description, twoLines,
                              &LineEditModel::description, false);
    fields->addWidget(description);

    qty_ = field("le_qty", tx("Quantity"), model_.qty, numberOptions, &LineEditModel::qty, true);
    refuseMinus(qty_);
    auto* free = field("le_free", tx("Free qty"), model_.freeQty, numberOptions, &LineEditModel::freeQty, true);
    refuseMinus(free);
    QList<ChoiceField::Choice> unitChoices;
    for (const QString& unit : model_.units())
        unitChoices.append({unit, unit});
    auto* unit = new ChoiceField(tx("Unit"), unitChoices, model_.line().unit.value_or(QString()));
    unit->setObjectName(QStringLiteral("le_unit"));
    // A line without a unit shows no choice at all, rather than the combo's first entry.
    if (!model_.line().unit)
        unit->combo()->setCurrentIndex(-1);
    connect(unit, &ChoiceField::chosen, this, [this](const QString& u) {
        model_.setUnit(u);
        changed();
    });
    fields->addLayout(sideBySide({qty_, free, unit}));
    // The banner is shown and hidden by changed().
    warning_ = new WarnBanner(QString(), theme::argb(theme::fixed::amber));
    warning_->setObjectName(QStringLiteral("le_stock_warning"));
    fields->addWidget(warning_);

    rate_ = field("le_rate", tx("Rate"), model_.rate, moneyOptions, &LineEditModel::rate, true);
    refuseMinus(rate_);
    mrp_ = field("le_mrp", QStringLiteral("MRP"), model_.mrp, moneyOptions, &LineEditModel::mrp, false);
    refuseMinus(mrp_);
    fields->addLayout(sideBySide({rate_, mrp_}));

    const auto chips = model_.priceChips();
    if (!chips.isEmpty()) {
        auto* chipRow = new QHBoxLayout;
        chipRow->setSpacing(8);
        int i = 0;
        for (const auto& [label, price] : chips) {
            auto* chip = new QPushButton(label + QLatin1Char(' ') + calc::inr(price));
            chip->setObjectName(QStringLiteral("le_price_chip_%1").arg(i++));
            ui::setKind(chip, "chip");
            connect(chip, &QPushButton::clicked, this, [this, price] {
                // takePrice sets the rate text, and the field is then given that text so the field
                // and the model agree.
                model_.takePrice(price);
                rate_->setText(model_.rate);
                changed();
            });
            chipRow->addWidget(chip);
        }
        chipRow->addStretch(1);
        fields->addLayout(chipRow);
    }

    // The "rate includes tax" choice is shown only when tax is charged.
    if (model_.gstOn()) {
        auto* inclusive = new QCheckBox(tx("Rate includes tax"));
        inclusive->setObjectName(QStringLiteral("le_inclusive"));
        inclusive->setChecked(model_.line().priceInclTax);
        connect(inclusive, &QCheckBox::toggled, this, [this](bool on) {
            model_.setInclusive(on);
            changed();
        });
        fields->addWidget(inclusive);
    }

    // One field serves both discount modes; the toggle only says how the number is read.
    auto* discRow = new QHBoxLayout;
    discRow->setSpacing(8);
    discount_ = field("le_discount", tx("Discount"), model_.discount, moneyOptions, &LineEditModel::discount, true);
    refuseMinus(discount_);
    discRow->addWidget(discount_, 1);
    auto* mode = new SegmentedButton({{QStringLiteral("pct"), QStringLiteral("%")}, {QStringLiteral("amt"), QStringLiteral("₹")}},
                                     model_.discountInRupees() ? QStringLiteral("amt") : QStringLiteral("pct"));
    mode->setObjectName(QStringLiteral("le_discount_mode"));
    connect(mode, &SegmentedButton::chosen, this, [this](const QString& v) {
        // The number typed stays the same; only how it is read changes, and showDiscountMode then
        // moves the ₹ prefix.
        model_.setDiscountInRupees(v == u"amt");
        showDiscountMode();
        changed();
    });
    discRow->addWidget(mode, 0, Qt::AlignBottom);
    fields->addLayout(discRow);
    showDiscountMode();

    // The tax row appears for any GST business. The GST rate and cess are added only when tax is
    // charged, which leaves composition businesses with HSN alone.
    if (model_.gstShown()) {
        QList<QWidget*> taxRow;
        if (model_.gstOn()) {
            QList<ChoiceField::Choice> rates;
            QString current;
            for (const auto& [text, rate] : gstRateChoices()) {
                rates.append({LineEditModel::numText(rate), text});
                // The stored rate must equal a listed rate exactly to be selected. If none
                // matches, nothing is selected (index -1).
                if (rate == model_.line().taxRate)
                    current = LineEditModel::numText(rate);
            }
            auto* gst = new ChoiceField(tx("GST %"), rates, current);
            gst->setObjectName(QStringLiteral("le_gst"));
            if (current.isEmpty())
                gst->combo()->setCurrentIndex(-1);
            connect(gst, &ChoiceField::chosen, this, [this](const QString& v) {
                model_.setTaxRate(v.toDouble());
                changed();
            });
            auto* cess = field("le_cess", tx("Cess %"), model_.cess, numberOptions, &LineEditModel::cess, true);
            refuseMinus(cess);
            taxRow << gst << cess;
        }
        AppField::Options digits;
        digits.integer = true;
        taxRow << field("le_hsn", QStringLiteral("HSN / SAC"), model_.hsn, digits, &LineEditModel::hsn, false);
        fields->addLayout(sideBySide(taxRow));
    }

    if (business->enableGodowns()) {
        const QList<Godown> godowns = repo.godowns(business->id);
        // The godown picker appears only with two or more godowns. The empty choice, "Same as
        // bill", stores no godown, and changing the godown does not redraw the amount.
        if (godowns.size() >= 2) {
            QList<ChoiceField::Choice> places{{QString(), tx("Same as bill")}};
            QString current;
            for (const Godown& g : godowns) {
                places.append({g.id, g.name});
                if (model_.line().godownId && *model_.line().godownId == g.id)
                    current = g.id;
            }
            auto* godown = new ChoiceField(tx("Godown"), places, current);
            godown->setObjectName(QStringLiteral("le_godown"));
            connect(godown, &ChoiceField::chosen, this, [this](const QString& id) {
                model_.setGodown(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
            });
            fields->addWidget(godown);
        }
    }

    if (model_.tracksBatch()) {
        fields->addWidget(ui::label(tx("Batch"), "subtitle"));
        // Where stock comes in, the batch number is typed and an expiry is picked. On other
        // documents, a batch is chosen among those in stock.
        if (model_.stockIn()) {
            AppField::Options capitals;
            capitals.capitals = AppField::Capitals::characters;
            auto* batch = field("le_batch_no", tx("Batch no."), model_.batchNo, capitals, &LineEditModel::batchNo, true);
            AppField::Options readOnly;
            readOnly.readOnly = true;
            readOnly.hint = QStringLiteral("YYYY-MM-DD");
            // The expiry field is read-only and can only be filled through the date picker.
            auto* expiry = new AppField(tx("Expiry"), [&] {
                readOnly.text = model_.expiry;
                return readOnly;
            }());
            expiry->setObjectName(QStringLiteral("le_expiry"));
            readOnly.onTap = {};
            auto* expiryPtr = expiry;
            auto opener = [this, expiryPtr] {
                // The picker opens on the typed expiry when it reads as an ISO date, and on today
                // otherwise. Cancelling the picker leaves the expiry unchanged.
                const QDate typed = QDate::fromString(model_.expiry.trimmed(), Qt::ISODate);
                ui::pickDate(this, typed.isValid() ? typed : QDate::currentDate(), [this, expiryPtr](std::optional<QDate> d) {
                    if (!d)
                        return;
                    model_.expiry = calc::ymd(*d);
                    expiryPtr->setText(model_.expiry);
                    changed();
                });
            };
            auto* calendar = ui::iconButton(Icon::calendar, tx("Expiry"));
            calendar->setObjectName(QStringLiteral("le_expiry_pick"));
            connect(calendar, &QToolButton::clicked, this, opener);
            auto* expiryRow = new QWidget;
            auto* er = new QHBoxLayout(expiryRow);
            er->setContentsMargins(0, 0, 0, 0);
            er->addWidget(expiry, 1);
            er->addWidget(calendar, 0, Qt::AlignBottom);
            fields->addLayout(sideBySide({batch, expiryRow}));
        } else {
            batchList_ = new QWidget;
            batchList_->setObjectName(QStringLiteral("le_batches"));
            new QVBoxLayout(batchList_);
            batchList_->layout()->setContentsMargins(0, 0, 0, 0);
            fields->addWidget(batchList_);
            buildBatchList();
        }
    }

    if (model_.tracksSerial()) {
        fields->addWidget(ui::label(tx("Serial / IMEI numbers"), "subtitle"));
        // Serials are typed as free text unless the model picks them from a list.
        if (!model_.picksSerials()) {
            AppField::Options serialOptions;
            serialOptions.lines = 4;
            serialOptions.capitals = AppField::Capitals::characters;
            serialOptions.text = model_.serialText;
            auto* serials = new AppField(tx("One per line or comma separated"), serialOptions);
            serials->setObjectName(QStringLiteral("le_serials"));
            connect(serials, &AppField::changed, this, [this](const QString& t) {
                model_.setSerialText(t);
                // The quantity field shows the serial count, and the model then reads the field's
                // text back so both hold the same text.
                qty_->setText(model_.qty);
                model_.qty = qty_->text();
                changed();
            });
            fields->addWidget(serials);
        } else {
            serialList_ = new QWidget;
            serialList_->setObjectName(QStringLiteral("le_serial_picker"));
            new QVBoxLayout(serialList_);
            serialList_->layout()->setContentsMargins(0, 0, 0, 0);
            fields->addWidget(serialList_);
            buildSerialPicker();
        }
    }
    fields->addStretch(1);
    column->addWidget(ui::plainScroll(form), 1);

    // Remove, amount, Done.
    auto* foot = new QHBoxLayout;
    foot->setSpacing(12);
    auto* remove = ui::textButton(tx("Remove"), Icon::trash);
    remove->setObjectName(QStringLiteral("le_remove"));
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::red).name()));
    ui::setFixedIcon(remove, Icon::trash, theme::argb(theme::fixed::red));
    // Remove answers with no line and with removed set.
    connect(remove, &QPushButton::clicked, this, [this] { finish(LineEditResult{.line = std::nullopt, .removed = true}); });
    foot->addWidget(remove);
    foot->addStretch(1);
    auto* amountColumn = new QVBoxLayout;
    amountColumn->setSpacing(0);
    amountColumn->addWidget(ui::label(tx("Amount"), "caption"), 0, Qt::AlignRight);
    amount_ = ui::textLabel(QString(), theme::Text::titleMedium, QFont::Bold);
    amount_->setObjectName(QStringLiteral("le_amount"));
    amountColumn->addWidget(amount_, 0, Qt::AlignRight);
    foot->addLayout(amountColumn);
    done_ = ui::filledButton(tx("Done"));
    done_->setObjectName(QStringLiteral("le_done"));
    // Done answers with the texts applied to the line.
    connect(done_, &QPushButton::clicked, this, [this] { finish(LineEditResult{.line = model_.apply(), .removed = false}); });
    foot->addWidget(done_);
    column->addLayout(foot);

    // The first redraw shows the amount and any warning for the starting texts.
    changed();
}

void LineEditor::showDiscountMode()
{
    // The discount field was built with a money prefix. Without a prefix label there is nothing to
    // switch, and the method returns.
    auto* prefix = discount_->findChild<QLabel*>(QStringLiteral("field_prefix"));
    if (!prefix)
        return;
    prefix->setText(model_.discountInRupees() ? QStringLiteral("₹ ") : QString());
    prefix->adjustSize();
    // The text is indented by the prefix's width in ₹ mode and not at all in % mode, so the number
    // never sits under the "₹".
    discount_->lineEdit()->setTextMargins(prefix->text().isEmpty() ? 0 : prefix->width(), 0, 0, 0);
}

void LineEditor::changed()
{
    // The scrolling form is never squeezed below what its fields need; it scrolls instead.
    form_->setMinimumHeight(form_->layout()->sizeHint().height());
    // model_.amount() applies the texts, so the amount always matches what is typed.
    amount_->setText(calc::inr(model_.amount()));
    const std::optional<QString> warning = model_.stockWarning();
    warning_->setVisible(warning.has_value());
    if (warning)
        warning_->setText(*warning);
}

void LineEditor::buildBatchList()
{
    QLayout* layout = batchList_->layout();
    clearLayout(layout);
    // The target's item is used without a check, so the batch list relies on the target having an
    // item.
    const QString itemId = model_.target().item->id;
    const QList<BatchEntry> entries = model_.batchEntries(state_.repo().batches(itemId, true));
    // "No batches in stock" is shown only when nothing is listed and the line carries no batch
    // number either.
    if (entries.isEmpty() && model_.line().batchNo.value_or(QString()).isEmpty()) {
        auto* none = ui::label(tx("No batches in stock"), "muted");
        none->setObjectName(QStringLiteral("le_no_batches"));
        layout->addWidget(none);
        return;
    }
    const QColor accent = theme::current().scheme.primary;
    int i = 0;
    for (const BatchEntry& entry : entries) {
        auto* row = new QPushButton;
        row->setObjectName(QStringLiteral("le_batch_%1").arg(i++));
        row->setProperty("batchNo", entry.batchNo);
        row->setProperty("expired", entry.expired);
        row->setEnabled(entry.selectable);
        row->setFlat(true);
        row->setMinimumHeight(52);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 4px 0; }"));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(4, 4, 4, 4);
        r->setSpacing(10);
        // A filled circle marks the selected batch and an empty circle the others, drawn in the
        // accent colour and the muted colour.
        auto* mark = new QLabel(entry.selected ? QStringLiteral("◉") : QStringLiteral("○"));
        mark->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(entry.selected ? accent.name() : theme::current().textMuted.name()));
        r->addWidget(mark);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* title = ui::textLabel(entry.batchNo, theme::Text::bodyMedium, QFont::Bold);
        texts->addWidget(title);
        if (!entry.subtitle.isEmpty()) {
            auto* sub = ui::label(entry.subtitle, "caption");
            if (entry.expired)
                sub->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::red).name()));
            texts->addWidget(sub);
        }
        r->addLayout(texts, 1);
        if (entry.expired) {
            auto* chip = new StatusChip(QStringLiteral("expired"));
            chip->setObjectName(QStringLiteral("le_expired_chip"));
            r->addWidget(chip);
        }
        // Only rows that carry an in-stock batch react to clicks.
        if (entry.batch) {
            const Batch batch = *entry.batch;
            connect(row, &QPushButton::clicked, this, [this, batch] {
                model_.pickBatch(batch);
                rate_->setText(model_.rate);
                mrp_->setText(model_.mrp);
                model_.rate = rate_->text();
                model_.mrp = mrp_->text();
                // The focused row's name ("le_batch_N") is remembered before the rebuild. The rows
                // are rebuilt in the same order, so the same name finds the same batch again.
                const QString had = focusedName(batchList_);
                buildBatchList();
                refocus(batchList_, had);
                changed();
            });
        }
        layout->addWidget(row);
    }
}

void LineEditor::buildSerialPicker()
{
    QLayout* layout = serialList_->layout();
    clearLayout(layout);
    AppField::Options typed;
    typed.capitals = AppField::Capitals::characters;
    auto* scan = ui::iconButton(Icon::scan, tx("Scan"));
    scan->setObjectName(QStringLiteral("le_serial_scan"));
    typed.trailing = scan;
    auto* entry = new AppField(tx("Type or scan serial and press Enter"), typed);
    entry->setObjectName(QStringLiteral("le_serial_entry"));
    // Adds the trimmed serial once. Empty input does nothing, and a serial already picked is not
    // added twice.
    const auto add = [this](const QString& text) {
        const QString serial = text.trimmed();
        if (serial.isEmpty())
            return;
        QStringList next = model_.pickedSerials();
        if (!next.contains(serial))
            next << serial;
        pickSerials(next);
    };
    connect(entry, &AppField::submitted, this, add);
    connect(scan, &QToolButton::clicked, this, [this, add] {
        // Without a scanner, the Scan button does nothing.
        if (!scanner_)
            return;
        ui::guard(this, tx("Could not open the app"), [&] {
            ui::scanBarcode(this, *scanner_, [add](std::optional<QString> code) {
                if (code)
                    add(*code);
            });
        });
    });
    layout->addWidget(entry);

    // A return made from a bill takes back the bill's own phones, never another bill's.
    const std::optional<QStringList>& fromBill = model_.target().serialsFromBill;
    QStringList inStock;
    // A return made from a bill offers the bill's serials in place of the stock lookup.
    if (fromBill)
        inStock = *fromBill;
    else
        for (const Row& row : state_.repo().serials(model_.target().item->id, QStringLiteral("in_stock")))
            inStock << row.value(u"serial").toString();
    const QStringList offered = model_.offeredSerials(inStock);
    if (offered.isEmpty()) {
        auto* none = ui::label(fromBill ? tx("No serials left to take back") : tx("No serials in stock"), "muted");
        none->setObjectName(QStringLiteral("le_no_serials"));
        layout->addWidget(none);
        return;
    }
    auto* grid = new QWidget;
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(8);
    int i = 0;
    for (const QString& serial : offered) {
        auto* chip = new QPushButton(serial);
        // Each chip's name contains its serial, so after a rebuild refocus finds the same chip
        // again.
        chip->setObjectName(QStringLiteral("le_serial_chip_") + serial);
        ui::setKind(chip, "chip");
        const bool selected = model_.pickedSerials().contains(serial);
        ui::setFlag(chip, "selected", selected);
        connect(chip, &QPushButton::clicked, this, [this, serial] {
            QStringList next = model_.pickedSerials();
            if (next.contains(serial))
                next.removeAll(serial);
            else
                next << serial;
            pickSerials(next);
        });
        // Chips are laid out three to a row: the seventh chip (i = 6) goes to row 2, column 0.
        g->addWidget(chip, i / 3, i % 3);
        ++i;
    }
    layout->addWidget(grid);
}

// The model is updated first, then the quantity field. The focus is remembered, the picker is
// rebuilt, and the keyboard goes back to the same chip or, if that chip is gone, to the entry.
void LineEditor::pickSerials(const QStringList& serials)
{
    model_.setPickedSerials(serials);
    qty_->setText(model_.qty);
    const QString had = focusedName(serialList_);
    buildSerialPicker();
    refocus(serialList_, had, QStringLiteral("le_serial_entry"));
    changed();
}

void LineEditor::finish(std::optional<LineEditResult> result)
{
    // The callback is taken and cleared before it is called, so only the first result is
    // delivered, even when that call leads back into finish.
    if (answer_) {
        auto answer = std::move(answer_);
        answer_ = nullptr;
        answer(std::move(result));
    }
}

ui::Overlay* editLine(QWidget* context, AppState& state, platform::BarcodeScanner* scanner, const DocLine& line,
                      const LineEditFor& target, std::function<void(std::optional<LineEditResult>)> answer)
{
    // The editor's result is kept here between the editor's callback and the panel's closing
    // callback.
    auto chosen = std::make_shared<std::optional<LineEditResult>>();
    return ui::showPanel(
        context,
        [&state, scanner, line, target, chosen](ui::Overlay* panel) -> QWidget* {
            auto* editor = new LineEditor(state, scanner, line, target, [panel, chosen](std::optional<LineEditResult> result) {
                *chosen = std::move(result);
                // The panel is finished with true when there is a result and with null for Close.
                panel->finish(chosen->has_value() ? QVariant(true) : QVariant());
            });
            panel->setMainButton(editor->doneButton());
            return editor;
        },
        [chosen, answer = std::move(answer)](const QVariant& value) {
            if (answer)
                answer(value.isNull() ? std::nullopt : *chosen);
        },
        620);
}

} // namespace docs
