/*
 * Turns a title into a file name, and shortens text to a byte budget, using ICU's C functions.
 * sanitize_export_name reads UTF-8 as code points, swaps forbidden and control characters,
 * collapses white space, caps the length, trims trailing dots and spaces and prefixes Windows
 * device names. cut_to_bytes cuts only at user-perceived character boundaries. lower_case maps
 * case. Both pass through UTF-16, the form ICU's case and break functions take, and back to UTF-8.
 */
#include "export/export_name.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <vector>

// Only ICU's C interface: on Windows it is the one the system's icu.dll offers.
namespace file_export {
namespace {

constexpr std::size_t kMaxNameCodePoints = 100;
constexpr std::u32string_view kForbidden = U"\"*/:<>?\\|";
// These are the Windows device names. is_device_name compares them with the upper-cased part
// before the first dot, so "con.txt" matches CON.
constexpr std::array<std::string_view, 22> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
constexpr UChar32 kReplacement = 0xFFFD;

// Ill-formed UTF-8 reads as U+FFFD, one per maximal ill-formed part.
std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(utf8.data(), i, length, c);
    out.push_back(static_cast<char32_t>(c < 0 ? kReplacement : c));
  }
  return out;
}

std::string utf8(const std::u32string& cps) {
  std::string out;
  for (const char32_t c : cps) {
    std::array<char, U8_MAX_LENGTH> bytes{};
    int32_t size = 0;
    U8_APPEND_UNSAFE(bytes.data(), size, static_cast<UChar32>(c));
    out.append(bytes.data(), static_cast<std::size_t>(size));
  }
  return out;
}

std::u16string utf16(std::string_view utf8) {
  std::u16string out(utf8.size() + 1, u'\0');  // UTF-16 never needs more units than UTF-8 bytes
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), kReplacement, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

std::string utf8(const std::u16string& text) {
  // A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair, two units, needs four), plus
  // one for the terminator.
  std::string out(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), kReplacement, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Full case mapping in the root locale; the result may be longer than the input.
std::u16string map_case(const std::u16string& text, CaseMapping mapping) {
  // 16 spare units absorb small growth. When more are needed, ICU reports the full length with
  // U_BUFFER_OVERFLOW_ERROR, and the loop resizes to exactly that and maps again; upper-casing ß,
  // for instance, gives SS.
  std::u16string out(text.size() + 16, u'\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = mapping(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                   static_cast<int32_t>(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
  }
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

char32_t replace_unsafe(char32_t c) {
  if (kForbidden.find(c) != std::u32string_view::npos) return U'-';
  // Control characters become spaces, and the white space step then merges them, so a tab between
  // words ends as one space.
  if (is_control(c)) return U' ';
  return c;
}

// Splits at white space and joins the pieces with single spaces.
std::u32string collapse_white_space(const std::u32string& text) {
  std::u32string out;
  bool pending_space = false;
  for (const char32_t c : text) {
    if (is_white_space(c)) {
      // A space is written only once a later character arrives, so leading and trailing white
      // space disappear: "  a \t b  " gives "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(U' ');
    pending_space = false;
    out.push_back(c);
  }
  return out;
}

void drop_trailing_dots_and_trim(std::u32string& text) {
  while (!text.empty() && (text.back() == U'.' || text.back() == U' ')) text.pop_back();
  while (!text.empty() && is_white_space(text.back())) text.pop_back();
  const auto first = std::find_if_not(text.begin(), text.end(), is_white_space);
  text.erase(text.begin(), first);
}

bool is_device_name(const std::u32string& name) {
  const auto upper = map_case(utf16(utf8(name)), u_strToUpper);
  const auto stem = utf8(upper.substr(0, upper.find(u'.')));
  return std::find(kDeviceNames.begin(), kDeviceNames.end(), stem) != kDeviceNames.end();
}

}  // namespace

std::string sanitize_export_name(std::string_view title) {
  auto text = code_points(title);
  std::transform(text.begin(), text.end(), text.begin(), replace_unsafe);
  text = collapse_white_space(text);
  // The cap comes after collapsing, so it counts final characters, and before trimming, because
  // the cut can end on a space or a dot.
  if (text.size() > kMaxNameCodePoints) text.resize(kMaxNameCodePoints);
  drop_trailing_dots_and_trim(text);
  if (text.empty()) return "Untitled";

  // For example, "nul" becomes "_nul".
  return is_device_name(text) ? "_" + utf8(text) : utf8(text);
}

std::string cut_to_bytes(std::string_view text, std::size_t max_bytes) {
  // Text already within the limit is returned as it is, without trimming.
  if (text.size() <= max_bytes) return std::string(text);
  const auto units = utf16(text);
  const auto length = static_cast<int32_t>(units.size());
  UErrorCode status = U_ZERO_ERROR;
  // A character break iterator keeps a base letter together with its combining marks.
  UBreakIterator* characters = ubrk_open(UBRK_CHARACTER, "", units.data(), length, &status);
  // Without the break rules, every code point is a character of its own.
  const auto next = [&](int32_t at) {
    if (U_SUCCESS(status)) return ubrk_following(characters, at);
    U16_FWD_1(units.data(), at, length);
    return at;
  };
  int32_t kept = 0;  // UTF-16 units
  std::size_t bytes = 0;
  for (int32_t end = 0; kept < length; kept = end) {
    end = next(kept);
    bytes +=
        utf8(units.substr(static_cast<std::size_t>(kept), static_cast<std::size_t>(end - kept)))
            .size();
    // The loop stops before the character that would pass the limit. "ab" followed by e with a
    // combining acute (3 bytes), under a 3-byte limit, keeps only "ab".
    if (bytes > max_bytes) break;
  }
  ubrk_close(characters);
  auto cut = code_points(utf8(units.substr(0, static_cast<std::size_t>(kept))));
  // Trimming can leave the result shorter than max_bytes.
  drop_trailing_dots_and_trim(cut);
  return utf8(cut);
}

std::string lower_case(std::string_view text) { return utf8(map_case(utf16(text), u_strToLower)); }

}  // namespace file_export
