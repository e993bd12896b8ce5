/*
 * Makes a temporary folder known by its canonical path, and leaves it for the earlier working
 * directory before deleting it.
 */
#include "ScratchFolder.h"

#include "platform/FileSystem.h"

#include <QFileInfo>

namespace testsupport {

bool ScratchFolder::Open()
{
    start = platform::GetCurrentDir();
    temp = std::make_unique<QTemporaryDir>();
    dir = QFileInfo(temp->path()).canonicalFilePath().toStdString();
    return temp->isValid();
}

void ScratchFolder::Close()
{
    platform::SetCurrentDir(start);
    temp.reset();
}

} // namespace testsupport
