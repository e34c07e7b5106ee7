/*
 * Builds a whole application on one business that has a cash account, a customer owing two bills
 * dated today and a supplier. pay() then saves payments through MoneyQueries. Tests construct a
 * PaymentApp, record payments with pay(), open screens through app and check them through the
 * accessors. These read the toast, the open overlays, the fake URL and file services, and an
 * AppContext made from the app's parts.
 */
#pragma once

#include "features/appfixture.h"

#include "core/calc.h"
#include "data/repo.h"
#include "features/money/money_queries.h"
#include "platform/fakes.h"
#include "support/fixtures.h"
#include "ui/dialogs.h"

#include <QLabel>

// The whole application on a shop "Sharma Store" with its cash account, the customer "Asha & Sons #1"
// (phone 98765 43210) owing two bills, INV-1 (600) and INV-2 (250), and the supplier "Bharat Traders".
struct PaymentApp {
    PaymentApp() : PaymentApp(AppFixture::Options{}) {}
    explicit PaymentApp(const AppFixture::Options& options) : app(options)
    {
        biz = app.addBusiness(QStringLiteral("Sharma Store"));
        // The first account of the new business is taken to be cash, so the business must start
        // with at least one account.
        cash = app.repo->accounts(biz).front().id;
        customer = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha & Sons #1"),
                                             .phone = QStringLiteral("98765 43210")});
        supplier = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Bharat Traders"),
                                             .type = QStringLiteral("supplier"), .phone = QStringLiteral("9123456780")});
        // Both bills are dated today in year-month-day text, the same day pay() uses by default.
        const QString day = calc::ymd(QDate::currentDate());
        bill1 = fixtures::insertDoc(app.repo->db(), biz, {.date = day, .partyId = customer, .number = QStringLiteral("INV-1"), .total = 600});
        bill2 = fixtures::insertDoc(app.repo->db(), biz, {.date = day, .partyId = customer, .number = QStringLiteral("INV-2"), .total = 250});
    }

    // Each call makes a new MoneyQueries on the same repo and business.
    [[nodiscard]] money::MoneyQueries q() const { return money::MoneyQueries(*app.repo, biz); }

    // A payment saved through the money queries, dated today unless given, allocated as given.
    Payment pay(double amount, const std::optional<Allocations>& allocations, const QString& direction = QStringLiteral("in"),
                const QString& mode = QStringLiteral("cash"), std::optional<QString> reference = {},
                const std::optional<money::ChequeInfo>& cheque = {}, QDate date = QDate::currentDate())
    {
        const bool in = direction == u"in";
        // Dated 01:00 on the given day. Any direction other than "in" is booked to the supplier.
        Payment p{.businessId = biz, .direction = direction, .date = date.startOfDay().addSecs(3600),
                  .partyId = in ? customer : supplier,
                  .partyName = in ? QStringLiteral("Asha & Sons #1") : QStringLiteral("Bharat Traders"),
                  .amount = amount, .mode = mode, .reference = std::move(reference)};
        // Tests read the id of the payment returned here, so the save must fill it in on p.
        q().savePayment(p, allocations, cheque);
        return p;
    }

    [[nodiscard]] QString toastText() const
    {
        const auto* bar = app.window->findChild<QWidget*>(QStringLiteral("toast"));
        const auto* text = bar ? bar->findChild<QLabel*>(QStringLiteral("toast_text")) : nullptr;
        return text ? text->text() : QString();
    }
    [[nodiscard]] QList<ui::Overlay*> overlays() const { return ui::openOverlays(app.window.get()); }
    [[nodiscard]] platform::fakes::FakeUrlOpener& urls() const
    {
        // Assumes the application was built with the fake URL opener; a different service would
        // make this cast invalid.
        return static_cast<platform::fakes::FakeUrlOpener&>(*app.services.urls);
    }
    [[nodiscard]] platform::fakes::FakeFilePanels& panels() const
    {
        return static_cast<platform::fakes::FakeFilePanels&>(*app.services.files);
    }
    // A new context each call, made from the app's state, services, files and router.
    [[nodiscard]] AppContext ctx() { return AppContext{*app.state, app.services, *app.files, *app.router}; }

    AppFixture app;
    QString biz, cash, customer, supplier, bill1, bill2;
};
