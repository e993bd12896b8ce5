#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What tells one state of a file from another without reading it: the device and inode it
// lives on (a rename onto it or a new copy changes them), its size, its last write and its last
// change to the nanosecond. The write time can be set back (cp -p, an editor keeping it); the
// change time cannot, and moves on every write. A picture made from a file is shown for it
// only while the stamp is the same.
namespace platform {

struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at path (after following symlinks); empty when it is gone or
// is not a regular file.
std::optional<FileStamp> StampOf(const std::string& path);

} // namespace platform
