#pragma once

#include "features/settings/invoiceform.h"
#include "ui/appcontext.h"
#include "ui/controls/pdfpages.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <array>

class AppField;
class HelpText;
class QLabel;
class QAbstractButton;
class QPushButton;
class QTimer;
class QVBoxLayout;
class SettingSwitch;

namespace settings {

// The pages of a sample bill as pictures, or the reason it could not be made.
using InvoicePreviewView = ui::PdfPagesView;

// Numbering, look, columns, texts and pricing defaults of the bills, edited in the form and written
// together by "Save", beside a sample bill that shows the unsaved values. The sample renders on a worker
// thread: 600 ms after the last keystroke, at once after any other control.
class InvoiceSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int typingDelayMs = 600;
    static constexpr int twoColumnWidth = 860;

    InvoiceSection(const AppContext& ctx, const QString& businessId, QWidget* parent = nullptr);

    [[nodiscard]] const InvoiceForm& form() const { return form_; }
    [[nodiscard]] bool unsaved() const { return unsaved_; }
    // How many sample bills were asked for; the sample of the latest request is the one shown.
    [[nodiscard]] int previewRequests() const { return previewRequests_; }
    [[nodiscard]] const Doc& sampleDoc() const { return sample_; }
    // The pending rebuild after typing; tests fire it instead of waiting.
    [[nodiscard]] QTimer* typingTimer() const { return timer_; }
    // Runs the rebuild that typing scheduled, as if its 600 ms had passed; false when none is pending.
    bool firePendingPreview();
    [[nodiscard]] InvoicePreviewView* previewView() const { return preview_; }

    void chooseTheme(const QString& key);
    void choosePaper(const QString& key);
    void chooseAccent(qint64 accent);
    void chooseCopyLabel(const QString& label);
    void save();

protected:
    void resizeEvent(QResizeEvent* event) override;

Q_SIGNALS:
    void previewShown();

private:
    void set(const std::function<void()>& change);
    void touch(bool now);
    void requestPreview();
    void refreshNumbers();
    void showForm();
    void placePreview();
    void openBigger();

    AppContext ctx_;
    QString businessId_;
    InvoiceForm form_;
    bool unsaved_ = false;
    int previewRequests_ = 0;
    Doc sample_;
    std::array<int, DocType::count> seqs_{};

    QTimer* timer_;
    QWidget* formColumn_;
    QVBoxLayout* formLayout_;
    QWidget* sideColumn_;
    QVBoxLayout* sideLayout_;
    QWidget* previewBlock_;
    QPushButton* bigger_;
    QLabel* caption_;
    InvoicePreviewView* preview_;
    bool wide_ = false;

    QList<QPushButton*> themeChips_;
    QList<QPushButton*> paperChips_;
    QList<QAbstractButton*> accentSwatches_;
    QList<QPushButton*> copyChips_;
    QList<SettingSwitch*> switches_;
    std::array<AppField*, DocType::count> prefixFields_{};
    std::array<QLabel*, DocType::count> nextLabels_{};
    std::array<HelpText*, DocType::count> prefixWarnings_{};
    std::array<HelpText*, DocType::count> lengthWarnings_{};
    AppField* copyLabel_;
    AppField* terms_;
    AppField* footer_;
    QLabel* unsavedLabel_;
};

} // namespace settings
