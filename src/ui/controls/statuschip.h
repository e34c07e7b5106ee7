#pragma once

#include <QColor>
#include <QWidget>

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
