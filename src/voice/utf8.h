#pragma once
#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

namespace voice {

// Calls each(code point) for every code point of UTF-8 text; malformed bytes
// are skipped (text reaching the voice side is valid apart from a broken
// recogniser, and a skipped byte cannot match anything anyway).
template <typename Each>
void for_each_code_point(std::string_view text, Each each) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0) each(c);
  }
}

}  // namespace voice
