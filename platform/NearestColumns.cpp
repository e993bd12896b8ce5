/*
 * Resizes rows of one-byte samples by taking the nearest source column for each target column. The
 * constructor works out the column table once and, where the processor has SSSE3, turns leading
 * blocks of 16 columns into shuffle masks. Row reuses both for any number of rows: blocks first,
 * then the table for the columns left over.
 */
#include "platform/NearestColumns.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define REELMOND_X86 1
#endif

namespace platform {

namespace {

constexpr int BlockColumns = 16;
constexpr int BlockReach = 32; // bytes the two shuffles of a block can read from
// A shuffle writes zero where the mask's high bit is set, so OR-ing the two halves keeps the byte
// of the other one.
constexpr uint8_t TakeNothing = 0x80;

#ifdef REELMOND_X86
__attribute__((target("ssse3"))) void ShuffleBlocks(const uint8_t* source, uint8_t* target,
                                                      const int* first, const uint8_t* masks,
                                                      size_t count)
{
    for (size_t index = 0; index < count; ++index, target += BlockColumns, masks += BlockReach) {
        const uint8_t* from = source + first[index];
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i lowMask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks));
        const __m128i highMask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target),
                         _mm_or_si128(_mm_shuffle_epi8(low, lowMask),
                                      _mm_shuffle_epi8(high, highMask)));
    }
}

bool HasShuffles()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

// Takes the source column under the middle of the target column: from 8 to 4, target 0 gives 1*8/8
// = 1 and target 3 gives 7*8/8 = 7. The product is 64-bit so that large widths do not overflow.
int NearestSource(int target, int from, int to)
{
    if (from <= 0 || to <= 0)
        return 0;
    const long long source = (2LL * target + 1) * from / (2LL * to);
    return int(std::min<long long>(source, from - 1));
}

NearestColumns::NearestColumns(int from, int to) : m_from(std::max(from, 0)), m_to(std::max(to, 0))
{
    m_columns.resize(size_t(m_to));
    for (int x = 0; x < m_to; ++x)
        m_columns[size_t(x)] = NearestSource(x, m_from, m_to);
#ifdef REELMOND_X86
    if (!HasShuffles() || m_from == m_to)
        return;
    for (int start = 0; start + BlockColumns <= m_to; start += BlockColumns) {
        // Columns never decrease, so the block's first is its lowest and its last the highest. The
        // first block that does not fit ends the search, because Row expects the blocks to be
        // contiguous from column 0.
        const int first = m_columns[size_t(start)];
        // Both loads stay inside the source row.
        if (first + BlockReach > m_from
            || m_columns[size_t(start + BlockColumns - 1)] - first >= BlockReach)
            break;
        m_blockFirst.push_back(first);
        const size_t masks = m_blockMasks.size();
        m_blockMasks.resize(masks + BlockReach);
        for (int lane = 0; lane < BlockColumns; ++lane) {
            const int offset = m_columns[size_t(start + lane)] - first;
            // Each lane is filled from one load only: offset 20 puts TakeNothing in the low mask
            // and 4 in the high one.
            m_blockMasks[masks + size_t(lane)] = offset < 16 ? uint8_t(offset) : TakeNothing;
            m_blockMasks[masks + 16 + size_t(lane)] = offset >= 16 ? uint8_t(offset - 16) : TakeNothing;
        }
    }
#endif
}

// With equal widths the result is source itself and target stays unwritten, so callers must read
// from the returned pointer.
const uint8_t* NearestColumns::Row(const uint8_t* source, uint8_t* target) const
{
    if (m_from == m_to)
        return source;
    int x = 0;
#ifdef REELMOND_X86
    if (!m_blockFirst.empty()) {
        ShuffleBlocks(source, target, m_blockFirst.data(), m_blockMasks.data(), m_blockFirst.size());
        x = int(m_blockFirst.size()) * BlockColumns;
    }
#endif
    for (; x < m_to; ++x)
        target[x] = source[m_columns[size_t(x)]];
    return target;
}

} // namespace platform
