#pragma once

// Pictures of barcodes for the scanner tests, drawn by zxing-cpp's writer, and the video frames a
// camera would deliver for them. Header-only: used by the tests that link zxing-cpp and Qt Multimedia.

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>
#include <string>

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace testbarcodes {

// Black bars on white with a quiet zone of 10 pixels.
inline QImage barcodeImage(ZXing::BarcodeFormat format, const std::string& text, int width, int height)
{
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
    QImage image(bits.width(), bits.height(), QImage::Format_RGB32);
    for (int y = 0; y < bits.height(); ++y) {
        for (int x = 0; x < bits.width(); ++x)
            image.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

// The picture as a camera frame (32-bit BGRA, as webcams commonly deliver through the sink).
inline QVideoFrame videoFrame(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(argb.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), argb.constScanLine(y), static_cast<size_t>(argb.width()) * 4);
    frame.unmap();
    return frame;
}

} // namespace testbarcodes
