/*
 * Builds the harness for the item control and stock dialog tests. The constructor creates fake
 * platform services in the fixture's directory and application state over the shop's database,
 * preferences, business source and repository, then shows a window as the active one. The data
 * helpers seed settings, godowns and items through the repository and read results back with SQL.
 * The UI helpers find a widget by object name and act on it as a user would, then pump the event
 * loop so queued work has run before the test checks anything.
 */
#include "items_fixture.h"

#include "ui/controls/appfield.h"
#include "ui/controls/choicefield.h"
#include "ui/dialogs.h"
#include "ui/guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

ItemsApp::ItemsApp(int width, int height)
{
    services = platform::fakes::makeServices(dir.path());
    // Must follow the services assignment, because the state takes a reference to the preferences
    // held in services.
    state = std::make_unique<AppState>(*db, *services.prefs, source, &repo);
    state->watchDatabase();
    // The sink captures this fixture, which is why the destructor clears it before anything is
    // torn down.
    ui::setMessageSink([this](QWidget*, const QString& message) { messages << message; });
    window = std::make_unique<QWidget>();
    window->resize(width, height);
    window->show();
    QApplication::setActiveWindow(window.get());
    // Lets the show and activation events be handled before a test looks at focus or visibility.
    QCoreApplication::processEvents();
}

ItemsApp::~ItemsApp()
{
    ui::setMessageSink({});
    window.reset();
    // Objects passed to deleteLater are destroyed only when DeferredDelete events are delivered.
    // Sending them here removes them while state and the database still exist, since those members
    // are destroyed after this body.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ItemsApp::setSetting(const char* key, bool on)
{
    // A one-key map, so setSetting("enable_batch", true) sends {"enable_batch": true}.
    JsonMap settings;
    settings.insert(QString::fromLatin1(key), on);
    repo.updateSettings(bizId, settings);
}

QString ItemsApp::addGodown(const QString& name)
{
    return repo.saveGodown(Godown{.businessId = bizId, .name = name});
}

QString ItemsApp::addItem(const QString& name, double stock, double avgCost, const QString& unit)
{
    // Purchase price and average cost both take avgCost, and every seeded item gets the same fixed
    // opening date.
    const QString id = repo.saveItem(Item{.businessId = bizId, .name = name, .unit = unit, .purchasePrice = avgCost,
                                          .avgCost = avgCost},
                                     {.openingStock = stock, .openingDate = QDate(2024, 4, 1)});
    return id;
}

// The id must name an item the repository can read, because the result is dereferenced directly.
Item ItemsApp::itemNow(const QString& id) { return *repo.item(id); }

ui::Overlay* ItemsApp::top() const
{
    const QList<ui::Overlay*> open = ui::openOverlays(window.get());
    return open.isEmpty() ? nullptr : open.last();
}

void ItemsApp::click(QWidget* within, const QString& name) const
{
    auto* button = within->findChild<QAbstractButton*>(name);
    // ASSERT_* in a void helper returns only from the helper, so the calling test carries on after
    // a failure.
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    button->click();
    QCoreApplication::processEvents();
}

void ItemsApp::type(QWidget* within, const QString& field, const QString& text) const
{
    auto* f = within->findChild<AppField*>(field);
    ASSERT_NE(f, nullptr) << field.toStdString();
    f->setText(text);
    QCoreApplication::processEvents();
}

void ItemsApp::choose(QWidget* within, const QString& field, const QString& value) const
{
    auto* f = within->findChild<ChoiceField*>(field);
    ASSERT_NE(f, nullptr) << field.toStdString();
    // findData matches the entry's stored data, not its shown text.
    const int index = f->combo()->findData(value);
    ASSERT_GE(index, 0) << value.toStdString();
    f->combo()->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted here to reach the handlers of a real choice.
    Q_EMIT f->combo()->activated(index);
    QCoreApplication::processEvents();
}

Rows ItemsApp::movesOf(const QString& itemId, const QString& kind)
{
    // Soft-deleted moves are left out, and rows come by ascending quantity.
    return db->query(QStringLiteral("SELECT * FROM stock_moves WHERE item_id = ? AND kind = ? AND deleted_at IS NULL "
                                    "ORDER BY qty"),
                     {itemId, kind});
}

qint64 ItemsApp::count(const char* table)
{
    // The table name is put into the SQL text because placeholders bind only values. Soft-deleted
    // rows are counted too.
    return db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toLongLong();
}

QString ItemsApp::lastAudit(const QString& itemId)
{
    // The highest rowid is the most recently inserted audit row.
    return db->scalar(QStringLiteral("SELECT summary FROM audit_log WHERE entity_id = ? ORDER BY rowid DESC LIMIT 1"),
                      {itemId}).toString();
}
