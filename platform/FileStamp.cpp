/*
 * One stat call fills the whole stamp, so its fields never mix separate lookups of the path.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

namespace platform {

std::optional<FileStamp> StampOf(const std::string& path)
{
    struct stat info { };
    // Any stat failure ends here, a denied folder included, so an empty result does not prove the
    // file is gone.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp { uint64_t(info.st_dev), uint64_t(info.st_ino), int64_t(info.st_size),
                       int64_t(info.st_mtim.tv_sec), int64_t(info.st_mtim.tv_nsec),
                       int64_t(info.st_ctim.tv_sec), int64_t(info.st_ctim.tv_nsec) };
}

} // namespace platform
