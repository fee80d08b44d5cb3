// UTF-8 encoding of the characters the preview prints as text.
#pragma once

#include <string>

namespace lptview {

void AppendUtf8(std::string& out, char32_t c);

std::string ToUtf8(const std::u32string& text);

}  // namespace lptview
