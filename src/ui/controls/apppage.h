#pragma once

#include <QWidget>

#include <functional>

class EscapeLeaves;
class QFrame;
class QLabel;
class QScrollArea;
class QToolButton;

// The frame of every page: a top bar with the title and actions, and a body that scrolls vertically,
// sits at the top centre and is never wider than the maximum width (padded 16, 8, 16, 96 when padded,
// keeping the last row clear of the floating button), with an optional floating button and bottom bar.
class AppPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QList<QWidget*> actions{};     // right end of the top bar
        QWidget* fab = nullptr;      // floating at the bottom right
        QWidget* bottomBar = nullptr;
        int maxWidth = 1100;
        bool padded = true;
        std::function<void()> onBack{}; // shows a back arrow before the title
    };
    AppPage(const QString& title, QWidget* body, const Options& options, QWidget* parent = nullptr);
    AppPage(const QString& title, QWidget* body, QWidget* parent = nullptr) : AppPage(title, body, Options{}, parent) {}

    void setTitle(const QString& title);
    // On a page with a way back: true while leaving would lose work, so that Escape asks "Discard
    // changes?" first. Without it, text typed into one of the page's fields counts as work.
    void setUnsaved(std::function<bool()> unsaved);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QWidget* body() const { return body_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFab();
    QFrame* bar_;
    QLabel* title_;
    QWidget* body_;
    QScrollArea* scroll_;
    // The scrolled content until the scroll area takes it.
    QWidget* canvas_ = nullptr;
    QWidget* fab_;
    QWidget* bottomBar_;
    EscapeLeaves* escape_ = nullptr;
};

namespace ui {

// A check for AppPage::setUnsaved: true while `draft` (what the page would save) gives something other
// than it gave when the check was made, however the page's inputs came to change.
template <class Draft>
[[nodiscard]] std::function<bool()> changedSince(Draft draft)
{
    return [draft, opened = draft()] { return !(draft() == opened); };
}

} // namespace ui
