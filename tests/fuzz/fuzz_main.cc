// The libFuzzer entry point: one input, one database, and the same bytes as
// a disk image.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/stock_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::RunStockImage(data, size);
  fuzzing::RunStockDbImage(data, size);
  fuzzing::RunDiskImage(data, size);
  fuzzing::RunImportInput(data, size);
  return 0;
}
