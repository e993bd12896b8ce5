#pragma once

#include <QCollator>
#include <QLocale>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace navigation {

// The order of the folder list: alphabetical without regard to case in the given locale; names
// that this leaves equal (equal but for case, or not valid text) follow their bytes, so the
// order is always the same. Works on sort keys made once per name, never per comparison.
class NameOrder {
public:
    explicit NameOrder(const QLocale& locale);

    // Sorts names in place.
    void Sort(std::vector<std::string>& names);

    // The order Sort would give, as indices into names (names itself is left as it is), for
    // callers that keep more than the name with each entry.
    std::vector<uint32_t> Order(const std::vector<std::string>& names);

private:
    // Keys of one byte per character for printable ASCII names, taken from the collator and
    // checked against it, so the common case avoids the collator's slower keys.
    bool AsciiRanksUsable();
    std::vector<uint32_t> OrderByCollatorKeys(const std::vector<std::string>& names) const;

    enum class Ranks { Unknown, Usable, Unusable };

    QCollator m_collator;
    bool m_plain;
    Ranks m_ranksState = Ranks::Unknown;
    std::array<uint8_t, 128> m_rank { };
};

} // namespace navigation
