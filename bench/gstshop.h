#pragma once

// A busy shop for the GST benchmarks, seeded straight through Db: 5,000 parties (a third registered,
// across five states), 2,000 items (a tenth of them services), rates from 0 % to 28 %, three lines per
// invoice, a freight charge on every tenth bill, two in five invoices inter-state, every fiftieth
// cancelled, every 97th over 1,00,000; plus 1,000 expenses with GST, all spread evenly over the days.
#include "core/db.h"
#include "data/repo.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace benchmark {
class State;
}

namespace gstshop {

struct Shop {
    // `invoices` sales invoices dated evenly from `first` to `last`. KESTRUNE_BENCH_SHOP names a file
    // that keeps the shop between runs (seeded when missing; its invoice count is not checked).
    Shop(int invoices, const QDate& first, const QDate& last);

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
};

// The floor of the GST book: hand-written statements, prepared once and bound to the shop's business
// and the days, that read the rows the returns use (the days' documents, their lines joined to them,
// and the expenses). The caller steps them and finalizes them.
[[nodiscard]] std::vector<sqlite3_stmt*> bookFloorStatements(const Shop& shop, const QDate& first, const QDate& last);
// The floor as a benchmark body: the statements, and `more` (prepared and bound by the caller), stepped
// through once per iteration and finalized at the end; counts the rows.
void runBookFloor(benchmark::State& state, const Shop& shop, const QDate& first, const QDate& last,
                  const std::vector<sqlite3_stmt*>& more = {});

} // namespace gstshop
