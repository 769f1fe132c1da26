#include "shell/stop_signals.h"

#include <glib-unix.h>

#include <csignal>

namespace shell {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

StopSignals::StopSignals(std::function<void()> on_stop) : on_stop_(std::move(on_stop)) {
  for (const int signal : kStopSignals) {
    sources_.push_back(g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          static_cast<StopSignals*>(data)->on_stop_();
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

StopSignals::~StopSignals() {
  for (const unsigned source : sources_) g_source_remove(source);
  // Removing the last source gives the signal its default action back (the
  // end of the process); ignored instead from here to the exit.
  for (const int signal : kStopSignals) std::signal(signal, SIG_IGN);
}

}  // namespace shell
