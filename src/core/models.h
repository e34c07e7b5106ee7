#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class Row;

// A JSON object as the records keep it (business settings, document extras, charges): keys stay in
// the order they were read or added, and a JSON integer (2) stays apart from a JSON real (2.0).
// QJsonObject keeps neither: it sorts its keys, and on Qt 6 both its parser and QJsonValue(double)
// turn every whole-valued number, 2.0 included, into an integer.
// Values are QVariants of these kinds: bool, qlonglong (a JSON integer), double (a JSON real),
// QString, std::nullptr_t (JSON null), QJsonObject and QJsonArray (nested values, kept as Qt has them).
class JsonMap {
public:
    JsonMap() = default;

    [[nodiscard]] bool contains(QStringView key) const;
    // The value under key; an invalid QVariant when the key is absent.
    [[nodiscard]] QVariant value(QStringView key) const;
    // Sets a key; a new key goes to the end, an existing one keeps its place. Other integer and
    // floating types become qlonglong and double, QVariantMap and QVariantList JSON values; an
    // invalid QVariant removes the key. A value with no JSON form (anything but texts, finite numbers,
    // booleans, null, and lists and maps of these) is kept as given, and writing the map fails on it.
    void insert(const QString& key, const QVariant& value);
    void remove(QStringView key);
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] int size() const { return int(entries_.size()); }
    [[nodiscard]] bool isEmpty() const { return entries_.empty(); }
    [[nodiscard]] const std::vector<std::pair<QString, QVariant>>& entries() const { return entries_; }

    // The same entries as a QJsonObject (sorted keys; whole reals become integers there). Throws
    // TypeError naming the key of a value with no JSON form.
    [[nodiscard]] QJsonObject toObject() const;
    [[nodiscard]] static JsonMap fromObject(const QJsonObject& object);

    // Compact JSON text of the object. Keys come in map order; a real is always written with a
    // decimal point or an exponent ("2.0"), so it reads back as a real. Throws TypeError naming the
    // key of a value with no JSON form, so that nothing is stored in a form other than the one given.
    [[nodiscard]] QString toJsonText() const;
    // Reads a JSON object text; no value when the text is not one JSON object.
    [[nodiscard]] static std::optional<JsonMap> parse(const QString& text);

    friend bool operator==(const JsonMap& a, const JsonMap& b);

private:
    std::vector<std::pair<QString, QVariant>> entries_;
};

// The converters from row values to the records' field types, shared by every record.
// Row values arrive as SQLite gives them (null, 64-bit integer, real, text) or as a record's toMap
// wrote them (booleans stay booleans there).
namespace models {

// True when the value is null: an invalid QVariant, a null pointer or a Qt null value.
[[nodiscard]] bool isNull(const QVariant& value);
// True when the value holds a number of any kind (booleans are not numbers).
[[nodiscard]] bool isNumber(const QVariant& value);
// True when the value holds a whole-number type (not a real, even one with a whole value).
[[nodiscard]] bool isInteger(const QVariant& value);

// A row value as a boolean: true for the boolean true and for a number equal to 1, false for
// everything else (0, 2, null, any text).
[[nodiscard]] bool b(const QVariant& value);
// A row value as a real: null gives 0; a number gives its value; anything else throws TypeError.
[[nodiscard]] double d(const QVariant& value);
// A row value as a JSON map: a non-empty text holding one JSON object gives its entries in order;
// anything else (null, a number, empty or unreadable text, an array) gives an empty map. Never throws.
[[nodiscard]] JsonMap json(const QVariant& value);

// Column readers of fromRow. Each throws TypeError naming the column when the value is of the
// wrong kind.
// A column that must hold a text.
[[nodiscard]] QString requiredText(const Row& row, QStringView column);
// A text-or-null column.
[[nodiscard]] std::optional<QString> optionalText(const Row& row, QStringView column);
// A text-or-null column whose null reads as fallback.
[[nodiscard]] QString textOr(const Row& row, QStringView column, const QString& fallback);
// A number column through d().
[[nodiscard]] double real(const Row& row, QStringView column);
// An integer-or-null column; null reads as fallback.
[[nodiscard]] qint64 integerOr(const Row& row, QStringView column, qint64 fallback);

// A text-or-null field as a row value (null stays null).
[[nodiscard]] QVariant nullable(const std::optional<QString>& text);
// The map of a record's toMap: id first when it is not empty (an empty id means a new row), then
// the columns in the given order.
[[nodiscard]] Row rowWithId(const QString& id, std::initializer_list<std::pair<QString, QVariant>> columns);

// Reads an ISO-8601 date or date-time (a date alone is local midnight); no value when unreadable.
[[nodiscard]] std::optional<QDateTime> parseDateTime(QStringView text);

} // namespace models
