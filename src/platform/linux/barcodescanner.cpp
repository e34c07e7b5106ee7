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
#include <QPushButton>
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
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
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
        connect(this, &QDialog::finished, this, [this] { answer_(QString()); });
        sinceDecode_.start();
        camera_.start();
    }

private:
    void onFrame_(const QVideoFrame& frame)
    {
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

} // namespace

bool CameraScanner::isAvailable() const
{
    return !QMediaDevices::videoInputs().isEmpty();
}

void CameraScanner::scan(std::function<void(const QString&)> done)
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done = std::move(done)] { done(QString()); },
                                  Qt::QueuedConnection);
        return;
    }
    (new ScannerDialog(device, std::move(done)))->open();
}

} // namespace platform
