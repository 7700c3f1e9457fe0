#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "library/game_entry.h"
#include "library/guarded_text.h"
#include "library/page_script.h"
#include "settings/config_file.h"
#include "settings/service_settings.h"

namespace orvanta {

// The program's central object as the core sees it: every piece of state that
// pages, the UI thread and the workers share, the read-only queries the pages
// poll, and the workers bound to it. The window host owns one for the whole run.
//
// Sharing: integer codes are atomics; texts and containers are copied in and out
// under one lock, held only while a value is copied.
class Dialog {
 public:
  using LocalLibraryMap = std::map<std::int32_t, std::string>;

  Dialog(PageScript& page, ServiceSettings service, std::filesystem::path workFolder);
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  [[nodiscard]] PageScript& Page() const { return page_; }
  [[nodiscard]] const ServiceSettings& Service() const { return service_; }
  // The initial working folder: config.ini, mygamelist.json and the default
  // "Games" folder live here.
  [[nodiscard]] const std::filesystem::path& WorkFolder() const { return workFolder_; }

  void ApplyStartupSettings(const StartupSettings& settings);

  std::atomic<std::int32_t> LanguageId{0};
  std::atomic<bool> RememberLogin{false};
  GuardedText UserName{lock_};
  GuardedText PasswordDigest{lock_};
  GuardedText CreateAccountUrl{lock_};
  GuardedText ForgetPasswordUrl{lock_};
  GuardedText LoginHomeUrl{lock_};
  GuardedText AgreementUrl{lock_};
  GuardedText CustomerUrl{lock_};
  GuardedText RechargeUrl{lock_};
  GuardedText GameNewsUrl{lock_};
  GuardedText GameShopUrl{lock_};
  GuardedText CyberbarCreateAccountUrl{lock_};
  GuardedText Token{lock_};
  GuardedText RefreshToken{lock_};
  std::atomic<bool> IsCyberbar{false};
  std::atomic<std::int32_t> CyberbarId{0};
  std::atomic<std::uint64_t> UpdateLastTick{0};
  // Set when a start from an update copy could not replace the real executable
  // within its time; the update page then reports the failed update.
  std::atomic<bool> SelfReplacementFailed{false};

  // GameTable: one entry per catalogue game, inserted once, never removed.
  // Returns false (and drops the record) when the id is present already.
  bool InsertGame(CatalogueRecord record);
  // nullptr when the catalogue lacks the id.
  [[nodiscard]] GameEntry* FindGame(std::int32_t id) const;
  [[nodiscard]] std::vector<std::int32_t> GameIds() const;

  // UserGameList: the player's list in service order.
  [[nodiscard]] std::vector<std::int32_t> UserGameList() const;
  void SetUserGameList(std::vector<std::int32_t> ids);
  [[nodiscard]] bool InUserGameList(std::int32_t id) const;

  // LocalLibrary: installed games and their folders (system code page).
  [[nodiscard]] LocalLibraryMap LocalLibrary() const;
  [[nodiscard]] std::optional<std::string> LocalFolder(std::int32_t id) const;
  // Adds only when the id is not yet a key; returns whether it was added.
  bool AddToLocalLibrary(std::int32_t id, std::string folder);
  // Adds or replaces.
  void SetLocalFolder(std::int32_t id, std::string folder);
  bool RemoveFromLocalLibrary(std::int32_t id);
  void ClearLocalLibrary();

  // The queries the pages poll; an absent id gives the default.
  [[nodiscard]] std::int32_t GetDoWhat(std::int32_t id) const;
  [[nodiscard]] std::int32_t GetDownloadPross(std::int32_t id) const;
  [[nodiscard]] std::string GetDownloadMsg(std::int32_t id) const;
  [[nodiscard]] std::int32_t GetStartPross(std::int32_t id) const;
  [[nodiscard]] std::string GetStartMsg(std::int32_t id) const;
  [[nodiscard]] std::int32_t GetDownStatus(std::int32_t id) const;
  [[nodiscard]] bool GameIsLock(std::int32_t id) const;
  [[nodiscard]] bool IsInstall(std::int32_t id) const;
  [[nodiscard]] std::string GetIco(std::int32_t id) const;
  [[nodiscard]] std::string GetGameHomeUrl(std::int32_t id) const;
  [[nodiscard]] std::int32_t GetLanguageID() const { return LanguageId; }
  [[nodiscard]] std::string GetGameNewsUrl() const { return GameNewsUrl.Get(); }
  [[nodiscard]] std::string GetGameShopUrl() const { return GameShopUrl.Get(); }

  // Runs `body` on a detached worker thread bound to this object. Nothing it
  // throws leaves the thread.
  void StartWorker(std::function<void()> body);
  // Blocks until no worker runs. The program never needs it; tests and an
  // orderly shutdown do.
  void WaitForWorkers();

 private:
  mutable std::mutex lock_;
  PageScript& page_;
  const ServiceSettings service_;
  const std::filesystem::path workFolder_;

  std::map<std::int32_t, std::unique_ptr<GameEntry>> gameTable_;
  std::vector<std::int32_t> userGameList_;
  LocalLibraryMap localLibrary_;

  std::mutex workerLock_;
  std::condition_variable workersDone_;
  int runningWorkers_ = 0;
};

}  // namespace orvanta
