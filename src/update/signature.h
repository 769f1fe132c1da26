#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"

namespace update {

// Refusals of a package by its signature, as the interface receives them.
inline constexpr std::string_view kBadSignature = "update signature does not verify";
inline constexpr std::string_view kWrongKey = "update is signed with another key";
inline constexpr std::string_view kUnsigned = "update is not signed";

// A minisign public key: its 8-byte id and the Ed25519 key.
struct PublicKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> key{};
};

// The configured key: the text of a minisign ".pub" file (its comment line
// and key line), base64-encoded as a whole, or the bare key line.
base::Result<PublicKey> parse_public_key(std::string_view configured);

// Checks `signature` (the text of a minisign ".minisig" file, base64-encoded
// as a whole as release manifests carry it, or the plain text) over `data`:
// the key id, the signature over the data (plain "Ed", or "ED" over its
// BLAKE2b-512 hash) and the signature over the trusted comment.
base::Status verify(const PublicKey& key, std::string_view signature,
                    std::span<const std::uint8_t> data);

}  // namespace update
