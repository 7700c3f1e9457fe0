/*
 * Keeps each account's game list as a JSON array of integers in the game_list table, and keeps
 * per-game install and uninstall counts in the usage table. Open creates both tables if they are
 * missing. Every public method takes mutex_ and then works through the Statement wrapper, which
 * prepares, binds, steps and finalises, and turns any failure into std::runtime_error. The *Locked
 * helpers assume the caller already holds the lock, so Add and Remove can read, change and write a
 * list under one lock without losing a concurrent update.
 */
#include "tools/devservice/game_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "tools/devservice/json_text.h"

namespace orvanta::devservice {
namespace {

// One prepared statement, finalised when it goes out of scope.
class Statement {
 public:
  // When preparing fails, the constructor throws, so no Statement exists and the destructor never
  // runs.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string does not have to outlive the
    // bind.
    Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  }
  void Bind(int index, std::int64_t value) { Check(sqlite3_bind_int64(statement_, index, value)); }

  // True while a row is available.
  bool Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
      return true;
    }
    if (result != SQLITE_DONE) {
      // Any result other than a row or SQLITE_DONE is an error, and it throws with the
      // connection's message.
      throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
    }
    return false;
  }
  std::int64_t Integer(int column) { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    // A NULL column comes back as an empty string.
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
  }

 private:
  void Check(int result) {
    if (result != SQLITE_OK) {
      throw std::runtime_error(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
    }
  }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Parsing without exceptions turns bad text into a discarded value, which is not an array and so
// gives an empty list. Elements that are not integers are skipped, so "[3,\"a\",5]" gives 3 and 5.
std::vector<int> GamesFromText(const std::string& text) {
  const Json value = Json::parse(text, nullptr, false);
  std::vector<int> games;
  if (value.is_array()) {
    for (const Json& game : value) {
      if (game.is_number_integer()) {
        games.push_back(game.get<int>());
      }
    }
  }
  return games;
}

}  // namespace

std::unique_ptr<GameStore> GameStore::Open(const std::filesystem::path& file, std::string& problem) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails, so it is closed here after its
    // message has been read.
    problem = file.string() + ": cannot open the database: " + sqlite3_errmsg(db);
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<GameStore> store(new GameStore(db));
  try {
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    store->Execute("PRAGMA busy_timeout = 5000");
    store->Execute(
        "CREATE TABLE IF NOT EXISTS game_list (account TEXT PRIMARY KEY, games TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS usage (game INTEGER PRIMARY KEY, installs INTEGER NOT NULL DEFAULT 0,"
        " uninstalls INTEGER NOT NULL DEFAULT 0)");
  } catch (const std::runtime_error& error) {
    problem = file.string() + ": " + error.what();
    // Returning here destroys store, and its destructor closes the database.
    return nullptr;
  }
  return store;
}

GameStore::~GameStore() {
  sqlite3_close(db_);
}

void GameStore::Execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // The message is copied before sqlite3_free releases the buffer that sqlite3_exec allocated.
    const std::string text = message == nullptr ? "unknown error" : message;
    sqlite3_free(message);
    throw std::runtime_error("sqlite: " + text);
  }
}

void GameStore::Seed(const std::string& account, const std::vector<int>& games) {
  const std::lock_guard lock(mutex_);
  // INSERT OR IGNORE leaves an existing row untouched, so a restart does not undo a player's
  // changes.
  Statement insert(db_, "INSERT OR IGNORE INTO game_list (account, games) VALUES (?1, ?2)");
  insert.Bind(1, account);
  insert.Bind(2, JsonText(Json(games)));
  insert.Step();
}

std::vector<int> GameStore::ListLocked(const std::string& account) {
  Statement select(db_, "SELECT games FROM game_list WHERE account = ?1");
  select.Bind(1, account);
  // An account with no row gets an empty list.
  return select.Step() ? GamesFromText(select.Text(0)) : std::vector<int>();
}

void GameStore::StoreLocked(const std::string& account, const std::vector<int>& games) {
  // Replaces the whole row, so the stored text always matches the vector passed in.
  Statement upsert(db_, "INSERT OR REPLACE INTO game_list (account, games) VALUES (?1, ?2)");
  upsert.Bind(1, account);
  upsert.Bind(2, JsonText(Json(games)));
  upsert.Step();
}

std::vector<int> GameStore::List(const std::string& account) {
  const std::lock_guard lock(mutex_);
  return ListLocked(account);
}

std::vector<int> GameStore::Add(const std::string& account, int game) {
  const std::lock_guard lock(mutex_);
  std::vector<int> games = ListLocked(account);
  if (std::find(games.begin(), games.end(), game) == games.end()) {
    // The game goes at the end, which keeps the earlier order. A game that is already listed
    // causes no write.
    games.push_back(game);
    StoreLocked(account, games);
  }
  return games;
}

std::vector<int> GameStore::Remove(const std::string& account, int game) {
  const std::lock_guard lock(mutex_);
  std::vector<int> games = ListLocked(account);
  // std::erase removes every copy of the game and returns how many it removed. The list is written
  // back only when that count is above zero.
  if (std::erase(games, game) > 0) {
    StoreLocked(account, games);
  }
  return games;
}

void GameStore::CountUsage(int game, int type) {
  const std::lock_guard lock(mutex_);
  // Any type other than 1 is counted as an uninstall. The first event for a game inserts a row
  // with count 1 and leaves the other count at its default of 0. Later events increment the count
  // that matches.
  Statement count(db_, type == 1 ? "INSERT INTO usage (game, installs) VALUES (?1, 1)"
                                   " ON CONFLICT(game) DO UPDATE SET installs = installs + 1"
                                 : "INSERT INTO usage (game, uninstalls) VALUES (?1, 1)"
                                   " ON CONFLICT(game) DO UPDATE SET uninstalls = uninstalls + 1");
  count.Bind(1, std::int64_t{game});
  count.Step();
}

std::vector<UsageCount> GameStore::Usage() {
  const std::lock_guard lock(mutex_);
  // Rows come back in ascending game order.
  Statement select(db_, "SELECT game, installs, uninstalls FROM usage ORDER BY game");
  std::vector<UsageCount> counts;
  while (select.Step()) {
    counts.push_back(UsageCount{static_cast<int>(select.Integer(0)), select.Integer(1), select.Integer(2)});
  }
  return counts;
}

}  // namespace orvanta::devservice
