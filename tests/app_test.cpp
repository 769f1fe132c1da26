#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/command_table.h"
#include "app/options.h"

TEST(CommandTable, EveryInterfaceCommandAnswers) {
  ipc::Router router;
  router.add("crash_enabled", [](const ipc::Args&, ipc::Reply reply) { reply.ok(false); });
  app::register_unavailable(router);
  for (const auto name : app::kInterfaceCommands) EXPECT_TRUE(router.has(name)) << name;

  std::optional<ipc::Json> answer;
  router.dispatch("voice_start", ipc::Json::object(), ipc::Reply([&](bool ok, ipc::Json value) {
                    EXPECT_FALSE(ok);
                    answer = value;
                  }));
  EXPECT_EQ(answer, "voice_start is not available in this build");
  router.dispatch("crash_enabled", nullptr, ipc::Reply([&](bool ok, ipc::Json value) {
                    EXPECT_TRUE(ok);
                    answer = value;
                  }));
  EXPECT_EQ(answer, false);  // a registered module keeps its own handler
}

TEST(Options, ReadsTheCommandLine) {
  std::string a = "--automation", b = "--ui-dir", c = "/tmp/ui", d = "--ui-dir=/x", e = "--bogus";
  std::array<char*, 3> both{a.data(), b.data(), c.data()};
  const auto parsed = app::parse_options(both);
  EXPECT_FALSE(parsed.error);
  EXPECT_TRUE(parsed.options.automation);
  EXPECT_EQ(parsed.options.ui_dir, "/tmp/ui");

  std::array<char*, 1> equals{d.data()};
  EXPECT_EQ(app::parse_options(equals).options.ui_dir, "/x");
  std::array<char*, 1> missing{b.data()};
  EXPECT_EQ(app::parse_options(missing).error, "--ui-dir needs a folder");
  std::array<char*, 1> unknown{e.data()};
  EXPECT_EQ(app::parse_options(unknown).error, "unknown option: --bogus");
}
