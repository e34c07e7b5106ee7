#pragma once

#include "features/parties/party_actions.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "support/fixtures.h"
#include "ui/router.h"

#include <QWidget>

#include <memory>

// A shop (fixtures::Shop) with the application's state, a router whose pages are stubs, the file service
// over fake platform services and the party actions, shown in a window.
class PartiesApp : public fixtures::Shop {
public:
    explicit PartiesApp(int width = 1200, int height = 800);
    ~PartiesApp();

    // The fakes behind the file service.
    [[nodiscard]] platform::fakes::FakeUrlOpener& urls() const;
    [[nodiscard]] platform::fakes::FakeFilePanels& panels() const;
    [[nodiscard]] platform::fakes::FakePrintService& printer() const;

    // The text of the toast showing, "" when none; whether it is an error toast.
    [[nodiscard]] QString toastText() const;
    [[nodiscard]] bool toastIsError() const;
    // The newest open overlay, or null.
    [[nodiscard]] class ui::Overlay* topOverlay() const;
    // Clicks the widget of that name inside the widget (must exist and be enabled).
    void click(QWidget* within, const QString& name) const;
    // The party as the repository reads it now.
    [[nodiscard]] Party partyNow(const QString& id);

    platform::Services services;
    RepoBusinessSource source{repo};
    std::unique_ptr<AppState> state;
    std::unique_ptr<Router> router;
    std::unique_ptr<files::Files> files;
    std::unique_ptr<parties::PartyActions> actions;
    std::unique_ptr<QWidget> window;
};
