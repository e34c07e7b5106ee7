#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace testjson {

// Checks a JSON value against a JSON Schema, for the keywords the tests' schemas use: type (one
// name or a list), enum, required, properties, additionalProperties (false), items, minimum,
// maximum, exclusiveMinimum, minLength, maxLength, minItems, maxItems, pattern, const, allOf, anyOf,
// if/then, dependentSchemas and references into the schema's own "$defs" ("#/$defs/name") or, in
// draft-07 schemas, "definitions" ("#/definitions/name"). Any other keyword fails the check, so a schema never passes
// by being half understood. Returns one message per violation ("$.lines[0].qty: ..."); empty when valid.
[[nodiscard]] QStringList validate(const QJsonValue& value, const QJsonObject& schema);

// The schema file's object; throws std::runtime_error when it cannot be read.
[[nodiscard]] QJsonObject loadSchema(const QString& path);

} // namespace testjson
