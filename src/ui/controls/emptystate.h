#pragma once

#include "ui/controls/icons.h"

#include <QWidget>

#include <functional>

// What a list shows when it has nothing: an icon in a tinted circle, a title, a message, and a filled
// button with an add icon when an action is given.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString message{};
        QString actionLabel{};
        std::function<void()> action{};
    };
    EmptyState(Icon icon, const QString& title, const Options& options, QWidget* parent = nullptr);
    EmptyState(Icon icon, const QString& title, QWidget* parent = nullptr) : EmptyState(icon, title, Options{}, parent) {}
};
