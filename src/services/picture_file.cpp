/*
 * Copies a picture chosen by the user into a folder under a given base name, keeping its
 * lower-case extension, and returns the new path. The extension, the file's existence, its size
 * and whether its bytes decode as a picture are checked first, then the folder is made if needed.
 * Every failure throws ValidationError with a message for the user.
 */
#include "services/picture_file.h"

#include "core/errors.h"
#include "services/invoice_pdf/render_state.h"
#include "services/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace files {

const QStringList& pictureExtensions()
{
    static const QStringList extensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                           QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")};
    return extensions;
}

QString copyPicture(const QString& source, const QString& folder, const QString& baseName)
{
    const QFileInfo info(source);
    const QString extension = info.suffix().toLower();
    // Only the name is checked here; the content is checked by decoding.
    if (!pictureExtensions().contains(extension))
        throw ValidationError(QStringLiteral("only PNG, JPG, WEBP, BMP or GIF pictures can be used"));
    if (!info.exists())
        throw ValidationError(QStringLiteral("the file was not found"));
    // Read once, from a regular file only; the picture is checked in the bytes that are kept.
    const QByteArray bytes = readRegularFile(source, invoice_pdf::kMaxPictureBytes - 1);
    if (bytes.size() >= invoice_pdf::kMaxPictureBytes)
        throw ValidationError(QStringLiteral("it is larger than 10 MB"));
    if (QImage::fromData(bytes).isNull())
        throw ValidationError(QStringLiteral("the file is not a picture"));
    if (!QDir().mkpath(folder))
        throw ValidationError(QStringLiteral("the images folder could not be made"));
    // Opening write-only replaces any earlier file of the same name.
    const QString target = QDir(folder).filePath(baseName + u'.' + extension);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        // The error text is taken before the partial file is removed.
        const QString why = out.errorString();
        out.remove();
        throw ValidationError(why);
    }
    out.close();
    return target;
}

} // namespace files
