// What one command run in the test's own process wrote: a stream of its
// own for the command's standard output and one for its standard error
// (the `out` and `err` its Run function takes), read back as text after
// the run. The streams are temporary files, closed and gone with the
// object; a stream that cannot be made stops the test program, as the
// test could not say anything true without it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace testing_support {

class CapturedOutput {
 public:
  CapturedOutput();

  std::FILE* Out() { return out_.get(); }
  std::FILE* Err() { return err_.get(); }
  // All that was written on the stream from its start; the command may
  // write on after.
  std::string OutText() { return TextOf(out_.get()); }
  std::string ErrText() { return TextOf(err_.get()); }

 private:
  struct Closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
  };
  using Stream = std::unique_ptr<std::FILE, Closer>;

  static std::string TextOf(std::FILE* stream);

  Stream out_;
  Stream err_;
};

}  // namespace testing_support
