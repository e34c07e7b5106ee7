/*
 * Shows an amount of money as label text, with anything within half a paisa of zero shown as zero,
 * and colours it by sign when asked. The constructor and setAmount both go through refresh, which
 * sets the text, the theme font and the colour style. refresh is also connected to the theme's
 * changed signal, so the font and colour follow a theme switch.
 */
#include "ui/controls/moneytext.h"

#include "core/calc.h"

#include <cmath>

MoneyText::MoneyText(double amount, const Options& options, QWidget* parent)
    : QLabel(parent), amount_(amount), options_(options)
{
    setObjectName(QStringLiteral("money"));
    refresh();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &MoneyText::refresh);
}

QString MoneyText::textFor(double amount)
{
    // Half a paisa or less either side of zero is zero; adding 0.0 turns a negative zero positive.
    return calc::inr(std::abs(amount) < 0.005 ? 0.0 : amount + 0.0);
}

void MoneyText::setAmount(double amount)
{
    amount_ = amount;
    refresh();
}

QColor MoneyText::shownColor() const
{
    if (!options_.signColor)
        return theme::current().text;
    // Uses the same half-paisa cutoff as textFor, so -0.004 shows as ₹0.00 in the colour for 0 or
    // more, not in red.
    const bool negative = std::abs(amount_) >= 0.005 && amount_ < 0;
    if (negative)
        return theme::argb(theme::fixed::red);
    return options_.positive.isValid() ? options_.positive : theme::argb(theme::fixed::green);
}

void MoneyText::refresh()
{
    setText(textFor(amount_));
    const theme::Theme& t = theme::current();
    QFont f = t.font(options_.style.value_or(theme::Text::bodyMedium));
    if (options_.bold)
        f.setWeight(QFont::Bold);
    setFont(f);
    // Without sign colouring the style sheet is cleared, so the label keeps the theme's own text
    // colour.
    setStyleSheet(options_.signColor ? QStringLiteral("color: %1;").arg(shownColor().name()) : QString());
}
