#pragma once

#include "platform/FileSystem.h"

#include <string>
#include <vector>

namespace ui {

// Whether a typed name is a filter ("*" or "?" in it) rather than a name.
bool HasWildcard(const std::string& name);

// Which entries the open dialog lists: every folder and the files that match one of the
// patterns (at first the one it offers, "*.bin"; a typed "*.txt;*.log" gives two), hidden
// names (beginning with ".") only while they are shown (Ctrl+H).
class EntryFilter {
public:
    EntryFilter();

    // Back to the offered pattern.
    void Offer();
    // The patterns of a typed filter.
    void SetTyped(const std::string& patterns);
    void ToggleHidden() { m_showHidden = !m_showHidden; }
    bool ShowsHidden() const { return m_showHidden; }

    bool Listed(const platform::FolderEntry& entry) const { return Listed(entry, m_showHidden); }
    bool Listed(const platform::FolderEntry& entry, bool showHidden) const;

private:
    std::vector<std::string> m_patterns;
    bool m_showHidden = false;
};

bool IsHidden(const std::string& name);

} // namespace ui
