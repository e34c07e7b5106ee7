#pragma once

#include <QWidget>

class QStackedWidget;

// The frame around the tab pages. The router adds the tab pages to pageStack() and tells the frame the
// path shown, so that a navigation frame can highlight its destination. A derived frame places
// pageStack() in its own layout.
class ShellFrame : public QWidget {
    Q_OBJECT
public:
    explicit ShellFrame(QWidget* parent = nullptr);

    [[nodiscard]] QStackedWidget* pageStack() const { return pages_; }
    // The path of the tab page now shown (without the query).
    virtual void setLocation(const QString& path);
    [[nodiscard]] QString currentPath() const { return path_; }

private:
    QStackedWidget* pages_;
    QString path_;
};

// A frame that shows the tab page alone, until the navigation shell takes its place.
[[nodiscard]] ShellFrame* makePlainShell();
