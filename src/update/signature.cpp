/*
 * Checks release packages against a minisign public key with libsodium's Ed25519 verification. The
 * key and the signature may each arrive as plain minisign file text or base64-wrapped as a whole:
 * file_text removes the wrapping, lines_of splits the result into trimmed non-empty lines, and
 * from_base64 decodes each line. Both public functions first call start_sodium, so the library is
 * initialised once even when several threads verify.
 */
#include "update/signature.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

void start_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) std::abort();  // no safe way to verify anything without it
  });
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Requiring the decoder to stop at the very end rejects trailing characters that are not base64.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \r\n\t", &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\n'))
    text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  return text;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = trimmed(text.substr(0, end));
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The minisign file text: as given when it already reads as one, else the
// base64 wrapping taken off.
std::optional<std::string> file_text(std::string_view given) {
  given = trimmed(given);
  // Text starting with the comment prefix or with "RW" is taken as already-unwrapped file text;
  // anything else must decode as base64.
  if (given.starts_with(kUntrusted) || given.starts_with("RW")) return std::string(given);
  const auto decoded = from_base64(given);
  if (!decoded) return std::nullopt;
  return std::string(decoded->begin(), decoded->end());
}

bool verifies(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> message,
              const PublicKey& key) {
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     key.key.data()) == 0;
}

}  // namespace

base::Result<PublicKey> parse_public_key(std::string_view configured) {
  start_sodium();
  const auto text = file_text(configured);
  if (!text) return base::Error{"updater public key is not base64"};
  const auto lines = lines_of(*text);
  // The key sits on the last line, so a text whose last line is the comment holds no key.
  if (lines.empty() || lines.back().starts_with(kUntrusted))
    return base::Error{"updater public key is empty"};
  const auto bytes = from_base64(lines.back());
  // The 42 bytes are 2 algorithm bytes, the 8-byte id and the 32-byte key, copied out below; only
  // the plain "Ed" algorithm is accepted for a key.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return base::Error{"updater public key is not a minisign Ed25519 key"};
  PublicKey key;
  std::copy(bytes->begin() + 2, bytes->begin() + 10, key.id.begin());
  std::copy(bytes->begin() + 10, bytes->end(), key.key.begin());
  return key;
}

base::Status verify(const PublicKey& key, std::string_view signature,
                    std::span<const std::uint8_t> data) {
  start_sodium();
  // An empty signature gets its own refusal text, distinct from a malformed one.
  if (trimmed(signature).empty()) return base::Error{std::string(kUnsigned)};
  const auto text = file_text(signature);
  if (!text) return base::Error{std::string(kBadSignature)};
  const auto lines = lines_of(*text);
  // untrusted comment, signature, trusted comment, global signature
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return base::Error{std::string(kBadSignature)};
  const auto signature_bytes = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // The signature line decodes to 74 bytes: 2 algorithm bytes, the 8-byte key id and a 64-byte
  // signature; the global signature is 64 bytes alone.
  if (!signature_bytes || signature_bytes->size() != 74 || !global || global->size() != 64)
    return base::Error{std::string(kBadSignature)};
  const std::string_view algorithm(reinterpret_cast<const char*>(signature_bytes->data()), 2);
  if (algorithm != "Ed" && algorithm != "ED") return base::Error{std::string(kBadSignature)};
  // A key id mismatch is reported as kWrongKey before any cryptographic check, so it is told apart
  // from a signature that fails.
  if (!std::equal(key.id.begin(), key.id.end(), signature_bytes->begin() + 2))
    return base::Error{std::string(kWrongKey)};

  const std::span<const std::uint8_t> over_data(signature_bytes->data() + 10, 64);
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  std::span<const std::uint8_t> message = data;
  if (algorithm == "ED") {
    // For "ED" the signed message is the 64-byte generic hash of the data, not the data itself.
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    message = hash;
  }
  if (!verifies(over_data, message, key)) return base::Error{std::string(kBadSignature)};

  // The trusted comment is signed together with the data signature.
  const auto comment = lines[2].substr(kTrusted.size());
  std::vector<std::uint8_t> signed_comment(over_data.begin(), over_data.end());
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  // The global signature covers the 64 data-signature bytes followed by the trusted comment
  // without its prefix, so an altered comment is refused too.
  if (!verifies(*global, signed_comment, key)) return base::Error{std::string(kBadSignature)};
  return base::success();
}

}  // namespace update
