/*
 * Prints a finished PDF once the user accepts the print dialog. printPdf makes a shared QPrinter
 * and opens the dialog without blocking. On acceptance, submit picks one of three paths.
 * Print-to-file writes the PDF bytes unchanged. A named printer with lp on the PATH gets a
 * temporary copy passed to lp. Otherwise the pages are rendered as images onto the QPrinter. Every
 * outcome reaches the caller through done.
 */
#include "platform/linux/linuxservices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPageSize>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace platform {
namespace printing {

QStringList lpArguments(const QString& printerName, const QString& jobName, int copies, bool offerA4,
                        const QString& pdfPath)
{
    // Fewer than one copy becomes one, so a count of 0 still sends "-n 1".
    QStringList args{QStringLiteral("-d"), printerName, QStringLiteral("-n"), QString::number(qMax(1, copies))};
    if (!jobName.isEmpty())
        args << QStringLiteral("-t") << jobName;
    if (offerA4)
        args << QStringLiteral("-o") << QStringLiteral("media=A4");
    // "--" ends the options, so a file name starting with "-" is never read as one.
    args << QStringLiteral("--") << pdfPath;
    return args;
}

bool renderPdf(const QString& pdfPath, QPrinter& printer)
{
    QPdfDocument pdf;
    if (pdf.load(pdfPath) != QPdfDocument::Error::None || pdf.pageCount() < 1)
        return false;
    // Full-page mode puts the origin at the paper's edge, so the rendered page is not shifted by
    // margins.
    printer.setFullPage(true);
    const auto pageSizeOf = [&pdf](int page) {
        return QPageSize(pdf.pagePointSize(page), QPageSize::Point, QString(), QPageSize::ExactMatch);
    };
    if (!printer.setPageSize(pageSizeOf(0)))
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Pages are drawn as pictures at the printer's resolution, capped so that a page stays a few
    // tens of megabytes.
    const double dpi = qMin(printer.resolution(), 300);
    for (int i = 0; i < pdf.pageCount(); ++i) {
        if (i > 0) {
            // The size changes before newPage, so each sheet takes its own PDF page's size.
            printer.setPageSize(pageSizeOf(i));
            if (!printer.newPage())
                return false;
        }
        const QSizeF points = pdf.pagePointSize(i);
        // An A4 page of 595 x 842 points at 300 dpi gives 2479 x 3508 pixels.
        const QSize pixels(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
        const QImage image = pdf.render(i, pixels);
        if (image.isNull())
            return false;
        // Converts points to device pixels: at 1200 dpi, 595 points span about 9917 pixels, and
        // the image is scaled up to fill them.
        const double scale = printer.resolution() / 72.0;
        painter.drawImage(QRectF(0, 0, points.width() * scale, points.height() * scale), image);
    }
    return painter.end();
}

} // namespace printing

namespace {

using Done = std::function<void(const PrintResult&)>;

const QString noPrintFile = QStringLiteral("The print file could not be written");

// Runs "lp" on a copy of the PDF, which is removed once lp has handed it to CUPS.
void submitWithLp(const QString& lp, const PrintJob& job, const QPrinter& printer, Done done)
{
    // Allocated on the heap so the copy outlives this call while lp runs; parented to the process
    // below, it is deleted along with it.
    auto* file = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/kestrune-print-XXXXXX.pdf"));
    if (!file->open() || file->write(job.pdf) != job.pdf.size() || !file->flush()) {
        delete file;
        done(PrintResult::failed(noPrintFile));
        return;
    }
    auto* process = new QProcess;
    file->setParent(process);
    QObject::connect(process, &QProcess::finished, process,
                     [process, done](int code, QProcess::ExitStatus status) {
                         // Deleted later because this runs inside the process's own signal.
                         process->deleteLater();
                         if (status == QProcess::NormalExit && code == 0) {
                             done(PrintResult{});
                             return;
                         }
                         // lp says on its error output why the printer did not take the job.
                         const QString said = QString::fromLocal8Bit(process->readAllStandardError()).simplified();
                         done(PrintResult::failed(said.isEmpty() ? QStringLiteral("The printer did not take the job") : said));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError error) {
        // Only a failed start is handled here; for other errors QProcess still emits finished,
        // which reports the result.
        if (error == QProcess::FailedToStart) {
            process->deleteLater();
            done(PrintResult::failed(QStringLiteral("The print system (lp) could not be started")));
        }
    });
    process->start(lp, printing::lpArguments(printer.printerName(), job.name, printer.copyCount(), job.offerA4,
                                             file->fileName()));
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // existing target as it was.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

bool renderJob(const PrintJob& job, QPrinter& printer)
{
    // The copy lives until renderPdf has finished drawing, then is removed.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/kestrune-print-XXXXXX.pdf"));
    if (!file.open() || file.write(job.pdf) != job.pdf.size() || !file.flush())
        return false;
    return printing::renderPdf(file.fileName(), printer);
}

void submit(const PrintJob& job, QPrinter& printer, Done done)
{
    // The dialog's print-to-file choice keeps the original PDF bytes instead of re-rendering them.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        if (printer.outputFileName().isEmpty() || !writeBytes(printer.outputFileName(), job.pdf))
            done(PrintResult::failed(QStringLiteral("Could not write ") + printer.outputFileName()));
        else
            done(PrintResult{});
        return;
    }
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (!lp.isEmpty() && !printer.printerName().isEmpty()) {
        submitWithLp(lp, job, printer, std::move(done));
        return;
    }
    if (renderJob(job, printer))
        done(PrintResult{});
    else
        done(PrintResult::failed(QStringLiteral("The printer could not take the pages")));
}

} // namespace

void CupsPrintService::printPdf(const PrintJob& job, std::function<void(const PrintResult&)> done)
{
    // Shared so the dialog's handler keeps the printer alive after printPdf returns.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(job.name);
    if (job.offerA4)
        printer->setPageSize(QPageSize(QPageSize::A4));
    auto* dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The job is captured by value, since the caller's job may be gone when the dialog closes.
    QObject::connect(dialog, &QDialog::finished, dialog, [job, printer, done = std::move(done)](int result) {
        if (result != QDialog::Accepted) {
            done(PrintResult{PrintResult::Status::cancelled});
            return;
        }
        submit(job, *printer, done);
    });
    // Returns at once; the answer comes through finished.
    dialog->open();
}

} // namespace platform
