/*
 * Runs posted jobs one at a time on a single detached thread, which shares a Queue with the worker
 * through a shared_ptr. Post appends under the mutex, and either starts the thread on the first
 * job or wakes it. RunJobs pops jobs in order and runs each outside the lock. The destructor sets
 * stopped and clears the queue, so the thread exits at its next wait while the shared Queue
 * outlives the worker.
 */
#include "library/serial_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace orvanta {

struct SerialWorker::Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool started = false;
  bool stopped = false;
};

void SerialWorker::RunJobs(const std::shared_ptr<Queue>& queue) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(queue->mutex);
      // Stopped is checked before pending jobs, so no further job starts once the destructor has
      // set it.
      queue->wake.wait(lock, [&] { return queue->stopped || !queue->jobs.empty(); });
      if (queue->stopped) {
        return;
      }
      job = std::move(queue->jobs.front());
      queue->jobs.pop_front();
    }
    try {
      job();
    } catch (...) {
      // The job owns its failure reporting; the thread must live on.
    }
  }
}

SerialWorker::SerialWorker() : queue_(std::make_shared<Queue>()) {}

SerialWorker::~SerialWorker() {
  {
    std::scoped_lock lock(queue_->mutex);
    queue_->stopped = true;
    queue_->jobs.clear();
  }
  queue_->wake.notify_all();
}

void SerialWorker::Post(std::function<void()> job) {
  bool start = false;
  {
    std::scoped_lock lock(queue_->mutex);
    queue_->jobs.push_back(std::move(job));
    start = !queue_->started;
    queue_->started = true;
  }
  if (start) {
    // The thread captures its own reference to the queue, so the queue stays valid after the
    // worker is destroyed.
    std::thread([queue = queue_] { RunJobs(queue); }).detach();
  } else {
    queue_->wake.notify_one();
  }
}

}  // namespace orvanta
