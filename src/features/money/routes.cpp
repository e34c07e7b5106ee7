#include "features/money/routes.h"

#include "features/money/expense_form_screen.h"
#include "ui/placeholderpage.h"

namespace money {

RouteList moneyTabRoutes()
{
    return {
        {QStringLiteral("/money"), placeholder(QStringLiteral("MoneyScreen"), {queryField(QStringLiteral("tab"))})},
    };
}

RouteList moneyRoutes()
{
    return {
        {QStringLiteral("/money/payment/new"),
            placeholder(QStringLiteral("PaymentFormScreen"),
                {queryField(QStringLiteral("dir")), queryField(QStringLiteral("party")),
                    queryField(QStringLiteral("doc")), queryField(QStringLiteral("mode"))})},
        {QStringLiteral("/money/payment/:id/edit"),
            placeholder(QStringLiteral("PaymentFormScreen"), {pathField(QStringLiteral("id"))})},
        {QStringLiteral("/money/payment/:id"),
            placeholder(QStringLiteral("PaymentDetailScreen"), {pathField(QStringLiteral("id"))})},
        {QStringLiteral("/money/expense/new"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new ExpenseFormScreen(ctx, std::nullopt, m.queryValue(QStringLiteral("income")) == u"1");
            }},
        {QStringLiteral("/money/expense/:id"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new ExpenseFormScreen(ctx, m.param(QStringLiteral("id")), false);
            }},
        {QStringLiteral("/money/account/:id"),
            placeholder(QStringLiteral("AccountDetailScreen"), {pathField(QStringLiteral("id"))})},
        {QStringLiteral("/money/dayclose"), placeholder(QStringLiteral("DayCloseScreen"))},
    };
}

} // namespace money
