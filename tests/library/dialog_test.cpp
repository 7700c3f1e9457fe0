/*
 * Tests Dialog's catalogue, local library and worker threads, with a PageRecorder standing in for
 * the page and an empty configuration. The catalogue and the library are kept apart: a game can be
 * installed without a catalogue record. The last test has worker threads change entries, the
 * library, the user game list and the token while another thread queries them.
 */
#include "library/dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/page_recorder.h"

namespace orvanta {
namespace {

// Builds a record whose home and icon URLs contain the id, so a query's answer shows which record
// it came from.
CatalogueRecord Record(std::int32_t id, std::string name) {
  CatalogueRecord record;
  record.Id = id;
  record.Name = std::move(name);
  record.HomeUrl = "http://127.0.0.1/games/" + std::to_string(id);
  record.IconUrl = "http://127.0.0.1/icons/" + std::to_string(id) + ".png";
  return record;
}

class DialogTest : public ::testing::Test {
 protected:
  test::PageRecorder page_;
  Dialog dialog_{page_, {}, "."};
};

// Every query on an id that was never inserted gives 0, an empty string or false.
TEST_F(DialogTest, QueriesOfAnAbsentIdGiveTheirDefaults) {
  EXPECT_EQ(dialog_.GetDoWhat(5), 0);
  EXPECT_EQ(dialog_.GetDownloadPross(5), 0);
  EXPECT_EQ(dialog_.GetStartPross(5), 0);
  EXPECT_EQ(dialog_.GetDownStatus(5), 0);
  EXPECT_EQ(dialog_.GetDownloadMsg(5), "");
  EXPECT_EQ(dialog_.GetStartMsg(5), "");
  EXPECT_EQ(dialog_.GetIco(5), "");
  EXPECT_EQ(dialog_.GetGameHomeUrl(5), "");
  EXPECT_FALSE(dialog_.GameIsLock(5));
  EXPECT_FALSE(dialog_.IsInstall(5));
}

// Inserting an id that already exists returns false and keeps the first record. A new entry starts
// with StopByte 1, and kLaunching makes GameIsLock true.
TEST_F(DialogTest, TheFirstRecordOfAnIdWinsAndQueriesFollowTheEntry) {
  EXPECT_TRUE(dialog_.InsertGame(Record(5, "first")));
  EXPECT_FALSE(dialog_.InsertGame(Record(5, "second")));
  GameEntry* entry = dialog_.FindGame(5);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Name, "first");
  EXPECT_EQ(entry->StopByte, 1);
  entry->DoWhat = kLaunching;
  entry->StartPross = 120;
  entry->StartMsg.Set("Checking files");
  EXPECT_TRUE(dialog_.GameIsLock(5));
  EXPECT_EQ(dialog_.GetStartPross(5), 120);
  EXPECT_EQ(dialog_.GetStartMsg(5), "Checking files");
  EXPECT_EQ(dialog_.GetIco(5), "http://127.0.0.1/icons/5.png");
}

// Game 77 was never put in the catalogue. A second Add returns false and keeps the first folder,
// while SetLocalFolder overwrites it.
TEST_F(DialogTest, InstalledGamesNeedNotBeInTheCatalogue) {
  EXPECT_TRUE(dialog_.AddToLocalLibrary(77, "/games/77"));
  EXPECT_FALSE(dialog_.AddToLocalLibrary(77, "/elsewhere/77"));
  EXPECT_TRUE(dialog_.IsInstall(77));
  EXPECT_EQ(dialog_.LocalFolder(77), "/games/77");
  dialog_.SetLocalFolder(77, "/elsewhere/77");
  EXPECT_EQ(dialog_.LocalFolder(77), "/elsewhere/77");
  EXPECT_TRUE(dialog_.RemoveFromLocalLibrary(77));
  EXPECT_FALSE(dialog_.IsInstall(77));
}

// A worker that throws does not stop the others, and WaitForWorkers still returns normally.
TEST_F(DialogTest, WorkersEndWithoutLettingAnExceptionOut) {
  std::atomic<int> ran{0};
  dialog_.StartWorker([&] {
    ++ran;
    throw std::runtime_error("a worker's own failure");
  });
  dialog_.StartWorker([&] { ++ran; });
  dialog_.WaitForWorkers();
  EXPECT_EQ(ran, 2);
}

// Run under ThreadSanitizer (scripts/test --sanitize=thread) this shows the
// sharing is race-free: the UI thread's queries while workers change entries,
// the list and the library.
TEST_F(DialogTest, QueriesRunWhileWorkersChangeEntries) {
  for (std::int32_t id = 1; id <= 4; ++id) {
    dialog_.InsertGame(Record(id, "game"));
  }
  std::atomic<bool> done{false};
  // Each worker changes only its own entry, but all of them write the shared library, user list
  // and token, so any missing locking shows up as a race.
  for (std::int32_t id = 1; id <= 4; ++id) {
    dialog_.StartWorker([&, id] {
      GameEntry* entry = dialog_.FindGame(id);
      for (int i = 0; i < 2000; ++i) {
        entry->DoWhat = i % 3;
        entry->DownloadPross = i % 201;
        entry->DownloadMsg.Set("File " + std::to_string(i));
        entry->StartMsg.Set(std::to_string(i));
        // Folder ids run from id×100 to id×100+6, and the UI thread's IsInstall(id×100) reads one
        // of them.
        dialog_.SetLocalFolder(id * 100 + i % 7, "/games/" + std::to_string(i));
        dialog_.SetUserGameList({id, i});
        dialog_.Token.Set("token-" + std::to_string(i));
      }
    });
  }
  std::thread ui([&] {
    while (!done) {
      for (std::int32_t id = 1; id <= 4; ++id) {
        (void)dialog_.GetDoWhat(id);
        (void)dialog_.GetDownloadMsg(id);
        (void)dialog_.GetStartMsg(id);
        (void)dialog_.IsInstall(id * 100);
        (void)dialog_.InUserGameList(id);
        (void)dialog_.LocalLibrary();
        (void)dialog_.Token.Get();
      }
    }
  });
  dialog_.WaitForWorkers();
  // done is set only after every worker has ended, so the UI thread keeps querying the whole time
  // the writes happen.
  done = true;
  ui.join();
  for (std::int32_t id = 1; id <= 4; ++id) {
    // The last loop pass (i = 1999) wrote "File 1999" to every entry.
    EXPECT_EQ(dialog_.GetDownloadMsg(id), "File 1999");
  }
}

}  // namespace
}  // namespace orvanta
