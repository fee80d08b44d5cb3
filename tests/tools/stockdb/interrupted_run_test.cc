// stockdb runs that end before they can take their temporary files away:
// killed outright (kill -9), which leaves them for the next run to know by
// their names, or by a signal that can be caught, which takes them away
// first; and a clean-up that fails, which says what it left.
//
// An import reading standard input from a pipe has made its four new files
// and waits for rows: the moment to kill it, without timing anything.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/child_process.h"
#include "tests/support/disk_images.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/exchange/import.h"
#include "tools/stockdb/commands/copy.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using namespace testing_support::programs;

// The names in `directory` that hold `part`.
std::vector<std::string> NamesWith(const std::string& directory, const std::string& part) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.find(part) != std::string::npos) names.push_back(name);
  }
  return names;
}

class InterruptedRunTest : public testing::Test {
 protected:
  void SetUp() override {
    const RunResult made = testing_support::RunProgram(kStockgen, {.Args = {"-n", "300", source_}});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    const RunResult exported = Stockdb({"export", source_, "--output", csv_});
    ASSERT_TRUE(exported.Exited(0)) << exported.Describe();
  }

  RunResult Stockdb(std::vector<std::string> args) const {
    RunOptions options;
    options.Args = std::move(args);
    options.WorkingDirectory = scratch_.Path();
    return testing_support::RunProgram(kStockdb, options);
  }

  // An import into `directory` from a pipe that gives it the CSV's header
  // and nothing more, until it has made its four new files there; then
  // `signal` ends it. Its wait status; *pid is the process's id.
  int ImportEndedBy(const std::string& directory, int signal, pid_t* pid) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    testing_support::child_process::Fd readEnd(pipeEnds[0]);
    testing_support::child_process::Fd writeEnd(pipeEnds[1]);
    testing_support::child_process::Fd nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    RunOptions options;
    options.Args = {"import", directory, "--from", "-", "--force"};
    options.WorkingDirectory = scratch_.Path();
    *pid = testing_support::child_process::Start(kStockdb, options,
                                                 {readEnd.Get(), nowhere.Get(), nowhere.Get(), -1});
    readEnd.Close();
    const std::string csv = ReadFile(csv_);
    const std::string header = csv.substr(0, csv.find('\n') + 1);
    EXPECT_EQ(::write(writeEnd.Get(), header.data(), header.size()), static_cast<ssize_t>(header.size()));
    // Waits for the files, not for a time: the import makes them before it
    // reads its input, and then waits for a row once it has read the header.
    const auto readingRows = [&] {
      int unread = 0;
      return fs::exists(scratch_.File(directory)) && NamesWith(scratch_.File(directory), ".import-").size() >= 4 &&
             ::ioctl(writeEnd.Get(), FIONREAD, &unread) == 0 && unread == 0;
    };
    // A safety net only, as RunOptions::KillAfterSeconds is: a minute.
    for (int waited = 0; !readingRows(); ++waited) {
      if (testing_support::child_process::WaitStatus(*pid, false) != -1) {
        ADD_FAILURE() << "the import ended before it made its files";
        return -1;
      }
      if (waited == 60000) {
        ADD_FAILURE() << "the import made no files and read no input";
        break;
      }
      ::usleep(1000);
    }
    ::kill(*pid, signal);
    return testing_support::child_process::WaitStatus(*pid, true);
  }

  testing_support::ScratchDir scratch_{testing_support::ScratchDir::kAside};
  const std::string source_ = scratch_.File("source");
  const std::string csv_ = scratch_.File("stock.csv");
};

TEST_F(InterruptedRunTest, AKilledRunsFilesAreNamedByCheckAndRemovedByTheNextWriter) {
  fs::copy(source_, scratch_.File("db"));
  pid_t killed = 0;
  const int status = ImportEndedBy("db", SIGKILL, &killed);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const std::string dead = std::to_string(killed);
  ASSERT_EQ(NamesWith(scratch_.File("db"), ".import-" + dead + "-").size(), 4u)
      << "the killed import's new files carry its id";
  // What rebuild and copy leave when killed, named as they name theirs;
  // beside them, one of a process that runs (this one) and one that is not
  // stockdb's.
  const std::string running = std::to_string(::getpid());
  const std::vector<std::string> leftovers = {".codex.idx.rebuild-" + dead + "-a8Zq1x",
                                              ".STOCKDAT.DTA.copy-" + dead + "-ab12Cd"};
  for (const std::string& name : leftovers) testing_support::WriteFile(scratch_.File("db/" + name), "123456");
  const std::string alive = ".typex.idx.rebuild-" + running + "-zz99ZZ";
  const std::string notOurs = ".stockdat.dta.import-notes";
  testing_support::WriteFile(scratch_.File("db/" + alive), "in use");
  testing_support::WriteFile(scratch_.File("db/" + notOurs), "mine");

  const RunResult check = Stockdb({"check", "db"});
  EXPECT_TRUE(check.Exited(0)) << "a leftover is no damage: " << check.Describe();
  for (const std::string& name : NamesWith(scratch_.File("db"), "-" + dead + "-")) {
    const std::string note = "stockdb check: leftover db/" + name + " from an interrupted stockdb run (";
    EXPECT_NE(check.Stderr.find(note), std::string::npos) << name << "\n" << check.Stderr;
  }
  EXPECT_NE(check.Stderr.find("stockdb check: leftover db/.codex.idx.rebuild-" + dead +
                              "-a8Zq1x from an interrupted stockdb run (6 bytes); the next import, rebuild or copy "
                              "here removes it\n"),
            std::string::npos)
      << check.Stderr;
  EXPECT_EQ(check.Stderr.find(alive), std::string::npos) << "a running process's file is no leftover";
  EXPECT_EQ(check.Stderr.find(notOurs), std::string::npos);

  const RunResult imported = Stockdb({"import", "db", "--from", csv_, "--force"});
  EXPECT_TRUE(imported.Exited(0)) << imported.Describe();
  EXPECT_NE(imported.Stdout.find("stockdb import: removed db/.STOCKDAT.DTA.copy-" + dead +
                                 "-ab12Cd (6 bytes), left by an interrupted stockdb run\n"),
            std::string::npos)
      << imported.Stdout;
  EXPECT_TRUE(NamesWith(scratch_.File("db"), "-" + dead + "-").empty());
  EXPECT_TRUE(fs::exists(scratch_.File("db/" + alive)));
  EXPECT_TRUE(fs::exists(scratch_.File("db/" + notOurs)));
  const RunResult clean = Stockdb({"check", "db"});
  EXPECT_EQ(clean.Stderr.find("leftover"), std::string::npos) << clean.Stderr;

  // Rebuild and copy take them away as import does.
  const std::vector<std::vector<std::string>> writers = {{"rebuild", "db", "--force"},
                                                         {"copy", "source", "db", "--force"}};
  for (const std::vector<std::string>& writer : writers) {
    SCOPED_TRACE(writer[0]);
    for (const std::string& name : leftovers) testing_support::WriteFile(scratch_.File("db/" + name), "123456");
    const RunResult run = Stockdb(writer);
    EXPECT_TRUE(run.Exited(0)) << run.Describe();
    EXPECT_NE(run.Stdout.find("stockdb " + writer[0] + ": removed db/.codex.idx.rebuild-" + dead + "-a8Zq1x"),
              std::string::npos)
        << run.Stdout;
    EXPECT_TRUE(NamesWith(scratch_.File("db"), "-" + dead + "-").empty());
  }
}

// A signal that can be caught ends the run as it would have, its new files
// taken away first.
TEST_F(InterruptedRunTest, ACaughtSignalTakesTheRunsNewFilesAway) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    fs::remove_all(scratch_.File("db"));
    fs::copy(source_, scratch_.File("db"));
    pid_t pid = 0;
    const int status = ImportEndedBy("db", signal, &pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(NamesWith(scratch_.File("db"), ".import-").empty()) << "a new file was left";
    const RunResult exported = Stockdb({"export", "db", "--order", "record"});
    EXPECT_EQ(exported.Stdout, Stockdb({"export", "source", "--order", "record"}).Stdout) << "the database changed";
  }
}

// Removes of the import's own files fail (a directory that lets files be
// made but not unlinked, as some network shares do), after a failure
// that makes the import take them away.
class NoRemovingNewFiles : public testing_support::FaultyFileSystem {
 public:
  base::Status Remove(const std::string& path) override {
    if (path.find(".import-") != std::string::npos || path.find(".copy-") != std::string::npos) {
      return base::Status::System(EACCES, "remove", path);
    }
    return FaultyFileSystem::Remove(path);
  }
};

TEST_F(InterruptedRunTest, AFailedCleanUpSaysWhichFilesAreLeftAndHowTheyGo) {
  const std::string db = scratch_.File("db");
  fs::copy(source_, db);
  const std::string bad = scratch_.File("bad.csv");
  testing_support::WriteFile(bad, "code,description,type,unit,begin\r\nA,b,c,d,x\r\n");
  const struct {
    const char* Name;
    std::string From;  // "": a copy of the source
    bool FailAFlush;
    const char* Says;
    const char* Temporaries;
    size_t AtLeast;  // the new files made before the failure
  } cases[] = {
      {"AFlushFails", csv_, true, "stockdb import: cannot write ", ".import-", 4},
      {"TheInputHasErrors", bad, false, "error in ", ".import-", 4},
      {"ACopysFlushFails", "", true, "stockdb copy: cannot write ", ".copy-", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NoRemovingNewFiles files;
    if (c.FailAFlush) {
      files.Only(testing_support::FileCall::kFlush);
      files.FailAt(1, EIO);
    }
    stockdb::SaidLines output;
    {
      testing_support::FaultyFileSystem::Installed installed(files);
      if (c.From.empty()) {
        stockdb::CopyOptions options;
        options.Force = true;
        output = stockdb::RunCopy(source_, stockdb::OpenDatabase(source_), db, options);
      } else {
        stockdb::ImportOptions options;
        options.From = c.From;
        options.Force = true;
        output = stockdb::RunImport(db, options);
      }
    }
    EXPECT_EQ(output.ExitCode, 1);
    const std::string said = output.ErrText();
    const std::vector<std::string> left = NamesWith(db, c.Temporaries);
    ASSERT_GE(left.size(), c.AtLeast);
    EXPECT_NE(said.find(c.Says), std::string::npos) << said;
    EXPECT_EQ(said.find("nothing was"), std::string::npos) << said;
    EXPECT_NE(said.find("; the stock files are unchanged, but these new files could not be removed: "),
              std::string::npos)
        << said;
    for (const std::string& name : left) EXPECT_NE(said.find(db + "/" + name), std::string::npos) << said;
    EXPECT_NE(said.find(" (remove them by hand, or the next import, rebuild or copy into " + db + " removes them)\n"),
              std::string::npos)
        << said;
    for (const std::string& name : left) fs::remove(db + "/" + name);
  }
}

}  // namespace
