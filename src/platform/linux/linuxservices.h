#pragma once

#include "platform/platform.h"

#include <QHash>
#include <QImage>

#include <memory>

class QPrinter;
class QSettings;
class QVideoSink;

// The host services on a Linux desktop, built on Qt Widgets, Print Support and Multimedia.
// Dialogs open with open() and answer through their callback once closed; nothing runs a nested loop.
namespace platform {

// The registered set, in registration order.
[[nodiscard]] Services makeLinuxServices();

// Open and save panels: Qt file dialogs, parented to the active window.
class DesktopFilePanels : public FilePanels {
public:
    void openFile(const QString& title, const QStringList& extensions,
                  std::function<void(const QString& path)> done) override;
    void saveFile(const QString& title, const QString& suggestedName, const QStringList& extensions,
                  std::function<void(const QString& path)> done) override;
};

// Linux desktops offer no biometric service the application can ask: never available, never unlocks.
class UnavailableAuthenticator : public Authenticator {
public:
    [[nodiscard]] bool isAvailable() const override { return false; }
    // Answers false on the next turn of the event loop.
    void authenticate(const QString& reason, std::function<void(bool ok)> done) override;
};

// Scans with the first camera: decodes the camera's frames until a code is found or the user cancels.
class CameraScanner : public BarcodeScanner {
public:
    // False when the machine has no camera.
    [[nodiscard]] bool isAvailable() const override;
    // Without a camera answers an empty text on the next turn of the event loop.
    void scan(std::function<void(const QString& code)> done) override;
    // The default camera feeding a session of its own (see openSinkSession); null without a camera.
    [[nodiscard]] std::unique_ptr<CameraSession> openCamera(CameraHandlers handlers) override;
};

// A camera session over the pictures put into a video sink (the camera's own, or a test's). Every
// picture goes to the frame handler; a picture is decoded only when no other decode is running and at
// least decodeIntervalMs have passed since the last one started, on a pool thread; the codes come back
// on the UI thread. The camera's session also starts the camera, offers its torch and stops it when
// destroyed; this one has no torch. The sink must outlive the session.
inline constexpr int decodeIntervalMs = 250;
[[nodiscard]] std::unique_ptr<CameraSession> openSinkSession(QVideoSink& sink, CameraHandlers handlers);

// The code of the first barcode or QR code found in a picture; empty when there is none.
[[nodiscard]] QString decodeBarcode(const QImage& image);

// Prints finished PDFs on the printer chosen in the print dialog. With CUPS's "lp" on the path the
// PDF's bytes go to the printer unchanged, at the PDF's own page size (A4 named as the paper for page
// documents); without it each page is rendered at the printer's resolution. "Print to file" writes the
// bytes unchanged.
class CupsPrintService : public PrintService {
public:
    void printPdf(const PrintJob& job, std::function<void(const PrintResult&)> done) override;
};

namespace printing {
// The arguments of "lp" for one job.
[[nodiscard]] QStringList lpArguments(const QString& printerName, const QString& jobName, int copies,
                                      bool offerA4, const QString& pdfPath);
// Draws every page of the PDF onto the printer at its own size, one page per sheet; false when the PDF
// cannot be read or the printer cannot be started.
[[nodiscard]] bool renderPdf(const QString& pdfPath, QPrinter& printer);
} // namespace printing

// There is no share sheet on Linux: sharing a file saves a copy where the user chooses.
class SaveAsShareSheet : public ShareSheet {
public:
    explicit SaveAsShareSheet(FilePanels& panels) : panels_(panels) {}
    // done(true) once the copy is written; false when cancelled or the copy failed.
    void shareFile(const QString& path, std::function<void(bool shared)> done) override;

private:
    FilePanels& panels_;
};

// Preferences in an INI file (QSettings), with an in-memory copy that every read uses; writes update
// the copy at once and reach the file in the background.
class SettingsPreferenceStore : public PreferenceStore {
public:
    // The file "preferences.ini" in the application's configuration folder.
    SettingsPreferenceStore();
    explicit SettingsPreferenceStore(const QString& path);
    ~SettingsPreferenceStore() override;

    [[nodiscard]] bool load() override;
    [[nodiscard]] QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    [[nodiscard]] QStringList keys() const override;
    // Writes pending changes to the file now.
    void sync();

private:
    QString path_;
    std::unique_ptr<QSettings> settings_;
    QHash<QString, QVariant> values_;
};

// Opens links with the desktop's handler for their scheme.
class DesktopUrlOpener : public UrlOpener {
public:
    [[nodiscard]] bool openUrl(const QUrl& url) override;
};

// The standard folders of the desktop (inside ~/.qttest in Qt's test mode).
class StandardFolders : public Folders {
public:
    [[nodiscard]] QString appSupport() const override;
    [[nodiscard]] QString documents() const override;
    [[nodiscard]] QString downloads() const override;
    [[nodiscard]] QString temp() const override;
};

} // namespace platform
