#pragma once

#include "features/items/item_form.h"
#include "ui/appcontext.h"

#include <QWidget>

#include <optional>

class AppField;
class AppPage;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace items {

class ItemAvatar;

// The page that adds an item ("/items/new?name=&barcode="), duplicates one ("/items/new?from=") or edits
// one ("/items/:id/edit"), in four sections: basic details, pricing, stock and more details. The rules
// live in ItemForm; this page shows its inputs and hands every edit to it. A section whose controls
// depend on a choice (type, unit, tracking, the kit switch) is built again from the form when that
// choice changes; typed texts live in the form, so nothing typed is lost.
class ItemFormScreen : public QWidget {
    Q_OBJECT
public:
    ItemFormScreen(const AppContext& ctx, const ItemForm::Opening& opening, QWidget* parent = nullptr);
    ~ItemFormScreen() override;

    // Null when the id named no item: the page then only says "Item not found".
    [[nodiscard]] const ItemForm* form() const { return form_ ? &*form_ : nullptr; }

    // "Save", and "Save & new" with andNew; each inside the action guard.
    void save(bool andNew = false);
    // Asks for a picture and copies it into the item pictures folder.
    void pickImage();

private:
    enum Section { basics, pricing, stock, more };

    void buildPage();
    void rebuild(std::initializer_list<Section> sections);
    void rebuildAll() { rebuild({basics, pricing, stock, more}); }
    QWidget* card(const QString& title, const QList<QWidget*>& rows, QWidget* trailing = nullptr);
    QWidget* buildBasics();
    QWidget* buildPricing();
    QWidget* buildStock();
    QWidget* buildMore();
    QWidget* buildParts();
    void showMargin();
    void arrange(int width);
    void write(bool andNew);
    void setSaving(bool on);

    AppContext ctx_;
    std::optional<ItemForm> form_;
    AppPage* page_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* slots_[4] = {};
    AppField* name_ = nullptr;
    ItemAvatar* avatar_ = nullptr;
    QLabel* margin_ = nullptr;
    QWidget* marginStrip_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    QPushButton* saveTop_ = nullptr;
    QPushButton* saveNewInline_ = nullptr;
    QList<QPushButton*> saveButtons_;
    bool saving_ = false;
};

} // namespace items
