#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// Runs the PDF command-line tools (poppler-utils, qpdf, zxing-cpp-tools) on PDF bytes in tests.
namespace pdftools {

[[nodiscard]] inline bool has(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

struct Output {
    int exitCode = -1;
    QString out;
    QByteArray file; // the file the tool wrote, when it was asked to write one
};

// Writes the PDF to a temporary file and runs the program with args, "%pdf" replaced by that file's
// path and "%out" by a path for the tool's own output file, which is read back.
[[nodiscard]] inline Output run(const QString& program, QStringList args, const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    const QString outPath = dir.filePath(QStringLiteral("out"));
    QFile f(in);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    for (QString& a : args)
        a.replace(QStringLiteral("%pdf"), in).replace(QStringLiteral("%out"), outPath);
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    Output o;
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("out*")}, QDir::Files)) {
        QFile produced(dir.filePath(name));
        produced.open(QIODevice::ReadOnly);
        o.file = produced.readAll();
        break;
    }
    return o;
}

[[nodiscard]] inline QString info(const QByteArray& pdf) { return run(QStringLiteral("pdfinfo"), {QStringLiteral("%pdf")}, pdf).out; }

[[nodiscard]] inline QString text(const QByteArray& pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << QStringLiteral("%pdf") << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args, pdf).out;
}

// The first page rendered at the given resolution.
[[nodiscard]] inline QImage render(const QByteArray& pdf, int dpi)
{
    const Output o = run(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
                          QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("%pdf"),
                          QStringLiteral("%out")},
                         pdf);
    return QImage::fromData(o.file);
}

} // namespace pdftools
