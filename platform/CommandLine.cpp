/*
 * Turns argv into a list of arguments, then decides whether they ask for a text or for a run.
 */
#include "platform/CommandLine.h"

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv[i] && argv[i][0] != '\0'; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

Invocation ReadInvocation(std::vector<std::string> arguments)
{
    if (arguments.size() == 1 && arguments.front() == "--help")
        return { Request::Help, { } };
    if (arguments.size() == 1 && arguments.front() == "--version")
        return { Request::Version, { } };
    // Only the first "--" goes. "-- --help" has two arguments, so it passes the tests above and
    // runs with "--help" as an argument.
    if (!arguments.empty() && arguments.front() == "--")
        arguments.erase(arguments.begin());
    return { Request::Run, std::move(arguments) };
}

} // namespace platform
