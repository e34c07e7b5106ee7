/*
 * Checks how the PDF font set is built from application assets. The fixture reads the three
 * shipped font files from Qt resources into a map, and load() passes that map to
 * PdfFonts::loadFrom as the asset reader, so a test can blank or corrupt one entry before loading.
 * The tests cover the shared process-wide set, which faces are required and which only drop the
 * fallback, the optional maker mark picture, and how the credit line is measured and aligned.
 */
#include "services/pdf_fonts.h"

#include "core/errors.h"

#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>

namespace {

// Assets as the application ships them, or replaced per test.
class PdfFontsLoading : public ::testing::Test {
protected:
    // Asset bytes keyed by path without the ":/" resource prefix, the same key the loader asks
    // for.
    QHash<QString, QByteArray> assets;

    void SetUp() override
    {
        // ASSERT_TRUE here aborts the fixture, so no test runs with a face absent from the
        // resource bundle.
        for (const char* name : {"NotoSans-Regular", "NotoSans-Bold", "NotoSansDevanagari-Regular"}) {
            const QString asset = QStringLiteral("assets/fonts/%1.ttf").arg(QLatin1String(name));
            QFile f(QStringLiteral(":/") + asset);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing resource " << asset.toStdString();
            assets.insert(asset, f.readAll());
        }
    }

    [[nodiscard]] PdfFonts load() const
    {
        // QHash::value returns an empty QByteArray for any key not in the map, which is how a
        // missing asset reaches loadFrom.
        return PdfFonts::loadFrom([this](const QString& asset) { return assets.value(asset); });
    }

    // Encodes a solid-colour picture as PNG bytes, giving the mark and the credit line a real
    // image to work with.
    static QByteArray png(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

TEST_F(PdfFontsLoading, TheProcessWideSetIsLoadedOnceFromTheAppAssets)
{
    const PdfFonts& first = PdfFonts::load();
    // Comparing addresses rather than values shows that load() hands back one shared object.
    EXPECT_EQ(&PdfFonts::load(), &first); // the second PDF does not read the assets again
    EXPECT_EQ(first.regular, QStringLiteral("Noto Sans"));
    EXPECT_EQ(first.bold, QStringLiteral("Noto Sans"));
    EXPECT_EQ(first.devanagari, QStringLiteral("Noto Sans Devanagari"));
    const pdf::FontTheme theme = first.theme();
    EXPECT_EQ(theme.fallback, QStringList{QStringLiteral("Noto Sans Devanagari")});
}

TEST_F(PdfFontsLoading, AMissingOrBrokenDevanagariFaceOnlyDropsTheFallback)
{
    const QString devanagari = QStringLiteral("assets/fonts/NotoSansDevanagari-Regular.ttf");
    // An empty array stands for a missing file and the text for a broken one; both must leave the
    // regular face loaded.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a font at all")}) {
        SCOPED_TRACE(bytes.toStdString());
        assets[devanagari] = bytes;
        const PdfFonts fonts = load();
        EXPECT_EQ(fonts.regular, QStringLiteral("Noto Sans"));
        EXPECT_TRUE(fonts.devanagari.isEmpty());
        EXPECT_TRUE(fonts.theme().fallback.isEmpty());
    }
}

TEST_F(PdfFontsLoading, AMissingOrBrokenRegularOrBoldFaceFails)
{
    for (const char* name : {"NotoSans-Regular", "NotoSans-Bold"}) {
        for (const QByteArray& bytes : {QByteArray(), QByteArray("garbage")}) {
            SCOPED_TRACE(std::string(name) + " as '" + bytes.toStdString() + "'");
            // A copy per case, so each case breaks exactly one face and the fixture map stays
            // whole for the next case.
            auto broken = assets;
            broken[QStringLiteral("assets/fonts/%1.ttf").arg(QLatin1String(name))] = bytes;
            EXPECT_THROW(static_cast<void>(PdfFonts::loadFrom([&](const QString& a) { return broken.value(a); })), AppError);
        }
    }
}

TEST_F(PdfFontsLoading, TheMakerMarkIsKeptOnlyWhenItIsAPicture)
{
    const QString mark = QStringLiteral("assets/brand/ombrevale-mark.png");
    // The fixture never inserts a mark asset, so the first load sees none.
    EXPECT_TRUE(load().mark.isEmpty());
    assets[mark] = "not a picture";
    EXPECT_TRUE(load().mark.isEmpty());
    assets[mark] = png(40, 20);
    EXPECT_EQ(load().mark, assets[mark]);
}

TEST_F(PdfFontsLoading, CreditLineStartsWithTheMarkWhenThereIsOne)
{
    const pdf::Env env{PdfFonts::load().theme()};
    // An empty mark argument yields the text alone, so its width must equal the bare text's
    // natural width.
    const auto plain = pdf_fonts::ombrevaleCredit(7.5, false, QColor(0x75, 0x75, 0x75), {});
    const auto marked = pdf_fonts::ombrevaleCredit(7.5, false, QColor(0x75, 0x75, 0x75), png(40, 20));
    const double text = pdf::Text(QStringLiteral("Made with Kestrune by Ombrevale · ombrevale.example"), {.size = 7.5}).naturalWidth(env);
    EXPECT_NEAR(plain->naturalWidth(env), text, 1e-6);
    // The mark is 7.5 + 2 high, twice as wide, then 3 points of space.
    EXPECT_NEAR(marked->naturalWidth(env), 2 * 9.5 + 3 + text, 1e-6);

    const auto centred = pdf_fonts::ombrevaleCredit(7.5, true, Qt::black, {});
    const auto* row = dynamic_cast<const pdf::Row*>(centred.get());
    ASSERT_NE(row, nullptr);
    // value(0).first is the x of the row's first child: centred in 300 points, text of width w
    // starts at (300 - w) / 2, while the uncentred line starts at 0.
    EXPECT_NEAR(row->arrange(env, 300).value(0).first, (300 - text) / 2, 1e-6);
    const auto* left = dynamic_cast<const pdf::Row*>(plain.get());
    EXPECT_NEAR(left->arrange(env, 300).value(0).first, 0, 1e-9);
}

} // namespace
