// On a Hindi screen the refusals of the repository, of an import and of a restore show in Hindi, values
// and all.
#include "features/appfixture.h"

#include "features/parties/party_import.h"
#include "platform/fakes.h"
#include "ui/controls/appfield.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Builds the expected text from the literal's UTF-8 bytes, so each Hindi string below compares as
// the same characters the screen produces.
QString hindi(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(HindiMessages, ARepositoryRefusalShowsInHindi)
{
    // The fixture starts in Hindi, so every refusal in these tests is expected in Hindi, with its
    // numbers and names kept as they are.
    AppFixture app({.lang = QStringLiteral("hi")});
    app.addBusiness(QStringLiteral("Lotus Traders"));
    app.open(1000, QStringLiteral("/parties/new"));
    auto* name = app.find<AppField>(QStringLiteral("party_form_name"));
    ASSERT_NE(name, nullptr);
    // Longer than the 200 characters a name is kept to: the repository refuses it.
    name->lineEdit()->setText(QString(250, u'क'));
    auto* save = app.find<QAbstractButton>(QStringLiteral("party_form_save"));
    ASSERT_NE(save, nullptr);
    save->click();
    AppFixture::settle();
    // Stops the test when nothing was recorded, because calling last() on an empty list is
    // undefined.
    ASSERT_FALSE(app.messages.isEmpty());
    EXPECT_EQ(app.messages.last(), hindi("सेव नहीं हुआ: नाम बहुत लंबा है (ज़्यादा से ज़्यादा 200 अक्षर)"));
    // The refusal must also have written nothing, so the parties table is still empty.
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM parties")).toInt(), 0);
}

TEST(HindiMessages, AnImportRowErrorShowsInHindi)
{
    AppFixture app({.lang = QStringLiteral("hi")});
    const QString bizId = app.addBusiness(QStringLiteral("Lotus Traders"));
    parties::ColumnMap columns;
    // Every import field starts unmapped (-1); only name and opening are then pointed at columns 0
    // and 1.
    for (const QString& key : parties::importFields())
        columns.insert(key, -1);
    columns.insert(QStringLiteral("name"), 0);
    columns.insert(QStringLiteral("opening"), 1);
    // The first row's opening of 1e308 is refused as too large, and the second row's 250 imports,
    // so imported is 1 and the refusal names the first row.
    const QList<QStringList> rows{{QStringLiteral("Ravi"), QStringLiteral("1e308")}, {QStringLiteral("Lata"), QStringLiteral("250")}};
    const parties::ImportResult result =
        parties::importParties(*app.repo, *app.repo->business(bizId), rows, columns, QStringLiteral("customer"), QDate(2024, 4, 1));
    EXPECT_EQ(result.imported, 1);
    EXPECT_EQ(result.firstRefusal, hindi("Ravi: शुरुआती बैलेंस बहुत बड़ा है"));
    EXPECT_TRUE(parties::importResultText(result).contains(hindi("(Ravi: शुरुआती बैलेंस बहुत बड़ा है)")))
        << parties::importResultText(result).toStdString();
}

TEST(HindiMessages, ARestoreRefusalShowsInHindi)
{
    AppFixture app({.lang = QStringLiteral("hi")});
    app.addBusiness(QStringLiteral("Lotus Traders"));
    // The file holds plain text, not a backup, which is the case a restore must refuse.
    const QString notABackup = app.dir.file(QStringLiteral("list.ksx"));
    QFile f(notABackup);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("milk, bread\n");
    f.close();
    // The fake file panel hands this path to the next open request, so clicking choose picks the
    // file without a real dialog.
    static_cast<platform::fakes::FakeFilePanels&>(*app.services.files).nextOpenPath = notABackup;
    app.open(1000, QStringLiteral("/settings/backup"), 900);
    auto* choose = app.find<QAbstractButton>(QStringLiteral("backup_choose"));
    ASSERT_NE(choose, nullptr);
    choose->click();
    AppFixture::settle();
    auto* toast = app.window->findChild<QLabel*>(QStringLiteral("toast_text"));
    // Reads the toast label when one is on screen, or else the last recorded message; value()
    // gives an empty string rather than failing when nothing was recorded.
    const QString shown = toast ? toast->text() : app.messages.value(app.messages.size() - 1);
    EXPECT_TRUE(shown.contains(hindi("यह Kestrune की बैकअप फ़ाइल नहीं है।"))) << shown.toStdString();
}

} // namespace
