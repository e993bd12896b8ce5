// An MPEG-2 picture's order over coded bytes of any content, in a copy of exactly their size,
// then the times a run of pictures of any orders is shown at, with and without stamps.
#include "FuzzCheck.h"

#include "platform/gst/PictureOrder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

using platform::gst::PictureClock;
using platform::gst::PictureOrder;
using platform::gst::ReadPictureOrder;

namespace {

bool HasStartCode(const std::vector<uint8_t>& coded, uint8_t code)
{
    const uint8_t startCode[] = { 0x00, 0x00, 0x01, code };
    return std::search(coded.begin(), coded.end(), startCode, startCode + 4) != coded.end();
}

void CheckRead(const std::vector<uint8_t>& coded)
{
    const std::optional<PictureOrder> order = ReadPictureOrder(coded.data(), coded.size());
    if (!order)
        return;
    FUZZ_CHECK(order->temporalReference >= 0 && order->temporalReference <= 1023);
    FUZZ_CHECK(HasStartCode(coded, 0x00));
    if (order->groupStart)
        FUZZ_CHECK(HasStartCode(coded, 0xB8));
    // Set bytes cannot be part of a start code: the same picture wherever the bytes begin.
    std::vector<uint8_t> later(5, 0xFF);
    later.insert(later.end(), coded.begin(), coded.end());
    const std::optional<PictureOrder> again = ReadPictureOrder(later.data(), later.size());
    FUZZ_CHECK(again && again->groupStart == order->groupStart && again->temporalReference == order->temporalReference);
}

// Pictures of one group are shown a frame apart per step of their temporal reference: a
// picture without a stamp, after a stamped one of its group, is shown where that one puts it.
void CheckClock(FuzzedDataProvider& input)
{
    PictureClock clock;
    // Frame durations and stamps as a stream gives them: nanoseconds, up to a second a frame,
    // stamps within a few days.
    const uint64_t duration = input.ConsumeIntegralInRange<uint64_t>(0, 1'000'000'000);
    struct Stamped {
        int64_t pts;
        int reference;
    };
    std::optional<Stamped> stamped; // the last stamped first field of the group
    std::optional<int> last;
    while (input.remaining_bytes() > 0) {
        const auto kind = input.ConsumeIntegral<uint8_t>();
        if (kind == 0xFF) {
            clock.Reset();
            stamped.reset();
            last.reset();
            continue;
        }
        PictureOrder order;
        order.groupStart = kind & 0x01;
        order.temporalReference = input.ConsumeIntegralInRange<int>(0, 1023);
        std::optional<uint64_t> pts;
        if (kind & 0x02)
            pts = input.ConsumeIntegralInRange<uint64_t>(0, uint64_t(1) << 48);
        if (order.groupStart) {
            stamped.reset();
            last.reset();
        }
        const bool secondField = last == order.temporalReference;
        last = order.temporalReference;
        const std::optional<uint64_t> shown = clock.Next(order, pts, duration);
        if (pts) {
            FUZZ_CHECK(shown == pts);
            if (!secondField)
                stamped = Stamped { int64_t(*pts), order.temporalReference };
            continue;
        }
        if (secondField || duration == 0)
            FUZZ_CHECK(!shown);
        if (stamped && !secondField && duration > 0) {
            const int64_t expected = stamped->pts + (order.temporalReference - stamped->reference) * int64_t(duration);
            FUZZ_CHECK(expected < 0 ? !shown : shown == uint64_t(expected));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> coded(data, data + size);
    CheckRead(coded);
    FuzzedDataProvider input(data, size);
    CheckClock(input);
    return 0;
}
