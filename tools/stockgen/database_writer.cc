#include "tools/stockgen/database_writer.h"

#include <string>

#include "platform/file_system.h"

#include "tools/stockgen/data_file.h"
#include "tools/stockgen/depth_limit.h"
#include "tools/stockgen/inserted_indexes.h"
#include "tools/stockgen/packed_index.h"
#include "tools/stockgen/stock_file_set.h"

namespace stockgen {
namespace {

constexpr std::string_view kMakeDirectories = "create directories";

// `dir` and every directory above it that is missing, made one by one; the
// failure is `dir`'s, whichever part of it failed.
base::Status MakeDirectories(const std::filesystem::path& dir) {
  platform::FileSystem& files = *platform::Files();
  std::filesystem::path made;
  for (const std::filesystem::path& part : dir) {
    made /= part;
    if (part.empty()) continue;
    platform::FileFacts facts;
    base::Status status = files.Look(made.string(), &facts);
    if (status.IsOk() && facts.Kind == platform::FileKind::kDirectory) continue;
    if (status.IsOk() && facts.Kind != platform::FileKind::kMissing) status = base::Status::System(EEXIST);
    if (status.IsOk()) status = files.MakeDirectory(made.string());
    if (!status.IsOk()) return base::WithStep(status, kMakeDirectories, dir.string());
  }
  return base::Status::Ok();
}

}  // namespace

base::Status CheckNothingToReplace(const std::filesystem::path& dir) {
  std::vector<std::string_view> names = {kDataFileName};
  for (const StockIndex& index : StockIndexes()) names.push_back(index.FileName);
  for (const std::string_view name : names) {
    const std::string path = (dir / name).string();
    platform::FileFacts facts;
    // A look that fails cannot tell that nothing is there, and the write
    // after it might replace what is.
    if (base::Status looked = platform::Files()->Look(path, &facts, false); !looked.IsOk()) {
      return base::WithStep(looked, "look at", path);
    }
    if (facts.Kind != platform::FileKind::kMissing) return base::Status::Invalid("exists", path);
  }
  return base::Status::Ok();
}

base::Status WriteStockFiles(const std::filesystem::path& dir, std::span<const StockItem> items, IndexBuild build,
                             StockFilesSummary* summary) {
  // Everything that can refuse does so before the first file is replaced, so
  // a refused run leaves an existing database as it was.
  const auto count = static_cast<int64_t>(items.size());
  if (base::Status fits = CheckItemCount(count); !fits.IsOk()) return fits;
  InsertedIndexes inserted;
  if (build == IndexBuild::kInserted) {
    inserted = BuildInsertedIndexes(items);
    if (!inserted.Status.IsOk()) return inserted.Status;
  }

  if (base::Status made = MakeDirectories(dir); !made.IsOk()) return made;
  if (base::Status written = WriteStockDataFile((dir / kDataFileName).string(), items); !written.IsOk()) {
    return written;
  }
  StockFilesSummary built{count, {}};
  const auto indexes = StockIndexes();
  for (size_t i = 0; i < indexes.size(); ++i) {
    const std::string path = (dir / indexes[i].FileName).string();
    IndexSummary& index = built.Indexes.emplace_back(IndexSummary{indexes[i].FileName});
    if (build == IndexBuild::kInserted) {
      if (base::Status written = inserted.Trees[i].Write(path); !written.IsOk()) return written;
      index.PageCount = inserted.Trees[i].PageCount();
      index.Depth = inserted.Trees[i].Depth();
    } else {
      format::TreeShape shape;
      if (base::Status written = WritePackedIndex(path, indexes[i], items, &shape); !written.IsOk()) return written;
      index.PageCount = shape.PageCount;
      index.Depth = shape.Depth;
    }
  }
  if (summary != nullptr) *summary = std::move(built);
  return base::Status::Ok();
}

std::string FailureText(const base::Status& failure) {
  const std::string why = base::Describe(failure);
  // As std::filesystem::create_directories says its failure, in the words
  // stockgen has always used for it.
  if (failure.Step() == kMakeDirectories) {
    return "filesystem error: cannot create directories: " + why + " [" + failure.File() + "]";
  }
  if (!failure.Step().empty()) return "cannot " + failure.Step() + " " + failure.File() + ": " + why;
  if (!failure.File().empty()) return failure.File() + ": " + why;
  return why;
}

}  // namespace stockgen
