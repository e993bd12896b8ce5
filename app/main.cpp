#include "app/Information.h"
#include "platform/CommandLine.h"
#include "platform/DisplayCheck.h"
#include "platform/GstMediaStream.h"
#include "platform/MediaRuntime.h"
#include "platform/QuietSoundLibraries.h"
#include "platform/SessionPlatform.h"
#include "platform/TerminationSignals.h"
#include "platform/VideoDevice.h"
#include "ui/Application.h"
#include "ui/Guard.h"
#include "ui/MainForm.h"
#include "ui/OutsideClose.h"
#include "ui/VanishedBoxes.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Qt takes its own options out of argv; the viewer's arguments are the caller's.
    const platform::Invocation invocation
        = platform::ReadInvocation(platform::CommandLineArguments(argc, argv));
    // Help and version are answered before Qt starts, so they need no display.
    if (invocation.request != platform::Request::Run)
        return app::PrintInformation(invocation.request);
    // From here on a termination signal closes the viewer the ordinary way (exit code 0), also
    // while a box of the start-up waits for a person.
    platform::TerminationSignals terminationSignals;

    platform::RunThroughXWaylandInWaylandSession(argc, argv);
    platform::QuietSoundLibraries();
    // Qt would abort without a display; say so and fail instead.
    if (const std::optional<std::string> problem = platform::UnopenableDisplay(argc, argv)) {
        std::fprintf(stderr, "reelmond: %s\n", problem->c_str());
        return 1;
    }

    ui::Application application(argc, argv);
    platform::MediaRuntime media(argc, argv);
    {
        auto factory = platform::CreateGstMediaStreamFactory();
        auto pictures = platform::CreateGstFirstPictureMaker();
        ui::TfrmMain frmMain(invocation.arguments, *factory, pictures.get());
        ui::VanishedBoxes vanishedBoxes;
        ui::OutsideCloseRequests outsideCloses(frmMain, terminationSignals);
        ui::Guard([&] { frmMain.FormCreate(); });
        // Closed from outside while FormCreate's error box was up: the window never opens.
        if (!outsideCloses.Requested()) {
            frmMain.show();
            application.exec();
        }
        outsideCloses.StopDismissing();
        frmMain.hide();
        ui::Guard([&] { frmMain.FormDestroy(); });
    }
    platform::DirectDrawObject.reset();
    return 0;
}
