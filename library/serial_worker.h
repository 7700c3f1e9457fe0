#pragma once

#include <functional>
#include <memory>

namespace orvanta {

// One background thread that runs posted jobs one after another, in the order
// they were posted. The thread starts with the first job. It is never joined:
// when the worker goes away, jobs not yet started are dropped and a running job
// finishes on its own (or ends with the process).
class SerialWorker {
 public:
  SerialWorker();
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // An exception a job throws is caught and dropped; the job should report its
  // own failure.
  void Post(std::function<void()> job);

 private:
  struct Queue;
  static void RunJobs(const std::shared_ptr<Queue>& queue);

  std::shared_ptr<Queue> queue_;
};

}  // namespace orvanta
