#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

class Db;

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

} // namespace testenv
