#pragma once

#include <QString>

namespace brand_info {

// The signature line appended to outgoing messages.
[[nodiscard]] QString signatureLine();
// ("signed" is a C++ keyword, hence the trailing underscore.)
// The message with the signature line appended once: unchanged when it already carries it, else with
// trailing white space removed, a blank line, then the signature line.
[[nodiscard]] QString signed_(const QString& message);

// The maker's support e-mail address and web address, shown and opened by the about view.
[[nodiscard]] QString supportEmail();
[[nodiscard]] QString website();

} // namespace brand_info
