// stockgen: writes a realistic sample stock database for the report programs.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/path.h"
#include "tools/common/tool_start.h"
#include "tools/stockgen/stockgen_options.h"
#include "tools/stockgen/item_generator.h"
#include "tools/stockgen/stock_file_set.h"
#include "tools/stockgen/database_writer.h"

int main(int argc, char** argv) {
  stockgen::Options options;
  if (const std::optional<int> done = tools::StartTool("stockgen", STOCK_VERSION, argc, argv,
                                                        stockgen::ParseCommandLine, stockgen::UsageText(), &options)) {
    return *done;
  }
  // A database is somebody's data: it is replaced only when asked to.
  if (!options.Force) {
    std::vector<std::string_view> names = {stockgen::kDataFileName};
    for (const stockgen::StockIndex& index : stockgen::StockIndexes()) names.push_back(index.FileName);
    for (const std::string_view name : names) {
      const std::string path = platform::JoinPath(options.Directory, name);
      platform::FileFacts facts;
      // A look that fails reads as nothing there: the write says why.
      platform::Files()->Look(path, &facts, false).IgnoreError();
      if (facts.Kind != platform::FileKind::kMissing) {
        std::fprintf(stderr, "stockgen: %s exists; --force replaces the database in %s\n", path.c_str(),
                     options.Directory.c_str());
        return 1;
      }
    }
  }
  try {
    const auto items = stockgen::GenerateItems(options.ItemCount, options.Seed);
    const auto summary = stockgen::WriteStockFiles(
        options.Directory, items,
        options.Full ? stockgen::IndexBuild::kPacked : stockgen::IndexBuild::kInserted);
    std::string line = "stockgen: " + std::to_string(summary.ItemCount) + " items in " +
                       options.Directory + (options.Full ? " (packed)" : "");
    for (const auto& index : summary.Indexes) {
      line += "; " + std::string(index.FileName) + " " + std::to_string(index.PageCount) +
              " pages, depth " + std::to_string(index.Depth);
    }
    std::fprintf(stderr, "%s\n", line.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stockgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
