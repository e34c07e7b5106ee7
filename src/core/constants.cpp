/*
 * Holds a table of facts about each document type, a GSTIN checker and lookups over the fixed GST
 * vocabularies declared in the header. Every DocType accessor reads its row of typeInfo through
 * info(), so a type's facts live in exactly one place. DocType::of searches the same rows by
 * stored code and throws TypeError for any text that matches none. The state, unit and mode
 * lookups scan their arrays in order and give an empty or absent result for an unknown key.
 * gstinFault checks a GSTIN's shape by hand and then its mod-36 check character.
 */
#include "core/constants.h"
#include "core/gstin.h"

#include "core/errors.h"

#include <algorithm>
#include <array>

namespace {

// One row per document type, read only through the DocType accessors; its fields line up one to
// one with those accessors.
struct TypeInfo {
    QStringView name;
    QStringView code;
    QStringView label;
    QStringView prefix;
    bool isSales;
    QStringView shortLabel;
    int stockEffect;
    bool isLedger;
    bool canConvert;
    bool isReturn;
};

// Indexed by DocType::Value.
constexpr std::array<TypeInfo, DocType::count> typeInfo{{
    {u"sale", u"sale", u"Sales Invoice", u"INV", true, u"Invoice", -1, true, false, false},
    {u"saleReturn", u"sale_return", u"Sales Return / Credit Note", u"CN", true, u"Credit Note", +1, true, false, true},
    {u"quotation", u"quotation", u"Quotation / Estimate", u"QT", true, u"Quotation", 0, false, true, false},
    {u"proforma", u"proforma", u"Proforma Invoice", u"PI", true, u"Proforma", 0, false, true, false},
    {u"saleOrder", u"sale_order", u"Sales Order", u"SO", true, u"Sales Order", 0, false, true, false},
    {u"challan", u"delivery_challan", u"Delivery Challan", u"DC", true, u"Challan", -1, false, true, false},
    {u"purchase", u"purchase", u"Purchase Bill", u"PUR", false, u"Purchase", +1, true, false, false},
    {u"purchaseReturn", u"purchase_return", u"Purchase Return / Debit Note", u"DN", false, u"Debit Note", -1, true,
     false, true},
    {u"purchaseOrder", u"purchase_order", u"Purchase Order", u"PO", false, u"Purchase Order", 0, false, true, false},
}};

// The row is picked by the enumerator's value, so typeInfo must list the rows in DocType::Value
// order. If the two orders differ, every accessor reports another type's facts.
const TypeInfo& info(DocType t)
{
    return typeInfo[std::size_t(t.index())];
}

constexpr QStringView gstinAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

} // namespace

QString DocType::code() const { return info(*this).code.toString(); }
QString DocType::label() const { return info(*this).label.toString(); }
QString DocType::prefix() const { return info(*this).prefix.toString(); }
bool DocType::isSales() const { return info(*this).isSales; }
QString DocType::shortLabel() const { return info(*this).shortLabel.toString(); }
int DocType::stockEffect() const { return info(*this).stockEffect; }
bool DocType::isLedger() const { return info(*this).isLedger; }
bool DocType::canConvert() const { return info(*this).canConvert; }
bool DocType::isReturn() const { return info(*this).isReturn; }
QString DocType::toString() const { return u"DocType." + info(*this).name.toString(); }

// A linear scan over the nine rows that returns the first row whose code matches exactly; an empty
// text matches none and so throws.
DocType DocType::of(QStringView code)
{
    for (const DocType t : values()) {
        if (info(t).code == code)
            return t;
    }
    throw TypeError(QStringLiteral("Unknown document type: %1").arg(code));
}

// Comparing the stored UTF-16 code with Latin-1 text needs no conversion of the bytes.
DocType DocType::of(QLatin1StringView code)
{
    for (const DocType t : values()) {
        if (info(t).code == code)
            return t;
    }
    throw TypeError(QStringLiteral("Unknown document type: %1").arg(code));
}

namespace constants {

std::optional<QString> uqcFor(QStringView unit)
{
    for (const auto& e : uqcByUnit) {
        if (e.unit == unit)
            return e.uqc.toString();
    }
    return std::nullopt;
}

QString stateName(QStringView code)
{
    for (const auto& s : stateCodes) {
        if (s.code == code)
            return s.name.toString();
    }
    return {};
}

QString stateName(const std::optional<QString>& code)
{
    return code ? stateName(QStringView(*code)) : QString();
}

QString stateLabel(QStringView code)
{
    if (code.isEmpty())
        return {};
    // An unknown code still gets its label: "99" gives "99-", because stateName returns the empty
    // text.
    return code.toString() + u'-' + stateName(code);
}

QString stateLabel(const std::optional<QString>& code)
{
    return code ? stateLabel(QStringView(*code)) : QString();
}

std::optional<QString> stateFromGstin(QStringView gstin)
{
    // A text shorter than two characters cannot hold a state code; "9" gives no value.
    if (gstin.size() < 2)
        return std::nullopt;
    const QStringView head = gstin.left(2);
    for (const auto& s : stateCodes) {
        if (s.code == head)
            return head.toString();
    }
    return std::nullopt;
}

std::optional<QString> stateFromGstin(const std::optional<QString>& gstin)
{
    return gstin ? stateFromGstin(QStringView(*gstin)) : std::nullopt;
}

GstinFault gstinFault(QStringView text)
{
    // Checked by hand rather than by a pattern: the returns check every document's GSTIN, and a pattern
    // match with an upper-cased copy per call costs more than the rest of a document.
    const QStringView t = text.trimmed();
    if (t.size() != 15)
        return GstinFault::length;
    // An ASCII copy with lower-case letters folded to upper. Any other character above 0x7f ends
    // the check as a form fault before the shape test.
    std::array<char, 15> g{};
    for (qsizetype i = 0; i < 15; ++i) {
        char16_t u = t[i].unicode();
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - u'a' + u'A');
        if (u > 0x7f)
            return GstinFault::form;
        g[size_t(i)] = char(u);
    }
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    // Shape: two digits, five letters, four digits, a letter, 1-9 or a letter, "Z", a digit or letter.
    if (!digit(g[0]) || !digit(g[1]) || !std::all_of(g.begin() + 2, g.begin() + 7, letter)
        || !std::all_of(g.begin() + 7, g.begin() + 11, digit) || !letter(g[11])
        || !((g[12] >= '1' && g[12] <= '9') || letter(g[12])) || g[13] != 'Z' || !(digit(g[14]) || letter(g[14])))
        return GstinFault::form;
    // Luhn mod 36 over the first 14 characters.
    const auto value = [&](char c) { return digit(c) ? c - '0' : c - 'A' + 10; };
    // Weights alternate 1, 2, 1, … from the first character. Each product adds its base-36
    // quotient and remainder, so 'Z' (35) at weight 2 gives 70, which adds 1 + 34 = 35.
    int sum = 0;
    for (int i = 0; i < 14; ++i) {
        const int product = value(g[size_t(i)]) * (i % 2 == 0 ? 1 : 2);
        sum += product / 36 + product % 36;
    }
    // The value that would bring the sum to a multiple of 36: a sum of 100 leaves 28, so check is
    // 8; a sum that is already a multiple gives 0, not 36.
    const int check = (36 - sum % 36) % 36;
    // Position in gstinAlphabet maps values 0–9 to digits and 10–35 to 'A'–'Z', the same scale
    // used to read each character.
    return g[14] == gstinAlphabet.at(check).toLatin1() ? GstinFault::none : GstinFault::check;
}

bool isValidGstin(QStringView text)
{
    return gstinFault(text) == GstinFault::none;
}

QString modeLabel(const QString& mode)
{
    static const std::array<std::pair<QStringView, QStringView>, 7> labels{{
        {u"cash", u"Cash"},
        {u"upi", u"UPI"},
        {u"card", u"Card"},
        {u"bank", u"Bank transfer"},
        {u"cheque", u"Cheque"},
        {u"wallet", u"Wallet"},
        {u"credit", u"Credit (unpaid)"},
    }};
    // The first pair whose code equals the mode gives the label. An unknown mode, the empty one
    // included, comes back unchanged.
    for (const auto& [code, label] : labels) {
        if (code == mode)
            return label.toString();
    }
    return mode;
}

} // namespace constants
