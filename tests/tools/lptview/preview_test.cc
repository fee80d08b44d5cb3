// lptview's output file under the preview: a file that cannot be written
// whole is an error naming it and what to do.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch_dir.h"
#include "tools/lptview/lptview_options.h"
#include "tools/lptview/preview.h"

namespace {

using testing_support::ScratchDir;

// The plain PDF's file (the Windows build's only PDF) is closed and checked
// like the cairo one: a short printout onto a full device, a write or a
// close that fails, each an error naming the file and what to do.
TEST(PlainPdfOutputTest, AFileThatCannotBeWrittenWholeIsAnError) {
  const struct {
    const char* Name;
    testing_support::FileCall Fails;  // on a file of the scratch directory; kOpen: onto /dev/full
    int Error;
    const char* Says;
  } cases[] = {
      {"full device", testing_support::FileCall::kOpen, 0,
       "No space left on device; free some space or name another file"},
      {"write", testing_support::FileCall::kWrite, ENOSPC,
       "No space left on device; free some space or name another file"},
      {"close", testing_support::FileCall::kFlush, EIO, "Input/output error; name another file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    const bool device = c.Fails == testing_support::FileCall::kOpen;
    const std::string path = device ? "/dev/full" : dir.File("report.pdf");
    testing_support::FaultyFileSystem files;
    if (!device) {
      files.Only(c.Fails);
      files.FailAt(1, c.Error, true);
    }
    const testing_support::FaultyFileSystem::Installed installed(files);
    lptview::Options options;
    options.Mode = lptview::OutputMode::kPdf;
    options.Output = path;
    const lptview::Preview preview = lptview::WritePreview("AB\r\n", options, lptview::Renderers::kWithoutCairo);
    EXPECT_EQ(preview.Failure, "cannot write " + path + ": " + c.Says);
    if (!device) {
      EXPECT_EQ(files.Failed(), 1);
    }
  }
}

}  // namespace
