#pragma once

#include "core/db.h"
#include "features/pos/pos_cart.h"

#include <QString>

#include <functional>

class QWidget;

namespace pos {

// What became of a held bill the cashier asked to open.
enum class Resumed {
    opened,     // as a cart, from the row as stored now
    switched,   // it was already open in a cart, which became the current one
    gone,       // its row is no more: sold, held again or deleted since the list was read
    unreadable, // its data cannot be read; nothing changed and the row stays
};
// Opens the held bill of the row as a cart under its label ("Held bill" when it has none): in place of
// an untouched current cart, else as a new one. The row is read again by its id (in one transaction),
// so a list read before a sale or a second hold never brings back a bill that is gone.
[[nodiscard]] Resumed resumeHeld(PosController& controller, const Row& row);
// The label a bill is held under: the typed answer, trimmed, or the cart's own label when that is empty.
[[nodiscard]] QString holdLabel(const Cart& cart, const QString& answer);
// Some open cart has a line.
[[nodiscard]] bool hasOpenWork(const PosController& controller);
// Closes the open cart at the position; its held row, if it came from one, is deleted too. The only
// cart gives way to a fresh empty one.
void discardCart(PosController& controller, int index);
// Holds every open cart that has lines under its title (replacing the row each came from, all in one
// transaction), then leaves one empty cart labelled Bill 1. Empty carts are skipped. Returns how many
// bills were held.
int holdAllForLeaving(PosController& controller);

// The counter's dialogs around held bills. `context` is the counter screen; every answer is dropped
// once it is gone. `after` runs when the flow is over (the counter puts the focus back in its search).

// Asks for a label and holds the current cart; "Nothing to hold" for an empty cart.
void holdFlow(QWidget* context, PosController& controller, std::function<void()> after);
// Opens a held row; "This bill was already completed" when it is gone, "Could not open this held bill"
// when its data cannot be read.
void resumeFlow(QWidget* context, PosController& controller, const Row& row, std::function<void()> after);
// Asks, then deletes the held row.
void dropHeldFlow(QWidget* context, PosController& controller, const Row& row);
// Asks when the cart has lines, then discards it.
void discardFlow(QWidget* context, PosController& controller, int index, std::function<void()> after);
// "Leave quick bill?": Stay, Discard or Hold & leave. `leave` runs after Discard and Hold & leave,
// once the carts are cleared.
void confirmLeaveFlow(QWidget* context, PosController& controller, std::function<void()> leave);

} // namespace pos
