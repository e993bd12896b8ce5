#pragma once

#include <QStringList>

#include <string>
#include <vector>

namespace testsupport {

// The viewer's arguments for a command line of "reelmond" followed by these, as main()
// takes them from argv.
std::vector<std::string> ArgumentsOf(const QStringList& afterProgramName);

} // namespace testsupport
