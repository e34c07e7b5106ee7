/*
 * Builds the onboarding page as widgets around one OnboardingForm value. Every field's changed or
 * chosen signal writes into form_, and showForm writes form_ back into the widgets. The brand
 * panel and form panel are built once, and arrange re-parents them whenever the window crosses the
 * tablet width, so typed text survives a layout switch. Saving validates the visible fields, asks
 * the form to create the business through the repository, and afterCreating makes it the selected
 * business. pageState and restorePageState round-trip form_ through a QVariantMap.
 */
#include "features/onboarding/onboardingscreen.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "data/demo.h"
#include "platform/platform.h"
#include "state/appstate.h"
#include "ui/brand.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/fieldrow.h"
#include "ui/controls/helpers.h"
#include "ui/controls/sectiontitle.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// This is the second stop of the brand panel's gradient; the first stop comes from the theme's
// brand colour.
constexpr QRgb gradientEnd = 0xFF6C5CE7;

// The brand's diagonal gradient behind the panel's contents.
class BrandPanel : public QWidget {
public:
    BrandPanel() { setObjectName(QStringLiteral("onboarding_brand")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Runs from the top-left to the bottom-right of the widget's own rect, so the gradient
        // stretches with the panel.
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, theme::argb(theme::fixed::brand));
        g.setColorAt(1, theme::argb(gradientEnd));
        p.fillRect(rect(), g);
    }
};

// A white rounded square with the rupee sign in the brand colour.
class RupeeBadge : public QWidget {
public:
    RupeeBadge() { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Uses a corner radius of 16 on the fixed 56 by 56 square set in the constructor.
        p.drawRoundedRect(rect(), 16, 16);
        p.setPen(theme::argb(theme::fixed::brand));
        p.setFont(theme::current().font(30, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("\u20B9"));
    }
};

// Returns a wrapping white label on a transparent background for the gradient panel; the caller's
// layout takes ownership once the label is added.
QLabel* whiteText(const QString& text, double size, int weight = QFont::Normal)
{
    auto* l = new QLabel(text);
    l->setFont(theme::current().font(size, weight));
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->setWordWrap(true);
    return l;
}

} // namespace

OnboardingScreen::OnboardingScreen(const AppContext& ctx, bool addMode, QWidget* parent)
    : QWidget(parent), ctx_(ctx), addMode_(addMode)
{
    setObjectName(QStringLiteral("onboarding_screen"));
    setProperty("kind", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    brand_ = buildBrand();
    formPanel_ = buildForm();
    // The watcher calls arrange when the window width changes; arrange itself ignores widths that
    // keep the same layout kind.
    new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    QWidget* window = ctx_.router.view()->window();
    // With no window yet, the widget's own width decides the first layout. Both panels must exist
    // before this because arrange re-parents them, and showForm runs last so every field widget is
    // already built.
    arrange(window ? window->width() : width());
    showForm();
}

QWidget* OnboardingScreen::buildBrand()
{
    auto* panel = new BrandPanel;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    // The stretches above and below centre the brand column vertically in whatever height the
    // layout gives.
    column->addStretch(1);
    column->addWidget(new RupeeBadge);
    column->addSpacing(20);
    auto* product = whiteText(QStringLiteral("Kestrune"), 34, QFont::ExtraBold);
    product->setObjectName(QStringLiteral("onboarding_product"));
    column->addWidget(product);
    column->addSpacing(6);
    column->addWidget(new ByOmbrevale({.size = 20, .white = true, .centred = false, .withProductName = false,
                                       .urls = ctx_.services.urls.get()}),
                      0, Qt::AlignLeft);
    column->addSpacing(18);
    column->addWidget(whiteText(QStringLiteral("GST billing, stock and khata for your shop.\n"
                                               "Free. No ads. Works without internet."),
                                16, QFont::Medium));
    column->addSpacing(22);
    // These are narrow literals that fromUtf8 below reads as UTF-8, so the dash comes through.
    for (const char* line : {"Bill in seconds \u2014 print, PDF or WhatsApp", "Stock updates itself with every bill",
                             "Know who owes you, send reminders", "GSTR-1 & 3B ready reports"}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new ui::IconView(Icon::check, 20, QColor(Qt::white)), 0, Qt::AlignTop);
        row->addWidget(whiteText(QString::fromUtf8(line), 14.5), 1);
        column->addLayout(row);
        column->addSpacing(10);
    }
    column->addSpacing(16);
    // Starts on the saved language preference; a new choice goes through chooseLanguage, which
    // stores it.
    language_ = new SegmentedButton({{QStringLiteral("en"), QStringLiteral("English")},
                                     {QStringLiteral("hi"), QStringLiteral("\u0939\u093F\u0928\u094D\u0926\u0940")}},
                                    ctx_.state.prefs().value().lang, true);
    language_->setObjectName(QStringLiteral("onboarding_language"));
    language_->setMinimumWidth(240);
    language_->setMaximumWidth(320);
    connect(language_, &SegmentedButton::chosen, this, &OnboardingScreen::chooseLanguage);
    column->addWidget(language_, 0, Qt::AlignLeft);
    column->addStretch(1);
    return panel;
}

QWidget* OnboardingScreen::buildForm()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("onboarding_form"));
    form->setMaximumWidth(520);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Within this form, add mode changes only the title and adds the Cancel button; the fields are
    // the same.
    auto* title = ui::label(addMode_ ? QStringLiteral("Add a business") : QStringLiteral("Set up your business"), "title");
    title->setObjectName(QStringLiteral("onboarding_title"));
    title->setWordWrap(true);
    column->addWidget(title);
    auto* hint = ui::label(QStringLiteral("Takes 30 seconds. You can change everything later in Settings."), "muted");
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addSpacing(4);

    QWidget* window = ctx_.router.view()->window();
    // The validator ignores the text passed in and reads form_, which the changed handler below
    // keeps current.
    name_ = new AppField(QStringLiteral("Business name *"),
                         {.validator = [this](const QString&) { return form_.nameError(); },
                          .autofocus = ui::isTabletWidth(window ? window->width() : 0),
                          .capitals = AppField::Capitals::words});
    name_->setObjectName(QStringLiteral("onboarding_name"));
    connect(name_, &AppField::changed, this, [this](const QString& t) { form_.name = t; });
    column->addWidget(name_);

    phone_ = new AppField(QStringLiteral("Mobile number"), {.capitals = AppField::Capitals::none});
    phone_->setObjectName(QStringLiteral("onboarding_phone"));
    phone_->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(phone_, &AppField::changed, this, [this](const QString& t) { form_.phone = t; });
    QList<ChoiceField::Choice> types;
    for (const QString& t : OnboardingForm::businessTypes())
        types.append({t, t});
    type_ = new ChoiceField(QStringLiteral("Business type"), types, form_.businessType);
    type_->setObjectName(QStringLiteral("onboarding_type"));
    connect(type_, &ChoiceField::chosen, this, [this](const QString& v) { form_.businessType = v; });
    column->addWidget(new FieldRow({phone_, type_}));

    column->addWidget(new SectionTitle(QStringLiteral("GST")));
    gstType_ = new SegmentedButton({{QStringLiteral("regular"), QStringLiteral("Regular")},
                                    {QStringLiteral("composition"), QStringLiteral("Composition")},
                                    {QStringLiteral("none"), QStringLiteral("Not registered")}},
                                   form_.gstType);
    gstType_->setObjectName(QStringLiteral("onboarding_gst_type"));
    connect(gstType_, &SegmentedButton::chosen, this, [this](const QString& v) {
        form_.gstType = v;
        // Hides the GSTIN field for "none"; its text stays in form_, but business() drops it.
        gstin_->setVisible(form_.asksGstin());
    });
    column->addWidget(gstType_);

    gstin_ = new AppField(QStringLiteral("GSTIN"), {.validator = [this](const QString&) { return form_.gstinError(); },
                                                    .capitals = AppField::Capitals::characters});
    gstin_->setObjectName(QStringLiteral("onboarding_gstin"));
    connect(gstin_, &AppField::changed, this, [this](const QString& typed) {
        // setGstin returns the trimmed, upper-cased text. When that differs from what was typed,
        // the line edit is rewritten and the cursor is clamped to the new length. For example,
        // typing " 09abc" with the cursor at 6 shows "09ABC" with the cursor at 5.
        const QString shown = form_.setGstin(typed);
        if (shown != typed) {
            QLineEdit* line = gstin_->lineEdit();
            const int cursor = std::min(line->cursorPosition(), int(shown.size()));
            line->setText(shown);
            line->setCursorPosition(cursor);
        }
        // state_ is created further down; this handler reads it only when it runs, which is after
        // construction. Setting it on every edit makes a state picked from the GSTIN prefix show
        // at once.
        state_->setValue(form_.stateCode);
    });
    column->addWidget(gstin_);

    QList<ChoiceField::Choice> states;
    for (const auto& s : constants::stateCodes)
        states.append({s.code.toString(), s.code.toString() + QStringLiteral(" - ") + s.name.toString()});
    state_ = new ChoiceField(QStringLiteral("State"), states, form_.stateCode);
    state_->setObjectName(QStringLiteral("onboarding_state"));
    connect(state_, &ChoiceField::chosen, this, [this](const QString& v) { form_.stateCode = v; });
    column->addWidget(state_);

    address_ = new AppField(QStringLiteral("Shop address"), {.lines = 2});
    address_->setObjectName(QStringLiteral("onboarding_address"));
    connect(address_, &AppField::changed, this, [this](const QString& t) { form_.address = t; });
    column->addWidget(address_);
    city_ = new AppField(QStringLiteral("City"), {.capitals = AppField::Capitals::words});
    city_->setObjectName(QStringLiteral("onboarding_city"));
    connect(city_, &AppField::changed, this, [this](const QString& t) { form_.city = t; });
    pincode_ = new AppField(QStringLiteral("PIN code"), {.integer = true});
    pincode_->setObjectName(QStringLiteral("onboarding_pincode"));
    connect(pincode_, &AppField::changed, this, [this](const QString& t) { form_.pincode = t; });
    column->addWidget(new FieldRow({city_, pincode_}));
    upi_ = new AppField(QStringLiteral("UPI ID (for QR on bills)"),
                        {.hint = QStringLiteral("yourshop@upi"), .capitals = AppField::Capitals::none});
    upi_->setObjectName(QStringLiteral("onboarding_upi"));
    connect(upi_, &AppField::changed, this, [this](const QString& t) { form_.upiId = t; });
    column->addWidget(upi_);

    column->addSpacing(6);
    auto* start = ui::filledButton(QStringLiteral("Start billing"));
    start->setObjectName(QStringLiteral("onboarding_start"));
    connect(start, &QPushButton::clicked, this, &OnboardingScreen::save);
    column->addWidget(start);
    auto* sample = ui::outlinedButton(QStringLiteral("Explore with a sample shop"), Icon::sparkle);
    sample->setObjectName(QStringLiteral("onboarding_demo"));
    connect(sample, &QPushButton::clicked, this, &OnboardingScreen::demo);
    column->addWidget(sample);
    if (addMode_) {
        auto* cancel = ui::textButton(i18n::tr(QStringLiteral("Cancel")));
        cancel->setObjectName(QStringLiteral("onboarding_cancel"));
        connect(cancel, &QPushButton::clicked, this, [this] {
            // Cancel leaves for "/" without creating anything.
            ui::guard(this, i18n::tr(QStringLiteral("Something went wrong")), [this] { ctx_.router.go(QStringLiteral("/")); });
        });
        column->addWidget(cancel);
    }
    return form;
}

void OnboardingScreen::arrange(int windowWidth)
{
    // Kind 1 is side by side and 0 is stacked. layoutKind_ starts at -1, so the first call always
    // builds a layout.
    const int kind = ui::isTabletWidth(windowWidth) ? 1 : 0;
    if (kind == layoutKind_)
        return;
    layoutKind_ = kind;
    // Detaches both long-lived panels before deleting the old container, which would otherwise
    // delete them as its descendants. Deleting a null container_ on the first call does nothing.
    brand_->setParent(nullptr);
    formPanel_->setParent(nullptr);
    delete container_;

    auto* holder = new QWidget;
    auto* holderRow = new QHBoxLayout(holder);
    // Places zero-stretch spacers on both sides with the panel at stretch 1; the panel is capped
    // at 520 wide in buildForm.
    holderRow->addStretch(0);
    holderRow->addWidget(formPanel_, 1);
    holderRow->addStretch(0);
    // Side by side, the brand panel sits on the left at stretch 5 and the form sits at stretch 6,
    // centred vertically in its own scroll area, so only the form scrolls.
    if (kind == 1) {
        holderRow->setContentsMargins(32, 32, 32, 32);
        auto* centred = new QWidget;
        auto* centredColumn = new QVBoxLayout(centred);
        centredColumn->setContentsMargins(0, 0, 0, 0);
        centredColumn->addStretch(1);
        centredColumn->addWidget(holder);
        centredColumn->addStretch(1);
        container_ = new QWidget;
        auto* row = new QHBoxLayout(container_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(brand_, 5);
        row->addWidget(ui::plainScroll(centred), 6);
    } else {
        // Stacked, the brand panel sits above the form inside one scroll area, so both scroll
        // together.
        holderRow->setContentsMargins(20, 20, 20, 20);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(brand_);
        column->addWidget(holder);
        column->addStretch(1);
        container_ = ui::plainScroll(content);
    }
    root_->addWidget(container_);
    // Unparenting hid both panels, so they are shown again in their new parents.
    brand_->show();
    formPanel_->show();
}

void OnboardingScreen::showForm()
{
    // Kept aside because setting the GSTIN text may run its changed handler, which can pick a
    // state from the GSTIN. Restoring the value afterwards keeps the state that was chosen.
    const QString chosenState = form_.stateCode;
    name_->setText(form_.name);
    phone_->setText(form_.phone);
    type_->setValue(form_.businessType);
    gstType_->setValue(form_.gstType);
    gstin_->setText(form_.gstin);
    gstin_->setVisible(form_.asksGstin());
    address_->setText(form_.address);
    city_->setText(form_.city);
    pincode_->setText(form_.pincode);
    upi_->setText(form_.upiId);
    form_.stateCode = chosenState;
    state_->setValue(chosenState);
}

void OnboardingScreen::save()
{
    ui::guard(this, i18n::tr(QStringLiteral("Could not save")), [this] {
        // Both fields are validated so both messages show. The && puts gstin_->validate() first,
        // so it runs even when the name has already failed.
        bool ok = name_->validate();
        if (form_.asksGstin())
            ok = gstin_->validate() && ok;
        if (!ok) {
            (name_->error().isEmpty() ? gstin_ : name_)->setFocus(Qt::OtherFocusReason);
            return;
        }
        // form_.save checks again and throws ValidationError on failure; in that case
        // afterCreating does not run.
        afterCreating(form_.save(ctx_.state.repo()));
    });
}

void OnboardingScreen::demo()
{
    // The sample shop is created straight from the repository and then selected like a real one.
    ui::guard(this, i18n::tr(QStringLiteral("Could not save")),
              [this] { afterCreating(demo::createDemoBusiness(ctx_.state.repo())); });
}

void OnboardingScreen::afterCreating(const QString& businessId)
{
    // On first run, selecting the business makes the router's redirect leave this page.
    ctx_.state.businessId().select(businessId);
    // Add mode has no redirect to rely on, so the page goes to "/" itself.
    if (addMode_)
        ctx_.router.go(QStringLiteral("/"));
}

void OnboardingScreen::chooseLanguage(const QString& lang)
{
    // Marks the choice at once; the preference update below runs inside the guard and may still
    // fail.
    language_->setValue(lang);
    ui::guard(this, i18n::tr(QStringLiteral("Could not save")), [this, lang] {
        AppPrefsNotifier& prefs = ctx_.state.prefs();
        // Only lang changes; copyWith keeps the rest of the preferences.
        prefs.update(prefs.value().copyWith({.lang = lang}));
    });
}

QVariant OnboardingScreen::pageState() const { return form_.toVariant(); }

void OnboardingScreen::restorePageState(const QVariant& state)
{
    // A state that is not a map gives an empty map, so every field falls back to its default;
    // showForm then pushes the values into the widgets.
    form_ = OnboardingForm::fromVariant(state.toMap());
    showForm();
}
