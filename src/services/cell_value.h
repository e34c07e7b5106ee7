#pragma once

#include "core/models.h"

#include <QMetaType>
#include <QVariant>

#include <cmath>

namespace files {

// How a table cell handed to an export is written: nothing, a whole number, a real number, or text.
enum class CellKind { empty, whole, real, text };

// The kind of a cell value; reals that are not finite are written as their text.
[[nodiscard]] inline CellKind cellKind(const QVariant& value)
{
    if (!value.isValid())
        return CellKind::empty;
    if (models::isInteger(value))
        return CellKind::whole;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(value.toDouble()) ? CellKind::real : CellKind::text;
    default:
        return CellKind::text;
    }
}

} // namespace files
