#pragma once

#include "core/constants.h"
#include "core/models.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Row;
struct TaxSplit;

// An extra charge of a document (freight, packing): an amount before tax with its own GST rate.
// Charges take no share of the bill discount, carry no cess and are not part of the taxable value.
struct Charge {
    QString name{};
    double amount = 0;  // rupees before tax
    double taxRate = 0; // GST percent
    QString hsn{};      // HSN/SAC code the HSN summary files the charge under; empty when not given

    // One object of the charges list: a missing or null name reads as "Charge", a missing or null
    // amount or rate as 0, a missing or null HSN/SAC as empty (a number is taken as its digits).
    // Throws TypeError when a field has another JSON type.
    [[nodiscard]] static Charge fromJson(const JsonMap& object);
    // The charges column of a documents row (JSON text or null); the first element that cannot be read
    // ends the list quietly, so a damaged column never keeps the document from loading.
    [[nodiscard]] static QList<Charge> listFrom(const QVariant& column);
    // {"name", "amount", "tax_rate"} in that order, the numbers written as reals, then "hsn" only when
    // a code is given, so charges without one are stored as they always were.
    [[nodiscard]] JsonMap toJson() const;
    // The charge's GST, levied like a line's (calc::gstOn); nothing when GST is not charged.
    [[nodiscard]] TaxSplit tax(bool isIgst, bool charged = true) const;
};

// One line of a document (a row of document_lines without document_id and sort). Build it with
// designated initialisers; name, unit, priceInclTax and taxRate are the fields a caller must give.
// The fields marked computed are written by Doc::recalc.
struct DocLine {
    QString id{};
    std::optional<QString> itemId{};  // null for a line typed without an item
    QString name{};
    std::optional<QString> description{};
    std::optional<QString> hsn{};
    double qty = 1;                 // charged quantity
    double freeQty = 0;             // moves stock and cost, is not charged
    std::optional<QString> unit{};
    double rate = 0;                // unit price as entered; includes tax when priceInclTax
    double mrp = 0;
    bool priceInclTax = false;
    double discountPct = 0;
    double discountAmt = 0;         // rupees; when above 0 it wins over discountPct
    double taxRate = 0;
    double cessRate = 0;
    double gross = 0;               // computed
    double discount = 0;            // computed
    double taxable = 0;             // computed, after the line's share of the bill discount
    double cgst = 0;                // computed
    double sgst = 0;                // computed
    double igst = 0;                // computed
    double cess = 0;                // computed
    double total = 0;               // computed
    double cost = 0;                // cost of one unit, for profit
    std::optional<QString> batchId{};
    std::optional<QString> batchNo{};
    std::optional<QString> expiry{};  // "yyyy-MM-dd" when picked from the calendar
    std::optional<QString> serials{}; // serial numbers joined by ","
    std::optional<QString> godownId{};

    // Throws TypeError when name is not a text, a text column holds another kind of value or a
    // number column a non-number. A null id reads as empty, a null qty as 0.
    [[nodiscard]] static DocLine fromRow(const Row& row);
    // The stored columns (id only when not empty), without document_id and sort.
    [[nodiscard]] Row toMap() const;
    // An independent line equal in every field, id included.
    [[nodiscard]] DocLine copy() const { return *this; }
    // The serial numbers: split at ",", trimmed, empty pieces dropped, order kept.
    [[nodiscard]] QStringList serialList() const;
};

// A business document (a row of documents) with its lines, charges and extra fields.
// The computed totals are written only by recalc(); paid is kept by the payment allocation.
struct Doc {
    Doc(QString businessId, DocType type);

    QString id{};
    QString businessId{};
    DocType type;
    QString prefix{};
    int seq = 0;
    QString number{};
    QString fy{};
    QDateTime date = QDateTime::currentDateTime();
    std::optional<QDateTime> dueDate{};
    std::optional<QString> partyId{};   // null for a walk-in customer
    std::optional<QString> partyName{};
    std::optional<QString> partyPhone{};
    std::optional<QString> partyGstin{};
    std::optional<QString> partyState{};
    std::optional<QString> billingAddress{};
    std::optional<QString> shippingAddress{};
    std::optional<QString> placeOfSupply{};
    bool isIgst = false;
    double subtotal = 0;        // computed
    double itemDiscount = 0;    // computed
    double billDiscount = 0;    // rupees; computed from billDiscountPct when that is above 0
    double billDiscountPct = 0;
    double taxable = 0;         // computed
    double cgst = 0;            // computed
    double sgst = 0;            // computed
    double igst = 0;            // computed
    double cess = 0;            // computed
    double taxTotal = 0;        // computed
    QList<Charge> charges{};
    double chargesTotal = 0;    // computed: charges with their GST
    double roundOff = 0;        // computed
    double total = 0;           // computed
    double paid = 0;
    double costTotal = 0;       // computed
    double loyaltyRedeemed = 0; // rupee value of loyalty points redeemed against the bill
    QString status = QStringLiteral("open"); // "open", "cancelled" or "converted"
    std::optional<QString> refDocId{};
    std::optional<QString> godownId{};
    std::optional<QString> notes{};
    std::optional<QString> terms{};
    JsonMap extra{};
    QList<DocLine> lines{};

    // From a documents row and, optionally, its lines. Throws TypeError on a missing id,
    // business_id or type, an unknown type code, a non-integer seq, a non-text due_date or any
    // other column of the wrong kind. Unreadable charges keep those read so far; unreadable extra
    // gives an empty map; an unreadable date reads as now and an unreadable due date as none.
    [[nodiscard]] static Doc fromRow(const Row& row, QList<DocLine> lines = {});
    // The documents columns (id only when not empty), dates as "yyyy-MM-dd", charges and extra as
    // JSON text. The lines are not in it.
    [[nodiscard]] Row toMap() const;

    [[nodiscard]] bool isCancelled() const { return status == u"cancelled"; }

private:
    // For fromRow, which sets the date itself: reading the clock for every row read costs more than
    // the rest of the row.
    struct Unstamped {};
    Doc(QString businessId, DocType type, Unstamped);

public:
    // Taxable value less cost of goods, rounded to paise.
    [[nodiscard]] double profit() const;
    // "cancelled", "converted", the stored status for non-ledger types, else "paid", "overdue",
    // "partial" or "unpaid". Balances within 0.009 count as settled.
    [[nodiscard]] QString payStatus(const QDate& today = QDate::currentDate()) const;
    // A ledger document with a balance left whose due date is before the start of today.
    [[nodiscard]] bool isOverdue(const QDate& today = QDate::currentDate()) const;

    // What the payment state depends on, for readers that list many documents without building a Doc
    // for each (building one costs more than reading its row).
    struct PayFacts {
        DocType type;
        QStringView status;
        double total = 0;
        double paid = 0;
        std::optional<QDate> dueDay{};
    };
    // payStatus and isOverdue of a document with these facts.
    [[nodiscard]] static QString payStatusOf(const PayFacts& facts, const QDate& today);
    [[nodiscard]] static bool isOverdueOf(const PayFacts& facts, const QDate& today);

    // Recomputes every computed field of the document and its lines from the entered ones.
    // roundOff asks for the round-off to whole rupees; gstEnabled false charges no GST or cess.
    // Within the state every line's and charge's GST is two equal halves (calc::gstOn), so the document's
    // CGST equals its SGST too. Every line is worked out by calc::calcLine, its share of the bill discount
    // included: a tax-inclusive line that takes no share comes to its price to the paisa.
    // Linear in the lines and charges, no database access: safe on every keystroke.
    // A loyalty redemption worth more than the bill is cut to the bill (written back into
    // loyaltyRedeemed), so the total never goes below zero through it.
    void recalc(bool roundOff, bool gstEnabled = true);
    // The document's totals (and round-off) from its lines' computed amounts and its charges, as recalc
    // ends: for a caller that settled some lines' amounts itself after recalc.
    void totalUp(bool roundOff, bool gstEnabled = true);
    // What the bill comes to before loyalty redemption and round-off: taxable value, tax and charges.
    // Read after recalc.
    [[nodiscard]] double amountBeforeRedemption() const;
};
