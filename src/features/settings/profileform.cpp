/*
 * Holds a business profile while it is edited, with no widget involved. Data comes in through
 * load, which turns each optional column into a text (blank when none). The editor and setGstin
 * then change it, and errors runs the field checks over it. It goes back out through business,
 * which trims and normalizes the texts over the loaded record. save writes only when every check
 * passes, and copyImageInto only builds a file name, leaving the copy itself to
 * files::copyPicture.
 */
#include "features/settings/profileform.h"

#include "core/businesstypes.h"
#include "core/constants.h"
#include "core/db.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "services/picture_file.h"

#include <QRegularExpression>

namespace settings {
namespace {

const QStringList textKeys = {QStringLiteral("name"),    QStringLiteral("phone"),  QStringLiteral("email"),
                              QStringLiteral("gstin"),   QStringLiteral("pan"),    QStringLiteral("address"),
                              QStringLiteral("city"),    QStringLiteral("pincode"), QStringLiteral("bank"),
                              QStringLiteral("holder"),  QStringLiteral("account"), QStringLiteral("ifsc"),
                              QStringLiteral("branch"),  QStringLiteral("upi")};

QString tr(const char* text) { return i18n::tr(QString::fromUtf8(text)); }

bool matches(const QString& text, const char* pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString t = text.trimmed();
    // Whitespace-only text counts as none, so clearing a field clears its column.
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

bool knownState(const QString& code)
{
    // A code counts as known only when constants::stateName gives it a non-empty name.
    return !constants::stateName(QStringView(code)).isEmpty();
}

} // namespace

ProfileForm ProfileForm::load(const Business& b)
{
    ProfileForm f;
    f.original = b;
    const auto put = [&f](const char* key, const std::optional<QString>& v) {
        f.text.insert(QString::fromLatin1(key), v.value_or(QString()));
    };
    f.text.insert(QStringLiteral("name"), b.name);
    put("phone", b.phone);
    put("email", b.email);
    put("gstin", b.gstin);
    put("pan", b.pan);
    put("address", b.address);
    put("city", b.city);
    put("pincode", b.pincode);
    put("bank", b.bankName);
    put("holder", b.accountHolder);
    put("account", b.bankAccount);
    put("ifsc", b.bankIfsc);
    put("branch", b.bankBranch);
    put("upi", b.upiId);
    f.gstType = b.gstType;
    // A stored code that is not a known state is dropped, leaving stateCode empty.
    if (b.stateCode && knownState(*b.stateCode))
        f.stateCode = b.stateCode;
    // A category outside the listed business types shows as "Other"; a business with no category
    // keeps none.
    if (b.category)
        f.category = constants::businessTypes().contains(*b.category) ? *b.category : QStringLiteral("Other");
    f.logoPath = b.logoPath;
    f.signaturePath = b.signaturePath;
    return f;
}

void ProfileForm::setGstin(const QString& typed)
{
    text.insert(QStringLiteral("gstin"), typed);
    const QString gstin = typed.trimmed().toUpper();
    // A GSTIN that names no state leaves the chosen state as it was.
    if (const auto state = constants::stateFromGstin(QStringView(gstin)))
        stateCode = *state;
    // Example: " 27abcde1234f1z5 " becomes "27ABCDE1234F1Z5", 15 characters, so an empty PAN gets
    // "ABCDE1234F" (the ten characters from index 2). A PAN already typed is never overwritten.
    if (gstin.size() == 15 && value(QStringLiteral("pan")).trimmed().isEmpty())
        text.insert(QStringLiteral("pan"), gstin.mid(2, 10));
}

QString ProfileForm::nameError(const QString& name)
{
    return name.trimmed().isEmpty() ? tr("Enter your business name") : QString();
}

QString ProfileForm::mobileError(const QString& phone)
{
    QString digits = phone;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Only a partly typed number fails: an empty number passes, "98765 4321" has 9 digits and
    // fails, and "+91 98765 43210" has 12 and passes.
    return digits.size() >= 1 && digits.size() <= 9 ? tr("Enter a 10 digit mobile number") : QString();
}

QString ProfileForm::emailError(const QString& email)
{
    if (email.trimmed().isEmpty())
        return {};
    // A loose check on the untrimmed text: any text holding both '@' and '.' passes, in any order.
    return email.contains(u'@') && email.contains(u'.') ? QString() : tr("This email does not look right");
}

QString ProfileForm::gstinError(const QString& gstin)
{
    if (gstin.trimmed().isEmpty())
        return {};
    return constants::isValidGstin(gstin) ? QString() : tr("This GSTIN does not look right");
}

QString ProfileForm::panError(const QString& pan)
{
    const QString p = pan.trimmed().toUpper();
    // Upper-cased before matching, so "abcde1234f" passes.
    return p.isEmpty() || matches(p, "^[A-Z]{5}[0-9]{4}[A-Z]$") ? QString() : tr("PAN should look like ABCDE1234F");
}

QString ProfileForm::pincodeError(const QString& pincode)
{
    const QString p = pincode.trimmed();
    // Six digits with a non-zero first digit: "400001" passes, "040001" fails.
    return p.isEmpty() || matches(p, "^[1-9][0-9]{5}$") ? QString() : tr("PIN code has 6 digits");
}

QString ProfileForm::upiError(const QString& upi)
{
    return upi.trimmed().isEmpty() || upi.contains(u'@') ? QString() : tr("UPI ID should look like name@bank");
}

QString ProfileForm::ifscError(const QString& ifsc)
{
    const QString p = ifsc.trimmed().toUpper();
    // Four letters, a zero, then six letters or digits; lower case passes because the text is
    // upper-cased first.
    return p.isEmpty() || matches(p, "^[A-Z]{4}0[A-Z0-9]{6}$") ? QString() : tr("IFSC should look like SBIN0001234");
}

QMap<QString, QString> ProfileForm::errors() const
{
    QMap<QString, QString> out;
    const auto check = [&](const char* key, QString (*rule)(const QString&)) {
        // The same key reads the field and labels its message.
        const QString k = QString::fromLatin1(key);
        if (const QString e = rule(value(k)); !e.isEmpty())
            out.insert(k, e);
    };
    check("name", &nameError);
    check("phone", &mobileError);
    check("email", &emailError);
    // An unregistered business's GSTIN is not checked, since business() drops it.
    if (gstType != u"none")
        check("gstin", &gstinError);
    check("pan", &panError);
    check("pincode", &pincodeError);
    check("upi", &upiError);
    check("ifsc", &ifscError);
    return out;
}

Business ProfileForm::business() const
{
    // Starting from the loaded record keeps the id and every column this form does not edit.
    Business b = original;
    const auto t = [this](const char* key) { return trimmedOrNone(value(QString::fromLatin1(key))); };
    const auto upper = [&t](const char* key) {
        auto v = t(key);
        return v ? std::optional<QString>(v->toUpper()) : std::nullopt;
    };
    const QString gstin = value(QStringLiteral("gstin")).trimmed().toUpper();
    // The name is trimmed but kept even when empty, unlike the other texts; errors stops an empty
    // name from being saved.
    b.name = value(QStringLiteral("name")).trimmed();
    b.phone = t("phone");
    b.email = t("email");
    b.gstType = gstType;
    // The GSTIN is stored only for a registered business and only when it is not blank.
    b.gstin = gstType != u"none" && !gstin.isEmpty() ? std::optional<QString>(gstin) : std::nullopt;
    b.pan = upper("pan");
    // An unregistered business keeps the picked state. A registered one takes the state its GSTIN
    // names, or the picked one when the GSTIN names none.
    if (gstType == u"none")
        b.stateCode = stateCode;
    else
        b.stateCode = constants::stateFromGstin(QStringView(gstin)) ? constants::stateFromGstin(QStringView(gstin)) : stateCode;
    b.address = t("address");
    b.city = t("city");
    b.pincode = t("pincode");
    b.category = category;
    b.logoPath = logoPath;
    b.signaturePath = signaturePath;
    b.bankName = t("bank");
    b.accountHolder = t("holder");
    b.bankAccount = t("account");
    b.bankIfsc = upper("ifsc");
    b.bankBranch = t("branch");
    b.upiId = t("upi");
    return b;
}

void ProfileForm::save(Repo& repo) const
{
    if (const auto e = errors(); !e.isEmpty())
        throw ValidationError(e.first());
    const Business b = business();
    // The business and its audit entry are written inside one transaction call.
    repo.db().tx([&] {
        repo.saveBusiness(b);
        repo.audit(b.id, QStringLiteral("business"), b.id, QStringLiteral("edit"), QStringLiteral("Business profile updated"));
    });
}

QString copyImageInto(const QString& source, const QString& imagesFolder, const QString& businessId,
                      const QString& kind, qint64 nowMs)
{
    // With kind "logo", business "b1" and nowMs 1234, the name is "logo-b1-1234".
    return files::copyPicture(source, imagesFolder, QStringLiteral("%1-%2-%3").arg(kind, businessId).arg(nowMs));
}

} // namespace settings
