// Files of fixed-length records.
//
// A record file is a sequence of records of exactly L bytes; record n starts
// at byte n * L (computed in 64 bits). Record 0 is the header record, all
// integers little-endian:
//
//   bytes 0-3    FreeHead      int32   first free record, -1 when none (carried, never changed)
//   bytes 4-7    FreeCount     int32   records not in use
//   bytes 8-11   RootPage      int32   0 in a data file; an index's root page
//   bytes 12-13  RecordLength  uint16  L, checked on open
//   bytes 14..   zero          every header write fills them with zeros
//
// The header record is written at create, and at close only when its fields
// changed: these programs never change them, so they never write to a
// database they found.
//
// Records 1, 2, ... belong to the caller. Opening and creating fail softly
// (StoreOk false, no report) so that a caller can create a missing file; every
// other failure goes through CheckStoreIo to the fatal report, which ends the
// program. Nothing here allocates: header records pass through the one
// HeaderScratch buffer that start-up allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/header_record.h"
#include "platform/env.h"
#include "platform/file_view.h"

namespace store {

constexpr uint16_t kMaxDataRecordLength = 1246;
constexpr uint16_t kMinDataRecordLength = 14;
// Room for the longest record of any store file: an index page of key length 30.
constexpr size_t kHeaderScratchSize = 2198;
constexpr int kMaxFileNameLength = 66;

struct RecordFile {
  // The platform file and the name it was opened under (cut to 66 characters).
  int Handle;
  bool IsOpen;
  char Name[kMaxFileNameLength + 1];
  // The file's bytes as the machine has them mapped (Env::MappedView), taken
  // when it opens, until it closes: records are copied straight out of it,
  // and read through the Env where it has none or cannot serve the record.
  platform::FileView Mapped;
  // Header fields, as on disk.
  int32_t FreeHead;
  int32_t FreeCount;
  int32_t RootPage;
  uint16_t RecordLength;
  // Whole records in the file, header included: taken from the file size on
  // open, 1 after create; held in memory only and not moved by writes.
  int32_t RecordCount;
  // The header fields as the file holds them: read at open, written at
  // create. The close compares the fields above with these.
  format::HeaderRecord StoredHeader;
  // The file's stamp (Env::StampOfFile) once it was open, and for a new one
  // once its header was written; HasStamp false where the machine could not
  // tell it. What ChangedSinceOpened compares with.
  platform::FileStamp StampAtOpen;
  bool HasStamp;
};

// Opens an existing file of records of length L. StoreOk tells whether the
// platform could open it (StoreIoCode then holds its error number; nothing is
// reported). An opened file with an unusable L (1000, 1001), a header record
// that cannot be read whole (100) or a header record length other than L
// (1003) ends the program.
void OpenRecordFile(RecordFile& file, std::string_view name, uint16_t recordLength);

// Creates a new file of records of length L holding only its header record.
// Only a file that does not exist is created: one that exists, even one that
// cannot be opened, is never emptied. StoreOk tells whether it was created;
// a failed create leaves StoreIoCode 0.
void CreateRecordFile(RecordFile& file, std::string_view name, uint16_t recordLength);

// Closes the file. Where the header fields held in the handle differ from
// the file's, the header record is rewritten first (the fields, then zeros
// up to L); a file whose fields did not change is not written at all, so
// that a change another program made meanwhile is not undone. Printer
// output written so far is delivered first, so that a printer failure is
// reported here rather than lost.
void CloseRecordFile(RecordFile& file);

// Whether the open file's size or modification time differs from what they
// were when it was opened (one look at the file, no read): another program
// wrote it meanwhile, since these programs write nothing between the open
// and the close. False where the machine cannot tell.
bool ChangedSinceOpened(const RecordFile& file);

// Reads record n into buffer (L bytes). A negative n, or a record that cannot
// be read whole, ends the program with code 100.
void ReadRecordAt(RecordFile& file, int32_t recordNumber, void* buffer);
// Asks the machine to bring that record near where the file is mapped, so
// that ReadRecordAt of it soon after finds it at hand. Reads nothing, changes
// no status and counts no read; a record outside the file is passed over,
// and a file cut short under the mapping is found by the read as ever.
void PrefetchRecord(const RecordFile& file, int32_t recordNumber);
// Writes record n from buffer (L bytes); may extend the file. Code 101 when it
// cannot be written whole.
void WriteRecordAt(RecordFile& file, int32_t recordNumber, const void* buffer);

// Records in use: RecordCount - FreeCount - 1, in wrapping 32-bit arithmetic.
int32_t UsedRecordCount(const RecordFile& file);

// Returns when StoreIoCode is 0; otherwise ends the program through the fatal
// report with the file's name and the record number.
void CheckStoreIo(const RecordFile& file, int32_t recordNumber);

// Allocates HeaderScratch once; false when memory is short.
bool AllocateHeaderScratch();

namespace internal {
// The open and create steps of data files and index files alike, on a handle
// the caller has cleared. The name is cut to 66 characters, up to any NUL.
// An I/O error still pending from another device ends the program when the
// platform is asked to open the file.
//
// Opens the existing file. StoreOk and StoreIoCode give the platform's
// answer, and false returns, when it cannot be opened. Once open, a
// lengthFault other than 0 ends the program with that code; then the header
// record is read with records of recordLength, and a header naming another
// length ends the program with mismatchCode.
bool OpenExistingFile(RecordFile& file, std::string_view name, uint16_t recordLength, uint16_t lengthFault,
                      uint16_t mismatchCode);
// Creates the file, which must not exist yet: the platform's error number,
// 0 when created. StoreIoCode is left 0.
int CreateNewFile(RecordFile& file, std::string_view name);
// Once created: a lengthFault other than 0, or else a StoreIoCode the caller
// has set, ends the program with that code; then the header record of an
// empty file of records of recordLength is written and StoreOk is set.
void StartNewFile(RecordFile& file, uint16_t recordLength, uint16_t lengthFault);
// The StoreIoCode of an error number.
uint16_t StoreCodeOf(int error);
// Reads of records 1, 2, ... per file name (data records, index pages), in
// the order the files were first read: visit(name, reads) for each.
void VisitRecordReads(void (*visit)(const char* name, uint64_t reads));
}  // namespace internal

}  // namespace store
