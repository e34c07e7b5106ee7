#pragma once

// Reading the stored day form, "yyyy-MM-dd", from UTF-16 text or from the bytes SQLite holds, without
// Qt's general date reader: lists and reports read it for every row.
#include <QByteArrayView>
#include <QChar>
#include <QDate>
#include <QStringView>

#include <type_traits>

namespace daytext {

// The day a text of exactly "yyyy-MM-dd" names; an invalid QDate for any other text or a day no month has.
template <class Text>
[[nodiscard]] QDate parse(Text text)
{
    const auto code = [&](qsizetype i) -> int {
        if constexpr (std::is_same_v<Text, QStringView>)
            return text[i].unicode();
        else
            return static_cast<unsigned char>(text[i]);
    };
    if (text.size() != 10 || code(4) != '-' || code(7) != '-')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int k = starts[p]; k < starts[p] + lengths[p]; ++k) {
            const int c = code(k);
            if (c < '0' || c > '9')
                return {};
            parts[p] = parts[p] * 10 + (c - '0');
        }
    return QDate(parts[0], parts[1], parts[2]);
}

} // namespace daytext
