/*
 * Draws the document line widgets and charge rows so they can be inspected as pictures. The first
 * test covers line rows and the line editor in light and dark themes at 500 and 1200 px. The
 * second covers charge rows in English and Hindi, in both themes, at three widths. Each test
 * builds a fresh `DocsApp` for every combination and places a page widget in its window. Every
 * capture goes through `shoot`. Each test resets the global theme, and the second also resets the
 * language, so later tests start from light and English.
 */
#include "support/testenv.h"
#include "docs_fixture.h"

#include "core/i18n.h"
#include "features/docs/doc_common.h"
#include "features/docs/editor_parts.h"
#include "features/docs/line_editor.h"
#include "ui/controls/appfield.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Pictures of the line editor (product, batch item, serial item) and of the line rows. With
// KESTRUNE_SCREENSHOTS set to a folder they are written there as PNG files; otherwise only drawn.
namespace {

using namespace docs;

// Flushes pending events before capturing, so layouts and paints queued by `show()` or a scroll
// are in the picture. A failed capture is a non-fatal expectation that carries the picture's name,
// so the remaining pictures are still taken.
void shoot(QWidget* window, const QString& name)
{
    QCoreApplication::processEvents();
    EXPECT_TRUE(testenv::screenshot(window, name)) << name.toStdString();
}

// Four lines, one of each kind. The first has a long name, a free quantity and a percent discount.
// The second has a tax-inclusive price and an amount discount. The third is a batch line with its
// batch and expiry. The fourth is a serial line whose two serials match its quantity of 2.
QList<DocLine> sampleLines(const DocsApp& app)
{
    return {
        DocLine{.itemId = app.riceId, .name = QStringLiteral("Rice 5kg Premium Basmati Long Grain Family Pack"),
                .hsn = QStringLiteral("1006"), .qty = 2, .freeQty = 1, .unit = QStringLiteral("BAG"), .rate = 300,
                .discountPct = 5, .taxRate = 5},
        DocLine{.itemId = app.soapId, .name = QStringLiteral("Soap"), .qty = 12, .unit = QStringLiteral("PCS"), .rate = 40,
                .priceInclTax = true, .discountAmt = 25, .taxRate = 18},
        DocLine{.itemId = app.batchItemId, .name = QStringLiteral("Cough Syrup"), .hsn = QStringLiteral("3004"), .qty = 6,
                .unit = QStringLiteral("BTL"), .rate = 95, .taxRate = 12, .batchNo = QStringLiteral("CS-24"),
                .expiry = QStringLiteral("2026-01-31")},
        DocLine{.itemId = app.serialItemId, .name = QStringLiteral("Phone X1"), .qty = 2, .unit = QStringLiteral("PCS"),
                .rate = 15000, .taxRate = 18, .serials = QStringLiteral("IMEI1,IMEI2")},
    };
}

TEST(DocsScreenshots, LineEditorAndLineRows)
{
    // The theme is global and is applied before the app is built, so every widget created in this
    // pass takes it.
    for (theme::Mode mode : {theme::Mode::light, theme::Mode::dark}) {
        const QString look = mode == theme::Mode::light ? QStringLiteral("light") : QStringLiteral("dark");
        theme::applyMode(mode);
        // With the 900 px threshold below, 500 gives phone cards and 1200 gives the table with its
        // header.
        for (int width : {500, 1200}) {
            SCOPED_TRACE(width);
            DocsApp app(width, 860);
            app.window->setAutoFillBackground(true);
            // `CS-24` here is the batch the sample syrup line names. The serial item gets four
            // serials, so the line's `IMEI1` and `IMEI2` are among them.
            app.addBatch(app.batchItemId, QStringLiteral("OLD-19"), QStringLiteral("2020-06-30"), 5, 0, 110);
            app.addBatch(app.batchItemId, QStringLiteral("CS-24"), QStringLiteral("2031-03-31"), 12, 99, 120);
            app.addSerials(app.serialItemId, {QStringLiteral("IMEI1"), QStringLiteral("IMEI2"), QStringLiteral("IMEI3"),
                                              QStringLiteral("IMEI4")});
            const QList<DocLine> lines = sampleLines(app);

            // Line rows in a card: the table on a wide window, phone cards on a narrow one.
            auto* body = new QWidget;
            auto* rows = new QVBoxLayout(body);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            const bool wide = width >= 900;
            if (wide)
                rows->addWidget(new LineHeader(true));
            for (int i = 0; i < lines.size(); ++i) {
                // Only index 2, the syrup line, carries the 4 BTL stock warning, which is the same
                // count the banner below shows.
                const std::optional<QString> warning = i == 2 ? std::optional<QString>(stockWarningText(4, QStringLiteral("BTL")))
                                                              : std::nullopt;
                if (wide)
                    rows->addWidget(new WideLineRow(i, lines[i], true, false, true, {}, warning));
                else
                    rows->addWidget(new PhoneLineCard(lines[i], true, false, true, {}, {}, {}, warning));
            }
            // Parented to the app's window so the page is part of what `shoot` captures.
            auto* page = new QWidget(app.window.get());
            page->setProperty("kind", QStringLiteral("page"));
            auto* column = new QVBoxLayout(page);
            column->addWidget(new EditorCard(i18n::tr(QStringLiteral("Items")), body));
            column->addWidget(new WarnBanner(i18n::tr(QStringLiteral("Only")) + QStringLiteral(" 4 BTL ") + i18n::tr(QStringLiteral("in stock")),
                                             theme::argb(theme::fixed::amber)));
            column->addStretch(1);
            page->setGeometry(0, 0, width, 860);
            page->show();
            shoot(app.window.get(), QStringLiteral("line-rows-%1-%2").arg(width).arg(look));

            // Opens the line editor for one line and optionally fills a field. It captures the top
            // of the form, then scrolls to the bottom and captures again. It then dismisses the
            // top overlay and flushes deferred deletes. Without the flush, the dismissed editor
            // could still be found by `findChild<LineEditor*>` on the next call.
            const auto editor = [&](const DocLine& line, const LineEditFor& target, const QString& name,
                                    const std::function<void()>& fill = {}) {
                editLine(app.window.get(), *app.state, nullptr, line, target, {});
                if (fill)
                    fill();
                shoot(app.window.get(), QStringLiteral("line-editor-%1-%2-%3").arg(name).arg(width).arg(look));
                // The batch and serial sections sit at the end of the form.
                auto* scroll = app.window->findChild<LineEditor*>()->findChild<QScrollArea*>();
                // Lets the scroll area lay out first. Otherwise the scroll bar's maximum may not
                // yet reflect the form's height.
                QCoreApplication::processEvents();
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                shoot(app.window.get(), QStringLiteral("line-editor-%1-end-%2-%3").arg(name).arg(width).arg(look));
                app.topOverlay()->dismiss();
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            };
            // A quantity of 14 against the 10 given as `available` below opens the product editor
            // with more than is in stock.
            DocLine soap = lines[1];
            soap.qty = 14;
            editor(soap, {.type = DocType::sale, .item = app.itemOf(app.soapId), .partyId = app.customerId, .available = 10},
                   QStringLiteral("product"));
            editor(lines[2], {.type = DocType::sale, .item = app.itemOf(app.batchItemId)}, QStringLiteral("batch"));
            editor(lines[3], {.type = DocType::sale, .item = app.itemOf(app.serialItemId)}, QStringLiteral("serial"));
            // A purchase of the serial item starts with no serials. The fill types serials mixing
            // comma, semicolon and newline separators, with `A2` given twice.
            editor(DocLine{.itemId = app.serialItemId, .name = QStringLiteral("Phone X1"), .qty = 1, .unit = QStringLiteral("PCS"),
                           .rate = 12000, .taxRate = 18},
                   {.type = DocType::purchase, .item = app.itemOf(app.serialItemId)}, QStringLiteral("serial-purchase"), [&] {
                       app.window->findChild<AppField*>(QStringLiteral("le_serials"))
                           ->textEdit()
                           ->setPlainText(QStringLiteral("A1, A2; A2\nA3"));
                   });
            delete page;
        }
    }
    theme::applyMode(theme::Mode::light);
}

TEST(DocsScreenshots, ChargeRowsWithTheirCodes)
{
    // The language is switched for the whole loop body, so every `i18n::tr` below reads in that
    // language. It is put back to English at the end.
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("hi")}) {
        i18n::setCurrentLang(lang);
        for (theme::Mode mode : {theme::Mode::light, theme::Mode::dark}) {
            const QString look = mode == theme::Mode::light ? QStringLiteral("light") : QStringLiteral("dark");
            theme::applyMode(mode);
            for (int width : {500, 900, 1200}) {
                DocsApp app(width, 400);
                app.window->setAutoFillBackground(true);
                // Freight carries an HSN code and packing does not, so the picture shows a row
                // with a code and one without.
                Charge freight{.name = i18n::tr(QStringLiteral("Freight")), .amount = 500, .taxRate = 18, .hsn = QStringLiteral("996511")};
                Charge packing{.name = i18n::tr(QStringLiteral("Packing charges")), .amount = 20, .taxRate = 12};
                auto* body = new QWidget;
                auto* rows = new QVBoxLayout(body);
                rows->setContentsMargins(0, 0, 0, 0);
                rows->addWidget(new ChargeRow(freight, true, {}, {}, true));
                rows->addWidget(new ChargeRow(packing, true, {}, {}, true));
                auto* page = new QWidget(app.window.get());
                page->setProperty("kind", QStringLiteral("page"));
                auto* column = new QVBoxLayout(page);
                column->addWidget(new EditorCard(i18n::tr(QStringLiteral("Discount & charges")), body));
                column->addStretch(1);
                page->setGeometry(0, 0, width, 400);
                page->show();
                // The two-argument `arg` fills `%2` with the look and `%3` with the language,
                // after `%1` takes the width.
                shoot(app.window.get(), QStringLiteral("charge-rows-%1-%2-%3").arg(width).arg(look, lang));
                delete page;
            }
        }
    }
    i18n::setCurrentLang(QStringLiteral("en"));
    theme::applyMode(theme::Mode::light);
}

} // namespace
