/*
 * Checks how a party tile is labelled and how the tile list reacts to input. One test builds
 * subtitles from a party's phone, group, city and type. The others drive a `PartyTileList` showing
 * two parties: clicks, the quick-actions button, a context-menu request, selection and each row's
 * display text.
 */
#include "features/parties/party_tile.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using parties::partyTileSubtitle;

// The cases show the rules: a phone pushes the city out, so the subtitle is phone · group. Without
// a phone it is group · city. Blank or whitespace-only texts count as missing. With nothing left,
// the party type is named, and a default-typed party reads as "Customer".
TEST(PartyTile, SubtitleShowsPhoneGroupAndCityOnlyWithoutAPhone)
{
    struct Case {
        const char* name;
        Party party;
        const char* subtitle;
    };
    const std::optional<QString> phone = QStringLiteral("9876543210");
    const std::optional<QString> group = QStringLiteral("Wholesale");
    const std::optional<QString> city = QStringLiteral("Pune");
    for (const Case& c : {Case{"all three", Party{.phone = phone, .city = city, .groupName = group}, "9876543210 · Wholesale"},
                          Case{"no phone", Party{.city = city, .groupName = group}, "Wholesale · Pune"},
                          Case{"city alone", Party{.city = city}, "Pune"},
                          Case{"blank texts", Party{.phone = QStringLiteral(" "), .city = QString(), .groupName = QString()}, "Customer"},
                          Case{"none, supplier", Party{.type = QStringLiteral("supplier")}, "Supplier"},
                          Case{"none, both", Party{.type = QStringLiteral("both")}, "Customer & supplier"}}) {
        SCOPED_TRACE(c.name);
        // The expected texts hold a non-ASCII middle dot and are decoded as UTF-8.
        EXPECT_EQ(partyTileSubtitle(c.party), QString::fromUtf8(c.subtitle));
    }
}

class TileList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed size gives the rows real geometry, so `visualRect` returns areas a click can
        // land in.
        list.resize(600, 400);
        // A balance of 0.004 rounds to a settled ₹0.00, and -250 reads as "To pay ₹250.00", as the
        // end of the test checks.
        list.partyModel()->setRows({Party{.id = QStringLiteral("a"), .name = QStringLiteral("Asha"), .balance = 0.004},
                                       Party{.id = QStringLiteral("b"), .name = QStringLiteral("Bharat"), .balance = -250}});
        list.show();
        // Lets the shown list lay itself out before any row rectangle is asked for.
        QCoreApplication::processEvents();
    }
    // Viewport coordinates of a row, the space `QTest::mouseClick` on the viewport expects.
    [[nodiscard]] QRect rowRect(int row) const { return list.visualRect(list.model()->index(row, 0)); }

    parties::PartyTileList list;
};

TEST_F(TileList, TapButtonAndSecondaryClick)
{
    QSignalSpy tapped(&list, &parties::PartyTileList::tapped);
    QSignalSpy quick(&list, &parties::PartyTileList::quickActions);

    // A plain left click on a row emits `tapped` carrying that row's party.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowRect(1).center());
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped[0][0].value<Party>().id, QStringLiteral("b"));

    // Without its button the whole row is the tap target.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, parties::PartyTileDelegate::buttonRect(rowRect(0)).center());
    EXPECT_EQ(tapped.size(), 2);
    EXPECT_EQ(quick.size(), 0);

    // Once the button is on, a click inside its rectangle emits `quickActions` instead of
    // `tapped`.
    list.tileDelegate()->setQuickActionsButton(true);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, parties::PartyTileDelegate::buttonRect(rowRect(0)).center());
    EXPECT_EQ(tapped.size(), 2);
    ASSERT_EQ(quick.size(), 1);
    EXPECT_EQ(quick[0][0].value<Party>().id, QStringLiteral("a"));

    // Emitted directly rather than by right-clicking; the list maps the point to the row under it
    // and sends that party to `quickActions`.
    Q_EMIT list.customContextMenuRequested(rowRect(1).center());
    ASSERT_EQ(quick.size(), 2);
    EXPECT_EQ(quick[1][0].value<Party>().id, QStringLiteral("b"));

    list.partyModel()->setSelectedId(QStringLiteral("b"));
    EXPECT_TRUE(list.partyModel()->isSelected(1));
    // A row's display text joins the name with the balance wording and amount.
    EXPECT_EQ(list.model()->index(1, 0).data().toString(), QStringLiteral("Bharat, To pay ₹250.00"));
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), QStringLiteral("Asha, Settled ₹0.00"));
}

} // namespace
