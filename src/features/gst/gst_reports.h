#pragma once

#include "features/gst/report_view.h"
#include "services/gst_export/gstr1.h"
#include "services/gst_export/gstr3b.h"
#include "services/gst_export/gstsummary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class AppState;
class BackgroundReader;
namespace ui {
class Freshness;
}
class QVBoxLayout;
class Repo;
class TablesPanel;
class WarningsCard;
struct AppContext;

// What one GST report screen shows for a business and period: its panel and its checks before filing.
// Computed off the window's thread; plain values only.
struct GstReportView {
    PanelContent panel;
    QStringList warnings{};   // in English; the screen shows them in the current language
    QList<ProblemDoc> warningDocs{}; // per warning, the document it was made from
    QStringList fixAt{};      // per warning, the route where it is mended ("" for none)
    int missingHsn = 0;     // HSN rows without a code
    bool composition = false; // the business is a composition dealer
    double rate = 0;        // the composition rate the CMP-08 figures used
};

// The tables of the GST report screens, built from the GST read model. Pure computations.
namespace gst_reports {

// Taxable value, IGST, (CGST, SGST unless igstOnly), Cess: all money, all summed.
[[nodiscard]] QList<GCol> taxCols(bool igstOnly = false);
// The cells matching taxCols(): taxable value, IGST, CGST, SGST, cess.
[[nodiscard]] QVariantList taxVals(const TaxAmt& amt);
// "27-Maharashtra"; empty for an empty code.
[[nodiscard]] QString posLabel(const QString& code);
// The HSN table of the rows: a missing code reads "—", quantities to 3 decimals and not summed.
[[nodiscard]] GTable hsnTable(const QList<HsnRow>& rows, const QString& title);

// The B2CL table's note for the period's days: the invoice value above which a sale is listed there,
// by the limit in force on the first and the last day (both named when the period spans the change).
// Days not given count as today's rules.
[[nodiscard]] QString b2clNote(const QDate& first, const QDate& last);
// The seven GSTR-1 tables in chip order: B2B, B2CL, B2CS, CDNR, CDNUR, HSN, Documents; the period's
// days set the B2CL note.
[[nodiscard]] QList<GTable> gstr1Tables(const Gstr1& gstr1, const QDate& first = {}, const QDate& last = {});
[[nodiscard]] GstReportView gstr1View(const Gstr1& gstr1, const QDate& first = {}, const QDate& last = {});
// The purchase register: bills and debit notes by date, then the expenses with GST, with the checks on
// suppliers' GSTINs and invoice numbers.
[[nodiscard]] GstReportView gstr2View(const GstBook& book);
[[nodiscard]] GstReportView gstr3bView(const GstBook& book);
[[nodiscard]] GstReportView gstr3bView(const Gstr3b& gstr3b);
[[nodiscard]] GstReportView rateSummaryView(const GstBook& book);
[[nodiscard]] GstReportView hsnView(const GstBook& book, bool inward);
[[nodiscard]] GstReportView cmp08View(const Cmp08& cmp);

} // namespace gst_reports

// The frame of every GST report screen: the page with the period bar on top, then the screen's own
// pieces. Computes its view on a background reader when shown and its business, period or data
// changed (a burst of writes computes once); a resize never computes.
class GstPage : public QWidget {
    Q_OBJECT
public:
    using Compute = std::function<GstReportView(Repo& repo, const QString& businessId, const GstPeriod& period)>;

    GstPage(const AppContext& ctx, const QString& title, bool quarterOnly, QWidget* parent = nullptr);

    [[nodiscard]] TablesPanel* panel() const { return panel_; }
    [[nodiscard]] const GstReportView& view() const { return view_; }
    // Whether a computation is on its way.
    [[nodiscard]] bool busy() const;
    // Whether the figures shown are those of the current period, business and data (the exports wait
    // for this).
    [[nodiscard]] bool fresh() const;
    // The period the page computes for (a month as its quarter on a quarter-only page).
    [[nodiscard]] GstPeriod period() const;

Q_SIGNALS:
    // After new figures were put on screen.
    void shown();

protected:
    // The page's pieces above the panel go here, in order.
    [[nodiscard]] QVBoxLayout* column() const { return column_; }
    // Starts following the business, the period and the data; the first computation follows at once.
    void start();
    // The computation for the screen's current inputs, made on the window's thread (it captures what
    // the job needs; the job itself runs on the reader's thread).
    [[nodiscard]] virtual Compute job() const = 0;
    // Computes again now (the screen's own inputs changed).
    void recompute();
    // Called with each new view before the panel shows it.
    virtual void present(const GstReportView& view) { (void)view; }

    const AppContext& ctx_;

private:
    void show_(GstReportView view);
    bool quarterOnly_;
    QVBoxLayout* column_;
    TablesPanel* panel_;
    BackgroundReader* reader_;
    ui::Freshness* freshness_;
    GstReportView view_;
};

class Gstr1Screen : public GstPage {
    Q_OBJECT
public:
    explicit Gstr1Screen(const AppContext& ctx, QWidget* parent = nullptr);

protected:
    [[nodiscard]] Compute job() const override;
    void present(const GstReportView& view) override;

private:
    WarningsCard* warnings_;
};

class Gstr2Screen : public GstPage {
    Q_OBJECT
public:
    explicit Gstr2Screen(const AppContext& ctx, QWidget* parent = nullptr);

protected:
    [[nodiscard]] Compute job() const override;
    void present(const GstReportView& view) override;

private:
    WarningsCard* warnings_;
};

class Gstr3bScreen : public GstPage {
    Q_OBJECT
public:
    explicit Gstr3bScreen(const AppContext& ctx, QWidget* parent = nullptr);

protected:
    [[nodiscard]] Compute job() const override;
};

class RateSummaryScreen : public GstPage {
    Q_OBJECT
public:
    explicit RateSummaryScreen(const AppContext& ctx, QWidget* parent = nullptr);

protected:
    [[nodiscard]] Compute job() const override;
};

class SegmentedButton;

// The HSN summary of sales or, switched, of purchases.
class HsnScreen : public GstPage {
    Q_OBJECT
public:
    explicit HsnScreen(const AppContext& ctx, QWidget* parent = nullptr);
    [[nodiscard]] bool inward() const { return inward_; }

protected:
    [[nodiscard]] Compute job() const override;
    void present(const GstReportView& view) override;

private:
    bool inward_ = false;
    SegmentedButton* side_;
    WarningsCard* warnings_;
};

class QLineEdit;
class QPushButton;

// The rules of the composition rate field: what a typed text means and what may be stored.
namespace cmp08_rate {
// The rate a typed text stands for: commas dropped, trimmed; 0 when it is not a number.
[[nodiscard]] double typed(const QString& text);
// The chip a rate selects ("1", "5", "6"), or none.
[[nodiscard]] QString chipFor(double rate);
} // namespace cmp08_rate

// CMP-08 of a composition dealer for a quarter, with the composition rate chosen here and stored.
class Cmp08Screen : public GstPage {
    Q_OBJECT
public:
    explicit Cmp08Screen(const AppContext& ctx, QWidget* parent = nullptr);
    // Puts the rate in the field and stores it in the business settings; a rate of 0 or below is
    // refused with a message and nothing is stored.
    void setRate(double rate);

protected:
    [[nodiscard]] Compute job() const override;
    void present(const GstReportView& view) override;

private:
    void markChips();
    QLineEdit* rateField_;
    QList<QPushButton*> chips_;
    WarningsCard* note_;
};
