#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/dev_service.h"

namespace orvanta::test {

// A port on 127.0.0.1 that is bound but never listens, so a connection to it is
// refused at once and no other server can take it while the object lives.
class DeadPort {
 public:
  DeadPort();
  // Holds `port` when it can still be bound (a server on it has just stopped).
  explicit DeadPort(int port);
  ~DeadPort();
  DeadPort(const DeadPort&) = delete;
  DeadPort& operator=(const DeadPort&) = delete;

  [[nodiscard]] int Port() const { return port_; }
  // "http://127.0.0.1:PORT"
  [[nodiscard]] std::string BaseUrl() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

// How a driver process ended.
struct ProcessEnd {
  bool exited = false;  // by exit(), with `code`
  int code = -1;
  int signal = 0;  // the signal that ended it
  bool timedOut = false;
};

// Runs `program` with `args` in `folder`, its standard output and error into the
// given files, and waits for it; past `limit` it is killed and timedOut set.
ProcessEnd RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder, const std::filesystem::path& out,
                      const std::filesystem::path& err, std::chrono::seconds limit);

// Every regular file below `root` with its MD5 text, by relative path.
std::map<std::string, std::string> TreeDigests(const std::filesystem::path& root);

// What 7-Zip, an independent reader of split archives, makes of game `id`'s
// published archive, extracted into `into`/<id>.
std::filesystem::path ExtractPublishedArchive(const DevService& service, int id, const std::filesystem::path& into);

// The volume names (as "12.z01") fetched with GET, in the order first asked for.
std::vector<std::string> FetchedVolumes(const std::vector<ReceivedRequest>& requests, int id);

// Whether mygamelist.json is absent or valid JSON of the library file's shape;
// `ids` gets the games it lists.
bool LibraryFileIsSound(const std::filesystem::path& file, std::vector<std::int32_t>& ids);

}  // namespace orvanta::test
