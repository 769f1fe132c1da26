#include "export/export_name.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <vector>

namespace file_export {
namespace {

constexpr std::size_t kMaxNameCodePoints = 100;
constexpr std::u32string_view kForbidden = U"\"*/:<>?\\|";
constexpr std::array<std::string_view, 22> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

std::u32string code_points(std::string_view utf8) {
  const auto text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::u32string out;
  out.reserve(static_cast<std::size_t>(text.length()));
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    out.push_back(static_cast<char32_t>(text.char32At(i)));
  return out;
}

icu::UnicodeString unicode(const std::u32string& cps) {
  return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(cps.data()),
                                       static_cast<int32_t>(cps.size()));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

char32_t replace_unsafe(char32_t c) {
  if (kForbidden.find(c) != std::u32string_view::npos) return U'-';
  if (is_control(c)) return U' ';
  return c;
}

// Splits at white space and joins the pieces with single spaces.
std::u32string collapse_white_space(const std::u32string& text) {
  std::u32string out;
  bool pending_space = false;
  for (const char32_t c : text) {
    if (is_white_space(c)) {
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

bool is_device_name(const icu::UnicodeString& name) {
  auto upper = name;
  upper.toUpper(icu::Locale::getRoot());
  const int32_t dot = upper.indexOf(u'.');
  const auto stem = utf8(dot < 0 ? upper : upper.tempSubString(0, dot));
  return std::find(kDeviceNames.begin(), kDeviceNames.end(), stem) != kDeviceNames.end();
}

}  // namespace

std::string sanitize_export_name(std::string_view title) {
  auto text = code_points(title);
  std::transform(text.begin(), text.end(), text.begin(), replace_unsafe);
  text = collapse_white_space(text);
  if (text.size() > kMaxNameCodePoints) text.resize(kMaxNameCodePoints);
  drop_trailing_dots_and_trim(text);
  if (text.empty()) return "Untitled";

  const auto name = unicode(text);
  return is_device_name(name) ? "_" + utf8(name) : utf8(name);
}

std::string lower_case(std::string_view text) {
  auto unicode_text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode_text.toLower(icu::Locale::getRoot());
  return utf8(unicode_text);
}

}  // namespace file_export
