/*
 * Checks the panel shown after a counter sale is saved: its title, customer line, change box and
 * credit line, focus and keys, the bill message, WhatsApp sharing, printing and saving the PDF.
 * The fixture wires a files service to fake file panels, folders and URL opener, and to a printer
 * that holds each print callback. A test therefore decides when a print dialog ends and can check
 * the panel stays busy until then. sell builds a one-item bill, and open shows the panel for it
 * and returns it from the top overlay.
 */
#include "posfixture.h"

#include "core/calc.h"
#include "features/pos/pos_success.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "ui/dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <functional>

using namespace platform::fakes;

namespace {

// A print dialog that stays open until the test closes it.
class SlowPrinter : public platform::PrintService {
public:
    // jobs records every PDF handed over; open holds one callback per job, and calling it with
    // true reports printed, false cancelled.
    QList<platform::PrintJob> jobs;
    QList<std::function<void(bool)>> open;
    void printPdf(const platform::PrintJob& job, std::function<void(const platform::PrintResult&)> done) override
    {
        jobs.append(job);
        // The completion is moved into the stored callback, so the caller hears nothing until a
        // test invokes that entry.
        open.append([done = std::move(done)](bool printed) {
            done(platform::PrintResult{printed ? platform::PrintResult::Status::printed
                                               : platform::PrintResult::Status::cancelled});
        });
    }
};

class SaleDoneTest : public PosUiTest {
protected:
    // files is declared after dir and the fakes, so they are already built when it takes them;
    // moving the field declarations would hand it unbuilt objects.
    SaleDoneTest() : folders(dir.path()), files(panels, printer, urls, folders)
    {
        // Round off is off so totals such as 480 and 500 stay exact in the expected texts.
        setSettings(settingsOf({{"round_off", false}}));
    }

    // A counter sale of the price, paid `paid` in cash (the rest on credit with the customer when given).
    Doc sell(double price, double paid, const std::optional<QString>& partyId = {})
    {
        ctl->closeCart(0);
        ctl->add(stocked(Item{.name = QStringLiteral("Basket"), .salePrice = price, .taxRate = 0, .trackStock = false}));
        if (partyId)
            ctl->setParty(partyOf(*partyId));
        // When part is unpaid the mode becomes credit, and a split over the full price takes the
        // paid part first. For example, price 500 and paid 300 give a split of 500 with 300 in its
        // first part, leaving 200 on credit.
        if (paid < price) {
            ctl->setMode(QStringLiteral("credit"));
            if (paid > 0) {
                ctl->startSplit(price);
                ctl->cart().splits[0].amount = paid;
            }
        }
        return ctl->save(ctl->cart());
    }

    // Runs the panel over the window, returns it.
    pos::SaleDonePanel* open(const Doc& doc, double change)
    {
        pos::showSaleDone(window.get(), files, repo, *repo.business(bizId), doc, change);
        QCoreApplication::processEvents();
        // Yields null when no overlay opened, so tests can assert on it before using the panel.
        return top() ? top()->findChild<pos::SaleDonePanel*>(QStringLiteral("sale_done")) : nullptr;
    }

    // The page width of the PDF in points, as pdfinfo reports it.
    static QString pageWidth(const QByteArray& pdf, const QString& path)
    {
        // The PDF is written to disk because pdfinfo reads a file. Its output is searched for the
        // number before " x" in the page size line, and with no match the whole output is
        // returned, so a failing check shows what the tool printed.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(pdf);
        f.close();
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {path});
        p.waitForFinished(20000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x")).match(out);
        return m.hasMatch() ? m.captured(1) : out;
    }

    testenv::TempDir dir;
    FakeFilePanels panels;
    SlowPrinter printer;
    FakeUrlOpener urls;
    FakeFolders folders;
    files::Files files;
};

TEST_F(SaleDoneTest, ThePanelShowsTheBillChangeAndCredit)
{
    struct Case {
        const char* name;
        double price, paid, change;
        bool party;
        QString who;
        bool changeBox;
        QString credit;   // empty: no credit line
    };
    const Case cases[] = {
        {"cash sale, change 20", 480, 480, 20, false, QStringLiteral("Cash sale"), true, {}},
        {"change of half a paisa shows no box", 480, 480, 0.005, false, QStringLiteral("Cash sale"), false, {}},
        {"part credit", 500, 300, 0, true, QStringLiteral("Asha Stores"), false, QStringLiteral("On credit: ₹200.00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The credit case uses the fixture's customer, whose name is the expected who text; the
        // others sell with no party and read "Cash sale".
        const Doc doc = sell(c.price, c.paid, c.party ? std::optional(customerId) : std::nullopt);
        pos::SaleDonePanel* panel = open(doc, c.change);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(child<QLabel>(panel, "done_title")->text(), QStringLiteral("Sale saved"));
        EXPECT_EQ(child<QLabel>(panel, "done_who")->text(), doc.number + QStringLiteral(" · ") + c.who);
        EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("done_change")) != nullptr, c.changeBox);
        if (c.changeBox) {
            EXPECT_EQ(child<QLabel>(panel, "done_change_amount")->text(), QStringLiteral("₹20.00"));
        }
        auto* credit = panel->findChild<QLabel*>(QStringLiteral("done_credit"));
        EXPECT_EQ(credit ? credit->text() : QString(), c.credit);
        // Wide window: the key hint; "New bill" has the focus and Enter closes the panel.
        EXPECT_NE(panel->findChild<QLabel*>(QStringLiteral("done_hint")), nullptr);
        EXPECT_TRUE(child<QWidget>(panel, "done_new_bill")->hasFocus());
        // Enter goes to the focused "New bill" button, which closes the panel, so no overlay is
        // left on top.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(top(), nullptr);
    }
}

TEST_F(SaleDoneTest, BillMessageGreetsTheCustomerAndNamesWhatIsDue)
{
    const Business b = *repo.business(bizId);
    const Doc cash = sell(480, 480);
    // Without a party the message has no greeting name and no balance line. With the customer and
    // 300 paid of 500, it opens with "Dear" and the name and ends with a balance of 200.
    EXPECT_EQ(pos::billMessage(b, cash), QStringLiteral("thank you for shopping at Test Traders.\nBill %1 · %2\nTotal: ₹480.00")
                                             .arg(cash.number, calc::dateStr(cash.date.date())));
    const Doc credit = sell(500, 300, customerId);
    EXPECT_EQ(pos::billMessage(b, credit),
              QStringLiteral("Dear Asha Stores, thank you for shopping at Test Traders.\nBill %1 · %2\nTotal: ₹500.00\nBalance due: ₹200.00")
                  .arg(credit.number, calc::dateStr(credit.date.date())));
}

TEST_F(SaleDoneTest, WhatsAppGoesToTheWalkInPhone)
{
    ctl->add(stocked(Item{.name = QStringLiteral("Tea"), .salePrice = 50, .taxRate = 0, .trackStock = false}));
    // Only a phone number is set, with no party, so WhatsApp must use that number.
    ctl->setParty(std::nullopt, std::nullopt, QStringLiteral("9845012345"));
    const Doc doc = ctl->save(ctl->cart());
    pos::SaleDonePanel* panel = open(doc, 0);
    ASSERT_NE(panel, nullptr);
    child<QToolButton>(panel, "done_whatsapp")->click();
    ASSERT_EQ(urls.opened.size(), 1);
    const QString link = QUrl::fromPercentEncoding(urls.opened[0].toEncoded());
    // The ten-digit number 9845012345 is expected in the link as 919845012345, with 91 in front.
    EXPECT_TRUE(link.contains(QStringLiteral("919845012345"))) << link.toStdString();
    EXPECT_TRUE(link.contains(QStringLiteral("thank you for shopping at Test Traders."))) << link.toStdString();
    EXPECT_FALSE(panel->busy());
}

TEST_F(SaleDoneTest, PrintKeyTwiceStartsOneJob)
{
    const Doc doc = sell(480, 480);
    pos::SaleDonePanel* panel = open(doc, 0);
    ASSERT_NE(panel, nullptr);
    // P, P, F9 and the share button all arrive while the first print job is still open, so only
    // one job starts and nothing is saved.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    child<QToolButton>(panel, "done_share")->click();
    EXPECT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(panels.saveCalls, 0);
    EXPECT_TRUE(panel->busy());
    EXPECT_FALSE(child<QToolButton>(panel, "done_print")->isEnabled());
    EXPECT_EQ(printer.jobs[0].name, QStringLiteral("Invoice ") + doc.number);

    // Once the print dialog is over, printing works again.
    printer.open.takeFirst()(true);
    EXPECT_FALSE(panel->busy());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P);
    EXPECT_EQ(printer.jobs.size(), 2);
}

TEST_F(SaleDoneTest, KeysWorkAfterTheMouseClickedPrint)
{
    const Doc doc = sell(480, 480);
    panels.nextSavePath = dir.file(QStringLiteral("after-click.pdf"));
    pos::SaleDonePanel* panel = open(doc, 0);
    ASSERT_NE(panel, nullptr);
    QSignalSpy done(panel, &pos::SaleDonePanel::newBill);
    // A mouse click moves focus to the print button; the keys below check that P, S and Enter
    // still reach the panel afterwards.
    QTest::mouseClick(child<QToolButton>(panel, "done_print"), Qt::LeftButton);
    ASSERT_EQ(printer.jobs.size(), 1);
    printer.open.takeFirst()(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P);
    EXPECT_EQ(printer.jobs.size(), 2);
    printer.open.takeFirst()(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S);
    EXPECT_TRUE(QFile::exists(panels.nextSavePath));
    // Enter emits newBill exactly once after the print and save round trips.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(done.count(), 1);
}

TEST_F(SaleDoneTest, PrintTakesTheRollWidthOfThePaper)
{
    const Doc doc = sell(480, 480);
    struct Case {
        const char* paper;
        const char* theme;
        QString width;
        bool roll;
    };
    // Widths are in points: 80 mm is 226.77 pt and A5's 148 mm is 419.53 pt. Only the A5 sheet
    // offers A4 in the print job.
    for (const Case& c : {Case{"80mm", "classic", QStringLiteral("226.77"), true}, Case{"58mm", "modern", QStringLiteral("161.57"), true},
                          Case{"A5", "classic", QStringLiteral("419.53"), false}}) {
        SCOPED_TRACE(c.paper);
        setSettings(settingsOf({{"paper_size", QString::fromLatin1(c.paper)}, {"invoice_theme", QString::fromLatin1(c.theme)}}));
        // Jobs and callbacks from the previous case are dropped unanswered, so index 0 is this
        // case's job.
        printer.jobs.clear();
        printer.open.clear();
        pos::printBill(window.get(), files, repo, biz, doc);
        ASSERT_EQ(printer.jobs.size(), 1);
        EXPECT_EQ(printer.jobs[0].offerA4, !c.roll);
        EXPECT_EQ(pageWidth(printer.jobs[0].pdf, dir.file(QStringLiteral("bill.pdf"))), c.width);
    }
}

TEST_F(SaleDoneTest, ShareSavesUnderTheInvoiceName)
{
    const Doc doc = sell(480, 480);
    panels.nextSavePath = dir.file(QStringLiteral("saved.pdf"));
    pos::SaleDonePanel* panel = open(doc, 0);
    ASSERT_NE(panel, nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S);
    // The suggested name is the invoice name passed through safeFileName, with ".pdf" added.
    EXPECT_EQ(panels.lastSuggestedName, files::safeFileName(QStringLiteral("Invoice ") + doc.number) + QStringLiteral(".pdf"));
    EXPECT_TRUE(QFile::exists(panels.nextSavePath));
    EXPECT_FALSE(panel->busy());
}

TEST_F(SaleDoneTest, NarrowWindowsGetASheetWithoutTheKeyHint)
{
    // At 500 wide the panel opens as a sheet without the key hint, unlike the wider window in the
    // first test.
    window->resize(500, 760);
    QCoreApplication::processEvents();
    pos::SaleDonePanel* panel = open(sell(480, 480), 0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("done_hint")), nullptr);
}

} // namespace
