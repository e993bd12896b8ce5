// The skin's window region data: any blob either gives no region or rectangles within the
// range a window system takes, at least one of them with an area, and a region made of them.
#include "FuzzCheck.h"

#include "ui/RegionData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray blob(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<ui::RegionData> region = ui::ParseRegionData(blob);
    if (!region)
        return 0;
    constexpr int Limit = 1 << 27;
    bool area = false;
    for (const QRect& rect : region->rects) {
        if (rect.isNull())
            continue;
        area = true;
        FUZZ_CHECK(rect.left() >= -Limit && rect.top() >= -Limit && rect.right() < Limit && rect.bottom() < Limit);
    }
    FUZZ_CHECK(area);
    FUZZ_CHECK(!region->ToRegion().isEmpty());
    return 0;
}
