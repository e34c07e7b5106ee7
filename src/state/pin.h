#pragma once

#include <QString>

#include <optional>

// The only way PINs are stored and checked. The stored form is the PIN's number of digits, "$", and an
// Argon2id hash string with its own random salt and cost parameters; it never holds the digits themselves.
namespace providers {

// The stored form of a PIN of 4 to 6 digits, with a new random salt on every call.
// Throws ValidationError for anything else, and AppError when hashing fails (out of memory).
[[nodiscard]] QString hashPin(const QString& pin);
// True when typed is the PIN whose stored form this is; false for a null, empty or malformed form.
[[nodiscard]] bool checkPin(const std::optional<QString>& stored, const QString& typed);
// The number of digits recorded in the stored form; 0 for a null, empty or malformed form.
[[nodiscard]] int pinLength(const std::optional<QString>& stored);

} // namespace providers
