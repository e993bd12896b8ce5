/*
 * Wraps POSIX calls on paths and folders, reporting trouble in two ways. Calls that must succeed,
 * such as changing the working directory or reading a folder, turn errno into an EInOutError,
 * while questions about one path answer false or empty on any failure. The folder readers share a
 * pattern: an owning handle closes the directory on every way out, and entries are examined
 * relative to its descriptor. ListFolder gathers names and kinds cheaply, and AddFileDetails later
 * does the slower stat for each file.
 */
#include "platform/FileSystem.h"

#include "platform/Errors.h"
#include "platform/NameCase.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

[[noreturn]] void ThrowFromErrno(int err)
{
    throw EInOutError(InOutCodeFromErrno(err));
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// Whether the entry, a symlink followed, is a regular file. d_type spares the stat for the
// usual entries.
bool IsRegularEntry(int dirFd, const dirent& entry)
{
    // Some file systems report DT_UNKNOWN for everything, so that case needs the stat as much as a
    // link does. Flags of 0 make fstatat follow the link; a dangling one fails and counts as not
    // regular.
    switch (entry.d_type) {
    case DT_REG: return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        return fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    default: return false;
    }
}

// Whether the entry, a symlink followed, is a folder.
bool IsFolderEntry(int dirFd, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_DIR: return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        return fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    default: return false;
    }
}

} // namespace

std::string GetCurrentDir()
{
    // With a null buffer getcwd allocates one of the needed length by malloc, hence the deleter
    // that calls free rather than delete.
    std::unique_ptr<char, FreeDeleter> buffer(getcwd(nullptr, 0));
    if (!buffer)
        ThrowFromErrno(errno);
    return buffer.get();
}

void SetCurrentDir(const std::string& path)
{
    if (chdir(path.c_str()) != 0)
        ThrowFromErrno(errno);
}

std::string FullPathName(const std::string& path)
{
    if (path.empty())
        return path;
    const std::string absolute =
            path.front() == PathSeparator ? path : GetCurrentDir() + PathSeparator + path;
    // The parts are views into absolute, which must therefore outlive them and stay unchanged.
    // From /home/u, "../x//y/" becomes "/home/u/../x//y/": "u" is pushed and popped, the empty
    // part skipped, and home, x, y remain, giving "/home/x/y/".
    std::vector<std::string_view> parts;
    const std::string_view rest(absolute);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find(PathSeparator, start);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string_view part : parts) {
        result += PathSeparator;
        result += part;
    }
    // An empty result means every part cancelled out, which is the root. The loop drops a trailing
    // separator as an empty part, so it is put back here.
    if (result.empty() || path.back() == PathSeparator)
        result += PathSeparator;
    return result;
}

std::string ExtractFilePath(const std::string& path)
{
    const size_t slash = path.rfind(PathSeparator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path)
{
    const size_t slash = path.rfind(PathSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind(PathSeparator);
    // A dot before the last separator belongs to a folder: "/a.b/c" has no extension. A name such
    // as ".profile" is all extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return { };
    return path.substr(dot);
}

bool SameFolder(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    // Comparing spellings first keeps a symlink to the same folder different and spares the stat
    // calls for unrelated paths.
    if (!EqualIgnoringCase(a, b))
        return false;
    struct stat first;
    struct stat second;
    // Inode numbers are unique only within one device, so both must agree.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::vector<std::string> ListMatchingFiles(const std::vector<std::string>& patterns,
                                           const std::function<void(size_t)>& onEntry)
{
    DirHandle dir(opendir("."));
    if (!dir)
        ThrowFromErrno(errno);
    const int dirFd = dirfd(dir.get());
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared before each call because the stat or callback of the previous round may
        // have left a value in it.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry)
            break;
        if (entry->d_name[0] == '.')
            continue;
        const std::string_view name(entry->d_name);
        size_t matches = 0;
        for (const std::string& pattern : patterns)
            matches += WildcardMatch(pattern, name) ? 1 : 0;
        // The patterns are tried first so that names nobody asked for never cost a stat. With
        // "*.mpg" and "a*", "a.mpg" gets matches = 2 and is added twice, with onEntry called after
        // each.
        if (matches == 0 || !IsRegularEntry(dirFd, *entry))
            continue;
        for (size_t k = 0; k < matches; ++k) {
            names.emplace_back(name);
            if (onEntry)
                onEntry(names.size());
        }
    }
    if (errno != 0)
        ThrowFromErrno(errno);
    return names;
}

std::vector<FolderEntry> ListFolder(const std::string& path)
{
    DirHandle dir(opendir(path.c_str()));
    if (!dir)
        ThrowFromErrno(errno);
    const int dirFd = dirfd(dir.get());
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry)
            break;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        FolderEntry& added = entries.emplace_back();
        added.name = name;
        // Whatever is not a folder becomes a File, including a dangling link or an entry whose
        // stat fails.
        added.kind = IsFolderEntry(dirFd, *entry) ? EntryKind::Folder : EntryKind::File;
    }
    if (errno != 0)
        ThrowFromErrno(errno);
    return entries;
}

void AddFileDetails(const std::string& path, std::vector<FolderEntry>& entries,
                    const std::function<bool()>& stop)
{
    constexpr size_t StopAskedEvery = 1024;
    DirHandle dir(opendir(path.c_str()));
    if (!dir)
        ThrowFromErrno(errno);
    const int dirFd = dirfd(dir.get());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Asked at entries 0, 1024, 2048 and so on, so a stop that is already true returns before
        // the first stat.
        if (stop && i % StopAskedEvery == 0 && stop())
            return;
        FolderEntry& entry = entries[i];
        struct stat st;
        // A file that has vanished since the listing is skipped, not treated as an error; its size
        // and time stay as they were.
        if (entry.kind != EntryKind::File || fstatat(dirFd, entry.name.c_str(), &st, 0) != 0
            || !S_ISREG(st.st_mode))
            continue;
        entry.size = std::uintmax_t(st.st_size);
        entry.time = st.st_mtime;
    }
}

bool CanListFolder(const std::string& path)
{
    // The temporary handle closes the folder again at the end of this statement.
    return DirHandle(opendir(path.c_str())) != nullptr;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::time_t> LastWriteTime(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Whole seconds only; two writes within one second look alike here, unlike in a FileStamp.
    return st.st_mtime;
}

std::optional<std::uintmax_t> FileSize(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return std::uintmax_t(st.st_size);
}

} // namespace platform
