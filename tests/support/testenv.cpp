/*
 * Backs the test helpers: a temporary folder that throws unless created, and a window capture
 * saved only when an environment variable names a folder.
 */
#include "support/testenv.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <stdexcept>

namespace testenv {

TempDir::TempDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("could not create a temporary folder");
}

bool screenshot(QWidget* window, const QString& name)
{
    const QImage image = window->grab().toImage();
    if (image.isNull() || image.width() != window->width())
        return false;
    const QString dir = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
    // Without a folder named, a drawn picture counts as success.
    if (dir.isEmpty())
        return true;
    QDir().mkpath(dir);
    return image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace testenv
