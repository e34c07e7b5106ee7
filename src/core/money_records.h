#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class Row;

// Money received from ("in") or paid to ("out") a party (a row of payments). Build it with
// designated initialisers; the date keeps only its day when stored.
struct Payment {
    QString id{};
    QString businessId{};
    QString direction{};                // "in" or "out"
    std::optional<QString> number{};    // receipt or voucher number
    QDateTime date = QDateTime::currentDateTime();
    std::optional<QString> partyId{};
    std::optional<QString> partyName{};
    double amount = 0;
    QString mode = QStringLiteral("cash"); // a payment mode code other than "credit"
    std::optional<QString> accountId{};
    std::optional<QString> reference{};
    std::optional<QString> note{};
    std::optional<QString> docId{};     // document the payment was taken with
    std::optional<QString> chequeId{};

    // Throws TypeError on a missing id, business_id or direction or a column of the wrong kind.
    // An unreadable date reads as now; a null mode as "cash".
    [[nodiscard]] static Payment fromRow(const Row& row);
    [[nodiscard]] Row toMap() const;
};

// An expense, or other income when isIncome (a row of expenses).
struct Expense {
    QString id{};
    QString businessId{};
    std::optional<QString> number{};    // voucher number
    QDateTime date = QDateTime::currentDateTime();
    std::optional<QString> category{};
    std::optional<QString> partyId{};
    std::optional<QString> partyName{};
    double amount = 0;
    double taxRate = 0;
    double taxAmount = 0;             // GST included in amount
    std::optional<QString> gstin{};
    bool isIgst = false;
    QString mode = QStringLiteral("cash");
    std::optional<QString> accountId{};
    std::optional<QString> note{};
    bool isIncome = false;

    // Throws TypeError on a missing id or business_id or a column of the wrong kind. An unreadable
    // date reads as now; a null mode as "cash".
    [[nodiscard]] static Expense fromRow(const Row& row);
    [[nodiscard]] Row toMap() const;
};

// A cash, bank, UPI or wallet account. balance is the read-time sum from the account query and is
// never stored.
struct Account {
    QString id{};
    QString businessId{};
    QString name{};
    QString kind = QStringLiteral("cash"); // "cash", "bank", "upi" or "wallet"
    double openingBalance = 0;
    std::optional<QString> bankName{};
    std::optional<QString> accountNo{};
    std::optional<QString> ifsc{};
    std::optional<QString> upiId{};
    bool isDefault = false;
    double balance = 0;

    // Throws TypeError on a missing id, business_id or name or a column of the wrong kind.
    [[nodiscard]] static Account fromRow(const Row& row);
    // Never carries balance.
    [[nodiscard]] Row toMap() const;
};

// A cheque received or issued; its date stays the stored "yyyy-MM-dd" text.
struct Cheque {
    QString id{};
    QString businessId{};
    QString direction{};                // "in" or "out"
    std::optional<QString> number{};
    std::optional<QString> bank{};
    std::optional<QString> date{};
    double amount = 0;
    std::optional<QString> partyId{};
    std::optional<QString> partyName{};
    QString status = QStringLiteral("pending"); // "pending", "deposited", "cleared", "bounced", "cancelled"
    std::optional<QString> accountId{};
    std::optional<QString> paymentId{};
    std::optional<QString> note{};

    // Throws TypeError on a missing id, business_id or direction or a column of the wrong kind.
    [[nodiscard]] static Cheque fromRow(const Row& row);
    [[nodiscard]] Row toMap() const;
};

// A batch of an item, read from batch queries only (batches are written by the repository).
// qty is the read-time sum of the batch's stock moves.
struct Batch {
    QString id{};
    QString batchNo{};
    std::optional<QString> mfgDate{};
    std::optional<QString> expiryDate{}; // normally "yyyy-MM-dd"
    double mrp = 0;
    double salePrice = 0;
    double purchasePrice = 0;
    double qty = 0;

    // Throws TypeError on a missing id, business_id, item_id or batch_no or a column of the wrong kind.
    [[nodiscard]] static Batch fromRow(const Row& row);
    // The expiry reads as a date-time and lies before now (a batch expiring today is expired from
    // midnight). An unreadable or missing expiry is never expired.
    [[nodiscard]] bool isExpired(const QDateTime& now = QDateTime::currentDateTime()) const;
};

// A storage place of a business.
struct Godown {
    QString id{};
    QString businessId{};
    QString name{};
    std::optional<QString> address{};
    bool isDefault = false;

    // Throws TypeError on a missing id, business_id or name or a column of the wrong kind.
    [[nodiscard]] static Godown fromRow(const Row& row);
    [[nodiscard]] Row toMap() const;
};
