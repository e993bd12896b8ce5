/*
 * Keeps a folder's matching names as a sorted list that is read on demand. A new mask or folder
 * only clears m_read; the next accessor then goes through EnsureRead to Update, which lists, sorts
 * and stores the names. Directory changes move the process's working directory too, so relative
 * paths elsewhere depend on it.
 */
#include "navigation/FileList.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/NameCase.h"

#include <QLocale>

#include <algorithm>

namespace navigation {

namespace {

// The busy cursor over one reading: shown from the 101st entry, taken back on every way out.
class BusyScope {
public:
    explicit BusyScope(BusyCursor* cursor) : m_cursor(cursor) { }
    ~BusyScope()
    {
        // m_begun is set only with a non-null cursor, so no second check is needed here.
        if (m_begun)
            m_cursor->Restore();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    void EntryAdded(size_t count)
    {
        if (count == FirstBusyCount && m_cursor && !m_begun) {
            // Marked first: a cursor half set when Show fails is still put back.
            m_begun = true;
            m_cursor->Show();
        }
    }

private:
    static constexpr size_t FirstBusyCount = 101;
    BusyCursor* m_cursor;
    bool m_begun = false;
};

// Splits at each ";": "*.a;*.b" gives "*.a" and "*.b". Empty pieces are kept, so an empty mask
// gives one empty pattern.
std::vector<std::string> SplitMask(const std::string& mask)
{
    std::vector<std::string> patterns;
    size_t start = 0;
    for (;;) {
        const size_t end = mask.find(';', start);
        // For the last piece end is npos; the huge count is cut off at the end of the string.
        patterns.push_back(mask.substr(start, end - start));
        if (end == std::string::npos)
            return patterns;
        start = end + 1;
    }
}

std::string WithoutTrailingSeparator(const std::string& folder)
{
    const size_t last = folder.find_last_not_of(platform::PathSeparator);
    // Only separators, or nothing: the result is the root, not an empty path.
    if (last == std::string::npos)
        return std::string(1, platform::PathSeparator);
    return folder.substr(0, last + 1);
}

} // namespace

FileList::FileList(std::string directory, BusyCursor* busy)
    : m_directory(std::move(directory)), m_busy(busy), m_order(QLocale::system())
{
}

void FileList::SetMask(const std::string& mask)
{
    if (mask == m_mask)
        return;
    m_mask = mask;
    m_read = false;
}

void FileList::ApplyFilePath(const std::string& folder)
{
    if (folder.empty())
        return;
    if (platform::SameFolder(WithoutTrailingSeparator(folder), m_directory))
        return;
    // Entered before m_directory is assigned, so a folder that cannot be entered leaves the list's
    // state alone.
    platform::SetCurrentDir(folder);
    m_directory = platform::GetCurrentDir();
    m_read = false;
}

void FileList::Update()
{
    platform::SetCurrentDir(m_directory);
    // Read into a local, so an error in listing or sorting keeps the old entries and m_read; a
    // stale list is then tried again at the next access.
    std::vector<std::string> names;
    {
        BusyScope busy(m_busy);
        names = platform::ListMatchingFiles(SplitMask(m_mask),
                                            [&busy](size_t count) { busy.EntryAdded(count); });
        m_order.Sort(names);
    }
    m_items = std::move(names);
    m_read = true;
}

void FileList::EnsureRead()
{
    if (!m_read)
        Update();
}

const std::vector<std::string>& FileList::Items()
{
    EnsureRead();
    return m_items;
}

int32_t FileList::Count()
{
    EnsureRead();
    return static_cast<int32_t>(m_items.size());
}

const std::string& FileList::Item(int32_t index)
{
    EnsureRead();
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        throw platform::ListIndexError(index);
    return m_items[static_cast<size_t>(index)];
}

int32_t FileList::IndexOf(const std::string& name)
{
    EnsureRead();
    auto found = std::find(m_items.begin(), m_items.end(), name);
    // A separate second pass, so that an exact match further down wins over an earlier one
    // differing in case.
    if (found == m_items.end())
        found = std::find_if(m_items.begin(), m_items.end(), [&name](const std::string& item) {
            return platform::EqualIgnoringCase(item, name);
        });
    return found == m_items.end() ? -1 : static_cast<int32_t>(found - m_items.begin());
}

} // namespace navigation
