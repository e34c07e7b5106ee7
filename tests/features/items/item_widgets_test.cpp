/*
 * Tests the item display widgets and the helpers behind them: avatar initials and pictures, the
 * expiry chip, stock text and the stat block. Most widgets are checked through pure helpers or
 * look structs such as stockLook, daysToExpiry and ExpiryChip::look, and then built for real to
 * confirm their size, font or rendering. Expiry tests pass a fixed today so the day counts do not
 * drift. The Hindi test switches the global language and sets it back to English at the end, so
 * later tests keep reading English text.
 */
#include "items_fixture.h"

#include "core/i18n.h"
#include "features/items/item_widgets.h"
#include "ui/theme.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using items::ExpiryChip;
using items::ItemAvatar;

// Expected colours come from the theme's fixed palette, so tests compare exact QColor values, not
// names.
const QColor red = theme::argb(theme::fixed::red);
const QColor green = theme::argb(theme::fixed::green);
const QColor amber = theme::argb(theme::fixed::amber);
const QColor grey = theme::argb(theme::fixed::grey);

TEST(ItemAvatar, Initials)
{
    struct Case {
        const char* name;
        const char* initials;
    };
    // Initials take the first letter of each of the first two words, split on any whitespace and
    // upper-cased. A word starting with a digit gives just that digit, as in 7up → 7; a name with
    // no words gives ?.
    for (const Case& c : {Case{"  tea   leaves ", "TL"}, Case{"7up", "7"}, Case{"", "?"}, Case{" \t\n ", "?"},
                          Case{"basmati rice 5 kg", "BR"}, Case{"sugar", "S"}, Case{"tea\tmasala", "TM"},
                          Case{"चाय पत्ती", "चप"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemAvatar::initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials));
    }
}

// The expiry pill against a fixed today, 15 February 2025.
TEST(ExpiryChip, ColourAndTextByDaysLeft)
{
    // Day counts run from this fixed date; with it, 2025-03-17 is 30 days ahead and 2025-03-18 is
    // 31.
    const QDate today(2025, 2, 15);
    struct Case {
        const char* name;
        std::optional<QString> expiry;
        const char* text;
        QColor color;
        bool pill;
    };
    const std::vector<Case> cases = {
        {"today", QString("2025-02-15"), "15/02/2025 · today", amber, true},
        {"tomorrow still says days", QString("2025-02-16"), "16/02/2025 · 1 days", amber, true},
        {"30 days ahead is amber", QString("2025-03-17"), "17/03/2025 · 30 days", amber, true},
        {"31 days ahead is green", QString("2025-03-18"), "18/03/2025", green, true},
        {"yesterday", QString("2025-02-14"), "Expired 14/02/2025", red, true},
        {"a time of day counts by its date", QString("2025-02-15T18:30:00"), "15/02/2025 · today", amber, true},
        {"a time after a blank too", QString("2025-02-14 23:59:59"), "Expired 14/02/2025", red, true},
        {"day first is no date", QString("31-02-2025"), "No expiry", grey, false},
        {"a word", QString("soon"), "No expiry", grey, false},
        {"an impossible date", QString("2025-02-30"), "No expiry", grey, false},
        {"blank", QString(""), "No expiry", grey, false},
        {"none", std::nullopt, "No expiry", grey, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExpiryChip chip(c.expiry, today);
        EXPECT_EQ(chip.look().text, QString::fromUtf8(c.text));
        EXPECT_EQ(chip.look().color, c.color);
        EXPECT_EQ(chip.look().pill, c.pill);
        EXPECT_GT(chip.sizeHint().width(), 0);
    }
    EXPECT_EQ(items::daysToExpiry(QString("2025-02-15T00:00:01"), today), 0);
    // 2024 is a leap year, so the same calendar day one year back is 366 days earlier.
    EXPECT_EQ(items::daysToExpiry(QString("2024-02-15"), today), -366);
}

TEST(ExpiryChip, ReadsHindi)
{
    // The language is global state, so it is set back to English at the end of the test.
    i18n::setCurrentLang(QStringLiteral("hi"));
    const QDate today(2025, 2, 15);
    EXPECT_EQ(ExpiryChip(QString("2025-02-15"), today).look().text, QStringLiteral("15/02/2025 · आज"));
    EXPECT_EQ(ExpiryChip(QString("2025-02-25"), today).look().text, QStringLiteral("25/02/2025 · 10 दिन"));
    EXPECT_EQ(ExpiryChip(std::nullopt, today).look().text, QStringLiteral("एक्सपायरी नहीं"));
    i18n::setCurrentLang(QStringLiteral("en"));
}

TEST(StockText, TextAndColour)
{
    struct Case {
        const char* name;
        Item item;
        const char* text;
        // An invalid QColor means the label keeps the colour its owner gives it rather than a
        // fixed one.
        QColor color; // invalid: the owner's own colour
    };
    const std::vector<Case> cases = {
        {"zero is red even below a negative low mark", Item{.unit = "PCS", .lowStock = -1, .stock = 0}, "0 PCS", red},
        {"half a unit above a zero low mark", Item{.unit = "KGS", .lowStock = 0, .stock = 0.5}, "0.5 KGS", QColor()},
        {"at the low mark", Item{.unit = "PCS", .lowStock = 5, .stock = 5}, "5 PCS", red},
        {"negative", Item{.unit = "PCS", .stock = -3}, "-3 PCS", red},
        {"plenty", Item{.unit = "PCS", .lowStock = 5, .stock = 12}, "12 PCS", QColor()},
        {"a service with moves", Item{.type = "service", .stock = 4}, "Service", grey},
        {"not tracked", Item{.unit = "PCS", .trackStock = false, .stock = -2}, "Not tracked", grey},
    };
    QFont base;
    base.setPixelSize(13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const items::StockLook look = items::stockLook(c.item);
        EXPECT_EQ(look.text, QString::fromUtf8(c.text));
        EXPECT_EQ(look.color, c.color);
        // The label must show the same text as stockLook and keep the 13-pixel size of the font it
        // was given.
        const items::StockText label(c.item, base);
        EXPECT_EQ(label.text(), look.text);
        EXPECT_EQ(label.font().pixelSize(), 13);
    }
}

// Pictures are read only from small regular files that decode; everything else shows the square.
TEST(ItemAvatar, PictureOrSquare)
{
    testenv::TempDir dir;
    const QString photo = dir.file("tea.png");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(photo));
    const QString text = dir.file("notes.png");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString gone = dir.file("gone.png");
    // Makes a folder with a .png name so the avatar must check that the path is a regular file,
    // not trust the extension.
    QDir().mkpath(dir.file("folder.png"));

    struct Case {
        const char* name;
        QString type;
        std::optional<QString> path;
        bool picture;
    };
    const std::vector<Case> cases = {
        {"product with a picture", "product", photo, true},
        {"service with a picture", "service", photo, true},
        {"deleted file", "product", gone, false},
        {"file that is not a picture", "service", text, false},
        {"folder", "product", dir.file("folder.png"), false},
        {"device", "product", QString("/dev/zero"), false},
        {"no path", "service", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemAvatar avatar(Item{.name = "tea leaves", .type = c.type, .imagePath = c.path}, 44);
        EXPECT_EQ(avatar.showsPicture(), c.picture);
        EXPECT_EQ(avatar.isService(), c.type == u"service");
        EXPECT_EQ(avatar.size(), QSize(44, 44));
        // Every case must still render a non-empty image, whether it shows the picture or the
        // square.
        EXPECT_FALSE(avatar.grab().isNull());
    }
}

TEST(StatBlock, LabelOverValue)
{
    items::StatBlock plain(QStringLiteral("Stock"), QStringLiteral("12 PCS"));
    items::StatBlock large(QStringLiteral("Stock"), QStringLiteral("12 PCS"), red, true);
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("stat_label"))->text(), QStringLiteral("Stock"));
    EXPECT_EQ(plain.valueLabel()->text(), QStringLiteral("12 PCS"));
    // The large variant must use a bigger value font and carry the given colour in its style
    // sheet.
    EXPECT_GT(large.valueLabel()->font().pixelSize(), plain.valueLabel()->font().pixelSize());
    EXPECT_TRUE(large.valueLabel()->styleSheet().contains(red.name()));
}

} // namespace
