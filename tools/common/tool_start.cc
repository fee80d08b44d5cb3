/*
 * Writes an answer and flushes it, since fwrite alone can succeed into a buffer.
 */
#include "tools/common/tool_start.h"

namespace tools {

int Answer(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tools
