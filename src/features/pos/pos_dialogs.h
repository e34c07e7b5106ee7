#pragma once

#include "features/pos/pos_cart.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace ui {
class Overlay;
}

namespace pos {

// The choice of serial numbers for one cart line: the serials chosen (in choice order), the item's
// in-stock serials that no other line holds, and the note shown under the entry field.
class SerialChoice {
public:
    SerialChoice(const QStringList& stock, const QSet<QString>& taken, const QStringList& initial);

    enum class Submit {
        ignored,   // blank text: the field keeps its content
        refused,   // another line holds it
        added,
        unchanged, // already chosen
    };
    // A typed or scanned serial, trimmed; compared exactly (case and inner spaces count).
    Submit submit(const QString& text);
    // Ticking appends to the chosen list; unticking removes.
    void toggle(const QString& serial, bool on);

    // The rows of the list: the chosen serials, then the stock serials not chosen, each once.
    [[nodiscard]] QStringList rows() const;
    [[nodiscard]] bool isChosen(const QString& serial) const { return chosen_.contains(serial); }
    [[nodiscard]] const QStringList& chosen() const { return chosen_; }
    [[nodiscard]] const QStringList& stock() const { return stock_; }
    [[nodiscard]] const QString& note() const { return note_; }
    [[nodiscard]] bool canFinish() const { return !chosen_.isEmpty(); }

private:
    QStringList stock_;
    QSet<QString> taken_;
    QStringList chosen_;
    QString note_;
};

// The values of the line editor while it is open, read from the line, with the rules of "Apply".
struct LineDraft {
    QString qty;
    QString rate;
    bool percent = true;
    QString disc;
    bool batchTracking = false;
    bool serialTracking = false;
    QList<Batch> batches;          // in stock, the line's own batch first when it ran out
    std::optional<Batch> batch;
    QStringList serials;

    // The start values for a line of the controller's current cart (reads the item's batches).
    [[nodiscard]] static LineDraft of(const PosController& controller, const CartLine& line);
    // The grey hints under the fields: MRP, wholesale price, GST rate, stock.
    [[nodiscard]] static QStringList hints(const Business& business, const CartLine& line);
    // The drop-down text of a batch and whether it is expired.
    [[nodiscard]] static QString batchText(const Batch& batch);
};

// Applies the draft to the current cart's line: rate, discount, batch, serials, then the quantity
// through setQty (0 or less, or no serial chosen, removes the line). Returns setQty's answer.
AddResult applyLine(PosController& controller, int line, const LineDraft& draft);

// The serials held by the current cart's lines, leaving out one line (-1: none left out).
[[nodiscard]] QSet<QString> serialsInCart(const Cart& cart, int except = -1);

// The bill discount of the current cart: the start values and the rule of "Apply".
struct BillDiscountDraft {
    bool percent = true;
    QString text;
    [[nodiscard]] static BillDiscountDraft of(const Cart& cart);
    // Writes the discount into the current cart (percent limited to 0..100, a negative amount 0) and notifies.
    void apply(PosController& controller) const;
};

// The buyer of the current cart by phone and name.
struct CustomerDraft {
    QString phone;
    QString name;
    bool save = false;
    [[nodiscard]] static CustomerDraft of(const Cart& cart);
    // The name to put into an empty name field for a typed phone of 10 characters or more that
    // belongs to a party; nothing otherwise.
    [[nodiscard]] std::optional<QString> nameForPhone(Repo& repo, const QString& businessId) const;
    // "Done": clears the buyer, picks the party of the phone, keeps walk-in details, or stores a new
    // customer, and sets it on the current cart.
    void apply(PosController& controller) const;
};

// The dialogs. Each opens over the context's window and answers once through its callback; a
// dismissal answers nothing and changes nothing.

// The serial numbers for an item: the chosen list, or nothing when cancelled.
ui::Overlay* pickSerials(QWidget* context, Repo& repo, const Item& item, const QSet<QString>& taken,
                         std::function<void(std::optional<QStringList>)> answer, const QStringList& initial = {});
// Edits the current cart's line (by index) and applies the answer; `done` runs after it.
ui::Overlay* editLine(QWidget* context, PosController& controller, int line, std::function<void()> done = {});
ui::Overlay* editBillDiscount(QWidget* context, PosController& controller, std::function<void()> done = {});
ui::Overlay* quickCustomer(QWidget* context, PosController& controller, std::function<void()> done = {});

} // namespace pos
