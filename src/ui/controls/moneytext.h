#pragma once

#include "ui/theme.h"

#include <QLabel>

#include <optional>

// An amount as "₹1,234.50" in tabular figures; amounts under half a paisa show as zero (never "-₹0.00").
// With sign colouring, amounts of 0 or more take the given colour (green by default) and negative ones red.
class MoneyText : public QLabel {
    Q_OBJECT
public:
    struct Options {
        bool signColor = false;
        QColor positive{};                  // colour of amounts of 0 or more when sign colouring; green when invalid
        bool bold = false;
        std::optional<theme::Text> style{}; // the body style when none
    };

    MoneyText(double amount, const Options& options, QWidget* parent = nullptr);
    explicit MoneyText(double amount, QWidget* parent = nullptr) : MoneyText(amount, Options{}, parent) {}

    void setAmount(double amount);
    [[nodiscard]] double amount() const { return amount_; }
    // The colour the amount is shown in (the theme's text colour when it follows the style).
    [[nodiscard]] QColor shownColor() const;
    // The text of an amount as this control shows it.
    [[nodiscard]] static QString textFor(double amount);

private:
    void refresh();
    double amount_;
    Options options_;
};
