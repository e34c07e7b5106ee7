#pragma once

#include "features/money/expense_form.h"
#include "ui/appcontext.h"

#include <QWidget>

#include <optional>

class AppField;
class AppPage;
class ChoiceField;
class DateField;
class KV;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;
class SegmentedButton;

namespace money {

// The page that adds an expense or other income ("/money/expense/new", "?income=1") or edits, deletes
// or copies a stored one ("/money/expense/:id"). The rules live in ExpenseForm; this page shows its
// inputs and hands every edit to it. The record is read once: later changes to the data re-read the
// categories and accounts, never the record, so the user's edits stay.
class ExpenseFormScreen : public QWidget {
    Q_OBJECT
public:
    // An id edits that record of the current business; otherwise a new expense, or other income.
    ExpenseFormScreen(const AppContext& ctx, const std::optional<QString>& id, bool income, QWidget* parent = nullptr);

    [[nodiscard]] const ExpenseForm& form() const { return form_; }
    [[nodiscard]] bool notFound() const { return notFound_; }

    // The button actions, each inside the action guard.
    void save();
    void deleteRecord();
    void repeatNextMonth();
    void addCategory();
    void pickParty();

private:
    QWidget* buildMain();
    QWidget* buildGst();
    QWidget* buildRepeat();
    void arrange(int width);
    void refresh();        // categories and accounts, read again
    void showFigures();    // everything that follows the amount, the kind and the rate
    void showParty();
    void showModes();
    // Shows the first failed check as an error toast; true when the record can be saved.
    bool valid();

    AppContext ctx_;
    ExpenseForm form_;
    bool notFound_ = false;
    AppPage* page_ = nullptr;
    QWidget* mainColumn_ = nullptr;
    QWidget* gstColumn_ = nullptr;
    QWidget* repeatCard_ = nullptr;
    QWidget* body_ = nullptr;
    int arrangedWide_ = -1;
    ChoiceField* category_ = nullptr;
    AppField* amount_ = nullptr;
    DateField* date_ = nullptr;
    QLabel* modeLabel_ = nullptr;
    QWidget* modes_ = nullptr;
    ChoiceField* account_ = nullptr;
    QPushButton* partyCard_ = nullptr;
    QPushButton* partyRemove_ = nullptr;
    ChoiceField* rate_ = nullptr;
    QWidget* gstDetails_ = nullptr;
    AppField* gstin_ = nullptr;
    QCheckBox* igst_ = nullptr;
    KV* taxable_ = nullptr;
    KV* igstRow_ = nullptr;
    KV* cgstRow_ = nullptr;
    KV* sgstRow_ = nullptr;
    KV* credit_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

} // namespace money
