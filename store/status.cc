#include "store/status.h"

namespace store {
namespace {
bool store_ok = true;
uint16_t store_io_code = 0;
}  // namespace

bool StoreOk() { return store_ok; }
uint16_t StoreIoCode() { return store_io_code; }

namespace internal {
void SetStoreOk(bool ok) { store_ok = ok; }
void SetStoreIoCode(uint16_t code) { store_io_code = code; }
}  // namespace internal

}  // namespace store
