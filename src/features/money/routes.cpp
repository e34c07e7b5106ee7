/*
 * Builds the money feature's route tables, each entry pairing a path pattern with a factory that
 * builds a screen from the app context and the matched path parameters and query values.
 * moneyTabRoutes holds just the tab screen, while moneyRoutes holds the full-screen pages for
 * payments, expenses, accounts and the day close.
 */
#include "features/money/routes.h"

#include "features/money/expense_form_screen.h"
#include "features/money/payment_form.h"
#include "features/money/account_detail.h"
#include "features/money/payment_detail.h"
#include "features/money/day_close.h"
#include "features/money/money_screen.h"

namespace money {

RouteList moneyTabRoutes()
{
    return {
        {QStringLiteral("/money"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // The optional "tab" query value goes to the screen unchanged, so a link can open
                // the hub on a chosen tab.
                return new MoneyScreen(ctx, m.queryValue(QStringLiteral("tab")));
            }},
    };
}

RouteList moneyRoutes()
{
    return {
        {QStringLiteral("/money/payment/new"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // A new payment is prefilled only from query values; fields left out of the
                // designated initializer keep their defaults, and the id stays unset.
                return new PaymentFormScreen(ctx, {.dir = m.queryValue(QStringLiteral("dir")),
                                                   .party = m.queryValue(QStringLiteral("party")),
                                                   .doc = m.queryValue(QStringLiteral("doc")),
                                                   .mode = m.queryValue(QStringLiteral("mode"))});
            }},
        {QStringLiteral("/money/payment/:id/edit"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // Editing passes only the id, so the form's other fields are left at their
                // defaults.
                return new PaymentFormScreen(ctx, {.id = m.param(QStringLiteral("id"))});
            }},
        {QStringLiteral("/money/payment/:id"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new PaymentDetailScreen(ctx, m.param(QStringLiteral("id")));
            }},
        {QStringLiteral("/money/expense/new"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // The income flag is true only when the "income" query value is exactly "1"; an
                // absent value or any other value gives false.
                return new ExpenseFormScreen(ctx, std::nullopt, m.queryValue(QStringLiteral("income")) == u"1");
            }},
        {QStringLiteral("/money/expense/:id"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // An existing expense opens with the same flag set to false, whatever the query
                // holds.
                return new ExpenseFormScreen(ctx, m.param(QStringLiteral("id")), false);
            }},
        {QStringLiteral("/money/account/:id"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new AccountDetailScreen(ctx, m.param(QStringLiteral("id")));
            }},
        {QStringLiteral("/money/dayclose"),
            [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new DayCloseScreen(ctx); }},
    };
}

} // namespace money
