#pragma once

#include <QString>

#include <optional>

class Db;

// The average cost is one rule, whenever it is weighed: every live move of an item is taken in the
// order the shop entered it (cost_moves: a document where it was first saved, a document made from a
// delivery challan where the challan was, a move of its own where it was written; never the clock),
// and every unit that comes in with a cost is weighed into the average of the stock before it (none
// below 0). Units that come in without one (opening stock or stock added with no price, a cost of 0)
// take the cost of the first units with a cost after them, and after that the average they join.
namespace avgcost {

// An item's stock and average at one place of that order.
struct State {
    double stock = 0;
    std::optional<double> average; // none until a unit with a cost has come in
};

// The average of earlierQty units at earlierCost and qty units at cost, rounded to 4 places; cost
// when there are no units at all.
[[nodiscard]] double weightedAverage(double earlierQty, double earlierCost, double qty, double cost);

// The one step of the rule: qty units (signed) at cost, none where they carry no cost.
void fold(State& state, double qty, std::optional<double> cost);

// Weighs again the average cost of every item that cost_dirty names, from the first place it names on,
// starting from the stock and average the books held just before it (cost_marks): the result is exactly
// that of weighing all the item's moves from the start. Writes without notification; runs inside the
// caller's write.
void settle(Db& db);

// The average of the item by weighing all its live moves from the start, writing nothing; none when no
// unit with a cost ever came in.
[[nodiscard]] std::optional<double> replay(Db& db, const QString& itemId);

} // namespace avgcost
