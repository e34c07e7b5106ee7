#pragma once

#include "core/business.h"
#include "core/party.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace parties {

// What the party form holds, the checks that stop a save and the party it saves. The screen writes every
// edit into one of these; nothing here needs a window.
struct PartyForm {
    std::optional<QString> id{};        // the edited party; none for a new one
    QString type = QStringLiteral("customer");
    std::optional<QString> stateCode{};
    bool shippingSame = true;
    bool theyOweMe = true;              // the opening balance's direction
    QDate openingDate = QDate::currentDate();
    QString priceTier = QStringLiteral("sale");
    double loyaltyPoints = 0;           // kept from the edited party; never written by the form

    QString name{};
    QString phone{};
    QString email{};
    QString gstin{};
    QString pan{};
    QString billingAddress{};
    QString shippingAddress{};
    QString city{};
    QString pincode{};
    QString openingBalance{};
    QString creditLimit{};
    QString creditDays{};
    QString group{};
    QString notes{};

    // A new party of the type asked for ("supplier", "both", anything else a customer), named as asked,
    // in the business's state; a supplier starts with "I owe them".
    [[nodiscard]] static PartyForm forNew(const QString& type, const QString& name, const Business& business,
                                          const QDate& today = QDate::currentDate());
    // The inputs of a stored party.
    [[nodiscard]] static PartyForm fromParty(const Party& party, const QDate& today = QDate::currentDate());

    [[nodiscard]] bool editing() const { return id.has_value(); }

    // Sets the type; on a new party without an opening amount the direction follows it.
    void setType(const QString& newType);
    // Takes the GSTIN as typed: picks the state of its first two characters, and once it is complete and
    // valid fills an empty PAN from it (a typed PAN stays).
    void onGstin(const QString& text);
    // The GSTIN, trimmed and upper-cased, is 15 characters and valid: the field shows its verified mark.
    [[nodiscard]] bool gstinVerified() const;

    // The message under each input, empty when it passes.
    [[nodiscard]] QString nameError() const;
    [[nodiscard]] QString phoneError() const;
    [[nodiscard]] QString emailError() const;
    [[nodiscard]] QString gstinError() const;
    [[nodiscard]] QString panError() const;
    [[nodiscard]] QString pincodeError() const;
    [[nodiscard]] bool isValid() const;

    // The record to save for the business.
    [[nodiscard]] Party party(const QString& businessId) const;

    // The GSTIN and PAN inputs show for a business registered for GST, or for a party that has a GSTIN.
    [[nodiscard]] static bool showsGst(const Business& business, const std::optional<Party>& loaded);
    // The price tiers offered: "sale", "wholesale" (only with wholesale pricing on, or when already chosen)
    // and "mrp".
    [[nodiscard]] static QStringList priceTiers(bool wholesaleOn, const QString& current);
    // Up to 8 of the groups (in their order) that differ from the typed group and contain it.
    [[nodiscard]] static QStringList groupSuggestions(const QStringList& groups, const QString& typed);
};

} // namespace parties
