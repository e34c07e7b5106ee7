/*
 * Sets up the counter tests. PosTest reads the shop's business from the repository, builds a
 * PosController on it and records the controller's changed() signal. Its helpers write settings,
 * stocked items, batches and loyalty points through the repository before a case runs. PosUiTest
 * adds a shown top-level widget for overlays to open in, and it processes events after setup,
 * after teardown, after dismissing an overlay and before each picture, so widget state is current
 * when checked. Settings must change through setSettings, because the controller only learns of
 * the new business through setBusiness.
 */
#include "posfixture.h"

#include "support/testenv.h"
#include "ui/dialogs.h"

#include <QCoreApplication>
#include <QDate>

JsonMap settingsOf(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    JsonMap m;
    for (const auto& [k, v] : values)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

PosTest::PosTest()
{
    // The business is read before the controller is built, because the controller is constructed
    // on it. The dereference expects the shop's business to exist.
    biz = *repo.business(bizId);
    ctl = std::make_unique<pos::PosController>(repo, biz);
    // The spy is attached after construction, so it counts only changed() signals raised by the
    // case itself.
    spy = std::make_unique<QSignalSpy>(ctl.get(), &pos::PosController::changed);
}

void PosTest::setSettings(const JsonMap& settings)
{
    repo.updateSettings(bizId, settings);
    // The business is read again after the update, so biz and the controller get the settings as
    // stored rather than as passed.
    biz = *repo.business(bizId);
    ctl->setBusiness(biz);
}

Item PosTest::stocked(Item item, double opening, const std::optional<QString>& batchNo,
                      const std::optional<QString>& expiry)
{
    item.businessId = bizId;
    // saveItem returns only the id. Reading the item back gives the fields the repository fills
    // in, such as stock.
    const QString id = repo.saveItem(item, OpeningStock{.openingStock = opening, .batchNo = batchNo, .expiry = expiry});
    return *repo.item(id);
}

QString PosTest::addBatch(const QString& itemId, const QString& batchNo, const std::optional<QString>& expiry,
                          double qty, double salePrice, double mrp)
{
    // The batch and its opening move are written in one transaction, so a batch never exists
    // without its quantity. The lambda's batch id becomes the result.
    return db->tx([&] {
        const QString batchId = repo.ensureBatch(bizId, itemId, batchNo, expiry, mrp, salePrice, 0);
        // The quantity goes in as an "opening" move dated today and tied to the batch through
        // MoveRefs.
        repo.addMove(bizId, itemId, QDate::currentDate(), QStringLiteral("opening"), QStringLiteral("Opening stock"),
                     qty, MoveRefs{.batchId = batchId});
        return batchId;
    });
}

void PosTest::givePoints(const QString& partyId, double points)
{
    db->tx([&] { repo.addLoyalty(bizId, partyId, QDate::currentDate(), QString(), QStringLiteral("Opening"), points); });
}

int PosTest::countOf(const QString& sql, const QVariantList& args)
{
    return db->scalar(sql, args).toInt();
}

PosUiTest::PosUiTest() : window(std::make_unique<QWidget>())
{
    window->resize(900, 760);
    window->show();
    // Showing the window and processing events lets it lay out before a case opens any overlay.
    QCoreApplication::processEvents();
}

PosUiTest::~PosUiTest()
{
    // The window is destroyed in the destructor body, before the PosTest members such as the
    // controller. The events that follow let pending deletions run.
    window.reset();
    QCoreApplication::processEvents();
}

void PosUiTest::closeTop()
{
    if (ui::Overlay* o = top())
        o->dismiss();
    QCoreApplication::processEvents();
}

void PosUiTest::shoot(const QString& name)
{
    QCoreApplication::processEvents();
    // Widgets waiting for deferred deletion are removed before the picture is taken, and the next
    // processEvents handles the repaint that follows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The name is streamed into the failure so a failed write says which picture it was.
    EXPECT_TRUE(testenv::screenshot(window.get(), name)) << name.toStdString();
}

ui::Overlay* PosUiTest::top() const
{
    const QList<ui::Overlay*> open = ui::openOverlays(window.get());
    // The last entry of openOverlays counts as the top. An empty list gives null.
    return open.isEmpty() ? nullptr : open.last();
}

Item PosUiTest::plainItem(const QString& name, double rate)
{
    // trackStock is false, so the item needs no opening stock to be sold.
    return stocked(Item{.name = name, .salePrice = rate, .taxRate = 0, .trackStock = false});
}

void PosUiTest::addSerials(const QString& itemId, const QStringList& serials)
{
    // Each serial is inserted straight into the table as in_stock, one row per string, outside any
    // transaction.
    for (const QString& s : serials)
        db->insert(QStringLiteral("serials"), {{QStringLiteral("business_id"), bizId}, {QStringLiteral("item_id"), itemId},
                                               {QStringLiteral("serial"), s}, {QStringLiteral("status"), QStringLiteral("in_stock")}});
}
