#include "app/startup.h"

#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/config.h"
#include "app/options.h"
#include "shell/event_loop.h"

namespace app {
namespace {

int fail(const std::string& reason) {
  std::fprintf(stderr, "error while running %s: %s\n", config::kProductName, reason.c_str());
  return 1;
}

}  // namespace

int run(int argc, char** argv) {
  if (!shell::init_toolkit(argc, argv)) return fail("cannot open the display");
  const std::span<char* const> arguments(argv + 1,
                                         static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  const auto parsed = parse_options(arguments);
  if (parsed.error) {
    std::fprintf(stderr, "%s\nusage: stelvane-prompter [--ui-dir PATH] [--automation]\n",
                 parsed.error->c_str());
    return 2;
  }
  try {
    Application application(parsed.options,
                            std::vector<std::string>(arguments.begin(), arguments.end()));
    if (application.build() == Application::Start::AlreadyRunning) return 0;
    application.run();
    return 0;
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

}  // namespace app
