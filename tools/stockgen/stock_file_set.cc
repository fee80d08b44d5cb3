/*
 * Tables the three index files with their key lengths and key fields.
 */
#include "tools/stockgen/stock_file_set.h"

#include <array>

#include "format/stock_layout.h"

namespace stockgen {
namespace {

// The lambdas capture nothing, so they convert to the plain KeyOf pointer; the views they return
// last only as long as the item's strings.
constexpr std::array<StockIndex, 3> kIndexes = {{
    {"codex.idx", layout::kCodeCapacity,
     [](const StockItem& item) -> std::string_view { return item.Code; }},
    {"descx.idx", layout::kDescriptionCapacity,
     [](const StockItem& item) -> std::string_view { return item.Description; }},
    {"typex.idx", layout::kTypeCapacity,
     [](const StockItem& item) -> std::string_view { return item.Type; }},
}};

}  // namespace

std::span<const StockIndex> StockIndexes() { return kIndexes; }

}  // namespace stockgen
