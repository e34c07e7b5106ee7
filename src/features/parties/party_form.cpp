#include "features/parties/party_form.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "ui/controls/helpers.h"

#include <QRegularExpression>

#include <cmath>

namespace parties {

namespace {

std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

std::optional<QString> upperOrNone(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// A number as the form shows it again: two decimals without grouping; empty for 0.
QString amountText(double value)
{
    return value == 0 ? QString() : calc::num2(std::abs(value)).remove(QLatin1Char(','));
}

bool matchesWhole(const QString& pattern, const QString& text)
{
    const QRegularExpression re(QLatin1Char('^') + pattern + QLatin1Char('$'));
    return re.match(text).hasMatch();
}

} // namespace

PartyForm PartyForm::forNew(const QString& type, const QString& name, const Business& business, const QDate& today)
{
    PartyForm f;
    f.type = type == u"supplier" || type == u"both" ? type : QStringLiteral("customer");
    f.theyOweMe = f.type != u"supplier";
    f.name = name;
    f.stateCode = business.stateCode;
    f.openingDate = today;
    return f;
}

PartyForm PartyForm::fromParty(const Party& p, const QDate& today)
{
    PartyForm f;
    f.id = p.id;
    f.type = p.type;
    f.name = p.name;
    f.phone = p.phone.value_or(QString());
    f.email = p.email.value_or(QString());
    f.gstin = p.gstin.value_or(QString());
    f.pan = p.pan.value_or(QString());
    f.stateCode = p.stateCode && !constants::stateName(QStringView(*p.stateCode)).isEmpty() ? p.stateCode : std::nullopt;
    f.billingAddress = p.billingAddress.value_or(QString());
    f.shippingAddress = p.shippingAddress.value_or(QString());
    f.shippingSame = f.shippingAddress.trimmed().isEmpty() || f.shippingAddress == f.billingAddress;
    f.city = p.city.value_or(QString());
    f.pincode = p.pincode.value_or(QString());
    f.theyOweMe = p.openingBalance >= 0;
    f.openingBalance = amountText(p.openingBalance);
    const QDateTime opening = p.openingDate ? QDateTime::fromString(*p.openingDate, Qt::ISODateWithMs) : QDateTime();
    f.openingDate = opening.isValid() ? opening.date() : today;
    f.creditLimit = amountText(p.creditLimit);
    f.creditDays = p.creditDays == 0 ? QString() : QString::number(p.creditDays);
    f.priceTier = p.priceTier;
    f.group = p.groupName.value_or(QString());
    f.notes = p.notes.value_or(QString());
    f.loyaltyPoints = p.loyaltyPoints;
    return f;
}

void PartyForm::setType(const QString& newType)
{
    type = newType;
    if (!editing() && ui::parseNum(openingBalance) == 0)
        theyOweMe = type != u"supplier";
}

void PartyForm::onGstin(const QString& text)
{
    gstin = text;
    const QString t = text.trimmed().toUpper();
    if (t.size() >= 2) {
        if (const std::optional<QString> code = constants::stateFromGstin(QStringView(t)); code && code != stateCode)
            stateCode = code;
    }
    if (gstinVerified() && pan.trimmed().isEmpty())
        pan = t.mid(2, 10);
}

bool PartyForm::gstinVerified() const
{
    const QString t = gstin.trimmed().toUpper();
    return t.size() == 15 && constants::isValidGstin(t);
}

QString PartyForm::nameError() const
{
    return name.trimmed().isEmpty() ? i18n::tr("Enter a name") : QString();
}

QString PartyForm::phoneError() const
{
    int digits = 0;
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9')
            ++digits;
    return digits == 0 || (digits >= 10 && digits <= 13) ? QString() : i18n::tr("Enter a valid phone number");
}

QString PartyForm::emailError() const
{
    const QString t = email.trimmed();
    if (t.isEmpty())
        return {};
    // The whole text as typed: white space anywhere in it fails.
    return matchesWhole(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+"), t) ? QString()
                                                                             : i18n::tr("Enter a valid email");
}

QString PartyForm::gstinError() const
{
    const QString t = gstin.trimmed();
    return t.isEmpty() || constants::isValidGstin(t.toUpper()) ? QString() : i18n::tr("Invalid GSTIN");
}

QString PartyForm::panError() const
{
    const QString t = pan.trimmed();
    return t.isEmpty() || matchesWhole(QStringLiteral("[A-Z]{5}[0-9]{4}[A-Z]"), t.toUpper()) ? QString()
                                                                                            : i18n::tr("Invalid PAN");
}

QString PartyForm::pincodeError() const
{
    const QString t = pincode.trimmed();
    return t.isEmpty() || matchesWhole(QStringLiteral("[1-9][0-9]{5}"), t) ? QString()
                                                                           : i18n::tr("Enter a 6-digit pincode");
}

bool PartyForm::isValid() const
{
    return nameError().isEmpty() && phoneError().isEmpty() && emailError().isEmpty() && gstinError().isEmpty() &&
           panError().isEmpty() && pincodeError().isEmpty();
}

Party PartyForm::party(const QString& businessId) const
{
    const double opening = std::abs(ui::parseNum(openingBalance));
    bool daysOk = false;
    const int days = creditDays.trimmed().toInt(&daysOk);
    const std::optional<QString> billing = trimmedOrNone(billingAddress);
    return Party{.id = id.value_or(QString()),
                 .businessId = businessId,
                 .name = name.trimmed(),
                 .type = type,
                 .phone = trimmedOrNone(phone),
                 .email = trimmedOrNone(email),
                 .gstin = upperOrNone(gstin),
                 .pan = upperOrNone(pan),
                 .stateCode = stateCode,
                 .billingAddress = billing,
                 .shippingAddress = shippingSame ? billing : trimmedOrNone(shippingAddress),
                 .city = trimmedOrNone(city),
                 .pincode = trimmedOrNone(pincode),
                 .openingBalance = opening == 0 ? 0 : calc::round2(theyOweMe ? opening : -opening),
                 .openingDate = calc::ymd(openingDate),
                 .creditLimit = calc::round2(std::abs(ui::parseNum(creditLimit))),
                 .creditDays = daysOk ? days : 0,
                 .priceTier = priceTier,
                 .groupName = trimmedOrNone(group),
                 .notes = trimmedOrNone(notes),
                 .loyaltyPoints = loyaltyPoints};
}

bool PartyForm::showsGst(const Business& business, const std::optional<Party>& loaded)
{
    return business.isGst() || (loaded && loaded->gstin && !loaded->gstin->trimmed().isEmpty());
}

QStringList PartyForm::priceTiers(bool wholesaleOn, const QString& current)
{
    QStringList tiers{QStringLiteral("sale")};
    if (wholesaleOn || current == u"wholesale")
        tiers << QStringLiteral("wholesale");
    tiers << QStringLiteral("mrp");
    return tiers;
}

QStringList PartyForm::groupSuggestions(const QStringList& groups, const QString& typed)
{
    const QString g = typed.trimmed().toLower();
    QStringList out;
    for (const QString& group : groups) {
        const QString lower = group.toLower();
        if (lower == g || (!g.isEmpty() && !lower.contains(g)))
            continue;
        out << group;
        if (out.size() == 8)
            break;
    }
    return out;
}

} // namespace parties
