#pragma once

#include "core/i18n.h"

#include <QString>

#include <optional>

// Small text helpers of the document screens.
namespace docs::text {

// The English text in the current language (a bare tr would be QObject::tr inside the widgets).
[[nodiscard]] inline QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// A text that is present and not blank.
[[nodiscard]] inline bool hasText(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace docs::text
