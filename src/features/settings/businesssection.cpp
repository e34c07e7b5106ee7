/*
 * Edits one business's profile: text fields, type and state choices, the GST kind, and logo and
 * signature pictures. All of them write into a ProfileForm loaded from the repository. Each edit
 * updates form_ and calls markChanged(), which shows the unsaved notice. save() validates every
 * field and the form as a whole, then writes the form to the repository and makes the saved
 * business the new original. field() builds each text field with its rule and registers it in
 * fields_, which showGstType() and save() read later. Chosen pictures are copied into the app's
 * images folder before their paths are stored.
 */
#include "features/settings/businesssection.h"

#include "core/businesstypes.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/settings/sectionviews.h"
#include "features/settings/settingscontrols.h"
#include "platform/platform.h"
#include "services/picture_file.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/fieldrow.h"
#include "ui/controls/sectiontitle.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace settings {
namespace {

QString tx(const char* text) { return i18n::tr(QString::fromUtf8(text)); }

// Any type other than composition or none, including an unknown one, gets the regular text.
QString gstHelp(const QString& type)
{
    if (type == u"composition")
        return tx("Composition dealers issue a Bill of Supply and do not charge GST to customers.");
    if (type == u"none")
        return tx("Bills will not show GST. Turn this on when you register for GST.");
    return tx("Bills show CGST + SGST for your state and IGST for other states.");
}

} // namespace

// A fixed-width tile with a title, a remove button, a picture and a choose button. It emits pick
// and removed and leaves storing the path to its owner.
ImageSlot::ImageSlot(const QString& name, const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    setFixedWidth(220);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(ui::textLabel(title, theme::Text::bodyMedium, QFont::Bold), 1);
    remove_ = new QPushButton;
    remove_->setObjectName(name + QStringLiteral("_remove"));
    remove_->setToolTip(tx("Remove"));
    remove_->setFlat(true);
    remove_->setFixedSize(28, 28);
    remove_->setIcon(icons::icon(Icon::close, theme::argb(theme::fixed::red)));
    connect(remove_, &QPushButton::clicked, this, &ImageSlot::removed);
    head->addWidget(remove_);
    column->addLayout(head);
    picture_ = new QLabel;
    picture_->setObjectName(name + QStringLiteral("_picture"));
    picture_->setFixedHeight(100);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 8px; }")
                                .arg(theme::current().scheme.outlineVariant.name()));
    column->addWidget(picture_);
    choose_ = ui::outlinedButton(QString());
    choose_->setObjectName(name + QStringLiteral("_choose"));
    connect(choose_, &QPushButton::clicked, this, &ImageSlot::pick);
    column->addWidget(choose_);
    // Starts empty: placeholder picture, a Choose label, and no remove button until setPath gets a
    // file.
    setPath(std::nullopt);
}

void ImageSlot::setPath(const std::optional<QString>& path)
{
    // A stored file that has gone shows the placeholder, as if there were none.
    const QPixmap pixmap = path && QFileInfo(*path).isFile() ? QPixmap(*path) : QPixmap();
    // A file that exists but cannot be decoded also gives a null pixmap and shows the placeholder.
    const bool shown = !pixmap.isNull();
    // Scaled to fit 200×96 with its aspect ratio kept, so it sits inside the 100-pixel-high label.
    if (shown)
        picture_->setPixmap(pixmap.scaled(200, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        picture_->setPixmap(icons::pixmap(Icon::store, theme::argb(theme::fixed::grey), 36, false, devicePixelRatioF()));
    choose_->setText(shown ? tx("Change") : tx("Choose"));
    // Remove shows only while a real picture is shown.
    remove_->setVisible(shown);
}

// Throws AppError when the id matches no business, before any widget is built.
BusinessProfileSection::BusinessProfileSection(const AppContext& ctx, const QString& businessId, QWidget* parent)
    : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("profile_section"));
    const auto biz = ctx_.state.repo().business(businessId);
    if (!biz)
        throw AppError(QStringLiteral("the business was not found"));
    form_ = ProfileForm::load(*biz);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The banner is added only when buildDemoBanner returns a widget; the banner itself hides its
    // notice for a real business.
    if (QWidget* banner = buildDemoBanner(ctx, businessId))
        column->addWidget(banner);

    column->addWidget(new SectionTitle(tx("Basic details")));
    column->addWidget(field(QStringLiteral("name"), tx("Business name") + QStringLiteral(" *"), int(AppField::Capitals::words)));
    column->addWidget(new FieldRow({field(QStringLiteral("phone"), tx("Mobile number"), int(AppField::Capitals::none)),
                                    field(QStringLiteral("email"), tx("Email"), int(AppField::Capitals::none))}));
    QList<ChoiceField::Choice> types;
    for (const QString& t : constants::businessTypes())
        types.append({t, t});
    category_ = new ChoiceField(tx("Business type"), types, form_.category.value_or(QString()));
    category_->setObjectName(QStringLiteral("profile_category"));
    // With no stored category the combo is left with no selection, instead of showing the first
    // type as if it had been chosen.
    if (!form_.category)
        category_->combo()->setCurrentIndex(-1);
    connect(category_, &ChoiceField::chosen, this, [this](const QString& v) {
        form_.category = v;
        markChanged();
    });
    column->addWidget(category_);

    column->addWidget(new SectionTitle(tx("GST")));
    gstType_ = new SegmentedButton({{QStringLiteral("regular"), tx("Regular")},
                                    {QStringLiteral("composition"), tx("Composition")},
                                    {QStringLiteral("none"), tx("Not registered")}},
                                   form_.gstType);
    gstType_->setObjectName(QStringLiteral("profile_gst_type"));
    // Changing the GST kind also refreshes the help text and shows or hides the GSTIN field.
    connect(gstType_, &SegmentedButton::chosen, this, [this](const QString& v) {
        form_.gstType = v;
        markChanged();
        showGstType();
    });
    column->addWidget(gstType_);
    gstHelp_ = ui::label(QString(), "muted");
    gstHelp_->setWordWrap(true);
    column->addWidget(gstHelp_);
    column->addWidget(field(QStringLiteral("gstin"), QStringLiteral("GSTIN"), int(AppField::Capitals::characters),
                            QStringLiteral("09ABCDE1234F1Z5")));
    QList<ChoiceField::Choice> states;
    for (const auto& s : constants::stateCodes) {
        // Each state is stored by its code and shown as "code - name".
        const QString code = s.code.toString();
        states.append({code, code + QStringLiteral(" - ") + s.name.toString()});
    }
    state_ = new ChoiceField(tx("State"), states, form_.stateCode.value_or(QString()));
    state_->setObjectName(QStringLiteral("profile_state"));
    // As with the category, a missing state code leaves the combo with no selection.
    if (!form_.stateCode)
        state_->combo()->setCurrentIndex(-1);
    connect(state_, &ChoiceField::chosen, this, [this](const QString& v) {
        form_.stateCode = v;
        markChanged();
    });
    column->addWidget(new FieldRow({field(QStringLiteral("pan"), QStringLiteral("PAN"), int(AppField::Capitals::characters),
                                          QStringLiteral("ABCDE1234F")),
                                    state_}));

    column->addWidget(new SectionTitle(tx("Address")));
    column->addWidget(field(QStringLiteral("address"), tx("Shop address"), int(AppField::Capitals::sentences)));
    column->addWidget(new FieldRow({field(QStringLiteral("city"), tx("City"), int(AppField::Capitals::words)),
                                    field(QStringLiteral("pincode"), tx("PIN code"), int(AppField::Capitals::none), {}, true)}));

    column->addWidget(new SectionTitle(tx("Logo & signature")));
    column->addWidget(new HelpText(tx("These are printed on your bills. Use a clear image with a plain background.")));
    logo_ = new ImageSlot(QStringLiteral("profile_logo"), tx("Logo"));
    signature_ = new ImageSlot(QStringLiteral("profile_signature"), tx("Signature / stamp"));
    logo_->setPath(form_.logoPath);
    signature_->setPath(form_.signaturePath);
    // One loop wires both slots; isLogo decides which path in form_ a pick or a removal changes.
    for (auto [slot, isLogo] : {std::pair{logo_, true}, std::pair{signature_, false}}) {
        connect(slot, &ImageSlot::pick, this, [this, isLogo = isLogo] { pick(isLogo); });
        connect(slot, &ImageSlot::removed, this, [this, slot = slot, isLogo = isLogo] {
            (isLogo ? form_.logoPath : form_.signaturePath).reset();
            // Removing clears only the path stored in form_ and the tile; the copied file stays on
            // disk here.
            slot->setPath(std::nullopt);
            markChanged();
        });
    }
    auto* slots = new QWidget;
    auto* slotRow = new QHBoxLayout(slots);
    slotRow->setContentsMargins(0, 0, 0, 0);
    slotRow->setSpacing(16);
    slotRow->addWidget(logo_);
    slotRow->addWidget(signature_);
    slotRow->addStretch(1);
    column->addWidget(slots);

    column->addWidget(new SectionTitle(tx("Bank & UPI")));
    column->addWidget(new HelpText(tx("Shown on bills so customers can pay you. The UPI ID also makes a scan-to-pay QR code.")));
    column->addWidget(field(QStringLiteral("upi"), tx("UPI ID"), int(AppField::Capitals::none), QStringLiteral("shopname@upi")));
    column->addWidget(new FieldRow({field(QStringLiteral("bank"), tx("Bank name"), int(AppField::Capitals::words)),
                                    field(QStringLiteral("holder"), tx("Account holder name"), int(AppField::Capitals::words))}));
    column->addWidget(new FieldRow({field(QStringLiteral("account"), tx("Account number"), int(AppField::Capitals::none), {}, true),
                                    field(QStringLiteral("ifsc"), QStringLiteral("IFSC"), int(AppField::Capitals::characters),
                                          QStringLiteral("SBIN0001234"))}));
    column->addWidget(field(QStringLiteral("branch"), tx("Branch"), int(AppField::Capitals::words)));

    auto* closing = new QHBoxLayout;
    unsaved_ = ui::label(tx("You have unsaved changes"));
    unsaved_->setObjectName(QStringLiteral("profile_unsaved"));
    unsaved_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(theme::argb(theme::fixed::amber).name()));
    unsaved_->setWordWrap(true);
    unsaved_->hide();
    closing->addWidget(unsaved_, 1);
    auto* saveButton = ui::filledButton(tx("Save"), Icon::check);
    saveButton->setObjectName(QStringLiteral("profile_save"));
    connect(saveButton, &QPushButton::clicked, this, &BusinessProfileSection::save);
    closing->addWidget(saveButton);
    column->addLayout(closing);
    // Called last, once the gstin field is registered in fields_, because showGstType() looks it
    // up there.
    showGstType();
}

AppField* BusinessProfileSection::field(const QString& key, const QString& label, int capitals, const QString& hint, bool digits)
{
    // Only name, phone, email, gstin, pan, pincode, upi and ifsc get a rule. The GSTIN rule reads
    // form_.gstType each time it validates, so with "Not registered" chosen any GSTIN text passes.
    std::function<QString(const QString&)> rule;
    if (key == u"name")
        rule = &ProfileForm::nameError;
    else if (key == u"phone")
        rule = &ProfileForm::mobileError;
    else if (key == u"email")
        rule = &ProfileForm::emailError;
    else if (key == u"gstin")
        rule = [this](const QString& t) { return form_.gstType == u"none" ? QString() : ProfileForm::gstinError(t); };
    else if (key == u"pan")
        rule = &ProfileForm::panError;
    else if (key == u"pincode")
        rule = &ProfileForm::pincodeError;
    else if (key == u"upi")
        rule = &ProfileForm::upiError;
    else if (key == u"ifsc")
        rule = &ProfileForm::ifscError;
    // Address gets two lines and every other field one; the field starts with the form's stored
    // text for this key.
    auto* f = new AppField(label, {.text = form_.value(key), .hint = hint, .integer = digits,
                                   .lines = key == u"address" ? 2 : 1, .validator = rule,
                                   .capitals = static_cast<AppField::Capitals>(capitals)});
    f->setObjectName(QStringLiteral("profile_") + key);
    fields_.insert(key, f);
    // key is captured by value because the parameter reference belongs to this call.
    connect(f, &AppField::changed, this, [this, key](const QString& text) {
        if (key == u"gstin") {
            // setGstin may fill the state code and PAN in form_ from the GSTIN. The state choice
            // follows it, and the PAN field is written only when its text differs from the form's
            // value.
            form_.setGstin(text);
            if (form_.stateCode)
                state_->setValue(*form_.stateCode);
            if (auto* pan = fields_.value(QStringLiteral("pan")); pan && pan->text() != form_.value(QStringLiteral("pan")))
                pan->setText(form_.value(QStringLiteral("pan")));
        } else {
            // Other fields store their text as typed under their own key.
            form_.text.insert(key, text);
        }
        markChanged();
    });
    return f;
}

void BusinessProfileSection::markChanged()
{
    changed_ = true;
    unsaved_->show();
}

void BusinessProfileSection::showGstType()
{
    gstHelp_->setText(gstHelp(form_.gstType));
    // The GSTIN field is hidden while the business is marked not registered.
    fields_.value(QStringLiteral("gstin"))->setVisible(form_.gstType != u"none");
}

void BusinessProfileSection::save()
{
    bool ok = true;
    // ok = f->validate() && ok keeps calling validate() on every field even after one fails, so
    // all bad fields are highlighted, not only the first.
    for (AppField* f : std::as_const(fields_))
        ok = f->validate() && ok;
    // The form's own errors() must be empty too, besides each field passing its rule.
    if (!ok || !form_.errors().isEmpty()) {
        ui::toast(this, tx("Please fix the highlighted fields"), true);
        return;
    }
    ui::guard(this, tx("Could not save"), [this] {
        form_.save(ctx_.state.repo());
        // The saved business becomes the new original; later picture copies take their business id
        // from it.
        form_.original = form_.business();
        changed_ = false;
        unsaved_->hide();
        ui::toast(this, tx("Business profile saved"));
    });
}

// Opens a picture chooser and passes the chosen file to copyImageInto. The call gets the images
// folder, the business id, a logo or sign tag and the current time in milliseconds. Only the
// returned copy's path is stored, never the chosen file's own path.
void BusinessProfileSection::pick(bool logo)
{
    QPointer<BusinessProfileSection> self(this);
    ctx_.services.files->openFile(logo ? tx("Logo") : tx("Signature / stamp"),
                                  files::pictureExtensions(),
                                  [self, logo](const QString& path) {
                                      if (!self || path.isEmpty())
                                          return;
                                      try {
                                          const QString copy = copyImageInto(
                                              path, self->ctx_.services.folders->appSupport() + QStringLiteral("/images"),
                                              self->form_.original.id, logo ? QStringLiteral("logo") : QStringLiteral("sign"),
                                              QDateTime::currentMSecsSinceEpoch());
                                          (logo ? self->form_.logoPath : self->form_.signaturePath) = copy;
                                          (logo ? self->logo_ : self->signature_)->setPath(copy);
                                          // The copy is already on disk, but the profile records
                                          // it only when Save succeeds.
                                          self->markChanged();
                                      } catch (const std::exception& e) {
                                          // Only std::exception is caught here; its what() text is
                                          // shown after "Could not open the image".
                                          ui::toast(self, tx("Could not open the image") + QStringLiteral(": ")
                                                              + QString::fromUtf8(e.what()), true);
                                      }
                                  });
}

QWidget* buildBusinessSection(const AppContext& ctx, const QString& businessId)
{
    // Unlike the other builders in these files, this passes the business id on, and the
    // constructor throws if it is unknown.
    return new BusinessProfileSection(ctx, businessId);
}

} // namespace settings
