#include "ui/ui_thread.h"

#include <glib.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace orvanta {
namespace {

std::atomic<std::thread::id> uiThread;

// Posted tasks wait here, in posting order, under a lock of our own rather than
// only inside GLib's idle sources: the hand-over from a worker to the UI thread is
// then visible to ThreadSanitizer, which cannot see GLib's futex-based locks.
struct PostedTasks {
  std::mutex lock;
  std::deque<std::function<void()>> queue;
};

PostedTasks& Posted() {
  // Never destroyed: tasks still queued when the main loop has ended may hold
  // objects whose destructors must not run during static destruction.
  static auto* posted = new PostedTasks;
  return *posted;
}

// Runs the tasks posted so far. Tasks posted meanwhile wait for the next pass, so
// a busy worker cannot keep the main loop from its other events.
gboolean RunPostedTasks(gpointer) {
  std::deque<std::function<void()>> batch;
  {
    PostedTasks& posted = Posted();
    const std::lock_guard hold(posted.lock);
    batch.swap(posted.queue);
  }
  for (std::function<void()>& task : batch) {
    try {
      task();
    } catch (...) {
      // A task reports its own failures; the main loop must go on.
    }
  }
  return G_SOURCE_REMOVE;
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
  PostedTasks& posted = Posted();
  bool wasEmpty = false;
  {
    const std::lock_guard hold(posted.lock);
    wasEmpty = posted.queue.empty();
    posted.queue.push_back(std::move(task));
  }
  // One idle source per pass over the queue. An idle source of the default
  // context, never g_main_context_invoke: that would run tasks on this thread
  // whenever the UI thread is not iterating.
  if (wasEmpty) {
    g_idle_add_full(G_PRIORITY_DEFAULT, RunPostedTasks, nullptr, nullptr);
  }
}

}  // namespace orvanta
