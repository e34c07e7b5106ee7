/*
 * Checks a JSON value against a small subset of JSON Schema and reads schema files from disk.
 * validate starts the recursive check at the root path "$" and returns every problem found, one
 * readable line each; an empty list means the value passed. check descends into object properties
 * and array items, extending the path so messages read like "$.a[2].b: missing c".
 */
#include "jsonschema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace testjson {

namespace {

// Maps one schema type name to a QJsonValue test. Qt keeps every JSON number as a double, so
// "integer" means a number with no fractional part: 3.0 passes, 3.5 fails. A name not listed here
// matches nothing.
bool hasType(const QJsonValue& v, const QString& type)
{
    if (type == u"object")
        return v.isObject();
    if (type == u"array")
        return v.isArray();
    if (type == u"string")
        return v.isString();
    if (type == u"boolean")
        return v.isBool();
    if (type == u"null")
        return v.isNull();
    if (type == u"number")
        return v.isDouble();
    if (type == u"integer")
        return v.isDouble() && std::trunc(v.toDouble()) == v.toDouble();
    return false;
}

// Appends every way v breaks schema to errors, each prefixed with path, and never throws, so a
// single run reports all problems.
void check(const QJsonValue& v, const QJsonObject& schema, const QString& path, QStringList& errors)
{
    static const QSet<QString> known = {QStringLiteral("$schema"), QStringLiteral("title"), QStringLiteral("type"),
                                        QStringLiteral("enum"), QStringLiteral("required"),
                                        QStringLiteral("properties"), QStringLiteral("additionalProperties"),
                                        QStringLiteral("items"), QStringLiteral("minimum"), QStringLiteral("maximum"),
                                        QStringLiteral("exclusiveMinimum")};
    // Unsupported keywords are reported rather than skipped, so a schema cannot seem to constrain
    // something this checker never tests.
    for (auto it = schema.begin(); it != schema.end(); ++it) {
        if (!known.contains(it.key()))
            errors << path + u": schema keyword not understood: " + it.key();
    }

    if (schema.contains(u"type")) {
        const QJsonValue t = schema.value(u"type");
        QStringList types;
        // "type" may be one name or an array of names; a match on any of them passes, e.g.
        // ["string","null"] accepts both "x" and null.
        if (t.isArray()) {
            for (const QJsonValue& x : t.toArray())
                types << x.toString();
        } else {
            types << t.toString();
        }
        bool ok = false;
        for (const QString& type : types)
            ok = ok || hasType(v, type);
        if (!ok) {
            errors << path + u": not of type " + types.join(u" or ");
            // A value of the wrong type stops here, so the remaining keywords and child checks add
            // no further messages about it.
            return;
        }
    }
    if (schema.contains(u"enum") && !schema.value(u"enum").toArray().contains(v))
        errors << path + u": not one of the allowed values";
    // Bounds apply only to numbers. minimum and maximum are inclusive and exclusiveMinimum is not:
    // with exclusiveMinimum 0, the value 0 fails and 0.01 passes.
    if (v.isDouble()) {
        const double x = v.toDouble();
        if (schema.contains(u"minimum") && x < schema.value(u"minimum").toDouble())
            errors << path + u": below the minimum";
        if (schema.contains(u"maximum") && x > schema.value(u"maximum").toDouble())
            errors << path + u": above the maximum";
        if (schema.contains(u"exclusiveMinimum") && x <= schema.value(u"exclusiveMinimum").toDouble())
            errors << path + u": not above the minimum";
    }
    if (v.isObject()) {
        const QJsonObject object = v.toObject();
        for (const QJsonValue& key : schema.value(u"required").toArray()) {
            if (!object.contains(key.toString()))
                errors << path + u": missing " + key.toString();
        }
        const QJsonObject properties = schema.value(u"properties").toObject();
        // Only an explicit false closes the object; otherwise keys missing from properties pass
        // unchecked.
        const bool closed = schema.value(u"additionalProperties") == QJsonValue(false);
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (properties.contains(it.key()))
                check(it.value(), properties.value(it.key()).toObject(), path + u"." + it.key(), errors);
            else if (closed)
                errors << path + u": unexpected key " + it.key();
        }
    }
    if (v.isArray() && schema.contains(u"items")) {
        const QJsonArray array = v.toArray();
        for (int i = 0; i < array.size(); ++i)
            check(array[i], schema.value(u"items").toObject(), path + u"[" + QString::number(i) + u"]", errors);
    }
}

} // namespace

QStringList validate(const QJsonValue& value, const QJsonObject& schema)
{
    QStringList errors;
    check(value, schema, QStringLiteral("$"), errors);
    return errors;
}

QJsonObject loadSchema(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    // Malformed JSON gives a document that is not an object, so it is reported by the second
    // error, as is a valid array at the top level.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        throw std::runtime_error("not a JSON object: " + path.toStdString());
    return doc.object();
}

} // namespace testjson
