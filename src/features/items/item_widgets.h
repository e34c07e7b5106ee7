#pragma once

#include "core/item.h"

#include <QColor>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <optional>

// The small display controls every item screen shares: the item's picture or initials, its stock line,
// a batch's expiry pill and a label-over-figure block. They hold no state and read no database; the
// owner builds them again when its data changes.
namespace items {

// Whole calendar days from today to the date of an expiry text ("yyyy-MM-dd", or an ISO date and time
// whose time never counts): 0 today, -1 yesterday. None for no text or a text that is not a date.
[[nodiscard]] std::optional<int> daysToExpiry(const std::optional<QString>& text,
                                              const QDate& today = QDate::currentDate());

// What an expiry chip shows: its text and colour, and whether it is a pill or plain grey text.
struct ExpiryLook {
    QString text;
    QColor color;
    bool pill = true;
};
// Red "Expired dd/MM/yyyy" before today; amber "dd/MM/yyyy · today" or "· N days" up to 30 days ahead;
// green with the date alone after that; plain grey "No expiry" without a readable date.
[[nodiscard]] ExpiryLook expiryLook(const std::optional<QString>& text, const QDate& today = QDate::currentDate());

// What a stock line shows: the text, a fixed colour (invalid: the owner's own text colour) and whether
// it is a figure (semi-bold) rather than a grey word.
struct StockLook {
    QString text;
    QColor color;
    bool figure = false;
};
// "Service" for a service, "12 PCS" for a stock-tracked item (red at 0 or below, or when low), else
// "Not tracked".
[[nodiscard]] StockLook stockLook(const Item& item);

// The item's picture cropped to a rounded square, or a tinted square with its initials (a service:
// the service icon in teal). Pictures come only from small regular files, read with a bounded
// allocation; anything else shows the square.
class ItemAvatar : public QWidget {
    Q_OBJECT
public:
    ItemAvatar(const Item& item, double size, QWidget* parent = nullptr);

    // Up to two letters, upper-cased: the first character of the first two words of the trimmed name;
    // "?" for a blank name.
    [[nodiscard]] static QString initials(const QString& name);

    // Shows the initials of another name (a form redraws the square as the name is typed).
    void setName(const QString& name);

    [[nodiscard]] bool showsPicture() const { return !picture_.isNull(); }
    [[nodiscard]] bool isService() const { return service_; }
    [[nodiscard]] QString initialsText() const { return initials_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    bool service_;
    QString initials_;
    QImage picture_;
};

// The item's stock as one short line in the owner's base font (see stockLook).
class StockText : public QLabel {
    Q_OBJECT
public:
    StockText(const Item& item, const QFont& base, QWidget* parent = nullptr);
};

// How close a batch's expiry is, as a coloured pill (see expiryLook).
class ExpiryChip : public QWidget {
    Q_OBJECT
public:
    explicit ExpiryChip(const std::optional<QString>& expiry, const QDate& today = QDate::currentDate(),
                        QWidget* parent = nullptr);

    [[nodiscard]] const ExpiryLook& look() const { return look_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont chipFont() const;
    ExpiryLook look_;
};

// A grey label over a prominent figure, for the item page's header.
class StatBlock : public QWidget {
    Q_OBJECT
public:
    // An invalid colour takes the theme's text colour; `large` gives the bigger figure.
    StatBlock(const QString& label, const QString& value, const QColor& color = {}, bool large = false,
              QWidget* parent = nullptr);

    [[nodiscard]] QLabel* valueLabel() const { return value_; }

private:
    void refresh();
    QColor color_;
    bool large_;
    QLabel* label_;
    QLabel* value_;
};

} // namespace items
