// render_printout: a saved printout drawn as a rendered printer job draws
// it, to time that path alone: the stream fed in the pieces the printer
// device delivers (64 KiB), through printout::StreamInterpreter into
// printout::CairoPdfSheets, its PDF into a sink that counts the bytes and
// keeps none (a job's document stream in place of the printer).
//
//   render_printout FILE     prints the sheets and the PDF's bytes
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "printout/byte_sink.h"
#include "printout/cairo_pdf_sheets.h"
#include "printout/interpreter.h"
#include "printout/paper.h"

namespace {

constexpr size_t kPiece = 64 * 1024;

// Counts the sheets on their way to the PDF.
class CountedSheets : public printout::SheetSink {
 public:
  explicit CountedSheets(printout::SheetSink& next) : next_(next) {}
  void TakeSheet(const printout::Sheet& sheet) override {
    ++Count;
    next_.TakeSheet(sheet);
  }
  int Count = 0;

 private:
  printout::SheetSink& next_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_printout FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const printout::Paper paper = printout::FanfoldPaper();
  printout::CountingSink out;
  printout::CairoPdfSheets pdf(paper, out, "render_printout");
  CountedSheets sheets(pdf);
  printout::StreamInterpreter interpreter(paper, printout::PrintHead::kNinePin, sheets);
  std::vector<char> piece(kPiece);
  size_t got = 0;
  while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
    interpreter.Feed(std::string_view(piece.data(), got));
  }
  std::fclose(file);
  interpreter.Finish();
  if (const base::Status finished = pdf.Finish(); !finished.IsOk()) {
    std::fprintf(stderr, "render_printout: the PDF failed: %s\n", finished.Detail().c_str());
    return 1;
  }
  std::printf("%d sheets, %zu bytes of PDF\n", sheets.Count, out.Total);
  return 0;
}
