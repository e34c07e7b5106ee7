/*
 * Reads barcodes with the desktop's default camera. decodeBarcode turns one picture into text
 * through ZXing. scan() opens a self-deleting dialog that decodes frames on the UI thread, at most
 * one every 150 ms, and answers once. openCamera() returns a session that owns a video sink and
 * feeds each frame to the caller's handler, decoding on a pool thread; a shared DecodeLink carries
 * results back to the UI thread, and destroying the session marks the link dead so late results
 * are dropped.
 */
#include "platform/linux/linuxservices.h"

#include <QApplication>
#include <QCamera>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

// Text of results as UTF-8 (the library's coming default).
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace platform {

QString decodeBarcode(const QImage& image)
{
    if (image.isNull())
        return {};
    // Eight-bit grey gives one luminance byte per pixel, the layout ZXing's Lum format reads;
    // bytesPerLine is passed as the stride because rows may be padded.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    // A slower, fuller search that also tries the picture rotated, so a code held sideways can
    // still be read.
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return {};
    return QString::fromStdString(result.text());
}

namespace {

// The camera's picture with Cancel and, where the camera has one, a torch switch. Decodes a frame at a
// time, a few times a second, and answers once: the code, or an empty text when cancelled or the
// camera failed.
class ScannerDialog : public QDialog {
public:
    // Parented to the active window so it stands over it; WA_DeleteOnClose has Qt delete the
    // dialog once it closes.
    ScannerDialog(const QCameraDevice& device, std::function<void(const QString&)> done)
        : QDialog(QApplication::activeWindow()), done_(std::move(done)), camera_(device)
    {
        setWindowTitle(QStringLiteral("Scan barcode"));
        setAttribute(Qt::WA_DeleteOnClose);
        picture_ = new QLabel(this);
        picture_->setMinimumSize(480, 360);
        picture_->setAlignment(Qt::AlignCenter);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        if (camera_.isTorchModeSupported(QCamera::TorchOn)) {
            auto* torch = buttons->addButton(QStringLiteral("Torch"), QDialogButtonBox::ActionRole);
            torch->setCheckable(true);
            connect(torch, &QPushButton::toggled, this,
                    [this](bool on) { camera_.setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff); });
        }
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(picture_, 1);
        layout->addWidget(buttons);

        session_.setCamera(&camera_);
        session_.setVideoSink(&sink_);
        connect(&sink_, &QVideoSink::videoFrameChanged, this, &ScannerDialog::onFrame_);
        connect(&camera_, &QCamera::errorOccurred, this, [this] { finish_(QString()); });
        // finished fires on every close, Cancel included; answer_ answers only the first time, so
        // after a code was found this empty answer is ignored.
        connect(this, &QDialog::finished, this, [this] { answer_(QString()); });
        sinceDecode_.start();
        camera_.start();
    }

private:
    void onFrame_(const QVideoFrame& frame)
    {
        // Decoding here runs on the UI thread, so frames after the answer, and those under 150 ms
        // after the last decode, are skipped without even updating the picture.
        if (answered_ || sinceDecode_.elapsed() < 150)
            return;
        sinceDecode_.restart();
        const QImage image = frame.toImage();
        picture_->setPixmap(QPixmap::fromImage(image).scaled(picture_->size(), Qt::KeepAspectRatio));
        const QString code = decodeBarcode(image);
        if (!code.isEmpty())
            finish_(code);
    }

    void finish_(const QString& code)
    {
        // Answering before close matters: close emits finished, whose empty answer is then ignored
        // because answered_ is already set.
        answer_(code);
        close();
    }

    void answer_(const QString& code)
    {
        if (answered_)
            return;
        answered_ = true;
        camera_.stop();
        done_(code);
    }

    std::function<void(const QString&)> done_;
    QCamera camera_;
    QMediaCaptureSession session_;
    QVideoSink sink_;
    QLabel* picture_ = nullptr;
    QElapsedTimer sinceDecode_;
    bool answered_ = false;
};

// What the UI thread and the decoding thread share. Touched only on the UI thread: the worker hands
// its result back through a queued call.
struct DecodeLink {
    CameraHandlers handlers;
    bool alive = true; // false once the session is gone: late results are dropped
    bool busy = false; // a decode is running
};

class SinkSession : public QObject, public CameraSession {
public:
    // The link is shared so the pool task, the queued result and the error handler can all outlive
    // this session without touching it.
    SinkSession(QVideoSink& sink, CameraHandlers handlers, std::unique_ptr<QCamera> camera)
        : link_(std::make_shared<DecodeLink>(DecodeLink{.handlers = std::move(handlers)})), camera_(std::move(camera))
    {
        connect(&sink, &QVideoSink::videoFrameChanged, this, &SinkSession::onFrame_);
        // With no camera, as from openSinkSession, frames come only from whoever fills the sink,
        // and there is no error report or torch.
        if (camera_) {
            capture_.setCamera(camera_.get());
            capture_.setVideoSink(&sink);
            connect(camera_.get(), &QCamera::errorOccurred, this, [link = link_](QCamera::Error, const QString& reason) {
                if (link->alive && link->handlers.failed)
                    link->handlers.failed(reason);
            });
            camera_->start();
        }
    }

    ~SinkSession() override
    {
        // Cleared first, so any decode result or camera error still queued finds the link dead and
        // is dropped.
        link_->alive = false;
        if (camera_) {
            camera_->setTorchMode(QCamera::TorchOff);
            camera_->stop();
        }
    }

    [[nodiscard]] bool torchSupported() const override
    {
        return camera_ && camera_->isTorchModeSupported(QCamera::TorchOn);
    }

    void setTorch(bool on) override
    {
        if (torchSupported())
            camera_->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }

private:
    void onFrame_(const QVideoFrame& frame)
    {
        if (!link_->alive)
            return;
        const QImage picture = frame.toImage();
        if (picture.isNull())
            return;
        // Keep the link: the frame handler may end the session.
        const std::shared_ptr<DecodeLink> link = link_;
        if (link->handlers.frame)
            link->handlers.frame(picture);
        // alive is tested first so sinceDecode_, a member, is read only while the session still
        // exists. With a 250 ms interval, a decode started at 0 ms means frames at 100 and 200 ms
        // are only shown; one at 260 ms is decoded if the first decode has come back.
        if (!link->alive || link->busy || (sinceDecode_.isValid() && sinceDecode_.elapsed() < decodeIntervalMs))
            return;
        link->busy = true;
        sinceDecode_.start();
        // The picture is captured by value, so the pool thread decodes its own copy while the UI
        // thread goes on with new frames.
        QThreadPool::globalInstance()->start([link, picture] {
            const QString code = decodeBarcode(picture);
            // A queued call on the application object runs on the UI thread, so busy and the
            // handlers are only ever touched there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [link, code] {
                    link->busy = false;
                    if (link->alive && !code.isEmpty() && link->handlers.codes)
                        link->handlers.codes({code});
                },
                Qt::QueuedConnection);
        });
    }

    std::shared_ptr<DecodeLink> link_;
    std::unique_ptr<QCamera> camera_;
    QMediaCaptureSession capture_;
    QElapsedTimer sinceDecode_;
};


// The camera's sink lives as long as the session that reads it.
class CameraSinkSession : public CameraSession {
public:
    // sink_ is declared before session_, so it is built before the SinkSession that connects to it
    // and destroyed after it.
    CameraSinkSession(const QCameraDevice& device, CameraHandlers handlers)
        : session_(std::make_unique<SinkSession>(sink_, std::move(handlers), std::make_unique<QCamera>(device)))
    {
    }
    [[nodiscard]] bool torchSupported() const override { return session_->torchSupported(); }
    void setTorch(bool on) override { session_->setTorch(on); }

private:
    QVideoSink sink_;
    std::unique_ptr<CameraSession> session_; // destroyed before the sink
};

} // namespace

std::unique_ptr<CameraSession> openSinkSession(QVideoSink& sink, CameraHandlers handlers)
{
    // A null camera: the session only reads what the caller puts into the sink.
    return std::make_unique<SinkSession>(sink, std::move(handlers), nullptr);
}

std::unique_ptr<CameraSession> CameraScanner::openCamera(CameraHandlers handlers)
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // No default video input means no camera, answered with a null session.
    if (device.isNull())
        return nullptr;
    return std::make_unique<CameraSinkSession>(device, std::move(handlers));
}

bool CameraScanner::isAvailable() const
{
    return !QMediaDevices::videoInputs().isEmpty();
}

void CameraScanner::scan(std::function<void(const QString&)> done)
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        // The empty answer is queued so done never runs inside scan itself, just as with the
        // dialog, which answers later.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done = std::move(done)] { done(QString()); },
                                  Qt::QueuedConnection);
        return;
    }
    (new ScannerDialog(device, std::move(done)))->open();
}

} // namespace platform
