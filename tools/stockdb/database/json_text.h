// JSON string literals: quotes and backslashes escaped, control characters
// as \u00XX. The text must be UTF-8 already; nothing else is changed.
#pragma once

#include <string>
#include <string_view>

namespace stockdb {

void AppendJsonString(std::string& out, std::string_view text);

}  // namespace stockdb
