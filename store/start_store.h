// Store start-up: run once at process start, after the console is ready and
// before the printer stream is opened or any file is touched.
#pragma once

#include <cstddef>

namespace store {

// What the free-memory check asks for: the page buffers as page records,
// their recency list and HeaderScratch.
constexpr size_t StoreMemoryNeed = 65998;
// What StartStore really allocates (70,102 bytes): the cache holds its pages
// unpacked (kPageCacheBytes, page_cache.h), then HeaderScratch. Fixed at
// compile time, so that the figure here cannot drift from the structures.
constexpr size_t kStoreAllocation = 67904 + 2198;

// Resets StoreOk (true) and StoreIoCode (0) and allocates the store's buffers,
// which then live until the process ends. Too little memory ends the program
// through the fatal report with code 1005 and no file name. Running it again
// (tests, a fuzzer) clears the cache and reuses the buffers.
void StartStore();

}  // namespace store
