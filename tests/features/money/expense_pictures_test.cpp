// Pictures of the expense form (an expense, other income, an expense with GST) and the expenses tab at
// 500, 900 and 1200 px, light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS set to a folder
// they are written there as PNG files; otherwise only drawn.
#include "features/appfixture.h"

#include "core/i18n.h"
#include "features/money/expenses_tab.h"
#include "ui/controls/appfield.h"
#include "ui/controls/choicefield.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

// Saves fourteen expenses across eight cycling categories, with amounts stepping down by 750 from
// 12000 to 2250. Every fourth record (i = 0, 4, 8, 12) is taxed at 18%, with the tax cut to paise.
// For i = 0, 12000 × 18 / 118 = 1830.508… gives 1830.50. A party appears when i is a multiple of
// 3, the mode alternates cash and upi, and only i = 1 has a note.
QString addShop(AppFixture& app)
{
    const QString id = app.repo->createBusiness(Business{.name = QStringLiteral("Sharma General Store"),
                                                         .stateCode = QStringLiteral("27")});
    app.state->businessId().select(id);
    const QStringList names{"Rent", "Salary", "Electricity", "Internet", "Tea & snacks", "Petrol", "Repairs",
                            "Stationery"};
    for (int i = 0; i < 14; ++i) {
        Expense e{.businessId = id, .date = QDate::currentDate().startOfDay(), .category = names[i % 8],
                  .partyName = i % 3 ? std::nullopt : std::optional<QString>(QStringLiteral("Bharat Supplies")),
                  .amount = 12000.0 - i * 750, .taxRate = i % 4 ? 0.0 : 18.0,
                  .taxAmount = i % 4 ? 0 : double(int((12000.0 - i * 750) * 18 / 118 * 100)) / 100,
                  .mode = i % 2 ? QStringLiteral("upi") : QStringLiteral("cash"),
                  .note = i == 1 ? std::optional<QString>(QStringLiteral("November salary for the helper")) : std::nullopt};
        app.repo->saveExpense(e);
    }
    AppFixture::settle();
    return id;
}

// EXPECT rather than ASSERT lets the remaining pictures still be taken after one fails, and the
// picture name is printed with the failure.
void shoot(QWidget* w, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(w, name)) << name.toStdString();
}

TEST(ExpensePictures, FormAndTab)
{
    // There are 2 languages × 2 themes × 3 widths, which makes 12 fixtures. Each one yields four
    // pictures.
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("hi")}) {
        for (int mode : {1, 2}) {
            const QString look = mode == 1 ? QStringLiteral("light") : QStringLiteral("dark");
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                // A fresh fixture for each combination takes its theme and language from the
                // options.
                AppFixture app({.themeMode = mode, .lang = lang});
                addShop(app);
                const QString suffix = QStringLiteral("%1-%2-%3").arg(lang).arg(width).arg(look);

                app.open(width, QStringLiteral("/money/expense/new"), 860);
                // A field that cannot be found only skips that step, and the picture is taken
                // anyway.
                if (auto* amount = app.find<AppField>(QStringLiteral("expense_form_amount")))
                    amount->setText(QStringLiteral("1180"));
                shoot(app.window.get(), QStringLiteral("expense-form-") + suffix);

                if (auto* rate = app.find<ChoiceField>(QStringLiteral("expense_form_rate"))) {
                    // QComboBox::setCurrentIndex does not emit activated, so it is emitted by hand
                    // for the form to react as it would to a user's pick.
                    const int at = rate->combo()->findData(QStringLiteral("18"));
                    rate->combo()->setCurrentIndex(at);
                    Q_EMIT rate->combo()->activated(at);
                }
                if (auto* gstin = app.find<AppField>(QStringLiteral("expense_form_gstin")))
                    gstin->setText(QStringLiteral("29AABCT1332L1ZA"));
                shoot(app.window.get(), QStringLiteral("expense-form-gst-") + suffix);

                app.open(width, QStringLiteral("/money/expense/new?income=1"), 860);
                shoot(app.window.get(), QStringLiteral("income-form-") + suffix);

                app.open(width, QStringLiteral("/money"), 860);
                // The tab is built by hand over the /money page and owned by the window. It fills
                // the window, paints its own background and is raised above the page so the
                // picture shows only the tab.
                auto* tab = new money::ExpensesTab(AppContext{*app.state, app.services, *app.files, *app.router});
                tab->setParent(app.window.get());
                tab->setGeometry(app.window->rect());
                tab->setAutoFillBackground(true);
                tab->show();
                tab->raise();
                shoot(app.window.get(), QStringLiteral("expenses-tab-") + suffix);
            }
        }
    }
    // The loop ends on Hindi, so English is set back for any test that runs after this one.
    i18n::setCurrentLang(QStringLiteral("en"));
}

} // namespace
