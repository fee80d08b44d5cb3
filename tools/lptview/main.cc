// lptview: print preview of a printer stream for an Epson-compatible
// dot-matrix printer, as PDF, PNG or plain text.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lptview/command_line.h"
#include "tools/lptview/input.h"
#include "tools/lptview/interpreter.h"
#include "tools/lptview/pdf_output.h"
#include "tools/lptview/png_output.h"
#include "tools/lptview/skipped_codes.h"
#include "tools/lptview/text_renderer.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  lptview::Options options;
  try {
    options = lptview::ParseCommandLine(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lptview: %s\n%s", e.what(), std::string(lptview::UsageText()).c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(std::string(lptview::UsageText()).c_str(), stdout);
    return 0;
  }
  try {
    const std::string stream = lptview::ReadStream(options.Input);
    const lptview::Document document = lptview::Interpret(stream, options.Sheet);
    for (const auto& code : document.Skipped) {
      std::fprintf(stderr, "%s\n", lptview::WarningLine(code).c_str());
    }
    switch (options.Mode) {
      case lptview::OutputMode::Pdf:
        lptview::WritePdf(document, options.Sheet, options.Output);
        break;
      case lptview::OutputMode::Png:
        lptview::WritePngs(document, options.Sheet, options.Output, options.Dpi);
        break;
      case lptview::OutputMode::Text: {
        const std::string text = lptview::RenderText(document);
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
          std::fprintf(stderr, "lptview: cannot write the text to standard output\n");
          return 1;
        }
        break;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lptview: %s\n", e.what());
    return 1;
  }
  return 0;
}
