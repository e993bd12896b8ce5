/*
 * Compares and converts names one decoded unit at a time: DecodeAt reads a UTF-8 sequence or a
 * single invalid byte, Fold removes case, and the callers advance by the unit's length. Invalid
 * bytes become values above the last code point, so they never equal a character. WildcardMatch
 * tries a shortcut on the name's last bytes before its general loop.
 */
#include "platform/NameCase.h"

#include <QChar>

#include <optional>

namespace platform {

namespace {

// One character of a name: a code point, or an invalid byte moved above the code-point range.
struct Unit {
    char32_t value;
    // Bytes taken from the name, 1 to 4 and never 0, so a loop that adds it always moves on.
    size_t length;
};

constexpr char32_t InvalidByteBase = 0x110000;

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Needs i < s.size(). A broken sequence gives up its lead byte alone, and decoding resumes at the
// very next byte: C3 41 yields 0x1100C3, then 'A'.
Unit DecodeAt(std::string_view s, size_t i)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80)
        return { lead, 1 };
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // Leads C0 and C1 could only begin overlong forms, and 80 to BF only continue a sequence, so
    // they fall through to the invalid case.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        // minimum is the smallest value that needs this length: E0 80 80 decodes to 0, below
        // 0x800, and is refused further down.
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return { InvalidByteBase + lead, 1 };
    }
    if (i + length > s.size())
        return { InvalidByteBase + lead, 1 };
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(c))
            return { InvalidByteBase + lead, 1 };
        value = (value << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not characters.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return { InvalidByteBase + lead, 1 };
    return { value, length };
}

// Folding is one character to one, so "ß" does not equal "ss". Values of invalid bytes pass
// through unchanged.
char32_t Fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    if (c < InvalidByteBase)
        return QChar::toCaseFolded(c);
    return c;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// "*" and a plain ASCII tail, the mask of nearly every folder: decided on the name's last bytes
// when they are ASCII too (then they are its last characters). Empty when it cannot tell.
std::optional<bool> MatchStarSuffix(std::string_view pattern, std::string_view name)
{
    if (pattern.empty() || pattern.front() != '*')
        return std::nullopt;
    const std::string_view tail = pattern.substr(1);
    for (const char c : tail)
        if (c == '*' || c == '?' || static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    if (name.size() < tail.size())
        return std::nullopt;
    const std::string_view end = name.substr(name.size() - tail.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        if (static_cast<unsigned char>(end[i]) >= 0x80)
            return std::nullopt;
        if (AsciiLower(end[i]) != AsciiLower(tail[i]))
            return false;
    }
    return true;
}

} // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const Unit x = DecodeAt(a, i);
        const Unit y = DecodeAt(b, j);
        if (Fold(x.value) != Fold(y.value))
            return false;
        // Each side moves by its own length, as equal characters can differ in bytes: the Kelvin
        // sign U+212A takes three and folds to the one-byte "k". Differing sizes therefore prove
        // nothing.
        i += x.length;
        j += y.length;
    }
    return i == a.size() && j == b.size();
}

bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    if (const std::optional<bool> quick = MatchStarSuffix(pattern, name))
        return *quick;
    // Greedy match with a return to the last "*".
    size_t p = 0;
    size_t n = 0;
    // starPattern is the place after the last "*", npos before one is met; starName is where in
    // the name the text after that star is being tried. Going back to the last star is enough,
    // since a longer run for an earlier one could gain nothing.
    size_t starPattern = std::string_view::npos;
    size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            // p stands at the start of a character here, and no byte inside a multi-byte sequence
            // equals "*" or "?", so raw bytes can be tested.
            if (pattern[p] == '*') {
                starPattern = ++p;
                starName = n;
                continue;
            }
            const Unit u = DecodeAt(name, n);
            if (pattern[p] == '?') {
                ++p;
                n += u.length;
                continue;
            }
            const Unit v = DecodeAt(pattern, p);
            if (Fold(u.value) == Fold(v.value)) {
                p += v.length;
                n += u.length;
                continue;
            }
        }
        if (starPattern == std::string_view::npos)
            return false;
        // The star takes in one more whole character and matching resumes behind it. With "a*bc"
        // on "abbc", "c" fails against the second "b"; starName goes from 1 to 2, and "bc" then
        // fits.
        starName += DecodeAt(name, starName).length;
        p = starPattern;
        n = starName;
    }
    // The name is used up; stars left over match an empty run, anything else in the pattern fails.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::u32string DecodeName(std::string_view name, char32_t invalid)
{
    std::u32string characters;
    for (size_t i = 0; i < name.size();) {
        const Unit u = DecodeAt(name, i);
        i += u.length;
        characters += u.value < InvalidByteBase ? u.value : invalid;
    }
    return characters;
}

void AppendFoldedKey(std::string_view name, std::string& key)
{
    // UTF-8's own layout keeps code-point order in byte order; the 4-byte form reaches the
    // invalid bytes placed above 0x10FFFF.
    for (size_t i = 0; i < name.size();) {
        const Unit u = DecodeAt(name, i);
        i += u.length;
        const char32_t c = Fold(u.value);
        if (c < 0x80) {
            key += static_cast<char>(c);
        } else if (c < 0x800) {
            key += static_cast<char>(0xC0 | (c >> 6));
            key += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            key += static_cast<char>(0xE0 | (c >> 12));
            key += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            key += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // The last code point, 0x10FFFF, gives F4 8F BF BF; the invalid byte FF, held as
            // 0x1100FF, gives F4 90 83 BF and so sorts after it.
            key += static_cast<char>(0xF0 | (c >> 18));
            key += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            key += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            key += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

} // namespace platform
