#pragma once

#include "ui/controls/icons.h"
#include "ui/controls/settingswitch.h"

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

// A grey line of help with a small icon beside it (the info icon, or a warning where a section warns).
class HelpText : public QWidget {
    Q_OBJECT
public:
    explicit HelpText(const QString& text, Icon icon = Icon::info, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;
    void setText(const QString& text);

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
