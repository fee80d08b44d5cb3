#include "tests/fuzz/stock_image.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/env.h"
#include "platform/io_error.h"
#include "stock/format_qty.h"
#include "stock/stock_files.h"
#include "store/start_store.h"
#include "store/status.h"
#include "store/traversal.h"
#include "tests/support/memory_env.h"

namespace fuzzing {
namespace {

void FormatQuantities(const stock::StockRecord& item) {
  const stock::Real48 fields[] = {item.BeginQty(), item.NetRecvdQty(), item.NetDistQty(),
                                  item.RetDistQty(), item.RetRecvQty(), item.NetAdjustQty()};
  for (const stock::Real48& q : fields) stock::FormatQty(q.Value(), 10);
  stock::FormatQty(stock::OnHandTotal(item), 13);
}

void Walk(store::KeyIndex& index, void (*readNext)()) {
  store::ResetKeyCursor(index);
  for (readNext(); store::StoreOk(); readNext()) FormatQuantities(stock::CurrentStock);
}

}  // namespace

std::vector<uint8_t> PackStockImage(const std::vector<std::vector<uint8_t>>& files) {
  std::vector<uint8_t> image;
  for (const std::vector<uint8_t>& file : files) {
    const size_t n = file.size();
    image.push_back(n & 0xFF);
    image.push_back((n >> 8) & 0xFF);
    image.push_back((n >> 16) & 0xFF);
    image.insert(image.end(), file.begin(), file.end());
  }
  return image;
}

int RunStockImage(const uint8_t* data, size_t size) {
  static testing_support::MemoryEnv env;
  env.files.clear();
  size_t at = 0;
  for (const char* name : kStockFileNames) {
    if (size - at < 3) break;
    size_t n = data[at] | size_t{data[at + 1]} << 8 | size_t{data[at + 2]} << 16;
    at += 3;
    n = std::min(n, size - at);
    env.files[name].assign(data + at, data + at + n);
    at += n;
  }

  platform::Env* previous = platform::SetEnv(&env);
  platform::TakeIoError();
  platform::InitConsole();
  int outcome = 0;
  try {
    store::StartStore();
    stock::OpenStockData();
    stock::OpenStockIndexes();
    store::UsedRecordCount(stock::StockData);
    Walk(stock::TypeIndex, stock::ReadNextByType);
    Walk(stock::CodeIndex, stock::ReadNextByCode);
    Walk(stock::DescriptionIndex, stock::ReadNextByDescription);
    stock::CloseStockFiles();
  } catch (const testing_support::ProcessEnded&) {
    outcome = store::StoreIoCode();
  }
  platform::SetEnv(previous);
  return outcome;
}

}  // namespace fuzzing
