// The quick recognition of MPEG program and transport streams, over the peek of any file
// start (a copy of exactly the peeked bytes): it knows a stream only from enough bytes that
// start as one.
#include "FuzzCheck.h"

#include "platform/gst/GstPtr.h"
#include "platform/gst/GstStreamTypeFind.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gst_init(nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> peek(data, data + size);
    const platform::gst::CapsPtr caps { platform::gst::MpegStreamCaps(peek.data(), peek.size()) };
    if (caps) {
        const bool pack = size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0xba;
        FUZZ_CHECK(pack || (size >= 3 * 188 + 1 && data[0] == 0x47));
    }
    return 0;
}
