#pragma once

#include "core/business.h"
#include "core/errors.h"
#include "core/doc.h"
#include "core/item.h"
#include "core/models.h"
#include "core/money_records.h"
#include "core/party.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Repo;

namespace pos {

// The answer of every operation that adds or changes a quantity.
enum class AddResult {
    added,    // made within stock, or the item's stock is not tracked
    blocked,  // refused for want of stock; nothing changed
    negative, // made, and it takes the stock below zero
};

// One payment of a split: "cash", "upi", "card", "bank" or "wallet", never "credit".
struct PayEntry {
    QString mode = QStringLiteral("cash");
    double amount = 0;
};

// One line of an open bill. item and batch are snapshots read from the database, replaced when the
// screen refreshes them, never written back.
struct CartLine {
    Item item{};
    double qty = 1;             // above 0, 3 decimals
    double rate = 0;            // unit price in the item's own convention (with tax when it includes tax)
    bool rateEdited = false;    // typed by the cashier: automatic pricing leaves it alone
    double discPct = 0;
    double discAmt = 0;
    std::optional<Batch> batch{};
    QStringList serials{};

    // The item tracks stock and is not a service.
    [[nodiscard]] bool tracksStock() const;
    // The sale document's line for this line, calculated later by Doc::recalc.
    [[nodiscard]] DocLine toDocLine(const std::optional<QString>& godownId) const;
    // The held-bill object of the line: item_id, qty, rate, rate_edited, disc_pct, disc_amt, batch_id, serials.
    [[nodiscard]] QJsonObject toJson() const;
};

// One open bill of the counter. Lives only in memory; it outlives the counter only as a held bill
// (toJson / fromJson) or as a saved sale.
struct Cart {
    QString label{};                     // "Bill n", or the label of the held bill it came from
    std::optional<QString> heldId{};     // the held_bills row it was resumed from
    std::optional<Party> party{};        // with balance and points as read when picked
    std::optional<QString> walkName{};   // only while there is no party
    std::optional<QString> walkPhone{};  // only while there is no party
    QList<CartLine> lines{};
    double billDiscPct = 0;
    double billDiscAmt = 0;
    bool redeem = false;                 // redeem the party's loyalty points on this bill
    QString mode = QStringLiteral("cash"); // "cash", "upi", "card" or "credit" while split is off
    bool split = false;
    QList<PayEntry> splits{};
    double cashReceived = 0;
    int selected = -1;                   // -1: no line selected

    [[nodiscard]] bool isEmpty() const { return lines.isEmpty(); }
    // The party's name; else a non-empty walk-in name; else the label.
    [[nodiscard]] QString title() const;
    // The sum of the lines' quantities.
    [[nodiscard]] double itemCount() const;
    // The quantity of the item in the cart, all batches together.
    [[nodiscard]] double qtyInCart(const QString& itemId) const;

    // The held-bill object: label, party_id, walk_name, walk_phone, bill_disc_pct, bill_disc_amt,
    // redeem, mode, lines. Payment split, cash received and selection are not kept.
    [[nodiscard]] JsonMap toJson() const;
    // The cart of a held-bill row. Reads the party, the items (deleted ones too) and their batches
    // afresh; lines whose item row is gone are dropped, a batch that is gone leaves its line without
    // one. Throws TypeError when a value has the wrong JSON type.
    [[nodiscard]] static Cart fromJson(Repo& repo, const QString& id, const QString& label, const JsonMap& data);
};

// The customer's points are worth less at saving than when the bill was shown (another bill of theirs
// used them meanwhile), so the bill comes to more than the cashier took: nothing was saved, and the
// bill must be shown again at its new total.
class PointsChanged : public AppError {
public:
    explicit PointsChanged(double total)
        : AppError(QStringLiteral("Points changed: the bill is now %1").arg(total, 0, 'f', 2)), total_(total)
    {
    }
    [[nodiscard]] double total() const { return total_; }

private:
    double total_;
};

// What a bill's unpaid part does to the customer's credit limit, with the balance read at the time
// of the check (not when the customer was picked).
struct CreditCheck {
    bool crossed = false;    // the due after the bill exceeds the limit by more than 0.009
    QString name{};
    double limit = 0;
    double dueAfter = 0;     // the current balance plus the unpaid part of this bill
};

// The state holder of the counter: the open bills, the current one, and every operation that changes
// a bill. Emits changed() once at the end of every operation that changes something (never for a
// refused change). Everything runs on the UI thread; the database is read when a batch is chosen and
// written only by hold() and save().
class PosController : public QObject {
    Q_OBJECT

public:
    PosController(Repo& repo, Business business, QObject* parent = nullptr);
    ~PosController() override;

    [[nodiscard]] Repo& repo() const { return repo_; }
    [[nodiscard]] const Business& biz() const { return biz_; }
    // The counter hands in the current business record whenever it refreshes, so settings apply at once.
    void setBusiness(const Business& business) { biz_ = business; }

    [[nodiscard]] int count() const { return int(carts_.size()); }
    [[nodiscard]] int current() const { return current_; }
    [[nodiscard]] Cart& cartAt(int index) { return *carts_.at(size_t(index)); }
    [[nodiscard]] const Cart& cartAt(int index) const { return *carts_.at(size_t(index)); }
    // The current cart.
    [[nodiscard]] Cart& cart() { return cartAt(current_); }
    [[nodiscard]] const Cart& cart() const { return cartAt(current_); }
    // The position of the cart among the open carts, -1 when it is not one of them.
    [[nodiscard]] int indexOf(const Cart& cart) const;
    // The current cart's selected line, or none.
    [[nodiscard]] CartLine* selectedLine();
    // The price tier of the current cart's party: "sale", "wholesale" or "mrp".
    [[nodiscard]] QString tier() const;
    // The rupee value of the current cart party's points, to 2 decimals; 0 without a party.
    [[nodiscard]] double pointsValue() const;
    // Tax is charged: the business is under regular GST.
    [[nodiscard]] bool gstOn() const;

    // Lines (of the current cart; a line index outside it changes nothing)

    AddResult add(const Item& item, const QStringList& serials = {});
    // Sets the quantity; 0 or below removes the line. Only an increase is checked against stock: a
    // cashier may always lower a line, even while the stock stands below it.
    AddResult setQty(int line, double qty);
    // The - and + steppers: a serial-tracked line grows only by picking serials, and shrinking it
    // drops its last serial.
    AddResult bump(int line, double delta);
    void remove(int line);
    void select(int index);
    // Whether the wanted quantity of the item (on the batch, when given) is in stock. Changes nothing.
    [[nodiscard]] AddResult checkStock(const Item& item, const std::optional<Batch>& batch, double wanted) const;
    [[nodiscard]] double unitPrice(const Item& item, double qty) const;
    [[nodiscard]] double autoRate(const CartLine& line) const;
    // Gives every line without a typed rate its automatic rate. Does not notify.
    void reprice(Cart& cart);
    // The batch a new unit of the item comes from: the earliest-expiring unexpired batch with room
    // left after what the cart holds. Reads the database.
    [[nodiscard]] std::optional<Batch> pickBatch(const Item& item, const Cart& cart) const;

    // Customer and payment

    void setParty(const std::optional<Party>& party, const std::optional<QString>& walkName = {},
                  const std::optional<QString>& walkPhone = {});
    // Stores a new customer of the business named by the name, or by the phone when the name is
    // empty, with that phone and the business's state, and makes it the current cart's customer.
    Party makeCustomer(const QString& name, const QString& phone);
    void setMode(const QString& mode);
    void startSplit(double total);
    void addSplit(double total);
    [[nodiscard]] QList<PayEntry> payments(const Cart& cart, double total) const;
    [[nodiscard]] double paidNow(const Cart& cart, double total) const;
    [[nodiscard]] double cashDue(const Cart& cart, double total) const;
    [[nodiscard]] double upiDue(const Cart& cart, double total) const;
    [[nodiscard]] bool isIgstFor(const Cart& cart) const;
    // The credit-limit check of a bill of this total, with the customer read now. Not crossed
    // without a customer, without a limit or without an unpaid part.
    [[nodiscard]] CreditCheck creditCheck(const Cart& cart, double total) const;

    // The current cart as an unsaved, unnumbered sale, calculated.
    [[nodiscard]] Doc preview() const;
    // Stores the cart as a sales invoice with its payments and, when it came from a held bill, deletes
    // that row, all in one transaction. The customer is read again first: the points redeemed never
    // exceed what the preview showed, and when the points are now worth less so that the bill comes to
    // more than it showed, nothing is stored and PointsChanged is thrown (refreshParty then brings the
    // bill up to date). Returns the stored document as read back. Throws the repository's error; then
    // nothing is stored and the held row stays. Does not touch the carts.
    Doc save(const Cart& cart);
    // Reads the cart's customer again (balance and points as they stand now); notifies.
    void refreshParty(Cart& cart);

    // Carts and held bills

    void newCart();
    void switchTo(int index);
    void closeCart(int index, bool replaceWithEmpty = true);
    // Stores the current cart as a held bill under the label (replacing the row it came from, in one
    // transaction) and puts an empty cart in its place.
    void hold(const QString& label);
    // Drops every open cart and starts again with one empty cart labelled Bill 1. Notifies.
    void clearCarts();
    // Opens a cart made by Cart::fromJson: in place of an untouched current cart, else as a new cart.
    void resume(Cart cart);

Q_SIGNALS:
    // Something in the carts changed; views re-read. Views that write cart fields directly emit it.
    void changed();

private:
    [[nodiscard]] double sameStockQty_(const Cart& cart, const QString& itemId, const std::optional<Batch>& batch,
                                       int except = -1) const;
    [[nodiscard]] bool validLine_(int line) const;
    void fill_(Doc& doc, const Cart& cart, const std::optional<Party>& party, double pointsValue) const;
    [[nodiscard]] double pointsValueOf_(const std::optional<Party>& party) const;
    [[nodiscard]] std::unique_ptr<Cart> emptyCart_();

    Repo& repo_;
    Business biz_;
    std::vector<std::unique_ptr<Cart>> carts_;
    int current_ = 0;
    int labelSeq_ = 0;
};

} // namespace pos
