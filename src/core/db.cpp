#include "core/db.h"

#include "core/avgcost.h"
#include "core/clockoffset.h"
#include "core/daytext.h"
#include "core/errors.h"
#include "core/longwrite.h"
#include "core/schema.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QUrl>
#include <QScopeGuard>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <list>
#include <system_error>
#include <thread>
#include <unordered_map>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// ---------------------------------------------------------------------------------------------
// Row

// Open addressing over the names' positions; at most half full, so a miss ends quickly.
struct Row::Index {
    std::vector<QString> names;
    std::vector<int> slots;
    std::size_t mask = 0;

    explicit Index(std::vector<QString> columnNames) : names(std::move(columnNames))
    {
        std::size_t size = 8;
        while (size < names.size() * 2)
            size *= 2;
        slots.assign(size, -1);
        mask = size - 1;
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::size_t s = qHash(QStringView(names[i])) & mask;
            while (slots[s] >= 0)
                s = (s + 1) & mask;
            slots[s] = int(i);
        }
    }

    [[nodiscard]] int find(QStringView key) const
    {
        for (std::size_t s = qHash(key) & mask;; s = (s + 1) & mask) {
            const int i = slots[s];
            if (i < 0 || names[std::size_t(i)] == key)
                return i;
        }
    }
};

Row::Row(std::initializer_list<std::pair<QString, QVariant>> init)
{
    cols_.reserve(init.size());
    for (const auto& [key, value] : init)
        set(key, value);
}

bool Row::contains(QStringView key) const
{
    if (index_)
        return index_->find(key) >= 0;
    return std::any_of(cols_.begin(), cols_.end(), [&](const auto& c) { return c.first == key; });
}

QVariant Row::value(QStringView key, const QVariant& fallback) const
{
    if (index_) {
        const int i = index_->find(key);
        return i >= 0 ? cols_[std::size_t(i)].second : fallback;
    }
    for (const auto& c : cols_)
        if (c.first == key)
            return c.second;
    return fallback;
}

void Row::set(const QString& key, const QVariant& value)
{
    for (auto& c : cols_)
        if (c.first == key) {
            c.second = value;
            return;
        }
    index_.reset();
    cols_.emplace_back(key, value);
}

void Row::remove(QStringView key)
{
    index_.reset();
    cols_.erase(std::remove_if(cols_.begin(), cols_.end(), [&](const auto& c) { return c.first == key; }),
                cols_.end());
}

QStringList Row::keys() const
{
    QStringList out;
    out.reserve(qsizetype(cols_.size()));
    for (const auto& c : cols_)
        out.append(c.first);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Values

namespace {

[[noreturn]] void throwLast(sqlite3* db)
{
    const int code = sqlite3_extended_errcode(db);
    // SQLite's "database is locked" tells the user neither who holds the data nor that nothing was saved.
    if ((code & 0xff) == SQLITE_BUSY)
        throw DbError(db::busyText(), code);
    throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), code);
}

// Whether date-times and dates are turned into text (insert and update) or refused (everything else).
enum class Dates { Refuse, Convert };

QString isoText(const QDateTime& dt)
{
    static const QString form = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    if (dt.timeSpec() == Qt::UTC)
        return dt.toString(form) + QLatin1Char('Z');
    return dt.toLocalTime().toString(form);
}

// A null or invalid variant, and the null forms of texts, bytes and dates, are stored as NULL.
bool isNullValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime: return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate: return !static_cast<const QDate*>(v.constData())->isValid();
    default: return v.isNull(); // invalid, a typed null, or a null pointer
    }
}

// UTF-8 copies of the texts bound to one statement. Texts are bound without a copy by SQLite, so
// they must stay where they are until the statement has run: blocks never move or shrink while in use.
class TextArena {
public:
    // UTF-8 of s, valid until reset(); len receives its length in bytes.
    const char* put(QStringView s, int& len)
    {
        const qsizetype need = encoder_.requiredSpace(s.size());
        if (need > INT_MAX / 2)
            throw DbError(QStringLiteral("string or blob too big"), SQLITE_TOOBIG);
        char* out = reserve(need);
        char* end = encoder_.appendToBuffer(out, s);
        len = int(end - out);
        used_ += std::size_t(len);
        return out;
    }

    void reset()
    {
        // Keep one ordinary block for the next statement; drop what a large statement needed.
        if (!blocks_.empty() && blocks_.front().size != blockSize)
            blocks_.clear();
        else if (blocks_.size() > 1)
            blocks_.resize(1);
        block_ = 0;
        used_ = 0;
    }

private:
    static constexpr std::size_t blockSize = 16 * 1024;

    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size;
    };

    // Room for n bytes at used_ of the current block, moving on to a further block when needed.
    char* reserve(qsizetype need)
    {
        const auto n = std::size_t(need);
        for (;;) {
            if (block_ < blocks_.size()) {
                if (used_ + n <= blocks_[block_].size)
                    return blocks_[block_].data.get() + used_;
                ++block_;
                used_ = 0;
                continue;
            }
            const std::size_t size = std::max(blockSize, n);
            blocks_.push_back({std::make_unique<char[]>(size), size});
        }
    }

    QStringEncoder encoder_{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    std::vector<Block> blocks_;
    std::size_t block_ = 0;
    std::size_t used_ = 0;
};

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK)
        throwLast(db);
}

void bindText(sqlite3* db, sqlite3_stmt* st, int i, QStringView s, TextArena& texts)
{
    int len = 0;
    const char* p = texts.put(s, len);
    check(db, sqlite3_bind_text(st, i, p, len, SQLITE_STATIC));
}

// A value of a kind that SQLite cannot hold.
[[noreturn]] void refuse(const QVariant& v, int i)
{
    throw DbError(QStringLiteral("a value of type %1 cannot be stored (parameter %2)")
                      .arg(QLatin1StringView(v.typeName()))
                      .arg(i),
                  SQLITE_MISMATCH);
}

// SQLite stores NaN as NULL and keeps infinities, neither of which any figure of the program can mean.
void bindReal(sqlite3* db, sqlite3_stmt* st, int i, double value)
{
    if (!std::isfinite(value))
        throw DbError(QStringLiteral("a value that is not a finite number cannot be stored (parameter %1)").arg(i),
                      SQLITE_MISMATCH);
    check(db, sqlite3_bind_double(st, i, value));
}

// Binds one value; kinds that have no SQLite form fail before anything runs.
void bindValue(sqlite3* db, sqlite3_stmt* st, int i, const QVariant& v, Dates dates, TextArena& texts)
{
    const void* d = v.constData();
    const int type = v.typeId();
    // A text is the common case; its null form is a null QString, which a typed null variant holds too.
    if (type == QMetaType::QString) {
        if (const auto* s = static_cast<const QString*>(d); !s->isNull())
            return bindText(db, st, i, *s, texts);
        return check(db, sqlite3_bind_null(st, i));
    }
    if (v.isNull()) // invalid, a typed null, or a null pointer
        return check(db, sqlite3_bind_null(st, i));
    switch (type) {
    case QMetaType::LongLong: return check(db, sqlite3_bind_int64(st, i, *static_cast<const qlonglong*>(d)));
    case QMetaType::Int: return check(db, sqlite3_bind_int64(st, i, *static_cast<const int*>(d)));
    case QMetaType::Double: return bindReal(db, st, i, *static_cast<const double*>(d));
    case QMetaType::Bool: return check(db, sqlite3_bind_int(st, i, *static_cast<const bool*>(d) ? 1 : 0));
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return check(db, sqlite3_bind_int64(st, i, v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(LLONG_MAX))
            throw DbError(QStringLiteral("integer %1 of parameter %2 is too large to store").arg(u).arg(i),
                          SQLITE_MISMATCH);
        return check(db, sqlite3_bind_int64(st, i, qint64(u)));
    }
    case QMetaType::Float: return bindReal(db, st, i, double(*static_cast<const float*>(d)));
    case QMetaType::QByteArray:
        if (const auto* b = static_cast<const QByteArray*>(d); !b->isNull())
            return check(db, sqlite3_bind_blob64(st, i, b->constData(), sqlite3_uint64(b->size()), SQLITE_STATIC));
        break;
    case QMetaType::QDateTime:
        if (dates == Dates::Refuse)
            refuse(v, i);
        if (const auto* dt = static_cast<const QDateTime*>(d); dt->isValid())
            return bindText(db, st, i, isoText(*dt), texts);
        break;
    case QMetaType::QDate:
        if (dates == Dates::Refuse)
            refuse(v, i);
        if (const auto* date = static_cast<const QDate*>(d); date->isValid())
            return bindText(db, st, i, date->toString(Qt::ISODate), texts);
        break;
    default: refuse(v, i);
    }
    check(db, sqlite3_bind_null(st, i)); // the null forms of texts, bytes and dates
}

QVariant columnValue(sqlite3* db, sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        if (!p)
            throwLast(db); // only when out of memory
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, c)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
        const int n = sqlite3_column_bytes(st, c);
        if (!p && n > 0)
            throwLast(db);
        return QVariant(QByteArray(p ? p : "", n));
    }
    default: return QVariant();
    }
}

bool isBlank(const char* p)
{
    for (; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';')
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TypedRow

int TypedRow::size() const
{
    return sqlite3_column_count(st_);
}

bool TypedRow::isNull(int column) const
{
    return sqlite3_column_type(st_, column) == SQLITE_NULL;
}

qint64 TypedRow::integer(int column) const
{
    return sqlite3_column_int64(st_, column);
}

double TypedRow::real(int column) const
{
    return sqlite3_column_double(st_, column);
}

QByteArrayView TypedRow::utf8(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
    if (!p) {
        if (sqlite3_column_type(st_, column) != SQLITE_NULL)
            throwLast(sqlite3_db_handle(st_)); // only when out of memory
        return {};
    }
    return QByteArrayView(p, sqlite3_column_bytes(st_, column));
}

QDate TypedRow::day(int column) const
{
    const QByteArrayView t = utf8(column);
    if (t.size() > 10 && t[10] == 'T')
        return daytext::parse(t.first(10));
    return daytext::parse(t);
}

QString TypedRow::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
    if (!p) {
        if (sqlite3_column_type(st_, column) != SQLITE_NULL)
            throwLast(sqlite3_db_handle(st_)); // only when out of memory
        return {};
    }
    return QString::fromUtf8(p, sqlite3_column_bytes(st_, column));
}

std::optional<QString> TypedRow::optText(int column) const
{
    if (sqlite3_column_type(st_, column) == SQLITE_NULL)
        return std::nullopt;
    return text(column);
}

// ---------------------------------------------------------------------------------------------
// Prepared statements

// The connection's prepared statements: an LRU of statements keyed by SQL text for query, one, scalar,
// sum, exec and the transaction statements, and the INSERT and UPDATE statements keyed by their table
// and column list, which skips building the SQL text for every row written.
struct Db::Cache {
    enum class Kind { Insert, Update };

    // An INSERT or UPDATE for one table and one list of caller keys, checked against the schema.
    struct Shape {
        Kind kind;
        QString table;
        std::vector<QString> keys;
        sqlite3_stmt* stmt = nullptr;
        int idPos = -1; // positions among the caller's keys, -1 when absent
        int createdPos = -1;
        int updatedPos = -1;
    };

    struct Entry {
        QString sql;
        sqlite3_stmt* stmt;
    };

    static constexpr std::size_t lruCapacity = 64;
    static constexpr std::size_t shapeCapacity = 256;

    sqlite3* db;
    std::list<Entry> lru; // most recently used first
    QHash<QString, std::list<Entry>::iterator> lruIndex;
    std::unordered_multimap<std::size_t, Shape> shapes;
    const Shape* lastShape = nullptr;
    TextArena texts;
    bool iterating = false; // each() is handing out rows

    explicit Cache(sqlite3* connection) : db(connection) {}
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    ~Cache()
    {
        for (auto& e : lru)
            sqlite3_finalize(e.stmt);
        for (auto& [h, s] : shapes)
            sqlite3_finalize(s.stmt);
    }

    // What becomes of a statement after use.
    enum class After {
        Finalize, // not cached
        Clear,    // cached; a later call may bind fewer arguments, which must then be NULL
        Keep,     // an INSERT or UPDATE shape: every call binds every parameter before stepping
    };

    // Resets a statement after use, whatever happened, so that it holds no lock and no transaction
    // open. Texts are bound without a copy, so a kept binding may point into freed memory; it is
    // never read, because the next use binds that parameter again before stepping.
    class Use {
    public:
        Use(Cache& cache, sqlite3_stmt* st, After after) : cache_(cache), st_(st), after_(after)
        {
            // The rows being handed out by each() hold texts bound from the shared arena.
            if (cache.iterating) {
                if (after == After::Finalize)
                    sqlite3_finalize(st);
                throw DbError(QStringLiteral("no statement can run while the rows of another are read one by one"),
                              SQLITE_MISUSE);
            }
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use()
        {
            if (after_ == After::Finalize) {
                sqlite3_finalize(st_);
            } else {
                sqlite3_reset(st_);
                if (after_ == After::Clear)
                    sqlite3_clear_bindings(st_);
            }
            cache_.texts.reset();
        }

    private:
        Cache& cache_;
        sqlite3_stmt* st_;
        After after_;
    };

    // Prepares sql; refuses text holding more than one statement, which would otherwise run only its
    // first. Null for text without a statement (blank or only comments).
    sqlite3_stmt* compile(const QString& sql, unsigned flags) const
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()) + 1, flags, &st, &tail) != SQLITE_OK)
            throwLast(db);
        if (tail && !isBlank(tail)) {
            sqlite3_stmt* next = nullptr;
            const int rc = sqlite3_prepare_v2(db, tail, -1, &next, nullptr);
            if (rc != SQLITE_OK || next) {
                sqlite3_finalize(next);
                sqlite3_finalize(st);
                if (rc != SQLITE_OK)
                    throwLast(db);
                throw DbError(QStringLiteral("more than one statement in: %1").arg(sql), SQLITE_MISUSE);
            }
        }
        return st;
    }

    sqlite3_stmt* prepare(const QString& sql)
    {
        const auto found = lruIndex.constFind(sql);
        if (found != lruIndex.constEnd()) {
            lru.splice(lru.begin(), lru, *found);
            return found.value()->stmt;
        }
        sqlite3_stmt* st = compile(sql, SQLITE_PREPARE_PERSISTENT);
        if (!st)
            return nullptr;
        lru.push_front({sql, st});
        lruIndex.insert(sql, lru.begin());
        if (lru.size() > lruCapacity) {
            lruIndex.remove(lru.back().sql);
            sqlite3_finalize(lru.back().stmt);
            lru.pop_back();
        }
        return st;
    }

    void bindArgs(sqlite3_stmt* st, const QVariantList& args)
    {
        for (qsizetype i = 0; i < args.size(); ++i)
            bindValue(db, st, int(i) + 1, args[i], Dates::Refuse, texts);
    }

    // Steps to the end, keeping at most limit rows when out is given.
    void run(sqlite3_stmt* st, Rows* out, int limit)
    {
        if (!out) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE)
                throwLast(db);
            return;
        }
        int n = 0;
        std::vector<QString> names;
        std::vector<int> slot;
        std::shared_ptr<const Row::Index> index;
        while (out->size() < limit) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                return;
            if (rc != SQLITE_ROW)
                throwLast(db);
            if (out->isEmpty())
                index = readNames(st, n, names, slot);
            Row row;
            row.index_ = index;
            row.cols_.reserve(names.size());
            for (const QString& name : names)
                row.cols_.emplace_back(name, QVariant());
            for (int c = 0; c < n; ++c)
                row.cols_[std::size_t(slot[std::size_t(c)])].second = columnValue(db, st, c);
            out->append(std::move(row));
        }
    }

    // Steps to the end, refilling one row for each result row and handing it to f.
    void each(sqlite3_stmt* st, const std::function<void(const Row&)>& f)
    {
        struct Iterating {
            bool& flag;
            explicit Iterating(bool& f) : flag(f) { flag = true; }
            ~Iterating() { flag = false; }
        } iterating_(iterating);
        int n = 0;
        std::vector<QString> names;
        std::vector<int> slot;
        Row row;
        for (bool first = true;; first = false) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                return;
            if (rc != SQLITE_ROW)
                throwLast(db);
            if (first) {
                row.index_ = readNames(st, n, names, slot);
                row.cols_.reserve(names.size());
                for (const QString& name : names)
                    row.cols_.emplace_back(name, QVariant());
            }
            for (int c = 0; c < n; ++c)
                row.cols_[std::size_t(slot[std::size_t(c)])].second = columnValue(db, st, c);
            f(row);
        }
    }

    // Steps to the end, handing each row to f to read by position.
    void eachTyped(sqlite3_stmt* st, const std::function<void(const TypedRow&)>& f, const TypedRow& row)
    {
        struct Iterating {
            bool& flag;
            explicit Iterating(bool& f) : flag(f) { flag = true; }
            ~Iterating() { flag = false; }
        } iterating_(iterating);
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                return;
            if (rc != SQLITE_ROW)
                throwLast(db);
            f(row);
        }
    }

    // The result's column names, read after the first step: a cached statement that SQLite prepares
    // again after a schema change may have other columns than before. The row map names each column
    // once, at its first position (slot), holding the last value.
    static std::shared_ptr<const Row::Index> readNames(sqlite3_stmt* st, int& n, std::vector<QString>& names,
                                                       std::vector<int>& slot)
    {
        n = sqlite3_column_count(st);
        slot.resize(std::size_t(n));
        for (int c = 0; c < n; ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
            const auto it = std::find(names.begin(), names.end(), name);
            slot[std::size_t(c)] = int(it - names.begin());
            if (it == names.end())
                names.push_back(name);
        }
        return std::make_shared<const Row::Index>(names);
    }

    void step(sqlite3_stmt* st)
    {
        run(st, nullptr, 0);
    }

    // Runs a statement of the connection's own (pragmas, schema, transactions): no arguments.
    void execSql(const QString& sql, bool cached)
    {
        sqlite3_stmt* st = cached ? prepare(sql) : compile(sql, 0);
        if (!st)
            return;
        Use use(*this, st, cached ? After::Clear : After::Finalize);
        step(st);
    }

    // Cheap on purpose: runs for every row written, and a shape is always confirmed by sameShape.
    static std::size_t shapeHash(Kind kind, const QString& table, const Row& values)
    {
        const auto mix = [](std::size_t h, const QString& s) {
            h = h * 31 + std::size_t(s.size());
            return s.isEmpty() ? h : (h * 31 + s.front().unicode()) * 31 + s.back().unicode();
        };
        std::size_t h = mix(std::size_t(kind), table);
        for (const auto& c : values.columns())
            h = mix(h, c.first);
        return h;
    }

    static bool sameShape(const Shape& s, Kind kind, const QString& table, const Row& values)
    {
        const auto& cols = values.columns();
        if (s.kind != kind || s.keys.size() != cols.size())
            return false;
        if (s.table.constData() != table.constData() && s.table != table)
            return false;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const QString& a = s.keys[i];
            const QString& b = cols[i].first;
            // Callers pass literals, so the same call site shares its key texts with the shape.
            if (a.constData() == b.constData() && a.size() == b.size())
                continue;
            if (a != b)
                return false;
        }
        return true;
    }

    // Table and column names go into SQL text, so only the schema's own names are accepted.
    static void checkNames(const QString& table, const Row& values)
    {
        if (!schema::hasTable(table))
            throw DbError(QStringLiteral("no such table: %1").arg(table), SQLITE_ERROR);
        for (const auto& c : values.columns())
            if (!schema::hasColumn(table, c.first))
                throw DbError(QStringLiteral("table %1 has no column named %2").arg(table, c.first), SQLITE_ERROR);
    }

    static QString sqlFor(const Shape& s)
    {
        QStringList cols;
        for (const QString& k : s.keys)
            if (s.kind == Kind::Insert || k != QLatin1StringView("id"))
                cols.append(k);
        if (s.kind == Kind::Insert) {
            if (s.idPos < 0)
                cols.append(QStringLiteral("id"));
            if (s.createdPos < 0)
                cols.append(QStringLiteral("created_at"));
            if (s.updatedPos < 0)
                cols.append(QStringLiteral("updated_at"));
            QStringList marks;
            for (qsizetype i = 0; i < cols.size(); ++i)
                marks.append(QStringLiteral("?"));
            return QLatin1StringView("INSERT INTO ") + s.table + QLatin1StringView(" (") + cols.join(QLatin1Char(','))
                   + QLatin1StringView(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        if (s.updatedPos < 0)
            cols.append(QStringLiteral("updated_at"));
        return QLatin1StringView("UPDATE ") + s.table + QLatin1StringView(" SET ")
               + cols.join(QLatin1StringView(" = ?, ")) + QLatin1StringView(" = ? WHERE id = ?");
    }

    const Shape& shape(Kind kind, const QString& table, const Row& values)
    {
        // Rows of one table usually come in runs (a document's lines, an import).
        if (lastShape && sameShape(*lastShape, kind, table, values))
            return *lastShape;
        const std::size_t h = shapeHash(kind, table, values);
        const auto [first, last] = shapes.equal_range(h);
        for (auto it = first; it != last; ++it)
            if (sameShape(it->second, kind, table, values))
                return *(lastShape = &it->second);

        checkNames(table, values);
        Shape s{kind, table, {}, nullptr, -1, -1, -1};
        const auto& cols = values.columns();
        s.keys.reserve(cols.size());
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const QString& k = cols[i].first;
            s.keys.push_back(k);
            if (k == QLatin1StringView("id"))
                s.idPos = int(i);
            else if (k == QLatin1StringView("created_at"))
                s.createdPos = int(i);
            else if (k == QLatin1StringView("updated_at"))
                s.updatedPos = int(i);
        }
        s.stmt = compile(sqlFor(s), SQLITE_PREPARE_PERSISTENT);
        if (shapes.size() >= shapeCapacity) {
            for (auto& [hash, old] : shapes)
                sqlite3_finalize(old.stmt);
            shapes.clear();
        }
        return *(lastShape = &shapes.emplace(h, std::move(s))->second);
    }
};

// ---------------------------------------------------------------------------------------------
// Db

Db::Db(sqlite3* db) : db_(db), cache_(std::make_unique<Cache>(db)) {}

Db::~Db()
{
    cache_.reset();
    sqlite3_close_v2(db_);
}

std::unique_ptr<Db> Db::open()
{
    return open(defaultPath());
}

namespace {

// Page caches take pages one at a time (set at load, before SQLite starts): the 20-page first block (~90 KB) of
// each temporary b-tree that an IN list of a trigger or check opens made every write give memory back and take it again.
[[maybe_unused]] const bool pagesOneAtATime = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK;

// How long a write waits for another copy of the program to finish its own before giving up.
constexpr int busyTimeoutMs = 5000;

// The long writes (db::LongWrite) running in this process now, on any connection.
std::atomic<int> longWrites{0};

// Waits for a lock another connection holds, trying again every millisecond until busyTimeoutMs have
// passed since the first try, and for as long as a long write of this process runs, since it holds the
// lock longer than any timeout would. SQLite's own timeout sleeps ever longer between tries, a tenth of
// a second at last: against a copy of the program saving sale after sale (a busy counter), its tries
// kept landing while that copy held the lock, and a save gave up "database is locked" though the lock
// had been free many times in between.
int waitTurn(void*, int tries)
{
    thread_local std::chrono::steady_clock::time_point firstTry;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        firstTry = now;
    else if (now - firstTry >= std::chrono::milliseconds(busyTimeoutMs) && longWrites.load() == 0)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void waitForLocks(sqlite3* db)
{
    sqlite3_busy_handler(db, waitTurn, nullptr);
}

// Whether the existing file would open for writing: the test SQLite makes only at the first save. It
// is asked of the file system without opening the file. SQLite's locks are POSIX locks, which belong
// to the process: closing any descriptor of the database or of its -wal or -shm file releases every
// lock the process's connections hold on it, and another copy of the app closing then takes the
// file as unused and deletes the log this process goes on saving into.
bool opensForWriting(const QString& path)
{
#ifdef Q_OS_UNIX
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0)
        return true;
    return errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY;
#else
    return QFileInfo(path).isWritable();
#endif
}

// SQLite creates the files it keeps beside the database with the database's permissions. Those left
// while the database was read-only stay read-only once it is writable again, and keep it read-only:
// they get the database's permissions back.
void mendSiblingPermissions(const QString& path)
{
    const QFile::Permissions own = QFile::permissions(path);
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString sibling = path + QLatin1StringView(suffix);
        if (QFileInfo::exists(sibling) && !opensForWriting(sibling))
            QFile::setPermissions(sibling, own);
    }
}

} // namespace

std::unique_ptr<Db> Db::open(const QString& path)
{
    // A read-only file would open read-only and fail only at the first save.
    if (QFileInfo::exists(path)) {
        if (!opensForWriting(path))
            throw DbError(QStringLiteral("the database file is read-only: %1").arg(path), SQLITE_READONLY);
        mendSiblingPermissions(path);
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        const int code = raw ? sqlite3_extended_errcode(raw) : rc;
        sqlite3_close_v2(raw);
        throw DbError(message, code);
    }
    // SQLite falls back to reading a file it cannot open for writing; its own word on that covers
    // what the file system's answer above may miss.
    if (sqlite3_db_readonly(raw, "main") == 1) {
        sqlite3_close_v2(raw);
        throw DbError(QStringLiteral("the database file is read-only: %1").arg(path), SQLITE_READONLY);
    }
    sqlite3_extended_result_codes(raw, 1);
    waitForLocks(raw);
    std::unique_ptr<Db> db(new Db(raw));
    db->init_(); // on failure the connection closes, discarding an unfinished schema
    return db;
}

namespace {
// A file: URI naming the file read only and immutable. Every character that means something in a URI
// is percent-encoded, so no part of the path can become a query parameter.
QByteArray readOnlyUri(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded(QUrl::FullyEncoded)
           + QByteArrayLiteral("?mode=ro&immutable=1");
}
} // namespace

std::unique_ptr<Db> Db::openUntrusted(const QString& path)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(readOnlyUri(path).constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const auto fail = [&raw](int code) {
        const QString message = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        const int extended = raw ? sqlite3_extended_errcode(raw) : code;
        sqlite3_close_v2(raw);
        throw DbError(message, extended);
    };
    if (rc != SQLITE_OK)
        fail(rc);
    sqlite3_extended_result_codes(raw, 1);
    if (sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK
        || sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK
        || sqlite3_exec(raw, "PRAGMA query_only = 1", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(SQLITE_ERROR);
    return std::unique_ptr<Db>(new Db(raw));
}

std::unique_ptr<Db> Db::openReader(const QString& path)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const auto fail = [&raw](int code) {
        const QString message = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        const int extended = raw ? sqlite3_extended_errcode(raw) : code;
        sqlite3_close_v2(raw);
        throw DbError(message, extended);
    };
    if (rc != SQLITE_OK)
        fail(rc);
    sqlite3_extended_result_codes(raw, 1);
    waitForLocks(raw);
    if (sqlite3_exec(raw, "PRAGMA query_only = 1", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(SQLITE_ERROR);
    return std::unique_ptr<Db>(new Db(raw));
}

static_assert(Db::interruptedCode == SQLITE_INTERRUPT);
static_assert(db::busyCode == SQLITE_BUSY);

QString db::busyText()
{
    return QStringLiteral("Another window is still writing to the data (a restore or an import). This save waited "
                          "too long and was not made: try again once that has finished.");
}

void Db::interrupt()
{
    sqlite3_interrupt(db_);
}

void Db::stopWhile(const std::atomic<bool>* stop)
{
    // Checked every thousand virtual-machine steps: a few microseconds.
    constexpr int steps = 1000;
    if (!stop) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        return;
    }
    sqlite3_progress_handler(
        db_, steps, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(stop));
}

QString Db::defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        throw DbError(QStringLiteral("could not create the folder %1").arg(dir), SQLITE_CANTOPEN);
    return QDir(dir).filePath(QStringLiteral("kestrune.db"));
}

void Db::init_()
{
    cache_->execSql(QStringLiteral("PRAGMA foreign_keys = OFF;"), false);
    cache_->execSql(QStringLiteral("PRAGMA journal_mode = WAL;"), false);
    const auto version = one(QStringLiteral("PRAGMA user_version"));
    if (!version || version->isEmpty())
        throw DbError(QStringLiteral("PRAGMA user_version returned no row"), SQLITE_ERROR);
    if (version->columns().front().second.toLongLong() >= 1)
        return;
    // A failure leaves the transaction open; closing the connection discards it, and the next open
    // starts the creation again.
    cache_->execSql(QStringLiteral("BEGIN"), true);
    for (const QString& statement : schema::statements())
        cache_->execSql(statement, false);
    cache_->execSql(QStringLiteral("PRAGMA user_version = %1").arg(schema::version), false);
    cache_->execSql(QStringLiteral("COMMIT"), true);
}

void Db::changed_(bool force)
{
    if (onChange && (depth_ < 1 || force))
        onChange();
}

Rows Db::query(const QString& sql, const QVariantList& args)
{
    Rows out;
    sqlite3_stmt* st = cache_->prepare(sql);
    if (!st)
        return out;
    Cache::Use use(*cache_, st, Cache::After::Clear);
    cache_->bindArgs(st, args);
    cache_->run(st, &out, INT_MAX);
    return out;
}

void Db::each(const QString& sql, const QVariantList& args, const std::function<void(const Row&)>& f)
{
    sqlite3_stmt* st = cache_->prepare(sql);
    if (!st)
        return;
    Cache::Use use(*cache_, st, Cache::After::Clear);
    cache_->bindArgs(st, args);
    cache_->each(st, f);
}

void Db::eachTyped(const QString& sql, const QVariantList& args, const std::function<void(const TypedRow&)>& f)
{
    sqlite3_stmt* st = cache_->prepare(sql);
    if (!st)
        return;
    Cache::Use use(*cache_, st, Cache::After::Clear);
    cache_->bindArgs(st, args);
    cache_->eachTyped(st, f, TypedRow(st));
}

std::optional<Row> Db::one(const QString& sql, const QVariantList& args)
{
    Rows out;
    sqlite3_stmt* st = cache_->prepare(sql);
    if (!st)
        return std::nullopt;
    Cache::Use use(*cache_, st, Cache::After::Clear);
    cache_->bindArgs(st, args);
    cache_->run(st, &out, 1);
    if (out.isEmpty())
        return std::nullopt;
    return std::move(out.front());
}

QVariant Db::scalar(const QString& sql, const QVariantList& args)
{
    const auto row = one(sql, args);
    if (!row || row->isEmpty())
        return {};
    return row->columns().front().second;
}

double Db::sum(const QString& sql, const QVariantList& args)
{
    const QVariant v = scalar(sql, args);
    switch (v.typeId()) {
    case QMetaType::UnknownType: return 0.0;
    case QMetaType::LongLong: return double(v.toLongLong());
    case QMetaType::Double: return v.toDouble();
    default:
        throw DbError(QStringLiteral("the sum is not a number: %1").arg(v.toString()), SQLITE_MISMATCH);
    }
}

void Db::exec(const QString& sql, const QVariantList& args)
{
    sqlite3_stmt* st = cache_->prepare(sql);
    if (st) {
        Cache::Use use(*cache_, st, Cache::After::Clear);
        cache_->bindArgs(st, args);
        cache_->step(st);
    }
    changed_();
}

QString Db::insert(const QString& table, const Row& values, bool notify)
{
    const Cache::Shape& s = cache_->shape(Cache::Kind::Insert, table, values);
    const auto& cols = values.columns();
    const auto absent = [&](int pos) { return pos < 0 || isNullValue(cols[std::size_t(pos)].second); };
    const bool newId = absent(s.idPos);
    const bool newCreated = absent(s.createdPos);
    const bool newUpdated = absent(s.updatedPos);
    const QString id = newId ? db::newId() : cols[std::size_t(s.idPos)].second.toString();
    const QString now = newCreated || newUpdated ? db::nowIso() : QString();

    Cache::Use use(*cache_, s.stmt, Cache::After::Keep);
    TextArena& texts = cache_->texts;
    int i = 0;
    for (const auto& [key, value] : cols) {
        if (i == s.idPos && newId)
            bindText(db_, s.stmt, i + 1, id, texts);
        else if ((i == s.createdPos && newCreated) || (i == s.updatedPos && newUpdated))
            bindText(db_, s.stmt, i + 1, now, texts);
        else
            bindValue(db_, s.stmt, i + 1, value, Dates::Convert, texts);
        ++i;
    }
    if (s.idPos < 0)
        bindText(db_, s.stmt, ++i, id, texts);
    if (s.createdPos < 0)
        bindText(db_, s.stmt, ++i, now, texts);
    if (s.updatedPos < 0)
        bindText(db_, s.stmt, ++i, now, texts);
    cache_->step(s.stmt);
    if (notify)
        changed_();
    return id;
}

void Db::update(const QString& table, const QString& id, const Row& values, bool notify)
{
    const Cache::Shape& s = cache_->shape(Cache::Kind::Update, table, values);
    const QString now = db::nowIso();

    Cache::Use use(*cache_, s.stmt, Cache::After::Keep);
    TextArena& texts = cache_->texts;
    int param = 0;
    int i = 0;
    for (const auto& [key, value] : values.columns()) {
        if (i == s.updatedPos)
            bindText(db_, s.stmt, ++param, now, texts);
        else if (i != s.idPos)
            bindValue(db_, s.stmt, ++param, value, Dates::Convert, texts);
        ++i;
    }
    if (s.updatedPos < 0)
        bindText(db_, s.stmt, ++param, now, texts);
    bindText(db_, s.stmt, ++param, id, texts);
    cache_->step(s.stmt);
    if (notify)
        changed_();
}

void Db::softDelete(const QString& table, const QString& id)
{
    update(table, id, Row{{QStringLiteral("deleted_at"), db::nowIso()}});
}

void Db::restoreDeleted(const QString& table, const QString& id)
{
    update(table, id, Row{{QStringLiteral("deleted_at"), QVariant()}});
}

void Db::hardDelete(const QString& table, const QString& id)
{
    if (!schema::hasTable(table))
        throw DbError(QStringLiteral("no such table: %1").arg(table), SQLITE_ERROR);
    exec(QLatin1StringView("DELETE FROM ") + table + QLatin1StringView(" WHERE id = ?"), {id});
}

namespace {
// SQLite answers some lock conflicts at once, without its busy handler: while another connection
// recovers the log, or when a stale read snapshot meets a newer write. A save that meets one waits and
// tries again within the same busy timeout, like one that met an ordinary held lock.
template <class Cache>
void beginImmediate(Cache& cache)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
    for (;;) {
        try {
            cache.execSql(QStringLiteral("BEGIN IMMEDIATE"), true);
            return;
        } catch (const DbError& e) {
            if ((e.code() & 0xff) != SQLITE_BUSY
                || (std::chrono::steady_clock::now() >= deadline && longWrites.load() == 0))
                throw;
        }
        sqlite3_sleep(5);
    }
}
} // namespace

void Db::begin_()
{
    // Every transaction writes. Taking the write lock at the start lets a second copy of the program
    // wait its turn (the busy timeout); a transaction that read first and then found another's write
    // committed would fail at once, without waiting.
    if (depth_ == 0)
        beginImmediate(*cache_);
    ++depth_;
}

namespace {
// Ends an open transaction after a failure. The failure that got us here is what the caller needs to
// see, so a failing ROLLBACK is not reported over it; with every statement reset it cannot fail short
// of the connection itself failing.
void rollbackOpen(sqlite3* db)
{
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}
} // namespace

void Db::end_()
{
    if (depth_ == 1 && beforeCommit) {
        try {
            beforeCommit();
        } catch (...) {
            --depth_;
            rollbackOpen(db_);
            throw;
        }
    }
    if (--depth_ > 0)
        return;
    try {
        cache_->execSql(QStringLiteral("COMMIT"), true);
    } catch (...) {
        rollbackOpen(db_);
        throw;
    }
    changed_(true);
}

void Db::abort_()
{
    if (--depth_ > 0)
        return;
    rollbackOpen(db_);
}

namespace {

// The place of a file as its folder's canonical path and its name, so that two spellings of one path
// (a symbolic link to the folder, "." and "..") compare equal even when the file does not exist yet.
QString placeOf(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// Temporary copies are named "." + the backup's name + "." + six random characters + ".partial": the
// leading dot keeps them out of every listing by name prefix (the automatic backup's "auto-"), the
// suffix marks them as the copier's own.
const QLatin1StringView partialSuffix(".partial");

#ifdef Q_OS_UNIX
// Whether a process still holds the copy's lock: a copy in progress, from this process or another.
bool copyInProgress(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
#else
bool copyInProgress(const QString&)
{
    return false;
}
#endif

} // namespace

void db::removeStaleCopies(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".*") + partialSuffix + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!db::isBackupTemporary(name))
            continue;
        const QString copy = name.left(name.indexOf(partialSuffix) + partialSuffix.size());
        if (!copyInProgress(dir.filePath(copy)))
            QFile::remove(dir.filePath(name));
    }
}

namespace {

// Chosen by measuring list reads on a shop with years of history; the cache takes memory only as pages
// are read. Memory-mapped reads are left off: they bought little beyond the cache and mapped pages of a
// large file count against the process's memory.
constexpr int cacheKiB = 32 * 1024;

// The name a "CREATE ... IF NOT EXISTS name ..." statement gives its index, table or trigger.
QString createdName(const QString& statement)
{
    const QLatin1StringView marker("IF NOT EXISTS ");
    const qsizetype from = statement.indexOf(marker) + marker.size();
    return statement.mid(from, statement.indexOf(QLatin1Char(' '), from) - from);
}

// The triggers of the file that belong to a derived table but are not this build's: those that bear the
// name of one of its triggers or write one of its tables, with SQL other than its own statements (as
// SQLite keeps them: without "IF NOT EXISTS"). They are what an older copy of the program put back, and
// keep the table in an order or way this build no longer does.
QStringList staleTriggers(Db& db, const schema::Derived& derived)
{
    QStringList marks, wrote, own;
    QVariantList args;
    for (const QString& name : derived.triggers) {
        marks << QStringLiteral("?");
        args << name;
    }
    for (const QString& statement : derived.create)
        if (statement.contains(QLatin1StringView(" TABLE IF NOT EXISTS "))) {
            wrote << QStringLiteral("instr(sql, ?) > 0");
            args << createdName(statement);
        }
    const QLatin1StringView ifNotExists("IF NOT EXISTS ");
    for (const QString& statement : derived.create)
        if (statement.startsWith(QLatin1StringView("CREATE TRIGGER IF NOT EXISTS "))) {
            own << QStringLiteral("?");
            args << QString(statement).remove(statement.indexOf(ifNotExists), ifNotExists.size());
        }
    QStringList out;
    for (const Row& row : db.query(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'trigger' AND (name IN (%1)%2) "
                                                  "AND sql NOT IN (%3)")
                                       .arg(marks.join(u','), wrote.isEmpty() ? QString() : u" OR " + wrote.join(QStringLiteral(" OR ")),
                                            own.join(u',')),
                                   args))
        out << row.value(u"name").toString();
    return out;
}

QString dropTrigger(const QString& name)
{
    return QStringLiteral("DROP TRIGGER IF EXISTS main.\"%1\"").arg(QString(name).replace(u'"', QStringLiteral("\"\"")));
}

// Whether any of the named triggers writes one of the derived tables (inserts, updates or deletes rows).
bool writesDerived(Db& db, const schema::Derived& derived, const QStringList& triggers)
{
    if (triggers.isEmpty())
        return false;
    QStringList names, writes;
    QVariantList args;
    for (const QString& name : triggers) {
        names << QStringLiteral("?");
        args << name;
    }
    for (const QString& statement : derived.create)
        if (statement.contains(QLatin1StringView(" TABLE IF NOT EXISTS "))) {
            const QString table = createdName(statement);
            writes << QStringLiteral("instr(sql, ?) > 0") << QStringLiteral("instr(sql, ?) > 0")
                   << QStringLiteral("instr(sql, ?) > 0");
            args << QString(QStringLiteral("INSERT INTO ") + table) << QString(QStringLiteral("UPDATE ") + table + u' ')
                 << QString(QStringLiteral("DELETE FROM ") + table + u' ');
        }
    if (writes.isEmpty())
        return false;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'trigger' AND name IN (%1) AND (%2)")
                         .arg(names.join(u','), writes.join(QStringLiteral(" OR "))),
                     args)
               .toLongLong()
           > 0;
}

// A derived table and its triggers, created where missing. A file that lacks any of the triggers (new to
// the table, or restored into), or holds one of an older copy of the program that wrote the table in
// place of one, may hold rows the table has not seen: the older trigger goes, what it kept that the rows
// lack is taken first, and the table is filled from its sources once, right after the triggers are in
// place. An older copy's trigger that wrote none of the tables (one that only gave places) is replaced.
void addDerived(Db& db, const schema::Derived& derived, const std::function<void(const QString&)>& exec)
{
    const QStringList stale = staleTriggers(db, derived);
    QStringList marks;
    QVariantList names;
    for (const QString& name : derived.triggers) {
        marks << QStringLiteral("?");
        names << name;
    }
    const qlonglong present =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'trigger' AND name IN (")
                      + marks.join(u',') + u')',
                  names)
            .toLongLong();
    const bool keptByStale = writesDerived(db, derived, stale);
    if (keptByStale)
        for (const QString& statement : derived.placeKept)
            exec(statement);
    for (const QString& name : stale)
        exec(dropTrigger(name));
    for (const QString& statement : derived.create)
        exec(statement);
    if (present < names.size() || keptByStale)
        for (const QString& statement : derived.fill)
            exec(statement);
}

// The tables and columns added since the schema's creation, made where missing.
void addMissing(Db& db, const std::function<void(const QString&)>& exec)
{
    for (const QString& statement : schema::addedTables())
        exec(statement);
    for (const schema::AddedColumn& column : schema::addedColumns())
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?, 'main') WHERE name = ?"),
                      {column.table, column.name})
                .toLongLong()
            == 0)
            exec(QStringLiteral("ALTER TABLE main.%1 ADD COLUMN %2").arg(column.table, column.definition));
}

// Whether the file already holds every added table and column, lookup index and derived table with its
// triggers, none of the retired indexes and no trigger of an older copy: then readying it changes nothing.
bool isTuned(Db& db)
{
    QVariantList wanted;
    for (const QString& statement : schema::addedTables())
        wanted << createdName(statement);
    for (const QString& statement : schema::lookupIndexes())
        wanted << createdName(statement);
    for (const schema::Derived& derived : schema::derived())
        for (const QString& statement : derived.create)
            wanted << createdName(statement);
    QVariantList retired;
    for (const QString& name : schema::retiredIndexes())
        retired << name;
    QStringList columnChecks;
    QVariantList columns;
    for (const schema::AddedColumn& column : schema::addedColumns()) {
        columnChecks << QStringLiteral("(SELECT COUNT(*) FROM pragma_table_info(?, 'main') WHERE name = ?)");
        columns << column.table << column.name;
    }
    const auto marks = [](const QVariantList& names) {
        return QStringLiteral("?,").repeated(int(names.size())).chopped(names.isEmpty() ? 0 : 1);
    };
    const std::optional<Row> found =
        db.one(QStringLiteral("SELECT (SELECT COUNT(*) FROM main.sqlite_master WHERE name IN (%1)) AS present, "
                              "(SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'index' "
                              "AND name IN (%2)) AS retired, %3 AS columns")
                   .arg(marks(wanted), marks(retired), columnChecks.isEmpty() ? QStringLiteral("0") : columnChecks.join(u'+')),
               wanted + retired + columns);
    return found->value(u"present").toLongLong() == wanted.size() && found->value(u"retired").toLongLong() == 0
           && found->value(u"columns").toLongLong() == columns.size() / 2
           && std::all_of(schema::derived().begin(), schema::derived().end(),
                          [&](const schema::Derived& derived) { return staleTriggers(db, derived).isEmpty(); });
}
} // namespace

void Db::settleDerived_()
{
    // Counted as a level of transaction, so that the writes notify nothing on their own.
    ++depth_;
    const auto back = qScopeGuard([this] { --depth_; });
    avgcost::settle(*this);
}

// Besides the lookup indexes: the added tables and columns, and the derived tables (a file new to one, or
// holding triggers an older copy of the program put back, is filled from what it holds, places of the
// order of writing included, and every item's average is weighed again), all in one write.
void Db::tune()
{
    cache_->execSql(QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKiB), false);
    if (sqlite3_db_readonly(db_, "main") == 1)
        return;
    // Most opens find everything in place: they take no lock, so a start beside another copy's long
    // write goes on.
    if (isTuned(*this))
        return;
    // The indexes go in together or not at all; inside a caller's transaction they join it. The write
    // lock comes first: two copies started together may both find something missing, and the one that
    // had begun by reading could not wait for the other's write but would fail at once.
    const bool own = depth_ == 0;
    if (own)
        beginImmediate(*cache_);
    try {
        const auto exec = [this](const QString& sql) { cache_->execSql(sql, false); };
        addMissing(*this, exec);
        for (const QString& name : schema::retiredIndexes())
            exec(QStringLiteral("DROP INDEX IF EXISTS main.") + name);
        for (const QString& statement : schema::lookupIndexes())
            exec(statement);
        for (const schema::Derived& derived : schema::derived())
            addDerived(*this, derived, exec);
        settleDerived_();
        if (own)
            cache_->execSql(QStringLiteral("COMMIT"), true);
    } catch (...) {
        if (own)
            rollbackOpen(db_);
        throw;
    }
}

bool Db::isOwnFile(const QString& path) const
{
    const char* own = sqlite3_db_filename(db_, "main");
    if (!own || !*own)
        return false;
    const QString ownPath = QString::fromUtf8(own);
    const QString ownPlace = placeOf(ownPath);
    const QString place = placeOf(path);
    for (const QLatin1StringView suffix : {QLatin1StringView(""), QLatin1StringView("-wal"), QLatin1StringView("-shm"),
                                           QLatin1StringView("-journal")})
        if (place == ownPlace + suffix)
            return true;
    const QFileInfo info(path);
    return info.exists() && info.canonicalFilePath() == QFileInfo(ownPath).canonicalFilePath();
}

namespace {

// Refuses the database file at own and the files SQLite keeps beside it as the target of a copy:
// replacing one of those loses saves.
void refuseOwnFiles(const QString& own, const QString& path)
{
    if (own.isEmpty())
        return;
    const QString ownPlace = placeOf(own);
    const QString targetPlace = placeOf(path);
    for (const QLatin1StringView suffix : {QLatin1StringView(""), QLatin1StringView("-wal"),
                                           QLatin1StringView("-shm"), QLatin1StringView("-journal")})
        if (targetPlace == ownPlace + suffix)
            throw DbError(QStringLiteral("cannot back up the database onto its own files: %1").arg(path),
                          SQLITE_MISUSE);
    const QFileInfo target(path);
    if (target.exists() && target.canonicalFilePath() == QFileInfo(own).canonicalFilePath())
        throw DbError(QStringLiteral("cannot back up the database onto itself: %1").arg(path), SQLITE_MISUSE);
}

// Has write fill an empty temporary file beside path with a complete database, then puts it on the disk
// and moves it over path, so that a failed copy leaves an existing file untouched.
void writeCopy(const QString& path, const std::function<void(const QString& copy)>& write)
{
    const QFileInfo target(path);
    db::removeStaleCopies(target.absolutePath());
    // SQLite writes into the empty file that QTemporaryFile creates; the lock on it tells a later backup
    // that the copy is still being made.
    QTemporaryFile tmp(target.absolutePath() + QLatin1StringView("/.") + target.fileName()
                       + QLatin1StringView(".XXXXXX") + partialSuffix);
    if (!tmp.open())
        throw DbError(QStringLiteral("could not create %1: %2").arg(tmp.fileTemplate(), tmp.errorString()),
                      SQLITE_CANTOPEN);
#ifdef Q_OS_UNIX
    ::flock(tmp.handle(), LOCK_EX | LOCK_NB);
#endif
    const QString copy = tmp.fileName();
    const auto removeJournal = qScopeGuard([&] { QFile::remove(copy + QLatin1StringView("-journal")); });
    write(copy);
#ifdef Q_OS_UNIX
    // The old backup is replaced only by a copy that is on the disk.
    QFile written(copy);
    if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0)
        throw DbError(QStringLiteral("could not write %1").arg(copy), SQLITE_IOERR_FSYNC);
    written.close();
#endif
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(copy.toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), ec);
    if (ec)
        throw DbError(QStringLiteral("could not replace %1: %2").arg(path, QString::fromStdString(ec.message())),
                      SQLITE_IOERR);
    tmp.setAutoRemove(false);
}

// A connection of the stepped copy, closed when it goes.
struct RawConnection {
    sqlite3* db = nullptr;
    RawConnection() = default;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() { sqlite3_close_v2(db); }

    [[noreturn]] void fail() const
    {
        throw DbError(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"),
                      db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
    }
    void open(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail();
        sqlite3_extended_result_codes(db, 1);
        waitForLocks(db);
    }
    void exec(const char* sql) const
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }
};

} // namespace

void Db::backupTo(const QString& path)
{
    const char* own = sqlite3_db_filename(db_, "main");
    refuseOwnFiles(own ? QString::fromUtf8(own) : QString(), path);
    writeCopy(path, [this](const QString& copy) {
        sqlite3_stmt* st = cache_->prepare(QStringLiteral("VACUUM INTO ?"));
        Cache::Use use(*cache_, st, Cache::After::Clear);
        cache_->bindArgs(st, {copy});
        cache_->step(st);
    });
}

QString Db::fileName() const
{
    const char* own = sqlite3_db_filename(db_, "main");
    return own ? QString::fromUtf8(own) : QString();
}

void Db::backupFileTo(const QString& source, const QString& path, const std::function<bool(double)>& keepGoing,
                      int pagesPerStep)
{
    refuseOwnFiles(source, path);
    if (!QFileInfo(source).isFile())
        throw DbError(QStringLiteral("no database file at %1").arg(source), SQLITE_CANTOPEN);
    writeCopy(path, [&](const QString& copy) {
        RawConnection from;
        from.open(source);
        // One read transaction for the whole copy: it sees one state of the data from start to end,
        // however many steps it takes, while the application's writes go on beside it in the WAL.
        from.exec("PRAGMA query_only = 1");
        from.exec("BEGIN");
        from.exec("SELECT COUNT(*) FROM sqlite_master");
        const auto endRead = qScopeGuard([&] { sqlite3_exec(from.db, "ROLLBACK", nullptr, nullptr, nullptr); });
        RawConnection to;
        to.open(copy);
        // The copy is put on the disk and moved into place only once complete: it needs no journal.
        to.exec("PRAGMA journal_mode = OFF");
        to.exec("PRAGMA synchronous = OFF");
        sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
        if (!backup)
            to.fail();
        int rc = SQLITE_OK;
        while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            rc = sqlite3_backup_step(backup, std::max(1, pagesPerStep));
            if (rc == SQLITE_DONE)
                break;
            const int total = sqlite3_backup_pagecount(backup);
            const double done = total > 0 ? 1.0 - double(sqlite3_backup_remaining(backup)) / total : 0.0;
            if (keepGoing && !keepGoing(done)) {
                sqlite3_backup_finish(backup);
                throw DbError(QStringLiteral("the backup was stopped"), SQLITE_INTERRUPT);
            }
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (sqlite3_backup_finish(backup) != SQLITE_OK)
            to.fail();
        // The pages came from a WAL database and say so; the copy is a single file like backupTo's.
        to.exec("PRAGMA journal_mode = DELETE");
    });
}

void Db::foldWal(const QString& path)
{
    // The copy is private, so it may be written; its schema is still a stranger's, so nothing of it
    // may run while it is open.
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    const auto closeRaw = qScopeGuard([&raw] { sqlite3_close_v2(raw); });
    const auto fail = [&raw](int code) {
        throw DbError(raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory"),
                      raw ? sqlite3_extended_errcode(raw) : code);
    };
    if (rc != SQLITE_OK)
        fail(rc);
    sqlite3_extended_result_codes(raw, 1);
    if (sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK
        || sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK)
        fail(SQLITE_ERROR);
    // Leaving WAL mode writes every save of the log into the file and removes the log.
    rc = sqlite3_exec(raw, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

namespace {
// The TableProgress of this thread, if any.
thread_local const std::function<void(int)>* tableProgress = nullptr;
} // namespace

bool db::writeLockHeld(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    // A connection of its own without a busy handler: a held lock answers SQLITE_BUSY at once.
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    const auto close = qScopeGuard([&raw] { sqlite3_close_v2(raw); });
    if (opened != SQLITE_OK)
        return false;
    const int begun = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (begun == SQLITE_OK)
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    return (begun & 0xff) == SQLITE_BUSY;
}

db::LongWrite::LongWrite()
{
    ++longWrites;
}

db::LongWrite::~LongWrite()
{
    --longWrites;
}

db::TableProgress::TableProgress(std::function<void(int)> f) : f_(std::move(f)), previous_(tableProgress)
{
    tableProgress = &f_;
}

db::TableProgress::~TableProgress()
{
    tableProgress = previous_;
}

// The tables may include those added since the schema's creation (schema::hasTable knows them); they
// and the added columns are made first where missing, so that a file never readied takes them too.
QStringList Db::replaceTablesFrom(const QString& path, const QStringList& tables, const QString& safetyCopy)
{
    const auto tableDone = [](int done) {
        if (tableProgress && *tableProgress)
            (*tableProgress)(done);
    };
    for (const QString& table : tables)
        if (!schema::hasTable(table))
            throw DbError(QStringLiteral("no such table: %1").arg(table), SQLITE_ERROR);
    if (depth_ > 0)
        throw DbError(QStringLiteral("a restore cannot run inside a transaction"), SQLITE_MISUSE);
    // A database in memory has no other connection whose saves could fall between copy and lock.
    const QString file = fileName();
    if (!safetyCopy.isEmpty() && file.isEmpty())
        backupTo(safetyCopy);

    // Statements that name the attached file are not cached: they are invalid once it is detached.
    const auto run = [this](const QString& sql, const QVariantList& args, Rows* out) {
        sqlite3_stmt* st = cache_->compile(sql, 0);
        if (!st)
            return;
        Cache::Use use(*cache_, st, Cache::After::Finalize);
        cache_->bindArgs(st, args);
        cache_->run(st, out, INT_MAX);
    };
    const auto names = [&](const QString& table, const char* schemaName) {
        Rows rows;
        run(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {table, QString::fromLatin1(schemaName)}, &rows);
        QStringList out;
        for (const Row& r : rows)
            out.append(r.value(u"name").toString());
        return out;
    };
    const auto quoted = [](const QStringList& ids) {
        QStringList out;
        for (const QString& id : ids)
            out.append(QLatin1Char('"') + QString(id).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'));
        return out.join(QLatin1Char(','));
    };

    // The file's schema may name functions; none of them may run while it is attached.
    Rows trusted;
    run(QStringLiteral("PRAGMA trusted_schema"), {}, &trusted);
    const bool wasTrusted = !trusted.isEmpty() && trusted.front().columns().front().second.toInt() != 0;
    run(QStringLiteral("PRAGMA trusted_schema = OFF"), {}, nullptr);
    const auto untrust = qScopeGuard([&] {
        if (wasTrusted)
            sqlite3_exec(db_, "PRAGMA trusted_schema = ON", nullptr, nullptr, nullptr);
    });

    run(QStringLiteral("ATTACH DATABASE ? AS src"), {QString::fromUtf8(readOnlyUri(path))}, nullptr);
    const auto detach = qScopeGuard([&] { sqlite3_exec(db_, "DETACH DATABASE src", nullptr, nullptr, nullptr); });

    QStringList missing;
    try {
        beginImmediate(*cache_);
        // The copy is read on a connection of its own while this one holds the write lock: it holds
        // every save committed before the lock, and every later save waits for the replacement.
        if (!safetyCopy.isEmpty() && !file.isEmpty())
            backupFileTo(file, safetyCopy);
        // The triggers of the derived tables are set aside for the copy (the search index's cannot run
        // while the file is attached untrusted, and refilling once beats keeping step row by row); they
        // are put back with the tables refilled from what was restored.
        // The places of the rows, and the counter they came from, travel in the file: the restored rows
        // come back with theirs, and only rows that never had any are placed again.
        addMissing(*this, [&](const QString& sql) { run(sql, {}, nullptr); });
        QList<const schema::Derived*> refill;
        for (const schema::Derived& derived : schema::derived()) {
            // A trigger an older copy of the program put back would run during the copy.
            for (const QString& name : staleTriggers(*this, derived))
                run(dropTrigger(name), {}, nullptr);
            if (std::any_of(derived.sources.begin(), derived.sources.end(),
                            [&](const QString& source) { return tables.contains(source); })) {
                refill << &derived;
                for (const QString& name : derived.triggers)
                    run(dropTrigger(name), {}, nullptr);
            }
        }
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const QString& table = tables.at(i);
            tableDone(int(i));
            Rows found;
            run(QStringLiteral("SELECT name FROM src.sqlite_master WHERE type = 'table' AND name = ?"), {table}, &found);
            run(QLatin1StringView("DELETE FROM main.") + table, {}, nullptr);
            if (found.isEmpty()) {
                missing.append(table);
                continue;
            }
            const QStringList theirs = names(table, "src");
            QStringList common;
            for (const QString& column : names(table, "main"))
                if (schema::hasColumn(table, column) && theirs.contains(column))
                    common.append(column);
            if (common.isEmpty())
                continue;
            // The order of entry names documents and moves by rowid: they keep the backup's.
            const QString cols = (schema::orderedTables().contains(table) ? QStringLiteral("rowid,") : QString())
                                 + quoted(common);
            run(QLatin1StringView("INSERT INTO main.") + table + QLatin1StringView(" (") + cols
                    + QLatin1StringView(") SELECT ") + cols + QLatin1StringView(" FROM src.") + table,
                {}, nullptr);
        }
        tableDone(int(tables.size()));
        // Rows without places gain them from the order the backup held, as in an opened file of its age.
        const QStringList held = schema::takeHeldOrder(QStringLiteral("src"));
        run(held.front(), {}, nullptr);
        Rows kept;
        run(QStringLiteral("SELECT 1 FROM src.sqlite_master WHERE type = 'table' AND name = 'cost_moves'"), {}, &kept);
        if (!kept.isEmpty())
            for (qsizetype i = 1; i < held.size(); ++i)
                run(held.at(i), {}, nullptr);
        for (const schema::Derived* derived : refill)
            addDerived(*this, *derived, [&](const QString& sql) { run(sql, {}, nullptr); });
        settleDerived_();
        run(QStringLiteral("COMMIT"), {}, nullptr);
    } catch (...) {
        rollbackOpen(db_);
        throw;
    }
    return missing;
}

StorageFault Db::storageFault(const QString& path)
{
    const QFileInfo info(path);
    {
        // A small file beside the database: a read-only folder refuses it, a full disk its bytes.
        QTemporaryFile probe(info.absolutePath() + QLatin1StringView("/.kestrune-write-check-XXXXXX"));
        errno = 0;
        if (!probe.open())
            return errno == ENOSPC || errno == EDQUOT ? StorageFault::diskFull : StorageFault::readOnlyFolder;
        const QByteArray block(64 * 1024, '\0');
        errno = 0;
        if (probe.write(block) != block.size() || !probe.flush())
            return errno == EROFS || errno == EACCES || errno == EPERM ? StorageFault::readOnlyFolder
                                                                       : StorageFault::diskFull;
    }
    if (info.exists() && !opensForWriting(path))
        return StorageFault::readOnlyFile;
    return StorageFault::none;
}

void Db::checkWritable()
{
    // Setting the version to what it is rewrites the file's first page: one small committed write.
    const qint64 version = scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    cache_->execSql(QStringLiteral("BEGIN IMMEDIATE"), true);
    try {
        cache_->execSql(QStringLiteral("PRAGMA user_version = %1").arg(version), false);
        cache_->execSql(QStringLiteral("COMMIT"), true);
    } catch (...) {
        rollbackOpen(db_);
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Ids and timestamps

namespace db {

bool isBackupTemporary(const QString& fileName)
{
    const qsizetype at = fileName.indexOf(partialSuffix);
    if (!fileName.startsWith(QLatin1Char('.')) || at < 0)
        return false;
    const QStringView rest = QStringView(fileName).mid(at + partialSuffix.size());
    return rest.isEmpty() || rest == u"-journal" || rest == u"-wal" || rest == u"-shm";
}

QStringList backupsToPrune(const QString& folder, const QString& prefix, int keep)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.startsWith(prefix) && !isBackupTemporary(name))
            paths.append(dir.filePath(name));
    std::sort(paths.begin(), paths.end(), std::greater<>());
    return keep >= paths.size() ? QStringList() : paths.mid(std::max(keep, 0));
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {
std::atomic<qint64> clockOffsetUs{0};
} // namespace

void setClockOffset(qint64 seconds)
{
    clockOffsetUs = seconds * 1000000;
}

QString nowIso()
{
    using namespace std::chrono;
    const qint64 us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() + clockOffsetUs;
    qint64 secs = us / 1000000;
    int frac = int(us % 1000000);
    if (frac < 0) {
        frac += 1000000;
        --secs;
    }
    // Breaking the time down is most of the cost, and every write asks for the time: the date and
    // seconds are formatted once per second (a change of time zone shows from the next second).
    thread_local qint64 cachedSecs = LLONG_MIN;
    thread_local char prefix[32];
    thread_local int prefixLen = 0;
    if (secs != cachedSecs) {
        const std::time_t t = std::time_t(secs);
        std::tm tm{};
#ifdef Q_OS_WIN
        localtime_s(&tm, &t);
#else
        localtime_r(&t, &tm);
#endif
        prefixLen = std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        cachedSecs = secs;
    }
    char buf[40];
    std::memcpy(buf, prefix, std::size_t(prefixLen));
    int n = prefixLen;
    buf[n++] = '.';
    const int digits = frac % 1000 != 0 ? 6 : 3; // microseconds only when there are any
    int rest = digits == 6 ? frac : frac / 1000;
    for (int k = digits - 1; k >= 0; --k, rest /= 10)
        buf[n + k] = char('0' + rest % 10);
    n += digits;
    return QString::fromLatin1(buf, n);
}

} // namespace db
