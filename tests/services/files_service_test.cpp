/*
 * Exercises the file service against fake save and open panels, a fake printer, a fake link opener
 * and a fake folder set rooted in a temporary directory. Each fixture builds one service over
 * those fakes and gives it a context whose screen, notices and format sheet the test controls.
 * Saves, exports and picks answer either at once or later through the Qt event loop, so the
 * asynchronous tests spin processEvents until the callback fires and check that it ran on the
 * asking thread. The link, print and file-name tests check the exact URLs, print jobs and names
 * the service makes from awkward input.
 */
#include "core/brand_info.h"
#include "core/errors.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "services/regular_file.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QScopeGuard>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

using platform::fakes::FakeFilePanels;
using platform::fakes::FakeFolders;
using platform::fakes::FakePrintService;
using platform::fakes::FakeUrlOpener;

// Reads the whole file. A file that cannot be opened yields a marker text, so a comparison fails
// with a readable value instead of matching an empty file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Creates any missing parent folders first, so tests can place files deep in the temporary tree.
// The ASSERT returns only from this helper, so the calling test carries on after a failed open.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Save panels that are not there (the dialog cannot be shown).
class BrokenFilePanels : public FakeFilePanels {
public:
    // Every save request throws before any callback is called. This drives the service down its
    // path for a save dialog that cannot be shown.
    void saveFile(const QString&, const QString&, const QStringList&, std::function<void(const QString&)>) override
    {
        throw AppError(QStringLiteral("no dialog"));
    }
};

// Only the panels type differs between fixtures. Members are built in declaration order, so the
// temporary folder and the fakes exist before the service is constructed over them.
template <typename Panels>
class FilesFixture : public ::testing::Test {
protected:
    testenv::TempDir tmp;
    Panels panels;
    FakePrintService printer;
    FakeUrlOpener urls;
    // The documents folder lives under the temporary directory, so fallback saves land there. Some
    // tests check that it was never created.
    FakeFolders folders{tmp.path()};
    files::Files service{panels, printer, urls, folders};
    // Held through a pointer so a test can reset it, which stands for a screen the user closed
    // while work was under way.
    std::unique_ptr<QObject> screen = std::make_unique<QObject>();
    QStringList messages;
    // The answer the format sheet gives. Left empty, it acts as a dismissed sheet.
    std::optional<files::TableFormat> nextFormat;
    // Counts how many times the service asked for a format.
    int formatSheets = 0;

    // Builds a fresh context on each call. Notices are collected in messages, and the format sheet
    // counts the request and then answers at once with nextFormat.
    files::Context context()
    {
        files::Context c;
        c.screen = screen.get();
        c.notify = [this](const QString& message) { messages.append(message); };
        c.chooseFormat = [this](std::function<void(std::optional<files::TableFormat>)> chosen) {
            ++formatSheets;
            chosen(nextFormat);
        };
        return c;
    }

    // The path a name gets inside the fake documents folder, which is where fallback saves are
    // expected to go.
    QString documents(const QString& name) const { return QDir(folders.documents()).filePath(name); }

    // Saves and returns the outcome, which must have arrived.
    files::Outcome<std::optional<QString>> save(const QByteArray& bytes, const QString& name)
    {
        std::optional<files::Outcome<std::optional<QString>>> result;
        // With these fakes, saveBytes is expected to answer before it returns, so no event loop is
        // run here.
        service.saveBytes(context(), bytes, name, [&](auto outcome) { result = outcome; });
        EXPECT_TRUE(result.has_value());
        // If the callback never ran, a placeholder success is returned, so the test's own
        // comparisons fail instead of dereferencing an empty optional.
        return result ? *result : files::Outcome<std::optional<QString>>::success(QStringLiteral("(no answer)"));
    }

    files::Outcome<std::optional<files::Files::Rows>> pick(const QString& path)
    {
        // The fake open panel returns this path. An empty path means the user cancelled.
        panels.nextOpenPath = path;
        std::optional<files::Outcome<std::optional<files::Files::Rows>>> result;
        // Both threads are recorded to check that the answer arrives on the thread that asked, not
        // on the thread that read the file.
        const QThread* asking = QThread::currentThread();
        const QThread* answering = nullptr;
        service.pickTableFile([&](auto outcome) {
            answering = QThread::currentThread();
            result = outcome;
        });
        // The file is read off this thread; the answer arrives through the event loop.
        if (!path.isEmpty()) {
            // A cancelled pick answers before returning, so only a real path must still be pending
            // here.
            EXPECT_FALSE(result.has_value());
        }
        // Waits at most sixty seconds, handling events in slices of up to 50 ms, so a lost answer
        // fails the test instead of hanging it.
        QDeadlineTimer patience(60000);
        while (!result && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        EXPECT_TRUE(result.has_value());
        EXPECT_EQ(answering, asking);
        return result ? *result : files::Outcome<std::optional<files::Files::Rows>>::success(std::nullopt);
    }
};

using FilesSave = FilesFixture<FakeFilePanels>;
using FilesNoDialog = FilesFixture<BrokenFilePanels>;
using FilesExport = FilesFixture<FakeFilePanels>;
using FilesPick = FilesFixture<FakeFilePanels>;
using FilesLinks = FilesFixture<FakeFilePanels>;

// Rethrows the stored exception to read an AppError's message. An exception of any other type is
// not caught by this helper.
QString errorOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e.message();
    }
}

TEST_F(FilesSave, ReplacesAnExistingFileAtTheChosenPlace)
{
    const QString chosen = tmp.file(QStringLiteral("out/sales.csv"));
    // The old content is longer than "new", so reading back exactly "new" proves the file was
    // replaced, not overwritten in place.
    writeFile(chosen, "old content that is longer than the new");
    panels.nextSavePath = chosen;
    // The suggested name goes through safeFileName: the slash and the non-ASCII character each
    // become an underscore. The offered extension comes from the ".csv" suffix.
    const auto saved = save("new", QStringLiteral("sales/april ₹.csv"));
    EXPECT_EQ(saved.get(), chosen);
    EXPECT_EQ(contents(chosen), QByteArray("new"));
    EXPECT_EQ(panels.lastSuggestedName, QStringLiteral("sales_april _.csv"));
    EXPECT_EQ(panels.lastExtensions, QStringList{QStringLiteral("csv")});
    EXPECT_EQ(messages, QStringList{QStringLiteral("Saved to ") + chosen});
    // A save that succeeds at the chosen place must not create the documents folder.
    EXPECT_FALSE(QFileInfo::exists(folders.documents()));
}

TEST_F(FilesSave, CancelSavesNothingAndSaysNothing)
{
    // An empty save path is how the fake panel reports a cancelled dialog.
    panels.nextSavePath.clear();
    const auto saved = save("data", QStringLiteral("x.csv"));
    EXPECT_EQ(saved.get(), std::nullopt);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folders.documents()));
}

TEST_F(FilesSave, WriteFailureFallsBackToDocumentsKeepingSameNamedFiles)
{
    // A file with this name already in documents forces the fallback to pick a numbered name.
    writeFile(documents(QStringLiteral("report.csv")), "older report");
    // A regular file named report.csv sits where the chosen path needs a folder, so the write
    // fails and the service falls back to documents.
    panels.nextSavePath = tmp.file(QStringLiteral("report.csv/cannot/be/here.csv"));
    writeFile(tmp.file(QStringLiteral("report.csv")), "a file where a folder would be");

    const auto first = save("first", QStringLiteral("report.csv"));
    // report.csv is taken, so the first fallback gets " (2)" before the suffix. The second finds
    // that name taken too and gets " (3)".
    EXPECT_EQ(first.get(), documents(QStringLiteral("report (2).csv")));
    const auto second = save("second", QStringLiteral("report.csv"));
    EXPECT_EQ(second.get(), documents(QStringLiteral("report (3).csv")));

    // The older file is left untouched, because numbered fallback names never overwrite.
    EXPECT_EQ(contents(documents(QStringLiteral("report.csv"))), QByteArray("older report"));
    EXPECT_EQ(contents(documents(QStringLiteral("report (2).csv"))), QByteArray("first"));
    EXPECT_EQ(contents(documents(QStringLiteral("report (3).csv"))), QByteArray("second"));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Saved to ") + documents(QStringLiteral("report (2).csv")),
                                     QStringLiteral("Saved to ") + documents(QStringLiteral("report (3).csv"))}));
}

// A file built on a worker (a year's vouchers) is copied into place off this thread; the scratch file goes
// whatever the user chose, and a place that cannot take it sends it to the documents folder.
TEST_F(FilesSave, ABuiltFileIsCopiedIntoPlaceAndItsScratchRemoved)
{
    struct Case {
        const char* name;
        QString chosen;         // "" cancels
        QString expected;       // where it lands; "" when nothing is saved
    };
    // A file named "blocked" makes any path under it unusable as a folder, which sends the third
    // case to documents.
    writeFile(tmp.file(QStringLiteral("blocked")), "a file where a folder would be");
    const QList<Case> cases{
        {"replaces at the chosen place", tmp.file(QStringLiteral("out/Tally.xml")), tmp.file(QStringLiteral("out/Tally.xml"))},
        {"cancelled", QString(), QString()},
        {"falls back to documents", tmp.file(QStringLiteral("blocked/Tally.xml")), documents(QStringLiteral("Tally.xml"))},
    };
    // Longer existing content at the target proves the copy replaces the file rather than writing
    // over its start.
    writeFile(tmp.file(QStringLiteral("out/Tally.xml")), "an older export, longer than the new one");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The scratch file is written again for each case because every save removes it.
        const QString scratch = tmp.file(QStringLiteral("scratch.xml"));
        const QByteArray body = QByteArray("<ENVELOPE>") + QByteArray(3 * 1024 * 1024, 'x') + QByteArray("</ENVELOPE>\n");
        writeFile(scratch, body);
        panels.nextSavePath = c.chosen;
        std::optional<files::Outcome<std::optional<QString>>> result;
        const QThread* asking = QThread::currentThread();
        const QThread* answering = nullptr;
        service.saveFile(context(), scratch, QStringLiteral("Tally.xml"), [&](auto outcome) {
            answering = QThread::currentThread();
            result = outcome;
        });
        QDeadlineTimer patience(60000);
        while (!result && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(answering, asking);
        // The scratch file is gone in every case, the cancelled one included.
        EXPECT_FALSE(QFileInfo::exists(scratch));
        if (c.expected.isEmpty()) {
            EXPECT_EQ(result->get(), std::nullopt);
            EXPECT_TRUE(messages.isEmpty());
            continue;
        }
        EXPECT_EQ(result->get(), c.expected);
        EXPECT_EQ(contents(c.expected), body);
        EXPECT_EQ(messages, QStringList{QStringLiteral("Saved to ") + c.expected});
    }
}

TEST_F(FilesSave, NoMessageOnceTheScreenIsGone)
{
    panels.nextSavePath = tmp.file(QStringLiteral("a.pdf"));
    const files::Context c = context();
    // Destroying the screen after the context was made stands for a screen closed mid-save. The
    // file is still written and the callback still runs, but notify is not called.
    screen.reset();
    bool done = false;
    service.saveBytes(c, "pdf", QStringLiteral("a.pdf"), [&](const auto& outcome) {
        EXPECT_EQ(outcome.get(), tmp.file(QStringLiteral("a.pdf")));
        done = true;
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(contents(tmp.file(QStringLiteral("a.pdf"))), QByteArray("pdf"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FilesSave, PdfNamesGetTheirExtension)
{
    struct Case {
        QString name;
        QString suggested;
    };
    // "INV/1" has its slash replaced and then gets ".pdf" appended. "Bill.PDF" gets a second
    // ".pdf", because only the lower-case suffix counts as already present.
    const QList<Case> cases{
        {QStringLiteral("Invoice INV-1.pdf"), QStringLiteral("Invoice INV-1.pdf")},
        {QStringLiteral("Invoice INV/1"), QStringLiteral("Invoice INV_1.pdf")},
        {QStringLiteral("Bill.PDF"), QStringLiteral("Bill.PDF.pdf")},
    };
    // Every share is cancelled at the panel, which still counts as no failure. Only the suggested
    // name is checked.
    panels.nextSavePath.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        bool done = false;
        service.sharePdf(context(), "%PDF", c.name, [&](const files::Outcome<void>& outcome) {
            EXPECT_FALSE(outcome.failed());
            done = true;
        });
        EXPECT_TRUE(done);
        EXPECT_EQ(panels.lastSuggestedName, c.suggested);
    }
}

TEST_F(FilesNoDialog, UnavailableDialogSavesIntoDocuments)
{
    // The broken panels throw, so the save goes straight to documents under the safe form of the
    // name, which is unchanged here.
    const auto saved = save("bytes", QStringLiteral("Backup 2024.db"));
    EXPECT_EQ(saved.get(), documents(QStringLiteral("Backup 2024.db")));
    EXPECT_EQ(contents(documents(QStringLiteral("Backup 2024.db"))), QByteArray("bytes"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Saved to ") + documents(QStringLiteral("Backup 2024.db"))});
}

TEST_F(FilesNoDialog, FailedFallbackReachesTheCaller)
{
    // A regular file occupies the documents folder's path, so the fallback cannot write there
    // either. The failure reaches the callback and no "Saved to" notice is sent.
    writeFile(folders.documents(), "a file where the documents folder should be");
    const auto saved = save("bytes", QStringLiteral("x.csv"));
    ASSERT_TRUE(saved.failed());
    // get() on a failed outcome rethrows its error.
    EXPECT_THROW((void)saved.get(), AppError);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FilesNoDialog, BlankNameStillGivesAFileInDocuments)
{
    // A blank name becomes "file". ".." also falls back to "file", and because "file" now exists
    // it is numbered " (2)". A name that is only a suffix keeps it, and its numbered copy becomes
    // "(2).csv" with nothing before the counter.
    EXPECT_EQ(save("x", QStringLiteral("   ")).get(), documents(QStringLiteral("file")));
    EXPECT_EQ(save("y", QStringLiteral("..")).get(), documents(QStringLiteral("file (2)")));
    EXPECT_EQ(save("z", QStringLiteral(".csv")).get(), documents(QStringLiteral(".csv")));
    EXPECT_EQ(save("w", QStringLiteral(".csv")).get(), documents(QStringLiteral("(2).csv")));
}

// A shared table: two header names and two rows that mix text with a fractional and a negative
// number.
const QStringList tableHeaders{QStringLiteral("Party"), QStringLiteral("Balance")};
const QList<QVariantList> tableRows{{QStringLiteral("Ravi"), 1180.5}, {QStringLiteral("Asha"), -20}};

TEST_F(FilesExport, CsvChoiceSavesUnderTheTitle)
{
    // The two-row table is exported before exportTable returns, so done can be checked at once.
    nextFormat = files::TableFormat::csv;
    panels.nextSavePath = tmp.file(QStringLiteral("chosen.csv"));
    bool done = false;
    service.exportTable(context(), tableHeaders, tableRows, QStringLiteral("Receivables / Apr ₹"),
                        [&](const files::Outcome<void>& outcome) {
                            EXPECT_FALSE(outcome.failed());
                            done = true;
                        });
    EXPECT_TRUE(done);
    EXPECT_EQ(formatSheets, 1);
    // The slash and the currency sign in the title become underscores, and the chosen format adds
    // ".csv".
    EXPECT_EQ(panels.lastSuggestedName, QStringLiteral("Receivables _ Apr _.csv"));
    // The written file must match toCsv byte for byte.
    EXPECT_EQ(contents(panels.nextSavePath), files::toCsv(tableHeaders, tableRows));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Saved to ") + panels.nextSavePath});
}

TEST_F(FilesExport, ExcelChoiceSavesAWorkbook)
{
    nextFormat = files::TableFormat::excel;
    panels.nextSavePath = tmp.file(QStringLiteral("chosen.xlsx"));
    // A blank title yields a name that is only the ".xlsx" suffix.
    service.exportTable(context(), tableHeaders, tableRows, QStringLiteral("  "), [](const auto&) {});
    EXPECT_EQ(panels.lastSuggestedName, QStringLiteral(".xlsx"));
    const auto rows = files::readTable(contents(panels.nextSavePath), QStringLiteral("chosen.xlsx"));
    // Two data rows read back as five rows. The title row comes first, holding the title text
    // unchanged and an empty second cell, and Asha's row comes last with -20 as "-20".
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("  "), QString()}));
    EXPECT_EQ(rows[4], (QStringList{QStringLiteral("Asha"), QStringLiteral("-20")}));
}

TEST_F(FilesExport, LargeTableIsWrittenOffThisThreadAndSavedOnIt)
{
    // With 5000 rows, exportTable does not answer before it returns, unlike with the two-row
    // table.
    QList<QVariantList> rows;
    for (int i = 0; i < 5000; ++i)
        rows << QVariantList{QStringLiteral("INV-%1").arg(i + 1), 100.5 + i};
    for (const auto format : {files::TableFormat::csv, files::TableFormat::excel}) {
        nextFormat = format;
        panels.nextSavePath = tmp.file(format == files::TableFormat::csv ? QStringLiteral("big.csv") : QStringLiteral("big.xlsx"));
        std::optional<files::Outcome<void>> result;
        service.exportTable(context(), tableHeaders, rows, QStringLiteral("Sales register"),
                            [&](const files::Outcome<void>& outcome) { result = outcome; });
        EXPECT_FALSE(result.has_value()) << "the window is not held while the file is built";
        QDeadlineTimer patience(60000);
        while (!result && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->failed());
        const auto back = files::readTable(contents(panels.nextSavePath), panels.nextSavePath);
        // The CSV reads back as the header plus 5000 rows. The workbook reads back as the data
        // plus three rows, header included, matching the five-row read of the two-row table above.
        ASSERT_EQ(back.size(), format == files::TableFormat::csv ? 5001 : 5003);
        EXPECT_EQ(back.last().first(), QStringLiteral("INV-5000"));
    }
    // A screen closed while its file was built saves nothing.
    nextFormat = files::TableFormat::csv;
    // Records the save-dialog count before the last export. A rise would show that the closed
    // screen still reached the panel.
    const int saves = panels.saveCalls;
    bool answered = false;
    service.exportTable(context(), tableHeaders, rows, QStringLiteral("T"), [&](const files::Outcome<void>& o) {
        EXPECT_FALSE(o.failed());
        answered = true;
    });
    // The screen is closed after exportTable returns but while the file is still being built. The
    // callback still answers without failure, and no save dialog opens.
    screen.reset();
    QDeadlineTimer patience(60000);
    while (!answered && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(answered);
    EXPECT_EQ(panels.saveCalls, saves);
}

TEST_F(FilesExport, DismissedSheetOrClosedScreenDoesNothing)
{
    // First call: the sheet is dismissed. It answers without failure and saves nothing.
    nextFormat.reset();
    int answers = 0;
    service.exportTable(context(), tableHeaders, tableRows, QStringLiteral("T"), [&](const files::Outcome<void>& o) {
        EXPECT_FALSE(o.failed());
        ++answers;
    });
    nextFormat = files::TableFormat::csv;
    files::Context c = context();
    // Second call: the screen is destroyed inside the sheet before it answers, so even a chosen
    // format must not lead to a save.
    c.chooseFormat = [this, &c](std::function<void(std::optional<files::TableFormat>)> chosen) {
        screen.reset();   // the user left the screen while the sheet was up
        chosen(files::TableFormat::csv);
    };
    service.exportTable(c, tableHeaders, tableRows, QStringLiteral("T"), [&](const files::Outcome<void>&) { ++answers; });
    // Each call answers exactly once, with no dialog and no notice.
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(panels.saveCalls, 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FilesExport, WithoutAFormatSheetTheExportFailsLoudly)
{
    nextFormat = files::TableFormat::csv;
    panels.nextSavePath = tmp.file(QStringLiteral("chosen.csv"));
    files::Context c = context();
    // A null chooseFormat is reported as a failure with this exact message, not skipped or treated
    // as a dismissal.
    c.chooseFormat = nullptr;
    std::optional<files::Outcome<void>> result;
    service.exportTable(c, tableHeaders, tableRows, QStringLiteral("T"), [&](const files::Outcome<void>& o) { result = o; });
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->failed());
    EXPECT_EQ(errorOf(result->error()), QStringLiteral("The export has no format sheet to ask on"));
    EXPECT_EQ(panels.saveCalls, 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FilesPick, ReadsCsvAndWorkbooksByExtension)
{
    // One workbook is written under an upper-case .XLSX name and again under a .csv name. This
    // shows the reader goes by extension, ignoring case, not by content.
    const QByteArray book = files::toExcel(QStringLiteral("Parties"), tableHeaders, tableRows, QStringLiteral("Parties"));
    writeFile(tmp.file(QStringLiteral("PARTIES.XLSX")), book);
    // CSV with a leading byte-order mark, semicolon separators and CRLF endings. The phone number
    // stays the text "98765 43210".
    writeFile(tmp.file(QStringLiteral("parties.csv")), "\xEF\xBB\xBFParty;Phone\r\nRavi;98765 43210\r\n");
    writeFile(tmp.file(QStringLiteral("book-as.csv")), book);

    const auto workbook = pick(tmp.file(QStringLiteral("PARTIES.XLSX")));
    EXPECT_EQ(panels.lastExtensions, (QStringList{QStringLiteral("csv"), QStringLiteral("xlsx")}));
    // The workbook reads back as five rows, with Ravi's row fourth and 1180.5 as text.
    ASSERT_EQ(workbook.get()->size(), 5);
    EXPECT_EQ(workbook.get()->at(3), (QStringList{QStringLiteral("Ravi"), QStringLiteral("1180.5")}));

    EXPECT_EQ(*pick(tmp.file(QStringLiteral("parties.csv"))).get(),
              (files::Files::Rows{{QStringLiteral("Party"), QStringLiteral("Phone")},
                                  {QStringLiteral("Ravi"), QStringLiteral("98765 43210")}}));

    // A workbook named .csv is read as text: garbage rows, but no failure and no crash.
    EXPECT_FALSE(pick(tmp.file(QStringLiteral("book-as.csv"))).failed());
    // An empty path is the cancelled open panel: no rows and no failure.
    EXPECT_EQ(pick(QString()).get(), std::nullopt);
}

TEST_F(FilesPick, UnreadableOrOversizedFilesFailWithAMessage)
{
    // Plain text in a .xlsx file cannot be read as a workbook.
    writeFile(tmp.file(QStringLiteral("bad.xlsx")), "Name,Phone\n");
    {
        QFile big(tmp.file(QStringLiteral("big.csv")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over 50 MiB, so the size check rejects it without needing real content.
        ASSERT_TRUE(big.resize(50LL * 1024 * 1024 + 1));
    }
    QByteArray manyRows;
    // 100001 rows of "r" exceed the limit. fits.csv takes the first 200000 bytes, which is exactly
    // 100000 two-byte rows, and must still import.
    for (int i = 0; i < 100001; ++i)
        manyRows += "r\n";
    writeFile(tmp.file(QStringLiteral("rows.csv")), manyRows);
    writeFile(tmp.file(QStringLiteral("fits.csv")), manyRows.left(200000));
    // Neither may be opened: reading a pipe waits for a writer that never comes.
    const QByteArray fifo = QFile::encodeName(tmp.file(QStringLiteral("pipe.csv")));
    // A named pipe with a .csv name. The service must refuse it as not a file.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const auto unblock = qScopeGuard([&] {
        // Should a reader be stuck on the pipe, a writer that comes and goes lets it, and the test, end.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        // Opening the write end without blocking fails when no reader is waiting, and then there
        // is nothing to release.
        if (fd >= 0)
            ::close(fd);
    });
    // A folder with a workbook name is refused the same way as the pipe.
    QDir().mkpath(tmp.file(QStringLiteral("folder.xlsx")));

    struct Case {
        QString file;
        QString message;
    };
    const QList<Case> cases{
        {QStringLiteral("missing.csv"), QStringLiteral("Could not read the file")},
        {QStringLiteral("bad.xlsx"), QStringLiteral("Could not read the file")},
        {QStringLiteral("big.csv"), QStringLiteral("The file is too large to import (over 50 MB)")},
        {QStringLiteral("rows.csv"), QStringLiteral("The file has too many rows to import (over 1,00,000)")},
        {QStringLiteral("pipe.csv"), files::notAFileText()},
        {QStringLiteral("folder.xlsx"), files::notAFileText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Each failure arrives as a failed outcome carrying an AppError with the exact user
        // message.
        const auto picked = pick(tmp.file(c.file));
        ASSERT_TRUE(picked.failed());
        EXPECT_EQ(errorOf(picked.error()), c.message);
    }
    EXPECT_EQ(pick(tmp.file(QStringLiteral("fits.csv"))).get()->size(), 100000);
}

TEST_F(FilesLinks, PrintHandsThePdfUnchangedWithA4Offered)
{
    // The explicit length keeps the zero byte and the bytes after it, so the check proves binary
    // content is passed through unchanged.
    const QByteArray pdf("%PDF-1.7\n\x00\xFF binary", 19);
    std::optional<bool> printed;
    service.printPdf(pdf, QStringLiteral("INV-12"), [&](bool ok) { printed = ok; });
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].pdf, pdf);
    EXPECT_EQ(printer.jobs[0].name, QStringLiteral("INV-12"));
    EXPECT_TRUE(printer.jobs[0].offerA4);
    // The fake printer's answer is what reaches the callback. Setting it false below shows that a
    // refused print is reported as false.
    EXPECT_EQ(printed, true);
    printer.answer = false;
    service.printPdf(pdf, QStringLiteral("INV-12"), [&](bool ok) { printed = ok; });
    EXPECT_EQ(printed, false);
}

TEST_F(FilesLinks, RollReceiptsPrintAtTheirOwnSizeWithoutA4)
{
    struct Case {
        const char* name;
        QByteArray pdf;
        bool roll;
    };
    // Only the MediaBox width decides. The two narrow widths count as rolls, and the A4 and A5
    // widths do not. When a box appears twice the last one counts, and a PDF with no box is
    // treated as a page.
    const std::vector<Case> cases{
        {"A4 page", "%PDF-1.4\n1 0 obj << /Type /Page /MediaBox [0 0 595.28 841.89] >>", false},
        {"A5 page", "%PDF-1.4\n1 0 obj << /MediaBox [0 0 419.53 595.28] >>", false},
        {"80 mm roll", "%PDF-1.4\n1 0 obj << /MediaBox [0 0 226.77 612.4] >>", true},
        {"57 mm roll", "%PDF-1.4\n1 0 obj << /MediaBox [0 0 161.57 400] >>", true},
        {"rewritten box wins", "/MediaBox [0 0 595 842] ... /MediaBox [0 0 226.77 500]", true},
        {"no box", "%PDF-1.4 nothing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files::isRollPdf(c.pdf), c.roll);
        printer.jobs.clear();
        service.printPdf(c.pdf, QStringLiteral("R"), [](bool) {});
        ASSERT_EQ(printer.jobs.size(), 1);
        // A4 is offered exactly when the PDF is not a roll, and the bytes are passed unchanged
        // either way.
        EXPECT_EQ(printer.jobs[0].offerA4, !c.roll);
        EXPECT_EQ(printer.jobs[0].pdf, c.pdf);
    }
}

const QString message = QStringLiteral("Bill #12 & total ₹1,180.50");

TEST_F(FilesLinks, WhatsAppGetsTwelveDigitsAndTheSignedText)
{
    // Spaces, the plus and the dash are dropped, and a ten-digit number gets 91 in front. Both
    // spellings therefore give the same twelve-digit link.
    ASSERT_TRUE(service.openWhatsApp(QStringLiteral("+91 98765-43210"), message));
    ASSERT_TRUE(service.openWhatsApp(QStringLiteral("98765 43210"), message));
    ASSERT_EQ(urls.opened.size(), 2);
    // The text parameter is the message after brand_info::signed_ appends its signature,
    // percent-encoded. This includes the ampersand and the hash, which would otherwise break the
    // query.
    const QByteArray expected = "https://wa.me/919876543210?text="
                                "Bill%20%2312%20%26%20total%20%E2%82%B91%2C180.50%0A%0A"
                                "%E2%80%93%20sent%20via%20Kestrune%20by%20Ombrevale";
    EXPECT_EQ(urls.opened[0].toEncoded(), expected);
    EXPECT_EQ(urls.opened[1].toEncoded(), expected);
    EXPECT_EQ(QUrlQuery(urls.opened[0]).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              brand_info::signed_(message));

    struct Case {
        QString phone;
        QByteArray prefix;
    };
    // Eleven digits get no added prefix, and leading zeros are kept. An empty phone leaves the
    // path empty. Slashes, dots, query and fragment characters are stripped, so only digits reach
    // the path.
    const QList<Case> cases{
        {QStringLiteral("+1 415 555 0100"), "https://wa.me/14155550100?text="},
        {QStringLiteral("0098765 43210"), "https://wa.me/009876543210?text="},
        {QString(), "https://wa.me/?text="},
        {QStringLiteral("98765/../x?text=hi#"), "https://wa.me/98765?text="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone.toStdString());
        EXPECT_TRUE(service.openWhatsApp(c.phone, message));
        EXPECT_TRUE(urls.opened.last().toEncoded().startsWith(c.prefix)) << urls.opened.last().toEncoded().toStdString();
    }
}

TEST_F(FilesLinks, SmsAndTelephoneCarryOnlyTheNumber)
{
    struct Case {
        QString phone;
        QByteArray sms;
        QByteArray tel;
    };
    // Only a leading plus and the digits survive. "?body=evil&x=1" leaves "987651", since the 1
    // from "x=1" is a digit. Spaces and parentheses are dropped.
    const QList<Case> cases{
        {QStringLiteral("+91 98765-43210"), "sms:+919876543210?body=", "tel:+919876543210"},
        {QStringLiteral("98765 43210"), "sms:9876543210?body=", "tel:9876543210"},
        {QStringLiteral("98765?body=evil&x=1"), "sms:987651?body=", "tel:987651"},
        {QStringLiteral("  +44 (20) 7946 0958 "), "sms:+442079460958?body=", "tel:+442079460958"},
    };
    // The SMS body carries the signed text, as the chat link does. The tel: URL has no body.
    const QByteArray body = "Hi%0A%0A%E2%80%93%20sent%20via%20Kestrune%20by%20Ombrevale";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone.toStdString());
        EXPECT_TRUE(service.openSms(c.phone, QStringLiteral("Hi")));
        EXPECT_EQ(urls.opened.last().toEncoded(), c.sms + body);
        EXPECT_TRUE(service.callPhone(c.phone));
        EXPECT_EQ(urls.opened.last().toEncoded(), c.tel);
    }
    // With no number, the SMS link still opens, with an empty address.
    EXPECT_TRUE(service.openSms(QString(), QStringLiteral("Hi")));
    EXPECT_EQ(urls.opened.last().toEncoded(), "sms:?body=" + body);

    const qsizetype before = urls.opened.size();
    // A phone with no digits makes callPhone return false without opening anything.
    EXPECT_FALSE(service.callPhone(QStringLiteral("n/a")));
    EXPECT_EQ(urls.opened.size(), before);
    // When the opener refuses, all three methods report false.
    urls.answer = false;
    EXPECT_FALSE(service.openSms(QStringLiteral("1"), QStringLiteral("Hi")));
    EXPECT_FALSE(service.openWhatsApp(QStringLiteral("1"), QStringLiteral("Hi")));
    EXPECT_FALSE(service.callPhone(QStringLiteral("1")));
}

TEST(FilesSafeFileName, ReplacesEverythingButPlainCharacters)
{
    struct Case {
        QString text;
        QString expected;
    };
    // Spaces at the edges are removed, and each character outside the plain set becomes one
    // underscore. The emoji gives two underscores because it is two UTF-16 units, and the
    // three-letter Devanagari word gives three. Tab and newline are replaced, not trimmed, and
    // ".." is kept as is.
    const QList<Case> cases{
        {QStringLiteral("Sales 01/04/2024 - 30/04/2024"), QStringLiteral("Sales 01_04_2024 - 30_04_2024")},
        {QStringLiteral("Amount ₹ due"), QStringLiteral("Amount _ due")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
        {QStringLiteral("  Ravi & Sons: ledger.pdf  "), QStringLiteral("Ravi _ Sons_ ledger.pdf")},
        {QStringLiteral("a\\b|c\"d*e?f<g>h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QStringLiteral("emoji😀"), QStringLiteral("emoji__")},
        {QStringLiteral("तेल"), QStringLiteral("___")},
        {QStringLiteral("\tx\n"), QStringLiteral("_x_")},
        {QStringLiteral(".."), QStringLiteral("..")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(files::safeFileName(c.text), c.expected);
    }
}

} // namespace
