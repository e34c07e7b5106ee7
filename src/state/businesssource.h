#pragma once

#include <QStringList>

#include <memory>

struct Business;
class Repo;

// What the state holders and start-up need of the repository: the live businesses, one business record,
// and the recurring run. The repository provides them; tests give fakes.
class BusinessSource {
public:
    virtual ~BusinessSource() = default;
    // Ids of the businesses not marked deleted, oldest first. Database errors propagate.
    [[nodiscard]] virtual QStringList businessIds() = 0;
    // The business with that id, deleted or not; null when no row has it.
    [[nodiscard]] virtual std::shared_ptr<const Business> business(const QString& id) = 0;
    // Creates the recurring documents of that business that have fallen due. A schedule whose copy is
    // refused stays due and its refusal is kept for the home screen, while the other schedules go on;
    // only a failure of the run itself (the schedules cannot be read, the refusal cannot be kept)
    // propagates.
    virtual void runRecurring(const QString& businessId) = 0;
};

// The source over the repository: Repo::businesses, Repo::business and Repo::runRecurring.
class RepoBusinessSource : public BusinessSource {
public:
    explicit RepoBusinessSource(Repo& repo) : repo_(repo) {}
    [[nodiscard]] QStringList businessIds() override;
    [[nodiscard]] std::shared_ptr<const Business> business(const QString& id) override;
    void runRecurring(const QString& businessId) override;

private:
    Repo& repo_;
};
