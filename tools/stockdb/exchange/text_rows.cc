#include "tools/stockdb/exchange/text_rows.h"

#include <string>
#include <string_view>

#include "format/stock_layout.h"
#include "text/decimal_text.h"
#include "tools/stockdb/exchange/base64.h"
#include "tools/stockdb/exchange/json_text.h"
#include "tools/stockdb/exchange/text.h"

namespace stockdb {
namespace {

using namespace export_rows;

constexpr size_t kBufferSize = 64 * 1024;

// Rows gathered in one buffer that goes out whenever it fills: the buffer
// is the line being built as well, so a row costs no allocation of its own.
class BufferedWriter : public RowWriter {
 public:
  BufferedWriter(ExportOutput& output, bool raw) : output_(output), raw_(raw) {
    out_.reserve(kBufferSize + 16 * 1024);
  }

  bool Finish() override { return Flush(); }

 protected:
  bool RowDone() { return out_.size() < kBufferSize || Flush(); }

  bool Flush() {
    const bool written = output_.Write(out_.data(), out_.size());
    out_.clear();
    return written;
  }

  ExportOutput& output_;
  bool raw_;
  std::string out_;
  std::string text_;
};

class CsvWriter final : public BufferedWriter {
 public:
  using BufferedWriter::BufferedWriter;

  bool Header() {
    out_ += "record,code,description,type,unit";
    for (const QuantityColumn& column : kQuantityColumns) {
      out_ += ',';
      out_ += column.Name;
    }
    out_ += ",on_hand";
    for (int part = 1; part <= layout::kOnHandPartCount; ++part) out_ += ",on_hand_" + std::to_string(part);
    for (int slot = 1; slot <= layout::kMovementCodeCount; ++slot) out_ += ",movement_" + std::to_string(slot);
    if (raw_) out_ += ",raw";
    out_ += "\r\n";
    return RowDone();
  }

  bool Row(int64_t record, const uint8_t* bytes) override {
    out_ += text::DecimalText(record).View();
    for (const size_t offset :
         {layout::kCodeOffset, layout::kDescriptionOffset, layout::kTypeOffset, layout::kUnitOffset}) {
      out_ += ',';
      AppendText(layout::CountedText(bytes, offset));
    }
    for (const QuantityColumn& column : kQuantityColumns) {
      out_ += ',';
      AppendNumber(out_, Quantity(bytes, column.Offset));
    }
    const OnHand onHand(bytes);
    out_ += ',';
    AppendNumber(out_, onHand.Total);
    for (const double part : onHand.Parts) {
      out_ += ',';
      AppendNumber(out_, part);
    }
    for (int slot = 1; slot <= layout::kMovementCodeCount; ++slot) {
      out_ += ',';
      AppendText(MovementCode(bytes, slot));
    }
    if (raw_) {
      out_ += ',';
      AppendBase64(out_, bytes, layout::kRecordLength);
    }
    out_ += "\r\n";
    return RowDone();
  }

 private:
  // Quoting looks at the code page 437 bytes: the characters that call for
  // it are ASCII, which the conversion leaves alone.
  void AppendText(std::string_view text) {
    if (text.find_first_of("\",\r\n") == std::string_view::npos) {
      AppendCp437AsUtf8(out_, text);
      return;
    }
    out_ += '"';
    for (size_t quote; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
      AppendCp437AsUtf8(out_, text.substr(0, quote + 1));
      out_ += '"';
    }
    AppendCp437AsUtf8(out_, text);
    out_ += '"';
  }
};

class JsonWriter final : public BufferedWriter {
 public:
  using BufferedWriter::BufferedWriter;

  bool Row(int64_t record, const uint8_t* bytes) override {
    out_ += "{\"record\":";
    out_ += text::DecimalText(record).View();
    AppendTextMember("code", layout::CountedText(bytes, layout::kCodeOffset));
    AppendTextMember("description", layout::CountedText(bytes, layout::kDescriptionOffset));
    AppendTextMember("type", layout::CountedText(bytes, layout::kTypeOffset));
    AppendTextMember("unit", layout::CountedText(bytes, layout::kUnitOffset));
    for (const QuantityColumn& column : kQuantityColumns) {
      out_ += ",\"";
      out_ += column.Name;
      out_ += "\":";
      AppendNumber(out_, Quantity(bytes, column.Offset));
    }
    const OnHand onHand(bytes);
    out_ += ",\"on_hand\":";
    AppendNumber(out_, onHand.Total);
    out_ += ",\"on_hand_parts\":[";
    for (int part = 1; part <= layout::kOnHandPartCount; ++part) {
      if (part > 1) out_ += ',';
      AppendNumber(out_, onHand.Parts[part - 1]);
    }
    out_ += "],\"movement_codes\":[";
    for (int slot = 1; slot <= layout::kMovementCodeCount; ++slot) {
      if (slot > 1) out_ += ',';
      AppendText(MovementCode(bytes, slot));
    }
    out_ += ']';
    if (raw_) {
      out_ += ",\"raw\":\"";
      AppendBase64(out_, bytes, layout::kRecordLength);
      out_ += '"';
    }
    out_ += "}\n";
    return RowDone();
  }

 private:
  void AppendTextMember(std::string_view name, std::string_view text) {
    out_ += ",\"";
    out_ += name;
    out_ += "\":";
    AppendText(text);
  }

  void AppendText(std::string_view text) {
    text_.clear();
    AppendCp437AsUtf8(text_, text);
    AppendJsonString(out_, text_);
  }
};

}  // namespace

std::unique_ptr<RowWriter> OpenCsvWriter(ExportOutput& output, bool raw) {
  auto writer = std::make_unique<CsvWriter>(output, raw);
  if (!writer->Header()) return nullptr;
  return writer;
}

std::unique_ptr<RowWriter> OpenJsonWriter(ExportOutput& output, bool raw) {
  return std::make_unique<JsonWriter>(output, raw);
}

}  // namespace stockdb
