/*
 * Runs lptview and the PDF tools as child processes and turns their output into pages, sheets,
 * lines and words that tests can compare. Ordinary runs go through RunProgram, while a run with
 * broken standard output forks and execs by hand so that it can choose the child's descriptors
 * itself. ExpectPagesOfTheSheets ties the helpers together: it takes the sheets from lptview's
 * text form and the pages from the PDF, then compares them pairwise by words. The functions share
 * no state.
 */
#include "tests/tools/lptview/preview_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>


namespace lptview_test {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;

std::string FindOnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory, so "/bin::/opt" also tries "./" plus the
    // tool.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + tool;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

RunResult RunLptview(std::vector<std::string> args, const std::string& input) {
  RunOptions options;
  options.Args = std::move(args);
  options.Input = input;
  return RunProgram(kLptview, options);
}

RunResult RunLptviewIntoBrokenOutput(const std::vector<std::string>& args,
                                     BrokenOutput output) {
  int out = -1;
  if (output == BrokenOutput::kFullDevice) {
    out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  } else {
    int fds[2];
    // The reading end is closed before the fork, so no process holds it and the child's first
    // write already meets a pipe without a reader.
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      ::close(fds[0]);
      out = fds[1];
    }
  }
  std::FILE* err = std::tmpfile();
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || err == nullptr || in < 0) {
    throw std::runtime_error("cannot set up lptview's files");
  }

  std::vector<std::string> argvStrings{kLptview};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argvStrings, which must not grow or change from here until the exec.
  for (auto& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    // dup2 clears close-on-exec on the copies, so the program keeps 0, 1 and 2 while the originals
    // close at the exec.
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(::fileno(err), 2) < 0) _exit(126);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(out);
  ::close(in);
  if (pid < 0) {
    std::fclose(err);
    throw std::runtime_error("fork failed");
  }

  // A safety net only: lptview meets the broken output at once.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pid_t done;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still 0 means the deadline passed with the child running; the kill and the blocking wait reap
  // it, and the result normally shows SIGKILL.
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }

  RunResult result;
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  // The child wrote through a duplicate sharing this file's offset, which now stands after its
  // last byte.
  std::rewind(err);
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, err)) > 0) result.Stderr.append(buffer, got);
  std::fclose(err);
  return result;
}

int PdfPageCount(const std::string& pdf) {
  RunOptions options;
  options.Args = {pdf};
  const RunResult run = RunProgram(FindOnPath("pdfinfo"), options);
  if (!run.Exited(0)) return -1;
  const std::string label = "\nPages:";
  const size_t at = ("\n" + run.Stdout).find(label);
  if (at == std::string::npos) return -1;
  // The search ran on text with one LF put in front, so its positions are one too high here. With
  // "Pages: 3", at is 0 and the label 7 long, so reading starts at 6, just after the colon.
  std::istringstream count(run.Stdout.substr(at + label.size() - 1));
  int pages = -1;
  count >> pages;
  return pages;
}

std::vector<std::string> PdfPageTexts(const std::string& pdf) {
  RunOptions options;
  options.Args = {"-layout", "-enc", "UTF-8", pdf, "-"};
  const RunResult run = RunProgram(FindOnPath("pdftotext"), options);
  std::vector<std::string> pages;
  if (!run.Exited(0)) return pages;
  // Every page ends with a form feed.
  std::string page;
  for (char c : run.Stdout) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  return pages;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // A last line without LF still counts, but a final LF adds no empty line: "a\n\nb" and
  // "a\n\nb\n" both give "a", "", "b".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::vector<std::string>> TextSheets(const std::string& text) {
  // Starting with one sheet makes a form feed line a separator: "a\n\f\nb\n" gives two sheets, and
  // empty text gives one empty sheet.
  std::vector<std::vector<std::string>> sheets(1);
  for (const auto& line : SplitLines(text)) {
    if (line == "\f") {
      sheets.emplace_back();
    } else {
      sheets.back().push_back(line);
    }
  }
  return sheets;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

size_t ExpectPagesOfTheSheets(const std::string& pdf, const std::string& printout) {
  const RunResult text = RunLptview({"--text", printout});
  EXPECT_TRUE(text.Exited(0)) << text.Describe();
  const std::vector<std::vector<std::string>> sheets = TextSheets(text.Stdout);
  EXPECT_EQ(PdfPageCount(pdf), static_cast<int>(sheets.size()));
  const std::vector<std::string> pages = PdfPageTexts(pdf);
  EXPECT_EQ(pages.size(), sheets.size());
  // The EXPECT checks above do not stop the function, so both sizes bound the loop when the counts
  // differ.
  for (size_t s = 0; s < sheets.size() && s < pages.size(); ++s) {
    std::string sheet;
    for (const std::string& line : sheets[s]) sheet += line + "\n";
    EXPECT_EQ(Words(pages[s]), Words(sheet)) << "page " << s + 1;
  }
  return sheets.size();
}

}  // namespace lptview_test
