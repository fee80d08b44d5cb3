// The process's memory as the counters report it (STOCK_COUNTERS), for the
// report programs and stockdb alike.
//
// The peak resident memory counts the touched pages of mapped files too;
// those belong to the kernel's page cache, shared with every reader of the
// files. The private memory is the resident memory that is the process's
// own (anonymous pages): what the process costs beyond the cache.
#pragma once

namespace platform {

struct ProcessMemory {
  long PeakKiB = -1;     // -1 when the system does not tell
  long PrivateKiB = -1;
};

ProcessMemory ReadProcessMemory();

}  // namespace platform
