// Reading a large workbook for an import: 100,000 rows of 39 cells (numbers, short texts and dates),
// about 11 MB, written once with libxlsxwriter. Reports the time and, as counters, the file's size, the
// size of its sheet's XML unpacked, and how far the process's peak memory rose while reading it (the
// first case runs first, so its rise is its own; a later case shows only what it adds above that).
//   ReadForImport  files::readTableCompact: the rows as the imports get them (one buffer of texts).
//                  peak_per_sheet_xml is its peak rise over the unpacked sheet XML (held at most 3).
//   ReadWorkbook   files::readTable: the same rows as a list of lists of texts, for small tables.
//   Floor          the same sheet unpacked and its XML walked to the end, keeping nothing.
#include "services/table_import.h"
#include "xmlfloor.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <sys/resource.h>

#include <stdexcept>
#include <string>

namespace {

constexpr int rowCount = 100000;
constexpr int columnCount = 39;

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct BigWorkbook {
    BigWorkbook()
    {
        path = dir.filePath(QStringLiteral("big.xlsx"));
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        const QByteArray name = QFile::encodeName(path);
        lxw_workbook* book = workbook_new_opt(name.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Items");
        lxw_format* date = workbook_add_format(book);
        format_set_num_format(date, "dd/mm/yyyy");
        for (int r = 0; r < rowCount; ++r) {
            for (int c = 0; c < columnCount; ++c) {
                const auto row = lxw_row_t(r);
                const auto col = lxw_col_t(c);
                switch (c % 3) {
                case 0: worksheet_write_number(sheet, row, col, double(r * 7 + c) / 4, nullptr); break;
                case 1: worksheet_write_string(sheet, row, col, (std::string("T") + std::to_string(r % 997)).c_str(), nullptr); break;
                default: worksheet_write_number(sheet, row, col, 45000 + r % 400, date); break;
                }
            }
        }
        if (workbook_close(book) != LXW_NO_ERROR)
            throw std::runtime_error("could not write the workbook");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("could not read the workbook");
        bytes = file.readAll();
        zip_t* zip = zip_open(name.constData(), ZIP_RDONLY, nullptr);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (!zip || zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &stat) != 0)
            throw std::runtime_error("could not find the sheet");
        sheetXml = qint64(stat.size);
        zip_discard(zip);
    }

    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    qint64 sheetXml = 0; // bytes of the sheet's XML unpacked
};

const BigWorkbook& workbook()
{
    static const BigWorkbook book;
    return book;
}

void ReadForImport(benchmark::State& state)
{
    const BigWorkbook& book = workbook();
    const double before = peakMb();
    qsizetype cells = 0;
    for (auto _ : state) {
        const files::Table rows = files::readTableCompact(book.bytes, QStringLiteral("big.xlsx"));
        cells = rows.size() * rows.width();
        benchmark::DoNotOptimize(rows.cell(0, 0));
    }
    const double rise = peakMb() - before;
    const double sheetMb = double(book.sheetXml) / (1024.0 * 1024.0);
    state.counters["cells"] = double(cells);
    state.counters["file_mb"] = double(book.bytes.size()) / (1024.0 * 1024.0);
    state.counters["sheet_xml_mb"] = sheetMb;
    state.counters["peak_rise_mb"] = rise;
    state.counters["peak_per_sheet_xml"] = rise / sheetMb;
}
BENCHMARK(ReadForImport)->Unit(benchmark::kMillisecond)->Iterations(1);

void ReadWorkbook(benchmark::State& state)
{
    const BigWorkbook& book = workbook();
    const double before = peakMb();
    qsizetype cells = 0;
    for (auto _ : state) {
        const QList<QStringList> rows = files::readTable(book.bytes, QStringLiteral("big.xlsx"));
        cells = rows.size() * (rows.isEmpty() ? 0 : rows.front().size());
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["cells"] = double(cells);
    state.counters["file_mb"] = double(book.bytes.size()) / (1024.0 * 1024.0);
    state.counters["peak_rise_mb"] = peakMb() - before;
}
BENCHMARK(ReadWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1);

void Floor(benchmark::State& state)
{
    const BigWorkbook& book = workbook();
    for (auto _ : state) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(book.bytes.constData(), zip_uint64_t(book.bytes.size()), 0, &error);
        zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        const qint64 elements = xmlfloor::walk(zip, "xl/worksheets/sheet1.xml");
        zip_discard(zip);
        zip_error_fini(&error);
        benchmark::DoNotOptimize(elements);
    }
}
BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
