#pragma once

#include <functional>

namespace orvanta {

// The UI thread is the thread that started the engine and runs the GTK main
// loop; every GTK and WebKit call happens on it.
void MarkUiThread();
[[nodiscard]] bool OnUiThread();

// Runs `task` on the UI thread: at once when called there, otherwise from the
// main loop, tasks of one thread in the order they were posted. A task posted
// after the main loop has ended never runs.
void RunOnUiThread(std::function<void()> task);

}  // namespace orvanta
