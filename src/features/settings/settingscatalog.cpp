/*
 * Holds the fixed list of settings sections and the helpers around it: lookup by key, group order,
 * the selection for the two-pane layout, route paths, width limits and header text for a business.
 * The list is built once on first use and returned by reference, so pointers from sectionByKey
 * stay valid for the program's life. Rows whose last field is nullptr have no view yet, and
 * SettingsBody shows a placeholder for them.
 */
#include "features/settings/settingscatalog.h"

#include "core/business.h"
#include "core/i18n.h"
#include "features/settings/sectionviews.h"

#include <QTextBoundaryFinder>

namespace settings {
namespace {

// A section's view goes in the last field of its row; each row keeps its own lines so that views
// added side by side merge cleanly.
std::vector<SettingsSection> makeCatalogue()
{
    const QString business = QStringLiteral("Business");
    const QString safety = QStringLiteral("Data & safety");
    const QString app = QStringLiteral("App");
    // Row order is the order shown and, through settingsGroups, also fixes the group order.
    return {
        {QStringLiteral("business"), QStringLiteral("Business profile"),
         QStringLiteral("Name, GSTIN, address, logo, bank & UPI"), Icon::store, business,
         nullptr},

        {QStringLiteral("businesses"), QStringLiteral("My businesses"),
         QStringLiteral("Switch, add or remove a business"), Icon::swap, business,
         nullptr},

        {QStringLiteral("invoice"), QStringLiteral("Invoice & print"),
         QStringLiteral("Numbering, theme, paper, columns, terms"), Icon::receipt, business,
         &buildInvoiceSection},

        {QStringLiteral("features"), QStringLiteral("Features"),
         QStringLiteral("Wholesale, batches, serials, godowns, loyalty"), Icon::tune, business,
         &buildFeaturesSection},

        {QStringLiteral("godowns"), QStringLiteral("Godowns"),
         QStringLiteral("Stores and warehouses for stock"), Icon::warehouse, business,
         &buildGodownsSection},

        {QStringLiteral("categories"), QStringLiteral("Categories"),
         QStringLiteral("Item and expense categories"), Icon::category, business,
         &buildCategoriesSection},

        {QStringLiteral("backup"), QStringLiteral("Backup & restore"),
         QStringLiteral("Keep a copy of your data safe"), Icon::upload, safety,
         nullptr},

        {QStringLiteral("security"), QStringLiteral("App lock & security"),
         QStringLiteral("PIN, fingerprint / Face ID, owner PIN"), Icon::lock, safety,
         nullptr},

        {QStringLiteral("bin"), QStringLiteral("Recycle bin"),
         QStringLiteral("Restore deleted bills, items and parties"), Icon::trash, safety,
         nullptr},

        {QStringLiteral("audit"), QStringLiteral("Audit log"),
         QStringLiteral("Who changed what, and when"), Icon::history, safety,
         nullptr},

        {QStringLiteral("appearance"), QStringLiteral("Appearance & language"),
         QStringLiteral("Theme, \u0939\u093F\u0928\u094D\u0926\u0940, text size"), Icon::palette, app,
         &buildAppearanceSection},

        {QStringLiteral("shortcuts"), QStringLiteral("Keyboard shortcuts"),
         QStringLiteral("Bill faster on a computer"), Icon::keyboard, app,
         nullptr},

        {QStringLiteral("about"), QStringLiteral("About"),
         QStringLiteral("Version, privacy, support"), Icon::info, app,
         nullptr},
    };
}

} // namespace

const std::vector<SettingsSection>& settingsSections()
{
    static const std::vector<SettingsSection> catalogue = makeCatalogue();
    return catalogue;
}

const SettingsSection* sectionByKey(const QString& key)
{
    // Linear search over the catalogue; an unknown or empty key gives nullptr.
    for (const SettingsSection& s : settingsSections()) {
        if (s.key == key)
            return &s;
    }
    return nullptr;
}

QStringList settingsGroups()
{
    QStringList groups;
    for (const SettingsSection& s : settingsSections()) {
        // Groups keep their first-appearance order: Business, then Data & safety, then App.
        if (!groups.contains(s.group))
            groups.append(s.group);
    }
    return groups;
}

SectionBuilder demoBannerBuilder()
{
    return nullptr;
}

// An absent or unknown query key falls back to business, e.g. s=audit selects audit and s=xyz
// selects business.
SettingsSelection::SettingsSelection(const std::optional<QString>& queryKey)
    : selected_(queryKey && sectionByKey(*queryKey) ? *queryKey : QStringLiteral("business"))
{
}

std::optional<QString> SettingsSelection::open(const QString& key, bool wide)
{
    // On a narrow layout the caller gets a path to navigate to and the selection stays; on a wide
    // one the selection changes in place.
    if (!wide)
        return sectionLocation(key);
    // open does not check the key; restore ignores unknown keys.
    selected_ = key;
    return std::nullopt;
}

void SettingsSelection::restore(const QString& key)
{
    if (sectionByKey(key))
        selected_ = key;
}

QString sectionLocation(const QString& key)
{
    return QStringLiteral("/settings/") + key;
}

int detailMaxWidth(const QString& key)
{
    // The invoice section gets wider limits than every other section.
    return key == u"invoice" ? 1200 : 820;
}

int pageMaxWidth(const QString& key)
{
    return key == u"invoice" ? 1300 : 860;
}

QString avatarLetter(const Business* business)
{
    // No business or an empty name gives a fixed fallback sign.
    if (!business || business->name.isEmpty())
        return QStringLiteral("\u20B9");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, business->name);
    // Takes the first grapheme cluster, so a letter with combining marks or a surrogate pair stays
    // whole; a zero boundary falls back to one unit.
    const qsizetype end = graphemes.toNextBoundary();
    return business->name.left(end > 0 ? end : 1).toUpper();
}

QString businessLine(const Business& business)
{
    const QString gstin = business.gstin.value_or(QString()).trimmed();
    // The trimmed GSTIN, or a translated note when it is blank, then a separator and the phone
    // only when one is set.
    QString line = gstin.isEmpty() ? i18n::tr(QStringLiteral("Not registered for GST")) : gstin;
    const QString phone = business.phone.value_or(QString()).trimmed();
    if (!phone.isEmpty())
        line += QStringLiteral(" \u00B7 ") + phone;
    return line;
}

QString versionLine()
{
    // Only the second part is translated; the first part stays fixed.
    return QStringLiteral("Kestrune 1.0.0 \u00B7 ") + i18n::tr(QStringLiteral("Kestrune by Ombrevale"));
}

} // namespace settings
