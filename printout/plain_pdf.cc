#include "printout/plain_pdf.h"

#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printout/print_geometry.h"
#include "printout/units.h"
#include "printout/win_ansi.h"

namespace printout {

namespace {

// Courier's advance, the same for every character, in em.
constexpr double kCourierAdvance = 0.6;

// The fonts, in the order of their objects and of their resource names
// /F1 to /F4: bold is +1, italic +2.
constexpr const char* kFaces[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};

// The objects ahead of the pages: the catalog, the page tree, the four fonts
// and the document's information.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kFirstFont = 3;
constexpr int kInformation = kFirstFont + 4;
constexpr int kFirstPage = kInformation + 1;  // each page, then its contents

int FaceOf(const RunStyle& style) { return (style.Bold ? 1 : 0) + (style.Italic ? 2 : 0); }

// A number as PDF writes it: no exponent, no trailing zeros, the same bytes
// on every system. Three decimals are fine enough even for the horizontal
// scale, which every character of a line multiplies: 137 condensed columns
// end less than a hundredth of a point off.
std::string Number(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  std::string out(text, error == std::errc() ? end : text);
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out == "-0" ? "0" : out;
}

// A run's characters as a PDF string: Windows Latin 1 bytes, the three that
// end or escape a string escaped, and every byte outside printable ASCII in
// octal, so that the file stays readable text.
void AppendPdfString(std::string& out, std::u32string_view text) {
  out += '(';
  for (const char32_t c : text) {
    const unsigned char byte = WinAnsiByte(c);
    if (byte == '(' || byte == ')' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte > 0x7E) {
      const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                            static_cast<char>('0' + (byte & 7)), '\0'};
      out += octal;
    } else {
      out += static_cast<char>(byte);
    }
  }
  out += ')';
}

// The drawing of one sheet, appended to `text`: its text in one text
// object, then its underlines (gathered in `lines` meanwhile).
void AppendPageContents(const Paper& paper, const Sheet& sheet, std::string& text, std::string& lines) {
  const double pageHeight = UnitsToPoints(paper.Height);
  text += "BT\n";
  lines.clear();
  int face = -1;
  int advance = -1;
  for (const PrintedLine& line : sheet.Lines()) {
    const double baseline = pageHeight - (UnitsToPoints(line.Y) + kBaselinePoints);
    for (const TextRun& run : sheet.Runs(line)) {
      if (run.CharacterCount == 0) continue;
      const double x = UnitsToPoints(paper.LeftMargin + run.X);
      const double cell = UnitsToPoints(run.Style.Advance);
      if (FaceOf(run.Style) != face) {
        face = FaceOf(run.Style);
        text += "/F" + std::to_string(face + 1) + " " + Number(kFontHeightPoints) + " Tf\n";
      }
      if (run.Style.Advance != advance) {
        advance = run.Style.Advance;
        text += Number(100 * cell / (kCourierAdvance * kFontHeightPoints)) + " Tz\n";
      }
      text += "1 0 0 1 " + Number(x) + " " + Number(baseline) + " Tm ";
      AppendPdfString(text, sheet.Text(run));
      text += " Tj\n";
      if (run.Style.Underline) {
        const double y = baseline - kUnderlineBelowBaseline;
        lines += Number(x) + " " + Number(y) + " m " + Number(x + cell * static_cast<double>(run.CharacterCount)) +
                 " " + Number(y) + " l S\n";
      }
    }
  }
  text += "ET\n";
  if (!lines.empty()) text += Number(kUnderlineThickness) + " w\n" + lines;
}

// Objects numbered from 1 in the order they are added, each written to the
// sink as it is added, with the offset of each for the cross-reference
// table.
class PdfFile {
 public:
  explicit PdfFile(ByteSink& out) : out_(out) {
    // The second line's high bytes tell a transfer program the file is binary.
    Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  }

  void Add(std::string_view object) {
    offsets_.push_back(size_);
    Put(std::to_string(offsets_.size()) + " 0 obj\n");
    Put(object);
    Put("\nendobj\n");
  }

  void AddStream(std::string_view data) {
    offsets_.push_back(size_);
    Put(std::to_string(offsets_.size()) + " 0 obj\n<< /Length " + std::to_string(data.size()) + " >>\nstream\n");
    Put(data);
    Put("\nendstream\nendobj\n");
  }

  // The table and the trailer: the first failure of all the writes, or
  // success.
  base::Status Finish(int root, int information) {
    const size_t table = size_;
    std::string end = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets_) {
      // Every entry is 20 bytes, its offset ten digits.
      const std::string digits = std::to_string(offset);
      end += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    end += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(root) +
           " 0 R /Info " + std::to_string(information) + " 0 R >>\nstartxref\n" + std::to_string(table) +
           "\n%%EOF\n";
    Put(end);
    return failure_;
  }

 private:
  void Put(std::string_view bytes) {
    size_ += bytes.size();
    if (failure_.IsOk()) failure_ = out_.Write(bytes);
  }

  ByteSink& out_;
  size_t size_ = 0;
  std::vector<size_t> offsets_;
  base::Status failure_;
};

std::string Reference(int object) { return std::to_string(object) + " 0 R"; }

}  // namespace

void PlainPdfSheets::TakeSheet(const Sheet& sheet) {
  AppendPageContents(paper_, sheet, contents_, underlines_);
  pageEnds_.push_back(contents_.size());
}

base::Status PlainPdfSheets::Finish() {
  const int pages = static_cast<int>(pageEnds_.size());
  PdfFile pdf(out_);
  pdf.Add("<< /Type /Catalog /Pages " + Reference(kPageTree) + " >>");
  std::string kids;
  for (int page = 0; page < pages; ++page) kids += (page > 0 ? " " : "") + Reference(kFirstPage + 2 * page);
  pdf.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  std::string fonts;
  for (int face = 0; face < 4; ++face) {
    pdf.Add(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + kFaces[face] +
            " /Encoding /WinAnsiEncoding >>");
    fonts += "/F" + std::to_string(face + 1) + " " + Reference(kFirstFont + face) + " ";
  }
  pdf.Add("<< /Creator (" + creator_ + ") /Producer (" + creator_ + ") >>");
  const std::string mediaBox =
      "[0 0 " + Number(UnitsToPoints(paper_.Width)) + " " + Number(UnitsToPoints(paper_.Height)) + "]";
  size_t start = 0;
  for (int page = 0; page < pages; ++page) {
    pdf.Add("<< /Type /Page /Parent " + Reference(kPageTree) + " /MediaBox " + mediaBox +
            " /Resources << /Font << " + fonts + ">> >> /Contents " + Reference(kFirstPage + 2 * page + 1) +
            " >>");
    const size_t end = pageEnds_[static_cast<size_t>(page)];
    pdf.AddStream(std::string_view(contents_).substr(start, end - start));
    start = end;
  }
  return pdf.Finish(kCatalog, kInformation);
}

}  // namespace printout
