/*
 * Tests which window may call which command and emit which event, how the command line is read,
 * and the commands that keep, list and discard unsaved edits. `TableRouter` gives every row of
 * `app::kCommandTable` a handler that only records its name, then applies `enforce_command_table`,
 * so a test can tell a refused call (no name recorded) from one that reached its handler. The
 * option tests pass argument arrays with no program name in front. The unsaved-edit tests run
 * their commands on a one-thread `BlockingPool` over a temporary data folder and wait on a promise
 * for each reply.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/config.h"
#include "app/options.h"
#include "app/shell_commands.h"
#include "app/unsaved_edits.h"
#include "shell/bridge.h"
#include "support/files.h"

namespace {

// A router holding every command of the table, each noting that it ran.
struct TableRouter {
  // Holds one recording handler per table row, with the table's per-window rules applied on top.
  ipc::Router router;
  // Names of the commands whose handler actually ran; a refused call must leave this unchanged.
  std::set<std::string> ran;

  // Every row gets a handler before `enforce_command_table` is applied, so the rules act on the
  // full set of commands. The lambdas capture `this`, so a copy or move of this object would
  // record into the original's `ran`.
  TableRouter() {
    for (const auto& right : app::kCommandTable) {
      const std::string name(right.name);
      // `name` is captured by value because the loop's string dies at the end of each pass.
      router.add(name, [this, name](const ipc::Args&, ipc::Reply reply) {
        ran.insert(name);
        reply.ok();
      });
    }
    app::enforce_command_table(router);
  }

  // Dispatches `command` as `window` with an empty argument object; if no reply arrives before
  // `dispatch` returns, the result stays `{false, "no answer"}`.
  std::pair<bool, ipc::Json> call(std::string_view window, std::string_view command) {
    std::pair<bool, ipc::Json> answer{false, "no answer"};
    router.dispatch(ipc::Caller{std::string(window)}, command, ipc::Json::object(),
                    ipc::Reply([&](bool ok, ipc::Json value) {
                      answer = {ok, value};
                    }));
    return answer;
  }
};

}  // namespace

// `insert(...).second` is false for a name already in the set, which flags the duplicated row.
TEST(CommandTable, NamesEachCommandOnce) {
  std::set<std::string_view> names;
  for (const auto& right : app::kCommandTable)
    EXPECT_TRUE(names.insert(right.name).second) << right.name;
}

TEST(CommandTable, TheMainWindowMayCallEverything) {
  TableRouter table;
  for (const auto& right : app::kCommandTable) {
    EXPECT_TRUE(table.call("main", right.name).first) << right.name;
  }
  // Names are unique, so a `ran` as large as the table means every handler ran.
  EXPECT_EQ(table.ran.size(), app::kCommandTable.size());
}

TEST(CommandTable, TheOverlayIsRefusedWhatItDoesNotNeedAndNothingRuns) {
  const std::string_view refused[] = {"write_text_file", "export_scripts",    "dialog:open",
                                      "dialog:save",     "opener:open_url",   "process:restart",
                                      "crash_enabled",   "crash_set_enabled", "crash_pending",
                                      "crash_discard",   "crash_record",      "window:open_overlay",
                                      "unsaved_keep",    "unsaved_list",      "unsaved_discard"};
  TableRouter table;
  for (const auto command : refused) {
    const auto [ok, value] = table.call("overlay", command);
    EXPECT_FALSE(ok) << command;
    EXPECT_EQ(value, std::string(command) + " is not allowed in the overlay window");
  }
  // The refusal happens before dispatch reaches a handler, so none of the refused commands ran.
  EXPECT_TRUE(table.ran.empty());

  const std::string_view allowed[] = {"sql:execute",
                                      "sql:select",
                                      "sql:batch",
                                      "voice_start",
                                      "voice_stop",
                                      "voice_set_gate",
                                      "window:close",
                                      "window:set_focus",
                                      "event:emit",
                                      "app:version",
                                      "monitor:list",
                                      "window:set_ignore_cursor",
                                      "window:start_resize_drag",
                                      "global_shortcut:register"};
  for (const auto command : allowed) EXPECT_TRUE(table.call("overlay", command).first) << command;
  // The allowed names are distinct, so this count shows each of them ran once.
  EXPECT_EQ(table.ran.size(), std::size(allowed));
}

// The overlay reaches the library the main window loaded by name; loading
// (and migrating) it is the main window's.
TEST(CommandTable, TheOverlayReachesTheLibraryButDoesNotLoadIt) {
  TableRouter table;
  EXPECT_EQ(table.call("overlay", "sql:load").second,
            "sql:load is not allowed in the overlay window");
  for (const auto command : {"sql:select", "sql:execute", "sql:batch"})
    EXPECT_TRUE(table.call("overlay", command).first) << command;
  EXPECT_TRUE(table.call("main", "sql:load").first);
}

// An unknown window is refused even `app:version`. A command missing from the table is reported as
// unknown rather than as not allowed in the window.
TEST(CommandTable, AnUnknownWindowMayCallNothingButUnknownCommandsStayUnknown) {
  TableRouter table;
  EXPECT_EQ(table.call("stranger", "app:version").second,
            "app:version is not allowed in the stranger window");
  EXPECT_EQ(table.call("overlay", "no_such_command").second, "unknown command: no_such_command");
  EXPECT_TRUE(table.ran.empty());
}

// `check_registered` compares the router's commands with the table in both directions and names
// the differences on each side.
TEST(CommandTable, TheRegisteredCommandsMustBeExactlyTheTables) {
  TableRouter table;
  EXPECT_TRUE(app::check_registered(table.router).ok());

  table.router.add("undeclared", [](const ipc::Args&, ipc::Reply reply) { reply.ok(); });
  const auto extra = app::check_registered(table.router);
  ASSERT_FALSE(extra.ok());
  EXPECT_EQ(extra.error(),
            "the commands differ from the command table; registered but not in the command "
            "table: undeclared");

  ipc::Router partial;
  partial.add("app:version", [](const ipc::Args&, ipc::Reply reply) { reply.ok(); });
  const auto missing = app::check_registered(partial);
  ASSERT_FALSE(missing.ok());
  // `partial` registers only `app:version`, so the "not registered" list names `sql:load` but must
  // leave `app:version` out.
  EXPECT_NE(missing.error().find("in the command table but not registered: sql:load"),
            std::string::npos);
  EXPECT_EQ(missing.error().find("not registered: app:version"), std::string::npos);
}

// Checks emit rights per window and event. The error names both the event and the window, and the
// same event can be allowed for one window and refused for another.
TEST(CommandTable, AWindowEmitsOnlyTheEventsItsRowAllows) {
  ipc::Router router;
  shell::Bridge bridge(router);
  app::register_event_commands(router, bridge);
  const struct {
    std::string_view window;
    std::string_view event;
    bool allowed;
  } cases[] = {
      {"overlay", "overlay-closed", true},        {"main", "overlay-close-request", true},
      {"overlay", "script-preset-changed", true}, {"main", "script-preset-changed", true},
      {"main", "window-close-requested", false},  // the core's own
      {"overlay", "voice-update", false},         {"main", "global-shortcut", false},
      {"main", "interface-error", false},  // the overlay's, to the main window
      {"main", "undeclared-event", false},        {"stranger", "script-preset-changed", false},
  };
  for (const auto& c : cases) {
    std::optional<std::pair<bool, ipc::Json>> answer;
    router.dispatch(ipc::Caller{std::string(c.window)}, "event:emit",
                    {{"event", c.event}, {"payload", nullptr}},
                    ipc::Reply([&](bool ok, ipc::Json value) {
                      answer = {ok, value};
                    }));
    // `event:emit` must reply before `dispatch` returns; otherwise `answer` stays empty and the
    // case fails here.
    ASSERT_TRUE(answer) << c.event;
    EXPECT_EQ(answer->first, c.allowed) << c.window << " " << c.event;
    if (!c.allowed) {
      EXPECT_EQ(answer->second, "event:emit: " + std::string(c.event) +
                                    " may not be emitted from the " + std::string(c.window) +
                                    " window");
    }
  }
}

// Both `--ui-dir /tmp/ui` and `--ui-dir=/x` set the folder. A trailing `--ui-dir` with no value,
// or an unknown option, yields an error text instead.
TEST(Options, ReadsTheCommandLine) {
  std::string a = "--automation", b = "--ui-dir", c = "/tmp/ui", d = "--ui-dir=/x", e = "--bogus";
  std::array<char*, 3> both{a.data(), b.data(), c.data()};
  const auto parsed = app::parse_options(both, app::Automation::allowed);
  EXPECT_FALSE(parsed.error);
  EXPECT_TRUE(parsed.options.automation);
  EXPECT_EQ(parsed.options.ui_dir, "/tmp/ui");

  std::array<char*, 1> equals{d.data()};
  EXPECT_EQ(app::parse_options(equals, app::Automation::allowed).options.ui_dir, "/x");
  std::array<char*, 1> missing{b.data()};
  EXPECT_EQ(app::parse_options(missing, app::Automation::allowed).error, "--ui-dir needs a folder");
  std::array<char*, 1> unknown{e.data()};
  EXPECT_EQ(app::parse_options(unknown, app::Automation::allowed).error, "unknown option: --bogus");
}

// An unpackaged copy allows automation with the variable unset. A packaged copy allows it in these
// cases only when the variable is "1": unset, "0" and "" are refused. Passing `--automation` while
// refused makes `parse_options` return an error.
TEST(Options, APackagedCopyTakesAutomationOnlyFromTheTestHarness) {
  const struct {
    bool packaged;
    const char* variable;
    app::Automation permission;
  } cases[] = {
      {false, nullptr, app::Automation::allowed}, {true, "1", app::Automation::allowed},
      {true, nullptr, app::Automation::refused},  {true, "0", app::Automation::refused},
      {true, "", app::Automation::refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::automation_permission(c.packaged, c.variable), c.permission)
        << c.packaged << " " << (c.variable ? c.variable : "(unset)");
  }
  std::string automation = "--automation";
  std::array<char*, 1> given{automation.data()};
  EXPECT_EQ(app::parse_options(given, app::Automation::refused).error,
            "--automation is for testing: this copy of the program does not take it");
}

// Each updater setting takes its value either as the next argument or after "="; with no arguments
// at all, `update_endpoint` stays empty.
TEST(Options, ReadsTheUpdaterTestSettings) {
  std::string a = "--update-endpoint", b = "http://127.0.0.1:9/latest.json",
              c = "--update-public-key=dW50cnVzdGVk", d = "--update-public-key";
  std::array<char*, 3> given{a.data(), b.data(), c.data()};
  const auto parsed = app::parse_options(given, app::Automation::allowed);
  EXPECT_FALSE(parsed.error);
  EXPECT_EQ(parsed.options.update_endpoint, "http://127.0.0.1:9/latest.json");
  EXPECT_EQ(parsed.options.update_public_key, "dW50cnVzdGVk");

  std::array<char*, 1> missing{d.data()};
  EXPECT_EQ(app::parse_options(missing, app::Automation::allowed).error,
            "--update-public-key needs a key");
  std::array<char*, 0> none{};
  EXPECT_FALSE(app::parse_options(none, app::Automation::allowed).options.update_endpoint);
}

// `terminal_answer` returns text only when the program should print and stop. The first of version
// or help on the line wins, an option the parser would refuse does not prevent the answer, and
// `--version` inside a `--ui-dir=` value is not seen as the option.
TEST(Options, VersionAndHelpAreAnsweredBeforeAnythingStarts) {
  const std::string version =
      std::string(app::config::kProductName) + " " + app::config::kVersion + "\n";
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> starts_with;  // nullopt: the program starts
  } cases[] = {
      {{"--version"}, version},
      {{"-V"}, version},
      {{"--automation", "--help"}, std::string(app::kUsage) + "\n"},
      {{"-h", "--version"}, std::string(app::kUsage) + "\n"},  // the first one wins
      {{"--bogus", "--version"}, version},  // even beside an option the parser refuses
      {{"--automation"}, std::nullopt},
      {{"--ui-dir=--version"}, std::nullopt},  // a value, not the option
      {{}, std::nullopt},
  };
  // Each case is copied because `data()` on a non-const string gives the `char*` that `argv`
  // needs.
  for (auto c : cases) {
    std::vector<char*> argv;
    for (auto& argument : c.arguments) argv.push_back(argument.data());
    const auto answer = app::terminal_answer(argv);
    ASSERT_EQ(answer.has_value(), c.starts_with.has_value()) << testing::PrintToString(c.arguments);
    if (answer) {
      // `rfind(prefix, 0) == 0` is a starts-with test: the answer may carry more text after the
      // expected start.
      EXPECT_EQ(answer->rfind(*c.starts_with, 0), 0u) << *answer;
    }
  }
}

namespace {

// The unsaved-edit commands run on the pool, so the reply may come from its thread; the promise
// blocks the test until it arrives. The reply's success flag is checked against `expect_ok`, and
// the value is returned.
ipc::Json call_unsaved(ipc::Router& router, const std::string& command, const ipc::Json& args,
                       bool expect_ok = true) {
  std::promise<std::pair<bool, ipc::Json>> answer;
  router.dispatch(command, args, ipc::Reply([&answer](bool ok, ipc::Json value) {
                    answer.set_value({ok, std::move(value)});
                  }));
  auto [ok, value] = answer.get_future().get();
  EXPECT_EQ(ok, expect_ok) << command << ": " << value;
  return value;
}

}  // namespace

// Text the editor could not save: kept per script (a second keep replaces the
// first), listed, discarded; a stray or damaged file in the folder is never
// offered; an id that could name another file is refused.
TEST(UnsavedEdits, AreKeptListedAndDiscardedPerScript) {
  test_support::TempDir data;
  ipc::BlockingPool pool(1);
  ipc::Router router;
  // The commands write under a folder inside `data` whose name is `unsaved-edits`.
  app::register_unsaved_edit_commands(router, pool, data.path());

  EXPECT_EQ(call_unsaved(router, "unsaved_list", {}), ipc::Json::array());
  const std::string id = "0b7c6f1e-3d7a-4a5e-9f51-2f9a8c1d2e3f";
  call_unsaved(router, "unsaved_keep", {{"script_id", id}, {"title", "Draft"}, {"body", "old"}});
  // A second keep for the same `script_id` replaces the first, so only the later title and body
  // are listed. The title carries non-ASCII text.
  call_unsaved(router, "unsaved_keep",
               {{"script_id", id}, {"title", "Talk 🎤"}, {"body", "line one\nline two"}});
  // A damaged file dropped into the folder must not appear in the list or break it.
  std::ofstream(data.path() / "unsaved-edits" / "stray.json") << "{not json";
  const auto kept = call_unsaved(router, "unsaved_list", {});
  ASSERT_EQ(kept.size(), 1u) << kept;
  EXPECT_EQ(kept[0]["script_id"], id);
  EXPECT_EQ(kept[0]["title"], "Talk 🎤");
  EXPECT_EQ(kept[0]["body"], "line one\nline two");
  EXPECT_TRUE(kept[0]["kept_at"].is_number_integer());

  // Each of these ids fails the 1 to 64 letters, digits or hyphens rule: empty, a path up out of
  // the folder, a slash, a dot.
  for (const char* bad : {"", "../crash-reports.on", "a/b", "x.json"}) {
    EXPECT_EQ(call_unsaved(router, "unsaved_discard", {{"script_id", bad}}, false),
              "unsaved_discard: argument 'script_id' must be 1 to 64 letters, digits or hyphens")
        << bad;
  }
  call_unsaved(router, "unsaved_discard", {{"script_id", id}});
  EXPECT_EQ(call_unsaved(router, "unsaved_list", {}), ipc::Json::array());
}

// With no data folder, both `unsaved_list` and `unsaved_keep` fail with the same short error.
TEST(UnsavedEdits, WithoutADataFolderAnswerNoDataFolder) {
  ipc::BlockingPool pool(1);
  ipc::Router router;
  app::register_unsaved_edit_commands(router, pool, std::nullopt);
  EXPECT_EQ(call_unsaved(router, "unsaved_list", {}, false), "no data folder");
  EXPECT_EQ(call_unsaved(router, "unsaved_keep", {{"script_id", "a1"}, {"title", ""}, {"body", ""}},
                         false),
            "no data folder");
}
