#include "tools/stockdb/database.h"

#include <cerrno>

#include "format/index_page.h"
#include "format/stock_layout.h"

namespace stockdb {
namespace {

namespace layout = format::stock_layout;

constexpr StockFileSpec kSpecs[4] = {
    {"stockdat.dta", -1, 0, "", "record"},
    {"codex.idx", static_cast<int>(layout::kCodeCapacity), layout::kCodeOffset, "Code", "code"},
    {"descx.idx", static_cast<int>(layout::kDescriptionCapacity), layout::kDescriptionOffset, "Description",
     "description"},
    {"typex.idx", static_cast<int>(layout::kTypeCapacity), layout::kTypeOffset, "Type", "type"},
};

void Describe(StockFile& file) {
  file.RecordLength = file.IsIndex() ? format::IndexRecordLength(file.Spec->KeyLength)
                                     : static_cast<uint16_t>(layout::kRecordLength);
  file.RecordCount = static_cast<int64_t>(file.Image.Size() / file.RecordLength);
  if (const uint8_t* header = file.Image.At(0, format::kHeaderFieldsSize);
      header != nullptr && file.RecordCount >= 1) {
    file.HasHeader = true;
    file.Header = format::DecodeHeader(header);
  }
}

}  // namespace

std::span<const StockFileSpec, 4> StockFileSpecs() { return std::span<const StockFileSpec, 4>(kSpecs); }

StockFile OpenStockFile(const std::string& path, int fileNumber) {
  StockFile file;
  file.Spec = &kSpecs[fileNumber];
  file.Path = path;
  int error = 0;
  file.Present = file.Image.Open(file.Path, &error);
  file.OpenError = file.Present ? 0 : error;
  Describe(file);
  return file;
}

Database OpenDatabase(const std::string& directory) {
  Database db;
  db.Directory = directory;
  for (size_t i = 0; i < 4; ++i) {
    StockFile& file = db.Files[i];
    file = OpenStockFile(directory.empty() ? std::string(kSpecs[i].Name) : directory + "/" + std::string(kSpecs[i].Name),
                         static_cast<int>(i));
  }
  return db;
}

Database DatabaseFromMemory(std::span<const std::span<const uint8_t>, 4> files) {
  Database db;
  for (size_t i = 0; i < 4; ++i) {
    StockFile& file = db.Files[i];
    file.Spec = &kSpecs[i];
    file.Path = std::string(kSpecs[i].Name);
    file.Present = files[i].data() != nullptr;
    file.OpenError = file.Present ? 0 : ENOENT;
    if (file.Present) file.Image = FileImage::FromMemory(files[i]);
    Describe(file);
  }
  return db;
}

int IndexByName(std::string_view name) {
  for (int i = 0; i < kIndexCount; ++i) {
    if (kSpecs[1 + i].IndexName == name) return i;
  }
  return -1;
}

}  // namespace stockdb
