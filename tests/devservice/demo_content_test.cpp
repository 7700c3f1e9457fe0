// tools/make-demo-content with a plug-in: every game's archive carries it, with
// the game's id file, and the third game keeps its names outside ASCII.

#include <gtest/gtest.h>

#include "service/md5.h"
#include "service_client.h"
#include "support/dev_service.h"

namespace orvanta::test {
namespace {

TEST(DemoContentTest, EveryArchiveCarriesThePluginAndTheGameId) {
  TempDir dir;
  WriteFile(dir / "UpdateGame.so", "demo plug-in");
  DevService service({.plugin = dir / "UpdateGame.so"});
  const std::filesystem::path clients = service.DataDir() / "www/clients";

  // The central directory, which holds every entry's name, is in the ".zip" volume.
  for (const int game : {kSingleGameId, kSplitGameId, kUnicodeGameId}) {
    const std::string id = std::to_string(game);
    const std::string directory = ReadFile(clients / id / (id + ".zip"));
    EXPECT_NE(directory.find("UpdateGame.so"), std::string::npos) << game;
    EXPECT_NE(directory.find("GameId.txt"), std::string::npos) << game;
  }
  EXPECT_TRUE(std::filesystem::exists(clients / "12/12.z01"));
  EXPECT_TRUE(std::filesystem::exists(clients / "12/12.z02"));
  const std::string unicode = ReadFile(clients / "21/21.zip");
  for (const char* name : {"数据/关卡一.txt", "données/été.txt", "한국어/설명.txt"}) {
    EXPECT_NE(unicode.find(name), std::string::npos) << name;
  }

  // The catalogue the server answers matches the regenerated volumes.
  ServiceClient client(service);
  const Json list = client.GameList();
  ASSERT_EQ(list["data"].size(), 3U);
  EXPECT_EQ(list["data"][1]["client_info"].back()["client_md5"], Md5HexOfFile(clients / "12/12.zip"));
}

}  // namespace
}  // namespace orvanta::test
