#pragma once

#include "services/pdf/pdfinfo.h"
#include "services/pdf/pdflayout.h"

#include <QImage>
#include <QSizeF>

#include <functional>

namespace pdf {

// The page every page of a document has. A height of 0 makes one page as tall as its content
// (roll receipts): the content is measured first and the page sized to it.
struct PageSpec {
    QSizeF size{};
    QMarginsF margins{};
};

// A4 (595.28 x 841.89), portrait or landscape.
[[nodiscard]] QSizeF a4(bool landscape = false);
// A5 (419.53 x 595.28), portrait.
[[nodiscard]] QSizeF a5();

// Builds the header, footer or overlay of one page; page counts from 1. May return nullptr.
using PagePart = std::function<NodePtr(int page, int pageCount)>;

// Where everything landed: the page size and, per page, the placements of keyed nodes.
struct Layout {
    QSizeF pageSize{};
    QList<QList<Placement>> pages{};

    [[nodiscard]] int pageCount() const { return int(pages.size()); }
    // Every placement of a key, in page order.
    [[nodiscard]] QList<Placement> find(const QString& key) const;
};

// A flow of blocks over pages. Blocks go top to bottom; one that does not fit the rest of a page is
// cut where it can break (tables between rows, columns between children) or moved whole to the next
// page. The header sits at the top margin, the footer on the bottom margin, the overlay is drawn
// over everything inside the margins. Parts that show the page count are laid out twice.
class Document {
public:
    Document(PageSpec page, FontTheme fonts);

    void setHeader(PagePart part) { header_ = std::move(part); }
    void setFooter(PagePart part) { footer_ = std::move(part); }
    void setOverlay(PagePart part) { overlay_ = std::move(part); }
    void add(NodePtr block);
    // A block drawn as `atPageTop` instead when it starts a page: a box that continues the one above
    // it on the page (and so has no top edge) gets its top rule back there. Both must measure alike
    // enough to be placed by the block's own height.
    void add(NodePtr block, NodePtr atPageTop);
    // The next block starts on a new page (ignored on a page of unbounded height).
    void pageBreak();

    [[nodiscard]] Layout layout() const;
    // The finished PDF with its document information. Throws AppError when the writer fails.
    [[nodiscard]] QByteArray toPdf(const DocInfo& info) const;
    // One page painted at the given resolution, on white (previews and tests).
    [[nodiscard]] QImage toImage(int page, double dpi) const;

private:
    struct Placed {
        NodePtr node;
        QRectF rect;
    };
    struct Page {
        QList<Placed> items; // header, body blocks, footer, overlay, in drawing order
    };
    struct Paged {
        QSizeF size;
        QList<Page> pages;
    };
    [[nodiscard]] Paged paginate() const;
    [[nodiscard]] Paged paginateFor(int pageCount) const;
    void drawPage(const Page& page, QPainter* painter, QList<Placement>* placements, int index) const;

    PageSpec spec_;
    Env env_;
    PagePart header_, footer_, overlay_;
    struct Block {
        NodePtr node;      // nullptr marks a page break
        NodePtr atPageTop; // drawn instead when the block starts a page; may be nullptr
    };
    QList<Block> blocks_;
};

} // namespace pdf
