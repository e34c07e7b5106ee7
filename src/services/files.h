#pragma once

#include "platform/platform.h"
#include "services/csv.h"
#include "services/table.h"
#include "services/table_import.h"
#include "services/xlsx_writer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {
class FilePanels;
class Folders;
class PrintService;
class UrlOpener;
struct Services;
} // namespace platform

// The file service: exports, imports, saving, printing, messaging and telephone links. Everything the
// application hands to the world outside it goes through here.
namespace files {

// How an operation that waited on the user ended: its value, or the failure that stopped it.
template <typename T>
class Outcome {
public:
    [[nodiscard]] static Outcome success(T value) { return Outcome(std::move(value), nullptr); }
    [[nodiscard]] static Outcome failure(std::exception_ptr error) { return Outcome(std::nullopt, std::move(error)); }

    [[nodiscard]] bool failed() const { return error_ != nullptr; }
    [[nodiscard]] std::exception_ptr error() const { return error_; }
    // The value; rethrows the failure, so a caller's action boundary reports it like any other.
    [[nodiscard]] const T& get() const
    {
        if (error_)
            std::rethrow_exception(error_);
        return *value_;
    }

private:
    Outcome(std::optional<T> value, std::exception_ptr error) : value_(std::move(value)), error_(std::move(error)) {}
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <>
class Outcome<void> {
public:
    [[nodiscard]] static Outcome success() { return Outcome(nullptr); }
    [[nodiscard]] static Outcome failure(std::exception_ptr error) { return Outcome(std::move(error)); }

    [[nodiscard]] bool failed() const { return error_ != nullptr; }
    [[nodiscard]] std::exception_ptr error() const { return error_; }
    // Rethrows the failure, if any.
    void get() const
    {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    explicit Outcome(std::exception_ptr error) : error_(std::move(error)) {}
    std::exception_ptr error_;
};

// The two formats a table is exported in.
enum class TableFormat { excel, csv };

// The calling screen as the file service sees it: where its format sheet and its messages appear.
// Nothing is shown once the screen is gone.
struct Context {
    QPointer<QObject> screen;
    // Shows a short message (a snack bar).
    std::function<void(const QString& message)> notify;
    // Shows the sheet with the choices "Excel (.xlsx)" (grid symbol) and "CSV" (document symbol), in that
    // order; answers the choice, or none when the sheet was dismissed.
    std::function<void(std::function<void(std::optional<TableFormat>)> chosen)> chooseFormat;

    [[nodiscard]] bool isShown() const { return !screen.isNull(); }
};

// A text usable as a file name: every UTF-16 unit other than A-Z, a-z, 0-9, ".", "_", blank and "-"
// becomes "_", then blanks at both ends are removed.
[[nodiscard]] QString safeFileName(const QString& text);

// Whether the PDF's pages are a roll (80 mm wide or narrower): such a receipt prints at its own size,
// page documents are offered A4 in the print dialog.
[[nodiscard]] bool isRollPdf(const QByteArray& pdf);

// The file service. Keeps no state of its own; every answer arrives through a callback on the UI thread.
// It must outlive the platform dialogs it has opened.
class Files {
public:
    // A picked file's cells: compact, since an import file may hold a hundred thousand rows.
    using Rows = Table;

    Files(platform::FilePanels& panels, platform::PrintService& printer, platform::UrlOpener& urls,
          const platform::Folders& folders, ImportLimits limits = {});

    // Asks for the format, then saves the table under the title's file name. Dismissing the format sheet
    // ends it with nothing done; a context without a format sheet fails. A large table is written on a
    // worker thread, so the answer then comes later, through the event loop.
    void exportTable(const Context& context, const QStringList& headers, const QList<QVariantList>& rows,
                     const QString& title, std::function<void(Outcome<void>)> done);

    // Asks where to save the bytes and writes them there, replacing the file; when that fails, writes them
    // under a free name in the documents folder. Answers the saved location, or none when the user
    // cancelled; fails only when the documents folder cannot be written either.
    void saveBytes(const Context& context, const QByteArray& bytes, const QString& fileName,
                   std::function<void(Outcome<std::optional<QString>>)> done);

    // saveBytes without the location.
    void shareBytes(const Context& context, const QByteArray& bytes, const QString& fileName,
                    std::function<void(Outcome<void>)> done);

    // saveBytes for a file already written (a large export built on a worker into a temporary file): its
    // contents are copied to the chosen place off the window's thread, replacing a file there only once
    // complete, else to a free name in the documents folder. The source is removed in every case,
    // also when the user cancels.
    void saveFile(const Context& context, const QString& source, const QString& fileName,
                  std::function<void(Outcome<std::optional<QString>>)> done);

    // Saves a PDF, adding ".pdf" to the name unless it already ends with it.
    void sharePdf(const Context& context, const QByteArray& pdf, const QString& name,
                  std::function<void(Outcome<void>)> done);

    // Opens the print dialog for the PDF, unchanged, with A4 offered as the paper; answers how the job
    // ended (printed, cancelled, or failed and why).
    void printPdf(const QByteArray& pdf, const QString& jobName, std::function<void(const platform::PrintResult&)> done);
    // The same, answering only whether the platform reports it printed.
    void printPdf(const QByteArray& pdf, const QString& jobName, std::function<void(bool printed)> done);

    // Asks for a CSV or XLSX file and answers its rows as texts (header row included), none when nothing
    // was picked; fails with a ValidationError the caller shows when the file cannot be read. The file
    // is read on a worker thread; the answer comes on the UI thread through its event loop. reading, when
    // set, is called on the UI thread once a file was picked, as its read begins (to show that it runs).
    void pickTableFile(std::function<void(Outcome<std::optional<Rows>>)> done, std::function<void()> reading = {});

    // Opens an SMS to the phone (none or empty: no recipient) with the signed text; whether it opened.
    [[nodiscard]] bool openSms(const QString& phone, const QString& text);
    // Opens a WhatsApp chat with the phone (ten digits get India's 91) and the signed text.
    [[nodiscard]] bool openWhatsApp(const QString& phone, const QString& text);
    // Dials the phone; false when it has no digits.
    [[nodiscard]] bool callPhone(const QString& phone);
    // Opens a new e-mail to the address, without subject or body; false when the address is blank.
    // The address is percent-encoded whole, so that nothing in it can add recipients or headers.
    [[nodiscard]] bool openEmail(const QString& address);

private:
    void finishSave(const Context& context, const QByteArray& bytes, const QString& name, const QString& chosen,
                    const std::function<void(Outcome<std::optional<QString>>)>& done);
    void saveToDocuments(const Context& context, const QByteArray& bytes, const QString& name,
                         const std::function<void(Outcome<std::optional<QString>>)>& done);

    platform::FilePanels& panels_;
    platform::PrintService& printer_;
    platform::UrlOpener& urls_;
    const platform::Folders& folders_;
    ImportLimits limits_;
};

// The file service of a run, on the host's services; throws AppError when one it needs is missing.
[[nodiscard]] std::unique_ptr<Files> makeFiles(platform::Services& services);

} // namespace files
