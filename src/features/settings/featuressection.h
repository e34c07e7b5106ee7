#pragma once

#include "core/money_records.h"
#include "data/shopsetup.h"
#include "ui/appcontext.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace settings {

// The value a confirmed loyalty editor stores: the number read with commas dropped (text that is not
// a number reads as 0); none for a negative number, which changes nothing.
[[nodiscard]] std::optional<double> loyaltyEntry(const QString& text);
// "Example: a ₹1,000 bill earns 10 points, worth ₹10.00."
[[nodiscard]] QString loyaltyExample(double earnPct, double pointValue);

// The business's optional features, each switch written the moment it is used.
class FeaturesSection : public QWidget {
    Q_OBJECT
public:
    FeaturesSection(const AppContext& ctx, const QString& businessId, QWidget* parent = nullptr);
    void setFeature(const QString& key, const QVariant& value);
    // What the loyalty editor does with its confirmed text.
    void enterLoyalty(const QString& key, const QString& text);

private:
    void refresh();
    void editNumber(const QString& key, const QString& title, double current, const QString& fieldLabel);

    AppContext ctx_;
    QString businessId_;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_;
};

// The places stock is kept: add, edit, delete an empty one, choose the default.
class GodownsSection : public QWidget {
    Q_OBJECT
public:
    GodownsSection(const AppContext& ctx, const QString& businessId, QWidget* parent = nullptr);
    void edit(const std::optional<Godown>& godown);
    // Stores the dialog's answer; blanks in the name change nothing.
    void saveEdited(const std::optional<Godown>& godown, const QString& name, const QString& address);
    // Refuses a godown that still holds stock, else asks and deletes.
    void remove(const Godown& godown);
    void makeDefault(const Godown& godown);

private:
    void refresh();

    AppContext ctx_;
    QString businessId_;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_;
};

// Item and expense category names with their use, added, renamed and deleted.
class CategoriesSection : public QWidget {
    Q_OBJECT
public:
    CategoriesSection(const AppContext& ctx, const QString& businessId, QWidget* parent = nullptr);
    void showKind(shopsetup::CategoryKind kind);
    [[nodiscard]] shopsetup::CategoryKind kind() const { return kind_; }
    void add();
    void addNamed(const QString& answer);
    void rename(const QString& name);
    void renameTo(const QString& oldName, const QString& answer);
    void remove(const QString& name);

private:
    void refresh();

    AppContext ctx_;
    QString businessId_;
    shopsetup::CategoryKind kind_ = shopsetup::CategoryKind::items;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_;
};

} // namespace settings
