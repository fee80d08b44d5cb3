#include "tools/stockdb/exchange/text_rows.h"

#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "format/real48.h"
#include "format/stock_layout.h"
#include "text/decimal_text.h"
#include "tools/stockdb/exchange/base64.h"
#include "tools/stockdb/exchange/columns.h"
#include "tools/stockdb/database/json_text.h"
#include "tools/stockdb/database/text.h"

namespace stockdb {
namespace {

using namespace export_rows;
using namespace columns;

constexpr size_t kBufferSize = 64 * 1024;

// Rows gathered in one buffer that goes out whenever it fills: the buffer
// is the line being built as well, so a row costs no allocation of its own.
class BufferedWriter : public RowWriter {
 public:
  BufferedWriter(ExportOutput& output, bool raw, char separator = ',', bool decimalComma = false)
      : output_(output), raw_(raw), separator_(separator), decimalComma_(decimalComma) {
    out_.reserve(kBufferSize + 16 * 1024);
  }

  bool Finish() override { return Flush(); }

 protected:
  bool Written(const ColumnSpec& spec) const { return raw_ || spec.Kind != ColumnKind::kRaw; }

  // A row of the table's values, each followed by the separator (the last
  // one's the writer replaces): a run's elements one after another. The kind is
  // looked at once a row of the table, not once a column. `appendText`
  // writes a text as the format quotes it; raw is quoted in JSON alone.
  template <bool QuoteRaw, typename AppendText>
  void AppendValues(const ColumnSpec& spec, int64_t record, const uint8_t* bytes, const OnHand& onHand,
                    const AppendText& appendText) {
    // In locals, since every write to the row could alias the table's fields.
    const int count = spec.Count;
    const size_t stride = spec.Stride;
    size_t offset = spec.Offset;
    switch (spec.Kind) {
      case ColumnKind::kText:
        for (int i = 0; i < count; ++i, offset += stride) {
          appendText(layout::CountedText(bytes, offset));
          out_ += separator_;
        }
        return;
      case ColumnKind::kQuantity:
        // The parts are decoded once, for on_hand's sum.
        for (int i = 0; i < count; ++i, offset += stride) {
          AppendQuantity(spec.OnHandPart ? onHand.Parts[i] : format::DecodeReal48(bytes + offset));
          out_ += separator_;
        }
        return;
      case ColumnKind::kRecordNumber: out_ += text::DecimalText(record).View(); break;
      case ColumnKind::kOnHandTotal: AppendQuantity(onHand.Total); break;
      case ColumnKind::kRaw:
        if (QuoteRaw) out_ += '"';
        AppendBase64(out_, bytes, layout::kRecordLength);
        if (QuoteRaw) out_ += '"';
        break;
    }
    out_ += separator_;
  }

  // A spreadsheet whose locale writes 12,5 reads a point as no number at
  // all; import takes the comma back where ';' or a tab separates fields.
  void AppendQuantity(double value) {
    const size_t start = out_.size();
    AppendNumber(out_, value);
    if (!decimalComma_) return;
    if (const size_t point = out_.find('.', start); point != std::string::npos) out_[point] = ',';
  }

  bool RowDone() { return out_.size() < kBufferSize || Flush(); }

  bool Flush() {
    const bool written = output_.Write(out_.data(), out_.size());
    out_.clear();
    return written;
  }

  ExportOutput& output_;
  bool raw_;
  char separator_;
  bool decimalComma_;
  std::string out_;
  std::string text_;
};

class CsvWriter final : public BufferedWriter {
 public:
  using BufferedWriter::BufferedWriter;

  bool Header() {
    for (size_t place = 0; place < kColumnCount; ++place) {
      if (!Written(*kColumns[place].Spec)) continue;
      out_ += NameOf(place);
      out_ += separator_;
    }
    EndLine();
    return RowDone();
  }

  bool Row(int64_t record, const uint8_t* bytes) override {
    const OnHand onHand(bytes);
    const auto appendText = [this](std::string_view text) { AppendText(text); };
    for (const ColumnSpec& spec : kColumnSpecs) {
      if (Written(spec)) AppendValues<false>(spec, record, bytes, onHand, appendText);
    }
    EndLine();
    return RowDone();
  }

 private:
  // Every field is followed by the separator; the last one's becomes the line end.
  void EndLine() {
    out_.back() = '\r';
    out_ += '\n';
  }

  // Quoting looks at the record's bytes: the characters that call for
  // it are ASCII, which the conversion leaves alone.
  void AppendText(std::string_view text) {
    const char special[] = {'"', separator_, '\r', '\n'};
    if (text.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos) {
      AppendTextAsUtf8(out_, text);
      return;
    }
    out_ += '"';
    for (size_t quote; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
      AppendTextAsUtf8(out_, text.substr(0, quote + 1));
      out_ += '"';
    }
    AppendTextAsUtf8(out_, text);
    out_ += '"';
  }
};

class JsonWriter final : public BufferedWriter {
 public:
  // Each row of the table's opening, "name": (a run's "name":[), made once.
  JsonWriter(ExportOutput& output, bool raw) : BufferedWriter(output, raw) {
    for (size_t i = 0; i < std::size(kColumnSpecs); ++i) {
      const ColumnSpec& spec = kColumnSpecs[i];
      openings_[i] = '"' + std::string(spec.IsRun() ? spec.JsonArray : spec.Name) + (spec.IsRun() ? "\":[" : "\":");
    }
  }

  // A run is an array of its own name; every member and element is followed
  // by a comma, the last one's becoming the bracket that closes it.
  bool Row(int64_t record, const uint8_t* bytes) override {
    const OnHand onHand(bytes);
    const auto appendText = [this](std::string_view text) { AppendText(text); };
    out_ += '{';
    for (size_t i = 0; i < std::size(kColumnSpecs); ++i) {
      const ColumnSpec& spec = kColumnSpecs[i];
      if (!Written(spec)) continue;
      out_ += openings_[i];
      if (spec.IsRun()) {
        AppendValues<true>(spec, record, bytes, onHand, appendText);
        out_.back() = ']';
        out_ += ',';
      } else {
        AppendValues<true>(spec, record, bytes, onHand, appendText);
      }
    }
    out_.back() = '}';
    out_ += '\n';
    return RowDone();
  }

 private:
  void AppendText(std::string_view text) {
    text_.clear();
    AppendTextAsUtf8(text_, text);
    AppendJsonString(out_, text_);
  }

  std::array<std::string, std::size(kColumnSpecs)> openings_;
};

}  // namespace

std::unique_ptr<RowWriter> OpenCsvWriter(ExportOutput& output, bool raw, char separator, bool decimalComma) {
  auto writer = std::make_unique<CsvWriter>(output, raw, separator, decimalComma);
  if (!writer->Header()) return nullptr;
  return writer;
}

std::unique_ptr<RowWriter> OpenJsonWriter(ExportOutput& output, bool raw) {
  return std::make_unique<JsonWriter>(output, raw);
}

}  // namespace stockdb
