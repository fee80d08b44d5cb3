// The lptview target. Input: one byte of settings, then the printer stream.
// The settings byte: bits 0-1 the paper (0 and 3 fanfold, 1 A4, 2 letter),
// bit 2 the 24-pin head (else 9 pins), bits 3-7 the top margin in eighths
// of an inch (0 to 31/8 inch). The stream is looked at for the kind of file
// it might be (input_kind.h), interpreted (printout/interpreter.h) in two
// halves split at a point the stream's last byte chooses, and rendered as
// text and as the plain PDF, each skipped code's warning composed: what
// `lptview --text` and `lptview --pdf` do with it, short of the output. The
// halves must give the text and the skipped codes of the stream fed whole.
#include <string>
#include <string_view>

#include "printout/interpreter.h"
#include "printout/paper.h"
#include "printout/plain_pdf.h"
#include "printout/skipped_codes.h"
#include "printout/text_sheets.h"
#include "printout/units.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tests/printout/collected_sheets.h"
#include "tools/lptview/input_kind.h"

namespace fuzzing {

namespace {

using printout_test::StringSink;

// Each sheet to both renderers.
class BothRenderers : public printout::SheetSink {
 public:
  BothRenderers(printout::SheetSink& first, printout::SheetSink& second) : first_(first), second_(second) {}
  void TakeSheet(const printout::Sheet& sheet) override {
    first_.TakeSheet(sheet);
    second_.TakeSheet(sheet);
  }

 private:
  printout::SheetSink& first_;
  printout::SheetSink& second_;
};

}  // namespace

void RunPrinterStream(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t settings = data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr const char* kPapers[] = {"fanfold", "a4", "letter", "fanfold"};
  printout::Paper paper = *printout::PaperNamed(kPapers[settings & 3]);
  paper.TopMargin = (settings >> 3) * printout::kUnitsPerInch / 8;
  const printout::PrintHead head = (settings & 4) != 0 ? printout::PrintHead::kTwentyFourPin
                                                       : printout::PrintHead::kNinePin;
  lptview::NonPrinterKind(stream);
  StringSink text;
  StringSink pdf;
  printout::TextSheets textSheets(text);
  printout::PlainPdfSheets pdfSheets(paper, pdf, "lptview");
  BothRenderers both(textSheets, pdfSheets);
  printout::StreamInterpreter interpreter(paper, head, both);
  const size_t split = stream.empty() ? 0 : static_cast<uint8_t>(stream.back()) % (stream.size() + 1);
  interpreter.Feed(stream.substr(0, split));
  interpreter.Feed(stream.substr(split));
  interpreter.Finish();
  size_t warnings = 0;
  for (const auto& code : interpreter.Skipped()) warnings += printout::WarningLine("lptview", code).size();
  Expect(pdfSheets.Finish().IsOk(), "the plain PDF is written");
  // The same stream fed whole gives the same text and the same skipped codes.
  StringSink wholeText;
  printout::TextSheets wholeSheets(wholeText);
  printout::StreamInterpreter whole(paper, head, wholeSheets);
  whole.Feed(stream);
  whole.Finish();
  Expect(wholeText.Bytes == text.Bytes, "the stream split in two gives the text of the whole stream");
  Expect(whole.Skipped().size() == interpreter.Skipped().size(), "and the same skipped codes");
  Expect(pdf.Bytes.rfind("%PDF-", 0) == 0, "the plain PDF begins as a PDF");
  (void)warnings;
}

}  // namespace fuzzing
