#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

class Db;
class QWidget;

// Lets failing expectations show QString values as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testenv {

// A fresh temporary folder, removed when the object goes away.
class TempDir {
public:
    TempDir();
    [[nodiscard]] QString path() const { return dir_.path(); }
    [[nodiscard]] QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Draws the window and, when KESTRUNE_SCREENSHOTS names a folder, writes the picture there as name.png
// (to look at). Returns false when nothing could be drawn or written.
[[nodiscard]] bool screenshot(QWidget* window, const QString& name);

} // namespace testenv
