#pragma once

#include "core/db.h"
#include "features/money/money_queries.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace money {

// The rules of the day close screen without its widgets: the typed counts, coins and opening, what they
// add up to against the day's figures, the summary stored with a close, and the rows of its PDF.
class DayCloseForm {
public:
    // The note values counted, in the order they are listed.
    static constexpr std::array<int, 7> notes{2000, 500, 200, 100, 50, 20, 10};

    // What the typed values stand for; the screen's fields hold the same texts.
    std::array<QString, 7> counts{};
    QString coins;
    QString opening;
    QString note;
    bool openingTyped = false;  // the opening was typed, or comes from a stored close
    bool adjust = false;        // post the difference to the cash account when saving
    DayCloseData data;

    // Empties the counts, coins and note, clears both flags, and puts the day's opening in its field;
    // then, with a stored close, takes its note, opening, counts and coins (the opening counts as typed).
    // A summary that cannot be read leaves what it did not fill empty.
    void load(const DayCloseData& figures, const std::optional<Row>& stored);
    // The day's figures read again; the opening field follows them while it was not typed.
    void refresh(const DayCloseData& figures);
    // Clears the typed opening: the day's opening is used again.
    void resetOpening();
    // Empties the counts and the coins.
    void clearCounts();

    // The count of a note: the trimmed text as a whole number, 0 when empty or not one.
    [[nodiscard]] int count(int index) const;
    [[nodiscard]] double counted() const;
    [[nodiscard]] double openingUsed() const;
    [[nodiscard]] double expected() const;
    [[nodiscard]] double difference() const;
    // The difference is at least a paisa either way and there is a cash account to adjust.
    [[nodiscard]] bool canAdjust() const;
    // "manual", "previous_close" or "books".
    [[nodiscard]] QString openingSource() const;

    // The summary stored with the close, as JSON text with its keys in their fixed order.
    [[nodiscard]] QString summaryJson() const;
    // The PDF's rows (particulars, details, amount), labels in the current language.
    [[nodiscard]] QList<QStringList> pdfRows() const;
    // "Excess" for a difference of 0 or more, else "Short", in the current language.
    [[nodiscard]] QString excessOrShort() const;

    // An amount as the fields show it: two decimals, "1500" for 1500.00, "1500.50".
    [[nodiscard]] static QString numText(double value);
    // The file and print-job name: "Day close 2025-03-01".
    [[nodiscard]] static QString pdfName(const QDate& day);
};

} // namespace money
