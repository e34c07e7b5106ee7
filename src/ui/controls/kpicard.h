#pragma once

#include "ui/controls/icons.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class FitLabel;

// A figure card: an icon in a tinted box and a label, the value large (shrunk to fit the width), and a
// caption under it. Reacts to a tap when it has an action.
class KpiCard : public QFrame {
    Q_OBJECT
public:
    struct Options {
        std::optional<Icon> icon{};
        QColor color{}; // the theme's primary colour when invalid
        std::function<void()> onTap{};
        QString caption{};
    };
    KpiCard(const QString& label, const QString& value, const Options& options, QWidget* parent = nullptr);
    KpiCard(const QString& label, const QString& value, QWidget* parent = nullptr) : KpiCard(label, value, Options{}, parent) {}

    void setValue(const QString& value);
    void setCaption(const QString& caption);
    // The colour of the icon and figure; the theme's primary colour when invalid.
    void setColor(const QColor& color);
    [[nodiscard]] QString value() const;

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    Options options_;
    QWidget* iconBox_ = nullptr;
    QLabel* label_;
    FitLabel* value_;
    QLabel* caption_;
};

// A one-line label whose font shrinks (never grows) so that its text fits its width.
class FitLabel : public QWidget {
    Q_OBJECT
public:
    explicit FitLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] QString text() const { return text_; }
    // The font the text is drawn in at the current width.
    [[nodiscard]] QFont fittedFont() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
