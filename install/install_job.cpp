#include "install/install_job.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "install/download_report.h"
#include "install/extract_archive.h"
#include "install/folder_text.h"
#include "install/progress_text.h"
#include "library/list_membership.h"
#include "library/local_library.h"
#include "library/page_calls.h"
#include "service/download.h"
#include "service/json_answer.h"
#include "service/md5.h"
#include "settings/text_conversion.h"

namespace orvanta {

namespace {

using std::chrono::milliseconds;

struct VolumeRecord {
  std::int32_t id = 0;
  std::string url;
  std::string md5;
};

// A record lacking a member ends the job through its unexpected-error path.
std::vector<VolumeRecord> ReadVolumeRecords(const boost::property_tree::ptree& clientInfo) {
  std::vector<VolumeRecord> records;
  for (const auto& [key, record] : clientInfo) {
    const auto id = ReadInt32(record, "id");
    const auto url = ReadText(record, "client_url");
    const auto md5 = ReadText(record, "client_md5");
    if (!id || !url || !md5) {
      throw std::runtime_error("incomplete volume record");
    }
    records.push_back({*id, *url, *md5});
  }
  return records;
}

void RemoveFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// Sets DownloadMsg to a language text filled with `args`; a text that cannot be
// had or filled leaves the field as it was.
void ShowLanguageText(Dialog& dialog, GameEntry& entry, const char* key, const std::vector<std::string>& args) {
  const std::optional<std::string> format = page::GetLanguageByKey(dialog, key);
  if (!format) {
    return;
  }
  if (std::optional<std::string> text = FillPlaceholders(*format, args)) {
    entry.DownloadMsg.Set(std::move(*text));
  }
}

// The extraction's view of the game being installed.
class EntryReporter : public ExtractionReporter {
 public:
  EntryReporter(Dialog& dialog, GameEntry& entry) : dialog_(dialog), entry_(entry) {}

  std::string EntryTextFormat() override { return page::GetLanguageByKey(dialog_, "InstallMsg").value_or(""); }
  void SetEntryProgress(std::string text, int value) override {
    entry_.DownloadMsg.Set(std::move(text));
    entry_.DownloadPross = value;
  }
  void Refresh() override { page::RefreshGameStatus(dialog_); }
  bool StopRequested() override { return entry_.DownStatus > 0; }

 private:
  Dialog& dialog_;
  GameEntry& entry_;
};

// Holds the game's job slot for the life of one job.
class JobSlot {
 public:
  explicit JobSlot(GameEntry& entry) : entry_(entry) {
    while (entry_.JobActive.exchange(true)) {
      std::this_thread::sleep_for(milliseconds(50));
    }
  }
  ~JobSlot() { entry_.JobActive = false; }
  JobSlot(const JobSlot&) = delete;
  JobSlot& operator=(const JobSlot&) = delete;

 private:
  GameEntry& entry_;
};

void DownloadVolume(Dialog& dialog, GameEntry& entry, const VolumeRecord& record, std::int32_t count,
                    const std::filesystem::path& path) {
  entry.StopByte = 0;
  entry.IntervalBytes = 0;
  entry.LastBytes = 0;
  entry.LastTick = 0;
  DownLoad download;
  // A volume that failed to download is caught by the extraction.
  download.Download(&entry.StopByte, record.url, path, [&](std::uint64_t received, std::uint64_t total) {
    ReportDownloadProgress(dialog, entry, record.id, count, received, total);
  });
}

// Volumes in list order; returns false when a pause or stop ended the job.
bool FetchVolumes(Dialog& dialog, GameEntry& entry, const std::string& folder,
                  const std::vector<VolumeRecord>& records) {
  const auto count = static_cast<std::int32_t>(records.size());
  for (const VolumeRecord& record : records) {
    const std::filesystem::path path = VolumePath(folder, entry.Id, record.id);
    ShowLanguageText(dialog, entry, "CheckFile", {SystemCodePageToUtf8(path.string())});
    page::RefreshGameStatus(dialog);
    if (Md5HexOfFile(path) != record.md5) {
      DownloadVolume(dialog, entry, record, count, path);
    }
    std::this_thread::sleep_for(milliseconds(200));
    if (entry.DownStatus > 0) {
      StopCleanup(dialog, entry, folder);
      return false;
    }
  }
  return true;
}

void Register(Dialog& dialog, GameEntry& entry, const std::string& folder) {
  std::this_thread::sleep_for(milliseconds(200));
  entry.DownloadMsg.Set({});
  entry.DownloadPross = 0;
  dialog.AddToLocalLibrary(entry.Id, GameFolder(folder, entry.Id).string());
  page::RefreshGameStatus(dialog);
  // The verified volumes go only once the library file names the game: after a
  // crash or a failed save the next run finds them and need not fetch them again.
  // A temporary folder that cannot be removed (a file held open elsewhere) does
  // not undo a finished install.
  if (SaveLibraryFile(dialog)) {
    RemoveFolder(TemporaryFolder(folder, entry.Id));
  }
  ReportUsage(dialog, 1, entry.Id);
  FinishJob(dialog, entry);
}

void RunJob(Dialog& dialog, GameEntry& entry, const std::string& folder) {
  entry.DoWhat = kInstalling;
  page::RefreshGameStatus(dialog);
  entry.InstallFolder.Set(folder);
  entry.DownStatus = kRunning;
  const std::vector<VolumeRecord> records = ReadVolumeRecords(entry.ClientInfo);
  std::filesystem::create_directories(TemporaryFolder(folder, entry.Id));
  if (!FetchVolumes(dialog, entry, folder, records)) {
    return;
  }
  entry.DownloadPross = 0;
  ShowLanguageText(dialog, entry, "Installing", {});
  page::RefreshGameStatus(dialog);
  const std::filesystem::path gameFolder = GameFolder(folder, entry.Id);
  RemoveFolder(gameFolder);
  EntryReporter reporter(dialog, entry);
  const int result = ExtractArchive(VolumePath(folder, entry.Id, 0), gameFolder, reporter);
  if (result == kExtractStopped) {
    StopCleanup(dialog, entry, folder);
  } else if (result == kExtractFailed) {
    std::this_thread::sleep_for(milliseconds(200));
    ShowLanguageText(dialog, entry, "Installerr", {});
    page::RefreshGameStatus(dialog);
    FinishJob(dialog, entry);
  } else {
    Register(dialog, entry, folder);
  }
}

}  // namespace

std::filesystem::path TemporaryFolder(const std::string& folder, std::int32_t id) {
  return folder + "/" + std::to_string(id) + "~";
}

std::filesystem::path GameFolder(const std::string& folder, std::int32_t id) {
  return folder + "/" + std::to_string(id);
}

std::filesystem::path VolumePath(const std::string& folder, std::int32_t id, std::int32_t volumeId) {
  const std::string base = TemporaryFolder(folder, id).string() + "/" + std::to_string(id);
  if (volumeId == 0) {
    return base + ".zip";
  }
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".z%02d", volumeId);
  return base + suffix;
}

std::int32_t InstallGame(Dialog& dialog, std::int32_t id, const std::string& utf8Folder) {
  std::optional<std::string> folder = PrepareFolderText(utf8Folder);
  if (folder) {
    dialog.StartWorker([&dialog, id, folder = std::move(*folder)] { InstallJob(dialog, id, folder); });
  }
  return 0;
}

void InstallJob(Dialog& dialog, std::int32_t id, const std::string& folder) {
  GameEntry* entry = dialog.FindGame(id);
  if (entry == nullptr || entry->DoWhat > kInstalling) {
    return;
  }
  // A resume may have to wait for the job it resumes to wind down. When that
  // job ended the install instead (it never saw the pause, then finished or was
  // stopped), there is nothing left to resume.
  const bool resuming = entry->DoWhat == kInstalling;
  const JobSlot slot(*entry);
  if (entry->DoWhat > kInstalling || (resuming && entry->DoWhat != kInstalling)) {
    return;
  }
  try {
    RunJob(dialog, *entry, folder);
  } catch (...) {  // NOLINT(bugprone-empty-catch): any other fault ends the job, never the program
    FinishJob(dialog, *entry);
  }
}

std::int32_t Pause(Dialog& dialog, std::int32_t id) {
  GameEntry* entry = dialog.FindGame(id);
  if (entry == nullptr || entry->DoWhat != kInstalling) {
    return 0;
  }
  if (entry->DownStatus == kRunning) {
    entry->DownStatus = kPaused;
  } else if (entry->DownStatus == kPaused) {
    entry->DownStatus = kRunning;
    const std::string folder = entry->InstallFolder.Get();
    dialog.StartWorker([&dialog, id, folder] { InstallJob(dialog, id, folder); });
  }
  return 0;
}

std::int32_t Stop(Dialog& dialog, std::int32_t id) {
  GameEntry* entry = dialog.FindGame(id);
  if (entry == nullptr || entry->DoWhat != kInstalling) {
    return 0;
  }
  entry->DownStatus = kStopRequested;
  std::this_thread::sleep_for(milliseconds(500));
  StopCleanup(dialog, *entry, entry->InstallFolder.Get());
  return 0;
}

void StopCleanup(Dialog& dialog, GameEntry& entry, const std::string& folder) {
  if (entry.DownStatus != kStopRequested) {
    page::RefreshGameStatus(dialog);
    return;
  }
  entry.DownloadMsg.Set({});
  entry.DownloadPross = 0;
  entry.DoWhat = kIdle;
  page::RefreshGameStatus(dialog);
  RemoveFolder(TemporaryFolder(folder, entry.Id));
  RemoveFolder(GameFolder(folder, entry.Id));
}

void FinishJob(Dialog& dialog, GameEntry& entry) {
  entry.DoWhat = kIdle;
  page::RefreshGameStatus(dialog);
}

}  // namespace orvanta
