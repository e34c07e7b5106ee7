/*
 * Tests the invoice settings, first as plain logic and then through the page at /settings/invoice.
 * InvoiceForm reads a Business's settings with fallbacks, keeps theme and paper paired, and writes
 * its fields back as a patch of keys. The free helpers build invoice numbers, check them against
 * the GST e-invoice rule and length, and build a sample bill for the preview. The
 * InvoiceSectionTest fixture types into fields, clicks chips and saves, then reads the form, the
 * preview counters and the stored business.
 */
#include "core/business.h"
#include "core/calc.h"
#include "core/i18n.h"
#include "features/appfixture.h"
#include "features/settings/invoicesection.h"
#include "features/settings/settingscontrols.h"
#include "ui/controls/appfield.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using settings::InvoiceForm;
using settings::InvoiceSection;

// Settings pairs are inserted in the order given onto a business with a fixed id and state code
// 27.
Business businessWith(std::initializer_list<std::pair<QString, QVariant>> settings, const QString& gstType = "regular")
{
    Business b{.id = "b1", .name = "Lotus Traders", .gstType = gstType, .stateCode = QStringLiteral("27")};
    for (const auto& [k, v] : settings)
        b.settings.insert(k, v);
    return b;
}

// The thermal theme goes only with roll papers (58mm, 80mm), and the other themes only with page
// papers (A4, A5). Whichever side is chosen, the other one moves only when the pair would break.
// Thermal from a page paper picks 80mm, and a page theme from a roll picks A4. A page paper from
// thermal picks modern, and a roll paper always makes the theme thermal.
TEST(InvoiceForm, ThemeAndPaperStayPaired)
{
    struct Case {
        const char* name;
        const char* theme;
        const char* paper;
        bool chooseTheme; // else the paper
        const char* chosen;
        const char* themeAfter;
        const char* paperAfter;
    };
    const Case cases[] = {
        {"thermal theme moves a page paper to a roll", "classic", "A4", true, "thermal", "thermal", "80mm"},
        {"a page paper moves the theme off thermal", "thermal", "80mm", false, "A5", "modern", "A5"},
        {"a roll paper makes the theme thermal", "modern", "A4", false, "58mm", "thermal", "58mm"},
        {"thermal again keeps the chosen roll", "thermal", "58mm", true, "thermal", "thermal", "58mm"},
        {"a page theme moves a roll to A4", "thermal", "58mm", true, "gst", "gst", "A4"},
        {"a page theme keeps a page paper", "modern", "A5", true, "minimal", "minimal", "A5"},
        {"a page paper keeps a page theme", "classic", "A4", false, "A5", "classic", "A5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceForm f;
        f.theme = c.theme;
        f.paper = c.paper;
        if (c.chooseTheme)
            f.chooseTheme(c.chosen);
        else
            f.choosePaper(c.chosen);
        EXPECT_EQ(f.theme, c.themeAfter);
        EXPECT_EQ(f.paper, c.paperAfter);
    }
}

TEST(InvoiceForm, ReadsDefaultsAndFallsBackFromUnknownValuesWithoutPairing)
{
    // With no settings stored, every field takes its default, such as the INV and PO prefixes, the
    // copy label and the terms.
    const InvoiceForm blank = InvoiceForm::read(businessWith({}));
    EXPECT_EQ(blank.prefixes[DocType(DocType::sale).index()], "INV");
    EXPECT_EQ(blank.prefixes[DocType(DocType::purchaseOrder).index()], "PO");
    EXPECT_EQ(blank.copyLabel, "ORIGINAL FOR RECIPIENT");
    EXPECT_EQ(blank.terms, "1. Goods once sold will not be taken back.\n2. Subject to local jurisdiction.");
    EXPECT_EQ(blank.theme, "modern");
    EXPECT_EQ(blank.accent, 0xFF3D3BF3);

    // Unknown strings fall back to modern and A4. A value of the wrong type counts as missing, so
    // show_hsn keeps its default of true and the accent keeps its default.
    const InvoiceForm odd = InvoiceForm::read(businessWith(
        {{"invoice_theme", "fancy"}, {"paper_size", "Letter"}, {"show_hsn", 1}, {"accent_color", 2.5}}));
    EXPECT_EQ(odd.theme, "modern");
    EXPECT_EQ(odd.paper, "A4");
    EXPECT_TRUE(odd.showHsn);  // a number where a bool belongs reads as missing
    EXPECT_EQ(odd.accent, 0xFF3D3BF3);

    // read does not apply the pairing rule, so a stored thermal and A4 combination comes back
    // unchanged.
    const InvoiceForm unpaired = InvoiceForm::read(businessWith({{"invoice_theme", "thermal"}, {"paper_size", "A4"}}));
    EXPECT_EQ(unpaired.theme, "thermal");
    EXPECT_EQ(unpaired.paper, "A4");
}

// patch writes all 24 keys. Text is trimmed, so a blank prefix is stored as an empty string. The
// accent is written as a LongLong because 0xFF0E7490 = 4279137424 is above 2^31 − 1, and it stays
// a LongLong after a round trip through JSON text.
TEST(InvoiceForm, PatchHoldsAllKeysTrimmedAndTheAccentAsAnInteger)
{
    InvoiceForm f = InvoiceForm::read(businessWith({}));
    f.prefixes[DocType(DocType::sale).index()] = "  ";
    f.footerNote = "  Visit again  ";
    f.accent = 0xFF0E7490;
    const JsonMap m = f.patch();
    EXPECT_EQ(m.size(), 24);
    EXPECT_EQ(m.value(u"prefix_sale").toString(), "");
    EXPECT_EQ(m.value(u"footer_note").toString(), "Visit again");
    EXPECT_EQ(m.value(u"accent_color").typeId(), QMetaType::LongLong);
    EXPECT_EQ(m.value(u"accent_color").toLongLong(), 0xFF0E7490);
    const auto back = JsonMap::parse(m.toJsonText());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(u"accent_color").toLongLong(), 4279137424LL);
    EXPECT_EQ(back->value(u"accent_color").typeId(), QMetaType::LongLong);
}

TEST(InvoiceForm, NumbersAndTheEinvoiceRule)
{
    // The prefix is trimmed and joined with "-". An empty prefix gives the bare sequence number.
    EXPECT_EQ(settings::numberWith(" INV ", 12), "INV-12");
    EXPECT_EQ(settings::numberWith("", 1), "1");
    struct Case {
        const char* number;
        bool fits;
    };
    // A number fits only if it has 1 to 16 characters, uses Latin letters, digits, "/" and "-",
    // and does not start with "0", "/" or "-". For example, "ABCDEFGHIJKLMN-1" has 16 characters
    // and fits, while 17 does not.
    const Case cases[] = {{"INV-1", true},          {"2024/25-INV-9", true},      {"1", true},
                          {"0INV-1", false},        {"/INV-1", false},            {"-1", false},
                          {"INV 1", false},         {"INV_1", false},             {"ABCDEFGHIJKLMN-1", true},
                          {"ABCDEFGHIJKLMNO-1", false}, {"\u092C\u093F\u0932-1", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(settings::fitsEinvoiceNumber(QString::fromUtf8(c.number)), c.fits);
    }
}

TEST(InvoiceForm, APrefixThatMakesNumbersLongerThanTheGstLimitIsNamed)
{
    // The expected notes are English text, so the language is fixed first.
    i18n::setCurrentLang(QStringLiteral("en"));
    const QString from = QStringLiteral("From %1 on, numbers from this prefix are longer than 16 characters, the GST limit "
                                        "for an invoice number.");
    const QString now = QStringLiteral("Numbers like %1 are longer than 16 characters, the GST limit for an invoice "
                                       "number: the GST files keep only the first 16.");
    struct Case {
        const char* prefix;
        int seq;
        QString note;
    };
    // The note measures prefix + "-" + sequence against 16 characters. "ABCDEFGHIJK-" has 12
    // characters, so the 5-digit 10000 is the first number to pass 16. "SAHYADRI/24-25-" has 15,
    // so 1 fits and 10 is the first too long. At sequence 10 the number is already too long, so
    // the present-tense note is used. An empty prefix never gets a note.
    const Case cases[] = {
        {"INV", 1, QString()},
        {"ABCDEFGHIJ", 1, QString()}, // room up to 99,999
        {"ABCDEFGHIJK", 1, from.arg(QStringLiteral("ABCDEFGHIJK-10000"))},
        {"SAHYADRI/24-25", 1, from.arg(QStringLiteral("SAHYADRI/24-25-10"))},
        {"SAHYADRI/24-25", 10, now.arg(QStringLiteral("SAHYADRI/24-25-10"))},
        {"SAHYADRI/24-25/0001", 1, now.arg(QStringLiteral("SAHYADRI/24-25/0001-1"))},
        {"", 1, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings::numberLengthNote(QString::fromLatin1(c.prefix), c.seq), c.note) << c.prefix << " " << c.seq;
}

TEST(InvoiceForm, SampleIsTaxedLikeARealBill)
{
    struct Case {
        const char* gstType;
        bool taxed;
        bool gstin;
    };
    // Only a regular GST business gets a taxed sample. The party GSTIN is present unless the
    // business type is none, and it starts with the business's state code.
    const Case cases[] = {{"regular", true, true}, {"composition", false, true}, {"none", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gstType);
        const Business b = businessWith({}, c.gstType);
        const InvoiceForm f = InvoiceForm::read(b);
        const Doc d = settings::sampleInvoice(settings::previewBusiness(b, f), f, 7, QDateTime(QDate(2025, 5, 1), QTime(10, 0)));
        EXPECT_EQ(d.taxTotal > 0, c.taxed);
        EXPECT_EQ(d.partyGstin.has_value(), c.gstin);
        EXPECT_EQ(d.number, "INV-7");
        EXPECT_EQ(d.lines.size(), 3);
        EXPECT_EQ(d.paid, 500);
        EXPECT_EQ(d.fy, calc::finYear(QDate(2025, 5, 1)));
        if (c.gstin) {
            EXPECT_EQ(d.partyGstin->left(2), "27");
        }
    }
    InvoiceForm bare = InvoiceForm::read(businessWith({}));
    // With prefix slot 0 emptied, the sample number is the bare sequence.
    bare.prefixes[0] = "";
    const Business b = settings::previewBusiness(businessWith({}), bare);
    EXPECT_EQ(settings::sampleInvoice(b, bare, 3, QDateTime::currentDateTime()).number, "3");
}

class InvoiceSectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bizId = app.addBusiness(QStringLiteral("Lotus Traders"));
        // Each test opens the invoice page for a freshly added business. section() looks the page
        // up again on every call.
        app.open(1200, QStringLiteral("/settings/invoice"));
        ASSERT_NE(section(), nullptr);
    }
    [[nodiscard]] InvoiceSection* section() const { return app.find<InvoiceSection>(QStringLiteral("invoice_section")); }
    void click(const QString& name)
    {
        auto* b = app.find<QAbstractButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        AppFixture::settle();
    }
    void type(const QString& field, const QString& text)
    {
        auto* f = app.find<AppField>(field);
        ASSERT_NE(f, nullptr) << field.toStdString();
        // Key clicks go through the line edit's typing path, which is what starts the preview
        // timer. setText is used only for fields without a line edit.
        if (f->lineEdit())
            QTest::keyClicks(f->lineEdit(), text);
        else
            f->setText(text);
    }
    [[nodiscard]] Business stored() const { return *app.repo->business(bizId); }
    [[nodiscard]] QString toastText() const
    {
        auto* bar = app.window->findChild<QWidget*>(QStringLiteral("toast"));
        auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("toast_text")) : nullptr;
        // Unlike the features fixture, this one returns the label text even when the toast bar is
        // hidden.
        return label ? label->text() : QString();
    }

    AppFixture app;
    QString bizId;
};

TEST_F(InvoiceSectionTest, SaveWithoutChangesWritesEveryKey)
{
    EXPECT_FALSE(stored().settings.contains(u"show_mrp"));
    // Saving with nothing changed still writes every key in the patch. The stored accent,
    // 4282203123, is the default 0xFF3D3BF3 in decimal.
    click(QStringLiteral("invoice_save"));
    const Business b = stored();
    for (const QString& key : section()->form().patch().keys())
        EXPECT_TRUE(b.settings.contains(key)) << key.toStdString();
    EXPECT_EQ(b.settings.value(u"accent_color").toLongLong(), 4282203123LL);
    EXPECT_EQ(toastText(), QStringLiteral("Invoice settings saved"));
    EXPECT_FALSE(section()->unsaved());
}

TEST_F(InvoiceSectionTest, AnEmptyPrefixGivesBareNumbers)
{
    auto* prefix = app.find<AppField>(QStringLiteral("invoice_prefix_sale"));
    // Clearing the sale prefix updates the next-number label at once, marks the form unsaved, and
    // leaves a preview rebuild waiting. After saving, the repository numbers sales bare too.
    prefix->lineEdit()->clear();
    AppFixture::settle();
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("invoice_next_sale"))->text(), QStringLiteral("1"));
    EXPECT_TRUE(section()->unsaved());
    EXPECT_TRUE(section()->firePendingPreview());
    EXPECT_EQ(section()->sampleDoc().number, QStringLiteral("1"));
    click(QStringLiteral("invoice_save"));
    EXPECT_EQ(stored().settings.value(u"prefix_sale").toString(), QString());
    EXPECT_EQ(app.repo->nextNumber(bizId, DocType::sale, QDate::currentDate()).number, QStringLiteral("1"));
}

TEST_F(InvoiceSectionTest, APrefixBreakingTheEinvoiceRuleWarnsButSaves)
{
    auto* warn = app.find<QWidget>(QStringLiteral("invoice_prefix_warning_sale"));
    EXPECT_FALSE(warn->isVisible());
    auto* prefix = app.find<AppField>(QStringLiteral("invoice_prefix_sale"));
    // The space breaks the e-invoice rule, so the warning shows, but the prefix is still saved.
    prefix->lineEdit()->setText(QStringLiteral("SHOP BILL"));
    AppFixture::settle();
    EXPECT_TRUE(warn->isVisible());
    click(QStringLiteral("invoice_save"));
    EXPECT_EQ(stored().settings.value(u"prefix_sale").toString(), QStringLiteral("SHOP BILL"));
    prefix->lineEdit()->setText(QStringLiteral("SB"));
    AppFixture::settle();
    EXPECT_FALSE(warn->isVisible());

    // A prefix whose numbers outgrow the 16 characters of a GST invoice number says so, and from when.
    auto* length = app.find<HelpText>(QStringLiteral("invoice_prefix_length_sale"));
    EXPECT_FALSE(length->isVisible());
    // "SAHYADRI/24-25" plus "-1" makes 16 characters, so only the note about when numbers will
    // grow too long appears, not the warning.
    prefix->lineEdit()->setText(QStringLiteral("SAHYADRI/24-25"));
    AppFixture::settle();
    EXPECT_FALSE(warn->isVisible());
    EXPECT_TRUE(length->isVisible());
    EXPECT_TRUE(length->text().startsWith(QStringLiteral("From SAHYADRI/24-25-10 on"))) << length->text().toStdString();
    // At 17 characters every number is already too long. The warning stays hidden because the
    // length note covers that case.
    prefix->lineEdit()->setText(QStringLiteral("SAHYADRI/2024-25/"));
    AppFixture::settle();
    EXPECT_FALSE(warn->isVisible()) << "only too long: the length note says why";
    EXPECT_TRUE(length->text().startsWith(QStringLiteral("Numbers like SAHYADRI/2024-25/-1 are longer")));
}

TEST_F(InvoiceSectionTest, TypingWaitsForTheTimerWhileOtherControlsRebuildAtOnce)
{
    const int start = section()->previewRequests();
    // Typing starts the 600 ms timer instead of requesting a preview.
    type(QStringLiteral("invoice_footer_note"), QStringLiteral(" See you"));
    EXPECT_EQ(section()->previewRequests(), start);
    EXPECT_TRUE(section()->typingTimer()->isActive());
    EXPECT_EQ(section()->typingTimer()->interval(), 600);

    // A switch inside the wait rebuilds at once and drops the pending rebuild.
    click(QStringLiteral("invoice_show_mrp"));
    EXPECT_EQ(section()->previewRequests(), start + 1);
    EXPECT_FALSE(section()->typingTimer()->isActive());

    type(QStringLiteral("invoice_copy_label"), QStringLiteral("X"));
    EXPECT_EQ(section()->previewRequests(), start + 1);
    // firePendingPreview runs the waiting rebuild and returns false once nothing is pending.
    ASSERT_TRUE(section()->firePendingPreview());
    EXPECT_EQ(section()->previewRequests(), start + 2);
    EXPECT_FALSE(section()->firePendingPreview()); // no second rebuild follows

    // The theme chip and the accent chip each add exactly one request.
    click(QStringLiteral("invoice_theme_classic"));
    click(QStringLiteral("invoice_accent_3"));
    EXPECT_EQ(section()->previewRequests(), start + 4);
    EXPECT_EQ(section()->form().accent, 0xFF12A150);
}

TEST_F(InvoiceSectionTest, ChipsFollowThePairingAndTheCopyLabel)
{
    // Chip clicks follow the same theme and paper pairing as InvoiceForm, and the matching paper
    // chip shows as selected.
    click(QStringLiteral("invoice_theme_thermal"));
    EXPECT_EQ(section()->form().paper, QStringLiteral("80mm"));
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("invoice_paper_80mm"))->property("selected").toBool());
    click(QStringLiteral("invoice_paper_A5"));
    EXPECT_EQ(section()->form().theme, QStringLiteral("modern"));

    // The "none" chip clears the copy label. Typing text equal to a preset selects that preset's
    // chip.
    click(QStringLiteral("invoice_copy_none"));
    EXPECT_EQ(app.find<AppField>(QStringLiteral("invoice_copy_label"))->text(), QString());
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("invoice_copy_none"))->property("selected").toBool());
    app.find<AppField>(QStringLiteral("invoice_copy_label"))->lineEdit()->setText(QStringLiteral("ORIGINAL FOR RECIPIENT"));
    AppFixture::settle();
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("invoice_copy_0"))->property("selected").toBool());
}

TEST_F(InvoiceSectionTest, AStoredUnknownThemeOpensAsModernWithoutBeingWritten)
{
    JsonMap odd;
    odd.insert(QStringLiteral("invoice_theme"), QStringLiteral("fancy"));
    // An unknown stored theme is shown as modern. Moving to another settings page and back makes
    // the section read the settings again, and the stored value is not rewritten until a save.
    app.repo->updateSettings(bizId, odd);
    app.open(1200, QStringLiteral("/settings/appearance"));
    app.open(1200, QStringLiteral("/settings/invoice"));
    EXPECT_EQ(section()->form().theme, QStringLiteral("modern"));
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("invoice_theme_modern"))->property("selected").toBool());
    EXPECT_EQ(stored().settings.value(u"invoice_theme").toString(), QStringLiteral("fancy"));
}

TEST_F(InvoiceSectionTest, ThePreviewRendersOffTheUiThreadAndShowsPages)
{
    // Waits up to 20000 ms for the preview to produce pages, after which the view must no longer
    // be busy.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !section()->previewView()->pages().isEmpty(); }, 20000));
    EXPECT_FALSE(section()->previewView()->busy());
}

} // namespace
