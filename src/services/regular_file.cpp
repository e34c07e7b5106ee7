/*
 * Opens files named by the user only when they are regular files, then reads or copies them
 * through that one handle. On Unix the path is opened once without blocking and the descriptor is
 * checked with fstat. It is then switched back to blocking and handed to a QFile, which owns it
 * from then on. Elsewhere QFileInfo checks the path before QFile opens it by name. readRegularFile
 * and copyRegularFile both start from openRegularFile, so they refuse the same paths with the same
 * messages.
 */
#include "services/regular_file.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

namespace {

// Every open and read failure shares this one wording, whatever errno or Qt error lay behind it.
[[noreturn]] void failUnreadableFile()
{
    throw ValidationError(QStringLiteral("Could not read the file"));
}

} // namespace

QString notAFileText()
{
    return QStringLiteral("This is not a file that can be opened (it is a folder, a device or a pipe).");
}

std::unique_ptr<QFile> openRegularFile(const QString& path)
{
    auto file = std::make_unique<QFile>();
#ifdef Q_OS_UNIX
    // Opening a pipe for reading waits for a writer unless the open does not block; what the open
    // gave is then checked on the descriptor itself, so the path cannot be swapped in between.
    int fd = -1;
    // A signal during open makes it fail with EINTR, and retrying keeps that from being reported
    // as an unreadable file.
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENXIO) // a socket, or a device without a driver
            throw ValidationError(notAFileText());
        // Any other errno, such as a missing file or a denied permission, ends here.
        failUnreadableFile();
    }
    struct stat st {};
    // No QFile owns the descriptor yet, so it is closed by hand before the refusal.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ValidationError(notAFileText());
    }
    // With AutoCloseHandle the QFile closes the descriptor once it has taken it, so a manual close
    // is needed only when this hand-over fails.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failUnreadableFile();
    }
#else
    if (!QFileInfo(path).isFile())
        throw ValidationError(notAFileText());
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly))
        failUnreadableFile();
#endif
    return file;
}

QByteArray readRegularFile(const QString& path, qint64 maxBytes)
{
    const auto file = openRegularFile(path);
    // With maxBytes 100, a 150-byte file gives 101 bytes and a 100-byte file gives all 100.
    const QByteArray bytes = file->read(maxBytes + 1);
    if (file->error() != QFileDevice::NoError)
        failUnreadableFile();
    return bytes;
}

void copyRegularFile(const QString& path, const QString& target)
{
    const auto source = openRegularFile(path);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(QStringLiteral("Could not write %1: %2").arg(target, out.errorString()));
    // Narrowing permissions after the open makes the copy owner-only whether it was created or
    // replaced.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray chunk;
    for (;;) {
        chunk = source->read(1 << 20);
        if (source->error() != QFileDevice::NoError)
            failUnreadableFile();
        // An empty chunk with no error means the end of the file.
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size())
            throw AppError(QStringLiteral("Could not write %1: %2").arg(target, out.errorString()));
    }
    if (!out.flush())
        throw AppError(QStringLiteral("Could not write %1: %2").arg(target, out.errorString()));
}

} // namespace files
