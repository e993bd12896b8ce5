#include "navigation/PrepareFileList.h"

#include "platform/FileSystem.h"

namespace navigation {

void PrepareFileList(FileList& list, FolderPosition& position, StartTimer& timer,
                     const std::string& fileName)
{
    position.FCurrentIndex = -1;
    list.SetMask("*" + platform::ExtractFileExt(fileName));
    list.ApplyFilePath(platform::ExtractFilePath(fileName));
    // The one reading of the folder, after both the mask and the folder are set.
    list.Update();
    position.FCurrentIndex = list.IndexOf(platform::ExtractFileName(fileName));
    position.FLastIndex = list.Count() - 1;
    if (position.FCurrentIndex >= 0)
        timer.Arm();
}

} // namespace navigation
