// mtools, the FAT writer through which stockdb writes into a disk image:
// our own reader (fat/fat_volume.h) only reads, and a second FAT
// writer of our own would be a second way to damage a user's only copy.
//
// Each tool runs as a child process with its arguments as they are (no
// shell), standard input empty, so that a question about a name clash can
// never wait for an answer, and MTOOLS_SKIP_CHECK set, as the images of DOS
// disks often have a geometry mtools would otherwise doubt. Each runs for a
// time limit at most: mtools has been seen to spin for ever on a damaged
// FAT, and a writer that waits for it for ever holds the user's only copy
// of the database half written.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace stockdb::mtools {

// The -i argument for a volume at `volumeOffset` bytes into `image`:
// "c.img", or "c.img@@1048576" for a partition.
std::string ImageArgument(const std::string& image, uint64_t volumeOffset);

// The volume's path of `name` in `directory` (names separated by / or \,
// "" for the root): "::/STOCK/CODEX.IDX".
std::string VolumePath(std::string_view directory, std::string_view name);

// How long a tool that moves `bytes` into the image may take before it
// counts as hung: a base for reading the FAT and the directory, and more
// for each MiB (mtools.cc says why these figures).
std::chrono::milliseconds TimeLimit(uint64_t bytes);

// Runs `tool` ("mcopy", "mren", "mdel", found on PATH) with `arguments`
// (an image named by "-i IMAGE"), moving `bytes` into the image, for
// TimeLimit(bytes) at most. Success when it exits 0; otherwise what went
// wrong, in words, as the status's detail (its own last line on standard
// error, or why it could not be started, or that it was stopped): kInvalid,
// as the image place says a tool's failure, no error number of ours.
//
// A tool still running at its limit is killed, its whole process group, and
// from then on no other tool runs in this process (each Run fails at once):
// mtools that hangs on an image will hang on it again, and every write more
// into an image left half written by a killed writer may damage it more.
base::Status Run(const char* tool, const std::vector<std::string>& arguments, uint64_t bytes);

// Whether a tool was stopped at its limit, and the line that says so:
// "mtools did not finish: mdel -i c.img ::/STOCK/CODEX.BAK ran past its
// limit of 10 seconds and was stopped; the image may be damaged: fsck.fat
// -n c.img checks it (and changes nothing)".
bool Stopped();
const std::string& StoppedLine();

// The command that checks the FAT of the volume `imageArgument` names (as
// ImageArgument gives it) and changes nothing: "fsck.fat -n c.img", or for
// a partition, which fsck.fat cannot be given an offset into, the same on
// a device that losetup makes of it.
std::string FsckCommand(const std::string& imageArgument);

// The command as a user types it into a shell, each argument quoted where
// the shell would take it otherwise: for the hints in messages.
std::string CommandLine(const char* tool, const std::vector<std::string>& arguments);

}  // namespace stockdb::mtools
