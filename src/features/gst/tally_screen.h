#pragma once

#include "services/tally_export/tally_export.h"

#include <QHash>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class CodePreview;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
struct AppContext;

// The rules of the voucher export form, without its widgets.
namespace tally_form {

// The names to export: the defaults, the split switch as given, and every typed name that is not
// blank (trimmed). A cleared field exports, and stores, its default name.
[[nodiscard]] TallyLedgers read(const QHash<QString, QString>& typed, bool splitByRate);
// Stores the names with the business under "tally_ledgers".
void store(class Repo& repo, const QString& businessId, const TallyLedgers& ledgers);

} // namespace tally_form

// The vouchers of the GST period for the accounting package: which kinds to include, the ledger names
// (stored with the business at each export), the XML saved and previewed.
class TallyScreen : public QWidget {
    Q_OBJECT
public:
    explicit TallyScreen(const AppContext& ctx, QWidget* parent = nullptr);

    // Stores the names, builds the file on a worker (written to a temporary file as it is made, with
    // progress shown) and then saves it; "No vouchers in this period" when it is empty.
    void exportXml();
    // A file is being built.
    [[nodiscard]] bool building() const;
    void resetNames();
    [[nodiscard]] const std::optional<TallyExport>& result() const { return result_; }
    [[nodiscard]] QLineEdit* field(const QString& key) const { return fields_.value(key); }
    [[nodiscard]] QPushButton* chip(const QString& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void built(TallyExport result, const QString& path, const QString& fileName);
    void showBusy(bool busy);
    void showResult();
    void placeFields();
    const AppContext& ctx_;
    TallyLedgers ledgers_;
    QHash<QString, QLineEdit*> fields_;
    QList<QWidget*> fieldBoxes_;
    tally_export::Include include_;
    std::optional<TallyExport> result_;
    QCheckBox* split_;
    QPushButton* create_;
    class QProgressBar* progress_;
    class QTimer* progressTimer_;
    std::shared_ptr<std::atomic<double>> done_;
    class BackgroundReader* maker_;
    QWidget* resultCard_;
    QLabel* resultLines_;
    QWidget* previewBox_;
    CodePreview* preview_;
    QWidget* fieldsCard_;
    QGridLayout* fieldGrid_;
    int columns_ = 0;
};
