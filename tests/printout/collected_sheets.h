// The test side's ways into printout/: a stream's sheets kept (each copied
// as the interpreter hands it over), sheets made by hand, and the renderers'
// bytes as a string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "printout/byte_sink.h"
#include "printout/interpreter.h"
#include "printout/page_model.h"
#include "printout/paper.h"
#include "printout/plain_pdf.h"
#include "printout/sheet_sink.h"
#include "printout/text_sheets.h"

namespace printout_test {

// Every byte written, kept.
class StringSink : public printout::ByteSink {
 public:
  base::Status Write(std::string_view bytes) override {
    Bytes.append(bytes);
    return base::Status::Ok();
  }
  std::string Bytes;
};

// Every sheet taken, copied.
class KeptSheets : public printout::SheetSink {
 public:
  void TakeSheet(const printout::Sheet& sheet) override { Sheets.push_back(sheet); }
  std::vector<printout::Sheet> Sheets;
};

struct Printout {
  std::vector<printout::Sheet> Sheets;
  std::vector<printout::SkippedCode> Skipped;
};

// The whole stream fed at once.
inline Printout Interpret(std::string_view stream, const printout::Paper& paper,
                          printout::PrintHead head = printout::PrintHead::kNinePin) {
  KeptSheets kept;
  printout::StreamInterpreter interpreter(paper, head, kept);
  interpreter.Feed(stream);
  interpreter.Finish();
  return Printout{std::move(kept.Sheets), interpreter.Skipped()};
}

inline std::string RenderText(const std::vector<printout::Sheet>& sheets) {
  StringSink out;
  printout::TextSheets text(out);
  for (const auto& sheet : sheets) text.TakeSheet(sheet);
  return out.Bytes;
}

inline std::string RenderText(const Printout& printout) { return RenderText(printout.Sheets); }

inline std::string PlainPdf(const std::vector<printout::Sheet>& sheets, const printout::Paper& paper) {
  StringSink out;
  printout::PlainPdfSheets pdf(paper, out, "lptview");
  for (const auto& sheet : sheets) pdf.TakeSheet(sheet);
  static_cast<void>(pdf.Finish());
  return out.Bytes;
}

inline std::string PlainPdf(const Printout& printout, const printout::Paper& paper) {
  return PlainPdf(printout.Sheets, paper);
}

// A sheet made by hand: its lines from the top, each line's runs.
struct RunSpec {
  int X = 0;
  printout::RunStyle Style;
  std::u32string Text;
};
struct LineSpec {
  int Y = 0;
  std::vector<RunSpec> Runs;
};

inline printout::Sheet SheetOf(const std::vector<LineSpec>& lines) {
  printout::Sheet sheet;
  for (const LineSpec& line : lines) {
    const uint32_t first = sheet.RunTotal();
    for (const RunSpec& run : line.Runs) sheet.AddRun(run.X, run.Style, run.Text);
    sheet.EndLine(line.Y, first);
  }
  return sheet;
}

}  // namespace printout_test
