/*
 * Tests for saving and loading the local library file mygamelist.json. A save writes indented JSON
 * with ids as strings in ascending order and forward slashes escaped. A load merges the file into
 * the entries already held, or rewrites the file as an empty list when it cannot be used. Further
 * tests cover non-ASCII folders, a save that fails, and a save cut short by SIGKILL.
 */
#include "library/local_library.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/library_file.h"
#include "support/page_recorder.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

// An empty library is saved with "list" as an empty string, not as an empty array.
constexpr const char* kEmptyLibrary = "{\n    \"msg\": \"ok\",\n    \"list\": \"\"\n}\n";

class LocalLibraryTest : public ::testing::Test {
 protected:
  std::string File() { return test::ReadFile(dir_ / "mygamelist.json"); }

  test::TempDir dir_;
  test::PageRecorder page_;
  Dialog dialog_{page_, {}, dir_.path()};
};

// 31 is added before 12, but the saved list comes out with 12 first.
TEST_F(LocalLibraryTest, SavedFileIsIndentedJsonOfStringsWithSlashesEscaped) {
  dialog_.AddToLocalLibrary(31, "C:/Games/31");
  dialog_.AddToLocalLibrary(12, "C:/Games/12");
  ASSERT_TRUE(SaveLibraryFile(dialog_));
  EXPECT_EQ(File(),
            "{\n    \"msg\": \"ok\",\n    \"list\": [\n        {\n            \"id\": \"12\",\n"
            "            \"path\": \"C:\\/Games\\/12\"\n        },\n        {\n            \"id\": \"31\",\n"
            "            \"path\": \"C:\\/Games\\/31\"\n        }\n    ]\n}\n");
  dialog_.ClearLocalLibrary();
  ASSERT_TRUE(SaveLibraryFile(dialog_));
  EXPECT_EQ(File(), kEmptyLibrary);
}

// rewrittenEmpty means the load replaced the file with kEmptyLibrary; otherwise the file must be
// left byte for byte. A missing file, a "msg" other than exactly "ok", or a missing "msg" keeps
// the earlier entry {5}. A bad element, a bad id or a missing list clears even that entry. An id
// of 2147483648 is 2^31, one past the largest 32-bit signed value.
TEST_F(LocalLibraryTest, LoadingFollowsTheFilesState) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file
    Dialog::LocalLibraryMap expected;
    bool rewrittenEmpty;
  };
  const Dialog::LocalLibraryMap earlier{{5, "/kept/5"}};
  const std::string deeplyNested =
      R"({"msg":"ok","list":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  const Case cases[] = {
      {"missing file", nullptr, earlier, true},
      {"numeric ids, first of a pair wins",
       R"({"msg":"ok","list":[{"id":12,"path":"/g/12"},{"id":"31","path":"/g/31"},{"id":12,"path":"/other"}]})",
       {{5, "/kept/5"}, {12, "/g/12"}, {31, "/g/31"}},
       false},
      {"earlier entry keeps its folder", R"({"msg":"ok","list":[{"id":5,"path":"/new/5"}]})", earlier, false},
      {"empty list", R"({"msg":"ok","list":""})", earlier, false},
      {"msg not ok", R"({"msg":"OK","list":[{"id":1,"path":"/g/1"}]})", earlier, true},
      {"msg missing", R"({"list":[]})", earlier, true},
      {"element without path", R"({"msg":"ok","list":[{"id":1,"path":"/g/1"},{"id":2}]})", {}, true},
      {"id with junk", R"({"msg":"ok","list":[{"id":"12a","path":"/g/12"}]})", {}, true},
      {"id beyond 32 bits", R"({"msg":"ok","list":[{"id":"2147483648","path":"/g"}]})", {}, true},
      {"no list", R"({"msg":"ok"})", {}, true},
      {"not json", "{\"msg\":\"ok\",", {}, true},
      {"nested too deep to read", deeplyNested.c_str(), {}, true},
  };
  // Every case starts from the same state, entry 5 and no file, so no case depends on what the one
  // before it left.
  for (const Case& c : cases) {
    dialog_.ClearLocalLibrary();
    dialog_.AddToLocalLibrary(5, "/kept/5");
    std::filesystem::remove(dir_ / "mygamelist.json");
    if (c.file != nullptr) {
      test::WriteFile(dir_ / "mygamelist.json", c.file);
    }
    LoadLibraryFile(dialog_);
    EXPECT_EQ(dialog_.LocalLibrary(), c.expected) << c.name;
    if (c.rewrittenEmpty) {
      EXPECT_EQ(File(), kEmptyLibrary) << c.name;
    } else {
      EXPECT_EQ(File(), c.file) << c.name;
    }
  }
}

TEST_F(LocalLibraryTest, NonAsciiFoldersSurviveASaveAndALoad) {
  // The path holds raw non-ASCII bytes, and they must come back unchanged after a save and a load.
  const std::string folder = "/home/p/\xE6\xB8\xB8\xE6\x88\x8F/12";
  dialog_.AddToLocalLibrary(12, folder);
  ASSERT_TRUE(SaveLibraryFile(dialog_));
  dialog_.ClearLocalLibrary();
  LoadLibraryFile(dialog_);
  EXPECT_EQ(dialog_.LocalFolder(12), folder);
}

TEST_F(LocalLibraryTest, AFailedSaveIsReported) {
  // A folder in the file's place cannot be replaced, not even by root.
  std::filesystem::create_directory(dir_ / "mygamelist.json");
  dialog_.AddToLocalLibrary(12, "/g/12");
  EXPECT_FALSE(SaveLibraryFile(dialog_));
}

// A forked child saves 200 entries in an endless loop until it is killed, after 2 ms in round 0
// and up to 15.5 ms in round 9, so the kill lands at different points of a save. The file must
// still read fully with all 200 entries.
TEST_F(LocalLibraryTest, AKillDuringSavesNeverLeavesADamagedFile) {
  for (std::int32_t id = 0; id < 200; ++id) {
    dialog_.AddToLocalLibrary(id, "/games/a/long/enough/folder/name/to/make/the/file/big/" + std::to_string(id));
  }
  ASSERT_TRUE(SaveLibraryFile(dialog_));
  for (int round = 0; round < 10; ++round) {
    const pid_t child = fork();
    if (child == 0) {
      for (;;) {
        SaveLibraryFile(dialog_);
      }
    }
    usleep(static_cast<useconds_t>(2000 + round * 1500));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const LibraryFileContent content = ReadLibraryFile(dir_ / "mygamelist.json");
    EXPECT_EQ(content.state, LibraryFileContent::State::Read) << "round " << round;
    EXPECT_EQ(content.entries.size(), 200U);
  }
}

}  // namespace
}  // namespace orvanta
