#pragma once

#include <QString>

#include <stdexcept>
#include <utility>

// The few kinds of failure that travel through the program as exceptions. Screens catch them at the
// user's action and show what() after the action's name ("Could not save: ...").

// Base of the program's own exceptions; what() is UTF-8.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()) {}
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

// A failure reported by SQLite: its own message and its extended result code, nothing added.
class DbError : public AppError {
public:
    DbError(const QString& message, int code) : AppError(message), code_(code) {}
    [[nodiscard]] int code() const { return code_; }

private:
    int code_;
};

// A row whose required column is missing or of the wrong kind ("bad row", as opposed to a database error).
class TypeError : public AppError {
public:
    using AppError::AppError;
};

// Input the user can correct; the message is shown beside the field or as a toast.
class ValidationError : public AppError {
public:
    using AppError::AppError;
};

// A change refused because another document stands in its way (it took the number, sold the serial,
// carries the challan): the message names it, and `otherDocId` lets a screen offer to open it.
class DocConflictError : public ValidationError {
public:
    DocConflictError(const QString& message, QString otherDocId, QString serial = {})
        : ValidationError(message), otherDocId_(std::move(otherDocId)), serial_(std::move(serial))
    {
    }
    [[nodiscard]] const QString& otherDocId() const { return otherDocId_; }
    // The serial number in the way when one phone is the conflict (so the editor can mark its line);
    // empty otherwise.
    [[nodiscard]] const QString& serial() const { return serial_; }

private:
    QString otherDocId_;
    QString serial_;
};
