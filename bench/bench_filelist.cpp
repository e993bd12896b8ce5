// Lists a folder of 100,000 matching clips through PrepareFileList and compares the time with
// a bare read of the same folder plus one sort of the names. Prints the median of several runs.
#include "bench/ClipFolder.h"
#include "navigation/FileList.h"
#include "navigation/PrepareFileList.h"
#include "platform/FileSystem.h"

#include <QLocale>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int FileCount = 100000;
// Odd, so that Median has a true middle value. It must not exceed FileCount, because each run
// indexes names with its own number.
constexpr int Repetitions = 7;

// PrepareFileList requires a start timer, but nothing is to be played here, so arming and
// disarming do nothing.
struct NoTimer : navigation::StartTimer {
    void Arm() override { }
    void Disarm() override { }
};

template<typename F>
double Milliseconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; with 7
// values it returns index 3, the fourth smallest.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    // mkdtemp overwrites the six X characters in place, so this has to be a writable string.
    std::string base = std::filesystem::temp_directory_path().string() + "/bench_filelist_XXXXXX";
    if (!mkdtemp(base.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string start = platform::GetCurrentDir();
    std::printf("locale %s, %d files in %s\n", qPrintable(QLocale::system().name()), FileCount,
                base.c_str());
    // Names 0, 3, 6 and so on end in ".BIN", 33,334 of the 100,000. The check below expects them
    // in the list too, so the extension has to match regardless of case.
    const std::vector<std::string> names = bench::MakeClipFolder(base, FileCount, 20240611, 3);

    std::vector<double> bare;
    std::vector<double> prepared;
    size_t listed = 0;
    for (int run = 0; run < Repetitions; ++run) {
        // Both measurements are taken in every run, so a slow spell of the machine tends to touch
        // both sides of the ratio.
        bare.push_back(Milliseconds([&] {
            std::vector<std::string> read;
            DIR* dir = opendir(base.c_str());
            while (const dirent* entry = readdir(dir))
                read.emplace_back(entry->d_name);
            closedir(dir);
            std::sort(read.begin(), read.end());
            // The bare read filters nothing, so "." and ".." count too: 100,002 names for 100,000
            // clips.
            listed = read.size();
        }));
        prepared.push_back(Milliseconds([&] {
            // A fresh list each time, as a first open of the folder.
            navigation::FileList list(start);
            navigation::FolderPosition position;
            NoTimer timer;
            navigation::PrepareFileList(list, position, timer, base + "/" + names[run]);
            // Indexes start at 0, so a full list ends at 99,999. A mismatch is only reported, and
            // the run's time still counts.
            if (position.FCurrentIndex < 0 || position.FLastIndex != FileCount - 1)
                std::fprintf(stderr, "wrong result: %d of %d\n", position.FCurrentIndex,
                             position.FLastIndex);
        }));
    }
    platform::SetCurrentDir(start);
    std::filesystem::remove_all(base);

    const double bareMs = Median(bare);
    const double preparedMs = Median(prepared);
    std::printf("bare read + sort (%zu names): %.1f ms\n", listed, bareMs);
    std::printf("PrepareFileList:              %.1f ms\n", preparedMs);
    std::printf("ratio: %.2f (median of %d)\n", preparedMs / bareMs, Repetitions);
    return 0;
}
