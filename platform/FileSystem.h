#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The POSIX file system behind small functions, so that the viewer's own code never calls it
// directly. Paths and names are the file system's bytes; they need not be valid UTF-8.
namespace platform {

inline constexpr char PathSeparator = '/';

// The working directory: a full path without a trailing separator, except the root "/".
// Throws EInOutError.
std::string GetCurrentDir();

// Makes path the working directory. Throws EInOutError carrying the mapped errno (an empty or
// missing path gives 2, a path through a file 3, a denied one 5).
void SetCurrentDir(const std::string& path);

// Absolute against the working directory, normalised lexically ("." and ".." resolved, repeated
// "/" collapsed, ".." at the root stays there); symlinks are not resolved. A trailing "/" is
// kept. An empty path stays empty. Throws EInOutError only for a relative path while the
// working directory is gone.
std::string FullPathName(const std::string& path);

// Path parts, split at the last separator only (":" is an ordinary character here).
// The folder part, up to and including the last separator; empty without one.
std::string ExtractFilePath(const std::string& path);
// Everything after the last separator.
std::string ExtractFileName(const std::string& path);
// From the last "." of the name part to the end, the dot included; empty without one.
std::string ExtractFileExt(const std::string& path);

// Whether the folders a and b (full paths, no trailing separator but at the root) are the same
// folder written alike: equal bytes, or equal without regard to case while both name the same
// directory (a case-insensitive file system). Two spellings of one folder through a symlink
// count as different.
bool SameFolder(const std::string& a, const std::string& b);

// The names of the regular files (after following symlinks) of the working directory whose
// names do not begin with "." and match one of patterns ("*" and "?", without regard to case);
// a name is given once for every pattern it matches. The folder is read once. onEntry is called
// with the running count after each name added (the busy cursor). Order is the file system's.
// Throws EInOutError when the folder cannot be read.
std::vector<std::string> ListMatchingFiles(const std::vector<std::string>& patterns,
                                           const std::function<void(size_t)>& onEntry = { });

// One name of a folder, as the open dialog lists it.
enum class EntryKind { File, Folder };
struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::File; // Folder when it is one after following symlinks;
                                      // anything else is a File
    // For a regular file (after following symlinks), once AddFileDetails has been: its size
    // in bytes and last-write time (seconds since the epoch); empty otherwise.
    std::optional<std::uintmax_t> size;
    std::optional<std::time_t> time;
};

// Every entry of the folder at path but "." and "..", in the file system's order, their sizes
// and times left empty. Throws EInOutError when the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& path);

// Fills in the size and time of each File entry of entries (names in the folder at path) that
// is a regular file; other entries, and their kinds, are left as they are. Stops early, the
// rest left without, once stop (asked now and then) returns true. Throws EInOutError when the
// folder cannot be opened.
void AddFileDetails(const std::string& path, std::vector<FolderEntry>& entries,
                    const std::function<bool()>& stop = { });

// Whether the folder at path can be opened for reading (it is read by ListFolder, which may
// still fail).
bool CanListFolder(const std::string& path);

// Whether path names a folder, after following symlinks.
bool IsFolder(const std::string& path);

// Whether path names a regular file, after following symlinks.
bool IsRegularFile(const std::string& path);

// Last-write time of a regular file (seconds since the epoch); empty when the file is gone
// or is not a regular file.
std::optional<std::time_t> LastWriteTime(const std::string& path);

// Size in bytes of a regular file (after following symlinks); empty when the file is gone or
// is not a regular file.
std::optional<std::uintmax_t> FileSize(const std::string& path);

} // namespace platform
