// Windows error codes (GetLastError) as the errno values the Env and the
// FileSystem speak everywhere: the callers above tell apart a missing file,
// a refused one and a full disk the same way on every machine.
#pragma once

namespace platform {

// EIO for an error that no errno value names better.
int ErrnoOfWindowsError(unsigned long error);

}  // namespace platform
