#include "store/counters.h"

#include <sys/resource.h>

#include <cinttypes>
#include <cstdio>

#include "platform/env.h"
#include "platform/printer.h"
#include "platform/system.h"
#include "store/record_file.h"

namespace store {
namespace {

void PrintReads(const char* name, uint64_t reads) { std::fprintf(stderr, " %s %" PRIu64 ";", name, reads); }

// The process's own memory: the resident pages that are not a file's. The
// peak resident memory also counts the touched pages of the mapped stock
// files, which belong to the kernel's page cache.
long PrivateMemoryKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  long own = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) std::sscanf(line, "RssAnon: %ld kB", &own);
  std::fclose(status);
  return own;
}

void PrintCounters() {
  std::fprintf(stderr, "counters: records read");
  internal::VisitRecordReads(PrintReads);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, " printer writes %zu; peak memory %ld KiB; private memory %ld KiB\n",
               platform::PrinterDeviceWrites(), usage.ru_maxrss, PrivateMemoryKiB());
}

}  // namespace

void EnableCountersIfAsked() {
  const char* asked = platform::CurrentEnv()->Setting("STOCK_COUNTERS");
  if (asked != nullptr && asked[0] != '\0') platform::SetEndReport(PrintCounters);
}

}  // namespace store
