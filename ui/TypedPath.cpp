#include "ui/TypedPath.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ui {

namespace {

// Length of a UTF-8 sequence by its lead byte; 0 for a byte that cannot lead one.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

std::string ExpandHome(const std::string& typed, const std::string& home)
{
    if (home.empty())
        return typed;
    constexpr std::array<std::string_view, 3> HomeWords { "~", "${HOME}", "$HOME" };
    for (const std::string_view word : HomeWords) {
        if (typed.compare(0, word.size(), word) != 0)
            continue;
        if (typed.size() == word.size() || typed[word.size()] == '/')
            return home + typed.substr(word.size());
    }
    return typed;
}

std::string SharedPrefix(const std::vector<std::string>& names)
{
    if (names.empty())
        return { };
    std::string_view shared = names.front();
    for (const std::string& name : names) {
        const auto differs = std::mismatch(shared.begin(), shared.end(), name.begin(), name.end());
        shared = shared.substr(0, size_t(differs.first - shared.begin()));
    }
    // Back to the lead byte of the last sequence; drop it unless the sequence is whole.
    size_t lead = shared.size();
    while (lead > 0 && (static_cast<unsigned char>(shared[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0) {
        const size_t length = SequenceLength(static_cast<unsigned char>(shared[lead - 1]));
        if (length > 1 && shared.size() - (lead - 1) < length)
            shared = shared.substr(0, lead - 1);
    }
    return std::string(shared);
}

} // namespace ui
