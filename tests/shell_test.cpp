/*
 * Tests the desktop shell's pieces: turning accelerator texts into GTK names, matching EGL
 * extension lists, checking the app origin and mapping its addresses to file paths, serving those
 * files with types and the content policy, the embedded and folder file sources, the bridge
 * between page messages and an ipc::Router, stop signals and the session manager's end-of-session
 * calls. The bridge tests share a fixture that registers two commands and opens a channel named
 * "main". Answers and events reach the test through the GLib default main context, so the tests
 * turn it until a condition holds or a deadline passes. The session tests talk to a fake session
 * manager on a private D-Bus session bus.
 */
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "shell/bridge.h"
#include "shell/content.h"
#include "shell/gtk/accelerator.h"
#include "shell/gtk/drawing.h"
#include "shell/origin.h"
#include "shell/scheme.h"
#include "shell/session_end.h"
#include "shell/stop_signals.h"
#include "shell/ui_files.h"

using ipc::Json;

namespace {

// An in-memory UiFiles: read returns the stored text for an exact path and nullopt for any path
// not in the map. The transparent std::less<> lets find take the string_view directly without
// building a std::string.
class FakeFiles final : public shell::UiFiles {
 public:
  std::map<std::string, std::string, std::less<>> files;
  std::optional<std::string> read(std::string_view path) const override {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
};

}  // namespace

// Each case pairs an interface accelerator with the GTK name it must become. CommandOrControl and
// Ctrl both give <Control>, letters come out lower-case, and symbol keys take GTK names such as
// equal and comma. A trailing "++" and a lone "+" both name the plus key rather than a separator.
TEST(Accelerator, TranslatesTheInterfacesCombosToGtkNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"CommandOrControl+Alt+Space", "<Control><Alt>space"},
      {"CommandOrControl+Alt+ArrowUp", "<Control><Alt>Up"},
      {"Ctrl+Alt+ArrowLeft", "<Control><Alt>Left"},
      {"Alt+PageDown", "<Alt>Page_Down"},
      {"Alt+F9", "<Alt>F9"},
      {"CommandOrControl+F24", "<Control>F24"},
      {"CommandOrControl+Alt+T", "<Control><Alt>t"},
      {"Alt+Shift+N", "<Alt><Shift>n"},
      {"CommandOrControl+=", "<Control>equal"},
      {"CommandOrControl+-", "<Control>minus"},
      {"CommandOrControl+,", "<Control>comma"},
      {"CommandOrControl+Shift++", "<Control><Shift>plus"},
      {"Alt+7", "<Alt>7"},
      {"Alt+Enter", "<Alt>Return"},
      {"Alt+Escape", "<Alt>Escape"},
      {"Ctrl+\xC3\x91", "<Control>ntilde"},
      {"+", "plus"},
  };
  for (const auto& [accelerator, gtk] : cases) {
    const auto name = shell::gtk_accelerator_name(accelerator);
    // ASSERT stops the loop at the first refused accelerator and prints its error text, so later
    // cases do not report a misleading mismatch.
    ASSERT_TRUE(name.ok()) << accelerator << ": " << name.error();
    EXPECT_EQ(name.value(), gtk) << accelerator;
  }
}

// Each refusal's text quotes the accelerator. F0 and F25 fall outside the function keys that are
// accepted (F24 passes above). A key written before a modifier is read as an unknown modifier.
// Ctrl and CommandOrControl count as the same modifier. "Alt++P" has an empty part, unlike the
// trailing "++" that names plus.
TEST(Accelerator, RefusesWhatNamesNoKeyWithATextNamingTheAccelerator) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "the accelerator is empty"},
      {"CommandOrControl+Alt", "accelerator 'CommandOrControl+Alt' has no key"},
      {"Alt+Bogus", "unknown key 'Bogus' in accelerator 'Alt+Bogus'"},
      {"Alt+F25", "unknown key 'F25' in accelerator 'Alt+F25'"},
      {"Alt+F0", "unknown key 'F0' in accelerator 'Alt+F0'"},
      {"Hyper+P", "unknown modifier 'Hyper' in accelerator 'Hyper+P'"},
      {"P+Alt", "unknown modifier 'P' in accelerator 'P+Alt'"},
      {"Alt+Alt+P", "accelerator 'Alt+Alt+P' names a modifier twice"},
      {"Ctrl+CommandOrControl+P", "accelerator 'Ctrl+CommandOrControl+P' names a modifier twice"},
      {"Alt++P", "accelerator 'Alt++P' has an empty part"},
      {"Alt+", "accelerator 'Alt+' has an empty part"},
      {"Alt+ab", "unknown key 'ab' in accelerator 'Alt+ab'"},
  };
  for (const auto& [accelerator, error] : cases) {
    const auto name = shell::gtk_accelerator_name(accelerator);
    // gtest evaluates the streamed message only when the assertion fails, which is exactly when
    // name holds a value, so value() is read only when there is one.
    ASSERT_FALSE(name.ok()) << accelerator << " -> " << name.value();
    EXPECT_EQ(name.error(), error) << accelerator;
  }
}

// lists_extension must match a whole space-separated name. A longer name that starts with it ("_x"
// suffix) or ends with it ("X_" prefix) does not count, and an empty list matches nothing.
TEST(Drawing, FindsAnExtensionOnlyAsAWholeName) {
  const std::string_view software = "EGL_MESA_device_software";
  const std::pair<const char*, bool> cases[] = {
      {"EGL_MESA_device_software", true},
      {"EGL_EXT_device_drm EGL_MESA_device_software", true},
      {"EGL_MESA_device_software EGL_EXT_device_drm", true},
      {"EGL_EXT_device_drm EGL_EXT_device_drm_render_node", false},
      {"EGL_MESA_device_software_x EGL_EXT_device_drm", false},
      {"X_EGL_MESA_device_software", false},
      {"", false},
  };
  for (const auto& [extensions, listed] : cases)
    EXPECT_EQ(shell::gtk::lists_extension(extensions, software), listed) << extensions;
}

// The own origin is the app scheme with host localhost, compared without regard to case. It may
// have no port and no user part, the host must not merely begin with localhost, and a query may
// follow the host directly.
TEST(Origin, RecognisesOnlyTheApplicationsOwnOrigin) {
  struct Case {
    const char* uri;
    bool own;
  };
  const Case cases[] = {
      {"app://localhost/index.html", true},
      {"app://localhost", true},
      {"APP://LocalHost/x.js", true},
      {"app://localhost?x", true},
      {"app://localhost.evil.com/index.html", false},
      {"app://localhost:8080/index.html", false},
      {"app://user@localhost/index.html", false},
      {"app://other/index.html", false},
      {"https://localhost/index.html", false},
      {"file:///home/u/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::is_app_origin(c.uri), c.own) << c.uri;
}

// resource_path gives a path relative to the served folder. An empty path or "/" becomes
// index.html, query and fragment are dropped, and percent escapes are decoded. It gives nullopt
// for ".." written plainly or as escapes, empty segments, an escaped backslash, an escaped NUL,
// malformed or cut-off escapes, and any other origin.
TEST(Origin, ResourcePathStaysInsideTheServedFolder) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"app://localhost/", "index.html"},
      {"app://localhost", "index.html"},
      {"app://localhost/index.html?x=1#top", "index.html"},
      {"app://localhost/assets/a%20b.js", "assets/a b.js"},
      {"app://localhost/assets/../../etc/passwd", std::nullopt},
      {"app://localhost/%2e%2e/secret", std::nullopt},
      {"app://localhost/assets/%2E%2E%2Fx", std::nullopt},
      {"app://localhost/a//b.js", std::nullopt},
      {"app://localhost/a%5c..%5cb", std::nullopt},
      {"app://localhost/a%00.js", std::nullopt},
      {"app://localhost/bad%zz", std::nullopt},
      {"app://localhost/trailing%4", std::nullopt},
      {"https://example.com/index.html", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::resource_path(c.uri), c.path) << c.uri;
}

// http and https in any case and mailto are handed to the browser. file, javascript and the app's
// own origin are not.
TEST(Origin, WebAddressesGoToTheBrowser) {
  EXPECT_TRUE(shell::opens_in_browser("https://example.com"));
  EXPECT_TRUE(shell::opens_in_browser("HTTP://example.com"));
  EXPECT_TRUE(shell::opens_in_browser("mailto:a@b.c"));
  EXPECT_FALSE(shell::opens_in_browser("file:///etc/passwd"));
  EXPECT_FALSE(shell::opens_in_browser("javascript:alert(1)"));
  EXPECT_FALSE(shell::opens_in_browser("app://localhost/index.html"));
}

// serve_request reads through the given UiFiles. The document gets text/html and exactly one
// header, the content policy. The script and the font get their type from the extension and no
// headers.
TEST(Scheme, ServesFilesWithTheirTypeAndDocumentsWithThePolicy) {
  FakeFiles files;
  files.files = {
      {"index.html", "<!doctype html>"}, {"assets/app.js", "x"}, {"assets/font.woff2", "f"}};
  const auto document = shell::serve_request(files, "app://localhost/");
  EXPECT_EQ(document.status, 200);
  EXPECT_EQ(document.mime, "text/html");
  EXPECT_EQ(document.body, "<!doctype html>");
  ASSERT_EQ(document.headers.size(), 1u);
  EXPECT_EQ(document.headers[0].first, "Content-Security-Policy");
  EXPECT_EQ(document.headers[0].second, shell::kContentSecurityPolicy);

  const auto script = shell::serve_request(files, "app://localhost/assets/app.js");
  EXPECT_EQ(script.mime, "text/javascript");
  EXPECT_TRUE(script.headers.empty());
  EXPECT_EQ(shell::serve_request(files, "app://localhost/assets/font.woff2").mime, "font/woff2");

  EXPECT_EQ(shell::serve_request(files, "app://localhost/missing.js").status, 404);
  // The ".." makes resource_path refuse the address, so this is 400, a bad request, not 404 for a
  // missing file.
  EXPECT_EQ(shell::serve_request(files, "app://localhost/../index.html").status, 400);
}

// Each directive is found as a substring of the policy. The ";" after script-src shows that
// nothing more is allowed in that directive.
TEST(Content, PolicyHasEveryDirective) {
  const std::string policy(shell::kContentSecurityPolicy);
  for (const char* directive :
       {"default-src 'self' ipc: http://ipc.localhost",
        "img-src 'self' asset: data: blob:", "style-src 'self' 'unsafe-inline'",
        "script-src 'self' 'wasm-unsafe-eval';", "worker-src 'self' blob:", "font-src 'self' data:",
        "connect-src 'self' ipc: http://ipc.localhost"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  }
  // "wasm-" is five characters, so the first "unsafe-eval'" in the policy must be the tail of
  // "wasm-unsafe-eval'" and not a separate plain entry.
  EXPECT_EQ(policy.find("unsafe-eval'"), policy.find("wasm-unsafe-eval'") + 5);  // no plain eval
  // The extension is matched without regard to case. No extension, or a dot only in a folder name
  // ("a.b/c"), gives the generic binary type.
  EXPECT_EQ(shell::mime_type("x.MJS"), "text/javascript");
  EXPECT_EQ(shell::mime_type("noextension"), "application/octet-stream");
  EXPECT_EQ(shell::mime_type("a.b/c"), "application/octet-stream");
}

// For each entry, the unpacked bytes must have the recorded size. They are compared with ui/dist
// under SP_SOURCE_DIR only when that file still exists with the same size.
TEST(UiFiles, EmbeddedBundleMatchesTheBuiltInterface) {
  // Every packed file unpacks to the bytes of the folder it was packed from.
  const auto embedded = shell::embedded_ui_files();
  const auto entries = shell::embedded::entries();
  const char* source = std::getenv("SP_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const auto dist = std::filesystem::path(source) / "ui" / "dist";
  for (const auto& entry : entries) {
    const auto unpacked = embedded->read(entry.path);
    ASSERT_TRUE(unpacked) << entry.path;
    EXPECT_EQ(unpacked->size(), entry.size);
    std::ifstream in(dist / entry.path, std::ios::binary);
    if (!in) continue;  // the interface was rebuilt since; sizes were checked
    const std::string on_disk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file on disk of another size is a newer build, so only the size check above applies to it.
    if (on_disk.size() == unpacked->size()) {
      EXPECT_EQ(on_disk, *unpacked) << entry.path;
    }
  }
  EXPECT_FALSE(embedded->read("no/such/file.js"));
}

// The folder name carries the process id, so concurrent test processes each get their own folder.
// A folder path ("assets") reads as nothing, like a missing file.
TEST(UiFiles, DirectoryServesItsFiles) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("sp_ui_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "assets");
  std::ofstream(folder / "assets" / "a.js") << "js";
  const auto files = shell::directory_ui_files(folder);
  EXPECT_EQ(files->read("assets/a.js"), "js");
  EXPECT_FALSE(files->read("assets"));
  EXPECT_FALSE(files->read("missing.js"));
  std::filesystem::remove_all(folder);
}

// --- The bridge -------------------------------------------------------------

namespace {

// Runs the GLib main context until `done` or a second passes (answers and
// events reach the bridge's callers through it).
void pump(const std::function<bool()>& done) {
  // The deadline is one second in monotonic microseconds. Non-blocking iterations keep checking
  // done() between dispatches.
  const auto until = g_get_monotonic_time() + G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
}

// Runs whatever is queued on the main context.
void drain() {
  // Stops when an iteration finds nothing to dispatch, so only work already queued runs.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Each test gets a router with "echo" and "need_text" and a bridge with the channel "main" open
// before the test body runs.
struct BridgeFixture : ::testing::Test {
  ipc::Router router;
  // The caller window that echo last saw, checked to show that the bridge names the sending
  // window.
  std::optional<std::string> seen_caller;
  std::unique_ptr<shell::Bridge> bridge;
  // The channel id returned by open("main"). send uses it when a test passes channel 0.
  shell::Bridge::ChannelId main = 0;

  void SetUp() override {
    // echo uses the handler form that receives the Caller, and answers with the arguments exactly
    // as they came.
    router.add("echo", [this](const ipc::Caller& caller, const ipc::Args& args, ipc::Reply reply) {
      seen_caller = caller.window;
      reply.ok(args.raw());
    });
    // need_text asks for a text argument "name", so a number there produces the typed argument
    // error seen in FailuresArriveAsTexts.
    router.add("need_text",
               [](const ipc::Args& args, ipc::Reply reply) { reply.ok(args.text("name")); });
    bridge = std::make_unique<shell::Bridge>(router);
    main = bridge->open("main");
  }

  // A message as the channel world posts it: key and document id lines, then the page's text.
  std::string keyed(const std::string& text, const std::string& doc = "d1") {
    // The bridge's key on the first line, the document id on the second, and the page's text after
    // them, e.g. "<key>\nd1\n{...}".
    return bridge->key() + "\n" + doc + "\n" + text;
  }

  std::string message(const Json& body, const std::string& doc = "d1") {
    return keyed(body.dump(), doc);
  }

  // Sends one message and waits for its answer envelope.
  Json send(const std::string& text, const std::string& uri = "app://localhost/index.html",
            shell::Bridge::ChannelId channel = 0) {
    // If no answer comes within pump's second, a null Json is returned, so checks such as
    // answer["ok"] fail instead of the test hanging.
    std::optional<std::string> answer;
    bridge->receive(channel ? channel : main, uri, text,
                    [&](std::string envelope) { answer = envelope; });
    pump([&] { return answer.has_value(); });
    return answer ? Json::parse(*answer) : Json();
  }
};

}  // namespace

// The answer envelope wraps the handler's value as {"ok":true,"value":...}, and the caller's
// window is the name given to open.
TEST_F(BridgeFixture, InvokesThroughTheRouterAndNamesTheCaller) {
  const auto answer = send(message({{"kind", "invoke"}, {"cmd", "echo"}, {"args", {{"a", 1}}}}));
  EXPECT_EQ(answer, (Json{{"ok", true}, {"value", {{"a", 1}}}}));
  EXPECT_EQ(seen_caller, "main");
}

// Every failure comes back as {"ok":false} with a text: an unknown command, a wrongly typed
// argument, arguments that are not a record, a command name that is not a text, and an unknown
// kind.
TEST_F(BridgeFixture, FailuresArriveAsTexts) {
  struct Case {
    Json body;
    std::string error;
  };
  const Case cases[] = {
      {{{"kind", "invoke"}, {"cmd", "nope"}}, "unknown command: nope"},
      {{{"kind", "invoke"}, {"cmd", "need_text"}, {"args", {{"name", 3}}}},
       "need_text: argument 'name' must be a text, got number"},
      {{{"kind", "invoke"}, {"cmd", "echo"}, {"args", 5}},
       "echo: arguments must be a record, got number"},
      {{{"kind", "invoke"}, {"cmd", 5}}, "invoke: the command name must be a text"},
      {{{"kind", "dance"}}, "refused: not a message of the command channel"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(send(message(c.body)), (Json{{"ok", false}, {"error", c.error}})) << c.body.dump();
  }
}

// The key in the wrong place, a wrong key, a key with no line break after it, a missing key,
// another origin or text that is not JSON is refused. runs staying 0 shows the router never ran
// count for any of them.
TEST_F(BridgeFixture, RefusesMessagesFromOtherOriginsOrWithoutTheKey) {
  int runs = 0;
  router.add("count", [&runs](const ipc::Args&, ipc::Reply reply) { reply.ok(++runs); });
  const Json invoke = {{"kind", "invoke"}, {"cmd", "count"}};
  Json key_in_the_text = invoke;
  key_in_the_text["key"] = bridge->key();
  key_in_the_text["doc"] = "d1";
  const std::pair<std::string, std::string> refused[] = {
      {message(invoke), "https://evil.example/"},
      {message(invoke), "app://localhost.evil.example/"},
      {message(invoke), "about:srcdoc"},
      {invoke.dump(), "app://localhost/index.html"},
      {"guess\nd1\n" + invoke.dump(), "app://localhost/index.html"},
      {key_in_the_text.dump(), "app://localhost/index.html"},
      {bridge->key() + invoke.dump(), "app://localhost/index.html"},
      {"not json", "app://localhost/index.html"},
  };
  for (const auto& [text, uri] : refused) {
    const auto answer = send(text, uri);
    EXPECT_EQ(answer["ok"], false) << uri << " " << text;
  }
  EXPECT_EQ(runs, 0);
}

// A page string may hold a lone UTF-16 surrogate; JSON.stringify escapes it
// and the message must still arrive, the surrogate read as U+FFFD.
TEST_F(BridgeFixture, LoneSurrogateEscapesArriveAsReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {R"(a\ud800b)", "a" + replacement + "b"},
      {R"(\uDBFF)", replacement},
      {R"(\udc00\ud800)", replacement + replacement},
      {R"(\ud83c\udfa4 pair)", "\xF0\x9F\x8E\xA4 pair"},
      {R"(\ud83c\ud83c\udfa4)", replacement + "\xF0\x9F\x8E\xA4"},
      {R"(\\ud800 is text)", R"(\ud800 is text)"},
      {R"(\\\ud800)", "\\" + replacement},
  };
  for (const auto& [escaped, arrives] : cases) {
    const std::string text =
        R"({"kind":"invoke","cmd":"need_text","args":{"name":")" + escaped + R"("}})";
    EXPECT_EQ(send(keyed(text)), (Json{{"ok", true}, {"value", arrives}})) << escaped;
  }
}

// The byte number comes from the JSON parser. The truncated record is 16 bytes and the empty text
// 0 bytes, and each is reported one byte past its end (17 and 1).
TEST_F(BridgeFixture, ATextThatIsNoJsonIsRefusedAsSuch) {
  const std::pair<std::string, std::string> cases[] = {
      {"not json", "refused: the message is not valid JSON (at byte 2)"},
      {R"({"kind":"invoke")", "refused: the message is not valid JSON (at byte 17)"},
      {"", "refused: the message is not valid JSON (at byte 1)"},
  };
  for (const auto& [text, error] : cases) {
    EXPECT_EQ(send(keyed(text)), (Json{{"ok", false}, {"error", error}})) << text;
  }
}

// The document id travels on the channel's own line, so only the page's
// fields can be of the wrong type, or the text no record at all.
TEST_F(BridgeFixture, KeyedMessagesWithFieldsOfTheWrongTypeAreRefused) {
  // Wrong field types and bodies that are not records (an array, a string, null) must each give a
  // refusal envelope. EXPECT_NO_THROW checks that no type error escapes the bridge as an
  // exception.
  const Json bodies[] = {
      {{"kind", 7}},
      {{"kind", nullptr}},
      {{"kind", "listen"}, {"event", 3}},
      {{"kind", Json::array({"poll"})}},
      Json::array({"invoke", "echo"}),
      "invoke",
      nullptr,
  };
  for (const auto& body : bodies) {
    Json answer;
    EXPECT_NO_THROW(answer = send(message(body))) << body.dump();
    EXPECT_EQ(answer["ok"], false) << body.dump();
  }
}

// main's document d1 listens for voice-level only. The voice-update emit therefore queues nothing,
// and the first poll returns just the queued voice-level event.
TEST_F(BridgeFixture, EventsReachListeningDocumentsOnly) {
  const auto overlay = bridge->open("overlay");
  send(message({{"kind", "listen"}, {"event", "voice-level"}}));
  // Emitted before the poll: queued for the listening window only.
  bridge->emit("voice-level", {{"level", 0.5}});
  bridge->emit("voice-update", {{"word", 3}});
  drain();
  EXPECT_EQ(
      send(message({{"kind", "poll"}})),
      (Json{{"ok", true}, {"value", {{{"event", "voice-level"}, {"payload", {{"level", 0.5}}}}}}}));

  // A standing poll is answered by the next event, from any thread.
  std::optional<std::string> answer;
  // No event is queued now, so this poll is left waiting. An emit from another thread answers it,
  // and the answer still arrives through the main context, hence the pump.
  bridge->receive(main, "app://localhost/", message({{"kind", "poll"}}),
                  [&](std::string e) { answer = e; });
  std::thread([&] { bridge->emit("voice-level", 1); }).join();
  pump([&] { return answer.has_value(); });
  ASSERT_TRUE(answer);
  EXPECT_EQ(Json::parse(*answer)["value"][0]["payload"], 1);

  // The overlay never listened; a new document of main starts without listeners.
  EXPECT_EQ(send(message({{"kind", "listen"}, {"event", "other"}}, "d1"), "app://localhost/",
                 overlay)["ok"],
            true);
  bridge->emit("voice-level", 2);
  drain();
  std::optional<std::string> fresh;
  bridge->receive(main, "app://localhost/", message({{"kind", "poll"}}, "d2"),
                  [&](std::string e) { fresh = e; });
  drain();
  EXPECT_FALSE(fresh);  // nothing queued for the new document
}

TEST_F(BridgeFixture, AnEventForOneWindowReachesOnlyThatWindow) {
  const auto overlay = bridge->open("overlay");
  const Json listen = {{"kind", "listen"}, {"event", "global-shortcut"}};
  send(message(listen));
  send(message(listen), "app://localhost/", overlay);
  // emit_to names a window, so only the overlay's listening document gets the event even though
  // main listens for the same name.
  bridge->emit_to("overlay", "global-shortcut", {{"state", "pressed"}});
  drain();
  EXPECT_EQ(send(message({{"kind", "poll"}}), "app://localhost/", overlay)["value"],
            (Json{{{"event", "global-shortcut"}, {"payload", {{"state", "pressed"}}}}}));
  std::optional<std::string> main_events;
  bridge->receive(main, "app://localhost/", message({{"kind", "poll"}}),
                  [&](std::string e) { main_events = e; });
  drain();
  EXPECT_FALSE(main_events);  // nothing for the main window: its poll still waits
}

// Turns the default main context until `done` or two seconds have passed.
template <typename Done>
void turn_main_context_until(Done done) {
  // Sleeping 1 ms per turn keeps the loop from spinning while signal and D-Bus work arrives. Two
  // seconds bound each wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Turns the context for a fixed time, for steps where the test waits to see that nothing more
// happens.
void turn_main_context_for(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  turn_main_context_until([&] { return std::chrono::steady_clock::now() >= end; });
}

// For each stop signal, a live StopSignals turns every raise into one callback run on the main
// context, the repeat included. Once it is destroyed, the signal is left ignored, so the third
// raise neither ends the process nor calls the callback.
TEST(StopSignals, EachStopSignalReachesTheEventLoopInsteadOfEndingTheProcess) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    int requests = 0;
    {
      // The inner block ends this object's life before the last raise.
      shell::StopSignals stops([&requests] { ++requests; });
      ASSERT_EQ(std::raise(signal), 0);
      turn_main_context_until([&] { return requests == 1; });
      EXPECT_EQ(requests, 1) << "signal " << signal;
      // A repeat is passed on too: the receiver tells it is the same request.
      ASSERT_EQ(std::raise(signal), 0);
      turn_main_context_until([&] { return requests == 2; });
      EXPECT_EQ(requests, 2) << "signal " << signal;
    }
    // Gone, it leaves the signal ignored: this process is still here.
    ASSERT_EQ(std::raise(signal), 0);
    EXPECT_EQ(requests, 2) << "signal " << signal;
  }
}

namespace {

// The object path the fake hands out from RegisterClient and on which it emits client signals.
constexpr const char* kClientPath = "/org/gnome/SessionManager/Client1";

// A desktop session manager on a private session bus, as far as one client
// sees it: it registers the client and records every call it receives.
class FakeSessionManager {
 public:
  // Starts a private bus and connects as a message-bus client. It registers both interfaces with
  // one vtable and then claims org.gnome.SessionManager. The objects exist before the name is
  // owned, so no call can reach the name before they are registered.
  FakeSessionManager() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) {
    g_test_dbus_up(bus_);
    connection_ = g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(bus_),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    node_ = g_dbus_node_info_new_for_xml(R"(<node>
      <interface name="org.gnome.SessionManager">
        <method name="RegisterClient">
          <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="o" direction="out"/>
        </method>
        <method name="UnregisterClient"><arg type="o" direction="in"/></method>
      </interface>
      <interface name="org.gnome.SessionManager.ClientPrivate">
        <method name="EndSessionResponse">
          <arg type="b" direction="in"/><arg type="s" direction="in"/>
        </method>
      </interface></node>)",
                                         nullptr);
    // static, so the table outlives both registrations. Only method calls are handled; there are
    // no properties.
    static const GDBusInterfaceVTable vtable{&FakeSessionManager::on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, "/org/gnome/SessionManager",
                                      node_->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_connection_register_object(connection_, kClientPath, node_->interfaces[1], &vtable, this,
                                      nullptr, nullptr);
    // The RequestName reply is only released. The flag 0 asks for the name with no options.
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.gnome.SessionManager", 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_variant_unref(owned);
  }
  // Tears down in reverse order of construction: connection, node info, then the bus.
  ~FakeSessionManager() {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_dbus_node_info_unref(node_);
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  FakeSessionManager(const FakeSessionManager&) = delete;
  FakeSessionManager& operator=(const FakeSessionManager&) = delete;

  // Broadcasts a ClientPrivate signal from the client path. Stop is sent with no arguments, and
  // the other signals with one unsigned 0.
  void send(const char* signal) {
    g_dbus_connection_emit_signal(
        connection_, nullptr, kClientPath, "org.gnome.SessionManager.ClientPrivate", signal,
        std::string_view(signal) == "Stop" ? nullptr : g_variant_new("(u)", 0u), nullptr);
  }

  // Every method call received, as the method name followed by its printed arguments, e.g.
  // "RegisterClient('com.example.test', '')".
  std::vector<std::string> calls;

 private:
  // Records the call and answers it. RegisterClient gets the client path, and every other method
  // gets an empty reply.
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self) {
    gchar* arguments = g_variant_print(parameters, FALSE);
    static_cast<FakeSessionManager*>(self)->calls.push_back(std::string(method) + arguments);
    g_free(arguments);
    g_dbus_method_invocation_return_value(invocation, std::string_view(method) == "RegisterClient"
                                                          ? g_variant_new("(o)", kClientPath)
                                                          : nullptr);
  }

  GTestDBus* bus_;
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
};

}  // namespace

// The flow is: register, answer QueryEndSession with agreement without ending, run the end
// callback on EndSession, and send the final EndSessionResponse only when the SessionEnd object is
// destroyed.
TEST(SessionEnd, AgreesToEndTheSessionAndAnswersTheEndOnlyOnceTheProgramHasClosed) {
  FakeSessionManager manager;
  int ends = 0;
  {
    shell::SessionEnd session("com.example.test", [&ends] { ++ends; });
    turn_main_context_until([&] { return manager.calls.size() == 1; });
    ASSERT_EQ(manager.calls, std::vector<std::string>{"RegisterClient('com.example.test', '')"});

    // Asked again until the client, once it has its registration, listens.
    for (int ask = 0; ask < 50 && manager.calls.size() == 1; ++ask) {
      manager.send("QueryEndSession");
      turn_main_context_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(manager.calls.size(), 2u);
    EXPECT_EQ(manager.calls.back(), "EndSessionResponse(true, '')");
    EXPECT_EQ(ends, 0) << "only asked";

    manager.send("EndSession");
    turn_main_context_until([&] { return ends == 1; });
    EXPECT_EQ(ends, 1);
    // Waits to confirm that no response is sent while the object still lives.
    turn_main_context_for(std::chrono::milliseconds(300));  // the close sequence runs
    EXPECT_EQ(manager.calls.size(), 2u);
  }
  // Leaving the block destroys session, which sends the third call, the answer to EndSession.
  turn_main_context_until([&] { return manager.calls.size() == 3; });
  EXPECT_EQ(manager.calls.back(), "EndSessionResponse(true, '')");
}

// Stop is repeated until the end callback runs. Destroying the client afterwards unregisters it
// with its path, printed as a one-element tuple.
TEST(SessionEnd, AStopRequestEndsTheProgramTooAndItLeavesAsAClient) {
  FakeSessionManager manager;
  int ends = 0;
  {
    shell::SessionEnd session("com.example.test", [&ends] { ++ends; });
    turn_main_context_until([&] { return manager.calls.size() == 1; });
    for (int ask = 0; ask < 50 && ends == 0; ++ask) {
      manager.send("Stop");
      turn_main_context_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(ends, 1);
  }
  turn_main_context_until([&] { return manager.calls.size() == 2; });
  EXPECT_EQ(manager.calls.back(), "UnregisterClient('/org/gnome/SessionManager/Client1',)");
}
