// Where a renderer's bytes go: lptview's output file, a printer job's
// document stream. A sink keeps its first failure: after it, every write
// returns that failure again and takes nothing.
#pragma once

#include <string_view>

#include "base/status.h"

namespace printout {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual base::Status Write(std::string_view bytes) = 0;
};

}  // namespace printout
