/*
 * Tests the crash-report store, the crash commands the interface calls, and the crash hook in a
 * process that really dies. Store tests call report_header, cap_report, write_crash_report,
 * list_crash_reports and the running mark directly against temporary folders. Command tests
 * dispatch through an ipc::Router wired by register_commands and read the answer that dispatch
 * delivers before it returns. Hook tests, POSIX only, fork and exec crash_child so a real fatal
 * signal or uncaught exception writes the report, then check its header, description, a backtrace
 * frame and the signal the child died of. Reports are named by a millisecond stamp, so writes in
 * one test are spaced with next_millisecond.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "crash/commands.h"
#include "crash/store.h"
#include "support/files.h"

namespace fs = std::filesystem;
using ipc::Json;

namespace {

using test_support::put_file;
using test_support::read_file;
using test_support::TempDir;

// Keeps only the final name of each path, so listing order and filtering can be compared as plain
// strings.
std::vector<std::string> names_of(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const auto& path : paths) names.push_back(path.filename().string());
  return names;
}

// Distinct milliseconds for reports written one after another.
void next_millisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// The product pair used by every store and command test; its name and version form the first
// header line.
const crash::Product kProduct{"Stelvane Prompter", "1.1.0"};

#ifdef _WIN32
// The system line the header carries on each build platform; the hook cases further down spell out
// the Linux value, since they only run on POSIX.
#define SP_SYSTEM "windows x86_64"
#else
#define SP_SYSTEM "linux x86_64"
#endif

// Header for the kind "interface error": product and version, the system, the kind, then a blank
// line; the details follow it directly with nothing in between.
const std::string kInterfaceHeader =
    "Stelvane Prompter 1.1.0\nSystem: " SP_SYSTEM "\nKind: interface error\n\n";

}  // namespace

TEST(CrashReport, HeaderNamesVersionSystemAndKind) {
  EXPECT_EQ(crash::report_header({"Stelvane Prompter", "1.1.0"}, "interface error"),
            kInterfaceHeader);
  // An empty version is written as "?" instead of being left blank.
  EXPECT_EQ(crash::report_header({"Stelvane Prompter", ""}, "crash"),
            "Stelvane Prompter ?\nSystem: " SP_SYSTEM "\nKind: crash\n\n");
}

// cap_report keeps at most 12,000 bytes of content and then adds a 9-byte marker (newline, three
// bytes, "(cut)"), so no result is longer than 12,009 bytes. A multi-byte character that does not
// end by byte 12,000 is dropped whole: 11,999 'a' plus a three-byte character would end at 12,002,
// so only the 'a's stay. 11,997 plus three ends at exactly 12,000 and is kept, but the trailing
// "tail" still pushes the content over and adds the marker.
TEST(CrashReport, CapCutsAtACharacterBoundary) {
  const std::string cut = "\n\xE2\x80\xA6(cut)";
  const std::string euro = "\xE2\x82\xAC";
  const std::string tone = "\xF0\x9F\x8E\xB5";
  struct Case {
    std::string content;
    std::string expected;
  };
  // Exactly 12,000 bytes is not cut; 12,001 or more is.
  const Case cases[] = {
      {"short", "short"},
      {std::string(12'000, 'a'), std::string(12'000, 'a')},
      {std::string(20'000, 'a'), std::string(12'000, 'a') + cut},
      {std::string(11'999, 'a') + euro + "tail",
       std::string(11'999, 'a') + cut},  // straddles 12,000
      {std::string(11'998, 'a') + tone + "tail",
       std::string(11'998, 'a') + cut},  // four bytes across it
      {std::string(11'998, 'a') + euro + "tail",
       std::string(11'998, 'a') + cut},  // ends at 12,001: out
      {std::string(11'997, 'a') + euro + "tail",
       std::string(11'997, 'a') + euro + cut},  // ends at 12,000: in
  };
  for (const auto& c : cases) {
    const auto capped = crash::cap_report(c.content);
    // Streams the content size on failure, since the contents themselves are too long to read.
    EXPECT_EQ(capped, c.expected) << c.content.size();
    EXPECT_LE(capped.size(), 12'009u);
  }
}

// write_crash_report answers a falsy value on success and a truthy one on failure (the fork test
// below turns that into the exit code). It creates any folders that are missing and names the file
// by its millisecond stamp.
TEST(CrashReport, WrittenReportIsHeaderThenDetailsCapped) {
  TempDir data;
  // None of these three folder levels exists yet; the write has to make them all.
  ASSERT_FALSE(crash::write_crash_report(data / "made" / "on" / "demand", kProduct,
                                         "interface error",
                                         "TypeError: x is undefined\n  at f (app.js:1:2)"));
  const auto reports = crash::list_crash_reports(data / "made" / "on" / "demand");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(read_file(reports[0]),
            kInterfaceHeader + "TypeError: x is undefined\n  at f (app.js:1:2)");
  const auto id = reports[0].stem().string();
  // A stem of 13 digits and nothing else: a millisecond stamp of the present era, with no prefix
  // or suffix.
  EXPECT_EQ(id.size(), 13u);
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);

  next_millisecond();
  ASSERT_FALSE(crash::write_crash_report(data.path(), kProduct, "interface error",
                                         std::string(20'000, 'x')));
  const auto big = crash::list_crash_reports(data.path());
  ASSERT_EQ(big.size(), 1u);
  const auto text = read_file(big[0]);
  // The cap counts header and details together: the 12,000 bytes kept include the header, plus the
  // 9-byte marker, giving 12,009.
  EXPECT_EQ(text.size(), 12'009u);
  EXPECT_EQ(text.substr(0, kInterfaceHeader.size()), kInterfaceHeader);
  EXPECT_EQ(text.substr(12'000), "\n\xE2\x80\xA6(cut)");
}

// Only names ending in a lower-case ".txt" with a non-empty stem are listed, sorted by name, so
// "1700000000001.txt" comes before "notes.txt". A stem does not have to be digits.
TEST(CrashReport, ListKeepsOnlyLowerCaseTxtNamesInOrder) {
  TempDir data;
  // A reports folder that does not exist yet lists as empty instead of failing.
  EXPECT_TRUE(crash::list_crash_reports(data.path()).empty());  // no folder yet
  const auto folder = crash::reports_folder(data.path());
  fs::create_directories(folder);
#ifdef _WIN32
  // On Windows "notes.TXT" would be the same file as "notes.txt", so a different stem stands in
  // for the upper-case case there.
  const char* upper_case = "other.TXT";  // names differing only in case are one file there
#else
  const char* upper_case = "notes.TXT";
#endif
  for (const char* name : {"1700000000002.txt", upper_case, ".txt", "1700000000001.txt",
                           "a.txt.bak", "1700000000003.tx", "notes.txt", "1700000000000.md"}) {
    put_file(folder / name, "x");
  }
  EXPECT_EQ(names_of(crash::list_crash_reports(data.path())),
            (std::vector<std::string>{"1700000000001.txt", "1700000000002.txt", "notes.txt"}));
}

// Child processes under resource limits and fatal signals are POSIX; the
// Windows hook has its own test (windows_test).
#ifndef _WIN32
// A disk that fills up mid-report (here: a file size limit, which fails the
// write the same way) must leave no report behind that a later start offers.
TEST(CrashReport, AWriteThatFailsLeavesNoReport) {
  // A limit of 0 fails the first byte. A limit of 40 lets part of the 500-byte report through, so
  // a half-written file would stay unless the write removes it.
  for (const rlim_t limit : {rlim_t{0}, rlim_t{40}}) {
    SCOPED_TRACE(limit);
    TempDir data;
    fs::create_directories(crash::reports_folder(data.path()));
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit small{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &small);
      ::_exit(
          crash::write_crash_report(data.path(), kProduct, "interface error", std::string(500, 'x'))
              ? 1
              : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit code 1 means write_crash_report answered a failure and did not claim success.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the failure is answered";
    EXPECT_TRUE(crash::list_crash_reports(data.path()).empty());
    // Checks that the folder is really empty, not only the listing, so no temporary or partial
    // file of any name is left behind.
    EXPECT_TRUE(fs::is_empty(crash::reports_folder(data.path())));
  }
}

#endif

// A zero-byte report is skipped by the listing, so a later start never offers it.
TEST(CrashReport, AnEmptyFileIsNoReport) {
  TempDir data;
  const auto folder = crash::reports_folder(data.path());
  fs::create_directories(folder);
  put_file(folder / "1700000000001.txt", "a report");
  put_file(folder / "1700000000002.txt", "");
  EXPECT_EQ(names_of(crash::list_crash_reports(data.path())),
            std::vector<std::string>{"1700000000001.txt"});
}

// The running mark tells a start whether the run before ended cleanly.
TEST(CrashReport, RunningMarkTellsTheNextStartTheRunBeforeEndedAbnormally) {
  TempDir data;
  const auto folder = data.path() / "not yet made";
  // mark_running answers whether a mark was already there. It does not create the folder, so
  // without a data folder there is never a mark.
  EXPECT_FALSE(crash::mark_running(folder));  // a first run: no folder, none made for the mark
  EXPECT_FALSE(std::filesystem::exists(folder));
  std::filesystem::create_directories(folder);  // the library was opened
  // The first mark in an existing folder answers false and leaves the mark in place.
  EXPECT_FALSE(crash::mark_running(folder));
  EXPECT_TRUE(crash::mark_running(folder));  // killed: the next start finds the mark
  crash::clear_running_mark(folder);         // a clean end
  EXPECT_FALSE(crash::mark_running(folder));
}

// Only the five newest are kept: after seven writes, reports 0 and 1 are gone, and since the
// listing is in ascending order reports[i] holds report i + 2.
TEST(CrashReport, SevenReportsLeaveTheFiveNewest) {
  TempDir data;
  std::vector<std::string> written;
  for (int i = 0; i < 7; ++i) {
    next_millisecond();
    ASSERT_FALSE(crash::write_crash_report(data.path(), kProduct, "interface error",
                                           "report " + std::to_string(i)));
  }
  const auto reports = crash::list_crash_reports(data.path());
  ASSERT_EQ(reports.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(read_file(reports[static_cast<std::size_t>(i)]),
              kInterfaceHeader + "report " + std::to_string(i + 2));
  }
}

namespace {

// Defaults of not ok and a null value, so a command that never answers fails the comparisons in
// the tests.
struct Answer {
  bool ok = false;
  Json value;
};

class CrashCommands : public ::testing::Test {
 protected:
  // The data folder lies under the temporary folder and does not exist yet; the commands must
  // create it only when they have something to store.
  CrashCommands() {
    settings_.data_folder = dir_ / "data" / "com.stelvane.prompter";
    settings_.product = kProduct;
    crash::register_commands(router_, settings_);
  }

  // These commands answer during dispatch itself. If one did not, the expectation fails and the
  // default Answer is returned.
  Answer call(std::string_view name, const Json& args = Json::object()) {
    std::optional<Answer> answer;
    router_.dispatch(name, args, ipc::Reply([&answer](bool ok, Json value) {
                       answer = Answer{ok, value};
                     }));
    EXPECT_TRUE(answer.has_value()) << name << " answered later than expected";
    return answer.value_or(Answer{});
  }

  // Dereferences the optional, so it is only called while data_folder is set.
  fs::path data() const { return *settings_.data_folder; }
  fs::path reports() const { return crash::reports_folder(data()); }

  TempDir dir_;
  crash::Settings settings_;
  ipc::Router router_;
};

}  // namespace

// Without opt-in, crash_record still answers ok but stores nothing and does not even create the
// data folder.
TEST_F(CrashCommands, FreshDataFolderStoresNothing) {
  EXPECT_EQ(call("crash_enabled").value, false);
  EXPECT_TRUE(call("crash_record", {{"details", "Error: boom"}}).ok);
  EXPECT_EQ(call("crash_pending").value, nullptr);
  EXPECT_FALSE(fs::exists(data()));
}

TEST_F(CrashCommands, OptInRecordPendingDiscardOptOut) {
  ASSERT_TRUE(call("crash_set_enabled", {{"enabled", true}}).ok);
  // Opting in writes the flag file "crash-reports.on" with content "1"; the reports folder waits
  // for the first report.
  EXPECT_EQ(read_file(data() / "crash-reports.on"), "1");
  EXPECT_FALSE(fs::exists(reports()));  // created with the first report
  EXPECT_EQ(call("crash_enabled").value, true);

  ASSERT_TRUE(call("crash_record", {{"details", "Error: first"}}).ok);
  next_millisecond();
  ASSERT_TRUE(
      call("crash_record", {{"details", "TypeError: second \xE2\x80\x94 \xF0\x9F\x8E\xA4"}}).ok);
  // crash_pending answers the newest report as an object with its id (the file stem) and its full
  // text, header included.
  const auto pending = call("crash_pending").value;
  ASSERT_TRUE(pending.is_object());
  EXPECT_EQ(pending["text"], kInterfaceHeader + "TypeError: second \xE2\x80\x94 \xF0\x9F\x8E\xA4");
  const auto newest = pending["id"].get<std::string>();
  EXPECT_TRUE(fs::exists(reports() / (newest + ".txt")));

  EXPECT_TRUE(call("crash_discard", {{"id", newest}}).ok);
  EXPECT_EQ(call("crash_pending").value["text"], kInterfaceHeader + "Error: first");
  // Discarding an id that is already gone answers ok.
  EXPECT_TRUE(call("crash_discard", {{"id", newest}}).ok);  // already gone is fine

  ASSERT_TRUE(call("crash_set_enabled", {{"enabled", false}}).ok);
  EXPECT_FALSE(fs::exists(data() / "crash-reports.on"));
  // Opting out removes the flag file and the whole reports folder but keeps the data folder.
  EXPECT_FALSE(fs::exists(reports()));
  EXPECT_TRUE(fs::exists(data()));
  EXPECT_EQ(call("crash_enabled").value, false);
  EXPECT_TRUE(call("crash_set_enabled", {{"enabled", false}}).ok);  // off twice is fine
}

// crash_pending looks at the greatest name only. When that file's bytes are not readable text it
// answers null instead of falling back to an older report, and it leaves the file in place.
TEST_F(CrashCommands, PendingAnswersTheGreatestNameWhenReadable) {
  fs::create_directories(reports());
  put_file(reports() / "1765500000008.txt", "older");
  put_file(reports() / "1765500000009.txt", "newer");
  EXPECT_EQ(call("crash_pending").value, (Json{{"id", "1765500000009"}, {"text", "newer"}}));

  put_file(reports() / "1765500000010.txt", "bad \xC3\x28 bytes");
  EXPECT_EQ(call("crash_pending").value, nullptr);
  EXPECT_TRUE(fs::exists(reports() / "1765500000009.txt"));
}

// The id is checked before any file is touched: only 1 to 23 ASCII digits pass, so the 24-digit id
// is refused and the 23-digit one is accepted. Empty, signed, spaced, decimal, path-like and
// non-ASCII ids all answer "bad id".
TEST_F(CrashCommands, DiscardChecksTheIdFirst) {
  const char* bad_ids[] = {"12a",          "",    "123456789012345678901234", " 1", "-1", "1.5",
                           "\xEF\xBC\x91", "../x"};
  for (const char* id : bad_ids) {
    const auto answer = call("crash_discard", {{"id", id}});
    EXPECT_FALSE(answer.ok) << id;
    EXPECT_EQ(answer.value, "bad id") << id;
  }
  EXPECT_TRUE(call("crash_discard", {{"id", "12345678901234567890123"}}).ok);
  EXPECT_TRUE(call("crash_discard", {{"id", "1765500000009"}}).ok);  // no such report
}

// Each refusal names the command, the argument and the JSON type it got ("flag", "text", "number",
// "null"), and a refused call creates no data folder.
TEST_F(CrashCommands, RefuseArgumentsOfTheWrongShape) {
  const std::tuple<const char*, Json, const char*> cases[] = {
      {"crash_set_enabled", Json::object(), "crash_set_enabled: argument 'enabled' is missing"},
      {"crash_set_enabled",
       {{"enabled", "true"}},
       "crash_set_enabled: argument 'enabled' must be a flag, got text"},
      {"crash_discard", {{"id", 12}}, "crash_discard: argument 'id' must be a text, got number"},
      {"crash_record",
       {{"details", nullptr}},
       "crash_record: argument 'details' must be a text, got null"},
  };
  for (const auto& [command, args, failure] : cases) {
    const auto answer = call(command, args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, failure);
  }
  EXPECT_FALSE(fs::exists(data()));
}

// Without a data folder the reading commands answer their empty values and crash_record answers
// ok. Commands that must write answer "no data folder".
TEST_F(CrashCommands, AbsentDataFolder) {
  settings_.data_folder.reset();
  EXPECT_EQ(call("crash_enabled").value, false);
  EXPECT_EQ(call("crash_pending").value, nullptr);
  EXPECT_TRUE(call("crash_record", {{"details", "x"}}).ok);
  const std::pair<const char*, Json> failing[] = {
      {"crash_set_enabled", {{"enabled", true}}},
      {"crash_set_enabled", {{"enabled", false}}},
      {"crash_discard", {{"id", "1765500000009"}}},
  };
  for (const auto& [command, args] : failing) {
    const auto answer = call(command, args);
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_EQ(answer.value, "no data folder") << command;
  }
  // The id check comes before the folder check: a bad id still answers "bad id" even without a
  // data folder.
  EXPECT_EQ(call("crash_discard", {{"id", "x"}}).value, "bad id");
}

// A failing write answers the system's error text for the path that is in the way, and the file
// standing in its place is left unchanged.
TEST_F(CrashCommands, WriteFailuresAnswerTheSystemText) {
  fs::create_directories(data().parent_path());
  put_file(data(), "a file where the data folder should be");
  EXPECT_EQ(call("crash_set_enabled", {{"enabled", true}}).value, "Not a directory");

  fs::remove(data());
  fs::create_directories(data());
  put_file(data() / "crash-reports.on", "1");
  put_file(reports(), "a file where the reports folder should be");
  EXPECT_EQ(call("crash_record", {{"details", "x"}}).value, "Not a directory");
  EXPECT_EQ(read_file(reports()), "a file where the reports folder should be");
}

// --- The hook, in a real process that really crashes ------------------------
#ifndef _WIN32

namespace {

// The child's end: the terminating signal, and the text it wrote to standard error.
struct ChildEnd {
  int signal = 0;  // 0 when it exited instead
  std::string errors;
};

// Forks and execs the crash_child program (its path is given by CRASH_CHILD_PATH). The child first
// turns off core files, ignores SIGXFSZ, sends its standard error to error_file and sets the
// file-size limit. The parent waits for it and reads the error file. Exit code 127 means exec
// itself failed.
ChildEnd run_crash_child(const fs::path& data, const char* mode, const fs::path& error_file,
                         rlim_t file_size_limit = RLIM_INFINITY) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Dying of SIGSEGV or SIGABRT then leaves no core file behind.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // Stays ignored across exec: a write over the limit fails instead of ending the child.
    ::signal(SIGXFSZ, SIG_IGN);
    const int errors = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(errors, STDERR_FILENO);
    // Set after the error file is opened; the limit covers every write the child makes from here
    // on.
    const rlimit file_size{file_size_limit, file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &file_size);
    ::execl(CRASH_CHILD_PATH, "crash_child", data.c_str(), mode, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // An exit instead of a signal gives 0, which matches none of the signals the cases expect.
  return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, read_file(error_file)};
}

std::vector<fs::path> reports_in(const fs::path& data) { return crash::list_crash_reports(data); }

// signal is the one the child must still die of after the hook has written its report.
struct HookCase {
  const char* mode;
  int signal;
  std::string description;
  const char* frame;  // a function the backtrace must name
};

// An uncaught exception ends in SIGABRT. The abort case looks for "(abort+", the
// symbol-plus-offset form in which the backtrace names the C library's abort.
const HookCase kHookCases[] = {
    {"null", SIGSEGV, "fatal signal SIGSEGV at address 0x0", "crash_child_write_through_null"},
    {"thread-null", SIGSEGV, "fatal signal SIGSEGV at address 0x0",
     "crash_child_write_through_null"},
    {"chained", SIGSEGV, "fatal signal SIGSEGV at address 0x0", "crash_child_write_through_null"},
    {"throw", SIGABRT, "uncaught exception std::runtime_error:\nscript library went away",
     "crash_child_throw"},
    {"abort", SIGABRT, "fatal signal SIGABRT", "(abort+"},
};

}  // namespace

// The report has kind "crash", then the description, a blank line, "Backtrace:" and frames that
// name the function that failed. The child still dies of the same signal, so the hook gives the
// crash back to the system after writing.
TEST(CrashHook, OptedInCrashLeavesOneReportAndDiesAsBefore) {
  for (const auto& c : kHookCases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    const auto data = dir / "data";
    fs::create_directories(data);
    put_file(crash::opt_in_flag(data), "1");

    const auto end = run_crash_child(data, c.mode, dir / "stderr");
    EXPECT_EQ(end.signal, c.signal);
    const auto reports = reports_in(data);
    ASSERT_EQ(reports.size(), 1u);
    const auto text = read_file(reports[0]);
    const std::string head = "Stelvane Prompter 1.1.0\nSystem: linux x86_64\nKind: crash\n\n" +
                             c.description + "\n\nBacktrace:\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find(c.frame, head.size()), std::string::npos) << text;
    // The standard terminate message still reaches standard error, so the hook does not swallow
    // the runtime's own report of an uncaught exception.
    if (c.signal == SIGABRT && std::string_view(c.mode) == "throw") {
      EXPECT_NE(end.errors.find("terminate called after throwing"), std::string::npos)
          << end.errors;
    }
    // The handler installed before the hook ran as well; chaining is kept.
    if (std::string_view(c.mode) == "chained") {
      EXPECT_TRUE(fs::exists(data / "earlier-handler-ran"));
    }
  }
}

// Without the flag file the hook creates no reports folder, while the signal and the chained
// handler behave as in the opted-in test.
TEST(CrashHook, WithoutOptInNothingIsStored) {
  for (const auto& c : kHookCases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    const auto data = dir / "data";
    fs::create_directories(data);
    EXPECT_EQ(run_crash_child(data, c.mode, dir / "stderr").signal, c.signal);
    EXPECT_FALSE(fs::exists(crash::reports_folder(data)));
    if (std::string_view(c.mode) == "chained") {
      EXPECT_TRUE(fs::exists(data / "earlier-handler-ran"));
    }
  }
}

// A crash while the disk is full: the report cannot be written whole, so
// none is left (not an empty or a cut one).
TEST(CrashHook, AReportThatCannotBeWrittenWholeLeavesNothing) {
  TempDir dir;
  const auto data = dir / "data";
  fs::create_directories(crash::reports_folder(data));
  put_file(crash::opt_in_flag(data), "1");
  // A file-size limit of 0 makes every report write fail, and the crash still ends in SIGSEGV.
  EXPECT_EQ(run_crash_child(data, "null", dir / "stderr", 0).signal, SIGSEGV);
  EXPECT_TRUE(reports_in(data).empty());
  EXPECT_TRUE(fs::is_empty(crash::reports_folder(data)));
}

// Five reports already exist. The new one pushes out the oldest, 1700000000001, while "keep.TXT"
// is neither listed nor deleted. The 20,000-byte exception message makes the new report 12,009
// bytes: 12,000 kept plus the marker.
TEST(CrashHook, KeepsTheFiveNewestAndCapsTheSize) {
  TempDir dir;
  const auto data = dir / "data";
  fs::create_directories(crash::reports_folder(data));
  put_file(crash::opt_in_flag(data), "1");
  for (const char* old : {"1700000000001.txt", "1700000000002.txt", "1700000000003.txt",
                          "1700000000004.txt", "1700000000005.txt", "keep.TXT"}) {
    put_file(crash::reports_folder(data) / old, "old");
  }
  EXPECT_EQ(run_crash_child(data, "throw-long", dir / "stderr").signal, SIGABRT);
  const auto reports = names_of(reports_in(data));
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_EQ(reports[0], "1700000000002.txt");
  const auto newest = read_file(crash::reports_folder(data) / reports[4]);
  EXPECT_EQ(newest.size(), 12'009u);
  EXPECT_EQ(newest.substr(12'000), "\n\xE2\x80\xA6(cut)");
  EXPECT_TRUE(fs::exists(crash::reports_folder(data) / "keep.TXT"));
}
#endif
