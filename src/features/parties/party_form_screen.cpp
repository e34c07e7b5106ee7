#include "features/parties/party_form_screen.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/parties/party_actions.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/datefield.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/fieldrow.h"
#include "ui/controls/sectiontitle.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace parties {

namespace {

QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

constexpr QRgb green = 0xFF12A150;
constexpr QRgb red = 0xFFE5484D;

} // namespace

PartyFormScreen::PartyFormScreen(const AppContext& ctx, const std::optional<QString>& id, const QString& type,
                                 const QString& name, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , actions_(std::make_unique<PartyActions>(ctx.state, ctx.router, ctx.files))
{
    setObjectName(QStringLiteral("party_form"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    const auto biz = ctx_.state.biz();
    if (id) {
        loaded_ = ctx_.state.repo().party(*id);
        if (!loaded_) {
            notFound_ = true;
            auto* empty = new EmptyState(Icon::searchOff, say("Party not found"));
            empty->setObjectName(QStringLiteral("party_form_not_found"));
            root->addWidget(new AppPage(say("Edit party"), empty,
                                        AppPage::Options{.onBack = [this] { ctx_.router.pop(); }}));
            return;
        }
        form_ = PartyForm::fromParty(*loaded_);
    } else {
        form_ = PartyForm::forNew(type, name, *biz);
    }

    QList<QWidget*> actions;
    if (form_.editing()) {
        auto* del = ui::iconButton(Icon::trash, say("Delete"));
        del->setObjectName(QStringLiteral("party_form_delete_icon"));
        connect(del, &QToolButton::clicked, this, &PartyFormScreen::deleteParty);
        actions << del;
    }
    auto* saveText = ui::textButton(say("Save"));
    saveText->setObjectName(QStringLiteral("party_form_save_top"));
    connect(saveText, &QPushButton::clicked, this, &PartyFormScreen::save);
    actions << saveText;
    auto* page = new AppPage(form_.editing() ? say("Edit party") : say("Add party"), buildBody(),
                             AppPage::Options{.actions = actions, .maxWidth = 760,
                                              .onBack = [this] { ctx_.router.pop(); }});
    root->addWidget(page);

    auto* shortcut = new QShortcut(QKeySequence::Save, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &PartyFormScreen::save);

    // The suggestions follow the business's groups as other screens add parties.
    ui::watchRev(this, ctx_.state, [this] { showGroups(); });
    showGroups();
    page->setUnsaved(ui::changedSince([this] { return form_.party(ctx_.state.bizId()).toMap(); }));
}

PartyFormScreen::~PartyFormScreen() = default;

QWidget* PartyFormScreen::buildBody()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const auto biz = ctx_.state.biz();

    column->addWidget(new SectionTitle(say("Party type")));
    auto* type = new SegmentedButton({{QStringLiteral("customer"), say("Customer")},
                                      {QStringLiteral("supplier"), say("Supplier")},
                                      {QStringLiteral("both"), say("Both")}},
                                     form_.type);
    type->setObjectName(QStringLiteral("party_form_type"));
    column->addWidget(type);

    column->addWidget(new SectionTitle(say("Basic details")));
    name_ = new AppField(say("Party name") + QStringLiteral(" *"),
                         {.text = form_.name,
                          .validator = [this](const QString&) { return form_.nameError(); },
                          .autofocus = !form_.editing() && form_.name.isEmpty(),
                          .capitals = AppField::Capitals::words});
    name_->setObjectName(QStringLiteral("party_form_name"));
    connect(name_, &AppField::changed, this, [this](const QString& t) { form_.name = t; });
    column->addWidget(name_);

    phone_ = new AppField(say("Phone"), {.text = form_.phone,
                                        .validator = [this](const QString&) { return form_.phoneError(); },
                                        .capitals = AppField::Capitals::none});
    phone_->setObjectName(QStringLiteral("party_form_phone"));
    phone_->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(phone_, &AppField::changed, this, [this](const QString& t) { form_.phone = t; });
    email_ = new AppField(say("Email"), {.text = form_.email,
                                        .validator = [this](const QString&) { return form_.emailError(); },
                                        .capitals = AppField::Capitals::none});
    email_->setObjectName(QStringLiteral("party_form_email"));
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(email_, &AppField::changed, this, [this](const QString& t) { form_.email = t; });
    column->addWidget(new FieldRow({phone_, email_}));

    const bool gst = PartyForm::showsGst(*biz, loaded_);
    column->addWidget(new SectionTitle(gst ? say("GST & address") : say("Address")));
    auto* verified = new ui::IconView(Icon::verified, 20, QColor::fromRgba(green));
    verified_ = verified;
    gstin_ = new AppField(QStringLiteral("GSTIN"), {.text = form_.gstin,
                                                    .hint = QStringLiteral("22AAAAA0000A1Z5"),
                                                    .trailing = verified,
                                                    .validator = [this](const QString&) { return form_.gstinError(); },
                                                    .capitals = AppField::Capitals::characters});
    gstin_->setObjectName(QStringLiteral("party_form_gstin"));
    pan_ = new AppField(QStringLiteral("PAN"), {.text = form_.pan,
                                                .validator = [this](const QString&) { return form_.panError(); },
                                                .capitals = AppField::Capitals::characters});
    pan_->setObjectName(QStringLiteral("party_form_pan"));
    connect(pan_, &AppField::changed, this, [this](const QString& t) { form_.pan = t; });
    if (gst)
        column->addWidget(new FieldRow({gstin_, pan_}));
    else {
        gstin_->hide();
        pan_->hide();
    }

    QList<ChoiceField::Choice> states;
    for (const auto& s : constants::stateCodes)
        states.append({s.code.toString(), s.code.toString() + QStringLiteral(" - ") + s.name.toString()});
    state_ = new ChoiceField(say("State"), states, form_.stateCode.value_or(QString()));
    state_->setObjectName(QStringLiteral("party_form_state"));
    if (!form_.stateCode)
        state_->combo()->setCurrentIndex(-1);
    connect(state_, &ChoiceField::chosen, this, [this](const QString& v) { form_.stateCode = v; });
    column->addWidget(state_);
    stateNote_ = ui::label(say("Filled from GSTIN"), "muted");
    stateNote_->setObjectName(QStringLiteral("party_form_state_note"));
    column->addWidget(stateNote_);

    auto gstinShown = [this] {
        verified_->setVisible(form_.gstinVerified());
        stateNote_->setVisible(form_.gstinVerified());
    };
    connect(gstin_, &AppField::changed, this, [this, gstinShown](const QString& t) {
        const QString pan = form_.pan;
        form_.onGstin(t);
        if (form_.stateCode)
            state_->setValue(*form_.stateCode);
        if (form_.pan != pan)
            pan_->setText(form_.pan);
        gstinShown();
    });
    gstinShown();

    auto* billing = new AppField(say("Billing address"), {.text = form_.billingAddress, .lines = 2});
    billing->setObjectName(QStringLiteral("party_form_billing"));
    connect(billing, &AppField::changed, this, [this](const QString& t) { form_.billingAddress = t; });
    column->addWidget(billing);
    auto* city = new AppField(say("City"), {.text = form_.city, .capitals = AppField::Capitals::words});
    city->setObjectName(QStringLiteral("party_form_city"));
    connect(city, &AppField::changed, this, [this](const QString& t) { form_.city = t; });
    pincode_ = new AppField(say("Pincode"), {.text = form_.pincode, .integer = true,
                                            .validator = [this](const QString&) { return form_.pincodeError(); }});
    pincode_->setObjectName(QStringLiteral("party_form_pincode"));
    connect(pincode_, &AppField::changed, this, [this](const QString& t) { form_.pincode = t; });
    column->addWidget(new FieldRow({city, pincode_}));

    auto* same = new QCheckBox(say("Shipping address same as billing"));
    same->setObjectName(QStringLiteral("party_form_shipping_same"));
    same->setChecked(form_.shippingSame);
    column->addWidget(same);
    shipping_ = new AppField(say("Shipping address"), {.text = form_.shippingAddress, .lines = 2});
    shipping_->setObjectName(QStringLiteral("party_form_shipping"));
    connect(shipping_, &AppField::changed, this, [this](const QString& t) { form_.shippingAddress = t; });
    connect(same, &QCheckBox::toggled, this, [this](bool on) {
        form_.shippingSame = on;
        shipping_->setVisible(!on);
    });
    column->addWidget(shipping_);
    shipping_->setVisible(!form_.shippingSame);

    column->addWidget(new SectionTitle(say("Opening balance & credit")));
    auto* opening = new AppField(say("Opening balance"), {.text = form_.openingBalance, .number = true,
                                                         .prefix = QStringLiteral("₹ ")});
    opening->setObjectName(QStringLiteral("party_form_opening"));
    connect(opening, &AppField::changed, this, [this](const QString& t) { form_.openingBalance = t; });
    auto* asOf = new DateField(say("As of date"), form_.openingDate);
    asOf->setObjectName(QStringLiteral("party_form_opening_date"));
    connect(asOf, &DateField::changed, this, [this, asOf](const QDate& d) {
        if (d.isValid())
            form_.openingDate = d;
        else
            asOf->setDate(form_.openingDate); // the date cannot be cleared
    });
    column->addWidget(new FieldRow({opening, asOf}));
    direction_ = new SegmentedButton({{QStringLiteral("owe_me"), say("They owe me"), Icon::paymentIn},
                                      {QStringLiteral("owe_them"), say("I owe them"), Icon::paymentOut}},
                                     form_.theyOweMe ? QStringLiteral("owe_me") : QStringLiteral("owe_them"));
    direction_->setObjectName(QStringLiteral("party_form_direction"));
    connect(direction_, &SegmentedButton::chosen, this, [this](const QString& v) { form_.theyOweMe = v == u"owe_me"; });
    column->addWidget(direction_);
    connect(type, &SegmentedButton::chosen, this, [this](const QString& v) {
        form_.setType(v);
        direction_->setValue(form_.theyOweMe ? QStringLiteral("owe_me") : QStringLiteral("owe_them"));
    });

    auto* limit = new AppField(say("Credit limit"), {.text = form_.creditLimit, .hint = say("0 = no limit"),
                                                    .number = true, .prefix = QStringLiteral("₹ ")});
    limit->setObjectName(QStringLiteral("party_form_credit_limit"));
    connect(limit, &AppField::changed, this, [this](const QString& t) { form_.creditLimit = t; });
    auto* days = new AppField(say("Credit days"), {.text = form_.creditDays, .hint = say("e.g. 30"), .integer = true});
    days->setObjectName(QStringLiteral("party_form_credit_days"));
    connect(days, &AppField::changed, this, [this](const QString& t) { form_.creditDays = t; });
    column->addWidget(new FieldRow({limit, days}));

    column->addWidget(new SectionTitle(say("More")));
    QList<ChoiceField::Choice> tiers;
    const QStringList offered = PartyForm::priceTiers(biz->enableWholesale(), form_.priceTier);
    for (const QString& t : offered)
        tiers.append({t, t == u"sale" ? say("Sale price") : t == u"wholesale" ? say("Wholesale price")
                                                                              : QStringLiteral("MRP")});
    if (!offered.contains(form_.priceTier))
        form_.priceTier = QStringLiteral("sale");
    auto* tier = new ChoiceField(say("Price tier"), tiers, form_.priceTier);
    tier->setObjectName(QStringLiteral("party_form_tier"));
    connect(tier, &ChoiceField::chosen, this, [this](const QString& v) { form_.priceTier = v; });
    column->addWidget(tier);
    column->addWidget(ui::label(say("Price used when billing this party"), "muted"));

    group_ = new AppField(say("Group"), {.text = form_.group, .hint = say("e.g. Retail, Wholesale, Area"),
                                        .capitals = AppField::Capitals::words});
    group_->setObjectName(QStringLiteral("party_form_group"));
    connect(group_, &AppField::changed, this, [this](const QString& t) {
        form_.group = t;
        showGroups();
    });
    column->addWidget(group_);
    groupChips_ = new QWidget;
    groupChips_->setObjectName(QStringLiteral("party_form_group_chips"));
    new QGridLayout(groupChips_);
    groupChips_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(groupChips_);

    auto* notes = new AppField(say("Notes"), {.text = form_.notes, .lines = 3});
    notes->setObjectName(QStringLiteral("party_form_notes"));
    connect(notes, &AppField::changed, this, [this](const QString& t) { form_.notes = t; });
    column->addWidget(notes);

    auto* saveButton = ui::filledButton(say("Save party"));
    saveButton->setObjectName(QStringLiteral("party_form_save"));
    connect(saveButton, &QPushButton::clicked, this, &PartyFormScreen::save);
    column->addWidget(saveButton);
    if (form_.editing()) {
        auto* del = ui::textButton(say("Delete party"));
        del->setObjectName(QStringLiteral("party_form_delete"));
        del->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(red).name()));
        connect(del, &QPushButton::clicked, this, &PartyFormScreen::deleteParty);
        column->addWidget(del);
    }
    column->addStretch(1);
    return body;
}

void PartyFormScreen::showGroups()
{
    if (!groupChips_)
        return;
    auto* grid = static_cast<QGridLayout*>(groupChips_->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList chips =
        PartyForm::groupSuggestions(ctx_.state.repo().partyGroups(ctx_.state.bizId()), form_.group);
    for (int i = 0; i < chips.size(); ++i) {
        auto* chip = ui::outlinedButton(chips[i], Icon::category);
        chip->setObjectName(QStringLiteral("party_form_group_chip"));
        connect(chip, &QPushButton::clicked, this, [this, text = chips[i]] { group_->setText(text); });
        grid->addWidget(chip, i / 4, i % 4);
    }
    groupChips_->setVisible(!chips.isEmpty());
}

void PartyFormScreen::save()
{
    ui::guard(this, say("Could not save"), [this] {
        bool ok = true;
        for (AppField* f : {name_, phone_, email_, gstin_, pan_, pincode_})
            ok = f->validate() && ok;
        if (!ok) {
            ui::toast(this, say("Please fix the highlighted fields"), true);
            return;
        }
        const Party record = form_.party(ctx_.state.bizId());
        if (record.phone) {
            const std::optional<Party> other = ctx_.state.repo().partyByPhone(ctx_.state.bizId(), *record.phone);
            if (other && other->id != record.id) {
                QPointer<PartyFormScreen> self(this);
                ui::confirm(this, say("Phone already used"), say("Save"),
                            [self, record](bool yes) {
                                if (yes && self)
                                    ui::guard(self, i18n::tr(QStringLiteral("Could not save")),
                                              [&] { self->write(record); });
                            },
                            {.message = say("{name} has the same phone number. Save anyway?")
                                            .replace(QStringLiteral("{name}"), other->name)});
                return;
            }
        }
        write(record);
    });
}

void PartyFormScreen::write(const Party& record)
{
    const QString id = ctx_.state.repo().saveParty(record);
    ui::toast(this, form_.editing() ? say("Party updated") : say("Party saved"));
    if (ctx_.router.canPop())
        ctx_.router.pop(id);
    else
        ctx_.router.go(QStringLiteral("/parties?id=") + id);
}

void PartyFormScreen::deleteParty()
{
    ui::guard(this, say("Something went wrong"), [this] {
        if (!loaded_)
            return;
        QPointer<PartyFormScreen> self(this);
        actions_->deletePartyFlow(this, *loaded_, [self](bool deleted) {
            if (deleted && self)
                self->ctx_.router.go(QStringLiteral("/parties"));
        });
    });
}

} // namespace parties
