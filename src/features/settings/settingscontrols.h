#pragma once

#include "ui/controls/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

// The building blocks every settings section lays its page out with. They show their texts as given:
// callers pass texts already translated.

// A card holding rows one under another at the card's full width, with `padding` around them and
// 4 below the card.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCard(const QList<QWidget*>& rows, int padding = 0, QWidget* parent = nullptr);
    [[nodiscard]] QFrame* frame() const { return frame_; }

private:
    QFrame* frame_;
};

// A full-width row with a semi-bold title, a grey subtitle under it and a switch at the end. A tap
// anywhere on the row toggles and calls onChange with the new value; without onChange it is disabled.
class SettingSwitch : public QAbstractButton {
    Q_OBJECT
public:
    SettingSwitch(const QString& title, const QString& subtitle, bool value,
                  std::function<void(bool)> onChange = {}, QWidget* parent = nullptr);

    [[nodiscard]] bool value() const { return isChecked(); }
    // Shows a value read again (no callback).
    void setValue(bool value);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(bool)> onChange_;
    QWidget* knob_;
};

// A grey line of help with a small icon beside it (the info icon, or a warning where a section warns).
class HelpText : public QWidget {
    Q_OBJECT
public:
    explicit HelpText(const QString& text, Icon icon = Icon::info, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;

private:
    QString text_;
    QLabel* label_;
};

// A tinted box for something the user should notice: the icon in the colour at the left, then an
// optional bold title, the text and an optional action control under it.
class NoticeBox : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title{};
        QWidget* action = nullptr;
    };
    NoticeBox(const QString& text, const QColor& color, Icon icon, const Options& options, QWidget* parent = nullptr);
    NoticeBox(const QString& text, const QColor& color, Icon icon, QWidget* parent = nullptr)
        : NoticeBox(text, color, icon, Options{}, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};
