#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class Repo;

namespace items {

// Asks which price of the items to change (sale, purchase or MRP), which way and by how much (percent or
// rupees), then changes it in one transaction. Answers true when prices were changed; a change of 0, a
// cancel or a dismissal changes nothing and answers false.
void showBulkPriceDialog(QWidget* context, Repo& repo, const QString& businessId, const QStringList& ids,
                         std::function<void(bool)> answer);

// Lets the user choose an item category: a name, an empty text for "No category", or a new name typed
// (trimmed and stored as a category; a name the list has in any letter case answers that category and
// stores nothing); none when dismissed or when the new name is cancelled or blank. The mark stands at
// `current`.
void pickCategory(QWidget* context, Repo& repo, const QString& businessId, const std::optional<QString>& current,
                  std::function<void(std::optional<QString>)> answer);

} // namespace items
