#include "store/key_index.h"

#include <cerrno>
#include <cstring>

#include "platform/env.h"
#include "platform/io_error.h"
#include "store/page_cache.h"
#include "store/status.h"
#include "store/store_codes.h"

namespace store {
namespace {

using internal::SetStoreIoCode;
using internal::SetStoreOk;

void ClearIndex(KeyIndex& index) { std::memset(static_cast<void*>(&index), 0, sizeof index); }

uint16_t ErrorCode(int error) {
  if (error == 0) return 0;
  return error > 0 && error <= 0xFFFF ? static_cast<uint16_t>(error) : static_cast<uint16_t>(EIO);
}

}  // namespace

void CreateKeyIndex(KeyIndex& index, std::string_view name, uint8_t keyLength, bool duplicates) {
  ClearIndex(index);
  internal::BindName(index, name);
  const uint16_t recordLength = IndexRecordLength(keyLength);
  int error = platform::TakeIoError();
  if (error == 0) error = platform::CurrentEnv()->CreateNew(index.Name, &index.Handle);
  index.IsOpen = error == 0;
  SetStoreIoCode(error == 0 ? 0 : ErrorCode(error));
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
  int error = platform::TakeIoError();
  if (error == 0) error = platform::CurrentEnv()->OpenExisting(index.Name, &index.Handle);
  index.IsOpen = error == 0;
  SetStoreIoCode(error == 0 ? 0 : ErrorCode(error));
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
