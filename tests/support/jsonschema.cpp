/*
 * A small JSON Schema checker for tests that reports problems instead of stopping at the first
 * one. validate starts check at the root with the path "$", and check calls itself for
 * sub-schemas, properties and array items, extending the path as it goes. The root schema is
 * passed down unchanged so that local $ref lookups can find definitions. Any keyword outside the
 * supported set is reported as an error, so a schema that uses an unsupported feature fails
 * instead of passing unchecked. loadSchema reads a schema object from a file.
 */
#include "jsonschema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace testjson {

namespace {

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

void check(const QJsonValue& v, const QJsonObject& schema, const QJsonObject& root, const QString& path,
           QStringList& errors)
{
    // Only these keywords are understood; any other keyword is added to errors rather than
    // ignored.
    static const QSet<QString> known = {QStringLiteral("$schema"), QStringLiteral("title"), QStringLiteral("description"),
                                        QStringLiteral("type"), QStringLiteral("enum"), QStringLiteral("required"),
                                        QStringLiteral("properties"), QStringLiteral("additionalProperties"),
                                        QStringLiteral("items"), QStringLiteral("minimum"), QStringLiteral("maximum"),
                                        QStringLiteral("exclusiveMinimum"), QStringLiteral("minLength"),
                                        QStringLiteral("pattern"), QStringLiteral("anyOf"),
                                        QStringLiteral("dependentSchemas"), QStringLiteral("$ref"), QStringLiteral("$defs"),
                                        QStringLiteral("$id"), QStringLiteral("definitions"), QStringLiteral("allOf"),
                                        QStringLiteral("const"), QStringLiteral("if"), QStringLiteral("then"),
                                        QStringLiteral("maxLength"), QStringLiteral("minItems"),
                                        QStringLiteral("maxItems")};
    for (auto it = schema.begin(); it != schema.end(); ++it) {
        if (!known.contains(it.key()))
            errors << path + u": schema keyword not understood: " + it.key();
    }

    // Only local references are resolved. For example, "#/$defs/line" looks up "line" in the
    // root's $defs, and "#/definitions/line" looks it up in definitions. Anything else, or a
    // missing name, is reported.
    if (schema.contains(u"$ref")) {
        const QString ref = schema.value(u"$ref").toString();
        // Draft-07 schemas keep their parts under "definitions", later drafts under "$defs".
        const bool draft7 = ref.startsWith(u"#/definitions/");
        const QString prefix = draft7 ? QStringLiteral("#/definitions/") : QStringLiteral("#/$defs/");
        const QJsonObject defs = root.value(draft7 ? u"definitions" : u"$defs").toObject();
        if (!ref.startsWith(prefix) || !defs.contains(ref.mid(prefix.size())))
            errors << path + u": reference not understood: " + ref;
        else
            check(v, defs.value(ref.mid(prefix.size())).toObject(), root, path, errors);
    }
    // Each allOf part is checked against the same value and reports into the same error list.
    for (const QJsonValue& part : schema.value(u"allOf").toArray())
        check(v, part.toObject(), root, path, errors);
    // The if-schema is checked into a scratch list so that its failures are never reported; then
    // is applied only when that list stays empty. "else" is not in the known set.
    if (schema.contains(u"if")) {
        QStringList problems;
        check(v, schema.value(u"if").toObject(), root, path, problems);
        if (problems.isEmpty() && schema.contains(u"then"))
            check(v, schema.value(u"then").toObject(), root, path, errors);
    }
    // QJsonValue equality is used, so 1 and 1.0 count as the same value, but "1" does not.
    if (schema.contains(u"const") && schema.value(u"const") != v)
        errors << path + u": not the required value";
    // Each alternative is checked into its own scratch list, and one empty list is enough. The
    // alternatives' own messages are thrown away, so a mismatch gives only this one line.
    if (schema.contains(u"anyOf")) {
        bool any = false;
        for (const QJsonValue& alternative : schema.value(u"anyOf").toArray()) {
            QStringList problems;
            check(v, alternative.toObject(), root, path, problems);
            any = any || problems.isEmpty();
        }
        if (!any)
            errors << path + u": matches none of the alternatives";
    }

    // type may be a single name or an array of names, such as ["string","null"], and the value
    // must match at least one.
    if (schema.contains(u"type")) {
        const QJsonValue t = schema.value(u"type");
        QStringList types;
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
            // After a type mismatch, later checks would only repeat the problem, so they are
            // skipped; $ref, allOf, if, const and anyOf have already run by this point.
            return;
        }
    }
    if (schema.contains(u"enum") && !schema.value(u"enum").toArray().contains(v))
        errors << path + u": not one of the allowed values";
    if (v.isString()) {
        const QString text = v.toString();
        // QString::size counts UTF-16 code units, so a character outside the basic plane counts as
        // two.
        if (schema.contains(u"minLength") && text.size() < schema.value(u"minLength").toInt())
            errors << path + u": shorter than " + QString::number(schema.value(u"minLength").toInt());
        if (schema.contains(u"maxLength") && text.size() > schema.value(u"maxLength").toInt())
            errors << path + u": longer than " + QString::number(schema.value(u"maxLength").toInt());
        // The pattern is used unanchored, so it only needs to match somewhere in the text unless
        // it has its own ^ and $.
        if (schema.contains(u"pattern")
            && !QRegularExpression(schema.value(u"pattern").toString()).match(text).hasMatch())
            errors << path + u": does not match " + schema.value(u"pattern").toString();
    }
    if (v.isDouble()) {
        const double x = v.toDouble();
        if (schema.contains(u"minimum") && x < schema.value(u"minimum").toDouble())
            errors << path + u": below the minimum";
        if (schema.contains(u"maximum") && x > schema.value(u"maximum").toDouble())
            errors << path + u": above the maximum";
        // exclusiveMinimum is read as a number, as in later drafts; a value equal to it fails.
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
        // Only a literal false closes the object. Any other additionalProperties value lets extra
        // keys through unchecked.
        const bool closed = schema.value(u"additionalProperties") == QJsonValue(false);
        // Each declared property is checked with a path such as "$.lines"; keys not in properties
        // are checked only for closedness.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (properties.contains(it.key()))
                check(it.value(), properties.value(it.key()).toObject(), root, path + u"." + it.key(), errors);
            else if (closed)
                errors << path + u": unexpected key " + it.key();
        }
        const QJsonObject dependent = schema.value(u"dependentSchemas").toObject();
        // When the object has the key, the whole object is checked against that key's schema, and
        // the path notes the key, for example "$ (with mode)".
        for (auto it = dependent.begin(); it != dependent.end(); ++it) {
            if (object.contains(it.key()))
                check(v, it.value().toObject(), root, path + u" (with " + it.key() + u")", errors);
        }
    }
    if (v.isArray() && schema.contains(u"minItems") && v.toArray().size() < schema.value(u"minItems").toInt())
        errors << path + u": fewer than " + QString::number(schema.value(u"minItems").toInt()) + u" items";
    if (v.isArray() && schema.contains(u"maxItems") && v.toArray().size() > schema.value(u"maxItems").toInt())
        errors << path + u": more than " + QString::number(schema.value(u"maxItems").toInt()) + u" items";
    // One items schema applies to every element, and each path gets the index, for example
    // "$.lines[0]".
    if (v.isArray() && schema.contains(u"items")) {
        const QJsonArray array = v.toArray();
        for (int i = 0; i < array.size(); ++i)
            check(array[i], schema.value(u"items").toObject(), root, path + u"[" + QString::number(i) + u"]", errors);
    }
}

} // namespace

// The schema is also its own root for $ref lookups; an empty result means the value is valid.
QStringList validate(const QJsonValue& value, const QJsonObject& schema)
{
    QStringList errors;
    check(value, schema, schema, QStringLiteral("$"), errors);
    return errors;
}

// Both an unreadable file and a file that does not parse as a JSON object throw runtime_error
// naming the path; invalid JSON yields a non-object document, so it gets the second message.
QJsonObject loadSchema(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        throw std::runtime_error("not a JSON object: " + path.toStdString());
    return doc.object();
}

} // namespace testjson
