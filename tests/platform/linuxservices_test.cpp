/*
 * Tests the Linux platform services. The preference store keeps values in an INI file: it must
 * survive a reload, drop null values, keep the file owner-only and fail to load a folder. It also
 * checks the standard folders, the authenticator and camera scanner when nothing is present,
 * barcode reading from still pictures and from a video sink, the building of lp arguments,
 * page-true PDF rendering, desktop file dialogs, the save-as share sheet and the service bundle.
 * Many services answer through callbacks after the call returns, so tests turn the event loop, or
 * wait on the thread pool, before checking the answer.
 */
#include "platform/fakes.h"
#include "platform/linux/linuxservices.h"
#include "support/barcodes.h"
#include "support/testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <QVideoSink>

#include <gtest/gtest.h>

namespace {

using namespace platform;

// The first store writes and syncs; a second store on the same path then loads from disk, so the
// checks after the block read what the file really holds.
TEST(SettingsPreferenceStore, KeepsValuesAcrossRunsAndRemovesNullOnes)
{
    testenv::TempDir dir;
    const QString path = dir.file("prefs/preferences.ini");
    {
        SettingsPreferenceStore store(path);
        ASSERT_TRUE(store.load());
        EXPECT_TRUE(store.keys().isEmpty());
        store.setValue("lang", "hi");
        store.setValue("lock_enabled", true);
        store.setValue("text_scale", 1.4);
        store.setValue("pin", "4$hash");
        // Reads come from memory at once.
        EXPECT_EQ(store.value("lang"), QVariant("hi"));
        // An invalid QVariant acts as null: the key reads as invalid at once, and after the reload
        // it is gone, leaving exactly three keys.
        store.setValue("pin", QVariant());
        EXPECT_FALSE(store.value("pin").isValid());
        // sync writes the values out before the second store opens the same file.
        store.sync();
    }
    SettingsPreferenceStore again(path);
    ASSERT_TRUE(again.load());
    QStringList keys = again.keys();
    // The order of keys() is not relied on, hence the sort before comparing.
    keys.sort();
    EXPECT_EQ(keys, QStringList({"lang", "lock_enabled", "text_scale"}));
    EXPECT_EQ(again.value("lang").toString(), QStringLiteral("hi"));
    EXPECT_TRUE(again.value("lock_enabled").toBool());
    // The double is compared exactly, so 1.4 must come back from the file without loss.
    EXPECT_EQ(again.value("text_scale").toDouble(), 1.4);
}

// Masking the permissions with group and other read/write and expecting nothing left proves
// neither group nor others can read or write the file. This is checked on a fresh file, after a
// write, and after a reload of a loosened file.
TEST(SettingsPreferenceStore, TheFileIsReadableByItsOwnerOnly)
{
    testenv::TempDir dir;
    const QString path = dir.file("config/preferences.ini");
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    {
        SettingsPreferenceStore store(path);
        ASSERT_TRUE(store.load());
        // Checked straight after load, before any value is written, so loading alone already
        // leaves the file owner-only.
        EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions());
        store.setValue("owner_pin", "4$hash");
        store.sync();
        EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions());
    }
    // A file left readable by an older run is tightened when loaded.
    QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    SettingsPreferenceStore again(path);
    ASSERT_TRUE(again.load());
    // Loading removes the group and other read bits set just above, and the stored value still
    // reads back.
    EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions());
    EXPECT_EQ(again.value("owner_pin").toString(), QStringLiteral("4$hash"));
}

TEST(SettingsPreferenceStore, AnUnreadableStoreDoesNotLoad)
{
    testenv::TempDir dir;
    // A directory at the store's path makes load return false.
    SettingsPreferenceStore folder(dir.path()); // a folder where the file should be
    EXPECT_FALSE(folder.load());
}

TEST(StandardFolders, FollowTheTestModePaths)
{
    StandardFolders folders;
    // The support folder lies under a .qttest folder; the other three folders are only required to
    // be non-empty.
    EXPECT_TRUE(folders.appSupport().contains(QStringLiteral("/.qttest/"))) << folders.appSupport().toStdString();
    for (const QString& path : {folders.documents(), folders.downloads(), folders.temp()})
        EXPECT_FALSE(path.isEmpty());
}

TEST(UnavailableAuthenticator, NeverUnlocks)
{
    UnavailableAuthenticator auth;
    EXPECT_FALSE(auth.isAvailable());
    std::optional<bool> answer;
    // The callback must not run inside authenticate; one turn of the event loop then delivers
    // false.
    auth.authenticate("Unlock Kestrune", [&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, std::nullopt); // answered later, never inside the call
    QCoreApplication::processEvents();
    EXPECT_EQ(answer, false);
}

TEST(CameraScanner, WithoutACameraAnswersEmptyLater)
{
    CameraScanner scanner;
    EXPECT_FALSE(scanner.isAvailable());
    std::optional<QString> code;
    scanner.scan([&](const QString& c) { code = c; });
    QCoreApplication::processEvents();
    // An empty QString, not nullopt, shows the scanner did answer, with no code.
    EXPECT_EQ(code, QString());
}

using testbarcodes::barcodeImage;

// Covers Code128, EAN-13 and QR, a picture turned 90 degrees, and two pictures with nothing to
// read: a blank one and a null QImage. Both empty cases give an empty string.
TEST(DecodeBarcode, ReadsCodesFromPictures)
{
    EXPECT_EQ(decodeBarcode(barcodeImage(ZXing::BarcodeFormat::Code128, "KST-00042", 400, 120)),
              QStringLiteral("KST-00042"));
    EXPECT_EQ(decodeBarcode(barcodeImage(ZXing::BarcodeFormat::EAN13, "8901234567890", 400, 150)),
              QStringLiteral("8901234567890"));
    EXPECT_EQ(decodeBarcode(barcodeImage(ZXing::BarcodeFormat::QRCode, "upi://pay?pa=lotus@upi", 300, 300)),
              QStringLiteral("upi://pay?pa=lotus@upi"));
    // A picture turned a quarter still reads.
    const QImage turned = barcodeImage(ZXing::BarcodeFormat::Code128, "ROT90", 400, 120)
                              .transformed(QTransform().rotate(90));
    EXPECT_EQ(decodeBarcode(turned), QStringLiteral("ROT90"));

    QImage blank(320, 240, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(decodeBarcode(blank), QString());
    EXPECT_EQ(decodeBarcode(QImage()), QString());
}

// The test waits on the global thread pool and turns the event loop before looking at codes. It
// records which thread the codes callback ran on and compares it with the test's own thread.
TEST(SinkSession, ShowsEveryPictureAndReportsCodesOnTheUiThread)
{
    QVideoSink sink;
    int pictures = 0;
    QStringList codes;
    Qt::HANDLE thread = nullptr;
    auto session = openSinkSession(sink, {.frame = [&](const QImage&) { ++pictures; },
                                          .codes = [&](const QStringList& c) {
                                              codes << c;
                                              thread = QThread::currentThreadId();
                                          }});
    // Blank pictures are shown but read nothing.
    QImage blank(320, 240, QImage::Format_RGB32);
    blank.fill(Qt::white);
    sink.setVideoFrame(testbarcodes::videoFrame(blank));
    // The frame callback has already run when setVideoFrame returns, so the count is 1 with no
    // waiting.
    EXPECT_EQ(pictures, 1);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_FALSE(session->torchSupported()); // no camera, no torch
    session->setTorch(true);                 // and asking for it is harmless

    // Keep showing the code, a new frame each time as a camera does, until a decode picks it up
    // (decodes are spaced out).
    const QImage code = barcodeImage(ZXing::BarcodeFormat::Code128, "KST-7", 400, 120);
    // At most 400 frames 10 ms apart, about four seconds, since not every frame is decoded.
    for (int i = 0; i < 400 && codes.isEmpty(); ++i) {
        sink.setVideoFrame(testbarcodes::videoFrame(code));
        QTest::qWait(10);
    }
    ASSERT_FALSE(codes.isEmpty());
    EXPECT_EQ(codes.first(), QStringLiteral("KST-7"));
    EXPECT_EQ(thread, QThread::currentThreadId());
}

TEST(SinkSession, ReportsNothingOnceClosed)
{
    QVideoSink sink;
    int reports = 0;
    auto session = openSinkSession(sink, {.codes = [&](const QStringList&) { ++reports; }});
    sink.setVideoFrame(testbarcodes::videoFrame(barcodeImage(ZXing::BarcodeFormat::QRCode, "late", 200, 200)));
    session.reset(); // while the picture is being decoded
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // A frame arriving after the session is gone must not report either; reports counts both the
    // late and the after cases.
    sink.setVideoFrame(testbarcodes::videoFrame(barcodeImage(ZXing::BarcodeFormat::QRCode, "after", 200, 200)));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
}

// The arguments read as printer, title, copies, page document and file. Copies of 0 become "-n 1",
// an empty title leaves out "-t", only a page document gets media=A4, and "--" always comes just
// before the file path.
TEST(Printing, LpGetsThePdfUnchangedWithA4OnlyForPageDocuments)
{
    EXPECT_EQ(printing::lpArguments("Office", "INV-7", 2, true, "/tmp/x.pdf"),
              QStringList({"-d", "Office", "-n", "2", "-t", "INV-7", "-o", "media=A4", "--", "/tmp/x.pdf"}));
    EXPECT_EQ(printing::lpArguments("Roll80", "", 0, false, "/tmp/-r.pdf"),
              QStringList({"-d", "Roll80", "-n", "1", "--", "/tmp/-r.pdf"}));
}

// A PDF of the given pages, each marked with a black square in its top-left corner.
QByteArray makePdf(const QList<QPageSize>& pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch, painter units are points, so the mark is 50 by 50 points.
    writer.setResolution(72);
    writer.setPageSize(pages.first());
    // Zero margins put the painter's origin at the page corner.
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    for (int i = 0; i < pages.size(); ++i) {
        // The first page takes the size set before the painter opened; each later page sets its
        // size before newPage, so every page keeps its own size.
        if (i > 0) {
            writer.setPageSize(pages[i]);
            writer.newPage();
        }
        painter.fillRect(QRectF(0, 0, 50, 50), Qt::black);
    }
    // Ending the painter finishes the PDF into the buffer's bytes before they are returned.
    painter.end();
    return bytes;
}

TEST(Printing, RenderingDrawsEveryPageAtItsOwnSize)
{
    testenv::TempDir dir;
    const QPageSize roll(QSizeF(80, 200), QPageSize::Millimeter);
    QFile in(dir.file("in.pdf"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(makePdf({roll, QPageSize(QPageSize::A5)}));
    in.close();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("out.pdf"));
    // Rendering onto a PDF printer lets the result be reopened and its page sizes and pixels read
    // back.
    ASSERT_TRUE(printing::renderPdf(dir.file("in.pdf"), printer));

    QPdfDocument out;
    ASSERT_EQ(out.load(dir.file("out.pdf")), QPdfDocument::Error::None);
    ASSERT_EQ(out.pageCount(), 2);
    EXPECT_NEAR(out.pagePointSize(0).width(), roll.sizePoints().width(), 1.0);
    EXPECT_NEAR(out.pagePointSize(0).height(), roll.sizePoints().height(), 1.0);
    EXPECT_NEAR(out.pagePointSize(1).width(), QPageSize(QPageSize::A5).sizePoints().width(), 1.0);
    // The mark stays in the corner, at its size: the page was not scaled.
    const QImage first = out.render(0, out.pagePointSize(0).toSize());
    // A pixel counts as ink when it is mostly opaque and dark.
    const auto inkAt = [&first](int x, int y) {
        const QRgb p = first.pixel(x, y);
        return qAlpha(p) > 128 && qGray(p) < 128;
    };
    // Rendered at its point size, one pixel is one point. The 50-point square covers (10,10) and
    // (45,45) but not (70,70); a scaled page would move those edges.
    EXPECT_TRUE(inkAt(10, 10));
    EXPECT_TRUE(inkAt(45, 45));
    EXPECT_FALSE(inkAt(70, 70));

    QPrinter unused;
    unused.setOutputFormat(QPrinter::PdfFormat);
    unused.setOutputFileName(dir.file("never.pdf"));
    // A missing input file makes renderPdf return false.
    EXPECT_FALSE(printing::renderPdf(dir.file("missing.pdf"), unused));
}

// The file dialog now open, if any.
QFileDialog* openFileDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only a visible dialog counts, so one already closed but not yet deleted is passed over.
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST(DesktopFilePanels, AnswerOnceTheDialogCloses)
{
    testenv::TempDir dir;
    QFile existing(dir.file("parties.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    DesktopFilePanels panels;
    std::optional<QString> opened;
    panels.openFile("Import parties", {"csv", "xlsx"}, [&](const QString& p) { opened = p; });
    EXPECT_EQ(opened, std::nullopt); // the dialog is open, nothing waits
    QFileDialog* dialog = openFileDialog();
    ASSERT_NE(dialog, nullptr);
    // The filter is built from the extensions, upper-cased and joined for the label, with a
    // wildcard pattern for each.
    EXPECT_EQ(dialog->nameFilters(), QStringList{"CSV, XLSX (*.csv *.xlsx)"});
    dialog->selectFile(dir.file("parties.csv"));
    static_cast<QDialog*>(dialog)->accept(); // public on QDialog
    // Accepting the dialog calls the callback at once with the chosen path.
    EXPECT_EQ(opened, dir.file("parties.csv"));
    // Delivers pending deferred deletions before the save dialog is searched for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::optional<QString> saved;
    panels.saveFile("Save", "report.pdf", {"pdf"}, [&](const QString& p) { saved = p; });
    dialog = openFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->reject();
    // Rejecting answers with an empty string rather than leaving the callback uncalled.
    EXPECT_EQ(saved, QString());
}

TEST(SaveAsShareSheet, CopiesTheFileWhereTheUserChose)
{
    testenv::TempDir dir;
    QFile source(dir.file("INV-7.pdf"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("%PDF-1.4 invoice");
    source.close();
    QFile old(dir.file("copy.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    fakes::FakeFilePanels panels;
    SaveAsShareSheet share(panels);
    panels.nextSavePath = dir.file("copy.pdf");
    std::optional<bool> shared;
    share.shareFile(dir.file("INV-7.pdf"), [&](bool ok) { shared = ok; });
    // With the fake's save path set, the share answers true at once, and the name suggested is the
    // source's own file name.
    EXPECT_EQ(shared, true);
    EXPECT_EQ(panels.lastSuggestedName, QStringLiteral("INV-7.pdf"));
    QFile copy(dir.file("copy.pdf"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4 invoice"));

    // An empty save path stands for the user cancelling, which answers false.
    panels.nextSavePath.clear();
    share.shareFile(dir.file("INV-7.pdf"), [&](bool ok) { shared = ok; });
    EXPECT_EQ(shared, false);

    // A copy that cannot be made leaves what was there.
    panels.nextSavePath = dir.file("copy.pdf");
    share.shareFile(dir.file("missing.pdf"), [&](bool ok) { shared = ok; });
    EXPECT_EQ(shared, false);
    // The copy was opened earlier, so it is read again from the start.
    copy.seek(0);
    EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4 invoice"));
}

// Each of the eight services in the bundle must be set.
TEST(LinuxServices, EveryServiceIsRegistered)
{
    const Services s = makeLinuxServices();
    EXPECT_NE(s.files, nullptr);
    EXPECT_NE(s.auth, nullptr);
    EXPECT_NE(s.scanner, nullptr);
    EXPECT_NE(s.printer, nullptr);
    EXPECT_NE(s.share, nullptr);
    EXPECT_NE(s.prefs, nullptr);
    EXPECT_NE(s.urls, nullptr);
    EXPECT_NE(s.folders, nullptr);
}

} // namespace
