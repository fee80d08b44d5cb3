// The text exports: CSV, with a header line, and JSON Lines, one object a
// row. Each record's texts go out in UTF-8, its quantities as the shortest
// decimal that reads back as the same double.
#pragma once

#include <memory>

#include "tools/stockdb/exchange/export_output.h"
#include "tools/stockdb/exchange/export_rows.h"

namespace stockdb {

// Nullptr when the header line could not be written (the output has said why).
// `separator` between fields (',', ';' or '\t'); `decimalComma`: quantities
// with a comma for their point, for a separator that is not one.
std::unique_ptr<export_rows::RowWriter> OpenCsvWriter(ExportOutput& output, bool raw, char separator = ',',
                                                      bool decimalComma = false);
std::unique_ptr<export_rows::RowWriter> OpenJsonWriter(ExportOutput& output, bool raw);

}  // namespace stockdb
