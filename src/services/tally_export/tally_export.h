#pragma once

#include "core/models.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <atomic>
#include <utility>
#include <vector>

class QIODevice;
class Repo;

// The ledger names the vouchers post to, kept in the business setting "tally_ledgers".
struct TallyLedgers {
    QString sales = QStringLiteral("Sales");
    QString purchase = QStringLiteral("Purchase");
    QString salesReturn = QStringLiteral("Sales Return");
    QString purchaseReturn = QStringLiteral("Purchase Return");
    QString cgst = QStringLiteral("CGST");
    QString sgst = QStringLiteral("SGST");
    QString igst = QStringLiteral("IGST");
    QString cess = QStringLiteral("Cess");
    QString roundOff = QStringLiteral("Round Off");
    QString cash = QStringLiteral("Cash");
    QString bank = QStringLiteral("Bank");
    QString discount = QStringLiteral("Discount");
    QString charges = QStringLiteral("Other Charges");
    QString cashParty = QStringLiteral("Cash");
    bool splitByRate = false; // one value ledger per GST rate ("Sales @ 18%")

    // The fourteen name keys with their English labels, in the order they are read and shown.
    static const std::array<std::pair<QStringView, QStringView>, 14> labels;

    // The name under a key; "" for a key that is not a name key.
    [[nodiscard]] QString get(QStringView key) const;
    // Stores a name under a key; an unknown key changes nothing.
    void set(QStringView key, const QString& name);
    // The stored form: the fourteen names in label order, then "splitByRate".
    [[nodiscard]] JsonMap toJson() const;
    // Whatever the setting holds, read name by name: a missing, blank or non-text name keeps its default.
    [[nodiscard]] static TallyLedgers fromJson(const QVariant& value);

private:
    [[nodiscard]] QString* field(QStringView key);
};

// The voucher file of a range and how many vouchers it holds.
struct TallyExport {
    QString xml{}; // the file (or its first characters, when written to a device)
    int count = 0;
    std::vector<std::pair<QString, int>> byType{}; // voucher type -> count, in order of first use
};

namespace tally_export {

// What goes into the file.
struct Include {
    bool sales = true;
    bool notes = true;     // credit notes and debit notes
    bool purchases = true;
    bool payments = true;  // receipts and payments
};

// The vouchers of the business's sales invoices, credit notes, purchase bills, debit notes and
// payments dated from `from` to `to` (both included), in the accounting package's import envelope.
// Every voucher balances to the paisa. The business must exist; database errors reach the caller.
// The whole file is returned in TallyExport::xml.
[[nodiscard]] TallyExport buildTallyXml(Repo& repo, const QString& businessId, const QDate& from, const QDate& to,
                                        const TallyLedgers& ledgers, const Include& include);
// The same file written to the device as it is made, a month of documents at a time, so that a year's
// export holds neither the year's documents nor its text in memory. TallyExport::xml holds only the
// first keepChars characters (for a preview). progress, when given, is set to the share done (0 to 1)
// as the months go by; it may be read from another thread. A failed write throws AppError; what was
// written before stays in the device (write to a temporary file and keep it only on success).
[[nodiscard]] TallyExport writeTallyXml(Repo& repo, const QString& businessId, const QDate& from, const QDate& to,
                                        const TallyLedgers& ledgers, const Include& include, QIODevice& device,
                                        qsizetype keepChars, std::atomic<double>* progress = nullptr);
// The five XML special characters as entities, and every character XML 1.0 does not allow (control
// characters other than tab, line feed and carriage return, lone surrogates, U+FFFE and U+FFFF) dropped,
// so that a stray character in a name or note never makes a file the package cannot read.
[[nodiscard]] QString xmlEscape(QStringView text);

} // namespace tally_export
