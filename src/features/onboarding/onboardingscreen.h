#pragma once

#include "features/onboarding/onboardingform.h"
#include "ui/appcontext.h"
#include "ui/pagestate.h"

#include <QWidget>

class AppField;
class ChoiceField;
class QBoxLayout;
class QLabel;
class QPushButton;
class SegmentedButton;

// The first-run page ("/onboarding") and the add-a-business page ("/onboarding?add=1"): the brand panel
// with the language choice beside (from 600 wide) or above the one-screen form. "Start billing" creates
// the business, "Explore with a sample shop" the sample shop; either makes it current. On first run the
// router's redirect then leaves the page; in add mode the page goes to "/" itself.
class OnboardingScreen : public QWidget, public PageStateKeeper {
    Q_OBJECT
public:
    OnboardingScreen(const AppContext& ctx, bool addMode, QWidget* parent = nullptr);

    [[nodiscard]] const OnboardingForm& form() const { return form_; }
    [[nodiscard]] bool isAddMode() const { return addMode_; }

    // The button actions, each inside the action guard.
    void save();
    void demo();
    void chooseLanguage(const QString& lang);

    [[nodiscard]] QVariant pageState() const override;
    void restorePageState(const QVariant& state) override;

private:
    QWidget* buildBrand();
    QWidget* buildForm();
    void arrange(int windowWidth);
    void showForm();
    void afterCreating(const QString& businessId);

    AppContext ctx_;
    bool addMode_;
    OnboardingForm form_;
    QWidget* brand_ = nullptr;
    QWidget* formPanel_ = nullptr;
    QWidget* container_ = nullptr;
    QBoxLayout* root_ = nullptr;
    int layoutKind_ = -1; // 0 narrow, 1 side by side
    SegmentedButton* language_ = nullptr;
    AppField* name_ = nullptr;
    AppField* phone_ = nullptr;
    ChoiceField* type_ = nullptr;
    SegmentedButton* gstType_ = nullptr;
    AppField* gstin_ = nullptr;
    ChoiceField* state_ = nullptr;
    AppField* address_ = nullptr;
    AppField* city_ = nullptr;
    AppField* pincode_ = nullptr;
    AppField* upi_ = nullptr;
};
