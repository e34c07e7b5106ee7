#pragma once

#include "platform/platform.h"

#include <QHash>
#include <QList>

// Stand-ins for tests: they answer at once with what the test set (unless told to wait), and record what
// was asked.
namespace platform::fakes {

class FakeFilePanels : public FilePanels {
public:
    QString nextOpenPath;   // answered to the next openFile; empty = cancelled
    QString nextSavePath;   // answered to the next saveFile; empty = cancelled
    QStringList lastExtensions;
    QString lastSuggestedName;
    int openCalls = 0;
    int saveCalls = 0;
    // When set, a saveFile waits in heldSave for the test to answer it, as the owner takes a while
    // over a save dialog.
    bool holdSaves = false;
    std::function<void(const QString&)> heldSave;

    void openFile(const QString&, const QStringList& extensions, std::function<void(const QString&)> done) override
    {
        ++openCalls;
        lastExtensions = extensions;
        done(nextOpenPath);
    }
    void saveFile(const QString&, const QString& suggestedName, const QStringList& extensions,
                  std::function<void(const QString&)> done) override
    {
        ++saveCalls;
        lastSuggestedName = suggestedName;
        lastExtensions = extensions;
        if (holdSaves)
            heldSave = std::move(done);
        else
            done(nextSavePath);
    }
};

class FakeAuthenticator : public Authenticator {
public:
    bool available = false;
    bool answer = false;
    QString lastReason;
    [[nodiscard]] bool isAvailable() const override { return available; }
    void authenticate(const QString& reason, std::function<void(bool)> done) override
    {
        lastReason = reason;
        done(available && answer);
    }
};

// The camera a FakeBarcodeScanner opened: the test plays the camera through it.
struct FakeCamera {
    CameraHandlers handlers;
    bool torchSupported = false;
    bool torchOn = false;
    bool released = false;
    // Reports codes or a picture as the camera would (nothing once released).
    void detect(const QStringList& codes) const
    {
        if (!released && handlers.codes)
            handlers.codes(codes);
    }
    void show(const QImage& picture) const
    {
        if (!released && handlers.frame)
            handlers.frame(picture);
    }
};

class FakeCameraSession : public CameraSession {
public:
    explicit FakeCameraSession(std::shared_ptr<FakeCamera> camera) : camera_(std::move(camera)) {}
    ~FakeCameraSession() override { camera_->released = true; }
    [[nodiscard]] bool torchSupported() const override { return camera_->torchSupported; }
    void setTorch(bool on) override { camera_->torchOn = on; }

private:
    std::shared_ptr<FakeCamera> camera_;
};

class FakeBarcodeScanner : public BarcodeScanner {
public:
    bool available = true;
    bool torchSupported = false;
    QString nextCode;
    // The cameras opened, oldest first.
    QList<std::shared_ptr<FakeCamera>> cameras;
    [[nodiscard]] bool isAvailable() const override { return available; }
    void scan(std::function<void(const QString&)> done) override { done(available ? nextCode : QString()); }
    [[nodiscard]] std::unique_ptr<CameraSession> openCamera(CameraHandlers handlers) override
    {
        if (!available)
            return nullptr;
        auto camera = std::make_shared<FakeCamera>(FakeCamera{.handlers = std::move(handlers), .torchSupported = torchSupported});
        cameras.append(camera);
        return std::make_unique<FakeCameraSession>(camera);
    }
};

class FakePrintService : public PrintService {
public:
    bool answer = true;   // false: the user cancels the dialog
    QString failure{};    // not empty: the job fails with this reason
    QList<PrintJob> jobs;
    void printPdf(const PrintJob& job, std::function<void(const PrintResult&)> done) override
    {
        jobs.append(job);
        if (!failure.isEmpty())
            done(PrintResult::failed(failure));
        else
            done(PrintResult{answer ? PrintResult::Status::printed : PrintResult::Status::cancelled});
    }
};

class FakeShareSheet : public ShareSheet {
public:
    QStringList shared;
    void shareFile(const QString& path, std::function<void(bool)> done) override
    {
        shared.append(path);
        done(true);
    }
};

class FakePreferenceStore : public PreferenceStore {
public:
    bool loadOk = true;
    QHash<QString, QVariant> values;
    [[nodiscard]] bool load() override { return loadOk; }
    [[nodiscard]] QVariant value(const QString& key) const override { return values.value(key); }
    void setValue(const QString& key, const QVariant& value) override
    {
        if (value.isNull())
            values.remove(key);
        else
            values.insert(key, value);
    }
    [[nodiscard]] QStringList keys() const override { return values.keys(); }
};

class FakeUrlOpener : public UrlOpener {
public:
    bool answer = true;
    QList<QUrl> opened;
    [[nodiscard]] bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return answer;
    }
};

// Folders inside one root (a test's temporary folder).
class FakeFolders : public Folders {
public:
    explicit FakeFolders(QString root) : root_(std::move(root)) {}
    [[nodiscard]] QString appSupport() const override { return root_ + QStringLiteral("/support"); }
    [[nodiscard]] QString documents() const override { return root_ + QStringLiteral("/documents"); }
    [[nodiscard]] QString downloads() const override { return root_ + QStringLiteral("/downloads"); }
    [[nodiscard]] QString temp() const override { return root_ + QStringLiteral("/tmp"); }

private:
    QString root_;
};

// A full set of fakes, for tests that need Services.
[[nodiscard]] inline Services makeServices(const QString& root)
{
    Services s;
    s.files = std::make_unique<FakeFilePanels>();
    s.auth = std::make_unique<FakeAuthenticator>();
    s.scanner = std::make_unique<FakeBarcodeScanner>();
    s.printer = std::make_unique<FakePrintService>();
    s.share = std::make_unique<FakeShareSheet>();
    s.prefs = std::make_unique<FakePreferenceStore>();
    s.urls = std::make_unique<FakeUrlOpener>();
    s.folders = std::make_unique<FakeFolders>(root);
    return s;
}

} // namespace platform::fakes
