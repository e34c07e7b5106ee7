/*
 * Converts between JSON object text and JsonMap, an ordered key/value list that keeps JSON
 * integers apart from JSON reals, and supplies the row-value converters that the record types use.
 * Parsing runs Qt's parser first, which checks the text and decodes nested values. A top-level
 * Scanner then walks the same bytes to recover the key order and the exact number literals, while
 * other values are taken from Qt's object. Writing goes the other way, through appendQuoted and
 * appendValue, after requireJsonForm has refused any value with no JSON form. The models functions
 * read typed columns from a Row and throw TypeError through badColumn when a value is of the wrong
 * kind.
 */
#include "core/models.h"

#include "core/calc.h"

#include "core/db.h"
#include "core/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// ---- JSON text, top level only --------------------------------------------------------------
// QJsonDocument checks the text and parses nested values; this scanner only walks the members of
// the outer object of an already valid text, to recover the key order and the exact spelling of
// number literals.

class Scanner {
public:
    // Only a reference to the text is kept, so the QByteArray must outlive the Scanner; in parse
    // it is the local utf8.
    explicit Scanner(const QByteArray& text) : s_(text) {}

    void skipBlanks()
    {
        // Only the four JSON whitespace bytes count as blanks, so a byte-order mark stops the
        // scan, and parse's fallback covers that case.
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    // Returns '\0' past the end, so loops that test peek() stop there instead of reading beyond
    // the text.
    [[nodiscard]] char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void take() { ++i_; }
    [[nodiscard]] qsizetype pos() const { return i_; }
    // Takes the bytes from `from` up to the current position. After skipString this includes both
    // quotes, e.g. `"a"`.
    [[nodiscard]] QByteArray slice(qsizetype from) const { return s_.mid(from, i_ - from); }

    void skipString()
    {
        ++i_; // opening quote
        while (i_ < s_.size() && s_[i_] != '"')
            i_ += s_[i_] == '\\' ? 2 : 1;
        ++i_; // closing quote
    }

    void skipValue()
    {
        skipBlanks();
        const char c = peek();
        if (c == '"') {
            skipString();
        } else if (c == '{' || c == '[') {
            // Nested containers are skipped recursively: each element, and for an object each key
            // and colon, is consumed before looking for ',' or the closing bracket.
            const char close = c == '{' ? '}' : ']';
            take();
            skipBlanks();
            while (peek() != close && peek() != '\0') {
                if (c == '{') {
                    skipBlanks();
                    skipString();
                    skipBlanks();
                    // Qt has already accepted the text, so the byte after a key and its blanks is
                    // the colon.
                    take(); // ':'
                }
                skipValue();
                skipBlanks();
                if (peek() == ',')
                    take();
                skipBlanks();
            }
            take();
        } else {
            // Numbers, true, false and null end at the first delimiter, so for {"a":12.50} the
            // slice is exactly 12.50.
            while (i_ < s_.size() && !isDelimiter(s_[i_]))
                ++i_;
        }
    }

private:
    static bool isDelimiter(char c)
    {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    const QByteArray& s_;
    qsizetype i_ = 0;
};

QString decodeKey(const QByteArray& quoted)
{
    // Without escapes, the key is the bytes between the quotes, e.g. `"name"` gives name.
    if (!quoted.contains('\\'))
        return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    // With escapes, Qt decodes the key inside a one-element array, e.g. `"a\"b"` becomes
    // `["a\"b"]` and then a"b.
    const QByteArray wrapped = '[' + quoted + ']';
    return QJsonDocument::fromJson(wrapped).array().at(0).toString();
}

// A parsed JSON value in the forms JsonMap keeps; numbers as Qt's parser typed them.
QVariant fromJsonValue(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        // Qt's variant is a LongLong only when it read the number as an integer; that case stays a
        // qlonglong, and anything else becomes a double.
        return v.toVariant().typeId() == QMetaType::LongLong ? QVariant(v.toInteger()) : QVariant(v.toDouble());
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array:
        return v.toArray();
    case QJsonValue::Object:
        return v.toObject();
    case QJsonValue::Null:
        // Null becomes a nullptr variant, not an invalid one, because insert treats an invalid
        // value as removing the key.
        return QVariant::fromValue(nullptr);
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QVariant numberFromLiteral(const QByteArray& literal)
{
    // The spelling decides the kind: "2" is an integer, while "2.0" and "2e0" are reals holding
    // the same value.
    const bool real = literal.contains('.') || literal.contains('e') || literal.contains('E');
    if (!real) {
        bool ok = false;
        const qlonglong n = literal.toLongLong(&ok);
        // An integer literal too large for qlonglong fails here and falls through to a double,
        // e.g. 99999999999999999999.
        if (ok)
            return n;
    }
    return literal.toDouble();
}

// Whether the value is one of JSON's: a text, a finite number, true or false, null, or a list or map of
// these (an invalid value inside a list or map counts as null).
bool hasJsonForm(const QVariant& v, bool nested = false)
{
    // An invalid value fails at the top level but counts as null inside a list or map.
    if (!v.isValid())
        return nested;
    if (models::isInteger(v))
        return true;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::Nullptr:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QStringList:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // NaN and the infinities have no JSON spelling.
        return std::isfinite(v.toDouble());
    case QMetaType::QJsonValue: {
        const QJsonValue j = v.toJsonValue();
        return !j.isUndefined() && (!j.isDouble() || std::isfinite(j.toDouble()));
    }
    case QMetaType::QVariantList: {
        const QVariantList list = v.toList();
        // Each element is checked with nested set, so the whole tree must have JSON form.
        return std::all_of(list.cbegin(), list.cend(), [](const QVariant& e) { return hasJsonForm(e, true); });
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        return std::all_of(map.cbegin(), map.cend(), [](const QVariant& e) { return hasJsonForm(e, true); });
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = v.toHash();
        return std::all_of(hash.cbegin(), hash.cend(), [](const QVariant& e) { return hasJsonForm(e, true); });
    }
    default:
        // Any other type, e.g. a QDateTime or a QByteArray, has no JSON form.
        return false;
    }
}

void requireJsonForm(const QString& key, const QVariant& v)
{
    if (!hasJsonForm(v))
        throw TypeError(QStringLiteral("The value of \"%1\" cannot be stored: a %2 has no JSON form")
                            .arg(key, QLatin1String(v.metaType().name())));
}

// A value of any kind in the forms JsonMap keeps (see its comment); invalid stays invalid.
QVariant normalized(const QVariant& v)
{
    // Invalid and non-JSON values come back unchanged: insert removes the key on an invalid value,
    // and toObject and toJsonText throw on the others.
    if (!v.isValid() || !hasJsonForm(v))
        return v;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::Nullptr:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
        return v;
    case QMetaType::Float:
        return v.toDouble();
    default:
        break;
    }
    // Any other integer type widens to qlonglong, e.g. an int 5 becomes qlonglong 5.
    if (models::isInteger(v))
        return v.toLongLong();
    if (v.typeId() == QMetaType::QJsonValue)
        return fromJsonValue(v.toJsonValue());
    // Lists, maps, hashes and QStringList pass through QJsonValue, so they are stored as
    // QJsonArray or QJsonObject.
    return fromJsonValue(QJsonValue::fromVariant(v));
}

void appendQuoted(QByteArray& out, const QString& text)
{
    out += '"';
    // Escaping works byte by byte on UTF-8. The bytes of multi-byte characters are 0x80 or above
    // and pass through unchanged.
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendValue(QByteArray& out, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        out += v.toBool() ? "true" : "false";
        break;
    case QMetaType::LongLong:
        out += QByteArray::number(v.toLongLong());
        break;
    case QMetaType::Double:
        if (const double x = v.toDouble(); !std::isfinite(x)) {
            out += "null"; // JSON has no infinities
        } else {
            // The shortest round-trip spelling writes 2.0 as "2", so ".0" is appended to keep it a
            // real. 1e+20 already has an 'e' and is left as it is.
            QByteArray text = QByteArray::number(x, 'g', QLocale::FloatingPointShortest);
            if (!text.contains('.') && !text.contains('e'))
                text += ".0";
            out += text;
        }
        break;
    case QMetaType::QString:
        appendQuoted(out, v.toString());
        break;
    case QMetaType::QJsonArray:
        // Nested arrays and objects are written by Qt, so inside them the key order and number
        // spelling are Qt's.
        out += QJsonDocument(v.toJsonArray()).toJson(QJsonDocument::Compact);
        break;
    case QMetaType::QJsonObject:
        out += QJsonDocument(v.toJsonObject()).toJson(QJsonDocument::Compact);
        break;
    default:
        // A nullptr, and any type not listed above, is written as null.
        out += "null";
        break;
    }
}

[[noreturn]] void badColumn(QStringView column, const char* wanted, const QVariant& value)
{
    throw TypeError(QStringLiteral("Column %1 must hold %2, not %3")
                        .arg(column, QLatin1String(wanted),
                             QLatin1String(value.isValid() ? value.metaType().name() : "null")));
}

} // namespace

// ---- JsonMap --------------------------------------------------------------------------------

bool JsonMap::contains(QStringView key) const
{
    // Keys are unique because insert replaces an existing entry in place, so the first match is
    // the only one.
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
}

QVariant JsonMap::value(QStringView key) const
{
    for (const auto& [k, v] : entries_) {
        if (k == key)
            return v;
    }
    return {};
}

void JsonMap::insert(const QString& key, const QVariant& value)
{
    // The value is normalized before storing, so the kind kept is the kind that is later written
    // and compared.
    const QVariant kept = normalized(value);
    if (!kept.isValid()) {
        remove(key);
        return;
    }
    for (auto& [k, v] : entries_) {
        if (k == key) {
            // Replacing in place keeps the key at its original position in the order.
            v = kept;
            return;
        }
    }
    entries_.emplace_back(key, kept);
}

void JsonMap::remove(QStringView key)
{
    std::erase_if(entries_, [&](const auto& e) { return e.first == key; });
}

bool operator==(const JsonMap& a, const JsonMap& b)
{
    // Kinds must match too: 2 and 2.0 are different settings values.
    return std::equal(a.entries_.begin(), a.entries_.end(), b.entries_.begin(), b.entries_.end(),
                      [](const auto& x, const auto& y) {
                          // std::equal compares pairwise, so maps with the same entries in a
                          // different order are unequal.
                          return x.first == y.first && x.second.typeId() == y.second.typeId() && x.second == y.second;
                      });
}

QStringList JsonMap::keys() const
{
    QStringList out;
    out.reserve(size());
    for (const auto& e : entries_)
        out << e.first;
    return out;
}

QJsonObject JsonMap::toObject() const
{
    QJsonObject out;
    for (const auto& [k, v] : entries_) {
        // Each value is checked before conversion, so a value with no JSON form throws with its
        // key instead of being silently converted.
        requireJsonForm(k, v);
        out.insert(k, QJsonValue::fromVariant(v));
    }
    return out;
}

JsonMap JsonMap::fromObject(const QJsonObject& object)
{
    JsonMap out;
    out.entries_.reserve(object.size());
    // QJsonObject iterates in sorted key order, so the map takes that order. Entries bypass insert
    // because fromJsonValue already yields the kept kinds.
    for (auto it = object.begin(); it != object.end(); ++it)
        out.entries_.emplace_back(it.key(), fromJsonValue(it.value()));
    return out;
}

QString JsonMap::toJsonText() const
{
    QByteArray out;
    out += '{';
    bool first = true;
    for (const auto& [k, v] : entries_) {
        if (!first)
            out += ',';
        first = false;
        // A throw here abandons the partly written text, so no output is returned.
        requireJsonForm(k, v);
        appendQuoted(out, k);
        out += ':';
        appendValue(out, v);
    }
    out += '}';
    return QString::fromUtf8(out);
}

std::optional<JsonMap> JsonMap::parse(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    // Text that is not valid JSON, or whose top-level value is not an object, gives no value.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    JsonMap out;
    if (object.isEmpty())
        return out;

    Scanner sc(utf8);
    sc.skipBlanks();
    sc.take(); // '{'
    for (;;) {
        sc.skipBlanks();
        // Any byte other than a quote, including '}', ends the member loop.
        if (sc.peek() != '"')
            break;
        const qsizetype keyStart = sc.pos();
        sc.skipString();
        const QString key = decodeKey(sc.slice(keyStart));
        sc.skipBlanks();
        sc.take(); // ':'
        sc.skipBlanks();
        const qsizetype valueStart = sc.pos();
        sc.skipValue();
        const QByteArray literal = sc.slice(valueStart);
        const char c = literal.isEmpty() ? '\0' : literal.front();
        // Only a number literal starts with '-' or a digit. Such a value is rebuilt from its
        // spelling, and any other value is taken from Qt's object by key.
        const bool isNumberLiteral = c == '-' || (c >= '0' && c <= '9');
        // insert replaces an earlier entry with the same key, so a repeated key keeps its first
        // position and holds its later value.
        out.insert(key, isNumberLiteral ? numberFromLiteral(literal) : fromJsonValue(object.value(key)));
        sc.skipBlanks();
        if (sc.peek() != ',')
            break;
        sc.take();
    }
    // Qt's parser took the text, so a member the scanner missed (a byte-order mark, say) only costs
    // the order and number spelling: fall back to Qt's reading rather than lose values.
    if (out.size() != object.size())
        return fromObject(object);
    return out;
}

// ---- models ---------------------------------------------------------------------------------

namespace models {

bool isNull(const QVariant& value)
{
    // Qt's own null values, such as a null QString, also count as null.
    return !value.isValid() || value.typeId() == QMetaType::Nullptr || value.isNull();
}

bool isInteger(const QVariant& value)
{
    // Bool and the char types are left out, so true is not an integer.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool b(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The comparison is made as a double, so int 1, qlonglong 1 and 1.0 all read true, while 0.5
    // and 2 read false.
    return isNumber(value) && value.toDouble() == 1.0;
}

double d(const QVariant& value)
{
    // Null is handled before the type check, so it gives 0 rather than a TypeError.
    if (isNull(value))
        return 0.0;
    if (!isNumber(value))
        throw TypeError(QStringLiteral("Expected a number, not %1").arg(QLatin1String(value.metaType().name())));
    return value.toDouble();
}

JsonMap json(const QVariant& value)
{
    // Only text is parsed, so a QJsonObject or QVariantMap value gives an empty map.
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString text = value.toString();
    if (text.isEmpty() || text == u"{}") // most rows hold the empty object
        return {};
    // Unreadable text becomes an empty map rather than an error.
    return JsonMap::parse(text).value_or(JsonMap());
}

QString requiredText(const Row& row, QStringView column)
{
    const QVariant v = row.value(column);
    // An empty text passes this check, but a null value fails it.
    if (v.typeId() != QMetaType::QString)
        badColumn(column, "a text", v);
    return v.toString();
}

std::optional<QString> optionalText(const Row& row, QStringView column)
{
    const QVariant v = row.value(column);
    // Null is tested first, so a null column gives no value rather than the type error.
    if (isNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        badColumn(column, "a text or null", v);
    return v.toString();
}

QString textOr(const Row& row, QStringView column, const QString& fallback)
{
    return optionalText(row, column).value_or(fallback);
}

double real(const Row& row, QStringView column)
{
    const QVariant v = row.value(column);
    // A null value passes this check and then reads as 0 through d.
    if (!isNull(v) && !isNumber(v))
        badColumn(column, "a number or null", v);
    return d(v);
}

qint64 integerOr(const Row& row, QStringView column, qint64 fallback)
{
    const QVariant v = row.value(column);
    if (isNull(v))
        return fallback;
    // A real fails here even when it is whole, e.g. 3.0.
    if (!isInteger(v))
        badColumn(column, "an integer or null", v);
    return v.toLongLong();
}

QVariant nullable(const std::optional<QString>& text)
{
    // No text becomes an invalid QVariant, which is the null row value.
    return text ? QVariant(*text) : QVariant();
}

Row rowWithId(const QString& id, std::initializer_list<std::pair<QString, QVariant>> columns)
{
    Row row;
    // An empty id leaves the row without an id column at all.
    if (!id.isEmpty())
        row.set(QStringLiteral("id"), id);
    for (const auto& [key, value] : columns)
        row.set(key, value);
    return row;
}

std::optional<QDateTime> parseDateTime(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A day-only text is tried through calc::parseDay before the full ISO date-time form.
    if (const QDateTime day = calc::parseDay(text); day.isValid())
        return day;
    const QDateTime dt = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

} // namespace models
