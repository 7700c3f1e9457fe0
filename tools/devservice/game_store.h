#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace orvanta::devservice {

struct UsageCount {
  int game = 0;
  std::int64_t installs = 0;
  std::int64_t uninstalls = 0;
};

// The players' game lists and the install/uninstall counts, kept in an SQLite
// database in the data folder so that they survive a restart. Safe to use from
// any thread; a failed database operation throws std::runtime_error.
class GameStore {
 public:
  static std::unique_ptr<GameStore> Open(const std::filesystem::path& file, std::string& problem);
  ~GameStore();
  GameStore(const GameStore&) = delete;
  GameStore& operator=(const GameStore&) = delete;

  // Gives an account its first list unless it has one already.
  void Seed(const std::string& account, const std::vector<int>& games);
  std::vector<int> List(const std::string& account);
  // Appends the game unless listed; returns the whole new list.
  std::vector<int> Add(const std::string& account, int game);
  // Removes the game if listed; returns the whole new list.
  std::vector<int> Remove(const std::string& account, int game);

  // type 1: installed, type 0: uninstalled.
  void CountUsage(int game, int type);
  std::vector<UsageCount> Usage();

 private:
  explicit GameStore(sqlite3* db) : db_(db) {}
  void Execute(const char* sql);
  std::vector<int> ListLocked(const std::string& account);
  void StoreLocked(const std::string& account, const std::vector<int>& games);

  std::mutex mutex_;
  sqlite3* db_;
};

}  // namespace orvanta::devservice
