#pragma once

// The floor of reading a workbook: a part of the archive unpacked and its XML walked to the end,
// keeping nothing.
#include <QByteArray>
#include <QXmlStreamReader>

#include <zip.h>

namespace xmlfloor {

// The number of elements of the part; 0 when the archive has no such part.
inline qint64 walk(zip_t* zip, const char* part)
{
    zip_file_t* entry = zip_fopen(zip, part, 0);
    if (!entry)
        return 0;
    QXmlStreamReader xml;
    char chunk[64 * 1024];
    qint64 elements = 0;
    for (zip_int64_t n; (n = zip_fread(entry, chunk, sizeof chunk)) > 0;) {
        xml.addData(QByteArray::fromRawData(chunk, qsizetype(n)));
        for (auto token = xml.readNext(); token != QXmlStreamReader::Invalid && token != QXmlStreamReader::EndDocument;
             token = xml.readNext())
            elements += token == QXmlStreamReader::StartElement ? 1 : 0;
    }
    zip_fclose(entry);
    return elements;
}

} // namespace xmlfloor
