#pragma once

#include <optional>
#include <string>

#include "tools/devservice/faults.h"
#include "tools/devservice/form_params.h"
#include "tools/devservice/reply.h"
#include "tools/devservice/service_state.h"

namespace orvanta::devservice {

// A request to one of the service's endpoints, with its parameters decoded.
struct ServiceRequest {
  std::string method;
  std::string path;
  Params params;
};

// The largest distance between a request's `_time` and the server's clock.
inline constexpr std::int64_t kMaxClockSkewSeconds = 300;

// True for the paths that the service's endpoints, the manifest and the
// catalogue answer; everything else is a file.
bool IsEndpointPath(const std::string& path);

// Answers the web service's endpoints, the catalogue and the manifest. The fault
// (if any) is one that applies to the request and has been taken from the table.
Reply AnswerEndpoint(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>& fault);

}  // namespace orvanta::devservice
