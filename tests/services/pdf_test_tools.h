#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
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

// One entry of pdfinfo ("Pages", "Page size", "Title"), trimmed; empty when absent.
[[nodiscard]] inline QString infoValue(const QByteArray& pdf, const QString& key)
{
    const auto m = QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(key)), QRegularExpression::MultilineOption)
                       .match(info(pdf));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The page size pdfinfo reports, in points; empty when it reports none.
[[nodiscard]] inline QSizeF pageSize(const QByteArray& pdf, int page = 0)
{
    QString out;
    if (page > 0) {
        const auto m = QRegularExpression(QStringLiteral("^Page +%1 size:\\s*(.*)$").arg(page), QRegularExpression::MultilineOption)
                           .match(run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                                  QString::number(page), QStringLiteral("%pdf")},
                                      pdf)
                                      .out);
        out = m.captured(1);
    } else {
        out = infoValue(pdf, QStringLiteral("Page size"));
    }
    const auto m = QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts")).match(out.trimmed());
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

[[nodiscard]] inline QString text(const QByteArray& pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << QStringLiteral("%pdf") << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args, pdf).out;
}

// One page (from 1) rendered at the given resolution.
[[nodiscard]] inline QImage render(const QByteArray& pdf, int dpi, int page = 1)
{
    const Output o = run(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                          QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), QStringLiteral("%pdf"),
                          QStringLiteral("%out")},
                         pdf);
    return QImage::fromData(o.file);
}

} // namespace pdftools
