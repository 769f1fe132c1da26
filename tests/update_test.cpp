/*
 * Tests the updater: version parsing and ordering, minisign signature checks against stored
 * vectors, manifest reading, the download address rule and the portable install layout. base64
 * turns stored key and signature files into the encoded form that configuration and manifests
 * carry. data_file finds the vectors under SP_SOURCE_DIR. lay_out builds a portable install, and
 * the unpack_* functions replace the real unpacker with a fixed outcome, so install_portable can
 * be checked on success and on each failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "support/files.h"
#include "update/download.h"
#include "update/install_layout.h"
#include "update/manifest.h"
#include "update/signature.h"
#include "update/version.h"

namespace fs = std::filesystem;
using test_support::put_file;
using test_support::read_file;
using test_support::TempDir;

namespace {

// --- versions ----------------------------------------------------------------

TEST(Version, OrdersBySemanticPrecedence) {
  // Each pair: the first is lower than the second.
  const std::pair<const char*, const char*> ascending[] = {
      {"1.1.0", "1.2.0"},
      {"1.9.0", "1.10.0"},
      {"1.1.9", "1.2.0"},
      {"1.99.99", "2.0.0"},
      {"2.0.0-rc.1", "2.0.0"},
      {"2.0.0-alpha", "2.0.0-alpha.1"},
      {"2.0.0-alpha.1", "2.0.0-beta"},
      {"2.0.0-rc.2", "2.0.0-rc.10"},
      {"2.0.0-1", "2.0.0-alpha"},
      {"1.1.0", "v1.1.1"},
  };
  // A pre-release is lower than its release, and numeric identifiers compare as numbers (rc.2 <
  // rc.10). A numeric identifier is lower than an alphanumeric one, a shorter pre-release with
  // equal leading parts is lower, and a leading "v" is accepted.
  for (const auto& [lower, higher] : ascending) {
    const auto a = update::parse_version(lower);
    const auto b = update::parse_version(higher);
    ASSERT_TRUE(a && b) << lower << " / " << higher;
    EXPECT_LT(update::compare(*a, *b), 0) << lower << " < " << higher;
    EXPECT_GT(update::compare(*b, *a), 0) << higher << " > " << lower;
  }
  // Build metadata after "+" takes no part in the comparison.
  EXPECT_EQ(
      update::compare(*update::parse_version("1.2.0+build.7"), *update::parse_version("1.2.0")), 0);
}

// Refused: fewer or more than three parts, leading zeros, non-digits, an empty pre-release or an
// empty identifier, a numeric pre-release with a leading zero, a leading dash, a trailing space,
// and a number too large to hold.
TEST(Version, RefusesWhatIsNoVersion) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b",
                           "1.2.3-01", "-1.2.3", "1.2.3 ", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(update::parse_version(text)) << '"' << text << '"';
  }
}

// True only when the first version is strictly above the second. If either text does not parse,
// the answer is false.
TEST(Version, NeverOffersADowngradeOrTheSameVersion) {
  EXPECT_TRUE(update::is_newer("1.2.0", "1.1.0"));
  EXPECT_FALSE(update::is_newer("1.1.0", "1.1.0"));
  EXPECT_FALSE(update::is_newer("1.0.9", "1.1.0"));
  EXPECT_FALSE(update::is_newer("1.1.0-rc.1", "1.1.0"));
  EXPECT_FALSE(update::is_newer("garbage", "1.1.0"));
  EXPECT_FALSE(update::is_newer("9.9.9", "not a version"));
}

// --- signatures --------------------------------------------------------------
// The vectors in update_data/ were made with the minisign tool: two key pairs
// (key, other), a package, its prehashed signature, a legacy (plain Ed25519)
// signature, and a signature by the other key.

fs::path data_file(const std::string& name) {
  // Without SP_SOURCE_DIR, the path is relative to the working folder.
  const char* source = std::getenv("SP_SOURCE_DIR");
  return fs::path(source ? source : ".") / "tests" / "update_data" / name;
}

// Standard base64 with "=" padding: every three input bytes give four characters. For example,
// "ab" makes the chunk 0x616200, whose six-bit groups 24, 22 and 8 give "YWI" and one "=".
std::string base64(const std::string& text) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    const std::uint32_t chunk =
        (static_cast<std::uint8_t>(text[i]) << 16) |
        (i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) << 8 : 0) |
        (i + 2 < text.size() ? static_cast<std::uint8_t>(text[i + 2]) : 0);
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += i + 1 < text.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < text.size() ? kAlphabet[chunk & 63] : '=';
  }
  return out;
}

// A view over the string's own storage, valid only while that string lives.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Throws the parse error so a test using a key that cannot be read stops with its text.
update::PublicKey test_key() {
  auto key = update::parse_public_key(base64(read_file(data_file("key.pub"))));
  if (!key.ok()) throw std::runtime_error(key.error());
  return key.value();
}

// The key is accepted both as the whole key file in base64 (152 characters) and as the file's bare
// second line. A comment with no key line, or a damaged key line, is refused.
TEST(Signature, ReadsTheConfiguredKeyInItsForms) {
  const std::string pub = read_file(data_file("key.pub"));
  const auto encoded = base64(pub);
  EXPECT_EQ(encoded.size(), 152u);  // the configured form's length
  const auto bare_line = pub.substr(pub.find('\n') + 1);
  for (const auto& form : {encoded, bare_line}) {
    const auto key = update::parse_public_key(form);
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(key.value().key, test_key().key);
  }
  for (const std::string& bad :
       {std::string(), std::string("not base64!"), base64("untrusted comment: nothing\n"),
        base64("untrusted comment: x\nRWRhbWFnZWQ=\n")}) {
    EXPECT_FALSE(update::parse_public_key(bad).ok()) << bad;
  }
}

// tampered flips the lowest bit of the fourth byte, and new_comment changes the version text
// inside the signature file. Both must fail as bad signatures, as must a signature made with the
// other key pair, here with its own error.
TEST(Signature, AcceptsOnlyTheRightKeyOverTheExactBytes) {
  const std::string package = read_file(data_file("package.bin"));
  const std::string prehashed = read_file(data_file("package.minisig"));
  const std::string legacy = read_file(data_file("package.legacy.minisig"));
  const std::string other = read_file(data_file("package.other.minisig"));
  std::string tampered = package;
  tampered[3] ^= 0x01;
  std::string new_comment = prehashed;
  new_comment.replace(new_comment.find("1.2.0"), 5, "9.9.9");

  struct Case {
    const char* name;
    std::string signature;
    std::string data;
    std::string expected;  // empty: verifies
  };
  const Case cases[] = {
      {"prehashed, base64 as in a manifest", base64(prehashed), package, ""},
      {"prehashed, plain text", prehashed, package, ""},
      {"legacy plain Ed25519", base64(legacy), package, ""},
      {"one bit of the package changed", base64(prehashed), tampered,
       std::string(update::kBadSignature)},
      {"legacy over changed bytes", base64(legacy), tampered, std::string(update::kBadSignature)},
      {"trusted comment changed", base64(new_comment), package, std::string(update::kBadSignature)},
      {"signed by another key", base64(other), package, std::string(update::kWrongKey)},
      {"no signature", "", package, std::string(update::kUnsigned)},
      {"not a signature", base64("hello\n"), package, std::string(update::kBadSignature)},
      {"not base64", "%%%", package, std::string(update::kBadSignature)},
  };
  const auto key = test_key();
  for (const auto& c : cases) {
    // Each failure carries one of the named error constants, so a missing signature, another key
    // and bad bytes can be told apart.
    const auto result = update::verify(key, c.signature, bytes_of(c.data));
    if (c.expected.empty()) {
      EXPECT_TRUE(result.ok()) << c.name << ": " << result.error();
    } else {
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_EQ(result.error(), c.expected) << c.name;
    }
  }
}

// --- manifest and addresses ----------------------------------------------------

TEST(Manifest, ReadsVersionNotesAndPackages) {
  // A platform entry that is not a record ("broken") is left out, and a missing signature reads as
  // empty. The bad texts are: not JSON, not a record, no version, a version that does not parse,
  // and no platforms.
  const auto manifest = update::parse_manifest(R"({"version": "1.2.0", "notes": "Faster.",
      "platforms": {"linux-x86_64": {"url": "https://e/p.tar.gz", "signature": "c2ln"},
                    "linux-x86_64-deb": {"url": "https://e/p.deb"}, "broken": 7}})");
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest.value().version, "1.2.0");
  EXPECT_EQ(manifest.value().notes, "Faster.");
  ASSERT_EQ(manifest.value().platforms.size(), 2u);
  EXPECT_EQ(manifest.value().platforms.at("linux-x86_64").signature, "c2ln");
  EXPECT_EQ(manifest.value().platforms.at("linux-x86_64-deb").signature, "");

  for (const char* bad : {"", "[]", R"({"platforms": {}})",
                          R"({"version": "new", "platforms": {}})", R"({"version": "1.2.0"})"}) {
    EXPECT_FALSE(update::parse_manifest(bad).ok()) << bad;
  }
}

TEST(Download, OnlyHttpsUnlessTheLoopbackTestSettingAllowsHttp) {
  const update::DownloadPolicy strict{};
  update::DownloadPolicy loopback{};
  loopback.allow_loopback_http = true;
  EXPECT_TRUE(update::allowed_address("https://updates.example/latest.json", strict));
  EXPECT_FALSE(update::allowed_address("http://127.0.0.1:8080/latest.json", strict));
  EXPECT_TRUE(update::allowed_address("http://127.0.0.1:8080/latest.json", loopback));
  for (const char* refused : {"http://127.0.0.1.evil.example/x", "http://example.com/x",
                              "file:///etc/passwd", "ftp://127.0.0.1/x"}) {
    EXPECT_FALSE(update::allowed_address(refused, loopback)) << refused;
  }
}

// --- the portable install --------------------------------------------------------

// A portable install of version `version`: <root>/versions/<version>/stelvane-prompter and
// <root>/current pointing there.
void lay_out(const fs::path& root, const std::string& version) {
  // The current link is relative ("versions/<version>"), which is the form the install tests
  // expect to read back.
  fs::create_directories(root / "versions" / version);
  put_file(root / "versions" / version / "stelvane-prompter", "old program");
  fs::permissions(root / "versions" / version / "stelvane-prompter", fs::perms::owner_all);
  fs::create_directory_symlink(fs::path("versions") / version, root / "current");
}

// Stands in for tar: the "tarball" holds the program's text.
std::optional<std::string> unpack_program(const fs::path& tarball, const fs::path& into) {
  // Copies the "tarball" text in as the program and reports success with nullopt.
  put_file(into / "stelvane-prompter", read_file(tarball));
  fs::permissions(into / "stelvane-prompter", fs::perms::owner_all);
  return std::nullopt;
}

// Reports success but unpacks nothing, so the install must find no program.
std::optional<std::string> unpack_nothing(const fs::path&, const fs::path&) { return std::nullopt; }

// Leaves a partial file behind and returns tar's error text, to check that the install discards
// the partial folder.
std::optional<std::string> unpack_fails(const fs::path&, const fs::path& into) {
  put_file(into / "half", "x");
  return "gzip: stdin: unexpected end of file";
}

// Sorted so that comparisons do not depend on the directory iteration order.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// An executable under versions/<v>/ of a laid-out root is Portable, with that root. /usr/bin is
// System, and any other place is Unpacked.
TEST(PortableInstall, KnowsItsKindFromTheExecutablesPlace) {
  TempDir dir;
  lay_out(dir.path(), "1.1.0");
  const auto portable = update::find_install(dir / "versions/1.1.0/stelvane-prompter");
  EXPECT_EQ(portable.kind, update::InstallKind::Portable);
  EXPECT_EQ(portable.root, dir.path());
  EXPECT_EQ(update::find_install("/usr/bin/stelvane-prompter").kind, update::InstallKind::System);
  EXPECT_EQ(update::find_install(dir / "build/bin/stelvane-prompter").kind,
            update::InstallKind::Unpacked);
}

// After the install, current points to the new version, the running version's files stay, and
// nothing else is left in the root or in versions.
TEST(PortableInstall, SwapsCurrentToTheNewVersionAndKeepsTheRunningOne) {
  TempDir dir;
  lay_out(dir.path(), "1.1.0");
  const auto installed =
      update::install_portable(dir.path(), "1.2.0", "new program", unpack_program);
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(fs::read_symlink(dir / "current"), fs::path("versions/1.2.0"));
  EXPECT_EQ(read_file(update::current_program(dir.path())), "new program");
  EXPECT_EQ(read_file(dir / "versions/1.1.0/stelvane-prompter"), "old program");
  EXPECT_EQ(entries(dir / "versions"), (std::vector<std::string>{"1.1.0", "1.2.0"}));
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"current", "versions"}));

  // Installing it again (the restart did not happen) leaves it as it is.
  const auto again = update::install_portable(dir.path(), "1.2.0", "other program", unpack_program);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(read_file(update::current_program(dir.path())), "new program");

  // Once 1.2.0 has started, the old version goes.
  update::remove_old_versions(dir.path());
  EXPECT_EQ(entries(dir / "versions"), (std::vector<std::string>{"1.2.0"}));
}

// Each failure returns its own text and leaves current and versions as they were: the
// half-unpacked folder is gone, and a version with path separators is refused before any folder is
// made.
TEST(PortableInstall, AFailedUnpackChangesNothing) {
  struct Case {
    const char* name;
    update::Unpack unpack;
    const char* version;
    const char* expected;
  };
  const Case cases[] = {
      {"tar fails", unpack_fails, "1.2.0",
       "cannot unpack the update: gzip: stdin: unexpected end of file"},
      {"no program in the package", unpack_nothing, "1.2.0", "the update package holds no program"},
      {"version walks out of the folder", unpack_program, "../../evil",
       "update version is not a folder name"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    lay_out(dir.path(), "1.1.0");
    const auto installed = update::install_portable(dir.path(), c.version, "new program", c.unpack);
    ASSERT_FALSE(installed.ok()) << c.name;
    EXPECT_EQ(installed.error(), c.expected) << c.name;
    EXPECT_EQ(fs::read_symlink(dir / "current"), fs::path("versions/1.1.0")) << c.name;
    EXPECT_EQ(entries(dir / "versions"), (std::vector<std::string>{"1.1.0"})) << c.name;
  }
}

}  // namespace
