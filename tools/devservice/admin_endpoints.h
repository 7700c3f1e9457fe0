#pragma once

#include <string>

#include "tools/devservice/form_params.h"
#include "tools/devservice/reply.h"
#include "tools/devservice/service_state.h"

namespace orvanta::devservice {

inline constexpr const char* kAdminPrefix = "/_admin/";

// The test switches under /_admin/: faults, the published client build, usage
// counts, the request log, token lifetimes and the players' lists. Bodies and
// answers are JSON; a refused call answers HTTP 400 with {"status":0,"msg":...}.
Reply AnswerAdmin(ServiceState& state, const std::string& method, const std::string& path, const Params& query,
                  const std::string& body);

}  // namespace orvanta::devservice
