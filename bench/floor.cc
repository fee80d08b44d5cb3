// floor: the least a listing of the database can cost, to compare the
// programs with. It walks one index in key order (the whole index file read
// at once, the tree followed in memory), reads each record the walk names
// with one pread, and writes as many bytes as the program printed through one
// 64 KiB buffer, taking them from the records so that nothing is skipped. No
// formatting, no screen, no checks beyond what keeps it from crashing.
//
// Built a second time as floor_mapped (FLOOR_MAPPED): the data file mapped
// read-only and each record copied from the mapping, no system call per
// record. That is the machine's limit for the same walk; the pread floor is
// what one system call per record costs on top.
//
//   floor DIR INDEX-FILE KEY-LENGTH PRINTED-BYTES OUTPUT
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kRecordLength = 1246;
constexpr size_t kBufferSize = 64 * 1024;

struct Walk {
  std::vector<uint8_t> Index;
  size_t PageLength = 0;
  size_t Slot = 0;
  int Data = -1;
  const uint8_t* Mapped = nullptr;  // the data file, in floor_mapped
  uint64_t DataSize = 0;
  int Out = -1;
  uint64_t BytesLeft = 0;
  uint64_t PerRecord = 0;
  uint8_t Record[kRecordLength];
  uint8_t Buffer[kBufferSize];
  size_t Buffered = 0;
  uint64_t Records = 0;

  int32_t Int(size_t at) const {
    int32_t v;
    std::memcpy(&v, Index.data() + at, 4);
    return v;
  }

  void Emit(const uint8_t* bytes, size_t n) {
    while (n > 0) {
      size_t take = std::min(n, kBufferSize - Buffered);
      std::memcpy(Buffer + Buffered, bytes, take);
      Buffered += take;
      bytes += take;
      n -= take;
      if (Buffered == kBufferSize) Flush();
    }
  }

  void Flush() {
    if (Buffered != 0 && write(Out, Buffer, Buffered) != static_cast<ssize_t>(Buffered)) std::exit(1);
    Buffered = 0;
  }

  void Visit(int32_t recordNumber) {
    const uint64_t offset = static_cast<uint64_t>(recordNumber) * kRecordLength;
    if (Mapped != nullptr) {
      if (recordNumber < 0 || offset + kRecordLength > DataSize) std::exit(1);
      std::memcpy(Record, Mapped + offset, kRecordLength);
    } else if (pread(Data, Record, kRecordLength, static_cast<off_t>(offset)) != static_cast<ssize_t>(kRecordLength)) {
      std::exit(1);
    }
    ++Records;
    uint64_t n = std::min<uint64_t>(PerRecord, BytesLeft);
    for (uint64_t done = 0; done < n; done += std::min<uint64_t>(n - done, kRecordLength))
      Emit(Record, static_cast<size_t>(std::min<uint64_t>(n - done, kRecordLength)));
    BytesLeft -= n;
  }

  void Page(int32_t page, int depth) {
    if (page <= 0 || depth > 3 || (static_cast<size_t>(page) + 1) * PageLength > Index.size()) return;
    const size_t at = static_cast<size_t>(page) * PageLength;
    const int count = std::min<int>(Index[at], 56);
    Page(Int(at + 1), depth + 1);
    for (int i = 0; i < count; ++i) {
      const size_t item = at + 5 + static_cast<size_t>(i) * Slot;
      Visit(Int(item));
      Page(Int(item + 4), depth + 1);
    }
  }
};

Walk CurrentWalk;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: floor DIR INDEX-FILE KEY-LENGTH PRINTED-BYTES OUTPUT\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int keyLength = std::atoi(argv[3]);
  const uint64_t printed = std::strtoull(argv[4], nullptr, 10);
  CurrentWalk.Slot = static_cast<size_t>(keyLength) + 9;
  CurrentWalk.PageLength = CurrentWalk.Slot * 56 + 5;

  int indexFd = open((dir + "/" + argv[2]).c_str(), O_RDONLY);
  struct stat st {};
  if (indexFd < 0 || fstat(indexFd, &st) != 0) return 1;
  CurrentWalk.Index.resize(static_cast<size_t>(st.st_size));
  if (pread(indexFd, CurrentWalk.Index.data(), CurrentWalk.Index.size(), 0) != static_cast<ssize_t>(CurrentWalk.Index.size())) return 1;
  CurrentWalk.Data = open((dir + "/stockdat.dta").c_str(), O_RDONLY);
  CurrentWalk.Out = open(argv[5], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (CurrentWalk.Data < 0 || CurrentWalk.Out < 0) return 1;

  // The printed bytes are spread over the records in use.
  struct stat dataStat {};
  fstat(CurrentWalk.Data, &dataStat);
  const uint64_t inUse = std::max<uint64_t>(1, static_cast<uint64_t>(dataStat.st_size) / kRecordLength - 1);
#ifdef FLOOR_MAPPED
  CurrentWalk.DataSize = static_cast<uint64_t>(dataStat.st_size);
  void* map = mmap(nullptr, CurrentWalk.DataSize, PROT_READ, MAP_PRIVATE, CurrentWalk.Data, 0);
  if (map == MAP_FAILED) return 1;
  CurrentWalk.Mapped = static_cast<const uint8_t*>(map);
#endif
  CurrentWalk.PerRecord = printed / inUse;
  CurrentWalk.BytesLeft = printed;

  CurrentWalk.Page(CurrentWalk.Int(8), 1);
  // Whatever the spread left over goes out at the end, as headers and rules would.
  while (CurrentWalk.BytesLeft > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(CurrentWalk.BytesLeft, kRecordLength));
    CurrentWalk.Emit(CurrentWalk.Record, n);
    CurrentWalk.BytesLeft -= n;
  }
  CurrentWalk.Flush();
  close(CurrentWalk.Out);
  std::fprintf(stderr, "floor: %llu records, %llu bytes\n", static_cast<unsigned long long>(CurrentWalk.Records),
               static_cast<unsigned long long>(printed));
  return 0;
}
