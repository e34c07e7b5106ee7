#pragma once

#include "core/doc.h"
#include "data/repo_docs.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class Repo;

namespace docs {

class DocEditorScreenState;

// Saving from the document editor without its widgets: gathering the typed texts into the document and
// its extra fields, the checks that stop or question a save in their fixed order, and the write itself
// with the recurring schedule in the same transaction.
namespace editorsave {

// The types whose transport and e-invoice fields are kept: sales invoice and delivery challan.
[[nodiscard]] bool hasTransport(DocType type);

// Copies the editor's texts into the document: notes, terms and addresses trimmed (none when empty),
// the walk-in name and phone when there is no party, the supplier's bill number and date on purchase-side
// documents, and the transport fields on sales invoices and challans. Extra keys are written only with
// non-empty texts; an emptied field removes its key, and the transport mode is kept only beside at
// least one other transport key. Other extra keys stay as they are.
void collect(DocEditorScreenState& model);

// One check that fires: a stop shows `message` as an error, or, when it is about one line, marks that
// line with `lineReason`; an ask shows `title` with `message` and goes on only on "Save anyway".
struct SaveCheck {
    enum class Kind { stop, ask };
    enum class Step {
        noLines = 1,
        quantity,
        supplier,
        number,
        stock,
        serials,
        partyPayments,
        creditLimit,
        unpaidCashSale,
    };
    Step step;
    Kind kind;
    QString title{};   // asks only
    QString message{};
    // A stop said on a line: its index, and what its row says (its quantity is where it is mended);
    // -1 when the stop is said for the whole document.
    int line = -1;
    QString lineReason{};
    // What a stop said on a line is about: that line alone (mended on it), or the document as a whole,
    // which the line only shows (every line of a return at 0, an item short across its lines): any line
    // may mend it.
    enum class About { line, document };
    About about = About::line;
};

// Whether the question of the step opens on "Cancel": its "Save anyway" moves money (another party's
// payments left off the bill, credit past the limit, a walk-in balance no one will be asked for), so a
// reflex Enter must not give it. The others open on "Save anyway".
[[nodiscard]] bool asksSafeFirst(SaveCheck::Step step);

// The first check from `from` up to `to` (in the order of Step) that stops or asks on the document as
// the model would save it (a return's lines at 0 left out, and refused when that leaves none); none when
// the document may be saved. Reads the repository for the number check and for the payments of a stored
// bill given another party.
// Call collect and recalc first.
[[nodiscard]] std::optional<SaveCheck> nextCheck(const DocEditorScreenState& model,
                                                 SaveCheck::Step from = SaveCheck::Step::noLines,
                                                 SaveCheck::Step to = SaveCheck::Step::unpaidCashSale);

// Whether the document as it stands still meets `check`, a stop about the document said on the line at
// `index`: its step asked again of what the editor holds, without reading the repository, so it can be
// asked at every change of the lines.
[[nodiscard]] bool stillStops(const DocEditorScreenState& model, const SaveCheck& check, int index);

// Marks the line a stop is said on (none when it is said for the whole document), on its quantity. A
// stop about that line goes when the line is mended; one about the document as soon as the document no
// longer meets it, whichever line was mended.
void markStop(DocEditorScreenState& model, const SaveCheck& check);

// The recurring choice of a sales invoice and what was stored before it was edited.
struct RecurringChoice {
    QString frequency = QStringLiteral("none");
    std::optional<QDate> endDate{};
    std::optional<QString> storedFrequency{};
    std::optional<QString> storedEndDate{};  // "yyyy-MM-dd" as stored
};

// Saves the document with the payments taken now and, for a sales invoice, creates, replaces or stops
// its recurring schedule, all in one transaction. An unchanged schedule is not written again, so its
// next date stays. On failure nothing is stored, the document is put back exactly as it was given (a new
// one without an id) and the error is rethrown. Returns the document's id.
QString write(Repo& repo, Doc& doc, const QList<PaySplit>& payNow, const RecurringChoice& recurring);

// The model's recurring fields as a choice.
[[nodiscard]] RecurringChoice recurringOf(const DocEditorScreenState& model);

} // namespace editorsave
} // namespace docs
