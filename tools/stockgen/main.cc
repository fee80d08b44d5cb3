// stockgen: writes a realistic sample stock database for the report programs.
#include <cstdio>
#include <optional>
#include <string>

#include "tools/common/tool_start.h"
#include "tools/stockgen/database_writer.h"
#include "tools/stockgen/item_generator.h"
#include "tools/stockgen/stockgen_options.h"

// Exits 0 once the database is written and 1 when files are in the way or a step fails; when
// StartTool has already settled the run, its value is the exit status. The summary goes to stderr
// as the errors do, so stdout gets nothing from here.
int main(int argc, char** argv) {
  stockgen::Options options;
  if (const std::optional<int> done = tools::StartTool("stockgen", STOCK_VERSION, argc, argv,
                                                        stockgen::ParseCommandLine, stockgen::UsageText(), &options)) {
    return *done;
  }
  // A database is somebody's data: it is replaced only when asked to.
  if (!options.Force) {
    // Runs before any item is generated, so a refusal costs nothing. An invalid status is taken as
    // a file already present, and File() names it; another kind means the check itself failed.
    if (const base::Status free = stockgen::CheckNothingToReplace(options.Directory); !free.IsOk()) {
      if (free.KindOf() == base::Status::Kind::kInvalid) {
        std::fprintf(stderr, "stockgen: %s exists; --force replaces the database in %s\n", free.File().c_str(),
                     options.Directory.c_str());
      } else {
        std::fprintf(stderr, "stockgen: %s; nothing was written\n", stockgen::FailureText(free).c_str());
      }
      return 1;
    }
  }
  const auto items = stockgen::GenerateItems(options.ItemCount, options.Seed);
  stockgen::StockFilesSummary summary;
  if (const base::Status written = stockgen::WriteStockFiles(
          options.Directory, items, options.Full ? stockgen::IndexBuild::kPacked : stockgen::IndexBuild::kInserted,
          &summary);
      !written.IsOk()) {
    std::fprintf(stderr, "stockgen: %s\n", stockgen::FailureText(written).c_str());
    return 1;
  }
  // For 300 items in "demo" with --full the line starts "stockgen: 300 items in demo (packed)",
  // then gains one "; name N pages, depth D" part per index.
  std::string line = "stockgen: " + std::to_string(summary.ItemCount) + " items in " + options.Directory +
                     (options.Full ? " (packed)" : "");
  for (const auto& index : summary.Indexes) {
    line += "; " + std::string(index.FileName) + " " + std::to_string(index.PageCount) + " pages, depth " +
            std::to_string(index.Depth);
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  return 0;
}
