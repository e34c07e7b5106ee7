#pragma once

#include "core/business.h"
#include "core/db.h"
#include "core/doc.h"
#include "core/party.h"
#include "data/repo_docs.h"
#include "features/docs/doc_actions.h"
#include "ui/appcontext.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AppPage;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace ui {
class PdfPagesView;
}

namespace docs {

// The page of one stored document ("/doc/:id"): its header, items, totals, payments, links and details
// beside a PDF preview on wide windows, with every action on it (edit, print, share, WhatsApp, payment,
// duplicate, convert, return, stop repeating, cancel, delete). Re-reads the document after every
// committed write; the preview is rendered off the UI thread, only when what it shows has changed.
class DocViewScreen : public QWidget {
    Q_OBJECT
public:
    DocViewScreen(const AppContext& ctx, const QString& id, QWidget* parent = nullptr);
    ~DocViewScreen() override;

    [[nodiscard]] const std::optional<Doc>& doc() const { return doc_; }
    [[nodiscard]] bool found() const { return doc_.has_value(); }
    // Whether the document shown is in the recycle bin: read-only, with "Restore" as its only action.
    [[nodiscard]] bool inBin() const { return inBin_; }
    [[nodiscard]] const QString& copyLabel() const { return copyLabel_; }
    void setCopyLabel(const QString& value);
    // How many previews were started; how many reached the screen.
    [[nodiscard]] int previewsStarted() const { return previewsStarted_; }
    [[nodiscard]] int previewsShown() const { return previewsShown_; }
    [[nodiscard]] ui::PdfPagesView* preview() const { return preview_; }

    // Runs one flow of the page's menu and buttons: "whatsapp", "dup", "convert:<code>", "return",
    // "preview", "cancel", "delete", and "edit", "print", "share", "pay", "stop", "restore".
    void action(const QString& value);

Q_SIGNALS:
    void previewShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void reload();
    void arrange(bool wide);
    void fillPanel();
    void requestPreview();
    QWidget* binCard();
    void restoreDoc();
    [[nodiscard]] ViewOffers offers() const;
    QWidget* headerCard();
    QWidget* actionRow();
    QWidget* copyCard();
    QWidget* itemsCard();
    QWidget* totalsCard();
    QWidget* profitCard();
    QWidget* paymentsCard();
    QWidget* linksCard();
    QWidget* recurringCard();
    QList<QWidget*> detailCards();
    QWidget* bottomBar();
    void openPreviewPage();
    void whatsApp();
    // Opens the return of the bill with what is left to take back, or says that nothing is.
    void makeReturn();
    void stopRepeating();
    void cancelDoc();
    void deleteDoc();
    void removeDoc(bool deleting);
    // Keeps why a delete or cancel was refused on the page (none: the note goes) and redraws the panel.
    void keepRemoveRefusal(bool deleting, std::optional<RestoreRefusal> refusal);
    // Whether the kept refusal still says something true: the page's document is still live (and, for
    // a refused cancel, not cancelled), and every document it names is live and unchanged.
    [[nodiscard]] bool removeRefusalStands() const;
    QWidget* removeRefusalCard();
    [[nodiscard]] bool gstOn() const;

    AppContext ctx_;
    QString id_;
    std::optional<Doc> doc_;
    bool inBin_ = false;
    std::shared_ptr<const Business> biz_;
    std::optional<Row> recurring_;
    // Why the last restore was refused; shown under the banner until the page is left.
    std::optional<RestoreRefusal> refusal_;
    // Why the last delete or cancel was refused, with the named document's lines and state as they were
    // then; shown at the top of the panel until the owner acts on it.
    struct RemoveRefusal {
        bool deleting = true;
        RestoreRefusal refusal{};
        // What each document it names looked like then.
        QList<QList<Row>> others{};
    };
    std::optional<RemoveRefusal> removeRefusal_;
    QString copyLabel_;
    bool wide_ = false;
    bool hideProfit_ = false;

    AppPage* page_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* viewport_ = nullptr;
    QWidget* body_ = nullptr;
    QHBoxLayout* split_ = nullptr;
    QWidget* previewSide_ = nullptr;
    ui::PdfPagesView* preview_ = nullptr;
    QScrollArea* panelScroll_ = nullptr;
    QWidget* panel_ = nullptr;
    QVBoxLayout* panelColumn_ = nullptr;
    QWidget* bottom_ = nullptr;
    QToolButton* editButton_ = nullptr;
    QToolButton* printButton_ = nullptr;
    QToolButton* shareButton_ = nullptr;
    QToolButton* moreButton_ = nullptr;

    // What the shown preview was made from; a render starts only when this changes.
    QList<Row> previewInputs_;
    int previewRequest_ = 0;
    int previewsStarted_ = 0;
    int previewsShown_ = 0;
};

} // namespace docs
