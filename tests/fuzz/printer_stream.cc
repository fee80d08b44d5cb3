// The lptview target. Input: one byte of settings, then the printer stream.
// The settings byte: bits 0-1 the paper (0 and 3 fanfold, 1 A4, 2 letter),
// bit 2 the 24-pin head (else 9 pins), bits 3-7 the top margin in eighths
// of an inch (0 to 31/8 inch). The stream is looked at for the kind of file
// it might be (input_kind.h), interpreted (interpreter.h), and rendered as
// text and as the plain PDF, each skipped code's warning composed: what
// `lptview --text` and `lptview --pdf` do with it, short of the output.
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_targets.h"
#include "tools/lptview/input_kind.h"
#include "tools/lptview/interpreter.h"
#include "tools/lptview/paper.h"
#include "tools/lptview/plain_pdf.h"
#include "tools/lptview/skipped_codes.h"
#include "tools/lptview/text_renderer.h"
#include "tools/lptview/units.h"

namespace fuzzing {

void RunPrinterStream(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t settings = data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr const char* kPapers[] = {"fanfold", "a4", "letter", "fanfold"};
  lptview::Paper paper = *lptview::PaperNamed(kPapers[settings & 3]);
  paper.TopMargin = (settings >> 3) * lptview::kUnitsPerInch / 8;
  const lptview::PrintHead head = (settings & 4) != 0 ? lptview::PrintHead::kTwentyFourPin
                                                      : lptview::PrintHead::kNinePin;
  lptview::NonPrinterKind(stream);
  const lptview::Document document = lptview::Interpret(stream, paper, head);
  size_t warnings = 0;
  for (const auto& code : document.Skipped) warnings += lptview::WarningLine(code).size();
  const std::string text = lptview::RenderText(document);
  const std::string pdf = lptview::PlainPdf(document, paper);
  Expect(pdf.rfind("%PDF-", 0) == 0, "the plain PDF begins as a PDF");
  (void)warnings;
  (void)text;
}

}  // namespace fuzzing
