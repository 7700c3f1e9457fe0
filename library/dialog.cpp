/*
 * Keeps the state that pages, the UI thread and workers share behind one mutex, `lock_`, which
 * also guards the Dialog's GuardedText fields and each GameEntry's texts. Container accessors copy
 * whole values out, so callers never read while holding the lock. Game queries find the entry
 * under the lock, release it, then read atomics or copy texts; this relies on nothing here ever
 * erasing an entry. Workers are counted under a second mutex so that destruction can wait for
 * them.
 */
#include "library/dialog.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace orvanta {

Dialog::Dialog(PageScript& page, ServiceSettings service, std::filesystem::path workFolder)
    : page_(page), service_(std::move(service)), workFolder_(std::move(workFolder)) {}

// A worker's lambda holds `this`, so the object must outlive every worker; waiting here keeps the
// members alive until the last worker has finished.
Dialog::~Dialog() {
  WaitForWorkers();
}

void Dialog::ApplyStartupSettings(const StartupSettings& settings) {
  LanguageId = settings.LanguageId;
  RememberLogin = settings.RememberLogin;
  UserName.Set(settings.UserName);
  PasswordDigest.Set(settings.PasswordDigest);
  IsCyberbar = settings.IsCyberbar;
  CyberbarId = settings.CyberbarId;
}

// `contains` and `emplace` run under the same lock, so two threads inserting one id cannot both
// succeed; the second gets false and its record is discarded.
bool Dialog::InsertGame(CatalogueRecord record) {
  const std::scoped_lock guard(lock_);
  const std::int32_t id = record.Id;
  if (gameTable_.contains(id)) {
    return false;
  }
  // The entry is given `lock_` so its texts share the state's single mutex. The `unique_ptr` keeps
  // the entry's address fixed as the map grows.
  gameTable_.emplace(id, std::make_unique<GameEntry>(std::move(record), lock_));
  return true;
}

// The returned pointer is used after the lock is released; this holds because nothing in this
// class erases from `gameTable_`.
GameEntry* Dialog::FindGame(std::int32_t id) const {
  const std::scoped_lock guard(lock_);
  const auto found = gameTable_.find(id);
  return found == gameTable_.end() ? nullptr : found->second.get();
}

// Ids come out in ascending order, which is the `std::map` order, not the order the catalogue
// inserted them.
std::vector<std::int32_t> Dialog::GameIds() const {
  const std::scoped_lock guard(lock_);
  std::vector<std::int32_t> ids;
  ids.reserve(gameTable_.size());
  for (const auto& [id, entry] : gameTable_) {
    ids.push_back(id);
  }
  return ids;
}

std::vector<std::int32_t> Dialog::UserGameList() const {
  const std::scoped_lock guard(lock_);
  return userGameList_;
}

void Dialog::SetUserGameList(std::vector<std::int32_t> ids) {
  const std::scoped_lock guard(lock_);
  userGameList_ = std::move(ids);
}

// Linear scan of the list; a duplicate id in it does not change the answer.
bool Dialog::InUserGameList(std::int32_t id) const {
  const std::scoped_lock guard(lock_);
  return std::find(userGameList_.begin(), userGameList_.end(), id) != userGameList_.end();
}

Dialog::LocalLibraryMap Dialog::LocalLibrary() const {
  const std::scoped_lock guard(lock_);
  return localLibrary_;
}

std::optional<std::string> Dialog::LocalFolder(std::int32_t id) const {
  const std::scoped_lock guard(lock_);
  const auto found = localLibrary_.find(id);
  if (found == localLibrary_.end()) {
    return std::nullopt;
  }
  return found->second;
}

// `emplace` leaves an existing folder untouched: with id 7 at "C:/A", adding id 7 with "C:/B"
// keeps "C:/A" and returns false.
bool Dialog::AddToLocalLibrary(std::int32_t id, std::string folder) {
  const std::scoped_lock guard(lock_);
  return localLibrary_.emplace(id, std::move(folder)).second;
}

void Dialog::SetLocalFolder(std::int32_t id, std::string folder) {
  const std::scoped_lock guard(lock_);
  localLibrary_[id] = std::move(folder);
}

bool Dialog::RemoveFromLocalLibrary(std::int32_t id) {
  const std::scoped_lock guard(lock_);
  return localLibrary_.erase(id) > 0;
}

void Dialog::ClearLocalLibrary() {
  const std::scoped_lock guard(lock_);
  localLibrary_.clear();
}

// Each getter takes the lock only inside FindGame, then reads the atomic without it; an unknown id
// reads as 0 or as an empty text.
std::int32_t Dialog::GetDoWhat(std::int32_t id) const {
  const GameEntry* entry = FindGame(id);
  return entry != nullptr ? entry->DoWhat.load() : 0;
}

std::int32_t Dialog::GetDownloadPross(std::int32_t id) const {
  const GameEntry* entry = FindGame(id);
  return entry != nullptr ? entry->DownloadPross.load() : 0;
}

std::string Dialog::GetDownloadMsg(std::int32_t id) const {
  const GameEntry* entry = FindGame(id);
  return entry != nullptr ? entry->DownloadMsg.Get() : std::string();
}

std::int32_t Dialog::GetStartPross(std::int32_t id) const {
  const GameEntry* entry = FindGame(id);
  return entry != nullptr ? entry->StartPross.load() : 0;
}

std::string Dialog::GetStartMsg(std::int32_t id) const {
  const GameEntry* entry = FindGame(id);
  return entry != nullptr ? entry->StartMsg.Get() : std::string();
}

std::int32_t Dialog::GetDownStatus(std::int32_t id) const {
  const GameEntry* entry = FindGame(id);
  return entry != nullptr ? entry->DownStatus.load() : 0;
}

// Any positive DoWhat code, `kInstalling` or `kLaunching`, counts as locked.
bool Dialog::GameIsLock(std::int32_t id) const {
  return GetDoWhat(id) > 0;
}

// Installed means having a LocalLibrary folder, whatever the game's DoWhat code is.
bool Dialog::IsInstall(std::int32_t id) const {
  const std::scoped_lock guard(lock_);
  return localLibrary_.contains(id);
}

std::string Dialog::GetIco(std::int32_t id) const {
  const GameEntry* entry = FindGame(id);
  return entry != nullptr ? entry->IconUrl : std::string();
}

std::string Dialog::GetGameHomeUrl(std::int32_t id) const {
  const GameEntry* entry = FindGame(id);
  return entry != nullptr ? entry->HomeUrl : std::string();
}

// The count rises before the thread exists, so a WaitForWorkers call made right after StartWorker
// cannot see zero and return early.
void Dialog::StartWorker(std::function<void()> body) {
  {
    const std::scoped_lock guard(workerLock_);
    ++runningWorkers_;
  }
  std::thread([this, body = std::move(body)] {
    try {
      body();
    } catch (...) {  // NOLINT(bugprone-empty-catch): a worker's failure ends only that worker
    }
    // The decrement and the notify both happen under `workerLock_`, so a waiter cannot check the
    // count between them and sleep through the last notify.
    const std::scoped_lock guard(workerLock_);
    --runningWorkers_;
    workersDone_.notify_all();
  }).detach();
}

void Dialog::WaitForWorkers() {
  std::unique_lock guard(workerLock_);
  // The predicate form rechecks the count after every wakeup, so a spurious wakeup does not end
  // the wait.
  workersDone_.wait(guard, [this] { return runningWorkers_ == 0; });
}

}  // namespace orvanta
