// UTF-8 encoding of the characters the preview prints as text.
#pragma once

#include <string>
#include <string_view>

namespace printout {

void AppendUtf8(std::string& out, char32_t c);

std::string ToUtf8(std::u32string_view text);

}  // namespace printout
