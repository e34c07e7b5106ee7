#pragma once

#include "ui/appcontext.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;
class SearchBox;

namespace reports {

// The reports tab: the catalogue in one section per group, narrowed by a search text, with the way to the
// GST screens on top. A card opens its report by address; the hub reads no report itself.
class ReportsHub : public QWidget {
    Q_OBJECT
public:
    explicit ReportsHub(const AppContext& ctx, QWidget* parent = nullptr);

    [[nodiscard]] QString search() const { return search_; }
    void setSearch(const QString& text);

private:
    void refresh();
    void rebuild();

    AppContext ctx_;
    QString search_;
    QString shown_; // what the sections were last built for
    SearchBox* searchBox_;
    QWidget* banner_;
    QWidget* empty_;
    QWidget* sections_;
    QVBoxLayout* sectionsColumn_;
};

} // namespace reports
