#include <windows.h>
#include <psapi.h>

#include "platform/process_memory.h"

namespace platform {

ProcessMemory ReadProcessMemory() {
  ProcessMemory memory;
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters)) {
    // The peak working set counts the mapped files' pages, as the peak
    // resident size does on Linux; the private bytes are the process's own.
    memory.PeakKiB = static_cast<long>(counters.PeakWorkingSetSize / 1024);
    memory.PrivateKiB = static_cast<long>(counters.PrivateUsage / 1024);
  }
  return memory;
}

}  // namespace platform
