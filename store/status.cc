/*
 * Holds the last outcome in two file-local variables; each setter overwrites one and leaves the
 * other as it was.
 */
#include "store/status.h"

namespace store {
namespace {
bool LastStepOk = true;
uint16_t LastStepIoCode = 0;
}  // namespace

bool StoreOk() { return LastStepOk; }
uint16_t StoreIoCode() { return LastStepIoCode; }

namespace internal {
void SetStoreOk(bool ok) { LastStepOk = ok; }
void SetStoreIoCode(uint16_t code) { LastStepIoCode = code; }
}  // namespace internal

}  // namespace store
