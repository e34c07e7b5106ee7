/*
 * Tests the shop setup rules for godowns and categories. Each test builds a fresh fixtures::Shop,
 * shapes rows through the repository or through raw SQL, then calls a shopsetup function and
 * checks the stored rows. The godown tests cover when a godown counts as empty, what deleting one
 * keeps, and which godown is the default. The category tests cover case-insensitive existence
 * checks, renames that carry items and expenses along in one change and roll back on failure, and
 * deletions that treat items and expenses differently.
 */
#include "data/shopsetup.h"
#include "support/fixtures.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using shopsetup::CategoryKind;

// One fixed date for every move, so no result depends on the day the tests run.
const QDate day(2024, 5, 10);

QString addGodown(fixtures::Shop& s, const QString& name)
{
    return s.repo.saveGodown(Godown{.businessId = s.bizId, .name = name});
}

// Emptiness is judged per item and per batch, not on the godown's total. Rice +5 with soap -5 nets
// to zero overall but leaves two non-zero items, so the godown is not empty. The "within rounding"
// case leaves 3 - 2.99995 = 0.00005, which still counts as empty.
TEST(GodownDeletionRule, EveryItemAndBatchMustNetToZero)
{
    struct Move {
        // True picks the fixture's rice item and false its soap item.
        bool rice; // else soap
        // An empty optional posts the move without a batch.
        std::optional<QString> batch;
        double qty;
    };
    struct Case {
        const char* name;
        std::vector<Move> moves;
        // The result godownIsEmpty must give for this case.
        bool empty;
    };
    const std::vector<Case> cases = {
        {"no moves", {}, true},
        {"five in, five out", {{true, {}, 5}, {true, {}, -5}}, true},
        {"half a unit left", {{true, {}, 0.5}}, false},
        {"within rounding of zero", {{true, {}, 3}, {true, {}, -2.99995}}, true},
        {"one item up, another down", {{true, {}, 5}, {false, {}, -5}}, false},
        {"one batch up, another down", {{true, QStringLiteral("b1"), 2}, {true, QStringLiteral("b2"), -2}}, false},
        {"each batch back to zero", {{true, QStringLiteral("b1"), 2}, {true, QStringLiteral("b1"), -2}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh shop per case keeps moves from earlier cases out of the sums.
        fixtures::Shop s;
        const QString g = addGodown(s, QStringLiteral("Back room"));
        for (const Move& m : c.moves)
            s.repo.adjustStock(s.bizId, m.rice ? s.riceId : s.soapId, m.batch, day, g, m.qty, QStringLiteral("count"));
        EXPECT_EQ(shopsetup::godownIsEmpty(*s.db, g), c.empty);
    }
}

TEST(GodownDeletionRule, DeletedMovesAndOtherGodownsDoNotCount)
{
    fixtures::Shop s;
    const QString g = addGodown(s, QStringLiteral("Back room"));
    const QString other = addGodown(s, QStringLiteral("Shop floor"));
    // Seven rice in the other godown must not count against g, before or after g's own move is
    // deleted.
    s.repo.adjustStock(s.bizId, s.riceId, {}, day, other, 7, QStringLiteral("count"));
    s.repo.adjustStock(s.bizId, s.riceId, {}, day, g, 4, QStringLiteral("count"));
    EXPECT_FALSE(shopsetup::godownIsEmpty(*s.db, g));
    // Setting deleted_at directly marks g's only move as deleted. From then on it no longer
    // counts, although the row still exists.
    s.db->exec(QStringLiteral("UPDATE stock_moves SET deleted_at = '2024-05-11' WHERE godown_id = ?"), {g});
    EXPECT_TRUE(shopsetup::godownIsEmpty(*s.db, g));

    shopsetup::deleteGodown(*s.db, g);
    for (const Godown& left : s.repo.godowns(s.bizId))
        EXPECT_NE(left.id, g);
    // deleteGodown takes the godown out of the list but leaves its deleted move row in
    // stock_moves.
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE godown_id = ?"), {g}).toInt(), 1);
}

TEST(GodownDefault, MakeDefaultLeavesExactlyOne)
{
    fixtures::Shop s;
    const QString second = addGodown(s, QStringLiteral("Annexe"));
    const QString gone = addGodown(s, QStringLiteral("Old shed"));
    // The old shed is both flagged default and soft-deleted. This checks that making another
    // godown the default clears the flag even on deleted rows, because the count below has no
    // deleted_at filter.
    s.db->exec(QStringLiteral("UPDATE godowns SET is_default = 1, deleted_at = '2024-01-01' WHERE id = ?"), {gone});
    // The godown is taken from the repository's own list, so makeDefaultGodown gets a stored row.
    // The ASSERT stops the test if the id is not found.
    Godown chosen;
    for (const Godown& g : s.repo.godowns(s.bizId)) {
        if (g.id == second)
            chosen = g;
    }
    ASSERT_EQ(chosen.id, second);
    shopsetup::makeDefaultGodown(s.repo, chosen);

    const QList<Godown> list = s.repo.godowns(s.bizId);
    ASSERT_GE(list.size(), 2);
    // The list puts the default godown first.
    EXPECT_EQ(list.first().id, second);
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM godowns WHERE business_id = ? AND is_default = 1"),
                           {s.bizId})
                  .toInt(),
              1);
    EXPECT_EQ(s.repo.defaultGodownId(s.bizId), second);
}

// Inserts the expense row directly with a fixed amount; only its category matters to these tests.
void addExpense(fixtures::Shop& s, const QString& category)
{
    s.db->insert(QStringLiteral("expenses"), {{QStringLiteral("business_id"), s.bizId},
                                              {QStringLiteral("date"), QStringLiteral("2024-05-10")},
                                              {QStringLiteral("category"), category},
                                              {QStringLiteral("amount"), 100.0}});
}

void setItemCategory(fixtures::Shop& s, const QString& itemId, const QVariant& category)
{
    s.db->exec(QStringLiteral("UPDATE items SET category = ? WHERE id = ?"), {category, itemId});
}

TEST(Categories, AddRefusesANameThatDiffersOnlyInCase)
{
    fixtures::Shop s;
    shopsetup::addCategory(*s.db, s.bizId, CategoryKind::items, QStringLiteral("Dairy"));
    setItemCategory(s, s.soapId, QStringLiteral("Toiletries")); // a name that exists only on an item
    // The lookup ignores case, finds names that exist only as item text, keeps items and expenses
    // apart, and matches the whole name, not a prefix.
    EXPECT_TRUE(shopsetup::categoryExists(s.repo, s.bizId, CategoryKind::items, QStringLiteral("dairy")));
    EXPECT_TRUE(shopsetup::categoryExists(s.repo, s.bizId, CategoryKind::items, QStringLiteral("TOILETRIES")));
    EXPECT_FALSE(shopsetup::categoryExists(s.repo, s.bizId, CategoryKind::expenses, QStringLiteral("dairy")));
    EXPECT_FALSE(shopsetup::categoryExists(s.repo, s.bizId, CategoryKind::items, QStringLiteral("Dairy products")));
}

// A rename that changes only the case is allowed. It updates live and soft-deleted items alike,
// and onChange fires once, so the whole rename is reported as a single change.
TEST(Categories, RenameMovesEveryItemIncludingDeletedOnesInOneGo)
{
    fixtures::Shop s;
    shopsetup::addCategory(*s.db, s.bizId, CategoryKind::items, QStringLiteral("Dairy"));
    setItemCategory(s, s.riceId, QStringLiteral("Dairy"));
    setItemCategory(s, s.soapId, QStringLiteral("Dairy"));
    s.repo.deleteItem(s.soapId);
    int changes = 0;
    // Counts change notifications from here on, ignoring the setup above.
    s.db->onChange = [&changes] { ++changes; };

    shopsetup::renameCategory(*s.db, s.bizId, CategoryKind::items, QStringLiteral("Dairy"), QStringLiteral("dairy"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s.repo.itemCategories(s.bizId), QStringList{QStringLiteral("dairy")});
    EXPECT_EQ(s.repo.item(s.riceId)->category, QStringLiteral("dairy"));
    EXPECT_EQ(s.repo.item(s.soapId)->category, QStringLiteral("dairy"));
}

TEST(Categories, RenameOfANameOnlyOnItemsAddsACategoryRow)
{
    fixtures::Shop s;
    setItemCategory(s, s.riceId, QStringLiteral("Grains"));
    // "Grains" exists only on an item. The rename therefore has to create a live "Rice" row in
    // item_categories as well as retext the item.
    shopsetup::renameCategory(*s.db, s.bizId, CategoryKind::items, QStringLiteral("Grains"), QStringLiteral("Rice"));
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM item_categories WHERE business_id = ? AND name = 'Rice' "
                                          "AND deleted_at IS NULL"),
                           {s.bizId})
                  .toInt(),
              1);
    EXPECT_EQ(s.repo.item(s.riceId)->category, QStringLiteral("Rice"));
    EXPECT_FALSE(s.repo.itemCategories(s.bizId).contains(QStringLiteral("Grains")));
}

TEST(Categories, RenameIsAllOrNothing)
{
    fixtures::Shop s;
    shopsetup::addCategory(*s.db, s.bizId, CategoryKind::items, QStringLiteral("Dairy"));
    setItemCategory(s, s.riceId, QStringLiteral("Dairy"));
    // A trigger makes the items update fail after the category row was renamed.
    s.db->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF category ON items "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The rename throws, and afterwards both the category list and the item text still read
    // "Dairy". The category update and the item update therefore commit or roll back together.
    EXPECT_ANY_THROW(
        shopsetup::renameCategory(*s.db, s.bizId, CategoryKind::items, QStringLiteral("Dairy"), QStringLiteral("Milk")));
    EXPECT_EQ(s.repo.itemCategories(s.bizId), QStringList{QStringLiteral("Dairy")});
    EXPECT_EQ(s.repo.item(s.riceId)->category, QStringLiteral("Dairy"));
}

TEST(Categories, RenameIntoAnExistingExpenseNameMerges)
{
    fixtures::Shop s;
    // Soft-deletes the fixture's expense categories, so the list holds only the names this test
    // adds.
    for (const QString& name : s.repo.expenseCategories(s.bizId))
        s.db->exec(QStringLiteral("UPDATE expense_categories SET deleted_at = '2024-01-01' WHERE name = ?"), {name});
    shopsetup::addCategory(*s.db, s.bizId, CategoryKind::expenses, QStringLiteral("Rent"));
    shopsetup::addCategory(*s.db, s.bizId, CategoryKind::expenses, QStringLiteral("Tea & Snacks"));
    addExpense(s, QStringLiteral("Tea & Snacks"));
    addExpense(s, QStringLiteral("Tea & Snacks"));
    shopsetup::renameCategory(*s.db, s.bizId, CategoryKind::expenses, QStringLiteral("Tea & Snacks"),
                              QStringLiteral("Rent"));
    // Renaming onto an existing name keeps both rows, so "Rent" is listed twice. Both former "Tea
    // & Snacks" expenses now count under "Rent", giving a usage of 2.
    EXPECT_EQ(s.repo.expenseCategories(s.bizId), (QStringList{QStringLiteral("Rent"), QStringLiteral("Rent")}));
    EXPECT_EQ(shopsetup::categoryUsage(*s.db, s.bizId, CategoryKind::expenses, QStringLiteral("Rent")), 2);
}

TEST(Categories, DeleteClearsItemsButExpensesKeepTheirText)
{
    fixtures::Shop s;
    shopsetup::addCategory(*s.db, s.bizId, CategoryKind::items, QStringLiteral("Dairy"));
    setItemCategory(s, s.riceId, QStringLiteral("Dairy"));
    setItemCategory(s, s.soapId, QStringLiteral("Dairy"));
    setItemCategory(s, s.serviceId, QStringLiteral("dairy")); // names match exactly, not by case
    // Usage matches exactly: the service item's "dairy" is not counted, so only rice and soap make
    // up the 2.
    EXPECT_EQ(shopsetup::categoryUsage(*s.db, s.bizId, CategoryKind::items, QStringLiteral("Dairy")), 2);
    shopsetup::deleteCategory(*s.db, s.bizId, CategoryKind::items, QStringLiteral("Dairy"));
    EXPECT_EQ(s.repo.item(s.riceId)->category, std::nullopt);
    EXPECT_EQ(s.repo.item(s.soapId)->category, std::nullopt);
    EXPECT_EQ(s.repo.item(s.serviceId)->category, QStringLiteral("dairy"));
    // The list still shows "dairy", a name that now exists only on the service item.
    EXPECT_EQ(s.repo.itemCategories(s.bizId), QStringList{QStringLiteral("dairy")});

    shopsetup::addCategory(*s.db, s.bizId, CategoryKind::expenses, QStringLiteral("Chai"));
    addExpense(s, QStringLiteral("Chai"));
    addExpense(s, QStringLiteral("Chai"));
    shopsetup::deleteCategory(*s.db, s.bizId, CategoryKind::expenses, QStringLiteral("Chai"));
    EXPECT_FALSE(s.repo.expenseCategories(s.bizId).contains(QStringLiteral("Chai")));
    // Deleting an expense category removes it from the list but leaves the text on both expense
    // rows.
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE category = 'Chai'")).toInt(), 2);
}

} // namespace
