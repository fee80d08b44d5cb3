// The file steps that rebuild and export share when they write a file beside
// the one it will replace.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace stockdb {

// Writes all `length` bytes at `offset`; false with errno set when it cannot
// (a write that takes nothing counts as ENOSPC).
bool WriteAll(int fd, const uint8_t* bytes, size_t length, off_t offset);

// Makes a rename or link in `directory` ("" for the working directory)
// durable; a directory that cannot be opened is passed over.
void SyncDirectory(const std::string& directory);

// The mode a newly created file gets here (0666 less the umask): mkstemp's
// temporary files are private until they take a file's place.
mode_t NewFileMode();

}  // namespace stockdb
