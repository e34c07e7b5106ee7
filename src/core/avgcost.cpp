#include "core/avgcost.h"

#include "core/calc.h"
#include "core/db.h"
#include "core/models.h"

#include <algorithm>
#include <vector>

namespace avgcost {

namespace {

// The item's stock and average are kept after every this many of its moves in the order of entry, so
// that weighing again after a change reads at most this many moves before it.
constexpr int markEvery = 256;

// The moves of an item from a place on (after the move at seq, move), with what they weigh at.
const QString movesAfterSql = QStringLiteral("SELECT seq, move, qty, cost FROM cost_moves WHERE item_id = ? "
                                             "AND (seq, move) > (?, ?) ORDER BY seq, move");

void weighFrom(Db& db, const QString& itemId, qint64 seq)
{
    // Places at or after the change hold what no longer stands; the last one before it still does.
    db.exec(QStringLiteral("DELETE FROM cost_marks WHERE item_id = ? AND seq >= ?"), {itemId, seq});
    State state;
    qint64 fromSeq = -1, fromMove = -1;
    if (const auto mark = db.one(QStringLiteral("SELECT seq, move, stock, average FROM cost_marks WHERE item_id = ? "
                                                "ORDER BY seq DESC, move DESC LIMIT 1"),
                                 {itemId})) {
        const auto& c = mark->columns();
        fromSeq = c[0].second.toLongLong();
        fromMove = c[1].second.toLongLong();
        state.stock = models::d(c[2].second);
        if (!models::isNull(c[3].second))
            state.average = models::d(c[3].second);
    }
    struct Mark {
        qint64 seq;
        qint64 move;
        State state;
    };
    std::vector<Mark> marks;
    int since = 0;
    db.eachTyped(movesAfterSql, {itemId, fromSeq, fromMove}, [&](const TypedRow& row) {
        fold(state, row.real(2), row.isNull(3) ? std::nullopt : std::optional<double>(row.real(3)));
        if (++since == markEvery) {
            marks.push_back({row.integer(0), row.integer(1), state});
            since = 0;
        }
    });
    for (const Mark& m : marks)
        db.exec(QStringLiteral("INSERT INTO cost_marks(item_id, seq, move, stock, average) VALUES (?, ?, ?, ?, ?)"),
                {itemId, m.seq, m.move, m.state.stock, m.state.average ? QVariant(*m.state.average) : QVariant()});
    // Without a unit weighed the average cannot be known: it stays.
    if (!state.average)
        return;
    const QVariant stored = db.scalar(QStringLiteral("SELECT avg_cost FROM items WHERE id = ?"), {itemId});
    if (!stored.isNull() && models::d(stored) != *state.average)
        db.update(QStringLiteral("items"), itemId, {{QStringLiteral("avg_cost"), *state.average}}, false);
}

} // namespace

double weightedAverage(double earlierQty, double earlierCost, double qty, double cost)
{
    const double units = earlierQty + qty;
    if (units == 0)
        return cost;
    return calc::round2((earlierQty * earlierCost + qty * cost) / units, 4);
}

void fold(State& state, double qty, std::optional<double> cost)
{
    if (qty > 0 && cost)
        state.average = state.average ? weightedAverage(std::max(state.stock, 0.0), *state.average, qty, *cost) : *cost;
    state.stock += qty;
}

void settle(Db& db)
{
    QList<std::pair<QString, qint64>> changed;
    db.each(QStringLiteral("SELECT item_id, seq FROM cost_dirty"), {}, [&](const Row& row) {
        const auto& c = row.columns();
        changed.append({c[0].second.toString(), c[1].second.toLongLong()});
    });
    if (changed.isEmpty())
        return;
    db.exec(QStringLiteral("DELETE FROM cost_dirty"));
    for (const auto& [itemId, seq] : changed)
        weighFrom(db, itemId, seq);
}

std::optional<double> replay(Db& db, const QString& itemId)
{
    State state;
    db.eachTyped(movesAfterSql, {itemId, qint64(-1), qint64(-1)}, [&](const TypedRow& row) {
        fold(state, row.real(2), row.isNull(3) ? std::nullopt : std::optional<double>(row.real(3)));
    });
    return state.average;
}

} // namespace avgcost
