/*
 * Puts the store in its starting state: status cleared, memory checked, buffers allocated, then
 * counters; any shortage ends in the fatal report.
 */
#include "store/start_store.h"

#include "dos/system.h"
#include "store/counters.h"
#include "store/fatal_report.h"
#include "store/page_cache.h"
#include "store/record_file.h"
#include "store/status.h"
#include "store/store_codes.h"

namespace store {

// Holds for 29 pages: 29 * 2198 + 29 * 2 + 2198 = 65998.
static_assert(StoreMemoryNeed ==
              PageCacheSize * kHeaderScratchSize + PageCacheSize * sizeof(uint16_t) + kHeaderScratchSize);
static_assert(kStoreAllocation == kPageCacheBytes + kHeaderScratchSize);

void StartStore() {
  internal::SetStoreOk(true);
  internal::SetStoreIoCode(0);
  // A failed allocation counts as too little memory, whatever the total said.
  if (platform::FreeMemory() < StoreMemoryNeed || !SetUpPageCache() || !AllocateHeaderScratch()) {
    internal::SetStoreIoCode(kOutOfMemory);
    ReportFatalStoreError("", 0);
  }
  EnableCountersIfAsked();
}

}  // namespace store
