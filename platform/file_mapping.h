// Read-only views of open files, so that reading a record costs a copy from
// memory rather than a system call.
//
// PosixEnv maps each file it opens and serves ReadAt from the mapping where
// the range lies inside it; everything else (a file that cannot be mapped,
// bytes the file gained after the mapping was made) is read with pread.
// Writes always go through pwrite: the mapping is MAP_SHARED, so it sees
// them as the page cache does.
//
// A file that another program shrinks while it is mapped makes the pages
// past its new end vanish, and touching one raises SIGBUS. The handler
// installed here puts a zero page in the vanished one's place and counts
// the fault; the copy that met it is then thrown away, the mapping dropped,
// and the read done again with pread, which sees the file as it now is (a
// short read: the store's code 100 on that record). The one thing a mapping
// cannot tell is the tail of the file's last page: bytes past the new end
// but inside the page that holds it read as zeros, as the kernel fills that
// page, until a read reaches a vanished page.
//
// Single-threaded, as the programs are. Up to kMaxMappedHandle descriptors.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kMaxMappedHandle = 64;

// Maps the first `size` bytes of descriptor fd read-only. False (nothing
// mapped) when it cannot be: size 0, a descriptor past kMaxMappedHandle, or
// a file the kernel refuses to map (a pipe, some file systems).
bool MapFile(int fd, int64_t size);

// Drops fd's mapping, if any. Called before the descriptor is closed.
void UnmapFile(int fd);

// Copies n bytes at offset from fd's mapping into buf. False when fd has no
// mapping covering the whole range, or when the file shrank under it while
// copying (the mapping is then dropped): the caller reads with pread.
bool CopyFromMapping(int fd, int64_t offset, void* buf, size_t n);

// Mapping faults handled since the process started (tests and counters).
int MappingFaults();

}  // namespace platform
