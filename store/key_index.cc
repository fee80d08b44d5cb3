/*
 * Sets up and closes index handles on top of the record file steps. Each handle is zeroed first,
 * so a new index has TreeRoot 0, the empty tree. Opening copies the header's RootPage into
 * TreeRoot; closing copies it back.
 */
#include "store/key_index.h"

#include <cstring>

#include "store/page_cache.h"
#include "store/status.h"
#include "store/store_codes.h"

namespace store {
namespace {

using internal::SetStoreIoCode;

void ClearIndex(KeyIndex& index) { std::memset(static_cast<void*>(&index), 0, sizeof index); }

uint16_t KeyLengthFault(uint8_t keyLength) { return keyLength > MaxKeyLength ? kKeyTooLong : kStoreSuccess; }

}  // namespace

void CreateKeyIndex(KeyIndex& index, std::string_view name, uint8_t keyLength, bool duplicates) {
  ClearIndex(index);
  // Unlike a data file, an index that cannot be created ends the program.
  SetStoreIoCode(internal::StoreCodeOf(internal::CreateNewFile(index, name)));
  // A failed create ends the program in here, before any header is written.
  internal::StartNewFile(index, IndexRecordLength(keyLength), KeyLengthFault(keyLength));
  index.DuplicatesFlag = duplicates;
  index.KeyLength = keyLength;
}

void OpenKeyIndex(KeyIndex& index, std::string_view name, uint8_t keyLength, bool duplicates) {
  ClearIndex(index);
  if (!internal::OpenExistingFile(index, name, IndexRecordLength(keyLength), KeyLengthFault(keyLength),
                                  kPageLengthMismatch)) {
    return;
  }
  index.DuplicatesFlag = duplicates;
  index.KeyLength = keyLength;
  index.TreeRoot = index.RootPage;
  index.CursorDepth = 0;
}

void CloseKeyIndex(KeyIndex& index) {
  // Must precede the close, which compares RootPage with the stored header to decide on a rewrite.
  ReleaseIndexPages(index);
  CloseRecordFile(index);
}

}  // namespace store
