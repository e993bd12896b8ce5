#pragma once

#include "navigation/NameOrder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace navigation {

// Shown while a long folder is read: Show once the 101st entry arrives, Restore when the
// reading ends (also by an error) if Show was called.
class BusyCursor {
public:
    virtual ~BusyCursor() = default;
    virtual void Show() = 0;
    virtual void Restore() = 0;
};

// The folder list: the sorted names of a folder's regular, non-hidden files that match Mask.
// Names are the file system's bytes. Order: alphabetical without regard to case in the user's
// locale at construction, names equal but for case in byte order.
class FileList {
public:
    // directory: the working directory when the window is made; Mask starts as "*.bin".
    // The folder is read when the entries are first needed.
    explicit FileList(std::string directory, BusyCursor* busy = nullptr);

    const std::string& Directory() const { return m_directory; }
    const std::string& Mask() const { return m_mask; }

    // Stores the patterns (";" separates them). The folder is read again by Update, or when the
    // entries are next needed, if they differ from the current ones.
    void SetMask(const std::string& mask);

    // folder ends in the separator. Unless it names Directory already (the same bytes, or the
    // same folder written in another case), the working directory changes to it and Directory
    // takes the form getcwd reports; the folder is then read when the entries are next needed.
    // Throws EInOutError, leaving Directory and the entries as they were.
    void ApplyFilePath(const std::string& folder);

    // Reads the list again from Directory and Mask; the working directory stays at Directory.
    // Throws EInOutError when the folder cannot be entered or read, leaving the entries as they
    // were.
    void Update();

    // The entries in sorted order (reads the folder first if it never was).
    const std::vector<std::string>& Items();
    int32_t Count();
    // The entry at index; throws EStringListError (the list-index text) outside the list.
    const std::string& Item(int32_t index);
    // The exact name first, else the first entry equal without regard to case; -1 when none.
    int32_t IndexOf(const std::string& name);

    // The selected entry; nothing reads it back.
    int32_t ItemIndex = -1;

private:
    void EnsureRead();

    std::string m_directory;
    std::string m_mask = "*.bin";
    std::vector<std::string> m_items;
    bool m_read = false;
    BusyCursor* m_busy;
    NameOrder m_order;
};

} // namespace navigation
