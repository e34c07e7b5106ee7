#pragma once

#include "core/business.h"
#include "core/db.h"
#include "core/money_records.h"
#include "core/party.h"
#include "services/pdf/pdfdocument.h"

#include <QByteArray>

#include <optional>

class Repo;

namespace invoice_pdf {

// What one payment receipt prints, read before rendering.
struct ReceiptData {
    Business business;
    Payment payment;
    std::optional<Party> party{};      // the payment's party record, when it has one that is stored
    std::optional<double> balance{};   // the party's balance as of this payment (with the party only)
    Rows allocations{};                // the bills it settled: amount, number, type, date, total
};

// The A5 receipt of money received ("PAYMENT RECEIPT") or voucher of money paid ("PAYMENT VOUCHER")
// for one recorded payment: reads its party, the party's balance as of the payment and its
// allocations through the repository, and renders. Writes nothing. Throws AppError when the fonts
// cannot be loaded or the PDF writer fails; repository errors pass unchanged.
[[nodiscard]] QByteArray buildReceiptPdf(Repo& repo, const Business& business, const Payment& payment);

// The same from what was read, for a render off the UI thread.
[[nodiscard]] QByteArray renderReceiptPdf(const ReceiptData& data);
// The laid-out receipt, for previews and tests.
[[nodiscard]] pdf::Document receiptDocument(const ReceiptData& data);

// A party balance in words: "Nil (fully settled)" within half a paisa of 0, else the amount
// "receivable from party" (above 0) or "payable to party" (below 0).
[[nodiscard]] QString balanceText(double balance);

} // namespace invoice_pdf
