// Label PDFs: buildLabelsPdf alone, the label screen's own path (rows -> PDF -> the preview's pictures)
// for 2,000 labels on an A4 sheet and on a roll, and a floor that paints the same labels straight onto
// the PDF writer. No SQL is involved: the screen reads its items once when it opens, so the floor is the
// writer's own cost, not a query.
#include "features/items/labels_screen.h"
#include "features/items/labels_sheet.h"
#include "services/label_pdf.h"
#include "services/pdf_fonts.h"
#include "ui/controls/pdfpages.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

Business shop()
{
    return Business{.name = QStringLiteral("Sharma General Store"), .gstin = QStringLiteral("27AAPFU0939F1ZV")};
}

// n requests of `copies` labels each: a 13-digit barcode, a name, price and MRP, every third with a batch.
QList<label_pdf::LabelItem> requests(int n, int copies)
{
    QList<label_pdf::LabelItem> out;
    for (int i = 0; i < n; ++i) {
        Item item{.id = QStringLiteral("item-%1").arg(i), .businessId = QStringLiteral("biz"),
                  .name = QStringLiteral("Item %1 Basmati Rice Premium 1kg").arg(i)};
        item.barcode = QStringLiteral("890%1").arg(1000000000 + i);
        item.salePrice = 90 + i % 40;
        item.mrp = 140;
        item.taxRate = 5;
        item.priceInclTax = false;
        label_pdf::LabelItem request{.item = item, .copies = copies};
        if (i % 3 == 0) {
            request.batchNo = QStringLiteral("B%1").arg(i);
            request.expiry = QStringLiteral("2026-03-31");
        }
        out << request;
    }
    return out;
}

// 2,000 labels: range(0) distinct items of 2000 / range(0) copies each, on the layout of range(1).
void labelsPdf(benchmark::State& state)
{
    const int distinct = int(state.range(0));
    const QString layout = state.range(1) == 0 ? QStringLiteral("a4_40") : state.range(1) == 1 ? QStringLiteral("a4_65") : QStringLiteral("roll_50x25");
    const QList<label_pdf::LabelItem> items = requests(distinct, 2000 / distinct);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = label_pdf::buildLabelsPdf(shop(), items, layout, {});
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["kB"] = double(bytes) / 1024;
    state.counters["pages"] = label_pdf::labelsDocument(shop(), items, layout, {}).layout().pageCount();
}
BENCHMARK(labelsPdf)->Args({2000, 0})->Args({2000, 1})->Args({2000, 2})->Args({100, 0})->Unit(benchmark::kMillisecond)->MinTime(2);

// The screen's path for 2,000 labels: the sheet's rows (range(0) items of 2000 / range(0) copies each, as
// typed into their copies fields) become the label requests, the PDF is built and the preview draws its
// first pages, as many as it shows for the layout (range(1): 0 A4 sheet of 40, 1 roll of 50 x 25 mm).
void labelsScreenPath(benchmark::State& state)
{
    const int distinct = int(state.range(0));
    const QString layout = state.range(1) == 0 ? QStringLiteral("a4_40") : QStringLiteral("roll_50x25");
    items::LabelSheet sheet;
    for (const label_pdf::LabelItem& request : requests(distinct, 1))
        sheet.add(request.item, {});
    for (int row = 0; row < distinct; ++row)
        sheet.setCopiesText(row, QString::number(2000 / distinct));
    sheet.setLayout(layout);
    int drawn = 0;
    int pages = 0;
    for (auto _ : state) {
        const items::LabelPreview preview = items::renderLabelPreview(shop(), sheet.labels(), sheet.layout(), sheet.options);
        drawn = int(preview.pages.size());
        pages = preview.pageCount;
        benchmark::DoNotOptimize(preview.pages.constData());
    }
    state.counters["labels"] = sheet.total();
    state.counters["pages"] = pages;
    state.counters["drawn"] = drawn;
}
BENCHMARK(labelsScreenPath)->Args({2000, 0})->Args({2000, 1})->Args({20, 0})->Args({20, 1})->Unit(benchmark::kMillisecond)->MinTime(2);

// The first preview picture alone, from a label PDF already built: what drawing costs beside building.
void previewFirstPage(benchmark::State& state)
{
    const QString layout = state.range(0) == 0 ? QStringLiteral("a4_40") : QStringLiteral("roll_50x25");
    const QByteArray pdf = label_pdf::buildLabelsPdf(shop(), requests(2000, 1), layout, {});
    for (auto _ : state) {
        const ui::PdfPictures pictures = ui::pdfFirstPagePictures(pdf, items::previewPageWidth(layout) * 2, 1);
        benchmark::DoNotOptimize(pictures.pages.constData());
    }
}
BENCHMARK(previewFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

// Floor: the same 2,000 labels' texts and bars painted straight onto the PDF writer, 40 to an A4 page
// (range(0) 0) or one to a 50 x 25 mm page (range(0) 1), without layout, measuring or encoding: what the
// writer alone costs.
void floorPaintedLabels(benchmark::State& state)
{
    const bool roll = state.range(0) == 1;
    const pdf::FontTheme fonts = PdfFonts::load().theme();
    QFont regular(fonts.regular);
    regular.setPointSizeF(7.6);
    QFont bold(fonts.bold);
    bold.setPointSizeF(8.8);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(roll ? QPageSize(QSizeF(50, 25), QPageSize::Millimeter) : QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(72);
        QPainter p(&writer);
        for (int i = 0; i < 2000; ++i) {
            if (i > 0 && (roll || i % 40 == 0))
                writer.newPage();
            const int slot = roll ? 0 : i % 40;
            const QRectF r(slot % 4 * 148.8, slot / 4 * 84.2, roll ? 141.7 : 148.8, roll ? 70.9 : 84.2);
            p.setFont(bold);
            p.drawText(r.adjusted(6, 5, -6, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("SHARMA GENERAL STORE"));
            p.setFont(regular);
            p.drawText(r.adjusted(6, 14, -6, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Item %1 Basmati Rice Premium 1kg").arg(i));
            for (int bar = 0; bar < 50; ++bar)
                p.fillRect(QRectF(r.left() + 6 + bar * 2.6, r.top() + 28, 1.3, 30), Qt::black);
            p.setFont(bold);
            p.drawText(r.adjusted(6, 62, -6, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("₹%1").arg(95 + i % 40));
        }
        p.end();
        benchmark::DoNotOptimize(buffer.data().constData());
    }
}
BENCHMARK(floorPaintedLabels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
