#pragma once

#include "core/business.h"
#include "core/doc.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace settings {

// The values the invoice settings edit, read once from the business and written back all together.
// Free of widgets so that the pairing, the stored map and the sample bill are tested alone.
struct InvoiceForm {
    struct Choice {
        QString key;
        QString label; // English; screens translate it
    };

    std::array<QString, DocType::count> prefixes{}; // untrimmed field texts, by DocType index
    QString copyLabel{};
    QString terms{};
    QString footerNote{};
    QString theme = QStringLiteral("modern");
    QString paper = QStringLiteral("A4");
    qint64 accent = 0xFF3D3BF3;
    bool showHsn = true;
    bool showMrp = false;
    bool showDiscount = true;
    bool showBatch = false;
    bool showUpiQr = true;
    bool showBank = true;
    bool showSignature = true;
    bool roundOff = true;
    bool inclTax = true;

    // The stored values with their defaults; an unknown theme or paper reads as the first choice.
    // Stored values are not paired: a thermal theme on A4 stays so until a chip is chosen.
    [[nodiscard]] static InvoiceForm read(const Business& business);
    // Every key the form owns (24 of them), texts trimmed.
    [[nodiscard]] JsonMap patch() const;

    // A roll paper always goes with the thermal theme, and the thermal theme with a roll.
    void chooseTheme(const QString& key);
    void choosePaper(const QString& key);

    [[nodiscard]] static const QList<Choice>& themes();
    [[nodiscard]] static const QList<Choice>& papers();
    [[nodiscard]] static const std::array<qint64, 9>& accents();
    [[nodiscard]] static const QStringList& copyLabels();
    [[nodiscard]] static bool isThermalPaper(const QString& paper);
};

// The number a trimmed prefix gives a sequence number: "INV-12", or "12" alone without a prefix.
[[nodiscard]] QString numberWith(const QString& prefix, int seq);

// Whether a document number keeps to the e-invoice portal's rule: 1 to 16 characters of letters,
// digits, "/" and "-", not starting with "0", "/" or "-".
[[nodiscard]] bool fitsEinvoiceNumber(const QString& number);

// What the number-prefix settings say about the length of the numbers a prefix gives, from the next
// sequence number on: the GST limit for an invoice number is 16 characters. English; empty when the
// numbers stay within it up to 99,999.
[[nodiscard]] QString numberLengthNote(const QString& prefix, int nextSeq);

// The business as it would print with the form's values: a separate copy with the form merged in.
[[nodiscard]] Business previewBusiness(const Business& stored, const InvoiceForm& form);

// The sample sales invoice of the preview, taxed as a real bill of that business would be (no tax for
// a composition dealer or a business outside GST), with 500 paid of it.
[[nodiscard]] Doc sampleInvoice(const Business& business, const InvoiceForm& form, int seq, const QDateTime& now);

} // namespace settings
