/*
 * Drives the item add, edit and duplicate screen end to end through the app fixture. Each test
 * opens a route, types into named fields and clicks named buttons, then checks the page title, the
 * toast text, the router location and rows in the database. The fixture helpers share one
 * AppFixture and the business id made in SetUp. They find widgets by object name under the current
 * page, so these names must match the ones the screen assigns. click() settles the event loop
 * after each press, so the checks that follow see the toast, the navigation and the stored rows
 * that the press caused.
 */
#include "features/appfixture.h"

#include "features/items/categories_screen.h"
#include "features/items/item_form_screen.h"
#include "ui/controls/appfield.h"
#include "ui/controls/apppage.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/searchbox.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using items::ItemFormScreen;

class ItemFormScreenTest : public ::testing::Test {
protected:
    // Items saved straight through the repository need a business id, so every test starts with
    // one business and keeps its id here.
    void SetUp() override { biz = app.addBusiness(QStringLiteral("Shop"), QStringLiteral("27AAPFU0939F1ZV")); }

    // Returns null when the router shows some other screen, so callers can assert that the route
    // really reached the item form.
    ItemFormScreen* open(const QString& location, int width = 900)
    {
        app.open(width, location);
        return dynamic_cast<ItemFormScreen*>(app.page());
    }

    // Reads the first AppPage under the current page; with no page header it gives an empty
    // string, so a title check fails instead of crashing.
    QString title() const
    {
        auto* page = app.page()->findChild<AppPage*>();
        return page ? page->title() : QString();
    }

    // The toast is looked up through the fixture rather than under the page; an empty string means
    // no toast label exists.
    QString toast() const
    {
        auto* label = app.find<QLabel>(QStringLiteral("toast_text"));
        return label ? label->text() : QString();
    }

    // The text is set directly, without keystrokes. ASSERT_NE returns from this helper only, so a
    // missing field fails the test with its name while the caller goes on.
    void type(const QString& field, const QString& text)
    {
        auto* f = app.page()->findChild<AppField*>(field);
        ASSERT_NE(f, nullptr) << field.toStdString();
        f->setText(text);
    }

    // A hidden button can still be clicked in code, so visibility is asserted first; this keeps
    // tests from pressing controls a user could not reach.
    void click(const QString& name)
    {
        auto* b = app.page()->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        ASSERT_TRUE(b->isVisible()) << name.toStdString();
        b->click();
        AppFixture::settle();
    }

    // Counts every row in items with no business filter, which works because each test has a fresh
    // fixture with one business.
    int itemCount() const { return app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM items")).toInt(); }

    AppFixture app;
    QString biz;
};

TEST_F(ItemFormScreenTest, FixedItemPathsOpenTheirOwnPages)
{
    // The fixed path must reach the categories screen instead of being read as the id of an item.
    app.open(900, QStringLiteral("/items/categories"));
    EXPECT_NE(dynamic_cast<items::CategoriesScreen*>(app.page()), nullptr) << "never the detail of an item \"categories\"";

    // The query string prefills the form; %20 decodes to a space in the name.
    ItemFormScreen* form = open(QStringLiteral("/items/new?name=Green%20tea&barcode=8901234"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(title(), QStringLiteral("Add item"));
    EXPECT_EQ(form->form()->name, QStringLiteral("Green tea"));
    EXPECT_EQ(form->form()->barcode, QStringLiteral("8901234"));
    // With no items yet, the suggested code is the first in the sequence.
    EXPECT_EQ(form->findChild<AppField*>(QStringLiteral("item_form_code"))->text(), QStringLiteral("ITM-0001"));
}

TEST_F(ItemFormScreenTest, UnknownIdSaysNotFoundAndNeverSaves)
{
    ItemFormScreen* form = open(QStringLiteral("/items/nope/edit"));
    ASSERT_NE(form, nullptr);
    // With no item found there is no form model, only the not-found widget and no save button.
    EXPECT_EQ(form->form(), nullptr);
    EXPECT_NE(app.find<QWidget>(QStringLiteral("item_form_not_found")), nullptr);
    EXPECT_EQ(app.page()->findChild<QAbstractButton*>(QStringLiteral("item_form_save")), nullptr);
    // save() is called directly because there is no button; it must still write nothing.
    form->save();
    AppFixture::settle();
    EXPECT_EQ(itemCount(), 0);
    EXPECT_NE(toast(), QStringLiteral("Item updated"));
}

TEST_F(ItemFormScreenTest, SaveAndNewLandsOnAFreshForm)
{
    ItemFormScreen* form = open(QStringLiteral("/items/new"));
    type(QStringLiteral("item_form_name"), QStringLiteral("Pencil"));
    type(QStringLiteral("item_form_sale"), QStringLiteral("10"));
    click(QStringLiteral("item_form_save_new_inline"));
    EXPECT_EQ(toast(), QStringLiteral("Item saved"));
    EXPECT_EQ(itemCount(), 1);
    // Save-and-new stays on /items/new but builds a new screen object, so the old form is not
    // reused.
    EXPECT_EQ(app.router->location(), QStringLiteral("/items/new"));
    auto* fresh = dynamic_cast<ItemFormScreen*>(app.page());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, form);
    EXPECT_TRUE(fresh->form()->name.isEmpty());
    // One item now exists, so the suggested code moves on to the second number.
    EXPECT_EQ(fresh->findChild<AppField*>(QStringLiteral("item_form_code"))->text(), QStringLiteral("ITM-0002"));

    type(QStringLiteral("item_form_name"), QStringLiteral("Eraser"));
    click(QStringLiteral("item_form_save_top"));
    const QString id = app.db->scalar(QStringLiteral("SELECT id FROM items WHERE name = 'Eraser'")).toString();
    // Saving a new item with the top button ends on that item's own page, whose id is read back by
    // name.
    EXPECT_EQ(app.router->location(), QStringLiteral("/items/") + id) << "a new item ends on its page";
}

TEST_F(ItemFormScreenTest, DuplicatingNamesTheCopyWithANewCodeAndNoBarcode)
{
    const QString source = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Soap"),
                                                   .code = QStringLiteral("SOAP-1"),
                                                   .barcode = QStringLiteral("2000000000024"), .salePrice = 40});
    open(QStringLiteral("/items/new?from=") + source);
    EXPECT_EQ(title(), QStringLiteral("Duplicate item"));
    click(QStringLiteral("item_form_save_top"));
    // Every row except the source must be the single copy made by this save.
    const Rows copies = app.db->query(QStringLiteral("SELECT * FROM items WHERE id <> ?"), {source});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].value(u"name").toString(), QStringLiteral("Soap (copy)"));
    EXPECT_TRUE(copies[0].value(u"barcode").isNull());
    EXPECT_NE(copies[0].value(u"code").toString(), QStringLiteral("SOAP-1"));
    EXPECT_FALSE(copies[0].value(u"code").toString().isEmpty());
    EXPECT_EQ(copies[0].value(u"sale_price").toDouble(), 40);
}

TEST_F(ItemFormScreenTest, EditingSaysUpdatedAndCodeOfAnotherItemStopsIt)
{
    app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Rice"), .code = QStringLiteral("RICE")});
    const QString id = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Dal")});
    // /items is opened first so the edit has a page to return to after saving.
    app.open(900, QStringLiteral("/items"));
    app.router->push(QStringLiteral("/items/") + id + QStringLiteral("/edit"));
    AppFixture::settle();
    EXPECT_EQ(title(), QStringLiteral("Edit item"));
    // An edit hides opening stock and save-and-new and shows the current stock instead.
    EXPECT_EQ(app.page()->findChild<QWidget*>(QStringLiteral("item_form_opening")), nullptr);
    EXPECT_NE(app.page()->findChild<QWidget*>(QStringLiteral("item_form_current_stock")), nullptr);
    EXPECT_EQ(app.page()->findChild<QWidget*>(QStringLiteral("item_form_save_new_inline")), nullptr);

    type(QStringLiteral("item_form_code"), QStringLiteral("RICE"));
    click(QStringLiteral("item_form_save_top"));
    EXPECT_EQ(toast(), QStringLiteral("Another item already uses this item code: Rice"));
    // The refused save wrote nothing, so the stored item still has no code.
    EXPECT_TRUE(app.repo->item(id)->code == std::nullopt);

    type(QStringLiteral("item_form_code"), QStringLiteral("DAL"));
    type(QStringLiteral("item_form_name"), QStringLiteral("Toor dal"));
    click(QStringLiteral("item_form_save_top"));
    EXPECT_EQ(toast(), QStringLiteral("Item updated"));
    EXPECT_EQ(app.repo->item(id)->name, QStringLiteral("Toor dal"));
    EXPECT_EQ(app.router->location(), QStringLiteral("/items")) << "editing returns to the page that opened it";
}

TEST_F(ItemFormScreenTest, TheItemItselfIsRefusedAsItsOwnPart)
{
    const QString id = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Gift hamper"),
                                               .code = QStringLiteral("HAMPER")});
    open(QStringLiteral("/items/") + id + QStringLiteral("/edit"));
    // The kit switch sits in the extra details, which start hidden on this screen.
    click(QStringLiteral("item_form_more_toggle"));
    click(QStringLiteral("item_form_kit"));
    click(QStringLiteral("item_form_add_part"));
    const QList<ui::Overlay*> overlays = ui::openOverlays(app.window.get());
    ASSERT_FALSE(overlays.isEmpty());
    // The picker is the newest overlay; typing the item's own code and pressing Return picks the
    // item being edited.
    QLineEdit* search = overlays.last()->findChild<SearchBox*>(QStringLiteral("picker_search"))->lineEdit();
    QTest::keyClicks(search, QStringLiteral("HAMPER"));
    QTest::keyClick(search, Qt::Key_Return);
    AppFixture::settle();
    EXPECT_EQ(toast(), QStringLiteral("An item cannot be part of itself"));
    EXPECT_TRUE(dynamic_cast<ItemFormScreen*>(app.page())->form()->parts.isEmpty());
}

TEST_F(ItemFormScreenTest, AboveMrpAsksAndAFailedSaveKeepsEverythingTyped)
{
    ItemFormScreen* form = open(QStringLiteral("/items/new"));
    type(QStringLiteral("item_form_name"), QStringLiteral("Chips"));
    type(QStringLiteral("item_form_sale"), QStringLiteral("25"));
    type(QStringLiteral("item_form_mrp"), QStringLiteral("20"));
    // Checks that the topmost overlay is the MRP question, then presses the named dialog button
    // and settles.
    const auto answer = [&](const char* button) {
        const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
        ASSERT_FALSE(open.isEmpty());
        EXPECT_EQ(open.last()->findChild<QLabel*>(QStringLiteral("dialog_title"))->text(),
                  QStringLiteral("Sale price is above MRP"));
        open.last()->findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
        AppFixture::settle();
    };
    click(QStringLiteral("item_form_save_top"));
    // Cancel leaves the typed sale price on the same form and saves nothing.
    answer("dialog_cancel");
    EXPECT_EQ(itemCount(), 0);
    EXPECT_EQ(app.page(), form);
    EXPECT_EQ(form->form()->salePrice, QStringLiteral("25"));

    // A name beyond what can be stored fails inside the save: nothing is written and the reason shows.
    type(QStringLiteral("item_form_name"), QString(300, u'x'));
    click(QStringLiteral("item_form_save_top"));
    // Confirming the MRP question still lets the save fail on the long name; the error goes to the
    // fixture's messages and the save button is enabled again.
    answer("dialog_ok");
    EXPECT_EQ(itemCount(), 0);
    ASSERT_FALSE(app.messages.isEmpty());
    EXPECT_TRUE(app.messages.last().startsWith(QStringLiteral("Could not save: "))) << app.messages.last().toStdString();
    EXPECT_EQ(app.page(), form);
    EXPECT_TRUE(app.page()->findChild<QAbstractButton*>(QStringLiteral("item_form_save_top"))->isEnabled());

    type(QStringLiteral("item_form_name"), QStringLiteral("Chips"));
    click(QStringLiteral("item_form_save_top"));
    answer("dialog_ok");
    EXPECT_EQ(itemCount(), 1);
    EXPECT_EQ(toast(), QStringLiteral("Item saved"));
}

// Sections built again when a choice changes still take Tab from top to bottom.
TEST_F(ItemFormScreenTest, TabWalksTheSectionsInOrderAfterTheyAreBuiltAgain)
{
    // Batch tracking shows only when the business setting is on, so the stored business is changed
    // before the form opens.
    Business b = *app.repo->business(biz);
    b.settings.insert(QStringLiteral("enable_batch"), true);
    app.repo->saveBusiness(b);
    open(QStringLiteral("/items/new"));
    click(QStringLiteral("item_form_more_toggle"));
    click(QStringLiteral("item_form_track_batch"));
    type(QStringLiteral("item_form_sale"), QStringLiteral("5"));
    QComboBox* unit = app.page()->findChild<ChoiceField*>(QStringLiteral("item_form_unit"))->combo();
    unit->setCurrentIndex(unit->findText(QStringLiteral("KGS")));
    // setCurrentIndex does not emit activated, so the signal is sent by hand to make the form
    // react as it would to a user's pick.
    Q_EMIT unit->activated(unit->currentIndex());
    AppFixture::settle();

    QWidget* start = app.page()->findChild<AppField*>(QStringLiteral("item_form_name"))->input();
    QStringList fields;
    // Qt's focus chain is circular, so the walk stops when it comes back to the name input.
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        if (!app.page()->isAncestorOf(w))
            continue;
        // Several inner widgets can belong to one AppField; each is mapped to its nearest AppField
        // ancestor, and each field is recorded once.
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (qobject_cast<AppField*>(p) && !fields.contains(p->objectName())) {
                fields << p->objectName();
                break;
            }
        }
    }
    // Fields from outside the form, such as app-level ones, are dropped before the order is
    // compared.
    fields.removeIf([](const QString& n) { return !n.startsWith(QStringLiteral("item_form_")); });
    EXPECT_EQ(fields, QStringList({"item_form_name", "item_form_code", "item_form_barcode", "item_form_category", "item_form_hsn",
                                   "item_form_sale", "item_form_purchase", "item_form_mrp", "item_form_cess",
                                   "item_form_wholesale", "item_form_wholesale_qty", "item_form_opening",
                                   "item_form_low_stock", "item_form_batch_no", "item_form_brand",
                                   "item_form_alt_factor", "item_form_description"}));
    // The opening stock label follows the unit picked above.
    EXPECT_EQ(app.page()->findChild<AppField*>(QStringLiteral("item_form_opening"))->labelText(),
              QStringLiteral("Opening stock (KGS)"));
}

// A picture is copied under the item pictures folder and kept with the item; anything that is not a
// small regular picture file is refused, and nothing is stored.
TEST_F(ItemFormScreenTest, PicturesAreCopiedOnlyWhenTheyAreSmallRegularPictures)
{
    // The cast depends on the fixture using the fake file panels, whose nextOpenPath is what the
    // next open dialog returns.
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*app.services.files);
    const QString folder = app.services.folders->appSupport() + QStringLiteral("/item_images");
    const QString outside = app.dir.file("pictures");
    QDir().mkpath(outside);

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(outside + QStringLiteral("/Photo.PNG"), "PNG"));
    QFile program(outside + QStringLiteral("/setup.png"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // Bytes that do not make up a picture, under a .png name.
    program.write("MZ\x90\x00 this is a program, not a picture");
    program.close();
    QFile big(outside + QStringLiteral("/huge.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    QByteArray png;
    {
        QFile real(outside + QStringLiteral("/Photo.PNG"));
        ASSERT_TRUE(real.open(QIODevice::ReadOnly));
        png = real.readAll();
    }
    big.write(png);
    // Resizing pads the real PNG data up to 20 MiB, so only its size makes this file bad.
    ASSERT_TRUE(big.resize(20LL * 1024 * 1024));
    big.close();
    // A folder and a link to a device, both with a .png name, cover files that are not regular.
    QDir().mkpath(outside + QStringLiteral("/album.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), outside + QStringLiteral("/zero.png")));

    ItemFormScreen* form = open(QStringLiteral("/items/new"));
    type(QStringLiteral("item_form_name"), QStringLiteral("Mango"));
    // Each bad file goes through pickImage directly. It must produce the open-failure toast, leave
    // no image path and copy nothing into the pictures folder.
    for (const char* bad : {"setup.png", "huge.png", "album.png", "zero.png"}) {
        SCOPED_TRACE(bad);
        panels.nextOpenPath = outside + u'/' + QString::fromLatin1(bad);
        form->pickImage();
        AppFixture::settle();
        EXPECT_TRUE(toast().startsWith(QStringLiteral("Could not open the image: "))) << toast().toStdString();
        EXPECT_EQ(form->form()->item.imagePath, std::nullopt);
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    panels.nextOpenPath = outside + QStringLiteral("/Photo.PNG");
    // The good picture goes through the visible button, as a user would pick it.
    click(QStringLiteral("item_form_picture"));
    const QStringList copied = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_TRUE(copied[0].endsWith(QStringLiteral(".png")));
    // 36 characters of UUID plus the 4 of ".png"; the source's ".PNG" is stored lower-case.
    EXPECT_EQ(copied[0].size(), 36 + 4) << "a new UUID name";
    EXPECT_NE(app.page()->findChild<QAbstractButton*>(QStringLiteral("item_form_remove_photo")), nullptr);
    click(QStringLiteral("item_form_save_top"));
    // The stored path is the full path of the copy inside the pictures folder.
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT image_path FROM items")).toString(), QDir(folder).filePath(copied[0]));
}

} // namespace
