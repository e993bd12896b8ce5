// The PCR check over a stream cut into buffers of any size, each at the next offset, at none,
// back or ahead of it (a seek, the scan of a file's end), checked as the probe checks them: a
// dry run, then the writing run only where the dry run reported false PCRs. The dry run
// writes nothing and reports what the writing run changes, and a second check given each
// buffer once, writing, leaves the same bytes: a dry run leaves the check as it found it.
// The buffers come from the front of the input, their sizes and offsets from its end.
#include "FuzzCheck.h"

#include "platform/gst/FalsePcr.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    platform::gst::PcrCheck probed, direct;
    uint64_t next = 0;
    while (input.remaining_bytes() > 0) {
        const size_t length = input.ConsumeIntegralInRange<size_t>(0, 24 * 188);
        std::optional<uint64_t> offset;
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0: offset = next; break;
        case 1: break; // no offset: counted
        case 2: offset = next - std::min<uint64_t>(next, input.ConsumeIntegral<uint32_t>()); break;
        default: offset = input.ConsumeIntegral<uint64_t>(); break;
        }
        const std::vector<uint8_t> buffer = input.ConsumeBytes<uint8_t>(length);
        next = offset.value_or(next) + buffer.size();

        std::vector<uint8_t> checked = buffer;
        const std::vector<size_t> reported = probed.Check(checked.data(), checked.size(), offset, true);
        FUZZ_CHECK(checked == buffer);
        for (const size_t at : reported)
            FUZZ_CHECK(at + 188 <= checked.size());
        if (!reported.empty())
            FUZZ_CHECK(probed.Check(checked.data(), checked.size(), offset, false) == reported);

        std::vector<uint8_t> written = buffer;
        FUZZ_CHECK(direct.Check(written.data(), written.size(), offset, false) == reported);
        FUZZ_CHECK(written == checked);
    }
    return 0;
}
