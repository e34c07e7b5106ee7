#include "core/i18n.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <array>
#include <stdexcept>
#include <string>

// The resource initialiser lives in this static library; nothing else references it, so it is called
// by name to make sure the linker keeps it. It has to be called from the global namespace.
static void initTranslationResources()
{
    Q_INIT_RESOURCE(i18n);
}

namespace i18n {
namespace {

// The constant tables in merge order: a key in a later table replaces the same key of an earlier one,
// so the text of the last table that holds a key is the one shown everywhere.
constexpr std::array tableFiles{
    ":/i18n/hi_01_common.tsv",  ":/i18n/hi_02_documents.tsv", ":/i18n/hi_03_items.tsv",
    ":/i18n/hi_04_parties.tsv", ":/i18n/hi_05_money.tsv",     ":/i18n/hi_06_reports.tsv",
    ":/i18n/hi_07_settings.tsv", ":/i18n/hi_08_pos.tsv",      ":/i18n/hi_09_gst.tsv",
    ":/i18n/hi_10_dashboard.tsv",
};

struct LangState {
    QString code = QStringLiteral("en");
    bool hindi = false;
};

LangState& langState()
{
    static LangState state;
    return state;
}

// One line per entry: the English key, a tab, the Hindi. Keys are kept byte for byte (a trailing blank
// is part of the key). The files are compiled in, so a bad line is a build fault and fails loudly.
void addTable(QHash<QString, QString>& table, const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error(std::string("translation table missing: ") + path);
    const QString text = QString::fromUtf8(file.readAll());
    QSet<QString> seen;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty() && i == lines.size() - 1)
            break; // the file's final newline
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const bool wellFormed = tab > 0 && tab < line.size() - 1
            && line.indexOf(QLatin1Char('\t'), tab + 1) < 0 && !line.contains(QLatin1Char('\r'));
        const QString key = line.left(tab);
        if (!wellFormed || seen.contains(key)) {
            throw std::logic_error(std::string("translation table ") + path + ": bad or repeated entry on line "
                                   + std::to_string(i + 1));
        }
        seen.insert(key);
        table.insert(key, line.mid(tab + 1));
    }
}

const QHash<QString, QString>& hindiTable()
{
    static const QHash<QString, QString> table = [] {
        initTranslationResources();
        QHash<QString, QString> t;
        t.reserve(2048);
        for (const char* path : tableFiles)
            addTable(t, path);
        return t;
    }();
    return table;
}

} // namespace

QString currentLang()
{
    return langState().code;
}

void setCurrentLang(const QString& lang)
{
    LangState& state = langState();
    state.code = lang;
    state.hindi = lang == QLatin1String("hi");
}

QString tr(const QString& english)
{
    if (!langState().hindi)
        return english;
    return hindiTable().value(english, english);
}

} // namespace i18n
