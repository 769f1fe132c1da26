#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace crash {

// Decimal or hexadecimal digits of a number, by hand: a crash handler may
// call neither printf nor anything that allocates.
struct NumberText {
  std::array<char, 24> digits{};
  std::size_t start = digits.size();

  NumberText(std::uint64_t value, unsigned base) {
    do {
      digits[--start] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0);
  }
  std::string_view view() const { return {digits.data() + start, digits.size() - start}; }
};

}  // namespace crash
