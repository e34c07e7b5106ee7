/*
 * Drives the export format sheet end to end, through a real router and window built over fake
 * platform services. The fixture routes "/" to a screen whose one button calls ui::exportTable
 * with a small stock table. Tests then pick a format on the sheet, or dismiss it. They read the
 * result back from the fake save panel, the written file and the toast label. The fake panel's
 * nextSavePath decides where a save lands, so each test sets it before opening the sheet.
 */
#include "shellfixture.h"

#include "services/files.h"
#include "services/table_import.h"
#include "ui/dialogs.h"
#include "ui/filesheet.h"
#include "ui/kestruneapp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using platform::fakes::FakeFilePanels;

// Numbers and already-formatted currency strings, mixed on purpose: a read back must return every
// cell as text.
const QStringList stockHeaders{QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Value")};
const QList<QVariantList> stockRows{
    {QStringLiteral("Rice 5kg"), 12, QStringLiteral("₹3,600.00")},
    {QStringLiteral("Soap"), -2, QStringLiteral("-₹80.00")},
};

// A screen with one action: export its small stock table through the file service it was handed.
QWidget* exportingScreen(const AppContext& ctx, const RouteMatch&)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("exporting_screen"));
    auto* button = new QPushButton(QStringLiteral("Export"), page);
    button->setObjectName(QStringLiteral("export"));
    auto* column = new QVBoxLayout(page);
    column->addWidget(button);
    column->addStretch(1);
    // The lambda keeps a reference to the service, so ctx.files must outlive this page.
    files::Files& service = ctx.files;
    QObject::connect(button, &QPushButton::clicked, page, [page, &service] {
        // The title contains a slash; the suggested file name replaces it with an underscore,
        // "Stock _ April.csv".
        ui::exportTable(page, service, stockHeaders, stockRows, QStringLiteral("Stock / April"));
    });
    return page;
}

class FileSheet : public ::testing::Test {
protected:
    FileSheet()
    {
        RouteTable table;
        table.tabRoutes.push_back({QStringLiteral("/"), exportingScreen});
        // Order matters: the state needs the database and prefs, the router needs the state,
        // services and files, and the window needs both.
        state = std::make_unique<AppState>(*db, *services.prefs, source);
        router = std::make_unique<Router>(*state, services, *files, std::move(table));
        window = std::make_unique<KestruneApp>(*state, *router);
        router->go(QStringLiteral("/"));
        window->resize(900, 700);
        window->show();
        QCoreApplication::processEvents();
    }
    ~FileSheet() override
    {
        // The window goes first and its deferred deletes are flushed while router, state and db
        // are still alive. Members are destroyed in reverse order, so dir outlives the db file
        // inside it.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Valid only because makeServices puts a FakeFilePanels behind services.files.
    [[nodiscard]] FakeFilePanels& panels() { return static_cast<FakeFilePanels&>(*services.files); }
    [[nodiscard]] QString toastText() const
    {
        const auto* text = window->findChild<QLabel*>(QStringLiteral("toast_text"));
        // Empty when no toast label exists, so an empty result covers both no toast and a blank
        // one.
        return text ? text->text() : QString();
    }
    // Taps the screen's export button; the format sheet is then open.
    ui::Overlay* openSheet()
    {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("export")), Qt::LeftButton);
        // Takes the last open overlay, or null when the click opened none.
        const QList<ui::Overlay*> open = ui::openOverlays(window.get());
        return open.isEmpty() ? nullptr : open.last();
    }

    testenv::TempDir dir;
    std::unique_ptr<Db> db = Db::open(dir.file("kestrune.db"));
    platform::Services services = platform::fakes::makeServices(dir.path());
    std::unique_ptr<files::Files> files = files::makeFiles(services);
    OneShopSource source;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Router> router;
    std::unique_ptr<QWidget> window;
};

TEST_F(FileSheet, ScreenExportsThroughTheSheetAndSaysWhereItSaved)
{
    panels().nextSavePath = dir.file("stock.csv");
    ui::Overlay* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto* excel = sheet->findChild<QPushButton*>(QStringLiteral("format_excel"));
    auto* csv = sheet->findChild<QPushButton*>(QStringLiteral("format_csv"));
    ASSERT_NE(excel, nullptr);
    ASSERT_NE(csv, nullptr);
    EXPECT_EQ(excel->text(), QStringLiteral("Excel (.xlsx)"));
    EXPECT_EQ(csv->text(), QStringLiteral("CSV"));
    // Excel sits above CSV on the sheet.
    EXPECT_LT(excel->mapTo(sheet, QPoint()).y(), csv->mapTo(sheet, QPoint()).y());

    QTest::mouseClick(csv, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui::openOverlays(window.get()).isEmpty());
    // The ".csv" extension comes from the chosen format.
    EXPECT_EQ(panels().lastSuggestedName, QStringLiteral("Stock _ April.csv"));
    EXPECT_EQ(toastText(), QStringLiteral("Saved to ") + dir.file("stock.csv"));
    QFile saved(dir.file("stock.csv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Round-trips the written file through the importer, so numbers come back as the text "12" and
    // "-2".
    EXPECT_EQ(files::readTable(saved.readAll(), QStringLiteral("stock.csv")),
              (QList<QStringList>{stockHeaders,
                                  {QStringLiteral("Rice 5kg"), QStringLiteral("12"), QStringLiteral("₹3,600.00")},
                                  {QStringLiteral("Soap"), QStringLiteral("-2"), QStringLiteral("-₹80.00")}}));
}

TEST_F(FileSheet, DismissedSheetWritesNothingAndSaysNothing)
{
    panels().nextSavePath = dir.file("stock.csv");
    ui::Overlay* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui::openOverlays(window.get()).isEmpty());
    EXPECT_EQ(panels().saveCalls, 0);
    EXPECT_FALSE(QFile::exists(dir.file("stock.csv")));
    // Cancelling must not even create the documents folder.
    EXPECT_FALSE(QDir(services.folders->documents()).exists());
    EXPECT_EQ(toastText(), QString());
}

TEST_F(FileSheet, FailedSaveShowsTheReasonNotSaved)
{
    // The chosen folder does not exist and the documents folder cannot be made: nothing can be written.
    panels().nextSavePath = dir.file("missing/stock.xlsx");
    // A plain file at the documents path stops that folder from being created, so neither the
    // chosen path nor the fallback folder can take the file.
    QFile blocker(services.folders->documents());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui::Overlay* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("format_excel")), Qt::LeftButton);
    QCoreApplication::processEvents();
    const auto* toast = window->findChild<QWidget*>(QStringLiteral("toast"));
    ASSERT_NE(toast, nullptr);
    // The toast is flagged as an error, and its text gives the failure reason instead of a saved
    // path.
    EXPECT_TRUE(toast->property("error").toBool());
    EXPECT_TRUE(toastText().startsWith(QStringLiteral("Could not save: "))) << toastText().toStdString();
    EXPECT_FALSE(toastText().contains(QStringLiteral("Saved to")));
}

} // namespace
