#pragma once

#include <string>
#include <string_view>

// File names compared without regard to letter case, as the folder search and the lookup of
// the folder list compare them. Names are bytes: valid UTF-8 sequences fold by Unicode simple
// case folding, and every byte of an invalid sequence stands for itself, so a name that is not
// UTF-8 still compares equal only to itself (up to the case of its valid parts).
namespace platform {

// Whether a and b are the same name without regard to case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Whether name matches pattern: "*" stands for any run of characters, "?" for one; all other
// characters match without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The characters of name in order: valid UTF-8 sequences as their code points, each byte of an
// invalid sequence as invalid.
std::u32string DecodeName(std::string_view name, char32_t invalid);

// Appends to key a byte string whose plain byte order is the code-point order of name's case
// folding; invalid bytes sort after every character.
void AppendFoldedKey(std::string_view name, std::string& key);

} // namespace platform
