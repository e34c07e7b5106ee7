#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

#include <utility>

// Helpers of the file service tests: an outside reader (Debian's Python, which has openpyxl; the first
// python3 on PATH may be another one) and a small zip builder for hand-made workbooks.
namespace filestest {

inline const QString python = QStringLiteral("/usr/bin/python3");

// Whether the system Python is there and can import the module.
inline bool pythonHas(const QString& module)
{
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import ") + module});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs a Python script with arguments and parses what it prints as JSON; a failing script fails the test.
inline QJsonDocument runPython(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), script} + args);
    const bool finished = p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_TRUE(finished && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    return doc;
}

using ZipEntries = QList<std::pair<QString, QByteArray>>;

// A zip archive of the entries, deflated, built in a temporary file.
inline QByteArray makeZip(const ZipEntries& entries)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("a.zip")));
    int error = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        ADD_FAILURE() << "zip_open failed: " << error;
        return {};
    }
    for (const auto& [name, data] : entries) {
        zip_source_t* source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            ADD_FAILURE() << "zip_file_add failed: " << zip_strerror(zip);
            zip_source_free(source);
        }
    }
    if (zip_close(zip) != 0) {
        ADD_FAILURE() << "zip_close failed: " << zip_strerror(zip);
        zip_discard(zip);
        return {};
    }
    QFile file(dir.filePath(QStringLiteral("a.zip")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline const QByteArray mainNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
inline const QByteArray relNs = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
inline const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The package relationships and a workbook whose one sheet is xl/worksheets/sheet1.xml.
inline ZipEntries workbookFrame()
{
    return {
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + relType + "officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + mainNs + " " + relNs
             + "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + relType + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + relType + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "</Relationships>"},
    };
}

// A workbook of one sheet with the given <sheetData> content (and shared strings, as <si> items).
inline QByteArray simpleWorkbook(const QByteArray& sheetData, const QByteArray& sharedItems = {})
{
    ZipEntries entries = workbookFrame();
    entries.append({QStringLiteral("xl/worksheets/sheet1.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + mainNs + "><sheetData>" + sheetData
                        + "</sheetData></worksheet>"});
    entries.append({QStringLiteral("xl/sharedStrings.xml"), "<sst " + mainNs + ">" + sharedItems + "</sst>"});
    return makeZip(entries);
}

} // namespace filestest
