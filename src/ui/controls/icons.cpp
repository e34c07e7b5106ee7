/*
 * Builds each application icon as a small SVG document and wraps it for Qt. A per-icon fragment of
 * shapes is looked up by body(), then svg() substitutes the colour and fill placeholders and wraps
 * the fragment in a 24 by 24 group that sets stroke colour, opacity, width, caps and joins. icon()
 * hands out a QIcon backed by SvgIconEngine, which keeps only the icon, colour and form and
 * renders a fresh SVG on every paint. pixmap() renders the same document once into a transparent
 * pixmap sized for a device pixel ratio.
 */
#include "ui/controls/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace icons {

namespace {

// Shapes with fill="{f}" are tinted in the selected form; every stroke takes the icon's colour.
const char* body(Icon icon)
{
    // Returns a fragment of SVG elements with no root: svg() supplies the enclosing svg element
    // and the styled group. A fill placeholder marks the shapes that get the tint in the selected
    // form. A shape without one inherits the group's fill of none and stays an outline.
    switch (icon) {
    case Icon::dashboard:
        return R"(<rect fill="{f}" x="3.5" y="3.5" width="7.5" height="9.5" rx="2"/><rect fill="{f}" x="13" y="3.5" width="7.5" height="5.5" rx="2"/>
<rect fill="{f}" x="13" y="11" width="7.5" height="9.5" rx="2"/><rect fill="{f}" x="3.5" y="15" width="7.5" height="5.5" rx="2"/>)";
    case Icon::pointOfSale:
        return R"(<rect fill="{f}" x="3" y="10" width="18" height="10.5" rx="2"/><path d="M7 10V3.5h10V10M7 14h2M11 14h2M15 14h2M7 17.5h10"/>)";
    case Icon::receipt:
        return R"(<path fill="{f}" d="M5.5 2.5h13v19l-2.2-1.5-2.1 1.5-2.2-1.5-2.2 1.5-2.1-1.5-2.2 1.5z"/><path d="M9 7.5h6M9 11h6M9 14.5h3.5"/>)";
    case Icon::bag:
        return R"(<path fill="{f}" d="M4.5 8h15l-1.2 12.5H5.7z"/><path d="M8.5 10.5V7a3.5 3.5 0 0 1 7 0v3.5"/>)";
    case Icon::people:
        return R"(<circle fill="{f}" cx="9" cy="8" r="3.3"/><path fill="{f}" d="M2.8 19.5c0-3.4 2.8-5.7 6.2-5.7s6.2 2.3 6.2 5.7z"/>
<path d="M15.5 4.9a3.2 3.2 0 0 1 0 6.2M17.3 14.2c2.3.7 3.9 2.6 3.9 5.3"/>)";
    case Icon::inventory:
        return R"(<path fill="{f}" d="M3.5 7.5 12 3.2l8.5 4.3v9L12 20.8l-8.5-4.3z"/><path d="M3.5 7.5 12 11.8l8.5-4.3M12 11.8v9M7.8 5.3l8.4 4.3"/>)";
    case Icon::wallet:
        return R"(<rect fill="{f}" x="3" y="6.5" width="18" height="14" rx="2.5"/><path d="M6 6.5l9.5-3.2 1.4 3.2M15.5 13.5h2.5"/>)";
    case Icon::barChart:
        return R"(<rect fill="{f}" x="4" y="12" width="4" height="8.5" rx="1"/><rect fill="{f}" x="10" y="4" width="4" height="16.5" rx="1"/>
<rect fill="{f}" x="16" y="8.5" width="4" height="12" rx="1"/>)";
    case Icon::bank:
        return R"(<path fill="{f}" d="M3 9.5 12 4l9 5.5z"/><path d="M5.5 12v5.5M10 12v5.5M14 12v5.5M18.5 12v5.5M3 20.5h18"/>)";
    case Icon::settings:
        // This icon overrides the group's stroke width and line cap on its last path, so those
        // strokes keep the same width in both forms.
        return R"(<circle fill="{f}" cx="12" cy="12" r="6.3"/><circle cx="12" cy="12" r="2.4"/>
<path stroke-width="3.2" stroke-linecap="butt" d="M12 2.6v3.2M12 18.2v3.2M2.6 12h3.2M18.2 12h3.2M5.35 5.35l2.26 2.26M16.39 16.39l2.26 2.26M5.35 18.65l2.26-2.26M16.39 7.61l2.26-2.26"/>)";
    case Icon::home:
        return R"(<path fill="{f}" d="M4 10.5 12 4l8 6.5V20a1 1 0 0 1-1 1h-4.5v-6h-5v6H5a1 1 0 0 1-1-1z"/>)";
    case Icon::grid:
        return R"(<rect fill="{f}" x="4" y="4" width="6.5" height="6.5" rx="1.6"/><rect fill="{f}" x="13.5" y="4" width="6.5" height="6.5" rx="1.6"/>
<rect fill="{f}" x="4" y="13.5" width="6.5" height="6.5" rx="1.6"/><rect fill="{f}" x="13.5" y="13.5" width="6.5" height="6.5" rx="1.6"/>)";
    case Icon::add: return R"(<path d="M12 5v14M5 12h14"/>)";
    case Icon::search: return R"(<circle fill="{f}" cx="10.5" cy="10.5" r="6"/><path d="M15 15l5 5"/>)";
    case Icon::calendar:
        return R"(<rect fill="{f}" x="3.5" y="5" width="17" height="15.5" rx="2.5"/><path d="M3.5 9.5h17M8 3v4M16 3v4M8 13.5h2M14 13.5h2M8 16.8h2"/>)";
    case Icon::close: return R"(<path d="M6 6l12 12M18 6 6 18"/>)";
    case Icon::chevronRight: return R"(<path d="M9.5 6l6 6-6 6"/>)";
    case Icon::chevronLeft: return R"(<path d="M14.5 6l-6 6 6 6"/>)";
    case Icon::chevronDown: return R"(<path d="M6 9.5l6 6 6-6"/>)";
    case Icon::unfold: return R"(<path d="M8 9l4-4 4 4M8 15l4 4 4-4"/>)";
    case Icon::store:
        return R"(<path fill="{f}" d="M4.5 11v9.5h15V11"/><path d="M3 9.5 5 4h14l2 5.5a3 3 0 0 1-6 0 3 3 0 0 1-6 0 3 3 0 0 1-6 0M10 20.5v-5h4v5"/>)";
    case Icon::swap: return R"(<path d="M7 4 4 7l3 3M4 7h14M17 14l3 3-3 3M20 17H6"/>)";
    case Icon::addBox: return R"(<rect fill="{f}" x="3.5" y="3.5" width="17" height="17" rx="3"/><path d="M12 8v8M8 12h8"/>)";
    case Icon::paymentIn:
        return R"(<path d="M12 3v11M7.5 9.5 12 14l4.5-4.5"/><path fill="{f}" d="M4 15v3.5A1.5 1.5 0 0 0 5.5 20h13a1.5 1.5 0 0 0 1.5-1.5V15"/>)";
    case Icon::paymentOut:
        return R"(<path d="M12 14V3M7.5 7.5 12 3l4.5 4.5"/><path fill="{f}" d="M4 15v3.5A1.5 1.5 0 0 0 5.5 20h13a1.5 1.5 0 0 0 1.5-1.5V15"/>)";
    case Icon::rupee:
        return R"(<circle fill="{f}" cx="12" cy="12" r="9"/><path d="M8.8 7.8h6.4M8.8 10.8h6.4M11.3 7.8c3 0 3 3 0 3H8.8l4.8 5.4"/>)";
    case Icon::quote:
        return R"(<path fill="{f}" d="M6 3h8.5l4 4v14H6z"/><path d="M14.5 3v4h4M9 12h6.5M9 16h4.5"/>)";
    case Icon::salesReturn: return R"(<path d="M9 5 4 10l5 5M4 10h10.5a5 5 0 0 1 0 10H10"/>)";
    case Icon::truck:
        return R"(<path fill="{f}" d="M2.5 5.5h11v10.5h-11z"/><path fill="{f}" d="M13.5 9h4l3.5 4v3h-7.5z"/>
<circle cx="7" cy="17.8" r="1.9"/><circle cx="17" cy="17.8" r="1.9"/>)";
    case Icon::clipboard:
        return R"(<rect fill="{f}" x="5" y="4.5" width="14" height="16.5" rx="2"/><path d="M9 3h6v3H9zM9 11h6M9 15h4"/>)";
    case Icon::personAdd:
        return R"(<circle fill="{f}" cx="10" cy="8" r="3.5"/><path fill="{f}" d="M3.5 20c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6z"/><path d="M19 7.5v6M16 10.5h6"/>)";
    case Icon::check: return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    case Icon::back: return R"(<path d="M19 12H5M11 6l-6 6 6 6"/>)";
    case Icon::edit: return R"(<path fill="{f}" d="M4 20l1-4.5L15.5 5a2.1 2.1 0 0 1 3 3L8 18.5z"/><path d="M13.5 7l3 3"/>)";
    case Icon::trash:
        return R"(<path fill="{f}" d="M6 7h12l-1 13.5H7z"/><path d="M4 7h16M9.5 7V4h5v3M10 11v5.5M14 11v5.5"/>)";
    case Icon::more:
        // These dots use currentColor instead of the placeholder, so svg() gives them the icon's
        // colour as a solid fill in both the plain and the selected form.
        return R"(<circle cx="12" cy="5.5" r="1.4" fill="currentColor"/><circle cx="12" cy="12" r="1.4" fill="currentColor"/><circle cx="12" cy="18.5" r="1.4" fill="currentColor"/>)";
    case Icon::print:
        return R"(<path d="M7 9V3.5h10V9"/><rect fill="{f}" x="3.5" y="9" width="17" height="8" rx="2"/><path d="M7 14h10v6.5H7z"/>)";
    case Icon::share:
        return R"(<circle fill="{f}" cx="18" cy="5.5" r="2.5"/><circle fill="{f}" cx="6" cy="12" r="2.5"/><circle fill="{f}" cx="18" cy="18.5" r="2.5"/>
<path d="M8.2 10.8l7.6-4.1M8.2 13.2l7.6 4.1"/>)";
    case Icon::filter: return R"(<path fill="{f}" d="M4 5h16l-6 7.5V19l-4 2v-8.5z"/>)";
    case Icon::scan: return R"(<path d="M4 8V5h3M17 5h3v3M20 16v3h-3M7 19H4v-3M8 9v6M11 9v6M13.5 9v6M16 9v6"/>)";
    case Icon::info: return R"(<circle fill="{f}" cx="12" cy="12" r="9"/><path d="M12 11v5.5M12 7.6v.2"/>)";
    case Icon::warning: return R"(<path fill="{f}" d="M12 3.5 21.5 20h-19z"/><path d="M12 10v4.5M12 17.2v.2"/>)";
    case Icon::download: return R"(<path d="M12 4v11M7.5 10.5 12 15l4.5-4.5M5 20h14"/>)";
    case Icon::upload: return R"(<path d="M12 15V4M7.5 8.5 12 4l4.5 4.5M5 20h14"/>)";
    case Icon::flash: return R"(<path fill="{f}" d="M13 3 5.5 13.5H11L10 21l8-11h-5.5z"/>)";
    case Icon::keyboard: return R"(<rect fill="{f}" x="2.5" y="6" width="19" height="12" rx="2"/><path d="M6 10h.01M9.3 10h.01M12.6 10h.01M15.9 10h.01M18 10h.01M6 13.2h.01M18 13.2h.01M8.5 15h7"/>)";
    case Icon::phone:
        return R"(<path fill="{f}" d="M6.5 3.5h3l1.5 4.5-2 1.5a11 11 0 0 0 5.5 5.5l1.5-2 4.5 1.5v3a2 2 0 0 1-2 2A16 16 0 0 1 4.5 5.5a2 2 0 0 1 2-2z"/>)";
    case Icon::chat:
        return R"(<path fill="{f}" d="M4 5.5A1.5 1.5 0 0 1 5.5 4h13A1.5 1.5 0 0 1 20 5.5v10a1.5 1.5 0 0 1-1.5 1.5H10l-4.5 3.5V17h0A1.5 1.5 0 0 1 4 15.5z"/><path d="M8 9h8M8 12.5h5"/>)";
    case Icon::bell:
        return R"(<path fill="{f}" d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z"/><path d="M10 20.5h4"/>)";
    case Icon::mail:
        return R"(<rect fill="{f}" x="3.5" y="5.5" width="17" height="13" rx="2"/><path d="M4 7l8 6 8-6"/>)";
    case Icon::verified:
        return R"(<circle fill="{f}" cx="12" cy="12" r="9"/><path d="M8 12.2l2.8 2.8L16.2 9.5"/>)";
    case Icon::tune:
        return R"(<path d="M4 7h9M17 7h3M4 17h3M11 17h9"/><circle fill="{f}" cx="15" cy="7" r="2.2"/><circle fill="{f}" cx="9" cy="17" r="2.2"/>)";
    case Icon::warehouse:
        return R"(<path fill="{f}" d="M3.5 20.5V8.5L12 4l8.5 4.5v12"/><path d="M7.5 20.5v-8h9v8M7.5 15.5h9"/>)";
    case Icon::category:
        return R"(<path fill="{f}" d="M12 3.5 16.5 11h-9z"/><circle fill="{f}" cx="17" cy="17" r="3.5"/><rect fill="{f}" x="3.5" y="13.5" width="7" height="7" rx="1.2"/>)";
    case Icon::lock:
        return R"(<rect fill="{f}" x="4.5" y="10.5" width="15" height="10" rx="2.2"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3M12 14.5v2.5"/>)";
    case Icon::history:
        return R"(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3L4 9.4M4 4.5v4.9h4.9M12 8v4.5l3 2"/>)";
    case Icon::palette:
        return R"(<path fill="{f}" d="M12 3.5a8.5 8.5 0 0 0 0 17c1.3 0 1.8-.9 1.5-1.9-.4-1.2.3-2.3 1.6-2.3h2.1a3.3 3.3 0 0 0 3.3-3.3C20.5 7.6 16.7 3.5 12 3.5z"/>
<circle cx="7.8" cy="11.5" r=".6"/><circle cx="10" cy="7.6" r=".6"/><circle cx="14.5" cy="7.6" r=".6"/>)";
    case Icon::searchOff:
        return R"(<circle fill="{f}" cx="10.5" cy="10.5" r="6"/><path d="M15 15l5 5M8.3 8.3l4.4 4.4M12.7 8.3l-4.4 4.4"/>)";
    case Icon::sparkle:
        return R"(<path fill="{f}" d="M10 3.5l1.8 4.7 4.7 1.8-4.7 1.8L10 16.5l-1.8-4.7L3.5 10l4.7-1.8z"/><path d="M17.5 14.5l.9 2.1 2.1.9-2.1.9-.9 2.1-.9-2.1-2.1-.9 2.1-.9z"/>)";
    case Icon::openInFull: return R"(<path d="M14 4h6v6M20 4l-7 7M10 20H4v-6M4 20l7-7"/>)";
    case Icon::brightnessAuto:
        return R"(<circle fill="{f}" cx="12" cy="12" r="8.5"/><path d="M8.8 15.5 12 7.5l3.2 8M9.9 12.8h4.2"/>)";
    case Icon::lightMode:
        return R"(<circle fill="{f}" cx="12" cy="12" r="4"/><path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4"/>)";
    case Icon::darkMode: return R"(<path fill="{f}" d="M20 14.5A8 8 0 0 1 9.5 4a8 8 0 1 0 10.5 10.5z"/>)";
    case Icon::language:
        return R"(<circle fill="{f}" cx="12" cy="12" r="8.5"/><path d="M3.5 12h17M12 3.5c-2.4 2.4-3.5 5.2-3.5 8.5s1.1 6.1 3.5 8.5c2.4-2.4 3.5-5.2 3.5-8.5S14.4 5.9 12 3.5z"/>)";
    case Icon::banknotes:
        return R"(<rect fill="{f}" x="2.5" y="6" width="16" height="10" rx="1.5"/><circle cx="10.5" cy="11" r="2.3"/>
<path d="M5.5 9v4M15.5 9v4M5.5 19h16V10"/>)";
    case Icon::qrCode:
        return R"(<rect fill="{f}" x="3.5" y="3.5" width="6.5" height="6.5" rx="1"/><rect fill="{f}" x="14" y="3.5" width="6.5" height="6.5" rx="1"/>
<rect fill="{f}" x="3.5" y="14" width="6.5" height="6.5" rx="1"/><path d="M14 14h2.5v2.5M20.5 14v2.5M14 20.5h2.5M19 19h1.5v1.5"/>)";
    case Icon::creditCard:
        return R"(<rect fill="{f}" x="2.5" y="5" width="19" height="14" rx="2.5"/><path d="M2.5 9.5h19M6 15h4"/>)";
    case Icon::piggyBank:
        return R"(<path fill="{f}" d="M5 11.5C5 8 8.3 5.5 12.5 5.5c1.6 0 3.1.4 4.3 1l2.2-1.5v3.3c.8.8 1.3 1.8 1.5 2.7H21.5v3.5h-1.8c-.5 1.1-1.4 2-2.5 2.7V20h-3v-1.5h-3V20h-3v-3C6 15.9 5 13.9 5 11.5z"/>
<path d="M5 11.5c-1.4 0-2.5-.8-2.5-2M10 8.5h4"/><circle cx="16.5" cy="10.5" r=".6"/>)";
    case Icon::remove: return R"(<path d="M5 12h14"/>)";
    case Icon::designServices:
        return R"(<path fill="{f}" d="M3.5 7.5l4-4 13 13-4 4z"/><path d="M7 9.5l1.5-1.5M10 12.5l1.5-1.5M13 15.5l1.5-1.5"/>
<path fill="{f}" d="M4 20l.8-3.6L16.6 4.6a1.9 1.9 0 0 1 2.8 2.8L7.6 19.2z"/>)";
    case Icon::trendUp: return R"(<path d="M3 17l6-6 4 4 8-8M15 7h6v6"/>)";
    case Icon::trendDown: return R"(<path d="M3 7l6 6 4-4 8 8M15 17h6v-6"/>)";
    case Icon::camera:
        return R"(<path fill="{f}" d="M3 8.5A1.5 1.5 0 0 1 4.5 7h3l1.5-2.5h6L16.5 7h3A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z"/><circle cx="12" cy="12.5" r="3.5"/>)";
    }
    // Reached only for a value outside the listed enumerators. The empty fragment yields a valid
    // SVG with an empty group, so nothing is drawn.
    return "";
}

// A QIcon engine that keeps only the icon, colour and form, and draws from vector data at whatever
// size Qt asks for. No rendered pixmaps are cached; each paint rebuilds the SVG.
class SvgIconEngine : public QIconEngine {
public:
    SvgIconEngine(Icon icon, QColor color, bool filled) : icon_(icon), color_(std::move(color)), filled_(filled) {}

    // The state argument is ignored, so on and off icons look the same. Only the mode changes the
    // result.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Works on a copy so that dimming for the disabled mode never changes the stored colour.
        // For example, an opaque colour becomes alpha 0.38; svg() then writes stroke-opacity 0.380
        // and, in the selected form, fill-opacity 0.38 × 0.28 = 0.106.
        QColor c = color_;
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38f);
        // The document is built and parsed on every paint, so a change to svg() shows up in all
        // live icons without any cache to clear.
        QSvgRenderer renderer(svg(icon_, c, filled_));
        renderer.render(painter, QRectF(rect));
    }

    // Qt asks for pixmaps when it needs a bitmap, for example in some styles or for window icons.
    // This starts from a transparent pixmap so the parts outside the strokes stay see-through,
    // then reuses paint() so both paths share the disabled dimming.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // QIcon calls clone() when an icon that shares this engine is detached. Copying the three
    // fields is enough, because they are all the state the engine has.
    [[nodiscard]] QIconEngine* clone() const override { return new SvgIconEngine(icon_, color_, filled_); }

private:
    Icon icon_;
    QColor color_;
    bool filled_;
};

} // namespace

// Produces the full standalone SVG. The stroke opacity comes from the colour's alpha, while the
// outline stroke width is 1.7 and the selected stroke width is 2.
QByteArray svg(Icon icon, const QColor& color, bool filled)
{
    // HexRgb drops the alpha channel, so transparency is carried separately by stroke-opacity and
    // fill-opacity. An SVG renderer might not read an eight-digit colour.
    const QString hex = color.name(QColor::HexRgb);
    // Three decimals give, for example, 0.5 → "0.500". QString::number with 'f' uses the C locale,
    // so the decimal point is never a comma.
    const QString opacity = QString::number(color.alphaF(), 'f', 3);
    QString shapes = QString::fromUtf8(body(icon));
    // In the selected form the tint is the icon colour at 28% of its alpha. An opaque colour gives
    // fill-opacity 0.280, and a colour at alpha 0.5 gives 0.140. In the plain form the placeholder
    // becomes an explicit fill of none.
    shapes.replace(QStringLiteral("fill=\"{f}\""),
                   filled ? QStringLiteral("fill=\"%1\" fill-opacity=\"%2\"").arg(hex).arg(color.alphaF() * 0.28, 0, 'f', 3)
                          : QStringLiteral("fill=\"none\""));
    // Replaces every occurrence of currentColor, so no shape is left depending on an inherited CSS
    // colour, which an SVG loaded from bytes would not have.
    shapes.replace(QStringLiteral("currentColor"), hex);
    // The group's fill of none is the default for shapes without their own fill. Its stroke
    // attributes reach every child that does not override them. Rounded caps and joins keep short
    // segments visible as dots.
    const QString doc = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" height=\"24\">"
        "<g fill=\"none\" stroke=\"%1\" stroke-opacity=\"%2\" stroke-width=\"%3\" stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\">%4</g></svg>")
                            .arg(hex, opacity, filled ? QStringLiteral("2") : QStringLiteral("1.7"), shapes);
    // The result is UTF-8 bytes, which QSvgRenderer's QByteArray constructor accepts directly.
    return doc.toUtf8();
}

// Ownership of the engine passes to the QIcon, which deletes it when the last copy of the icon
// goes away.
QIcon icon(Icon icon, const QColor& color, bool filled) { return QIcon(new SvgIconEngine(icon, color, filled)); }

// The size is in logical pixels. The bitmap holds size × dpr physical pixels, and the ratio set at
// the end makes Qt draw it back at the logical size.
QPixmap pixmap(Icon icon, const QColor& color, int size, bool filled, double dpr)
{
    // Rounds to the nearest physical pixel. For example, 24 at 1.5 gives 36.5 → 36, and 18 at 1.25
    // gives 23.0 → 23. Truncating without the 0.5 would lose a pixel whenever floating-point error
    // falls just below a whole number.
    const int px = static_cast<int>(size * dpr + 0.5);
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(svg(icon, color, filled));
        // Renders at the physical size with the ratio still 1, so the vector shapes fill every
        // physical pixel and come out sharp.
        renderer.render(&p, QRectF(0, 0, px, px));
    }
    // Applied only after painting. Setting it before painting would make the painter scale the
    // drawing by the ratio.
    pm.setDevicePixelRatio(dpr);
    return pm;
}

} // namespace icons
