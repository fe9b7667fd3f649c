// This program's own file, and other programs started from it: what `quiver notifications
// install-timer` needs to write a unit that runs this program and to ask systemctl to start it.
// The desktop's are in programs.cpp; the node build's (web/programs.cpp) have neither, and say so.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

/// The file of the running program; empty with `why` when it cannot be told.
std::filesystem::path programFile(std::string& why);

/// Runs a program found on PATH with an argument vector (never a shell) and waits for it. Its
/// exit status, or -1 with `why` when it cannot be started or was stopped by a signal; `why`
/// also says when the status is not 0.
int runProgram(const std::vector<std::string>& args, std::string& why);

}  // namespace platform
