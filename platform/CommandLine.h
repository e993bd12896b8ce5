#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, as the caller (shell, launcher) split them. The
// count stops before the first empty argument; an argument has no length limit.
std::vector<std::string> CommandLineArguments(int argc, const char* const* argv);

} // namespace platform
