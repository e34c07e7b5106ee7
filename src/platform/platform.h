#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

// The services the host registers for the application: file panels, local authentication, the camera
// barcode scanner, printing, the share sheet, the preference store and the URL opener. Screens and
// services get them by injection (never from a global); tests use the fakes of fakes.h.
// Every request that waits on the user answers through a callback on the UI thread, never by a nested
// event loop inside the caller.
namespace platform {

// Native open and save panels.
class FilePanels {
public:
    virtual ~FilePanels() = default;
    // Asks for a file to open among the given extensions ("csv", "xlsx"; empty means any file).
    // done receives the chosen path, or an empty text when the user cancelled.
    virtual void openFile(const QString& title, const QStringList& extensions,
                          std::function<void(const QString& path)> done) = 0;
    // Asks where to save a file, proposing suggestedName. done receives the chosen path, or an empty
    // text when the user cancelled.
    virtual void saveFile(const QString& title, const QString& suggestedName, const QStringList& extensions,
                          std::function<void(const QString& path)> done) = 0;
};

// Biometric or device-owner authentication with a reason text.
class Authenticator {
public:
    virtual ~Authenticator() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // done(true) only when the person proved to be the device's owner.
    virtual void authenticate(const QString& reason, std::function<void(bool ok)> done) = 0;
};

// A camera opened for reading codes. Destroying it releases the camera; no handler is called after that.
class CameraSession {
public:
    virtual ~CameraSession() = default;
    [[nodiscard]] virtual bool torchSupported() const = 0;
    virtual void setTorch(bool on) = 0;
};

// What an open camera reports, always on the UI thread. Any handler may be empty.
struct CameraHandlers {
    std::function<void(const QImage& picture)> frame{};      // every picture, for the live view
    std::function<void(const QStringList& codes)> codes{};   // the codes found in one picture, never empty
    std::function<void(const QString& reason)> failed{};     // the camera stopped working
};

// The camera barcode scanner.
class BarcodeScanner {
public:
    virtual ~BarcodeScanner() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // done receives the decoded code, or an empty text when the scan was cancelled or failed.
    virtual void scan(std::function<void(const QString& code)> done) = 0;
    // Starts the camera for a page that shows its picture; pictures are decoded a few times a second
    // away from the UI thread. Null when there is no camera.
    [[nodiscard]] virtual std::unique_ptr<CameraSession> openCamera(CameraHandlers handlers) = 0;
};

// What the print service is asked to print.
struct PrintJob {
    QByteArray pdf;     // the finished PDF, printed at its own page size
    QString name;       // the job's name, shown in the print dialog and queue
    bool offerA4 = true; // a page document: A4 offered as the paper; false for roll receipts
};

// How a print job ended: handed to a printer, cancelled by the user in the dialog, or failed.
struct PrintResult {
    enum class Status { printed, cancelled, failed };
    Status status = Status::printed;
    QString error{};  // why it failed, in English; empty otherwise

    [[nodiscard]] bool printed() const { return status == Status::printed; }
    [[nodiscard]] static PrintResult failed(const QString& why) { return {Status::failed, why}; }
};

// Printing of finished PDFs through the operating system's print dialog.
class PrintService {
public:
    virtual ~PrintService() = default;
    // done hears how the job ended; a failure says why.
    virtual void printPdf(const PrintJob& job, std::function<void(const PrintResult&)> done) = 0;
};

// The system share sheet.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void shareFile(const QString& path, std::function<void(bool shared)> done) = 0;
};

// The device's key-value preference store.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    // Reads every key into memory; false when the store could not be read.
    [[nodiscard]] virtual bool load() = 0;
    [[nodiscard]] virtual QVariant value(const QString& key) const = 0;
    // A null value removes the key.
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    [[nodiscard]] virtual QStringList keys() const = 0;
};

// Opens a URL (tel:, sms:, mailto:, https:) in the application that handles it.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // true when the link was handed to the operating system.
    [[nodiscard]] virtual bool openUrl(const QUrl& url) = 0;
};

// Where the application's files go.
class Folders {
public:
    virtual ~Folders() = default;
    [[nodiscard]] virtual QString appSupport() const = 0;
    [[nodiscard]] virtual QString documents() const = 0;
    [[nodiscard]] virtual QString downloads() const = 0;
    [[nodiscard]] virtual QString temp() const = 0;
};

// The set the host registers, in its registration order. Owned by whoever created it (the host, or a
// test); everything else holds plain pointers to the parts it needs.
struct Services {
    std::unique_ptr<FilePanels> files;
    std::unique_ptr<Authenticator> auth;
    std::unique_ptr<BarcodeScanner> scanner;
    std::unique_ptr<PrintService> printer;
    std::unique_ptr<ShareSheet> share;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<UrlOpener> urls;
    std::unique_ptr<Folders> folders;
};

} // namespace platform
