// Standard output for a command's results alone.
#pragma once

#include <cstdio>

namespace platform {

/// Returns a private copy of standard output for a command's results (dumps, level lines, CSV
/// rows); whatever else a library might print to standard output goes to standard error from
/// now on. nullptr when standard output is not open. Node's runner cannot duplicate its standard
/// streams, and nothing in it but the results writes to standard output: there it is standard
/// output itself (web/standard_output.cpp).
std::FILE* takeStandardOutput();

}  // namespace platform
