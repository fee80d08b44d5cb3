// Where a renderer's bytes go: lptview's output file, a printer job's
// document stream. A sink keeps its first failure: after it, every write
// returns that failure again and takes nothing.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/status.h"

namespace printout {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual base::Status Write(std::string_view bytes) = 0;
};

// Takes every byte and keeps none, only their count: for a renderer run for
// its work alone (timed, its allocations counted), its output no concern.
class CountingSink final : public ByteSink {
 public:
  base::Status Write(std::string_view bytes) override {
    Total += bytes.size();
    return base::Status::Ok();
  }
  size_t Total = 0;
};

}  // namespace printout
