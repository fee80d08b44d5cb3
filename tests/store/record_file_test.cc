#include "store/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "dos/io_error.h"
#include "dos/printer.h"
#include "store/status.h"
#include "store/store_codes.h"
#include "tests/support/store_fixture.h"

namespace store {
namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::WriteFile;

// A header record of length L with the given fields, then zeros.
std::string Header(uint16_t recordLength, int32_t freeHead = -1, int32_t freeCount = 0, int32_t rootPage = 0,
                   uint16_t storedLength = 0) {
  std::string h(recordLength, '\0');
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(0, static_cast<uint32_t>(freeHead), 4);
  put(4, static_cast<uint32_t>(freeCount), 4);
  put(8, static_cast<uint32_t>(rootPage), 4);
  put(12, storedLength ? storedLength : recordLength, 2);
  return h;
}

class RecordFileTest : public testing_support::StoreTest {
 protected:
  // data.dta, ten records of 100 bytes behind a header whose bytes after its
  // fields are marked, opened; the header record as written.
  std::string OpenMarkedDataFile() {
    std::string header = Header(100, 7, 2, 0);
    for (size_t i = 14; i < 100; ++i) header[i] = '\x55';
    WriteFile("data.dta", header + std::string(10 * 100, 'd'));
    OpenRecordFile(file_, "data.dta", 100);
    return header;
  }

  RecordFile file_{};
};

TEST_F(RecordFileTest, AWriteByAnotherProgramIsAChangeSinceTheOpenReadsAndTheOwnCreateAreNot) {
  OpenMarkedDataFile();
  char record[100];
  ReadRecordAt(file_, 3, record);
  EXPECT_FALSE(ChangedSinceOpened(file_));
  // Another program wrote it, its size unchanged: only the time tells.
  const int other = ::open("data.dta", O_WRONLY);
  ASSERT_GE(other, 0);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::futimens(other, times), 0);
  ::close(other);
  EXPECT_TRUE(ChangedSinceOpened(file_));
  CloseRecordFile(file_);
  EXPECT_FALSE(ChangedSinceOpened(file_)) << "a closed file tells nothing";

  // A file this program creates: its header write is no change.
  CreateRecordFile(file_, "new.dta", 100);
  ASSERT_TRUE(StoreOk());
  EXPECT_FALSE(ChangedSinceOpened(file_));
  WriteFile("new.dta", Header(100) + std::string(100, 'n'));
  EXPECT_TRUE(ChangedSinceOpened(file_)) << "grown by another program";
  CloseRecordFile(file_);
}

TEST_F(RecordFileTest, NewDataFileIsOneHeaderRecord) {
  CreateRecordFile(file_, "stockdat.dta", 1246);
  ASSERT_TRUE(StoreOk());
  EXPECT_EQ(StoreIoCode(), 0);
  EXPECT_EQ(file_.RecordCount, 1);
  EXPECT_EQ(UsedRecordCount(file_), 0);
  CloseRecordFile(file_);

  std::string bytes = ReadFile("stockdat.dta");
  ASSERT_EQ(bytes.size(), 1246u);
  EXPECT_EQ(bytes.substr(0, 14), std::string("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0\xDE\x04", 14));
  EXPECT_EQ(bytes.substr(14), std::string(1232, '\0'));
}

TEST_F(RecordFileTest, OpeningAMissingFileFailsSoftlyAndCreatesNothing) {
  OpenRecordFile(file_, "stockdat.dta", 1246);
  EXPECT_FALSE(StoreOk());
  EXPECT_EQ(StoreIoCode(), ENOENT);
  EXPECT_FALSE(FileExists("stockdat.dta"));
  EXPECT_FALSE(FileExists("RECSTOR.ERR"));
}

TEST_F(RecordFileTest, CreateNeverEmptiesAnExistingFile) {
  const std::string kept = Header(1246) + std::string(1246, 'x');
  WriteFile("stockdat.dta", kept);
  CreateRecordFile(file_, "stockdat.dta", 1246);
  EXPECT_FALSE(StoreOk());
  EXPECT_EQ(StoreIoCode(), 0);
  EXPECT_EQ(ReadFile("stockdat.dta"), kept);

  // A directory of that name cannot be opened, and is not replaced either.
  ASSERT_EQ(mkdir("codex.dta", 0755), 0);
  OpenRecordFile(file_, "codex.dta", 1246);
  EXPECT_FALSE(StoreOk());
  EXPECT_EQ(StoreIoCode(), EISDIR);
  CreateRecordFile(file_, "codex.dta", 1246);
  EXPECT_FALSE(StoreOk());
  struct stat st;
  ASSERT_EQ(stat("codex.dta", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(RecordFileTest, WrittenRecordsCountAfterReopening) {
  CreateRecordFile(file_, "data.dta", 20);
  char record[20];
  for (int i = 0; i < 20; ++i) record[i] = static_cast<char>('a' + i);
  WriteRecordAt(file_, 1, record);
  EXPECT_EQ(file_.RecordCount, 1) << "writes do not move the count";
  CloseRecordFile(file_);

  OpenRecordFile(file_, "data.dta", 20);
  ASSERT_TRUE(StoreOk());
  EXPECT_EQ(file_.RecordCount, 2);
  EXPECT_EQ(UsedRecordCount(file_), 1);
  char back[20] = {};
  ReadRecordAt(file_, 1, back);
  EXPECT_EQ(std::string(back, 20), std::string(record, 20));
  CloseRecordFile(file_);
}

TEST_F(RecordFileTest, RecordLengthChecks) {
  WriteFile("d1246", Header(1246));
  WriteFile("d14", Header(14));
  struct Case {
    const char* Name;
    uint16_t Length;
    uint16_t Code;  // 0 = opens
  } cases[] = {
      {"d1246", 1246, 0},
      {"d14", 14, 0},
      {"d1246", 1245, kRecordLengthMismatch},
      {"d1246", 20, kRecordLengthMismatch},
      {"d1246", 1247, kRecordTooLong},  // raised before the header is read
      {"d1246", 13, kRecordTooShort},
      {"d14", 0, kRecordTooShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " opened with " + std::to_string(c.Length));
    if (c.Code == 0) {
      OpenRecordFile(file_, c.Name, c.Length);
      EXPECT_TRUE(StoreOk());
      EXPECT_EQ(file_.RecordLength, c.Length);
      CloseRecordFile(file_);
    } else {
      EXPECT_FATAL(OpenRecordFile(file_, c.Name, c.Length), c.Code, c.Name, 0);
    }
  }
}

TEST_F(RecordFileTest, CreateChecksTheLengthAfterCreatingTheFile) {
  EXPECT_FATAL(CreateRecordFile(file_, "big.dta", 1247), kRecordTooLong, "big.dta", 0);
  EXPECT_EQ(ReadFile("big.dta"), "");
  EXPECT_FATAL(CreateRecordFile(file_, "small.dta", 13), kRecordTooShort, "small.dta", 0);
}

TEST_F(RecordFileTest, AFileShorterThanOneRecordCannotBeOpened) {
  WriteFile("empty.dta", "");
  EXPECT_FATAL(OpenRecordFile(file_, "empty.dta", 1246), kReadShort, "empty.dta", 0);
  WriteFile("short.dta", Header(1246).substr(0, 1245));
  EXPECT_FATAL(OpenRecordFile(file_, "short.dta", 1246), kReadShort, "short.dta", 0);
}

TEST_F(RecordFileTest, ReadingOutsideTheFileIsFatalWithTheRecordNumber) {
  WriteFile("stockdat.dta", Header(1246) + std::string(2 * 1246, 'r') + std::string(100, 'p'));
  OpenRecordFile(file_, "stockdat.dta", 1246);
  ASSERT_TRUE(StoreOk());
  EXPECT_EQ(file_.RecordCount, 3) << "a partial record at the end is not counted";
  char buffer[1246];
  ReadRecordAt(file_, 2, buffer);
  EXPECT_FATAL(ReadRecordAt(file_, 3, buffer), kReadShort, "stockdat.dta", 3);
  EXPECT_FATAL(ReadRecordAt(file_, 99, buffer), kReadShort, "stockdat.dta", 99);
  EXPECT_FATAL(ReadRecordAt(file_, -1, buffer), kReadShort, "stockdat.dta", -1);
  EXPECT_FATAL(ReadRecordAt(file_, INT32_MIN, buffer), kReadShort, "stockdat.dta", -2147483648);
}

TEST_F(RecordFileTest, OffsetsDoNotWrapRoundPastFourGigabytes) {
  // Record 3447100 lies at byte 4295086600; in 32 bits that is byte 119304,
  // inside record 95. The file is sparse, so this costs no disk.
  const int32_t far = 3447100;
  const int64_t offset = int64_t{far} * 1246;
  WriteFile("big.dta", Header(1246) + std::string(200 * 1246, 'n'));
  int fd = open("big.dta", O_WRONLY);
  ASSERT_GE(fd, 0);
  std::string marker(1246, 'F');
  ASSERT_EQ(pwrite(fd, marker.data(), marker.size(), offset), 1246);
  close(fd);

  OpenRecordFile(file_, "big.dta", 1246);
  ASSERT_TRUE(StoreOk());
  char buffer[1246];
  ReadRecordAt(file_, far, buffer);
  EXPECT_EQ(std::string(buffer, 1246), marker);
}

TEST_F(RecordFileTest, CloseWritesNothingWhenTheHeaderFieldsDidNotChange) {
  const std::string header = OpenMarkedDataFile();
  ASSERT_TRUE(StoreOk());
  EXPECT_EQ(file_.RecordCount, 11);
  EXPECT_EQ(file_.FreeCount, 2);
  EXPECT_EQ(UsedRecordCount(file_), 8);
  // Another program takes a record off the free chain meanwhile: the
  // close must not put the old chain back.
  const std::string changed = Header(100, 5, 1, 0) + header.substr(14) + std::string(10 * 100, 'd');
  WriteFile("data.dta", changed);
  CloseRecordFile(file_);

  EXPECT_EQ(ReadFile("data.dta"), changed);
}

TEST_F(RecordFileTest, CloseRewritesAHeaderWhoseFieldsChanged) {
  OpenMarkedDataFile();
  ASSERT_TRUE(StoreOk());
  file_.FreeHead = -1;
  file_.FreeCount = 0;
  CloseRecordFile(file_);

  const std::string after = ReadFile("data.dta");
  EXPECT_EQ(after.substr(0, 100), Header(100)) << "the fields held, then zeros up to L";
  EXPECT_EQ(after.substr(100), std::string(10 * 100, 'd'));
}

// A machine whose size query fails: the open must not take the file for
// one of no records.
class SizeFailsEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  int FileSize(int, int64_t*) override { return EIO; }
};

TEST_F(RecordFileTest, ASizeThatCannotBeToldEndsTheOpen) {
  WriteFile("stockdat.dta", Header(1246) + std::string(3 * 1246, 'r'));
  SizeFailsEnv failing(platform::CurrentEnv());
  platform::Env* previous = platform::SetEnv(&failing);
  EXPECT_FATAL(OpenRecordFile(file_, "stockdat.dta", 1246), EIO, "stockdat.dta", 0);
  platform::SetEnv(previous);
}

// A machine that maps nothing, as a fake's files or Windows: every record
// is read through ReadAt.
class UnmappedEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  platform::FileView MappedView(int) override { return {}; }
};

// Record r of RecordsOf: every byte tells the record and its place in it.
std::string RecordOf(int r) {
  std::string record(1246, '\0');
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(r * 7 + i % 251);
  return record;
}

std::string RecordsOf(int count) {
  std::string bytes = Header(1246);
  for (int r = 1; r <= count; ++r) bytes += RecordOf(r);
  return bytes;
}

TEST_F(RecordFileTest, RecordsReadAlikeOutOfTheMachinesViewAndThroughReadAt) {
  UnmappedEnv unmapped(platform::CurrentEnv());
  for (const bool mapped : {true, false}) {
    SCOPED_TRACE(mapped ? "out of the view" : "through ReadAt");
    platform::Env* previous = mapped ? nullptr : platform::SetEnv(&unmapped);
    WriteFile("stockdat.dta", RecordsOf(5) + std::string(700, 'p'));
    OpenRecordFile(file_, "stockdat.dta", 1246);
    ASSERT_TRUE(StoreOk());
    EXPECT_EQ(file_.Mapped.Bytes != nullptr, mapped);
    char buffer[1246];
    for (int r = 1; r <= 5; ++r) {
      ReadRecordAt(file_, r, buffer);
      EXPECT_EQ(std::string(buffer, sizeof buffer), RecordOf(r)) << r;
    }
    // The partial record at the end, and one past it, are no records.
    EXPECT_FATAL(ReadRecordAt(file_, 6, buffer), kReadShort, "stockdat.dta", 6);
    EXPECT_FATAL(ReadRecordAt(file_, 7, buffer), kReadShort, "stockdat.dta", 7);
    // Written since the open: inside the mapping, and past its end.
    const std::string written(1246, 'w');
    for (int r : {2, 8}) {
      WriteRecordAt(file_, r, written.data());
      ReadRecordAt(file_, r, buffer);
      EXPECT_EQ(std::string(buffer, sizeof buffer), written) << r;
    }
    CloseRecordFile(file_);
    EXPECT_EQ(file_.Mapped.Bytes, nullptr);
    if (!mapped) platform::SetEnv(previous);
  }
}

// Another program cuts the data file short while a report reads it out of
// the view: the records past the new end are code 100 each time they are
// asked for, never the zero pages put where the file's were, and those
// before it still read as they are.
TEST_F(RecordFileTest, AFileCutShortUnderTheViewReadsAsItNowIs) {
  WriteFile("stockdat.dta", RecordsOf(40));
  OpenRecordFile(file_, "stockdat.dta", 1246);
  ASSERT_TRUE(StoreOk());
  ASSERT_NE(file_.Mapped.Bytes, nullptr);
  char buffer[1246];
  ReadRecordAt(file_, 30, buffer);
  ASSERT_EQ(std::string(buffer, sizeof buffer), RecordOf(30));

  ASSERT_EQ(truncate("stockdat.dta", 3 * 1246 + 100), 0);
  EXPECT_FATAL(ReadRecordAt(file_, 30, buffer), kReadShort, "stockdat.dta", 30);
  EXPECT_FATAL(ReadRecordAt(file_, 30, buffer), kReadShort, "stockdat.dta", 30);
  EXPECT_FATAL(ReadRecordAt(file_, 3, buffer), kReadShort, "stockdat.dta", 3);
  ReadRecordAt(file_, 2, buffer);
  EXPECT_EQ(std::string(buffer, sizeof buffer), RecordOf(2));
  CloseRecordFile(file_);
}

// Asking for a record ahead reads nothing a caller can see: no status, no
// count, and records outside the file are passed over. Once the file is cut
// short, asking for a record past its new end faults nowhere and leaves the
// view alone; the reads still tell the file as it now is.
TEST_F(RecordFileTest, RecordsAskedForAheadChangeNothingAReadSees) {
  WriteFile("stockdat.dta", RecordsOf(40));
  OpenRecordFile(file_, "stockdat.dta", 1246);
  ASSERT_TRUE(StoreOk());
  ASSERT_NE(file_.Mapped.Bytes, nullptr);
  auto reads = [] {
    static uint64_t total;
    total = 0;
    internal::VisitRecordReads([](const char*, uint64_t n) { total += n; });
    return total;
  };
  const uint64_t before = reads();
  for (int32_t ahead : {30, 2, -5, 0, 40, 41, 1000000, INT32_MAX}) PrefetchRecord(file_, ahead);
  EXPECT_TRUE(StoreOk());
  EXPECT_EQ(StoreIoCode(), 0);
  EXPECT_EQ(reads(), before);

  ASSERT_EQ(truncate("stockdat.dta", 3 * 1246 + 100), 0);
  PrefetchRecord(file_, 30);
  EXPECT_EQ(*file_.Mapped.Lost, 0);
  char buffer[1246];
  ReadRecordAt(file_, 2, buffer);
  EXPECT_EQ(std::string(buffer, sizeof buffer), RecordOf(2));
  EXPECT_FATAL(ReadRecordAt(file_, 30, buffer), kReadShort, "stockdat.dta", 30);
  CloseRecordFile(file_);
}

TEST_F(RecordFileTest, UsedRecordCountWrapsIn32Bits) {
  WriteFile("data.dta", Header(14, -1, INT32_MIN));
  OpenRecordFile(file_, "data.dta", 14);
  ASSERT_TRUE(StoreOk());
  EXPECT_EQ(UsedRecordCount(file_), INT32_MIN);  // 1 - INT32_MIN - 1
  CloseRecordFile(file_);
}

TEST_F(RecordFileTest, APendingIoErrorIsTakenByTheNextFileStep) {
  WriteFile("stockdat.dta", Header(1246) + std::string(1246, 'r'));
  OpenRecordFile(file_, "stockdat.dta", 1246);
  ASSERT_TRUE(StoreOk());
  platform::RaiseIoError(ENOSPC);
  char buffer[1246];
  EXPECT_FATAL(ReadRecordAt(file_, 1, buffer), ENOSPC, "stockdat.dta", 1);
  EXPECT_EQ(platform::PendingIoError(), 0);

  platform::RaiseIoError(EPIPE);
  EXPECT_FATAL(CloseRecordFile(file_), EPIPE, "stockdat.dta", 0);

  // An open step takes it too, and reports it: it is no answer about this
  // file, and must not make an existing file look absent.
  platform::RaiseIoError(ENOENT);
  EXPECT_FATAL(OpenRecordFile(file_, "stockdat.dta", 1246), ENOENT, "stockdat.dta", 0);
  platform::RaiseIoError(EIO);
  EXPECT_FATAL(CreateRecordFile(file_, "other.dta", 1246), EIO, "other.dta", 0);
  EXPECT_FALSE(testing_support::FileExists("other.dta"));
}

TEST_F(RecordFileTest, AFullPrinterIsReportedWhenTheFilesClose) {
  // The printer's bytes wait in a buffer; closing a file delivers them first,
  // so the failure is reported by the close instead of being lost.
  env_.PrinterWriteError = ENOSPC;
  platform::OpenPrinter();
  platform::PrinterWrite("a line for the printer\r\n");
  CreateRecordFile(file_, "stockdat.dta", 1246);
  ASSERT_EQ(platform::PendingIoError(), 0);
  EXPECT_FATAL(CloseRecordFile(file_), ENOSPC, "stockdat.dta", 0);
  platform::ClosePrinter();
  platform::TakeIoError();
}

TEST_F(RecordFileTest, NamesAreCutTo66Characters) {
  const std::string longName(70, 'n');
  OpenRecordFile(file_, longName, 1246);
  EXPECT_EQ(std::string(file_.Name), longName.substr(0, 66));
}

TEST_F(RecordFileTest, AFileThatWasNeverOpenedFailsItsFirstStep) {
  // A data file that could be neither opened nor created: the next step
  // on it ends the program instead of reading some other file.
  ASSERT_EQ(mkdir("stockdat.dta", 0755), 0);
  OpenRecordFile(file_, "stockdat.dta", 1246);
  CreateRecordFile(file_, "stockdat.dta", 1246);
  ASSERT_FALSE(StoreOk());
  char buffer[1246];
  EXPECT_FATAL(ReadRecordAt(file_, 1, buffer), EBADF, "stockdat.dta", 1);
}

}  // namespace
}  // namespace store
