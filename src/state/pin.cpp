/*
 * Hashes and checks PINs with libsodium's password hashing, storing each hash behind its digit
 * count. hashPin validates the PIN first and then hashes it with the interactive cost limits.
 * checkPin and pinLength both parse the stored text first and treat any malformed form as no PIN.
 */
#include "state/pin.h"

#include "core/errors.h"
#include "core/i18n.h"

#include <sodium.h>

namespace providers {
namespace {

constexpr int kMinDigits = 4;
constexpr int kMaxDigits = 6;

void initSodium()
{
    // The static runs sodium_init once per process; a failure is remembered, so every later call
    // throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw AppError(QStringLiteral("the cryptography library could not start"));
}

bool isPin(const QString& s)
{
    if (s.size() < kMinDigits || s.size() > kMaxDigits)
        return false;
    for (const QChar c : s) {
        // Only ASCII digits count; digits from other scripts are refused.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

struct Parsed {
    int digits = 0;
    QByteArray hash;
};

// "<digits>$<argon2id string>"; nullopt when the text is not of that form.
std::optional<Parsed> parse(const std::optional<QString>& stored)
{
    if (!stored || stored->isEmpty())
        return std::nullopt;
    const qsizetype sep = stored->indexOf(u'$');
    // A sep of 0 means no digit count before the separator, and -1 means there is no separator at
    // all.
    if (sep <= 0)
        return std::nullopt;
    bool ok = false;
    const int digits = stored->left(sep).toInt(&ok);
    if (!ok || digits < kMinDigits || digits > kMaxDigits)
        return std::nullopt;
    const QByteArray hash = stored->mid(sep + 1).toLatin1();
    // The hash must fit, with its terminator, in crypto_pwhash_STRBYTES, the bound the verify call
    // takes a C string within.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return std::nullopt;
    return Parsed{digits, hash};
}

} // namespace

QString hashPin(const QString& pin)
{
    if (!isPin(pin))
        throw ValidationError(i18n::tr(QStringLiteral("PIN must be 4 to 6 digits")));
    initSodium();
    const QByteArray digits = pin.toLatin1();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, digits.constData(), static_cast<unsigned long long>(digits.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw AppError(QStringLiteral("the PIN could not be stored (out of memory)"));
    return QString::number(pin.size()) + u'$' + QString::fromLatin1(out);
}

bool checkPin(const std::optional<QString>& stored, const QString& typed)
{
    const auto parsed = parse(stored);
    // A typed PIN of the wrong length fails before any hashing, for example three digits typed
    // against a stored "4$…".
    if (!parsed || typed.size() != parsed->digits || !isPin(typed))
        return false;
    initSodium();
    const QByteArray digits = typed.toLatin1();
    return crypto_pwhash_str_verify(parsed->hash.constData(), digits.constData(),
                                    static_cast<unsigned long long>(digits.size()))
        == 0;
}

int pinLength(const std::optional<QString>& stored)
{
    const auto parsed = parse(stored);
    return parsed ? parsed->digits : 0;
}

} // namespace providers
