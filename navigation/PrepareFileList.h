#pragma once

#include "navigation/FileList.h"
#include "navigation/StartTimer.h"

#include <cstdint>
#include <string>

namespace navigation {

// The position in the folder list, fields of the main window.
struct FolderPosition {
    int32_t FCurrentIndex = 0;
    int32_t FLastIndex = 0;
};

// Fills list with the clip's folder and extension and finds the clip in it. fileName is a full
// path. Arms the timer when the clip is found. FCurrentIndex is -1 first; on a folder that cannot be entered EInOutError leaves with
// FCurrentIndex -1, FLastIndex unchanged and the timer not armed.
void PrepareFileList(FileList& list, FolderPosition& position, StartTimer& timer,
                     const std::string& fileName);

} // namespace navigation
