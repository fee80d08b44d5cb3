/*
 * Holds one error number and its device until TakeIoError empties the slot, keeping a copy for
 * LastTakenIoError.
 */
#include "dos/io_error.h"

namespace platform {
namespace {

int Pending = 0;
IoDevice PendingDevice = IoDevice::kNone;
TakenIoError Taken{0, IoDevice::kNone};

}  // namespace

int PendingIoError() { return Pending; }

void RaiseIoError(int error, IoDevice device) {
  if (Pending != 0 || error == 0) return;
  Pending = error;
  PendingDevice = device;
}

int TakeIoError() {
  const int error = Pending;
  // A take with nothing pending leaves the earlier record in place.
  if (error != 0) Taken = {error, PendingDevice};
  Pending = 0;
  PendingDevice = IoDevice::kNone;
  return error;
}

TakenIoError LastTakenIoError() { return Taken; }

}  // namespace platform
