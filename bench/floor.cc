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
  std::vector<uint8_t> index;
  size_t pageLength = 0;
  size_t slot = 0;
  int data = -1;
  const uint8_t* mapped = nullptr;  // the data file, in floor_mapped
  uint64_t dataSize = 0;
  int out = -1;
  uint64_t bytesLeft = 0;
  uint64_t perRecord = 0;
  uint8_t record[kRecordLength];
  uint8_t buffer[kBufferSize];
  size_t buffered = 0;
  uint64_t records = 0;

  int32_t Int(size_t at) const {
    int32_t v;
    std::memcpy(&v, index.data() + at, 4);
    return v;
  }

  void Emit(const uint8_t* bytes, size_t n) {
    while (n > 0) {
      size_t take = std::min(n, kBufferSize - buffered);
      std::memcpy(buffer + buffered, bytes, take);
      buffered += take;
      bytes += take;
      n -= take;
      if (buffered == kBufferSize) Flush();
    }
  }

  void Flush() {
    if (buffered != 0 && write(out, buffer, buffered) != static_cast<ssize_t>(buffered)) std::exit(1);
    buffered = 0;
  }

  void Visit(int32_t recordNumber) {
    const uint64_t offset = static_cast<uint64_t>(recordNumber) * kRecordLength;
    if (mapped != nullptr) {
      if (recordNumber < 0 || offset + kRecordLength > dataSize) std::exit(1);
      std::memcpy(record, mapped + offset, kRecordLength);
    } else if (pread(data, record, kRecordLength, static_cast<off_t>(offset)) != static_cast<ssize_t>(kRecordLength)) {
      std::exit(1);
    }
    ++records;
    uint64_t n = std::min<uint64_t>(perRecord, bytesLeft);
    for (uint64_t done = 0; done < n; done += std::min<uint64_t>(n - done, kRecordLength))
      Emit(record, static_cast<size_t>(std::min<uint64_t>(n - done, kRecordLength)));
    bytesLeft -= n;
  }

  void Page(int32_t page, int depth) {
    if (page <= 0 || depth > 3 || (static_cast<size_t>(page) + 1) * pageLength > index.size()) return;
    const size_t at = static_cast<size_t>(page) * pageLength;
    const int count = std::min<int>(index[at], 56);
    Page(Int(at + 1), depth + 1);
    for (int i = 0; i < count; ++i) {
      const size_t item = at + 5 + static_cast<size_t>(i) * slot;
      Visit(Int(item));
      Page(Int(item + 4), depth + 1);
    }
  }
};

Walk walk;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: floor DIR INDEX-FILE KEY-LENGTH PRINTED-BYTES OUTPUT\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int keyLength = std::atoi(argv[3]);
  const uint64_t printed = std::strtoull(argv[4], nullptr, 10);
  walk.slot = static_cast<size_t>(keyLength) + 9;
  walk.pageLength = walk.slot * 56 + 5;

  int indexFd = open((dir + "/" + argv[2]).c_str(), O_RDONLY);
  struct stat st {};
  if (indexFd < 0 || fstat(indexFd, &st) != 0) return 1;
  walk.index.resize(static_cast<size_t>(st.st_size));
  if (pread(indexFd, walk.index.data(), walk.index.size(), 0) != static_cast<ssize_t>(walk.index.size())) return 1;
  walk.data = open((dir + "/stockdat.dta").c_str(), O_RDONLY);
  walk.out = open(argv[5], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (walk.data < 0 || walk.out < 0) return 1;

  // The printed bytes are spread over the records in use.
  struct stat dataStat {};
  fstat(walk.data, &dataStat);
  const uint64_t inUse = std::max<uint64_t>(1, static_cast<uint64_t>(dataStat.st_size) / kRecordLength - 1);
#ifdef FLOOR_MAPPED
  walk.dataSize = static_cast<uint64_t>(dataStat.st_size);
  void* map = mmap(nullptr, walk.dataSize, PROT_READ, MAP_PRIVATE, walk.data, 0);
  if (map == MAP_FAILED) return 1;
  walk.mapped = static_cast<const uint8_t*>(map);
#endif
  walk.perRecord = printed / inUse;
  walk.bytesLeft = printed;

  walk.Page(walk.Int(8), 1);
  // Whatever the spread left over goes out at the end, as headers and rules would.
  while (walk.bytesLeft > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(walk.bytesLeft, kRecordLength));
    walk.Emit(walk.record, n);
    walk.bytesLeft -= n;
  }
  walk.Flush();
  close(walk.out);
  std::fprintf(stderr, "floor: %llu records, %llu bytes\n", static_cast<unsigned long long>(walk.records),
               static_cast<unsigned long long>(printed));
  return 0;
}
