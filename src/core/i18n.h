#pragma once

#include <QString>

// The application's own texts in English or Hindi. The English text is the key; tr() returns it
// unchanged unless the current language is Hindi and the table holds it.
namespace i18n {

// "en" or "hi"; process-wide. English until start-up sets it from the preferences.
[[nodiscard]] QString currentLang();
void setCurrentLang(const QString& lang);
// The text in the current language; call it qualified (i18n::tr) inside QObject subclasses.
[[nodiscard]] QString tr(const QString& english);

} // namespace i18n
