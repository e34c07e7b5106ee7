// The money vocabulary: labels, icons and tints, the current-business reads, and the three controls.
#include "features/money/money_common.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "platform/fakes.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "support/fixtures.h"
#include "ui/theme.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace money;

// Sets the language for one test and puts English back.
struct Language {
    // Switches the current language for as long as the guard lives; the destructor always sets
    // "en" back, so even a test that stops early on a failed assertion leaves the next test in
    // English.
    explicit Language(const char* lang) { i18n::setCurrentLang(QString::fromLatin1(lang)); }
    ~Language() { i18n::setCurrentLang(QStringLiteral("en")); }
};

// Each row pairs a label function with a code and the English it should give; a row whose English
// is the code itself stands for a code the function does not know, which must come back unchanged.
TEST(MoneyLabels, KnownCodesGetTheirLabelsAndOthersPassThrough)
{
    struct Case {
        // A plain function pointer, so every label function in the table must take a const
        // QString& and return QString.
        QString (*label)(const QString&);
        const char* code;
        const char* english;
    };
    const std::vector<Case> cases = {
        {modeName, "cash", "Cash"},
        {modeName, "bank", "Bank transfer"},
        {modeName, "credit", "Credit (unpaid)"},
        {modeName, "barter", "barter"},
        {chequeStatusLabel, "pending", "Pending"},
        {chequeStatusLabel, "cancelled", "Cancelled"},
        {chequeStatusLabel, "returned", "returned"},
        {txnKindLabel, "income", "Other income"},
        {txnKindLabel, "cheque_clear", "Cheque cleared"},
        {txnKindLabel, "adjust", "Adjustment"},
        {txnKindLabel, "refund", "refund"},
        {accountKindLabel, "bank", "Bank account"},
        {accountKindLabel, "upi", "UPI"},
        {accountKindLabel, "locker", "locker"},
    };
    // SCOPED_TRACE tags any failure in this pass with the code, since the same assertion runs for
    // every row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.label(QString::fromLatin1(c.code)), QString::fromLatin1(c.english));
    }

    // In Hindi the known labels come from the translation table; unknown codes stay as they are.
    Language hindi("hi");
    // From here the Language guard has made Hindi current; its destructor restores English when
    // the test ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString shown = c.label(QString::fromLatin1(c.code));
        // Rows with English equal to their code are the unknown codes, which must still pass
        // through as typed in Hindi; known codes must read differently from their English, except
        // "UPI", which is left out of that check so its Hindi label may keep the same text.
        if (QByteArray(c.code) == c.english) {
            EXPECT_EQ(shown, QString::fromLatin1(c.code));
        } else if (QByteArray(c.english) != "UPI") {
            EXPECT_NE(shown, QString::fromLatin1(c.english));
        }
    }
}

TEST(MoneyLabels, PayModesAreTheConstantModesWithoutCredit)
{
    // Compared as an ordered list, so reordering payModes, dropping a mode or adding "credit" to
    // it fails here.
    EXPECT_EQ(payModes(), (QStringList{"cash", "upi", "card", "bank", "cheque", "wallet"}));
}

TEST(MoneyLabels, IconsAndTintsOfModesAndAccountKinds)
{
    EXPECT_EQ(modeIcon(QStringLiteral("cash")), Icon::banknotes);
    EXPECT_EQ(modeIcon(QStringLiteral("upi")), Icon::qrCode);
    EXPECT_EQ(modeIcon(QStringLiteral("card")), Icon::creditCard);
    EXPECT_EQ(modeIcon(QStringLiteral("cheque")), Icon::receipt);
    // "credit" is not in payModes yet still gets an icon of its own.
    EXPECT_EQ(modeIcon(QStringLiteral("credit")), Icon::rupee);
    EXPECT_EQ(accountIcon(QStringLiteral("bank")), Icon::bank);
    EXPECT_EQ(accountIcon(QStringLiteral("wallet")), Icon::wallet);
    // "locker" is unknown to the kind labels and still gets an icon; the next lines expect it to
    // share the tint of "upi", while "cash" has a different one.
    EXPECT_EQ(accountIcon(QStringLiteral("locker")), Icon::piggyBank);
    EXPECT_EQ(accountTint(QStringLiteral("locker")), QColor::fromRgba(0xFF3D3BF3));
    EXPECT_EQ(accountTint(QStringLiteral("upi")), QColor::fromRgba(0xFF3D3BF3));
    EXPECT_EQ(accountTint(QStringLiteral("cash")), QColor::fromRgba(0xFF12A150));

    // Every icon the money screens draw has ink.
    for (Icon icon : {Icon::banknotes, Icon::qrCode, Icon::creditCard, Icon::piggyBank}) {
        SCOPED_TRACE(int(icon));
        const QImage img = icons::pixmap(icon, Qt::black, 24).toImage();
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                inked += qAlpha(img.pixel(x, y)) > 0;
        EXPECT_GT(inked, 20);
    }
}

TEST(MoneyControls, ChequeChipShowsTheStatusInItsColour)
{
    struct Case {
        const char* status;
        const char* text;
        QRgb color;
    };
    // "lost" is no known status: its text passes through unchanged and it takes the same colour as
    // "cancelled", while "pending" and "deposited" share one colour.
    for (const Case& c : {Case{"cleared", "Cleared", 0xFF12A150}, Case{"pending", "Pending", 0xFFF5A524},
                          Case{"deposited", "Deposited", 0xFFF5A524}, Case{"bounced", "Bounced", 0xFFE5484D},
                          Case{"cancelled", "Cancelled", 0xFF6E6E8A}, Case{"lost", "lost", 0xFF6E6E8A}}) {
        SCOPED_TRACE(c.status);
        ChequeChip chip(QString::fromLatin1(c.status));
        EXPECT_EQ(chip.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(chip.color(), QColor::fromRgba(c.color));
        // The chip's size hint must be wider than its text alone, so the label has room around it
        // and is not clipped.
        EXPECT_GT(chip.sizeHint().width(), chip.fontMetrics().horizontalAdvance(chip.text()));
    }
}

// fraction is value over max kept within 0 to 1: 50 of 200 gives 0.25, 300 of 200 is held at 1,
// and a max of zero or below, or a negative value, gives 0.
TEST(MoneyControls, BarRowFillsTheClampedShare)
{
    struct Case {
        double value;
        double max;
        double share;
    };
    for (const Case& c : {Case{50, 200, 0.25}, Case{300, 200, 1}, Case{200, 200, 1}, Case{50, 0, 0}, Case{50, -10, 0},
                          Case{-5, 100, 0}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.value << " of " << c.max);
        EXPECT_DOUBLE_EQ(BarRow::fraction(c.value, c.max), c.share);
    }

    // Drawn: an empty bar leaves its track faint, a full one is filled to the end.
    const auto barEnd = [](double value, double max) {
        BarRow row({.label = QStringLiteral("Rent"), .value = value, .max = max, .valueText = QStringLiteral("₹1,000.00"),
                    .color = QColor::fromRgba(0xFFE5484D)});
        row.resize(300, row.sizeHint().height());
        const QImage img = row.grab().toImage();
        return img.pixelColor(img.width() - 6, img.height() - 5);
    };
    // 500 of 100 is held at a full share, so the track's far end carries the bar colour exactly;
    // rgb() leaves alpha out of the comparison.
    EXPECT_EQ(barEnd(500, 100).rgb(), QColor::fromRgba(0xFFE5484D).rgb());
    // A max of 0 gives a zero share, so the bar colour never reaches that spot.
    EXPECT_NE(barEnd(10, 0).rgb(), QColor::fromRgba(0xFFE5484D).rgb());
}

TEST(MoneyControls, BarRowRunsItsTapFromMouseAndKeyboard)
{
    int taps = 0;
    // The label cannot fit in 120 px, so this also checks that a cramped row still takes taps.
    BarRow row({.label = QStringLiteral("A very long category name that cannot fit"), .value = 1, .max = 2,
                .valueText = QStringLiteral("₹5.00"), .color = Qt::blue, .onTap = [&] { ++taps; }});
    row.resize(120, row.sizeHint().height());
    QTest::mouseClick(&row, Qt::LeftButton);
    QTest::keyClick(&row, Qt::Key_Return);
    QTest::keyClick(&row, Qt::Key_Space);
    // A left click, Return and Space each run onTap once, giving 3.
    EXPECT_EQ(taps, 3);
    // With an onTap the row takes keyboard focus, which is what lets Return and Space reach it.
    EXPECT_EQ(row.focusPolicy(), Qt::StrongFocus);

    BarRow still({.label = QStringLiteral("Rent"), .value = 1, .max = 2, .valueText = QStringLiteral("₹5.00"), .color = Qt::blue});
    // Without onTap the row is kept out of keyboard focus.
    EXPECT_EQ(still.focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(&still, Qt::LeftButton); // no action: nothing happens
}

TEST(MoneyControls, TintIconIsASquareOfItsSize)
{
    // The icon is a fixed 40 by 40 square whatever it draws.
    TintIcon icon(accountIcon(QStringLiteral("cash")), accountTint(QStringLiteral("cash")), 40);
    EXPECT_EQ(icon.size(), QSize(40, 40));
    QImage img(icon.size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from a transparent image means any pixel the widget does not paint keeps alpha 0,
    // which the corner check relies on.
    img.fill(Qt::transparent);
    icon.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    // The corner stays clear of the rounded square; its middle carries the tint.
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(img.pixel(6, 20)), 0);
}

// Both reads throw AppError while no business is chosen; once one is created and selected, bidR
// returns its id and bizR the stored record.
TEST(MoneyRefs, ReadTheCurrentBusinessAndFailWithoutOne)
{
    fixtures::TestDb t;
    platform::fakes::FakePreferenceStore store;
    RepoBusinessSource source(t.repo);
    // The state gets the test database, a fake preference store and a business source backed by
    // the same repo, so a business created through the repo can be selected.
    AppState state(*t.db, store, source, &t.repo);
    EXPECT_THROW((void)MoneyRef::bidR(state), AppError);
    EXPECT_THROW((void)MoneyRef::bizR(state), AppError);
    const QString id = t.repo.createBusiness(Business{.name = QStringLiteral("Lotus Traders")});
    // Selecting the id makes it the current business that both reads go through.
    state.businessId().select(id);
    EXPECT_EQ(MoneyRef::bidR(state), id);
    EXPECT_EQ(MoneyRef::bizR(state)->name, QStringLiteral("Lotus Traders"));
}

} // namespace
