// A stream's first PES payload over transport stream bytes of any content, for any PID and any
// amount wanted, each read in a copy of exactly its size: never more than wanted, nothing
// before the PES start, and the same when the bytes come in two reads cut at a packet's start.
#include "FuzzCheck.h"

#include "platform/gst/PesPayload.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

using platform::gst::FirstPesPayload;
using platform::gst::PesSearch;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size); // the numbers from the end of the input
    const int pid = input.ConsumeIntegralInRange<int>(0, 0x1FFF);
    const auto want = input.ConsumeIntegralInRange<std::size_t>(0, 4096);
    const auto cutPacket = input.ConsumeIntegral<uint8_t>();
    const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();

    const std::vector<uint8_t> whole(bytes);
    std::vector<uint8_t> payload;
    PesSearch search;
    const bool found = FirstPesPayload(whole.data(), whole.size(), pid, want, payload, search);
    FUZZ_CHECK(found == search.started);
    FUZZ_CHECK(search.started || (!search.ended && payload.empty()));
    FUZZ_CHECK(payload.size() <= want);

    // Two reads, cut at a packet that starts with its sync byte, as a reader with the cut
    // packet carried over hands them on.
    const auto sync = std::find(whole.begin(), whole.end(), uint8_t(0x47)) - whole.begin();
    const std::size_t cut = std::size_t(sync) + std::size_t(cutPacket) * 188;
    if (cut >= whole.size() || whole[cut] != 0x47)
        return 0;
    const std::vector<uint8_t> first(whole.begin(), whole.begin() + cut);
    const std::vector<uint8_t> second(whole.begin() + cut, whole.end());
    std::vector<uint8_t> joined;
    PesSearch joinedSearch;
    FirstPesPayload(first.data(), first.size(), pid, want, joined, joinedSearch);
    FirstPesPayload(second.data(), second.size(), pid, want, joined, joinedSearch);
    FUZZ_CHECK(joinedSearch.started == search.started && joinedSearch.ended == search.ended);
    FUZZ_CHECK(joined == payload);
    return 0;
}
