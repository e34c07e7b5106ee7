#pragma once

#include "services/gst_export/gstr3b.h"

#include <QString>
#include <QWidget>

class BackgroundReader;
class KpiCard;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class SummaryGrid;
struct AppContext;

// Where the business stands for the chosen period, as the hub shows it.
struct HubFigures {
    TaxAmt output{};
    TaxAmt itc{};
    SetOff payment{};
    qsizetype sales = 0;
    qsizetype saleReturns = 0;
    qsizetype purchases = 0;
    qsizetype gstExpenses = 0;
    // Composition dealers: the CMP-08 figures of the quarter.
    double turnover = 0;
    double rate = 1;
    double tax = 0; // never below 0: returns beyond sales leave no tax to pay, as CMP-08 shows
    double cgst = 0;
    double sgst = 0;
};

// The GST tab: a pointer to the business settings outside GST, the CMP-08 figures of the quarter for
// a composition dealer, else the GSTR-3B position of the period with the way into every return,
// summary and file. Reads only; figures are computed on a background reader when shown and the
// business, period or data changed.
class GstHubScreen : public QWidget {
    Q_OBJECT
public:
    explicit GstHubScreen(const AppContext& ctx, QWidget* parent = nullptr);

    // "none", "composition" or "regular": the view on screen.
    [[nodiscard]] QString view() const { return view_; }
    [[nodiscard]] bool busy() const;
    [[nodiscard]] const HubFigures& figures() const { return figures_; }

Q_SIGNALS:
    void computed();

private:
    void rebuild();
    void recompute();
    void present();
    void placeCards(int windowWidth);
    void placeLinks(int windowWidth);
    QWidget* regularView();
    QWidget* compositionView();
    QWidget* unregisteredView();
    const AppContext& ctx_;
    BackgroundReader* reader_;
    QVBoxLayout* root_;
    QWidget* page_ = nullptr;
    QString view_;
    HubFigures figures_;
    // Pieces of the view on screen that the figures fill.
    QLabel* periodLine_ = nullptr;
    QBoxLayout* cardRow_ = nullptr;
    KpiCard* outputCard_ = nullptr;
    KpiCard* itcCard_ = nullptr;
    KpiCard* netCard_ = nullptr;
    QGridLayout* taxTable_ = nullptr;
    QLabel* counts_ = nullptr;
    QList<QGridLayout*> linkGrids_;
    QList<QList<QWidget*>> linkTiles_;
    SummaryGrid* tiles_ = nullptr;
};
