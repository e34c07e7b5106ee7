#pragma once

#include "platform/fakes.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "support/fixtures.h"

#include <QWidget>

#include <initializer_list>
#include <memory>
#include <utility>

namespace ui {
class Overlay;
}

// The test shop (fixtures::Shop) with the application's state, the file service over fake platform
// services and an empty window of a given width, plus a batch-tracked and a serial-tracked item.
class DocsApp : public fixtures::Shop {
public:
    explicit DocsApp(int width = 1200, int height = 800);
    ~DocsApp();

    // Merges the settings into the business.
    void setSettings(std::initializer_list<std::pair<const char*, QVariant>> values);
    // A batch of the item with its quantity in stock; returns the batch id.
    QString addBatch(const QString& itemId, const QString& batchNo, const std::optional<QString>& expiry, double qty,
                     double salePrice = 0, double mrp = 0);
    // Serial numbers of the item put in stock.
    void addSerials(const QString& itemId, const QStringList& serials);
    // A saved document of the type for the party with lines, dated `date`; returns its id.
    QString saveDoc(DocType type, const std::optional<QString>& partyId, const QList<DocLine>& lines,
                    const QDate& date = QDate::currentDate());
    [[nodiscard]] Item itemOf(const QString& id) { return *repo.item(id); }

    [[nodiscard]] platform::fakes::FakePrintService& printer() const;
    [[nodiscard]] platform::fakes::FakeFilePanels& panels() const;
    [[nodiscard]] QString toastText() const;
    [[nodiscard]] ui::Overlay* topOverlay() const;

    QString batchItemId;   // "Cough Syrup", tracks batches, MRP 120
    QString serialItemId;  // "Phone X1", tracks serials, sale 15000

    platform::Services services;
    RepoBusinessSource source{repo};
    std::unique_ptr<AppState> state;
    std::unique_ptr<files::Files> files;
    std::unique_ptr<QWidget> window;
};
