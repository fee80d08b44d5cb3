#include "tools/stockdb/exchange/new_data_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "format/header_record.h"
#include "format/little_endian.h"
#include "format/stock_layout.h"
#include "tools/stockdb/writing/file_steps.h"

namespace stockdb {
namespace {

using base::Status;

constexpr size_t kRecordLength = format::stock_layout::kRecordLength;
// 4 MiB of records: past a few MiB a larger write saves nothing measurable.
constexpr int64_t kWindowRecords = (int64_t{4} << 20) / static_cast<int64_t>(kRecordLength);

// A record waits as its number, a bit for each 8-byte block saying whether
// the block holds anything but zeros, and those blocks: its texts and
// quantities lie together, most of the rest is zeros.
constexpr size_t kBlocks = (kRecordLength + 7) / 8;
constexpr size_t kLastBlockBytes = kRecordLength - (kBlocks - 1) * 8;
constexpr size_t kMaskWords = (kBlocks + 63) / 64;
constexpr size_t kEntryHead = 4 + 8 * kMaskWords;
constexpr size_t kMostEntry = kEntryHead + 8 * kBlocks;

// A bucket's bytes in memory, and so each piece of it in the file: the
// piece it follows there (its offset + 1, 0 for none) and its length come
// first, so that a piece goes out in one write.
constexpr size_t kPieceHead = 8 + 4;
constexpr size_t kBucketBytes = size_t{16} << 10;

size_t Encode(int64_t number, const uint8_t* bytes, uint8_t* out) {
  uint64_t mask[kMaskWords] = {};
  uint8_t* block = out + kEntryHead;
  for (size_t b = 0; b < kBlocks; ++b) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + 8 * b, b + 1 < kBlocks ? 8 : kLastBlockBytes);
    if (word == 0) continue;
    mask[b / 64] |= uint64_t{1} << (b % 64);
    std::memcpy(block, &word, 8);
    block += 8;
  }
  const auto n = static_cast<uint32_t>(number);
  std::memcpy(out, &n, 4);
  std::memcpy(out + 4, mask, sizeof mask);
  return static_cast<size_t>(block - out);
}

// The records of `bytes` (`size` of them, whole entries) into the window
// beginning at record `first`; how many bytes were taken is the entries'.
void Decode(const uint8_t* bytes, size_t size, int64_t first, uint8_t* window) {
  const uint8_t* end = bytes + size;
  while (bytes < end) {
    uint32_t number = 0;
    uint64_t mask[kMaskWords];
    std::memcpy(&number, bytes, 4);
    std::memcpy(mask, bytes + 4, sizeof mask);
    bytes += kEntryHead;
    uint8_t* record = window + static_cast<size_t>(number - first) * kRecordLength;
    for (size_t w = 0; w < kMaskWords; ++w) {
      for (uint64_t bits = mask[w]; bits != 0; bits &= bits - 1) {
        const size_t b = w * 64 + static_cast<size_t>(std::countr_zero(bits));
        std::memcpy(record + 8 * b, bytes, b + 1 < kBlocks ? 8 : kLastBlockBytes);
        bytes += 8;
      }
    }
  }
}

}  // namespace

struct NewDataFile::Bucket {
  std::unique_ptr<uint8_t[]> Bytes;  // kPieceHead, then entries
  size_t Used = kPieceHead;
  uint64_t LastPiece = 0;  // offset + 1 in the waiting file; 0 none
};

NewDataFile::NewDataFile(platform::File& data, std::string waitingPrefix)
    : data_(data), waitingPrefix_(std::move(waitingPrefix)) {}

NewDataFile::~NewDataFile() = default;

NewDataFile::Result NewDataFile::Put(int64_t number, const uint8_t* bytes) {
  const auto slot = static_cast<size_t>(number);
  if (slot >= used_.size()) used_.resize(slot + 1);
  used_[slot] = true;
  const auto window = static_cast<size_t>(number / kWindowRecords);
  if (window >= buckets_.size()) buckets_.resize(window + 1);
  Bucket& bucket = buckets_[window];
  if (bucket.Bytes == nullptr) bucket.Bytes = std::make_unique<uint8_t[]>(kBucketBytes);
  if (bucket.Used + kMostEntry > kBucketBytes) {
    if (Result spilled = Spill(bucket); !spilled.Ok()) return spilled;
  }
  bucket.Used += Encode(number, bytes, bucket.Bytes.get() + bucket.Used);
  return {};
}

NewDataFile::Result NewDataFile::Spill(Bucket& bucket) {
  if (waiting_ == nullptr) {
    platform::FileSystem& files = *platform::Files();
    std::string path;
    if (Status made = files.CreateTemporary(waitingPrefix_, &waiting_, &path); !made.IsOk()) {
      return {Step::kMakeWaiting, std::move(made)};
    }
    // Nothing needs its name: whatever ends the import, nothing is left.
    if (!files.Remove(path).IsOk()) unremoved_ = path;
  }
  const auto length = static_cast<uint32_t>(bucket.Used - kPieceHead);
  std::memcpy(bucket.Bytes.get(), &bucket.LastPiece, 8);
  std::memcpy(bucket.Bytes.get() + 8, &length, 4);
  if (Status written = waiting_->WriteAt(waitingSize_, bucket.Bytes.get(), bucket.Used); !written.IsOk()) {
    return {Step::kWriteWaiting, std::move(written)};
  }
  bucket.LastPiece = waitingSize_ + 1;
  waitingSize_ += bucket.Used;
  bucket.Used = kPieceHead;
  return {};
}

NewDataFile::Result NewDataFile::Fill(Bucket& bucket, int64_t first, int64_t count) {
  uint8_t* window = window_.data();
  uint8_t* piece = window + static_cast<size_t>(count) * kRecordLength;
  if (bucket.Bytes != nullptr) Decode(bucket.Bytes.get() + kPieceHead, bucket.Used - kPieceHead, first, window);
  for (uint64_t at = bucket.LastPiece; at != 0;) {
    // A piece is read whole: its head says how much of the read is its own.
    const uint64_t offset = at - 1;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kBucketBytes, waitingSize_ - offset));
    if (Status read = ReadAll(*waiting_, piece, wanted, offset); !read.IsOk()) {
      return {Step::kReadWaiting, std::move(read)};
    }
    uint32_t length = 0;
    std::memcpy(&at, piece, 8);
    std::memcpy(&length, piece + 8, 4);
    if (kPieceHead + length > wanted) return {Step::kReadWaiting, Status::System(EIO, "read", waiting_->Path())};
    Decode(piece + kPieceHead, length, first, window);
  }
  bucket = Bucket{};
  return {};
}

int64_t NewDataFile::FreeCount() const {
  return Records() < 1 ? 0 : static_cast<int64_t>(std::count(used_.begin() + 1, used_.end(), false));
}

int64_t NewDataFile::NextFree(int64_t from) const {
  auto r = static_cast<size_t>(from);
  while (r < used_.size() && used_[r]) ++r;
  return static_cast<int64_t>(r);
}

NewDataFile::Result NewDataFile::Write() {
  const int64_t last = std::max<int64_t>(Records(), 0);
  const uint64_t size = static_cast<uint64_t>(last + 1) * kRecordLength;
  // Blocks allocated ahead: ext4 then only copies into them. A file system
  // that cannot is written as it is.
  data_.Preallocate(0, size).IgnoreError();
  window_.resize(static_cast<size_t>(std::min(kWindowRecords, last + 1)) * kRecordLength + kBucketBytes);

  int64_t nextFree = NextFree(1);
  for (int64_t first = 0; first <= last; first += kWindowRecords) {
    const int64_t count = std::min(kWindowRecords, last + 1 - first);
    std::memset(window_.data(), 0, static_cast<size_t>(count) * kRecordLength);
    const auto w = static_cast<size_t>(first / kWindowRecords);
    if (w < buckets_.size()) {
      if (Result filled = Fill(buckets_[w], first, count); !filled.Ok()) return filled;
    }
    if (first == 0) {
      format::HeaderRecord header = format::NewHeader(static_cast<uint16_t>(kRecordLength));
      if (nextFree <= last) {
        header.FreeHead = static_cast<int32_t>(nextFree);
        header.FreeCount = static_cast<int32_t>(FreeCount());
      }
      format::EncodeHeader(header, window_.data(), kRecordLength);
    }
    // Each free record names the next, wherever that lies.
    while (nextFree < first + count) {
      const int64_t after = NextFree(nextFree + 1);
      format::PutInt32(window_.data() + static_cast<size_t>(nextFree - first) * kRecordLength,
                       after <= last ? static_cast<int32_t>(after) : format::kNoFreeRecord);
      nextFree = after;
    }
    if (Status written = data_.WriteAt(static_cast<uint64_t>(first) * kRecordLength, window_.data(),
                                       static_cast<size_t>(count) * kRecordLength);
        !written.IsOk()) {
      return {Step::kWriteData, std::move(written)};
    }
  }
  if (Status sized = data_.SetSize(size); !sized.IsOk()) return {Step::kWriteData, std::move(sized)};
  waiting_.reset();
  buckets_ = std::vector<Bucket>();
  window_ = std::vector<uint8_t>();
  return {};
}

}  // namespace stockdb
