/*
 * Maps each money and stock record between its struct and a database row, using the models column
 * readers and rowWithId. fromRow reads columns by name and throws TypeError, through those
 * readers, when a column holds the wrong kind. toMap writes the same column names, with null for
 * each empty optional and booleans kept as booleans. The dates of Payment and Expense are reduced
 * to their day through calc::ymd. Account::toMap leaves out balance and Batch has no toMap, so
 * both of those values only come in from queries.
 */
#include "core/money_records.h"

#include "core/calc.h"
#include "core/db.h"
#include "core/models.h"

Payment Payment::fromRow(const Row& row)
{
    using namespace models;
    // Designated initialisers must follow the struct's declaration order, so a new field goes in
    // its declared place. A null date passes to calc::parseDate as empty text.
    return Payment{
        .id = requiredText(row, u"id"),
        .businessId = requiredText(row, u"business_id"),
        .direction = requiredText(row, u"direction"),
        .number = optionalText(row, u"number"),
        .date = calc::parseDate(textOr(row, u"date", QString())),
        .partyId = optionalText(row, u"party_id"),
        .partyName = optionalText(row, u"party_name"),
        .amount = real(row, u"amount"),
        .mode = textOr(row, u"mode", QStringLiteral("cash")),
        .accountId = optionalText(row, u"account_id"),
        .reference = optionalText(row, u"reference"),
        .note = optionalText(row, u"note"),
        .docId = optionalText(row, u"doc_id"),
        .chequeId = optionalText(row, u"cheque_id"),
    };
}

Row Payment::toMap() const
{
    using models::nullable;
    // Only the day of date is written, so a time of day set on a Payment is lost after a write and
    // read.
    return models::rowWithId(id, {
        {QStringLiteral("business_id"), businessId},
        {QStringLiteral("direction"), direction},
        {QStringLiteral("number"), nullable(number)},
        {QStringLiteral("date"), calc::ymd(date.date())},
        {QStringLiteral("party_id"), nullable(partyId)},
        {QStringLiteral("party_name"), nullable(partyName)},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("mode"), mode},
        {QStringLiteral("account_id"), nullable(accountId)},
        {QStringLiteral("reference"), nullable(reference)},
        {QStringLiteral("note"), nullable(note)},
        {QStringLiteral("doc_id"), nullable(docId)},
        {QStringLiteral("cheque_id"), nullable(chequeId)},
    });
}

Expense Expense::fromRow(const Row& row)
{
    using namespace models;
    // isIgst and isIncome go through b, so only a boolean true or a number equal to 1 sets them,
    // and null reads as false.
    return Expense{
        .id = requiredText(row, u"id"),
        .businessId = requiredText(row, u"business_id"),
        .number = optionalText(row, u"number"),
        .date = calc::parseDate(textOr(row, u"date", QString())),
        .category = optionalText(row, u"category"),
        .partyId = optionalText(row, u"party_id"),
        .partyName = optionalText(row, u"party_name"),
        .amount = real(row, u"amount"),
        .taxRate = real(row, u"tax_rate"),
        .taxAmount = real(row, u"tax_amount"),
        .gstin = optionalText(row, u"gstin"),
        .isIgst = b(row.value(u"is_igst")),
        .mode = textOr(row, u"mode", QStringLiteral("cash")),
        .accountId = optionalText(row, u"account_id"),
        .note = optionalText(row, u"note"),
        .isIncome = b(row.value(u"is_income")),
    };
}

Row Expense::toMap() const
{
    using models::nullable;
    // The flags are written as booleans, which b reads back unchanged.
    return models::rowWithId(id, {
        {QStringLiteral("business_id"), businessId},
        {QStringLiteral("number"), nullable(number)},
        {QStringLiteral("date"), calc::ymd(date.date())},
        {QStringLiteral("category"), nullable(category)},
        {QStringLiteral("party_id"), nullable(partyId)},
        {QStringLiteral("party_name"), nullable(partyName)},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("tax_rate"), taxRate},
        {QStringLiteral("tax_amount"), taxAmount},
        {QStringLiteral("gstin"), nullable(gstin)},
        {QStringLiteral("is_igst"), isIgst},
        {QStringLiteral("mode"), mode},
        {QStringLiteral("account_id"), nullable(accountId)},
        {QStringLiteral("note"), nullable(note)},
        {QStringLiteral("is_income"), isIncome},
    });
}

Account Account::fromRow(const Row& row)
{
    using namespace models;
    // balance is read through real, so a plain table row, where it is null, reads 0 while an
    // account query supplies the sum.
    return Account{
        .id = requiredText(row, u"id"),
        .businessId = requiredText(row, u"business_id"),
        .name = requiredText(row, u"name"),
        .kind = textOr(row, u"kind", QStringLiteral("cash")),
        .openingBalance = real(row, u"opening_balance"),
        .bankName = optionalText(row, u"bank_name"),
        .accountNo = optionalText(row, u"account_no"),
        .ifsc = optionalText(row, u"ifsc"),
        .upiId = optionalText(row, u"upi_id"),
        .isDefault = b(row.value(u"is_default")),
        .balance = real(row, u"balance"),
    };
}

Row Account::toMap() const
{
    using models::nullable;
    // balance is left out, and openingBalance is the only stored amount.
    return models::rowWithId(id, {
        {QStringLiteral("business_id"), businessId},
        {QStringLiteral("name"), name},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("opening_balance"), openingBalance},
        {QStringLiteral("bank_name"), nullable(bankName)},
        {QStringLiteral("account_no"), nullable(accountNo)},
        {QStringLiteral("ifsc"), nullable(ifsc)},
        {QStringLiteral("upi_id"), nullable(upiId)},
        {QStringLiteral("is_default"), isDefault},
    });
}

Cheque Cheque::fromRow(const Row& row)
{
    using namespace models;
    // The date is read with optionalText and is never parsed, so any text stored there comes back
    // as it is.
    return Cheque{
        .id = requiredText(row, u"id"),
        .businessId = requiredText(row, u"business_id"),
        .direction = requiredText(row, u"direction"),
        .number = optionalText(row, u"number"),
        .bank = optionalText(row, u"bank"),
        .date = optionalText(row, u"date"),
        .amount = real(row, u"amount"),
        .partyId = optionalText(row, u"party_id"),
        .partyName = optionalText(row, u"party_name"),
        .status = textOr(row, u"status", QStringLiteral("pending")),
        .accountId = optionalText(row, u"account_id"),
        .paymentId = optionalText(row, u"payment_id"),
        .note = optionalText(row, u"note"),
    };
}

Row Cheque::toMap() const
{
    using models::nullable;
    // status is written as held; the "pending" default applies only when a stored status is null.
    return models::rowWithId(id, {
        {QStringLiteral("business_id"), businessId},
        {QStringLiteral("direction"), direction},
        {QStringLiteral("number"), nullable(number)},
        {QStringLiteral("bank"), nullable(bank)},
        {QStringLiteral("date"), nullable(date)},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("party_id"), nullable(partyId)},
        {QStringLiteral("party_name"), nullable(partyName)},
        {QStringLiteral("status"), status},
        {QStringLiteral("account_id"), nullable(accountId)},
        {QStringLiteral("payment_id"), nullable(paymentId)},
        {QStringLiteral("note"), nullable(note)},
    });
}

Batch Batch::fromRow(const Row& row)
{
    using namespace models;
    // The owners must be present even though the record does not keep them.
    (void)requiredText(row, u"business_id");
    (void)requiredText(row, u"item_id");
    // mrp, the prices and qty are read through real, so a null in any of them reads as 0.
    return Batch{
        .id = requiredText(row, u"id"),
        .batchNo = requiredText(row, u"batch_no"),
        .mfgDate = optionalText(row, u"mfg_date"),
        .expiryDate = optionalText(row, u"expiry_date"),
        .mrp = real(row, u"mrp"),
        .salePrice = real(row, u"sale_price"),
        .purchasePrice = real(row, u"purchase_price"),
        .qty = real(row, u"qty"),
    };
}

bool Batch::isExpired(const QDateTime& now) const
{
    // A batch with no expiry never counts as expired.
    if (!expiryDate)
        return false;
    // An unreadable expiry gives no value and so reads as not expired. The test is strict, so an
    // expiry equal to now has not yet expired.
    const auto expiry = models::parseDateTime(*expiryDate);
    return expiry && *expiry < now;
}

Godown Godown::fromRow(const Row& row)
{
    using namespace models;
    // isDefault reads true only for a boolean true or a number equal to 1.
    return Godown{
        .id = requiredText(row, u"id"),
        .businessId = requiredText(row, u"business_id"),
        .name = requiredText(row, u"name"),
        .address = optionalText(row, u"address"),
        .isDefault = b(row.value(u"is_default")),
    };
}

Row Godown::toMap() const
{
    using models::nullable;
    // isDefault is written as a boolean, and a null address is written as null.
    return models::rowWithId(id, {
        {QStringLiteral("business_id"), businessId},
        {QStringLiteral("name"), name},
        {QStringLiteral("address"), nullable(address)},
        {QStringLiteral("is_default"), isDefault},
    });
}
