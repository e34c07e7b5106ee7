#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

// Every file the program reads on the user's word (a backup to restore, a table to import) is opened
// here. Only regular files are opened: a pipe, a device, a socket or a folder would block the reader
// for ever or feed it without end, so they are refused before a single byte is read, and the open
// itself never waits.
namespace files {

// The refusal of a path that names no regular file, in words for the user.
[[nodiscard]] QString notAFileText();

// The file at path, open for reading; throws ValidationError(notAFileText()) for anything but a regular
// file (a link is followed to what it names), and ValidationError("Could not read the file") when it
// cannot be opened.
[[nodiscard]] std::unique_ptr<QFile> openRegularFile(const QString& path);

// At most maxBytes + 1 bytes of the regular file at path (one more than allowed, so that the caller
// can tell a file that is too long); throws as openRegularFile, or when reading fails.
[[nodiscard]] QByteArray readRegularFile(const QString& path, qint64 maxBytes);

// Copies the regular file at path to target (created or replaced, readable by its owner only); throws
// as openRegularFile, or AppError when the copy cannot be written.
void copyRegularFile(const QString& path, const QString& target);

} // namespace files
