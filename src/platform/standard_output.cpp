/*
 * Duplicates descriptor 1, then points the original at standard error.
 */
#include "platform/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::FILE* takeStandardOutput() {
  int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  std::FILE* out = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!out) return nullptr;
  // Flushed first, or text still buffered would come out on standard error.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  return out;
}

}  // namespace platform
