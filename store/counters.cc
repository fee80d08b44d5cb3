/*
 * Registers a report for the end of the process, which gathers usage figures into one line and
 * writes it to the error output. PrintCounters empties the shared buffer, has PrintReads called
 * back for the record counts, then adds the printer, speaker and memory figures. Both add their
 * text through Append, so call order is the order of the line.
 */
#include "store/counters.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "platform/env.h"
#include "dos/printer.h"
#include "platform/process_memory.h"
#include "dos/speaker.h"
#include "dos/system.h"
#include "store/record_file.h"

namespace store {
namespace {

// The line is built in a fixed buffer and goes out through the machine, as
// every other output does: a fake machine sees it too.
char Line[1024];
size_t LineLength = 0;

void Append(const char* text) {
  const int n = std::snprintf(Line + LineLength, sizeof Line - LineLength, "%s", text);
  // snprintf returns the length it wanted, not what fitted, hence the cap: 40 characters at 1000
  // leave 1023, and later text is dropped.
  if (n > 0) LineLength = std::min(sizeof Line - 1, LineLength + static_cast<size_t>(n));
}

void PrintReads(const char* name, uint64_t reads) {
  char part[128];
  std::snprintf(part, sizeof part, " %s %" PRIu64 ";", name, reads);
  Append(part);
}

void PrintCounters() {
  LineLength = 0;
  Append("counters: records read");
  internal::VisitRecordReads(PrintReads);
  const platform::ProcessMemory memory = platform::ReadProcessMemory();
  char rest[256];
  std::snprintf(rest, sizeof rest,
                " printer writes %zu; speaker waits %lld ms; peak memory %ld KiB; private memory %ld KiB\n",
                platform::PrinterDeviceWrites(), platform::SpeakerWaitedMilliseconds(), memory.PeakKiB,
                memory.PrivateKiB);
  Append(rest);
  platform::CurrentEnv()->WriteErrorOutput(Line, LineLength);
}

}  // namespace

void EnableCountersIfAsked() {
  const char* asked = platform::CurrentEnv()->Setting("STOCK_COUNTERS");
  if (asked != nullptr && asked[0] != '\0') platform::SetEndReport(PrintCounters);
}

}  // namespace store
