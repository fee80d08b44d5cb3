#include "stock/stock_files.h"

#include <cerrno>
#include <string>
#include <vector>

#include "format/no_stock_files.h"
#include "platform/env.h"
#include "dos/system.h"
#include "stock/data_drive.h"
#include "store/status.h"
#include "store/traversal.h"

namespace stock {

StockRecord CurrentStock;
int32_t CurrentRecordNumber = 0;
store::RecordFile StockData{};
store::KeyIndex CodeIndex{};
store::KeyIndex DescriptionIndex{};
store::KeyIndex TypeIndex{};
store::CountedString<9> CodeKey;
store::CountedString<30> DescriptionKey;
store::CountedString<8> TypeKey;

namespace {

constexpr bool kDuplicateKeys = true;

// The files this run created, for the one line that says so: a directory
// without a database is most often the wrong one.
const char* Created[4];
int CreatedCount = 0;

void NoteCreated(const char* name) {
  if (CreatedCount < 4) Created[CreatedCount++] = name;
}

void SayWhatWasCreated() {
  if (CreatedCount == 0) return;
  std::string line = "created empty ";
  for (int i = 0; i < CreatedCount; ++i) {
    if (i > 0) line += i + 1 == CreatedCount ? " and " : ", ";
    line += Created[i];
  }
  line += " in " + platform::CurrentDirectory() + " (" + (CreatedCount == 1 ? "it was" : "they were") + " missing)";
  platform::Notice(line);
  CreatedCount = 0;
}

// Whether the place holds none of the four: each is absent, not merely
// unreadable (a file that cannot be opened is a database all the same).
bool HoldsNoStockFiles() {
  platform::Env* env = platform::CurrentEnv();
  for (const char* name : kStockFileNames) {
    int handle = -1;
    const int opened = env->OpenExisting(name, &handle);
    if (opened == 0) env->Close(handle);
    if (opened != ENOENT) return false;
  }
  return true;
}

// The line for a place that holds none of the four, naming `below`, the
// places one level down that hold a data file, as stockdb names them.
std::string NoStockFilesLine(const std::vector<std::string>& below) {
  const std::string location = platform::DataLocation();
  const size_t marks = location.find("::");
  const bool root = !DataImage().empty() &&
                    (marks == std::string::npos || location.find_first_not_of("/\\", marks + 2) == std::string::npos);
  return format::NoStockFilesLine(location, root, below);
}

// After a failed open: a file that is absent may be created; any other
// failure is reported with the open's own error number, so that a file which
// exists is never replaced by an empty one.
bool MayCreate(const store::RecordFile& file) {
  if (store::StoreIoCode() == ENOENT) return true;
  store::CheckStoreIo(file, 0);
  return false;
}

void OpenIndex(store::KeyIndex& index, const char* name, uint8_t keyLength) {
  store::OpenKeyIndex(index, name, keyLength, kDuplicateKeys);
  if (!store::StoreOk() && MayCreate(index)) {
    store::CreateKeyIndex(index, name, keyLength, kDuplicateKeys);
    NoteCreated(name);
  }
}

// The item the walk found. The record a few items on is asked for first:
// the walk reads records in an order that jumps about the data file, and
// each asked for on its own as it comes would wait for memory while the
// report waits for it. A few items on is time enough for it to arrive, and
// near enough that what arrives is still in the cache when its turn comes
// (on the largest database, 3 to 8 items ahead take the same time, 16
// items take longer).
constexpr int kRecordsAhead = 6;
static_assert(kRecordsAhead <= store::kMaxRecordDistance);

void ReadFoundStock(store::KeyIndex& index) {
  if (!store::StoreOk()) return;
  store::PrefetchRecord(StockData, store::RecordAhead(index, kRecordsAhead));
  store::ReadRecordAt(StockData, CurrentRecordNumber, CurrentStock.Bytes);
}

}  // namespace

void RefusePlaceAboveDatabase() {
  if (!HoldsNoStockFiles()) return;
  const std::vector<std::string> below = LocationsBelowHolding(kDataFileName);
  if (below.empty()) return;
  platform::Notice(NoStockFilesLine(below));
  platform::EndProcess(2);
}

void OpenStockData() {
  CreatedCount = 0;
  store::OpenRecordFile(StockData, kDataFileName, StockRecordLength);
  // Nothing can be created in an image: the fatal report follows, and
  // this line tells why (a place with a database below was refused at
  // start).
  if (!store::StoreOk() && store::StoreIoCode() == ENOENT && !DataImage().empty() && HoldsNoStockFiles()) {
    platform::Notice(NoStockFilesLine({}));
  }
  if (!store::StoreOk() && MayCreate(StockData)) {
    store::CreateRecordFile(StockData, kDataFileName, StockRecordLength);
    if (store::StoreOk()) NoteCreated(kDataFileName);
  }
}

void OpenStockIndexes() {
  OpenIndex(CodeIndex, kCodeIndexName, 9);
  OpenIndex(DescriptionIndex, kDescriptionIndexName, 30);
  OpenIndex(TypeIndex, kTypeIndexName, 8);
  SayWhatWasCreated();
}

void ReadNextByCode() {
  store::NextKeyEntry(CodeIndex, CurrentRecordNumber, CodeKey);
  ReadFoundStock(CodeIndex);
}

void ReadNextByDescription() {
  store::NextKeyEntry(DescriptionIndex, CurrentRecordNumber, DescriptionKey);
  ReadFoundStock(DescriptionIndex);
}

void ReadNextByType() {
  store::NextKeyEntry(TypeIndex, CurrentRecordNumber, TypeKey);
  ReadFoundStock(TypeIndex);
}

void SayIfChangedMeanwhile() {
  // One line, whichever and however many changed: the maintaining program
  // changes the data file with every edit and an index with it when a key
  // changes, so further lines would only say again what the first says,
  // and what to do is the same.
  const store::RecordFile* const files[] = {&StockData, &CodeIndex, &DescriptionIndex, &TypeIndex};
  for (const store::RecordFile* file : files) {
    if (!store::ChangedSinceOpened(*file)) continue;
    platform::Notice(std::string(file->Name) +
                     " changed while the report ran; its figures may mix old and new: print it again when the other "
                     "program is done");
    return;
  }
}

void CloseStockFiles() {
  store::CloseRecordFile(StockData);
  store::CloseKeyIndex(CodeIndex);
  store::CloseKeyIndex(DescriptionIndex);
  store::CloseKeyIndex(TypeIndex);
}

}  // namespace stock
