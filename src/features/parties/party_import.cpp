/*
 * Turns parties into export rows, and spreadsheet rows into new parties. Export builds one row per
 * party in the column order of partyExportHeaders. Import runs in stages that a caller chains.
 * importTable finds the header row, and guessImportColumns maps each field key of aliasTable to a
 * column. importParties then reads every row through that map, parses cells with parseTypeCell,
 * parseOpeningCell and importPhone, and writes the accepted rows inside one repository
 * transaction. importFields and the guess both take their keys from aliasTable, so they share one
 * order.
 */
#include "features/parties/party_import.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "core/errors.h"
#include "data/repo.h"
#include "data/repo_checks.h"
#include "features/parties/party_data.h"
#include "features/parties/party_form.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace parties {

namespace {

QString optionalText(const std::optional<QString>& text)
{
    // An absent text exports as an empty string, so absent and empty values give the same cell.
    return text.value_or(QString());
}

// The digits of a phone, by which phones are compared.
QString phoneKey(const QString& phone)
{
    QString out;
    // Only ASCII digits count, so "+12 345" and "12345" give the same key, and a plus sign or
    // spacing never makes a phone look new.
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

// A name as a summary quotes it: a long one cut short.
std::optional<QString> noneWhenEmpty(const QString& text)
{
    // Turns an empty cell into an absent value, so blank cells are stored as missing rather than
    // as empty texts.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// One import field: its key and up to eight header spellings that select it, compared against
// headers after normHeader.
struct FieldAliases {
    const char* key;
    std::array<const char*, 8> aliases; // nullptr ends a shorter list
};

const std::array<FieldAliases, 7>& aliasTable()
{
    // Built once and shared; the row order here is the order of importFields and of the mapping
    // dialog's drop-downs.
    static const std::array<FieldAliases, 7> table{{
        {"name", {"name", "party name", "party", "customer name", "supplier name", "customer", "supplier", "business name"}},
        {"phone", {"phone", "mobile", "phone number", "mobile number", "mobile no", "phone no", "contact", "contact number"}},
        {"email", {"email", "e-mail", "email id", "mail"}},
        {"gstin", {"gstin", "gst", "gst no", "gst number", "gstin/uin", "gstin no"}},
        {"address", {"address", "billing address", "addr"}},
        {"opening", {"opening balance", "opening", "balance", "opening bal", "amount", "due"}},
        {"type", {"type", "party type", "category"}},
    }};
    return table;
}

} // namespace

// --- export ----------------------------------------------------------------------------------------

QStringList partyExportHeaders()
{
    return {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Phone"), QStringLiteral("Email"),
            QStringLiteral("GSTIN"), QStringLiteral("PAN"), QStringLiteral("State"), QStringLiteral("Billing address"),
            QStringLiteral("Shipping address"), QStringLiteral("City"), QStringLiteral("Pincode"), QStringLiteral("Group"),
            QStringLiteral("Credit limit"), QStringLiteral("Credit days"), QStringLiteral("Opening balance"),
            QStringLiteral("Balance"), QStringLiteral("Status")};
}

QList<QVariantList> partyExportRows(const QList<Party>& parties)
{
    QList<QVariantList> rows;
    rows.reserve(parties.size());
    for (const Party& p : parties) {
        // The state cell is the code, a hyphen, then the state's name; a missing or empty code
        // leaves the cell blank.
        const QString state = p.stateCode && !p.stateCode->isEmpty()
                                  ? *p.stateCode + u'-' + constants::stateName(QStringView(*p.stateCode))
                                  : QString();
        // A balance within settledBand of zero either way counts as settled; above it the party
        // owes, below its negative the business owes.
        const QString status = p.balance > settledBand     ? QStringLiteral("To collect")
                               : p.balance >= -settledBand ? QStringLiteral("Settled")
                                                           : QStringLiteral("To pay");
        // The values follow partyExportHeaders one for one; only the balance is rounded to two
        // places here.
        rows.append({p.name, p.type, optionalText(p.phone), optionalText(p.email), optionalText(p.gstin),
                     optionalText(p.pan), state, optionalText(p.billingAddress), optionalText(p.shippingAddress),
                     optionalText(p.city), optionalText(p.pincode), optionalText(p.groupName), p.creditLimit,
                     qlonglong(p.creditDays), p.openingBalance, calc::round2(p.balance), status});
    }
    return rows;
}

QString partyExportTitle(const QDate& today)
{
    return QStringLiteral("Parties ") + calc::ymd(today);
}

// --- import ----------------------------------------------------------------------------------------

const QStringList& importFields()
{
    // Built from aliasTable on the first call, so the returned reference stays valid for the rest
    // of the program.
    static const QStringList keys = [] {
        QStringList out;
        for (const FieldAliases& f : aliasTable())
            out << QString::fromLatin1(f.key);
        return out;
    }();
    return keys;
}

QString importFieldLabel(const QString& key)
{
    if (key == u"name")
        return i18n::tr(QStringLiteral("Name"));
    if (key == u"phone")
        return i18n::tr(QStringLiteral("Phone"));
    if (key == u"email")
        return i18n::tr(QStringLiteral("Email"));
    if (key == u"gstin")
        return QStringLiteral("GSTIN");
    if (key == u"address")
        return i18n::tr(QStringLiteral("Address"));
    if (key == u"opening")
        return i18n::tr(QStringLiteral("Opening balance"));
    if (key == u"type")
        return i18n::tr(QStringLiteral("Type"));
    return key;
}

QString normHeader(const QString& header)
{
    QString t = header.toLower();
    for (QChar& c : t)
        if (c == u'_' || c == u'.' || c == u':')
            c = u' ';
    // Example: "Party_Name:" becomes "party name " and, once simplified, "party name", which
    // matches an alias exactly.
    return t.simplified();
}

ColumnMap guessImportColumns(const QStringList& headers)
{
    QStringList norm;
    for (const QString& h : headers)
        norm << normHeader(h);
    QList<files::ImportField> fields;
    for (const FieldAliases& field : aliasTable()) {
        files::ImportField f{QString::fromLatin1(field.key), {}};
        for (const char* alias : field.aliases)
            if (alias)
                f.aliases << QString::fromUtf8(alias);
        fields << f;
    }
    ColumnMap out = files::guessColumns(norm, fields, files::ExactMatch::aliasOrder);
    // Every key gets an entry, -1 when no column was found, so callers can read any key and the
    // dialog can preselect Skip.
    for (const QString& key : importFields())
        if (!out.contains(key))
            out.insert(key, -1);
    return out;
}

std::optional<ImportTable> importTable(const files::Table& fileRows)
{
    return files::splitHeader(fileRows, [](const QStringList& row) {
        // A candidate row scores 1 when a name column can be guessed from it as a header row, and
        // 0 otherwise.
        return guessImportColumns(row).value(QStringLiteral("name"), -1) >= 0 ? 1 : 0;
    });
}

QString parseTypeCell(const QString& cell, const QString& defaultType)
{
    // Order settles mixed cells: "both" wins over anything, and "customer/supplier" gives
    // "supplier" because supplier words are tried first.
    const QString t = cell.toLower();
    if (t.contains(u"both"))
        return QStringLiteral("both");
    for (const char* word : {"supp", "vendor", "creditor"})
        if (t.contains(QLatin1StringView(word)))
            return QStringLiteral("supplier");
    for (const char* word : {"cust", "client", "debtor"})
        if (t.contains(QLatin1StringView(word)))
            return QStringLiteral("customer");
    return defaultType;
}

std::optional<double> parseOpeningCell(const QString& cell)
{
    QString s;
    // All white space is dropped first, so "1,500 Cr" and "1,500Cr" read the same.
    for (const QChar c : cell.toLower())
        if (!c.isSpace())
            s += c;
    if (s.isEmpty())
        return 0.0;
    // Accounts write a credit in brackets: "(1,500)" is 1,500 Cr.
    const bool bracketed = s.contains(u'(') && s.contains(u')');
    const bool cr = s.contains(u"cr") || bracketed;
    // A cell marked both ways is rejected; brackets count as a Cr mark, so "(500) Dr" is rejected
    // too.
    if (cr && s.contains(u"dr"))
        return std::nullopt;
    // Dr or Cr and brackets around the amount; the number itself is read as every import reads one.
    for (const QString& mark : {QStringLiteral("cr."), QStringLiteral("dr."), QStringLiteral("cr"), QStringLiteral("dr"),
                                QStringLiteral("("), QStringLiteral(")")})
        s.remove(mark);
    const std::optional<double> read = files::readNumber(s);
    if (!read)
        return std::nullopt;
    double value = *read;
    // Only a positive amount is flipped: "(1,500)" read as 1500 becomes -1500, while "-200 Cr"
    // stays -200.
    if (cr && value > 0)
        value = -value;
    return calc::round2(value);
}

QString importPhone(const QString& cell)
{
    QString t = cell.trimmed();
    // A number cell can arrive as "12345.0"; dropping ".0" before filtering keeps that zero from
    // joining the digits.
    if (t.endsWith(QStringLiteral(".0")))
        t.chop(2);
    QString out;
    for (const QChar c : t)
        if ((c >= u'0' && c <= u'9') || c == u'+')
            out += c;
    return out;
}

ImportResult importParties(Repo& repo, const Business& business, const files::Table& rows,
                           const ColumnMap& columns, const QString& defaultType, const QDate& today,
                           const std::function<void(double)>& progress)
{
    // Existing names are keyed trimmed and lower case, and phones by their digits; both sets also
    // take each saved row, so a name repeated later in the file is skipped.
    QSet<QString> names;
    QSet<QString> phones;
    for (const Party& p : repo.parties(business.id)) {
        names.insert(p.name.trimmed().toLower());
        if (const QString key = phoneKey(p.phone.value_or(QString())); !key.isEmpty())
            phones.insert(key);
    }
    ImportResult result;
    // Every row is written inside this one transaction; any exception other than a ValidationError
    // from the checks leaves the lambda and ends the whole import.
    repo.db().tx([&] {
        for (qsizetype row = 0; row < rows.size(); ++row) {
            // Progress is reported every 256 rows, before that row is read: 1000 rows report 0,
            // 0.256, 0.512 and 0.768.
            if (progress && row % 256 == 0)
                progress(double(row) / double(rows.size()));
            const auto cell = [&](const char* field) {
                // Each cell is trimmed before use, so names and other texts keep no surrounding
                // blanks.
                return rows.cell(row, columns.value(QString::fromLatin1(field), -1)).trimmed().toString();
            };
            const QString name = cell("name");
            if (name.isEmpty()) {
                ++result.skipped;
                continue;
            }
            const QString phone = importPhone(cell("phone"));
            const QString key = phoneKey(phone);
            // Duplicates count as skipped, not as errors; an empty phone key never matches, so a
            // row without a phone is compared by name alone.
            if (names.contains(name.toLower()) || (!key.isEmpty() && phones.contains(key))) {
                ++result.skipped;
                continue;
            }
            const std::optional<double> opening = parseOpeningCell(cell("opening"));
            if (!opening) {
                ++result.errors;
                continue;
            }
            const QString gstin = cell("gstin").toUpper();
            QString email = cell("email");
            // The e-mail is checked by PartyForm's own rule; an invalid one is cleared so the row
            // still imports, and it is counted only once the row is saved.
            const bool dropEmail = !email.isEmpty() && !PartyForm{.email = email}.emailError().isEmpty();
            if (dropEmail)
                email.clear();
            const std::optional<QString> address = noneWhenEmpty(cell("address"));
            // The state comes from the GSTIN when it yields one, otherwise from the business's own
            // state.
            const std::optional<QString> gstState = constants::stateFromGstin(QStringView(gstin));
            // A 15-character GSTIN also supplies the PAN, its ten characters after the first two;
            // any other length leaves the PAN empty. One address cell fills both the billing and
            // the shipping address.
            const Party party{.businessId = business.id,
                              .name = name,
                              .type = parseTypeCell(cell("type"), defaultType),
                              .phone = noneWhenEmpty(phone),
                              .email = noneWhenEmpty(email),
                              .gstin = noneWhenEmpty(gstin),
                              .pan = gstin.size() == 15 ? std::optional<QString>(gstin.mid(2, 10)) : std::nullopt,
                              .stateCode = gstState ? gstState : business.stateCode,
                              .billingAddress = address,
                              .shippingAddress = address,
                              .openingBalance = *opening,
                              .openingDate = calc::ymd(today)};
            // A row the repository would refuse (a text too long, an amount too large) is this row's
            // error alone, checked before anything of it is written; the other rows go on.
            try {
                checks::party(party);
            } catch (const ValidationError& e) {
                ++result.refused;
                // Only the first refused row is named in the summary; later ones only raise the
                // count.
                if (result.firstRefusal.isEmpty())
                    result.firstRefusal = files::shortName(name) + QStringLiteral(": ") + i18n::trMessage(e.message());
                continue;
            }
            repo.saveParty(party);
            if (dropEmail)
                ++result.emailsDropped;
            names.insert(name.toLower());
            if (!key.isEmpty())
                phones.insert(key);
            ++result.imported;
        }
    });
    return result;
}

QString importResultText(const ImportResult& result)
{
    // Imported and skipped always appear; each of the other three counts adds a part only when
    // above zero, and the parts are joined by " · ".
    QStringList parts{i18n::tr(QStringLiteral("{a} parties imported, {s} skipped"))
                          .replace(QStringLiteral("{a}"), QString::number(result.imported))
                          .replace(QStringLiteral("{s}"), QString::number(result.skipped))};
    if (result.errors > 0)
        parts << i18n::tr(QStringLiteral("{e} rows not imported: the opening balance is not a number"))
                     .replace(QStringLiteral("{e}"), QString::number(result.errors));
    if (result.refused > 0)
        parts << i18n::tr(QStringLiteral("{r} rows not imported")).replace(QStringLiteral("{r}"), QString::number(result.refused))
                     + QStringLiteral(" (") + result.firstRefusal + QLatin1Char(')');
    if (result.emailsDropped > 0)
        parts << i18n::tr(QStringLiteral("{m} invalid e-mails left empty"))
                     .replace(QStringLiteral("{m}"), QString::number(result.emailsDropped));
    return parts.join(QStringLiteral(" · "));
}

} // namespace parties
