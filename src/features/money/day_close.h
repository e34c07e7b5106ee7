#pragma once

#include "features/money/day_close_form.h"
#include "ui/appcontext.h"

#include <QDate>
#include <QWidget>

#include <array>

class AppField;
class AppPage;
class DateField;
class KV;
class MoneyText;
class QBoxLayout;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace money {

class TintIcon;

// The page "/money/dayclose": closes the cash drawer for a day. Shows the cash the books expect, takes
// the count of notes and coins, says whether the cash is short, in excess or matching, stores the close
// (optionally posting the difference to the cash account), lists the stored closes, and prints or saves
// the close as a PDF. The rules live in DayCloseForm; this page shows them.
class DayCloseScreen : public QWidget {
    Q_OBJECT
public:
    explicit DayCloseScreen(const AppContext& ctx, QWidget* parent = nullptr);

    [[nodiscard]] const DayCloseForm& form() const { return form_; }
    [[nodiscard]] const QDate& day() const { return day_; }
    [[nodiscard]] bool closed() const { return !closeId_.isEmpty(); }

    // Shows the day (its calendar date); what was typed and not saved is dropped.
    void setDay(const QDate& day);
    // "Close the day" / "Update day close": asks first when the day has a close, then stores it.
    void save();
    // The close as shown, as a PDF.
    [[nodiscard]] QByteArray pdf();
    // Prints or saves the PDF under "Day close yyyy-MM-dd".
    void exportPdf(bool print);

private:
    void build();
    [[nodiscard]] QWidget* dayBar();
    [[nodiscard]] QWidget* cashPanel();
    [[nodiscard]] QWidget* countPanel();
    [[nodiscard]] QWidget* salesPanel();
    [[nodiscard]] QWidget* historyPanel();
    void arrange(int width);
    void loadDay();
    void reread();
    void store();
    // Shows the form's figures in the widgets without touching what is being typed.
    void show_();
    void showCounts();
    void showSales();
    void showHistory();

    AppContext ctx_;
    QString bizId_;
    QDate day_ = QDate::currentDate();
    QString closeId_;
    DayCloseForm form_;
    bool filling_ = false;   // the fields are being filled by the page, not typed

    AppPage* page_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QWidget* left_ = nullptr;
    QWidget* middle_ = nullptr;
    QWidget* right_ = nullptr;
    QVBoxLayout* leftColumn_ = nullptr;
    QVBoxLayout* middleColumn_ = nullptr;
    QVBoxLayout* rightColumn_ = nullptr;
    QWidget* dayBar_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* cash_ = nullptr;
    QWidget* count_ = nullptr;
    QWidget* sales_ = nullptr;
    QWidget* history_ = nullptr;
    int arranged_ = -1;

    DateField* dayField_ = nullptr;
    QToolButton* next_ = nullptr;
    QLabel* noCash_ = nullptr;
    AppField* opening_ = nullptr;
    QToolButton* reset_ = nullptr;
    QLabel* source_ = nullptr;
    KV* received_ = nullptr;
    KV* otherIn_ = nullptr;
    KV* paidOut_ = nullptr;
    KV* expenses_ = nullptr;
    KV* otherOut_ = nullptr;
    KV* expected_ = nullptr;
    std::array<QLineEdit*, 7> counts_{};
    std::array<QToolButton*, 7> minus_{};
    std::array<QLabel*, 7> rowAmounts_{};
    AppField* coins_ = nullptr;
    KV* counted_ = nullptr;
    KV* expectedCash_ = nullptr;
    QFrame* status_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* statusAmount_ = nullptr;
    QCheckBox* adjust_ = nullptr;
    QWidget* adjustRow_ = nullptr;
    AppField* note_ = nullptr;
    QPushButton* save_ = nullptr;
    MoneyText* salesTotal_ = nullptr;
    QVBoxLayout* salesRows_ = nullptr;
    QVBoxLayout* historyRows_ = nullptr;
};

} // namespace money
