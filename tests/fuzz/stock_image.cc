#include "tests/fuzz/stock_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "listing/listing_pages.h"
#include "physical/item_lines.h"
#include "physical/report_pages.h"
#include "physical/report_totals.h"
#include "dos/console.h"
#include "images/disk_image.h"
#include "platform/env.h"
#include "fat/fat_volume.h"
#include "images/image_env.h"
#include "fat/fat_volume.h"
#include "dos/io_error.h"
#include "stock/stock_files.h"
#include "store/start_store.h"
#include "store/status.h"
#include "store/traversal.h"
#include "tests/support/memory_env.h"
#include "tests/support/memory_file_system.h"
#include "tools/stockdb/checking/check.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/exchange/export.h"
#include "tools/stockdb/exchange/import.h"

namespace fuzzing {
namespace {

// Each item as both reports print it: whatever a record holds, its lines
// must come out without a fault.
void PrintItem() {
  listing::PrintStockLine(stock::CurrentStock, stock::OnHandTotal(stock::CurrentStock));
  physical::AccumulateItem();
  physical::PrintItemLines();
}

// readNext must be the reader of this same index, because only this index's cursor is reset. The
// first read that leaves the store status not OK ends the loop, and nothing is printed for it.
void Walk(store::KeyIndex& index, void (*readNext)()) {
  store::ResetKeyCursor(index);
  for (readNext(); store::StoreOk(); readNext()) PrintItem();
}

}  // namespace

std::vector<uint8_t> PackStockImage(const std::vector<std::vector<uint8_t>>& files) {
  std::vector<uint8_t> image;
  for (const std::vector<uint8_t>& file : files) {
    const size_t n = file.size();
    // Low byte first, as SplitImage reads it back: 1246 is 0x0004DE and goes in as DE 04 00. Only
    // 24 bits of the length are kept, so a file must be shorter than 16 MiB to come back whole.
    image.push_back(n & 0xFF);
    image.push_back((n >> 8) & 0xFF);
    image.push_back((n >> 16) & 0xFF);
    image.insert(image.end(), file.begin(), file.end());
  }
  return image;
}

namespace {

// The four files' bytes in the input, in place; an empty span for a file
// the input does not reach.
std::array<std::span<const uint8_t>, 4> SplitImage(const uint8_t* data, size_t size) {
  std::array<std::span<const uint8_t>, 4> files{};
  size_t at = 0;
  for (auto& file : files) {
    // at never passes size, so the subtraction cannot wrap. With fewer than three bytes left the
    // remaining spans keep a null pointer, which marks those files as absent.
    if (size - at < 3) break;
    size_t n = data[at] | size_t{data[at + 1]} << 8 | size_t{data[at + 2]} << 16;
    at += 3;
    n = std::min(n, size - at);
    // A length of zero still gives a non-null pointer, so RunStockImage creates an empty file
    // instead of leaving it out.
    file = {data + at, n};
    at += n;
  }
  return files;
}

}  // namespace

int RunStockImage(const uint8_t* data, size_t size) {
  testing_support::MemoryEnv env;
  const auto files = SplitImage(data, size);
  for (size_t i = 0; i < files.size(); ++i) {
    // A file the input reaches exists, even when it is empty.
    if (files[i].data() != nullptr) env.Files[kStockFileNames[i]].assign(files[i].begin(), files[i].end());
  }

  // env is a local, so the former Env must be back in place before the return; catching
  // ProcessEnded below lets a fatal report reach that line too.
  platform::Env* previous = platform::SetEnv(&env);
  platform::TakeIoError();
  platform::InitConsole();
  int outcome = 0;
  try {
    store::StartStore();
    stock::OpenStockData();
    stock::OpenStockIndexes();
    store::UsedRecordCount(stock::StockData);
    physical::ClearGrandTotals();
    physical::ClearGroupTotals();
    Walk(stock::TypeIndex, stock::ReadNextByType);
    physical::PrintGroupFooter(stock::CurrentStock.Type());
    physical::PrintGrandTotal();
    Walk(stock::CodeIndex, stock::ReadNextByCode);
    Walk(stock::DescriptionIndex, stock::ReadNextByDescription);
    stock::CloseStockFiles();
  } catch (const testing_support::ProcessEnded&) {
    outcome = store::StoreIoCode();
  }
  platform::SetEnv(previous);
  return outcome;
}

int RunStockDbImage(const uint8_t* data, size_t size) {
  static const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const auto files = SplitImage(data, size);
  const stockdb::Database db = stockdb::DatabaseFromMemory(std::span<const std::span<const uint8_t>, 4>(files));
  const stockdb::CheckResult check = stockdb::CheckDatabase(db, stockdb::kFindingsPerKind);
  const std::optional<stockdb::IndexId> orders[] = {stockdb::IndexId::kCode, stockdb::IndexId::kDescription,
                                                    stockdb::IndexId::kType, std::nullopt};
  for (const std::optional<stockdb::IndexId> order : orders) {
    for (const auto format : {stockdb::ExportFormat::kCsv, stockdb::ExportFormat::kJson}) {
      stockdb::ExportOptions options;
      options.Format = format;
      options.Order = order;
      options.Raw = !order;
      options.StandardOutput = sink;
      // What it says is not looked at: the fuzzer looks for crashes and leaks.
      static_cast<void>(stockdb::RunExport(db, options));
    }
  }
  return check.Found.TotalErrors() == 0 ? 0 : 1;
}

long long RunImportInput(const uint8_t* data, size_t size) {
  long long errors = 0;
  // A file read as the import reads one, in chunks where the last read
  // ended.
  testing_support::MemoryFileSystem files;
  files.Put("input", testing_support::MemoryFileSystem::Bytes(data, data + size));
  for (const auto format : {stockdb::ImportFormat::kCsv, stockdb::ImportFormat::kJson}) {
    std::unique_ptr<platform::File> in;
    if (!files.OpenForReading("input", &in).IsOk()) continue;
    errors += stockdb::CheckImportInput(in.get(), format).Errors;
  }
  return errors;
}

int RunDiskImage(const uint8_t* data, size_t size) {
  // The image as a file of a machine in memory, its drives through the
  // image layer, as the programs read one.
  testing_support::MemoryEnv memory;
  memory.Files["disk.img"].assign(data, data + size);
  platform::ImageEnv env(&memory);
  int found = 0;
  // The volume at the start or the first FAT partition, and a logical drive.
  for (const char* place : {"disk.img", "disk.img::STOCK", "disk.img@5"}) {
    std::shared_ptr<platform::DiskImage> image;
    if (!platform::DiskImage::Open(fat::SplitImagePath(place), place, &image, &memory).IsOk()) continue;
    env.SelectImage(std::move(image));
    for (const char* name : kStockFileNames) {
      int handle = -1;
      if (env.OpenExisting(name, &handle) != 0) continue;
      ++found;
      int64_t fileSize = 0;
      env.FileSize(handle, &fileSize);
      uint8_t buffer[4096];
      for (int64_t at = 0; at < fileSize;) {
        size_t got = 0;
        if (env.ReadAt(handle, at, buffer, sizeof buffer, &got) != 0 || got == 0) break;
        at += static_cast<int64_t>(got);
      }
      env.Close(handle);
    }
  }
  // stockdb check's look at the FAT: the copies compared, the files' whole
  // chains followed, whatever the FAT holds.
  fat::BytesImageReader reader({data, size});
  for (int partition : {0, 5}) {
    fat::Volume volume;
    if (!volume.Open(reader, partition).IsOk()) continue;
    std::vector<fat::FatFault> faults;
    // Only crashes count here: what the checks find does not.
    volume.CompareFatCopies(&faults).IgnoreError();
    for (const char* directory : {"", "STOCK"}) {
      if (!volume.SelectDirectory(directory).IsOk()) continue;
      std::vector<fat::ChainStart> starts;
      for (const char* name : kStockFileNames) {
        fat::ChainStart start;
        if (volume.Entry(name, &start).IsOk()) starts.push_back(start);
      }
      volume.CheckChains(starts, &faults).IgnoreError();
    }
    found += static_cast<int>(faults.size());
  }
  return found;
}

}  // namespace fuzzing
