#include "platform/MediaRuntime.h"

#include "platform/Errors.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/GstStateChange.h"
#include "platform/gst/PlaybinSetup.h"
#include "platform/MediaErrors.h"

namespace platform {

MediaRuntime::MediaRuntime(int& argc, char**& argv)
{
    GError* rawError = nullptr;
    if (!gst_init_check(&argc, &argv, &rawError)) {
        gst::ErrorPtr error(rawError);
        throw EOleSysError(media_error::InitFailed, MediaErrorText(error ? error->message : nullptr));
    }
    gst::SetUpMediaProcess();
}

namespace {
// How long the exit waits for streams still going down. A normal tear-down takes milliseconds;
// one held by a sound server that does not answer may never end.
constexpr GstClockTime TeardownBound = GST_SECOND;
} // namespace

MediaRuntime::~MediaRuntime()
{
    // Released streams go down on a thread pool (StateChange): every one of them is gone before
    // GStreamer itself. A tear-down that is stuck would hold the shut-down without end, so
    // GStreamer is then left as it is (its memory goes with the process).
    if (!gst::WaitForAllStateChanges(TeardownBound))
        return;
    gst_task_cleanup_all();
    gst_deinit();
}

} // namespace platform
