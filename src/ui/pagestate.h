#pragma once

#include <QVariant>

// A page that keeps what the user typed or chose when the router builds it again in place (after a
// change of language or text size): the router hands the old page's state to its replacement.
class PageStateKeeper {
public:
    virtual ~PageStateKeeper() = default;
    [[nodiscard]] virtual QVariant pageState() const = 0;
    // Called once, right after the page is built, with what the page it replaces gave.
    virtual void restorePageState(const QVariant& state) = 0;
};
