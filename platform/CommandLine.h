#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, as the caller (shell, launcher) split them. The
// count stops before the first empty argument; an argument has no length limit.
std::vector<std::string> CommandLineArguments(int argc, const char* const* argv);

// What the command line asks of the program.
enum class Request {
    Run,     // the window, with the arguments as they are counted
    Help,    // print the usage and end
    Version, // print the name and version and end
};

struct Invocation {
    Request request = Request::Run;
    std::vector<std::string> arguments; // for Run: the viewer's arguments
};

// arguments: as CommandLineArguments gives them. "--help" or "--version" as the one argument
// asks for that text. Otherwise every argument is the viewer's, except a leading "--", which
// only says that no option follows (a clip may begin with "-") and is not counted.
Invocation ReadInvocation(std::vector<std::string> arguments);

} // namespace platform
