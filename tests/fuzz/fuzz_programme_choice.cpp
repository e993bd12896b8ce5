// The programme choice over the head of a transport stream: its PAT and PMTs put together from
// packets of any content, in a copy of exactly the input's size.
#include "FuzzCheck.h"

#include "platform/gst/ProgramChoice.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> head(data, data + size);
    if (const std::optional<int> programme = platform::gst::ProgrammeToDemux(head.data(), head.size()))
        FUZZ_CHECK(*programme > 0 && *programme <= 0xFFFF); // a programme number of the PAT
    return 0;
}
