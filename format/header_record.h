// Record 0 of every record file and index file: the header record.
//
//   bytes 0-3    FreeHead      int32   first record of the free chain, -1 when none
//   bytes 4-7    FreeCount     int32   records on the free chain
//   bytes 8-11   RootPage      int32   0 in a data file; an index's root page
//   bytes 12-13  RecordLength  uint16  L, the length of every record of the file
//   bytes 14..   zero          every header write fills them with zeros
//
// A newly created file is this one record: FreeHead -1, the rest 0 but L.
//
// Free chain: FreeHead names the first free record; the first four bytes of
// a free record (int32) name the next one; -1 ends the chain. Its length
// should be FreeCount.
#pragma once

#include <cstddef>
#include <cstdint>

namespace format {

inline constexpr size_t kHeaderFieldsSize = 14;
inline constexpr int32_t kNoFreeRecord = -1;

struct HeaderRecord {
  int32_t FreeHead = kNoFreeRecord;
  int32_t FreeCount = 0;
  int32_t RootPage = 0;
  uint16_t RecordLength = 0;

  bool operator==(const HeaderRecord&) const = default;
};

// The fields from the first 14 bytes of a header record.
HeaderRecord DecodeHeader(const uint8_t* bytes);

// Writes the fields into the first 14 bytes and zeros into the next
// `recordLength` - 14 (nothing more when recordLength is below 14).
void EncodeHeader(const HeaderRecord& header, uint8_t* bytes, size_t recordLength);

// The header of a newly created file of records of length L.
inline HeaderRecord NewHeader(uint16_t recordLength) {
  return HeaderRecord{kNoFreeRecord, 0, 0, recordLength};
}

}  // namespace format
