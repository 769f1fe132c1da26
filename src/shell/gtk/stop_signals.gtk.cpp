#include "shell/stop_signals.h"

#include <glib-unix.h>

#include <csignal>

namespace shell {

StopSignals::StopSignals(std::function<void()> on_stop) : on_stop_(std::move(on_stop)) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    sources_.push_back(g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          static_cast<StopSignals*>(data)->on_stop_();
          return G_SOURCE_CONTINUE;  // a second request may cut the shutdown short
        },
        this));
  }
}

StopSignals::~StopSignals() {
  for (const unsigned source : sources_) g_source_remove(source);
}

}  // namespace shell
