// Pictures of the money controls: cheque chips, tinted icons of account kinds and modes, and bar rows,
// at 500 px in light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS set to a folder they are
// written there as PNG files; otherwise only drawn.
#include "features/money/money_common.h"

#include "core/i18n.h"
#include "support/testenv.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace money;

// Builds an unparented panel that the caller owns: a row of cheque chips, a row of tinted
// account-kind icons, a row of pay-mode icons, and three bar rows at a 75% share, with a max of 0,
// and past their max.
QWidget* controlsPanel()
{
    auto* panel = new QWidget;
    // Filling the background paints the theme's window colour behind the controls, so the pictures
    // get a solid backdrop in both brightnesses.
    panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(panel);
    auto* chips = new QHBoxLayout;
    for (const char* status : {"pending", "deposited", "cleared", "bounced", "cancelled"})
        chips->addWidget(new ChequeChip(QString::fromLatin1(status)));
    chips->addStretch();
    column->addLayout(chips);
    for (const QStringList& codes : {QStringList{"cash", "bank", "upi", "wallet", "locker"}, payModes()}) {
        // The account-kind list is told from payModes by holding "locker", which picks the icon,
        // tint and label functions; every mode icon takes the fixed green tint.
        const bool kinds = codes.contains(QStringLiteral("locker"));
        auto* row = new QHBoxLayout;
        for (const QString& code : codes) {
            auto* cell = new QVBoxLayout;
            cell->addWidget(new TintIcon(kinds ? accountIcon(code) : modeIcon(code),
                                         kinds ? accountTint(code) : theme::argb(theme::fixed::green), 40),
                            0, Qt::AlignHCenter);
            auto* label = new QLabel(kinds ? accountKindLabel(code) : modeName(code));
            label->setAlignment(Qt::AlignHCenter);
            cell->addWidget(label);
            row->addLayout(cell);
        }
        column->addLayout(row);
    }
    const QColor red = theme::argb(theme::fixed::red);
    // A label too long for one line at 500 px.
    column->addWidget(new BarRow({.label = txnKindLabel(QStringLiteral("expense")) + QStringLiteral(" · Rent and shop maintenance charges"),
                                  .value = 15000, .max = 20000, .valueText = QStringLiteral("₹15,000.00"), .color = red}));
    // A max of 0 draws an empty bar; the next row's value is past its max and draws full.
    column->addWidget(new BarRow({.label = txnKindLabel(QStringLiteral("cheque_clear")), .value = 900, .max = 0,
                                  .valueText = QStringLiteral("₹900.00"), .color = theme::argb(theme::fixed::green)}));
    column->addWidget(new BarRow({.label = txnKindLabel(QStringLiteral("transfer")), .value = 30000, .max = 20000,
                                  .valueText = QStringLiteral("₹30,000.00"), .color = theme::argb(theme::fixed::brand)}));
    column->addStretch();
    return panel;
}

TEST(MoneyPictures, ControlsAtTheNarrowWidth)
{
    // Two languages times two brightnesses give four pictures, named
    // money_controls_<lang>_<light|dark>.
    for (const char* lang : {"en", "hi"}) {
        for (const auto brightness : {theme::Brightness::light, theme::Brightness::dark}) {
            // Language and theme are set before the panel is built, so every control reads them as
            // it is made.
            i18n::setCurrentLang(QString::fromLatin1(lang));
            theme::apply(theme::buildTheme(brightness));
            std::unique_ptr<QWidget> panel(controlsPanel());
            panel->resize(500, panel->sizeHint().height());
            panel->show();
            // Lets the shown panel lay out and paint before it is captured.
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("money_controls_%1_%2")
                                     .arg(QLatin1StringView(lang),
                                          brightness == theme::Brightness::dark ? QLatin1StringView("dark") : QLatin1StringView("light"));
            EXPECT_TRUE(testenv::screenshot(panel.get(), name)) << name.toStdString();
        }
    }
    // Puts English and the light theme back so later tests do not inherit Hindi or dark.
    i18n::setCurrentLang(QStringLiteral("en"));
    theme::apply(theme::buildTheme(theme::Brightness::light));
}

} // namespace
