/*
 * Tests that makeFiles builds the file service from a platform::Services bundle. It must throw
 * AppError when file panels, printer, URL or folder services are missing. It must still work
 * without scanner, share or preferences, shown by a save that writes through the fake file panel.
 */
#include "core/errors.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "support/testenv.h"

#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The run's file service is built on the host's services, and refuses to start without one it uses.
TEST(ServicesLayer, FileServiceIsBuiltOnTheHostServicesItUses)
{
    struct Case {
        const char* missing;
        std::function<void(platform::Services&)> remove;
    };
    // Each case removes one service and expects the build to fail.
    const std::vector<Case> cases{
        {"file dialogs", [](platform::Services& s) { s.files.reset(); }},
        {"printing", [](platform::Services& s) { s.printer.reset(); }},
        {"links", [](platform::Services& s) { s.urls.reset(); }},
        {"folders", [](platform::Services& s) { s.folders.reset(); }},
    };
    const testenv::TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // A fresh bundle for each case, so each build is missing only one service.
        platform::Services services = platform::fakes::makeServices(tmp.path());
        c.remove(services);
        EXPECT_THROW((void)files::makeFiles(services), AppError);
    }

    // Services that need no file service (scanner, share sheet, preferences) may be missing.
    platform::Services services = platform::fakes::makeServices(tmp.path());
    services.scanner.reset();
    services.share.reset();
    services.prefs.reset();
    const std::unique_ptr<files::Files> service = files::makeFiles(services);
    // The cast relies on the fake factory supplying FakeFilePanels. Setting nextSavePath picks the
    // path the save dialog will return.
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*services.files);
    panels.nextSavePath = tmp.file(QStringLiteral("note.txt"));
    const auto screen = std::make_unique<QObject>();
    files::Context context;
    context.screen = screen.get();
    std::optional<QString> saved;
    service->saveBytes(context, "hello", QStringLiteral("note.txt"),
                       [&](const files::Outcome<std::optional<QString>>& outcome) { saved = outcome.get(); });
    // The callback receives the chosen path, and the file then holds exactly the bytes passed in.
    EXPECT_EQ(saved, panels.nextSavePath);
    QFile file(panels.nextSavePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("hello"));
}

} // namespace
