/*
 * Builds XLSX bytes from tables with libxlsxwriter, writing to a file in a temporary folder and
 * then reading that file back. toWorkbook checks every sheet against the library's row and column
 * limits first. It then writes each sheet through a SheetWriter, which records the first library
 * error, and after workbook_close it maps any error to ValidationError or AppError. Empty texts go
 * in as a random placeholder. Only when one was written does emptyPlaceholderText reopen the
 * archive with libzip and empty that single shared-text entry, so the temporary folder must
 * outlive both the patch and the final read.
 */
#include "services/xlsx_writer.h"

#include "core/errors.h"
#include "services/cell_value.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <xlsxwriter.h>
#include <zip.h>

#include <memory>


namespace files {

namespace {

// Removes every leading apostrophe and then every trailing one, so a name made only of apostrophes
// ends up empty.
void trimApostrophes(QString& name)
{
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
}

// Writes cells into one worksheet, keeping the first failure and writing nothing after it. The library
// leaves an empty string out altogether, so an empty text goes in as a placeholder text that is emptied
// in the finished workbook (emptyTextPlaceholder).
class SheetWriter {
public:
    SheetWriter(lxw_worksheet* sheet, QByteArray emptyPlaceholder)
        : sheet_(sheet), emptyPlaceholder_(std::move(emptyPlaceholder))
    {
    }

    [[nodiscard]] lxw_error error() const { return error_; }
    [[nodiscard]] bool wroteEmptyText() const { return wroteEmpty_; }

    // An empty text sets wroteEmpty_, which tells toWorkbook that the finished archive needs the
    // placeholder patch.
    void text(lxw_row_t row, lxw_col_t col, const QString& text)
    {
        if (error_ != LXW_NO_ERROR)
            return;
        if (text.isEmpty()) {
            wroteEmpty_ = true;
            error_ = worksheet_write_string(sheet_, row, col, emptyPlaceholder_.constData(), nullptr);
            return;
        }
        // utf8 stays alive for the whole call, because the library receives only a pointer to its
        // bytes.
        const QByteArray utf8 = text.toUtf8();
        error_ = worksheet_write_string(sheet_, row, col, utf8.constData(), nullptr);
    }

    void cell(lxw_row_t row, lxw_col_t col, const QVariant& value)
    {
        if (error_ != LXW_NO_ERROR)
            return;
        // An empty value goes through text(), so it becomes the placeholder like an empty text.
        // Whole and real numbers are both written as doubles.
        switch (cellKind(value)) {
        case CellKind::empty:
            text(row, col, QString());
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
    QByteArray emptyPlaceholder_;
    lxw_error error_ = LXW_NO_ERROR;
    bool wroteEmpty_ = false;
};

[[noreturn]] void failWorkbook(const QString& reason)
{
    throw AppError(QStringLiteral("Could not write the workbook: ") + reason);
}

// Turns the placeholder's one entry in the workbook's shared texts into the empty text, in place.
void emptyPlaceholderText(const QString& path, const QByteArray& placeholder)
{
    // The archive entry that holds the workbook's shared texts, which is where the placeholder
    // appears.
    const QByteArray entryName = QByteArrayLiteral("xl/sharedStrings.xml");
    int code = 0;
    // Flags 0 open the existing archive without creating one.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), 0, &code);
    if (!zip)
        failWorkbook(QStringLiteral("the archive could not be opened again"));
    // On any throw the guard calls zip_discard, which drops the pending changes and leaves the
    // file as the library wrote it.
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(zip, zip_discard);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The entry's size is needed to allocate the buffer before reading.
    if (zip_stat(zip, entryName.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        failWorkbook(QStringLiteral("its shared texts are missing"));
    QByteArray xml(qsizetype(stat.size), Qt::Uninitialized);
    zip_file_t* file = zip_fopen(zip, entryName.constData(), 0);
    // A missing file handle counts as a read of -1, so the size check below covers both failures.
    const zip_int64_t read = file ? zip_fread(file, xml.data(), stat.size) : -1;
    if (file)
        zip_fclose(file);
    if (read != zip_int64_t(stat.size))
        failWorkbook(QStringLiteral("its shared texts could not be read"));

    // The placeholder is "empty-" followed by hexadecimal digits, which XML writes unescaped, so
    // its entry appears verbatim.
    const QByteArray entry = "<t>" + placeholder + "</t>";
    // Any count other than exactly one means the content does not match what was written, and the
    // archive is refused instead of patched.
    if (xml.count(entry) != 1)
        failWorkbook(QStringLiteral("its shared texts are not as written"));
    xml.replace(entry, QByteArrayLiteral("<t></t>"));
    zip_source_t* source = zip_source_buffer(zip, xml.constData(), zip_uint64_t(xml.size()), 0);
    if (!source)
        failWorkbook(QStringLiteral("out of memory"));
    // When zip_file_add fails the source is still owned here, so it has to be freed before
    // throwing.
    if (zip_file_add(zip, entryName.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        failWorkbook(QString::fromUtf8(zip_strerror(zip)));
    }
    // zip_close writes the archive while xml is still alive; on success it frees the archive itself.
    if (zip_close(zip) != 0)
        failWorkbook(QString::fromUtf8(zip_strerror(zip)));
    // A successful zip_close has already freed the archive, so the guard must not discard it
    // again.
    guard.release();
}

[[noreturn]] void failTooBig()
{
    throw ValidationError(QStringLiteral("The table has more rows or columns than a spreadsheet can hold"));
}

} // namespace

// Example: "Q1/Q2 'sales'" loses the slash and its trailing apostrophe and becomes "Q1Q2 'sales".
QString excelSheetName(const QString& name)
{
    static const QString forbidden = QStringLiteral("/\\?*[]:");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        if (!forbidden.contains(c))
            out += c;
    trimApostrophes(out);
    // The cut counts UTF-16 units. A high surrogate left at the end lost its pair, so it is
    // dropped, and trimming runs again because the cut can expose apostrophes at the end.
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
    return toWorkbook({Sheet{sheetName, headers, rows, title}});
}

QByteArray toWorkbook(const QList<Sheet>& sheets)
{
    // The limits are checked before any file is created. With a title, data starts at 0-based row
    // 3, so at most LXW_ROW_MAX - 3 rows fit.
    for (const Sheet& s : sheets) {
        const qsizetype firstDataRow = s.title ? 3 : 1; // 0-based: [title, empty row,] headers
        if (s.rows.size() > qsizetype(LXW_ROW_MAX) - firstDataRow || s.headers.size() > qsizetype(LXW_COL_MAX))
            failTooBig();
        for (const QVariantList& row : s.rows)
            if (row.size() > qsizetype(LXW_COL_MAX))
                failTooBig();
    }

    // QTemporaryDir deletes the folder, with the workbook and the library's scratch files, when
    // the function returns, after the bytes are read.
    const QTemporaryDir dir;
    if (!dir.isValid())
        throw AppError(QStringLiteral("Could not create a temporary folder for the workbook"));
    const QString path = dir.filePath(QStringLiteral("table.xlsx"));
    const QByteArray nativePath = QFile::encodeName(path);
    // options.tmpdir takes a non-const pointer, so scratch is a mutable copy that stays alive
    // until workbook_close.
    QByteArray scratch = QFile::encodeName(dir.path());
    lxw_workbook_options options{};
    options.tmpdir = scratch.data();
    lxw_workbook* book = workbook_new_opt(nativePath.constData(), &options);
    if (!book)
        throw AppError(QStringLiteral("Could not create the workbook"));

    // A text no table holds: a fresh random identifier.
    const QByteArray emptyPlaceholder = "empty-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    bool wroteEmptyText = false;
    lxw_error error = LXW_NO_ERROR;
    for (const Sheet& s : sheets) {
        const QByteArray name = excelSheetName(s.name).toUtf8();
        // An empty or already taken name yields nullptr here, which sends the sheet to the default
        // name below.
        lxw_worksheet* sheet = name.isEmpty() || workbook_get_worksheet_by_name(book, name.constData())
                                   ? nullptr
                                   : workbook_add_worksheet(book, name.constData());
        if (!sheet)
            sheet = workbook_add_worksheet(book, nullptr);
        // A sheet that cannot be added at all is reported as a memory failure.
        if (!sheet) {
            error = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        SheetWriter writer(sheet, emptyPlaceholder);
        lxw_row_t headerRow = 0;
        if (s.title) {
            writer.text(0, 0, *s.title);
            headerRow = 2;
        }
        for (qsizetype c = 0; c < s.headers.size(); ++c)
            writer.text(headerRow, lxw_col_t(c), s.headers[c]);
        for (qsizetype r = 0; r < s.rows.size(); ++r)
            for (qsizetype c = 0; c < s.rows[r].size(); ++c)
                writer.cell(lxw_row_t(headerRow + 1 + r), lxw_col_t(c), s.rows[r][c]);
        error = writer.error();
        wroteEmptyText = wroteEmptyText || writer.wroteEmptyText();
        // The first failing sheet stops the loop, and the later sheets are not written.
        if (error != LXW_NO_ERROR)
            break;
    }
    // An empty list still gets one default worksheet, so the workbook always has at least one.
    if (sheets.isEmpty() && !workbook_add_worksheet(book, nullptr))
        error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    // workbook_close runs even after an error so the book is freed, but an earlier error takes
    // precedence over the close result.
    const lxw_error closed = workbook_close(book);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        throw ValidationError(QStringLiteral("A cell has more than 32,767 characters, more than a spreadsheet cell can hold"));
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        failTooBig();
    if (error != LXW_NO_ERROR)
        failWorkbook(QString::fromUtf8(lxw_strerror(error)));
    // The archive is reopened only when some empty text was written.
    if (wroteEmptyText)
        emptyPlaceholderText(path, emptyPlaceholder);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Could not read the written workbook: ") + file.errorString());
    return file.readAll();
}

} // namespace files
