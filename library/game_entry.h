#pragma once

#include <atomic>
#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "library/guarded_text.h"

namespace orvanta {

// What a game is doing: `DoWhat` codes.
inline constexpr std::int32_t kIdle = 0;
inline constexpr std::int32_t kInstalling = 1;
inline constexpr std::int32_t kLaunching = 2;

// Install job control: `DownStatus` codes.
inline constexpr std::int32_t kRunning = 0;
inline constexpr std::int32_t kPaused = 1;
inline constexpr std::int32_t kStopRequested = 2;

// The catalogue's record of one game, fixed once loaded.
struct CatalogueRecord {
  std::int32_t Id = 0;
  std::string Name;
  boost::property_tree::ptree ClientInfo;
  std::string HomeUrl;
  std::string IconUrl;
};

// One game of the catalogue with its activity. The catalogue fields never change
// after the entry is made. Integer codes are atomics; texts are copied in and out
// under the state's lock. Entries are never removed or moved, so a pointer to one
// stays valid for the life of the program.
class GameEntry {
 public:
  GameEntry(CatalogueRecord record, std::mutex& textLock)
      : Id(record.Id),
        Name(std::move(record.Name)),
        ClientInfo(std::move(record.ClientInfo)),
        HomeUrl(std::move(record.HomeUrl)),
        IconUrl(std::move(record.IconUrl)),
        DownloadMsg(textLock),
        StartMsg(textLock),
        InstallFolder(textLock) {}
  GameEntry(const GameEntry&) = delete;
  GameEntry& operator=(const GameEntry&) = delete;

  const std::int32_t Id;
  const std::string Name;
  const boost::property_tree::ptree ClientInfo;
  const std::string HomeUrl;
  const std::string IconUrl;

  std::atomic<std::int32_t> DoWhat{kIdle};
  std::atomic<std::int32_t> DownloadPross{0};
  GuardedText DownloadMsg;
  std::atomic<std::int32_t> StartPross{0};
  GuardedText StartMsg;
  GuardedText InstallFolder;
  std::atomic<std::int32_t> DownStatus{kRunning};
  std::atomic<std::uint8_t> StopByte{1};
  std::atomic<std::uint64_t> IntervalBytes{0};
  std::atomic<std::uint64_t> LastBytes{0};
  std::atomic<std::uint64_t> LastTick{0};
  // Set while an install job thread works on this game, so that a resume never
  // runs a second job on the same files.
  std::atomic<bool> JobActive{false};
};

}  // namespace orvanta
