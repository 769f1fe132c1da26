/*
 * Exercises a command router that looks up handlers by name, decodes their arguments and delivers
 * each outcome through a Reply callback carrying an ok flag and a JSON value. The tests dispatch
 * synchronously and capture the first invocation of that callback. Argument, authority and
 * unknown-name refusals therefore show up as ok=false with a text message, and handler side
 * effects are counted to show that a refusal runs nothing. Nested record decoding is checked
 * through a sample plan command whose failures name the full field path. Reply's one-answer rule,
 * and a blocking worker pool's thread and priority behaviour, are tested separately.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "ipc/blocking_pool.h"
#include "ipc/record.h"
#include "ipc/router.h"

using ipc::Json;

namespace {

// One captured outcome: ok tells success from failure, and value holds either the handler's result
// or the failure text.
struct Answer {
  bool ok = false;
  Json value;
};

// Dispatches one command and captures its (synchronous) answer.
std::optional<Answer> call(const ipc::Router& router, std::string_view name, const Json& args) {
  // The reply lambda writes into this local by reference, so it stays empty unless the answer
  // arrives before dispatch returns; the tests assert on that.
  std::optional<Answer> answer;
  router.dispatch(name, args, ipc::Reply([&](bool ok, Json value) { answer = Answer{ok, value}; }));
  return answer;
}

// Builds a router whose single echo command reads path as text and count as an integer, sends both
// back, and increments runs once per execution; the caller's counter must outlive the router
// because the handler captures it by reference.
ipc::Router echo_router(std::atomic<int>& runs) {
  ipc::Router router;
  router.add("echo", [&runs](const ipc::Args& args, ipc::Reply reply) {
    const auto path = args.text("path");
    const auto count = args.integer("count");
    // Counted only after both reads have succeeded, so a refused argument leaves runs at zero.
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

// Each case gives the command name, its arguments and the exact text expected as the answer value.
// An unknown name, a missing or wrongly typed argument, a fractional or text count, and a list in
// place of a record must all be refused.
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
    // A fresh counter and router per case keep the zero-run check from being satisfied or spoiled
    // by an earlier case.
    std::atomic<int> runs = 0;
    const auto router = echo_router(runs);
    const auto answer = call(router, c.name, c.args);
    ASSERT_TRUE(answer) << c.failure;
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, c.failure);
    EXPECT_EQ(runs, 0);
  }
}

TEST(Router, PassesTheCallerAndRefusesWhatItsWindowMayNotCall) {
  ipc::Router router;
  std::vector<std::string> ran;
  router.add("whoami", [&ran](const ipc::Caller& caller, const ipc::Args&, ipc::Reply reply) {
    ran.push_back("whoami");
    reply.ok(caller.window);
  });
  router.add("secret", [&ran](const ipc::Args&, ipc::Reply reply) {
    ran.push_back("secret");
    reply.ok();
  });
  // The authority sees the command name and the caller before the handler runs; returning false
  // refuses the call with a message naming the command and the window.
  router.set_authority([](std::string_view command, const ipc::Caller& caller) {
    // Worked: overlay asking for secret gives false || false, so it is refused; overlay asking for
    // whoami passes because the command is not secret; main passes every command.
    return caller.window == "main" || command != "secret";
  });
  // value_or(Answer{}) turns a missing reply into ok=false with a null value, so a silent dispatch
  // fails the expectations instead of dereferencing an empty optional.
  const auto from = [&router](std::string window, std::string_view name) {
    std::optional<Answer> answer;
    router.dispatch(ipc::Caller{std::move(window)}, name, Json::object(),
                    ipc::Reply([&](bool ok, Json value) {
                      answer = Answer{ok, value};
                    }));
    return answer.value_or(Answer{});
  };
  EXPECT_EQ(from("overlay", "whoami").value, "overlay");
  const auto refused = from("overlay", "secret");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "secret is not allowed in the overlay window");
  // Only whoami ran, confirming the refused secret handler was never entered.
  EXPECT_EQ(ran, std::vector<std::string>{"whoami"});
  EXPECT_TRUE(from("main", "secret").ok);
  // Dispatch without a Caller is expected to pass the authority and to hand handlers an empty
  // window name.
  EXPECT_TRUE(call(router, "secret", Json::object())->ok);  // from the core itself
  EXPECT_EQ(call(router, "whoami", Json::object())->value, "");
}

namespace {

// A nested record as a command might take it:
//   {title: text, scale: number, options?: {loud?: flag, note?: text},
//    items: [{name: text, tags?: [text]}]}
Json decode_plan(const ipc::Args& args) {
  // Fields read through the record and its nested records report failures with their path, such as
  // items[1].name or options.loud, as the Record test below expects.
  const auto plan = ipc::Record::of(args);
  // Taken even when options is absent or null; the test expects its optional readers then give
  // nothing, so loud defaults to false and note to a dash.
  const auto options = plan.optional_record("options");
  Json items = Json::array();
  for (const auto& item : plan.records("items")) {
    Json tags = Json::array();
    // tags is optional: when find_value reports it missing, the empty list stays. The test expects
    // a null tags to come out as an empty list too.
    if (item.find_value("tags")) tags = item.texts("tags");
    items.push_back({{"name", item.text("name")}, {"tags", tags}});
  }
  return {{"title", plan.text("title")},
          {"scale", plan.number("scale")},
          {"loud", options.optional_flag("loud").value_or(false)},
          {"note", options.optional_text("note").value_or("-")},
          {"items", items}};
}

}  // namespace

// Unknown names are echoed in the refusal up to 80 characters, with a fixed marker appended when
// the name is longer; characters, not bytes, are counted.
TEST(Router, EchoesAnUnknownNameOnlyUpTo80Characters) {
  const std::string e_acute = "\xC3\xA9";
  std::string accented_80;
  // Eighty two-byte characters make 160 bytes, so a byte-based cut would wrongly shorten this
  // name.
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
    // Streaming the name's byte size identifies the failing case without printing a million
    // characters.
    EXPECT_EQ(answer->value, "unknown command: " + echoed) << name.size();
  }
}

// path() must refuse a NUL byte anywhere, including one at the very end, with an ArgumentError
// naming the command and key.
TEST(Args, PathRefusesANulWhichTheSystemWouldCut) {
  // The length-taking string constructor keeps the NUL bytes that converting the bare literal
  // would stop at.
  const Json args = {{"plain", "/tmp/Talk.txt"},
                     {"nul", std::string("/tmp/a\0/b.txt", 14)},
                     {"trailing", std::string("/tmp/Talk.txt\0", 14)}};
  const ipc::Args decoded("write_text_file", args);
  EXPECT_EQ(decoded.path("plain"), std::filesystem::path("/tmp/Talk.txt"));
  for (const char* key : {"nul", "trailing"}) {
    // Reaching ADD_FAILURE means path() returned instead of throwing ArgumentError.
    try {
      decoded.path(key);
      ADD_FAILURE() << key << " was accepted";
    } catch (const ipc::ArgumentError& error) {
      EXPECT_EQ(std::string(error.what()), "write_text_file: argument '" + std::string(key) +
                                               "' must not contain a NUL character");
    }
  }
}

// Each case holds the arguments, then either the decoded JSON or the failure text, and whether the
// answer should be ok; decoded serves both roles because a refusal puts its message in the answer
// value.
TEST(Record, DecodesNestedRecordsAndNamesTheFieldPathOnFailure) {
  const Json good_item = {{"name", "a"}};
  struct Case {
    Json args;
    Json decoded;  // or the failure text
    bool ok;
  };
  const Case cases[] = {
      {{{"title", "t"}, {"scale", 2}, {"items", Json::array()}},
       {{"title", "t"}, {"scale", 2.0}, {"loud", false}, {"note", "-"}, {"items", Json::array()}},
       true},
      // null reads as absent for optional fields
      {{{"title", "t"},
        {"scale", 0.5},
        {"options", {{"loud", true}, {"note", nullptr}}},
        {"items", {{{"name", "x"}, {"tags", {"p", "q"}}}, {{"name", "y"}, {"tags", nullptr}}}}},
       {{"title", "t"},
        {"scale", 0.5},
        {"loud", true},
        {"note", "-"},
        {"items",
         {{{"name", "x"}, {"tags", {"p", "q"}}}, {{"name", "y"}, {"tags", Json::array()}}}}},
       true},
      {{{"title", "t"}, {"scale", 1}, {"options", nullptr}, {"items", {good_item}}},
       {{"title", "t"},
        {"scale", 1.0},
        {"loud", false},
        {"note", "-"},
        {"items", {{{"name", "a"}, {"tags", Json::array()}}}}},
       true},
      {{{"scale", 1}, {"items", Json::array()}}, "plan: argument 'title' is missing", false},
      {{{"title", nullptr}, {"scale", 1}, {"items", Json::array()}},
       "plan: argument 'title' must be a text, got null",
       false},
      {{{"title", "t"}, {"scale", "big"}, {"items", Json::array()}},
       "plan: argument 'scale' must be a number, got text",
       false},
      {{{"title", "t"}, {"scale", 1}, {"items", {{"name", "a"}}}},
       "plan: argument 'items' must be a list, got record",
       false},
      {{{"title", "t"}, {"scale", 1}, {"items", {good_item, 7}}},
       "plan: argument 'items[1]' must be a record, got number",
       false},
      {{{"title", "t"}, {"scale", 1}, {"items", {good_item, Json::object()}}},
       "plan: argument 'items[1].name' is missing",
       false},
      {{{"title", "t"}, {"scale", 1}, {"items", {{{"name", "a"}, {"tags", {"p", 3}}}}}},
       "plan: argument 'items[0].tags' must be a list of texts",
       false},
      {{{"title", "t"}, {"scale", 1}, {"items", {{{"name", "a"}, {"tags", "p"}}}}},
       "plan: argument 'items[0].tags' must be a list of texts",
       false},
      {{{"title", "t"}, {"scale", 1}, {"options", {{"loud", "yes"}}}, {"items", Json::array()}},
       "plan: argument 'options.loud' must be a flag, got text",
       false},
      {{{"title", "t"}, {"scale", 1}, {"options", 3}, {"items", Json::array()}},
       "plan: argument 'options' must be a record, got number",
       false},
  };
  // A new router per case registers the plan command, whose handler replies with decode_plan's
  // result; the cases expect decoding failures to reach the answer as refusals.
  for (const auto& c : cases) {
    ipc::Router router;
    router.add("plan",
               [](const ipc::Args& args, ipc::Reply reply) { reply.ok(decode_plan(args)); });
    const auto answer = call(router, "plan", c.args);
    // Dumping the arguments labels which case failed.
    ASSERT_TRUE(answer) << c.args.dump();
    EXPECT_EQ(answer->ok, c.ok) << c.args.dump();
    EXPECT_EQ(answer->value, c.decoded) << c.args.dump();
  }
}

// Reply keeps only its first answer and, when destroyed unanswered, reports a failure on its own.
TEST(Reply, OnlyFirstAnswerCountsAndDroppedReplyFails) {
  std::vector<std::pair<bool, Json>> seen;
  {
    // ok(1) is delivered; the later fail is expected to be ignored, leaving a single entry from
    // this block.
    ipc::Reply reply([&](bool ok, Json value) { seen.emplace_back(ok, value); });
    reply.ok(1);
    reply.fail("late");
  }
  {
    // Leaving this scope destroys the Reply without an answer, which must produce the second
    // entry.
    ipc::Reply forgotten([&](bool ok, Json value) { seen.emplace_back(ok, value); });
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(true, Json(1)));
  EXPECT_EQ(seen[1], std::make_pair(false, Json("command ended without an answer")));
}

// Two workers; the first task throws, yet the second is still expected to run on a thread other
// than the test's own, and get() blocks until it does.
TEST(BlockingPool, RunsTasksOffTheCallerAndSurvivesThrowingTask) {
  ipc::BlockingPool pool(2);
  std::promise<std::thread::id> where;
  pool.submit([] { throw std::runtime_error("boom"); });
  pool.submit([&] { where.set_value(std::this_thread::get_id()); });
  EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
}

// The calling thread's scheduling priority, larger for a thread that yields
// more readily (a nice value on Linux, the opposite of Windows' levels).
int own_yielding() {
#ifdef _WIN32
  // Windows levels grow with urgency, so negating them makes a larger result mean a more yielding
  // thread, matching the Linux sign.
  return -GetThreadPriority(GetCurrentThread());
#else
  // getpriority with PRIO_PROCESS and a thread id from gettid reads this single thread's value
  // rather than the whole process's.
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
#endif
}

// A normal pool must leave its worker at the caller's priority, and a background pool must make
// its worker yield more readily than the caller.
TEST(BlockingPool, BackgroundWorkersYieldToTheRestOfTheProcessAndOthersDoNot) {
  const int callers = own_yielding();
  for (const auto priority :
       {ipc::BlockingPool::Priority::normal, ipc::BlockingPool::Priority::background}) {
    ipc::BlockingPool pool(1, priority);
    std::promise<int> workers;
    // Read inside the task so the value is the worker thread's own.
    pool.submit([&] { workers.set_value(own_yielding()); });
    if (priority == ipc::BlockingPool::Priority::normal) {
      EXPECT_EQ(workers.get_future().get(), callers);
    } else {
      EXPECT_GT(workers.get_future().get(), callers);
    }
  }
}
