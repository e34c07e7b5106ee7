#pragma once

#include "core/calc.h"

#include <cmath>

// What sales earned over their cost: the sales before tax net of sales returns, the cost of the goods
// sold net of the goods returned, and the gross profit and margin between them. The profit reports
// and the dashboard read their profit figures through this, so that a margin shown in one place is the
// margin shown in the other.
struct SalesProfit {
    double sales = 0; // taxable value of the sales less that of the sales returns
    double cost = 0;  // cost of the goods sold less that of the goods returned

    // Sales less cost, rounded to paise.
    [[nodiscard]] double profit() const { return calc::round2(sales - cost); }
    // The profit as a percentage of the sales before tax; 0 without sales.
    [[nodiscard]] double margin() const { return percentOf(sales - cost, sales); }

    // part as a percentage of whole; 0 when whole is (next to) zero.
    [[nodiscard]] static double percentOf(double part, double whole)
    {
        return std::abs(whole) < 0.0001 ? 0.0 : part / whole * 100;
    }
};
