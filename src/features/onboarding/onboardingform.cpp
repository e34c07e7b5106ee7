/*
 * Holds the onboarding form's text values and turns them into a Business for the repository. Edits
 * land in the public fields, and setGstin also picks the state. nameError and gstinError decide
 * whether a save may go ahead, and business() builds the record from trimmed values. save checks
 * both errors before passing that record to Repo::createBusiness. toVariant and fromVariant carry
 * the raw fields under fixed keys so a rebuilt page can restore them.
 */
#include "features/onboarding/onboardingform.h"

#include "core/businesstypes.h"
#include "core/constants.h"
#include "core/errors.h"
#include "data/repo.h"

namespace {

// Returns the trimmed text, or no value when only whitespace remains, so blank optional fields are
// stored as absent rather than empty.
std::optional<QString> orNone(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

const QStringList& OnboardingForm::businessTypes()
{
    return constants::businessTypes();
}

JsonMap OnboardingForm::settingsFor(const QString& businessType)
{
    // These are exact label matches; any other type, including the default retail one, gets all
    // four settings false.
    const bool pharmacy = businessType == u"Pharmacy / Medical";
    const bool grocery = businessType == u"Grocery / Kirana";
    const bool electronics = businessType == u"Electronics / Mobile";
    JsonMap settings;
    settings.insert(QStringLiteral("enable_batch"), pharmacy || grocery);
    settings.insert(QStringLiteral("show_batch"), pharmacy);
    settings.insert(QStringLiteral("enable_serial"), electronics);
    settings.insert(QStringLiteral("show_mrp"), pharmacy || grocery);
    return settings;
}

QString OnboardingForm::setGstin(const QString& typed)
{
    gstin = typed.trimmed().toUpper();
    // A GSTIN without a known state prefix leaves the previously chosen state as it was.
    if (const auto code = constants::stateFromGstin(QStringView(gstin)))
        stateCode = *code;
    return gstin;
}

QString OnboardingForm::nameError() const
{
    return name.trimmed().isEmpty() ? QStringLiteral("Enter your business name") : QString();
}

QString OnboardingForm::gstinError() const
{
    const QString g = gstin.trimmed();
    // Passes when the GST type is "none", when the field is blank, or when the format check
    // accepts it.
    if (!asksGstin() || g.isEmpty() || constants::isValidGstin(g))
        return {};
    return QStringLiteral("This GSTIN does not look right");
}

Business OnboardingForm::business() const
{
    Business b;
    b.name = name.trimmed();
    b.phone = phone.trimmed();
    b.gstType = gstType;
    if (asksGstin())
        b.gstin = orNone(gstin.toUpper());
    // A stored GSTIN's state wins over the picked state; without a GSTIN, or with an unknown
    // prefix, the picked state is kept.
    b.stateCode = b.gstin ? constants::stateFromGstin(b.gstin).value_or(stateCode) : stateCode;
    b.address = address.trimmed();
    b.city = city.trimmed();
    b.pincode = pincode.trimmed();
    b.category = businessType;
    b.upiId = orNone(upiId);
    b.settings = settingsFor(businessType);
    return b;
}

QString OnboardingForm::save(Repo& repo) const
{
    // The name is checked first, so when both checks fail the name message is the one thrown.
    if (const QString e = nameError(); !e.isEmpty())
        throw ValidationError(e);
    if (const QString e = gstinError(); !e.isEmpty())
        throw ValidationError(e);
    return repo.createBusiness(business());
}

QVariantMap OnboardingForm::toVariant() const
{
    return {
        {QStringLiteral("name"), name},       {QStringLiteral("phone"), phone},
        {QStringLiteral("gstType"), gstType}, {QStringLiteral("gstin"), gstin},
        {QStringLiteral("stateCode"), stateCode}, {QStringLiteral("address"), address},
        {QStringLiteral("city"), city},       {QStringLiteral("pincode"), pincode},
        {QStringLiteral("upiId"), upiId},     {QStringLiteral("businessType"), businessType},
    };
}

OnboardingForm OnboardingForm::fromVariant(const QVariantMap& map)
{
    OnboardingForm f;
    // A key missing from the map leaves its field at the default; for example, an absent
    // "stateCode" keeps "09".
    auto take = [&map](const char* key, QString& field) {
        if (const auto it = map.find(QString::fromLatin1(key)); it != map.end())
            field = it->toString();
    };
    take("name", f.name);
    take("phone", f.phone);
    take("gstType", f.gstType);
    take("gstin", f.gstin);
    take("stateCode", f.stateCode);
    take("address", f.address);
    take("city", f.city);
    take("pincode", f.pincode);
    take("upiId", f.upiId);
    take("businessType", f.businessType);
    return f;
}
