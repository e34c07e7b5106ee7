#pragma once

#include "features/settings/profileform.h"
#include "ui/appcontext.h"

#include <QMap>
#include <QWidget>

class AppField;
class ChoiceField;
class QLabel;
class QPushButton;
class SegmentedButton;

namespace settings {

// One picture of the profile (logo or signature): the picture or a placeholder, "Choose"/"Change" and,
// while a picture shows, a red remove button.
class ImageSlot : public QWidget {
    Q_OBJECT
public:
    ImageSlot(const QString& name, const QString& title, QWidget* parent = nullptr);
    void setPath(const std::optional<QString>& path);

Q_SIGNALS:
    void pick();
    void removed();

private:
    QLabel* picture_;
    QPushButton* choose_;
    QPushButton* remove_;
};

// The business profile of the current business: identity, GST, address, pictures, bank and UPI, saved
// with one audit entry. Loaded once when opened; leaving drops unsaved edits.
class BusinessProfileSection : public QWidget {
    Q_OBJECT
public:
    BusinessProfileSection(const AppContext& ctx, const QString& businessId, QWidget* parent = nullptr);

    [[nodiscard]] const ProfileForm& form() const { return form_; }
    [[nodiscard]] bool isChanged() const { return changed_; }
    void save();
    // Asks for a picture for the logo (true) or the signature (false) and copies it into the images folder.
    void pick(bool logo);

private:
    AppField* field(const QString& key, const QString& label, int capitals, const QString& hint = {}, bool digits = false);
    void markChanged();
    void showGstType();

    AppContext ctx_;
    ProfileForm form_;
    bool changed_ = false;
    QMap<QString, AppField*> fields_;
    SegmentedButton* gstType_;
    QLabel* gstHelp_;
    ChoiceField* state_;
    ChoiceField* category_;
    ImageSlot* logo_;
    ImageSlot* signature_;
    QLabel* unsaved_;
};

} // namespace settings
