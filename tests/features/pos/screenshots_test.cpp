#include "posfixture.h"

#include "support/testenv.h"

#include "core/i18n.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_payment.h"
#include "ui/controls/appfield.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

// Pictures of the counter's dialogs and payment panel. With KESTRUNE_SCREENSHOTS set to a folder they
// are written there as PNG files; otherwise only drawn.
namespace {

using PosScreenshots = PosUiTest;

TEST_F(PosScreenshots, DialogsAndPaymentPanel)
{
    // Serial and batch tracking are switched on so the pickers and editor sections appear, and
    // round off is off so the amounts stay as entered.
    setSettings(settingsOf({{"enable_serial", true}, {"enable_batch", true}, {"round_off", false}}));
    Business b = *repo.business(bizId);
    b.upiId = QStringLiteral("testtraders.store@okhdfcbank");
    repo.saveBusiness(b);
    setSettings({});
    Item phone = stocked(Item{.name = QStringLiteral("Redmi Note 13 Pro 5G (8GB/256GB) Midnight Black"), .salePrice = 23999,
                              .mrp = 26999, .taxRate = 18, .trackStock = false, .trackSerial = true});
    addSerials(phone.id, {"IMEI 8612 3401 5566 01", "IMEI 8612 3401 5566 02", "IMEI 8612 3401 5566 03", "IMEI 8612 3401 5566 04"});
    Item syrup = stocked(Item{.name = QStringLiteral("Cough syrup 100 ml"), .unit = QStringLiteral("BTL"), .salePrice = 95,
                              .mrp = 110, .wholesalePrice = 85, .wholesaleMinQty = 12, .taxRate = 12, .trackBatch = true});
    addBatch(syrup.id, QStringLiteral("CS2401"), QStringLiteral("2020-03-31"), 4, 95);
    addBatch(syrup.id, QStringLiteral("CS2409"), QStringLiteral("2031-09-30"), 40, 95);

    // Each theme runs both widths; the light theme is restored at the end so later tests do not
    // start in dark.
    for (theme::Mode mode : {theme::Mode::light, theme::Mode::dark}) {
        const QString look = mode == theme::Mode::light ? QStringLiteral("light") : QStringLiteral("dark");
        theme::applyMode(mode);
        for (int width : {500, 1200}) {
            SCOPED_TRACE(width);
            window->resize(width, 820);
            ctl->closeCart(0);
            ctl->add(itemOf(syrup.id));
            // The phone line already carries the first serial, which is also passed to the picker
            // below.
            ctl->add(itemOf(phone.id), {QStringLiteral("IMEI 8612 3401 5566 01")});
            const QString tag = QStringLiteral("%1-%2").arg(width).arg(look);

            pos::pickSerials(window.get(), repo, phone, {}, {}, {QStringLiteral("IMEI 8612 3401 5566 01")});
            QCoreApplication::processEvents();
            auto* field = top()->findChild<AppField*>(QStringLiteral("serial_field"));
            // A serial that is not among the four stored ones is typed and submitted, so the
            // picture shows a typed entry rather than only the list.
            field->setText(QStringLiteral("NEW-SERIAL-77"));
            Q_EMIT field->submitted(field->text());
            shoot(QStringLiteral("serial-picker-") + tag);
            closeTop();

            pos::editLine(window.get(), *ctl, 0);
            shoot(QStringLiteral("line-editor-batch-") + tag);
            closeTop();
            pos::editLine(window.get(), *ctl, 1);
            shoot(QStringLiteral("line-editor-serial-") + tag);
            closeTop();

            // The discount is set before the editor opens so it shows a value, then reset to 0 so
            // later pictures and the next round are not discounted.
            ctl->cart().billDiscAmt = 50;
            pos::editBillDiscount(window.get(), *ctl);
            shoot(QStringLiteral("bill-discount-") + tag);
            closeTop();
            ctl->cart().billDiscAmt = 0;

            pos::quickCustomer(window.get(), *ctl);
            // A partial number is typed to show the field mid-entry.
            top()->findChild<AppField*>(QStringLiteral("customer_phone"))->setText(QStringLiteral("98765"));
            shoot(QStringLiteral("customer-") + tag);
            closeTop();

            // The panel is built without a parent; adding it to the row puts it under host, so
            // deleting host removes it too. The stretch keeps the panel at the left.
            auto* host = new QWidget(window.get());
            auto* row = new QHBoxLayout(host);
            auto* panel = new pos::PaymentPanel(*ctl, {});
            // With widths 500 and 1200 this gives 460 both times, since 500 − 20 is 480.
            panel->setFixedWidth(std::min(460, width - 20));
            row->addWidget(panel);
            row->addStretch(1);
            host->setGeometry(0, 0, width, 820);
            host->show();
            // The cart fields are edited directly and then changed is emitted by hand so the panel
            // redraws with the new figures.
            ctl->cart().cashReceived = 25000;
            Q_EMIT ctl->changed();
            shoot(QStringLiteral("payment-cash-") + tag);
            // The split starts from the panel's total, and its two parts are then set to 20000 and
            // 5000.
            ctl->startSplit(panel->figures().total);
            ctl->cart().splits[0].amount = 20000;
            ctl->cart().splits[1].amount = 5000;
            Q_EMIT ctl->changed();
            shoot(QStringLiteral("payment-split-") + tag);
            ctl->setMode(QStringLiteral("credit"));
            shoot(QStringLiteral("payment-credit-") + tag);
            // Hindi is drawn only at the narrow width. A new panel is built after switching the
            // language so its texts come out in Hindi, and the old one is deleted before the new
            // one takes its place at index 0, so the row holds one panel. English is restored
            // before the next round.
            if (width == 500) {
                i18n::setCurrentLang(QStringLiteral("hi"));
                auto* hindi = new pos::PaymentPanel(*ctl, {});
                hindi->setFixedWidth(std::min(460, width - 20));
                delete panel;
                row->insertWidget(0, hindi);
                ctl->setMode(QStringLiteral("upi"));
                shoot(QStringLiteral("payment-upi-hi-") + tag);
                pos::editLine(window.get(), *ctl, 0);
                shoot(QStringLiteral("line-editor-hi-") + tag);
                closeTop();
                i18n::setCurrentLang(QStringLiteral("en"));
            }
            delete host;
        }
    }
    theme::applyMode(theme::Mode::light);
}

} // namespace
