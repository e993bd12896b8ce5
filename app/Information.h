#pragma once

#include "platform/CommandLine.h"

namespace app {

// Prints the text a Help or Version request asks for on standard output and returns the exit
// code. Needs no display; help2man builds the manual page from these texts.
int PrintInformation(platform::Request request);

} // namespace app
