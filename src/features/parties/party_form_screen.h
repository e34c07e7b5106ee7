#pragma once

#include "features/parties/party_form.h"
#include "ui/appcontext.h"

#include <QWidget>

#include <memory>
#include <optional>

class AppField;
class ChoiceField;
class DateField;
class QLabel;
class QCheckBox;
class SegmentedButton;

namespace parties {

class PartyActions;

// The page that adds a party ("/parties/new?type=&name=") or edits one ("/parties/:id/edit"). The rules
// live in PartyForm; this page shows its inputs and hands every edit to it.
class PartyFormScreen : public QWidget {
    Q_OBJECT
public:
    // An id edits that party; otherwise a new party of the type, named as given.
    PartyFormScreen(const AppContext& ctx, const std::optional<QString>& id, const QString& type, const QString& name,
                    QWidget* parent = nullptr);
    ~PartyFormScreen() override;

    [[nodiscard]] const PartyForm& form() const { return form_; }
    [[nodiscard]] bool notFound() const { return notFound_; }

    // The button actions, each inside the action guard.
    void save();
    void deleteParty();

private:
    QWidget* buildBody();
    void showGroups();
    void write(const Party& party);

    AppContext ctx_;
    std::unique_ptr<PartyActions> actions_;
    PartyForm form_;
    std::optional<Party> loaded_;
    bool notFound_ = false;
    AppField* name_ = nullptr;
    AppField* phone_ = nullptr;
    AppField* email_ = nullptr;
    AppField* gstin_ = nullptr;
    AppField* pan_ = nullptr;
    AppField* pincode_ = nullptr;
    AppField* shipping_ = nullptr;
    AppField* group_ = nullptr;
    ChoiceField* state_ = nullptr;
    QLabel* stateNote_ = nullptr;
    QWidget* verified_ = nullptr;
    SegmentedButton* direction_ = nullptr;
    QWidget* groupChips_ = nullptr;
};

} // namespace parties
