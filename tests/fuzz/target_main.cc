// The libFuzzer entry point of one target of fuzz_targets.h, chosen when it
// is built (STOCK_FUZZ_TARGET).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::STOCK_FUZZ_TARGET(data, size);
  return 0;
}
