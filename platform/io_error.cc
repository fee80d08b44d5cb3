/*
 * Keeps one number where zero means free: raising 5, then 7, makes TakeIoError return 5.
 */
#include "platform/io_error.h"

namespace platform {
namespace {

int Pending = 0;

}  // namespace

int PendingIoError() { return Pending; }

void RaiseIoError(int error) {
  if (Pending == 0) Pending = error;
}

int TakeIoError() {
  int error = Pending;
  Pending = 0;
  return error;
}

}  // namespace platform
