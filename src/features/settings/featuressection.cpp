/*
 * Builds three settings sections for one business (features, godowns and categories), each a
 * QWidget that rebuilds its whole body from the repo when constructed and again each time the
 * watched app state calls back. Every write goes through ui::guard, which reports a failure under
 * the given message and returns whether the work finished. After a write, none of these methods
 * calls refresh itself; the rows are redrawn only when the watched state calls back. Prompts,
 * overlays and confirms capture a QPointer to the section, so an answer that arrives after the
 * section is gone does nothing.
 */
#include "features/settings/featuressection.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/settings/sectionviews.h"
#include "features/settings/settingscontrols.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/sectiontitle.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace settings {
namespace {

// Named apart from QObject::tr, which a bare tr() inside the sections would find first.
QString tx(const char* text)
{
    // Decoding the literal as UTF-8 keeps characters such as the rupee sign and the dash intact
    // before the text is looked up for translation.
    return i18n::tr(QString::fromUtf8(text));
}

// A fresh body for a section: the old one goes with its rows.
QWidget* replaceBody(QVBoxLayout* column, QWidget*& body)
{
    // Deletion is deferred to the event loop because refresh can run from a click inside the old
    // body, such as a switch or menu action, and that widget must outlive its own handler. Hiding
    // it first stops it from showing for a frame beside the new body.
    if (body) {
        column->removeWidget(body);
        body->hide();
        body->deleteLater();
    }
    // The caller's pointer is updated through the reference, so the section's member always names
    // the body that is currently shown.
    body = new QWidget;
    column->addWidget(body);
    return body;
}

QVBoxLayout* columnOf(QWidget* w)
{
    // The column has no margins or spacing, so every gap in a section comes from explicit
    // addSpacing calls or from the card and row margins.
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

// A row of a card that runs an action when tapped anywhere outside its own buttons.
class TapRow : public QWidget {
public:
    explicit TapRow(std::function<void()> onTap) : onTap_(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Only a left-button release that ends inside the row counts, so pressing and then
        // dragging off the row cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

QLabel* greySmall(const QString& text)
{
    QLabel* l = ui::label(text, "muted");
    QFont f = l->font();
    // QFont::pixelSize is -1 when a font is sized in points, so the theme's pixel size is used
    // only when it is positive; otherwise the label falls back to 13 pixels.
    f.setPixelSize(int(theme::current().font(12.5).pixelSize() > 0 ? theme::current().font(12.5).pixelSize() : 13));
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

} // namespace

std::optional<double> loyaltyEntry(const QString& text)
{
    // Negative entries are rejected, while zero is accepted and stored as it stands.
    const double value = ui::parseNum(text);
    if (value < 0)
        return std::nullopt;
    return value;
}

QString loyaltyExample(double earnPct, double pointValue)
{
    // A ₹1,000 bill holds ten lots of ₹100, so it earns 10 × earnPct points, worth 10 × earnPct ×
    // pointValue. For example, earnPct 1 and pointValue 0.25 give 10 points worth 2.5 rupees.
    return tx("Example") + QStringLiteral(": ") + tx("a ₹1,000 bill earns") + u' ' + calc::qtyStr(10 * earnPct) + u' ' +
           tx("points, worth") + u' ' + calc::inr(10 * earnPct * pointValue) + u'.';
}

// ---------------------------------------------------------------------------------------------------

FeaturesSection::FeaturesSection(const AppContext& ctx, const QString& businessId, QWidget* parent)
    : QWidget(parent), ctx_(ctx), businessId_(businessId)
{
    setObjectName(QStringLiteral("features_section"));
    column_ = columnOf(this);
    // The watch is set up before the first build, so no revision is missed between construction
    // and the first refresh.
    ui::watchRev(this, ctx_.state, [this] { refresh(); });
    refresh();
}

void FeaturesSection::setFeature(const QString& key, const QVariant& value)
{
    // Each switch writes a one-key patch at once. Unlike enterLoyalty, success shows no toast,
    // because the switch itself already shows the new state.
    ui::guard(this, tx("Could not save"), [&] {
        JsonMap patch;
        patch.insert(key, value);
        ctx_.state.repo().updateSettings(businessId_, patch);
    });
}

void FeaturesSection::enterLoyalty(const QString& key, const QString& text)
{
    // A negative entry returns quietly with no save and no message.
    const std::optional<double> value = loyaltyEntry(text);
    if (!value)
        return;
    // The flag is set only if updateSettings returned without ui::guard catching a failure, so the
    // toast appears only after a real save.
    bool saved = false;
    ui::guard(this, tx("Could not save"), [&] {
        JsonMap patch;
        patch.insert(key, *value);
        ctx_.state.repo().updateSettings(businessId_, patch);
        saved = true;
    });
    if (saved)
        ui::toast(this, tx("Saved"));
}

void FeaturesSection::editNumber(const QString& key, const QString& title, double current, const QString& fieldLabel)
{
    // The prompt answers later, so the callback checks this pointer and skips the save if the
    // section has been destroyed meanwhile.
    QPointer<FeaturesSection> self(this);
    ui::promptText(
        this, title, fieldLabel,
        [self, key](std::optional<QString> answer) {
            if (self && answer)
                self->enterLoyalty(key, *answer);
        },
        {.initial = calc::qtyStr(current), .number = true, .ok = tx("Save")});
}

void FeaturesSection::refresh()
{
    const std::optional<Business> biz = ctx_.state.repo().business(businessId_);
    // When the business cannot be loaded, the old body is left as it was instead of being cleared.
    if (!biz)
        return;
    QVBoxLayout* col = columnOf(replaceBody(column_, body_));
    col->addWidget(new HelpText(
        tx("Turn on only what your shop needs. Screens stay simple when a feature is off. Changes save instantly.")));

    // Each switch is named feature_ plus its settings key and writes that same key as soon as it
    // is toggled.
    const auto sw = [this](const char* title, const char* subtitle, const QString& key, bool value) {
        auto* s = new SettingSwitch(tx(title), tx(subtitle), value, [this, key](bool on) { setFeature(key, on); });
        s->setObjectName(QStringLiteral("feature_") + key);
        return s;
    };
    col->addWidget(new SectionTitle(tx("Selling")));
    col->addWidget(new SettingsCard({sw("Wholesale price", "Give a lower price automatically when a customer buys in bulk.",
                                        QStringLiteral("enable_wholesale"), biz->enableWholesale())}));
    col->addWidget(new SectionTitle(tx("Stock")));
    col->addWidget(new SettingsCard(
        {sw("Batch & expiry tracking", "Track batch numbers and expiry dates — useful for medicines and packed food.",
            QStringLiteral("enable_batch"), biz->enableBatch()),
         sw("Serial / IMEI numbers", "Record a unique number for each piece — for mobiles, electronics and appliances.",
            QStringLiteral("enable_serial"), biz->enableSerial()),
         sw("Multiple godowns", "Keep stock in more than one store or warehouse and move stock between them.",
            QStringLiteral("enable_godowns"), biz->enableGodowns()),
         sw("Allow selling below zero stock",
            "Lets you bill an item even if the app shows no stock. Turn off to block such bills.",
            QStringLiteral("allow_negative_stock"), biz->allowNegativeStock()),
         sw("Delivery challan reduces stock", "Stock goes down when goods leave on a challan, not later on the invoice.",
            QStringLiteral("challan_reduces_stock"), biz->challanReducesStock())}));

    col->addWidget(new SectionTitle(tx("Loyalty points")));
    const double earn = biz->loyaltyEarnPct();
    const double pointValue = biz->loyaltyPointValue();
    // Loyalty has no separate on/off setting: it counts as on when the earn rate is above zero.
    // Turning it on writes 1 point per ₹100 and turning it off writes 0, and the point value is
    // left untouched either way.
    auto* loyalty = new SettingSwitch(tx("Reward customers with points"),
                                      tx("Customers earn points on every bill and can use them as a discount later."),
                                      earn > 0, [this](bool on) { setFeature(QStringLiteral("loyalty_earn_pct"), on ? 1.0 : 0.0); });
    loyalty->setObjectName(QStringLiteral("feature_loyalty"));
    QList<QWidget*> rows{loyalty};
    // The rate tiles and the worked example appear only while loyalty is on, so turning it off
    // removes them on the next refresh.
    if (earn > 0) {
        const auto tile = [this](const char* title, const char* subtitle, const QString& value, const QString& name,
                                 std::function<void()> onTap) {
            // Tapping anywhere on the tile opens its editor, and the value label carries the
            // tile's name plus _value.
            auto* row = new TapRow(std::move(onTap));
            row->setObjectName(name);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(16, 10, 16, 10);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(ui::textLabel(tx(title), theme::Text::bodyLarge, QFont::DemiBold));
            texts->addWidget(greySmall(tx(subtitle)));
            h->addLayout(texts, 1);
            QLabel* v = ui::textLabel(value, theme::Text::bodyLarge, QFont::Bold);
            v->setObjectName(name + QStringLiteral("_value"));
            h->addWidget(v);
            return row;
        };
        // Dividers go only between rows, never above the first row or below the last.
        rows << ui::divider()
             << tile("Points earned", "Points for every ₹100 of the bill", calc::qtyStr(earn) + QStringLiteral(" / ₹100"),
                     QStringLiteral("feature_loyalty_earn"),
                     [this, earn] {
                         editNumber(QStringLiteral("loyalty_earn_pct"), tx("Points for every ₹100"), earn, tx("Points"));
                     })
             << ui::divider()
             << tile("Value of 1 point", "Discount the customer gets when using one point", calc::inr(pointValue),
                     QStringLiteral("feature_loyalty_value"), [this, pointValue] {
                         editNumber(QStringLiteral("loyalty_point_value"), tx("Value of 1 point"), pointValue,
                                    QStringLiteral("₹"));
                     });
        // The example sits in its own padded wrapper so its text lines up with the tile text above
        // it.
        auto* example = new QWidget;
        auto* el = new QVBoxLayout(example);
        el->setContentsMargins(16, 0, 16, 12);
        auto* help = new HelpText(loyaltyExample(earn, pointValue));
        help->setObjectName(QStringLiteral("feature_loyalty_example"));
        el->addWidget(help);
        rows << example;
    }
    col->addWidget(new SettingsCard(rows));
    col->addStretch(1);
}

// ---------------------------------------------------------------------------------------------------

GodownsSection::GodownsSection(const AppContext& ctx, const QString& businessId, QWidget* parent)
    : QWidget(parent), ctx_(ctx), businessId_(businessId)
{
    setObjectName(QStringLiteral("godowns_section"));
    column_ = columnOf(this);
    ui::watchRev(this, ctx_.state, [this] { refresh(); });
    refresh();
}

void GodownsSection::refresh()
{
    // The business and its godowns are both read before the old body is replaced.
    Repo& repo = ctx_.state.repo();
    const std::optional<Business> biz = repo.business(businessId_);
    if (!biz)
        return;
    const QList<Godown> godowns = repo.godowns(businessId_);
    QVBoxLayout* col = columnOf(replaceBody(column_, body_));

    // While multiple godowns is off, a notice explains that stock is kept in the default godown.
    // Its button writes the same enable_godowns key as the switch in the features section.
    if (!biz->enableGodowns()) {
        QPushButton* on = ui::outlinedButton(tx("Turn on multiple godowns"));
        on->setObjectName(QStringLiteral("godowns_turn_on"));
        connect(on, &QPushButton::clicked, this, [this] {
            ui::guard(this, tx("Could not save"), [this] {
                JsonMap patch;
                patch.insert(QStringLiteral("enable_godowns"), true);
                ctx_.state.repo().updateSettings(businessId_, patch);
            });
        });
        auto* notice = new NoticeBox(tx("Multiple godowns is off, so all stock is kept in the default godown. Turn it on "
                                        "to choose a godown on bills and move stock."),
                                     theme::argb(theme::fixed::amber), Icon::info, {.action = on});
        notice->setObjectName(QStringLiteral("godowns_notice"));
        col->addWidget(notice);
        col->addSpacing(12);
    }

    // An empty list shows only the empty state, with its own Add action, and returns before the
    // add button and help text are built.
    if (godowns.isEmpty()) {
        auto* empty = new EmptyState(Icon::warehouse, tx("No godowns yet"),
                                     {.message = tx("Add the place where you keep your stock."),
                                      .actionLabel = tx("Add godown"),
                                      .action = [this] { edit(std::nullopt); }});
        empty->setObjectName(QStringLiteral("godowns_empty"));
        col->addWidget(empty);
        col->addStretch(1);
        return;
    }

    QList<QWidget*> rows;
    for (const Godown& g : godowns) {
        if (!rows.isEmpty())
            rows << ui::divider();
        // Each godown is captured by value, so editing, making default or deleting acts on the
        // copy read during this refresh.
        auto* row = new TapRow([this, g] { edit(g); });
        // Object names are built from the godown name, so two godowns with the same name get the
        // same names.
        row->setObjectName(QStringLiteral("godown_row_") + g.name);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(16, 10, 8, 10);
        h->setSpacing(12);
        // The default godown's icon uses its own fixed colour, while every other godown's icon is
        // grey.
        h->addWidget(new ui::IconView(Icon::warehouse, 24,
                                      theme::argb(g.isDefault ? 0xFF3D3BF3 : theme::fixed::grey)));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(ui::textLabel(g.name, theme::Text::bodyLarge, QFont::DemiBold));
        if (g.address && !g.address->isEmpty())
            texts->addWidget(greySmall(*g.address));
        h->addLayout(texts, 1);
        // The default godown shows a chip instead of a Make default button. Its menu also has no
        // Delete, which matches the early return in remove().
        if (g.isDefault) {
            QLabel* chip = ui::label(tx("Default"), "caption");
            chip->setObjectName(QStringLiteral("godown_default_chip"));
            // The chip background is the theme's primary colour at 16% opacity, and its text is
            // the same colour drawn solid.
            chip->setStyleSheet(QStringLiteral("padding: 3px 10px; border-radius: 10px; background: %1; color: %2;")
                                    .arg(theme::withAlpha(theme::current().color(theme::Role::primary), 0.16)
                                             .name(QColor::HexArgb),
                                         theme::current().color(theme::Role::primary).name()));
            h->addWidget(chip);
        } else {
            QPushButton* make = ui::textButton(tx("Make default"));
            make->setObjectName(QStringLiteral("godown_make_default_") + g.name);
            connect(make, &QPushButton::clicked, this, [this, g] { makeDefault(g); });
            h->addWidget(make);
        }
        QToolButton* more = ui::iconButton(Icon::more, tx("More"));
        more->setObjectName(QStringLiteral("godown_menu_") + g.name);
        auto* menu = new QMenu(more);
        menu->addAction(tx("Edit"), this, [this, g] { edit(g); });
        if (!g.isDefault)
            menu->addAction(tx("Delete"), this, [this, g] { remove(g); });
        more->setMenu(menu);
        // InstantPopup opens the menu on the first tap, and the stylesheet hides the arrow
        // indicator that Qt would otherwise draw on the button.
        more->setPopupMode(QToolButton::InstantPopup);
        more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        h->addWidget(more);
        rows << row;
    }
    col->addWidget(new SettingsCard(rows));
    col->addSpacing(16);
    QPushButton* add = ui::filledButton(tx("Add godown"), Icon::add);
    add->setObjectName(QStringLiteral("godowns_add"));
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    col->addWidget(add, 0, Qt::AlignLeft);
    col->addWidget(new HelpText(tx("The default godown is used for new bills and purchases unless you pick another one.")));
    // The shortcut to move stock appears only when godowns are on. It only switches to the items
    // screen; moving stock happens from an item there.
    if (biz->enableGodowns()) {
        QPushButton* move = ui::textButton(tx("Move stock between godowns from an item"), Icon::swap);
        move->setObjectName(QStringLiteral("godowns_move_stock"));
        connect(move, &QPushButton::clicked, this, [this] { ctx_.router.go(QStringLiteral("/items")); });
        col->addWidget(move, 0, Qt::AlignLeft);
    }
    col->addStretch(1);
}

void GodownsSection::edit(const std::optional<Godown>& godown)
{
    // One dialog serves both cases: nullopt means adding a new godown, and a value means editing
    // that godown, with its fields filled in.
    ui::DialogParts parts = ui::dialogParts(godown ? tx("Edit godown") : tx("Add godown"));
    parts.content->setFixedWidth(420);
    auto* name = new AppField(tx("Name") + QStringLiteral(" *"),
                              {.text = godown ? godown->name : QString(), .autofocus = true,
                               .capitals = AppField::Capitals::words});
    name->setObjectName(QStringLiteral("godown_name"));
    auto* address = new AppField(tx("Address"), {.text = godown && godown->address ? *godown->address : QString(),
                                                 .lines = 2});
    address->setObjectName(QStringLiteral("godown_address"));
    parts.body->addWidget(name);
    parts.body->addSpacing(12);
    parts.body->addWidget(address);
    auto* overlay = new ui::Overlay(this, parts.content);
    QPushButton* cancel = ui::textButton(tx("Cancel"));
    QPushButton* save = ui::filledButton(tx("Save"));
    save->setObjectName(QStringLiteral("godown_save"));
    parts.buttons->addWidget(cancel);
    parts.buttons->addWidget(save);
    // finish(true) means Save and finish(false) means Cancel, and the finished handler below reads
    // this flag from the QVariant.
    connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    connect(save, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });
    // The slot re-checks the section and both fields before reading them, so it does nothing if
    // any of them has already been destroyed.
    QPointer<GodownsSection> self(this);
    QPointer<AppField> nameField(name);
    QPointer<AppField> addressField(address);
    connect(overlay, &ui::Overlay::finished, this, [self, godown, nameField, addressField](const QVariant& v) {
        if (self && v.toBool() && nameField && addressField)
            self->saveEdited(godown, nameField->text(), addressField->text());
    });
    overlay->open();
}

void GodownsSection::saveEdited(const std::optional<Godown>& godown, const QString& name, const QString& address)
{
    // A name that is blank after trimming saves nothing and shows no message.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString addr = address.trimmed();
    // A new godown goes in with an empty id and is never the default, while an edit keeps the
    // existing id and default flag. For example, the name "  Back room " is stored as "Back room",
    // and a blank address is stored as no address.
    Godown g{.id = godown ? godown->id : QString(),
             .businessId = businessId_,
             .name = trimmed,
             .address = addr.isEmpty() ? std::nullopt : std::optional<QString>(addr),
             .isDefault = godown ? godown->isDefault : false};
    bool saved = false;
    ui::guard(this, tx("Could not save"), [&] {
        ctx_.state.repo().saveGodown(g);
        saved = true;
    });
    if (saved)
        ui::toast(this, tx("Godown saved"));
}

void GodownsSection::remove(const Godown& godown)
{
    // The default godown is never deleted from here, even if remove() is called for it.
    if (godown.isDefault)
        return;
    bool empty = false;
    // Stock is checked before asking, and if the check itself fails, the guard reports the error
    // and nothing more happens.
    if (!ui::guard(this, tx("Could not delete"),
                   [&] { empty = shopsetup::godownIsEmpty(ctx_.state.repo().db(), godown.id); }))
        return;
    if (!empty) {
        ui::toast(this, tx("This godown still has stock. Move the stock to another godown first."), true);
        return;
    }
    QPointer<GodownsSection> self(this);
    // Only the id is copied into the callback, so the deletion does not depend on the Godown
    // object that was passed in.
    const QString id = godown.id;
    ui::confirm(
        this, tx("Delete") + u' ' + godown.name + u'?', tx("Delete"),
        [self, id](bool yes) {
            if (!self || !yes)
                return;
            // The section is checked again before the toast, so the message is not shown if the
            // section went away while the deletion ran.
            if (ui::guard(self, tx("Could not delete"), [&] { shopsetup::deleteGodown(self->ctx_.state.repo().db(), id); }) &&
                self)
                ui::toast(self, tx("Godown deleted"));
        },
        {.danger = true});
}

void GodownsSection::makeDefault(const Godown& godown)
{
    // The toast names the godown and appears only if makeDefaultGodown finished without a failure.
    if (ui::guard(this, tx("Could not save"), [&] { shopsetup::makeDefaultGodown(ctx_.state.repo(), godown); }))
        ui::toast(this, godown.name + u' ' + tx("is now the default godown"));
}

// ---------------------------------------------------------------------------------------------------

CategoriesSection::CategoriesSection(const AppContext& ctx, const QString& businessId, QWidget* parent)
    : QWidget(parent), ctx_(ctx), businessId_(businessId)
{
    setObjectName(QStringLiteral("categories_section"));
    column_ = columnOf(this);
    // The selector is added straight to column_, while refresh swaps only body_ below it, so the
    // chosen tab survives every rebuild.
    auto* kinds = new SegmentedButton({{QStringLiteral("items"), tx("Item categories"), Icon::inventory},
                                       {QStringLiteral("expenses"), tx("Expense categories"), Icon::paymentOut}},
                                      QStringLiteral("items"));
    kinds->setObjectName(QStringLiteral("categories_kind"));
    connect(kinds, &SegmentedButton::chosen, this, [this](const QString& v) {
        // Any value other than "expenses" shows item categories.
        showKind(v == u"expenses" ? shopsetup::CategoryKind::expenses : shopsetup::CategoryKind::items);
    });
    column_->addWidget(kinds);
    ui::watchRev(this, ctx_.state, [this] { refresh(); });
    refresh();
}

void CategoriesSection::showKind(shopsetup::CategoryKind kind)
{
    // Switching kinds changes no stored data, so nothing in the watched state would trigger a
    // redraw; refresh is called directly instead.
    kind_ = kind;
    refresh();
}

void CategoriesSection::refresh()
{
    const bool items = kind_ == shopsetup::CategoryKind::items;
    QVBoxLayout* col = columnOf(replaceBody(column_, body_));
    col->addSpacing(8);
    col->addWidget(new HelpText(items ? tx("Group your items (for example Biscuits, Dairy, Mobiles) to find them faster "
                                           "and see sales by category.")
                                      : tx("Sort your spending (rent, salary, electricity…) so the profit report shows "
                                           "where money goes.")));
    QStringList names;
    QList<int> usage;
    // Names and their usage counts load under one guard. If loading fails outright, names stays
    // empty and the empty state is shown.
    ui::guard(this, tx("Could not load"), [&] {
        names = shopsetup::categories(ctx_.state.repo(), businessId_, kind_);
        for (const QString& n : names)
            usage << shopsetup::categoryUsage(ctx_.state.repo().db(), businessId_, kind_, n);
    });
    if (names.isEmpty()) {
        auto* empty = new EmptyState(Icon::category, tx("No categories yet"),
                                     {.message = tx("Add your first category."),
                                      .actionLabel = tx("Add category"),
                                      .action = [this] { add(); }});
        empty->setObjectName(QStringLiteral("categories_empty"));
        col->addWidget(empty);
        col->addStretch(1);
        return;
    }
    QList<QWidget*> rows;
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names[i];
        if (!rows.isEmpty())
            rows << ui::divider();
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("category_row_") + name);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(16, 8, 8, 8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(ui::textLabel(name, theme::Text::bodyLarge));
        // QList::value gives 0 for an index with no count, so such a row reads "Not used yet". A
        // count of 3 reads "3 items" or "3 expenses", depending on the kind.
        const QString used = usage.value(i) == 0
                                 ? tx("Not used yet")
                                 : QString::number(usage.value(i)) + u' ' + (items ? tx("items") : tx("expenses"));
        QLabel* u = greySmall(used);
        u->setObjectName(QStringLiteral("category_usage_") + name);
        texts->addWidget(u);
        h->addLayout(texts, 1);
        QToolButton* ren = ui::iconButton(Icon::edit, tx("Rename"));
        ren->setObjectName(QStringLiteral("category_rename_") + name);
        connect(ren, &QToolButton::clicked, this, [this, name] { rename(name); });
        h->addWidget(ren);
        QToolButton* del = ui::iconButton(Icon::trash, tx("Delete"));
        // The delete icon is fixed to red, whatever colour the theme would give it.
        ui::setFixedIcon(del, Icon::trash, theme::argb(theme::fixed::red));
        del->setObjectName(QStringLiteral("category_delete_") + name);
        connect(del, &QToolButton::clicked, this, [this, name] { remove(name); });
        h->addWidget(del);
        rows << row;
    }
    col->addWidget(new SettingsCard(rows));
    col->addSpacing(16);
    QPushButton* addButton = ui::filledButton(tx("Add category"), Icon::add);
    addButton->setObjectName(QStringLiteral("categories_add"));
    // The add button opens the same name prompt as the empty state's action.
    connect(addButton, &QPushButton::clicked, this, &CategoriesSection::add);
    col->addWidget(addButton, 0, Qt::AlignLeft);
    col->addStretch(1);
}

void CategoriesSection::add()
{
    QPointer<CategoriesSection> self(this);
    ui::promptText(
        this, kind_ == shopsetup::CategoryKind::items ? tx("New item category") : tx("New expense category"), tx("Name"),
        [self](std::optional<QString> answer) {
            if (self && answer)
                self->addNamed(*answer);
        },
        {.ok = tx("Add")});
}

void CategoriesSection::addNamed(const QString& answer)
{
    // Blank names are ignored without a message, and other names are trimmed before the duplicate
    // check.
    const QString name = answer.trimmed();
    if (name.isEmpty())
        return;
    Repo& repo = ctx_.state.repo();
    bool added = false;
    ui::guard(this, tx("Could not save"), [&] {
        // A duplicate shows an error toast and returns from the lambda before anything is added.
        // Because added stays false, the success toast is skipped.
        if (shopsetup::categoryExists(repo, businessId_, kind_, name)) {
            ui::toast(this, tx("This category already exists"), true);
            return;
        }
        shopsetup::addCategory(repo.db(), businessId_, kind_, name);
        added = true;
    });
    if (added)
        ui::toast(this, tx("Category added"));
}

void CategoriesSection::rename(const QString& name)
{
    QPointer<CategoriesSection> self(this);
    ui::promptText(
        this, tx("Rename category"), tx("Name"),
        [self, name](std::optional<QString> answer) {
            if (self && answer)
                self->renameTo(name, *answer);
        },
        {.initial = name});
}

void CategoriesSection::renameTo(const QString& oldName, const QString& answer)
{
    const QString name = answer.trimmed();
    // The name is compared after trimming, so an answer that differs only in surrounding spaces,
    // or is blank, changes nothing.
    if (name.isEmpty() || name == oldName)
        return;
    if (ui::guard(this, tx("Could not save"),
                  [&] { shopsetup::renameCategory(ctx_.state.repo().db(), businessId_, kind_, oldName, name); }))
        ui::toast(this, tx("Category renamed"));
}

void CategoriesSection::remove(const QString& name)
{
    int count = 0;
    // The usage count is read fresh at the moment of deleting, not taken from the row, so the
    // warning reflects the data as it is now.
    if (!ui::guard(this, tx("Could not delete"),
                   [&] { count = shopsetup::categoryUsage(ctx_.state.repo().db(), businessId_, kind_, name); }))
        return;
    const bool items = kind_ == shopsetup::CategoryKind::items;
    QString message;
    // With no users, the message stays empty and the confirm asks only the question.
    if (count > 0)
        message = QString::number(count) + u' ' +
                  (items ? tx("items use this category. They will be left without a category.")
                         : tx("expenses use this category. Old expenses keep the name; it will not be offered for new "
                              "ones."));
    QPointer<CategoriesSection> self(this);
    // The kind is copied, so the delete acts on the kind that was shown when the dialog opened,
    // even if the user switches tabs before answering.
    const shopsetup::CategoryKind kind = kind_;
    ui::confirm(
        this, tx("Delete") + QStringLiteral(" \"") + name + QStringLiteral("\"?"), tx("Delete"),
        [self, name, kind](bool yes) {
            if (!self || !yes)
                return;
            if (ui::guard(self, tx("Could not delete"),
                          [&] { shopsetup::deleteCategory(self->ctx_.state.repo().db(), self->businessId_, kind, name); }) &&
                self)
                ui::toast(self, tx("Category deleted"));
        },
        {.danger = true, .message = message});
}

// ---------------------------------------------------------------------------------------------------

QWidget* buildFeaturesSection(const AppContext& ctx, const QString& businessId)
{
    // Each builder returns a new section with no parent, and the caller must place it in a layout
    // or give it a parent to own it.
    return new FeaturesSection(ctx, businessId);
}

QWidget* buildGodownsSection(const AppContext& ctx, const QString& businessId)
{
    return new GodownsSection(ctx, businessId);
}

QWidget* buildCategoriesSection(const AppContext& ctx, const QString& businessId)
{
    return new CategoriesSection(ctx, businessId);
}

} // namespace settings
