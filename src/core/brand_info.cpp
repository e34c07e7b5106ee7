/*
 * Builds the signature line for outgoing messages, appends it to a message at most once, and gives
 * the support addresses for the about view.
 */
#include "core/brand_info.h"

namespace brand_info {

QString signatureLine()
{
    // Begins with an en dash (U+2013) and a space.
    return QChar(0x2013) + QStringLiteral(" sent via Kestrune by Ombrevale");
}

QString signed_(const QString& message)
{
    const QString line = signatureLine();
    if (message.contains(line))
        return message;
    // Trailing white space is cut first, so exactly one blank line sits before the signature.
    qsizetype end = message.size();
    while (end > 0 && message.at(end - 1).isSpace())
        --end;
    return QStringView(message).left(end) + QLatin1String("\n\n") + line;
}

QString supportEmail()
{
    return QStringLiteral("support@ombrevale.example");
}

QString website()
{
    return QStringLiteral("https://www.ombrevale.example");
}

} // namespace brand_info
