/*
 * Implements the tree of nodes that documents are built from. Every node can report natural,
 * minimum and unbreakable widths, measure its height at a width, and draw into a rectangle through
 * a Canvas; some can also split at the room left on a page. Text is laid out with QTextLayout
 * against one shared metrics device, so measuring and drawing give the same lines. Row, Column,
 * Wrap, Box, Stack and Table place their children from these measures. The parts of a split table
 * share one Data holding cached column widths and row heights. Bar and QR codes are encoded with
 * ZXing into module rows, which are filled as paths.
 */
#include "services/pdf/pdflayout.h"

#include "core/errors.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

// Qt's default resolution: exported by QtGui but declared in no public header.
int qt_defaultDpiY();

namespace pdf {

namespace {

constexpr double kEps = 1e-3;
// The line width used for "no limit", so only explicit line separators break a line.
constexpr double kUnbounded = 1e6;

// Text is measured against a device at Qt's default resolution, with point sizes scaled so that one
// pixel of the font engine is one point. (Qt scales absolute letter spacing by the whole-number
// quotient of the device's and the default resolution, which is 0 for a 72 dpi device.)
struct Metrics {
    QImage device;
    // For example, at a default of 96 dpi this is 0.75: a 10-point style asks QFont for 7.5
    // points, which the 96 dpi device renders 10 pixels tall, that is 10 layout units.
    double pointScale = 1; // multiply a size in points by this to get the QFont point size
};

const Metrics& metrics()
{
    static const Metrics m = [] {
        // Built once and reused by every Text, so all measurements share one resolution.
        const int dpi = qt_defaultDpiY();
        Metrics out{QImage(1, 1, QImage::Format_ARGB32_Premultiplied), 72.0 / dpi};
        // 96 dpi is about 3780 dots per metre; the image carries the same resolution as Qt's
        // default, so text layouts on it use Qt's default scaling.
        out.device.setDotsPerMeterX(qRound(dpi / 0.0254));
        out.device.setDotsPerMeterY(qRound(dpi / 0.0254));
        return out;
    }();
    return m;
}

// QTextLayout takes a non-const device pointer.
QPaintDevice* metricsDevice() { return const_cast<QImage*>(&metrics().device); }

double alignedOffset(Qt::Alignment align, double free)
{
    // Free room can be negative: right or centred text then starts left of the rectangle instead
    // of being cut.
    if (align & Qt::AlignRight)
        return free;
    if (align & Qt::AlignHCenter)
        return free / 2;
    return 0;
}

double verticalOffset(Qt::Alignment align, double free)
{
    // Negative room is clamped, so content taller than its rectangle stays anchored at the top.
    free = std::max(0.0, free);
    if (align & Qt::AlignBottom)
        return free;
    if (align & Qt::AlignVCenter)
        return free / 2;
    return 0;
}

// Fills the dark runs of each row of modules as one path, so that viewers show no seams between them.
void fillModules(QPainter* p, const QList<QList<bool>>& rows, const QRectF& r, double moduleW, double moduleH,
                 const QColor& color)
{
    // WindingFill makes the rectangles of neighbouring rows fill as one area.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < rows.size(); ++y) {
        const QList<bool>& row = rows[y];
        // Each run of dark modules becomes one rectangle: the row 1, 1, 0, 1 gives rectangles two
        // modules and one module wide.
        for (int x = 0; x < row.size();) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < row.size() && row[end])
                ++end;
            path.addRect(QRectF(r.left() + x * moduleW, r.top() + y * moduleH, (end - x) * moduleW, moduleH));
            x = end;
        }
    }
    p->fillPath(path, color);
}

ZXing::BitMatrix encodeSymbol(ZXing::BarcodeFormat format, const QString& text, int height)
{
    // Text that fits in Latin-1 uses the encoder's default character set; anything else is sent as
    // UTF-8.
    bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
    ZXing::MultiFormatWriter writer(format);
    // No quiet zone is added: the space around a symbol is left to the layout.
    writer.setMargin(0);
    if (!latin1)
        writer.setEncoding(ZXing::CharacterSet::UTF8);
    try {
        return writer.encode(text.toStdWString(), 0, height);
    } catch (const std::exception& e) {
        // Encoder failures are rethrown as ValidationError quoting the text, which
        // canEncodeCode128 catches.
        throw ValidationError(QStringLiteral("Cannot encode \"%1\" as a barcode: %2").arg(text, QString::fromUtf8(e.what())));
    }
}

} // namespace

BoxStyle bordered(Edge edge, double radius, QMarginsF padding)
{
    BoxStyle s;
    // One edge on all four sides.
    s.left = s.top = s.right = s.bottom = edge;
    s.radius = radius;
    s.padding = padding;
    return s;
}

// The default split is unbreakable: an empty split tells the paginator and Column to move the node
// whole.
Split Node::split(const Env&, double, double, bool) const { return {}; }

// ---- Canvas ----

Canvas::Canvas(const Env& env, QPainter* painter, QList<Placement>* placements, int page)
    : env_(env), painter_(painter), placements_(placements), page_(page)
{
}

void Canvas::place(const Node& node, const QRectF& r)
{
    // Only keyed nodes are recorded, and only when the canvas records at all.
    if (placements_ && !node.key().isEmpty())
        placements_->append({node.key(), page_, r});
}

void Canvas::line(const Edge& edge, QPointF from, QPointF to)
{
    // With no painter or no width there is nothing to draw.
    if (!painter_ || edge.width <= 0)
        return;
    QPen pen(edge.color, edge.width);
    // Flat caps keep a line from running past its end points by half its width.
    pen.setCapStyle(Qt::FlatCap);
    if (edge.dash > 0)
        pen.setDashPattern({edge.dash / edge.width, (edge.gap > 0 ? edge.gap : edge.dash) / edge.width});
    painter_->setPen(pen);
    painter_->drawLine(from, to);
}

// ---- Text ----

struct Text::Laid {
    // The laid-out lines, owned by this cache entry; draw moves its lines horizontally in place.
    std::unique_ptr<QTextLayout> layout;
    double width = -1; // the line width it was laid out at; -1 for no limit
    double height = 0;
    double natural = 0;
    int lines = 0;
};

Text::Text(QString text, TextStyle style) : text_(std::move(text)), style_(style)
{
    // CRLF is replaced first, so it becomes one line separator and not two.
    text_.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text_.replace(QLatin1Char('\n'), QChar::LineSeparator).replace(QLatin1Char('\r'), QChar::LineSeparator);
}

Text::~Text() = default;

QFont Text::font(const Env& env, double scale) const
{
    QFont f;
    QStringList families;
    const QString& base = style_.bold ? env.fonts.bold : env.fonts.regular;
    if (!base.isEmpty())
        families << base;
    families << env.fonts.fallback;
    if (!families.isEmpty())
        f.setFamilies(families);
    // Sizes below 0.5 are raised to 0.5 and then scaled by pointScale; scale is the factor that
    // shrinks whole texts.
    f.setPointSizeF(std::max(0.5, style_.size * scale) * metrics().pointScale);
    f.setWeight(style_.bold ? QFont::Bold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Latin without ligatures, so that text copied from a PDF reads "fi" and not one ligature glyph;
    // scripts that need shaping (Devanagari) are still shaped.
    f.setStyleStrategy(QFont::PreferNoShaping);
    if (style_.letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, style_.letterSpacing);
    f.setStrikeOut(style_.strike);
    return f;
}

const Text::Laid& Text::laid(const Env& env, double width) const
{
    // Lays out at most maxLines lines (no limit at 0 or below). lineSpacing is added between lines
    // but not after the last one, so height is the sum of line heights plus the gaps.
    auto build = [&](double lineWidth, QTextOption::WrapMode wrap, int maxLines, double scale = 1) {
        auto l = std::make_unique<Laid>();
        l->width = lineWidth;
        l->layout = std::make_unique<QTextLayout>(text_, font(env, scale), metricsDevice());
        QTextOption option;
        option.setWrapMode(wrap);
        option.setUseDesignMetrics(true);
        l->layout->setTextOption(option);
        // A link marks the whole text as one anchor carrying the URL.
        if (link_.isValid()) {
            QTextCharFormat format;
            format.setAnchor(true);
            format.setAnchorHref(link_.toString());
            l->layout->setFormats({QTextLayout::FormatRange{0, int(text_.size()), format}});
        }
        l->layout->beginLayout();
        double y = 0;
        while (maxLines <= 0 || l->lines < maxLines) {
            QTextLine line = l->layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidth < 0 ? kUnbounded : lineWidth);
            if (l->lines > 0)
                y += style_.lineSpacing;
            line.setPosition(QPointF(0, y));
            y += line.height();
            l->natural = std::max(l->natural, line.naturalTextWidth());
            ++l->lines;
        }
        l->layout->endLayout();
        l->height = y;
        return l;
    };
    // The natural layout is built once and reused whenever it fits the asked width.
    if (!natural_)
        natural_ = build(-1, QTextOption::WrapAtWordBoundaryOrAnywhere, style_.maxLines);
    if (width < 0 || natural_->natural <= width + kEps)
        return *natural_;
    // Only the most recent narrower width is kept, so alternating widths rebuild the layout.
    if (!wrapped_ || std::abs(wrapped_->width - width) > 1e-6) {
        if (style_.whole) {
            // The type shrinks in proportion to the room; below the least size the figure overflows
            // its rectangle rather than break.
            const double scale = std::max(kWholeMinScale, width / natural_->natural);
            wrapped_ = build(-1, QTextOption::NoWrap, style_.maxLines, scale);
            wrapped_->width = width;
        } else {
            wrapped_ = build(width, QTextOption::WrapAtWordBoundaryOrAnywhere, style_.maxLines);
        }
    }
    return *wrapped_;
}

int Text::lineCount(const Env& env, double width) const { return laid(env, width).lines; }

double Text::naturalWidth(const Env& env) const { return laid(env, -1).natural; }

double Text::minWidth(const Env& env) const
{
    // A negative minWidth_ means not yet computed. A whole text cannot break, so its minimum is
    // its natural width at the least scale.
    if (minWidth_ < 0 && style_.whole)
        minWidth_ = naturalWidth(env) * kWholeMinScale;
    // Lines of zero width under WordWrap hold one word each, so the widest line is the widest
    // word: "Net amount" gives the width of "amount".
    if (minWidth_ < 0) {
        QTextLayout layout(text_, font(env), metricsDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        double widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(0);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        minWidth_ = widest;
    }
    return minWidth_;
}

// The width a text needs without breaking anything: a whole text's full natural width, or
// otherwise its widest word.
double Text::wholeWidth(const Env& env) const { return style_.whole ? naturalWidth(env) : minWidth(env); }

double Text::measure(const Env& env, double width) const { return laid(env, width).height; }

void Text::draw(Canvas& canvas, const QRectF& r) const
{
    // Recorded before the painter check, so layout() learns keyed text positions without painting.
    canvas.place(*this, r);
    QPainter* p = canvas.painter();
    if (!p)
        return;
    const Laid& l = laid(canvas.env(), r.width());
    for (int i = 0; i < l.lines; ++i) {
        QTextLine line = l.layout->lineAt(i);
        // The cached layout's lines are moved for this rectangle's alignment before drawing.
        line.setPosition(QPointF(alignedOffset(style_.align, r.width() - line.naturalTextWidth()), line.y()));
    }
    p->setPen(style_.color);
    l.layout->draw(p, QPointF(r.left(), r.top() + verticalOffset(style_.align, r.height() - l.height)));
}

// ---- Row ----

void Row::add(NodePtr node, Extent extent) { children_.append(Child(std::move(node), extent)); }

// Returns each child's x offset and width. For example, width 100, spacing 4 and children fixed
// 20, content 30 and flex 1 give room 92, free 42 and the flex child 42, at x = 0, 24 and 58.
QList<QPair<double, double>> Row::arrange(const Env& env, double width) const
{
    const auto n = children_.size();
    QList<QPair<double, double>> out(n);
    if (n == 0)
        return out;
    const double room = width - style_.spacing * double(n - 1);
    double fixedSum = 0, contentSum = 0, weights = 0;
    QList<double> w(n, 0.0);
    for (qsizetype i = 0; i < n; ++i) {
        const Child& c = children_[i];
        switch (c.extent.kind) {
        case Extent::Kind::fixed: w[i] = c.extent.value; fixedSum += w[i]; break;
        case Extent::Kind::content: w[i] = c.node->naturalWidth(env); contentSum += w[i]; break;
        case Extent::Kind::flex: weights += c.extent.value; break;
        }
    }
    double free = room - fixedSum - contentSum;
    // Content children shrink together when they do not fit. Room 50, fixed 20 and content 60 give
    // factor 0.5, so the content children get 30 and nothing is left free.
    if (free < 0 && contentSum > 0) {
        const double factor = std::max(0.0, room - fixedSum) / contentSum;
        for (qsizetype i = 0; i < n; ++i)
            if (children_[i].extent.kind == Extent::Kind::content)
                w[i] *= factor;
        free = std::max(0.0, room - fixedSum) - contentSum * factor;
    }
    double lead = 0, between = style_.spacing;
    // Flexible children take all the free width, so the main alignment only applies to rows
    // without any.
    if (weights > 0) {
        for (qsizetype i = 0; i < n; ++i)
            if (children_[i].extent.kind == Extent::Kind::flex)
                w[i] = std::max(0.0, free) * children_[i].extent.value / weights;
    } else if (free > 0) {
        switch (style_.main) {
        case Align::center: lead = free / 2; break;
        case Align::end: lead = free; break;
        case Align::spaceBetween:
            if (n > 1)
                between += free / double(n - 1);
            break;
        default: break;
        }
    }
    double x = lead;
    for (qsizetype i = 0; i < n; ++i) {
        out[i] = {x, w[i]};
        x += w[i] + between;
    }
    return out;
}

// Fixed children count their set width; all others their own measure. Spacing is added between
// children only.
double Row::naturalWidth(const Env& env) const
{
    double sum = 0;
    for (const Child& c : children_)
        sum += c.extent.kind == Extent::Kind::fixed ? c.extent.value : c.node->naturalWidth(env);
    return sum + style_.spacing * double(std::max<qsizetype>(0, children_.size() - 1));
}

double Row::minWidth(const Env& env) const
{
    double sum = 0;
    for (const Child& c : children_)
        sum += c.extent.kind == Extent::Kind::fixed ? c.extent.value : c.node->minWidth(env);
    return sum + style_.spacing * double(std::max<qsizetype>(0, children_.size() - 1));
}

double Row::wholeWidth(const Env& env) const
{
    double sum = 0;
    for (const Child& c : children_)
        sum += c.extent.kind == Extent::Kind::fixed ? c.extent.value : c.node->wholeWidth(env);
    return sum + style_.spacing * double(std::max<qsizetype>(0, children_.size() - 1));
}

// The row is as tall as its tallest child at the width arrange gives it.
double Row::measure(const Env& env, double width) const
{
    const auto at = arrange(env, width);
    double h = 0;
    for (qsizetype i = 0; i < children_.size(); ++i)
        h = std::max(h, children_[i].node->measure(env, at[i].second));
    return h;
}

void Row::draw(Canvas& canvas, const QRectF& r) const
{
    canvas.place(*this, r);
    const auto at = arrange(canvas.env(), r.width());
    for (qsizetype i = 0; i < children_.size(); ++i) {
        const auto [x, w] = at[i];
        const NodePtr& node = children_[i].node;
        double h = r.height(), y = r.top();
        // Stretch gives every child the row's full height; the other alignments use the child's
        // own height.
        if (style_.cross != Align::stretch) {
            h = node->measure(canvas.env(), w);
            if (style_.cross == Align::center)
                y += (r.height() - h) / 2;
            else if (style_.cross == Align::end)
                y += r.height() - h;
        }
        node->draw(canvas, QRectF(r.left() + x, y, w, h));
    }
}

// ---- Column ----

void Column::add(NodePtr node, Extent extent) { children_.append(Child(std::move(node), extent)); }

double Column::childWidth(const Env& env, const Child& c, double width) const
{
    // A non-stretched child is as wide as its natural width, capped at the column's width.
    return style_.cross == Align::stretch ? width : std::min(width, c.node->naturalWidth(env));
}

double Column::childHeight(const Env& env, const Child& c, double width) const
{
    // A fixed extent in a column sets the child's height.
    if (c.extent.kind == Extent::Kind::fixed)
        return c.extent.value;
    return c.node->measure(env, childWidth(env, c, width));
}

double Column::naturalWidth(const Env& env) const
{
    double w = 0;
    for (const Child& c : children_)
        w = std::max(w, c.node->naturalWidth(env));
    return w;
}

double Column::minWidth(const Env& env) const
{
    double w = 0;
    for (const Child& c : children_)
        w = std::max(w, c.node->minWidth(env));
    return w;
}

double Column::wholeWidth(const Env& env) const
{
    double w = 0;
    for (const Child& c : children_)
        w = std::max(w, c.extent.kind == Extent::Kind::fixed ? c.extent.value : c.node->wholeWidth(env));
    return w;
}

double Column::measure(const Env& env, double width) const
{
    double h = 0;
    for (const Child& c : children_)
        h += childHeight(env, c, width);
    return h + style_.spacing * double(std::max<qsizetype>(0, children_.size() - 1));
}

void Column::draw(Canvas& canvas, const QRectF& r) const
{
    canvas.place(*this, r);
    const Env& env = canvas.env();
    QList<double> heights;
    // Flexible children first get their measured heights, then share any height left over in
    // proportion to their weights. Without flexible children the leftover stays empty at the
    // bottom.
    double used = 0, weights = 0;
    for (const Child& c : children_) {
        heights.append(childHeight(env, c, r.width()));
        used += heights.last();
        if (c.extent.kind == Extent::Kind::flex)
            weights += c.extent.value;
    }
    used += style_.spacing * double(std::max<qsizetype>(0, children_.size() - 1));
    const double extra = r.height() - used;
    double y = r.top();
    for (qsizetype i = 0; i < children_.size(); ++i) {
        const Child& c = children_[i];
        double h = heights[i];
        if (extra > 0 && weights > 0 && c.extent.kind == Extent::Kind::flex)
            h += extra * c.extent.value / weights;
        const double w = childWidth(env, c, r.width());
        double x = r.left();
        if (style_.cross == Align::center)
            x += (r.width() - w) / 2;
        else if (style_.cross == Align::end)
            x += r.width() - w;
        c.node->draw(canvas, QRectF(x, y, w, h));
        y += h + style_.spacing;
    }
}

// Cuts the column at the room left. For example, room 100, spacing 5 and children 40, 40, 30: the
// first two use 85, and the third is asked to split in the remaining 10. Only the first child is
// forced, because a forced cut has to make progress on an empty page.
Split Column::split(const Env& env, double width, double room, bool force) const
{
    auto part = [this](qsizetype from, qsizetype to) {
        auto col = std::make_shared<Column>(style_);
        for (qsizetype i = from; i < to; ++i)
            col->children_.append(children_[i]);
        return col;
    };
    const qsizetype n = children_.size();
    double used = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const Child& c = children_[i];
        const double gapAbove = i > 0 ? style_.spacing : 0;
        const double h = childHeight(env, c, width);
        if (used + gapAbove + h <= room + kEps) {
            used += gapAbove + h;
            continue;
        }
        // Child i does not fit: cut inside it when it can break, else before it.
        const Split inner = c.node->split(env, childWidth(env, c, width), room - used - gapAbove, force && i == 0);
        if (inner.head) {
            auto head = part(0, i);
            head->children_.append(Child(inner.head, c.extent));
            auto tail = part(i + 1, n);
            if (inner.tail)
                tail->children_.prepend(Child(inner.tail, c.extent));
            // The head holds the fitting children plus the inner head. The tail holds the inner
            // tail, if any, plus the rest; an empty tail becomes nullptr.
            return {head, tail->children_.isEmpty() ? nullptr : tail};
        }
        // The child cannot break: the column is cut before it.
        if (i > 0)
            return {part(0, i), part(i, n)};
        if (!force)
            return {};
        // Forced and the first child cannot break: it goes alone and overflows its page.
        return {part(0, 1), n > 1 ? part(1, n) : nullptr};
    }
    // Every child fits, so there is nothing to cut.
    return {};
}

// ---- Box ----

double Box::naturalWidth(const Env& env) const
{
    // A set width overrides the child's measures; otherwise the horizontal padding is added to
    // them.
    if (style_.width >= 0)
        return style_.width;
    return (child_ ? child_->naturalWidth(env) : 0) + style_.padding.left() + style_.padding.right();
}

double Box::minWidth(const Env& env) const
{
    if (style_.width >= 0)
        return style_.width;
    return (child_ ? child_->minWidth(env) : 0) + style_.padding.left() + style_.padding.right();
}

double Box::wholeWidth(const Env& env) const
{
    if (style_.width >= 0)
        return style_.width;
    return (child_ ? child_->wholeWidth(env) : 0) + style_.padding.left() + style_.padding.right();
}

double Box::measure(const Env& env, double width) const
{
    // A set height is returned as is; otherwise the child is measured at the width inside the
    // padding (at least 0).
    if (style_.height >= 0)
        return style_.height;
    const double outer = style_.width >= 0 ? style_.width : width;
    const double inner = std::max(0.0, outer - style_.padding.left() - style_.padding.right());
    return (child_ ? child_->measure(env, inner) : 0) + style_.padding.top() + style_.padding.bottom();
}

void Box::draw(Canvas& canvas, const QRectF& given) const
{
    // A set size replaces the given one, anchored at its top-left corner.
    const QRectF r(given.topLeft(), QSizeF(style_.width >= 0 ? style_.width : given.width(),
                                           style_.height >= 0 ? style_.height : given.height()));
    canvas.place(*this, r);
    QPainter* p = canvas.painter();
    if (p && style_.fill.isValid()) {
        if (style_.radius > 0) {
            p->setPen(Qt::NoPen);
            p->setBrush(style_.fill);
            p->drawRoundedRect(r, style_.radius, style_.radius);
            p->setBrush(Qt::NoBrush);
        } else {
            p->fillRect(r, style_.fill);
        }
    }
    if (child_) {
        QRectF inner = r.marginsRemoved(style_.padding);
        // For vertical centring or bottom alignment the child gets only its measured height, moved
        // down within the padded area.
        if (style_.align & (Qt::AlignVCenter | Qt::AlignBottom)) {
            const double h = child_->measure(canvas.env(), inner.width());
            inner = QRectF(inner.left(), inner.top() + verticalOffset(style_.align, inner.height() - h), inner.width(), h);
        }
        child_->draw(canvas, inner);
    }
    const auto same = [](const Edge& a, const Edge& b) {
        return a.width == b.width && a.color == b.color && a.dash == b.dash && a.gap == b.gap;
    };
    const Edge& t = style_.top;
    // Four identical edges on a rounded box are stroked as one rounded outline, inset by half the
    // pen so the stroke stays inside the box.
    if (p && style_.radius > 0 && t.width > 0 && same(t, style_.left) && same(t, style_.right) && same(t, style_.bottom)) {
        QPen pen(t.color, t.width);
        if (t.dash > 0)
            pen.setDashPattern({t.dash / t.width, (t.gap > 0 ? t.gap : t.dash) / t.width});
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        const double h = t.width / 2;
        p->drawRoundedRect(r.adjusted(h, h, -h, -h), style_.radius, style_.radius);
        return;
    }
    // Otherwise each edge is drawn half its width inside the rectangle, so borders never spill
    // into neighbouring nodes.
    canvas.line(style_.top, {r.left(), r.top() + t.width / 2}, {r.right(), r.top() + t.width / 2});
    const double b = r.bottom() - style_.bottom.width / 2;
    canvas.line(style_.bottom, {r.left(), b}, {r.right(), b});
    const double l = r.left() + style_.left.width / 2;
    canvas.line(style_.left, {l, r.top()}, {l, r.bottom()});
    const double rr = r.right() - style_.right.width / 2;
    canvas.line(style_.right, {rr, r.top()}, {rr, r.bottom()});
}

// ---- Wrap ----

QList<QRectF> Wrap::arrange(const Env& env, double width) const
{
    // Places children in runs from left to right. With width 100, spacing 5 and children 40, 40,
    // 30, the second sits at 45 to 85; the third would end at 120, so it starts a new run. A run's
    // children all get its tallest child's height when the run closes.
    QList<QRectF> out;
    qsizetype runStart = 0;
    double x = 0, y = 0, runH = 0;
    auto closeRun = [&](qsizetype end) {
        for (qsizetype i = runStart; i < end; ++i)
            out[i].setHeight(runH);
        y += runH + runSpacing_;
        x = 0;
        runH = 0;
        runStart = end;
    };
    for (qsizetype i = 0; i < children_.size(); ++i) {
        const double w = std::min(width, children_[i]->naturalWidth(env));
        // The first child of a run is never moved on, so a child wider than the whole width still
        // gets a run, capped at that width.
        if (i > runStart && x + spacing_ + w > width + kEps)
            closeRun(i);
        if (i > runStart)
            x += spacing_;
        out.append(QRectF(x, y, w, 0));
        runH = std::max(runH, children_[i]->measure(env, w));
        x += w;
    }
    if (runStart < children_.size())
        closeRun(children_.size());
    return out;
}

double Wrap::naturalWidth(const Env& env) const
{
    double sum = 0;
    for (const NodePtr& c : children_)
        sum += c->naturalWidth(env);
    return sum + spacing_ * double(std::max<qsizetype>(0, children_.size() - 1));
}

double Wrap::minWidth(const Env& env) const
{
    double w = 0;
    for (const NodePtr& c : children_)
        w = std::max(w, c->minWidth(env));
    return w;
}

double Wrap::measure(const Env& env, double width) const
{
    const QList<QRectF> at = arrange(env, width);
    // The last child's bottom is the last run's bottom; the run spacing added after it does not
    // count.
    return at.isEmpty() ? 0 : at.last().bottom();
}

void Wrap::draw(Canvas& canvas, const QRectF& r) const
{
    canvas.place(*this, r);
    const QList<QRectF> at = arrange(canvas.env(), r.width());
    for (qsizetype i = 0; i < children_.size(); ++i) {
        const double h = children_[i]->measure(canvas.env(), at[i].width());
        // Each child is drawn at its own height, at the top of its run.
        children_[i]->draw(canvas, QRectF(at[i].topLeft() + r.topLeft(), QSizeF(at[i].width(), h)));
    }
}

// ---- Stack ----

void Stack::add(NodePtr node, const QRectF& at) { children_.append({std::move(node), at}); }

void Stack::draw(Canvas& canvas, const QRectF& r) const
{
    canvas.place(*this, r);
    // Children are placed at their offsets relative to the stack's corner, without clipping.
    for (const auto& [node, at] : children_)
        node->draw(canvas, at.translated(r.topLeft()));
}

// ---- Table ----

struct Table::Data {
    // Holds the rows and the measures of the whole table; every part made by split shares it.
    QList<Extent> columns;
    TableStyle style;
    std::optional<TableRow> header;
    QList<TableRow> rows;
    // Measures of the whole table at one width, shared by all its page parts.
    double measuredAt = -1;
    QList<double> widths;
    QList<double> heights;
    double headerHeight = 0;
};

Table::Table(QList<Extent> columns, TableStyle style) : data_(std::make_shared<Data>())
{
    data_->columns = std::move(columns);
    data_->style = style;
}

// A page part showing rows first to last (last excluded), with or without the header.
Table::Table(std::shared_ptr<Data> data, int first, int last, bool withHeader)
    : data_(std::move(data)), first_(first), last_(last), withHeader_(withHeader)
{
}

void Table::setHeader(TableRow row)
{
    data_->header = std::move(row);
    data_->measuredAt = -1;
}

void Table::addRow(TableRow row)
{
    data_->rows.append(std::move(row));
    // The table that receives the rows always covers all of them.
    last_ = int(data_->rows.size());
    data_->measuredAt = -1;
}

namespace {

// Columns whose figures (whole texts) or words need more than the width they were given take it from
// the flexible columns, then from the other columns, down to what those need themselves; whatever is
// still missing the figures make up by shrinking their type.
void fitFigures(const Env& env, const QList<Extent>& columns, const std::optional<TableRow>& header,
                const QList<TableRow>& rows, QList<double>& w)
{
    // For example, fixed 50 needing 20, flex 50 needing 10 and content 30 needing 45: the deficit
    // is 15 and the flex column can give 40. The flex column gives 15 and drops to 35, and the
    // content column rises to 45.
    const auto n = columns.size();
    QList<double> need(n, 0.0);
    auto widen = [&](const TableRow& row) {
        for (qsizetype i = 0; i < std::min(n, row.cells.size()); ++i)
            if (row.cells[i])
                need[i] = std::max(need[i], row.cells[i]->wholeWidth(env));
    };
    if (header)
        widen(*header);
    for (const TableRow& row : rows)
        widen(row);

    double deficit = 0, flexGive = 0, otherGive = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (need[i] > w[i] + kEps)
            deficit += need[i] - w[i];
        else if (columns[i].kind == Extent::Kind::flex)
            flexGive += w[i] - need[i];
        else
            otherGive += std::max(0.0, w[i] - need[i]);
    }
    if (deficit <= kEps)
        return;
    // Flexible columns give first and the others only for what is still missing. The total given
    // is shared among the short columns in proportion to their shortfall.
    const double fromFlex = std::min(deficit, flexGive);
    const double fromOther = std::min(deficit - fromFlex, otherGive);
    const double given = fromFlex + fromOther;
    if (given <= kEps)
        return;
    QList<double> out = w;
    for (qsizetype i = 0; i < n; ++i) {
        if (need[i] > w[i] + kEps)
            out[i] += given * (need[i] - w[i]) / deficit;
        else if (columns[i].kind == Extent::Kind::flex)
            out[i] -= flexGive > 0 ? fromFlex * (w[i] - need[i]) / flexGive : 0;
        else
            out[i] -= otherGive > 0 ? fromOther * std::max(0.0, w[i] - need[i]) / otherGive : 0;
    }
    w = out;
}

} // namespace

// For example, width 200, a fixed column of 40, content columns of natural width 50 and 30, and
// flex weight 1: room 160, free 80, so the flex column gets 80.
QList<double> Table::columnWidths(const Env& env, double width) const
{
    const Data& d = *data_;
    const auto n = d.columns.size();
    QList<double> natural(n, 0.0), least(n, 0.0);
    auto widen = [&](const TableRow& row, bool needMin) {
        for (qsizetype i = 0; i < std::min(n, row.cells.size()); ++i) {
            if (!row.cells[i] || d.columns[i].kind == Extent::Kind::fixed)
                continue;
            if (needMin)
                least[i] = std::max(least[i], row.cells[i]->minWidth(env));
            else
                natural[i] = std::max(natural[i], row.cells[i]->naturalWidth(env));
        }
    };
    auto forEachRow = [&](bool needMin) {
        if (d.header)
            widen(*d.header, needMin);
        for (const TableRow& row : d.rows)
            widen(row, needMin);
    };
    forEachRow(false);

    QList<double> w(n, 0.0);
    double fixedSum = 0, contentSum = 0, weights = 0;
    for (qsizetype i = 0; i < n; ++i) {
        switch (d.columns[i].kind) {
        case Extent::Kind::fixed: w[i] = d.columns[i].value; fixedSum += w[i]; break;
        case Extent::Kind::content: w[i] = natural[i]; contentSum += w[i]; break;
        case Extent::Kind::flex: weights += d.columns[i].value; break;
        }
    }
    const double room = std::max(0.0, width - fixedSum);
    if (contentSum <= room) {
        const double free = room - contentSum;
        for (qsizetype i = 0; i < n; ++i) {
            if (weights > 0 && d.columns[i].kind == Extent::Kind::flex)
                w[i] = free * d.columns[i].value / weights;
            else if (weights <= 0 && d.style.stretch && contentSum > 0 && d.columns[i].kind == Extent::Kind::content)
                w[i] += free * natural[i] / contentSum;
        }
        fitFigures(env, d.columns, d.header, d.rows, w);
        return w;
    }
    // Too wide: content columns give up what their words allow, in proportion to what they can give.
    forEachRow(true);
    double minSum = 0, slack = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (d.columns[i].kind != Extent::Kind::content)
            continue;
        least[i] = std::min(least[i], natural[i]);
        minSum += least[i];
        slack += natural[i] - least[i];
    }
    // Flexible columns get nothing. With room 100, naturals 80 and 60 and minimums 30 and 20, the
    // minimums sum to 50 and the slack is 90: the columns get about 57.8 and 42.2. When even the
    // minimums do not fit, they are scaled down together.
    for (qsizetype i = 0; i < n; ++i) {
        if (d.columns[i].kind == Extent::Kind::flex)
            w[i] = 0;
        else if (d.columns[i].kind == Extent::Kind::content)
            w[i] = minSum <= room ? least[i] + (slack > 0 ? (room - minSum) * (natural[i] - least[i]) / slack : 0)
                                  : (minSum > 0 ? room * least[i] / minSum : 0);
    }
    fitFigures(env, d.columns, d.header, d.rows, w);
    return w;
}

double Table::rowHeight(const Env& env, const TableRow& row, const QList<double>& widths) const
{
    double h = 0;
    // A row is as tall as its tallest cell; cells beyond the columns, and null cells, are skipped.
    for (qsizetype i = 0; i < std::min(widths.size(), row.cells.size()); ++i)
        if (row.cells[i])
            h = std::max(h, row.cells[i]->measure(env, widths[i]));
    return h;
}

// The width of the table's columns by one measure of their cells (natural or minimum): fixed columns
// keep their width, the others take their widest cell, header included.
double Table::columnsWidth(const Env& env, double (Node::*measure)(const Env&) const) const
{
    // The measure arrives as a member pointer, so natural and minimum widths share one walk over
    // the columns.
    const Data& data = *data_;
    double sum = 0;
    for (qsizetype i = 0; i < data.columns.size(); ++i) {
        if (data.columns[i].kind == Extent::Kind::fixed) {
            sum += data.columns[i].value;
            continue;
        }
        double w = 0;
        if (data.header && i < data.header->cells.size() && data.header->cells[i])
            w = (*data.header->cells[i].*measure)(env);
        for (const TableRow& row : data.rows)
            if (i < row.cells.size() && row.cells[i])
                w = std::max(w, (*row.cells[i].*measure)(env));
        sum += w;
    }
    return sum;
}

double Table::naturalWidth(const Env& env) const
{
    return columnsWidth(env, &Node::naturalWidth);
}

double Table::minWidth(const Env& env) const
{
    return columnsWidth(env, &Node::minWidth);
}

double Table::measure(const Env& env, double width) const
{
    Data& d = *data_;
    // Measures are computed once per width for the whole table, so every part measured at the same
    // width reuses them.
    if (std::abs(d.measuredAt - width) > 1e-6) {
        d.widths = columnWidths(env, width);
        d.headerHeight = d.header ? rowHeight(env, *d.header, d.widths) : 0;
        d.heights.clear();
        d.heights.reserve(d.rows.size());
        for (const TableRow& row : d.rows)
            d.heights.append(rowHeight(env, row, d.widths));
        d.measuredAt = width;
    }
    // A part's height is the header's (when it shows it) plus its own rows.
    double h = withHeader_ ? d.headerHeight : 0;
    for (int i = first_; i < last_; ++i)
        h += d.heights[i];
    return h;
}

void Table::drawRow(Canvas& canvas, const TableRow& row, const QList<double>& widths, const QRectF& r) const
{
    if (QPainter* p = canvas.painter(); p && row.fill.isValid())
        p->fillRect(r, row.fill);
    double x = r.left();
    for (qsizetype i = 0; i < widths.size(); ++i) {
        if (i < row.cells.size() && row.cells[i])
            row.cells[i]->draw(canvas, QRectF(x, r.top(), widths[i], r.height()));
        x += widths[i];
    }
    canvas.line(row.top, {r.left(), r.top() + row.top.width / 2}, {r.right(), r.top() + row.top.width / 2});
    canvas.line(row.bottom, {r.left(), r.bottom() - row.bottom.width / 2}, {r.right(), r.bottom() - row.bottom.width / 2});
}

void Table::draw(Canvas& canvas, const QRectF& r) const
{
    canvas.place(*this, r);
    // Brings the shared measures up to date for this width before they are read.
    measure(canvas.env(), r.width());
    const Data& d = *data_;
    double y = r.top();
    if (withHeader_ && d.header) {
        drawRow(canvas, *d.header, d.widths, QRectF(r.left(), y, r.width(), d.headerHeight));
        y += d.headerHeight;
    }
    for (int i = first_; i < last_; ++i) {
        drawRow(canvas, d.rows[i], d.widths, QRectF(r.left(), y, r.width(), d.heights[i]));
        y += d.heights[i];
    }
    const TableStyle& s = d.style;
    double x = r.left();
    // Inner rules stand between columns and end at the last drawn row.
    for (qsizetype i = 0; i + 1 < d.widths.size(); ++i) {
        x += d.widths[i];
        canvas.line(s.inner, {x, r.top()}, {x, y});
    }
    const double left = r.left() + s.left.width / 2, right = r.right() - s.right.width / 2;
    canvas.line(s.left, {left, r.top()}, {left, y});
    canvas.line(s.right, {right, r.top()}, {right, y});
    // Parts that continue a table use the continued top edge when it has a width.
    const Edge& top = first_ > 0 && s.continuedTop.width > 0 ? s.continuedTop : s.top;
    canvas.line(top, {r.left(), r.top() + top.width / 2}, {r.right(), r.top() + top.width / 2});
    canvas.line(s.bottom, {r.left(), y - s.bottom.width / 2}, {r.right(), y - s.bottom.width / 2});
}

Split Table::split(const Env& env, double width, double room, bool force) const
{
    // A part without rows cannot break.
    if (first_ == last_)
        return {};
    measure(env, width);
    const Data& d = *data_;
    double used = withHeader_ ? d.headerHeight : 0;
    int end = first_;
    // For example, room 50, header 10 and rows of 15: two rows bring the total to 40, and a third
    // would make 55, so the cut comes after the second row.
    while (end < last_ && used + d.heights[end] <= room + kEps)
        used += d.heights[end++];
    if (end == first_) {
        if (!force)
            return {};
        // Forced on an empty page: one row goes even if it is taller than the room.
        end = first_ + 1;
    }
    NodePtr head(new Table(data_, first_, end, withHeader_));
    // The head keeps this part's header choice; the tail repeats the header only when the style
    // asks for it.
    NodePtr tail = end < last_ ? NodePtr(new Table(data_, end, last_, d.style.repeatHeader)) : nullptr;
    return {head, tail};
}

// ---- Leaves ----

void Spacer::draw(Canvas& canvas, const QRectF& r) const { canvas.place(*this, r); }

// The rule takes its band or its thickness, whichever is larger, and the line is centred in it.
double Rule::measure(const Env&, double) const { return std::max(style_.band, style_.thickness); }

void Rule::draw(Canvas& canvas, const QRectF& r) const
{
    canvas.place(*this, r);
    const double y = r.top() + std::max(style_.band, style_.thickness) / 2;
    canvas.line(Edge{style_.thickness, style_.color, style_.dash, style_.gap}, {r.left(), y}, {r.right(), y});
}

struct Image::Pic {
    QImage image;
};

Image::Image(const QByteArray& bytes, ImageStyle style) : pic_(std::make_unique<Pic>()), style_(style)
{
    // Undecodable bytes leave a null image, which isValid reports and draw skips.
    pic_->image = QImage::fromData(bytes);
}

Image::Image(const QImage& picture, ImageStyle style) : pic_(std::make_unique<Pic>()), style_(style)
{
    pic_->image = picture;
}

Image::~Image() = default;

bool Image::isValid() const { return !pic_->image.isNull(); }

namespace {
QSizeF boxOf(const QImage& image, const ImageStyle& style)
{
    // Negative sizes mean "automatic". Both automatic give the pixel size; one given sets the
    // other by the aspect ratio, so width 60 on a 300 x 150 image gives height 30.
    const double aspect = image.isNull() || image.height() == 0 ? 1.0 : double(image.width()) / image.height();
    double w = style.width, h = style.height;
    if (w < 0 && h < 0) {
        w = image.width();
        h = image.height();
    } else if (w < 0) {
        w = h * aspect;
    } else if (h < 0) {
        h = w / aspect;
    }
    return {w, h};
}
} // namespace

double Image::naturalWidth(const Env&) const { return boxOf(pic_->image, style_).width(); }

double Image::measure(const Env&, double) const { return boxOf(pic_->image, style_).height(); }

void Image::draw(Canvas& canvas, const QRectF& r) const
{
    canvas.place(*this, r);
    QPainter* p = canvas.painter();
    if (!p || !isValid())
        return;
    // The image is capped at the rectangle and scaled inside it without distortion, then aligned.
    const QSizeF box = boxOf(pic_->image, style_).boundedTo(r.size());
    const QSizeF fit = QSizeF(pic_->image.size()).scaled(box, Qt::KeepAspectRatio);
    const QPointF at(r.left() + alignedOffset(style_.align, r.width() - fit.width()),
                     r.top() + verticalOffset(style_.align, r.height() - fit.height()));
    p->drawImage(QRectF(at, fit), pic_->image);
}

QrCode::QrCode(const QString& text, double side, QColor color) : side_(side), color_(std::move(color))
{
    // The modules are copied row by row into booleans, so ZXing is only needed at construction.
    const ZXing::BitMatrix m = encodeSymbol(ZXing::BarcodeFormat::QRCode, text, 0);
    for (int y = 0; y < m.height(); ++y) {
        QList<bool> row(m.width());
        for (int x = 0; x < m.width(); ++x)
            row[x] = m.get(x, y);
        modules_.append(row);
    }
}

void QrCode::draw(Canvas& canvas, const QRectF& r) const
{
    canvas.place(*this, r);
    if (!canvas.painter() || modules_.isEmpty())
        return;
    // The symbol is square: its side is the smallest of the set side and the rectangle, divided
    // evenly among the rows.
    const double side = std::min({side_, r.width(), r.height()});
    const double module = side / double(modules_.size());
    fillModules(canvas.painter(), modules_, QRectF(r.topLeft(), QSizeF(side, side)), module, module, color_);
}

Code128::Code128(const QString& text, BarcodeStyle style) : text_(text), style_(std::move(style))
{
    if (!canEncodeCode128(text))
        throw ValidationError(QStringLiteral("Cannot encode \"%1\" as a Code 128 barcode").arg(text));
    // Height 1 gives a single row: one boolean per module, from the first bar to the last.
    const ZXing::BitMatrix m = encodeSymbol(ZXing::BarcodeFormat::Code128, text, 1);
    for (int x = 0; x < m.width(); ++x)
        bars_.append(m.get(x, 0));
    if (style_.showText) {
        TextStyle caption = style_.text;
        // The caption is always one centred line, in the bars' colour.
        caption.align = Qt::AlignHCenter | Qt::AlignTop;
        caption.maxLines = 1;
        caption.color = style_.color;
        caption_ = std::make_shared<Text>(text, caption);
    }
}

double Code128::naturalWidth(const Env& env) const
{
    // One unit per module, or the caption's width if wider; callers choose the real module size by
    // the width they give.
    const double bars = double(bars_.size());
    return caption_ ? std::max(bars, caption_->naturalWidth(env)) : bars;
}

double Code128::measure(const Env& env, double width) const
{
    return style_.height + (caption_ ? style_.textGap + caption_->measure(env, width) : 0);
}

void Code128::draw(Canvas& canvas, const QRectF& r) const
{
    canvas.place(*this, r);
    const double captionH = caption_ ? caption_->measure(canvas.env(), r.width()) + style_.textGap : 0;
    const double barsH = std::max(0.0, r.height() - captionH);
    // The bars stretch over the whole given width: 100 modules in a width of 30 make each module
    // 0.3 wide.
    if (canvas.painter() && !bars_.isEmpty())
        fillModules(canvas.painter(), {bars_}, r, r.width() / double(bars_.size()), barsH, style_.color);
    if (caption_)
        caption_->draw(canvas, QRectF(r.left(), r.top() + barsH + style_.textGap, r.width(), captionH - style_.textGap));
}

Watermark::Watermark(QString text, TextStyle style, double angle, double opacity)
    : text_(std::make_shared<Text>(std::move(text), style)), angle_(angle), opacity_(opacity)
{
}

void Watermark::draw(Canvas& canvas, const QRectF& r) const
{
    canvas.place(*this, r);
    QPainter* p = canvas.painter();
    if (!p)
        return;
    const double w = text_->naturalWidth(canvas.env());
    const double h = text_->measure(canvas.env(), w);
    const double a = angle_ * M_PI / 180.0;
    // The extent of the rotated text: at 90 degrees the width and height swap.
    const double turnedW = w * std::abs(std::cos(a)) + h * std::abs(std::sin(a));
    const double turnedH = w * std::abs(std::sin(a)) + h * std::abs(std::cos(a));
    if (turnedW <= 0 || turnedH <= 0)
        return;
    // The largest scale at which the rotated text still fits inside the rectangle.
    const double scale = std::min(r.width() / turnedW, r.height() / turnedH);
    p->save();
    p->setOpacity(opacity_);
    p->translate(r.center());
    p->rotate(-angle_);
    p->scale(scale, scale);
    // The inner canvas records nothing; the watermark itself was recorded above.
    Canvas inner(canvas.env(), p, nullptr, 0);
    // kEps keeps the natural width within laid's fit test, so the text is not wrapped.
    text_->draw(inner, QRectF(-w / 2, -h / 2, w + kEps, h));
    p->restore();
}

// ---- Builders ----

std::shared_ptr<Text> text(const QString& text, const TextStyle& style) { return std::make_shared<Text>(text, style); }

std::shared_ptr<Text> link(const QString& text, const QUrl& url, const TextStyle& style)
{
    auto t = std::make_shared<Text>(text, style);
    t->setLink(url);
    return t;
}

std::shared_ptr<Row> row(std::initializer_list<Child> children, RowStyle style)
{
    auto r = std::make_shared<Row>(style);
    for (const Child& c : children)
        r->add(c.node, c.extent);
    return r;
}

std::shared_ptr<Column> column(std::initializer_list<Child> children, ColumnStyle style)
{
    auto c = std::make_shared<Column>(style);
    for (const Child& ch : children)
        c->add(ch.node, ch.extent);
    return c;
}

std::shared_ptr<Wrap> wrap(std::initializer_list<NodePtr> children, double spacing, double runSpacing)
{
    auto w = std::make_shared<Wrap>(spacing, runSpacing);
    for (const NodePtr& c : children)
        w->add(c);
    return w;
}

std::shared_ptr<Node> box(NodePtr child, BoxStyle style) { return std::make_shared<Box>(std::move(child), std::move(style)); }

// A box with padding only: no border, fill or set size.
std::shared_ptr<Node> pad(NodePtr child, QMarginsF padding)
{
    BoxStyle s;
    s.padding = padding;
    return box(std::move(child), s);
}

std::shared_ptr<Node> spacer(double width, double height) { return std::make_shared<Spacer>(width, height); }

std::shared_ptr<Node> rule(RuleStyle style) { return std::make_shared<Rule>(style); }

std::shared_ptr<Image> image(const QByteArray& bytes, ImageStyle style) { return std::make_shared<Image>(bytes, style); }

std::shared_ptr<Image> image(const QImage& picture, ImageStyle style) { return std::make_shared<Image>(picture, style); }

std::shared_ptr<Node> qrCode(const QString& text, double side, QColor color) { return std::make_shared<QrCode>(text, side, color); }

std::shared_ptr<Node> code128(const QString& text, BarcodeStyle style) { return std::make_shared<Code128>(text, std::move(style)); }

bool canEncodeCode128(const QString& text)
{
    // Empty or non-ASCII text is refused before encoding.
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return false;
    try {
        // The symbol is encoded only to find out whether it can be; an encoder failure means "no".
        static_cast<void>(encodeSymbol(ZXing::BarcodeFormat::Code128, text, 1));
        return true;
    } catch (const ValidationError&) {
        return false;
    }
}

std::shared_ptr<Table> table(QList<Extent> columns, TableStyle style) { return std::make_shared<Table>(std::move(columns), style); }

std::shared_ptr<Stack> stack(QSizeF size) { return std::make_shared<Stack>(size); }

std::shared_ptr<Node> watermark(const QString& text, const TextStyle& style, double angle, double opacity)
{
    return std::make_shared<Watermark>(text, style, angle, opacity);
}

} // namespace pdf
