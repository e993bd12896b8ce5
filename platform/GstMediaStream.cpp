/*
 * Hands out the GStreamer implementations of the media layer's stream and first-picture
 * interfaces, so callers see only the abstract types.
 */
#include "platform/GstMediaStream.h"

#include "platform/FrameScaler.h"
#include "platform/MediaErrors.h"
#include "platform/gst/FirstPicture.h"
#include "platform/gst/GstErrorText.h"
#include "platform/gst/SoundOptionalStream.h"

namespace platform {

namespace {

class GstMediaStreamFactory final : public MediaStreamFactory {
public:
    std::unique_ptr<MediaStream> Create() override
    {
        // Checked on each call: a stream asked for before GStreamer is up is reported as
        // NotInitialised.
        if (!gst_is_initialized())
            gst::Throw(media_error::NotInitialised, "");
        return std::make_unique<gst::SoundOptionalStream>(m_resamplers);
    }

private:
    // One cache for this factory's streams, so a resampler can serve the next clip.
    const std::shared_ptr<FrameScaler::ResamplerCache> m_resamplers
        = std::make_shared<FrameScaler::ResamplerCache>();
};

} // namespace

std::unique_ptr<MediaStreamFactory> CreateGstMediaStreamFactory()
{
    return std::make_unique<GstMediaStreamFactory>();
}

std::unique_ptr<FirstPictureMaker> CreateGstFirstPictureMaker()
{
    return gst::CreateFirstPictureMaker();
}

} // namespace platform
