/*
 * Tests for the atomic file writer, the export-name rules, the folder export and the two IPC
 * commands built on them. A write goes to a scratch sibling whose extension is swapped for
 * ".svp-tmp", and that file then replaces the target, so a reader or a later write sees either the
 * old file or the whole new one. export_files cleans each title into a name, numbers names that
 * clash, and writes each file that way. The ExportCommands fixture drives the same code through a
 * router and a one-thread pool. Every test works in its own TempDir, and the POSIX-only cases sit
 * behind `#ifndef _WIN32`.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "base/atomic_write.h"
#include "export/commands.h"
#include "export/export_name.h"
#include "export/folder_export.h"
#include "support/files.h"

namespace fs = std::filesystem;
using file_export::ExportFile;
using ipc::Json;

namespace {

using test_support::put_file;
using test_support::read_file;
using test_support::TempDir;

// Sorted, so a listing compares equal whatever order the directory iterator yields.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes in the files of a folder; the files may come and go while it counts.
[[maybe_unused]] std::uintmax_t bytes_in(const fs::path& folder) {
  // Uses only the error_code overloads, so a failed listing just stops the count and nothing
  // throws while a writer creates or renames files.
  std::uintmax_t total = 0;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code gone;
    // An entry listed a moment ago may already be renamed away; its size is then skipped rather
    // than counted as zero or thrown.
    const auto size = fs::file_size(entry->path(), gone);
    if (!gone) total += size;
  }
  return total;
}

}  // namespace

// Only the last extension is swapped ("a.b.md" gives "a.b.svp-tmp"), a trailing dot counts as an
// empty extension, and a name with none, or one that is only a leading dot, gets ".svp-tmp"
// appended.
TEST(TemporarySibling, ReplacesTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"Talk.txt", "Talk.svp-tmp"},
      {"Talk", "Talk.svp-tmp"},
      {"a.b.md", "a.b.svp-tmp"},
      {".notes", ".notes.svp-tmp"},
      {"dir.d/Talk", "dir.d/Talk.svp-tmp"},
      {"Talk.", "Talk.svp-tmp"},
      {"x.svp-tmp", "x.svp-tmp.svp-tmp"},  // never its own scratch file
  };
  for (const auto& [target, temporary] : cases) {
    EXPECT_EQ(base::temporary_sibling(target), fs::path(temporary)) << target;
  }
}

// The listing proves the scratch file was renamed away, and the empty case shows a zero-length
// write still creates the file.
TEST(WriteFileAtomically, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  TempDir dir;
  put_file(dir / "Talk.txt", "old");
  const std::string contents = "# Talk\n\nHello \xE2\x80\x94 world\n";
  ASSERT_FALSE(base::write_file_atomically(dir / "Talk.txt", contents));
  EXPECT_EQ(read_file(dir / "Talk.txt"), contents);
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"Talk.txt"});

  ASSERT_FALSE(base::write_file_atomically(dir / "empty", ""));
  EXPECT_TRUE(fs::exists(dir / "empty"));
  EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
}

// In keep mode an existing target is reported as file_exists, left as it was, and no scratch file
// stays behind.
TEST(WriteFileAtomically, KeepModeNeverReplacesAnEntryThatAppeared) {
  TempDir dir;
  put_file(dir / "Talk.txt", "someone else's");
  const auto error = base::write_file_atomically(dir / "Talk.txt", "ours", base::Existing::keep);
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_EQ(read_file(dir / "Talk.txt"), "someone else's");
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"Talk.txt"});
}

// "blocked.txt" would use "blocked.svp-tmp" as its scratch file, which is a folder here, so that
// write fails before the existing file is touched.
TEST(WriteFileAtomically, FailureLeavesTargetAsItWas) {
  TempDir dir;
  fs::create_directory(dir / "Talk.txt");         // rename over a folder fails
  fs::create_directory(dir / "blocked.svp-tmp");  // the temporary file cannot be created
  put_file(dir / "blocked.txt", "keep me");

  struct Case {
    fs::path target;
    std::errc error;
  };
  // The empty path has no folder to write into; `dir / ""` ends in a separator and so names the
  // temporary folder itself.
  const Case cases[] = {
      {dir / "missing" / "Talk.txt", std::errc::no_such_file_or_directory},
      {dir / "Talk.txt", std::errc::is_a_directory},
      {dir / "blocked.txt", std::errc::is_a_directory},
      {"", std::errc::no_such_file_or_directory},
      {dir.path() / "", std::errc::is_a_directory},
  };
  for (const auto& c : cases) {
    const auto error = base::write_file_atomically(c.target, "new");
    EXPECT_TRUE(error == c.error) << c.target << ": " << error.message();
  }
  EXPECT_TRUE(fs::is_directory(dir / "Talk.txt"));
  EXPECT_EQ(read_file(dir / "blocked.txt"), "keep me");
  // Only the entries made above remain, so no failed write leaves a scratch file behind.
  EXPECT_EQ(folder_names(dir.path()),
            (std::vector<std::string>{"Talk.txt", "blocked.svp-tmp", "blocked.txt"}));
}

TEST(WriteFileAtomically, RefusesAPathHoldingANul) {
  TempDir dir;
  put_file(dir / "Talk", "keep me");
  // Read up to the NUL, this names "Talk": the file that must stay as it was.
  const fs::path target = (dir / "Talk").string() + std::string("\0.txt", 5);
  // The NUL is refused up front with invalid_argument, and the listing shows that neither the file
  // named before the NUL nor any new entry was touched.
  EXPECT_EQ(base::write_file_atomically(target, "new"), std::errc::invalid_argument);
  EXPECT_EQ(read_file(dir / "Talk"), "keep me");
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"Talk"});
}

// Permission bits, symbolic links, killed child processes and advisory
// locks are POSIX; windows_test covers the Windows writer.
#ifndef _WIN32
TEST(WriteFileAtomically, ReplacingKeepsThePermissionBits) {
  // Mode 0444 is in the list on purpose: replacing needs write access to the folder, not the file,
  // and the read-only bits must survive. Each round removes the file so the next mode starts from
  // a fresh file.
  TempDir dir;
  for (const fs::perms mode :
       {fs::perms(0600), fs::perms(0640), fs::perms(0755), fs::perms(0444)}) {
    const auto target = dir / "Talk.txt";
    put_file(target, "old");
    fs::permissions(target, mode);
    ASSERT_FALSE(base::write_file_atomically(target, "new"));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), mode) << std::oct << static_cast<int>(mode);
    fs::remove(target);
  }
}

// Another local user watching the folder (0755) while a private file is
// overwritten 300 times: as root the watcher is user nobody and must never
// open a scratch file; as any user it checks the mode of each one it sees.
TEST(WriteFileAtomically, AScratchFileIsNeverOpenToMoreUsersThanThePrivateFileItReplaces) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  const auto target = dir / "private.txt";
  put_file(target, "secret");
  fs::permissions(target, fs::perms(0600));
  // Sent raw through the pipe from child to parent, so it stays a plain struct of ints.
  struct Seen {
    int scratch_files = 0;
    int wider = 0;
    int opened = 0;
  };
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The watcher runs in a forked child so that, when the test runs as root, it can drop to another
  // user without affecting the writer.
  const pid_t watcher = ::fork();
  ASSERT_GE(watcher, 0);
  if (watcher == 0) {
    ::alarm(120);
    // Only a root run can switch users. Exit code 2 marks a failed switch and 3 a short report,
    // and the parent asserts exit code 0.
    const bool other_user = ::geteuid() == 0;
    if (other_user && ::setuid(65534) != 0) ::_exit(2);
    Seen seen;
    while (!fs::exists(dir / "done")) {
      std::error_code error;
      for (fs::directory_iterator entry(dir.path(), error), end; !error && entry != end;
           entry.increment(error)) {
        if (entry->path().extension() != ".svp-tmp") continue;
        struct stat status {};
        // lstat, so a link is judged by itself; any group or other bit in the mode (077) counts as
        // wider than the 0600 file being replaced.
        if (::lstat(entry->path().c_str(), &status) != 0) continue;
        ++seen.scratch_files;
        if (status.st_mode & 077) ++seen.wider;
        const int fd = other_user ? ::open(entry->path().c_str(), O_RDONLY | O_NOFOLLOW) : -1;
        if (fd >= 0) {
          ++seen.opened;
          ::close(fd);
        }
      }
    }
    ::_exit(::write(report[1], &seen, sizeof seen) == sizeof seen ? 0 : 3);
  }
  ::close(report[1]);
  // 256 KiB per write (256 << 10 bytes) keeps each scratch file alive long enough for the watcher
  // to catch some of them.
  const std::string secret(256u << 10, 's');
  for (int write = 0; write < 300; ++write) {
    ASSERT_FALSE(base::write_file_atomically(target, secret)) << write;
  }
  // The marker file ends the watcher's loop; the parent then reads the report before reaping the
  // child.
  put_file(dir / "done", "");
  Seen seen;
  const bool reported = ::read(report[0], &seen, sizeof seen) == sizeof seen;
  ::close(report[0]);
  int status = 0;
  ::waitpid(watcher, &status, 0);
  ASSERT_TRUE(reported && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(seen.wider, 0) << "of " << seen.scratch_files << " scratch files seen";
  EXPECT_EQ(seen.opened, 0) << "of " << seen.scratch_files << " scratch files seen";
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));
  std::cout << "300 overwrites of a private file: the watcher saw " << seen.scratch_files
            << " scratch files, " << seen.wider << " open to others\n";
}

// A new file is private unless it is one the user hands on (an export).
TEST(WriteFileAtomically, ANewFileIsPrivateUnlessItIsAnExport) {
  TempDir dir;
  // A fixed umask of 022 makes the expected modes definite: the default new-file mode comes out
  // 0600, while NewFile::usual comes out 0644 under this umask. The old umask is restored before
  // the checks.
  const mode_t umask = ::umask(022);
  ASSERT_FALSE(base::write_file_atomically(dir / "data.json", "{}"));
  ASSERT_FALSE(base::write_file_atomically(dir / "Talk.txt", "x", base::Existing::keep,
                                           base::NewFile::usual));
  ::umask(umask);
  EXPECT_EQ(fs::status(dir / "data.json").permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(dir / "Talk.txt").permissions(), fs::perms(0644));
}

// A link stays a link; the file it names gets the new contents, through a
// scratch file beside that file (a rename cannot cross into another folder).
TEST(WriteFileAtomically, ThroughASymbolicLinkReplacesTheFileItNames) {
  TempDir dir;
  fs::create_directories(dir / "real");
  fs::create_directories(dir / "links");
  put_file(dir / "real" / "Talk.txt", "old");
  fs::permissions(dir / "real" / "Talk.txt", fs::perms(0600));

  struct Case {
    const char* link;
    fs::path points_to;
    fs::path file;  // where the contents land
  };
  // The relative target resolves from the links folder, the chained one goes through
  // "absolute.txt", and the dangling one creates "New.txt".
  const Case cases[] = {
      {"absolute.txt", dir / "real" / "Talk.txt", dir / "real" / "Talk.txt"},
      {"relative.txt", "../real/Talk.txt", dir / "real" / "Talk.txt"},
      {"chained.txt", "absolute.txt", dir / "real" / "Talk.txt"},
      {"dangling.txt", "../real/New.txt", dir / "real" / "New.txt"},
  };
  for (const auto& c : cases) fs::create_symlink(c.points_to, dir / "links" / c.link);
  for (const auto& c : cases) {
    const auto link = dir / "links" / c.link;
    const std::string contents = std::string("through ") + c.link;
    ASSERT_FALSE(base::write_file_atomically(link, contents)) << c.link;
    EXPECT_TRUE(fs::is_symlink(link)) << c.link;
    EXPECT_EQ(fs::read_symlink(link), c.points_to) << c.link;
    EXPECT_EQ(read_file(c.file), contents) << c.link;
  }
  // The listing of "real" holds just the two files, so every scratch file was made and renamed
  // inside that folder.
  EXPECT_EQ(fs::status(dir / "real" / "Talk.txt").permissions(), fs::perms(0600));
  EXPECT_EQ(folder_names(dir / "real"), (std::vector<std::string>{"New.txt", "Talk.txt"}));
  EXPECT_EQ(folder_names(dir / "links").size(), std::size(cases));

  // Two links naming each other: the writer reports too_many_symbolic_link_levels, and the link is
  // left as it was.
  fs::create_symlink("loop-b", dir / "links" / "loop-a");
  fs::create_symlink("loop-a", dir / "links" / "loop-b");
  EXPECT_EQ(base::write_file_atomically(dir / "links" / "loop-a", "x"),
            std::errc::too_many_symbolic_link_levels);
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "loop-a"));
}

// "Talk.txt" and "Talk.md" share their scratch name; the pool writes both at
// once when the interface saves them together.
#endif

// Both 1 MiB writes run at once for 20 rounds; each target must hold exactly its own bytes, and
// the folder must end with no scratch file.
TEST(WriteFileAtomically, SimultaneousWritesSharingAScratchNameEachLandWhole) {
  TempDir dir;
  const std::string text(1 << 20, 't');
  const std::string markdown(1 << 20, 'm');
  for (int round = 0; round < 20; ++round) {
    auto other = std::async(std::launch::async,
                            [&] { return base::write_file_atomically(dir / "Talk.md", markdown); });
    const auto error = base::write_file_atomically(dir / "Talk.txt", text);
    const auto other_error = other.get();
    ASSERT_FALSE(error) << "round " << round << ": " << error.message();
    ASSERT_FALSE(other_error) << "round " << round << ": " << other_error.message();
    ASSERT_EQ(read_file(dir / "Talk.txt"), text) << "round " << round;
    ASSERT_EQ(read_file(dir / "Talk.md"), markdown) << "round " << round;
  }
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"Talk.md", "Talk.txt"}));
}

// A writer killed at any moment leaves the target either untouched or whole.
// Each kill waits until the folder has grown by a random point of its own
// slice of the contents, wherever the writer puts them, so the kills spread
// from the first bytes to the flush and rename.
#ifndef _WIN32
TEST(WriteFileAtomically, KilledWriterLeavesTargetOldOrComplete) {
  TempDir dir;
  const auto target = dir / "big.txt";
  const std::string old_contents = "the old export\n";
  // The letter changes every 4093 bytes, so a block that is missing or out of place shows up when
  // the whole file is compared.
  std::string contents(200u << 20, '\0');
  for (std::size_t i = 0; i < contents.size(); ++i)
    contents[i] = static_cast<char>('a' + (i / 4093) % 26);

  // Runs 0 to 6 each kill at a random point of their own seventh of the contents. For example, run
  // 3 with a draw of 0.5 gives (3 + 0.5) / 7 = 0.5, so the kill comes once about 100 MiB have
  // reached the folder.
  constexpr int kRuns = 8;
  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> within_slice(0.0, 1.0);
  int untouched = 0;
  int complete = 0;
  int killed = 0;
  for (int run = 0; run < kRuns; ++run) {
    put_file(target, old_contents);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(base::write_file_atomically(target, contents) ? 1 : 0);

    // The last kill waits for every byte: it lands in the flush or around the rename.
    const double progress = run == kRuns - 1 ? 1.0 : (run + within_slice(random)) / (kRuns - 1);
    // Converts the fraction to bytes of new contents; the old target's bytes are added in the
    // check below.
    const auto kill_at =
        static_cast<std::uintmax_t>(static_cast<double>(contents.size()) * progress);
    int status = 0;
    for (;;) {
      // bytes_in also counts the old target, hence the added size of old_contents. The kill may be
      // sent again on each pass until waitpid reaps the child; a writer that finishes first exits
      // normally and is not counted as killed.
      if (bytes_in(dir.path()) >= old_contents.size() + kill_at) ::kill(child, SIGKILL);
      if (::waitpid(child, &status, WNOHANG) == child) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (WIFSIGNALED(status)) ++killed;

    const auto now = read_file(target);
    // Anything other than the old contents must be the full 200 MiB, byte for byte.
    if (now == old_contents) {
      ++untouched;
    } else {
      ASSERT_EQ(now.size(), contents.size()) << "killed at " << kill_at << " bytes";
      ASSERT_TRUE(now == contents) << "killed at " << kill_at << " bytes";
      ++complete;
    }
  }
  std::cout << "200 MB writes: " << killed << " of " << kRuns
            << " writers killed before they ended; targets left "
            << "untouched " << untouched << ", complete " << complete << "\n";
}

// Scratch files a killed writer left: the folder's next write removes them,
// and nothing else that merely looks like one.
TEST(RemoveStaleTemporaries, RemovesOnlyMarkedScratchFilesNoWriterHolds) {
  TempDir dir;
  // Forks a writer of 64 MiB, waits until its scratch file holds at least 1 MiB, or until the
  // child has already exited, then kills and reaps it. The alarm bounds a child that would
  // otherwise run on.
  const auto left_by_a_killed_writer = [&](const fs::path& target) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::alarm(30);
      (void)base::write_file_atomically(target, std::string(64u << 20, 'x'));
      ::_exit(0);
    }
    // Killed once a megabyte is out: well before the rename.
    const auto scratch = base::temporary_sibling(target);
    for (std::error_code absent;; absent.clear()) {
      const auto size = fs::file_size(scratch, absent);
      if ((!absent && size >= (1u << 20)) || ::waitpid(child, nullptr, WNOHANG) == child) break;
      std::this_thread::yield();
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  };
  // "Other.md" leaves "Other.svp-tmp", a second stale scratch file to be removed.
  left_by_a_killed_writer(dir / "Killed.txt");
  left_by_a_killed_writer(dir / "Other.md");
  ASSERT_TRUE(fs::exists(dir / "Killed.svp-tmp"));
  // Decoys that carry the extension: an unmarked user file, a folder, a link to a stale scratch
  // file, and a marked file still held under an exclusive lock.
  put_file(dir / "mine.svp-tmp", "a user's file that happens to use the extension");
  fs::create_directory(dir / "folder.svp-tmp");
  fs::create_symlink(dir / "Killed.svp-tmp", dir / "link.svp-tmp");
  // A scratch file a live writer is still filling.
  const int live = ::open((dir / "Live.svp-tmp").c_str(), O_WRONLY | O_CREAT, 0644);
  // Marked and locked, this file stands for a writer still filling it.
  base::mark_scratch(live);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  put_file(dir / "Killed.md", "not scratch");

  base::remove_stale_temporaries(dir.path());
  // Only the two killed writers' scratch files are gone; the unmarked file, the folder, the link
  // and the locked file all stay.
  EXPECT_EQ(folder_names(dir.path()),
            (std::vector<std::string>{"Killed.md", "Live.svp-tmp", "folder.svp-tmp", "link.svp-tmp",
                                      "mine.svp-tmp"}));
  ::close(live);
}

// The finished file does not carry the scratch mark: a user's export named
// "x.svp-tmp" is no scratch file afterwards.
#endif

// Writing "export.svp-tmp" goes through "export.svp-tmp.svp-tmp", and the finished file is not
// removed by the cleanup.
TEST(RemoveStaleTemporaries, KeepsAFileWrittenUnderTheScratchExtension) {
  TempDir dir;
  ASSERT_FALSE(base::write_file_atomically(dir / "export.svp-tmp", "kept"));
  base::remove_stale_temporaries(dir.path());
  EXPECT_EQ(read_file(dir / "export.svp-tmp"), "kept");
}

TEST(SanitizeExportName, MakesWindowsSafeNames) {
  // 95 'a's plus "b" make 96 code points; the 100-point cut leaves ". . " after the b, and
  // dropping trailing dots and spaces ends the name at the b.
  const std::string long_title = std::string(95, 'a') + "b. . .cdefghij" + std::string(41, 'z');
  // Characters Windows forbids become '-'. Runs of white space and control characters collapse to
  // one space. Trailing dots and spaces are dropped, and a name left empty becomes "Untitled".
  // Reserved device names get a leading '_' in any letter case, with or without an extension, and
  // after trimming ("nul " gives "_nul"). "COM0", "CONSOLE" and "CON-X" are not treated as
  // reserved.
  const std::pair<std::string, std::string> cases[] = {
      {"Intro", "Intro"},
      {"a/b:c?d", "a-b-c-d"},
      {"\"*<>\\|", "------"},
      {"   ", "Untitled"},
      {"...", "Untitled"},
      {"", "Untitled"},
      {"Hello...", "Hello"},
      {"Hello. . .", "Hello"},
      {"  two \t\n words\xE2\x80\x83here  ", "two words here"},  // U+2003 is white space
      {"tab\x01"
       "bell\x7F"
       "nel\xC2\x85"
       "end",
       "tab bell nel end"},
      {"CON", "_CON"},
      {"con", "_con"},
      {"con.notes", "_con.notes"},
      {"Lpt9.md", "_Lpt9.md"},
      {"nul ", "_nul"},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
      {"CON-X", "CON-X"},
      {"Caf\xC3\xA9 \xF0\x9F\x8E\xA4 na\xC3\xAFve", "Caf\xC3\xA9 \xF0\x9F\x8E\xA4 na\xC3\xAFve"},
      {std::string(150, 'x'), std::string(100, 'x')},
      {long_title, std::string(95, 'a') + "b"},  // the cut lands in ". . ." which is then dropped
      {std::string(99, 'x') + "\xC3\xA9\xC3\xA9",
       std::string(99, 'x') + "\xC3\xA9"},  // code points, not bytes
  };
  for (const auto& [title, name] : cases)
    EXPECT_EQ(file_export::sanitize_export_name(title), name) << title;
}

// Clashes are found without regard to letter case and include entries already on disk of any kind:
// "intro" and "INTRO" become (2) and (3), and "Existing" and "Folder" take (2).
TEST(ExportFiles, ChoosesNamesThatNeverCollide) {
  TempDir dir;
  put_file(dir / "Existing.txt", "keep");
  fs::create_directory(dir / "Folder.txt");
  put_file(dir / "notes.md", "not in the way of .txt names");

  // "" becomes "Untitled", so the later "Untitled" takes (2); "notes" is free because only ".txt"
  // names are compared.
  const std::vector<ExportFile> files = {
      {"Intro", "1\n"},
      {"intro", "2\n"},
      {"INTRO", "3\n"},
      {"Existing", "4\n"},
      {"Folder", "5\n"},
      {"CON", "6\n"},
      {"a/b:c?d", "7\n"},
      {"", "8\n"},
      {"Untitled", "9\n"},
      {"notes", "10\n"},
      {"Stra\xC3\x9F"
       "e",
       "11\n"},
      {"STRASSE", "12\n"},
  };
  const auto done = file_export::export_files(dir.path(), "txt", files);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_TRUE(done.value().failed.empty());
  EXPECT_EQ(done.value().written.size(), files.size());

  const std::pair<const char*, const char*> written[] = {
      {"Intro.txt", "1\n"},
      {"intro (2).txt", "2\n"},
      {"INTRO (3).txt", "3\n"},
      {"Existing (2).txt", "4\n"},
      {"Folder (2).txt", "5\n"},
      {"_CON.txt", "6\n"},
      {"a-b-c-d.txt", "7\n"},
      {"Untitled.txt", "8\n"},
      {"Untitled (2).txt", "9\n"},
      {"notes.txt", "10\n"},
      {"Stra\xC3\x9F"
       "e.txt",
       "11\n"},
      {"STRASSE.txt", "12\n"},
  };
  for (const auto& [name, contents] : written) EXPECT_EQ(read_file(dir / name), contents) << name;
  EXPECT_EQ(read_file(dir / "Existing.txt"), "keep");
  EXPECT_TRUE(fs::is_directory(dir / "Folder.txt"));
  // The three entries made before the export are still there, and nothing else was added.
  EXPECT_EQ(folder_names(dir.path()).size(), std::size(written) + 3);
}

// Only "txt" and "md" pass, lowercase and without a dot, and the folder must be an existing
// directory. Each refusal happens before any file is written, as the final listing shows.
TEST(ExportFiles, RefusesBeforeWritingAnything) {
  TempDir dir;
  put_file(dir / "plain-file", "x");
  const std::vector<ExportFile> files = {{"Talk", "Hello\n"}};
  const std::tuple<fs::path, const char*, const char*> cases[] = {
      {dir.path(), "TXT", "unsupported extension: TXT"},
      {dir.path(), ".txt", "unsupported extension: .txt"},
      {dir.path(), "docx", "unsupported extension: docx"},
      {dir.path(), "", "unsupported extension: "},
      {dir / "missing", "txt", "export folder does not exist"},
      {dir / "plain-file", "md", "export folder does not exist"},
      {"", "md", "export folder does not exist"},
  };
  for (const auto& [folder, ext, failure] : cases) {
    const auto done = file_export::export_files(folder, ext, files);
    ASSERT_FALSE(done.ok()) << ext;
    EXPECT_EQ(done.error(), failure) << ext;
  }
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"plain-file"});
}

// B's scratch name is a folder, so B fails with "Is a directory" while A and C are still written;
// the failure carries the title, not a file name.
TEST(ExportFiles, AFileThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
  TempDir dir;
  fs::create_directory(dir / "B.svp-tmp");
  const std::vector<ExportFile> files = {{"A", "a"}, {"B", "b"}, {"C", "c"}};
  const auto done = file_export::export_files(dir.path(), "md", files);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(done.value().written, (std::vector<std::string>{"A.md", "C.md"}));
  ASSERT_EQ(done.value().failed.size(), 1u);
  EXPECT_EQ(done.value().failed[0].name, "B");
  EXPECT_EQ(done.value().failed[0].error, "Is a directory");
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"A.md", "B.svp-tmp", "C.md"}));
}

// Titles longer than a file name may be in bytes: 90 Chinese characters (270
// bytes in UTF-8), 100 emoji (400 bytes), a letter with its accent as two
// code points at the cut, the same title twice (numbered), and an export in
// parts (`taken`: the names its earlier parts wrote).
TEST(ExportFiles, NamesAreCutToTheFileSystemsLimitAtACharacterKeepingExtensionAndNumber) {
#ifdef _WIN32
  GTEST_SKIP() << "names past the limit fail to write under Wine: the cut counts UTF-8 bytes, "
                  "Windows limits a name in UTF-16 units; not yet made for Windows";
#endif
  // The budget for each name is the scratch name, which must fit in kMaxNameBytes; the exported
  // name itself is shorter.
  TempDir dir;
  std::string chinese;
  for (int i = 0; i < 90; ++i) chinese += "\xE8\xAF\xB4";  // 说
  std::string emoji;
  for (int i = 0; i < 100; ++i) emoji += "\xF0\x9F\x8E\xA4";  // 🎤
  const std::string accented =
      "ab" + chinese.substr(0, 81 * 3) + "e\xCC\x81" + "tail";  // é: e + U+0301
  const std::vector<ExportFile> files = {
      {chinese, "zh"}, {emoji, "emoji"}, {emoji, "emoji again"}, {accented, "accent"}};
  const auto done = file_export::export_files(dir.path(), "txt", files, {"Earlier.txt"});
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_TRUE(done.value().failed.empty());
  const auto& names = done.value().written;
  ASSERT_EQ(names.size(), files.size());
  for (const auto& name : names) {
    EXPECT_LE(name.size(), file_export::kMaxNameBytes) << name;
    EXPECT_LE(base::temporary_sibling(name).string().size(), file_export::kMaxNameBytes) << name;
    EXPECT_TRUE(name.ends_with(".txt")) << name;
  }
  // 82 characters of 3 bytes: 246 bytes, with the 8 of ".svp-tmp" within 255.
  EXPECT_EQ(names[0], chinese.substr(0, 82 * 3) + ".txt");
  // 61 emoji make 244 bytes, and with ".svp-tmp" that is 252; 62 would make a scratch name of 256.
  EXPECT_EQ(names[1], emoji.substr(0, 61 * 4) + ".txt");
  // " (2).svp-tmp" is 12 bytes, so only 60 emoji fit: 240 + 12 = 252.
  EXPECT_EQ(names[2], emoji.substr(0, 60 * 4) + " (2).txt");
  // "ab" plus 81 characters is 245 bytes; adding e with its accent (3 bytes) would push the
  // scratch name to 256, so both go, rather than keeping the e alone.
  EXPECT_EQ(names[3],
            "ab" + chinese.substr(0, 81 * 3) + ".txt");  // the e is not parted from its accent
  EXPECT_EQ(read_file(dir / names[2]), "emoji again");

  // `taken` counts as occupied even though no "Earlier.txt" exists on disk, and it is compared
  // without regard to case, so "earlier" is numbered.
  const auto next =
      file_export::export_files(dir.path(), "txt", {{"earlier", "x"}}, {"Earlier.txt"});
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_EQ(next.value().written, std::vector<std::string>{"earlier (2).txt"});
}

namespace {

// What a command's reply carried: its success flag and its JSON value.
struct Answer {
  bool ok = false;
  Json value;
};

// Members are destroyed in reverse order: the router, then the pool, then the temporary folder.
class ExportCommands : public ::testing::Test {
 protected:
  ExportCommands() { file_export::register_commands(router_, pool_); }

  // Dispatches the command and blocks until the reply callback fills the promise; the callback
  // holds a reference to the local promise, which stays alive because the call waits for it.
  Answer call(std::string_view name, const Json& args) {
    std::promise<Answer> answer;
    auto future = answer.get_future();
    router_.dispatch(name, args, ipc::Reply([&answer](bool ok, Json value) {
                       answer.set_value({ok, value});
                     }));
    return future.get();
  }

  TempDir dir_;
  ipc::BlockingPool pool_{1};
  ipc::Router router_;
};

}  // namespace

// Success answers with JSON null, and failure answers with the error text as its value.
TEST_F(ExportCommands, WriteTextFileWritesThroughThePool) {
  const auto path = (dir_ / "Talk.md").string();
  const auto answer = call("write_text_file", {{"path", path}, {"contents", "# Talk\n\nHello\n"}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
  EXPECT_EQ(read_file(path), "# Talk\n\nHello\n");

  const auto failed =
      call("write_text_file", {{"path", (dir_ / "nope" / "x.txt").string()}, {"contents", ""}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, "No such file or directory");
}

TEST_F(ExportCommands, ExportScriptsAnswersTheNamesWrittenAndTheFilesThatFailed) {
  fs::create_directory(dir_ / "Blocked.svp-tmp");
  // The extra field in the first record is ignored. "EARLIER.txt" in `taken` makes "Earlier"
  // numbered, and "Blocked" fails on its folder-shaped scratch name.
  const Json files = Json::array({{{"name", "Intro"}, {"contents", "a\n"}, {"extra", 1}},
                                  {{"name", "intro"}, {"contents", "b\n"}},
                                  {{"name", "Blocked"}, {"contents", "c\n"}},
                                  {{"name", "Earlier"}, {"contents", "d\n"}}});
  const auto answer = call("export_scripts", {{"dir", dir_.path().string()},
                                              {"ext", "txt"},
                                              {"files", files},
                                              {"taken", {"EARLIER.txt"}}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, (Json{{"written", {"Intro.txt", "intro (2).txt", "Earlier (2).txt"}},
                                {"failed", {{{"name", "Blocked"}, {"error", "Is a directory"}}}}}));

  // An empty list of files still answers with both lists present, each empty.
  const auto none = call("export_scripts",
                         {{"dir", dir_.path().string()}, {"ext", "md"}, {"files", Json::array()}});
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.value, (Json{{"written", Json::array()}, {"failed", Json::array()}}));

  // Every entry of `taken` must be text; a number fails the whole command.
  const auto bad_taken = call("export_scripts", {{"dir", dir_.path().string()},
                                                 {"ext", "md"},
                                                 {"files", Json::array()},
                                                 {"taken", {"a", 1}}});
  EXPECT_FALSE(bad_taken.ok);
  EXPECT_EQ(bad_taken.value, "export_scripts: argument 'taken' must be a list of texts");

  const auto missing =
      call("export_scripts", {{"dir", (dir_ / "gone").string()}, {"ext", "md"}, {"files", files}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.value, "export folder does not exist");
}

TEST_F(ExportCommands, EveryWriteClearsTheScratchFilesLeftInItsFolder) {
  // Makes an empty file carrying the writer's scratch mark, which is the hidden attribute on
  // Windows, so that the next write into the folder treats it as stale.
  const auto leave_scratch = [](const fs::path& path) {
#ifdef _WIN32
    put_file(path, "");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);  // the writer's mark there
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    base::mark_scratch(fd);
    ::close(fd);
#endif
  };
  const auto dir = dir_.path().string();
  const std::pair<const char*, Json> writes[] = {
      {"write_text_file", {{"path", dir + "/Talk.md"}, {"contents", "x"}}},
      {"export_scripts",
       {{"dir", dir}, {"ext", "txt"}, {"files", {{{"name", "Intro"}, {"contents", "y"}}}}}},
  };
  // The stale file is put back before each command, so each command must remove it itself.
  for (const auto& [command, args] : writes) {
    leave_scratch(dir_ / "Killed.svp-tmp");
    EXPECT_TRUE(call(command, args).ok) << command;
    EXPECT_FALSE(fs::exists(dir_ / "Killed.svp-tmp")) << command;
  }
}

TEST_F(ExportCommands, RefuseArgumentsOfTheWrongShape) {
  const auto dir = dir_.path().string();
  // Error text names the command, then the argument with its path (such as 'files[1]' or
  // 'files[0].contents'), then a type name such as text, number, record or null.
  const std::tuple<const char*, Json, const char*> cases[] = {
      {"write_text_file",
       {{"path", 5}, {"contents", ""}},
       "write_text_file: argument 'path' must be a text, got number"},
      {"write_text_file",
       {{"path", dir + "/a.txt"}},
       "write_text_file: argument 'contents' is missing"},
      // A relative path would land in the program's working folder.
      {"write_text_file",
       {{"path", " "}, {"contents", "x"}},
       "write_text_file: argument 'path' must be an absolute path"},
      {"write_text_file",
       {{"path", "Talk.txt"}, {"contents", "x"}},
       "write_text_file: argument 'path' must be an absolute path"},
      // U+FFFD: what a lone surrogate of the interface's text arrives as.
      {"write_text_file",
       {{"path", "ok\xEF\xBF\xBD"}, {"contents", "x"}},
       "write_text_file: argument 'path' is not valid text"},
      {"write_text_file",
       {{"path", dir + "/\xEF\xBF\xBD.txt"}, {"contents", "x"}},
       "write_text_file: argument 'path' is not valid text"},
      {"write_text_file",
       {{"path", dir + "/a\nb.txt"}, {"contents", "x"}},
       "write_text_file: argument 'path' is not valid text"},
      {"export_scripts",
       {{"dir", dir}, {"ext", "txt"}},
       "export_scripts: argument 'files' is missing"},
      {"export_scripts",
       {{"dir", dir}, {"ext", "txt"}, {"files", {{{"name", "a"}, {"contents", "b"}}, "c"}}},
       "export_scripts: argument 'files[1]' must be a record, got text"},
      {"export_scripts",
       {{"dir", dir}, {"ext", "txt"}, {"files", {{{"name", "a"}}}}},
       "export_scripts: argument 'files[0].contents' is missing"},
      {"export_scripts",
       {{"dir", dir}, {"ext", "txt"}, {"files", {{{"name", nullptr}, {"contents", "b"}}}}},
       "export_scripts: argument 'files[0].name' must be a text, got null"},
      {"export_scripts",
       {{"dir", dir}, {"ext", 1}, {"files", Json::array()}},
       "export_scripts: argument 'ext' must be a text, got number"},
  };
  for (const auto& [command, args, failure] : cases) {
    const auto answer = call(command, args);
    EXPECT_FALSE(answer.ok) << failure;
    EXPECT_EQ(answer.value, failure);
  }
  // No case wrote anything, either in the temporary folder or at the relative paths in the working
  // folder.
  EXPECT_TRUE(fs::is_empty(dir_.path()));
  EXPECT_FALSE(fs::exists(" ") || fs::exists("Talk.txt"));
}
