/*
 * Maps a shop's profile between its database row and the Business struct, and reads text settings
 * from its JSON settings map with built-in defaults. fromRow and toMap use the same column names,
 * with settings kept as JSON text. The text readers all go through get, which falls back whenever
 * the key is absent or holds anything but a text. So a number or boolean stored under a text key
 * is ignored rather than converted.
 */
#include "core/business.h"

#include "core/db.h"

namespace {

// The terms used when the settings hold no text under "terms".
const QString defaultTerms = QStringLiteral(
    "1. Goods once sold will not be taken back.\n2. Subject to local jurisdiction.");

} // namespace

Business Business::fromRow(const Row& row)
{
    using namespace models;
    // gst_type is the one text column given a fallback here, "regular", the same value as the
    // struct's own default.
    return Business{
        .id = requiredText(row, u"id"),
        .name = requiredText(row, u"name"),
        .phone = optionalText(row, u"phone"),
        .email = optionalText(row, u"email"),
        .gstin = optionalText(row, u"gstin"),
        .gstType = textOr(row, u"gst_type", QStringLiteral("regular")),
        .stateCode = optionalText(row, u"state_code"),
        .address = optionalText(row, u"address"),
        .city = optionalText(row, u"city"),
        .pincode = optionalText(row, u"pincode"),
        .pan = optionalText(row, u"pan"),
        .category = optionalText(row, u"category"),
        .logoPath = optionalText(row, u"logo_path"),
        .signaturePath = optionalText(row, u"signature_path"),
        .upiId = optionalText(row, u"upi_id"),
        .bankName = optionalText(row, u"bank_name"),
        .bankAccount = optionalText(row, u"bank_account"),
        .bankIfsc = optionalText(row, u"bank_ifsc"),
        .bankBranch = optionalText(row, u"bank_branch"),
        .accountHolder = optionalText(row, u"account_holder"),
        .settings = json(row.value(u"settings")),
    };
}

Row Business::toMap() const
{
    using models::nullable;
    return Row{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("phone"), nullable(phone)},
        {QStringLiteral("email"), nullable(email)},
        {QStringLiteral("gstin"), nullable(gstin)},
        {QStringLiteral("gst_type"), gstType},
        {QStringLiteral("state_code"), nullable(stateCode)},
        {QStringLiteral("address"), nullable(address)},
        {QStringLiteral("city"), nullable(city)},
        {QStringLiteral("pincode"), nullable(pincode)},
        {QStringLiteral("pan"), nullable(pan)},
        {QStringLiteral("category"), nullable(category)},
        {QStringLiteral("logo_path"), nullable(logoPath)},
        {QStringLiteral("signature_path"), nullable(signaturePath)},
        {QStringLiteral("upi_id"), nullable(upiId)},
        {QStringLiteral("bank_name"), nullable(bankName)},
        {QStringLiteral("bank_account"), nullable(bankAccount)},
        {QStringLiteral("bank_ifsc"), nullable(bankIfsc)},
        {QStringLiteral("bank_branch"), nullable(bankBranch)},
        {QStringLiteral("account_holder"), nullable(accountHolder)},
        {QStringLiteral("settings"), settings.toJsonText()},
    };
}

QString Business::fullAddress() const
{
    QStringList parts;
    // Pointers let the three optional fields share one test for presence and blankness. A blank
    // part is skipped, but a kept part goes in untrimmed: address " MG Road", city "Pune" and no
    // pincode give " MG Road, Pune".
    for (const auto* part : {&address, &city, &pincode}) {
        if (*part && !part->value().trimmed().isEmpty())
            parts << **part;
    }
    return parts.join(u", ");
}

QString Business::prefixFor(DocType type) const
{
    // The key is "prefix_" followed by the type's code; a missing or non-text setting gives the
    // type's own prefix.
    return get(u"prefix_" + type.code(), type.prefix());
}

QString Business::get(const QString& key, const QString& fallback) const
{
    const QVariant v = settings.value(key);
    // Only a stored text counts: a number such as 5 under a text key yields the fallback, not "5".
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

QString Business::billCopyLabel() const
{
    return get(QStringLiteral("copy_label"), QStringLiteral("ORIGINAL FOR RECIPIENT"));
}

QString Business::terms() const
{
    return get(QStringLiteral("terms"), defaultTerms);
}

QString Business::footerNote() const
{
    return get(QStringLiteral("footer_note"), QStringLiteral("Thank you for your business!"));
}
