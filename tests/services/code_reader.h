#pragma once

#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QString>

// Reads QR codes and barcodes back from rendered pages in tests.
namespace code_reader {

// The text of the one code of the format in the picture; empty when none is found.
[[nodiscard]] inline QString read(const QImage& picture, ZXing::BarcodeFormat format)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    const ZXing::Result r = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(format));
    return r.isValid() ? QString::fromStdString(r.text()) : QString();
}

} // namespace code_reader
