#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>

#include "ipc/blocking_pool.h"
#include "ipc/router.h"

using ipc::Json;

namespace {

struct Answer {
  bool ok = false;
  Json value;
};

// Dispatches one command and captures its (synchronous) answer.
std::optional<Answer> call(const ipc::Router& router, std::string_view name, const Json& args) {
  std::optional<Answer> answer;
  router.dispatch(name, args, ipc::Reply([&](bool ok, Json value) { answer = Answer{ok, value}; }));
  return answer;
}

ipc::Router echo_router(std::atomic<int>& runs) {
  ipc::Router router;
  router.add("echo", [&runs](const ipc::Args& args, ipc::Reply reply) {
    const auto path = args.text("path");
    const auto count = args.integer("count");
    ++runs;
    reply.ok(Json{{"path", path}, {"count", count}});
  });
  return router;
}

}  // namespace

TEST(Router, AnswersKnownCommand) {
  std::atomic<int> runs = 0;
  const auto router = echo_router(runs);
  const auto answer = call(router, "echo", {{"path", "a"}, {"count", 3}});
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(answer->value, (Json{{"path", "a"}, {"count", 3}}));
}

TEST(Router, RefusesWithoutRunningAnything) {
  struct Case {
    const char* name;
    Json args;
    const char* failure;
  };
  const Case cases[] = {
      {"nope", Json::object(), "unknown command: nope"},
      {"echo", Json::object(), "echo: argument 'path' is missing"},
      {"echo", {{"path", 5}, {"count", 1}}, "echo: argument 'path' must be a text, got number"},
      {"echo", {{"path", "a"}, {"count", 1.5}}, "echo: argument 'count' must be a whole number"},
      {"echo",
       {{"path", "a"}, {"count", "1"}},
       "echo: argument 'count' must be a whole number, got text"},
      {"echo", Json::array(), "echo: arguments must be a record, got list"},
  };
  for (const auto& c : cases) {
    std::atomic<int> runs = 0;
    const auto router = echo_router(runs);
    const auto answer = call(router, c.name, c.args);
    ASSERT_TRUE(answer) << c.failure;
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, c.failure);
    EXPECT_EQ(runs, 0);
  }
}

TEST(Router, EchoesAnUnknownNameOnlyUpTo80Characters) {
  const std::string e_acute = "\xC3\xA9";
  std::string accented_80;
  for (int i = 0; i < 80; ++i) accented_80 += e_acute;
  const std::pair<std::string, std::string> cases[] = {
      {std::string(80, 'x'), std::string(80, 'x')},
      {std::string(81, 'x'), std::string(80, 'x') + "\xE2\x80\xA6"},
      {std::string(1'000'000, 'x'), std::string(80, 'x') + "\xE2\x80\xA6"},
      {accented_80, accented_80},
      {accented_80 + e_acute + "tail", accented_80 + "\xE2\x80\xA6"},  // cut between characters
  };
  std::atomic<int> runs = 0;
  const auto router = echo_router(runs);
  for (const auto& [name, echoed] : cases) {
    const auto answer = call(router, name, Json::object());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value, "unknown command: " + echoed) << name.size();
  }
}

TEST(Args, PathRefusesANulWhichTheSystemWouldCut) {
  const Json args = {{"plain", "/tmp/Talk.txt"},
                     {"nul", std::string("/tmp/a\0/b.txt", 14)},
                     {"trailing", std::string("/tmp/Talk.txt\0", 14)}};
  const ipc::Args decoded("write_text_file", args);
  EXPECT_EQ(decoded.path("plain"), std::filesystem::path("/tmp/Talk.txt"));
  for (const char* key : {"nul", "trailing"}) {
    try {
      decoded.path(key);
      ADD_FAILURE() << key << " was accepted";
    } catch (const ipc::ArgumentError& error) {
      EXPECT_EQ(std::string(error.what()), "write_text_file: argument '" + std::string(key) +
                                               "' must not contain a NUL character");
    }
  }
}

TEST(Reply, OnlyFirstAnswerCountsAndDroppedReplyFails) {
  std::vector<std::pair<bool, Json>> seen;
  {
    ipc::Reply reply([&](bool ok, Json value) { seen.emplace_back(ok, value); });
    reply.ok(1);
    reply.fail("late");
  }
  {
    ipc::Reply forgotten([&](bool ok, Json value) { seen.emplace_back(ok, value); });
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(true, Json(1)));
  EXPECT_EQ(seen[1], std::make_pair(false, Json("command ended without an answer")));
}

TEST(BlockingPool, RunsTasksOffTheCallerAndSurvivesThrowingTask) {
  ipc::BlockingPool pool(2);
  std::promise<std::thread::id> where;
  pool.submit([] { throw std::runtime_error("boom"); });
  pool.submit([&] { where.set_value(std::this_thread::get_id()); });
  EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
}
