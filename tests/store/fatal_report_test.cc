#include "store/fatal_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dos/console.h"
#include "platform/posix_env.h"
#include "dos/io_error.h"
#include "store/framed_window.h"
#include "store/record_file.h"
#include "store/start_store.h"
#include "store/status.h"
#include "store/store_codes.h"
#include "tests/support/fatal_report_check.h"
#include "tests/support/store_fixture.h"

namespace store {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// The 25 rows of the screen after a report of `code`: the error box and
// nothing else.
std::vector<std::string> ExpectedScreen(int code, testing_support::InfoLine info) {
  std::vector<std::string> rows(25);
  const std::vector<std::string> box = testing_support::ErrorBoxRows(code, info);
  for (size_t i = 0; i < box.size(); ++i) rows[17 + i] = "    " + box[i];
  return rows;
}

// The rows of a screen dump, each ended by LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream rows(text);
  for (std::string row; std::getline(rows, row);) lines.push_back(row);
  return lines;
}

// Runs the report in a child process exactly as a program would meet it:
// real end of process, no keys on stdin, the clock pinned.
class PinnedClock : public platform::EnvWrapper {
 public:
  PinnedClock(platform::DateTime now, size_t freeMemory)
      : EnvWrapper(new platform::PosixEnv), now_(now), free_(freeMemory) {}
  platform::DateTime Now() override { return now_; }
  size_t FreeMemory() override { return free_; }

 private:
  platform::DateTime now_;
  size_t free_;
};

void EnterChild(platform::DateTime now, size_t freeMemory = size_t{1} << 30) {
  int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  setenv("STOCK_SPEAKER", "off", 1);
  setenv("STOCK_SCREEN_DUMP", "screen.txt", 1);
  // The machine is made after the settings: it reads STOCK_SPEAKER then.
  static PinnedClock* env = nullptr;
  env = new PinnedClock(now, freeMemory);
  platform::SetEnv(env);
  platform::InitConsole();
}

class FatalReportDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  ScratchDir dir_;
};

TEST_F(FatalReportDeathTest, ReadPastTheEndOfTheDataFile) {
  WriteFile("RECSTOR.ERR", "an old report that must be replaced, not appended to\r\n");
  EXPECT_EXIT(
      {
        EnterChild({1988, 11, 28, 14, 3, 9});
        StartStore();
        RecordFile file{};
        CreateRecordFile(file, "stockdat.dta", 1246);
        char record[1246];
        ReadRecordAt(file, 7, record);
      },
      ::testing::ExitedWithCode(1), "");

  EXPECT_EQ(ReadFile("RECSTOR.ERR"),
            "Record Store Fatal Error generated at  14:3:9 11/28/1988\r\n"
            "\r\n" +
                testing_support::ReportBody(100, "stockdat.dta", 7));
  EXPECT_EQ(Lines(ReadFile("screen.txt")), ExpectedScreen(100, testing_support::InfoLine::kReportWritten));
}

TEST_F(FatalReportDeathTest, ShortOfMemoryAtStartUp) {
  EXPECT_EXIT(
      {
        EnterChild({1988, 7, 3, 9, 5, 7}, StoreMemoryNeed - 1);
        StartStore();
      },
      ::testing::ExitedWithCode(1), "");

  EXPECT_EQ(ReadFile("RECSTOR.ERR"),
            "Record Store Fatal Error generated at  9:5:7 7/3/1988\r\n"
            "\r\n"
            "Error " + testing_support::FatalMessage(1005) + "\r\n\r\n");
}

TEST_F(FatalReportDeathTest, ReportFileThatCannotBeCreated) {
  ASSERT_EQ(mkdir("RECSTOR.ERR", 0755), 0);
  EXPECT_EXIT(
      {
        EnterChild({2026, 12, 13, 23, 59, 59});
        StartStore();
        RecordFile file{};
        WriteFile("stockdat.dta", std::string(1246, '\0'));  // header says record length 0
        OpenRecordFile(file, "stockdat.dta", 1246);
      },
      ::testing::ExitedWithCode(1), "");

  EXPECT_EQ(Lines(ReadFile("screen.txt")), ExpectedScreen(1003, testing_support::InfoLine::kReportNotCreated));
}

// The same report in-process, for what a dump cannot show.
class FatalReportTest : public testing_support::StoreTest {};

TEST_F(FatalReportTest, BeepsLowAndDrawsWhiteOnBlack) {
  internal::SetStoreIoCode(kReadShort);
  platform::TextColour(14);
  platform::TextBackground(1);
  testing_support::FatalReport r = testing_support::RunExpectingFatal([] { ReportFatalStoreError("x", 1); });
  ASSERT_TRUE(r.Ended);
  ASSERT_FALSE(env_.Tones.empty());
  EXPECT_EQ(env_.Tones[0].Hz, 220);
  EXPECT_EQ(env_.Tones[0].WaitMs, 200);
  EXPECT_EQ(env_.Tones.back().Hz, 0) << "the tone is switched off";

  EXPECT_EQ(platform::CellAt(5, 18).Attr, 0x0F);   // frame: white on black
  EXPECT_EQ(platform::CellAt(29, 18).Attr, 0x0F);  // title
  EXPECT_EQ(platform::CellAt(40, 21).Attr >> 4, 0) << "the box is cleared to black";
  EXPECT_EQ(platform::CellAt(8, 20).Attr, 0x0F) << "white text";
  EXPECT_EQ(platform::CellAt(75, 23).Ch, 188);
  EXPECT_EQ(platform::CellAt(1, 24).Attr, 0x07) << "row 24 cleared in low intensity";
}

TEST_F(FatalReportTest, APendingPrinterErrorDoesNotHideTheReport) {
  internal::SetStoreIoCode(kPageItemCountTooLarge);
  platform::RaiseIoError(28);
  testing_support::RunExpectingFatal([] { ReportFatalStoreError("codex.idx", 3); });
  EXPECT_NE(platform::RowText(20).find(testing_support::FatalMessage(1006)), std::string::npos);
}

// At a terminal the box is on the screen, and the one line that says what
// it does not waits for the screen to be put away: it comes once, after
// the last picture and the terminal's modes are restored, and right
// before the end.
TEST_F(FatalReportTest, AtATerminalTheLineFollowsTheScreenPutAway) {
  env_.OutputTerminal = true;
  platform::InitConsole();
  internal::SetStoreIoCode(kReadShort);
  testing_support::FatalReport r = testing_support::RunExpectingFatal([] { ReportFatalStoreError("stockdat.dta", 7); });
  ASSERT_TRUE(r.Ended);

  const std::vector<std::string>& events = env_.Events;
  EXPECT_EQ(env_.Count("error output"), 1);
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
            (std::vector<std::string>{"terminal write", "raw off", "error output", "exit 1"}));
  EXPECT_NE(env_.ErrorOutput.find("store error 100 on stockdat.dta, record 7: " +
                                  std::string(testing_support::kFatalExplanation) + " The report is in "),
            std::string::npos)
      << env_.ErrorOutput;
  EXPECT_NE(env_.Terminal.find("Record Store Error"), std::string::npos) << "no box on the terminal";
}

TEST(CentredBoxTest, Geometry) {
  Rect r = CentredBox(70, 5);
  EXPECT_EQ(r.Left, 5);
  EXPECT_EQ(r.Top, 18);
  EXPECT_EQ(r.Right, 75);
  EXPECT_EQ(r.Bottom, 23);
  EXPECT_EQ(CentreColumn(36, 1, 66), 15);
  EXPECT_EQ(CentreColumn(39, 1, 66), 14);
  EXPECT_EQ(CentreColumn(20, 5, 75), 25);
}

}  // namespace
}  // namespace store
