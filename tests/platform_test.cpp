/*
 * Exercises the shell's platform helpers through result objects that carry either a value or an
 * error text. It covers loading a native library and looking up typed functions in it, and keeping
 * a library loaded across moves. It also covers choosing the per-user data folder from environment
 * variables outside Windows, and finding the running executable's path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/native_library.h"
#include "shell/paths.h"
#include "shell/process.h"

namespace {

using Cosine = double (*)(double);

// A system library that exports cos(), and this test's own file name.
#ifdef _WIN32
constexpr const char* kMathLibrary = "msvcrt.dll";
constexpr const char* kThisProgram = "platform_test.exe";
#else
constexpr const char* kMathLibrary = "libm.so.6";
constexpr const char* kThisProgram = "platform_test";
#endif

// Opens the system math library and moves it out of the result; EXPECT rather than ASSERT is used
// because the helper returns a value.
shell::NativeLibrary open_libm() {
  auto opened = shell::NativeLibrary::open(kMathLibrary);
  EXPECT_TRUE(opened.ok()) << opened.error();
  return std::move(opened.value());
}

TEST(NativeLibrary, FindsATypedFunctionInARealLibrary) {
  const shell::NativeLibrary libm = open_libm();
  auto cosine = libm.symbol<Cosine>("cos");
  ASSERT_TRUE(cosine.ok()) << cosine.error();
  EXPECT_EQ(cosine.value()(0.0), 1.0);
}

// After first moves into second and third is reassigned from second, third must still resolve cos,
// so the moved handle stayed loaded.
TEST(NativeLibrary, StaysLoadedWhenMovedAndUnloadsOnce) {
  shell::NativeLibrary first = open_libm();
  shell::NativeLibrary second = std::move(first);
  shell::NativeLibrary third = open_libm();
  third = std::move(second);  // drops third's own handle, keeps the moved one
  auto cosine = third.symbol<Cosine>("cos");
  ASSERT_TRUE(cosine.ok()) << cosine.error();
  EXPECT_EQ(cosine.value()(0.0), 1.0);
}

// Each failure message starts with the file path or function name followed by a colon and a space;
// the existing non-library file is found through the SP_SOURCE_DIR environment variable.
TEST(NativeLibrary, FailuresNameTheFileOrTheFunction) {
  const auto missing = shell::NativeLibrary::open("/nonexistent/libnothing.so");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().starts_with("/nonexistent/libnothing.so: ")) << missing.error();

  // A file that exists but is no library.
  const auto source = std::filesystem::path(std::getenv("SP_SOURCE_DIR")) / "CMakeLists.txt";
  const auto not_a_library = shell::NativeLibrary::open(source);
  ASSERT_FALSE(not_a_library.ok());
  EXPECT_TRUE(not_a_library.error().starts_with(source.string() + ": ")) << not_a_library.error();

  const shell::NativeLibrary libm = open_libm();
  const auto absent = libm.symbol<Cosine>("no_such_function");
  ASSERT_FALSE(absent.ok());
  EXPECT_TRUE(absent.error().starts_with("no_such_function: ")) << absent.error();
}

// The Windows data folder is covered by windows_test.
#ifndef _WIN32
TEST(Paths, DataFolderFollowsTheBaseDirectoryRule) {
  // HOME first: the platform reads it once.
  ::setenv("HOME", "/home/tester", 1);
  // Only an absolute XDG_DATA_HOME is used; unset, empty or relative values fall back to
  // .local/share under HOME.
  struct Case {
    std::optional<std::string> data_home;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {std::nullopt, "/home/tester/.local/share/org.example.app"},
      {"", "/home/tester/.local/share/org.example.app"},
      {"relative/data", "/home/tester/.local/share/org.example.app"},  // ignored, not joined
      {"./data", "/home/tester/.local/share/org.example.app"},
      {"/srv/data", "/srv/data/org.example.app"},
  };
  for (const auto& c : cases) {
    if (c.data_home) {
      ::setenv("XDG_DATA_HOME", c.data_home->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(shell::data_folder("org.example.app"), c.expected)
        << "XDG_DATA_HOME=" << c.data_home.value_or("(unset)");
  }
}
#endif

// executable_path must resolve and name this very test binary.
TEST(Process, ExecutablePathIsThisTestProgram) {
  const auto executable = shell::executable_path();
  ASSERT_TRUE(executable);
  EXPECT_EQ(executable->filename(), kThisProgram);
}

}  // namespace
