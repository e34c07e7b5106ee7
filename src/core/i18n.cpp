#include "core/i18n.h"
#include "core/i18n_messages.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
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
    ":/i18n/hi_10_dashboard.tsv", ":/i18n/hi_11_messages.tsv",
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

namespace {

// A key of the table with places for values, ready to match a whole message.
struct Pattern {
    QRegularExpression match;
    QList<int> places; // the place number (1 …) of each capture, in the order they appear
    QString hindi;
    qsizetype fixed;   // characters outside the places: the more, the more specific
};

const QList<Pattern>& patterns()
{
    static const QList<Pattern> list = [] {
        static const QRegularExpression place(QStringLiteral("%([1-9])"));
        QList<Pattern> out;
        const QHash<QString, QString>& table = hindiTable();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const QString& key = it.key();
            if (!key.contains(place))
                continue;
            Pattern p;
            QString expression = QStringLiteral("^");
            qsizetype from = 0;
            for (auto m = place.globalMatch(key); m.hasNext();) {
                const QRegularExpressionMatch found = m.next();
                expression += QRegularExpression::escape(key.mid(from, found.capturedStart() - from));
                expression += QStringLiteral("(.+)");
                p.places << found.captured(1).toInt();
                from = found.capturedEnd();
            }
            expression += QRegularExpression::escape(key.mid(from)) + QLatin1Char('$');
            p.match = QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption);
            p.hindi = it.value();
            p.fixed = key.size() - 2 * p.places.size();
            out << std::move(p);
        }
        std::stable_sort(out.begin(), out.end(), [](const Pattern& a, const Pattern& b) { return a.fixed > b.fixed; });
        return out;
    }();
    return list;
}

QString hindiMessage(const QString& english, int depth)
{
    if (const auto it = hindiTable().constFind(english); it != hindiTable().cend())
        return *it;
    // Values nest two deep at most ("Quantity" in "Quantity on line 2" in "… cannot be negative").
    if (depth > 2)
        return english;
    for (const Pattern& p : patterns()) {
        const QRegularExpressionMatch m = p.match.match(english);
        if (!m.hasMatch())
            continue;
        QString out;
        static const QRegularExpression place(QStringLiteral("%([1-9])"));
        qsizetype from = 0;
        for (auto it = place.globalMatch(p.hindi); it.hasNext();) {
            const QRegularExpressionMatch found = it.next();
            out += p.hindi.mid(from, found.capturedStart() - from);
            const qsizetype capture = p.places.indexOf(found.captured(1).toInt());
            out += capture < 0 ? found.captured() : hindiMessage(m.captured(int(capture) + 1), depth + 1);
            from = found.capturedEnd();
        }
        return out + p.hindi.mid(from);
    }
    return english;
}

} // namespace

QString trMessage(const QString& english)
{
    if (!langState().hindi)
        return english;
    return hindiMessage(english, 0);
}

} // namespace i18n
