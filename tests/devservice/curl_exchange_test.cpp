// tools/devservice/curl-exchange.sh against the real server: the exchange a
// developer can run by hand works and shows the expected answers.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/dev_service.h"

namespace orvanta::test {
namespace {

TEST(CurlExchangeTest, ScriptedExchangeGetsEveryAnswer) {
  DevService service;
  // The script gets the base URL and the data directory; standard error joins standard output so a
  // failing run shows its messages in the assertion text.
  const std::string command = std::string("bash ") + ORVANTA_CURL_EXCHANGE + " " + service.BaseUrl() + " " +
                              service.DataDir().string() + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string output;
  char buffer[4096];
  while (const std::size_t count = fread(buffer, 1, sizeof buffer, pipe.get())) {
    output.append(buffer, count);
  }
  // Releasing the pointer before pclose keeps its deleter from closing the pipe a second time;
  // status 0 means the script exited with 0.
  const int status = pclose(pipe.release());
  EXPECT_EQ(status, 0) << output;

  // Each entry is a fragment the script prints: the list is [12] before the add, [12,7] after
  // adding 7 and [12] again after the delete, and the 0-99 range brings 100 bytes.
  for (const std::string& expected : {
           std::string("login: {\"status\":1,"),
           std::string("info: {\"status\":1,\"game_list\":[12]}"),
           std::string("add: {\"status\":1,\"game_list\":[12,7]}"),
           std::string("del: {\"status\":1,\"game_list\":[12]}"),
           std::string("list: {\"msg\":\"success\",\"status\":1,"),
           std::string("manifest: {\"msg\":\"ok\","),
           "volume: " + service.Url("/clients/7/7.zip") + " size ",
           std::string("range 0-99: HTTP 206, Content-Range bytes 0-99/"),
           std::string(", bytes 100\n"),
       }) {
    EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n--- output:\n" << output;
  }
}

}  // namespace
}  // namespace orvanta::test
