// What a writing command (import, rebuild, copy) and the recovery before
// every command came to, for main to say: every line in the order the run
// met it, each on the stream it belongs to, and the exit status. As export's
// ExportResult, the operation prints nothing; unlike export's lines, which
// all go to standard error after "stockdb export: ", these go to both
// streams and under more than one voice ("stockdb import: ...", "stockdb
// check: ...", rebuild's "CODEX.IDX: rebuilt from ..."), so each line is
// held whole, as printed, without its newline.
//
// The lines are few: the errors of an import's input are held to
// kFindingsPerKind of a kind and then counted, as check holds its findings;
// the rest are a line or two per file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace stockdb {

struct SaidLine {
  enum class Stream { kOut, kErr };
  Stream To = Stream::kErr;
  std::string Text;
};

struct SaidLines {
  std::vector<SaidLine> Lines;
  // 0 done, 1 refused or failed; for the recovery, 1: the command must not
  // read the database.
  int ExitCode = 0;

  void Out(std::string text) { Lines.push_back({SaidLine::Stream::kOut, std::move(text)}); }
  void Err(std::string text) { Lines.push_back({SaidLine::Stream::kErr, std::move(text)}); }
  // Another step's lines after these, its exit status left to this run.
  void Add(const SaidLines& more) { Lines.insert(Lines.end(), more.Lines.begin(), more.Lines.end()); }
  // The failure that ends the run, said, as the result to return.
  SaidLines& Fail(std::string text) {
    Err(std::move(text));
    ExitCode = 1;
    return *this;
  }

  // All that one stream was given, each line ended, as a reader of it
  // (a test) takes it.
  std::string OutText() const { return TextOn(SaidLine::Stream::kOut); }
  std::string ErrText() const { return TextOn(SaidLine::Stream::kErr); }
  std::string TextOn(SaidLine::Stream stream) const {
    std::string text;
    for (const SaidLine& line : Lines) {
      if (line.To == stream) text += line.Text + '\n';
    }
    return text;
  }
};

}  // namespace stockdb
