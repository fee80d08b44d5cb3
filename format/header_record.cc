/*
 * Converts the header record between struct and little-endian bytes at fixed offsets; neither
 * direction checks the values.
 */
#include "format/header_record.h"

#include <cstring>

#include "format/little_endian.h"

namespace format {

HeaderRecord DecodeHeader(const uint8_t* bytes) {
  return HeaderRecord{GetInt32(bytes), GetInt32(bytes + 4), GetInt32(bytes + 8), GetUint16(bytes + 12)};
}

void EncodeHeader(const HeaderRecord& header, uint8_t* bytes, size_t recordLength) {
  PutInt32(bytes, header.FreeHead);
  PutInt32(bytes + 4, header.FreeCount);
  PutInt32(bytes + 8, header.RootPage);
  PutUint16(bytes + 12, header.RecordLength);
  // Without this test the unsigned subtraction would wrap for a length below 14.
  if (recordLength > kHeaderFieldsSize) std::memset(bytes + kHeaderFieldsSize, 0, recordLength - kHeaderFieldsSize);
}

}  // namespace format
