/*
 * Lays the strings out as an argc and argv and parses those. The byte arrays own the text argv
 * points to, so they must outlive the parse.
 */
#include "Arguments.h"

#include "platform/CommandLine.h"

namespace testsupport {

std::vector<std::string> ArgumentsOf(const QStringList& afterProgramName)
{
    std::vector<QByteArray> storage { "reelmond" };
    for (const QString& argument : afterProgramName)
        storage.push_back(argument.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& argument : storage)
        argv.push_back(argument.constData());
    // The closing null is not counted: two arguments give a count of 3 and four pointers.
    argv.push_back(nullptr);
    return platform::CommandLineArguments(int(storage.size()), argv.data());
}

} // namespace testsupport
