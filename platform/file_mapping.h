// Guards read-only mappings of files that another program may cut short
// while they are mapped.
//
// A file shrunk under a mapping makes the pages past its new end vanish,
// and touching one raises SIGBUS. The handler installed here puts a zero
// page in the vanished one's place, counts the fault and raises the Lost
// flag of the mapping's view (file_view.h); the copy that met it is then
// thrown away, as is every later one from that mapping (the zero pages now
// stand where the file's bytes were), and its caller reads the file as it
// now is (a short read: the store's code 100 on that record). The one thing
// a mapping cannot tell is the tail of the file's last page: bytes past the
// new end but inside the page that holds it read as zeros, as the kernel
// fills that page, until a read reaches a vanished page.
//
// The POSIX file system's mappings (posix_file_system.cc) guard themselves
// with this when their guarded view is first asked for, and so do Windows'
// (windows_file_system.cc), whose guard (windows_file_mapping.cc) takes the
// read fault of a file cut short on a share, or by Wine's Unix side, and
// ends the copy that met it. Single-threaded, as the programs are; up to
// kMaxGuardedMappings at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_view.h"

namespace platform {

constexpr int kMaxGuardedMappings = 64;

// Starts guarding the mapping at `base` of `size` bytes: the view to copy
// out of it through, lost once the file shrinks under it. An empty view
// when it cannot be guarded (no handler, every place taken): the caller
// then reads.
FileView GuardMapping(const uint8_t* base, size_t size);

// Stops guarding it. Called before it is unmapped; its views are no
// longer used.
void UnguardMapping(const uint8_t* base);

// Mapping faults handled since the process started (tests and counters).
int MappingFaults();

}  // namespace platform
