#include "store/key_index.h"

#include <cstring>

#include "store/page_cache.h"
#include "store/status.h"
#include "store/store_codes.h"

namespace store {
namespace {

using internal::SetStoreIoCode;
using internal::SetStoreOk;

void ClearIndex(KeyIndex& index) { std::memset(static_cast<void*>(&index), 0, sizeof index); }

}  // namespace

void CreateKeyIndex(KeyIndex& index, std::string_view name, uint8_t keyLength, bool duplicates) {
  ClearIndex(index);
  internal::BindName(index, name);
  const uint16_t recordLength = IndexRecordLength(keyLength);
  SetStoreIoCode(internal::StoreCodeOf(internal::OpenFileStep(index, true)));
  if (keyLength > kMaxKeyLength) SetStoreIoCode(kKeyTooLong);
  CheckStoreIo(index, 0);
  index.RecordLength = recordLength;
  InitHeader(index, recordLength);
  index.DuplicatesFlag = duplicates;
  index.KeyLength = keyLength;
}

void OpenKeyIndex(KeyIndex& index, std::string_view name, uint8_t keyLength, bool duplicates) {
  ClearIndex(index);
  internal::BindName(index, name);
  const uint16_t recordLength = IndexRecordLength(keyLength);
  const int error = internal::OpenFileStep(index, false);
  SetStoreIoCode(internal::StoreCodeOf(error));
  SetStoreOk(error == 0);
  if (error != 0) return;

  if (keyLength > kMaxKeyLength) {
    SetStoreIoCode(kKeyTooLong);
    CheckStoreIo(index, 0);
  }
  index.RecordLength = recordLength;  // the unit the header is read with
  LoadHeader(index);
  if (index.RecordLength != recordLength) {
    SetStoreIoCode(kPageLengthMismatch);
    CheckStoreIo(index, 0);
  }
  index.DuplicatesFlag = duplicates;
  index.KeyLength = keyLength;
  index.TreeRoot = index.RootPage;
  index.CursorDepth = 0;
}

void CloseKeyIndex(KeyIndex& index) {
  ReleaseIndexPages(index);
  CloseRecordFile(index);
}

}  // namespace store
