/*
 * Carries files out of the app and into it. Bytes, or a file already written on a worker, are
 * saved through the platform save dialog, and the documents folder is used when the dialog is
 * missing or the chosen path cannot be written. Tables are exported as CSV or XLSX, built on a
 * worker thread when they are large. A CSV or XLSX file can be picked and read for import, PDFs
 * are printed with or without an A4 choice, and SMS, WhatsApp, phone and mail links are opened.
 * Saving runs exportTable → shareBytes → saveBytes → finishSave or saveToDocuments, with
 * writeReplacing for a chosen path and writeNew for the folder. Work done on the thread pool is
 * posted back to the application object with a queued call, so every done callback runs on that
 * object's thread and receives a failure as an Outcome rather than as an exception.
 */
#include "services/files.h"

#include "core/brand_info.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "services/regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>

#include <memory>

namespace files {

namespace {

// Prefix of the note shown after a save, followed by the saved path.
const QString savedTo = QStringLiteral("Saved to ");

// Tables of at least this many rows are written to their file off the UI thread.
constexpr qsizetype backgroundExportRows = 2000;

// Only ASCII 0 to 9 count, so digits of other scripts are dropped from phones and file names.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// For example, "+91 (98) 765" gives "9198765".
QString asciiDigits(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (isAsciiDigit(c))
            out += c;
    return out;
}

// A phone as a link may carry it: a leading "+" and the digits, so that no stored text can add to the link.
QString dialable(const QString& phone)
{
    const QString digits = asciiDigits(phone);
    if (digits.isEmpty())
        return {};
    // For example, " +91-98765 43210" gives "+919876543210", and a phone with no digits gives an
    // empty text.
    return phone.trimmed().startsWith(u'+') ? u'+' + digits : digits;
}

// The signed message is percent-encoded, so only unreserved characters stay literal and the text
// cannot break out of the link's query value.
QByteArray encodedMessage(const QString& text)
{
    return QUrl::toPercentEncoding(brand_info::signed_(text));
}

// No note is shown once the screen has gone or when no notify callback is set.
void announce(const Context& context, const QString& location)
{
    if (context.isShown() && context.notify)
        context.notify(savedTo + location);
}

// The dialog's filter comes from the text after the last dot: "a.tar.gz" gives {"gz"}, and a name
// without a suffix gives no filter.
QStringList extensionOf(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix();
    return suffix.isEmpty() ? QStringList() : QStringList{suffix};
}

// What goes into a file being saved: the bytes in hand, or the contents of a file already written (a
// large export built on a worker). Throws AppError when the device or the source fails.
using Fill = std::function<void(QIODevice& out)>;

// The bytes are captured by value so the fill can run after the caller returns; a short write
// counts as a failure.
Fill bytesFill(const QByteArray& bytes)
{
    return [bytes](QIODevice& out) {
        if (out.write(bytes) != bytes.size())
            throw AppError(out.errorString());
    };
}

// Copies in chunks of 1 MiB, so a large source is never held in memory whole. An empty chunk that
// comes with a read error throws rather than ending the loop.
Fill fileFill(const QString& source)
{
    return [source](QIODevice& out) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            throw AppError(in.errorString());
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1024 * 1024);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                throw AppError(in.errorString());
            if (out.write(chunk) != chunk.size())
                throw AppError(out.errorString());
        }
    };
}

// Writes the file at the path, replacing what was there only once everything is written.
void writeReplacing(const QString& path, const Fill& fill)
{
    // QSaveFile writes elsewhere and puts the result at the path only on commit, so a failed fill
    // or commit leaves the old file untouched. The message of an AppError is preferred over the
    // file's own error text; any other exception passes through uncommitted.
    QSaveFile file(path);
    QString reason;
    if (file.open(QIODevice::WriteOnly)) {
        try {
            fill(file);
            if (file.commit())
                return;
        } catch (const AppError& e) {
            reason = QString::fromUtf8(e.what());
        }
    }
    if (reason.isEmpty())
        reason = file.errorString();
    throw AppError(QStringLiteral("Could not save the file to %1: %2").arg(path, reason));
}

// Writes a new file in the folder: the name itself when it is free, else "name (2).ext", "name (3).ext"
// and so on. Never replaces an existing file.
QString writeNew(const QString& folder, QString name, const Fill& fill)
{
    // Names that cannot be a file of their own become "file".
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("file");
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("Could not create the folder %1").arg(folder));
    // The split is at the last dot: "report.tar.gz" gives "report.tar (2).gz", and ".csv" gives an
    // empty base, so its second try is "(2).csv".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const QDir dir(folder);
    constexpr int maxTries = 10000;
    for (int n = 1; n <= maxTries; ++n) {
        QString candidate = name;
        if (n > 1) {
            const QString counter = QStringLiteral("(%1)").arg(n);
            candidate = (base.isEmpty() ? counter : base + u' ' + counter) + extension;
        }
        const QString path = dir.filePath(candidate);
        QFile file(path);
        // NewOnly refuses an existing path, so nothing is ever overwritten. Only a taken name (or
        // a dangling link) moves on to the next number; any other open failure ends the search.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                continue;
            throw AppError(QStringLiteral("Could not save the file to %1: %2").arg(path, file.errorString()));
        }
        QString reason;
        try {
            fill(file);
            if (!file.flush())
                reason = file.errorString();
        } catch (const AppError& e) {
            reason = QString::fromUtf8(e.what());
        }
        // A file that could not be filled completely is removed rather than left half written.
        if (!reason.isEmpty()) {
            file.close();
            file.remove();
            throw AppError(QStringLiteral("Could not save the file to %1: %2").arg(path, reason));
        }
        return path;
    }
    // Reached only after all 10000 names are taken.
    throw AppError(QStringLiteral("Could not find a free file name for %1 in %2").arg(name, folder));
}

QByteArray readPicked(const QString& path, const ImportLimits& limits)
{
    // The limit is checked again on the bytes returned, so a file larger than maxFileBytes fails
    // as too large rather than arriving cut short.
    const QByteArray bytes = readRegularFile(path, limits.maxFileBytes);
    if (bytes.size() > limits.maxFileBytes)
        failFileTooLarge(limits);
    return bytes;
}

} // namespace

// A box narrower than 80 mm counts as roll paper: 80 × 72 / 25.4 ≈ 226.8 points, plus one point of
// slack. A box of [0 0 226.77 800] is a roll, while an A4 width of about 595 points is not. A
// malformed box, or a bracket span over 200 bytes, counts as not a roll.
bool isRollPdf(const QByteArray& pdf)
{
    // The last /MediaBox wins: our writer's incremental update rewrites the page boxes at the end.
    const qsizetype at = pdf.lastIndexOf("/MediaBox");
    if (at < 0)
        return false;
    const qsizetype open = pdf.indexOf('[', at);
    const qsizetype close = pdf.indexOf(']', open);
    if (open < 0 || close < 0 || close - open > 200)
        return false;
    const QList<QByteArray> parts = pdf.mid(open + 1, close - open - 1).simplified().split(' ');
    if (parts.size() != 4)
        return false;
    bool ok1 = false, ok2 = false;
    const double width = parts[2].toDouble(&ok1) - parts[0].toDouble(&ok2);
    return ok1 && ok2 && width > 0 && width < 80 * 72 / 25.4 + 1;
}

// Keeps ASCII letters, digits, dot, underscore, hyphen and space, turns every other character into
// "_", and trims spaces at both ends only. For example, " A&B: Q1 " gives "A_B_ Q1", and a name in
// any non-Latin script becomes only underscores.
QString safeFileName(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const bool keep = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || isAsciiDigit(c) || c == u'.'
            || c == u'_' || c == u' ' || c == u'-';
        if (!keep)
            c = u'_';
    }
    qsizetype start = 0;
    qsizetype end = out.size();
    while (start < end && out[start] == u' ')
        ++start;
    while (end > start && out[end - 1] == u' ')
        --end;
    return out.mid(start, end - start);
}

Files::Files(platform::FilePanels& panels, platform::PrintService& printer, platform::UrlOpener& urls,
             const platform::Folders& folders, ImportLimits limits)
    : panels_(panels), printer_(printer), urls_(urls), folders_(folders), limits_(limits)
{
}

std::unique_ptr<Files> makeFiles(platform::Services& services)
{
    // All four platform services are required; a missing one fails at construction rather than at
    // the first save.
    if (!services.files || !services.printer || !services.urls || !services.folders)
        throw AppError(QStringLiteral("The file service needs the file dialogs, printing, links and folders"));
    return std::make_unique<Files>(*services.files, *services.printer, *services.urls, *services.folders);
}

// The order of checks matters: with no format sheet the export fails, with the screen gone it ends
// quietly, and only then is the user asked.
void Files::exportTable(const Context& context, const QStringList& headers, const QList<QVariantList>& rows,
                        const QString& title, std::function<void(Outcome<void>)> done)
{
    // Without a sheet to ask on, nothing could be saved: that must never pass for a finished export.
    if (!context.chooseFormat) {
        done(Outcome<void>::failure(
            std::make_exception_ptr(AppError(QStringLiteral("The export has no format sheet to ask on")))));
        return;
    }
    if (!context.isShown()) {
        done(Outcome<void>::success());
        return;
    }
    // Everything is captured by value because the sheet answers after this call has returned.
    context.chooseFormat([this, context, headers, rows, title, done](std::optional<TableFormat> format) {
        // A dismissed sheet, or a screen that went while the sheet was open, ends as success with
        // nothing saved.
        if (!format || !context.isShown()) {
            done(Outcome<void>::success());
            return;
        }
        const bool csv = *format == TableFormat::csv;
        const auto build = [csv, headers, rows, title] {
            return csv ? toCsv(headers, rows) : toExcel(title, headers, rows, title);
        };
        const QString name = safeFileName(title) + (csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx"));
        QObject* home = QCoreApplication::instance();
        // Small tables, or any table when there is no application object to post back to, are
        // built on the calling thread.
        if (rows.size() < backgroundExportRows || !home) {
            QByteArray bytes;
            try {
                bytes = build();
            } catch (...) {
                done(Outcome<void>::failure(std::current_exception()));
                return;
            }
            shareBytes(context, bytes, name, done);
            return;
        }
        // A year of bills takes seconds to write: the file is built on a worker thread and saved once
        // it is back on the thread that asked, while the window keeps painting.
        QThreadPool::globalInstance()->start([this, build, context, name, done, home] {
            auto bytes = std::make_shared<QByteArray>();
            std::exception_ptr error;
            try {
                *bytes = build();
            } catch (...) {
                error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                home,
                [this, bytes, error, context, name, done] {
                    if (error)
                        done(Outcome<void>::failure(error));
                    else if (!context.isShown())
                        done(Outcome<void>::success()); // the screen went while the file was built
                    else
                        shareBytes(context, *bytes, name, done);
                },
                Qt::QueuedConnection);
        });
    });
}

// The name is made safe before it is offered in the dialog, so the suggested name and the fallback
// name are the same.
void Files::saveBytes(const Context& context, const QByteArray& bytes, const QString& fileName,
                      std::function<void(Outcome<std::optional<QString>>)> done)
{
    const QString name = safeFileName(fileName);
    // Set once the dialog has answered, so that a failure after that point is not mistaken for an
    // unavailable dialog (which would save a second time).
    const auto answered = std::make_shared<bool>(false);
    try {
        panels_.saveFile(QStringLiteral("Save file"), name, extensionOf(name),
                         [this, context, bytes, name, done, answered](const QString& chosen) {
                             *answered = true;
                             finishSave(context, bytes, name, chosen, done);
                         });
    } catch (...) {
        if (*answered)
            throw;
        saveToDocuments(context, bytes, name, done);
    }
}

// An empty choice means the dialog was cancelled and reports no path. A "file:" URL is turned into
// a local path first.
void Files::finishSave(const Context& context, const QByteArray& bytes, const QString& name, const QString& chosen,
                       const std::function<void(Outcome<std::optional<QString>>)>& done)
{
    if (chosen.isEmpty()) {
        done(Outcome<std::optional<QString>>::success(std::nullopt));
        return;
    }
    const QString path = chosen.startsWith(QLatin1String("file:")) ? QUrl(chosen).toLocalFile() : chosen;
    bool written = false;
    try {
        writeReplacing(path, bytesFill(bytes));
        written = true;
    } catch (const AppError&) {
        // The documents folder takes the bytes instead, below.
    }
    // When the chosen path cannot be written, the error is dropped and the bytes go to the
    // documents folder; done then gets the path actually written.
    if (!written) {
        saveToDocuments(context, bytes, name, done);
        return;
    }
    announce(context, path);
    done(Outcome<std::optional<QString>>::success(path));
}

void Files::saveToDocuments(const Context& context, const QByteArray& bytes, const QString& name,
                            const std::function<void(Outcome<std::optional<QString>>)>& done)
{
    QString path;
    try {
        path = writeNew(folders_.documents(), name, bytesFill(bytes));
    } catch (...) {
        done(Outcome<std::optional<QString>>::failure(std::current_exception()));
        return;
    }
    announce(context, path);
    done(Outcome<std::optional<QString>>::success(path));
}

// The saved path is dropped: a cancelled dialog and a save both count as success, and only a
// failure is passed on.
void Files::shareBytes(const Context& context, const QByteArray& bytes, const QString& fileName,
                       std::function<void(Outcome<void>)> done)
{
    saveBytes(context, bytes, fileName, [done](const Outcome<std::optional<QString>>& saved) {
        done(saved.failed() ? Outcome<void>::failure(saved.error()) : Outcome<void>::success());
    });
}

// The source is a temporary file that is removed in every outcome: on cancel, after a save, and
// after a failure.
void Files::saveFile(const Context& context, const QString& source, const QString& fileName,
                     std::function<void(Outcome<std::optional<QString>>)> done)
{
    const QString name = safeFileName(fileName);
    const QString documents = folders_.documents();
    // chosen: the path picked, empty when the dialog was cancelled; none when there is no dialog, so the
    // documents folder takes the file.
    const auto finish = [context, source, name, documents, done](std::optional<QString> chosen) {
        if (chosen && chosen->isEmpty()) {
            QFile::remove(source);
            done(Outcome<std::optional<QString>>::success(std::nullopt));
            return;
        }
        // Without a dialog the path stays empty, so the worker goes straight to the documents
        // folder.
        const QString path = !chosen ? QString()
                             : chosen->startsWith(QLatin1String("file:")) ? QUrl(*chosen).toLocalFile()
                                                                           : *chosen;
        QObject* home = QCoreApplication::instance();
        // A year's file runs to a hundred megabytes: it is copied beside the window.
        QThreadPool::globalInstance()->start([context, source, name, documents, done, path, home] {
            std::optional<QString> saved;
            std::exception_ptr error;
            try {
                if (!path.isEmpty()) {
                    try {
                        writeReplacing(path, fileFill(source));
                        saved = path;
                    } catch (const AppError&) {
                        // The documents folder takes it instead, below.
                    }
                }
                if (!saved)
                    saved = writeNew(documents, name, fileFill(source));
            } catch (...) {
                error = std::current_exception();
            }
            // The source is removed before the answer is posted, whether or not the copy
            // succeeded.
            QFile::remove(source);
            QMetaObject::invokeMethod(
                home,
                [context, saved, error, done] {
                    if (error) {
                        done(Outcome<std::optional<QString>>::failure(error));
                        return;
                    }
                    // Without an error, saved already holds either the chosen path or the one that
                    // writeNew returned.
                    announce(context, *saved);
                    done(Outcome<std::optional<QString>>::success(saved));
                },
                Qt::QueuedConnection);
        });
    };
    const auto answered = std::make_shared<bool>(false);
    try {
        panels_.saveFile(QStringLiteral("Save file"), name, extensionOf(name), [finish, answered](const QString& chosen) {
            *answered = true;
            finish(chosen);
        });
    } catch (...) {
        if (*answered)
            throw;
        finish(std::nullopt);
    }
}

void Files::sharePdf(const Context& context, const QByteArray& pdf, const QString& name,
                     std::function<void(Outcome<void>)> done)
{
    // ".pdf" is added unless the name already ends with it in lower case, so "bill.PDF" becomes
    // "bill.PDF.pdf".
    const QString fileName = name.endsWith(QLatin1String(".pdf")) ? name : name + QStringLiteral(".pdf");
    shareBytes(context, pdf, safeFileName(fileName), std::move(done));
}

void Files::printPdf(const QByteArray& pdf, const QString& jobName,
                     std::function<void(const platform::PrintResult&)> done)
{
    platform::PrintJob job;
    job.pdf = pdf;
    job.name = jobName;
    // Roll-paper PDFs are not offered A4 printing.
    job.offerA4 = !isRollPdf(pdf);
    printer_.printPdf(job, std::move(done));
}

void Files::printPdf(const QByteArray& pdf, const QString& jobName, std::function<void(bool printed)> done)
{
    // The result is reduced to whether the job printed.
    printPdf(pdf, jobName, [done = std::move(done)](const platform::PrintResult& result) { done(result.printed()); });
}

void Files::pickTableFile(std::function<void(Outcome<std::optional<Rows>>)> done, std::function<void()> reading)
{
    // An empty path means the dialog was cancelled, which gives success with no rows. The reading
    // callback runs before the file is read, so the screen can show progress.
    panels_.openFile(QStringLiteral("Open file"), {QStringLiteral("csv"), QStringLiteral("xlsx")},
                     [limits = limits_, done, reading](const QString& path) {
                         if (path.isEmpty()) {
                             done(Outcome<std::optional<Rows>>::success(std::nullopt));
                             return;
                         }
                         if (reading)
                             reading();
                         // A large workbook takes seconds to read: it is read on a worker thread,
                         // and the answer comes back on the thread that asked.
                         const auto read = [limits, path] {
                             try {
                                 return Outcome<std::optional<Rows>>::success(
                                     readTableCompact(readPicked(path, limits), QFileInfo(path).fileName(), limits));
                             } catch (...) {
                                 return Outcome<std::optional<Rows>>::failure(std::current_exception());
                             }
                         };
                         QObject* home = QCoreApplication::instance();
                         if (!home) {
                             done(read());
                             return;
                         }
                         QThreadPool::globalInstance()->start([read, done, home] {
                             // The outcome is held in a shared pointer so the queued call can move
                             // it into done.
                             auto outcome = std::make_shared<Outcome<std::optional<Rows>>>(read());
                             QMetaObject::invokeMethod(home, [done, outcome] { done(std::move(*outcome)); },
                                                       Qt::QueuedConnection);
                         });
                     });
}

bool Files::openSms(const QString& phone, const QString& text)
{
    // The phone keeps only digits and a leading "+"; a phone without digits still opens "sms:"
    // with just the body.
    const QByteArray link = "sms:" + dialable(phone).toLatin1() + "?body=" + encodedMessage(text);
    return urls_.openUrl(QUrl::fromEncoded(link, QUrl::StrictMode));
}

bool Files::openWhatsApp(const QString& phone, const QString& text)
{
    QString digits = asciiDigits(phone);
    // A ten-digit number gets the country code "91" in front: "98765 43210" gives "919876543210".
    // Other lengths are sent as they are, without a "+".
    if (digits.size() == 10)
        digits.prepend(QStringLiteral("91"));
    const QByteArray link = "https://wa.me/" + digits.toLatin1() + "?text=" + encodedMessage(text);
    return urls_.openUrl(QUrl::fromEncoded(link, QUrl::StrictMode));
}

bool Files::callPhone(const QString& phone)
{
    // Without any digits no link is opened and false is returned.
    const QString number = dialable(phone);
    if (number.isEmpty())
        return false;
    return urls_.openUrl(QUrl::fromEncoded("tel:" + number.toLatin1(), QUrl::StrictMode));
}

bool Files::openEmail(const QString& address)
{
    // A blank address opens nothing; surrounding spaces are dropped before encoding.
    const QString to = address.trimmed();
    if (to.isEmpty())
        return false;
    // Only "@" stays as it is: "?", "&", "," and "#" would otherwise start a query, a second recipient or
    // a fragment of the link.
    return urls_.openUrl(QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(to, "@"), QUrl::StrictMode));
}

} // namespace files
