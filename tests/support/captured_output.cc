#include "tests/support/captured_output.h"

#include <cstdlib>

namespace testing_support {

namespace {

std::FILE* TemporaryStream() {
  std::FILE* stream = std::tmpfile();
  if (stream == nullptr) {
    std::perror("captured output: tmpfile");
    std::abort();
  }
  return stream;
}

}  // namespace

CapturedOutput::CapturedOutput() : out_(TemporaryStream()), err_(TemporaryStream()) {}

std::string CapturedOutput::TextOf(std::FILE* stream) {
  std::fflush(stream);
  const long end = std::ftell(stream);
  std::string text;
  std::rewind(stream);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) text.append(buffer, n);
  // Back to the end, so that what the command writes next follows.
  if (end >= 0) std::fseek(stream, end, SEEK_SET);
  return text;
}

}  // namespace testing_support
