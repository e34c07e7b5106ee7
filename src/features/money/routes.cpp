#include "features/money/routes.h"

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
            placeholder(QStringLiteral("ExpenseFormScreen"), {flagField(QStringLiteral("income"))})},
        {QStringLiteral("/money/expense/:id"),
            placeholder(QStringLiteral("ExpenseFormScreen"), {pathField(QStringLiteral("id"))})},
        {QStringLiteral("/money/account/:id"),
            placeholder(QStringLiteral("AccountDetailScreen"), {pathField(QStringLiteral("id"))})},
        {QStringLiteral("/money/dayclose"), placeholder(QStringLiteral("DayCloseScreen"))},
    };
}

} // namespace money
