/*
 * Scans the kernel's status text for this process and picks out two sizes.
 */
#include "platform/process_memory.h"

#include <cstdio>

namespace platform {

ProcessMemory ReadProcessMemory() {
  ProcessMemory memory;
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return memory;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    // A line that does not match leaves the field untouched, so -1 survives.
    std::sscanf(line, "VmHWM: %ld kB", &memory.PeakKiB);
    std::sscanf(line, "RssAnon: %ld kB", &memory.PrivateKiB);
  }
  std::fclose(status);
  return memory;
}

}  // namespace platform
