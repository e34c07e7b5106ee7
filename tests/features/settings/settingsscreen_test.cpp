#include "core/business.h"
#include "core/i18n.h"
#include "features/appfixture.h"
#include "features/settings/settingsbody.h"
#include "features/settings/settingscatalog.h"
#include "features/settings/settingsscreen.h"
#include "features/settings/settingssectionscreen.h"
#include "ui/controls/apppage.h"
#include "ui/controls/appfield.h"
#include "ui/focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using settings::SettingsBody;
using settings::SettingsScreen;
using settings::SettingsSectionScreen;

class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bizId = app.addBusiness(QStringLiteral("kirana stores"), QStringLiteral("27AAPFU0939F1ZV"),
                                QStringLiteral("98765 43210"));
    }
    [[nodiscard]] SettingsScreen* hub() const { return qobject_cast<SettingsScreen*>(app.page()); }
    void click(const QString& name)
    {
        auto* b = app.find<QAbstractButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        AppFixture::settle();
    }
    [[nodiscard]] static bool hasLabel(QWidget* root, const QString& text)
    {
        for (QLabel* l : root->findChildren<QLabel*>()) {
            if (l->text() == text && l->isVisibleTo(root))
                return true;
        }
        return false;
    }

    AppFixture app;
    QString bizId;
};

TEST_F(SettingsScreenTest, TheQueryPicksTheSectionShownBesideTheList)
{
    app.open(1200, QStringLiteral("/settings?s=audit"));
    ASSERT_NE(hub(), nullptr);
    EXPECT_TRUE(hub()->isWideLayout());
    EXPECT_EQ(hub()->selected(), QStringLiteral("audit"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("settings_detail_title"))->text(), QStringLiteral("Audit log"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("settings_detail_subtitle"))->text(), QStringLiteral("Who changed what, and when"));
    ASSERT_NE(hub()->detailBody(), nullptr);
    EXPECT_EQ(hub()->detailBody()->viewKey(), QStringLiteral("audit-") + bizId);
    EXPECT_EQ(app.find(QStringLiteral("settings_list_scroll"))->width(), 340);

    for (const char* location : {"/settings?s=nope", "/settings"}) {
        SCOPED_TRACE(location);
        app.router->go(QString::fromLatin1(location));
        AppFixture::settle();
        EXPECT_EQ(hub()->selected(), QStringLiteral("business"));
        EXPECT_EQ(app.find<QLabel>(QStringLiteral("settings_detail_title"))->text(), QStringLiteral("Business profile"));
    }
}

// The two panes stand side by side only where the screen beside the navigation rail holds the list and a
// section whole; the list pane gives some of its width first. Where they do not fit (a 900 window, whose
// rail leaves the screen 667), the list stands alone and Enter on a row opens the section as its page.
TEST_F(SettingsScreenTest, TheListStandsAloneWhereTheSectionWouldNotFitBesideIt)
{
    struct Case {
        int width;
        bool twoPanes;
        int listWidth;
    };
    for (const Case& c : {Case{900, false, 0}, Case{1020, false, 0}, Case{1050, true, 292}, Case{1200, true, 340}}) {
        SCOPED_TRACE(c.width);
        app.open(c.width, QStringLiteral("/settings?s=bin"));
        ASSERT_NE(hub(), nullptr);
        EXPECT_EQ(hub()->isWideLayout(), c.twoPanes);
        auto* row = app.find<QAbstractButton>(QStringLiteral("settings_row_bin"));
        ASSERT_NE(row, nullptr);
        if (c.twoPanes) {
            EXPECT_EQ(app.find(QStringLiteral("settings_list_scroll"))->width(), c.listWidth);
            EXPECT_GE(app.find(QStringLiteral("settings_detail_scroll"))->width(), 524);
            continue;
        }
        EXPECT_EQ(hub()->detailBody(), nullptr);
        row->setFocus(Qt::TabFocusReason);
        press(app, Qt::Key_Return);
        AppFixture::settle();
        EXPECT_EQ(app.router->location(), QStringLiteral("/settings/bin"));
    }
    // A window widened past the mark takes the two panes, and narrowed again, the list alone.
    app.open(900, QStringLiteral("/settings?s=audit"));
    app.resize(1200);
    AppFixture::settle();
    ASSERT_NE(hub(), nullptr);
    EXPECT_TRUE(hub()->isWideLayout());
    ASSERT_NE(hub()->detailBody(), nullptr);
    EXPECT_EQ(hub()->detailBody()->key(), QStringLiteral("audit"));
    app.resize(900);
    AppFixture::settle();
    EXPECT_FALSE(hub()->isWideLayout());
}

TEST_F(SettingsScreenTest, AWideTapChangesThePaneInPlace)
{
    app.open(1200, QStringLiteral("/settings"));
    QWidget* page = app.page();
    click(QStringLiteral("settings_row_appearance"));
    EXPECT_EQ(app.router->location(), QStringLiteral("/settings"));
    EXPECT_EQ(app.page(), page);
    EXPECT_EQ(hub()->selected(), QStringLiteral("appearance"));
    EXPECT_NE(app.find(QStringLiteral("appearance_section")), nullptr);
    click(QStringLiteral("settings_switch_business"));
    EXPECT_EQ(hub()->selected(), QStringLiteral("businesses"));
    click(QStringLiteral("settings_business_card"));
    EXPECT_EQ(hub()->selected(), QStringLiteral("business"));
    EXPECT_EQ(app.router->location(), QStringLiteral("/settings"));
}

TEST_F(SettingsScreenTest, NarrowShowsTheListThenTheSectionAsItsOwnPage)
{
    app.open(700, QStringLiteral("/settings?s=audit"));
    ASSERT_NE(hub(), nullptr);
    EXPECT_FALSE(hub()->isWideLayout());
    EXPECT_EQ(hub()->detailBody(), nullptr);
    EXPECT_TRUE(app.find(QStringLiteral("settings_row_audit"))->isVisible());
    click(QStringLiteral("settings_row_audit"));
    EXPECT_EQ(app.router->locations(), QStringList({"/settings?s=audit", "/settings/audit"}));
    auto* section = qobject_cast<SettingsSectionScreen*>(app.page());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->page()->title(), QStringLiteral("Audit log"));
    EXPECT_EQ(section->body()->viewKey(), QStringLiteral("audit-") + bizId);
    click(QStringLiteral("app_bar_back"));
    EXPECT_EQ(app.router->location(), QStringLiteral("/settings?s=audit"));

    // Growing the window past 900 puts the selected section beside the list, without a new page.
    QWidget* page = app.page();
    app.resize(1100);
    EXPECT_EQ(app.page(), page);
    EXPECT_TRUE(hub()->isWideLayout());
    ASSERT_NE(hub()->detailBody(), nullptr);
    EXPECT_EQ(hub()->detailBody()->key(), QStringLiteral("audit"));
}

TEST_F(SettingsScreenTest, OpenFullScreenGivesTheSectionItsOwnWiderPage)
{
    app.open(1200, QStringLiteral("/settings?s=invoice"));
    click(QStringLiteral("settings_open_full"));
    EXPECT_EQ(app.router->location(), QStringLiteral("/settings/invoice"));
    auto* section = qobject_cast<SettingsSectionScreen*>(app.page());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->page()->body()->maximumWidth(), 1300);

    app.router->go(QStringLiteral("/settings/audit"));
    AppFixture::settle();
    EXPECT_EQ(qobject_cast<SettingsSectionScreen*>(app.page())->page()->body()->maximumWidth(), 860);
}

TEST_F(SettingsScreenTest, AnUnknownSectionPageSaysItWasNotFound)
{
    app.open(1000, QStringLiteral("/settings/nope"));
    auto* section = qobject_cast<SettingsSectionScreen*>(app.page());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->page()->title(), QStringLiteral("Settings"));
    QWidget* view = section->body()->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), QStringLiteral("settings_not_found"));
    EXPECT_TRUE(hasLabel(view, QStringLiteral("This setting was not found")));
    EXPECT_TRUE(hasLabel(view, QStringLiteral("nope")));
}

TEST_F(SettingsScreenTest, EverySectionOpensItsOwnView)
{
    // A section without a view of its own would show the placeholder that names it.
    for (const settings::SettingsSection& section : settings::settingsSections()) {
        SCOPED_TRACE(section.key.toStdString());
        EXPECT_NE(section.build, nullptr);
        app.open(1000, QStringLiteral("/settings/") + section.key);
        QWidget* view = qobject_cast<SettingsSectionScreen*>(app.page())->body()->view();
        ASSERT_NE(view, nullptr);
        EXPECT_NE(view->objectName(), QStringLiteral("settings_unbuilt"));
        EXPECT_NE(view->objectName(), QStringLiteral("settings_not_found"));
    }
}

TEST_F(SettingsScreenTest, TheBusinessCardFollowsTheCurrentBusiness)
{
    app.open(1000, QStringLiteral("/settings"));
    auto* name = app.find<QLabel>(QStringLiteral("settings_business_name"));
    auto* line = app.find<QLabel>(QStringLiteral("settings_business_line"));
    EXPECT_EQ(name->toolTip(), QStringLiteral("kirana stores"));
    EXPECT_EQ(line->toolTip(), QStringLiteral("27AAPFU0939F1ZV \u00B7 98765 43210")); // the text may be cut to one line

    Business edited = *app.repo->business(bizId);
    edited.name = QStringLiteral("Kirana Stores");
    edited.gstin.reset();
    edited.phone.reset();
    app.repo->saveBusiness(edited);
    AppFixture::settle();
    EXPECT_EQ(name->toolTip(), QStringLiteral("Kirana Stores"));
    EXPECT_EQ(line->toolTip(), QStringLiteral("Not registered for GST"));
}

TEST_F(SettingsScreenTest, ASectionIsBuiltAgainForAnotherBusinessOnly)
{
    app.open(1200, QStringLiteral("/settings?s=appearance"));
    SettingsBody* body = hub()->detailBody();
    ASSERT_NE(body, nullptr);
    QPointer<QWidget> view = body->view();
    ASSERT_NE(view, nullptr);

    // A database write re-reads, it does not rebuild.
    app.repo->updateSettings(bizId, [] {
        JsonMap m;
        m.insert(QStringLiteral("round_off"), false);
        return m;
    }());
    AppFixture::settle();
    EXPECT_EQ(body->view(), view.data());

    const QString other = app.addBusiness(QStringLiteral("Second Shop"));
    EXPECT_EQ(hub()->detailBody(), body);
    EXPECT_EQ(body->viewKey(), QStringLiteral("appearance-") + other);
    EXPECT_TRUE(view.isNull());
    EXPECT_NE(body->view(), nullptr);
}

TEST_F(SettingsScreenTest, WithoutACurrentBusinessABodyShowsNothing)
{
    AppFixture empty;
    AppContext ctx{*empty.state, empty.services, *empty.files, *empty.router};
    SettingsBody body(ctx, QStringLiteral("appearance"));
    EXPECT_EQ(body.view(), nullptr);
    EXPECT_EQ(body.viewKey(), QString());
}

TEST_F(SettingsScreenTest, TheSelectedSectionSurvivesAChangeOfLanguage)
{
    app.open(1200, QStringLiteral("/settings"));
    click(QStringLiteral("settings_row_appearance"));
    click(QStringLiteral("segment_hi"));
    ASSERT_NE(hub(), nullptr);
    EXPECT_EQ(hub()->selected(), QStringLiteral("appearance"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("settings_detail_title"))->text(), i18n::tr(QStringLiteral("Appearance & language")));
    EXPECT_NE(i18n::tr(QStringLiteral("Appearance & language")), QStringLiteral("Appearance & language"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("app_bar_title"))->text(), QStringLiteral("सेटिंग्स"));
}

// The scroll area nearest above `w`.
QScrollArea* scrollOf(QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p))
            return scroll;
    return nullptr;
}

// `w` whole inside the view of the area that scrolls it, and inside the window.
::testing::AssertionResult wholeInView(QWidget* w)
{
    QScrollArea* scroll = scrollOf(w);
    if (!scroll)
        return ::testing::AssertionFailure() << "no scroll area";
    QWidget* window = w->window();
    const QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    const QRect view(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
    if (!view.contains(shown) || !window->rect().contains(shown))
        return ::testing::AssertionFailure() << "control at y " << shown.top() << ".." << shown.bottom() << ", view "
                                             << view.top() << ".." << view.bottom() << ", window 0.." << window->height() - 1;
    return ::testing::AssertionSuccess();
}

// The settings hub of a new business at the width; null unless the list stands beside the section.
SettingsScreen* openBesideTheList(AppFixture& app, int width)
{
    app.addBusiness(QStringLiteral("Lotus Traders"));
    app.open(width, QStringLiteral("/settings"));
    auto* hub = qobject_cast<SettingsScreen*>(app.page());
    return hub && hub->isWideLayout() ? hub : nullptr;
}

// On Invoice & print, Tab from the section's first control onto "Terms & conditions" brings the whole
// field into view (label and box, not only the box's text cursor), beside the list and as the section's
// own page, in English and Hindi.
TEST(SettingsKeyboard, TabOntoTermsShowsTheWholeField)
{
    for (const char* lang : {"en", "hi"}) {
        for (const int width : {900, 1030, 1200}) {
            SCOPED_TRACE(std::string(lang) + " " + std::to_string(width));
            AppFixture app(AppFixture::Options{.lang = QString::fromLatin1(lang)});
            app.addBusiness(QStringLiteral("Lotus Traders"));
            app.open(width, width >= 1030 ? QStringLiteral("/settings?s=invoice") : QStringLiteral("/settings/invoice"));
            auto* terms = app.find<AppField>(QStringLiteral("invoice_terms"));
            ASSERT_NE(terms, nullptr);
            ASSERT_TRUE(ui::focusFirstField(app.find(QStringLiteral("invoice_section"))));
            AppFixture::settle();
            for (int tabs = 0; tabs < 200 && !terms->isAncestorOf(QApplication::focusWidget()); ++tabs)
                press(app, Qt::Key_Tab);
            AppFixture::settle();
            ASSERT_TRUE(terms->isAncestorOf(QApplication::focusWidget()));
            EXPECT_TRUE(wholeInView(terms));
            EXPECT_TRUE(wholeInView(QApplication::focusWidget()));
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("settings-terms-%1-%2").arg(width).arg(QLatin1String(lang))));
        }
    }
}

// Beside the list, Enter on a section's row puts the keyboard on the section's first control, in view:
// Shift+Tab from there leaves the section. A row already selected does the same.
TEST(SettingsKeyboard, EnterOnARowPutsTheKeyboardInTheSection)
{
    AppFixture app;
    SettingsScreen* hub = openBesideTheList(app, 1200);
    ASSERT_NE(hub, nullptr);
    for (const char* key : {"invoice", "business", "appearance"}) {
        SCOPED_TRACE(key);
        auto* row = app.find(QStringLiteral("settings_row_") + QLatin1String(key));
        ASSERT_NE(row, nullptr);
        row->setFocus(Qt::TabFocusReason);
        press(app, Qt::Key_Return);
        AppFixture::settle();
        EXPECT_EQ(hub->selected(), QLatin1String(key));
        ASSERT_NE(hub->detailBody(), nullptr);
        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(hub->detailBody()->isAncestorOf(first)) << first->objectName().toStdString();
        EXPECT_TRUE(wholeInView(first));
        press(app, Qt::Key_Backtab);
        EXPECT_FALSE(hub->detailBody()->isAncestorOf(QApplication::focusWidget()));
        press(app, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), first);
    }
}

// At 1,030 px the list pane is narrow: a title that does not fit ends in an ellipsis and the row says it
// whole on hover; one that fits is shown as it is, with nothing on hover.
TEST(SettingsKeyboard, ATitleCutInTheListIsReadWholeOnHover)
{
    AppFixture app;
    SettingsScreen* hub = openBesideTheList(app, 1030);
    ASSERT_NE(hub, nullptr);
    const auto title = [&app](const char* key) {
        return app.find(QStringLiteral("settings_row_") + QLatin1String(key))->findChild<QLabel*>(QStringLiteral("settings_row_title"));
    };
    QWidget* row = app.find(QStringLiteral("settings_row_appearance"));
    ASSERT_NE(title("appearance"), nullptr);
    const QString shown = title("appearance")->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(title("appearance")->fontMetrics().horizontalAdvance(shown), title("appearance")->width());
    EXPECT_EQ(row->toolTip().split(QLatin1Char('\n')).first(), QStringLiteral("Appearance & language"));
    EXPECT_EQ(title("about")->text(), QStringLiteral("About"));
    EXPECT_EQ(app.find(QStringLiteral("settings_row_about"))->toolTip(), QString());
    // Selected, the title is drawn bold and cut again to the wider letters.
    row->setFocus(Qt::TabFocusReason);
    press(app, Qt::Key_Return);
    AppFixture::settle();
    EXPECT_LE(title("appearance")->fontMetrics().horizontalAdvance(title("appearance")->text()), title("appearance")->width());
    EXPECT_EQ(row->toolTip().split(QLatin1Char('\n')).first(), QStringLiteral("Appearance & language"));
}

// Beside the list (1,200 px) the recycle bin puts the keyboard on an entry after "Show more" and after a
// restore, and scrolls to it on a later turn; the pane puts back the bin's remembered position on a turn
// of its own. Both orders are forced: the pane's position put back before the key, or after everything
// the key set off. Either way the control with the keyboard ends whole in view, so the next Enter asks
// about an entry the owner can see.
TEST(SettingsKeyboard, TheBinKeepsTheKeyboardInViewWhicheverScrollComesLast)
{
    enum class Last { bin, pane };
    struct Case {
        const char* name;
        const char* pressed;
        Last last;
        int remembered; // the pane's position for the bin; -1: its foot
        const char* focused;
    };
    const Case cases[] = {
        {"show more, the pane's position put back last", "bin_more_button", Last::pane, 0, "bin_delete_20"},
        {"show more, the bin's scroll last", "bin_more_button", Last::bin, 0, "bin_delete_20"},
        {"restore of the last drawn entry, the pane last", "bin_restore_19", Last::pane, 0, "bin_delete_19"},
        {"restore of the last drawn entry, the bin last", "bin_restore_19", Last::bin, 0, "bin_delete_19"},
        {"restore of the first entry, the pane at the foot last", "bin_restore_0", Last::pane, -1, "bin_delete_0"},
        {"restore of the first entry, the pane at the foot first", "bin_restore_0", Last::bin, -1, "bin_delete_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        const QString bizId = app.addBusiness(QStringLiteral("Lotus Traders"));
        app.db->tx([&] {
            for (int i = 0; i < 25; ++i)
                app.repo->deleteItem(app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Item %1").arg(i)}));
        });
        app.open(1200, QStringLiteral("/settings?s=bin"), 800);
        auto* hub = qobject_cast<SettingsScreen*>(app.page());
        ASSERT_NE(hub, nullptr);
        ASSERT_TRUE(hub->isWideLayout());
        const QVariant remembered = QVariantMap{
            {QStringLiteral("selected"), QStringLiteral("bin")},
            {QStringLiteral("scroll"), QVariantMap{{QStringLiteral("bin"), c.remembered < 0 ? 100000 : c.remembered}}}};
        auto* pressed = app.find(QString::fromLatin1(c.pressed));
        ASSERT_NE(pressed, nullptr);
        pressed->setFocus(Qt::TabFocusReason);
        AppFixture::settle();

        if (c.last == Last::bin) {
            // The pane's position waits on the queue when the key comes.
            hub->restorePageState(remembered);
            QApplication::setActiveWindow(app.window.get());
            QTest::keyClick(pressed, Qt::Key_Return);
            AppFixture::settle();
        } else {
            press(app, Qt::Key_Return);
            hub->restorePageState(remembered);
            AppFixture::settle();
        }
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName(), QString::fromLatin1(c.focused));
        EXPECT_TRUE(wholeInView(focus));
        EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("settings-bin-keyboard-%1").arg(&c - cases)));
    }
}

} // namespace
