/*
 * Shows the item form page and keeps it in step with one ItemForm model held in form_. The page is
 * a column of four slots (basics, pricing, stock and more details). Each slot is rebuilt from
 * form_ when something structural changes, such as the type, unit, a tracking switch or a kit
 * part. Field edits only write their text into form_ and, for prices, refresh the margin strip.
 * Saving runs name validation, blockingError and the optional MRP question before write(), which
 * stores the item and moves the router on. The save buttons move between the title bar and a
 * bottom bar as the window width changes.
 */
#include "features/items/item_form_screen.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/items/item_bulk.h"
#include "features/items/item_queries.h"
#include "features/items/item_widgets.h"
#include "platform/platform.h"
#include "services/picture_file.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/appfield.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/datefield.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/fieldrow.h"
#include "ui/controls/helpers.h"
#include "ui/controls/icons.h"
#include "ui/controls/kv.h"
#include "ui/controls/sectiontitle.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/controls/settingswitch.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/pickers/pickers.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <tuple>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace items {

namespace {

// Every user-facing text goes through the translator from a UTF-8 literal.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// A button's text as written: "&" is not a mnemonic ("Save & new").
QString buttonText(const char* text)
{
    // Qt reads "&" in button text as a mnemonic marker; doubling it shows a literal ampersand.
    return say(text).replace(u'&', QStringLiteral("&&"));
}

// A switch row lined up with the form's fields.
SettingSwitch* formSwitch(const QString& name, const QString& title, const QString& subtitle, bool value,
                          std::function<void(bool)> changed)
{
    // The object name is what rebuild() looks for when it puts the focus back after a section is
    // rebuilt.
    auto* row = new SettingSwitch(title, subtitle, value, std::move(changed));
    row->setObjectName(name);
    row->layout()->setContentsMargins(0, 4, 0, 4);
    return row;
}

// "Opening stock (PCS)": a label with the unit it counts in.
QString withUnit(const char* label, const QString& unit)
{
    return say(label) + QStringLiteral(" (") + unit + u')';
}

// The compact "Incl. tax" / "Excl. tax" choice at the end of a price field.
QComboBox* inclToggle(const QString& name, bool value, std::function<void(bool)> changed)
{
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->setProperty("kind", QStringLiteral("compact"));
    combo->addItem(say("Incl. tax"), true);
    combo->addItem(say("Excl. tax"), false);
    // Index 0 is "Incl. tax" and carries true; index 1 is "Excl. tax" and carries false.
    combo->setCurrentIndex(value ? 0 : 1);
    QFont f = combo->font();
    f.setPixelSize(13);
    combo->setFont(f);
    // `activated` fires only on a user's choice, so setting the starting index above does not call
    // `changed`.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, changed = std::move(changed)](int index) {
        if (index >= 0)
            changed(combo->itemData(index).toBool());
    });
    return combo;
}

// A list field showing no entry while the stored value is not one of the fixed choices.
ChoiceField* choiceOf(const QString& objectName, const QString& label, const QList<ChoiceField::Choice>& choices,
                      const QString& value, bool known)
{
    auto* field = new ChoiceField(label, choices, value);
    field->setObjectName(objectName);
    // Index -1 leaves the list blank without changing the value held in form_.
    if (!known)
        field->combo()->setCurrentIndex(-1);
    return field;
}

// Puts the keyboard focus back on the control of that name after its section was built again.
void refocus(QWidget* within, const QString& name)
{
    // An empty name means the focus was not inside a named control of the old section.
    if (name.isEmpty())
        return;
    if (auto* w = within->findChild<QWidget*>(name)) {
        // An AppField wraps its editor, so the inner input takes the focus.
        if (auto* field = qobject_cast<AppField*>(w); field && field->input())
            field->input()->setFocus();
        else
            w->setFocus();
    }
}

} // namespace

ItemFormScreen::ItemFormScreen(const AppContext& ctx, const ItemForm::Opening& opening, QWidget* parent)
    : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("item_form"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    const auto biz = ctx_.state.biz();
    // When there is no form, only a "not found" page is shown. page_ and the sections are never
    // built, which is why arrange() and save() check for them.
    form_ = ItemForm::open(ctx_.state.repo(), *biz, opening);
    if (!form_) {
        auto* empty = new EmptyState(Icon::searchOff, say("Item not found"));
        empty->setObjectName(QStringLiteral("item_form_not_found"));
        root->addWidget(new AppPage(say("Item"), empty, AppPage::Options{.onBack = [this] { ctx_.router.pop(); }}));
        return;
    }
    // buildPage() creates page_, so it must run before page_ is added to the layout.
    buildPage();
    root->addWidget(page_);

    auto* shortcut = new QShortcut(QKeySequence::Save, this);
    // With this context, Save applies only while the focus is inside this screen.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { save(); });

    // The business's settings, categories and godowns, and the hide-profit preference, shape the
    // sections; the item itself is read only once.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] {
        // Typed values live in form_, so rebuilding every section after a business change keeps
        // them while the fields appear or disappear.
        form_->setBusiness(*ctx_.state.biz());
        rebuildAll();
    });
    // A preferences change also rebuilds, which covers hideProfit and the margin strip.
    scheduler->watch(&ctx_.state.prefs(), &AppPrefsNotifier::changed);
    new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    // The first layout is set now; before the window is laid out, a width of 0 is handled in
    // arrange().
    arrange(width());
    // The snapshot holds everything a save would write (the built item's map and every opening
    // stock field), so an edit to any of them counts as unsaved.
    page_->setUnsaved(ui::changedSince([this] {
        const OpeningStock stock = form_->opening();
        return std::tuple(form_->build().toMap(), stock.openingStock, stock.openingDate, stock.godownId, stock.batchNo,
                          stock.expiry);
    }));
}

ItemFormScreen::~ItemFormScreen() = default;

void ItemFormScreen::buildPage()
{
    auto* body = new QWidget;
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(14);
    // There is one placeholder per section, in a fixed order. rebuild() swaps each one in place,
    // so the sections always keep their order above the buttons added below.
    for (QWidget*& slot : slots_) {
        slot = new QWidget;
        column_->addWidget(slot);
    }
    // Sections are filled before the inline "Save & new" button and the stretch are appended, so
    // those stay below the sections.
    rebuildAll();

    saveTop_ = ui::filledButton(say("Save"), Icon::check);
    saveTop_->setObjectName(QStringLiteral("item_form_save_top"));
    connect(saveTop_, &QPushButton::clicked, this, [this] { save(); });
    saveButtons_ << saveTop_;
    // "Save & new" is offered only when adding or duplicating; an edit has only Save.
    if (!form_->editing()) {
        saveNewInline_ = ui::outlinedButton(buttonText("Save & new"), Icon::add);
        saveNewInline_->setObjectName(QStringLiteral("item_form_save_new_inline"));
        connect(saveNewInline_, &QPushButton::clicked, this, [this] { save(true); });
        column_->addWidget(saveNewInline_, 0, Qt::AlignRight);
        saveButtons_ << saveNewInline_;
    }
    column_->addStretch(1);

    bottomBar_ = new QWidget;
    bottomBar_->setObjectName(QStringLiteral("item_form_bottom_bar"));
    auto* bar = new QHBoxLayout(bottomBar_);
    // Clear of the window's edges, as the bars of the other forms are.
    bar->setContentsMargins(16, 8, 16, 8);
    bar->setSpacing(12);
    if (!form_->editing()) {
        auto* saveNew = ui::outlinedButton(buttonText("Save & new"));
        saveNew->setObjectName(QStringLiteral("item_form_save_new"));
        saveNew->setMinimumHeight(48);
        connect(saveNew, &QPushButton::clicked, this, [this] { save(true); });
        bar->addWidget(saveNew, 1);
        saveButtons_ << saveNew;
    }
    auto* saveBottom = ui::filledButton(say("Save"), Icon::check);
    saveBottom->setObjectName(QStringLiteral("item_form_save"));
    saveBottom->setMinimumHeight(48);
    connect(saveBottom, &QPushButton::clicked, this, [this] { save(); });
    bar->addWidget(saveBottom, 2);
    saveButtons_ << saveBottom;

    // The title follows the mode. A duplicate whose source was dropped still reads "Duplicate
    // item".
    const QString title = form_->editing()                                ? say("Edit item")
                          : form_->mode == ItemForm::Mode::duplicate ? say("Duplicate item")
                                                                          : say("Add item");
    // saveTop_ becomes the title bar action and bottomBar_ the page's bar; arrange() then decides
    // which of them shows.
    page_ = new AppPage(title, body,
                        AppPage::Options{.actions = {saveTop_}, .bottomBar = bottomBar_, .maxWidth = 820,
                                         .onBack = [this] { ctx_.router.pop(); }});
    page_->setObjectName(QStringLiteral("item_form_page"));
}

void ItemFormScreen::arrange(int width)
{
    // page_ stays null on the "not found" page.
    if (!page_)
        return;
    // Wide enough for a title bar button: "Save" sits there and "Save & new" closes the form column;
    // on a narrow window both sit in a bar under the form, always in reach.
    const bool tablet = ui::isTabletWidth(width > 0 ? width : 500);
    // The title bar Save and inline "Save & new" show together, and the bottom bar shows only when
    // they do not.
    saveTop_->setVisible(tablet);
    if (saveNewInline_)
        saveNewInline_->setVisible(tablet);
    bottomBar_->setVisible(!tablet);
}

void ItemFormScreen::rebuild(std::initializer_list<Section> sections)
{
    // The focus is read once before anything is replaced, because hiding and deleting the old
    // sections moves it.
    QWidget* focused = QApplication::focusWidget();
    for (Section s : sections) {
        QWidget* old = slots_[s];
        // The nearest named control around the focus, to be focused again in the new section.
        QString focusName;
        // Walks up from the focused widget but stays inside the section being replaced. Example:
        // focus in the name's line edit finds "item_form_name".
        for (QWidget* w = focused; w && w != old && old->isAncestorOf(w); w = w->parentWidget()) {
            if (w->objectName().startsWith(QStringLiteral("item_form_"))) {
                focusName = w->objectName();
                break;
            }
        }
        QWidget* fresh = nullptr;
        switch (s) {
        case basics: fresh = buildBasics(); break;
        case pricing: fresh = buildPricing(); break;
        case stock: fresh = buildStock(); break;
        case more: fresh = buildMore(); break;
        }
        // The fresh widget takes the old one's place in the column.
        column_->replaceWidget(old, fresh);
        slots_[s] = fresh;
        // The old section is hidden at once but deleted later, because the signal that triggered
        // this rebuild may come from a widget inside it.
        old->hide();
        old->deleteLater();
        // Part quantity fields are named by row index, so after a removal the focus can land on
        // the row that now has that index.
        refocus(fresh, focusName);
    }
    // A rebuilt pricing card has a new, unfilled strip, so it must be filled here. A basics
    // rebuild refreshes it too.
    if (std::find(sections.begin(), sections.end(), pricing) != sections.end()
        || std::find(sections.begin(), sections.end(), basics) != sections.end())
        showMargin();
}

QWidget* ItemFormScreen::card(const QString& title, const QList<QWidget*>& rows, QWidget* trailing)
{
    auto* frame = new QFrame;
    // The "kind" property is what the theme's styles select on.
    frame->setProperty("kind", QStringLiteral("card"));
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(14, 12, 14, 14);
    box->setSpacing(12);
    box->addWidget(new SectionTitle(title, trailing));
    for (QWidget* row : rows)
        box->addWidget(row);
    return frame;
}

QWidget* ItemFormScreen::buildBasics()
{
    ItemForm& f = *form_;
    const auto biz = ctx_.state.biz();
    QList<QWidget*> rows;

    // A type change rebuilds every section: a service hides stock, switches the HSN label to SAC
    // and drops the second unit and kit parts.
    auto* type = new SegmentedButton({{QStringLiteral("product"), say("Product")},
                                      {QStringLiteral("service"), say("Service")}},
                                     f.item.type);
    type->setObjectName(QStringLiteral("item_form_type"));
    connect(type, &SegmentedButton::chosen, this, [this](const QString& v) {
        form_->setType(v);
        rebuildAll();
    });
    rows << type;

    // The picture (or initials) that opens the picture picker, with the name beside it.
    auto* nameRow = new QWidget;
    auto* nameLine = new QHBoxLayout(nameRow);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(14);
    auto* pictureButton = new QToolButton;
    pictureButton->setObjectName(QStringLiteral("item_form_picture"));
    pictureButton->setToolTip(say("Item photo"));
    pictureButton->setFixedSize(80, 80);
    pictureButton->setAutoRaise(true);
    // The avatar is drawn from a copy that carries the typed name, so the initials follow unsaved
    // edits.
    Item shown = f.item;
    shown.name = f.name;
    avatar_ = new ItemAvatar(shown, 76, pictureButton);
    avatar_->move(2, 2);
    // Clicks pass through the avatar and badge to the button underneath.
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The camera badge at the lower right says the square takes a picture.
    auto* badge = new QLabel(pictureButton);
    badge->setObjectName(QStringLiteral("item_form_picture_badge"));
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icons::pixmap(Icon::camera, theme::current().scheme.onPrimary, 14, false, devicePixelRatioF()));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(theme::current().scheme.primary.name()));
    // 80 − 26 = 54 places the 24-pixel badge 2 pixels inside the square's lower-right corner.
    badge->move(80 - 26, 80 - 26);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(pictureButton, &QToolButton::clicked, this, &ItemFormScreen::pickImage);
    nameLine->addWidget(pictureButton, 0, Qt::AlignTop);

    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(4);
    name_ = new AppField(say("Item name") + QStringLiteral(" *"),
                         {.text = f.name,
                          .validator = [this](const QString&) { return form_->nameError(); },
                          .autofocus = f.mode == ItemForm::Mode::add && f.name.isEmpty(),
                          .capitals = AppField::Capitals::words});
    name_->setObjectName(QStringLiteral("item_form_name"));
    connect(name_, &AppField::changed, this, [this](const QString& t) {
        form_->name = t;
        avatar_->setName(t);
    });
    nameColumn->addWidget(name_);
    if (f.item.imagePath && !f.item.imagePath->isEmpty()) {
        auto* remove = ui::textButton(say("Remove photo"));
        remove->setObjectName(QStringLiteral("item_form_remove_photo"));
        connect(remove, &QPushButton::clicked, this, [this] {
            form_->item.imagePath.reset(); // the file stays: a duplicate may share it
            // Rebuilding basics removes the "Remove photo" button and redraws the avatar without
            // the picture.
            rebuild({basics});
        });
        nameColumn->addWidget(remove, 0, Qt::AlignLeft);
    }
    nameLine->addLayout(nameColumn, 1);
    rows << nameRow;

    auto* suggest = ui::iconButton(Icon::sparkle, say("Suggest a code"));
    suggest->setObjectName(QStringLiteral("item_form_suggest_code"));
    auto* code = new AppField(say("Item code / SKU"), {.text = f.code, .trailing = suggest,
                                                      .capitals = AppField::Capitals::characters});
    code->setObjectName(QStringLiteral("item_form_code"));
    connect(code, &AppField::changed, this, [this](const QString& t) { form_->code = t; });
    connect(suggest, &QToolButton::clicked, this, [this, code] {
        // guard reports a failed query as "Something went wrong" instead of letting it escape the
        // click.
        ui::guard(this, say("Something went wrong"), [&] {
            code->setText(ItemQueries(ctx_.state.repo()).suggestItemCode(ctx_.state.bizId()));
        });
    });

    auto* barcodeButtons = new QWidget;
    auto* barcodeLine = new QHBoxLayout(barcodeButtons);
    barcodeLine->setContentsMargins(0, 0, 0, 0);
    barcodeLine->setSpacing(0);
    auto* scan = ui::iconButton(Icon::scan, say("Scan barcode"));
    scan->setObjectName(QStringLiteral("item_form_scan"));
    auto* generate = ui::textButton(say("Generate"));
    generate->setObjectName(QStringLiteral("item_form_generate"));
    barcodeLine->addWidget(scan);
    barcodeLine->addWidget(generate);
    auto* barcode = new AppField(say("Barcode"), {.text = f.barcode, .trailing = barcodeButtons,
                                                 .capitals = AppField::Capitals::none});
    barcode->setObjectName(QStringLiteral("item_form_barcode"));
    // This only hints the on-screen keyboard; it does not restrict what can be typed.
    barcode->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(barcode, &AppField::changed, this, [this](const QString& t) { form_->barcode = t; });
    connect(generate, &QPushButton::clicked, this, [this, barcode] {
        ui::guard(this, say("Something went wrong"), [&] {
            barcode->setText(ItemQueries(ctx_.state.repo()).generateBarcode(ctx_.state.bizId()));
        });
    });
    connect(scan, &QToolButton::clicked, this, [this, barcode] {
        // Without a scanner service the scan button does nothing.
        if (!ctx_.services.scanner)
            return;
        // The result arrives later, after which basics may have been rebuilt and this field
        // deleted; QPointer turns that case into a no-op.
        QPointer<AppField> target(barcode);
        // Only a non-blank result is written into the field, and it is trimmed first.
        ui::scanBarcode(this, *ctx_.services.scanner, [target](std::optional<QString> text) {
            if (target && text && !text->trimmed().isEmpty())
                target->setText(text->trimmed());
        });
    });
    rows << new FieldRow({code, barcode});

    // The category list only decides the hint: "Add a category" when the business has none yet.
    const QStringList categories = ctx_.state.repo().itemCategories(ctx_.state.bizId());
    const auto chooseCategory = [this] {
        // The picker answers later, so the callback must check that the screen still exists.
        QPointer<ItemFormScreen> self(this);
        ui::guard(this, say("Something went wrong"), [&] {
            pickCategory(this, ctx_.state.repo(), ctx_.state.bizId(), form_->item.category,
                         [self](std::optional<QString> name) {
                             if (!self || !name)
                                 return;
                             // An empty name clears the category; no answer at all (nullopt)
                             // leaves it as it was.
                             if (name->isEmpty())
                                 self->form_->item.category.reset();
                             else
                                 self->form_->item.category = *name;
                             self->rebuild({basics});
                         });
        });
    };
    // Read-only, so the category changes only through the picker.
    auto* category = new AppField(say("Category"), {.text = f.item.category.value_or(QString()),
                                                   .hint = categories.isEmpty() ? say("Add a category") : say("Choose"),
                                                   .readOnly = true,
                                                   .onTap = chooseCategory});
    // Enter opens the chooser too, so the keyboard reaches it.
    connect(category, &AppField::submitted, this, chooseCategory);
    category->setObjectName(QStringLiteral("item_form_category"));
    AppField* second = nullptr;
    // Under GST this slot holds HSN or SAC and the brand moves to "More details"; otherwise the
    // brand sits here. This way the brand never gets two fields at once.
    if (biz->isGst()) {
        second = new AppField(f.isService() ? say("SAC code") : say("HSN code"),
                              {.text = f.hsn, .integer = true});
        second->setObjectName(QStringLiteral("item_form_hsn"));
        connect(second, &AppField::changed, this, [this](const QString& t) { form_->hsn = t; });
    } else {
        second = new AppField(say("Brand"), {.text = f.brand, .capitals = AppField::Capitals::words});
        second->setObjectName(QStringLiteral("item_form_brand"));
        connect(second, &AppField::changed, this, [this](const QString& t) { form_->brand = t; });
    }
    rows << new FieldRow({category, second});

    QList<ChoiceField::Choice> units;
    for (const QString& u : f.unitChoices())
        units.append({u, u});
    auto* unit = choiceOf(QStringLiteral("item_form_unit"), say("Unit"), units, f.item.unit, f.unitKnown());
    // A second unit equal to the new unit is cleared. Sections whose labels or choices show the
    // unit are rebuilt.
    connect(unit, &ChoiceField::chosen, this, [this](const QString& v) {
        form_->item.unit = v;
        if (form_->item.altUnit == v)
            form_->item.altUnit.reset();
        rebuild({pricing, stock, more});
    });
    QWidget* rateSlot = nullptr;
    if (biz->isGst()) {
        QList<ChoiceField::Choice> rates;
        for (double r : f.rateChoices())
            rates.append({QString::number(r), ItemForm::rateText(r)});
        auto* rate = choiceOf(QStringLiteral("item_form_rate"), QStringLiteral("GST %"), rates,
                              QString::number(f.item.taxRate), f.rateKnown());
        connect(rate, &ChoiceField::chosen, this, [this](const QString& v) {
            // An empty choice reads as rate 0. Only the margin is refreshed; nothing is rebuilt.
            form_->item.taxRate = v.isEmpty() ? 0 : v.toDouble();
            showMargin();
        });
        rateSlot = rate;
    } else {
        rateSlot = new QWidget;
    }
    rows << new FieldRow({unit, rateSlot});
    return card(say("Basic details"), rows);
}

QWidget* ItemFormScreen::buildPricing()
{
    ItemForm& f = *form_;
    const auto biz = ctx_.state.biz();
    QList<QWidget*> rows;
    // The member pointer lets one builder serve every price. Each edit writes that member and
    // refreshes the margin.
    const auto priceField = [this](const char* name, const QString& label, const QString& text, QWidget* trailing,
                                   QString ItemForm::*member) {
        auto* field = new AppField(label, {.text = text, .number = true, .prefix = QStringLiteral("₹ "),
                                           .trailing = trailing});
        field->setObjectName(QString::fromLatin1(name));
        connect(field, &AppField::changed, this, [this, member](const QString& t) {
            (*form_).*member = t;
            showMargin();
        });
        return field;
    };
    QComboBox* saleIncl = nullptr;
    QComboBox* purchaseIncl = nullptr;
    // The tax toggles appear only under GST. Without GST the margin uses a factor of 1, so the
    // hidden flags have no effect.
    if (biz->isGst()) {
        saleIncl = inclToggle(QStringLiteral("item_form_sale_incl"), f.item.priceInclTax, [this](bool on) {
            form_->item.priceInclTax = on;
            showMargin();
        });
        purchaseIncl = inclToggle(QStringLiteral("item_form_purchase_incl"), f.item.purchaseInclTax, [this](bool on) {
            form_->item.purchaseInclTax = on;
            showMargin();
        });
    }
    rows << new FieldRow({priceField("item_form_sale", say("Sale price"), f.salePrice, saleIncl, &ItemForm::salePrice),
                          priceField("item_form_purchase", say("Purchase price"), f.purchasePrice, purchaseIncl,
                                     &ItemForm::purchasePrice)});

    auto* mrp = priceField("item_form_mrp", QStringLiteral("MRP"), f.mrp, nullptr, &ItemForm::mrp);
    // The empty placeholder keeps the row at two columns when there is no cess field.
    QWidget* cessSlot = new QWidget;
    if (biz->isGst()) {
        auto* cess = new AppField(say("Cess %"), {.text = f.cess, .number = true});
        cess->setObjectName(QStringLiteral("item_form_cess"));
        connect(cess, &AppField::changed, this, [this](const QString& t) {
            form_->cess = t;
            showMargin();
        });
        cessSlot = cess;
    }
    rows << new FieldRow({mrp, cessSlot});

    // Wholesale edits do not refresh the margin, because the margin reads only the sale, purchase,
    // MRP and cess fields.
    if (biz->enableWholesale()) {
        auto* price = new AppField(say("Wholesale price"), {.text = f.wholesalePrice, .number = true,
                                                           .prefix = QStringLiteral("₹ ")});
        price->setObjectName(QStringLiteral("item_form_wholesale"));
        connect(price, &AppField::changed, this, [this](const QString& t) { form_->wholesalePrice = t; });
        auto* qty = new AppField(withUnit("Wholesale from qty", f.item.unit), {.text = f.wholesaleMinQty, .number = true});
        qty->setObjectName(QStringLiteral("item_form_wholesale_qty"));
        connect(qty, &AppField::changed, this, [this](const QString& t) { form_->wholesaleMinQty = t; });
        rows << new FieldRow({price, qty});
    }

    // marginStrip_ and margin_ are replaced with every pricing rebuild. rebuild() fills them right
    // after.
    marginStrip_ = new QFrame;
    marginStrip_->setObjectName(QStringLiteral("item_form_margin"));
    auto* strip = new QHBoxLayout(marginStrip_);
    strip->setContentsMargins(12, 10, 12, 10);
    strip->setSpacing(8);
    // The arrow starts up and green; showMargin() sets the real icon and colour.
    auto* arrow = new ui::IconView(Icon::trendUp, 20, theme::argb(theme::fixed::green));
    arrow->setObjectName(QStringLiteral("item_form_margin_arrow"));
    strip->addWidget(arrow, 0, Qt::AlignTop);
    margin_ = new QLabel;
    margin_->setObjectName(QStringLiteral("item_form_margin_text"));
    margin_->setWordWrap(true);
    QFont bold = margin_->font();
    bold.setWeight(QFont::DemiBold);
    margin_->setFont(bold);
    strip->addWidget(margin_, 1);
    rows << marginStrip_;
    return card(say("Pricing"), rows);
}

void ItemFormScreen::showMargin()
{
    // Nothing to do before the pricing card has been built.
    if (!marginStrip_)
        return;
    // The hide-profit preference is read afresh on every refresh.
    const std::optional<MarginLook> look = form_->margin(ctx_.state.prefs().value().hideProfit);
    marginStrip_->setVisible(look.has_value());
    if (!look)
        return;
    const QColor color = theme::argb(look->color);
    margin_->setText(look->text);
    margin_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    // The strip's background is the text colour at 10% opacity. The #id selector keeps that
    // background off the strip's child widgets.
    const QColor tint = theme::withAlpha(color, 0.10);
    marginStrip_->setStyleSheet(QStringLiteral("#item_form_margin { background: rgba(%1, %2, %3, %4); border-radius: 12px; }")
                                    .arg(tint.red())
                                    .arg(tint.green())
                                    .arg(tint.blue())
                                    .arg(tint.alphaF()));
    if (auto* arrow = marginStrip_->findChild<ui::IconView*>(QStringLiteral("item_form_margin_arrow"))) {
        arrow->setIcon(look->up ? Icon::trendUp : Icon::trendDown);
        arrow->setColor(color);
    }
}

QWidget* ItemFormScreen::buildStock()
{
    ItemForm& f = *form_;
    // A service still returns a (hidden) widget, so the slot has something for the next
    // replaceWidget.
    if (f.isService()) {
        auto* none = new QWidget;
        none->hide();
        return none;
    }
    const auto biz = ctx_.state.biz();
    QList<QWidget*> rows;
    rows << formSwitch(QStringLiteral("item_form_track_stock"), say("Track stock"),
                       say("Bills reduce stock and purchases add to it."), f.item.trackStock, [this](bool on) {
                           form_->item.trackStock = on;
                           rebuild({stock});
                       });
    if (f.item.trackStock) {
        // Opening stock is asked only for a new item. An edited item shows its current stock, with
        // a link to where it can be adjusted.
        if (!f.editing()) {
            auto* opening = new AppField(withUnit("Opening stock", f.item.unit), {.text = f.openingStock, .number = true});
            opening->setObjectName(QStringLiteral("item_form_opening"));
            connect(opening, &AppField::changed, this, [this](const QString& t) { form_->openingStock = t; });
            auto* asOf = new DateField(say("As of date"), f.openingDate.date());
            asOf->setObjectName(QStringLiteral("item_form_opening_date"));
            connect(asOf, &DateField::changed, this, [this, asOf](const QDate& d) {
                // A cleared date is put back to the previous one. A new date keeps the original
                // time of day.
                if (d.isValid())
                    form_->openingDate = QDateTime(d, form_->openingDate.time());
                else
                    asOf->setDate(form_->openingDate.date()); // the date cannot be cleared
            });
            rows << new FieldRow({opening, asOf});
        } else {
            auto* current = new QWidget;
            auto* line = new QHBoxLayout(current);
            line->setContentsMargins(0, 0, 0, 0);
            auto* kv = new KV(say("Current stock"), calc::qtyStr(f.item.stock) + u' ' + f.item.unit, {.emphasised = true});
            kv->setObjectName(QStringLiteral("item_form_current_stock"));
            line->addWidget(kv, 1);
            auto* adjust = ui::textButton(say("Adjust on item page"));
            adjust->setObjectName(QStringLiteral("item_form_adjust"));
            connect(adjust, &QPushButton::clicked, this,
                    [this] { ctx_.router.push(QStringLiteral("/items/") + form_->item.id); });
            line->addWidget(adjust);
            rows << current;
        }
        // The godown choice appears only when adding, with godowns enabled and more than one
        // godown. Otherwise the repo's default chosen in open() is used.
        if (!f.editing() && biz->enableGodowns()) {
            const QList<Godown> godowns = ctx_.state.repo().godowns(ctx_.state.bizId());
            if (godowns.size() > 1) {
                QList<ChoiceField::Choice> choices;
                for (const Godown& g : godowns)
                    choices.append({g.id, g.name});
                auto* godown = new ChoiceField(say("Godown"), choices, f.godownId.value_or(QString()));
                godown->setObjectName(QStringLiteral("item_form_godown"));
                connect(godown, &ChoiceField::chosen, this, [this](const QString& v) { form_->godownId = v; });
                rows << godown;
            }
        }
        auto* low = new AppField(withUnit("Low stock alert at", f.item.unit),
                                 {.text = f.lowStock, .hint = say("Warn me when stock falls to this"), .number = true});
        low->setObjectName(QStringLiteral("item_form_low_stock"));
        connect(low, &AppField::changed, this, [this](const QString& t) { form_->lowStock = t; });
        rows << low;
        // The switch also stays for an item already tracking batches, so tracking can be turned
        // off after the business disables batches.
        if (biz->enableBatch() || f.item.trackBatch) {
            rows << formSwitch(QStringLiteral("item_form_track_batch"), say("Track batch & expiry"),
                               say("For medicines, food and other goods with expiry dates."), f.item.trackBatch,
                               [this](bool on) {
                                   form_->item.trackBatch = on;
                                   rebuild({stock});
                               });
            if (f.item.trackBatch && !f.editing()) {
                auto* number = new AppField(say("First batch no."), {.text = f.batchNo,
                                                                    .capitals = AppField::Capitals::characters});
                number->setObjectName(QStringLiteral("item_form_batch_no"));
                connect(number, &AppField::changed, this, [this](const QString& t) { form_->batchNo = t; });
                auto* expiry = new DateField(say("Expiry date"), f.expiry.value_or(QDate()), true);
                expiry->setObjectName(QStringLiteral("item_form_expiry"));
                connect(expiry, &DateField::changed, this, [this](const QDate& d) {
                    // Clearing the expiry stores no date at all.
                    form_->expiry = d.isValid() ? std::optional<QDate>(d) : std::nullopt;
                });
                rows << new FieldRow({number, expiry});
            }
        }
        if (biz->enableSerial() || f.item.trackSerial) {
            rows << formSwitch(QStringLiteral("item_form_track_serial"), say("Track serial / IMEI numbers"),
                               say("Enter serials on purchase and sale bills."), f.item.trackSerial, [this](bool on) {
                                   form_->item.trackSerial = on;
                                   rebuild({stock});
                               });
        }
    }
    return card(say("Stock"), rows);
}

QWidget* ItemFormScreen::buildMore()
{
    ItemForm& f = *form_;
    const auto biz = ctx_.state.biz();
    // The toggle flips moreShown and rebuilds only this card.
    auto* toggle = ui::textButton(f.moreShown ? say("Hide") : say("Show"));
    toggle->setObjectName(QStringLiteral("item_form_more_toggle"));
    connect(toggle, &QPushButton::clicked, this, [this] {
        form_->moreShown = !form_->moreShown;
        rebuild({more});
    });
    QList<QWidget*> rows;
    // When collapsed, one muted line lists what the card holds.
    if (!f.moreShown) {
        rows << ui::label(say("Brand, second unit, description, kit parts"), "muted");
        return card(say("More details"), rows, toggle);
    }
    // The brand appears here only under GST; without GST it is in basics.
    if (biz->isGst()) {
        auto* brand = new AppField(say("Brand"), {.text = f.brand, .capitals = AppField::Capitals::words});
        brand->setObjectName(QStringLiteral("item_form_brand"));
        connect(brand, &AppField::changed, this, [this](const QString& t) { form_->brand = t; });
        rows << brand;
    }
    if (!f.isService()) {
        rows << ui::label(say("Second unit (e.g. 1 BOX = 12 PCS)"), "muted");
        auto* line = new QWidget;
        auto* box = new QHBoxLayout(line);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(10);
        box->addWidget(ui::label(QStringLiteral("1")), 0, Qt::AlignBottom);
        QList<ChoiceField::Choice> alts{{QString(), say("None")}};
        for (const QString& u : f.altUnitChoices())
            alts.append({u, u});
        // A second unit that is not among the choices shows as "None" with the factor disabled,
        // although item.altUnit still holds it.
        const bool known = f.item.altUnit && f.altUnitChoices().contains(*f.item.altUnit);
        auto* alt = new ChoiceField(say("Unit"), alts, known ? *f.item.altUnit : QString());
        alt->setObjectName(QStringLiteral("item_form_alt_unit"));
        alt->setFixedWidth(130);
        box->addWidget(alt, 0, Qt::AlignBottom);
        box->addWidget(ui::label(QStringLiteral("=")), 0, Qt::AlignBottom);
        // The factor's label is the base unit, so the row reads "1 <second unit> = <factor>
        // <unit>".
        auto* factor = new AppField(f.item.unit, {.text = f.altFactor, .number = true, .enabled = known});
        factor->setObjectName(QStringLiteral("item_form_alt_factor"));
        connect(factor, &AppField::changed, this, [this](const QString& t) { form_->altFactor = t; });
        box->addWidget(factor, 1, Qt::AlignBottom);
        connect(alt, &ChoiceField::chosen, this, [this, factor](const QString& v) {
            if (v.isEmpty())
                form_->item.altUnit.reset();
            else
                form_->item.altUnit = v;
            // Enabling or disabling the factor needs no rebuild.
            factor->setEnabled(!v.isEmpty());
        });
        rows << line;
    }
    auto* description = new AppField(say("Description"), {.text = f.description, .lines = 3});
    description->setObjectName(QStringLiteral("item_form_description"));
    connect(description, &AppField::changed, this, [this](const QString& t) { form_->description = t; });
    rows << description;
    if (!f.isService()) {
        rows << formSwitch(QStringLiteral("item_form_kit"), say("Made from other items"),
                           say("A kit, hamper or combo. Assembling uses up the parts."), f.kit, [this](bool on) {
                               form_->kit = on;
                               rebuild({more});
                           });
        // Turning the kit off only hides the parts: they stay in form_, and build() ignores them
        // while the kit is off.
        if (f.kit)
            rows << buildParts();
    }
    if (f.editing()) {
        rows << formSwitch(QStringLiteral("item_form_active"), say("Active"),
                           say("Inactive items are hidden from billing and the item list."), f.item.isActive,
                           [this](bool on) { form_->item.isActive = on; });
    }
    return card(say("More details"), rows, toggle);
}

QWidget* ItemFormScreen::buildParts()
{
    auto* editor = new QWidget;
    editor->setObjectName(QStringLiteral("item_form_parts"));
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The index only names the widgets. The handlers find their row by item id, which addPart
    // keeps unique.
    for (qsizetype i = 0; i < form_->parts.size(); ++i) {
        const KitPartRow& part = form_->parts[i];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("item_form_part"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* name = ui::label(part.item.name);
        name->setWordWrap(true);
        QFont semi = name->font();
        semi.setWeight(QFont::DemiBold);
        name->setFont(semi);
        line->addWidget(name, 1, Qt::AlignVCenter);
        auto* qty = new AppField(withUnit("Qty", part.item.unit), {.text = part.qty, .number = true});
        qty->setObjectName(QStringLiteral("item_form_part_qty_%1").arg(i));
        qty->setFixedWidth(120);
        const QString id = part.item.id;
        // Writes the typed quantity to the row with this id.
        connect(qty, &AppField::changed, this, [this, id](const QString& t) {
            for (KitPartRow& p : form_->parts)
                if (p.item.id == id)
                    p.qty = t;
        });
        line->addWidget(qty);
        auto* remove = ui::iconButton(Icon::remove, say("Remove"));
        remove->setObjectName(QStringLiteral("item_form_part_remove_%1").arg(i));
        ui::setFixedIcon(remove, Icon::remove, theme::argb(theme::fixed::red));
        remove->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid %1; border-radius: 13px; padding: 0; }")
                                  .arg(theme::argb(theme::fixed::red).name()));
        remove->setIconSize(QSize(16, 16));
        remove->setFixedSize(26, 26);
        // Removal is by id, then the card is rebuilt so names and indexes follow the new list.
        connect(remove, &QToolButton::clicked, this, [this, id] {
            form_->parts.removeIf([&id](const KitPartRow& p) { return p.item.id == id; });
            rebuild({more});
        });
        line->addWidget(remove, 0, Qt::AlignVCenter);
        column->addWidget(row);
    }
    auto* add = ui::outlinedButton(say("Add part"), Icon::add);
    add->setObjectName(QStringLiteral("item_form_add_part"));
    connect(add, &QPushButton::clicked, this, [this] {
        QPointer<ItemFormScreen> self(this);
        ui::guard(this, say("Something went wrong"), [&] {
            ui::pickItem(this, ctx_, [self](std::optional<Item> picked) {
                if (!self || !picked)
                    return;
                // Only a self-reference gets a message. An item already listed rebuilds with
                // nothing changed.
                if (self->form_->addPart(*picked) == ItemForm::PartResult::itself)
                    ui::toast(self, say("An item cannot be part of itself"), true);
                else
                    self->rebuild({more});
            });
        });
    });
    column->addWidget(add, 0, Qt::AlignLeft);
    return editor;
}

void ItemFormScreen::pickImage()
{
    QPointer<ItemFormScreen> self(this);
    // The file dialog answers later; a closed screen or an empty path ends it.
    ctx_.services.files->openFile(say("Item photo"), files::pictureExtensions(), [self](const QString& path) {
        if (!self || path.isEmpty())
            return;
        try {
            const QString folder = self->ctx_.services.folders->appSupport() + QStringLiteral("/item_images");
            // The picture is copied into the app's item_images folder under a fresh UUID name.
            // Only the form's path changes until the item is saved.
            self->form_->item.imagePath =
                files::copyPicture(path, folder, QUuid::createUuid().toString(QUuid::WithoutBraces));
            self->rebuild({basics});
        } catch (const std::exception& e) {
            ui::toast(self, say("Could not open the image") + QStringLiteral(": ") + QString::fromUtf8(e.what()), true);
        }
    });
}

void ItemFormScreen::save(bool andNew)
{
    // The not-found page has no form, and saving_ blocks a second save while a write is running.
    if (!form_ || saving_)
        return;
    ui::guard(this, say("Could not save"), [&] {
        // A blank name stops the save and puts the cursor in the name field.
        if (!name_->validate()) {
            name_->input()->setFocus();
            return;
        }
        // A code or barcode clash is shown as a toast and nothing is written.
        const QString blocked = form_->blockingError(ItemQueries(ctx_.state.repo()));
        if (!blocked.isEmpty()) {
            ui::toast(this, blocked, true);
            return;
        }
        // Above MRP, the write waits for the dialog's answer; the callback checks that the screen
        // still exists.
        if (form_->asksAboutMrp()) {
            QPointer<ItemFormScreen> self(this);
            ui::confirm(this, say("Sale price is above MRP"), say("Save"),
                        [self, andNew](bool yes) {
                            if (yes && self)
                                self->write(andNew);
                        },
                        {.message = say("Selling above MRP is not allowed for packaged goods. Save anyway?")});
            return;
        }
        write(andNew);
    });
}

void ItemFormScreen::write(bool andNew)
{
    // Checked again, since a confirmation may arrive after another save has started.
    if (saving_)
        return;
    QPointer<ItemFormScreen> self(this);
    // All save buttons are disabled for the duration of the write.
    setSaving(true);
    ui::guard(this, say("Could not save"), [&] {
        const QString id = form_->save(ctx_.state.repo());
        const bool editing = form_->editing();
        ui::toast(this, editing ? say("Item updated") : say("Item saved"));
        // "Save & new" opens a fresh add form in place of this one. A new item replaces the form
        // with its item page, so going back skips the form. An edit goes back, or to the item page
        // when there is nothing to go back to.
        if (andNew)
            ctx_.router.replace(QStringLiteral("/items/new"));
        else if (!editing)
            ctx_.router.replace(QStringLiteral("/items/") + id);
        else if (!ctx_.router.pop())
            ctx_.router.go(QStringLiteral("/items/") + id);
    });
    // The router may already have destroyed this screen, so the buttons are re-enabled only while
    // it still exists.
    if (self)
        self->setSaving(false);
}

void ItemFormScreen::setSaving(bool on)
{
    saving_ = on;
    // Every save button, including the hidden ones, follows the saving state.
    for (QPushButton* b : saveButtons_)
        b->setEnabled(!on);
}

} // namespace items
