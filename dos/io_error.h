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

// Where a pending error came from. The store reports it on whichever file
// it meets next; the report's line for a batch run names the real cause.
enum class IoDevice {
  kNone,
  kPrinter,
  kOther,
};

// The pending error number, 0 when none.
int PendingIoError();
// Sets the pending error unless one is pending already (the first failure is
// the one reported). Ignores 0.
void RaiseIoError(int error, IoDevice device = IoDevice::kOther);
// Returns the pending error and clears it.
int TakeIoError();
// The last error TakeIoError returned, and its device (0 and kNone before
// any): a step that fails with the error it took failed because of that
// device.
struct TakenIoError {
  int Error;
  IoDevice Device;
};
TakenIoError LastTakenIoError();

}  // namespace platform
