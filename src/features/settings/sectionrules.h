#pragma once

#include "core/db.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the backup, recycle bin, audit log, shortcuts and about sections, apart from their
// widgets. On-screen texts come back translated.
namespace settings {

// A timestamp as the settings sections show it: "dd MMM yyyy, " and the time of day in the locale's
// short form; empty when it is absent or not a date and time.
[[nodiscard]] QString whenText(const QString& timestamp, const QLocale& locale = QLocale());

// The whole days since a bin entry was deleted; a deletion time that cannot be read counts as now.
[[nodiscard]] int daysSinceDeleted(const QString& deletedAt, const QDateTime& now);
// "30 days left" down to "1 days left", then "due for removal" from 30 whole days on.
[[nodiscard]] QString daysLeftText(const QString& deletedAt, const QDateTime& now = QDateTime::currentDateTime());

// A backup's size: bytes below 1 KB, whole KB below 1 MB, then MB with one decimal.
[[nodiscard]] QString backupSizeText(qint64 bytes);

// The kind of mark an audit entry's action gets.
enum class AuditMark { create, edit, remove, cancel, restore, other };
[[nodiscard]] AuditMark auditMark(const QString& action);
// The label of an audit entity code: the known kinds translated, others with a capital first letter.
[[nodiscard]] QString auditEntityLabel(const QString& entity);

// What the audit view shows of the rows read (newest first, at most 1000).
struct AuditSelection {
    QStringList chips; // the distinct non-empty entity codes, sorted
    Rows shown;        // the rows kept by the filter and the search, at most 300, in the order read
};
[[nodiscard]] AuditSelection selectAudit(const Rows& rows, const std::optional<QString>& entity, const QString& search);

// One row of the shortcuts table: its key caps (never translated) and its action text (English).
struct Shortcut {
    QStringList keys;
    QString action;
};
[[nodiscard]] const QList<Shortcut>& anywhereShortcuts();
[[nodiscard]] const QList<Shortcut>& posShortcuts();

// The version text shown in the settings and in the about view.
[[nodiscard]] QString appVersion();
// The link the "Email support" row opens: the maker's support address, subject "Kestrune 1.0.0".
[[nodiscard]] QString supportMailLink();

} // namespace settings
