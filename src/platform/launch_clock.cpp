/*
 * Works out the process's age by subtracting its start time, read from /proc/self/stat, from the
 * time since boot.
 */
#include "platform/launch_clock.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

double msSinceLaunch() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // The command name may hold blanks: fields are counted after its closing parenthesis.
  std::size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  unsigned long long startTicks = 0;
  // The closing parenthesis ends field 2, and the start time is field 22.
  int field = 2;
  const char* p = line.c_str() + close + 1;
  while (*p && field < 22) {
    while (*p == ' ') ++p;
    ++field;
    if (field == 22) {
      startTicks = std::strtoull(p, nullptr, 10);
      break;
    }
    while (*p && *p != ' ') ++p;
  }
  timespec now{};
  if (field != 22 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
  // At 100 ticks a second, a start at tick 12345 is 123450 ms; at 123700 ms the age is 250.
  return nowMs - static_cast<double>(startTicks) * 1000.0 / ticksPerSecond;
}

}  // namespace platform
