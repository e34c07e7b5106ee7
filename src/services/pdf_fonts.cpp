#include "services/pdf_fonts.h"

#include "core/errors.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QUrl>

// The asset set is compiled into this static library; make sure the linker keeps it.
static void initPdfAssets() { Q_INIT_RESOURCE(pdf_fonts); }

namespace {

QByteArray readResource(const QString& asset)
{
    QFile file(QStringLiteral(":/") + asset);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Registers a face and returns its family; empty when the bytes are not a font.
QString addFace(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

QString requiredFace(const std::function<QByteArray(const QString&)>& readAsset, const QString& asset)
{
    const QByteArray bytes = readAsset(asset);
    if (bytes.isEmpty())
        throw AppError(QStringLiteral("The font %1 is missing").arg(asset));
    QString family = addFace(bytes);
    if (family.isEmpty())
        throw AppError(QStringLiteral("The font %1 could not be read").arg(asset));
    return family;
}

} // namespace

PdfFonts PdfFonts::loadFrom(const std::function<QByteArray(const QString& asset)>& readAsset)
{
    PdfFonts fonts;
    fonts.regular = requiredFace(readAsset, QStringLiteral("assets/fonts/NotoSans-Regular.ttf"));
    fonts.bold = requiredFace(readAsset, QStringLiteral("assets/fonts/NotoSans-Bold.ttf"));
    fonts.devanagari = addFace(readAsset(QStringLiteral("assets/fonts/NotoSansDevanagari-Regular.ttf")));
    const QByteArray mark = readAsset(QStringLiteral("assets/brand/ombrevale-mark.png"));
    if (!QImage::fromData(mark).isNull())
        fonts.mark = mark;
    return fonts;
}

const PdfFonts& PdfFonts::load()
{
    // A failed first load throws out of the initialiser, so the next call tries again.
    static const PdfFonts fonts = [] {
        initPdfAssets();
        return loadFrom(readResource);
    }();
    return fonts;
}

pdf::FontTheme PdfFonts::theme() const
{
    pdf::FontTheme theme{regular, bold, {}};
    if (!devanagari.isEmpty())
        theme.fallback << devanagari;
    return theme;
}

namespace pdf_fonts {

QString creator() { return QStringLiteral("Kestrune by Ombrevale"); }

QString makerDomain() { return QStringLiteral("ombrevale.example"); }

QString producer() { return creator() + QStringLiteral(" (") + makerDomain() + QLatin1Char(')'); }

pdf::NodePtr ombrevaleCredit(double size, bool center, QColor color)
{
    return ombrevaleCredit(size, center, color, PdfFonts::load().mark);
}

pdf::NodePtr ombrevaleCredit(double size, bool center, QColor color, const QByteArray& mark)
{
    auto row = pdf::row({}, {.main = center ? pdf::Align::center : pdf::Align::start, .cross = pdf::Align::center});
    if (!mark.isEmpty()) {
        row->add(pdf::image(mark, {.height = size + 2}));
        row->add(pdf::spacer(3, 0));
    }
    const QString text = QStringLiteral("Made with Kestrune by Ombrevale \u00B7 ") + makerDomain();
    row->add(pdf::link(text, QUrl(QStringLiteral("https://") + makerDomain()), {.size = size, .color = color}));
    return row;
}

} // namespace pdf_fonts
