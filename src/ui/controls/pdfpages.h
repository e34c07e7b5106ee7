#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace ui {

// The pages of a PDF as white pictures `pixelWidth` wide (twice the width they are shown at gives sharp
// text). Safe off the UI thread. Throws AppError when the bytes cannot be read as a PDF.
[[nodiscard]] QList<QImage> pdfPagePictures(const QByteArray& bytes, int pixelWidth);

// The first pages of a PDF as pictures (at most maxPages of them) and how many pages it has: a long
// document is previewed without drawing every page. Safe off the UI thread; throws as above.
struct PdfPictures {
    QList<QImage> pages;
    int pageCount = 0;
};
[[nodiscard]] PdfPictures pdfFirstPagePictures(const QByteArray& bytes, int pixelWidth, int maxPages);

// Pictures of PDF pages in a column that scrolls, on a grey tint; while the next pictures are made the last
// ones stay, and a failure replaces them by "Preview could not be made: <reason>". Pages are shown at most
// maxPageWidth wide. The object names start with `name` ("<name>", "<name>_page", "<name>_message").
class PdfPagesView : public QWidget {
    Q_OBJECT
public:
    // height 0: the view takes the height its layout gives it.
    PdfPagesView(const QString& name, int maxPageWidth, int height = 0, QWidget* parent = nullptr);
    void showBusy();
    void showPages(const QList<QImage>& pages);
    void showError(const QString& error);
    // Pages are shown at most this wide from now on (small label rolls are not blown up to a page).
    void setMaxPageWidth(int maxPageWidth);
    [[nodiscard]] const QList<QImage>& pages() const { return pages_; }
    [[nodiscard]] bool busy() const { return busy_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPages();

    QString name_;
    int maxPageWidth_;
    QWidget* canvas_;
    QVBoxLayout* pagesColumn_;
    QLabel* message_;
    QList<QImage> pages_;
    bool busy_ = false;
};

} // namespace ui
