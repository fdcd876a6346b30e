// The viewer's command line: mimeview [--help | --version | FILE].
#pragma once

#include <string>
#include <vector>

namespace viewer {

struct StartArguments {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    // The message to open, as the bytes the file system names it by; empty for none.
    std::string file;
    // What was wrong with the command line, for Usage.
    std::string problem;
};

// Reads the arguments after the program name, as QApplication leaves them once it has taken
// its own options (-platform, -style, ...) out. The file name stays the bytes it was given:
// it need not be UTF-8. "--" ends the options.
StartArguments ReadStartArguments(const std::vector<std::string>& arguments);

// The texts for --help and --version, and the usage line for a bad command line.
std::string HelpText();
std::string VersionText();
std::string UsageText();

}  // namespace viewer
