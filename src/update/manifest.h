#pragma once
#include <map>
#include <string>
#include <string_view>

#include "base/result.h"

namespace update {

// One downloadable package of a release.
struct Package {
  std::string url;
  std::string signature;  // minisign signature text, base64-encoded
};

// The release manifest the updater asks for:
//   {"version": "1.2.0", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "...", "signature": "..."}, ...}}
// Platform names are "<system>-<processor>", with "-deb" for the Debian
// package of a system-wide install.
struct Manifest {
  std::string version;
  std::string notes;
  std::map<std::string, Package, std::less<>> platforms;
};

base::Result<Manifest> parse_manifest(std::string_view json);

}  // namespace update
