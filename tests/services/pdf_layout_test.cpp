/*
 * Exercises the pdf layout engine through its results. Nodes are built with factory functions,
 * given keys, and added to a Document; the Layout from layout() is then searched by key for each
 * placement's page index and rectangle. The fixture builds A4 documents with 28-point margins on
 * the shared font theme, and keysByPage flattens placements page by page. The tests cover width
 * sharing in rows and tables, text wrapping and line limits, pagination of blocks, columns and
 * tables with headers and footers, overlays, roll pages, absolute stacks, wrapping rows, images
 * and barcode checks.
 */
#include "services/pdf/pdfdocument.h"
#include "services/pdf_fonts.h"

#include "support/testenv.h"

#include <gtest/gtest.h>

#include "core/errors.h"

#include <QBuffer>
#include <QHash>

namespace {

using pdf::Placement;

// A block of a known size, found in the layout by its key.
std::shared_ptr<pdf::Node> block(const QString& key, double width, double height)
{
    // A spacer has a fixed natural size and draws nothing, so its key is the only way to find it
    // in the layout.
    auto s = pdf::spacer(width, height);
    s->setKey(key);
    return s;
}

class PdfLayout : public ::testing::Test {
protected:
    // Every test measures text with the same process-wide faces.
    pdf::Env env{PdfFonts::load().theme()};
    const QMarginsF margins{28, 28, 28, 28};

    [[nodiscard]] pdf::Document a4Doc() const { return pdf::Document({pdf::a4(), margins}, env.fonts); }
    // Lowest y the body may reach on A4: the page height minus the bottom margin.
    [[nodiscard]] double bodyBottom() const { return pdf::a4().height() - margins.bottom(); }

    // The keys on each page, in drawing order.
    static QList<QStringList> keysByPage(const pdf::Layout& layout)
    {
        // One list per page in page order, each holding the page's placement keys.
        QList<QStringList> out;
        for (const auto& page : layout.pages) {
            QStringList keys;
            for (const Placement& p : page)
                keys << p.key;
            out << keys;
        }
        return out;
    }
};

TEST_F(PdfLayout, RowSharesItsWidthBetweenFixedContentAndFlexibleChildren)
{
    // Each case lays out one row across 200 points and checks each child's x and width.
    struct Case {
        const char* name;
        pdf::RowStyle style;
        QList<pdf::Child> children;
        QList<QPair<double, double>> expected; // x, width
    };
    // Worked numbers for 200 points: 200 - 50 fixed - 2 * 10 spacing leaves 130, split 1:3 into
    // 32.5 and 97.5, at x 60 and 102.5. Content of 40 + 10 + 60 = 110 leaves 90, used before it at
    // end or as 45 per side when centred. spaceBetween puts the whole 100 between the two. Content
    // of 300 shrinks to 100 each. The flexible child gets 200 - 4 - 30 = 166.
    const QList<Case> cases{
        {"fixed and two flexible", {.spacing = 10},
         {{pdf::spacer(5, 5), pdf::fixed(50)}, {pdf::spacer(5, 5), pdf::flex(1)}, {pdf::spacer(5, 5), pdf::flex(3)}},
         {{0, 50}, {60, 32.5}, {102.5, 97.5}}},
        {"content at the end", {.spacing = 10, .main = pdf::Align::end},
         {pdf::spacer(40, 5), pdf::spacer(60, 5)}, {{90, 40}, {140, 60}}},
        {"content centred", {.spacing = 10, .main = pdf::Align::center},
         {pdf::spacer(40, 5), pdf::spacer(60, 5)}, {{45, 40}, {95, 60}}},
        {"content spread", {.spacing = 10, .main = pdf::Align::spaceBetween},
         {pdf::spacer(40, 5), pdf::spacer(60, 5)}, {{0, 40}, {140, 60}}},
        {"content too wide shrinks", {},
         {pdf::spacer(150, 5), pdf::spacer(150, 5)}, {{0, 100}, {100, 100}}},
        {"fixed beside flexible content", {.spacing = 4},
         {{pdf::spacer(10, 5), pdf::flex()}, pdf::spacer(30, 5)}, {{0, 166}, {170, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::Row row(c.style);
        for (const pdf::Child& child : c.children)
            row.add(child.node, child.extent);
        // One pair of x and width per child, in the order the children were added.
        const auto at = row.arrange(env, 200);
        ASSERT_EQ(at.size(), c.expected.size());
        for (qsizetype i = 0; i < at.size(); ++i) {
            EXPECT_NEAR(at[i].first, c.expected[i].first, 1e-6) << "child " << i;
            EXPECT_NEAR(at[i].second, c.expected[i].second, 1e-6) << "child " << i;
        }
    }
}

TEST_F(PdfLayout, RowAlignsChildrenAcrossAndBoxesPadThem)
{
    auto doc = a4Doc();
    auto inner = block(QStringLiteral("inner"), 20, 10);
    doc.add(pdf::row({block(QStringLiteral("tall"), 20, 60), pdf::box(inner, {.padding = QMarginsF(3, 4, 5, 6)})},
                     {.cross = pdf::Align::center}));
    const pdf::Layout layout = doc.layout();
    const QRectF tall = layout.find(QStringLiteral("tall")).value(0).rect;
    const QRectF in = layout.find(QStringLiteral("inner")).value(0).rect;
    // The row is 60 high because its tallest child is; the padded box is 3 + 20 + 5 = 28 wide and
    // 4 + 10 + 6 = 20 high.
    EXPECT_EQ(tall, QRectF(28, 28, 20, 60));
    // The padded box is 20 high, centred in the 60 of the row: its top at 28 + 20, the child 4 lower.
    EXPECT_EQ(in, QRectF(28 + 20 + 3, 28 + 20 + 4, 20, 10));
}

TEST_F(PdfLayout, FlexibleChildOfAColumnFillsTheHeightOfAFixedBox)
{
    auto doc = a4Doc();
    // The barcode asks for 10 points of height, but as a flexible column child it takes whatever
    // the box leaves.
    auto bars = pdf::code128(QStringLiteral("8901234567890"), {.height = 10});
    bars->setKey(QStringLiteral("bars"));
    auto content = pdf::column({block(QStringLiteral("name"), 50, 20), {bars, pdf::flex()}, block(QStringLiteral("price"), 50, 12)});
    doc.add(pdf::box(content, {.padding = QMarginsF(5, 5, 5, 5), .width = 150, .height = 100}));
    const pdf::Layout layout = doc.layout();
    // Inside the box: width 150 - 5 - 5 = 140 at x 28 + 5 = 33, and height 100 - 10 = 90, minus 20
    // for name and 12 for price, leaves 58 for the bars, which start below the name at 28 + 5 +
    // 20.
    EXPECT_EQ(layout.find(QStringLiteral("bars")).value(0).rect, QRectF(33, 28 + 5 + 20, 140, 100 - 10 - 20 - 12));
    // The price closes the padded area: 28 + 5 + 90 = 123.
    EXPECT_EQ(layout.find(QStringLiteral("price")).value(0).rect.bottom(), 28 + 95);
}

TEST_F(PdfLayout, TextLimitedToTwoLinesIsCut)
{
    const QString words = QStringLiteral("Assorted dry fruits gift box with almonds cashews raisins pistachios and dates, "
                                         "packed in a wooden case with a ribbon");
    const pdf::Text free(words, {.size = 9});
    const pdf::Text limited(words, {.size = 9, .maxLines = 2});
    const pdf::Text one(QStringLiteral("Assorted"), {.size = 9});
    // At 120 points this text wraps past two lines, so the limit has something to cut.
    EXPECT_GT(free.lineCount(env, 120), 2);
    EXPECT_EQ(limited.lineCount(env, 120), 2);
    // With the limit, the cut text is exactly as tall as two single lines of the same size.
    EXPECT_NEAR(limited.measure(env, 120), 2 * one.measure(env, 120), 1e-6);
    EXPECT_LT(limited.measure(env, 120), free.measure(env, 120));
    // Wide enough for all of it on one line, the limit changes nothing.
    EXPECT_EQ(limited.lineCount(env, 2000), 1);
}

TEST_F(PdfLayout, TextWrapsAtItsWidthAndKeepsLineBreaks)
{
    const pdf::Text text(QStringLiteral("Unit 4, Market Road\nPune 411001"), {.size = 9, .lineSpacing = 1});
    const pdf::Text line(QStringLiteral("Pune"), {.size = 9});
    EXPECT_EQ(text.lineCount(env, 1000), 2);
    // The newline forces a second line even at 1000 points wide, and lineSpacing 1 adds one point
    // between the two lines.
    EXPECT_NEAR(text.measure(env, 1000), 2 * line.measure(env, 1000) + 1, 1e-6);
    EXPECT_GE(text.naturalWidth(env), pdf::Text(QStringLiteral("Unit 4, Market Road"), {.size = 9}).naturalWidth(env) - 1e-6);
    // Half the natural width cannot hold the longest line, so wrapping adds lines beyond the two
    // from the break.
    EXPECT_GT(text.lineCount(env, text.naturalWidth(env) / 2), 2);
    // Letter spacing widens, bold widens.
    const double plain = pdf::Text(QStringLiteral("TAX INVOICE"), {.size = 9}).naturalWidth(env);
    // "TAX INVOICE" has 11 characters, so 0.6 each adds about 6.6; the 0.7 tolerance allows for
    // one spacing more or less at the end.
    EXPECT_NEAR(pdf::Text(QStringLiteral("TAX INVOICE"), {.size = 9, .letterSpacing = 0.6}).naturalWidth(env), plain + 11 * 0.6, 0.7);
    EXPECT_GT(pdf::Text(QStringLiteral("TAX INVOICE"), {.size = 9, .bold = true}).naturalWidth(env), plain);
}

TEST_F(PdfLayout, TableBreaksOnlyBetweenRowsAndRepeatsItsHeader)
{
    auto doc = a4Doc();
    // A 40-point header and a 20-point footer on every page narrow the body to between 28 + 40 and
    // bodyBottom() - 20.
    doc.setHeader([](int, int) { return block(QStringLiteral("page-header"), 10, 40); });
    doc.setFooter([](int, int) { return block(QStringLiteral("page-footer"), 10, 20); });
    // The 300-point intro moves the table down, so its first page holds only part of it.
    doc.add(block(QStringLiteral("intro"), 10, 300));
    auto table = pdf::table({pdf::fixed(80), pdf::flex()});
    table->setHeader({.cells = {block(QStringLiteral("head"), 10, 18), pdf::spacer(10, 18)}});
    QList<double> heights;
    for (int i = 0; i < 120; ++i) {
        // Row heights cycle through 12, 19, 26, 33 and 40, so the page breaks fall after rows of
        // varied size.
        heights << 12 + (i % 5) * 7;
        table->addRow({.cells = {block(QStringLiteral("row%1").arg(i), 10, heights.last()), pdf::spacer(10, 4)}});
    }
    doc.add(table);
    const pdf::Layout layout = doc.layout();
    ASSERT_GE(layout.pageCount(), 3);

    const double top = 28 + 40, bottom = bodyBottom() - 20;
    int next = 0;
    for (int page = 0; page < layout.pageCount(); ++page) {
        SCOPED_TRACE(page);
        // Gathers the placements of the table's header cell on this page; exactly one must be
        // there.
        const QList<Placement> heads = [&] {
            QList<Placement> out;
            for (const Placement& p : layout.pages[page])
                if (p.key == QLatin1String("head"))
                    out << p;
            return out;
        }();
        ASSERT_EQ(heads.size(), 1);
        if (page > 0) {
            EXPECT_DOUBLE_EQ(heads[0].rect.top(), top); // the header row opens every continued page
        }
        // Rows start right under the header row and each follows the last with no gap.
        double y = heads[0].rect.bottom();
        for (const Placement& p : layout.pages[page]) {
            if (!p.key.startsWith(QLatin1String("row")))
                continue;
            ASSERT_EQ(p.key, QStringLiteral("row%1").arg(next)); // rows in order, none skipped or repeated
            EXPECT_DOUBLE_EQ(p.rect.top(), y);
            EXPECT_DOUBLE_EQ(p.rect.height(), heights[next]); // never cut
            EXPECT_LE(p.rect.bottom(), bottom + 1e-6);
            y = p.rect.bottom();
            ++next;
        }
        // A page ends only when the next row would not have fitted.
        if (next < heights.size()) {
            // The next row would have crossed the body bottom, so the break was needed and was not
            // taken early.
            EXPECT_GT(y + heights[next], bottom);
        }
    }
    EXPECT_EQ(next, 120);
}

TEST_F(PdfLayout, LongTableKeepsEveryRowExactlyOnce)
{
    auto doc = a4Doc();
    // Three content columns stretched to the width; 2000 text rows span many pages, checking that
    // pagination drops and repeats nothing.
    auto table = pdf::table({pdf::content(), pdf::content(), pdf::content()}, {.stretch = true});
    table->setHeader({.cells = {pdf::text(QStringLiteral("No")), pdf::text(QStringLiteral("Item")), pdf::text(QStringLiteral("Amount"))}});
    constexpr int rows = 2000;
    for (int i = 0; i < rows; ++i) {
        auto first = pdf::text(QString::number(i + 1));
        first->setKey(QStringLiteral("r%1").arg(i));
        table->addRow({.cells = {first, pdf::text(QStringLiteral("Item number %1 with a longer name").arg(i)),
                                 pdf::text(QStringLiteral("%1.00").arg(i * 3))}});
    }
    doc.add(table);
    const pdf::Layout layout = doc.layout();
    QHash<QString, int> seen;
    int last = -1;
    bool ordered = true;
    // Only the first cell of each body row carries a key, of the form "r" plus its index; header
    // cells are given no key.
    for (const auto& page : layout.pages)
        for (const Placement& p : page)
            if (p.key.startsWith(QLatin1Char('r'))) {
                ++seen[p.key];
                const int n = p.key.mid(1).toInt();
                // ordered stays true only while each seen index is one more than the one before,
                // across page boundaries too.
                ordered = ordered && n == last + 1;
                last = n;
            }
    EXPECT_EQ(seen.size(), rows);
    EXPECT_TRUE(std::all_of(seen.cbegin(), seen.cend(), [](int count) { return count == 1; }));
    EXPECT_TRUE(ordered);
    EXPECT_GT(layout.pageCount(), 30);
}

TEST_F(PdfLayout, TableColumnsShareTheWidth)
{
    auto cellOf = [](double w) { return pdf::spacer(w, 10); };
    struct Case {
        const char* name;
        QList<pdf::Extent> columns;
        bool stretch;
        QList<double> natural;
        QList<double> expected;
    };
    // Worked numbers for 300 points: 300 - 30 - 50 = 220 for the single flex column; content 40
    // leaves 260, split 2:1 into 520/3 and 260/3; stretched content 100 and 50 is scaled by 2 to
    // fill 300; unstretched content keeps 100 and 50.
    const QList<Case> cases{
        {"fixed and flexible", {pdf::fixed(30), pdf::flex(1), pdf::fixed(50)}, false, {10, 10, 10}, {30, 220, 50}},
        {"content and flexible", {pdf::content(), pdf::flex(2), pdf::flex(1)}, false, {40, 5, 5}, {40, 520.0 / 3, 260.0 / 3}},
        {"content spread", {pdf::content(), pdf::content()}, true, {100, 50}, {200, 100}},
        {"content not spread", {pdf::content(), pdf::content()}, false, {100, 50}, {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = pdf::table(c.columns, {.stretch = c.stretch});
        pdf::TableRow row;
        for (double w : c.natural)
            row.cells << cellOf(w);
        t->addRow(row);
        // Content columns take the natural width of their cells, here the spacer widths of the
        // single row.
        const QList<double> widths = t->columnWidths(env, 300);
        ASSERT_EQ(widths.size(), c.expected.size());
        for (qsizetype i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.expected[i], 1e-9) << "column " << i;
    }
}

TEST_F(PdfLayout, TooWideContentColumnsShrinkTowardsTheirLongestWord)
{
    auto t = pdf::table({pdf::content(), pdf::content()});
    const QString longText = QStringLiteral("A very long description of an item that cannot fit on one line of this table at all");
    t->addRow({.cells = {pdf::text(QStringLiteral("Code")), pdf::text(longText)}});
    const QList<double> w = t->columnWidths(env, 200);
    // The two columns need more than 200 together, so they shrink to exactly 200, but no further
    // than the width of the word "Code".
    EXPECT_NEAR(w[0] + w[1], 200, 1e-6);
    EXPECT_GE(w[0], pdf::Text(QStringLiteral("Code"), {}).minWidth(env) - 1e-6);
    // A table taller than one line of text shows that the long cell wrapped.
    EXPECT_GT(t->measure(env, 200), pdf::Text(QStringLiteral("Code"), {}).measure(env, 200)); // the long cell wraps
}

TEST_F(PdfLayout, BlocksMoveWholeToTheNextPageAndColumnsBreakBetweenChildren)
{
    auto doc = a4Doc();
    doc.add(block(QStringLiteral("a"), 10, 500));
    // Page indices are zero-based, so b at index 1 is on the second page.
    doc.add(block(QStringLiteral("b"), 10, 400)); // does not fit under a: goes to page 2 whole
    // Ten 100-point children with 5 points between them overrun the rest of page 2, so the column
    // breaks between children, never inside one.
    auto col = pdf::column({}, {.spacing = 5});
    for (int i = 0; i < 10; ++i)
        col->add(block(QStringLiteral("c%1").arg(i), 10, 100));
    doc.add(col);
    doc.add(block(QStringLiteral("huge"), 10, 2000)); // taller than a page: alone on its page, cut off
    doc.add(block(QStringLiteral("after"), 10, 10));
    // The forced break puts "broken" on a new page even though it would fit under "after".
    doc.pageBreak();
    doc.add(block(QStringLiteral("broken"), 10, 10));
    const pdf::Layout layout = doc.layout();

    EXPECT_EQ(layout.find(QStringLiteral("b")).value(0).page, 1);
    EXPECT_DOUBLE_EQ(layout.find(QStringLiteral("b")).value(0).rect.top(), 28);
    int lastPage = 1;
    double lastBottom = 28 + 400;
    for (int i = 0; i < 10; ++i) {
        const QList<Placement> found = layout.find(QStringLiteral("c%1").arg(i));
        ASSERT_EQ(found.size(), 1);
        EXPECT_LE(found[0].rect.bottom(), bodyBottom() + 1e-6);
        // Children keep their order: each is on the same page as the last below it, or on a later
        // page.
        EXPECT_GE(found[0].page, lastPage);
        if (found[0].page == lastPage) {
            EXPECT_GE(found[0].rect.top(), lastBottom);
        }
        lastPage = found[0].page;
        lastBottom = found[0].rect.bottom();
    }
    const Placement huge = layout.find(QStringLiteral("huge")).value(0);
    // huge starts a fresh page after the column's last page, and "after" cannot share it, so it
    // moves on.
    EXPECT_EQ(huge.page, lastPage + 1);
    EXPECT_DOUBLE_EQ(huge.rect.top(), 28);
    EXPECT_EQ(layout.find(QStringLiteral("after")).value(0).page, huge.page + 1);
    EXPECT_EQ(layout.find(QStringLiteral("broken")).value(0).page, huge.page + 2);
    EXPECT_EQ(layout.pageCount(), huge.page + 3);
}

TEST_F(PdfLayout, PagePartsKnowThePageNumberAndCount)
{
    auto doc = a4Doc();
    // The callback gets one-based page numbers; returning nullptr for page 1 leaves the first page
    // without a header.
    doc.setHeader([](int page, int) { return page == 1 ? nullptr : block(QStringLiteral("continued"), 10, 30); });
    // The footer's key carries the page number and count, so each page's footer can be found by
    // the text it would show.
    doc.setFooter([](int page, int count) { return block(QStringLiteral("Page %1 of %2").arg(page).arg(count), 10, 12); });
    for (int i = 0; i < 5; ++i)
        doc.add(block(QStringLiteral("b%1").arg(i), 10, 600));
    const pdf::Layout layout = doc.layout();
    ASSERT_EQ(layout.pageCount(), 5);
    const auto keys = keysByPage(layout);
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(keys[page - 1].contains(QStringLiteral("Page %1 of 5").arg(page)));
        EXPECT_EQ(keys[page - 1].contains(QStringLiteral("continued")), page > 1);
    }
    // The footer's bottom sits on the bottom margin line.
    EXPECT_DOUBLE_EQ(layout.find(QStringLiteral("Page 2 of 5")).value(0).rect.bottom(), bodyBottom());
    EXPECT_DOUBLE_EQ(layout.find(QStringLiteral("b0")).value(0).rect.top(), 28);
    // From page 2 on, the 30-point header pushes the body down by its height.
    EXPECT_DOUBLE_EQ(layout.find(QStringLiteral("b1")).value(0).rect.top(), 28 + 30);
}

TEST_F(PdfLayout, OverlayCoversTheAreaInsideTheMarginsOfEveryPage)
{
    auto doc = a4Doc();
    // The overlay is built anew for each page, with a key so each page's copy can be found.
    doc.setOverlay([](int, int) {
        auto mark = pdf::watermark(QStringLiteral("CANCELLED"), {.size = 80, .bold = true, .color = QColor(0xD3, 0x2F, 0x2F)});
        mark->setKey(QStringLiteral("watermark"));
        return mark;
    });
    for (int i = 0; i < 3; ++i)
        doc.add(block(QStringLiteral("b%1").arg(i), 10, 700));
    const QList<Placement> marks = doc.layout().find(QStringLiteral("watermark"));
    ASSERT_EQ(marks.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(marks[i].page, i);
        // The overlay spans the page less 28 points on each side: width minus 56, height minus 56.
        EXPECT_EQ(marks[i].rect, QRectF(28, 28, pdf::a4().width() - 56, pdf::a4().height() - 56));
    }
    // Drawn translucent and turned: the page centre is tinted red, not solid.
    const QColor centre = doc.toImage(0, 72).pixelColor(int(pdf::a4().width() / 2), int(pdf::a4().height() / 2));
    EXPECT_GT(centre.red(), centre.green());
    EXPECT_GT(centre.green(), 150);
}

TEST_F(PdfLayout, RollPageGrowsToItsContent)
{
    // A height of 0 makes a roll page whose height follows its content, so nothing breaks across
    // pages.
    pdf::Document doc({QSizeF(57 * pdf::mm, 0), QMarginsF(2.5 * pdf::mm, 4 * pdf::mm, 2.5 * pdf::mm, 6 * pdf::mm)}, env.fonts);
    for (int i = 0; i < 40; ++i)
        doc.add(block(QStringLiteral("line%1").arg(i), 10, 100));
    const pdf::Layout layout = doc.layout();
    EXPECT_EQ(layout.pageCount(), 1);
    // 57 mm is about 161.57 points.
    EXPECT_NEAR(layout.pageSize.width(), 161.57, 0.01);
    // Height is the 4 mm top and 6 mm bottom margins plus 40 blocks of 100 points.
    EXPECT_NEAR(layout.pageSize.height(), 10 * pdf::mm + 4000, 1e-6);
    // line39 starts after the top margin and 39 blocks: 4 mm + 3900.
    EXPECT_NEAR(layout.find(QStringLiteral("line39")).value(0).rect.top(), 4 * pdf::mm + 3900, 1e-6);
}

TEST_F(PdfLayout, StackPlacesChildrenAtAbsolutePositions)
{
    // No margins, so the stack's coordinates are page coordinates.
    pdf::Document doc({pdf::a4(), {}}, env.fonts);
    auto sheet = pdf::stack(pdf::a4());
    for (int i = 0; i < 40; ++i) {
        // Four columns of 52.5 mm by ten rows of 29.7 mm; label i sits in column i % 4, row i / 4,
        // so label5 is column 1, row 1.
        const QRectF at((i % 4) * 52.5 * pdf::mm, (i / 4) * 29.7 * pdf::mm, 52.5 * pdf::mm, 29.7 * pdf::mm);
        // Zero-size blocks still receive the full rectangle given to add, as the width check on
        // label5 shows.
        sheet->add(block(QStringLiteral("label%1").arg(i), 0, 0), at);
    }
    doc.add(sheet);
    const pdf::Layout layout = doc.layout();
    EXPECT_EQ(layout.pageCount(), 1);
    EXPECT_EQ(layout.find(QStringLiteral("label0")).value(0).rect.topLeft(), QPointF(0, 0));
    const QRectF fifth = layout.find(QStringLiteral("label5")).value(0).rect;
    EXPECT_NEAR(fifth.left(), 52.5 * pdf::mm, 1e-9);
    EXPECT_NEAR(fifth.top(), 29.7 * pdf::mm, 1e-9);
    EXPECT_NEAR(fifth.width(), 52.5 * pdf::mm, 1e-9);
}

TEST_F(PdfLayout, WrapStartsANewLineWhenTheNextChildDoesNotFit)
{
    pdf::Document doc({QSizeF(200, 500), {}}, env.fonts);
    // From the expected rects, 18 is the gap between children and 6 the gap between lines. w1
    // starts at 80 + 18 = 98; w2 would end at 98 + 80 + 18 + 80 = 276 > 200, so it opens a new
    // line at the tallest height 30 plus 6.
    doc.add(pdf::wrap({block(QStringLiteral("w0"), 80, 20), block(QStringLiteral("w1"), 80, 30), block(QStringLiteral("w2"), 80, 20)}, 18, 6));
    const pdf::Layout layout = doc.layout();
    EXPECT_EQ(layout.find(QStringLiteral("w0")).value(0).rect, QRectF(0, 0, 80, 20));
    EXPECT_EQ(layout.find(QStringLiteral("w1")).value(0).rect, QRectF(98, 0, 80, 30));
    EXPECT_EQ(layout.find(QStringLiteral("w2")).value(0).rect, QRectF(0, 36, 80, 20));
}

TEST_F(PdfLayout, ImageFitsItsBoxAndBadBytesDrawNothing)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");

    // A 200 by 100 picture given only a height of 20 keeps its 2:1 ratio, so it is 40 wide.
    const auto byHeight = pdf::image(png, {.height = 20});
    EXPECT_TRUE(byHeight->isValid());
    EXPECT_DOUBLE_EQ(byHeight->naturalWidth(env), 40);
    EXPECT_DOUBLE_EQ(byHeight->measure(env, 500), 20);
    // In a 58 by 58 box the picture scales to 58 by 29 and is centred, covering y 14.5 to 43.5.
    const auto boxed = pdf::image(png, {.width = 58, .height = 58});
    EXPECT_DOUBLE_EQ(boxed->measure(env, 500), 58);

    pdf::Document doc({QSizeF(100, 100), {}}, env.fonts);
    doc.add(boxed);
    const QImage page = doc.toImage(0, 72);
    // At 72 dpi pixels are points: y 29 falls inside the picture, y 5 and y 52 in the empty bands
    // above and below.
    EXPECT_EQ(page.pixelColor(29, 29), QColor(Qt::red));   // centre of the box
    EXPECT_EQ(page.pixelColor(29, 5), QColor(Qt::white));  // above the 58 x 29 picture
    EXPECT_EQ(page.pixelColor(29, 52), QColor(Qt::white)); // below it

    const auto broken = pdf::image(QByteArray("not a picture"), {.width = 30, .height = 10});
    EXPECT_FALSE(broken->isValid());
    // Undecodable bytes draw nothing yet still take the declared height, so the layout keeps their
    // space.
    EXPECT_DOUBLE_EQ(broken->measure(env, 100), 10);
}

TEST_F(PdfLayout, BarcodesRefuseTextTheyCannotEncode)
{
    // Digits and plain ASCII letters, spaces and punctuation are encodable; empty text and
    // non-ASCII characters are refused.
    EXPECT_TRUE(pdf::canEncodeCode128(QStringLiteral("8901234567890")));
    EXPECT_TRUE(pdf::canEncodeCode128(QStringLiteral("ITEM-12 a/b")));
    EXPECT_FALSE(pdf::canEncodeCode128(QString()));
    EXPECT_FALSE(pdf::canEncodeCode128(QStringLiteral("चाय")));
    EXPECT_FALSE(pdf::canEncodeCode128(QStringLiteral("caf\u00e9")));
    // code128 refuses such text by throwing ValidationError instead of building a barcode.
    EXPECT_THROW(static_cast<void>(pdf::code128(QStringLiteral("चाय"))), ValidationError);
}

} // namespace
