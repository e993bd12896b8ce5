#pragma once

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

// Makes path the working directory. Throws EInOutError carrying the mapped errno.
void SetCurrentDir(const std::string& path);

// Absolute against the working directory, normalised lexically (".", "..", repeated "/");
// symlinks are not resolved. Never throws for a non-empty argument.
std::string FullPathName(const std::string& path);

// The names of the regular files (after following symlinks) of the working directory whose
// names do not begin with "." and match pattern ("*" and "?", without regard to case).
// onEntry is called with the running count after each accepted entry (busy cursor).
// Order is the file system's. Throws EInOutError when the folder cannot be read.
std::vector<std::string> ListMatchingFiles(const std::string& pattern,
                                           const std::function<void(size_t)>& onEntry = { });

// Whether path names a regular file, after following symlinks.
bool IsRegularFile(const std::string& path);

// Last-write time of a regular file (seconds since the epoch); empty when the file is gone
// or is not a regular file.
std::optional<std::time_t> LastWriteTime(const std::string& path);

} // namespace platform
