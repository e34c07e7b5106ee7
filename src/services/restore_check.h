#pragma once

#include <QString>
#include <QStringList>

class Db;

namespace backup {

// Whether every row of a backup fits the columns it is restored into: numbers where numbers are
// stored (finite ones), something in every column that must hold a value, no raw bytes where text is
// stored, valid JSON where JSON is stored, names, phones, addresses and notes no longer than the app
// saves them, and known codes for a document's type, a payment's or
// cheque's direction and a party's type. The file is read on its own connection; tables lists the
// tables it holds. Throws FormatError(damagedText()) at the first row that does not fit, since the
// app could not read that row once restored.
void checkRows(Db& file, const QStringList& tables);

} // namespace backup
