#pragma once

#include "features/pos/pos_cart.h"

#include <QObject>
#include <QString>

#include <functional>

namespace pos {

// The first line, in cart order, whose serial numbers do not match its quantity rounded to a whole
// number (halves away from zero); -1 when all match or serial tracking is off in the business.
[[nodiscard]] int serialShortLine(const PosController& controller);

// The first line, in cart order, whose item and batch the cart wants more of than there is in stock,
// counting every line of that item and batch together; -1 when all fit or negative stock is allowed.
[[nodiscard]] int stockShortLine(const PosController& controller);

// The change to hand back: what was received beyond the cash part, to 2 decimals; 0 without a cash part
// or when not more than the cash part was received.
[[nodiscard]] double changeToGive(double cashPart, double received);

// What the counter screen lends the completion: where its messages and dialogs go and what it does
// around the save. Every hook must be set.
struct CompletionHost {
    // The counter screen is still shown; answers that arrive later are dropped otherwise.
    std::function<bool()> shown;
    std::function<void(const QString& message, bool error)> toast;
    // A yes-or-no question; the answer comes once, false when dismissed.
    std::function<void(const QString& title, const QString& message, const QString& button,
                       std::function<void(bool)> answer)> confirm;
    // Opens the line editor on the current cart's line.
    std::function<void(int line)> editLine;
    std::function<void()> pickParty;
    // The saving flag changed: the screen redraws its complete buttons.
    std::function<void(bool saving)> savingChanged;
    std::function<void()> clearSearch;
    // Narrow windows: closes every pop-up above the counter so the completed sale shows on top.
    std::function<void()> closePopups;
    // Shows the completed sale; `closed` runs when it is closed.
    std::function<void(const Doc& doc, double change, std::function<void()> closed)> showDone;
    std::function<void()> focusSearch;
};

// Turns the current cart into a saved sale: the checks in their fixed order (empty cart, serial
// numbers, stock, over-payment, a customer for a credit part, the credit limit), the save, a fresh
// cart in its place and the completed sale. One save at a time: while one runs, another start does
// nothing.
class SaleCompleter : public QObject {
    Q_OBJECT
public:
    SaleCompleter(PosController& controller, CompletionHost host, QObject* parent = nullptr);

    // cashFull: the whole bill is paid in cash (split and cash received cleared first).
    void complete(bool cashFull = false);
    [[nodiscard]] bool saving() const { return saving_; }

private:
    void afterCustomer();
    void afterCreditLimit();
    void save();
    void setSaving(bool on);

    PosController& ctl_;
    CompletionHost host_;
    bool saving_ = false;
    // The attempt the asynchronous answers belong to: a second attempt started while a question is
    // open makes the first one's answer void.
    int attempt_ = 0;
};

} // namespace pos
