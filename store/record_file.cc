#include "store/record_file.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "format/header_record.h"
#include "format/index_page.h"
#include "platform/dos_name.h"
#include "platform/env.h"
#include "dos/io_error.h"
#include "dos/printer.h"
#include "store/fatal_report.h"
#include "store/status.h"
#include "store/store_codes.h"

namespace store {

static_assert(kHeaderScratchSize >= format::kMaxIndexRecordLength);

namespace {

uint8_t* HeaderScratch = nullptr;

// Reads per file, for the counters; a handful of files at most.
struct FileReads {
  char Name[kMaxFileNameLength + 1];
  uint64_t Reads;
};
FileReads ReadsByFile[8];
int FilesCounted = 0;
// Reads come in long runs on one handle: the name is looked up only when the
// handle changes, or when a handle is bound to a name anew.
const RecordFile* LastFile = nullptr;
int LastSlot = -1;

// The look-up, kept out of the read it counts: that read then saves no
// registers for a path it almost never takes.
[[gnu::noinline]] void CountReadOfAnotherFile(const RecordFile& file) {
  LastFile = &file;
  LastSlot = -1;
  for (int i = 0; i < FilesCounted; ++i) {
    if (std::strcmp(ReadsByFile[i].Name, file.Name) == 0) {
      ++ReadsByFile[i].Reads;
      LastSlot = i;
      return;
    }
  }
  if (FilesCounted == static_cast<int>(std::size(ReadsByFile))) return;
  LastSlot = FilesCounted;
  FileReads& f = ReadsByFile[FilesCounted++];
  std::memcpy(f.Name, file.Name, sizeof f.Name);
  f.Reads = 1;
}

void CountRead(const RecordFile& file) {
  if (&file == LastFile && LastSlot >= 0) {
    ++ReadsByFile[LastSlot].Reads;
    return;
  }
  CountReadOfAnotherFile(file);
}

using internal::SetStoreIoCode;
using internal::SetStoreOk;

// The header fields are held in the handle in the order and widths of the
// record's first 14 bytes.
format::HeaderRecord FieldsOf(const RecordFile& file) {
  return format::HeaderRecord{file.FreeHead, file.FreeCount, file.RootPage, file.RecordLength};
}

// The header fields go between handle and record as one 14-byte block.
void FieldsToScratch(const RecordFile& file) { format::EncodeHeader(FieldsOf(file), HeaderScratch, kHeaderScratchSize); }

void ClearHandle(RecordFile& file) { std::memset(static_cast<void*>(&file), 0, sizeof file); }

// A file step first takes the pending I/O error: when one is pending (a
// printer write failed, say) the step is not performed and fails with it.
// A handle that is not open fails with EBADF, as the platform would.
int PositionStep(const RecordFile& file) {
  int pending = platform::TakeIoError();
  if (pending != 0) return pending;
  return file.IsOpen ? 0 : EBADF;
}

// A data record length the store refuses, 0 for a usable one.
uint16_t DataLengthFault(uint16_t recordLength) {
  if (recordLength > kMaxDataRecordLength) return kRecordTooLong;
  if (recordLength < kMinDataRecordLength) return kRecordTooShort;
  return kStoreSuccess;
}

void BindName(RecordFile& file, std::string_view name) {
  LastFile = nullptr;
  size_t n = 0;
  while (n < name.size() && n < static_cast<size_t>(kMaxFileNameLength) && name[n] != '\0') ++n;
  std::memcpy(file.Name, name.data(), n);
  file.Name[n] = '\0';
}

// Opens the handle's file (an existing one, or a new one that must not exist
// yet): the error number, 0 when the handle is open.
int OpenFileStep(RecordFile& file, bool createNew) {
  // An error left pending by another device (the printer could not be
  // opened, say) is no answer about this file: were it taken as the open's
  // own failure, a missing printer directory would read as a missing stock
  // file. It ends the program here, reported on this file.
  if (const int pending = platform::TakeIoError(); pending != 0) {
    SetStoreIoCode(internal::StoreCodeOf(pending));
    CheckStoreIo(file, 0);
  }
  platform::Env* env = platform::CurrentEnv();
  const int error = createNew ? env->CreateNew(file.Name, &file.Handle) : env->OpenExisting(file.Name, &file.Handle);
  file.IsOpen = error == 0;
  file.Mapped = file.IsOpen ? env->MappedView(file.Handle) : platform::FileView{};
  return error;
}

// Taken once per file, before its first read: a change another program
// makes later is told by one more look at the end, not by a check per record.
void TakeStamp(RecordFile& file) {
  file.HasStamp = platform::CurrentEnv()->StampOfFile(file.Handle, &file.StampAtOpen) == 0;
}

// A record read or write: refused for a negative record number (it must not
// wrap round to a record) or while an I/O error is pending; short of L bytes,
// it fails with shortCode. Inlined into each of the two: a call of its own
// per record, and the registers it saved, were a third of a read's cost
// besides the copy.
template <typename Transfer>
[[gnu::always_inline]] inline void TransferRecord(RecordFile& file, int32_t recordNumber, StoreCode shortCode,
                                                  Transfer transfer) {
  const int error = recordNumber < 0 ? static_cast<int>(shortCode) : PositionStep(file);
  SetStoreIoCode(internal::StoreCodeOf(error));
  CheckStoreIo(file, recordNumber);

  const int64_t offset = int64_t{recordNumber} * file.RecordLength;
  size_t done = 0;
  transfer(offset, &done);
  if (done != file.RecordLength) SetStoreIoCode(shortCode);
  CheckStoreIo(file, recordNumber);
}

void InitHeader(RecordFile& file, uint16_t recordLength) {
  file.FreeHead = -1;
  file.RecordLength = recordLength;
  FieldsToScratch(file);
  WriteRecordAt(file, 0, HeaderScratch);
  file.StoredHeader = FieldsOf(file);
  file.RecordCount = 1;
  TakeStamp(file);  // after its own header: that write is no change of another program's
  SetStoreOk(true);
}

void LoadHeader(RecordFile& file) {
  // The handle's record length is the unit of transfer the file was opened
  // with until the header's own value replaces it.
  const int64_t unit = file.RecordLength;
  ReadRecordAt(file, 0, HeaderScratch);
  const format::HeaderRecord header = format::DecodeHeader(HeaderScratch);
  file.FreeHead = header.FreeHead;
  file.FreeCount = header.FreeCount;
  file.RootPage = header.RootPage;
  file.RecordLength = header.RecordLength;
  file.StoredHeader = header;
  int64_t size = 0;
  // A size that cannot be told is no size of 0: that would make a database
  // of no records out of a sound one.
  if (const int error = platform::CurrentEnv()->FileSize(file.Handle, &size); error != 0) {
    SetStoreIoCode(internal::StoreCodeOf(error));
    CheckStoreIo(file, 0);
  }
  const int64_t records = size / unit;
  file.RecordCount = records > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                   : static_cast<int32_t>(records);
}

// Writes the header record only when the handle's fields differ from what
// is on disk. Another program may maintain the database while a report
// runs: writing back the fields read at open would undo its changes to the
// free chain or an index's root. A file that did not change is left alone,
// byte for byte, its modification time included.
void SaveHeader(RecordFile& file) {
  if (FieldsOf(file) == file.StoredHeader) return;
  FieldsToScratch(file);
  WriteRecordAt(file, 0, HeaderScratch);
  file.StoredHeader = FieldsOf(file);
}

}  // namespace

namespace internal {

bool OpenExistingFile(RecordFile& file, std::string_view name, uint16_t recordLength, uint16_t lengthFault,
                      uint16_t mismatchCode) {
  BindName(file, name);
  const int error = OpenFileStep(file, false);
  SetStoreIoCode(StoreCodeOf(error));
  SetStoreOk(error == 0);
  if (error != 0) return false;
  TakeStamp(file);

  if (lengthFault != kStoreSuccess) SetStoreIoCode(lengthFault);
  CheckStoreIo(file, 0);
  file.RecordLength = recordLength;  // the length the header read uses
  LoadHeader(file);
  if (file.RecordLength != recordLength) {
    SetStoreIoCode(mismatchCode);
    CheckStoreIo(file, 0);
  }
  return true;
}

int CreateNewFile(RecordFile& file, std::string_view name) {
  SetStoreIoCode(0);
  BindName(file, name);
  return OpenFileStep(file, true);
}

void StartNewFile(RecordFile& file, uint16_t recordLength, uint16_t lengthFault) {
  if (lengthFault != kStoreSuccess) SetStoreIoCode(lengthFault);
  CheckStoreIo(file, 0);
  InitHeader(file, recordLength);
}

uint16_t StoreCodeOf(int error) {
  // Error numbers are small; anything that would not fit is still a failure.
  if (error == 0) return 0;
  // An open that met several files of the name in other case (env.h) has
  // found no fault of the files: it is the store's own code.
  if (error == platform::kNameNotUnique) return kNameClash;
  return error > 0 && error <= 0xFFFF ? static_cast<uint16_t>(error) : static_cast<uint16_t>(EIO);
}

void VisitRecordReads(void (*visit)(const char* name, uint64_t reads)) {
  for (int i = 0; i < FilesCounted; ++i) visit(ReadsByFile[i].Name, ReadsByFile[i].Reads);
}

}  // namespace internal

bool AllocateHeaderScratch() {
  if (HeaderScratch == nullptr) HeaderScratch = new (std::nothrow) uint8_t[kHeaderScratchSize];
  return HeaderScratch != nullptr;
}

void CheckStoreIo(const RecordFile& file, int32_t recordNumber) {
  if (StoreIoCode() == 0) return;
  ReportFatalStoreError(file.Name, recordNumber);
}

void ReadRecordAt(RecordFile& file, int32_t recordNumber, void* buffer) {
  if (recordNumber > 0) CountRead(file);
  TransferRecord(file, recordNumber, kReadShort, [&](int64_t offset, size_t* done) {
    if (platform::CopyFromView(file.Mapped, static_cast<uint64_t>(offset), buffer, file.RecordLength)) {
      *done = file.RecordLength;
      return;
    }
    // Past the view's end (a file grown since it opened, or too short for
    // the record), or once the file shrank under it: the Env reads the file
    // as it now is, and a short read is code 100 as ever.
    platform::CurrentEnv()->ReadAt(file.Handle, offset, buffer, file.RecordLength, done);
  });
}

void PrefetchRecord(const RecordFile& file, int32_t recordNumber) {
  if (recordNumber <= 0) return;
  platform::PrefetchFromView(file.Mapped, static_cast<uint64_t>(recordNumber) * file.RecordLength, file.RecordLength);
}

void WriteRecordAt(RecordFile& file, int32_t recordNumber, const void* buffer) {
  TransferRecord(file, recordNumber, kWriteShort, [&](int64_t offset, size_t* done) {
    platform::CurrentEnv()->WriteAt(file.Handle, offset, buffer, file.RecordLength, done);
  });
}

bool ChangedSinceOpened(const RecordFile& file) {
  if (!file.IsOpen || !file.HasStamp) return false;
  platform::FileStamp now;
  return platform::CurrentEnv()->StampOfFile(file.Handle, &now) == 0 && !(now == file.StampAtOpen);
}

int32_t UsedRecordCount(const RecordFile& file) {
  uint32_t used = static_cast<uint32_t>(file.RecordCount) - static_cast<uint32_t>(file.FreeCount) - 1u;
  return static_cast<int32_t>(used);
}

void OpenRecordFile(RecordFile& file, std::string_view name, uint16_t recordLength) {
  ClearHandle(file);
  internal::OpenExistingFile(file, name, recordLength, DataLengthFault(recordLength), kRecordLengthMismatch);
}

void CreateRecordFile(RecordFile& file, std::string_view name, uint16_t recordLength) {
  ClearHandle(file);
  const int error = internal::CreateNewFile(file, name);
  SetStoreOk(error == 0);
  if (error != 0) return;
  internal::StartNewFile(file, recordLength, DataLengthFault(recordLength));
}

void CloseRecordFile(RecordFile& file) {
  // What the program printed before closing its files must reach the
  // printer now, so that a printer failure is reported and not lost.
  platform::FlushPrinter();
  SaveHeader(file);
  int error = platform::TakeIoError();
  file.Mapped = {};
  int closed = file.IsOpen ? platform::CurrentEnv()->Close(file.Handle) : EBADF;
  file.IsOpen = false;
  if (error == 0) error = closed;
  SetStoreIoCode(internal::StoreCodeOf(error));
  CheckStoreIo(file, 0);
}

}  // namespace store
