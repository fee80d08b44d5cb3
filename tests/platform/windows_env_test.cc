// The Windows machine's own parts, under Wine: settings as UTF-8, the
// printer device in each of its forms, drives that fall back to the PC's
// own, a drive alone as its current directory, and stock file names in the
// case the directory holds them. The files are FileTableEnv's, which the
// end-to-end runs cover.
#include "platform/windows_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos_name.h"
#include "platform/env.h"
#include "platform/file_system.h"

namespace platform::testing {
namespace {

namespace fs = std::filesystem;

class WindowsEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name of its own each run: Wine hands out process numbers again.
    std::string made;
    ASSERT_TRUE(Files()->MakeTemporaryDirectory((fs::temp_directory_path() / "stock-env-").string(), &made).IsOk());
    dir_ = made;
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"STOCK_LPT1", nullptr);
    SetEnvironmentVariableW(L"STOCK_DRIVE_B", nullptr);
    fs::remove_all(dir_);
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // The names in `directory`, each followed by ";", in the order of their
  // names: a file named like a device is listed as any other.
  static std::string Names(const fs::path& directory) {
    std::set<std::string> found;
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((L"\\\\?\\" + (directory / "*").wstring()).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return "?";
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") found.insert(fs::path(name).string());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    std::string names;
    for (const std::string& name : found) names += name + ";";
    return names;
  }

  WindowsEnv env_;
  fs::path dir_;
};

TEST_F(WindowsEnvTest, SettingsArriveAsUtf8AndStayPutWhileUnchanged) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_DRIVE_B", L"C:\\Best\u00e4nde"));
  const char* first = env_.Setting("STOCK_DRIVE_B");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "C:\\Best\xc3\xa4nde");
  EXPECT_EQ(env_.Setting("STOCK_DRIVE_B"), first);
  ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_DRIVE_B", L""));
  EXPECT_STREQ(env_.Setting("STOCK_DRIVE_B"), "");
  ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_DRIVE_B", nullptr));
  EXPECT_EQ(env_.Setting("STOCK_DRIVE_B"), nullptr);
}

TEST_F(WindowsEnvTest, PrinterFileIsReplacedAndGetsEveryByte) {
  const fs::path printed = dir_ / "printed.prn";
  std::ofstream(printed) << "an older printout, longer than the new one";
  ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_LPT1", printed.wstring().c_str()));
  const std::string bytes("\x1bW\x01" "Report\r\n\x0c\0\xff", 13);
  ASSERT_EQ(env_.OpenPrinterDevice("", "test"), 0);
  ASSERT_EQ(env_.WritePrinterDevice(bytes.data(), 5), 0);
  ASSERT_EQ(env_.WritePrinterDevice(bytes.data() + 5, bytes.size() - 5), 0);
  ASSERT_EQ(env_.ClosePrinterDevice(), 0);
  EXPECT_EQ(Read(printed), bytes);
}

TEST_F(WindowsEnvTest, AMappedStockFileIsShortenedByNoOtherProgramUntilItIsClosed) {
  // The reports map the stock files, and Windows refuses to cut a mapped
  // file on this machine: a maintaining program that would shorten one
  // (pack it, or copy another over it) is told so until the report has
  // closed it, and the report reads on undisturbed. With STOCK_MAP_FILES=off
  // nothing is mapped, the cut is made, and the report reads the end as
  // gone, as it does on Linux.
  for (const bool mapped : {true, false}) {
    SCOPED_TRACE(mapped ? "mapped" : "STOCK_MAP_FILES=off");
    ASSERT_EQ(_putenv_s("STOCK_MAP_FILES", mapped ? "" : "off"), 0);
    const fs::path path = dir_ / "STOCKDAT.DTA";
    std::ofstream(path, std::ios::binary) << std::string(4096, 'r');
    int handle = -1;
    ASSERT_EQ(env_.OpenExisting(path.string().c_str(), &handle), 0);
    EXPECT_EQ(env_.MappedView(handle).Bytes != nullptr, mapped);
    char bytes[100];
    size_t done = 0;
    ASSERT_EQ(env_.ReadAt(handle, 3000, bytes, sizeof bytes, &done), 0);
    EXPECT_EQ(done, sizeof bytes);

    const HANDLE other = CreateFileW(path.wstring().c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end{};
    end.QuadPart = 1024;
    const bool cut = SetFilePointerEx(other, end, nullptr, FILE_BEGIN) && SetEndOfFile(other);
    const DWORD error = GetLastError();
    EXPECT_EQ(cut, !mapped) << "Windows error " << error;
    if (mapped) EXPECT_EQ(error, static_cast<DWORD>(ERROR_USER_MAPPED_FILE));

    EXPECT_EQ(env_.ReadAt(handle, 3000, bytes, sizeof bytes, &done), 0);
    EXPECT_EQ(done, mapped ? sizeof bytes : 0u);
    EXPECT_EQ(env_.Close(handle), 0);
    // Closed, the file is free again.
    EXPECT_TRUE(SetEndOfFile(other)) << "Windows error " << GetLastError();
    CloseHandle(other);
    EXPECT_EQ(fs::file_size(path), 1024u);
  }
  ASSERT_EQ(_putenv_s("STOCK_MAP_FILES", ""), 0);
}

TEST_F(WindowsEnvTest, PrinterUnsetIsTheDefaultPrinterAndNeverAFile) {
  // To Windows "LPT1.PRN" is the port LPT1, and a file of that name one no
  // other program can open: unset, the printer is the PC's default one.
  struct Case {
    const wchar_t* Setting;  // nullptr: unset
    std::string Description;
  };
  const Case cases[] = {
      {nullptr, "the default printer (STOCK_LPT1 is unset)"},
      {L"", "the default printer (STOCK_LPT1 is unset)"},
      {L"printer:", "the default printer (printer:)"},
      {L"raw:", "the default printer (raw:)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Description);
    SetEnvironmentVariableW(L"STOCK_LPT1", c.Setting);
    const int checked = env_.CheckPrinterDevice(dir_.string());
    EXPECT_EQ(env_.PrinterDescription(), c.Description);
    EXPECT_EQ(Names(dir_), "");
    if (checked == 0) {
      GTEST_SKIP() << "this machine has a default printer, which a job would print on";
    }
    const std::string why = env_.PrinterFailure();
    EXPECT_EQ(checked, ENODEV);
    EXPECT_TRUE(why == "no printers are set up" || why.rfind("no default printer; printers: ", 0) == 0) << why;
    EXPECT_EQ(env_.OpenPrinterDevice(dir_.string(), "test"), checked);
    EXPECT_EQ(env_.PrinterFailure(), why);
    EXPECT_EQ(env_.WritePrinterDevice("x", 1), EBADF);
    EXPECT_EQ(Names(dir_), "");
  }
}

TEST_F(WindowsEnvTest, PrinterNamedAsADeviceIsTheDeviceNeverAFile) {
  // In any directory, with any extension and in any case: NUL takes the
  // bytes, the ports this machine lacks fail; no file is made either way.
  // Only NUL is written to: a port that is there may have a printer on it.
  const wchar_t* const names[] = {L"LPT1.PRN", L"lpt2", L"COM9:", L"nul.txt", L"sub\\Aux.prn", L"PRN"};
  fs::create_directory(dir_ / "sub");
  for (const wchar_t* name : names) {
    SCOPED_TRACE(fs::path(name).string());
    ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_LPT1", name));
    const int checked = env_.CheckPrinterDevice(dir_.string());
    EXPECT_EQ(env_.PrinterDescription(), fs::path(name).string());
    if (checked == 0 && env_.OpenPrinterDevice(dir_.string(), "test") == 0) {
      if (std::wstring(name) == L"nul.txt") {
        EXPECT_EQ(env_.WritePrinterDevice("x", 1), 0);
      }
      EXPECT_EQ(env_.ClosePrinterDevice(), 0);
    }
    EXPECT_EQ(Names(dir_), "sub;");
    EXPECT_EQ(Names(dir_ / "sub"), "");
  }
}

TEST_F(WindowsEnvTest, PrinterFileIsOnlyLookedAtUntilTheFirstByte) {
  const fs::path kept = dir_ / "kept.prn";
  std::ofstream(kept) << "the last printout";
  const fs::path locked = dir_ / "locked.prn";
  std::ofstream(locked) << "read only";
  ASSERT_TRUE(SetFileAttributesW(locked.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    std::wstring Setting;
    int Error;
  };
  const Case cases[] = {
      {kept.wstring(), 0},
      {L"new.prn", 0},
      {locked.wstring(), EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fs::path(c.Setting).string());
    ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_LPT1", c.Setting.c_str()));
    EXPECT_EQ(env_.CheckPrinterDevice(dir_.string()), c.Error);
  }
  EXPECT_EQ(env_.PrinterDescription(), locked.string());
  ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_LPT1", L"new.prn"));
  env_.CheckPrinterDevice(dir_.string());
  EXPECT_EQ(env_.PrinterDescription(), (dir_ / "new.prn").string());
  EXPECT_EQ(Read(kept), "the last printout");
  EXPECT_EQ(Read(locked), "read only");
  EXPECT_FALSE(fs::exists(dir_ / "new.prn"));
  SetFileAttributesW(locked.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsEnvTest, PrinterThatCannotBeOpenedSaysWhy) {
  struct Case {
    const wchar_t* Setting;
    int Error;
    std::string Why;  // how PrinterFailure begins
  };
  const Case cases[] = {
      {L"printer:No Such Printer Anywhere", ENODEV, "no "},
      {L"raw:No Such Printer Anywhere", ENODEV, "no "},
      {L"Q:\\no\\such\\directory\\printed.prn", ENOENT, "no such directory: Q:\\no\\such\\directory"},
      {L"C:\\windows", EISDIR, "it is a directory"},
      {L"\\\\nowhere.invalid\\printer", ENOENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fs::path(c.Setting).string());
    ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_LPT1", c.Setting));
    EXPECT_EQ(env_.CheckPrinterDevice(""), c.Error);
    EXPECT_EQ(env_.PrinterFailure().substr(0, c.Why.size()), c.Why);
    EXPECT_EQ(env_.PrinterDescription(), fs::path(c.Setting).string());
    EXPECT_EQ(env_.OpenPrinterDevice("", "test"), c.Error);
    EXPECT_EQ(env_.PrinterFailure().substr(0, c.Why.size()), c.Why);
    EXPECT_EQ(env_.WritePrinterDevice("x", 1), EBADF);
  }
  // A printer by name that is missing is said with the printers there are.
  ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_LPT1", L"printer:No Such Printer Anywhere"));
  env_.CheckPrinterDevice("");
  const std::string why = env_.PrinterFailure();
  EXPECT_TRUE(why == "no printers are set up" || why.rfind("no such printer; printers: ", 0) == 0) << why;
}

TEST_F(WindowsEnvTest, PrinterCommandThatFailsIsAFailedClose) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_LPT1", L"|exit 3"));
  ASSERT_EQ(env_.OpenPrinterDevice("", "test"), 0);
  env_.WritePrinterDevice("x", 1);  // the command may be gone already
  EXPECT_NE(env_.ClosePrinterDevice(), 0);
}

TEST_F(WindowsEnvTest, PrinterCommandThatEndsWithoutReadingIsABrokenPipe) {
  // Still running at the close, the command never reads: what it leaves in
  // the pipe is counted once it has ended.
  ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_LPT1", L"|ping -n 2 127.0.0.1 >nul"));
  ASSERT_EQ(env_.OpenPrinterDevice("", "test"), 0);
  ASSERT_EQ(env_.WritePrinterDevice("page\x0c", 5), 0);
  EXPECT_EQ(env_.ClosePrinterDevice(), EPIPE);
}

TEST_F(WindowsEnvTest, RelativePrinterFileIsInTheDirectoryGiven) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"STOCK_LPT1", L"relative.prn"));
  ASSERT_EQ(env_.OpenPrinterDevice(dir_.string(), "test"), 0);
  ASSERT_EQ(env_.WritePrinterDevice("page\x0c", 5), 0);
  ASSERT_EQ(env_.ClosePrinterDevice(), 0);
  EXPECT_EQ(Read(dir_ / "relative.prn"), "page\x0c");
}

TEST_F(WindowsEnvTest, ThePcsOwnDrivesAreEnteredAtTheirCurrentDirectory) {
  const std::string before = env_.CurrentDirectory();
  // C: exists on every PC (and in every Wine prefix); Q: is nowhere here.
  EXPECT_EQ(env_.OwnDrive('C'), "C:");
  EXPECT_TRUE(env_.SelectDirectory(env_.OwnDrive('C').c_str()).IsOk());
  EXPECT_EQ(env_.CurrentDirectory().substr(0, 2), "C:");
  const base::Status missing = env_.SelectDirectory(env_.OwnDrive('Q').c_str());
  EXPECT_EQ(missing.KindOf(), base::Status::Kind::kSystem);
  ASSERT_TRUE(env_.SelectDirectory(before.c_str()).IsOk());
}

TEST_F(WindowsEnvTest, StockFileNamesAreFoundInTheCaseTheDirectoryHolds) {
  fs::create_directory(dir_ / "STOCK");
  std::ofstream(dir_ / "STOCK" / "CODEX.IDX") << "x";
  std::ofstream(dir_ / "STOCK" / "typex.idx") << "x";
  const std::string before = env_.CurrentDirectory();
  ASSERT_TRUE(env_.SelectDirectory(dir_.string().c_str()).IsOk());
  // The drive alone ("C:") is its current directory, here dir_, as cmd.exe
  // takes it: what is listed and joined there is there, not in its root.
  const std::string drive = dir_.string().substr(0, 2);
  std::vector<std::string> names;
  EXPECT_TRUE(Files()->ListDirectory(drive, &names).IsOk());
  EXPECT_EQ(names, std::vector<std::string>{"STOCK"});
  struct Case {
    std::string Directory;
    const char* Asked;
    const char* Found;
  };
  const Case cases[] = {
      {(dir_ / "STOCK").string(), "codex.idx", "CODEX.IDX"},
      {(dir_ / "STOCK").string(), "CODEX.IDX", "CODEX.IDX"},
      {(dir_ / "STOCK").string(), "TYPEX.IDX", "typex.idx"},
      {drive + "STOCK", "codex.idx", "CODEX.IDX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Directory + " " + c.Asked);
    DosName name;
    EXPECT_EQ(FindDosName(c.Directory.c_str(), c.Asked, &name), 0);
    EXPECT_STREQ(name.Found, c.Found);
  }
  DosName name;
  char resolved[kMaxPathLength];
  for (const std::string& path : {(dir_ / "STOCK" / "codex.idx").string(), drive + "STOCK\\codex.idx"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(ResolveDosPath(path.c_str(), resolved, sizeof resolved, &name), 0);
    EXPECT_EQ(std::string(resolved), path.substr(0, path.size() - 9) + "CODEX.IDX");
  }
  ASSERT_EQ(ResolveDosPath((drive + "codex.idx").c_str(), resolved, sizeof resolved, &name), ENOENT);
  ASSERT_TRUE(env_.SelectDirectory(before.c_str()).IsOk());
}

}  // namespace
}  // namespace platform::testing
