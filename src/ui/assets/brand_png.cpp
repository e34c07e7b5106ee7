// Renders the brand's SVG pictures into the PNG files that raster users (the PDF credit line) read,
// at build time: brand_png <out-dir> <svg>... writes <out-dir>/<name>.png for each picture.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: brand_png <out-dir> <svg>...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QSvgRenderer svg(path);
        if (!svg.isValid()) {
            std::fprintf(stderr, "brand_png: cannot read %s\n", argv[i]);
            return 1;
        }
        // 256 pixels high: sharp in print at the credit line's size.
        const QSize natural = svg.defaultSize();
        const int height = 256;
        QImage image(natural.width() * height / natural.height(), height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(image.rect()));
        p.end();
        const QString target = out.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".png"));
        if (!image.save(target, "PNG")) {
            std::fprintf(stderr, "brand_png: cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
