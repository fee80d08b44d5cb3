// File names as DOS resolves them, in a Linux directory.
//
// Under DOS a name was never case-sensitive: a program asking for
// stockdat.dta opened STOCKDAT.DTA. A database copied from a DOS disk, or
// written by the maintaining program in an emulator over a Linux directory,
// keeps its names in upper case (or in any case), so the stock files are
// looked for the same way:
//
//   - the exact name wins when a file of that name exists;
//   - otherwise the one name that equals it when ASCII letters are compared
//     without case;
//   - two or more such names and no exact one: nothing is guessed, and the
//     lookup fails with kNameNotUnique (ENOTUNIQ), naming the first two it met.
//
// On Windows, which finds names in any case itself, the name found is the
// one the directory holds, in its own case, as on Linux.
//
// Only the last component of a path is resolved; the directories above it
// are taken as written. A directory that cannot be listed (search permission
// but no read permission) can answer only for the exact name. Directories
// are looked at and listed through the installed FileSystem
// (file_system.h).
#pragma once

#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The longest path and name a look-up takes, in bytes of UTF-8: Linux's
// limits, and on Windows its 255 UTF-16 units of a name.
inline constexpr size_t kMaxPathLength = 4096;
#ifdef _WIN32
inline constexpr size_t kMaxNameLength = 255 * 3;
#else
inline constexpr size_t kMaxNameLength = NAME_MAX;
#endif

// What a look-up of a name that several names match in other case, and
// none exactly, fails with: Linux's ENOTUNIQ, where the system has it, else
// a number no call of the system gives.
#ifdef ENOTUNIQ
inline constexpr int kNameNotUnique = ENOTUNIQ;
#else
inline constexpr int kNameNotUnique = 76;
#endif

struct DosName {
  // The name in the directory: the exact one, the one in other case, or,
  // when there is neither, the name asked for.
  char Found[kMaxNameLength + 1];
  // With kNameNotUnique: a second name that matches as well as Found.
  char Other[kMaxNameLength + 1];
};

// Looks for `name` in `directory` ("" for the working directory). 0 with
// Found set when a file of that name exists; ENOENT when none does (Found is
// then `name`); kNameNotUnique when several do in other case and none exactly;
// ENAMETOOLONG for a name longer than a directory entry holds; the error of
// the look at the exact name, or of the listing, where either fails
// otherwise (EACCES, ENOTDIR, EIO).
int FindDosName(const char* directory, const char* name, DosName* found);

// The same for a path: its last component looked for in the directory the
// path names. On 0, `resolved` (of `size` bytes) holds the path with the
// name found; ENAMETOOLONG when it does not fit.
int ResolveDosPath(const char* path, char* resolved, size_t size, DosName* found);

// The directories directly inside `directory` ("" for the working
// directory) that hold a file `name`, as FindDosName finds it: where a user
// who named the directory above a database meant to point. Their names in
// the order of the byte values, so that a message lists them the same way
// on every run; empty when the directory cannot be listed.
std::vector<std::string> DirectoriesHolding(const char* directory, const char* name);

}  // namespace platform
