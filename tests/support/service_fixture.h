#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "library/dialog.h"
#include "support/dev_service.h"
#include "support/page_recorder.h"
#include "support/temp_dir.h"

namespace orvanta::test {

// A dialog in a fresh working folder, talking to a real dev service, with a
// recorder in place of the pages. The per-user key lives in a folder of its own.
class ServiceFixture : public ::testing::Test {
 protected:
  ServiceFixture() { setenv("XDG_CONFIG_HOME", keys_.path().c_str(), 1); }
  ~ServiceFixture() override {
    dialog_->WaitForWorkers();
    unsetenv("XDG_CONFIG_HOME");
  }

  ServiceSettings Settings() const { return {service_.BaseUrl(), service_.ManifestUrl(), service_.SignKey()}; }

  // The requests the service received for one path.
  int RequestCount(std::string_view path) {
    int count = 0;
    for (const ReceivedRequest& request : service_.Requests()) {
      count += request.path == path ? 1 : 0;
    }
    return count;
  }

  TempDir keys_;
  TempDir work_;
  DevService service_;
  PageRecorder page_;
  std::unique_ptr<Dialog> dialog_ = std::make_unique<Dialog>(page_, Settings(), work_.path());
};

}  // namespace orvanta::test
