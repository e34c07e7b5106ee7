#include "services/xlsx_writer.h"

#include "core/errors.h"
#include "services/cell_value.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>


namespace files {

namespace {

void trimApostrophes(QString& name)
{
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
}

// Writes cells into one worksheet, keeping the first failure and writing nothing after it.
class SheetWriter {
public:
    explicit SheetWriter(lxw_worksheet* sheet) : sheet_(sheet) {}

    [[nodiscard]] lxw_error error() const { return error_; }

    void text(lxw_row_t row, lxw_col_t col, const QString& text)
    {
        if (error_ != LXW_NO_ERROR || text.isEmpty())
            return;
        const QByteArray utf8 = text.toUtf8();
        error_ = worksheet_write_string(sheet_, row, col, utf8.constData(), nullptr);
    }

    void cell(lxw_row_t row, lxw_col_t col, const QVariant& value)
    {
        if (error_ != LXW_NO_ERROR)
            return;
        switch (cellKind(value)) {
        case CellKind::empty:
            return;
        case CellKind::whole:
        case CellKind::real:
            error_ = worksheet_write_number(sheet_, row, col, value.toDouble(), nullptr);
            return;
        case CellKind::text:
            text(row, col, value.toString());
            return;
        }
    }

private:
    lxw_worksheet* sheet_;
    lxw_error error_ = LXW_NO_ERROR;
};

[[noreturn]] void failTooBig()
{
    throw ValidationError(QStringLiteral("The table has more rows or columns than a spreadsheet can hold"));
}

} // namespace

QString excelSheetName(const QString& name)
{
    static const QString forbidden = QStringLiteral("/\\?*[]:");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        if (!forbidden.contains(c))
            out += c;
    trimApostrophes(out);
    if (out.size() > 30) {
        out.truncate(30);
        if (out.back().isHighSurrogate())
            out.chop(1);
        trimApostrophes(out);
    }
    return out;
}

QByteArray toExcel(const QString& sheetName, const QStringList& headers, const QList<QVariantList>& rows,
                   const QString& title)
{
    constexpr qsizetype firstDataRow = 3;   // 0-based: title, empty row, headers
    if (rows.size() > qsizetype(LXW_ROW_MAX) - firstDataRow || headers.size() > qsizetype(LXW_COL_MAX))
        failTooBig();
    for (const QVariantList& row : rows)
        if (row.size() > qsizetype(LXW_COL_MAX))
            failTooBig();

    const QTemporaryDir dir;
    if (!dir.isValid())
        throw AppError(QStringLiteral("Could not create a temporary folder for the workbook"));
    const QString path = dir.filePath(QStringLiteral("table.xlsx"));
    const QByteArray nativePath = QFile::encodeName(path);
    QByteArray scratch = QFile::encodeName(dir.path());
    lxw_workbook_options options{};
    options.tmpdir = scratch.data();
    lxw_workbook* book = workbook_new_opt(nativePath.constData(), &options);
    if (!book)
        throw AppError(QStringLiteral("Could not create the workbook"));

    const QByteArray name = excelSheetName(sheetName).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
    if (!sheet)
        sheet = workbook_add_worksheet(book, nullptr);
    lxw_error error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (sheet) {
        SheetWriter writer(sheet);
        writer.text(0, 0, title);
        for (qsizetype c = 0; c < headers.size(); ++c)
            writer.text(2, lxw_col_t(c), headers[c]);
        for (qsizetype r = 0; r < rows.size(); ++r)
            for (qsizetype c = 0; c < rows[r].size(); ++c)
                writer.cell(lxw_row_t(firstDataRow + r), lxw_col_t(c), rows[r][c]);
        error = writer.error();
    }
    const lxw_error closed = workbook_close(book);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        throw ValidationError(QStringLiteral("A cell has more than 32,767 characters, more than a spreadsheet cell can hold"));
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        failTooBig();
    if (error != LXW_NO_ERROR)
        throw AppError(QStringLiteral("Could not write the workbook: ") + QString::fromUtf8(lxw_strerror(error)));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Could not read the written workbook: ") + file.errorString());
    return file.readAll();
}

} // namespace files
