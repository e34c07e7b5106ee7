#pragma once

#include <QUrl>
#include <QWidget>

namespace platform {
class UrlOpener;
}

// The maker's brand marks. The pictures live in the application's assets ("assets/brand/…"); the light or
// reversed form follows the theme's brightness at once.
namespace brand {

// The maker's web site, opened by the credit line.
[[nodiscard]] QUrl makerUrl();
// The asset path of a picture ("assets/brand/ombrevale-mark.svg"); `white` wins over `dark`.
[[nodiscard]] QString lockupAsset(bool dark, bool white);
[[nodiscard]] QString markAsset(bool dark);
// Registers the brand pictures with Qt's resources (idempotent).
void initAssets();

} // namespace brand

// The maker's lockup at the given height, its width following the picture's proportions; white on
// coloured backgrounds, else the reversed form on a dark theme.
class OmbrevaleLogo : public QWidget {
    Q_OBJECT
public:
    explicit OmbrevaleLogo(double height, bool white = false, QWidget* parent = nullptr);
    [[nodiscard]] QString asset() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double height_;
    bool white_;
};

// The maker's square mark (22 × 22 where the shell shows it); reversed on a dark theme.
class OmbrevaleMark : public QWidget {
    Q_OBJECT
public:
    explicit OmbrevaleMark(int size = 22, QWidget* parent = nullptr);
    [[nodiscard]] QString asset() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The credit line: "Kestrune by " (or "by ") at 0.72 × size, weight 500, then the lockup at size high.
// Tapping it opens the maker's web site through the URL opener (when one is given) and emits activated.
class ByOmbrevale : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double size = 15;
        bool white = false;
        bool centred = true;
        bool withProductName = true;
        platform::UrlOpener* urls = nullptr;
    };
    explicit ByOmbrevale(const Options& options, QWidget* parent = nullptr);
    explicit ByOmbrevale(QWidget* parent = nullptr) : ByOmbrevale(Options{}, parent) {}

    [[nodiscard]] QString text() const;
    [[nodiscard]] double textSize() const { return options_.size * 0.72; }

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    Options options_;
    QWidget* row_;
    class QLabel* label_;
    bool pressed_ = false;
    bool hovered_ = false;
};

// A centred credit line of size 15 with the product name, 28 above and 8 below: the end of a page.
class OmbrevaleFooter : public QWidget {
    Q_OBJECT
public:
    explicit OmbrevaleFooter(platform::UrlOpener* urls = nullptr, QWidget* parent = nullptr);
};
