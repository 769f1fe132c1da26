#pragma once
#include <chrono>
#include <functional>

namespace shell {

// Queues a task for the main thread, the only one that touches the toolkit
// and the web engine. Callable from any thread; even from the main thread the
// task runs later, never inside the caller.
void run_on_main(std::function<void()> task);
// Queues a task for the main thread to run once `delay` has passed.
void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> task);

}  // namespace shell
