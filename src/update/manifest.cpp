/*
 * Turns the release manifest's JSON text into a Manifest. Malformed JSON, a non-object, a missing
 * or unparsable version or a missing platforms object each give an error, while platform entries
 * that are not objects or lack a string url are skipped.
 */
#include "update/manifest.h"

#include <nlohmann/json.hpp>

#include "update/version.h"

namespace update {

base::Result<Manifest> parse_manifest(std::string_view text) {
  // Exceptions are turned off, so unparsable text yields a discarded value instead of throwing.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return base::Error{"update manifest is not a JSON object"};
  Manifest manifest;
  const auto version = json.find("version");
  if (version == json.end() || !version->is_string() || !parse_version(version->get<std::string>()))
    return base::Error{"update manifest has no valid version"};
  manifest.version = version->get<std::string>();
  if (const auto notes = json.find("notes"); notes != json.end() && notes->is_string())
    manifest.notes = notes->get<std::string>();
  const auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object())
    return base::Error{"update manifest has no platforms"};
  for (const auto& [name, entry] : platforms->items()) {
    if (!entry.is_object()) continue;
    const auto url = entry.find("url");
    if (url == entry.end() || !url->is_string()) continue;
    const auto signature = entry.find("signature");
    // An entry with no string signature keeps an empty one, which fetch_verified refuses as
    // unsigned before downloading the package.
    manifest.platforms[name] = {
        url->get<std::string>(),
        signature != entry.end() && signature->is_string() ? signature->get<std::string>() : ""};
  }
  return manifest;
}

}  // namespace update
