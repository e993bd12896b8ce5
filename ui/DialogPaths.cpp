/*
 * Path helpers that climb from a wanted folder to one that exists. StartFolder leans on
 * NearestFolder, which steps up with ParentFolder.
 */
#include "ui/DialogPaths.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"

namespace ui {

std::string WithoutTrailingSeparator(std::string path)
{
    // Stops at one character, so the root "/" is not stripped to nothing.
    while (path.size() > 1 && path.back() == platform::PathSeparator)
        path.pop_back();
    return path;
}

std::string ParentFolder(const std::string& folder)
{
    const std::string parent = WithoutTrailingSeparator(platform::ExtractFilePath(folder));
    // The root in place of an empty parent gives the loop in NearestFolder a value it ends on.
    return parent.empty() ? std::string(1, platform::PathSeparator) : parent;
}

std::string NearestFolder(std::string folder)
{
    folder = WithoutTrailingSeparator(std::move(folder));
    while (!folder.empty() && folder != "/" && !platform::IsFolder(folder))
        folder = ParentFolder(folder);
    return folder.empty() ? std::string("/") : folder;
}

std::string StartFolder(const std::string& fileName)
{
    std::string folder;
    try {
        folder = fileName.empty() ? platform::GetCurrentDir()
                                  : platform::FullPathName(platform::ExtractFilePath(fileName));
    } catch (const platform::EInOutError&) {
        // The working directory is gone: fall through to the root.
    }
    // After an exception folder is still empty, which NearestFolder turns into "/".
    return NearestFolder(std::move(folder));
}

std::string ResolveTyped(const std::string& folder, const std::string& path)
{
    // Reads the first character, so path must not be empty.
    return path.front() == platform::PathSeparator
                   ? path
                   : platform::FullPathName(folder + platform::PathSeparator + path);
}

} // namespace ui
