/*
 * Holds the fixed list of shop kinds offered for a business's category, built on the first call
 * and returned by reference.
 */
#include "core/businesstypes.h"

namespace constants {

const QStringList& businessTypes()
{
    // A function-local static is built once, on first use, and shared by every caller.
    static const QStringList types = {
        QStringLiteral("Retail / General store"), QStringLiteral("Grocery / Kirana"),
        QStringLiteral("Wholesale / Distributor"), QStringLiteral("Pharmacy / Medical"),
        QStringLiteral("Electronics / Mobile"), QStringLiteral("Garments / Fashion"),
        QStringLiteral("Hardware / Building material"), QStringLiteral("Restaurant / Cafe"),
        QStringLiteral("Services"), QStringLiteral("Manufacturing"), QStringLiteral("Other"),
    };
    return types;
}

} // namespace constants
