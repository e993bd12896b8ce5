#include "platform/VideoDevice.h"

#include "platform/Errors.h"
#include "platform/gst/GstPtr.h"
#include "platform/MediaErrors.h"

#include <string>

namespace platform {

std::unique_ptr<VideoDevice> DirectDrawObject;

namespace {
// The elements every GstMediaStream builds on; the decoders are not among them, because a
// file the installed decoders cannot open is an ordinary, reported failure of one playback.
constexpr const char* RequiredElements[] = { "playbin", "videoconvert", "appsink",
                                             "autoaudiosink" };
} // namespace

std::unique_ptr<VideoDevice> VideoDevice::Create()
{
    if (!gst_is_initialized())
        throw EOleSysError(media_error::NotInitialised, "GStreamer is not initialised");
    for (const char* name : RequiredElements) {
        gst::ElementFactoryPtr factory(gst_element_factory_find(name));
        if (!factory) {
            gst::CharPtr missing(gst_error_get_message(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN));
            throw EOleSysError(media_error::MissingElement,
                               MediaErrorText(missing.get()) + ": " + name);
        }
    }
    return std::unique_ptr<VideoDevice>(new VideoDevice());
}

VideoDevice::~VideoDevice() = default;

} // namespace platform
