#pragma once

#include "core/business.h"

#include <QMap>
#include <QString>

#include <optional>

class Repo;

namespace settings {

// What the business profile holds while it is edited, which checks stop a save and the business it
// writes; no window needed. Loaded once from the business; the settings object is never edited here.
struct ProfileForm {
    // The text fields by key: name, phone, email, gstin, pan, address, city, pincode, bank, holder,
    // account, ifsc, branch, upi (texts as typed).
    QMap<QString, QString> text{};
    QString gstType = QStringLiteral("regular");
    std::optional<QString> stateCode{};
    std::optional<QString> category{};
    std::optional<QString> logoPath{};
    std::optional<QString> signaturePath{};
    Business original{};

    [[nodiscard]] static ProfileForm load(const Business& business);
    [[nodiscard]] QString value(const QString& key) const { return text.value(key); }

    // The GSTIN as typed: kept as typed, its state chosen when it names one, and an empty PAN filled with
    // its ten characters after the state code once all 15 are there.
    void setGstin(const QString& typed);

    // The message of each field that may not be saved as it is, by field key; empty when all pass.
    [[nodiscard]] QMap<QString, QString> errors() const;
    // The business to save: the loaded one with the edited columns (texts trimmed, blanks none, PAN and
    // IFSC upper-cased, GSTIN upper-cased and only while registered).
    [[nodiscard]] Business business() const;
    // Writes the business and its audit entry ("Business profile updated"). Throws ValidationError when
    // a check fails; database errors reach the caller.
    void save(Repo& repo) const;

    // The checks, each the message or an empty text.
    [[nodiscard]] static QString nameError(const QString& name);
    [[nodiscard]] static QString mobileError(const QString& phone);
    [[nodiscard]] static QString emailError(const QString& email);
    [[nodiscard]] static QString gstinError(const QString& gstin);
    [[nodiscard]] static QString panError(const QString& pan);
    [[nodiscard]] static QString pincodeError(const QString& pincode);
    [[nodiscard]] static QString upiError(const QString& upi);
    [[nodiscard]] static QString ifscError(const QString& ifsc);
};

// Copies a chosen picture into the images folder as "<kind>-<business id>-<milliseconds>.<extension>"
// (extension in lower case) and returns the new file's full path. Only png, jpg, jpeg, webp, bmp and gif
// pictures under 10 MB that can be read as images are taken; anything else throws ValidationError with
// the reason, and nothing is written.
[[nodiscard]] QString copyImageInto(const QString& source, const QString& imagesFolder, const QString& businessId,
                                    const QString& kind, qint64 nowMs);

} // namespace settings
