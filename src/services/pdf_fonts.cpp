/*
 * Loads the faces every PDF is set in, and the maker mark picture, through a reader that maps an
 * asset path to its bytes. It registers each face with Qt's font database and packages them as a
 * font theme. The regular and bold faces are required and throw AppError when missing or
 * unreadable; the Devanagari face and the mark are optional and left empty on failure. faces() and
 * load() keep process-wide copies read from the compiled resources, and load() copies faces() so
 * each face is registered only once. loadFrom reads and registers afresh on every call.
 */
#include "services/pdf_fonts.h"

#include "core/errors.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QResource>
#include <QUrl>

// The asset set is compiled into this static library; make sure the linker keeps it.
static void initPdfAssets() { Q_INIT_RESOURCE(pdf_fonts); }

namespace {

// Returns the asset's bytes, or an empty array when it cannot be opened, which the callers treat
// as missing.
QByteArray readResource(const QString& asset)
{
    // Stored uncompressed, an asset is read in place: the bytes stay in the program for its whole run.
    if (const QResource resource(QStringLiteral(":/") + asset);
        resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.size() > 0)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
    // Compressed or empty resources come here instead, where QFile returns a decompressed copy.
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
    // A negative id means the bytes were not a font; a file may declare several families, and the
    // first is used.
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

QString requiredFace(const std::function<QByteArray(const QString&)>& readAsset, const QString& asset)
{
    // Empty bytes and bytes that do not register give two different messages, so a missing asset
    // can be told from a damaged one.
    const QByteArray bytes = readAsset(asset);
    if (bytes.isEmpty())
        throw AppError(QStringLiteral("The font %1 is missing").arg(asset));
    QString family = addFace(bytes);
    if (family.isEmpty())
        throw AppError(QStringLiteral("The font %1 could not be read").arg(asset));
    return family;
}

PdfFonts facesFrom(const std::function<QByteArray(const QString& asset)>& readAsset)
{
    PdfFonts fonts;
    fonts.regular = requiredFace(readAsset, QStringLiteral("assets/fonts/NotoSans-Regular.ttf"));
    fonts.bold = requiredFace(readAsset, QStringLiteral("assets/fonts/NotoSans-Bold.ttf"));
    // No check here: an empty family only leaves the theme without a fallback.
    fonts.devanagari = addFace(readAsset(QStringLiteral("assets/fonts/NotoSansDevanagari-Regular.ttf")));
    return fonts;
}

// The mark when it is a picture; empty otherwise.
QByteArray markFrom(const std::function<QByteArray(const QString& asset)>& readAsset)
{
    const QByteArray mark = readAsset(QStringLiteral("assets/brand/ombrevale-mark.png"));
    // The mark is kept as the bytes read, and only when they decode as a picture.
    return QImage::fromData(mark).isNull() ? QByteArray() : mark;
}

} // namespace

PdfFonts PdfFonts::loadFrom(const std::function<QByteArray(const QString& asset)>& readAsset)
{
    // Each call registers the faces with the font database again, since nothing is cached here.
    PdfFonts fonts = facesFrom(readAsset);
    fonts.mark = markFrom(readAsset);
    return fonts;
}

const PdfFonts& PdfFonts::faces()
{
    // A failed first load throws out of the initialiser, so the next call tries again.
    static const PdfFonts fonts = [] {
        initPdfAssets();
        return facesFrom(readResource);
    }();
    return fonts;
}

const PdfFonts& PdfFonts::load()
{
    // Starts from the cached faces so the fonts are not registered twice; a throw from faces()
    // also leaves this initialiser to run again on the next call.
    static const PdfFonts fonts = [] {
        PdfFonts all = faces();
        all.mark = markFrom(readResource);
        return all;
    }();
    return fonts;
}

pdf::FontTheme PdfFonts::theme() const
{
    pdf::FontTheme theme{regular, bold, {}};
    // Without the Devanagari face, text has no fallback family.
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
    // With no mark, neither the image nor the spacer is added, so the text starts the row.
    if (!mark.isEmpty()) {
        // Only the height is set, so the width follows the picture's aspect.
        row->add(pdf::image(mark, {.height = size + 2}));
        row->add(pdf::spacer(3, 0));
    }
    const QString text = QStringLiteral("Made with Kestrune by Ombrevale \u00B7 ") + makerDomain();
    row->add(pdf::link(text, QUrl(QStringLiteral("https://") + makerDomain()), {.size = size, .color = color}));
    return row;
}

} // namespace pdf_fonts
