#pragma once

#include "features/items/labels_sheet.h"
#include "ui/appcontext.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppField;
class AppPage;
class ChoiceField;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace ui {
class PdfPagesView;
}

namespace items {

// A label PDF with its first pages as preview pictures, and how many pages it has.
struct LabelPreview {
    QByteArray pdf;
    QList<QImage> pages;
    int pageCount = 0;
};

// How many pages the preview draws at most: a roll of 999 labels has 999 pages, and drawing them all
// would take seconds and hundreds of megabytes for pages nobody scrolls to.
[[nodiscard]] int previewPageLimit(const QString& layoutKey);
// The widest a page of the layout is shown, in pixels: A4 sheets at a readable page width, roll labels
// at about twice their size on paper.
[[nodiscard]] int previewPageWidth(const QString& layoutKey);

// Builds the labels' PDF and draws its first pages, as the screen's preview does. Safe off the UI
// thread once the PDF fonts are loaded; throws what buildLabelsPdf and the PDF reader throw.
[[nodiscard]] LabelPreview renderLabelPreview(const Business& business, const QList<label_pdf::LabelItem>& labels,
                                              const QString& layoutKey, const label_pdf::LabelOptions& options);

// "Barcode labels": price and barcode labels for chosen items, one card per item with its copies and
// batch, the sheet layout, what each label shows, and a preview of the PDF beside the settings (wide
// windows) or on a tab of its own. The preview is drawn on a worker thread whenever what it shows
// changes, keeping the last pictures meanwhile; "Print" and "Share" build the same PDF.
class LabelsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int settingsWidth = 440;

    LabelsScreen(const AppContext& ctx, const QStringList& ids, QWidget* parent = nullptr);
    ~LabelsScreen() override;

    [[nodiscard]] const LabelSheet& sheet() const { return sheet_; }
    [[nodiscard]] bool busy() const { return busy_; }
    // How many times the preview was drawn anew (a change that leaves its key alone draws nothing).
    [[nodiscard]] int previewRenders() const { return renders_; }
    [[nodiscard]] ui::PdfPagesView* preview() const { return preview_; }

    // The screen's actions, as its buttons run them.
    void pickItem();
    void print();
    void share();

Q_SIGNALS:
    // A preview drawing finished (pictures or error) and is shown.
    void previewShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSettings();
    QWidget* buildPreviewArea();
    QWidget* buildActions();
    void arrange(bool wide);
    void showTab(int index);
    void addItem(const Item& item);
    void rebuildRows();
    void orderTabs();
    QWidget* rowCard(int index);
    void changed();
    void requestPreview();
    void setBusy(bool busy);
    [[nodiscard]] QByteArray pdfBytes() const;
    // How a print or share ended: none when it went well or was cancelled, else why it failed.
    using Finish = std::function<void(const std::optional<QString>& error)>;
    // Runs one print or share: busy while it lasts, the failure shown once, busy cleared once.
    void runJob(const QString& failure, const std::function<void(const QByteArray&, const Finish&)>& job);

    AppContext ctx_;
    LabelSheet sheet_;
    bool busy_ = false;
    bool wide_ = false;

    // The preview: the key of the pictures shown (or being drawn), one drawing at a time.
    QString shownKey_;
    bool rendering_ = false;
    int renders_ = 0;
    // The PDF the preview was drawn from, for printing it without building it again while neither the
    // sheet nor the business (any database change gives a new record) has changed since.
    QByteArray previewPdf_;
    QString previewPdfKey_;
    std::shared_ptr<const Business> previewBusiness_;

    AppPage* page_ = nullptr;
    QWidget* viewport_ = nullptr;
    QWidget* body_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QWidget* left_ = nullptr;
    QVBoxLayout* leftColumn_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* previewArea_ = nullptr;
    QVBoxLayout* bodyColumn_ = nullptr;
    QStackedWidget* previewStack_ = nullptr;
    ui::PdfPagesView* preview_ = nullptr;
    QLabel* previewNote_ = nullptr;
    QWidget* actions_ = nullptr;
    QPushButton* shareButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QList<QCheckBox*> switches_;
    QLabel* noRows_ = nullptr;
    QVBoxLayout* rowsColumn_ = nullptr;
    QList<AppField*> copyFields_;
    QPushButton* allToOne_ = nullptr;
    ChoiceField* layoutField_ = nullptr;
};

} // namespace items
