#include "platform/MediaRuntime.h"

#include "platform/Errors.h"
#include "platform/GstPtr.h"
#include "platform/MediaErrors.h"

namespace platform {

MediaRuntime::MediaRuntime(int& argc, char**& argv)
{
    GError* rawError = nullptr;
    if (!gst_init_check(&argc, &argv, &rawError)) {
        gst::ErrorPtr error(rawError);
        throw EOleSysError(media_error::InitFailed, MediaErrorText(error ? error->message : nullptr));
    }
}

MediaRuntime::~MediaRuntime()
{
    // Released streams go down on GStreamer's thread pool: every one of them is gone before
    // GStreamer itself.
    gst_task_cleanup_all();
    gst_deinit();
}

} // namespace platform
