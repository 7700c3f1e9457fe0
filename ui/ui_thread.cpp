#include "ui/ui_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>
#include <utility>

namespace orvanta {
namespace {

std::atomic<std::thread::id> uiThread;

gboolean RunTask(gpointer data) {
  try {
    (*static_cast<std::function<void()>*>(data))();
  } catch (...) {
    // A task reports its own failures; the main loop must go on.
  }
  return G_SOURCE_REMOVE;
}

void DeleteTask(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void MarkUiThread() {
  uiThread = std::this_thread::get_id();
}

bool OnUiThread() {
  return uiThread.load() == std::this_thread::get_id();
}

void RunOnUiThread(std::function<void()> task) {
  if (OnUiThread()) {
    task();
    return;
  }
  // An idle source of the default context, never g_main_context_invoke: that
  // would run the task on this thread whenever the UI thread is not iterating.
  g_idle_add_full(G_PRIORITY_DEFAULT, RunTask, new std::function<void()>(std::move(task)), DeleteTask);
}

}  // namespace orvanta
