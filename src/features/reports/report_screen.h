#pragma once

#include "core/money_records.h"
#include "features/reports/report_rules.h"
#include "ui/appcontext.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppPage;
class BackgroundReader;
class QToolButton;
class QVBoxLayout;

namespace reports {

// One report of the catalogue at "/reports/<key>": its filters, headline figures, note and table or
// statement, printed, saved as PDF and exported from the same result. The report runs on a reader
// thread; the last result is kept and used again until the business, a record, the language or a filter
// changes. While profit is hidden a profit report shows only its lock, and every other report drops its
// profit columns and figures from the screen and every file.
class ReportScreen : public QWidget {
    Q_OBJECT
public:
    // The address: the report key and the "opt", "range" and "party" query values.
    struct Address {
        QString key;
        std::optional<QString> opt{};
        std::optional<QString> range{};
        std::optional<QString> party{};
    };
    ReportScreen(const AppContext& ctx, const Address& address, QWidget* parent = nullptr);
    ~ReportScreen() override;

    // Null when the catalogue has no such report, or the address names another business's party.
    [[nodiscard]] const ReportDef* def() const { return def_; }
    [[nodiscard]] const ReportChoice& choice() const { return choice_; }
    // The last result as the runner gave it (before profit hiding); none before the first answer.
    [[nodiscard]] const std::optional<ReportData>& result() const { return cache_; }
    // The result as shown and written to files.
    [[nodiscard]] ReportData shownResult() const;
    // How many times the report ran for this screen.
    [[nodiscard]] int runs() const { return runs_; }
    // A report run is on its way.
    [[nodiscard]] bool loading() const;
    // A PDF is being made, printed or saved.
    [[nodiscard]] bool busy() const { return busy_; }
    // Whether the result on screen is that of the current filters, business, language and data: print,
    // PDF and export are offered only then, so a file never holds other rows than its name says.
    [[nodiscard]] bool upToDate() const;
    // The pick lists of the filter chips are being read.
    [[nodiscard]] bool listsLoading() const;
    // How many times the pick lists were read for this screen (reports without list chips read none).
    [[nodiscard]] int listReads() const { return listReads_; }

    void setRange(const DateRange& range);
    void setParty(const std::optional<Party>& party);
    void setItem(const std::optional<Item>& item);
    void setCategory(const std::optional<QString>& category);
    void setAccount(const std::optional<QString>& accountId);
    void setGodown(const std::optional<QString>& godownId);
    void setOption(const QString& key);

    // Makes the PDF of every row off the window's thread, then prints it or saves it.
    void makePdf(bool print);
    // Asks for Excel or CSV and saves every row with the totals.
    void exportTable();

Q_SIGNALS:
    // A result, a failure or the lock has been drawn.
    void shown();
    // A PDF has been printed, saved, cancelled or has failed.
    void pdfDone();

private:
    void buildNotFound();
    void buildPage();
    void buildFilters();
    // Applies a filter change, shows it on the chips and runs the report for it.
    void choose(const std::function<void(ReportChoice&)>& change);
    void refresh();
    // Reads the pick lists off the window's thread when first shown and after a write, for a report
    // that has list chips; the chips are made again only when a list changed.
    void loadLists();
    [[nodiscard]] std::optional<QString> currentKey() const;
    void run();
    void render();
    void showFailure(const QString& error);
    void showPickParty();
    void setContent(QWidget* widget);
    void updateActions();
    void pickParty();
    void pickItem();
    void pdfMade(bool print, const QString& name, const QByteArray& bytes, const QString& error);
    [[nodiscard]] bool locked() const;
    [[nodiscard]] bool needsParty() const;
    [[nodiscard]] QString fileName() const;
    [[nodiscard]] QString subtitle() const;

    AppContext ctx_;
    const ReportDef* def_ = nullptr;
    ReportChoice choice_;
    BackgroundReader* reader_ = nullptr;
    std::optional<QString> cacheKey_;
    std::optional<ReportData> cache_;
    std::optional<QString> pendingKey_;
    std::optional<QString> failure_;
    int runs_ = 0;
    bool busy_ = false;
    BackgroundReader* listsReader_ = nullptr;
    std::optional<int> listsRev_;
    QString listsBusiness_;
    int listReads_ = 0;
    QStringList categories_;
    QList<Account> accounts_;
    QList<Godown> godowns_;

    AppPage* page_ = nullptr;
    QWidget* lockView_ = nullptr;
    QWidget* mainView_ = nullptr;
    QWidget* filterBar_ = nullptr;
    QWidget* optionBar_ = nullptr;
    QVBoxLayout* contentColumn_ = nullptr;
    QWidget* content_ = nullptr;
    QToolButton* printButton_ = nullptr;
    QToolButton* pdfButton_ = nullptr;
    QToolButton* excelButton_ = nullptr;
    QToolButton* exportMenu_ = nullptr;
};

} // namespace reports
