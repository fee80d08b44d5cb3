// Which of a database's four files, and which of its three indexes: the
// names stockdb gives them wherever it means one, in place of bare numbers.
//
// The files come in one order everywhere (StockFileSpecs(), Database::Files,
// the counts of Findings): the data file, then the code, description and
// type indexes. The indexes keep that order among themselves, so an index's
// file follows from the index (FileOf).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace stockdb {

enum class FileId : uint8_t { kData, kCode, kDescription, kType };
enum class IndexId : uint8_t { kCode, kDescription, kType };

inline constexpr size_t kFileCount = 4;
inline constexpr size_t kIndexCount = 3;
inline constexpr std::array<FileId, kFileCount> kAllFiles = {FileId::kData, FileId::kCode, FileId::kDescription,
                                                             FileId::kType};
inline constexpr std::array<IndexId, kIndexCount> kAllIndexes = {IndexId::kCode, IndexId::kDescription,
                                                                 IndexId::kType};

constexpr FileId FileOf(IndexId index) { return static_cast<FileId>(static_cast<size_t>(index) + 1); }
// `file` is one of the indexes, not the data file.
constexpr IndexId IndexOf(FileId file) { return static_cast<IndexId>(static_cast<size_t>(file) - 1); }
static_assert(IndexOf(FileOf(IndexId::kDescription)) == IndexId::kDescription);
static_assert(FileOf(IndexId::kCode) == FileId::kCode && FileOf(IndexId::kType) == FileId::kType);

// One value per file or per index, looked up by its id: an array that
// cannot be indexed by a number meaning the other kind.
template <typename Id, typename T, size_t N>
struct ById {
  std::array<T, N> Items{};

  T& operator[](Id id) { return Items[static_cast<size_t>(id)]; }
  const T& operator[](Id id) const { return Items[static_cast<size_t>(id)]; }
  auto begin() { return Items.begin(); }
  auto end() { return Items.end(); }
  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }
};

template <typename T>
using PerFile = ById<FileId, T, kFileCount>;
template <typename T>
using PerIndex = ById<IndexId, T, kIndexCount>;

}  // namespace stockdb
