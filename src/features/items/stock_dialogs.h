#pragma once

#include "core/item.h"

#include <functional>

class AppState;
class QWidget;

namespace ui {
class Overlay;
}

// The dialogs that change an item's stock outside any bill. Each opens over the context's window with
// the item as the page read it (with its stock), saves through one repository call while it is still
// open (a failure shows "Could not save: …" and keeps what was typed), and answers once: true when the
// stock was written, false when it was closed without. The business must exist.
namespace items {

using StockAnswer = std::function<void(bool written)>;

// Adds or removes stock with a reason, in a godown and batch when the business keeps them.
ui::Overlay* showAdjustStockDialog(QWidget* context, AppState& state, const Item& item, StockAnswer answer);
// Moves stock from one godown to another. With fewer than two godowns nothing opens: the answer is
// false at once and the result null.
ui::Overlay* showTransferDialog(QWidget* context, AppState& state, const Item& item, StockAnswer answer);
// Makes units of the kit out of its components.
ui::Overlay* showAssembleDialog(QWidget* context, AppState& state, const Item& kit, StockAnswer answer);

} // namespace items
