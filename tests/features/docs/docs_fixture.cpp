/*
 * Builds the shop used by the document tests. It sets up fake platform services in the fixture's
 * directory, an application state over the shop's database, two stock items and a shown, active
 * window. The stock helpers wrap their repository writes in a database transaction, and saveDoc
 * copies the party's name from the stored party. printer() and panels() cast the service pointers
 * to the fake types, and toastText and topOverlay search the window's children, so they only see
 * UI built inside window.
 */
#include "docs_fixture.h"

#include "ui/dialogs.h"

#include <QApplication>
#include <QLabel>

DocsApp::DocsApp(int width, int height)
{
    services = platform::fakes::makeServices(dir.path());
    // The state takes the preferences from services by reference, so services must be assigned
    // first.
    state = std::make_unique<AppState>(*db, *services.prefs, source, &repo);
    state->watchDatabase();
    files = files::makeFiles(services);
    // Cough Syrup tracks batches and Phone X1 tracks serials; tests reach them through batchItemId
    // and serialItemId.
    batchItemId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Cough Syrup"), .unit = QStringLiteral("BTL"),
                                     .salePrice = 95, .purchasePrice = 70, .mrp = 120, .taxRate = 12, .trackBatch = true});
    serialItemId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Phone X1"), .unit = QStringLiteral("PCS"),
                                      .salePrice = 15000, .purchasePrice = 12000, .taxRate = 18, .trackSerial = true});
    window = std::make_unique<QWidget>();
    window->resize(width, height);
    window->show();
    // Activating the window and processing events lets focus and key tests act on it straight
    // away.
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
}

DocsApp::~DocsApp()
{
    window.reset();
    // Deleting the window can leave deleteLater calls queued, and flushing DeferredDelete events
    // here runs them while the rest of the fixture still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DocsApp::setSettings(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    JsonMap m;
    for (const auto& [k, v] : values)
        m.insert(QString::fromLatin1(k), v);
    // The keys become the settings map handed whole to updateSettings.
    repo.updateSettings(bizId, m);
}

QString DocsApp::addBatch(const QString& itemId, const QString& batchNo, const std::optional<QString>& expiry, double qty,
                          double salePrice, double mrp)
{
    // The batch and its opening move are written in one transaction, and the batch id is its
    // result.
    return db->tx([&] {
        const QString batchId = repo.ensureBatch(bizId, itemId, batchNo, expiry, mrp, salePrice, 0);
        // The quantity enters stock as an opening move dated today and tied to the batch.
        repo.addMove(bizId, itemId, QDate::currentDate(), QStringLiteral("opening"), QStringLiteral("Opening stock"), qty,
                     MoveRefs{.batchId = batchId});
        return batchId;
    });
}

void DocsApp::addSerials(const QString& itemId, const QStringList& serials)
{
    db->tx([&] { repo.addSerials(bizId, itemId, serials, QString()); });
}

QString DocsApp::saveDoc(DocType type, const std::optional<QString>& partyId, const QList<DocLine>& lines, const QDate& date)
{
    Doc doc = repo.newDoc(bizId, type, date.startOfDay());
    doc.partyId = partyId;
    if (partyId)
        doc.partyName = repo.party(*partyId)->name;
    doc.lines = lines;
    return repo.saveDoc(doc);
}

platform::fakes::FakePrintService& DocsApp::printer() const
{
    // The static_cast is unchecked and only valid while the printer service is the fake print
    // service.
    return static_cast<platform::fakes::FakePrintService&>(*services.printer);
}

platform::fakes::FakeFilePanels& DocsApp::panels() const
{
    return static_cast<platform::fakes::FakeFilePanels&>(*services.files);
}

QString DocsApp::toastText() const
{
    // No toast widget, or no label inside it, yields empty text.
    const auto* bar = window->findChild<QWidget*>(QStringLiteral("toast"));
    if (!bar)
        return {};
    const auto* text = bar->findChild<QLabel*>(QStringLiteral("toast_text"));
    return text ? text->text() : QString();
}

ui::Overlay* DocsApp::topOverlay() const
{
    const QList<ui::Overlay*> open = ui::openOverlays(window.get());
    // The last of openOverlays is taken as the topmost.
    return open.isEmpty() ? nullptr : open.last();
}
