// The pending I/O error.
//
// One error number is shared by all file and device input and output of the
// process, as on the machine these programs were written for. A failed
// printer write (or a failed printer open) leaves its number pending; while it
// is pending, further console and printer output is dropped; the store takes
// it as the result of its next file step, which ends the program through the
// fatal report with that number.
#pragma once

namespace platform {

// The pending error number, 0 when none.
int PendingIoError();
// Sets the pending error unless one is pending already (the first failure is
// the one reported). Ignores 0.
void RaiseIoError(int error);
// Returns the pending error and clears it.
int TakeIoError();

}  // namespace platform
