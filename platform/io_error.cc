#include "platform/io_error.h"

namespace platform {
namespace {

int pending = 0;

}  // namespace

int PendingIoError() { return pending; }

void RaiseIoError(int error) {
  if (pending == 0) pending = error;
}

int TakeIoError() {
  int error = pending;
  pending = 0;
  return error;
}

}  // namespace platform
