#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

class Repo;

// The sample shop that a first-time user can try every screen on.
namespace demo {

// A small seeded pseudo-random generator (SplitMix64) with its own integer draw and shuffle, so that
// one seed gives the same choices with every compiler and standard library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    // The next 64 raw bits.
    [[nodiscard]] std::uint64_t next();
    // An integer in 0 … n−1, every value equally likely. Throws ValidationError when n is not above 0.
    [[nodiscard]] int draw(int n);
    // Puts the list in a random order (Fisher–Yates, from the last place down).
    template <class T>
    void shuffle(QList<T>& list)
    {
        for (qsizetype i = list.size() - 1; i > 0; --i)
            list.swapItemsAt(i, draw(int(i + 1)));
    }

private:
    std::uint64_t state_;
};

// Fills a new business with about a month of grocery trade dated back from `now`: accounts with
// opening balances, 15 items with opening stock, 6 parties, 3 purchases, 30 days of sales, a
// quotation, a payment received and 5 expenses. Every demo business gets the same choices. Each
// step commits on its own, so an error leaves the steps before it in place; it reaches the caller.
// Returns the new business's id.
QString createDemoBusiness(Repo& repo, const QDateTime& now = QDateTime::currentDateTime());

} // namespace demo
