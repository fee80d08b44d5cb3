#include "tools/lptview/preview.h"

#include <string>
#include <utility>

#include "printout/interpreter.h"
#include "printout/plain_pdf.h"
#include "printout/text_sheets.h"
#include "tools/lptview/output_file.h"

#ifndef LPTVIEW_WITHOUT_CAIRO
#include "printout/cairo_pdf_sheets.h"
#include "printout/png_image.h"
#endif

namespace lptview {

namespace {

constexpr std::string_view kCreator = "lptview";

// The stream through the interpreter into `sheets`.
std::vector<printout::SkippedCode> Interpret(std::string_view stream, const Options& options,
                                             printout::SheetSink& sheets) {
  printout::StreamInterpreter interpreter(options.Sheet, options.Head, sheets,
                                          options.CodePage.value_or(text::CodePage::k437));
  interpreter.Feed(stream);
  interpreter.Finish();
  return interpreter.Skipped();
}

// One file's output: opened, the renderer's bytes, closed. The failure said
// is the file's own first (its cause), then the renderer's.
std::string Finished(OutputFile& output, const base::Status& rendered, std::string_view what,
                     const std::string& path) {
  if (const base::Status finished = output.Finish(); !finished.IsOk()) return CannotWrite(finished, what, path);
  if (!rendered.IsOk()) return CannotWrite(rendered, what, path);
  return {};
}

// Every sheet into its own file, PREFIX-1.png, PREFIX-2.png, ...; none
// after the first that fails.
#ifndef LPTVIEW_WITHOUT_CAIRO
class PngFiles : public printout::SheetSink {
 public:
  explicit PngFiles(const Options& options) : prefix_(options.Output), image_(options.Sheet, options.Dpi) {}

  void TakeSheet(const printout::Sheet& sheet) override {
    if (!failure_.empty()) return;
    const std::string file = prefix_ + "-" + std::to_string(++number_) + ".png";
    OutputFile output(file);
    // A failed open is kept and said by Finished, after the sheet.
    output.Open().IgnoreError();
    failure_ = Finished(output, image_.Write(sheet, output), "the image", file);
  }

  const std::string& Failure() const { return failure_; }

 private:
  std::string prefix_;
  printout::PngImage image_;
  int number_ = 0;
  std::string failure_;
};

#endif

}  // namespace

Preview WritePreview(std::string_view stream, const Options& options, Renderers renderers) {
  Preview preview;
  if (options.Mode == OutputMode::kPng) {
#ifndef LPTVIEW_WITHOUT_CAIRO
    PngFiles images(options);
    preview.Skipped = Interpret(stream, options, images);
    preview.Failure = images.Failure();
#endif
    return preview;
  }
  const bool text = options.Mode == OutputMode::kText;
  const std::string path = text ? "-" : options.Output;
  const std::string_view what = text ? "the text" : "the PDF";
  OutputFile output(path);
  // A failed open is kept and returned again by Finish.
  output.Open().IgnoreError();
  base::Status rendered;
  if (text) {
    printout::TextSheets sheets(output);
    preview.Skipped = Interpret(stream, options, sheets);
    rendered = sheets.Finish();
  } else if (renderers == Renderers::kWithoutCairo) {
    printout::PlainPdfSheets sheets(options.Sheet, output, kCreator);
    preview.Skipped = Interpret(stream, options, sheets);
    rendered = sheets.Finish();
  } else {
#ifndef LPTVIEW_WITHOUT_CAIRO
    printout::CairoPdfSheets sheets(options.Sheet, output, kCreator);
    preview.Skipped = Interpret(stream, options, sheets);
    rendered = sheets.Finish();
#endif
  }
  preview.Failure = Finished(output, rendered, what, path);
  return preview;
}

}  // namespace lptview
