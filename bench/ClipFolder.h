#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace bench {

// Makes count empty clips in folder, named like "clip_Xq3b9KzA.bin": random letters of both
// cases, so the case-free order differs from the byte order, and the same names for the same
// seed. Every upperEvery-th name ends in ".BIN" (none when 0). Returns the names.
inline std::vector<std::string> MakeClipFolder(const std::string& folder, size_t count,
                                               unsigned seed, size_t upperEvery = 0)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937 random(seed);
    std::vector<std::string> names;
    while (names.size() < count) {
        std::string name = "clip_";
        for (int k = 0; k < 10; ++k)
            name += alphabet[random() % (sizeof alphabet - 1)];
        name += upperEvery > 0 && names.size() % upperEvery == 0 ? ".BIN" : ".bin";
        const int fd = open((folder + "/" + name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0)
            continue; // a name drawn twice
        close(fd);
        names.push_back(name);
    }
    return names;
}

} // namespace bench
