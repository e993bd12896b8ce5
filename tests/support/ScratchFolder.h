#pragma once

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace testsupport {

// A fresh temporary folder per test, named by its canonical path (the form getcwd reports),
// with the working directory of before put back when it closes.
struct ScratchFolder {
    std::string start; // the working directory when it opened
    std::string dir;   // the folder
    std::unique_ptr<QTemporaryDir> temp;

    bool Open();
    void Close();
};

} // namespace testsupport
