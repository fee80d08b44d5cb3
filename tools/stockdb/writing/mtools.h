// mtools, the FAT writer through which stockdb writes into a disk image:
// our own reader (fat/fat_volume.h) only reads, and a second FAT
// writer of our own would be a second way to damage a user's only copy.
//
// Each tool runs as a child process with its arguments as they are (no
// shell), standard input empty, so that a question about a name clash can
// never wait for an answer, and MTOOLS_SKIP_CHECK set, as the images of DOS
// disks often have a geometry mtools would otherwise doubt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stockdb::mtools {

// The -i argument for a volume at `volumeOffset` bytes into `image`:
// "c.img", or "c.img@@1048576" for a partition.
std::string ImageArgument(const std::string& image, uint64_t volumeOffset);

// The volume's path of `name` in `directory` (names separated by / or \,
// "" for the root): "::/STOCK/CODEX.IDX".
std::string VolumePath(std::string_view directory, std::string_view name);

// Runs `tool` ("mcopy", "mren", "mdel", found on PATH) with `arguments`.
// True when it exits 0; otherwise false with what went wrong in *error (its
// own last line on standard error, or why it could not be started).
bool Run(const char* tool, const std::vector<std::string>& arguments, std::string* error);

// The command as a user types it into a shell, each argument quoted where
// the shell would take it otherwise: for the hints in messages.
std::string CommandLine(const char* tool, const std::vector<std::string>& arguments);

}  // namespace stockdb::mtools
