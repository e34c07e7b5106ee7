#pragma once

#include <QString>
#include <QStringList>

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
// carries the challan): the message names it, and `otherDocId` lets a screen offer to open it. A refusal
// that counts several documents (every return of a bill) names them all, the first as `otherDocId`.
class DocConflictError : public ValidationError {
public:
    DocConflictError(const QString& message, QString otherDocId, QString serial = {})
        : ValidationError(message), serial_(std::move(serial))
    {
        if (!otherDocId.isEmpty())
            otherDocIds_ << std::move(otherDocId);
    }
    DocConflictError(const QString& message, QStringList otherDocIds, QString serial = {})
        : ValidationError(message), otherDocIds_(std::move(otherDocIds)), serial_(std::move(serial))
    {
    }
    [[nodiscard]] QString otherDocId() const { return otherDocIds_.value(0); }
    // Every document the message names, in its order.
    [[nodiscard]] const QStringList& otherDocIds() const { return otherDocIds_; }
    // The serial number in the way when one phone is the conflict (so the editor can mark its line);
    // empty otherwise.
    [[nodiscard]] const QString& serial() const { return serial_; }
    // The item, and its batch number when the batch is what is counted, whose quantity is the conflict
    // (so the editor can mark its line); empty otherwise.
    [[nodiscard]] const QString& itemId() const { return itemId_; }
    [[nodiscard]] const QString& batchNo() const { return batchNo_; }
    DocConflictError& onItem(QString itemId, QString batchNo = {})
    {
        itemId_ = std::move(itemId);
        batchNo_ = std::move(batchNo);
        return *this;
    }

private:
    QStringList otherDocIds_;
    QString serial_;
    QString itemId_;
    QString batchNo_;
};
