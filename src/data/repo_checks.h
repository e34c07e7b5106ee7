#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>

struct Account;
struct Business;
struct Doc;
struct Expense;
struct Item;
struct Party;
struct Payment;

// The checks of the figures a write stores, made before anything is written. Each throws
// ValidationError naming the field: a figure that is not a number (NaN or infinite) would be stored
// as NULL or as an infinite stock, and one beyond what a shop can mean is a typing slip.
namespace checks {

// The largest magnitude of an amount, quantity, rate or percentage that is stored: ten lakh crore rupees.
inline constexpr double maxFigure = 1e13;

// The longest texts that are stored, in characters: far beyond what a shop writes, so that only a
// slip (a whole file pasted into a cell) is refused, and a list of parties or items stays quick to read.
inline constexpr int maxNameLength = 200;
inline constexpr int maxPhoneLength = 30;
inline constexpr int maxAddressLength = 1000;
inline constexpr int maxNotesLength = 5000;

// The years a stored date may fall in: the ledgers start in 2000, and a financial year is written with
// two digits for its second year, so that 2099-00 is the last one that reads right.
inline constexpr int firstYear = 2000;
inline constexpr int lastYear = 2099;

// A finite figure within maxFigure either way.
void figure(double value, QStringView field);
// A figure as above that is also greater than 0.
void positive(double value, QStringView field);
// A figure as above that is 0 or more.
void notNegative(double value, QStringView field);
// A figure as above between 0 and 100: a GST or cess rate, a discount.
void percent(double value, QStringView field);
// An amount of money paid: a figure as above of at least one paisa.
void paise(double value, QStringView field);
// True for an HSN or SAC code as the GST portal takes it: 2 to 8 digits and nothing else (no trimming).
[[nodiscard]] bool isHsnCode(QStringView text);
// True for one of the GST rates every rate picker offers (constants::gstRates), within a rounding slip.
[[nodiscard]] bool isGstRate(double rate);

// A valid date within firstYear and lastYear.
void date(const QDate& value, QStringView field);
// An HSN or SAC code of 2 to 8 digits; the empty text (no code) passes.
void hsn(QStringView value, QStringView field);
// One of the known codes of a field (a pay mode, a direction, a kind): "Unknown <field>: <value>".
void code(QStringView value, QStringView field, std::initializer_list<QStringView> known);
// One of the payment mode codes. A payment stored as "credit" by an earlier version keeps it when edited.
void payMode(QStringView mode);
// A text of at most maxLength characters: "<field> is too long (at most <n> characters)".
void text(QStringView value, QStringView field, int maxLength);
void text(const std::optional<QString>& value, QStringView field, int maxLength);

// One of the statuses a document is stored with: "open", "cancelled" or "converted".
void docStatus(QStringView status);
// The entered figures of a document, its lines and charges (quantities, rates and prices never
// negative, GST and cess rates and discounts 0 to 100), its status, dates and charges' HSN/SAC codes,
// and its party's name, phone and addresses, its notes and its lines' names. A charge is named by its
// name in quotes where it has one ("HSN/SAC of charge "Freight" …"), else by its place ("… of charge 2").
void doc(const Doc& doc);

// The first fault doc() refuses in a document, with the field it lies in, so that a screen can open the
// document where the fault is mended.
struct DocFault {
    enum class Field {
        other,     // a field no screen opens on by itself
        chargeHsn, // the HSN/SAC code of the charge `charge`
    };
    QString message; // what doc() throws
    Field field = Field::other;
    qsizetype charge = -1; // the charge's place in Doc::charges, for a charge's field
};
// The fault doc() would throw for the document; nullopt when it passes.
[[nodiscard]] std::optional<DocFault> docFault(const Doc& doc);
// The totals recalculation gave the document; figures within bounds can still multiply past them.
void docTotals(const Doc& doc);
// A payment's amount (at least one paisa), date, direction ("in" or "out") and pay mode.
void payment(const Payment& payment);
// An item's name and description, type, HSN/SAC code, prices (never negative), GST and cess rates
// (0 to 100), levels and opening stock.
void item(const Item& item, double openingStock);
// A business's name, phone and address.
void business(const Business& business);
// A party's name, phone, addresses and notes, type and price tier, opening balance and credit limit.
void party(const Party& party);
// An expense's amount (more than 0), date, tax rate, tax and pay mode.
void expense(const Expense& expense);
// An account's kind and opening balance.
void account(const Account& account);

} // namespace checks
