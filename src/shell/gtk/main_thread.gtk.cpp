/*
 * Queues tasks onto the GLib main loop: each task moves into a heap std::function owned by its
 * GLib source, run once by run_task and freed by delete_task when the source goes.
 */
#include "shell/main_thread.h"

#include <glib.h>

#include <memory>

namespace shell {
namespace {

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
  // The temporary unique_ptr deletes the task as soon as it is built.
  std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data));
}

}  // namespace

void run_on_main(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // Default priority: answers and events go before redraws and idle work.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, owned.release(), delete_task);
}

void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_task,
                     owned.release(), delete_task);
}

}  // namespace shell
