// The inputs kept in regressions/ are replayed here: the fuzzer's findings,
// and for each way a run can end the smallest input that ends so. Under the
// sanitizer build a fault that comes back fails loudly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/store_codes.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tests/fuzz/stock_image.h"
#include "tools/fixture/index_tree.h"

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegressions, EveryKeptInputEndsAsItsNameSays) {
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(STOCK_FUZZ_REGRESSIONS)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "README.md") continue;
    SCOPED_TRACE(name);
    const std::vector<uint8_t> input = ReadAll(entry.path());
    const int outcome = fuzzing::RunStockImage(input.data(), input.size());
    // "ends-1007-tree-too-deep" must end with store code 1007; a kept
    // finding only has to end at all, normally or in the report.
    // stockdb must come to an end on the same input, and where the programs
    // met a fault, check finds an error.
    const int checked = fuzzing::RunStockDbImage(input.data(), input.size());
    // The same bytes as a disk image come to an end too.
    fuzzing::RunDiskImage(input.data(), input.size());
    // And as what stockdb import reads.
    fuzzing::RunImportInput(input.data(), input.size());
    if (name.rfind("ends-", 0) == 0) {
      EXPECT_EQ(outcome, std::stoi(name.substr(5))) << name;
      if (outcome != 0) {
        EXPECT_EQ(checked, 1) << name;
      }
    }
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

// Each other target's kept inputs, from regressions/NAME: a finding once
// fixed, or a seed that reaches far, must come to an end with its
// invariants whole (a broken one aborts the test program).
TEST(FuzzRegressions, EveryTargetReplaysItsKeptInputs) {
  for (const fuzzing::FuzzTarget& target : fuzzing::kFuzzTargets) {
    SCOPED_TRACE(target.Name);
    const std::filesystem::path folder = std::filesystem::path(STOCK_FUZZ_REGRESSIONS) / target.Name;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
      SCOPED_TRACE(entry.path().filename().string());
      const std::vector<uint8_t> input = ReadAll(entry.path());
      target.Run(input.data(), input.size());
      ++replayed;
    }
    EXPECT_GT(replayed, 0);
  }
}

TEST(StockImage, EmptyInputCreatesAnEmptyDatabase) {
  EXPECT_EQ(fuzzing::RunStockImage(nullptr, 0), 0);
}

// A header record of a new file of length L, root page as given.
std::vector<uint8_t> Header(uint16_t length, uint8_t rootPage = 0, uint16_t stored = 0) {
  std::vector<uint8_t> h(length, 0);
  if (stored != 0) length = stored;
  h[0] = h[1] = h[2] = h[3] = 0xFF;
  h[8] = rootPage;
  h[12] = length & 0xFF;
  h[13] = length >> 8;
  return h;
}

TEST(StockImage, DamagedFilesEndInTheReport) {
  const auto data = Header(1246), codes = Header(1013), descriptions = Header(2189);
  struct Case {
    const char* Name;
    std::vector<std::vector<uint8_t>> Files;
    int Outcome;
  } cases[] = {
      {"sound and empty", {data, codes, descriptions, Header(957)}, 0},
      {"indexes missing: created", {data}, 0},
      {"type index root past its end", {data, codes, descriptions, Header(957, 9)}, store::kPageBeyondEnd},
      {"code index shorter than its header", {data, {}}, store::kReadShort},
      {"data file of another record length", {Header(1246, 0, 1000)}, store::kRecordLengthMismatch},
      {"data file shorter than its header", {Header(1000)}, store::kReadShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> image = fuzzing::PackStockImage(c.Files);
    EXPECT_EQ(fuzzing::RunStockImage(image.data(), image.size()), c.Outcome);
  }
}

}  // namespace
