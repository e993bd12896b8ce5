/*
 * Decides which entries are listed: hidden names are turned away first, then folders pass at once
 * and files need one matching pattern. Offer and SetTyped each replace the whole pattern list, so
 * filters do not add up.
 */
#include "ui/DialogFilter.h"

#include "platform/NameCase.h"

#include <algorithm>

namespace ui {

namespace {

constexpr char OfferedPattern[] = "*.bin";

} // namespace

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool IsHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

EntryFilter::EntryFilter() { Offer(); }

void EntryFilter::Offer() { m_patterns = { OfferedPattern }; }

void EntryFilter::SetTyped(const std::string& patterns)
{
    m_patterns.clear();
    size_t start = 0;
    // Empty pieces are skipped, so "*.txt;;*.log" gives two patterns. Text with no pieces leaves
    // none, and then only folders are listed. The last piece sets start past the size, which ends
    // the loop.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        if (end > start)
            m_patterns.push_back(patterns.substr(start, end - start));
        start = end + 1;
    }
}

bool EntryFilter::Listed(const platform::FolderEntry& entry, bool showHidden) const
{
    if (IsHidden(entry.name) && !showHidden)
        return false;
    return entry.kind == platform::EntryKind::Folder
           || std::any_of(m_patterns.begin(), m_patterns.end(), [&](const std::string& pattern) {
                  return platform::WildcardMatch(pattern, entry.name);
              });
}

} // namespace ui
