// Copies out of read-only mappings of files that another program may cut
// short while they are mapped.
//
// A file shrunk under a mapping makes the pages past its new end vanish,
// and touching one raises SIGBUS. The handler installed here puts a zero
// page in the vanished one's place and counts the fault; the copy that met
// it is then thrown away, and its caller reads the file as it now is (a
// short read: the store's code 100 on that record). The one thing a mapping
// cannot tell is the tail of the file's last page: bytes past the new end
// but inside the page that holds it read as zeros, as the kernel fills that
// page, until a read reaches a vanished page.
//
// The POSIX file system's mappings (posix_file_system.cc) guard themselves
// with this on their first CopyOut. Single-threaded, as the programs are;
// up to kMaxGuardedMappings at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kMaxGuardedMappings = 64;

// Starts guarding the mapping at `base` of `size` bytes. False when it
// cannot be (no handler, every place taken): the caller then reads.
bool GuardMapping(const uint8_t* base, size_t size);

// Stops guarding it. Called before it is unmapped.
void UnguardMapping(const uint8_t* base);

// Copies n bytes at offset of a guarded mapping into buf. False when the
// range is not inside it, or the file shrank under it while copying.
bool CopyGuarded(const uint8_t* base, size_t size, uint64_t offset, void* buf, size_t n);

// Mapping faults handled since the process started (tests and counters).
int MappingFaults();

}  // namespace platform
