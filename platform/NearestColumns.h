#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// One row of 8-bit samples resampled from one width to another by nearest neighbour, sampled at
// pixel centres: target column x shows source column (2x + 1) * from / (2 * to). Built once
// per pair of widths. libyuv does this column by column in plain C; here blocks of 16 columns
// whose sources lie within 32 bytes (any ratio up to about 2:1) are two byte shuffles each on
// CPUs with SSSE3.
class NearestColumns {
public:
    NearestColumns() = default;
    NearestColumns(int from, int to);

    int From() const { return m_from; }
    int To() const { return m_to; }

    // The row at the target width: source itself when the widths agree, else target, which
    // holds To() bytes; source holds From().
    const uint8_t* Row(const uint8_t* source, uint8_t* target) const;

private:
    int m_from = 0;
    int m_to = 0;
    std::vector<int> m_columns; // source column of every target column
    // The leading whole blocks of 16 target columns the shuffles can do: the first source
    // column each reads from, and its two shuffles of the 16 bytes there and the 16 after
    // (0x80 takes nothing).
    std::vector<int> m_blockFirst;
    std::vector<uint8_t> m_blockMasks; // 32 per block
};

// The source row or column a nearest-neighbour target one shows, as NearestColumns counts.
int NearestSource(int target, int from, int to);

} // namespace platform
