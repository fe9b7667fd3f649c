// Node's runner cannot duplicate its standard streams, and nothing in it but the results writes
// to standard output.
#include "platform/standard_output.h"

namespace platform {

std::FILE* takeStandardOutput() { return stdout; }

}  // namespace platform
