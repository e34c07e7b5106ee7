#include "services/restore_check.h"

#include "core/constants.h"
#include "core/db.h"
#include "core/schema.h"
#include "data/repo_checks.h"
#include "services/backup.h"

namespace backup {

namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// An SQL list of text literals; the codes are the program's own, never from the file.
QString literals(const QStringList& codes)
{
    QStringList out;
    for (const QString& code : codes)
        out.append(QLatin1Char('\'') + QString(code).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''));
    return out.join(QLatin1Char(','));
}

QStringList docTypeCodes()
{
    QStringList out;
    for (const DocType t : DocType::values())
        out.append(t.code());
    return out;
}

// The columns the records parse as JSON, with the JSON type each must have ("" when any).
struct JsonColumn {
    const char* table;
    const char* column;
    const char* type;
};
constexpr JsonColumn jsonColumns[] = {
    {"businesses", "settings", "object"}, {"documents", "charges", "array"}, {"documents", "extra", "object"},
    {"items", "components", "array"},     {"held_bills", "data", "object"},
};

// The columns that hold one of a fixed set of codes; a null takes the column's default.
struct CodeColumn {
    const char* table;
    const char* column;
    QStringList codes;
};
const QList<CodeColumn>& codeColumns()
{
    static const QList<CodeColumn> all = {
        {"documents", "type", docTypeCodes()},
        {"payments", "direction", {QStringLiteral("in"), QStringLiteral("out")}},
        {"cheques", "direction", {QStringLiteral("in"), QStringLiteral("out")}},
        {"parties", "type", {QStringLiteral("customer"), QStringLiteral("supplier"), QStringLiteral("both")}},
    };
    return all;
}

// The texts the repository bounds, with their longest length in characters: a restored text past it
// could never have been saved by the app, and a list that shows it would crawl.
struct TextColumn {
    const char* table;
    const char* column;
    int maxLength;
};
constexpr TextColumn textColumns[] = {
    {"businesses", "name", checks::maxNameLength},
    {"businesses", "phone", checks::maxPhoneLength},
    {"businesses", "address", checks::maxAddressLength},
    {"parties", "name", checks::maxNameLength},
    {"parties", "phone", checks::maxPhoneLength},
    {"parties", "billing_address", checks::maxAddressLength},
    {"parties", "shipping_address", checks::maxAddressLength},
    {"parties", "notes", checks::maxNotesLength},
    {"items", "name", checks::maxNameLength},
    {"items", "description", checks::maxNotesLength},
    {"accounts", "name", checks::maxNameLength},
    {"documents", "party_name", checks::maxNameLength},
    {"documents", "party_phone", checks::maxPhoneLength},
    {"documents", "billing_address", checks::maxAddressLength},
    {"documents", "shipping_address", checks::maxAddressLength},
    {"documents", "notes", checks::maxNotesLength},
    {"document_lines", "name", checks::maxNameLength},
    {"document_lines", "description", checks::maxNotesLength},
};

// The condition a value of the column breaks, as SQL on the quoted column c; empty when none.
QString misfit(const QString& table, const QString& column)
{
    const QString c = quoted(column);
    QStringList broken;
    const schema::Column def = schema::column(table, column);
    if (def.notNull)
        broken.append(c + QLatin1StringView(" IS NULL"));
    switch (def.affinity) {
    case schema::Affinity::integer:
        broken.append(QLatin1StringView("typeof(") + c + QLatin1StringView(") NOT IN ('integer','null')"));
        break;
    case schema::Affinity::real:
        // An infinite figure reads back as a number no screen can show or add.
        broken.append(QLatin1StringView("typeof(") + c + QLatin1StringView(") NOT IN ('integer','real','null')"));
        broken.append(QLatin1StringView("abs(") + c + QLatin1StringView(") > 1.7976931348623157e308"));
        break;
    case schema::Affinity::text:
        broken.append(QLatin1StringView("typeof(") + c + QLatin1StringView(") = 'blob'"));
        break;
    }
    for (const JsonColumn& j : jsonColumns)
        if (table == QLatin1StringView(j.table) && column == QLatin1StringView(j.column))
            broken.append(QLatin1Char('(') + c + QLatin1StringView(" != '' AND (NOT json_valid(") + c
                          + QLatin1StringView(") OR json_type(") + c + QLatin1StringView(") != '")
                          + QLatin1StringView(j.type) + QLatin1StringView("'))"));
    for (const TextColumn& t : textColumns)
        if (table == QLatin1StringView(t.table) && column == QLatin1StringView(t.column))
            broken.append(QLatin1StringView("length(") + c + QLatin1StringView(") > ") + QString::number(t.maxLength));
    for (const CodeColumn& k : codeColumns())
        if (table == QLatin1StringView(k.table) && column == QLatin1StringView(k.column))
            broken.append(c + QLatin1StringView(" NOT IN (") + literals(k.codes) + QLatin1Char(')'));
    return broken.join(QLatin1StringView(" OR "));
}

} // namespace

void checkRows(Db& file, const QStringList& tables)
{
    for (const QString& table : tables) {
        QStringList conditions;
        for (const Row& r : file.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table})) {
            const QString column = r.value(u"name").toString();
            if (!schema::hasColumn(table, column))
                continue; // dropped by the restore
            if (const QString broken = misfit(table, column); !broken.isEmpty())
                conditions.append(QLatin1Char('(') + broken + QLatin1Char(')'));
        }
        if (conditions.isEmpty())
            continue;
        const QString sql = QLatin1StringView("SELECT 1 FROM ") + quoted(table) + QLatin1StringView(" WHERE ")
                            + conditions.join(QLatin1StringView(" OR ")) + QLatin1StringView(" LIMIT 1");
        if (file.one(sql))
            throw FormatError(damagedText());
    }
}

} // namespace backup
