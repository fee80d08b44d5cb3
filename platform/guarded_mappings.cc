/*
 * Keeps mappings in a fixed array, where a non-null Base marks a slot as taken. GuardMapping has
 * the handler installed before it fills a slot; Holding finds that slot by address, and Lose
 * raises the flag its views point at.
 */
#include "platform/guarded_mappings.h"

#include <atomic>

#include "platform/file_mapping.h"

namespace platform::guarded_mappings {
namespace {

Mapping Mappings[kMaxGuardedMappings];
volatile std::sig_atomic_t FaultCount = 0;

}  // namespace

FileView Add(const uint8_t* base, size_t size) {
  for (Mapping& mapping : Mappings) {
    if (mapping.Base != nullptr) continue;
    mapping.Size = size;
    // Remove leaves the flag as it was, so a reused slot may still have it raised.
    mapping.Lost = 0;
    // The size and flag in place before a handler can find the base.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    mapping.Base = base;
    return FileView{base, size, &mapping.Lost};
  }
  return {};
}

void Remove(const uint8_t* base) {
  for (Mapping& mapping : Mappings) {
    if (mapping.Base != base || base == nullptr) continue;
    // Cleared first, so that a handler running between these steps passes the slot over.
    mapping.Base = nullptr;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    mapping.Size = 0;
  }
}

Mapping* Holding(const uint8_t* address) {
  for (Mapping& mapping : Mappings) {
    // The end is exclusive: base 0x1000 with size 0x2000 holds 0x2fff, not 0x3000.
    if (mapping.Base != nullptr && address >= mapping.Base && address < mapping.Base + mapping.Size) return &mapping;
  }
  return nullptr;
}

void Lose(Mapping& mapping) {
  mapping.Lost = 1;
  FaultCount = FaultCount + 1;
}

int Faults() { return FaultCount; }

}  // namespace platform::guarded_mappings

namespace platform {

FileView GuardMapping(const uint8_t* base, size_t size) {
  if (base == nullptr || size == 0 || !guarded_mappings::InstallHandler()) return {};
  return guarded_mappings::Add(base, size);
}

void UnguardMapping(const uint8_t* base) { guarded_mappings::Remove(base); }

int MappingFaults() { return guarded_mappings::Faults(); }

}  // namespace platform
