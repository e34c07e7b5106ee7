#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <initializer_list>
#include <memory>
#include <type_traits>

class QPainter;
class QFont;
class QImage;

// The building blocks every PDF of the app is drawn with. Units are PDF points (1/72 inch), y grows
// downwards. A tree of nodes is measured first (natural width, height at a given width), then drawn
// into the rectangles the measure gave; the same drawing pass without a painter reports where each
// keyed node landed, which is what the tests look at.
namespace pdf {

// Points per millimetre.
inline constexpr double mm = 72.0 / 25.4;

// The faces of a document: text asks only for bold or regular; characters that the base face lacks
// are looked up in the fallback families in order (Devanagari names, for instance).
struct FontTheme {
    QString regular{};
    QString bold{};
    QStringList fallback{};
};

// One line of a border or table rule; width 0 draws nothing. dash > 0 draws dashes of that length
// separated by gap (gap 0 means the same as dash).
struct Edge {
    double width = 0;
    QColor color = Qt::black;
    double dash = 0;
    double gap = 0;
};

struct TextStyle {
    double size = 9;
    bool bold = false;
    QColor color = Qt::black;
    double letterSpacing = 0;
    double lineSpacing = 0;          // extra points between two lines
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop; // inside the rectangle the text is given
    int maxLines = 0;                // 0: as many as the text needs; otherwise the rest is cut
    bool strike = false;
    // A figure (an amount, a quantity with its unit): never broken across lines. Given less room than
    // it needs, its type shrinks, down to kWholeMinScale of the size; a table widens its column first.
    bool whole = false;
};
inline constexpr double kWholeMinScale = 0.7;

// How much room a child of a row takes across (or a child of a column down, or a table column):
// its content's natural size, a fixed size, or a share of what is left.
struct Extent {
    enum class Kind { content, fixed, flex };
    Kind kind = Kind::content;
    double value = 0;
};
[[nodiscard]] inline Extent content() { return {}; }
[[nodiscard]] inline Extent fixed(double points) { return {Extent::Kind::fixed, points}; }
[[nodiscard]] inline Extent flex(double weight = 1) { return {Extent::Kind::flex, weight}; }

enum class Align { start, center, end, stretch, spaceBetween };

struct BoxStyle {
    QMarginsF padding{};
    QColor fill{};                   // invalid colour: no fill
    double radius = 0;               // rounded corners for the fill and for a border that is the same on all sides
    Edge left{}, top{}, right{}, bottom{};
    double width = -1;               // fixed outer size; -1 follows the content
    double height = -1;
    Qt::Alignment align = Qt::AlignTop; // where the child sits when the box is taller than it
};
// A box style with the same edge on all four sides.
[[nodiscard]] BoxStyle bordered(Edge edge, double radius = 0, QMarginsF padding = {});

struct RowStyle {
    double spacing = 0;
    Align main = Align::start;       // placement when no child is flexible and room is left over
    Align cross = Align::start;      // vertical placement of each child in the row's height
};

struct ColumnStyle {
    double spacing = 0;
    Align cross = Align::stretch;    // horizontal: stretch gives every child the full width
};

// A horizontal rule across the full width, centred in a band of the given height.
struct RuleStyle {
    double thickness = 0.5;
    QColor color = Qt::black;
    double dash = 0;
    double gap = 0;
    double band = 0;                 // 0: as tall as the line
};

// An image fitted (aspect kept) into a box of the given size; a missing side follows the aspect, and
// with neither the picture takes one point per pixel. Bytes that are no picture draw nothing.
struct ImageStyle {
    double width = -1;
    double height = -1;
    Qt::Alignment align = Qt::AlignCenter;
};

// A Code-128 symbol: bars across the whole width it is given and as tall as it is given (at least
// `height` when measured), optionally with its text under the bars.
struct BarcodeStyle {
    double height = 30;
    QColor color = Qt::black;
    bool showText = false;
    TextStyle text{};
    double textGap = 0.5;
};

class Node;
using NodePtr = std::shared_ptr<const Node>;
struct Env;
class Canvas;

// A node that does not fit the space left on a page may be cut in two: `head` fits, `tail` goes on.
// Empty when it cannot be cut there.
struct Split {
    NodePtr head;
    NodePtr tail;
};

// Base of every element. Measures are cached per width, so a tree is built for one document.
class Node {
public:
    virtual ~Node() = default;

    // Tests and builders find a node's placements in a Layout by this key.
    void setKey(const QString& key) { key_ = key; }
    [[nodiscard]] const QString& key() const { return key_; }

    // Width the content needs without wrapping.
    [[nodiscard]] virtual double naturalWidth(const Env& env) const = 0;
    // Width under which the content overflows (its longest word); used to shrink table columns.
    [[nodiscard]] virtual double minWidth(const Env& env) const { return naturalWidth(env); }
    // Width at which no figure inside (a whole text) has to shrink and no word has to break.
    [[nodiscard]] virtual double wholeWidth(const Env& env) const { return minWidth(env); }
    // Height at the given width.
    [[nodiscard]] virtual double measure(const Env& env, double width) const = 0;
    // Draws into r (the rectangle the measure pass gave, possibly taller when stretched).
    virtual void draw(Canvas& canvas, const QRectF& r) const = 0;
    // Cuts so that the head is at most `room` tall. With force, the head takes at least one unit
    // (a row, a child) even when it does not fit. Nodes that cannot break return an empty split.
    [[nodiscard]] virtual Split split(const Env& env, double width, double room, bool force) const;

private:
    QString key_;
};

// What measuring and drawing need from the document: its faces.
struct Env {
    FontTheme fonts;
};

// Where a keyed node was drawn.
struct Placement {
    QString key{};
    int page = 0;                    // from 0
    QRectF rect{};
};

// The drawing pass: paints when it has a painter, and always records keyed nodes.
class Canvas {
public:
    Canvas(const Env& env, QPainter* painter, QList<Placement>* placements, int page);
    [[nodiscard]] const Env& env() const { return env_; }
    [[nodiscard]] QPainter* painter() const { return painter_; }
    void place(const Node& node, const QRectF& r);
    // Draws a line with the edge's pen (no-op for a zero edge or without a painter).
    void line(const Edge& edge, QPointF from, QPointF to);

private:
    const Env& env_;
    QPainter* painter_;
    QList<Placement>* placements_;
    int page_;
};

// ---- Text ----

class Text final : public Node {
public:
    Text(QString text, TextStyle style);
    ~Text() override;
    // Makes the whole text one link.
    void setLink(const QUrl& url) { link_ = url; }
    [[nodiscard]] const QString& text() const { return text_; }
    // Number of lines at this width, after the line limit.
    [[nodiscard]] int lineCount(const Env& env, double width) const;

    double naturalWidth(const Env& env) const override;
    double minWidth(const Env& env) const override;
    double wholeWidth(const Env& env) const override;
    double measure(const Env& env, double width) const override;
    void draw(Canvas& canvas, const QRectF& r) const override;

private:
    struct Laid;
    const Laid& laid(const Env& env, double width) const;
    [[nodiscard]] QFont font(const Env& env, double scale = 1) const;

    QString text_;
    TextStyle style_;
    QUrl link_;
    mutable std::unique_ptr<Laid> natural_; // laid out without a width limit
    mutable std::unique_ptr<Laid> wrapped_; // laid out at the last narrower width
    mutable double minWidth_ = -1;
};

// ---- Containers ----

// A child of a row or column with the room it takes.
struct Child {
    template <class T>
        requires std::is_base_of_v<Node, T>
    Child(std::shared_ptr<T> n, Extent e = {}) : node(std::move(n)), extent(e) {} // NOLINT: implicit from a node
    NodePtr node;
    Extent extent;
};

class Row final : public Node {
public:
    explicit Row(RowStyle style) : style_(style) {}
    void add(NodePtr node, Extent extent = {});

    double naturalWidth(const Env& env) const override;
    double minWidth(const Env& env) const override;
    double wholeWidth(const Env& env) const override;
    double measure(const Env& env, double width) const override;
    void draw(Canvas& canvas, const QRectF& r) const override;
    // The children's widths and left offsets at this width.
    [[nodiscard]] QList<QPair<double, double>> arrange(const Env& env, double width) const;

private:
    RowStyle style_;
    QList<Child> children_;
};

class Column final : public Node {
public:
    explicit Column(ColumnStyle style) : style_(style) {}
    void add(NodePtr node, Extent extent = {});

    double naturalWidth(const Env& env) const override;
    double minWidth(const Env& env) const override;
    double wholeWidth(const Env& env) const override;
    double measure(const Env& env, double width) const override;
    void draw(Canvas& canvas, const QRectF& r) const override;
    Split split(const Env& env, double width, double room, bool force) const override;

private:
    [[nodiscard]] double childWidth(const Env& env, const Child& c, double width) const;
    [[nodiscard]] double childHeight(const Env& env, const Child& c, double width) const;

    ColumnStyle style_;
    QList<Child> children_;
};

class Box final : public Node {
public:
    Box(NodePtr child, BoxStyle style) : child_(std::move(child)), style_(std::move(style)) {}
    double naturalWidth(const Env& env) const override;
    double minWidth(const Env& env) const override;
    double wholeWidth(const Env& env) const override;
    double measure(const Env& env, double width) const override;
    void draw(Canvas& canvas, const QRectF& r) const override;

private:
    NodePtr child_;
    BoxStyle style_;
};

// Children at their natural width, left to right, starting a new line when the next one does not fit.
class Wrap final : public Node {
public:
    Wrap(double spacing, double runSpacing) : spacing_(spacing), runSpacing_(runSpacing) {}
    void add(NodePtr node) { children_.append(std::move(node)); }

    double naturalWidth(const Env& env) const override;
    double minWidth(const Env& env) const override;
    double measure(const Env& env, double width) const override;
    void draw(Canvas& canvas, const QRectF& r) const override;

private:
    // The children's rectangles relative to the top left, at this width.
    [[nodiscard]] QList<QRectF> arrange(const Env& env, double width) const;

    double spacing_;
    double runSpacing_;
    QList<NodePtr> children_;
};

// Children at absolute positions inside a fixed area (label sheets).
class Stack final : public Node {
public:
    explicit Stack(QSizeF size) : size_(size) {}
    void add(NodePtr node, const QRectF& at);
    double naturalWidth(const Env&) const override { return size_.width(); }
    double measure(const Env&, double) const override { return size_.height(); }
    void draw(Canvas& canvas, const QRectF& r) const override;

private:
    QSizeF size_;
    QList<QPair<NodePtr, QRectF>> children_;
};

// ---- Table ----

struct TableRow {
    QList<NodePtr> cells{};          // one per column; missing cells are empty, extra cells are dropped
    QColor fill{};
    Edge top{};
    Edge bottom{};
};

struct TableStyle {
    Edge left{}, top{}, right{}, bottom{}; // drawn around every page's part of the table
    Edge inner{};                      // vertical lines between columns
    Edge continuedTop{};             // top edge of the parts continued on later pages (a box open at the top)
    bool stretch = false;            // spread content-sized columns over the full width
    bool repeatHeader = true;
};

// Rows in columns; breaks only between rows and repeats its header on every page it continues on.
// Columns take a fixed width, a share of the remaining width, or the width of their content.
class Table final : public Node {
public:
    Table(QList<Extent> columns, TableStyle style);
    void setHeader(TableRow row);
    void addRow(TableRow row);
    [[nodiscard]] int rowCount() const { return last_ - first_; }
    // Column widths at this table width.
    [[nodiscard]] QList<double> columnWidths(const Env& env, double width) const;

    double naturalWidth(const Env& env) const override;
    double minWidth(const Env& env) const override;
    double measure(const Env& env, double width) const override;
    void draw(Canvas& canvas, const QRectF& r) const override;
    Split split(const Env& env, double width, double room, bool force) const override;

private:
    struct Data;
    Table(std::shared_ptr<Data> data, int first, int last, bool withHeader);
    [[nodiscard]] double rowHeight(const Env& env, const TableRow& row, const QList<double>& widths) const;
    [[nodiscard]] double columnsWidth(const Env& env, double (Node::*measure)(const Env&) const) const;
    void drawRow(Canvas& canvas, const TableRow& row, const QList<double>& widths, const QRectF& r) const;

    std::shared_ptr<Data> data_;
    int first_ = 0;
    int last_ = 0;
    bool withHeader_ = true;
};

// ---- Leaves ----

class Spacer final : public Node {
public:
    Spacer(double width, double height) : width_(width), height_(height) {}
    double naturalWidth(const Env&) const override { return width_; }
    double measure(const Env&, double) const override { return height_; }
    void draw(Canvas& canvas, const QRectF& r) const override;

private:
    double width_;
    double height_;
};

class Rule final : public Node {
public:
    explicit Rule(RuleStyle style) : style_(style) {}
    double naturalWidth(const Env&) const override { return 0; }
    double measure(const Env&, double) const override;
    void draw(Canvas& canvas, const QRectF& r) const override;

private:
    RuleStyle style_;
};

class Image final : public Node {
public:
    Image(const QByteArray& bytes, ImageStyle style);
    Image(const QImage& picture, ImageStyle style);
    ~Image() override;
    // False when the bytes were not a picture; such an image takes its box and draws nothing.
    [[nodiscard]] bool isValid() const;
    double naturalWidth(const Env&) const override;
    double measure(const Env& env, double width) const override;
    void draw(Canvas& canvas, const QRectF& r) const override;

private:
    struct Pic;
    std::unique_ptr<Pic> pic_;
    ImageStyle style_;
};

// A QR code of the given side, its modules drawn as filled rectangles, no quiet zone.
class QrCode final : public Node {
public:
    QrCode(const QString& text, double side, QColor color);
    double naturalWidth(const Env&) const override { return side_; }
    double measure(const Env&, double) const override { return side_; }
    void draw(Canvas& canvas, const QRectF& r) const override;

private:
    QList<QList<bool>> modules_;
    double side_;
    QColor color_;
};

class Code128 final : public Node {
public:
    Code128(const QString& text, BarcodeStyle style);
    // Bars and spaces of the symbol in narrowest widths (modules), from start to stop.
    [[nodiscard]] int moduleCount() const { return int(bars_.size()); }
    double naturalWidth(const Env& env) const override;
    double measure(const Env& env, double width) const override;
    void draw(Canvas& canvas, const QRectF& r) const override;

private:
    QString text_;
    QList<bool> bars_;
    BarcodeStyle style_;
    std::shared_ptr<Text> caption_;
};

// A single line of text rotated anticlockwise by `angle` degrees, scaled to fit the rectangle it is
// drawn in, centred and translucent; nothing in the flow (measures 0 high).
class Watermark final : public Node {
public:
    Watermark(QString text, TextStyle style, double angle, double opacity);
    double naturalWidth(const Env&) const override { return 0; }
    double measure(const Env&, double) const override { return 0; }
    void draw(Canvas& canvas, const QRectF& r) const override;

private:
    std::shared_ptr<Text> text_;
    double angle_;
    double opacity_;
};

// ---- Builders ----

[[nodiscard]] std::shared_ptr<Text> text(const QString& text, const TextStyle& style = {});
// Text that opens the URL when clicked in a PDF viewer.
[[nodiscard]] std::shared_ptr<Text> link(const QString& text, const QUrl& url, const TextStyle& style = {});
[[nodiscard]] std::shared_ptr<Row> row(std::initializer_list<Child> children = {}, RowStyle style = {});
[[nodiscard]] std::shared_ptr<Column> column(std::initializer_list<Child> children = {}, ColumnStyle style = {});
[[nodiscard]] std::shared_ptr<Wrap> wrap(std::initializer_list<NodePtr> children = {}, double spacing = 0, double runSpacing = 0);
[[nodiscard]] std::shared_ptr<Node> box(NodePtr child, BoxStyle style);
// Padding only.
[[nodiscard]] std::shared_ptr<Node> pad(NodePtr child, QMarginsF padding);
[[nodiscard]] std::shared_ptr<Node> spacer(double width, double height);
[[nodiscard]] inline std::shared_ptr<Node> gap(double height) { return spacer(0, height); }
[[nodiscard]] std::shared_ptr<Node> rule(RuleStyle style = {});
[[nodiscard]] std::shared_ptr<Image> image(const QByteArray& bytes, ImageStyle style = {});
// A picture already decoded (with the reader's limits the caller chose).
[[nodiscard]] std::shared_ptr<Image> image(const QImage& picture, ImageStyle style = {});
// Throws ValidationError when the text cannot be encoded.
[[nodiscard]] std::shared_ptr<Node> qrCode(const QString& text, double side, QColor color = Qt::black);
// Throws ValidationError when the text is not all Code-128 characters (ASCII) or is empty.
[[nodiscard]] std::shared_ptr<Node> code128(const QString& text, BarcodeStyle style = {});
// Whether code128 accepts the text.
[[nodiscard]] bool canEncodeCode128(const QString& text);
[[nodiscard]] std::shared_ptr<Table> table(QList<Extent> columns, TableStyle style = {});
[[nodiscard]] std::shared_ptr<Stack> stack(QSizeF size);
[[nodiscard]] std::shared_ptr<Node> watermark(const QString& text, const TextStyle& style, double angle = 45, double opacity = 0.13);

} // namespace pdf
