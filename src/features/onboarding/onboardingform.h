#pragma once

#include "core/business.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class Repo;

// What the first-run form holds, which of its checks stop a save, and the business it saves. The
// screen keeps one and writes every edit into it; nothing here needs a window.
struct OnboardingForm {
    QString name{};
    QString phone{};
    QString gstType = QStringLiteral("regular"); // "regular", "composition" or "none"
    QString gstin{};                              // as shown: trimmed and upper-cased
    QString stateCode = QStringLiteral("09");
    QString address{};
    QString city{};
    QString pincode{};
    QString upiId{};
    QString businessType = QStringLiteral("Retail / General store");

    // The eleven kinds of shop, in list order; the chosen one is stored as the business's category.
    [[nodiscard]] static const QStringList& businessTypes();
    // The four settings a kind of shop starts with: enable_batch, show_batch, enable_serial, show_mrp.
    [[nodiscard]] static JsonMap settingsFor(const QString& businessType);

    // Takes the GSTIN as typed: keeps it trimmed and upper-cased, and when its first two characters
    // are a known state code, chooses that state. Returns the text to show.
    QString setGstin(const QString& typed);
    [[nodiscard]] bool asksGstin() const { return gstType != u"none"; }

    // The message under the field, empty when it may be saved.
    [[nodiscard]] QString nameError() const;
    // An empty GSTIN is accepted; a GSTIN the form does not ask for is never checked.
    [[nodiscard]] QString gstinError() const;
    [[nodiscard]] bool isValid() const { return nameError().isEmpty() && gstinError().isEmpty(); }

    // The business to create: texts trimmed, the GSTIN only when registered and not blank, the state of
    // that GSTIN when it names one (else the chosen state), no UPI ID when blank.
    [[nodiscard]] Business business() const;
    // Creates the business (with its cash account, godown, expense categories and, for a UPI ID, its UPI
    // account) in one transaction and returns its id. Throws ValidationError when the form is not valid;
    // database errors reach the caller and leave nothing behind.
    QString save(Repo& repo) const;

    // The fields as a map, to carry half-typed text across a rebuild of the page.
    [[nodiscard]] QVariantMap toVariant() const;
    [[nodiscard]] static OnboardingForm fromVariant(const QVariantMap& map);

    friend bool operator==(const OnboardingForm&, const OnboardingForm&) = default;
};
