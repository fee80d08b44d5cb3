// The table of guarded mappings (file_mapping.h) that both systems' fault
// handlers read: the SIGBUS handler on POSIX (file_mapping.cc), the
// vectored exception handler on Windows (windows_file_mapping.cc). Plain
// data and no calls, so that a handler may walk it while the copy it
// interrupted waits. GuardMapping and the rest of file_mapping.h are
// written once, here, over the one call each system gives: its handler's
// install.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "platform/file_view.h"

namespace platform::guarded_mappings {

struct Mapping {
  const uint8_t* Base = nullptr;
  size_t Size = 0;
  volatile std::sig_atomic_t Lost = 0;  // the flag of the mapping's views
};

// A place in the table for the mapping at `base` of `size` bytes, and the
// view to copy out of it through; an empty view when every place is taken.
FileView Add(const uint8_t* base, size_t size);
// Frees the mapping's place.
void Remove(const uint8_t* base);
// The guarded mapping that holds `address`, or nullptr. Safe in a handler.
Mapping* Holding(const uint8_t* address);
// Marks `mapping` lost and counts the fault. Safe in a handler.
void Lose(Mapping& mapping);
// The faults counted since the process started.
int Faults();

// Installs this system's fault handler once: false where none can guard a
// mapping, and every file is then read with its own reads.
bool InstallHandler();

}  // namespace platform::guarded_mappings
