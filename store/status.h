// The store's status: two process-wide values that every store operation
// reports through, shared by all open files.
//
//   StoreOk      after an open or create: whether the file could be opened or
//                created; after a key-order step: whether an entry was found.
//                Record reads, writes and close leave it as it was.
//   StoreIoCode  result of the last I/O step: 0, an operating system error
//                number, or a store code (store_codes.h).
//
// Only the store sets them; everyone may read them.
#pragma once

#include <cstdint>

namespace store {

bool StoreOk();
uint16_t StoreIoCode();

namespace internal {
void SetStoreOk(bool ok);
void SetStoreIoCode(uint16_t code);
}  // namespace internal

}  // namespace store
