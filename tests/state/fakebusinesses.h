#pragma once

#include "state/businesssource.h"

#include <QStringList>

#include <set>
#include <stdexcept>

// Businesses by id, recording the recurring runs and business reads asked of it. Records are null:
// these tests look at ids, calls and order.
class FakeBusinessSource : public BusinessSource {
public:
    QStringList ids;
    std::set<QString> brokenRecurring; // runRecurring throws for these
    bool listFails = false;
    QStringList recurringRuns;
    QStringList businessReads;

    [[nodiscard]] QStringList businessIds() override
    {
        if (listFails)
            throw std::runtime_error("disk I/O error");
        return ids;
    }
    [[nodiscard]] std::shared_ptr<const Business> business(const QString& id) override
    {
        businessReads.append(id);
        return nullptr;
    }
    void runRecurring(const QString& id) override
    {
        recurringRuns.append(id);
        if (brokenRecurring.count(id))
            throw std::runtime_error("bad schedule");
    }
};
