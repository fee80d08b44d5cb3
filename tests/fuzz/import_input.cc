// The import target. Input: one byte choosing the reader (its value modulo
// 3: 0 CSV, 1 JSON Lines, 2 SQLite), then the file that reader is given:
// what `stockdb import --from FILE` reads, every row built into a record
// and every error found, nothing written. The file is a real one, in a
// directory of the process's own under TMPDIR (SQLite opens its database by
// name, and follows a link such as /proc/self/fd/N to a name that is gone),
// written anew for each input and removed when the process ends.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tools/stockdb/exchange/import.h"

namespace fuzzing {
namespace {

// The file the input is written into, and its directory.
struct InputFile {
  std::string Directory;
  std::string Path;
};

InputFile& Input() {
  static InputFile input;
  return input;
}

// The file, its directory made once and both removed when the process ends.
const std::string& InputPath() {
  InputFile& input = Input();
  if (input.Path.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/stock-fuzz-XXXXXX";
    Expect(::mkdtemp(name.data()) != nullptr, "the input's directory is made");
    input.Directory = name;
    input.Path = name + "/input";
    std::atexit([] {
      ::unlink(Input().Path.c_str());
      ::rmdir(Input().Directory.c_str());
    });
  }
  return input.Path;
}

}  // namespace

void RunImportFile(const uint8_t* data, size_t size) {
  if (size == 0) return;
  constexpr stockdb::ImportFormat kFormats[] = {stockdb::ImportFormat::kCsv, stockdb::ImportFormat::kJson,
                                                stockdb::ImportFormat::kSqlite};
  const stockdb::ImportFormat format = kFormats[data[0] % 3];
  const std::string& path = InputPath();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  Expect(out != nullptr && std::fwrite(data + 1, 1, size - 1, out) == size - 1 && std::fclose(out) == 0,
         "the input is written");
  std::unique_ptr<platform::File> in;
  Expect(platform::Files()->OpenForReading(path, &in).IsOk(), "the input file opens");
  // With STOCK_FUZZ_SAY set, the errors found go to standard error.
  SayWhenAsked(stockdb::CheckImportInput(format == stockdb::ImportFormat::kSqlite ? nullptr : in.get(), format, path)
                   .Said);
}

}  // namespace fuzzing
