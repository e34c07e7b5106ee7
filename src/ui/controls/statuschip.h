#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// A rounded pill with a status's label in bold, coloured by the status, on the same colour at 12 %.
class StatusChip : public QWidget {
    Q_OBJECT
public:
    explicit StatusChip(const QString& code, QWidget* parent = nullptr);

    void setCode(const QString& code);
    [[nodiscard]] QString code() const { return code_; }
    // The label and colour shown; a chip of another vocabulary overrides both.
    [[nodiscard]] virtual QString text() const { return labelFor(code_); }
    [[nodiscard]] virtual QColor color() const { return colorFor(code_); }

    // "Paid", "Unpaid", … through the translation; other codes capitalised with "_" as blanks.
    [[nodiscard]] static QString labelFor(const QString& code);
    // Green for settled, amber for waiting, red for owed, grey for cancelled, brand blue otherwise.
    [[nodiscard]] static QColor colorFor(const QString& code);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont chipFont() const;
    QString code_;
};

namespace ui {
// The size of a pill around the text: 8 pixels each side, 3 above and below.
[[nodiscard]] QSize pillSize(const QFont& font, const QString& text);
// A pill filling the rectangle: the colour at 12 % with fully rounded ends, the text centred in the
// colour (lifted towards white on dark surfaces).
void paintPill(QPainter& painter, const QRect& rect, const QColor& color, const QString& text, const QFont& font);
} // namespace ui
