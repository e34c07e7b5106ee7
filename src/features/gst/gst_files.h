#pragma once

#include "core/doc.h"
#include "features/gst/gst_period.h"
#include "services/gst_export/portaljson.h"

#include "ui/controls/icons.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class BackgroundReader;
namespace ui {
class Freshness;
}
class CodePreview;
class QCheckBox;
class QTemporaryFile;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;
class WarningsCard;
struct AppContext;
struct Business;

// The names the portal files are saved under, and the rules of the file screens.
namespace gst_files {

// The business GSTIN trimmed and upper-cased, or "NOGSTIN" without a business or a GSTIN.
[[nodiscard]] QString gstinPart(const Business* business);
// "GSTR1_" / "EWB_" / "EINV_" + gstinPart + "_" + the return period of the period's last day + ".json".
[[nodiscard]] QString portalFileName(const QString& prefix, const Business* business, const GstPeriod& period);
// Every run of characters other than A-Z, a-z and 0-9 made one "_" ("Green Leaf & Co" → "Green_Leaf_Co").
[[nodiscard]] QString safeName(const QString& text);
// "Tally_" + safeName of the business name (or "Business") + "_" + first day + "_" + last day + ".xml".
[[nodiscard]] QString tallyFileName(const Business* business, const GstPeriod& period);
// The problems of a portal file as "<number>: <problem>" lines, in document order.
[[nodiscard]] QStringList problemLines(const ExportResult& result);

// The bills ticked on the e-way bill and e-invoice screens. The ticks are made again from the
// preselection whenever the period changes (even back to the same one); otherwise they survive
// reloads. A ticked bill that is no longer a candidate is neither counted nor sent.
class DocSelection {
public:
    using Preselect = std::function<bool(const Doc& doc)>;
    explicit DocSelection(Preselect preselect) : preselect_(std::move(preselect)) {}

    // New candidates for the period of this generation.
    void load(QList<Doc> candidates, int periodGeneration);
    [[nodiscard]] const QList<Doc>& candidates() const { return candidates_; }
    // The ticked ids still among the candidates, in the order they were ticked.
    [[nodiscard]] QStringList chosen() const;
    [[nodiscard]] bool isTicked(const QString& id) const { return ticked_.contains(id); }
    void toggle(const QString& id);
    // Every candidate when not all are ticked, else none.
    void toggleAll();
    // Qt::Checked, Qt::Unchecked or Qt::PartiallyChecked for the "Select all" box.
    [[nodiscard]] int allState() const;

private:
    Preselect preselect_;
    QList<Doc> candidates_;
    QStringList ticked_;
    std::optional<int> generation_;
};

// What a pasted e-invoice reply does to the three fields of the IRN dialog.
struct IrnPaste {
    std::optional<QString> irn{};
    std::optional<QString> ackNo{};
    std::optional<QString> ackDate{};
    QString message{}; // the toast: what was filled, or why nothing was
    bool error = false;
    bool duplicate = false; // the portal had already registered this IRN: stored once the owner confirms
};
// Reads the clipboard's text for the document: a reply for it fills its non-empty values; a bare
// 64-hex text fills the IRN alone; a reply for another document, a malformed reply or anything else
// fills nothing and says why.
[[nodiscard]] IrnPaste pasteIrn(const QString& clipboard, const Doc& doc);
// Whether the IRN text (trimmed) is empty or exactly 64 hexadecimal digits.
[[nodiscard]] bool irnLooksRight(const QString& irn);
// The IRN in groups of 16 characters, so that it can be read and wraps in a narrow dialog.
[[nodiscard]] QString irnGroups(const QString& irn);

} // namespace gst_files

// What closes a bill's row: a text, its colour and an optional icon before it.
struct RowTrailing {
    QString text;
    QColor color;
    std::optional<Icon> icon{};
};

// The ticked list of bills: "Select all (N)" with a three-state box, then one row per bill with its
// box, number, party, amount, type, date, GSTIN and a trailing text that can be tapped.
class DocPicker : public QWidget {
    Q_OBJECT
public:
    DocPicker(gst_files::DocSelection& selection, std::function<RowTrailing(const Doc&)> trailing,
              QWidget* parent = nullptr);
    // Shows the selection's candidates and ticks again.
    void refresh();
    [[nodiscard]] QCheckBox* all() const { return all_; }
    [[nodiscard]] QListView* list() const { return list_; }
    // A tap on a bill: on its trailing text it is reported, elsewhere it ticks or unticks the bill.
    void tap(const QString& docId, bool onTrailing);

Q_SIGNALS:
    void changed();
    void trailingTapped(const QString& docId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    gst_files::DocSelection& selection_;
    QCheckBox* all_;
    QListView* list_;
    class DocPickerModel* model_;
};

// The common frame of the three portal file screens: a page with the period bar and the GSTIN banner,
// reloading on a background reader when shown and its business, period or data changed. From the moment
// one of them changes until the new answer is on screen the page is not fresh, and its file actions wait.
class GstFilePage : public QWidget {
    Q_OBJECT
public:
    GstFilePage(const AppContext& ctx, const QString& title, QWidget* parent = nullptr);
    [[nodiscard]] bool busy() const;
    // The period held now (what the bar shows).
    [[nodiscard]] GstPeriod period() const;
    // The period of what is on screen: the one its files are named for.
    [[nodiscard]] GstPeriod shownPeriod() const { return shownPeriod_; }
    // Whether what is on screen is that of the current period, business and data.
    [[nodiscard]] bool fresh() const;

Q_SIGNALS:
    void loaded();

protected:
    [[nodiscard]] QVBoxLayout* column() const { return column_; }
    // Starts following the business, the period and the data; the first load follows at once.
    void start();
    void reload();
    // Reads what the screen shows, on the reader's thread; the answer goes to present, which then
    // calls answered().
    virtual void load(BackgroundReader& reader, const QString& bizId, const GstPeriod& period) = 0;
    // The answer of the last load is on screen.
    void answered();
    // The file actions follow freshness (and whatever else the screen needs).
    virtual void updateActions() {}
    [[nodiscard]] int periodGeneration() const { return generation_; }
    void setBottom(QWidget* bottom);

    const AppContext& ctx_;
    BackgroundReader* reader_;

private:
    QVBoxLayout* column_;
    int generation_ = 0;
    class AppPage* page_;
    ui::Freshness* freshness_;
    quint64 ticket_ = 0;
    GstPeriod loadPeriod_;
    GstPeriod shownPeriod_;
};

// The GSTR-1 file for the portal's offline tool: the return's counts, the HSN split switch, save and
// copy, and a preview.
class Gstr1JsonScreen : public GstFilePage {
    Q_OBJECT
public:
    explicit Gstr1JsonScreen(const AppContext& ctx, QWidget* parent = nullptr);
    // The file's compact text, read back from where it was written.
    [[nodiscard]] QString compact() const;
    [[nodiscard]] QString fileName() const;
    void save();
    void copy();

protected:
    void load(BackgroundReader& reader, const QString& bizId, const GstPeriod& period) override;
    void updateActions() override;

private:
    struct Result;
    void present(const Result& result);
    // The characters of the indented text the preview draws.
    static constexpr int previewChars = 20000;
    bool splitHsn_ = false;
    bool empty_ = true;
    bool gstinValid_ = false; // a file without the business's valid GSTIN is never uploaded: not saved
    std::shared_ptr<QTemporaryFile> file_;
    WarningsCard* warnings_;
    QLabel* fp_;
    QLabel* gstin_;
    QWidget* counts_;
    QCheckBox* split_;
    QPushButton* save_;
    QPushButton* copy_;
    QWidget* emptyView_;
    QWidget* previewBox_;
    CodePreview* preview_;
};

// A generated e-way bill or e-invoice file: its problems, name, upload hint, save, copy and preview.
class JsonResultPage : public QWidget {
    Q_OBJECT
public:
    JsonResultPage(const AppContext& ctx, const QString& title, const ExportResult& result, const QString& fileName,
                   const QString& hint, QWidget* parent = nullptr);
    [[nodiscard]] QString compact() const { return compact_; }
    void save();

private:
    const AppContext& ctx_;
    QString compact_;
    QString fileName_;
};

// The bulk e-way bill or e-invoice file: the period's candidate bills, ticked, and "Create JSON (n)".
class PortalBillsScreen : public GstFilePage {
    Q_OBJECT
public:
    enum class Kind { eway, einvoice };
    PortalBillsScreen(const AppContext& ctx, Kind kind, QWidget* parent = nullptr);
    [[nodiscard]] gst_files::DocSelection& selection() { return selection_; }
    [[nodiscard]] QPushButton* createButton() const { return create_; }
    // Builds the file of the chosen bills on a worker and opens it on a page above this screen; waits
    // until the list on screen is that of the current period and data.
    void create();
    // A file is being built.
    [[nodiscard]] bool creating() const;
    // Opens the IRN dialog of a candidate (e-invoices).
    void openIrn(const QString& docId);

protected:
    void load(BackgroundReader& reader, const QString& bizId, const GstPeriod& period) override;
    void updateActions() override;

private:
    void present(QList<Doc> candidates);
    void showCount();
    void opened(const ExportResult& result, const GstPeriod& period);
    Kind kind_;
    gst_files::DocSelection selection_;
    QLabel* note_;
    DocPicker* picker_;
    QWidget* empty_;
    QPushButton* create_;
    BackgroundReader* maker_; // builds the files, beside the reader of the list
};

class EwayScreen : public PortalBillsScreen {
    Q_OBJECT
public:
    explicit EwayScreen(const AppContext& ctx, QWidget* parent = nullptr) : PortalBillsScreen(ctx, Kind::eway, parent) {}
};

class EinvoiceScreen : public PortalBillsScreen {
    Q_OBJECT
public:
    explicit EinvoiceScreen(const AppContext& ctx, QWidget* parent = nullptr)
        : PortalBillsScreen(ctx, Kind::einvoice, parent) {}
};

namespace ui {
class Overlay;
}

// The e-invoice portal's reply for one bill: IRN, Ack no and Ack date, typed or pasted. Opens itself
// as a dialog; saving stores the three values in the bill and closes it.
class IrnDialog : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog over the screen.
    static IrnDialog* open(QWidget* screen, const AppContext& ctx, const Doc& doc);
    [[nodiscard]] QLineEdit* irn() const { return irn_; }
    [[nodiscard]] QLineEdit* ackNo() const { return ackNo_; }
    [[nodiscard]] QLineEdit* ackDate() const { return ackDate_; }
    [[nodiscard]] ui::Overlay* overlay() const { return overlay_; }
    // Fills the fields from the clipboard's text; the IRN of a duplicate-IRN refusal is shown with the
    // bill's number and stored only when the owner confirms it.
    void paste();
    void save();

private:
    IrnDialog(const AppContext& ctx, const Doc& doc);
    void fill(const gst_files::IrnPaste& filled);
    void confirmRegistered(const gst_files::IrnPaste& filled);
    // Stores the three fields, closes the dialog and says `message` on the screen beneath.
    void store(const QString& message);
    const AppContext& ctx_;
    Doc doc_;
    QLineEdit* irn_;
    QLineEdit* ackNo_;
    QLineEdit* ackDate_;
    QLabel* irnWarning_;
    ui::Overlay* overlay_ = nullptr;
};
