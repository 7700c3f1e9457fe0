// A whole session of the client's core in a child process (sign-in with the
// password remembered, list changes, an install, a launch through the game's
// plug-in, log-off, and a second start that signs in with the remembered
// password): neither the password, nor its digest, nor the signing key, nor a
// token may show up in its output or in any file it leaves, and the signing key
// never travels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "reliability_support.h"
#include "service/md5.h"
#include "settings/config_file.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

struct Secret {
  std::string what;
  std::string text;
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The User.Passwd value of config.ini.
std::string StoredPassword(const fs::path& config) {
  const std::string text = ReadFile(config);
  const std::string key = "Passwd=";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) {
    return {};
  }
  const std::size_t end = text.find_first_of("\r\n", at);
  return text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

class Secrets : public ::testing::Test {
 protected:
  Secrets() { setenv("XDG_CONFIG_HOME", keys_.path().c_str(), 1); }
  ~Secrets() override { unsetenv("XDG_CONFIG_HOME"); }

  void Run(const std::string& mode) {
    const fs::path out = logs_ / (mode + ".out");
    const fs::path err = logs_ / (mode + ".err");
    const ProcessEnd end = RunProcess(driver_, {mode}, work_.path(), out, err, std::chrono::seconds(180));
    EXPECT_TRUE(end.exited && end.code == 0) << mode << ": " << ReadFile(out) << ReadFile(err);
    outputs_.push_back(out);
    outputs_.push_back(err);
  }

  // Names every secret found in the file.
  void ExpectNoneIn(const fs::path& file, const std::vector<Secret>& secrets) {
    const std::string bytes = ReadFile(file);
    for (const Secret& secret : secrets) {
      EXPECT_EQ(bytes.find(secret.text), std::string::npos) << secret.what << " found in " << file;
    }
  }

  fs::path driver_ = ORVANTA_CLIENT_DRIVER;
  DevService service_{{.clientBinary = driver_, .plugin = ORVANTA_DEMO_UPDATER}};
  TempDir keys_;
  TempDir work_;
  TempDir logs_;
  std::vector<fs::path> outputs_;
};

TEST_F(Secrets, NoPasswordDigestKeyOrTokenLeaks) {
  service_.WriteServiceIni(work_.path());
  const std::string serviceIni = ReadFile(work_ / "service.ini");
  // The token check before the launch is refused once, so the session renews
  // its tokens and sends a refresh token too.
  service_.SetFault({.path = "/user/check", .kind = "token_rejected", .count = 1});
  Run("scenario");
  Run("relogin");

  const std::string password = "demo123";
  const std::string digest = Md5Hex(password);
  std::vector<Secret> secrets{{"the password", password},
                              {"the password digest", digest},
                              {"the password digest in lower case", Lower(digest)},
                              {"the password field's part of the digest", digest.substr(0, 19)},
                              {"the signing key", service_.SignKey()}};
  std::set<std::string> tokens;
  const std::vector<ReceivedRequest> requests = service_.Requests();
  for (const ReceivedRequest& request : requests) {
    for (const char* name : {"token", "refresh_token"}) {
      if (const auto value = request.Param(name); value && !value->empty()) {
        tokens.insert(*value);
      }
    }
    // The signing key signs requests and is never sent; the password travels
    // only as its digest.
    for (const std::string& part : {request.query, request.body}) {
      EXPECT_EQ(part.find(service_.SignKey()), std::string::npos) << request.method << ' ' << request.path;
      EXPECT_EQ(part.find(password), std::string::npos) << request.method << ' ' << request.path;
    }
    for (const auto& [name, value] : request.params) {
      EXPECT_EQ(value.find(service_.SignKey()), std::string::npos) << request.path << ' ' << name;
    }
  }
  // The access tokens of both sign-ins and the refresh token the renewal sent.
  ASSERT_GE(tokens.size(), 3U);
  for (const std::string& token : tokens) {
    secrets.push_back({"a token", token});
  }

  for (const fs::path& output : outputs_) {
    ExpectNoneIn(output, secrets);
  }
  int files = 0;
  for (const fs::path& root : {work_.path(), keys_.path()}) {
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      if (!item.is_regular_file() || item.path() == work_ / "service.ini") {
        continue;
      }
      ++files;
      ExpectNoneIn(item.path(), secrets);
    }
  }
  EXPECT_GT(files, 3);
  // service.ini is the client's input and stays as it was.
  EXPECT_EQ(ReadFile(work_ / "service.ini"), serviceIni);

  // config.ini holds the digest in its protected form only.
  const std::string stored = StoredPassword(work_ / "config.ini");
  EXPECT_FALSE(stored.empty());
  EXPECT_NE(stored, digest);
  EXPECT_EQ(DecodeStoredPassword(stored), digest);
}

}  // namespace
}  // namespace orvanta::test
