#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class Db;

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
