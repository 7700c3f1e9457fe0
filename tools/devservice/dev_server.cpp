/*
 * Wraps an httplib::Server. The constructor sets the thread pool, the keep-alive time, the body
 * limit and the socket options, and routes every GET and POST to Handle. Callers Bind, then
 * Listen, and Stop releases any stalled handlers before it stops the server. Handle sends admin
 * paths, from loopback only, to AnswerAdmin and turns any std::exception into an HTML 500.
 * HandleService takes at most one matching fault, logs the request, builds the reply from the
 * fault, a file or an endpoint, records the status and sends it.
 */
#include "tools/devservice/dev_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <iostream>

#include "tools/devservice/admin_endpoints.h"
#include "tools/devservice/reply.h"
#include "tools/devservice/service_endpoints.h"
#include "tools/devservice/static_files.h"

namespace orvanta::devservice {
namespace {

// Five ranged connections per download, several clients and stalled answers at
// once: far more than the library's default pool.
constexpr std::size_t kWorkerThreads = 64;
// Short, so that an idle kept-alive connection does not hold up a stop.
constexpr time_t kKeepAliveSeconds = 2;
// 1024 × 1024 = 1,048,576 bytes of request body at most.
constexpr std::size_t kMaxBodyBytes = std::size_t{1024} * 1024;
// 24 × 60 × 60 = 86,400 seconds, a one-day cap on a stall fault's wait.
constexpr std::uint64_t kMaxStallSeconds = std::uint64_t{24} * 60 * 60;

// The text after the first '?' of the request target, or an empty string when there is none.
std::string RawQuery(const httplib::Request& request) {
  const std::size_t mark = request.target.find('?');
  return mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
}

// The "127." prefix covers the whole IPv4 loopback block. For IPv6 only the exact text "::1"
// counts.
bool IsLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1";
}

// A published build's file shadows a web-root file with the same path.
Reply AnswerFile(ServiceState& state, const std::string& method, const std::string& path, const std::string& range,
                 bool ignoreRange) {
  if (method != "GET" && method != "HEAD") {
    Reply reply = HtmlReply(405, "Method not allowed", "Files are fetched with GET or HEAD.");
    reply.headers.emplace_back("Allow", "GET, HEAD");
    return reply;
  }
  std::optional<std::filesystem::path> file = state.build.FileFor(path);
  if (!file) {
    file = ResolveStaticFile(state.webRoot, path);
  }
  if (!file) {
    return HtmlReply(404, "Not found", "No such file.");
  }
  return FileReply(*file, range, ignoreRange);
}

}  // namespace

DevServer::DevServer(ServiceState& state) : state_(state), server_(std::make_unique<httplib::Server>()) {
  // The library calls this factory for its task queue, which gives the server 64 workers in place
  // of its default pool.
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server_->set_keep_alive_timeout(kKeepAliveSeconds);
  server_->set_payload_max_length(kMaxBodyBytes);
  // The library's default adds SO_REUSEPORT, which would let a second server
  // bind the same port and share its connections; a port in use must fail.
  server_->set_socket_options([](socket_t socket) {
    const int yes = 1;
    // Only SO_REUSEADDR is set, so a port left in TIME_WAIT can be bound again but a port in
    // active use fails.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Handle(request, response);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
}

DevServer::~DevServer() = default;

std::optional<int> DevServer::Bind(int port) {
  // The library picks a free port and returns a non-positive value on failure, which becomes
  // nullopt.
  if (port == 0) {
    const int bound = server_->bind_to_any_port("127.0.0.1");
    return bound > 0 ? std::optional<int>(bound) : std::nullopt;
  }
  return server_->bind_to_port("127.0.0.1", port) ? std::optional<int>(port) : std::nullopt;
}

bool DevServer::Listen() {
  return server_->listen_after_bind();
}

void DevServer::Stop() {
  // Shutdown comes first so that worker threads waiting in Stall return and the stop is not held
  // up for as long as a day.
  state_.faults.Shutdown();
  server_->stop();
}

void DevServer::Handle(const httplib::Request& request, httplib::Response& response) {
  try {
    // rfind with position 0 only tests whether the path starts with the prefix.
    if (request.path.rfind(kAdminPrefix, 0) == 0) {
      if (!IsLoopback(request.remote_addr)) {
        Send(HtmlReply(403, "Forbidden", "Admin calls come from this machine only."), std::nullopt, response);
        return;
      }
      // Admin calls parse their query from the raw query string and get the body unparsed.
      Send(AnswerAdmin(state_, request.method, request.path, ParseForm(RawQuery(request)), request.body), std::nullopt,
           response);
      return;
    }
    HandleService(request, response);
  } catch (const std::exception& error) {
    std::cerr << "orvanta-devservice: " << request.method << ' ' << request.path << ": " << error.what() << std::endl;
    Send(HtmlReply(500, "Internal Server Error", "The dev service failed."), std::nullopt, response);
  }
}

void DevServer::HandleService(const httplib::Request& request, httplib::Response& response) {
  // The library would answer ranges itself, and gets ranges past the end and
  // several ranges wrong; this server answers them. The request object is the
  // library's own non-const local, so dropping its parsed ranges is sound.
  const_cast<httplib::Request&>(request).ranges.clear();

  const std::string query = RawQuery(request);
  // POST parameters come from the body and all others from the query, so the query of a POST is
  // only logged.
  const ServiceRequest serviceRequest{request.method, request.path,
                                      ParseForm(request.method == "POST" ? request.body : query)};
  const std::string range = request.get_header_value("Range");
  // Any path that is not a service endpoint is served as a file.
  const bool isFile = !IsEndpointPath(request.path);
  // Taking the fault before logging lets the log entry name the fault applied, and it uses up one
  // of the fault's count.
  std::optional<Fault> fault =
      state_.faults.Take(RequestFacts{request.method, request.path, isFile, !range.empty(), RangeStart(range)});
  // The entry is logged with status 0 and filled in through seq once the reply is known, so
  // requests that are still stalling already show up in the log.
  const std::uint64_t seq =
      state_.log.Append(LoggedRequest{0, request.method, request.path, query, request.body, serviceRequest.params,
                                      range, fault ? std::string(FaultKindName(fault->kind)) : std::string(), 0});

  // A stall only delays the request. The fault is then dropped and the normal answer follows.
  if (fault && fault->kind == FaultKind::kStall) {
    state_.faults.Stall(
        std::chrono::seconds(static_cast<std::int64_t>(std::min(fault->ParamNumber(), kMaxStallSeconds))));
    fault.reset();
  }
  Reply reply;
  if (fault && fault->kind == FaultKind::kError500) {
    reply = HtmlReply(500, "Internal Server Error", "The dev service was told to fail this request.");
  } else if (fault && fault->kind == FaultKind::kBody) {
    // With no text param the body is empty.
    reply.body = fault->ParamText("");
  } else if (fault && fault->kind == FaultKind::kHugeBody) {
    reply.hugeLength = fault->ParamNumber();
  } else if (isFile) {
    // ignore_range reaches only file answers. KindApplies already limits it to ranged GETs of
    // files.
    reply = AnswerFile(state_, request.method, request.path, range, fault && fault->kind == FaultKind::kIgnoreRange);
  } else {
    // Kinds not handled above, such as token_rejected or manifest_msg, go to the endpoint with the
    // fault.
    reply = AnswerEndpoint(state_, serviceRequest, fault);
  }
  state_.log.SetStatus(seq, reply.status);
  // Send also receives the fault, so kinds such as close_after and wrong_length can shape how the
  // reply goes out.
  Send(reply, fault, response);
}

}  // namespace orvanta::devservice
