/*
 * Sorts the arguments in one pass, where the first help, version or unknown option decides the
 * result at once and later arguments go unread. File names are only gathered on the way and
 * counted after the pass.
 */
#include "CommandLine.h"

namespace viewer {

StartArguments ReadStartArguments(const std::vector<std::string>& arguments)
{
    StartArguments start;
    bool options = true;
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        // Only the first "--" is dropped; after it, "-v" or a second "--" is a file name.
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            start.action = StartArguments::Action::Help;
            return start;
        } else if (options && (argument == "-v" || argument == "--version")) {
            start.action = StartArguments::Action::Version;
            return start;
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            start.action = StartArguments::Action::Usage;
            start.problem = "unknown option " + argument;
            return start;
        } else {
            // A lone "-" lands here too, as the option test above needs a second character.
            files.push_back(argument);
        }
    }
    // "a b" is refused here, but "a b --help" has already returned Help.
    if (files.size() > 1) {
        start.action = StartArguments::Action::Usage;
        start.problem = "one message file at most";
        return start;
    }
    if (!files.empty())
        start.file = files.front();
    return start;
}

std::string UsageText() { return "usage: mimeview [--help | --version | FILE]\n"; }

std::string HelpText()
{
    return UsageText() +
           "Shows a mail message decoded and saves its attachments.\n"
           "\n"
           "  FILE           the message file to open\n"
           "  -h, --help     shows this help\n"
           "  -v, --version  shows the version\n";
}

std::string VersionText() { return std::string("mimeview ") + MIMEVIEW_VERSION + "\n"; }

}  // namespace viewer
