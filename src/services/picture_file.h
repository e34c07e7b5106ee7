#pragma once

#include <QString>
#include <QStringList>

// Pictures the user picks for the business (logo, signature) and for items are copied into the
// program's own folders, so that a file moved or deleted later does not take them away.
namespace files {

// The extensions of picture files the program takes, lower case, as the open dialog offers them.
[[nodiscard]] const QStringList& pictureExtensions();

// Copies the picture at source into folder (made when missing) as "<baseName>.<extension>", the
// extension in lower case, and returns the copy's full path. Only a regular file with one of
// pictureExtensions, under 10 MB, that reads as a picture is taken; anything else throws
// ValidationError with the reason in words for the user (to follow "Could not open the image: "),
// and nothing is written.
[[nodiscard]] QString copyPicture(const QString& source, const QString& folder, const QString& baseName);

} // namespace files
