// The balance runs are child processes of this program on a thread pool: the node build has
// neither, and says so.
#include <cstdio>

#include "app/options.h"
#include "tools/balance.h"

namespace app {

int runBalanceCommand(const BalanceSettings&, std::FILE*) {
  std::fprintf(stderr, "quiver: balance is not in this build (run the desktop's quiver balance)\n");
  return kUsageExit;
}

}  // namespace app
