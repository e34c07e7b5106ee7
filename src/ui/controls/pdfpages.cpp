/*
 * Turns PDF bytes into page pictures and shows them in a scrolling column. The free functions
 * write the bytes to a temporary file, load it with QPdfDocument and render each page at a fixed
 * pixel width onto white; pdfPagePictures is pdfFirstPagePictures with no page limit. PdfPagesView
 * keeps the last pictures in pages_ and rebuilds one QLabel per page in layoutPages whenever the
 * pages, the width limit or its own size change. message_ is the first item of the column and
 * carries the busy marker and errors.
 */
#include "ui/controls/pdfpages.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "ui/controls/buttons.h"
#include "ui/theme.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPixmap>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

QList<QImage> pdfPagePictures(const QByteArray& bytes, int pixelWidth)
{
    // The int maximum as the limit draws every page, and the page count is dropped.
    return pdfFirstPagePictures(bytes, pixelWidth, std::numeric_limits<int>::max()).pages;
}

PdfPictures pdfFirstPagePictures(const QByteArray& bytes, int pixelWidth, int maxPages)
{
    // The document is loaded from a file name, so the bytes go to a temporary file first. `pdf` is
    // declared after `file` and destroyed before it, and the file stays on disk until `file` goes
    // out of scope.
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        throw AppError(QStringLiteral("the PDF could not be written"));
    file.close();
    QPdfDocument pdf;
    if (pdf.load(file.fileName()) != QPdfDocument::Error::None)
        throw AppError(QStringLiteral("the PDF could not be read"));
    PdfPictures out;
    out.pageCount = pdf.pageCount();
    for (int i = 0; i < std::min(out.pageCount, maxPages); ++i) {
        const QSizeF points = pdf.pagePointSize(i);
        // The height keeps the page's shape at the given width: a 595×842-point page at 1200
        // pixels wide gives round(1200×842/595) = 1698 pixels. The max with 1 keeps a very flat
        // page at least one pixel high.
        const QSize size(pixelWidth, std::max(1, int(std::lround(pixelWidth * points.height() / points.width()))));
        // Paper is white: the renderer leaves what it does not paint transparent.
        QImage page(size, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawImage(0, 0, pdf.render(i, size));
        painter.end();
        out.pages << page;
    }
    return out;
}

// Nests frame, scroll area, canvas and pagesColumn_. The style sheet finds the frame and the
// canvas by object names built from `name`.
PdfPagesView::PdfPagesView(const QString& name, int maxPageWidth, int height, QWidget* parent)
    : QWidget(parent), name_(name), maxPageWidth_(maxPageWidth)
{
    setObjectName(name);
    if (height > 0)
        setFixedHeight(height);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame;
    frame->setObjectName(name + QStringLiteral("_frame"));
    // The grey tint laid over the card colour, opaque: the pages scroll over it.
    const QColor card = theme::current().card;
    const QColor grey = theme::argb(theme::fixed::grey);
    // Mixes 90% of the card colour with 10% grey in each channel: a card channel of 1.0 and a grey
    // channel of 0.5 give 0.95.
    const QColor tint = QColor::fromRgbF(card.redF() * 0.9f + grey.redF() * 0.1f, card.greenF() * 0.9f + grey.greenF() * 0.1f,
                                         card.blueF() * 0.9f + grey.blueF() * 0.1f);
    frame->setStyleSheet(QStringLiteral("QFrame#%2_frame, QWidget#%2_canvas { background: %1; }"
                                        "QFrame#%2_frame { border-radius: 12px; }")
                             .arg(tint.name(), name));
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    canvas_ = new QWidget;
    canvas_->setObjectName(name + QStringLiteral("_canvas"));
    pagesColumn_ = new QVBoxLayout(canvas_);
    pagesColumn_->setContentsMargins(8, 8, 8, 8);
    pagesColumn_->setSpacing(8);
    pagesColumn_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(canvas_);
    // With the scroll area and its viewport not painting, the tint set on the frame and canvas
    // shows behind the pages.
    scroll->viewport()->setAutoFillBackground(false);
    inner->addWidget(scroll);
    message_ = ui::label(QString(), "muted");
    message_->setObjectName(name + QStringLiteral("_message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setContentsMargins(16, 16, 16, 16);
    // The message is added before any page label, so it always sits at the top of the column.
    pagesColumn_->addWidget(message_);
}

void PdfPagesView::showBusy()
{
    busy_ = true;
    // Pictures already shown stay in view while the next ones are made; the ellipsis appears only
    // on an empty view.
    if (pages_.isEmpty()) {
        message_->setText(QStringLiteral("\u2026"));
        message_->show();
    }
}

void PdfPagesView::showPages(const QList<QImage>& pages)
{
    busy_ = false;
    pages_ = pages;
    message_->hide();
    layoutPages();
}

void PdfPagesView::showError(const QString& error)
{
    busy_ = false;
    // The page labels are removed first, so the error message stands alone in the column.
    pages_.clear();
    layoutPages();
    message_->setText(i18n::tr(QStringLiteral("Preview could not be made")) + QStringLiteral(": ") + error);
    message_->show();
}

void PdfPagesView::setMaxPageWidth(int maxPageWidth)
{
    // An unchanged width skips rebuilding every page label.
    if (maxPageWidth == maxPageWidth_)
        return;
    maxPageWidth_ = maxPageWidth;
    layoutPages();
}

void PdfPagesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Each resize rescales the pictures to the new width.
    layoutPages();
}

void PdfPagesView::layoutPages()
{
    const QString pageName = name_ + QStringLiteral("_page");
    // Only direct children named "<name>_page" are deleted; message_ has another name and survives
    // each rebuild.
    for (QLabel* old : canvas_->findChildren<QLabel*>(pageName, Qt::FindDirectChildrenOnly))
        delete old;
    // The view's width less 32, capped at maxPageWidth_ but not below 80: a 400-wide view with a
    // 600 limit shows pages 368 wide.
    const int width = std::clamp(this->width() - 32, 80, maxPageWidth_);
    for (const QImage& page : pages_) {
        auto* l = new QLabel(canvas_);
        l->setObjectName(pageName);
        // Scaled in device pixels and tagged with the ratio, so on a 2× screen a 368-wide page
        // uses 736 image pixels and stays sharp.
        QPixmap pm = QPixmap::fromImage(page.scaledToWidth(int(width * devicePixelRatioF()), Qt::SmoothTransformation));
        pm.setDevicePixelRatio(devicePixelRatioF());
        l->setPixmap(pm);
        pagesColumn_->addWidget(l, 0, Qt::AlignHCenter);
    }
}

} // namespace ui
