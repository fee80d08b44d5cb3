// A file cut short by someone this process's system cannot refuse, while
// the process has it mapped: what the mapping guard (platform/file_mapping.h)
// is for.
//
// On POSIX any other program cuts it (truncate). Windows refuses to cut a
// file a view of which is mapped on this machine, so there only another
// machine does: the server of a share, or, under Wine, its Unix side, which
// is what this asks for (the Linux truncate call, made straight to the
// kernel, on the file's Unix name). On Windows itself, without a share to
// hand, there is no such cut: the tests that need one skip, saying why.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// Empty where a file can be cut from outside here; otherwise why not.
std::string NoOutsideCut();

// Sets the file's size to `size` as another program (or machine) would;
// false when it could not.
bool CutFromOutside(const std::string& path, int64_t size);

}  // namespace testing_support
