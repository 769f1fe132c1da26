// What only Windows does: short paths for narrow-string interfaces, command
// lines, reserved device names, the crash hook's filter, the roaming data folder.
#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h uses the types windows.h declares.
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/atomic_write.h"
#include "crash/store.h"
#include "export/folder_export.h"
#include "shell/native_library.h"
#include "shell/paths.h"
#include "shell/process.h"
#include "shell/single_instance.h"
#include "shell/win/command_line.h"
#include "support/files.h"

namespace fs = std::filesystem;
using test_support::put_file;
using test_support::read_file;
using test_support::TempDir;

namespace {

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

fs::path utf8_path(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

// A speech library and its model opened from a folder whose name has letters
// outside ASCII: the loader takes the wide path, and a narrow-string
// interface gets the short 8.3 spelling of the same folder.
TEST(WindowsPaths, NonAsciiModelFolderOpensThroughItsShortPath) {
  TempDir dir;
  const auto folder = dir / utf8_path("modèle español ü");
  fs::create_directories(folder / "am");
  put_file(folder / "am" / "mdef", "acoustic model");
  fs::copy_file(SAMPLE_LIBRARY_PATH, folder / "speech.dll");

  auto library = shell::NativeLibrary::open(folder / "speech.dll");
  ASSERT_TRUE(library.ok()) << library.error();
  auto answer = library.value().symbol<int (*)()>("sample_answer");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value()(), 42);

  const auto narrow = shell::narrow_path(folder);
  ASSERT_TRUE(narrow.has_value());
  EXPECT_TRUE(std::all_of(narrow->begin(), narrow->end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  })) << *narrow;
  // What the narrow interface does with it: open the model's files.
  FILE* model = std::fopen((*narrow + "\\am\\mdef").c_str(), "rb");
  ASSERT_NE(model, nullptr) << *narrow;
  char text[32] = {};
  const auto read = std::fread(text, 1, sizeof text - 1, model);
  std::fclose(model);
  EXPECT_EQ(std::string(text, read), "acoustic model");

  // An ASCII folder keeps its own spelling.
  fs::create_directories(dir / "plain");
  EXPECT_EQ(shell::narrow_path(dir / "plain"), (dir / "plain").string());
}

// A started program gets back exactly the words it was given: spaces, quotes,
// backslashes before a quote or at the end, empty words, letters outside ASCII.
TEST(WindowsCommandLine, SplitsBackIntoTheSameWords) {
  const std::vector<std::wstring> words = {L"C:\\Program Files\\Stelvane\\voice tool.exe",
                                           L"--voice-model-probe",
                                           L"",
                                           L"C:\\Users\\Stelvane Tester\\modèle de voz ü\\am",
                                           L"say \"hi\"",
                                           L"ends in\\",
                                           L"a\\\\\"b\\c",
                                           L"tab\tthere"};
  int count = 0;
  wchar_t** split = CommandLineToArgvW(shell::command_line(words).c_str(), &count);
  ASSERT_NE(split, nullptr);
  const std::vector<std::wstring> back(split, split + count);
  LocalFree(split);
  EXPECT_EQ(back, words);
}

// Writing "CON.txt" would write to the console device: the export renames it.
TEST(WindowsExport, DeviceNamesAreRenamedAndWritten) {
  TempDir dir;
  const auto done = file_export::export_files(
      dir.path(), "txt", {{"CON", "console"}, {"lpt1.notes", "printer"}, {"Contents", "plain"}});
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_TRUE(done.value().failed.empty());
  EXPECT_EQ(folder_names(dir.path()),
            (std::vector<std::string>{"Contents.txt", "_CON.txt", "_lpt1.notes.txt"}));
  EXPECT_EQ(read_file(dir / "_CON.txt"), "console");
  EXPECT_EQ(read_file(dir / "_lpt1.notes.txt"), "printer");
}

TEST(WindowsAtomicWrite, ReplacesAndKeepsAsAsked) {
  TempDir dir;
  put_file(dir / "Talk.txt", "old");
  EXPECT_FALSE(base::write_file_atomically(dir / "Talk.txt", "new"));
  EXPECT_EQ(read_file(dir / "Talk.txt"), "new");
  EXPECT_EQ(base::write_file_atomically(dir / "Talk.txt", "ours", base::Existing::keep),
            std::errc::file_exists);
  EXPECT_EQ(read_file(dir / "Talk.txt"), "new");
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"Talk.txt"});

  // A scratch file a killed writer left is removed; a user's file of that name is not.
  const auto scratch = dir / "Killed.svp-tmp";
  put_file(scratch, "half");
  SetFileAttributesW(scratch.c_str(), FILE_ATTRIBUTE_HIDDEN);
  put_file(dir / "users.svp-tmp", "kept");
  base::remove_stale_temporaries(dir.path());
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"Talk.txt", "users.svp-tmp"}));
}

// A helper that installs the hook and then fails for real: the filter, the
// terminate handler and abort() each leave one report and end the process as
// it would have ended; without the opt-in nothing is stored.
TEST(WindowsCrashHook, EachFailureLeavesOneReportAndEndsAsBefore) {
  const std::string access_violation = "ended with exit code " + std::to_string(0xC0000005u);
  const std::string aborted = "ended with exit code 3";
  struct Case {
    const char* mode;
    std::string end;
    std::string description;
  };
  const Case cases[] = {
      {"null", access_violation,
       "unhandled exception 0xc0000005 (access violation) at address 0x0"},
      {"thread-null", access_violation,
       "unhandled exception 0xc0000005 (access violation) at address 0x0"},
      {"chained", access_violation,
       "unhandled exception 0xc0000005 (access violation) at address 0x0"},
      {"throw", aborted, "uncaught exception std::runtime_error:\nscript library went away"},
      {"abort", aborted, "fatal signal SIGABRT"},
  };
  for (const auto& c : cases) {
    for (const bool opted_in : {true, false}) {
      SCOPED_TRACE(std::string(c.mode) + (opted_in ? " opted in" : " not opted in"));
      TempDir dir;
      const auto data = dir / "data";
      fs::create_directories(data);
      if (opted_in) put_file(crash::opt_in_flag(data), "1");

      EXPECT_EQ(shell::run_program(CRASH_CHILD_PATH, {data.string(), c.mode}), c.end);
      if (std::string_view(c.mode) == "chained") {
        EXPECT_TRUE(fs::exists(data / "earlier-handler-ran"));
      }
      if (!opted_in) {
        EXPECT_FALSE(fs::exists(crash::reports_folder(data)));
        continue;
      }
      const auto reports = crash::list_crash_reports(data);
      ASSERT_EQ(reports.size(), 1u);
      const auto text = read_file(reports[0]);
      const std::string head = "Stelvane Prompter 1.1.0\nSystem: windows x86_64\nKind: crash\n\n" +
                               c.description + "\n\nBacktrace:\n";
      EXPECT_EQ(text.substr(0, head.size()), head);
      EXPECT_NE(text.find("crash_child.exe+0x"), std::string::npos) << text;
      EXPECT_EQ(folder_names(crash::reports_folder(data)).size(), 1u);  // no scratch file left
    }
  }
}

// The runner's profile name holds a space ("Stelvane Tester").
TEST(WindowsDataFolder, RoamingProfileWithSpacesWorks) {
  const char* roaming = std::getenv("APPDATA");
  ASSERT_NE(roaming, nullptr);
  ASSERT_NE(std::string(roaming).find(' '), std::string::npos) << roaming;
  const auto folder = shell::data_folder("com.stelvane.prompter.test");
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(fs::equivalent(folder->parent_path(), roaming)) << folder->string();
  EXPECT_EQ(folder->filename(), "com.stelvane.prompter.test");

  fs::remove_all(*folder);
  fs::create_directories(*folder);
  EXPECT_FALSE(base::write_file_atomically(*folder / "settings.json", "{}"));
  EXPECT_EQ(read_file(*folder / "settings.json"), "{}");
  fs::remove_all(*folder);
}

// The first claim owns the instance; a later one knocks, and the first hears
// it through its message loop once the later one is told to end.
TEST(WindowsSingleInstance, ALaterStartKnocksAndEnds) {
  int notices = 0;
  auto first = shell::SingleInstance::claim("com.stelvane.prompter.test", [&] { ++notices; });
  ASSERT_EQ(first.outcome, shell::SingleInstance::Outcome::First) << first.error;
  const auto later = shell::SingleInstance::claim("com.stelvane.prompter.test", [] {});
  EXPECT_EQ(later.outcome, shell::SingleInstance::Outcome::AlreadyRunning);
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(notices, 1);

  first.guard.reset();
  const auto after = shell::SingleInstance::claim("com.stelvane.prompter.test", [] {});
  EXPECT_EQ(after.outcome, shell::SingleInstance::Outcome::First) << after.error;
}
