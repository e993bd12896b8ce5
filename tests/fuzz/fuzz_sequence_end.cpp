// Whether the last coded MPEG-2 picture came whole, over any bytes and any height the caps may
// give (a container's header gives it: any 32-bit value), the bytes in a copy of their size.
#include "platform/gst/Mpeg2SequenceEnd.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int height = input.ConsumeIntegral<int>(); // from the end of the input
    const std::vector<uint8_t> coded = input.ConsumeRemainingBytes<uint8_t>();
    platform::gst::LastPictureWhole(coded.data(), coded.size(), height);
    return 0;
}
