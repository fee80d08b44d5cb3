#include "store/counters.h"

#include <cinttypes>
#include <cstdio>

#include "platform/env.h"
#include "platform/printer.h"
#include "platform/process_memory.h"
#include "platform/speaker.h"
#include "platform/system.h"
#include "store/record_file.h"

namespace store {
namespace {

void PrintReads(const char* name, uint64_t reads) { std::fprintf(stderr, " %s %" PRIu64 ";", name, reads); }

void PrintCounters() {
  std::fprintf(stderr, "counters: records read");
  internal::VisitRecordReads(PrintReads);
  const platform::ProcessMemory memory = platform::ReadProcessMemory();
  std::fprintf(stderr, " printer writes %zu; speaker waits %lld ms; peak memory %ld KiB; private memory %ld KiB\n",
               platform::PrinterDeviceWrites(), platform::SpeakerWaitedMilliseconds(), memory.PeakKiB,
               memory.PrivateKiB);
}

}  // namespace

void EnableCountersIfAsked() {
  const char* asked = platform::CurrentEnv()->Setting("STOCK_COUNTERS");
  if (asked != nullptr && asked[0] != '\0') platform::SetEndReport(PrintCounters);
}

}  // namespace store
