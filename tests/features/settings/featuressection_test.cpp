/*
 * Tests the settings pages for feature switches, loyalty points, godowns and item and expense
 * categories, first through the free loyalty helpers and then through the pages themselves.
 * SectionTest gives each test a new business and opens one settings route. Its helpers click named
 * buttons, read the business back from the repository, read the toast, and confirm the newest
 * dialog. Every action is followed by AppFixture::settle before anything is checked, so the checks
 * see what the page stored and the widgets it rebuilt.
 */
#include "core/business.h"
#include "features/appfixture.h"
#include "features/settings/featuressection.h"
#include "features/settings/settingscontrols.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using settings::CategoriesSection;
using settings::FeaturesSection;
using settings::GodownsSection;
using shopsetup::CategoryKind;

TEST(Loyalty, EntriesAndTheExampleLine)
{
    struct Case {
        const char* text;
        std::optional<double> stored;
    };
    const Case cases[] = {{"2.5", 2.5}, {"1,000", 1000}, {"0", 0}, {".", 0}, {"-", 0}, {"abc", 0}, {"-3", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(settings::loyaltyEntry(QString::fromUtf8(c.text)), c.stored);
    }
    EXPECT_EQ(settings::loyaltyExample(1, 1), QStringLiteral("Example: a ₹1,000 bill earns 10 points, worth ₹10.00."));
    EXPECT_EQ(settings::loyaltyExample(2.5, 0.5), QStringLiteral("Example: a ₹1,000 bill earns 25 points, worth ₹12.50."));
}

class SectionTest : public ::testing::Test {
protected:
    // Each test starts from one freshly added business, and its id keys every later repository
    // read.
    void SetUp() override { bizId = app.addBusiness(QStringLiteral("Lotus Traders")); }
    template <class T>
    T* open(const QString& key, const QString& name)
    {
        // The route is the settings prefix plus the section key. The returned pointer is checked
        // by the caller where a test needs the section.
        app.open(1000, QStringLiteral("/settings/") + key);
        return app.find<T>(name);
    }
    void click(const QString& name)
    {
        auto* b = app.find<QAbstractButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        AppFixture::settle();
    }
    // Reads the business again from the repository on every call, so a check sees what was written
    // rather than what the page holds.
    [[nodiscard]] Business stored() const { return *app.repo->business(bizId); }
    // Returns an empty string when the toast bar or its label is absent, or when the bar is
    // hidden.
    [[nodiscard]] QString toastText() const
    {
        auto* bar = app.window->findChild<QWidget*>(QStringLiteral("toast"));
        auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("toast_text")) : nullptr;
        return label && bar->isVisible() ? label->text() : QString();
    }
    // Answers the newest overlay's question as its confirming button would.
    void answerYes()
    {
        // Needs at least one open overlay and finishes only the last one in the list.
        const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
        ASSERT_FALSE(open.isEmpty());
        open.last()->finish(true);
        AppFixture::settle();
    }
    // A default Godown with an empty id stands for "no godown by that name", and the tests rely on
    // this.
    [[nodiscard]] Godown godownNamed(const QString& name) const
    {
        for (const Godown& g : app.repo->godowns(bizId)) {
            if (g.name == name)
                return g;
        }
        return {};
    }

    AppFixture app;
    QString bizId;
};

// For each switch the test checks the shown default, clicks it, and expects the stored key to hold
// the opposite. The switch is looked up again after the click so that the widget now on screen is
// the one checked.
TEST_F(SectionTest, FeatureSwitchesShowDefaultsAndStoreTheirKeys)
{
    open<FeaturesSection>(QStringLiteral("features"), QStringLiteral("features_section"));
    struct Case {
        const char* key;
        bool shown;
    };
    const Case cases[] = {{"enable_wholesale", true},      {"enable_batch", false},          {"enable_serial", false},
                          {"enable_godowns", false},       {"allow_negative_stock", true},   {"challan_reduces_stock", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString name = QStringLiteral("feature_") + QString::fromLatin1(c.key);
        auto* sw = app.find<SettingSwitch>(name);
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->value(), c.shown);
        click(name);
        EXPECT_EQ(stored().settings.value(QString::fromLatin1(c.key)).toBool(), !c.shown);
        EXPECT_EQ(app.find<SettingSwitch>(name)->value(), !c.shown);
    }
    // Loyalty starts off, and its earn-rate control does not exist at all until loyalty is on.
    EXPECT_FALSE(app.find<SettingSwitch>(QStringLiteral("feature_loyalty"))->value());
    EXPECT_EQ(app.find<QWidget>(QStringLiteral("feature_loyalty_earn")), nullptr);
}

// Switching loyalty on stores an earn rate of 1. A rejected entry (-3, see loyaltyEntry) leaves
// the stored value as it was. Switching off stores 0, and switching back on restores 1 rather than
// the 2.5 entered earlier.
TEST_F(SectionTest, LoyaltyRateComesBackAsOneAndBadNumbersChangeNothing)
{
    auto* s = open<FeaturesSection>(QStringLiteral("features"), QStringLiteral("features_section"));
    click(QStringLiteral("feature_loyalty"));
    EXPECT_EQ(stored().settings.value(u"loyalty_earn_pct").toDouble(), 1.0);
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("feature_loyalty_earn_value"))->text(), QStringLiteral("1 / ₹100"));

    s->enterLoyalty(QStringLiteral("loyalty_earn_pct"), QStringLiteral("2.5"));
    AppFixture::settle();
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("feature_loyalty_earn_value"))->text(), QStringLiteral("2.5 / ₹100"));
    EXPECT_EQ(toastText(), QStringLiteral("Saved"));

    const QString before = stored().settings.value(u"loyalty_point_value").toString();
    s->enterLoyalty(QStringLiteral("loyalty_point_value"), QStringLiteral("-3"));
    AppFixture::settle();
    EXPECT_EQ(stored().settings.value(u"loyalty_point_value").toString(), before);

    click(QStringLiteral("feature_loyalty"));
    EXPECT_EQ(stored().settings.value(u"loyalty_earn_pct").toDouble(), 0.0);
    click(QStringLiteral("feature_loyalty"));
    EXPECT_EQ(stored().settings.value(u"loyalty_earn_pct").toDouble(), 1.0);
}

TEST_F(SectionTest, GodownDeletionFollowsTheStockInIt)
{
    // While the godown feature is off, the page shows a notice and no move-stock control.
    auto* s = open<GodownsSection>(QStringLiteral("godowns"), QStringLiteral("godowns_section"));
    ASSERT_NE(s, nullptr);
    EXPECT_NE(app.find<QWidget>(QStringLiteral("godowns_notice")), nullptr);
    EXPECT_EQ(app.find<QWidget>(QStringLiteral("godowns_move_stock")), nullptr);

    // A nullopt id makes saveEdited add a new godown, which does not become the default.
    s->saveEdited(std::nullopt, QStringLiteral("Back room"), QString());
    AppFixture::settle();
    EXPECT_EQ(toastText(), QStringLiteral("Godown saved"));
    const Godown back = godownNamed(QStringLiteral("Back room"));
    ASSERT_FALSE(back.id.isEmpty());
    EXPECT_FALSE(back.isDefault);

    const QString rice = app.repo->saveItem(Item{.businessId = bizId, .name = "Rice"});
    const QString dal = app.repo->saveItem(Item{.businessId = bizId, .name = "Dal"});
    const QDate day = QDate::currentDate();
    // Any stock left in the godown blocks deletion with a toast, and no confirmation is opened.
    app.repo->adjustStock(bizId, rice, {}, day, back.id, 0.5, QStringLiteral("count"));
    AppFixture::settle();
    s->remove(back);
    AppFixture::settle();
    EXPECT_EQ(toastText(), QStringLiteral("This godown still has stock. Move the stock to another godown first."));
    EXPECT_TRUE(ui::openOverlays(app.window.get()).isEmpty());

    // Half a unit out: rice nets to zero, but +5 of rice and -5 of dal still hold stock.
    app.repo->adjustStock(bizId, rice, {}, day, back.id, -0.5, QStringLiteral("count"));
    app.repo->adjustStock(bizId, rice, {}, day, back.id, 5, QStringLiteral("count"));
    app.repo->adjustStock(bizId, dal, {}, day, back.id, -5, QStringLiteral("count"));
    // Stock is judged per item: rice is now +5 and dal is -5, so their sum is zero, yet the godown
    // still counts as holding stock.
    s->remove(back);
    AppFixture::settle();
    EXPECT_TRUE(ui::openOverlays(app.window.get()).isEmpty());

    app.repo->adjustStock(bizId, rice, {}, day, back.id, -5, QStringLiteral("count"));
    app.repo->adjustStock(bizId, dal, {}, day, back.id, 5, QStringLiteral("count"));
    // Only once every item nets to zero does removal ask for confirmation. Deletion happens after
    // the answer.
    s->remove(back);
    AppFixture::settle();
    answerYes();
    EXPECT_EQ(toastText(), QStringLiteral("Godown deleted"));
    EXPECT_TRUE(godownNamed(QStringLiteral("Back room")).id.isEmpty());
}

TEST_F(SectionTest, MakeDefaultLeavesOneDefaultAndBlanksAreIgnored)
{
    auto* s = open<GodownsSection>(QStringLiteral("godowns"), QStringLiteral("godowns_section"));
    // A name of only spaces adds nothing, so the list keeps just the one godown the business
    // already had.
    s->saveEdited(std::nullopt, QStringLiteral("   "), QStringLiteral("Somewhere"));
    AppFixture::settle();
    EXPECT_EQ(app.repo->godowns(bizId).size(), 1);
    s->saveEdited(std::nullopt, QStringLiteral("Annexe"), QStringLiteral(" Lane 4 "));
    AppFixture::settle();
    const Godown annexe = godownNamed(QStringLiteral("Annexe"));
    // The address is stored trimmed.
    EXPECT_EQ(annexe.address, QStringLiteral("Lane 4"));
    // Making Annexe the default moves it to the front of the list, leaves exactly one default, and
    // removes Annexe's own make-default button.
    click(QStringLiteral("godown_make_default_Annexe"));
    const QList<Godown> list = app.repo->godowns(bizId);
    EXPECT_EQ(list.first().id, annexe.id);
    int defaults = 0;
    for (const Godown& g : list)
        defaults += g.isDefault ? 1 : 0;
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(toastText(), QStringLiteral("Annexe is now the default godown"));
    EXPECT_EQ(app.find<QWidget>(QStringLiteral("godown_make_default_Annexe")), nullptr);

    // Turning godowns on stores the flag, which swaps the notice for the move-stock control.
    click(QStringLiteral("godowns_turn_on"));
    EXPECT_TRUE(stored().enableGodowns());
    EXPECT_EQ(app.find<QWidget>(QStringLiteral("godowns_notice")), nullptr);
    EXPECT_NE(app.find<QWidget>(QStringLiteral("godowns_move_stock")), nullptr);
}

TEST_F(SectionTest, CategoriesAddRenameAndDelete)
{
    auto* s = open<CategoriesSection>(QStringLiteral("categories"), QStringLiteral("categories_section"));
    // The name is trimmed. The duplicate check that follows ignores case, so "dairy" is refused
    // against "Dairy".
    s->addNamed(QStringLiteral(" Dairy "));
    AppFixture::settle();
    EXPECT_EQ(toastText(), QStringLiteral("Category added"));
    s->addNamed(QStringLiteral("dairy"));
    AppFixture::settle();
    EXPECT_EQ(toastText(), QStringLiteral("This category already exists"));
    EXPECT_EQ(app.repo->itemCategories(bizId), QStringList{QStringLiteral("Dairy")});

    QStringList ids;
    for (const char* name : {"Milk", "Curd", "Paneer"})
        ids << app.repo->saveItem(Item{.businessId = bizId, .name = name, .category = QStringLiteral("Dairy")});
    AppFixture::settle();
    // The usage label counts the items filed under the category.
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("category_usage_Dairy"))->text(), QStringLiteral("3 items"));

    // Renaming carries every item in the category over to the new name.
    s->renameTo(QStringLiteral("Dairy"), QStringLiteral("Milk products"));
    AppFixture::settle();
    EXPECT_EQ(toastText(), QStringLiteral("Category renamed"));
    for (const QString& id : ids)
        EXPECT_EQ(app.repo->item(id)->category, QStringLiteral("Milk products"));

    // Deleting clears the category on its items, leaving no value, and the empty-state widget
    // appears once no category is left.
    s->remove(QStringLiteral("Milk products"));
    AppFixture::settle();
    answerYes();
    EXPECT_EQ(toastText(), QStringLiteral("Category deleted"));
    for (const QString& id : ids)
        EXPECT_EQ(app.repo->item(id)->category, std::nullopt);
    EXPECT_TRUE(app.repo->itemCategories(bizId).isEmpty());
    EXPECT_NE(app.find<QWidget>(QStringLiteral("categories_empty")), nullptr);

    // Expense categories are handled separately. The expense row is inserted directly, and
    // deleting the category removes it from the list but leaves the text on existing expenses
    // unchanged.
    s->showKind(CategoryKind::expenses);
    AppFixture::settle();
    s->addNamed(QStringLiteral("Chai"));
    AppFixture::settle();
    app.repo->db().insert(QStringLiteral("expenses"), {{QStringLiteral("business_id"), bizId},
                                                       {QStringLiteral("date"), QStringLiteral("2025-05-10")},
                                                       {QStringLiteral("category"), QStringLiteral("Chai")},
                                                       {QStringLiteral("amount"), 40.0}});
    s->remove(QStringLiteral("Chai"));
    AppFixture::settle();
    answerYes();
    EXPECT_FALSE(app.repo->expenseCategories(bizId).contains(QStringLiteral("Chai")));
    EXPECT_EQ(app.repo->db().scalar(QStringLiteral("SELECT category FROM expenses")).toString(), QStringLiteral("Chai"));
}

} // namespace
