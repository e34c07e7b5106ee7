#pragma once

#include "ui/appcontext.h"

#include <QWidget>

class QVBoxLayout;

namespace items {

// The item categories of the current business with the number of items in each: add, rename (merging
// into a category of the new name) and delete (the items stay, without a category). A tap on a category
// opens the item list filtered to it. Re-reads after every committed write.
class CategoriesScreen : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesScreen(const AppContext& ctx, QWidget* parent = nullptr);

    // The actions, as the buttons run them.
    void add();
    void rename(const QString& name);
    void remove(const QString& name, int count);

private:
    void reload();

    AppContext ctx_;
    QStringList names_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};

} // namespace items
