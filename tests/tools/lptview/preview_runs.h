// Running lptview and the PDF tools as a user would, for the program tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/run_program.h"

namespace lptview_test {

using testing_support::programs::kLptview;

// The full path of `tool` found on PATH, or "" when it is not installed.
std::string FindOnPath(const std::string& tool);

// lptview with `args`, `input` on standard input.
testing_support::RunResult RunLptview(std::vector<std::string> args, const std::string& input = "");

// Where lptview's standard output goes when it cannot be written.
enum class BrokenOutput {
  kFullDevice,  // /dev/full: every write fails with ENOSPC
  kClosedPipe,  // a pipe whose reading end is closed: EPIPE, and SIGPIPE by default
};

// lptview with `args`, standard input empty, standard output broken as
// `output`, SIGPIPE at its default disposition. Stdout of the result stays
// empty; Stderr holds what lptview said.
testing_support::RunResult RunLptviewIntoBrokenOutput(const std::vector<std::string>& args,
                                                      BrokenOutput output);

// The page count pdfinfo reports, or -1 when it fails.
int PdfPageCount(const std::string& pdf);

// The text of each page as `pdftotext -layout` lays it out.
std::vector<std::string> PdfPageTexts(const std::string& pdf);

// The lines of `text` (each ended by LF).
std::vector<std::string> SplitLines(const std::string& text);

// The sheets of lptview's text form: its lines, split at the form feed lines.
std::vector<std::vector<std::string>> TextSheets(const std::string& text);

// Whitespace-separated words.
std::vector<std::string> Words(const std::string& text);

// Expects the PDF `pdf` (a printer's job) to have a page for each sheet of
// the printout in the file `printout`, each with the words of that sheet
// as lptview's text form has them; returns the number of sheets. Each
// renderer spaces the words its own way, so only the words are compared.
size_t ExpectPagesOfTheSheets(const std::string& pdf, const std::string& printout);

}  // namespace lptview_test

// Skips the test when pdfinfo or pdftotext is missing (tools/setup.sh installs them).
#define SKIP_WITHOUT_PDF_TOOLS()                                                     \
  do {                                                                               \
    if (lptview_test::FindOnPath("pdfinfo").empty() ||                              \
        lptview_test::FindOnPath("pdftotext").empty()) {                            \
      GTEST_SKIP() << "pdfinfo or pdftotext missing: install poppler-utils";         \
    }                                                                                \
  } while (false)
