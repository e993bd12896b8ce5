#pragma once

#include "platform/Errors.h"
#include "platform/MediaErrors.h"
#include "platform/gst/GstPtr.h"

#include <cstdint>
#include <string>

// The media layer's errors as GStreamer words them.
namespace platform::gst {

// The open failed because of its sound stream. Never leaves the layer: the file is then opened
// again without sound (SoundOptionalStream).
constexpr int32_t SoundFailed = media_error::Base + 0x40;

// GStreamer's own text for one of its standard errors.
inline std::string StandardText(GQuark domain, gint code)
{
    CharPtr text(gst_error_get_message(domain, code));
    return MediaErrorText(text.get());
}

// The text of an error message.
inline std::string ErrorText(GstMessage* error)
{
    GError* raw = nullptr;
    gst_message_parse_error(error, &raw, nullptr);
    const ErrorPtr owned(raw);
    return MediaErrorText(owned ? owned->message : nullptr);
}

[[noreturn]] inline void Throw(int32_t code, const std::string& text)
{
    throw EOleSysError(code, text);
}

} // namespace platform::gst
