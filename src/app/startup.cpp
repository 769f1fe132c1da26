/*
 * Runs the program from its arguments to its exit status. A terminal answer is printed before any
 * display is opened, and the program then ends with 0. Otherwise the toolkit is started, the
 * options are parsed, and the Application is built and run. The statuses are 0 for a finished run
 * or an instance that is already running, 1 for a failure printed with the product name, and 2 for
 * bad options, printed with the usage text.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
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

// argv[0] is the program's own name and is skipped; an argc of 0 gives an empty span rather than a
// negative size.
std::span<char* const> program_arguments(int argc, char** argv) {
  return {argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)};
}

}  // namespace

int run(int argc, char** argv) {
  if (const auto answer = terminal_answer(program_arguments(argc, argv))) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  if (!shell::init_toolkit(argc, argv)) return fail("cannot open the display");
  const auto arguments = program_arguments(argc, argv);  // without the toolkit's own
  const auto parsed = parse_options(
      arguments, automation_permission(config::kPackaged, std::getenv(kAutomationVariable)));
  if (parsed.error) {
    std::fprintf(stderr, "%s\n%s\n", parsed.error->c_str(), kUsage);
    return 2;
  }
  // An exception from building or running the application becomes status 1, with its message.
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
