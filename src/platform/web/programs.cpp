// The node build runs inside node: no timer can start it as a program of its own, and it starts
// no programs.
#include "platform/programs.h"

namespace platform {

std::filesystem::path programFile(std::string& why) {
  why = "this build runs inside node, and a timer cannot start it as a program of its own";
  return {};
}

int runProgram(const std::vector<std::string>& args, std::string& why) {
  why = (args.empty() ? std::string("a program") : args[0]) + ": this build starts no programs";
  return -1;
}

}  // namespace platform
