#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <utility>
#include <vector>

// A JSON value that keeps the keys of its objects in the order they were added and writes numbers in
// the form they were given. The portals read their files by position and compare numbers as written,
// which QJsonObject (sorted keys) and QJsonValue (every whole real an integer) do not allow.
class PortalJson {
public:
    enum class Kind { null, boolean, integer, real, text, array, object };

    PortalJson() = default;
    PortalJson(bool value) : kind_(Kind::boolean), int_(value ? 1 : 0) {}
    PortalJson(int value) : kind_(Kind::integer), int_(value) {}
    PortalJson(qint64 value) : kind_(Kind::integer), int_(value) {}
    PortalJson(QString value) : kind_(Kind::text), text_(std::move(value)) {}
    PortalJson(const char* value) : kind_(Kind::text), text_(QString::fromUtf8(value)) {}
    // A real as given (1180.0 stays a real); gst_export::jn picks between integer and real.
    [[nodiscard]] static PortalJson real(double value);
    [[nodiscard]] static PortalJson array();
    [[nodiscard]] static PortalJson object();

    [[nodiscard]] Kind kind() const { return kind_; }
    // Appends a member; the caller keeps keys unique.
    PortalJson& add(const QString& key, PortalJson value);
    // Appends an array element.
    PortalJson& push(PortalJson value);
    [[nodiscard]] bool isEmpty() const { return members_.empty() && items_.empty(); }
    [[nodiscard]] qsizetype size() const;

    // Read access, for the callers that build on a value and for tests.
    [[nodiscard]] const PortalJson* find(QStringView key) const;
    [[nodiscard]] const std::vector<PortalJson>& items() const { return items_; }
    [[nodiscard]] const std::vector<std::pair<QString, PortalJson>>& members() const { return members_; }
    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] double number() const { return kind_ == Kind::real ? real_ : double(int_); }

    // The value as JSON text without any whitespace between tokens.
    [[nodiscard]] QString compact() const;
    // The value as JSON text indented by two blanks per level.
    [[nodiscard]] QString pretty() const;
    // Appends the value as JSON text, indented by `indent` blanks per level (none: compact), as the
    // value of a container at `level` - 1.
    void write(QString& out, int indent, int level) const;

private:

    Kind kind_ = Kind::null;
    qint64 int_ = 0;
    double real_ = 0;
    QString text_{};
    std::vector<PortalJson> items_{};
    std::vector<std::pair<QString, PortalJson>> members_{};
};

// Where a JSON value goes as it is made, container by container: a portal file of a long period is
// written out while it is made rather than held whole. Objects and arrays are opened and closed around
// the members and elements put into them; a member of an object takes a key, an element of an array
// or the whole value none.
class PortalJsonSink {
public:
    virtual ~PortalJsonSink() = default;
    // Opens an object (`array` false) or an array.
    virtual void open(bool array, const QString& key = {}) = 0;
    virtual void put(PortalJson value, const QString& key = {}) = 0;
    // Closes the newest open container.
    virtual void close() = 0;
};

// Builds the value in memory.
class PortalJsonTree : public PortalJsonSink {
public:
    void open(bool array, const QString& key = {}) override;
    void put(PortalJson value, const QString& key = {}) override;
    void close() override;
    // The whole value, once every container is closed.
    [[nodiscard]] PortalJson take() { return std::move(root_); }

private:
    std::vector<std::pair<QString, PortalJson>> open_;
    PortalJson root_;
};

class QIODevice;

// Writes the value to a device as UTF-8 text exactly as PortalJson writes it (compact, or indented by
// `indent` blanks), a piece at a time; with `maxChars` at 0 or above, only the first that many
// characters are written (a preview) and the rest is dropped. Device errors are not checked here:
// the caller checks its device.
class PortalJsonWriter : public PortalJsonSink {
public:
    explicit PortalJsonWriter(QIODevice& device, int indent = 0, qsizetype maxChars = -1);
    ~PortalJsonWriter() override;
    void open(bool array, const QString& key = {}) override;
    void put(PortalJson value, const QString& key = {}) override;
    void close() override;
    // Writes out what is still held.
    void flush();

private:
    void item(const QString& key);
    void spill();

    QIODevice& device_;
    int indent_;
    qsizetype left_;
    QString buffer_;
    std::vector<std::pair<bool, int>> open_; // per open container: an array?, members so far
};

// Hands every piece to each of two sinks.
class PortalJsonTee : public PortalJsonSink {
public:
    PortalJsonTee(PortalJsonSink& a, PortalJsonSink& b) : a_(a), b_(b) {}
    void open(bool array, const QString& key = {}) override
    {
        a_.open(array, key);
        b_.open(array, key);
    }
    void put(PortalJson value, const QString& key = {}) override
    {
        a_.put(value, key);
        b_.put(std::move(value), key);
    }
    void close() override
    {
        a_.close();
        b_.close();
    }

private:
    PortalJsonSink& a_;
    PortalJsonSink& b_;
};

namespace gst_export {

// The longest document number the GST portals take (the GST limit for an invoice number).
inline constexpr int maxDocNumber = 16;

// The number rounded to `places` decimals, written as an integer when the rounded value is whole
// (1180, 0, -50), else as the shortest real that reads back the same (1180.5, 0.25).
[[nodiscard]] PortalJson jn(double value, int places = 2);
// Every run of whitespace made one blank, the ends trimmed, and cut to `maxLength` characters.
[[nodiscard]] QString clip(QStringView text, int maxLength);
// A free text of the e-invoice and e-way bill files: clipped, with every double quotation mark (which
// the portals' text pattern refuses) made a single one.
[[nodiscard]] QString nicText(QStringView text, int maxLength);
// A document number as every portal file writes it (GSTR-1, e-way bill, e-invoice, documents issued):
// only the letters, digits, "/" and "-" the portals take, not starting with "/" or "-", cut to
// maxDocNumber, so that one number reads the same in all of them.
[[nodiscard]] QString portalNumber(QStringView number);
[[nodiscard]] QString portalNumber(const QString& number);
// Why the portal number of a document differs from its own (in English); empty when they are equal.
// `label` names the number in the text ("Number" for the document's own).
[[nodiscard]] QString numberProblem(const QString& number, const QString& label = QStringLiteral("Number"));
// Why a number as the portals write it (portalNumber) does not fit an e-invoice number field, which
// takes no leading 0 and at least `minLength` characters (in English); empty when it fits. `label`
// names the field as numberProblem does.
[[nodiscard]] QString einvoiceNumberProblem(const QString& written, const QString& label, int minLength);
// The key under which the portals compare numbers: the portal number, upper-cased.
[[nodiscard]] QString portalNumberKey(const QString& number);
// The problem of a document whose portal number repeats an earlier document's (in English).
[[nodiscard]] QString repeatedNumberProblem(const QString& number, const QString& earlier);
// The text appended to `out` as a JSON string: quotation mark, backslash and control characters
// escaped, everything else as it is.
void appendJsonString(QString& out, QStringView text);

} // namespace gst_export

// The problems found in one document of a portal file, which the user should fix before uploading.
// Kept per document id, as two documents may share a number; the number is what the user is shown.
struct DocProblems {
    QString docId{};
    QString number{};
    QStringList problems{};
};

// A bulk portal file: the JSON to save and the problems per document, in document order (documents
// without problems have no entry).
struct ExportResult {
    PortalJson json{};
    std::vector<DocProblems> problems{};

    [[nodiscard]] QString pretty() const { return json.pretty(); }
    [[nodiscard]] QString compact() const { return json.compact(); }
    // The problems of the document with this id; empty when it has none.
    [[nodiscard]] QStringList problemsOf(const QString& docId) const;
};
