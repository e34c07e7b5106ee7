/*
 * Supplies the maker's brand pictures and the widgets that draw them. Asset-path helpers choose
 * the light, reversed or white SVG. A process-wide renderer cache loads each picture from Qt
 * resources on first use, and the logo, mark and credit-line widgets all paint through that cache.
 * Each widget asks the current theme for its brightness when it paints and repaints on the theme
 * notifier's changed signal, so the picture swaps without being rebuilt. The credit line tracks
 * press and hover itself, draws a rounded highlight behind its row, and on a completed tap opens
 * the maker URL through an optional opener before emitting activated.
 */
#include "ui/brand.h"

#include "platform/platform.h"
#include "services/pdf_fonts.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QUrl>

// The brand pictures are compiled into this static library; make sure the linker keeps them.
static void initBrandResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it is called from this file-scope
    // helper rather than from brand::initAssets directly.
    Q_INIT_RESOURCE(brand);
    Q_INIT_RESOURCE(brand_png);
}

namespace brand {

QUrl makerUrl() { return QUrl(QStringLiteral("https://") + pdf_fonts::makerDomain()); }

QString lockupAsset(bool dark, bool white)
{
    if (white)
        return QStringLiteral("assets/brand/ombrevale-lockup-white.svg");
    return dark ? QStringLiteral("assets/brand/ombrevale-lockup-reversed.svg") : QStringLiteral("assets/brand/ombrevale-lockup.svg");
}

QString markAsset(bool dark)
{
    return dark ? QStringLiteral("assets/brand/ombrevale-mark-reversed.svg") : QStringLiteral("assets/brand/ombrevale-mark.svg");
}

void initAssets()
{
    // A function-local static is initialised once per process, and thread-safely, so repeated
    // calls register the resources only the first time.
    static const bool done = [] {
        initBrandResources();
        return true;
    }();
    (void)done;
}

} // namespace brand

namespace {

QSvgRenderer& renderer(const QString& asset)
{
    // One renderer per picture for the whole run: the pictures never change.
    static QHash<QString, QSvgRenderer*> cache;
    // cache[asset] inserts a null pointer for a new key, so the reference is filled in place.
    // Renderers are never deleted and live until exit.
    QSvgRenderer*& r = cache[asset];
    if (!r) {
        brand::initAssets();
        // Resources are registered before the first load because the ":/" path resolves only after
        // Q_INIT_RESOURCE has run.
        r = new QSvgRenderer(QStringLiteral(":/") + asset);
    }
    return *r;
}

void repaintOnThemeChange(QWidget* widget)
{
    // With the widget as context, the connection is dropped when the widget is destroyed.
    // qOverload selects the no-argument update() among its overloads.
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, widget, qOverload<>(&QWidget::update));
}

} // namespace

OmbrevaleLogo::OmbrevaleLogo(double height, bool white, QWidget* parent) : QWidget(parent), height_(height), white_(white)
{
    setObjectName(QStringLiteral("ombrevale_logo"));
    setAccessibleName(QStringLiteral("Ombrevale"));
    // The size is taken once, from the picture for the theme at construction. A later theme change
    // scales the other picture into the same rectangle.
    setFixedSize(sizeHint());
    repaintOnThemeChange(this);
}

QString OmbrevaleLogo::asset() const { return brand::lockupAsset(theme::current().isDark(), white_); }

QSize OmbrevaleLogo::sizeHint() const
{
    const QSize natural = renderer(asset()).defaultSize();
    // When the renderer reports no size, the fallback box is 4.4 times the height: a height of 15
    // gives 66 × 15.
    if (natural.isEmpty())
        return {static_cast<int>(height_ * 4.4), static_cast<int>(std::ceil(height_))};
    // The width keeps the picture's aspect ratio, rounded up so the whole picture fits: a 205 × 50
    // picture at height 15 gives ceil(61.5) = 62 × 15.
    return {static_cast<int>(std::ceil(height_ * natural.width() / natural.height())), static_cast<int>(std::ceil(height_))};
}

void OmbrevaleLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // render stretches the picture over the whole widget rectangle.
    renderer(asset()).render(&p, QRectF(rect()));
}

OmbrevaleMark::OmbrevaleMark(int size, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ombrevale_mark"));
    setAccessibleName(QStringLiteral("Ombrevale"));
    setFixedSize(size, size);
    repaintOnThemeChange(this);
}

QString OmbrevaleMark::asset() const { return brand::markAsset(theme::current().isDark()); }

void OmbrevaleMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    renderer(asset()).render(&p, QRectF(rect()));
}

ByOmbrevale::ByOmbrevale(const Options& options, QWidget* parent) : QWidget(parent), options_(options)
{
    setObjectName(QStringLiteral("by_ombrevale"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(pdf_fonts::makerDomain());
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The label and lockup sit in their own row, so hit-testing and the highlight use the row's
    // geometry rather than the whole widget, which can be wider when left-aligned.
    row_ = new QWidget;
    auto* row = new QHBoxLayout(row_);
    // The inset is the pressable area around the content.
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(0);
    label_ = new QLabel(text());
    label_->setObjectName(QStringLiteral("by_text"));
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addWidget(new OmbrevaleLogo(options.size, options.white), 0, Qt::AlignVCenter);
    if (options.centred)
        outer->addWidget(row_, 0, Qt::AlignCenter);
    else {
        outer->addWidget(row_, 0, Qt::AlignLeft | Qt::AlignVCenter);
        // The trailing stretch holds the row against the left edge.
        outer->addStretch(1);
    }
    // refresh runs once now, so the label has its font and colour before the first theme change.
    // The connection repeats it on every change.
    refresh();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &ByOmbrevale::refresh);
}

QString ByOmbrevale::text() const
{
    return options_.withProductName ? QStringLiteral("Kestrune by ") : QStringLiteral("by ");
}

void ByOmbrevale::refresh()
{
    const theme::Theme& t = theme::current();
    QFont f = t.font(textSize(), QFont::Medium);
    // The credit line keeps its proportions to the logo: its text is sized like the picture, not scaled,
    // and keeps its fraction (9.36 at size 13), which a whole pixel size would round away.
    f.setPointSizeF(textSize() * 72.0 / label_->logicalDpiY());
    label_->setFont(f);
    const QColor color = options_.white ? theme::argb(0xB3FFFFFF) : theme::withAlpha(t.text, 0.7);
    // HexArgb keeps the alpha channel in the colour name passed to the style sheet.
    label_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
}

void ByOmbrevale::paintEvent(QPaintEvent*)
{
    // At rest nothing is drawn, because the label and lockup are child widgets that paint
    // themselves.
    if (!pressed_ && !hovered_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(row_->geometry()), 8, 8);
    const QColor base = options_.white ? QColor(Qt::white) : theme::current().text;
    // A press shows a stronger tint (0.12 alpha) than hover (0.05).
    p.fillPath(box, theme::withAlpha(base, pressed_ ? 0.12 : 0.05));
}

void ByOmbrevale::mousePressEvent(QMouseEvent* event)
{
    // Only a left press inside the row starts a tap, so the margins around a centred row do
    // nothing.
    if (event->button() == Qt::LeftButton && row_->geometry().contains(event->position().toPoint())) {
        pressed_ = true;
        update();
    }
}

void ByOmbrevale::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap needs both the press and the release inside the row, so dragging out before release
    // cancels it. pressed_ is cleared and the widget repainted either way.
    const bool tap = pressed_ && row_->geometry().contains(event->position().toPoint());
    pressed_ = false;
    update();
    if (!tap)
        return;
    // Without an opener the tap still emits activated, and the opener's result is ignored.
    if (options_.urls)
        (void)options_.urls->openUrl(brand::makerUrl());
    Q_EMIT activated();
}

void ByOmbrevale::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void ByOmbrevale::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

OmbrevaleFooter::OmbrevaleFooter(platform::UrlOpener* urls, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ombrevale_footer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 28, 0, 8);
    column->addWidget(new ByOmbrevale({.size = 15, .white = false, .centred = true, .withProductName = true, .urls = urls}));
}
