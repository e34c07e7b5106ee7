/*
 * Lays out a flow of block nodes onto pages and then paints, records or writes them. paginateFor
 * turns the blocks into pages of (node, rectangle) items for a given page count, putting the
 * header first, then the body blocks, then the footer, then the overlay. paginate repeats that
 * until the count the page parts were given matches the count produced. drawPage sends one page's
 * items through a Canvas, which paints when it has a painter and records keyed placements when it
 * has a list. layout, toPdf and toImage each paginate afresh; toPdf hands the written bytes to
 * finishPdf for the exact page size and document information.
 */
#include "services/pdf/pdfdocument.h"

#include "core/errors.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace pdf {

namespace {
// Tolerance for rounding: a block that overshoots the room by less than this still fits, and a
// page size this close above a whole point is not rounded up to the next one.
constexpr double kEps = 1e-3;
}

QSizeF a4(bool landscape)
{
    // Sizes are in points; transposing swaps width and height for landscape.
    const QSizeF portrait(210 * mm, 297 * mm);
    return landscape ? portrait.transposed() : portrait;
}

QSizeF a5() { return {148 * mm, 210 * mm}; }

QList<Placement> Layout::find(const QString& key) const
{
    // Pages in order, then placements in drawing order within each page; an unplaced key gives an
    // empty list.
    QList<Placement> out;
    for (const auto& page : pages)
        for (const Placement& p : page)
            if (p.key == key)
                out.append(p);
    return out;
}

Document::Document(PageSpec page, FontTheme fonts) : spec_(page), env_{std::move(fonts)} {}

// A null block is dropped rather than stored, because paginateFor reads a stored null node as a
// page break.
void Document::add(NodePtr block)
{
    if (block)
        blocks_.append({std::move(block), nullptr});
}

void Document::add(NodePtr block, NodePtr atPageTop)
{
    if (block)
        blocks_.append({std::move(block), std::move(atPageTop)});
}

// The {nullptr, nullptr} entry is the page-break marker that paginateFor tests for.
void Document::pageBreak() { blocks_.append({nullptr, nullptr}); }

Document::Paged Document::paginateFor(int pageCount) const
{
    const QMarginsF& m = spec_.margins;
    const double width = spec_.size.width();
    const double inner = width - m.left() - m.right();
    Paged out;
    // Page parts are called with the page number and the assumed count; a part that is not set, or
    // that returns nullptr, takes no room.
    auto partOf = [&](const PagePart& part, int page) { return part ? part(page, pageCount) : nullptr; };
    auto heightOf = [&](const NodePtr& node) { return node ? node->measure(env_, inner) : 0.0; };
    auto overlayFor = [&](Page& page, int number, double height) {
        if (NodePtr o = partOf(overlay_, number))
            page.items.append({o, QRectF(m.left(), m.top(), inner, height - m.top() - m.bottom())});
    };

    // Unbounded height: header, blocks and footer are stacked on one page, and null break markers
    // are skipped by put. For example, top margin 10, header 20, blocks 100, footer 15 and bottom
    // margin 10 give a page 155 tall. The overlay is added after that, so it can span the final
    // height.
    if (spec_.size.height() <= 0) {
        Page page;
        double y = m.top();
        auto put = [&](const NodePtr& node) {
            if (!node)
                return;
            const double h = heightOf(node);
            page.items.append({node, QRectF(m.left(), y, inner, h)});
            y += h;
        };
        put(partOf(header_, 1));
        for (const Block& block : blocks_)
            put(block.node);
        put(partOf(footer_, 1));
        out.size = QSizeF(width, y + m.bottom());
        overlayFor(page, 1, out.size.height());
        out.pages.append(page);
        return out;
    }

    const double height = spec_.size.height();
    out.size = spec_.size;
    Page page;
    NodePtr footer;
    double footerH = 0, y = 0, bottom = 0;
    bool empty = true;
    // The page number comes from the pages already closed. The body's limit is raised by the
    // footer's height, so headers and footers of different heights on different pages each get
    // their own room.
    auto openPage = [&]() {
        const int number = int(out.pages.size()) + 1;
        page = Page{};
        const NodePtr header = partOf(header_, number);
        const double headerH = heightOf(header);
        if (header)
            page.items.append({header, QRectF(m.left(), m.top(), inner, headerH)});
        footer = partOf(footer_, number);
        footerH = heightOf(footer);
        y = m.top() + headerH;
        bottom = height - m.bottom() - footerH;
        empty = true;
    };
    // The footer is pinned at the body's limit rather than after the last block. The overlay is
    // appended last, so it is drawn over everything else.
    auto closePage = [&]() {
        if (footer)
            page.items.append({footer, QRectF(m.left(), bottom, inner, footerH)});
        overlayFor(page, int(out.pages.size()) + 1, height);
        out.pages.append(page);
    };
    auto place = [&](const NodePtr& node, double h) {
        page.items.append({node, QRectF(m.left(), y, inner, h)});
        y += h;
        empty = false;
    };

    openPage();
    for (const Block& block : blocks_) {
        // A break only closes a page that holds something, so a break at the very start or two
        // breaks in a row make no blank page.
        if (!block.node) {
            if (!empty) {
                closePage();
                openPage();
            }
            continue;
        }
        NodePtr rest = block.node;
        while (rest) {
            // The page-top variant replaces only the block itself, not a tail left by a split, and
            // only when the block opens a page.
            if (empty && rest == block.node && block.atPageTop)
                rest = block.atPageTop;
            const double h = rest->measure(env_, inner);
            if (y + h <= bottom + kEps) {
                place(rest, h);
                break;
            }
            // The node gets the room left on the page. It is forced when the page is still empty,
            // so a breakable node must give at least one piece there. Without a head on a page
            // that is not empty, rest is unchanged and is tried again on a fresh page.
            const Split cut = rest->split(env_, inner, bottom - y, empty);
            if (cut.head) {
                place(cut.head, cut.head->measure(env_, inner));
                rest = cut.tail;
            } else if (empty) {
                // Taller than a whole page and unbreakable: it goes here, cut off at the page's bottom.
                place(rest, h);
                rest = nullptr;
            }
            // A tail is left over, or a node was pushed whole to the next page.
            if (rest) {
                closePage();
                openPage();
            }
        }
    }
    // The last page is always closed, so even a document without blocks has one page.
    closePage();
    return out;
}

Document::Paged Document::paginate() const
{
    // Page parts may print the page count; lay out again until the count they were given holds.
    int guess = 1;
    // For example, footers laid out for 1 page produce 3 pages; they are laid out again for 3. If
    // "of 3" changes their height and 4 pages come out, they are laid out again for 4. At most
    // five layouts are made, and the last one is returned even if its count still differs.
    Paged paged = paginateFor(guess);
    for (int round = 0; round < 4 && paged.pages.size() != guess; ++round) {
        guess = int(paged.pages.size());
        paged = paginateFor(guess);
    }
    return paged;
}

void Document::drawPage(const Page& page, QPainter* painter, QList<Placement>* placements, int index) const
{
    // With a null painter the canvas only records placements; with null placements it only paints.
    Canvas canvas(env_, painter, placements, index);
    for (const Placed& item : page.items)
        item.node->draw(canvas, item.rect);
}

Layout Document::layout() const
{
    const Paged paged = paginate();
    Layout out;
    out.pageSize = paged.size;
    for (int i = 0; i < paged.pages.size(); ++i) {
        QList<Placement> placements;
        // Pages are drawn without a painter here: nodes report where they land and nothing is
        // painted.
        drawPage(paged.pages[i], nullptr, &placements, i);
        out.pages.append(placements);
    }
    return out;
}

QByteArray Document::toPdf(const DocInfo& info) const
{
    const Paged paged = paginate();
    // The writer only knows whole points: give it the size rounded up and shift the drawing down by
    // the difference, so that it is exact once finishPdf sets the true page size.
    const QSize whole(int(std::ceil(paged.size.width() - kEps)), int(std::ceil(paged.size.height() - kEps)));
    // For example, a height of 70.87 is given to the writer as 71, and the drawing moves down by
    // 0.13. When finishPdf shrinks the box from the top to 70.87, the content is back at the true
    // top edge.
    const double shift = whole.height() - paged.size.height();

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dpi one device unit is one point, the unit every node measures in.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(whole, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        QPainter painter;
        if (!painter.begin(&writer))
            throw AppError(QStringLiteral("Could not start writing the PDF"));
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < paged.pages.size(); ++i) {
            if (i > 0 && !writer.newPage())
                throw AppError(QStringLiteral("Could not add a page to the PDF"));
            // Saving and restoring keeps the shift from adding up from page to page.
            painter.save();
            painter.translate(0, shift);
            drawPage(paged.pages[i], &painter, nullptr, i);
            painter.restore();
        }
        if (!painter.end())
            throw AppError(QStringLiteral("Could not finish writing the PDF"));
    }
    return finishPdf(bytes, info, paged.size);
}

QImage Document::toImage(int page, double dpi) const
{
    const Paged paged = paginate();
    // An out-of-range page gives a null image.
    if (page < 0 || page >= paged.pages.size())
        return {};
    // Layout units are points, so 144 dpi draws everything at twice its size.
    const double scale = dpi / 72.0;
    QImage image(int(std::ceil(paged.size.width() * scale)), int(std::ceil(paged.size.height() * scale)),
                 QImage::Format_RGB32);
    // Nodes paint no background of their own, so the image is cleared to white first.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    drawPage(paged.pages[page], &painter, nullptr, page);
    return image;
}

} // namespace pdf
