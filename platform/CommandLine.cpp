#include "platform/CommandLine.h"

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv[i] && argv[i][0] != '\0'; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

} // namespace platform
